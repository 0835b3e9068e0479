#include "Runtime/Particles/ParticleSystem.h"

#include <algorithm>

#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Particles/ParticleStorage.h"

TAVIX_IMPLEMENT_OBJECT(ParticleSystem, 198)

namespace
{
// Just above the death threshold, so a particle a script revived in the trigger callback dies next update.
constexpr float kTriggerClampedAgePercent = 100.00001f;

void SendGameObjectMessage(GameObject* receiver, const EngineMessage& message, GameObject* argument)
{
    MessageData data;
    data.SetPointer(argument, message.parameterType);
    receiver->DispatchMessage(message, &data);
}
} // namespace

void ParticleSystem::GetParticlesAsRecords(const ParticleStorage& storage, ParticleRecord* records, int count, int first)
{
    for (int n = 0; n < count; ++n)
    {
        const size_t i = static_cast<size_t>(first + n);
        ParticleRecord& record = records[n];
        record.position = Vector3f(storage.positionX[i], storage.positionY[i], storage.positionZ[i]);
        record.velocity = Vector3f(storage.velocityX[i], storage.velocityY[i], storage.velocityZ[i]);
        record.moduleVelocity = Vector3f(storage.moduleVelocityX[i], storage.moduleVelocityY[i], storage.moduleVelocityZ[i]);
        record.inheritedVelocity = storage.hasInheritedVelocity
                                       ? Vector3f(storage.inheritedVelocityX[i], storage.inheritedVelocityY[i], storage.inheritedVelocityZ[i])
                                       : Vector3f(0.0f, 0.0f, 0.0f);
        record.rotationAxis = storage.hasRotationAxis ? Vector3f(storage.rotationAxisX[i], storage.rotationAxisY[i], storage.rotationAxisZ[i])
                                                      : Vector3f(0.0f, 1.0f, 0.0f);
        record.rotationXY[0] = storage.rotation3D ? storage.rotationX[i] : 0.0f;
        record.rotationXY[1] = storage.rotation3D ? storage.rotationY[i] : 0.0f;
        record.rotationZ = storage.rotationZ[i];
        record.angularVelocity = Vector3f(0.0f, 0.0f, 0.0f);
        if (storage.hasAngularVelocity)
        {
            record.angularVelocity.z = storage.angularVelocityZ[i];
            if (storage.rotation3D)
            {
                record.angularVelocity.x = storage.angularVelocityX[i];
                record.angularVelocity.y = storage.angularVelocityY[i];
            }
        }
        const float sizeX = storage.sizeX[i];
        record.size = storage.size3D ? Vector3f(sizeX, storage.sizeY[i], storage.sizeZ[i]) : Vector3f(sizeX, sizeX, sizeX);
        record.color = storage.color[i];
        record.randomSeed = storage.randomSeed[i];
        const float inverseLifetime = storage.inverseLifetime[i];
        record.remainingLifetime = (1.0f - storage.agePercent[i] / kParticleMaxAgePercent) / inverseLifetime;
        record.startLifetime = 1.0f / inverseLifetime;
        for (int stream = 0; stream < kMaxBirthCarryStreams; ++stream)
            record.birthCarry[stream] = stream < storage.birthCarryCount ? storage.birthCarry[stream][i] : 0.0f;
    }
}

void ParticleSystem::SendCollisionMessages(const dynamic_array<ParticleCollisionEvent>& events, ParticleSystem& system)
{
    GameObject* self = system.GetGameObjectPtr();
    if (self == nullptr)
        return;
    bool handledAny = false;
    int32_t previous = 0;
    for (const ParticleCollisionEvent& event : events)
    {
        if (handledAny && event.colliderInstanceID == previous)
            continue;
        handledAny = true;
        previous = event.colliderInstanceID;
        auto* collider = DynamicObjectCast<Tavix::Component>(InstanceIDToObject(event.colliderInstanceID));
        GameObject* other = collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
        if (other == nullptr)
            continue;
        SendGameObjectMessage(self, EngineMessages::OnParticleCollision, other);
        SendGameObjectMessage(other, EngineMessages::OnParticleCollision, self);
    }
}

void ParticleSystem::SendTriggerMessage(ParticleSystem& system, ParticleStorage& storage)
{
    if (GameObject* self = system.GetGameObjectPtr())
        self->DispatchMessage(EngineMessages::OnParticleTrigger, nullptr);
    for (float& age : storage.agePercent)
        age = std::min(age, kTriggerClampedAgePercent);
}
