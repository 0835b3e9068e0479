#pragma once

#include <vector>

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Tests/Scripts/Game/TapToMove/TapToMoveScene.h"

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

// Gives an object a legacy animation whose default clip is a new legacy clip of the name; the clip
// is kept in clips for the caller to free.
inline ::Animation* AddLegacyAnimation(TavixEngine::GameObject* object, const char* clipName, std::vector<AnimationClip*>& clips)
{
    AnimationClip* clip = NewObject<AnimationClip>();
    clip->SetName(clipName);
    clip->SetLegacy(true);
    clips.push_back(clip);
    GameObject* native = static_cast<GameObject*>(ScriptingObjectToNative(object));
    auto* animation = static_cast<::Animation*>(AddComponentByName(native, "Animation", nullptr));
    animation->SetClip(clip);
    animation->AddClip(clip);
    return animation;
}
} // namespace TapToMoveTests
