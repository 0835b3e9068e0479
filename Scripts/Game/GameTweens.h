#pragma once

#include <cstdint>
#include <initializer_list>

#include "Scripts/Support/Tween/Tweener.h"

// The game's tween tables: alternating key texts and values, as the creators take them.
namespace Game
{
inline Support::Hashtable* TweenTable(std::initializer_list<System::Object*> items)
{
    auto* array = System::ArrayOf<System::Object*>::New(static_cast<int32_t>(items.size()));
    int32_t at = 0;
    for (System::Object* item : items)
        array->Data()[at++] = item;
    return Support::Tweener::MakeArguments(array);
}
} // namespace Game
