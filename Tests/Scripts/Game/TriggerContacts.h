#pragma once

#include "Runtime/Physics/Collider.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/Game/GameTexts.h"
#include "Tests/Scripts/Game/TapToMoveScene.h"

// Trigger contacts for the tap-to-move suites: a trigger volume and the entry and exit messages sent
// to it with the other collider, as the physics reports send them.
namespace TapToMoveTests
{
inline ::Collider* NativeCollider(TavixEngine::GameObject* object)
{
    return static_cast<::Collider*>(ScriptingObjectToNative(object->GetComponentOfType<TavixEngine::Collider>()));
}

// Makes the object's collider a trigger.
inline void MakeTrigger(TavixEngine::GameObject* object)
{
    NativeCollider(object)->SetIsTrigger(true);
}

// Gives an object a collider to touch triggers with.
inline void MakeToucher(TavixEngine::GameObject* object)
{
    AddComponentByName(static_cast<GameObject*>(ScriptingObjectToNative(object)), "SphereCollider", nullptr);
}

inline void SendContact(const char* message, TavixEngine::GameObject* toucher, TavixEngine::GameObject* trigger)
{
    trigger->SendMessage(System::String::New(message), toucher->GetComponentOfType<TavixEngine::Collider>(),
                         TavixEngine::SendMessageOptions::DontRequireReceiver);
}

inline void Touch(TavixEngine::GameObject* toucher, TavixEngine::GameObject* trigger)
{
    SendContact(Game::Texts::kTriggerEnterMessage, toucher, trigger);
}

inline void Leave(TavixEngine::GameObject* toucher, TavixEngine::GameObject* trigger)
{
    SendContact(Game::Texts::kTriggerExitMessage, toucher, trigger);
}
} // namespace TapToMoveTests
