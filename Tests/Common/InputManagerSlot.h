#pragma once

#include "Runtime/Player/Input/InputManager.h"
#include "Tests/Common/ManagerSlotScope.h"

// An input manager in its slot while this lives, for fixtures whose scripts ask for keys, buttons and
// the mouse; the test sets their state through it.
class InputManagerSlot : public NewManagerInSlot<InputManager>
{
public:
    InputManagerSlot() : NewManagerInSlot<InputManager>(kInputManagerSlot) { Get()->Reset(); }
};
