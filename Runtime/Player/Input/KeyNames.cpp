/*
 * Builds a table at compile time that gives each key code its fixed-size name, then answers
 * lookups in both directions. Code to name is a plain index into the table; name to code is a
 * binary search over the named codes, sorted once into a function-local static. Both directions
 * read the same table, so they cannot disagree. Codes left unnamed keep a zeroed entry, which
 * reads as the empty string and is left out of the search.
 */
#include "Runtime/Player/Input/KeyNames.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace
{
// Longest name: "joystick 11 button 19" (21 characters) and its terminator.
constexpr size_t kMaxKeyNameSize = 24;
using KeyName = std::array<char, kMaxKeyNameSize>;
using KeyNameTable = std::array<KeyName, kKeyCodeCount>;

constexpr void Append(KeyName& name, size_t& length, const char* text)
{
    for (; *text != '\0'; ++text)
        name[length++] = *text;
}

// Recursion writes the leading digits first: 19 appends 1 from the inner call, then 9. Zero gives
// a single 0. Callers pass no negative value.
constexpr void AppendNumber(KeyName& name, size_t& length, int value)
{
    if (value >= 10)
        AppendNumber(name, length, value / 10);
    name[length++] = static_cast<char>('0' + value % 10);
}

// Joins prefix, number, middle and second, where -1 or null leaves a part out; 0 is a real number,
// as in "mouse 0". Because the table is evaluated at compile time, a name that overruns its array
// or a code outside the table fails the build.
constexpr void SetName(KeyNameTable& table, int code, const char* prefix, int number = -1, const char* middle = nullptr,
                       int second = -1)
{
    KeyName& name = table[static_cast<size_t>(code)];
    size_t length = 0;
    Append(name, length, prefix);
    if (number >= 0)
        AppendNumber(name, length, number);
    if (middle != nullptr)
        Append(name, length, middle);
    if (second >= 0)
        AppendNumber(name, length, second);
    name[length] = '\0';
}

constexpr KeyNameTable BuildKeyNameTable()
{
    // Value-initialised to zeros, so the entries written character by character below are already
    // terminated.
    KeyNameTable table{};
    SetName(table, 8, "backspace");
    SetName(table, 9, "tab");
    SetName(table, 12, "clear");
    SetName(table, 13, "return");
    SetName(table, 19, "pause");
    SetName(table, 27, "escape");
    SetName(table, 32, "space");
    // Printable ASCII keys name themselves ('%' has no key).
    for (int code = 33; code <= 64; ++code)
    {
        if (code != 37)
            table[static_cast<size_t>(code)][0] = static_cast<char>(code);
    }
    // Runs from '[' to 'z'. Codes 65 to 90 stay unnamed, so the name "A" finds no key while "a"
    // gives 97.
    for (int code = 91; code <= 122; ++code)
        table[static_cast<size_t>(code)][0] = static_cast<char>(code);
    SetName(table, 127, "delete");
    for (int n = 0; n <= 95; ++n)
        SetName(table, 160 + n, "world ", n);
    for (int n = 0; n <= 9; ++n)
    {
        KeyName& name = table[static_cast<size_t>(256 + n)];
        name[0] = '[';
        name[1] = static_cast<char>('0' + n);
        name[2] = ']';
    }
    const char* const keypad[] = {"[.]", "[/]", "[*]", "[-]", "[+]", "enter", "equals"};
    for (int i = 0; i < 7; ++i)
        SetName(table, 266 + i, keypad[i]);
    const char* const navigation[] = {"up", "down", "right", "left", "insert", "home", "end", "page up", "page down"};
    for (int i = 0; i < 9; ++i)
        SetName(table, 273 + i, navigation[i]);
    for (int n = 1; n <= 15; ++n)
        SetName(table, 281 + n, "f", n);
    const char* const modifiers[] = {"numlock",   "caps lock",  "scroll lock", "right shift", "left shift", "right ctrl",
                                     "left ctrl", "right alt",  "left alt",    "right cmd",   "left cmd",   "left super",
                                     "right super", "alt gr",   "compose",     "help",        "print screen", "sys req",
                                     "break",     "menu",       "power",       "euro",        "undo"};
    for (int i = 0; i < 23; ++i)
        SetName(table, 300 + i, modifiers[i]);
    for (int b = 0; b < kMouseButtonCount; ++b)
        SetName(table, kMouseButtonKeyCode + b, "mouse ", b);
    for (int n = 0; n < kButtonsPerJoystick; ++n)
        SetName(table, kAnyJoystickButtonKeyCode + n, "joystick button ", n);
    // Joystick 3, button 4 lands on 350 + 20 * 2 + 4 = 394, the entry checked by the assertion
    // below the table.
    for (int joystick = 1; joystick <= 11; ++joystick)
    {
        for (int n = 0; n < kButtonsPerJoystick; ++n)
            SetName(table, kJoystickButtonKeyCode + kButtonsPerJoystick * (joystick - 1) + n, "joystick ", joystick, " button ", n);
    }
    return table;
}

constexpr KeyNameTable kKeyNames = BuildKeyNameTable();
static_assert(std::string_view(kKeyNames[569].data()) == "joystick 11 button 19");
static_assert(std::string_view(kKeyNames[394].data()) == "joystick 3 button 4");

std::string_view NameOf(int code)
{
    return std::string_view(kKeyNames[static_cast<size_t>(code)].data());
}

// The named codes sorted by name: the lookup is a binary search over static text, no allocation.
struct KeyNameMap
{
    std::array<uint16_t, kKeyCodeCount> codes{};
    size_t count = 0;

    // Starts at 1 so that code 0 never becomes a search result of its own. Only the first count
    // entries are filled and sorted; the rest stay zero and must be kept out of the search.
    KeyNameMap()
    {
        for (int code = 1; code < kKeyCodeCount; ++code)
        {
            if (!NameOf(code).empty())
                codes[count++] = static_cast<uint16_t>(code);
        }
        // Stable, so that of two codes with one name the later one wins below (none share one).
        std::stable_sort(codes.begin(), codes.begin() + static_cast<ptrdiff_t>(count),
                         [](uint16_t a, uint16_t b) { return NameOf(a) < NameOf(b); });
    }

    int Find(std::string_view name) const
    {
        const uint16_t* end = codes.data() + count;
        // Finds the first name greater than the text, so the only possible match is the entry just
        // before it. If there is none before it, or its name differs, the text is not a key name.
        const uint16_t* found =
            std::upper_bound(codes.data(), end, name, [](std::string_view text, uint16_t code) { return text < NameOf(code); });
        if (found == codes.data() || NameOf(found[-1]) != name)
            return kNoKeyCode;
        return found[-1];
    }
};

const KeyNameMap& GetKeyNameMap()
{
    static const KeyNameMap s_Map;
    return s_Map;
}
} // namespace

const char* KeyCodeToName(int code)
{
    // The unsigned comparison covers both ends: -1 turns into a huge value and fails it just as
    // 570 does.
    if (static_cast<unsigned>(code) >= static_cast<unsigned>(kKeyCodeCount))
        return "";
    return kKeyNames[static_cast<size_t>(code)].data();
}

core::string KeyCodeToString(int code)
{
    return core::string(KeyCodeToName(code));
}

int StringToKeyCode(std::string_view name)
{
    // A name of 24 or more characters cannot fit a table entry with its terminator, so it is
    // turned away without a search.
    if (name.empty() || name.size() >= kMaxKeyNameSize)
        return kNoKeyCode;
    return GetKeyNameMap().Find(name);
}

void InitializeKeyNameMap()
{
    GetKeyNameMap();
}
