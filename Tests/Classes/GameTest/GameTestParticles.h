#pragma once

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Scripts/EngineApi/GameObject.h"

// The native particle system of a game test script's game object, with the update jobs waited for
// so that the script may read and write its particles; null without one.
namespace Game
{
inline ::ParticleSystem* SyncedParticleSystemOf(TavixEngine::GameObject* scriptObject)
{
    auto* gameObject = DynamicObjectCast<::GameObject>(static_cast<::Object*>(scriptObject->GetNativePointer()));
    ::ParticleSystem* system = gameObject != nullptr ? gameObject->GetComponent<::ParticleSystem>() : nullptr;
    if (system != nullptr)
        GetParticleSystemManagerPtr()->SyncJobs(true);
    return system;
}
} // namespace Game
