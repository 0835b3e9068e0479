#pragma once

#include <cstdint>

#include "Runtime/Animation/gaitmor/ControllerBindings.h"

class Transform;

// Every evaluated frame's values into the objects a controller's curves are bound to. No allocation;
// main thread. (The legacy animation's own SetBoundFloatValue writes its bound curves.)
namespace gaitmor
{
// Bools and active states are true outside ±kBoundBoolThreshold. True when the stored field changed
// (active states and custom bindings report no change).
bool SetBoundFloatValue(BoundCurve& curve, float value);
// An id that names no live object stores null.
bool SetBoundPPtrValue(BoundCurve& curve, int32_t instanceID);

// Each target whose value changed hears OnAfterLoad (property write) once per run of its curves.
void ApplyFloatCurves(const ControllerBindings& bindings, const ValueArray& values);
void ApplyPPtrCurves(const ControllerBindings& bindings, const ValueArray& values);

// The kept transform curves into their targets, skip left alone.
void WriteTransformCurves(const ControllerBindings& bindings, const ValueArray& values, const Transform* skip);
// The root's own curves (position and rotation only without root motion), then the root's changes sent.
void WriteRootTransform(const ControllerBindings& bindings, const ValueArray& values, Transform* root, bool rootMotionApplied);
bool HasRootTransformCurves(const ControllerBindings& bindings, bool rootMotionApplied);
} // namespace gaitmor
