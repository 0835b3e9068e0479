#pragma once

#include "Runtime/Textures/ScreenManager.h"

// The screen manager of this platform: the shell reports the screen size; the module state outlives
// the manager object.
class ScreenManagerIPhone : public ScreenManager
{
public:
    int GetWidth() const override;
    int GetHeight() const override;

    // The size of the rebuilt main colour surface, in pixels.
    static void SetScreenSize(int width, int height);
};
