#pragma once

#include "Runtime/Vortan/ScriptingTypes.h"

struct AnimationEvent;
class AnimationState;
class Behaviour;


// Calls the event's method on every script behaviour of the component's game object that has one, with
// the argument its parameter type asks for. False (nothing called) when the game object is not active in
// the hierarchy. state is the legacy state that fires it, null otherwise.
bool FireAnimationEvent(const AnimationEvent& event, Behaviour* component, AnimationState* state);

// The legacy state whose event is being delivered, null outside a delivery.
AnimationState* GetFiringAnimationState();

// A managed AnimationEvent filled from event (its fields found by name), or null when the script layer
// has no such class.
ScriptingObject* AnimationEventToManaged(const AnimationEvent& event, AnimationState* state);
