#include "text_stream.h"

#include <cstdio>

#include "platform/file_open.h"

namespace dunmoral {

bool TextStream::open(std::u16string_view path) {
    close();
    file_ = platform::openForReading(path);
    return isOpen();
}

int TextStream::close() noexcept {
    started_ = false;
    backCount_ = 0;
    return closeNow(file_);
}

int TextStream::get() {
    if (file_ == nullptr) {
        return EOF;
    }
    if (!started_) {
        started_ = true;
        skipByteOrderMark();
    }
    if (backCount_ > 0) {
        return back_[--backCount_];
    }
    return std::getc(file_.get());
}

void TextStream::unget(int byte) {
    if (byte != EOF) {
        pushBack(byte);
    }
}

// Looked for only when the first byte is wanted, and byte by byte, so that neither Open nor a
// read of a pipe waits for bytes the writer has not sent.
void TextStream::skipByteOrderMark() {
    constexpr unsigned char kMark[] = {0xEF, 0xBB, 0xBF};
    for (int i = 0; i < 3; ++i) {
        const int byte = std::getc(file_.get());
        if (byte != kMark[i]) {
            unget(byte);
            for (int k = i - 1; k >= 0; --k) {
                pushBack(kMark[k]);
            }
            return;
        }
    }
}

void TextStream::pushBack(int byte) {
    back_[backCount_++] = static_cast<unsigned char>(byte);
}

}  // namespace dunmoral
