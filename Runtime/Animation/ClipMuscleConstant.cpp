/*
 * Moves a clip's evaluation blob between memory and each transfer backend, and builds default
 * blobs. TransferMuscleClip is the entry point: it transfers the byte size, finds or makes a
 * ClipMuscleConstant, then hands it to TransferConstantFields, which descends through the pose and
 * clip helpers. The sequence of transfer calls is the stored layout, so reordering them changes
 * the format. The allocator is passed down the whole way, so that records and arrays made while
 * reading come from one place. Type trees and JSON output describe a constant on the stack when
 * the clip has none.
 */
#include "Runtime/Animation/ClipMuscleConstant.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/Animation/AnimationListTransfer.h"
#include "Runtime/Animation/gaitmor/BlobTransfer.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

using gaitmor::BlobArray;
using gaitmor::BlobRecord;
using gaitmor::CappedBlobReservation;
using gaitmor::OffsetPtr;
using gaitmor::TransferBlobArray;
using gaitmor::TransferBlobRecord;
using gaitmor::TransferBlobValue;
using gaitmor::TransferOffsetPtr;
using gaitmor::TransferStaticVector;
using gaitmor::human::HandPose;
using gaitmor::human::HumanGoal;
using gaitmor::human::HumanPose;
using gaitmor::math::float3;
using gaitmor::math::float4;
using gaitmor::math::xform;
using gaitmor::memory::Allocator;
using gaitmor::memory::ChainedAllocator;

namespace gaitmor
{
// An explicit specialization has to be declared before the first use that would instantiate it, so
// this stands ahead of the pose transfers.
template <>
struct BlobRecord<human::HumanGoal>
{
    static constexpr const char* kType = "HumanGoal";
    static constexpr TransferMetaFlags kFlags = kNoTransferMetaFlags;
    // The terms follow Fields in order: 40 bytes for m_X, 4 for each of the two weights, 12 for
    // m_HintT and 4 for its weight, 64 in all. A field added to or dropped from Fields has to
    // change this sum too.
    static constexpr size_t kStoredBytes = (12 + 16 + 12) + 4 + 4 + 12 + 4;
    template <class TransferFunction>
    static void Fields(TransferFunction& transfer, human::HumanGoal& value)
    {
        TransferBlobValue(transfer, value.m_X, "m_X");
        transfer.Transfer(value.m_WeightT, "m_WeightT");
        transfer.Transfer(value.m_WeightR, "m_WeightR");
        TransferBlobValue(transfer, value.m_HintT, "m_HintT");
        transfer.Transfer(value.m_HintWeightT, "m_HintWeightT");
    }
};
} // namespace gaitmor

namespace
{
constexpr int kMuscleConstantVersion = 2;
constexpr int kLastVersionWithoutLoopTime = 1; // loop time followed loop blend
constexpr size_t kBlobRecordAlignment = 8; // Clip
// Matches alignas(16) on ClipMuscleConstant, as the 8 above matches alignas(8) on Clip. Both
// records are made by placement new, which needs memory aligned at least as strictly as the type.
constexpr size_t kConstantAlignment = 16;

template <class TransferFunction>
void TransferHandPose(TransferFunction& transfer, HandPose& hand, const char* name)
{
    TransferBlobRecord(transfer, name, "HandPose", &hand, kNoTransferMetaFlags, [&](auto& t) {
        TransferBlobValue(t, hand.m_GrabX, "m_GrabX");
        TransferStaticVector(t, hand.m_DoFArray, "m_DoFArray");
        t.Transfer(hand.m_Override, "m_Override");
        t.Transfer(hand.m_CloseOpen, "m_CloseOpen");
        t.Transfer(hand.m_InOut, "m_InOut");
        t.Transfer(hand.m_Grab, "m_Grab");
    });
}

// Both hands go through TransferHandPose, so a change to the hand record alters this one in two
// places.
template <class TransferFunction>
void TransferHumanPose(TransferFunction& transfer, HumanPose& pose, const char* name)
{
    TransferBlobRecord(transfer, name, "HumanPose", &pose, kNoTransferMetaFlags, [&](auto& t) {
        TransferBlobValue(t, pose.m_RootX, "m_RootX");
        TransferBlobValue(t, pose.m_LookAtPosition, "m_LookAtPosition");
        TransferBlobValue(t, pose.m_LookAtWeight, "m_LookAtWeight");
        TransferStaticVector(t, pose.m_GoalArray, "m_GoalArray");
        TransferHandPose(t, pose.m_LeftHandPose, "m_LeftHandPose");
        TransferHandPose(t, pose.m_RightHandPose, "m_RightHandPose");
        TransferStaticVector(t, pose.m_DoFArray, "m_DoFArray");
        TransferStaticVector(t, pose.m_TDoFArray, "m_TDoFArray");
    });
}

// Transfers the three curve stores in the order streamed, dense, constant, and then the binding
// table. The allocator reaches each array because a reader has to find storage for the elements it
// loads.
template <class TransferFunction>
void TransferClip(TransferFunction& transfer, Clip& clip, Allocator* allocator)
{
    TransferBlobRecord(transfer, "m_StreamedClip", "StreamedClip", &clip.m_StreamedClip, kNoTransferMetaFlags, [&](auto& t) {
        TransferBlobArray(t, clip.m_StreamedClip.data, "data", allocator);
        t.Transfer(clip.m_StreamedClip.curveCount, "curveCount");
    });
    TransferBlobRecord(transfer, "m_DenseClip", "DenseClip", &clip.m_DenseClip, kNoTransferMetaFlags, [&](auto& t) {
        t.Transfer(clip.m_DenseClip.m_FrameCount, "m_FrameCount");
        t.Transfer(clip.m_DenseClip.m_CurveCount, "m_CurveCount");
        t.Transfer(clip.m_DenseClip.m_SampleRate, "m_SampleRate");
        t.Transfer(clip.m_DenseClip.m_BeginTime, "m_BeginTime");
        TransferBlobArray(t, clip.m_DenseClip.m_SampleArray, "m_SampleArray", allocator);
    });
    TransferBlobRecord(transfer, "m_ConstantClip", "ConstantClip", &clip.m_ConstantClip, kNoTransferMetaFlags,
                         [&](auto& t) { TransferBlobArray(t, clip.m_ConstantClip.data, "data", allocator); });
    // m_Binding is a pointer to a separate record, unlike the three clips stored inside Clip, so
    // its target is transferred through a callback that receives the resolved ValueArrayConstant.
    TransferOffsetPtr(transfer, clip.m_Binding, "m_Binding", "ValueArrayConstant", allocator, [&](auto& t, ValueArrayConstant& binding) {
        TransferBlobArray(t, binding.m_ValueArray, "m_ValueArray", allocator);
    });
}

template <class TransferFunction>
void TransferConstantFields(TransferFunction& transfer, ClipMuscleConstant& constant, Allocator* allocator)
{
    // The version goes first because the check on the stored version further down depends on it.
    TransferClassVersion(transfer, kMuscleConstantVersion);
    TransferHumanPose(transfer, constant.m_DeltaPose, "m_DeltaPose");
    TransferBlobValue(transfer, constant.m_StartX, "m_StartX");
    TransferBlobValue(transfer, constant.m_StopX, "m_StopX");
    TransferBlobValue(transfer, constant.m_LeftFootStartX, "m_LeftFootStartX");
    TransferBlobValue(transfer, constant.m_RightFootStartX, "m_RightFootStartX");
    TransferBlobValue(transfer, constant.m_AverageSpeed, "m_AverageSpeed");
    TransferOffsetPtr(transfer, constant.m_Clip, "m_Clip", "Clip", allocator,
                      [&](auto& t, Clip& clip) { TransferClip(t, clip, allocator); });
    transfer.Transfer(constant.m_StartTime, "m_StartTime");
    transfer.Transfer(constant.m_StopTime, "m_StopTime");
    transfer.Transfer(constant.m_OrientationOffsetY, "m_OrientationOffsetY");
    transfer.Transfer(constant.m_Level, "m_Level");
    transfer.Transfer(constant.m_CycleOffset, "m_CycleOffset");
    transfer.Transfer(constant.m_AverageAngularSpeed, "m_AverageAngularSpeed");
    TransferStaticVector(transfer, constant.m_IndexArray, "m_IndexArray");
    TransferBlobArray(transfer, constant.m_ValueArrayDelta, "m_ValueArrayDelta", allocator);
    TransferBlobArray(transfer, constant.m_ValueArrayReferencePose, "m_ValueArrayReferencePose", allocator);
    transfer.Transfer(constant.m_Mirror, "m_Mirror");
    transfer.Transfer(constant.m_LoopTime, "m_LoopTime");
    transfer.Transfer(constant.m_LoopBlend, "m_LoopBlend");
    // Data of version 1 has no m_LoopTime, so the value is taken from m_LoopBlend: a version 1
    // clip stored with m_LoopBlend true ends with both flags true, while version 2 data keeps its
    // own m_LoopTime. The copy must come after m_LoopBlend has been read. The branch is compiled
    // just for the converting reader, the one backend here that is asked for a stored version.
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        if (transfer.StoredVersionAtMost(kLastVersionWithoutLoopTime))
            constant.m_LoopTime = constant.m_LoopBlend;
    }
    transfer.Transfer(constant.m_LoopBlendOrientation, "m_LoopBlendOrientation");
    transfer.Transfer(constant.m_LoopBlendPositionY, "m_LoopBlendPositionY");
    transfer.Transfer(constant.m_LoopBlendPositionXZ, "m_LoopBlendPositionXZ");
    transfer.Transfer(constant.m_StartAtOrigin, "m_StartAtOrigin");
    transfer.Transfer(constant.m_KeepOriginalOrientation, "m_KeepOriginalOrientation");
    transfer.Transfer(constant.m_KeepOriginalPositionY, "m_KeepOriginalPositionY");
    transfer.Transfer(constant.m_KeepOriginalPositionXZ, "m_KeepOriginalPositionXZ");
    transfer.Transfer(constant.m_HeightFromFeet, "m_HeightFromFeet");
    // Eleven bool flags precede this, which is not a multiple of four, so alignment is restored
    // before whatever follows the record.
    TransferAlign(transfer);
}

} // namespace

ClipMuscleConstant::ClipMuscleConstant()
{
    // m_IndexArray has no default initializer in the class. Without the fill a fresh constant
    // would hold indeterminate values, and the scratch constant below would pass them on to JSON
    // output.
    std::fill(std::begin(m_IndexArray), std::end(m_IndexArray), -1);
}

// Builds the constant and its Clip as two allocations. Both are constructed in place and their
// memory belongs to the allocator, so neither may be passed to delete.
ClipMuscleConstant* CreateDefaultClipMuscleConstant(Allocator& allocator)
{
    void* memory = allocator.Allocate(sizeof(ClipMuscleConstant), kConstantAlignment);
    if (memory == nullptr)
        return nullptr;
    ClipMuscleConstant* constant = new (memory) ClipMuscleConstant();
    if (void* clip = allocator.Allocate(sizeof(Clip), kBlobRecordAlignment))
        constant->m_Clip.Set(new (clip) Clip());
    return constant;
}

template <class TransferFunction>
void TransferMuscleClip(TransferFunction& transfer, ClipMuscleConstant*& constant, uint32_t& size, ChainedAllocator& allocator)
{
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        return; // no references in the blob
    }
    else
    {
        // The size precedes the record because a reader needs it for the reservation, before it
        // has seen any of the blob's content.
        transfer.Transfer(size, "m_MuscleClipSize");
        ClipMuscleConstant* target = constant;
        if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder> || std::is_same_v<TransferFunction, JsonTransferWriter>)
        {
            // Declared (or written) from a default constant when the clip has none; nothing is made.
            ClipMuscleConstant scratch;
            Clip scratchClip;
            // An existing constant is described as it is. Otherwise the scratch pair stands in,
            // with scratchClip linked so that the fields below m_Clip appear as well; the caller's
            // pointer stays null.
            if (target == nullptr)
            {
                scratch.m_Clip.Set(&scratchClip);
                target = &scratch;
            }
            TransferBlobRecord(transfer, "m_MuscleClip", "ClipMuscleConstant", target, kNoTransferMetaFlags,
                                 [&](auto& t) { TransferConstantFields(t, *target, &allocator); });
            // Locals are destroyed in reverse order, so scratchClip goes before scratch. Dropping
            // the link here keeps scratch from pointing at a destroyed Clip.
            scratch.m_Clip.Reset();
        }
        else
        {
            if (target == nullptr)
            {
                // Reserving before the first allocation lets the constant and the arrays read
                // after it share one block. The stored size is just a hint, so it is capped by the
                // data left to read. A constant that already exists skips this and is filled in
                // place.
                allocator.Reserve(CappedBlobReservation(transfer, size));
                void* memory = allocator.Allocate(sizeof(ClipMuscleConstant), kConstantAlignment);
                if (memory == nullptr)
                    return;
                target = new (memory) ClipMuscleConstant();
                // The caller's pointer is set before the fields are read, so the constant is
                // already reachable from the clip while its nested records are being filled.
                constant = target;
            }
            TransferBlobRecord(transfer, "m_MuscleClip", "ClipMuscleConstant", target, kNoTransferMetaFlags,
                                 [&](auto& t) { TransferConstantFields(t, *target, &allocator); });
        }
    }
}

// The template's body lives here while the header only declares it, so a backend needs an
// instantiation below to link. Arg is unused; it is there to fit the form in which
// TAVIX_TRANSFER_BACKENDS calls its macro.
#define TAVIX_INSTANTIATE_MUSCLE_CLIP(Arg, Backend) \
    template void TransferMuscleClip(Backend& transfer, ClipMuscleConstant*& constant, uint32_t& size, ChainedAllocator& allocator);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_MUSCLE_CLIP, 0)
TAVIX_INSTANTIATE_MUSCLE_CLIP(0, JsonTransferReader)
TAVIX_INSTANTIATE_MUSCLE_CLIP(0, JsonTransferWriter)
