#pragma once

#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/Game/GameTexts.h"
#include "Tests/Scripts/Game/TapToMoveScene.h"

// What the suites of the level mechanics share: trigger contacts (a trigger volume and the entry and
// exit messages sent to it with the other collider, as the physics reports send them) and a mesh
// renderer with a material of its own.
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

// Gives an object a mesh renderer drawing one new material of the given main colour; the material
// goes with the renderer's object at the end of the test (the caller keeps its id).
inline ::Material* Paint(TavixEngine::GameObject* object, const ColorRGBAf& colour)
{
    GameObject* native = static_cast<GameObject*>(ScriptingObjectToNative(object));
    auto* renderer = static_cast<MeshRenderer*>(AddComponentByName(native, "MeshRenderer", nullptr));
    ::Material* material = NewObject<::Material>();
    material->Reset();
    material->SetColor(ShaderPropertyID("_Color"), colour);
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(PPtr<::Material>(material), 0);
    return material;
}
} // namespace TapToMoveTests
