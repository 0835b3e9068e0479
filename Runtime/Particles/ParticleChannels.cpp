// The optional particle channels a system's modules and renderer need, the modules after a particle
// step, and the clearing of all particles.
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

// Adds the channels that the enabled modules and the renderer ask for and switches off 3D size and
// 3D rotation once nobody does. Apart from these two and the trail flag, a channel that was added
// stays.
void ParticleSystem::EnsureParticleChannels()
{
    ParticleStorage& storage = *m_Storage;
    bool need3DRotation = false;
    bool need3DSize = false;
    // The need is noted even when the channels already exist; otherwise the check at the end would
    // switch them off while still in use.
    const auto needRotation3D = [&] {
        if (!storage.rotation3D)
            storage.AddRotation3DChannels();
        need3DRotation = true;
    };
    const auto needSize3D = [&] {
        if (!storage.size3D)
            storage.AddSize3DChannels();
        need3DSize = true;
    };
    // A system without a game object or renderer simply makes no demands from that side.
    const ParticleSystemRenderer* renderer = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetComponent<ParticleSystemRenderer>() : nullptr;
    if (renderer != nullptr && renderer->GetRenderMode() == kParticleGeometryMeshInstances && !storage.hasRotationAxis)
        storage.AddRotationAxisChannel();
    if (m_InitialModule->enabled)
    {
        if (m_InitialModule->rotation3D)
            needRotation3D();
        if (m_InitialModule->size3D)
            needSize3D();
    }
    if (m_ShapeModule.enabled && m_ShapeModule.alignToDirection)
        needRotation3D();
    // Either rotation module needs angular velocity, but only separate axes call for the X and Y
    // rotation as well.
    if (m_RotationModule->enabled || m_RotationBySpeedModule->enabled)
    {
        const ParticleAxisCurvesModule* turning[] = {m_RotationModule, m_RotationBySpeedModule};
        for (const ParticleAxisCurvesModule* module : turning)
            if (module->enabled && module->separateAxes)
                needRotation3D();
        if (!storage.hasAngularVelocity)
            storage.AddAngularVelocityChannel();
    }
    const ParticleAxisCurvesModule* sizing[] = {m_SizeModule, m_SizeBySpeedModule};
    for (const ParticleAxisCurvesModule* module : sizing)
        if (module->enabled && module->separateAxes)
            needSize3D();
    // A module that does not inherit over the lifetime asks for no channel.
    if (m_InheritVelocityModule->enabled && m_InheritVelocityModule->InheritsOverLifetime() && !storage.hasInheritedVelocity)
        storage.AddInheritedVelocityChannel();
    // Without trails only the flag goes; the block stays allocated.
    if (m_TrailModule->enabled)
        EnsureTrailData();
    else
        storage.hasTrailData = false;
    if (m_LightsModule->enabled && !storage.hasLightFlags)
        storage.AddLightFlags();
    // Only these two can go again; their arrays stay allocated.
    if (!need3DSize)
        storage.size3D = false;
    if (!need3DRotation)
        storage.rotation3D = false;
}

// The modules run in a fixed order on the shared storage: triggers test the particles after
// collision has handled them, and trails record last, when the results of both are in place.
void ParticleSystem::UpdatePostStepModules(ParticleStorage& storage, int first, const float steps[kParticleGroupSize])
{
    const ParticleSystemMainSettings& settings = *m_Settings;
    const ParticleSystemRuntimeState& state = *m_State;
    // Taken before any module runs; only the birth emission gets this end, while the later modules
    // receive the storage itself.
    const int end = storage.Count();
    if (m_SubModule->enabled)
        m_SubModule->EmitBirths(settings, *m_State, storage, first, end, steps);
    if (m_CollisionModule->enabled)
        m_CollisionModule->Update(this, settings, *m_State, storage, first, steps);
    if (m_TriggerModule->enabled)
        m_TriggerModule->ProcessTriggers(settings, state, storage, first, steps);
    if (m_LightsModule->enabled)
        m_LightsModule->UpdateLights(settings, state, storage, *this);
    // With trails off, rings left from earlier are reset, so old points do not return when trails
    // are enabled again. A ring size of 0 means there is nothing to reset.
    if (m_TrailModule->enabled)
        m_TrailModule->RecordHistory(settings, state, storage, first, steps);
    else if (storage.trailData.RingSize() > 0)
        storage.trailData.ResetRings();
}

// Sized by the capacity, not the count, so particles added within the capacity already have their
// place. The ring size stays as it was.
void ParticleSystem::EnsureTrailData()
{
    ParticleStorage& storage = *m_Storage;
    storage.hasTrailData = true;
    storage.trailData.Resize(storage.Capacity(), ParticleTrailData::kKeepRingSize);
}

// Empties the particles together with everything queued for later, while the channels and their
// flags remain.
void ParticleSystem::ClearParticles()
{
    ParticleStorage& storage = *m_Storage;
    storage.Resize(0);
    storage.collisionEvents.clear();
    // The trail bits are cleared one by one over their full length, so a slot used again does not
    // start with its predecessor's bit.
    if (storage.hasTrailBits)
        for (int i = 0; i < storage.trailBits.BitCount(); ++i)
            storage.trailBits.Set(i, false);
    // The queue and its particle count must be cleared together: QueueDeferredEmission works out
    // its free room from the count, and a leftover would shrink it.
    m_State->deferredEmissions.clear();
    m_State->deferredParticleCount = 0;
    m_State->deferredClock = 0.0;
    m_State->cullStartTime = 0.0;
    m_State->stopTime = 0.0;
}
