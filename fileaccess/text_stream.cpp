#include "text_stream.h"

#include "device_names.h"
#include "platform/file_open.h"
#include "unicode_text.h"

namespace dunmoral {

namespace {

// What a read of one UTF-16 code unit can give besides a unit.
constexpr int kOddFinalByte = -2;

// Where UTF-16 text has a lone final byte, the text gets a byte that no UTF-8 holds.
constexpr int kOddFinalByteStandIn = 0xFF;

constexpr int kCtrlZ = 0x1A;

bool isHighSurrogate(int unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(int unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

bool TextStream::open(std::u16string_view path) {
    close();
    if (!namesWindowsDevice(path)) {
        file_ = platform::openForReading(path);
    }
    return isOpen();
}

int TextStream::close() noexcept {
    started_ = false;
    ended_ = false;
    encoding_ = Encoding::bytes;
    fileBack_ = {};
    decodedBack_ = {};
    textBack_ = {};
    heldUnit_ = kNoUnit;
    utf8Next_ = utf8Count_ = 0;
    return closeNow(file_);
}

int TextStream::get() {
    if (file_ == nullptr) {
        return EOF;
    }
    if (!started_) {
        started_ = true;
        readByteOrderMark();
    }
    int byte = EOF;
    return textBack_.pop(byte) ? byte : textByte();
}

void TextStream::unget(int byte) {
    textBack_.push(byte);
}

int TextStream::fileByte() {
    int byte = EOF;
    return fileBack_.pop(byte) ? byte : std::getc(file_.get());
}

// Looked for when the first byte is wanted, not at the open, so that Open reads nothing.
void TextStream::readByteOrderMark() {
    const int first = fileByte();
    if (first == 0xEF) {
        const int second = fileByte();
        if (second == 0xBB) {
            const int third = fileByte();
            if (third == 0xBF) {
                return;
            }
            fileBack_.push(third);
        }
        fileBack_.push(second);
    } else if (first == 0xFF || first == 0xFE) {
        const int second = fileByte();
        if (first == 0xFF && second == 0xFE) {
            encoding_ = Encoding::utf16LittleEndian;
            return;
        }
        if (first == 0xFE && second == 0xFF) {
            encoding_ = Encoding::utf16BigEndian;
            return;
        }
        fileBack_.push(second);
    }
    fileBack_.push(first);
}

// Text mode on the decoded bytes: in UTF-8 no other byte of a character is a CR, an LF or a
// Ctrl-Z, so this reads line ends in UTF-16 code units as well.
int TextStream::textByte() {
    if (ended_) {
        return EOF;
    }
    int byte = EOF;
    if (!decodedBack_.pop(byte)) {
        byte = decodedByte();
    }
    if (byte == '\r') {
        int next = EOF;
        if (!decodedBack_.pop(next)) {
            next = decodedByte();
        }
        if (next == '\n') {
            return '\n';
        }
        decodedBack_.push(next);
    } else if (byte == kCtrlZ && platform::kCtrlZEndsText) {
        ended_ = true;
        return EOF;
    }
    return byte;
}

int TextStream::decodedByte() {
    if (encoding_ == Encoding::bytes) {
        return fileByte();
    }
    if (utf8Next_ < utf8Count_) {
        return utf8_[utf8Next_++];
    }
    const int unit = codeUnit();
    if (unit == EOF) {
        return EOF;
    }
    if (unit == kOddFinalByte) {
        return kOddFinalByteStandIn;
    }
    char32_t code = static_cast<char32_t>(unit);
    if (isHighSurrogate(unit)) {
        const int next = codeUnit();
        if (isLowSurrogate(next)) {
            code = 0x10000 + ((code - 0xD800) << 10) + static_cast<char32_t>(next - 0xDC00);
        } else {
            heldUnit_ = next;  // a lone high surrogate; the next unit stands on its own
        }
    }
    utf8Count_ = static_cast<int>(encodeUtf8(code, utf8_));
    utf8Next_ = 1;
    return utf8_[0];
}

int TextStream::codeUnit() {
    if (heldUnit_ != kNoUnit) {
        const int unit = heldUnit_;
        heldUnit_ = kNoUnit;
        return unit;
    }
    const int first = fileByte();
    if (first == EOF) {
        return EOF;
    }
    const int second = fileByte();
    if (second == EOF) {
        return kOddFinalByte;
    }
    return encoding_ == Encoding::utf16LittleEndian ? first | (second << 8) : (first << 8) | second;
}

}  // namespace dunmoral
