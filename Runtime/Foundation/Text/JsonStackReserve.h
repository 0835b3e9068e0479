#pragma once

#include <cstddef>

#include <rapidjson/internal/stack.h>

// The JSON library's work stacks start without storage and test for room by offsetting their null top
// pointer, which is undefined behaviour. TAVIX_JSON_STACK_RESERVE replaces the test, for the stacks of
// one allocator type and one element type pushed on them, by one that checks for missing storage
// first. Use it with an allocator type of our own, in every unit that uses such a stack, before the
// first use.
#define TAVIX_JSON_STACK_RESERVE(Allocator, Type)                                                          \
    namespace rapidjson                                                                                     \
    {                                                                                                       \
    namespace internal                                                                                      \
    {                                                                                                       \
    template <>                                                                                             \
    template <>                                                                                             \
    inline void Stack<Allocator>::Reserve<Type>(size_t count)                                               \
    {                                                                                                       \
        if (stackTop_ == nullptr || static_cast<size_t>(stackEnd_ - stackTop_) < sizeof(Type) * count)      \
            Expand<Type>(count);                                                                            \
    }                                                                                                       \
    }                                                                                                       \
    }
