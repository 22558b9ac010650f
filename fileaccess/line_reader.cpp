#include "line_reader.h"

#include <cstdio>
#include <memory>
#include <string>

#include "text_stream.h"
#include "unicode_text.h"

namespace dunmoral::lines {

namespace {

constexpr char16_t kEmptyLine[] = u"";

class LineReader {
  public:
    int32_t open(std::u16string_view path) {
        close();
        return stream_.open(path) ? 0 : -1;
    }

    const char16_t* readLine() {
        // The string handed out last is gone from here on, whatever this read gives.
        line_.reset();
        if (atEnd()) {
            return kEmptyLine;
        }
        const std::string bytes = takeLineBytes();
        if (bytes.empty()) {
            return kEmptyLine;
        }
        // Decoded straight into the buffer handed out: a line is held once as its bytes and
        // once as its text, never as a second copy of either.
        line_.reset(new char16_t[bytes.size() + 1]);
        line_[decodeUtf8(bytes, line_.get())] = u'\0';
        return line_.get();
    }

    // A failed open reads as ended, so a host loop on Eof always stops.
    bool atEnd() const noexcept { return !stream_.isOpen() || ended_; }

    void close() noexcept {
        stream_.close();
        line_.reset();
        ended_ = false;
    }

  private:
    // Bytes up to a line feed, which is consumed and not kept. The string ends at a zero byte,
    // so the bytes after one are read but not kept either. Meeting the end of the file ends the
    // reader.
    std::string takeLineBytes() {
        std::string bytes;
        bool keep = true;
        for (;;) {
            const int byte = stream_.get();
            if (byte == EOF) {
                ended_ = true;
                return bytes;
            }
            if (byte == '\n') {
                return bytes;
            }
            keep = keep && byte != 0;
            if (keep) {
                bytes.push_back(static_cast<char>(byte));
            }
        }
    }

    TextStream stream_;
    bool ended_ = false;
    std::unique_ptr<char16_t[]> line_;
};

// Releases its file and line by itself when the library is unloaded.
LineReader reader;

}  // namespace

int32_t open(std::u16string_view path) {
    return reader.open(path);
}

const char16_t* readLine() {
    return reader.readLine();
}

int32_t atEnd() noexcept {
    return reader.atEnd() ? 1 : 0;
}

void close() noexcept {
    reader.close();
}

const char16_t* emptyLine() noexcept {
    return kEmptyLine;
}

}  // namespace dunmoral::lines
