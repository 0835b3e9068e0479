/*
 * Adds the push of the scene's wind areas to particle velocities, working from a snapshot of those
 * areas. PrepareWind must come first, as it sizes the snapshot and fixes the wind time; FillWind
 * then writes the entries from the areas and their transforms. Update reads only the snapshot, not
 * the areas, and may be given any part of the particles through `first` and `end`. ReleaseWind
 * frees the snapshot once no Update needs it.
 */
#include "Runtime/Particles/Modules/ExternalForcesModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Foundation/Math/FloatMath.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/WindAreaList.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

void ExternalForcesModule::ResetToDefaults()
{
    enabled = false;
    multiplier = 1.0f;
}

template <class TransferFunction>
void ExternalForcesModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(multiplier, "multiplier");
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(ExternalForcesModule)

const ModulePropertyName ExternalForcesModulePropertyBindings::kNames[kPropertyCount] = {
    {"ExternalForcesModule.multiplier", kTypeFloat},
};

ModulePropertyField ExternalForcesModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    ExternalForcesModule& m = system.GetExternalForcesModule();
    return FieldAt(index, {m.multiplier});
}

namespace
{
// Below this squared distance from a spherical area's centre a particle has no direction to go.
constexpr float kMinimumWindDistanceSquared = 1e-5f;
// The pulse: three cosines of the area's time at these relative rates, averaged.
constexpr float kPulseAverage = 0.333f;
constexpr float kPulseRate2 = 0.375f;
constexpr float kPulseRate3 = 0.05f;
constexpr float kPi = 3.1415927f;

// Adds up the squared gap on each axis, which is 0 where the point lies between the box's sides.
// For a box from 0 to 1 on each axis and the point (3, 0.5, -2), the gaps are 2, 0 and 2, giving
// 8.
float SquaredDistanceToBox(const Vector3f& p, const Vector3f& lo, const Vector3f& hi)
{
    float sum = 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float d = p[axis] < lo[axis] ? lo[axis] - p[axis] : (p[axis] > hi[axis] ? p[axis] - hi[axis] : 0.0f);
        sum += d * d;
    }
    return sum;
}
} // namespace

void ExternalForcesModule::PrepareWind()
{
    // The new entries hold no defined values until FillWind writes them, so Update must not run in
    // between.
    m_Wind.resize_uninitialized(GetWindAreaList().size());
    const TimeManager* time = GetTimeManager();
    // One time is taken for all areas, so they pulse from the same moment. Without a time manager
    // it is 0.
    m_WindTime = time != nullptr ? static_cast<float>(time->GetTimeSinceLevelLoad()) : 0.0f;
}

void ExternalForcesModule::FillWind()
{
    const dynamic_array<WindArea*>& areas = GetWindAreaList();
    // The area list may have changed size since PrepareWind; the smaller count keeps the index
    // inside both arrays.
    const size_t count = std::min(areas.size(), m_Wind.size());
    for (size_t k = 0; k < count; ++k)
    {
        const WindArea& area = *areas[k];
        WindEntry& entry = m_Wind[k];
        const GameObject* gameObject = area.gameObject;
        Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
        if (transform == nullptr)
        {
            // An area without a transform keeps its slot, so later entries still line up with the
            // list. Its zero strength and direction mean it adds no velocity.
            entry = WindEntry{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f), -1, 0.0f, 0.0f};
            continue;
        }
        const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrix();
        // With a pulseFrequency of 1 the first cosine repeats every 2 seconds; the other two run
        // slower and make the pulse less regular.
        const float a = m_WindTime * kPi * area.pulseFrequency;
        const float pulse = std::cos(a) + std::cos(kPulseRate2 * a) + std::cos(kPulseRate3 * a);
        entry.position = localToWorld.GetPosition();
        entry.direction = localToWorld.GetAxisZ();
        entry.mode = area.mode;
        entry.radius = area.radius;
        // At time 0 the three cosines sum to 3, so a strength of 10 with a pulseMagnitude of 0.5
        // gives 10 * (1 + 0.5 * 0.333 * 3) = 14.995. A pulseMagnitude of 0 keeps the strength
        // constant.
        entry.strength = area.strength * (1.0f + area.pulseMagnitude * kPulseAverage * pulse);
    }
}

void ExternalForcesModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state,
                                  ParticleStorage& particles, int first, int end, const float steps[4]) const
{
    if (first >= end)
        return;
    const bool world = settings.moveWithTransform == kParticleSpaceWorld;
    for (const WindEntry& wind : m_Wind)
    {
        // The wind is brought into the space the particles are simulated in, since it is compared
        // with their positions and added to their velocities. The direction is transformed as a
        // vector, so the emitter's position does not affect it.
        const Vector3f position = world ? wind.position : state.worldToEmitter.MultiplyPoint3(wind.position);
        const Vector3f direction = world ? wind.direction : state.worldToEmitter.MultiplyVector3(wind.direction);
        const float push = wind.strength * multiplier;
        if (wind.mode == kWindAreaDirectional)
        {
            for (int i = first; i < end; ++i)
            {
                const size_t at = static_cast<size_t>(i);
                // Steps are picked by the offset from `first`, not by the absolute index: in
                // groups of four with first = 8, particle 13 uses steps[1].
                const float f = steps[(i - first) % kParticleGroupSize] * push;
                particles.velocityX[at] += direction.x * f;
                particles.velocityY[at] += direction.y * f;
                particles.velocityZ[at] += direction.z * f;
            }
        }
        else if (wind.mode == kWindAreaSpherical)
        {
            // A sphere of no size (or a broken one) reaches nothing, and would divide by zero.
            if (!(wind.radius > 0.0f) || SquaredDistanceToBox(position, state.boundsMin, state.boundsMax) >= wind.radius * wind.radius)
                continue;
            // Reaching this line means the radius is positive and the system's bounds come within
            // it. Those bounds must therefore cover the particles in the same space as `position`,
            // or particles within reach would get no push.
            const float inverseRadius = 1.0f / wind.radius;
            for (int i = first; i < end; ++i)
            {
                const size_t at = static_cast<size_t>(i);
                // This points from the particle to the centre, so a positive push pulls particles
                // in and a negative one drives them out.
                const Vector3f delta = position - Vector3f(particles.positionX[at], particles.positionY[at], particles.positionZ[at]);
                const float s2 = SqrMagnitude(delta);
                // Written as a negated test so that a NaN distance is skipped as well.
                if (!(s2 > kMinimumWindDistanceSquared))
                    continue;
                const float distance = std::sqrt(s2);
                const float f = Clamp01(distance * inverseRadius);
                // Dividing by the distance turns delta into a unit direction, and the push fades
                // with the square of the distance. With radius 10 and distance 5, f is 0.5 and the
                // speed gained is step * push * 0.75; at the radius or beyond, f is 1 and nothing
                // is added.
                const float scale = steps[(i - first) % kParticleGroupSize] * push * (1.0f - f * f) / distance;
                particles.velocityX[at] += delta.x * scale;
                particles.velocityY[at] += delta.y * scale;
                particles.velocityZ[at] += delta.z * scale;
            }
        }
    }
}

void ExternalForcesModule::ReleaseWind()
{
    // Update loops over no entries after this, until PrepareWind and FillWind have run again.
    m_Wind.clear_dealloc();
}
