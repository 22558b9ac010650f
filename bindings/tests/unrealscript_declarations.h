// What a binding class declares, read from its UnrealScript source: the DLL it binds, its
// structs, its dllimport declarations and the bodies of its other functions. Only the forms the
// bindings use are understood; anything else is left out, which the checks then report.
#ifndef BINDINGS_TESTS_UNREALSCRIPT_DECLARATIONS_H
#define BINDINGS_TESTS_UNREALSCRIPT_DECLARATIONS_H

#include <map>
#include <string>
#include <vector>

namespace bindings {

struct Parameter {
    bool out = false;
    std::string type;  // "int", "float", "string" or a struct's name
    std::string name;
};

struct Import {
    std::string returnType;  // empty for none
    std::string name;
    std::vector<Parameter> parameters;
};

struct Member {
    std::string type;
    std::string name;
    int count = 1;  // entries of a static array, 1 for a plain variable
};

struct BindingClass {
    std::string className;
    std::string boundLibrary;  // the name in DLLBind(...)
    std::map<std::string, std::vector<Member>> structs;
    std::vector<Import> imports;
    std::map<std::string, std::string> functionBodies;  // functions that are not imports
};

// The source with its comments removed (strings kept as they are).
std::string withoutComments(const std::string& source);

BindingClass readBindingClass(const std::string& source);

}  // namespace bindings

#endif
