#pragma once

#include <cstdint>

#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/UI/EventSystem/UiBehaviourBase.h"

namespace TavixEngine::EventSystems
{
// The input modules' only road to the engine's input: each member forwards to the Input member of the
// same name, and a subclass may override any of them (a scripted input, a test double).
class UiInputSource : public UiBehaviourBase
{
    VORTAN_CLASS(UiInputSource, UiBehaviourBase)

public:
    UiInputSource() {}

    System::String* get_compositionString() { return Input::get_compositionString(); }
    IMECompositionMode get_imeCompositionMode() { return Input::get_imeCompositionMode(); }
    void set_imeCompositionMode(IMECompositionMode mode) { Input::set_imeCompositionMode(mode); }
    Vector2 get_compositionCursorPos() { return Input::get_compositionCursorPos(); }
    void set_compositionCursorPos(Vector2 position) { Input::set_compositionCursorPos(position); }
    bool get_mousePresent() { return Input::get_mousePresent(); }
    bool GetMouseButtonDown(int32_t button) { return Input::GetMouseButtonDown(button); }
    bool GetMouseButtonUp(int32_t button) { return Input::GetMouseButtonUp(button); }
    bool GetMouseButton(int32_t button) { return Input::GetMouseButton(button); }
    Vector2 get_mousePosition() { return Vector2(Input::get_mousePosition()); }
    Vector2 get_mouseScrollDelta() { return Input::get_mouseScrollDelta(); }
    bool get_touchSupported() { return Input::get_touchSupported(); }
    int32_t get_touchCount() { return Input::get_touchCount(); }
    Touch GetTouch(int32_t index) { return Input::GetTouch(index); }
    float GetAxisRaw(System::String* axisName) { return Input::GetAxisRaw(axisName); }
    bool GetButtonDown(System::String* buttonName) { return Input::GetButtonDown(buttonName); }
};
} // namespace TavixEngine::EventSystems
