#include "Runtime/Textures/ScreenManager.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

namespace
{
ScreenManager* s_ScreenManager = nullptr;
}

void InitScreenManager()
{
    if (s_ScreenManager == nullptr)
        s_ScreenManager = TAVIX_NEW(ScreenManagerIPhone, MemoryLabel::Default);
}

void CleanupScreenManager()
{
    if (s_ScreenManager != nullptr)
        TAVIX_DELETE(s_ScreenManager, MemoryLabel::Default);
    s_ScreenManager = nullptr;
}

ScreenManager& GetScreenManager()
{
    return *s_ScreenManager;
}

ScreenManager* GetScreenManagerPtr()
{
    return s_ScreenManager;
}
