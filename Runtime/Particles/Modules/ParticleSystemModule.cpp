#include "Runtime/Particles/Modules/ParticleSystemModule.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Particles/ParticleSystemState.h"

template <class TransferFunction>
void ParticleSystemModule::TransferHead(TransferFunction& transfer)
{
    transfer.Transfer(enabled, "enabled");
    TransferAlign(transfer);
}

#define TAVIX_INSTANTIATE_MODULE_HEAD(Arg, Backend) template void ParticleSystemModule::TransferHead(Backend& transfer);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_MODULE_HEAD, 0)
template void ParticleSystemModule::TransferHead(JsonTransferReader& transfer);
template void ParticleSystemModule::TransferHead(JsonTransferWriter& transfer);

bool ModuleSpaceMatrices::ComputeOne(bool simulatesInWorld, bool inWorldSpace, const Matrix4x4f& emitterMatrix,
                                     const Matrix3x3f& worldToLocalRotation, Matrix3x3f& out)
{
    if (simulatesInWorld == inWorldSpace)
    {
        out = Matrix3x3f::identity;
        return false;
    }
    out = simulatesInWorld ? Matrix3x3f(emitterMatrix) : worldToLocalRotation;
    return true;
}

bool ModuleSpaceMatrices::Compute(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, bool inWorldSpace)
{
    const bool simulatesInWorld = settings.moveWithTransform == kParticleSpaceWorld;
    if (simulatesInWorld == inWorldSpace)
    {
        moduleToSimulation = simulationToModule = Matrix3x3f::identity;
        return false;
    }
    const Matrix3x3f localToWorld(state.emitterMatrix);
    const Matrix3x3f worldToLocal(state.worldToEmitter);
    moduleToSimulation = simulatesInWorld ? localToWorld : worldToLocal;
    simulationToModule = simulatesInWorld ? worldToLocal : localToWorld;
    return true;
}

ScaleOffset RangeToUnitScaleOffset(float lo, float hi)
{
    float scale = 1.0f / (hi - lo);
    if (!std::isfinite(scale))
    {
        // One unit in the last place of lo (at least the smallest normal) becomes a whole step.
        const float step = std::max(std::fabs(lo) * std::numeric_limits<float>::epsilon(), std::numeric_limits<float>::min());
        scale = 1.0f / step;
    }
    return ScaleOffset{scale, -lo * scale};
}

namespace
{
float FirstKeyValue(const AnimationCurve& curve)
{
    return curve.GetKeyCount() > 0 ? curve.GetKey(0).value : 0.0f;
}

std::pair<float, float> Ordered(float a, float b)
{
    return {std::min(a, b), std::max(a, b)};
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
