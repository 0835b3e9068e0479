#include "Platform/Shell/ShellScreens.h"

namespace
{
ShellScreen s_MainScreen;
} // namespace

int ShellScreenCount()
{
    return 1;
}

ShellScreen* ShellGetScreen(int index)
{
    return index == 0 ? &s_MainScreen : nullptr;
}

bool ShellIsDisplayAvailable(const ShellScreen* screen)
{
    return screen != nullptr;
}

void ShellGetDisplayRenderingSize(const ShellScreen* screen, int& width, int& height)
{
    width = screen != nullptr ? screen->renderingWidth : 0;
    height = screen != nullptr ? screen->renderingHeight : 0;
}

void ShellSetMainScreenSize(int width, int height)
{
    s_MainScreen.renderingWidth = width;
    s_MainScreen.renderingHeight = height;
}
