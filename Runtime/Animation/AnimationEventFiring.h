#pragma once

#include "Runtime/Animation/AnimationClipCurves.h"

class AnimationState;

// AnimationEvent::Fire and AnimationEvent::ToManaged live in AnimationEventFiring.cpp.

// The legacy state whose event is being delivered, null outside a delivery.
AnimationState* GetFiringAnimationState();
