#pragma once

#include <string_view>

#include "Runtime/Foundation/Containers/String.h"

// Key codes: indexes 0..569 into the key-name table. Code 0 is "no key"; codes without a name have the
// empty name. Mouse button b is code 323 + b; joystick button n of any joystick is 330 + n; button n of
// joystick j (1..11) is 350 + 20 (j - 1) + n.
constexpr int kKeyCodeCount = 570;
constexpr int kNoKeyCode = 0;
constexpr int kMouseButtonKeyCode = 323;
constexpr int kMouseButtonCount = 7;
constexpr int kAnyJoystickButtonKeyCode = 330;
constexpr int kJoystickButtonKeyCode = 350;
constexpr int kButtonsPerJoystick = 20;

// The table name of a code (possibly empty); the empty name for a code outside 0..569. The text is
// static.
const char* KeyCodeToName(int code);
core::string KeyCodeToString(int code);

// The code of a table name (exact bytes, case-sensitive); 0 for the empty name and for any name the
// table does not hold, however long or odd (names come from stored settings and from the shell).
int StringToKeyCode(std::string_view name);

// Builds the name-to-code map; the input manager's class initialisation calls it, and a lookup before
// that builds it on first use.
void InitializeKeyNameMap();
