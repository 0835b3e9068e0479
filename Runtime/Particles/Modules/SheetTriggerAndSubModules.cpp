// The records of the texture-sheet, trigger and sub-emitter modules: defaults, stored forms (the
// sub-emitters' older six fields), value checks.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "Runtime/Objects/Component.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/Modules/ModuleTransferInstances.h"
#include "Runtime/Particles/Modules/ParticleSystemModules.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
// Indexed by shape slot, and also the names the slots are stored under, so changing a string or
// the order breaks the match with data already saved.
constexpr const char* kShapeNames[TriggerModule::kShapeCount] = {"collisionShape0", "collisionShape1", "collisionShape2",
                                                                 "collisionShape3", "collisionShape4", "collisionShape5"};
// Version 1 named two sub-emitters per kind in fields of their own.
constexpr int kLastVersionWithSixEmitters = 1;
// The row number becomes the entry's type in SubModule::Transfer: birth is 0, collision 1, death
// 2. Reordering the rows would give converted emitters the wrong type.
constexpr const char* kOldEmitterNames[3][2] = {
    {"subEmitterBirth", "subEmitterBirth1"}, {"subEmitterCollision", "subEmitterCollision1"}, {"subEmitterDeath", "subEmitterDeath1"}};
} // namespace

void UVModule::ResetToDefaults()
{
    enabled = false;
    frameOverTime.minMaxState = kMinMaxCurveCurve;
    frameOverTime.scalar = kMaxFrame;
    // UpdatePolynomialCache below works the scalar into the caches, so the scalar and both ramps
    // must be in place before it runs.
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

// Brings out-of-range values back in range rather than rejecting them. The tile counts are raised
// first because the row limit depends on tilesY: with tilesY 0 and rowIndex 5, tilesY becomes 1
// and rowIndex 0. Clamping the row first would hand std::clamp an upper bound of -1, below its
// lower one.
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
        // Negated so that NaN, which fails every comparison, becomes 0 along with negative values.
        if (!(curve->scalar >= 0.0f))
            curve->scalar = 0.0f;
        ClampCurveScalar(*curve, 0.0f, kMaxFrame);
    }
    // NaN is tested separately because std::clamp would return it unchanged.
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

// Leaves the collisionShapes references as they are; just the switch, the actions and the radius
// scale go back.
void TriggerModule::ResetToDefaults()
{
    enabled = false;
    inside = kActionKill;
    outside = enter = exit = kActionIgnore;
    radiusScale = 1.0f;
}

void TriggerModule::ValidateProperties()
{
    // The negated test sends NaN to the minimum as well as values that are too small.
    if (!(radiusScale >= kMinRadiusScale))
        radiusScale = kMinRadiusScale;
}

template <class TransferFunction>
void TriggerModule::Transfer(TransferFunction& transfer)
{
    TransferHead(transfer);
    for (int i = 0; i < kShapeCount; ++i)
        transfer.Transfer(collisionShapes[i], kShapeNames[i]);
    transfer.Transfer(inside, "inside");
    transfer.Transfer(outside, "outside");
    transfer.Transfer(enter, "enter");
    transfer.Transfer(exit, "exit");
    transfer.Transfer(radiusScale, "radiusScale");
}

// Stores one element of the current list form. The older six-field form bypasses it and fills
// entries by hand.
template <class TransferFunction>
void SubEmitterEntry::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(emitter, "emitter");
    transfer.Transfer(type, "type");
    transfer.Transfer(properties, "properties");
}

// The list is empty at this point, so the reset gives a new module one default entry.
SubModule::SubModule() : subEmitters(MemoryLabel::DynamicArray)
{
    ResetToDefaults();
}

void SubModule::ResetToDefaults()
{
    enabled = false;
    subEmitters.resize_initialized(1, SubEmitterEntry(), true);
}

// Reads or writes the current list, or converts version 1 data into it. The version is transferred
// first because the choice between the two forms depends on it.
template <class TransferFunction>
void SubModule::Transfer(TransferFunction& transfer)
{
    TransferClassVersion(transfer, kVersion);
    TransferHead(transfer);
    bool sixEmitters = false;
    // Decided at compile time, so other transfer types need no StoredVersionAtMost and always take
    // the list form.
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        sixEmitters = transfer.StoredVersionAtMost(kLastVersionWithSixEmitters);
    if (sixEmitters)
    {
        // The old fields are appended one by one, so entries already in the list must go first.
        subEmitters.clear();
        for (int kind = 0; kind < 3; ++kind)
        {
            PPtr<ParticleSystem> pair[2];
            for (int i = 0; i < 2; ++i)
                transfer.Transfer(pair[i], kOldEmitterNames[kind][i]);
            for (const PPtr<ParticleSystem>& emitter : pair)
            {
                // An unset old field gives no entry. With just subEmitterBirth1 and
                // subEmitterDeath set, the list ends up with two entries, of types 0 and 2.
                if (emitter.GetInstanceID() == 0)
                    continue;
                // The old form has no properties field, so the entry keeps its default.
                SubEmitterEntry entry;
                entry.emitter = emitter;
                entry.type = kind;
                subEmitters.push_back(entry);
            }
        }
        // With all six fields unset, one default entry is added, so conversion never leaves the
        // list empty.
        if (subEmitters.empty())
            subEmitters.push_back(SubEmitterEntry());
    }
    else
        TransferArrayOf(transfer, subEmitters, "subEmitters", "vector", [](auto& t, SubEmitterEntry& entry) { t.Transfer(entry, "data"); });
}

// The Transfer templates are defined in this source file, so they are instantiated here for
// callers elsewhere to link to.
TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(UVModule)
TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(TriggerModule)
TAVIX_INSTANTIATE_PARTICLE_MODULE_TRANSFER(SubModule)
