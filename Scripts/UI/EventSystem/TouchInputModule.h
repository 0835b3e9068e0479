#pragma once

#include "Scripts/UI/EventSystem/PointerInputModuleBase.h"

namespace TavixEngine::EventSystems
{
// Touches only; where the device has none, the primary mouse button plays one. Superseded by the
// standalone module, kept for scenes that carry it.
class TouchInputModule : public PointerInputModuleBase
{
    VORTAN_CLASS(TouchInputModule, PointerInputModuleBase)

public:
    TouchInputModule() {}

    void TickModule();
    bool IsSupportedHere();
    bool WantsActivation();
    void OnModuleDeactivated() { ReleaseAllPointers(); }
    void ProcessFrame();
    System::String* ToString();

    bool UsesFakeTouches() { return !AskInput<&UiInputSource::get_touchSupported>(); }
    void FakeTouchesFromMouse();
    bool get_allowActivationOnStandalone() { return forceModuleActive; } // obsolete
    void set_allowActivationOnStandalone(bool value) { forceModuleActive = value; }
    bool get_forceModuleActive() { return forceModuleActive; }
    void set_forceModuleActive(bool value) { forceModuleActive = value; }

    Vector2 previousMousePoint{0.0f, 0.0f};
    Vector2 currentMousePoint{0.0f, 0.0f};
    bool forceModuleActive = false;
};
} // namespace TavixEngine::EventSystems
