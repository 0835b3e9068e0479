#pragma once

#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Textures/ScreenManager.h"

// A screen of the given size while the scope lives: the screen manager is made when there is none,
// and the size and the manager are undone at the end.
class ScreenSizeScope
{
public:
    ScreenSizeScope(int width, int height) : m_OwnsScreen(GetScreenManagerPtr() == nullptr)
    {
        if (m_OwnsScreen)
            InitScreenManager();
        ScreenManagerIPhone::SetScreenSize(width, height);
    }
    ~ScreenSizeScope()
    {
        ScreenManagerIPhone::SetScreenSize(0, 0);
        if (m_OwnsScreen)
            CleanupScreenManager();
    }
    ScreenSizeScope(const ScreenSizeScope&) = delete;
    ScreenSizeScope& operator=(const ScreenSizeScope&) = delete;

private:
    bool m_OwnsScreen;
};
