#include "Scripts/Support/Tween/TweenTexts.h"

#include <cstdint>
#include <iterator>

namespace
{
// An open-addressed table from a text's address to its string, twice the list's size; static data, so
// the collector scans the strings.
constexpr size_t kSlots = 256;
static_assert(kSlots >= 2 * std::size(Support::kTweenTexts));
const char* s_Addresses[kSlots] = {};
System::String* s_Keys[kSlots] = {};

bool InList(const char* text)
{
    for (const char* listed : Support::kTweenTexts)
        if (listed == text)
            return true;
    return false;
}
} // namespace

System::String* Support::TweenKey(const char* text)
{
    // By address: the constants and their aliases are the list's own arrays.
    size_t slot = (reinterpret_cast<uintptr_t>(text) >> 2) % kSlots;
    for (; s_Addresses[slot] != nullptr; slot = (slot + 1) % kSlots)
    {
        if (s_Addresses[slot] == text)
            return s_Keys[slot];
    }
    if (!InList(text))
        return System::String::New(text);
    s_Addresses[slot] = text;
    s_Keys[slot] = System::String::New(text);
    return s_Keys[slot];
}

System::String* Support::CallbackHostKey(System::String* callbackKey)
{
    return System::String::Concat(callbackKey, TweenText(KeyHost));
}

System::String* Support::CallbackArgumentKey(System::String* callbackKey)
{
    return System::String::Concat(callbackKey, TweenText(ArgumentSuffix));
}
