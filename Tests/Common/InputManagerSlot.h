#pragma once

#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Player/Input/InputManager.h"

// An input manager in its slot while this lives, for fixtures whose scripts ask for keys, buttons and
// the mouse; the test sets their state through it.
class InputManagerSlot
{
public:
    InputManagerSlot() : m_Input(NewObject<InputManager>())
    {
        m_Input->Reset();
        SetManagerBySlot(kInputManagerSlot, m_Input);
    }
    ~InputManagerSlot()
    {
        SetManagerBySlot(kInputManagerSlot, nullptr);
        DestroyAndFreeObject(m_Input);
    }
    InputManagerSlot(const InputManagerSlot&) = delete;
    InputManagerSlot& operator=(const InputManagerSlot&) = delete;

    InputManager* operator->() const { return m_Input; }

private:
    InputManager* m_Input;
};
