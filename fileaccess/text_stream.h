// A file read byte by byte as text, for both readers, the same way on every platform:
// - a byte-order mark at the very start says what the file holds: EF BB BF is UTF-8 and is
//   skipped, as Windows editors write it; FF FE is UTF-16 LE and FE FF UTF-16 BE (Notepad's
//   "Unicode" and "Unicode big endian"). Other files are bytes, read as they are;
// - UTF-16 text is handed on as its UTF-8 form, so both readers read such a file exactly as
//   the same text saved as UTF-8. Where UTF-16 has no UTF-8 form, a lone surrogate comes as its
//   three-byte form (ED A0..BF xx) and an odd final byte as the byte 0xFF, which UTF-8 never
//   holds (see decodeUtf8);
// - text mode: a CR LF pair reads as one line feed, a lone CR stays; on Windows a Ctrl-Z byte
//   ends the text, as the runtime's text mode does there (platform/file_open.h).
// Only regular files open, and no name Windows maps to a device (device_names.h). The stream
// has room to put a byte back for a look ahead, and closes its file when it goes.
#ifndef DUNMORAL_TEXT_STREAM_H
#define DUNMORAL_TEXT_STREAM_H

#include <cstdio>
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

    // The next byte (0 to 255) of the text, or EOF at its end and with nothing open.
    int get();
    // Puts back a byte that get() gave, to be given again first; at most one at a time.
    void unget(int byte);

    // True once get() has found the file to be UTF-16.
    bool isUtf16() const noexcept { return encoding_ != Encoding::bytes; }

  private:
    enum class Encoding { bytes, utf16LittleEndian, utf16BigEndian };

    int fileByte();
    void readByteOrderMark();
    int textByte();
    int decodedByte();
    int codeUnit();

    FileHandle file_;
    bool started_ = false;
    bool ended_ = false;  // by a Ctrl-Z, where it ends the text
    Encoding encoding_ = Encoding::bytes;

    // A LIFO of bytes to give again, the last one first. Of the file: up to three read ahead for
    // the mark. Of the decoded text: the byte after a CR. Of the text: one from unget().
    struct PutBack {
        int bytes[3] = {};
        int count = 0;
        void push(int byte) {
            if (byte != EOF) {
                bytes[count++] = byte;
            }
        }
        bool pop(int& byte) {
            if (count == 0) {
                return false;
            }
            byte = bytes[--count];
            return true;
        }
    };
    PutBack fileBack_;
    PutBack decodedBack_;
    PutBack textBack_;

    // UTF-16 only: the code unit read after a high surrogate that did not pair with it, and the
    // UTF-8 bytes of the current character still to be given.
    static constexpr int kNoUnit = -3;
    int heldUnit_ = kNoUnit;
    unsigned char utf8_[4] = {};
    int utf8Next_ = 0;
    int utf8Count_ = 0;
};

}  // namespace dunmoral

#endif
