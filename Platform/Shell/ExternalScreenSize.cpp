/*
 * Keeps one size slot per screen index and refills it from the shell at each query, so a returned
 * pointer stays valid while the numbers behind it change with the next call.
 */
#include "Platform/Shell/ExternalScreenSize.h"

#include "Platform/Shell/ShellScreens.h"

namespace
{
constexpr int kExternalScreenSlots = 8;
ExternalScreenSize g_ExternalScreenSizes[kExternalScreenSlots];
} // namespace

const ExternalScreenSize* GetExternalScreenSize(int screenIndex)
{
    if (screenIndex < 0 || screenIndex >= kExternalScreenSlots || screenIndex >= ShellScreenCount())
        return nullptr;
    const ShellScreen* screen = ShellGetScreen(screenIndex);
    if (screen == nullptr)
        return nullptr;
    ExternalScreenSize& size = g_ExternalScreenSizes[screenIndex];
    ShellGetDisplayRenderingSize(screen, size.width, size.height);
    return &size;
}
