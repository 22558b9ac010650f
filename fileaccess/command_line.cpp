/*
 * Splits a parameter string into arguments in the Windows manner. Spaces and tabs separate
 * arguments outside quotes, and each unescaped quote turns quoting on or off. Backslashes are
 * literal unless a quote follows them; then each pair gives one backslash, and an odd one makes
 * that quote literal. Inside quotes, "" gives one literal quote.
 */
#include "command_line.h"

#include <cstddef>
#include <utility>

namespace dunmoral {

namespace {

bool isSeparator(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}

}  // namespace

std::vector<std::u16string> splitCommandLine(std::u16string_view parameters) {
    std::vector<std::u16string> arguments;
    const std::size_t end = parameters.size();
    std::size_t i = 0;
    bool quoted = false;
    for (;;) {
        while (i < end && isSeparator(parameters[i])) {
            ++i;
        }
        // Trailing blanks give no empty argument, while a bare "" still gives one.
        if (i == end) {
            break;
        }
        std::u16string argument;
        for (;;) {
            bool keep = true;
            std::size_t backslashes = 0;
            while (i < end && parameters[i] == u'\\') {
                ++backslashes;
                ++i;
            }
            if (i < end && parameters[i] == u'"') {
                // Two backslashes before a quote give one backslash, and the quote toggles
                // quoting. With one backslash, the count halves to zero and the quote is kept as
                // text.
                if (backslashes % 2 == 0) {
                    if (quoted && i + 1 < end && parameters[i + 1] == u'"') {
                        ++i;  // "" inside quotes: one literal quote, still quoted
                    } else {
                        keep = false;
                        quoted = !quoted;
                    }
                }
                backslashes /= 2;
            }
            argument.append(backslashes, u'\\');
            // Backslashes at the very end, or before a blank, are kept as they are, because only a
            // following quote halves them.
            if (i == end || (!quoted && isSeparator(parameters[i]))) {
                break;
            }
            if (keep) {
                argument.push_back(parameters[i]);
            }
            ++i;
        }
        arguments.push_back(std::move(argument));
    }
    return arguments;
}

}  // namespace dunmoral
