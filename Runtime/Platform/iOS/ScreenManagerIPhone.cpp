#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

namespace
{
int s_ScreenWidth = 0;
int s_ScreenHeight = 0;
} // namespace

int ScreenManagerIPhone::GetWidth() const
{
    return s_ScreenWidth;
}

int ScreenManagerIPhone::GetHeight() const
{
    return s_ScreenHeight;
}

void ScreenManagerIPhone::SetScreenSize(int width, int height)
{
    s_ScreenWidth = width;
    s_ScreenHeight = height;
}
