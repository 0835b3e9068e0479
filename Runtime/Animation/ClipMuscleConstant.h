#pragma once

#include <cstdint>

#include "Runtime/Animation/gaitmor/ChainedAllocator.h"
#include "Runtime/Animation/gaitmor/HumanPose.h"
#include "Runtime/Animation/gaitmor/OffsetPtr.h"

// The evaluation-ready form of a clip: a blob of plain records joined by OffsetPtrs, every record and
// array carved from the clip's ChainedAllocator and released with it in one step. Stored as
// "m_MuscleClipSize" (the blob's byte size, a hint for one reservation, never checked) and
// "m_MuscleClip" (class version 2); see TransferMuscleClip.

struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;

    static const char* GetTypeString() { return "ValueDelta"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Start, "m_Start");
        transfer.Transfer(m_Stop, "m_Stop");
    }
};

struct ValueConstant
{
    static constexpr uint32_t kDefaultType = 10;
    uint32_t m_ID = 0;
    uint32_t m_Type = kDefaultType;
    uint32_t m_Index = 0;

    static const char* GetTypeString() { return "ValueConstant"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};

struct alignas(8) ValueArrayConstant
{
    gaitmor::BlobArray<ValueConstant> m_ValueArray;
};

// The words are the evaluation core's encoding; transfers carry them unchanged.
struct StreamedClip
{
    gaitmor::BlobArray<uint32_t> data;
    uint32_t curveCount = 0;
};

struct DenseClip
{
    int32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    gaitmor::BlobArray<float> m_SampleArray;
};

struct ConstantClip
{
    gaitmor::BlobArray<float> data;
};

struct alignas(8) Clip
{
    StreamedClip m_StreamedClip;
    DenseClip m_DenseClip;
    ConstantClip m_ConstantClip;
    gaitmor::OffsetPtr<ValueArrayConstant> m_Binding;
};

struct alignas(16) ClipMuscleConstant
{
    // One entry per value of the animator's built-in value table.
    static constexpr int kIndexArraySize = 155;

    ClipMuscleConstant();

    gaitmor::human::HumanPose m_DeltaPose;
    gaitmor::math::xform m_StartX;
    gaitmor::math::xform m_StopX;
    gaitmor::math::xform m_LeftFootStartX;
    gaitmor::math::xform m_RightFootStartX;
    gaitmor::math::float3 m_AverageSpeed;
    gaitmor::OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 1.0f;
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    float m_CycleOffset = 0.0f;
    float m_AverageAngularSpeed = 0.0f;
    int32_t m_IndexArray[kIndexArraySize];
    gaitmor::BlobArray<ValueDelta> m_ValueArrayDelta;
    gaitmor::BlobArray<float> m_ValueArrayReferencePose;
    bool m_Mirror = false;
    bool m_LoopTime = false;
    bool m_LoopBlend = false;
    bool m_LoopBlendOrientation = false;
    bool m_LoopBlendPositionY = false;
    bool m_LoopBlendPositionXZ = false;
    bool m_StartAtOrigin = true;
    bool m_KeepOriginalOrientation = false;
    bool m_KeepOriginalPositionY = true;
    bool m_KeepOriginalPositionXZ = false;
    bool m_HeightFromFeet = false;
};

// The clip's muscle-clip step: "m_MuscleClipSize", then "m_MuscleClip". Readers and the writer make
// a default constant on the allocator when the clip has none (after reserving the stored size, but
// never more than twice the data left to read); readers fill an existing one in place and give every
// non-empty blob array fresh storage. Type trees are declared from a default constant; the remapper
// finds no references.
template <class TransferFunction>
void TransferMuscleClip(TransferFunction& transfer, ClipMuscleConstant*& constant, uint32_t& size,
                        gaitmor::memory::ChainedAllocator& allocator);

// A default constant (its Clip target made too) on the allocator; null when it cannot supply memory.
ClipMuscleConstant* CreateDefaultClipMuscleConstant(gaitmor::memory::Allocator& allocator);
