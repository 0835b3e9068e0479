/*
 * Turns two-finger gestures into zoom steps on a target camera. Update hands each frame's touches
 * to Step, which compares the fingers' distance now with their distance before the move and then
 * changes the orthographic size or field of view. The measured values stay in fields, but each
 * qualifying frame overwrites them, so no step depends on an earlier one.
 */
#include "Scripts/Support/Camera/PinchZoomCamera.h"

#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/Support/ScriptImage.h"

VORTAN_CLASS_BEGIN(Support::PinchZoomCamera, Support::kImage, Support::kNamespace, "PinchZoomCamera", kVortanTypeAttrPublic)
    VORTAN_FIELD(orthographic, kVortanFieldAttrPublic);
    VORTAN_FIELD(zoomStep, kVortanFieldAttrPublic);
    VORTAN_FIELD(targetCamera, kVortanFieldAttrPublic);
    VORTAN_FIELD(minFingerSpeed, kVortanFieldAttrPublic);
    VORTAN_FIELD(pinchThreshold, kVortanFieldAttrPublic);
    VORTAN_FIELD(separationChange, kVortanFieldAttrPrivate);
    VORTAN_FIELD(previousSeparation, kVortanFieldAttrPrivate);
    VORTAN_FIELD(currentSeparation, kVortanFieldAttrPrivate);
    VORTAN_FIELD(finger0Speed, kVortanFieldAttrPrivate);
    VORTAN_FIELD(finger1Speed, kVortanFieldAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Step, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

using TavixEngine::Touch;
using TavixEngine::TouchPhase;
using TavixEngine::Vector2;

void Support::PinchZoomCamera::Step(System::ArrayOf<Touch>* touches)
{
    if (VortanNotNull(touches)->Length() != kGestureTouches)
        return;
    const Touch t0 = touches->Data()[0];
    if (t0.GetPhase() != TouchPhase::Moved)
        return;
    const Touch t1 = touches->Data()[1];
    if (t1.GetPhase() != TouchPhase::Moved)
        return;
    currentSeparation = Vector2::Subtract(t0.GetPosition(), t1.GetPosition());
    // Taking each finger's delta from its position gives where it was before. Fingers at x 300 and
    // 100 that moved by +10 and -10 were 180 apart and are now 200, a change of 20.
    previousSeparation = Vector2::Subtract(Vector2::Subtract(t0.GetPosition(), t0.GetPositionDelta()),
                                           Vector2::Subtract(t1.GetPosition(), t1.GetPositionDelta()));
    separationChange = currentSeparation.GetMagnitude() - previousSeparation.GetMagnitude();
    finger0Speed = t0.GetPositionDelta().GetMagnitude() / t0.GetDeltaTime();
    finger1Speed = t1.GetPositionDelta().GetMagnitude() / t1.GetDeltaTime();
    // Written as a negation so that a NaN speed, from no movement over zero time, also ends the
    // step.
    if (!(finger0Speed > minFingerSpeed && finger1Speed > minFingerSpeed))
        return;
    // With a threshold of 5 the change must be -4 or lower to widen the view: -6 gives -1 and adds
    // zoomStep, while 20 gives 25 and subtracts it.
    const float step = static_cast<float>(separationChange + pinchThreshold <= kClosingLimit ? zoomStep : -zoomStep);
    TavixEngine::Camera* camera = VortanNotNull(targetCamera);
    if (orthographic)
        camera->set_orthographicSize(TavixEngine::Mathf::Clamp(camera->get_orthographicSize() + step, kMinZoom, kMaxZoom));
    else
        camera->set_fieldOfView(TavixEngine::Mathf::Clamp(camera->get_fieldOfView() + step, kMinZoom, kMaxZoom));
}
