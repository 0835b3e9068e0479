#pragma once

#include <gtest/gtest.h>

#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Player/Input/InputManager.h"

// A fresh input manager in slot 1 for each test.
class InputManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Input = NewObject<InputManager>();
        SetManagerBySlot(kInputManagerSlot, m_Input);
    }
    void TearDown() override { DestroyAndFreeObject(m_Input); }

    // The player loop's input step (slot 23) with the frame's delta time.
    void Frame(float deltaTime = 0.02f)
    {
        m_Input->ProcessInput(deltaTime);
    }
    // The end of the frame (slot 88): the frame's key bits and deltas end.
    void EndFrame() { m_Input->InputEndFrame(); }

    InputAxis& AxisAt(size_t index) { return *m_Input->GetAxisAt(index); }

    InputManager* m_Input = nullptr;
};
