/*
 * Converts between the host's UTF-16 strings and UTF-8 bytes in both directions. encode walks the
 * code units, joins each valid surrogate pair into one code point, and at an unpaired surrogate
 * either stops or writes U+FFFD; toUtf8 and toUtf8Lossy pick which of the two. decodeUtf8 goes the
 * other way, one sequence at a time through decodeSequence, and the Utf8Source decides both
 * whether encoded surrogates count as valid and whether an invalid byte becomes a unit or is
 * dropped.
 */
#include "unicode_text.h"

#include <cstdint>

namespace dunmoral {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void appendUtf8(std::string& out, char32_t code) {
    unsigned char bytes[4];
    // encodeUtf8 fills only the first 1 to 4 bytes and returns that count, so only the written
    // bytes are appended.
    out.append(reinterpret_cast<const char*>(bytes), encodeUtf8(code, bytes));
}

// Encodes text; returns false at the first unpaired surrogate unless it is to be replaced.
bool encode(std::u16string_view text, bool replaceUnpaired, std::string& out) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // A high surrogate in the last position has no partner, so it falls to the unpaired branch
        // below.
        if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
            // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            const char32_t code =
                0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            appendUtf8(out, code);
            // Skips the low surrogate already consumed as the pair's second half.
            ++i;
        } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
            if (!replaceUnpaired) {
                return false;
            }
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return true;
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Length of the valid UTF-8 sequence at the start of bytes, decoded into code; 0 if none.
// Overlong forms and values above U+10FFFF are not valid, nor are encoded surrogates unless
// they are allowed.
std::size_t decodeSequence(std::string_view bytes, bool surrogatesAllowed, char32_t& code) {
    // Reads the first byte without checking the size, so the caller must pass a non-empty view;
    // decodeUtf8's loop only calls it while bytes remain.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length) {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(bytes[k]);
        if (!isContinuation(byte)) {
            return 0;
        }
        code = (code << 6) | (byte & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    // The minimum rejects overlong forms: E0 80 80 decodes to 0, which is below 0x800.
    if (code < minimum || code > 0x10FFFF || (surrogate && !surrogatesAllowed)) {
        return 0;
    }
    return length;
}

}  // namespace

std::u16string_view hostString(const char16_t* text) {
    return text != nullptr ? std::u16string_view(text) : std::u16string_view();
}

std::optional<std::string> toUtf8(std::u16string_view text) {
    std::string out;
    if (!encode(text, false, out)) {
        return std::nullopt;
    }
    return out;
}

std::string toUtf8Lossy(std::u16string_view text) {
    std::string out;
    encode(text, true, out);
    return out;
}

std::size_t encodeUtf8(char32_t code, unsigned char out[4]) {
    auto byte = [](char32_t value) { return static_cast<unsigned char>(value); };
    // For 0xE9: C0 | (0xE9 >> 6) = C3 and 80 | 0x29 = A9, giving C3 A9.
    if (code < 0x80) {
        out[0] = byte(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = byte(0xC0 | (code >> 6));
        out[1] = byte(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = byte(0xE0 | (code >> 12));
        out[1] = byte(0x80 | ((code >> 6) & 0x3F));
        out[2] = byte(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = byte(0xF0 | (code >> 18));
    out[1] = byte(0x80 | ((code >> 12) & 0x3F));
    out[2] = byte(0x80 | ((code >> 6) & 0x3F));
    out[3] = byte(0x80 | (code & 0x3F));
    return 4;
}

std::size_t decodeUtf8(std::string_view bytes, char16_t* out, Utf8Source source) {
    const bool fromUtf16 = source == Utf8Source::utf16;
    // Every sequence gives no more units than it has bytes: a stray byte one, four bytes two.
    char16_t* next = out;
    while (!bytes.empty()) {
        char32_t code = 0;
        const std::size_t used = decodeSequence(bytes, fromUtf16, code);
        if (used == 0) {
            if (!fromUtf16) {
                *next++ = static_cast<unsigned char>(bytes[0]);
            }
            bytes.remove_prefix(1);
            continue;
        }
        // For 0x1F600: 0xF600 >> 10 = 0x3D gives D83D, and 0xF600 & 0x3FF = 0x200 gives DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            *next++ = static_cast<char16_t>(0xD800 + (code >> 10));
            *next++ = static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            *next++ = static_cast<char16_t>(code);
        }
        bytes.remove_prefix(used);
    }
    return static_cast<std::size_t>(next - out);
}

}  // namespace dunmoral
