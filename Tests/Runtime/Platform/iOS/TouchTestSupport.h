#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "Platform/Shell/ShellTouch.h"
#include "Runtime/Platform/iOS/PlayerInputInterface.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/TouchPool.h"

// Pixel positions come from scaling ratios: equal to a float's rounding.
#define EXPECT_VECTOR_NEAR(actual, expected)                   \
    do                                                         \
    {                                                          \
        const Vector2f actualValue = (actual);                 \
        const Vector2f expectedValue = (expected);             \
        EXPECT_NEAR(actualValue.x, expectedValue.x, 1e-3f);    \
        EXPECT_NEAR(actualValue.y, expectedValue.y, 1e-3f);    \
    } while (false)

// A 750 x 1334 pixel screen behind a full-screen view of 375 x 667 points, and fingers that go
// through the player interface as the shell sends them.
class TouchTest : public testing::Test
{
protected:
    static constexpr int kScreenWidth = 750;
    static constexpr int kScreenHeight = 1334;

    void SetUp() override
    {
        m_OwnsScreenManager = GetScreenManagerPtr() == nullptr;
        InitScreenManager();
        ScreenManagerIPhone::SetScreenSize(kScreenWidth, kScreenHeight);
        m_View = ShellView::Create(0.0, 0.0, 375.0, 667.0);
        SetTouchMainView(m_View);
        StartInputProcessing();
    }
    void TearDown() override
    {
        ResetTouchPool();
        for (ShellTouch* touch : m_Live)
            touch->Release();
        SetTouchMainView(nullptr);
        m_View->Release();
        if (m_OwnsScreenManager)
            CleanupScreenManager();
    }

    // A finger goes down at a point of view (default: the main view), at time t.
    ShellTouch* Down(double x, double y, double t, ShellView* view = nullptr)
    {
        ShellView* in = view != nullptr ? view : m_View;
        ShellTouch* touch = ShellTouch::Create(in);
        touch->PlaceAt(x + in->GetX(), y + in->GetY());
        touch->phase = kShellTouchBegan;
        touch->timestamp = t;
        m_Live.push_back(touch);
        Send({touch});
        return touch;
    }
    void Move(ShellTouch* touch, double x, double y, double t)
    {
        touch->MoveTo(x + touch->GetView()->GetX(), y + touch->GetView()->GetY());
        touch->phase = kShellTouchMoved;
        touch->timestamp = t;
        Send({touch});
    }
    // The finger lifts (or is cancelled); the shell then forgets it.
    void Up(ShellTouch* touch, double t, ShellTouchPhase phase = kShellTouchEnded)
    {
        touch->StayInPlace();
        touch->phase = phase;
        touch->timestamp = t;
        Send({touch});
        m_Live.erase(std::find(m_Live.begin(), m_Live.end(), touch));
        touch->Release();
    }
    // A batch of changed touches with every live finger as the event's touches.
    void Send(std::initializer_list<ShellTouch*> changed)
    {
        const std::vector<ShellTouch*> touches(changed);
        ShellTouchEvent event{m_Live.data(), m_Live.size()};
        PlayerSendTouchesMoved(touches.data(), touches.size(), event);
    }

    Touch Published(uint32_t index)
    {
        Touch touch{};
        EXPECT_TRUE(GetFrameTouch(index, touch)) << index;
        return touch;
    }

    ShellView* m_View = nullptr;
    std::vector<ShellTouch*> m_Live;
    bool m_OwnsScreenManager = false;
};
