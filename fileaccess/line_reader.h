// The line reader: one text file read line by line, each line handed out as UTF-16. Its file
// and last line are released by Close, by the next Open, and at unload.
#ifndef DUNMORAL_LINE_READER_H
#define DUNMORAL_LINE_READER_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "text_stream.h"

namespace dunmoral::lines {

// What one line may take from the file's text before its line feed: 64 MiB, zero bytes
// included (for a UTF-16 file, of its UTF-8 form). A longer line ends the reader as a line too
// long for memory does, so no file, not even a flood of zero bytes that the line never keeps,
// holds a Readline longer than reading this much takes.
inline constexpr std::size_t kLineByteBound = std::size_t{64} << 20;

class LineReader {
  public:
    explicit LineReader(std::size_t lineByteBound = kLineByteBound)
        : lineByteBound_(lineByteBound) {}

    // 0 when the file is open, -1 when not.
    int32_t open(std::u16string_view path);
    const char16_t* readLine();
    // A failed open reads as ended, so a host loop on Eof always stops.
    bool atEnd() const noexcept { return !stream_.isOpen() || ended_; }
    void close() noexcept;

  private:
    bool takeLineBytes(std::string& bytes);

    std::size_t lineByteBound_;
    TextStream stream_;
    bool ended_ = false;
    std::unique_ptr<char16_t[]> line_;
};

// The exports' reader.
int32_t open(std::u16string_view path);
const char16_t* readLine();
int32_t atEnd() noexcept;
// Releases the file and the last line: Eof answers 1 and Readline empty strings.
void close() noexcept;
// The empty string Readline hands out when there is no line; it needs no memory of its own.
const char16_t* emptyLine() noexcept;

}  // namespace dunmoral::lines

#endif
