#pragma once

#include "Runtime/Objects/ScriptingTypes.h"

class GameObject;
class VortanBehaviour;

// Calls of script methods by name: messages to every behaviour of a game object (and its ancestors or
// descendants) that has a method of that name, and delayed calls of one behaviour's parameterless
// method through the delayed-call manager. Main thread.
//
// Any message method may add, remove or destroy components and game objects: the walks keep instance
// ids across a call and look each object up again before the next one once any object has left the id
// map (until then the pointer found before is what the lookup would give).

// Each returns whether at least one method was called. An inactive game object receives nothing.
bool SendMessageToGameObject(GameObject& gameObject, const char* name, ScriptingObject* argument);
// The game object, then the game object of each ancestor transform (parent first).
bool SendMessageUpwardsFrom(GameObject& gameObject, const char* name, ScriptingObject* argument);
// The game object, then its descendants depth first, in child order, as the children were when their
// parent's level ran.
bool BroadcastMessageFrom(GameObject& gameObject, const char* name, ScriptingObject* argument);

// Invoke (repeatRate 0) and InvokeRepeating. A repeat rate that is neither 0 nor above 0.00001 raises
// TavixException; a NaN delay is kept as never due.
void InvokeMethodDelayed(VortanBehaviour& behaviour, ScriptingString* name, float delay, float repeatRate);
void CancelInvokeByName(VortanBehaviour& behaviour, ScriptingString* name);
void CancelInvokeAll(VortanBehaviour& behaviour);
bool IsInvokingByName(VortanBehaviour& behaviour, ScriptingString* name);
bool IsInvokingAny(VortanBehaviour& behaviour);
