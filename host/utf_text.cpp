/*
 * Converts between UTF-8 byte strings and zero-terminated UTF-16. In the UTF-8 to UTF-16
 * direction, decodeUtf8 reads one code point at a time and moves the index past it, and
 * appendUtf16 writes that code point as one code unit or as a surrogate pair. In the other
 * direction, surrogate pairs are joined into one code point, lone surrogates are replaced, and
 * appendUtf8 writes the one- to four-byte form. A malformed UTF-8 sequence uses up only its first
 * byte, so each bad byte yields exactly one U+FFFD.
 */
#include "utf_text.h"

namespace hostsupport {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool isLowSurrogate(char32_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Above the BMP, 0x10000 is subtracted, the top 10 bits go into the high unit and the low 10 bits
// into the low unit. For U+1F600: 0xF600 gives D800+0x3D = D83D and DC00+0x200 = DE00.
void appendUtf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

// The code point of the sequence at text[i], advancing i past it; U+FFFD and one byte for a
// sequence that is cut, overlong, a surrogate or above U+10FFFF.
char32_t decodeUtf8(const std::string& text, std::size_t& i) {
    const auto byte = [&text](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int length = 0;
    char32_t c = 0, least = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, c = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, c = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, c = lead & 0x07, least = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // Checked before the continuation loop so that byte(i + k) never reads past the end.
    if (i + static_cast<std::size_t>(length) > text.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < length; ++k) {
        const unsigned char next = byte(i + static_cast<std::size_t>(k));
        if ((next & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // least rejects overlong forms. For example, E0 80 AF builds 0x2F, which is below 0x800. F4 90
    // 80 80 builds 0x110000, which is above the limit.
    if (c < least || c > 0x10FFFF || isHighSurrogate(c) || isLowSurrogate(c)) {
        // Only one byte is consumed, so the bytes after it are decoded anew, as stray
        // continuations or as a new lead.
        ++i;
        return kReplacement;
    }
    i += static_cast<std::size_t>(length);
    return c;
}

}  // namespace

std::u16string utf16FromUtf8(const std::string& text) {
    std::u16string out;
    for (std::size_t i = 0; i < text.size();) {
        appendUtf16(out, decodeUtf8(text, i));
    }
    return out;
}

std::string utf8FromUtf16(const char16_t* text) {
    std::string out;
    if (text == nullptr) {
        return out;
    }
    for (std::size_t i = 0; text[i] != 0; ++i) {
        char32_t c = text[i];
        // Reading text[i + 1] stays within the string, because a high surrogate is nonzero and the
        // next unit is at worst the terminator.
        if (isHighSurrogate(c) && isLowSurrogate(text[i + 1])) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The ++i then skips the low unit.
            c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

// The length is chosen by thresholds. U+0141 gives C0|5 = C5 and 80|1 = 81.
void appendUtf8(std::string& out, char32_t c) {
    auto put = [&out](char32_t byte) { out.push_back(static_cast<char>(byte)); };
    if (c < 0x80) {
        put(c);
    } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    } else {
        put(0xF0 | (c >> 18));
        put(0x80 | ((c >> 12) & 0x3F));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
    }
}

}  // namespace hostsupport
