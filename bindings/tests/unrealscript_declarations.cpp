/*
 * Reads a binding class's UnrealScript source into a BindingClass with regular expressions.
 * Comments are stripped first, so declarations inside them are never read. Separate scans over the
 * same stripped text then find the class header, struct members, dllimport declarations, and the
 * bodies of functions that have a brace. Parameter lists are split on commas and each piece is
 * read as words; a piece that does not fit is kept with a marked type rather than dropped.
 */
#include "unrealscript_declarations.h"

#include <regex>

namespace bindings {
namespace {

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return "";
    }
    // The length runs from the first through the last non-blank character, so " int N " gives
    // first 1, last 5, and "int N".
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// "out float Time", "int N": the words of one parameter.
Parameter readParameter(const std::string& text) {
    std::vector<std::string> words;
    const std::regex word(R"([A-Za-z_][A-Za-z_0-9]*)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), word);
         it != std::sregex_iterator(); ++it) {
        words.push_back(it->str());
    }
    Parameter p;
    std::size_t i = 0;
    // A leading "out" only sets the flag; the remaining words are read as the type and name.
    if (i < words.size() && words[i] == "out") {
        p.out = true;
        ++i;
    }
    // Exactly two words must remain. "out float Time" has three words with i at 1, so it fits;
    // "int" alone, or "array<int> A" (words array, int, A), gets an unread type naming the text
    // and an empty name.
    if (i + 2 == words.size()) {
        p.type = words[i];
        p.name = words[i + 1];
    } else {
        p.type = "<unread: " + trimmed(text) + ">";
    }
    return p;
}

std::vector<Parameter> readParameters(const std::string& list) {
    std::vector<Parameter> parameters;
    // A blank list such as "()" reads as no parameters rather than one unread parameter.
    if (trimmed(list).empty()) {
        return parameters;
    }
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = list.find(',', start);
        // For the last piece the comma is npos, and substr then takes the rest, so "int A, int B"
        // gives "int A" and " int B".
        parameters.push_back(readParameter(list.substr(start, comma - start)));
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    return parameters;
}

// The text between the brace at `open` and its partner.
std::string bracedBody(const std::string& text, std::size_t open) {
    // Counting depth lets nested blocks stay inside the body; the brace at open brings depth to 1.
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{') {
            ++depth;
        } else if (text[i] == '}' && --depth == 0) {
            return text.substr(open + 1, i - open - 1);
        }
    }
    // With no partner brace, the body runs to the end of the text.
    return text.substr(open + 1);
}

}  // namespace

std::string withoutComments(const std::string& source) {
    std::string out;
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] == '"') {  // a string literal, with backslash escapes
            const std::size_t start = i;
            for (++i; i < source.size() && source[i] != '"'; ++i) {
                if (source[i] == '\\') {
                    ++i;
                }
            }
            out += source.substr(start, i - start + 1);
        } else if (source.compare(i, 2, "//") == 0) {
            i = source.find('\n', i);
            if (i == std::string::npos) {
                break;
            }
            // The newline that ended the line comment is kept, so the line structure stays the
            // same.
            out += '\n';
        } else if (source.compare(i, 2, "/*") == 0) {
            const std::size_t end = source.find("*/", i + 2);
            if (end == std::string::npos) {
                break;
            }
            // A single space stands in for the block comment, so the words on either side do not
            // join.
            out += ' ';
            i = end + 1;
        } else {
            out += source[i];
        }
    }
    return out;
}

BindingClass readBindingClass(const std::string& source) {
    const std::string text = withoutComments(source);
    BindingClass binding;
    std::smatch m;

    // Only the first class header is read; without one, className and boundLibrary stay empty.
    if (std::regex_search(
            text, m,
            std::regex(R"(\bclass\s+(\w+)\s+extends\s+\w+\s+DLLBind\s*\(\s*(\w+)\s*\))"))) {
        binding.className = m[1];
        binding.boundLibrary = m[2];
    }

    // A struct body ends at its first '}', so only flat structs are read. Members use "var type
    // name" with an optional [N] count, which defaults to 1.
    const std::regex structDeclaration(R"(\bstruct\s+(\w+)\s*\{([^}]*)\})");
    const std::regex memberDeclaration(R"(\bvar\s+(\w+)\s+(\w+)\s*(?:\[\s*(\d+)\s*\])?\s*;)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), structDeclaration);
         it != std::sregex_iterator(); ++it) {
        // The map entry is created even when no member matches, and a repeated struct name appends
        // to the same list.
        std::vector<Member>& members = binding.structs[(*it)[1]];
        const std::string body = (*it)[2];
        for (auto mt = std::sregex_iterator(body.begin(), body.end(), memberDeclaration);
             mt != std::sregex_iterator(); ++mt) {
            // "var int A[3];" gives type "int", name "A" and count 3.
            members.push_back({(*mt)[1], (*mt)[2], (*mt)[3].matched ? std::stoi((*mt)[3]) : 1});
        }
    }

    const std::regex importDeclaration(
        R"(\bdllimport\s+final\s+function\s+(?:(\w+)\s+)?(\w+)\s*\(([^)]*)\)\s*;)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), importDeclaration);
         it != std::sregex_iterator(); ++it) {
        // With no return type, group 1 is unmatched and gives an empty string.
        binding.imports.push_back({(*it)[1], (*it)[2], readParameters((*it)[3])});
    }

    // Declarations ending in ';' never match, since the head must end at '{'. A later body under
    // the same name replaces an earlier one.
    const std::regex functionHead(R"(\bfunction\s+(?:\w+\s+)?(\w+)\s*\([^)]*\)\s*\{)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), functionHead);
         it != std::sregex_iterator(); ++it) {
        // The match ends with its '{', so the match's last index is that brace.
        const std::size_t open =
            static_cast<std::size_t>(it->position(0) + it->length(0)) - 1;  // at its '{'
        binding.functionBodies[(*it)[1]] = bracedBody(text, open);
    }
    return binding;
}

}  // namespace bindings
