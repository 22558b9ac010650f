// An export's C signature as DLLBind sees it: the kind of value or pointer in each position,
// taken from the header's own declaration by the compiler, not from its text.
#ifndef BINDINGS_TESTS_C_SIGNATURE_H
#define BINDINGS_TESTS_C_SIGNATURE_H

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace bindings {

enum class CType {
    None,          // void
    Int32,         // int32_t
    Float,         // float
    Double,        // double: UnrealScript has no such type
    Int32Pointer,  // int32_t*
    FloatPointer,  // float* or const float*: one value or an array, as the header says
    Utf16String,   // const char16_t*
    Other,
};

template <typename T>
constexpr CType cTypeOf() {
    if constexpr (std::is_void_v<T>) {
        return CType::None;
    } else if constexpr (std::is_same_v<T, int32_t>) {
        return CType::Int32;
    } else if constexpr (std::is_same_v<T, float>) {
        return CType::Float;
    } else if constexpr (std::is_same_v<T, double>) {
        return CType::Double;
    } else if constexpr (std::is_same_v<T, int32_t*>) {
        return CType::Int32Pointer;
    } else if constexpr (std::is_same_v<T, float*> || std::is_same_v<T, const float*>) {
        return CType::FloatPointer;
    } else if constexpr (std::is_same_v<T, const char16_t*>) {
        return CType::Utf16String;
    } else {
        return CType::Other;
    }
}

struct CSignature {
    std::string name;
    CType result;
    std::vector<CType> parameters;
};

template <typename Result, typename... Parameters>
CSignature cSignature(const char* name, Result (*)(Parameters...)) {
    return {name, cTypeOf<Result>(), {cTypeOf<Parameters>()...}};
}

inline const char* cTypeName(CType t) {
    switch (t) {
        case CType::None:
            return "void";
        case CType::Int32:
            return "int32_t";
        case CType::Float:
            return "float";
        case CType::Double:
            return "double";
        case CType::Int32Pointer:
            return "int32_t*";
        case CType::FloatPointer:
            return "float*";
        case CType::Utf16String:
            return "const char16_t*";
        default:
            return "another type";
    }
}

}  // namespace bindings

#endif
