/*
 * Declares an input module whose state spans frames: the history of sent moves paces repeats, two
 * mouse samples reveal movement, and the names and rates are settings read afresh on each use.
 */
#pragma once

#include <cstdint>

#include "Scripts/UI/EventSystem/PointerInputModuleBase.h"

namespace TavixEngine::EventSystems
{
// Touches, the mouse and keyboard-style navigation (move, submit, cancel) in one module; while any
// touch exists the mouse rests for the frame.
class StandaloneInputModule : public PointerInputModuleBase
{
    VORTAN_CLASS(StandaloneInputModule, PointerInputModuleBase)

public:
    // Ten moves a second means 0.1 s between repeats once a run is under way.
    static constexpr float kDefaultMoveActionsPerSecond = 10.0f;
    static constexpr float kDefaultMoveRepeatDelay = 0.5f;

    // Sets just the four input names; everything else starts from the field defaults below.
    StandaloneInputModule();

    // The module contract.
    void TickModule();
    bool IsSupportedHere();
    bool WantsActivation();
    void OnModuleActivated();
    // Ends what the pointers were doing, so no press or hover carries on after the module stops.
    void OnModuleDeactivated() { ReleaseAllPointers(); }
    void ProcessFrame();
    // Slot added after the pointer base's: when true, the object under the primary mouse is selected.
    bool SelectUnderPointer() { return false; }

    // An old name for forceModuleActive: both pairs read and write the same flag.
    bool get_allowActivationOnMobileDevice() { return forceModuleActive; } // obsolete
    void set_allowActivationOnMobileDevice(bool value) { forceModuleActive = value; }
    bool get_forceModuleActive() { return forceModuleActive; }
    void set_forceModuleActive(bool value) { forceModuleActive = value; }
    int32_t get_pointerMode() { return 0; } // obsolete: mouse and keyboard are one mode
    float get_moveActionsPerSecond() { return moveActionsPerSecond; }
    // Stored unchecked and used as a divisor by SendNavigationMove, so it should be above zero.
    void set_moveActionsPerSecond(float value) { moveActionsPerSecond = value; }
    float get_moveRepeatDelay() { return moveRepeatDelay; }
    void set_moveRepeatDelay(float value) { moveRepeatDelay = value; }
    System::String* get_horizontalAxisName() { return horizontalAxisName; }
    void set_horizontalAxisName(System::String* value) { horizontalAxisName = value; }
    System::String* get_verticalAxisName() { return verticalAxisName; }
    void set_verticalAxisName(System::String* value) { verticalAxisName = value; }
    System::String* get_submitButtonName() { return submitButtonName; }
    void set_submitButtonName(System::String* value) { submitButtonName = value; }
    System::String* get_cancelButtonName() { return cancelButtonName; }
    void set_cancelButtonName(System::String* value) { cancelButtonName = value; }

    // True means a receiver consumed the event, not merely that one was sent; the same holds for
    // the move and submit steps.
    bool SendSelectedTick();
    Vector2 ReadRawMove();
    bool SendNavigationMove();
    bool SendSubmitCancel();
    void HandleMouse(int32_t pointerNumber);
    void HandleButtonPressRelease(MouseButtonFrame* frame);

    // Unscaled time of the last move actually sent; a throttled attempt leaves it alone.
    float lastMoveTime = 0.0f;
    Vector2 lastMoveAxes{0.0f, 0.0f};
    // Moves sent in a row in roughly one direction: 0 after the axes centre, 1 after the first
    // move, which selects the long delay.
    int32_t moveRunLength = 0;
    // Written by TickModule and OnModuleActivated, and compared in WantsActivation.
    Vector2 previousMousePoint{0.0f, 0.0f};
    Vector2 currentMousePoint{0.0f, 0.0f};
    System::String* horizontalAxisName;
    System::String* verticalAxisName;
    System::String* submitButtonName;
    System::String* cancelButtonName;
    float moveActionsPerSecond = kDefaultMoveActionsPerSecond;
    float moveRepeatDelay = kDefaultMoveRepeatDelay;
    // Makes the module supported without a mouse or touch, and willing to activate without input
    // once the base agrees.
    bool forceModuleActive = false;
};
} // namespace TavixEngine::EventSystems
