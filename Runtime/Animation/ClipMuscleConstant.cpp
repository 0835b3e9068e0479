#include "Runtime/Animation/ClipMuscleConstant.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <type_traits>

#include "Runtime/Animation/AnimationListTransfer.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

using gaitmor::BlobArray;
using gaitmor::OffsetPtr;
using gaitmor::human::HandPose;
using gaitmor::human::HumanGoal;
using gaitmor::human::HumanPose;
using gaitmor::math::float3;
using gaitmor::math::float4;
using gaitmor::math::xform;
using gaitmor::memory::Allocator;
using gaitmor::memory::ChainedAllocator;

namespace
{
constexpr int kMuscleConstantVersion = 2;
constexpr int kLastVersionWithoutLoopTime = 1; // loop time followed loop blend
constexpr size_t kBlobRecordAlignment = 8;     // Clip, ValueArrayConstant
constexpr size_t kBlobArrayAlignment = 4;
constexpr size_t kConstantAlignment = 16;
// The blob in memory takes at most this many times the bytes of its stored form (aligned vector
// slots, 16-byte array headers): a stored size above that many times the data left is corrupt.
constexpr size_t kBlobBytesPerStoredByte = 2;

template <class TransferFunction>
constexpr bool kMakesBlob = kIsReadTransfer<TransferFunction> || std::is_same_v<TransferFunction, StreamWriter>;

// The fields of each record, apart from its name: the record traits of the constant's values.
template <class T>
struct MuscleRecord;

template <>
struct MuscleRecord<float3>
{
    static constexpr const char* kType = "float3";
    static constexpr TransferMetaFlags kFlags = kValueTypeTransferMetaFlag;
    template <class TransferFunction>
    static void Fields(TransferFunction& transfer, float3& value)
    {
        transfer.Transfer(value.x, "x");
        transfer.Transfer(value.y, "y");
        transfer.Transfer(value.z, "z");
    }
};

template <>
struct MuscleRecord<float4>
{
    static constexpr const char* kType = "float4";
    static constexpr TransferMetaFlags kFlags = kValueTypeTransferMetaFlag;
    template <class TransferFunction>
    static void Fields(TransferFunction& transfer, float4& value)
    {
        transfer.Transfer(value.x, "x");
        transfer.Transfer(value.y, "y");
        transfer.Transfer(value.z, "z");
        transfer.Transfer(value.w, "w");
    }
};

template <class TransferFunction, class T>
void TransferMuscleValue(TransferFunction& transfer, T& value, const char* name);

template <>
struct MuscleRecord<xform>
{
    static constexpr const char* kType = "xform";
    static constexpr TransferMetaFlags kFlags = kNoTransferMetaFlags;
    template <class TransferFunction>
    static void Fields(TransferFunction& transfer, xform& value)
    {
        TransferMuscleValue(transfer, value.t, "t");
        TransferMuscleValue(transfer, value.q, "q");
        TransferMuscleValue(transfer, value.s, "s");
    }
};

template <>
struct MuscleRecord<HumanGoal>
{
    static constexpr const char* kType = "HumanGoal";
    static constexpr TransferMetaFlags kFlags = kNoTransferMetaFlags;
    template <class TransferFunction>
    static void Fields(TransferFunction& transfer, HumanGoal& value)
    {
        TransferMuscleValue(transfer, value.m_X, "m_X");
        transfer.Transfer(value.m_WeightT, "m_WeightT");
        transfer.Transfer(value.m_WeightR, "m_WeightR");
        TransferMuscleValue(transfer, value.m_HintT, "m_HintT");
        transfer.Transfer(value.m_HintWeightT, "m_HintWeightT");
    }
};

// A record as its own node; the converting reader takes it whatever its stored type name.
template <class TransferFunction, class Fields>
void TransferMuscleRecord(TransferFunction& transfer, const char* name, const char* typeName, const void* address,
                          TransferMetaFlags metaFlags, Fields&& fields)
{
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        const int found = transfer.BeginTransfer(name, typeName, nullptr, true);
        if (found == ConvertingBinaryReader::kNotStored)
            return;
        if (found > 0)
            fields(transfer);
        transfer.EndTransfer();
    }
    else
    {
        TransferNestedRecord(transfer, name, typeName, address, metaFlags, fields);
    }
}

template <class TransferFunction, class T>
void TransferMuscleValue(TransferFunction& transfer, T& value, const char* name)
{
    if constexpr (BasicTransferValue<T>)
        transfer.Transfer(value, name);
    else
        TransferMuscleRecord(transfer, name, MuscleRecord<T>::kType, &value, MuscleRecord<T>::kFlags,
                             [&](auto& t) { MuscleRecord<T>::Fields(t, value); });
}

// A JSON array element of a record type: the record's fields as the element's members.
template <class T>
struct JsonMuscleElement
{
    T value{};
    static const char* GetTypeString() { return MuscleRecord<T>::kType; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        MuscleRecord<T>::Fields(transfer, value);
    }
};

template <class T>
using JsonElementOf = std::conditional_t<BasicTransferValue<T>, T, JsonMuscleElement<T>>;

template <class T>
T& ElementValue(T& element)
{
    return element;
}
template <class T>
T& ElementValue(JsonMuscleElement<T>& element)
{
    return element.value;
}

// The least stored bytes of an element, for checking stored counts against the data left.
template <class T>
constexpr size_t LeastStoredBytes()
{
    if constexpr (std::is_same_v<T, float3>)
        return 12;
    else if constexpr (std::is_same_v<T, HumanGoal>)
        return (12 + 16 + 12) + 4 + 4 + 12 + 4;
    else
        return sizeof(T);
}

template <class Reader, class T>
void ReadWordsInBulk(Reader& transfer, T* elements, size_t count)
{
    static_assert(sizeof(T) == 4);
    transfer.ReadDirect(elements, count * sizeof(T));
    if constexpr (std::is_same_v<Reader, SwappingStreamReader>)
    {
        for (size_t i = 0; i < count; ++i)
            ReverseTransferBytes(elements[i]);
    }
}

// A fixed-capacity array: stored as an array with a count (the writer writes the capacity); a
// reader fills min(count, capacity) elements first to last and leaves the others as they were.
template <class TransferFunction, class T, size_t N>
void TransferStaticVector(TransferFunction& transfer, T (&elements)[N], const char* name)
{
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        transfer.BeginTransfer(name, "staticvector", elements, kNoTransferMetaFlags);
        transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferMetaFlags);
        T sample{};
        TransferMuscleValue(transfer, sample, "data");
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
    {
        transfer.WriteUInt32(uint32_t(N));
        for (T& element : elements)
            TransferMuscleValue(transfer, element, "data");
    }
    else if constexpr (kIsStreamReadTransfer<TransferFunction>)
    {
        size_t count = 0;
        if (!ReadContainerCount(transfer, LeastStoredBytes<T>(), count))
            return;
        const size_t kept = std::min(count, N);
        if constexpr (BasicTransferValue<T>)
        {
            ReadWordsInBulk(transfer, elements, kept);
            transfer.GetCachedReader().Skip((count - kept) * sizeof(T));
        }
        else
        {
            for (size_t i = 0; i < count && !transfer.GetCachedReader().IsOutOfBounds(); ++i)
            {
                T excess{};
                TransferMuscleValue(transfer, i < kept ? elements[i] : excess, "data");
            }
        }
    }
    else if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        const int found = transfer.BeginTransfer(name, "staticvector", nullptr, true);
        if (found == ConvertingBinaryReader::kNotStored)
            return;
        int32_t count = 0;
        if (found > 0 && transfer.BeginArrayTransfer("Array", "Array", count))
        {
            // Elements past the capacity are skipped: positions come from the stored layout.
            const size_t kept = std::min(size_t(count), N);
            for (size_t i = 0; i < kept && !transfer.GetCachedReader().IsOutOfBounds(); ++i)
                TransferMuscleValue(transfer, elements[i], "data");
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
    else if constexpr (kIsJsonTransfer<TransferFunction>)
    {
        dynamic_array<JsonElementOf<T>> values(MemoryLabel::TempAlloc);
        values.resize_initialized(N, JsonElementOf<T>(), true);
        for (size_t i = 0; i < N; ++i)
            ElementValue(values[i]) = elements[i];
        transfer.Transfer(values, name);
        if constexpr (std::is_same_v<TransferFunction, JsonTransferReader>)
        {
            for (size_t i = 0; i < std::min(values.size(), N); ++i)
                elements[i] = ElementValue(values[i]);
        }
    }
}

// Fresh storage for count elements, each a default record; a null reference for 0 (or when the
// allocator fails).
template <class T>
void AllocateBlobArray(BlobArray<T>& array, size_t count, Allocator& allocator)
{
    array.m_Count = 0;
    array.m_Data.Reset();
    if (count == 0)
        return;
    void* memory = allocator.Allocate(count * sizeof(T), kBlobArrayAlignment);
    if (memory == nullptr)
        return;
    T* elements = static_cast<T*>(memory);
    for (size_t i = 0; i < count; ++i)
        new (elements + i) T();
    array.m_Data.Set(elements);
    array.m_Count = uint32_t(count);
}

template <class TransferFunction, class T>
void TransferBlobArray(TransferFunction& transfer, BlobArray<T>& array, const char* name, Allocator* allocator)
{
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        transfer.BeginTransfer(name, "vector", &array, kNoTransferMetaFlags);
        transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferMetaFlags);
        T sample{};
        transfer.Transfer(sample, "data");
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
    {
        transfer.WriteUInt32(array.m_Count);
        if constexpr (BasicTransferValue<T>)
            transfer.WriteDirect(array.begin(), array.m_Count * sizeof(T));
        else
            for (T& element : array)
                element.Transfer(transfer);
    }
    else if constexpr (kIsStreamReadTransfer<TransferFunction>)
    {
        size_t count = 0;
        if (!ReadContainerCount(transfer, sizeof(T), count))
            count = 0;
        AllocateBlobArray(array, count, *allocator);
        if (array.m_Count != count)
        {
            transfer.GetCachedReader().Skip(count * sizeof(T));
            return;
        }
        if constexpr (BasicTransferValue<T>)
            ReadWordsInBulk(transfer, array.begin(), count);
        else
            for (T& element : array)
                element.Transfer(transfer);
    }
    else if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
    }
    else
    {
        // The converting reader and JSON go through a plain array; a field that is not stored keeps
        // the array as it was.
        dynamic_array<T> values(MemoryLabel::TempAlloc);
        if constexpr (std::is_same_v<TransferFunction, JsonTransferWriter>)
            values.assign(array.begin(), array.end());
        transfer.Transfer(values, name);
        bool found = false;
        if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
            found = transfer.DidReadLastField();
        else if constexpr (std::is_same_v<TransferFunction, JsonTransferReader>)
            found = transfer.LastMemberFound();
        if (found)
        {
            AllocateBlobArray(array, values.size(), *allocator);
            std::copy(values.begin(), values.begin() + array.m_Count, array.begin());
        }
    }
}

// An OffsetPtr field: "name" of type "OffsetPtr" with the target as "data". Back-ends that make the
// blob allocate a default target for a null reference first; the others use scratch.
template <class TransferFunction, class T, class Fields>
void TransferOffsetPtr(TransferFunction& transfer, OffsetPtr<T>& pointer, const char* name, const char* typeName,
                       Allocator* allocator, Fields&& fields)
{
    T scratch;
    T* target = pointer.Get();
    if (target == nullptr)
    {
        if constexpr (kMakesBlob<TransferFunction>)
        {
            void* memory = allocator->Allocate(sizeof(T), kBlobRecordAlignment);
            if (memory == nullptr)
                return;
            target = new (memory) T();
            pointer.Set(target);
        }
        else
        {
            target = &scratch;
        }
    }
    TransferMuscleRecord(transfer, name, "OffsetPtr", &pointer, kNoTransferMetaFlags, [&](auto& t) {
        TransferMuscleRecord(t, "data", typeName, target, kNoTransferMetaFlags, [&](auto& inner) { fields(inner, *target); });
    });
}

template <class TransferFunction>
void TransferHandPose(TransferFunction& transfer, HandPose& hand, const char* name)
{
    TransferMuscleRecord(transfer, name, "HandPose", &hand, kNoTransferMetaFlags, [&](auto& t) {
        TransferMuscleValue(t, hand.m_GrabX, "m_GrabX");
        TransferStaticVector(t, hand.m_DoFArray, "m_DoFArray");
        t.Transfer(hand.m_Override, "m_Override");
        t.Transfer(hand.m_CloseOpen, "m_CloseOpen");
        t.Transfer(hand.m_InOut, "m_InOut");
        t.Transfer(hand.m_Grab, "m_Grab");
    });
}

template <class TransferFunction>
void TransferHumanPose(TransferFunction& transfer, HumanPose& pose, const char* name)
{
    TransferMuscleRecord(transfer, name, "HumanPose", &pose, kNoTransferMetaFlags, [&](auto& t) {
        TransferMuscleValue(t, pose.m_RootX, "m_RootX");
        TransferMuscleValue(t, pose.m_LookAtPosition, "m_LookAtPosition");
        TransferMuscleValue(t, pose.m_LookAtWeight, "m_LookAtWeight");
        TransferStaticVector(t, pose.m_GoalArray, "m_GoalArray");
        TransferHandPose(t, pose.m_LeftHandPose, "m_LeftHandPose");
        TransferHandPose(t, pose.m_RightHandPose, "m_RightHandPose");
        TransferStaticVector(t, pose.m_DoFArray, "m_DoFArray");
        TransferStaticVector(t, pose.m_TDoFArray, "m_TDoFArray");
    });
}

template <class TransferFunction>
void TransferClip(TransferFunction& transfer, Clip& clip, Allocator* allocator)
{
    TransferMuscleRecord(transfer, "m_StreamedClip", "StreamedClip", &clip.m_StreamedClip, kNoTransferMetaFlags, [&](auto& t) {
        TransferBlobArray(t, clip.m_StreamedClip.data, "data", allocator);
        t.Transfer(clip.m_StreamedClip.curveCount, "curveCount");
    });
    TransferMuscleRecord(transfer, "m_DenseClip", "DenseClip", &clip.m_DenseClip, kNoTransferMetaFlags, [&](auto& t) {
        t.Transfer(clip.m_DenseClip.m_FrameCount, "m_FrameCount");
        t.Transfer(clip.m_DenseClip.m_CurveCount, "m_CurveCount");
        t.Transfer(clip.m_DenseClip.m_SampleRate, "m_SampleRate");
        t.Transfer(clip.m_DenseClip.m_BeginTime, "m_BeginTime");
        TransferBlobArray(t, clip.m_DenseClip.m_SampleArray, "m_SampleArray", allocator);
    });
    TransferMuscleRecord(transfer, "m_ConstantClip", "ConstantClip", &clip.m_ConstantClip, kNoTransferMetaFlags,
                         [&](auto& t) { TransferBlobArray(t, clip.m_ConstantClip.data, "data", allocator); });
    TransferOffsetPtr(transfer, clip.m_Binding, "m_Binding", "ValueArrayConstant", allocator, [&](auto& t, ValueArrayConstant& binding) {
        TransferBlobArray(t, binding.m_ValueArray, "m_ValueArray", allocator);
    });
}

template <class TransferFunction>
void TransferConstantFields(TransferFunction& transfer, ClipMuscleConstant& constant, Allocator* allocator)
{
    TransferClassVersion(transfer, kMuscleConstantVersion);
    TransferHumanPose(transfer, constant.m_DeltaPose, "m_DeltaPose");
    TransferMuscleValue(transfer, constant.m_StartX, "m_StartX");
    TransferMuscleValue(transfer, constant.m_StopX, "m_StopX");
    TransferMuscleValue(transfer, constant.m_LeftFootStartX, "m_LeftFootStartX");
    TransferMuscleValue(transfer, constant.m_RightFootStartX, "m_RightFootStartX");
    TransferMuscleValue(transfer, constant.m_AverageSpeed, "m_AverageSpeed");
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
    TransferAlign(transfer);
}

// The bytes a reader may still read.
template <class TransferFunction>
size_t BytesLeftToRead(TransferFunction& transfer)
{
    CachedReader& reader = transfer.GetCachedReader();
    const size_t end = reader.GetRangeStart() + reader.GetRangeSize();
    size_t position = 0;
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        position = transfer.GetCurrentPosition();
    else
        position = reader.GetPosition();
    return position < end ? end - position : 0;
}
} // namespace

ClipMuscleConstant::ClipMuscleConstant()
{
    std::fill(std::begin(m_IndexArray), std::end(m_IndexArray), -1);
}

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
        transfer.Transfer(size, "m_MuscleClipSize");
        ClipMuscleConstant* target = constant;
        if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder> || std::is_same_v<TransferFunction, JsonTransferWriter>)
        {
            // Declared (or written) from a default constant when the clip has none; nothing is made.
            ClipMuscleConstant scratch;
            Clip scratchClip;
            if (target == nullptr)
            {
                scratch.m_Clip.Set(&scratchClip);
                target = &scratch;
            }
            TransferMuscleRecord(transfer, "m_MuscleClip", "ClipMuscleConstant", target, kNoTransferMetaFlags,
                                 [&](auto& t) { TransferConstantFields(t, *target, &allocator); });
            scratch.m_Clip.Reset();
        }
        else
        {
            if (target == nullptr)
            {
                size_t reserved = size;
                if constexpr (kIsReadTransfer<TransferFunction> && !kIsJsonTransfer<TransferFunction>)
                    reserved = std::min<size_t>(reserved, kBlobBytesPerStoredByte * BytesLeftToRead(transfer));
                else if constexpr (kIsJsonTransfer<TransferFunction>)
                    reserved = 0; // no byte count to hold it against
                allocator.Reserve(reserved);
                void* memory = allocator.Allocate(sizeof(ClipMuscleConstant), kConstantAlignment);
                if (memory == nullptr)
                    return;
                target = new (memory) ClipMuscleConstant();
                constant = target;
            }
            TransferMuscleRecord(transfer, "m_MuscleClip", "ClipMuscleConstant", target, kNoTransferMetaFlags,
                                 [&](auto& t) { TransferConstantFields(t, *target, &allocator); });
        }
    }
}

#define TAVIX_INSTANTIATE_MUSCLE_CLIP(Arg, Backend) \
    template void TransferMuscleClip(Backend& transfer, ClipMuscleConstant*& constant, uint32_t& size, ChainedAllocator& allocator);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_MUSCLE_CLIP, 0)
TAVIX_INSTANTIATE_MUSCLE_CLIP(0, JsonTransferReader)
TAVIX_INSTANTIATE_MUSCLE_CLIP(0, JsonTransferWriter)
