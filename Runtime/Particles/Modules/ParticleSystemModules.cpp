#include "Runtime/Particles/Modules/ParticleSystemModules.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Physics/PhysicsManager.h"

namespace
{
const Vector3f kDefaultGravity(0.0f, -9.81f, 0.0f);

float FirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

std::pair<float, float> Ordered(float a, float b)
{
    return {std::min(a, b), std::max(a, b)};
}

template <class T>
void DeleteModule(T*& module)
{
    if (module != nullptr)
        TAVIX_DELETE(module, MemoryLabel::Particles);
    module = nullptr;
}

// Per axis (lo, hi) of the three curves, or of x alone without separate axes.
void AxisRanges(const ParticleAxisCurvesModule& module, std::pair<float, float> ranges[3])
{
    ranges[0] = GetParameterRange(module.x);
    ranges[1] = module.separateAxes ? GetParameterRange(module.y) : ranges[0];
    ranges[2] = module.separateAxes ? GetParameterRange(module.z) : ranges[0];
}
} // namespace

std::pair<float, float> GetParameterRange(const MinMaxCurve& curve)
{
    switch (curve.EvaluationMode())
    {
    case kMinMaxCurveConstant:
        return {curve.scalar, curve.scalar};
    case kMinMaxCurveRandomBetweenTwoConstants:
        return Ordered(curve.scalar * FirstKeyValue(curve.minCurve), curve.scalar * FirstKeyValue(curve.maxCurve));
    default:
    {
        const std::pair<float, float> range = curve.FindValueRange();
        return Ordered(range.first, range.second);
    }
    }
}

Vector3f InitialModule::GetGravity() const
{
    if (gravityModifier.scalar == 0.0f)
        return Vector3f(0.0f, 0.0f, 0.0f);
    if (const auto* physics = static_cast<const PhysicsManager*>(GetManagerBySlot(kPhysicsManagerSlot)))
        return physics->GetGravity();
    LogMessageOnce("The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value  of "
                   "9.81m/sec/sec for gravity. Disable stripping in Player Settings to fix this.",
                   kLogModeWarning, 0);
    return kDefaultGravity;
}

void VelocityModule::GetDisplacementRange(Vector3f& min, Vector3f& max, float lifetime) const
{
    std::pair<float, float> ranges[3];
    AxisRanges(*this, ranges);
    for (int axis = 0; axis < 3; ++axis)
    {
        min[axis] = std::min(ranges[axis].first * lifetime, 0.0f);
        max[axis] = std::max(ranges[axis].second * lifetime, 0.0f);
    }
}

void ForceModule::GetDisplacementRange(Vector3f& min, Vector3f& max, float lifetime) const
{
    std::pair<float, float> ranges[3];
    AxisRanges(*this, ranges);
    const float half = 0.5f * lifetime * lifetime;
    for (int axis = 0; axis < 3; ++axis)
    {
        min[axis] = std::min(ranges[axis].first * half, 0.0f);
        max[axis] = std::max(ranges[axis].second * half, 0.0f);
    }
}

int SubModule::CollectSubEmitters(ParticleSystem** systems, int* properties, int* birthCount, int* collisionCount, int* deathCount) const
{
    int* counts[] = {birthCount, collisionCount, deathCount};
    for (int* count : counts)
        *count = 0;
    if (!enabled)
        return 0;
    int total = 0;
    for (int type = kSubEmitterBirth; type <= kSubEmitterDeath; ++type)
    {
        const int groupStart = total;
        for (const SubEmitterEntry& entry : subEmitters)
        {
            if (entry.type != type)
                continue;
            ParticleSystem* system = entry.emitter;
            const GameObject* gameObject = system != nullptr ? system->GetGameObjectPtr() : nullptr;
            if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
                continue;
            if (std::find(systems + groupStart, systems + total, system) != systems + total)
                continue;
            systems[total] = system;
            if (properties != nullptr)
                properties[total] = entry.properties;
            ++total;
        }
        *counts[type] = total - groupStart;
    }
    return total;
}

void DestroyParticleRenderModules(ParticleRenderModules& modules)
{
    DeleteModule(modules.color);
    DeleteModule(modules.colorBySpeed);
    DeleteModule(modules.initial);
    DeleteModule(modules.rotation);
    DeleteModule(modules.rotationBySpeed);
    DeleteModule(modules.size);
    DeleteModule(modules.sizeBySpeed);
    DeleteModule(modules.uv);
    DeleteModule(modules.trail);
}


