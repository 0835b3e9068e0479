#include "Runtime/Particles/Modules/UVModule.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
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
    rowIndex = std::clamp(rowIndex, 0, tilesY - 1);
    for (MinMaxCurve* curve : {&frameOverTime, &startFrame})
    {
        if (!(curve->scalar >= 0.0f))
            curve->scalar = 0.0f;
        ClampCurveScalar(*curve, 0.0f, kMaxFrame);
    }
    flipU = std::isnan(flipU) ? 0.0f : std::clamp(flipU, 0.0f, 1.0f);
    flipV = std::isnan(flipV) ? 0.0f : std::clamp(flipV, 0.0f, 1.0f);
}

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

ModulePropertyField UVModulePropertyBindings::Field(ParticleSystem& system, int index)
{
    UVModule& m = system.GetUVModule();
    return FieldAt(index, {m.frameOverTime, m.startFrame});
}

void UVModule::ComputeFrames(const ParticleStorage& /*particles*/, float* /*frames*/) const
{
}
