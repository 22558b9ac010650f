// The line reader: one text file read line by line, each line handed out as UTF-16. Its file
// and last line are released by Close, by the next Open, and at unload.
#ifndef DUNMORAL_LINE_READER_H
#define DUNMORAL_LINE_READER_H

#include <cstdint>
#include <string_view>

namespace dunmoral::lines {

int32_t open(std::u16string_view path);
const char16_t* readLine();
int32_t atEnd() noexcept;
// Releases the file and the last line: Eof answers 1 and Readline empty strings.
void close() noexcept;
// The empty string Readline hands out when there is no line; it needs no memory of its own.
const char16_t* emptyLine() noexcept;

}  // namespace dunmoral::lines

#endif
