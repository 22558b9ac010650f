// A file read byte by byte as text, for both readers: in text mode (platform/file_open.h),
// without the UTF-8 byte-order mark that Windows editors put at the start, with room to put
// bytes back for a look ahead. It closes its file when it goes.
#ifndef DUNMORAL_TEXT_STREAM_H
#define DUNMORAL_TEXT_STREAM_H

#include <string_view>

#include "file_handle.h"

namespace dunmoral {

class TextStream {
  public:
    // Opens the file, closing the one held before. False when it does not open.
    bool open(std::u16string_view path);
    bool isOpen() const noexcept { return file_ != nullptr; }
    // The close status: 0 on success, and 0 when nothing was open.
    int close() noexcept;

    // The next byte (0 to 255), or EOF at the end of the file and with nothing open.
    int get();
    // Puts back a byte that get() gave, to be given again first; at most one at a time.
    void unget(int byte);

  private:
    void skipByteOrderMark();
    void pushBack(int byte);

    FileHandle file_;
    bool started_ = false;
    // Bytes put back, the last one to be given first: up to three read ahead for the mark,
    // and one more from unget().
    unsigned char back_[4] = {};
    int backCount_ = 0;
};

}  // namespace dunmoral

#endif
