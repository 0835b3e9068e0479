#pragma once

#include <cstdint>
#include <initializer_list>

#include "Scripts/Support/Tween/Tweener.h"

// A tween's argument table from alternating keys and values, made by the library as a game chain's is.
inline System::Collections::Hashtable* BenchTweenTable(std::initializer_list<System::Object*> items)
{
    auto* array = System::ArrayOf<System::Object*>::New(static_cast<int64_t>(items.size()));
    int32_t at = 0;
    for (System::Object* item : items)
        array->Data()[at++] = item;
    return Support::Tweener::MakeArguments(array);
}
