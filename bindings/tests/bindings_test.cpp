// The UnrealScript bindings against the C headers: every export declared under its own name,
// with DLLBind's mapping of every argument and result (int <-> int32_t, float <-> float,
// out int <-> int32_t*, out float <-> float* to one value, string <-> const char16_t*, out struct
// of one float array <-> float* to an array), every array at least as large as anything the
// library can read or write through it, and the header's flag table repeated word for word
// wherever a game developer reads the flag advice. The C side comes from the compiler (the
// declarations in the headers, the export lists, the capacity constants), not from their text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "c_signature.h"
#include "dunmoral.h"
#include "dunmoral_export_list.h"
#include "skelvane.h"
#include "skelvane_export_list.h"
#include "unrealscript_declarations.h"

namespace {

using bindings::BindingClass;
using bindings::CSignature;
using bindings::CType;
using bindings::Import;
using bindings::Parameter;

std::string readSource(const std::string& relativePath) {
    std::ifstream in(std::string(BINDINGS_PROJECT_ROOT) + "/" + relativePath, std::ios::binary);
    EXPECT_TRUE(in) << relativePath;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

#define BINDINGS_SIGNATURE(name) \
    signatures.push_back(bindings::cSignature(#name, static_cast<decltype(&::name)>(nullptr)));

std::vector<CSignature> skelvaneSignatures() {
    std::vector<CSignature> signatures;
    SKELVANE_FOR_EACH_EXPORT(BINDINGS_SIGNATURE)
    return signatures;
}

std::vector<CSignature> dunmoralSignatures() {
    std::vector<CSignature> signatures;
    DUNMORAL_FOR_EACH_EXPORT(BINDINGS_SIGNATURE)
    return signatures;
}

#undef BINDINGS_SIGNATURE

// Every array an export reads or writes through a parameter, and the farthest the library
// reaches through it for any argument it accepts (the header states each of these).
constexpr int kAsFarAsTheCount = -1;  // the library does not bound the count for this purpose

struct ArrayReach {
    const char* exportName;
    std::size_t parameter;  // position in the C declaration
    int entries;            // or kAsFarAsTheCount
    std::size_t countParameter = 0;
};

const ArrayReach kArrayReaches[] = {
    {"selectRHS", 2, SKELVANE_PARAMETER_COUNT},
    {"initSimDouble", 2, SKELVANE_INITIAL_VALUE_COUNT},
    {"setRKF_ICs", 1, SKELVANE_STATE_CAPACITY},         // its count is clamped to the capacity
    {"getSimStateDouble", 1, SKELVANE_STATE_CAPACITY},  // the equation count, clamped likewise
    {"updateParams", 0, SKELVANE_PARAMETER_COUNT},
    {"r4_rkf45", 1, kAsFarAsTheCount, 0},
    {"r4_rkf45", 2, kAsFarAsTheCount, 0},
    // The twins take the handle first: their arrays come one position later.
    {"simSelectRHS", 3, SKELVANE_PARAMETER_COUNT},
    {"simInitSimDouble", 3, SKELVANE_INITIAL_VALUE_COUNT},
    {"simSetRKF_ICs", 2, SKELVANE_STATE_CAPACITY},
    {"simGetSimStateDouble", 2, SKELVANE_STATE_CAPACITY},
    {"simUpdateParams", 1, SKELVANE_PARAMETER_COUNT},
    {"simR4_rkf45", 2, kAsFarAsTheCount, 1},
    {"simR4_rkf45", 3, kAsFarAsTheCount, 1},
    {"simFlyFrame", 3, SKELVANE_STATE_CAPACITY},  // read back as simGetSimStateDouble does
};

// The projectile model reads and writes four state entries: no smaller array can fly it.
constexpr int kModelEntries = 4;

const ArrayReach* arrayReach(const std::string& exportName, std::size_t parameter) {
    for (const ArrayReach& r : kArrayReaches) {
        if (exportName == r.exportName && parameter == r.parameter) {
            return &r;
        }
    }
    return nullptr;
}

struct Binding {
    const char* library;
    const char* file;
    std::vector<CSignature> exports;
};

const Binding kBindings[] = {
    {"Skelvane", "bindings/SkelvaneBinding.uc", skelvaneSignatures()},
    {"Dunmoral", "bindings/DunmoralBinding.uc", dunmoralSignatures()},
};

// What DLLBind hands the library for an UnrealScript parameter; entries is the array length
// when it is a pointer to a struct wrapping one float array, else 0.
CType passedAs(const Parameter& p, const BindingClass& binding, int& entries) {
    entries = 0;
    if (p.type == "int") {
        return p.out ? CType::Int32Pointer : CType::Int32;
    }
    if (p.type == "float") {
        return p.out ? CType::FloatPointer : CType::Float;
    }
    if (p.type == "string") {
        return p.out ? CType::Other : CType::Utf16String;  // the library never writes a string
    }
    const auto s = binding.structs.find(p.type);
    if (p.out && s != binding.structs.end() && s->second.size() == 1 &&
        s->second[0].type == "float") {
        entries = s->second[0].count;
        return CType::FloatPointer;
    }
    return CType::Other;
}

CType returnedAs(const std::string& type) {
    if (type.empty()) {
        return CType::None;
    }
    if (type == "int") {
        return CType::Int32;
    }
    if (type == "float") {
        return CType::Float;
    }
    if (type == "string") {
        return CType::Utf16String;
    }
    return CType::Other;
}

const Import* findImport(const BindingClass& binding, const std::string& name) {
    for (const Import& i : binding.imports) {
        if (i.name == name) {
            return &i;
        }
    }
    return nullptr;
}

TEST(BindingsTest, EachClassBindsItsLibraryAndDeclaresEveryExportUnrealScriptCanCall) {
    for (const Binding& b : kBindings) {
        SCOPED_TRACE(b.file);
        const BindingClass binding = bindings::readBindingClass(readSource(b.file));
        EXPECT_EQ(binding.boundLibrary, b.library);
        for (const CSignature& c : b.exports) {
            const auto declared = std::count_if(binding.imports.begin(), binding.imports.end(),
                                                [&](const Import& i) { return i.name == c.name; });
            // Only an export UnrealScript has no type for (a double) is left out.
            EXPECT_EQ(declared, c.result == CType::Double ? 0 : 1) << c.name;
        }
        for (const Import& i : binding.imports) {
            EXPECT_TRUE(std::any_of(b.exports.begin(), b.exports.end(),
                                    [&](const CSignature& c) { return c.name == i.name; }))
                << i.name << " is not an export of " << b.library;
        }
    }
}

TEST(BindingsTest, EachDeclarationPassesWhatTheHeaderDeclares) {
    for (const Binding& b : kBindings) {
        const BindingClass binding = bindings::readBindingClass(readSource(b.file));
        for (const CSignature& c : b.exports) {
            const Import* declared = findImport(binding, c.name);
            if (declared == nullptr) {
                continue;  // the test above judges a missing declaration
            }
            SCOPED_TRACE(std::string(b.file) + ": " + c.name);
            EXPECT_EQ(returnedAs(declared->returnType), c.result)
                << "returns '" << declared->returnType << "', the header "
                << bindings::cTypeName(c.result);
            ASSERT_EQ(declared->parameters.size(), c.parameters.size());
            for (std::size_t i = 0; i < c.parameters.size(); ++i) {
                const Parameter& p = declared->parameters[i];
                SCOPED_TRACE("parameter " + std::to_string(i) + " " + (p.out ? "out " : "") +
                             p.type + " " + p.name);
                int entries = 0;
                EXPECT_EQ(passedAs(p, binding, entries), c.parameters[i])
                    << "the header has " << bindings::cTypeName(c.parameters[i]);
                // A pointer to an array is a struct, a pointer to one value is "out float".
                EXPECT_EQ(entries > 0, arrayReach(c.name, i) != nullptr);
            }
        }
    }
}

TEST(BindingsTest, EveryArrayHoldsAllTheLibraryCanReachThroughIt) {
    const BindingClass binding =
        bindings::readBindingClass(readSource("bindings/SkelvaneBinding.uc"));
    for (const ArrayReach& r : kArrayReaches) {
        SCOPED_TRACE(std::string(r.exportName) + " parameter " + std::to_string(r.parameter));
        const Import* declared = findImport(binding, r.exportName);
        ASSERT_NE(declared, nullptr);
        ASSERT_LT(r.parameter, declared->parameters.size());
        int entries = 0;
        passedAs(declared->parameters[r.parameter], binding, entries);
        EXPECT_GE(entries, r.entries == kAsFarAsTheCount ? kModelEntries : r.entries);
    }
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The binding's imports and functions that a script calls (".name("), under the binding's own
// spelling: UnrealScript names are case-insensitive, so any spelling calls them.
std::set<std::string> bindingFunctionsCalledBy(const std::string& script,
                                               const BindingClass& binding) {
    std::vector<std::string> names;
    for (const Import& i : binding.imports) {
        names.push_back(i.name);
    }
    for (const auto& [name, body] : binding.functionBodies) {
        names.push_back(name);
    }
    const std::string text = lowerCase(bindings::withoutComments(script));
    std::set<std::string> called;
    for (const std::string& name : names) {
        if (std::regex_search(text, std::regex("\\.\\s*" + lowerCase(name) + "\\s*\\("))) {
            called.insert(name);
        }
    }
    return called;
}

TEST(BindingsTest, ACountTheLibraryDoesNotBoundIsRefusedByAWrapperTheExampleUses) {
    const BindingClass binding =
        bindings::readBindingClass(readSource("bindings/SkelvaneBinding.uc"));
    const std::set<std::string> called =
        bindingFunctionsCalledBy(readSource("bindings/SkelvaneFlightExample.uc"), binding);
    std::map<std::string, std::string> wrapperOf;
    for (const ArrayReach& r : kArrayReaches) {
        if (r.entries != kAsFarAsTheCount) {
            continue;
        }
        SCOPED_TRACE(r.exportName);
        const Import* declared = findImport(binding, r.exportName);
        ASSERT_NE(declared, nullptr);
        const std::string count = declared->parameters[r.countParameter].name;
        const std::string array = declared->parameters[r.parameter].name;
        // The wrapper answers 8 for a count past the array before it calls the library.
        const std::regex guard("if\\s*\\([^;]*\\b" + count + "\\s*>\\s*ArrayCount\\s*\\(\\s*" +
                               array + "\\.Values\\s*\\)[^;]*return\\s+8\\s*;[\\s\\S]*\\b" +
                               r.exportName + "\\s*\\(");
        std::string wrapper;
        for (const auto& [name, body] : binding.functionBodies) {
            if (std::regex_search(body, guard)) {
                wrapper = name;
            }
        }
        ASSERT_FALSE(wrapper.empty()) << "no function guards " << array << " before calling";
        wrapperOf[r.exportName] = wrapper;
        EXPECT_EQ(called.count(r.exportName), 0u)
            << "the example calls the export itself, not " << wrapper;
    }
    // The example's single-precision mode flies its own simulation's driver, through the wrapper.
    EXPECT_EQ(called.count(wrapperOf["simR4_rkf45"]), 1u)
        << "the example does not call " << wrapperOf["simR4_rkf45"];
}

// Any number of example actors fly at once only if none touches what they all share: the
// default simulation, which every export with a sim* twin (and every binding function calling
// one, such as IntegrateSingle) acts on.
TEST(BindingsTest, TheExampleFliesNoSimulationButItsOwn) {
    const BindingClass binding =
        bindings::readBindingClass(readSource("bindings/SkelvaneBinding.uc"));
    const std::vector<CSignature> exports = skelvaneSignatures();
    const auto isExport = [&](const std::string& name) {
        return std::any_of(exports.begin(), exports.end(),
                           [&](const CSignature& c) { return c.name == name; });
    };
    std::set<std::string> onTheDefault;
    for (const CSignature& c : exports) {
        const std::string twin =
            "sim" + std::string(1, static_cast<char>(std::toupper(c.name[0]))) + c.name.substr(1);
        if (isExport(twin)) {
            onTheDefault.insert(c.name);
        }
    }
    ASSERT_TRUE(onTheDefault.count("advanceSimDouble") && onTheDefault.count("r4_rkf45"));
    for (const auto& [name, body] : binding.functionBodies) {
        for (const CSignature& c : exports) {
            if (onTheDefault.count(c.name) &&
                std::regex_search(body, std::regex("\\b" + c.name + "\\s*\\("))) {
                onTheDefault.insert(name);
            }
        }
    }
    const std::set<std::string> called =
        bindingFunctionsCalledBy(readSource("bindings/SkelvaneFlightExample.uc"), binding);
    EXPECT_EQ(called.count("simFlyFrame"), 1u) << "the example does not fly with simFlyFrame";
    for (const std::string& name : called) {
        EXPECT_EQ(onTheDefault.count(name), 0u)
            << "the example calls " << name << ", which acts on the default simulation";
    }
}

// The script compiler knows only the structs and enums of the classes it has compiled already:
// a class that uses one declared in another class must say DependsOn(ThatClass) in its class
// declaration, or it compiles or not depending on the order the compiler takes the classes in.
struct ScriptClass {
    std::string name;
    std::string text;                  // without comments
    std::vector<std::string> types;    // the structs and enums it declares
    std::vector<std::string> depends;  // the classes its DependsOn names
};

ScriptClass readScriptClass(const std::string& relativePath) {
    ScriptClass c;
    c.text = bindings::withoutComments(readSource(relativePath));
    std::smatch m;
    const std::regex declaration(R"(\bclass\s+(\w+)([^;]*);)", std::regex::icase);
    if (std::regex_search(c.text, m, declaration)) {
        c.name = m[1];
        const std::string specifiers = m[2];
        const std::regex dependsOn(R"(\bDependsOn\s*\(([^)]*)\))", std::regex::icase);
        for (std::sregex_iterator it(specifiers.begin(), specifiers.end(), dependsOn), end;
             it != end; ++it) {
            const std::string list = (*it)[1];
            const std::regex name(R"(\w+)");
            for (std::sregex_iterator n(list.begin(), list.end(), name); n != end; ++n) {
                c.depends.push_back(n->str());
            }
        }
    }
    const std::regex typeDeclaration(R"(\b(?:struct|enum)\s+(?:\w+\s+)*?(\w+)\s*\{)",
                                     std::regex::icase);
    for (std::sregex_iterator it(c.text.begin(), c.text.end(), typeDeclaration), end; it != end;
         ++it) {
        c.types.push_back((*it)[1]);
    }
    return c;
}

bool sameName(const std::string& a, const std::string& b) {  // UnrealScript ignores case
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

TEST(BindingsTest, EveryClassUsingAnotherClassesStructOrEnumDependsOnIt) {
    const std::vector<ScriptClass> classes = {
        readScriptClass("bindings/SkelvaneBinding.uc"),
        readScriptClass("bindings/DunmoralBinding.uc"),
        readScriptClass("bindings/SkelvaneFlightExample.uc"),
    };
    int uses = 0;
    for (const ScriptClass& user : classes) {
        ASSERT_FALSE(user.name.empty()) << "a class declaration was not found";
        for (const ScriptClass& owner : classes) {
            if (&owner == &user) {
                continue;
            }
            for (const std::string& type : owner.types) {
                const std::regex use("\\b" + type + "\\b", std::regex::icase);
                if (!std::regex_search(user.text, use)) {
                    continue;
                }
                ++uses;
                const bool declared =
                    std::any_of(user.depends.begin(), user.depends.end(),
                                [&](const std::string& d) { return sameName(d, owner.name); });
                EXPECT_TRUE(declared) << user.name << " uses " << owner.name << "'s " << type
                                      << " without DependsOn(" << owner.name << ")";
            }
        }
    }
    EXPECT_GT(uses, 0) << "the example uses the binding's structs: this check must see that";
}

// The flag table of skelvane.h: from "Integrator flags." to the end of its comment (or of the
// fenced block it is quoted in), without the comment's " * " margin.
std::vector<std::string> flagTable(const std::string& text) {
    std::vector<std::string> lines;
    const std::size_t at = text.find("Integrator flags.");
    if (at == std::string::npos) {
        return lines;
    }
    std::istringstream in(text.substr(text.rfind('\n', at) + 1));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line == " */" || line.rfind("```", 0) == 0) {
            break;
        }
        if (line.rfind(" * ", 0) == 0) {
            line = line.substr(3);
        } else if (line == " *") {
            line.clear();
        }
        lines.push_back(line);
    }
    return lines;
}

TEST(FlagAdviceTest, TheHeadersFlagTableIsRepeatedWordForWord) {
    const std::vector<std::string> table = flagTable(readSource("include/skelvane.h"));
    ASSERT_GT(table.size(), 40u);
    for (const char* file : {"bindings/SkelvaneBinding.uc", "README.md"}) {
        SCOPED_TRACE(file);
        const std::vector<std::string> copy = flagTable(readSource(file));
        ASSERT_FALSE(copy.empty()) << "no flag table";
        const auto differs = std::mismatch(table.begin(), table.end(), copy.begin(), copy.end());
        EXPECT_TRUE(differs.first == table.end() && differs.second == copy.end())
            << "first difference:\n  header: "
            << (differs.first == table.end() ? "(end)" : *differs.first)
            << "\n  copy:   " << (differs.second == copy.end() ? "(end)" : *differs.second);
    }
    // The example answers the flags in code; it points to the table instead of restating it.
    EXPECT_NE(
        readSource("bindings/SkelvaneFlightExample.uc").find("flag table in SkelvaneBinding.uc"),
        std::string::npos);
}

// The limits that end the flag table, one item each ("- " starts one, an indented line goes on
// with it), as the text of one line.
std::vector<std::string> limits(const std::vector<std::string>& table) {
    std::vector<std::string> items;
    const auto heading = std::find(table.begin(), table.end(), "Limits a game can meet:");
    for (auto line = heading; line != table.end(); ++line) {
        if (line->rfind("- ", 0) == 0) {
            items.push_back(line->substr(2));
        } else if (!items.empty() && line->rfind("  ", 0) == 0) {
            items.back() += " " + line->substr(2);
        }
    }
    return items;
}

TEST(FlagAdviceTest, TheLimitsAreRepeatedWordForWordInTheBadInputTable) {
    const std::vector<std::string> items = limits(flagTable(readSource("include/skelvane.h")));
    ASSERT_GE(items.size(), 3u) << "no limits after the flag table";
    const std::string doc = readSource("docs/bad-inputs.md");
    for (const std::string& item : items) {
        EXPECT_NE(doc.find("\n- " + item + "\n"), std::string::npos)
            << "docs/bad-inputs.md lacks, word for word:\n- " << item;
    }
}

}  // namespace
