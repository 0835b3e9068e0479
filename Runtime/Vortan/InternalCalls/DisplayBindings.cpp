#include "Runtime/Vortan/InternalCalls/DisplayBindings.h"

#include <cstring>

#include "Platform/ScriptRuntime/ManagedObjects.h"
#include "Platform/Shell/ShellScreens.h"
#include "Runtime/GI/CullingGroup.h"
#include "Runtime/Player/PlayerInterface.h"
#include "Runtime/Vortan/InternalCallRegistry.h"

namespace
{
// A handle from a script names a listed screen or, as 0 does for the placeholder display, the main one;
// any other value is not dereferenced.
const ShellScreen* ScreenOfHandle(void* handle)
{
    if (handle == nullptr)
        return ShellGetMainScreen();
    return ShellIsListedScreen(handle) ? static_cast<const ShellScreen*>(handle) : nullptr;
}

void Display_GetSystemExtImpl_Impl(void* handle, int32_t& width, int32_t& height)
{
    int w = 0;
    int h = 0;
    ShellGetDisplaySystemSize(ScreenOfHandle(handle), w, h);
    width = w;
    height = h;
}

void Display_GetRenderingExtImpl_Impl(void* handle, int32_t& width, int32_t& height)
{
    int w = 0;
    int h = 0;
    ShellGetDisplayRenderingSize(ScreenOfHandle(handle), w, h);
    width = w;
    height = h;
}

int32_t Display_RelativeMouseAtImpl_Impl(int32_t x, int32_t y, int32_t& relativeX, int32_t& relativeY)
{
    int rx = 0;
    int ry = 0;
    const int index = PlayerRelativeMouseAt(x, y, &rx, &ry);
    relativeX = rx;
    relativeY = ry;
    return index;
}

// The script culling group keeps the engine group's address in its first field.
CullingGroup*& NativeGroupOf(System::Object* group)
{
    return *reinterpret_cast<CullingGroup**>(reinterpret_cast<unsigned char*>(VortanNotNull(group)) +
                                              kVortanWrapperNativePointerOffset);
}

void CullingGroup_Dispose_Impl(System::Object* group)
{
    CullingGroup*& native = NativeGroupOf(group);
    if (native == nullptr)
        return;
    CullingGroup::Dispose(native);
    native = nullptr;
}

void CullingGroup_FinalizerFailure_Impl(System::Object* group)
{
    CullingGroup*& native = NativeGroupOf(group);
    // Logs, then releases (off the main thread the release waits for the main thread's next pass).
    CullingGroup::FinalizerFailure(native);
    native = nullptr;
}
} // namespace

void RegisterDisplayBindings()
{
    RegisterInternalCall<Display_GetSystemExtImpl>(&Display_GetSystemExtImpl_Impl);
    RegisterInternalCall<Display_GetRenderingExtImpl>(&Display_GetRenderingExtImpl_Impl);
    RegisterInternalCall<Display_RelativeMouseAtImpl>(&Display_RelativeMouseAtImpl_Impl);
    RegisterInternalCall<CullingGroup_Dispose>(&CullingGroup_Dispose_Impl);
    RegisterInternalCall<CullingGroup_FinalizerFailure>(&CullingGroup_FinalizerFailure_Impl);
}
