/*
 * Holds what the modules share: the stored head, the rotations between a module's space and the
 * simulation's, and the numeric helpers for curves and ranges. ModuleSpaceMatrices::Compute turns
 * two world-space flags into a pair of rotations through SelectSpaceRotations and keeps the answer
 * in converts, which ToSimulation reads, so Compute has to run before the first conversion. The
 * range helpers hold no state.
 */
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

bool SelectSpaceRotation(Matrix3x3f& out, bool a, bool b, const Matrix4x4f& matrixA, const Matrix4x4f& matrixB)
{
    // Both world or both local needs no conversion. Past this test the flags differ, so `a` alone
    // tells which matrix applies.
    if (a == b)
    {
        out = Matrix3x3f::identity;
        return false;
    }
    out = Matrix3x3f(a ? matrixA : matrixB);
    return true;
}

bool SelectSpaceRotations(Matrix3x3f& first, Matrix3x3f& second, bool a, bool b, const Matrix4x4f& matrixA, const Matrix4x4f& matrixB)
{
    if (!SelectSpaceRotation(first, a, b, matrixA, matrixB))
    {
        second = Matrix3x3f::identity;
        return false;
    }
    second = Matrix3x3f(a ? matrixB : matrixA);
    return true;
}

bool ModuleSpaceMatrices::Compute(const ParticleSystemMainSettings& settings, const ParticleSystemRuntimeState& state, bool inWorldSpace)
{
    converts = SelectSpaceRotations(moduleToSimulation, simulationToModule, settings.moveWithTransform == kParticleSpaceWorld, inWorldSpace,
                                    state.emitterMatrix, state.worldToEmitter);
    return converts;
}

ScaleOffset RangeToUnitScaleOffset(float lo, float hi)
{
    // With lo 2 and hi 6 the scale is 0.25 and the offset -0.5, so 2 maps to 0, 3 to 0.25 and 6 to
    // 1.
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
    // A curve without keys counts as 0.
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
        // A negative scalar turns the order round: scalar -2 with first keys 1 and 3 gives -2 and
        // -6, returned as (-6, -2).
        return Ordered(curve.scalar * FirstKeyValue(curve.minCurve), curve.scalar * FirstKeyValue(curve.maxCurve));
    default:
    {
        const std::pair<float, float> range = curve.FindValueRange();
        return Ordered(range.first, range.second);
    }
    }
}
