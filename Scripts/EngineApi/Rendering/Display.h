#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Scripts/EngineApi/Object.h"
#include "Scripts/EngineApi/Vector3.h"

namespace TavixEngine
{
class RectTransform;

// The device's displays as scripts see them; the engine rebuilds the list when screens change.
class Display : public System::Object
{
    VORTAN_CLASS(Display, System::Object)

public:
    class DisplaysUpdatedCallback : public System::MulticastDelegate
    {
        VORTAN_CLASS(DisplaysUpdatedCallback, System::MulticastDelegate)

    public:
        void Invoke() { VortanDelegateCall<void>(this); }
    };

    Display() = default;
    explicit Display(void* handle) : nativeHandle(handle) {}

    static void GetRenderingExtImpl(void* handle, int32_t& width, int32_t& height);
    static void GetSystemExtImpl(void* handle, int32_t& width, int32_t& height);
    static int32_t RelativeMouseAtImpl(int32_t x, int32_t y, int32_t& relativeX, int32_t& relativeY);

    int32_t GetRenderingWidth();
    int32_t GetRenderingHeight();
    int32_t GetSystemWidth();
    int32_t GetSystemHeight();
    static Vector3 RelativeMousePosition(Vector3 position);

    // Entry points the engine calls by name.
    static void RecreateDisplayList(System::ArrayOf<void*>* handles);
    static void FireDisplaysUpdated();

    // The list before the engine's first rebuild: one placeholder with handle 0.
    static System::ArrayOf<Display*>* AllDisplays();
    static Display* PrimaryDisplay();

    void* nativeHandle = nullptr;

    static System::ArrayOf<Display*>* allDisplays;
    static Display* primaryDisplay;
    static DisplaysUpdatedCallback* displaysUpdatedHandler;

private:
    static void EnsureInitialized();
};

// Declares which rectangle-transform properties a layout component drives; does nothing here.
struct DrivenPropertyTracker
{
    VORTAN_STRUCT(DrivenPropertyTracker)

    void Add(TavixEngine::Object*, RectTransform*, int32_t) {}
    void Clear() {}

    uint8_t m_Unused;
};
} // namespace TavixEngine
