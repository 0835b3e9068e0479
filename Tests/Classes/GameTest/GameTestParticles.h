#pragma once

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleStorage.h"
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

// Particle `i` of `storage` at `position`, still, unturned, of `size` and `color`, `agePercent` into
// a life of `lifetime` seconds, seeded with `seed`.
inline void SetStillParticle(ParticleStorage& storage, size_t i, const Vector3f& position, ColorRGBA32 color, float size, float agePercent,
                             float lifetime, uint32_t seed)
{
    storage.positionX[i] = position.x;
    storage.positionY[i] = position.y;
    storage.positionZ[i] = position.z;
    storage.velocityX[i] = storage.velocityY[i] = storage.velocityZ[i] = 0.0f;
    storage.moduleVelocityX[i] = storage.moduleVelocityY[i] = storage.moduleVelocityZ[i] = 0.0f;
    storage.rotationZ[i] = 0.0f;
    storage.sizeX[i] = size;
    storage.agePercent[i] = agePercent;
    storage.inverseLifetime[i] = 1.0f / lifetime;
    storage.randomSeed[i] = seed;
    storage.color[i] = color;
}
} // namespace Game
