#include "device_names.h"

namespace dunmoral {

namespace {

char16_t upper(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

bool equalsIgnoringCase(std::u16string_view text, std::u16string_view upperCase) {
    if (text.size() != upperCase.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (upper(text[i]) != upperCase[i]) {
            return false;
        }
    }
    return true;
}

// The digits of the numbered devices: 1 to 9, and the superscripts one, two and three.
bool isPortDigit(char16_t unit) {
    return (unit >= u'1' && unit <= u'9') || unit == u'\u00B9' || unit == u'\u00B2' ||
           unit == u'\u00B3';
}

bool isDeviceBaseName(std::u16string_view name) {
    for (const std::u16string_view device :
         {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"}) {
        if (equalsIgnoringCase(name, device)) {
            return true;
        }
    }
    return name.size() == 4 && isPortDigit(name[3]) &&
           (equalsIgnoringCase(name.substr(0, 3), u"COM") ||
            equalsIgnoringCase(name.substr(0, 3), u"LPT"));
}

}  // namespace

bool namesWindowsDevice(std::u16string_view path) {
    std::u16string_view name = path;
    const std::size_t separator = name.find_last_of(u"/\\");
    if (separator != std::u16string_view::npos) {
        name.remove_prefix(separator + 1);
    } else if (name.size() >= 2 && name[1] == u':') {
        name.remove_prefix(2);  // a drive's current folder: "C:nul"
    }
    // Windows drops an extension, a stream or device suffix after ':', and trailing spaces (the
    // dots go with the extension) before it looks the name up.
    name = name.substr(0, name.find_first_of(u".:"));
    while (!name.empty() && name.back() == u' ') {
        name.remove_suffix(1);
    }
    return isDeviceBaseName(name);
}

}  // namespace dunmoral
