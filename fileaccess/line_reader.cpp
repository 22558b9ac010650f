#include "line_reader.h"

#include <cstdio>

#include "unicode_text.h"

namespace dunmoral::lines {

namespace {

constexpr char16_t kEmptyLine[] = u"";

}  // namespace

int32_t LineReader::open(std::u16string_view path) {
    close();
    return stream_.open(path) ? 0 : -1;
}

const char16_t* LineReader::readLine() {
    // The string handed out last is gone from here on, whatever this read gives.
    line_.reset();
    if (atEnd()) {
        return kEmptyLine;
    }
    std::string bytes;
    if (!takeLineBytes(bytes)) {
        close();
        return kEmptyLine;
    }
    if (bytes.empty()) {
        return kEmptyLine;
    }
    // Decoded straight into the buffer handed out: a line is held once as its bytes and once as
    // its text, never as a second copy of either.
    const Utf8Source source = stream_.isUtf16() ? Utf8Source::utf16 : Utf8Source::file;
    line_.reset(new char16_t[bytes.size() + 1]);
    line_[decodeUtf8(bytes, line_.get(), source)] = u'\0';
    return line_.get();
}

void LineReader::close() noexcept {
    stream_.close();
    line_.reset();
    ended_ = false;
}

// Bytes up to a line feed, which is consumed and not kept. The string ends at a zero byte, so
// the bytes after one are read but not kept either. Meeting the end of the file ends the
// reader. False when the line took more than its bound before its line feed.
bool LineReader::takeLineBytes(std::string& bytes) {
    bool keep = true;
    for (std::size_t taken = 0;; ++taken) {
        const int byte = stream_.get();
        if (byte == EOF) {
            ended_ = true;
            return true;
        }
        if (byte == '\n') {
            return true;
        }
        if (taken == lineByteBound_) {
            return false;
        }
        keep = keep && byte != 0;
        if (keep) {
            bytes.push_back(static_cast<char>(byte));
        }
    }
}

namespace {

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
