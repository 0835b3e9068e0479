#include "Runtime/Particles/Modules/ClampVelocityModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/AxisCurveKernels.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

void ClampVelocityModule::ResetToDefaults()
{
    enabled = false;
    separateAxis = false;
    inWorldSpace = false;
    dampen = 1.0f;
}

void ClampVelocityModule::ValidateProperties()
{
    dampen = std::clamp(dampen, 0.0f, 1.0f);
    for (MinMaxCurve* curve : {&x, &y, &z, &magnitude})
    {
        // A NaN limit would make every clamped velocity NaN: it counts as 0 too.
        if (!(curve->scalar >= 0.0f))
            curve->scalar = 0.0f;
        curve->UpdatePolynomialCache();
    }
}

template <class TransferFunction>
void ClampVelocityModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
    transfer.Transfer(magnitude, "magnitude");
    transfer.Transfer(separateAxis, "separateAxis");
    transfer.Transfer(inWorldSpace, "inWorldSpace");
    TransferAlign(transfer);
    transfer.Transfer(dampen, "dampen");
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(ClampVelocityModule)

const ModulePropertyName ClampVelocityModulePropertyBindings::kNames[kPropertyCount] = {
    {"ClampVelocityModule.x.scalar", kTypeFloat},
    {"ClampVelocityModule.y.scalar", kTypeFloat},
    {"ClampVelocityModule.z.scalar", kTypeFloat},
    {"ClampVelocityModule.magnitude", kTypeFloat},
    {"ClampVelocityModule.dampen", kTypeFloat},
};

ModulePropertyField ClampVelocityModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    ClampVelocityModule& m = system.GetClampVelocityModule();
    return FieldAt(index, {m.x, m.y, m.z, m.magnitude, m.dampen});
}

namespace
{
// The stream of the three limit weights (x, y, z; the magnitude takes the first).
constexpr uint32_t kClampVelocityStream = 0x13371337u;
// `dampen` is the share of the excess removed per frame at this rate.
constexpr float kDampenFrameRate = 30.0f;
// A total speed at or below this (squared) has no direction to keep.
constexpr float kMinDirectionSquaredSpeed = 1e-5f;

// Per lane k = 1 - (1 - dampen)^(30 dt). A NaN `dampen` (which an animation may set) removes nothing;
// one above 1 removes the whole excess, where the power of a negative base would be NaN.
void DampingFactors(float dampen, const float steps[4], float k[4])
{
    const float keep = std::isnan(dampen) ? 1.0f : std::max(1.0f - dampen, 0.0f);
    for (int lane = 0; lane < kParticleGroupSize; ++lane)
    {
        const float factor = 1.0f - std::pow(keep, kDampenFrameRate * steps[lane]);
        k[lane] = std::isfinite(factor) ? factor : 0.0f;
    }
}

// |v| pulled towards `limit` by k when above it, the sign kept. A non-finite limit (only an animation
// can set one) limits nothing.
float LimitValue(float v, float limit, float k)
{
    const float size = std::fabs(v);
    if (!(size > limit) || !std::isfinite(limit))
        return v;
    const float sign = v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f);
    return sign * (size + k * (limit - size));
}

Vector3f TotalVelocity(const ParticleStorage& p, size_t i)
{
    return Vector3f(p.velocityX[i] + p.moduleVelocityX[i], p.velocityY[i] + p.moduleVelocityY[i], p.velocityZ[i] + p.moduleVelocityZ[i]);
}

// velocity = total - module velocity: the module velocity is added again at integration.
void WriteTotalVelocity(ParticleStorage& p, size_t i, const Vector3f& total)
{
    p.velocityX[i] = total.x - p.moduleVelocityX[i];
    p.velocityY[i] = total.y - p.moduleVelocityY[i];
    p.velocityZ[i] = total.z - p.moduleVelocityZ[i];
}

// The limits of one chunk: value[axis] = curves[axis](t, r[axis]), the constant modes without ages.
void EvaluateLimits(AxisChunk& chunk, const ParticleStorage& particles, const MinMaxCurve* const curves[3], int axes)
{
    if (!AllConstant(curves))
        chunk.FillNormalizedAges(particles);
    if (AnyUsesRandomValue(curves))
        chunk.FillStreamWeights(particles, kClampVelocityStream, axes);
    chunk.EvaluateCurves(curves);
}
} // namespace

void ClampVelocityModule::Update(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, ParticleStorage& particles,
                                 int first, int end, const float steps[4]) const
{
    if (first >= end)
        return;
    float k[kParticleGroupSize];
    DampingFactors(dampen, steps, k);
    if (separateAxis)
    {
        // Limits in the module's space: the total goes there through the simulation-to-module 3x3 and
        // comes back through its inverse; the module velocity is taken off in the simulation's space.
        ModuleSpaceMatrices space;
        const bool convert = space.Compute(settings, state, inWorldSpace);
        const MinMaxCurve* curves[3] = {&x, &y, &z};
        AxisChunk chunk;
        for (int begin = first; begin < end; begin += kAxisChunkSize)
        {
            chunk.Reset(begin, std::min(kAxisChunkSize, end - begin));
            EvaluateLimits(chunk, particles, curves, 3);
            for (int c = 0; c < chunk.count; ++c)
            {
                const size_t i = static_cast<size_t>(begin + c);
                const float lane = k[(begin + c - first) & (kParticleGroupSize - 1)];
                Vector3f total = TotalVelocity(particles, i);
                if (convert)
                    total = space.simulationToModule.MultiplyVector3(total);
                for (int axis = 0; axis < 3; ++axis)
                    total[axis] = LimitValue(total[axis], chunk.value[axis][c], lane);
                WriteTotalVelocity(particles, i, space.ToSimulation(total));
            }
        }
        return;
    }
    const MinMaxCurve* curves[3] = {&magnitude, nullptr, nullptr};
    AxisChunk chunk;
    for (int begin = first; begin < end; begin += kAxisChunkSize)
    {
        chunk.Reset(begin, std::min(kAxisChunkSize, end - begin));
        EvaluateLimits(chunk, particles, curves, 1);
        for (int c = 0; c < chunk.count; ++c)
        {
            const size_t i = static_cast<size_t>(begin + c);
            const Vector3f total = TotalVelocity(particles, i);
            const float s2 = SqrMagnitude(total);
            const float speed = s2 > 0.0f ? s2 * (1.0f / std::sqrt(s2)) : 0.0f;
            const float limited = LimitValue(speed, chunk.value[0][c], k[(begin + c - first) & (kParticleGroupSize - 1)]);
            const Vector3f direction = s2 > kMinDirectionSquaredSpeed ? total / speed : Vector3f(0.0f, 0.0f, 0.0f);
            WriteTotalVelocity(particles, i, direction * limited);
        }
    }
}
