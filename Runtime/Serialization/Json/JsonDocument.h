#pragma once

#include <cstddef>

#include <rapidjson/document.h>
#include <rapidjson/internal/stack.h>

#include "Runtime/Serialization/Json/JsonAllocator.h"

// The JSON tree the transfer back-ends read and build: UTF-8, all memory from JsonAllocator (the
// values through the document's pool, the parse stack directly).
using JsonValue = rapidjson::GenericValue<rapidjson::UTF8<>, JsonPoolAllocator>;
using JsonDocument = rapidjson::GenericDocument<rapidjson::UTF8<>, JsonPoolAllocator, JsonAllocator>;

// The library's work stacks start without storage and test for room by offsetting their null top
// pointer, which is undefined behaviour. For the stacks of the JSON back-ends the test is replaced
// by one that checks for missing storage first; Type is each element type pushed on such a stack.
#define TAVIX_JSON_STACK_RESERVE(Type)                                                                      \
    namespace rapidjson                                                                                     \
    {                                                                                                       \
    namespace internal                                                                                      \
    {                                                                                                       \
    template <>                                                                                             \
    template <>                                                                                             \
    inline void Stack<JsonAllocator>::Reserve<Type>(size_t count)                                           \
    {                                                                                                       \
        if (stackTop_ == nullptr || static_cast<size_t>(stackEnd_ - stackTop_) < sizeof(Type) * count)      \
            Expand<Type>(count);                                                                            \
    }                                                                                                       \
    }                                                                                                       \
    }

TAVIX_JSON_STACK_RESERVE(JsonValue) // the document's value stack
TAVIX_JSON_STACK_RESERVE(char)      // the parser's string and number stack
