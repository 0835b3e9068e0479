/*
 * Turns each particle's age and random weights into one sheet coordinate: the start frame plus the
 * cycles times the frame curve, wrapped to its fraction, and in single-row mode squeezed into the
 * height of one row. ResetToDefaults, Transfer and the property bindings write the settings,
 * ValidateProperties brings them into range, and ComputeFrames only reads them. Since a bound
 * value can change between two validations, ComputeFrames guards the tile counts itself. Each
 * random choice draws from its own stream, so a particle's row does not follow from its start
 * frame.
 */
#include "Runtime/Particles/Modules/UVModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/ModuleKernelSupport.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

void UVModule::ResetToDefaults()
{
    enabled = false;
    frameOverTime.minMaxState = kMinMaxCurveCurve;
    frameOverTime.scalar = kMaxFrame;
    SetLinearRampCurve(frameOverTime.maxCurve, frameOverTime.polynomialCaches[0]);
    SetLinearRampCurve(frameOverTime.minCurve, frameOverTime.polynomialCaches[1]);
    // The ramp's cache times the scalar, so the last frame is 0.9999, never the wrap to 0.
    frameOverTime.UpdatePolynomialCache();
    // Only the scalar is reset here; the mode and the curves of startFrame stay as they were.
    startFrame.scalar = 0.0f;
    startFrame.UpdatePolynomialCache();
    tilesX = tilesY = 1;
    animationType = kAnimationWholeSheet;
    rowIndex = 0;
    cycles = 1.0f;
    randomRow = true;
    uvChannelMask = -1;
    flipU = flipV = 0.0f;
}

void UVModule::ValidateProperties()
{
    animationType = std::clamp(animationType, kAnimationWholeSheet, kAnimationSingleRow);
    tilesX = std::max(tilesX, 1);
    tilesY = std::max(tilesY, 1);
    // A NaN cycle count is one cycle.
    cycles = std::isnan(cycles) ? 1.0f : std::max(std::trunc(cycles), 1.0f);
    // Needs tilesY already raised to at least 1: with 0 rows the upper bound would be -1, below
    // the lower one, which std::clamp does not allow.
    rowIndex = std::clamp(rowIndex, 0, tilesY - 1);
    for (MinMaxCurve* curve : {&frameOverTime, &startFrame})
    {
        // Written as a negated comparison so that NaN, which fails every comparison, becomes 0
        // just like a negative scalar.
        if (!(curve->scalar >= 0.0f))
            curve->scalar = 0.0f;
        ClampCurveScalar(*curve, 0.0f, kMaxFrame);
    }
    // std::clamp would hand a NaN back unchanged, hence the separate test.
    flipU = std::isnan(flipU) ? 0.0f : std::clamp(flipU, 0.0f, 1.0f);
    flipV = std::isnan(flipV) ? 0.0f : std::clamp(flipV, 0.0f, 1.0f);
}

// The order of the calls is the order of the stored fields, so a format without names depends on
// it. The bool comes last, directly before the alignment.
template <class TransferFunction>
void UVModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    transfer.Transfer(frameOverTime, "frameOverTime");
    transfer.Transfer(startFrame, "startFrame");
    transfer.Transfer(tilesX, "tilesX");
    transfer.Transfer(tilesY, "tilesY");
    transfer.Transfer(animationType, "animationType");
    transfer.Transfer(rowIndex, "rowIndex");
    transfer.Transfer(cycles, "cycles");
    transfer.Transfer(uvChannelMask, "uvChannelMask");
    transfer.Transfer(flipU, "flipU");
    transfer.Transfer(flipV, "flipV");
    transfer.Transfer(randomRow, "randomRow");
    TransferAlign(transfer);
}

TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(UVModule)

const ModulePropertyName UVModulePropertyBindings::kNames[kPropertyCount] = {
    {"UVModule.frameOverTime.scalar", kTypeFloat},
    {"UVModule.startFrame.scalar", kTypeFloat},
};

// The list follows the order of kNames: index 0 is frameOverTime, index 1 is startFrame. A new
// entry has to take the same place in both.
ModulePropertyField UVModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    UVModule& m = system.GetUVModule();
    return FieldAt(index, {m.frameOverTime, m.startFrame});
}

namespace
{
// The streams of the three per-particle weights.
constexpr uint32_t kStartFrameRandomConstant = 1454627760u;
constexpr uint32_t kFrameOverTimeRandomConstant = 326370691u;
constexpr uint32_t kRowRandomConstant = 2941263940u;

// c minus its floor; a non-finite progress (a broken curve) shows the first frame.
float SheetFraction(float c)
{
    if (!std::isfinite(c))
        return 0.0f;
    // Truncation rounds toward zero, so a negative progress needs one step down: -0.25 truncates
    // to 0, becomes -1, and the result is 0.75.
    float whole = std::trunc(c);
    if (whole > c)
        whole -= 1.0f;
    return c - whole;
}

// The curve at every particle's time with its weight of stream `salt`, drawn only when the mode uses it.
void EvaluateFrameCurve(const MinMaxCurve& curve, const ParticleStorage& particles, const float* t, uint32_t salt, float* weights,
                        float* out, int padded)
{
    // In the other modes the weights keep whatever the buffer held before, so the result must not
    // depend on them.
    if (curve.UsesRandomValue())
        FillRandomValues(particles, salt, weights);
    curve.EvaluateBatch(t, weights, out, padded);
}
} // namespace

void UVModule::ComputeFrames(const ParticleStorage& particles, float* frames) const
{
    const int count = particles.Count();
    if (count == 0)
        return;
    // The output is written in whole groups, so `frames` needs room for the rounded count: 5
    // particles write 8 values.
    const int padded = RoundUpToParticleGroup(count);
    const size_t size = static_cast<size_t>(padded);
    const bool singleRow = animationType == kAnimationSingleRow;
    const float columns = static_cast<float>(std::max(tilesX, 1));
    const float rows = static_cast<float>(std::max(tilesY, 1));
    // The columns cancel out, leaving 1 / rows: a sheet of 4 x 4 tiles gives 0.25.
    const float rowHeight = singleRow ? columns / (columns * rows) : 1.0f;
    // The coordinate where the fixed row begins: row 2 of 4 gives floor(2 * 0.25 * 4) * 0.25 =
    // 0.5. The whole-sheet paths never read it.
    const float fixedRowStart = std::floor(static_cast<float>(rowIndex) * rowHeight * rows) * rowHeight;
    const bool perParticleRow = singleRow && randomRow;

    // With two constants and no row per particle, all particles share one value, so no ages,
    // weights or scratch buffers are needed. A start of 0.25 with 3 cycles of 0.5 makes 1.75,
    // which wraps to 0.75; in row 2 of 4 that is 0.5 + 0.25 * 0.75 = 0.6875.
    if (frameOverTime.EvaluationMode() == kMinMaxCurveConstant && startFrame.EvaluationMode() == kMinMaxCurveConstant && !perParticleRow)
    {
        const float frame = SheetFraction(startFrame.scalar + cycles * frameOverTime.scalar);
        std::fill(frames, frames + padded, singleRow ? fixedRowStart + rowHeight * frame : frame);
        return;
    }

    dynamic_array<float> t(size, MemoryLabel::TempJobAlloc);
    dynamic_array<float> weights(size, MemoryLabel::TempJobAlloc);
    dynamic_array<float> start(size, MemoryLabel::TempJobAlloc);
    FillNormalizedAges(particles, t.data());
    EvaluateFrameCurve(frameOverTime, particles, t.data(), kFrameOverTimeRandomConstant, weights.data(), frames, padded);
    // The start frame is read at time 0 whatever the age, so it stays fixed over a particle's
    // life. The ages can be overwritten because the frame curve has already used them.
    std::fill(t.begin(), t.end(), 0.0f);
    EvaluateFrameCurve(startFrame, particles, t.data(), kStartFrameRandomConstant, weights.data(), start.data(), padded);
    if (!singleRow)
    {
        // `frames` holds the curve values on entry and is replaced in place.
        for (int i = 0; i < padded; ++i)
            frames[i] = SheetFraction(start[i] + cycles * frames[i]);
        return;
    }
    // Reuses the weights buffer, so it has to come after both curve evaluations.
    if (perParticleRow)
        FillRandomValues(particles, kRowRandomConstant, weights.data());
    for (int i = 0; i < padded; ++i)
    {
        // The weight picks a whole row: with 4 rows a weight of 0.6 gives row 2, starting at 0.5,
        // and a fraction of 0.5 then lands at 0.625.
        const float rowStart = perParticleRow ? std::floor(rows * weights[i]) * rowHeight : fixedRowStart;
        frames[i] = rowStart + SheetFraction(start[i] + cycles * frames[i]) * rowHeight;
    }
}
