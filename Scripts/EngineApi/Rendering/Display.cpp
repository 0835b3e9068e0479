/*
 * Keeps the script-side list of displays and answers size and mouse queries about them. The list
 * is built lazily: the accessors create a single placeholder on first use, and the engine later
 * replaces the whole list through RecreateDisplayList. Size queries pass the display's stored
 * handle to the engine, which writes width and height together. The list and the primary display
 * are set together, the primary being the first element.
 */
#include "Scripts/EngineApi/Rendering/Display.h"

#include "Runtime/Vortan/InternalCalls/DisplayBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Transform.h"

using TavixEngine::Display;
using TavixEngine::DrivenPropertyTracker;

// Null until EnsureInitialized or a rebuild has run, so C++ code should go through AllDisplays and
// PrimaryDisplay instead of reading the fields.
System::ArrayOf<Display*>* Display::allDisplays = nullptr;
Display* Display::primaryDisplay = nullptr;
Display::DisplaysUpdatedCallback* Display::displaysUpdatedHandler = nullptr;

VORTAN_CLASS_BEGIN(Display, TavixEngine::kImage, "TavixEngine", "Display", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(nativeHandle, kVortanFieldAttrFamily);
    VORTAN_STATIC_FIELD(allDisplays, kVortanFieldAttrPublic);
    VORTAN_STATIC_FIELD(primaryDisplay, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(displaysUpdatedHandler, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetRenderingExtImpl, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetSystemExtImpl, kVortanMethodAttrPrivate);
    VORTAN_METHOD(RelativeMouseAtImpl, kVortanMethodAttrPrivate);
    VORTAN_METHOD(GetRenderingWidth, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetRenderingHeight, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetSystemWidth, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(GetSystemHeight, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(RelativeMousePosition, kVortanMethodAttrPublic);
    VORTAN_METHOD(RecreateDisplayList, kVortanMethodAttrPrivate);
    VORTAN_METHOD(FireDisplaysUpdated, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_NESTED_CLASS_BEGIN(Display::DisplaysUpdatedCallback, Display, "DisplaysUpdatedCallback",
                          kVortanTypeAttrNestedPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Invoke, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(DrivenPropertyTracker, TavixEngine::kImage, "TavixEngine", "DrivenPropertyTracker",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(Add, kVortanMethodAttrPublic);
    VORTAN_METHOD(Clear, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

void Display::EnsureInitialized()
{
    // The class initialiser: one placeholder display until the engine's first list.
    if (allDisplays != nullptr)
        return;
    allDisplays = System::ArrayOf<Display*>::New(1);
    allDisplays->Data()[0] = VortanNew<Display>(nullptr);
    // The primary is the very object in slot 0, not a second one with the same handle, so
    // comparing pointers works.
    primaryDisplay = allDisplays->Data()[0];
}

System::ArrayOf<Display*>* Display::AllDisplays()
{
    // Once a list exists this is just a null test, so calling it on each access costs little.
    EnsureInitialized();
    return allDisplays;
}

Display* Display::PrimaryDisplay()
{
    EnsureInitialized();
    return primaryDisplay;
}

void Display::GetRenderingExtImpl(void* handle, int32_t& width, int32_t& height)
{
    VortanCallInternal<Display_GetRenderingExtImpl>(handle, width, height);
}

void Display::GetSystemExtImpl(void* handle, int32_t& width, int32_t& height)
{
    VortanCallInternal<Display_GetSystemExtImpl>(handle, width, height);
}

int32_t Display::RelativeMouseAtImpl(int32_t x, int32_t y, int32_t& relativeX, int32_t& relativeY)
{
    return VortanCallInternal<Display_RelativeMouseAtImpl>(x, y, relativeX, relativeY);
}

int32_t Display::GetRenderingWidth()
{
    int32_t width = 0;
    int32_t height = 0;
    // The engine reports both extents at once; this getter keeps one and drops the other. A caller
    // that needs both makes two engine calls.
    GetRenderingExtImpl(nativeHandle, width, height);
    return width;
}

int32_t Display::GetRenderingHeight()
{
    int32_t width = 0;
    int32_t height = 0;
    GetRenderingExtImpl(nativeHandle, width, height);
    return height;
}

int32_t Display::GetSystemWidth()
{
    int32_t width = 0;
    int32_t height = 0;
    // Same scheme as the rendering size, but through the system extent call.
    GetSystemExtImpl(nativeHandle, width, height);
    return width;
}

int32_t Display::GetSystemHeight()
{
    int32_t width = 0;
    int32_t height = 0;
    GetSystemExtImpl(nativeHandle, width, height);
    return height;
}

TavixEngine::Vector3 Display::RelativeMousePosition(Vector3 position)
{
    // The engine takes whole pixels, so x = 10.9 is sent as 10 and x = -0.5 as 0.
    int32_t relativeX = 0;
    int32_t relativeY = 0;
    // Truncation toward zero; z is not used.
    const int32_t index = RelativeMouseAtImpl(static_cast<int32_t>(position.x), static_cast<int32_t>(position.y),
                                              relativeX, relativeY);
    Vector3 result;
    result.x = static_cast<float>(relativeX);
    result.y = static_cast<float>(relativeY);
    // The vector's z carries the integer returned by the engine call, not a depth. Cast it back to
    // an integer before using it as an index.
    result.z = static_cast<float>(index);
    return result;
}

void Display::RecreateDisplayList(System::ArrayOf<void*>* handles)
{
    // Runs before the empty check, so that even an early return leaves at least the placeholder in
    // the list.
    EnsureInitialized();
    const int32_t count = VortanNotNull(handles)->Length();
    if (count == 0)
    {
        // The engine calls this when its screens change; an exception would end up in that callback
        // with the list half replaced. No display to be primary: the list stays as it was.
        Debug::LogWarning(System::String::New("Display.RecreateDisplayList was given no display: the display list stays as it was"));
        return;
    }
    // A new array with new Display objects replaces the old one. A script that kept the former
    // array or a display from it still holds the old objects, and a screen that stayed connected
    // gets a different object too.
    allDisplays = System::ArrayOf<Display*>::New(count);
    for (int32_t i = 0; i < count; ++i)
        allDisplays->Data()[i] = VortanNew<Display>(handles->Data()[i]);
    // The order of the handles matters: the first becomes the primary display.
    primaryDisplay = allDisplays->Data()[0];
}

void Display::FireDisplaysUpdated()
{
    // Rebuilding the list doesn't raise this event; the engine calls the two entry points
    // separately.
    if (DisplaysUpdatedCallback* handler = displaysUpdatedHandler)
        handler->Invoke();
}
