#pragma once

// The type name the JSON reader holds while a value of type T is read; field renames are keyed on
// it. A caller's record names itself with `static const char* GetTypeString()`; a record without one
// reads under no type name (renames are then not consulted for its members). A type whose JSON name
// differs from its own is named here by its owner, in the header that defines it, so every reader of
// the type sees the name (TAVIX_JSON_TYPE_NAME for one type, a partial specialization for a family).

template <class T>
struct JsonTypeName
{
    static constexpr const char* value = nullptr;
};

#define TAVIX_JSON_TYPE_NAME(Type, Name)                \
    template <>                                         \
    struct JsonTypeName<Type>                           \
    {                                                   \
        static constexpr const char* value = Name;      \
    };
