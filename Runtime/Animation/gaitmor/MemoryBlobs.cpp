/*
 * Lays out animator records as relocatable blobs. Each record type lists its fields once in a
 * VisitFields overload; SizeVisitor runs that list to find the record's own size, and WriteVisitor
 * runs it again to send the fields to a BlobWriter. The two visitors must agree on the width and
 * alignment of every field, since the measured size is what gets reserved for the writing.
 * CompactMemoryBlob drives the whole path: it writes into a temporary buffer, then copies the
 * bytes into one block from the caller's allocator, which is used in place as the record.
 */
#include "Runtime/Animation/gaitmor/MemoryBlobs.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Serialization/BlobWriter.h"

namespace gaitmor
{
using math::float3;
using math::float4;
using math::xform;

namespace
{
constexpr size_t kOffsetWidth = 8;
constexpr size_t kVectorWidth = 16;
constexpr size_t kBlobAlignment = 16;
// The running platform as the blob writer names it: 8-byte offsets, native byte order.
constexpr int32_t kRunningPlatform = -2;

// Divides instead of masking, so a non-zero alignment need not be a power of two: AlignUp(13, 8)
// is 20 / 8 * 8 = 16.
size_t AlignUp(size_t value, size_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Every record lists its fields once, to a visitor that either measures or writes them.
template <class Visitor>
void VisitFields(Visitor& v, const ValueArray& r)
{
    v.Value(r.m_PositionCount);
    v.Array(r.m_PositionValues, r.m_PositionCount);
    v.Value(r.m_QuaternionCount);
    v.Array(r.m_QuaternionValues, r.m_QuaternionCount);
    v.Value(r.m_ScaleCount);
    v.Array(r.m_ScaleValues, r.m_ScaleCount);
    v.Value(r.m_FloatCount);
    v.Array(r.m_FloatValues, r.m_FloatCount);
    v.Value(r.m_IntCount);
    v.Array(r.m_IntValues, r.m_IntCount);
    v.Value(r.m_BoolCount);
    v.Array(r.m_BoolValues, r.m_BoolCount);
}

// The order must stay that of the struct, because the blob is read back through it. Worked size:
// the count ends at byte 4, the offset spans 8 to 16, six 4-byte values end at 40, twelve floats
// at 88, seven bools at 95, and rounding up to 8 gives 96.
template <class Visitor>
void VisitFields(Visitor& v, const StateMachineMemory& r)
{
    v.Value(r.m_MotionSetCount);
    v.Array(r.m_MotionSetAutoWeightArray, r.m_MotionSetCount);
    v.Value(r.m_CurrentStateIndex);
    v.Value(r.m_NextStateIndex);
    v.Value(r.m_ExitStateIndex);
    v.Value(r.m_TransitionIndex);
    v.Value(r.m_TransitionSourceStateIndex);
    v.Value(r.m_TransitionType);
    for (const float* f : {&r.m_CurrentStatePreviousTime, &r.m_NextStatePreviousTime, &r.m_CurrentStateDuration, &r.m_NextStateDuration,
                           &r.m_ExitStateDuration, &r.m_CurrentStateSpeedModifier, &r.m_NextStateSpeedModifier,
                           &r.m_ExitStateSpeedModifier, &r.m_TransitionStartTime, &r.m_TransitionTime, &r.m_TransitionDuration,
                           &r.m_TransitionOffset})
        v.Value(*f);
    for (const bool* b : {&r.m_InInterruptedTransition, &r.m_InTransition, &r.m_InDynamicTransition, &r.m_ActiveGotoState,
                          &r.m_FixedTransition, &r.m_CleanAfterTransition, &r.m_ResetPlayableGraph})
        v.Value(*b);
}

template <class Visitor>
void VisitFields(Visitor& v, const ControllerMemory& r)
{
    v.Value(r.m_StateMachineCount);
    v.Slots(r.m_StateMachineMemory, r.m_StateMachineCount);
    v.Value(r.m_LayerCount);
    v.Array(r.m_LayerWeights, r.m_LayerCount);
    v.Record(r.m_Values);
    v.Value(r.m_FirstEval);
    v.Value(r.m_InPlayback);
}

// Three transforms of 48 bytes, the pivot, the weight and two bools end at byte 166; the record's
// alignment of 16 makes that 176.
template <class Visitor>
void VisitFields(Visitor& v, const AvatarMemory& r)
{
    v.Xform(r.m_AvatarX);
    v.Xform(r.m_LeftFootX);
    v.Xform(r.m_RightFootX);
    v.Vector(r.m_Pivot);
    v.Value(r.m_PivotWeight);
    v.Value(r.m_FirstEval);
    v.Value(r.m_SkeletonPoseOutputReady);
}

struct SizeVisitor
{
    size_t size = 0;

    // Pads to the field's alignment first, then takes its width, as a struct's members are placed.
    void Add(size_t width, size_t alignment) { size = AlignUp(size, alignment) + width; }
    template <class T>
    void Value(const T&) { Add(sizeof(T), alignof(T)); }
    template <class T>
    void Vector(const T&) { Add(kVectorWidth, kVectorWidth); }
    void Xform(const xform&) { Add(3 * kVectorWidth, kVectorWidth); }
    template <class T>
    void Array(const OffsetPtr<T>&, uint32_t) { Add(kOffsetWidth, kOffsetWidth); }
    template <class T>
    void Slots(const OffsetPtr<OffsetPtr<T>>&, uint32_t) { Add(kOffsetWidth, kOffsetWidth); }
    template <class T>
    void Record(const OffsetPtr<T>&) { Add(kOffsetWidth, kOffsetWidth); }
};

template <class T>
size_t RecordSize(const T& record)
{
    SizeVisitor size;
    VisitFields(size, record);
    // Tail padding: as with sizeof, the size ends on a multiple of the record's alignment.
    return AlignUp(size.size, alignof(T));
}

struct WriteVisitor
{
    BlobWriter& writer;

    template <class T>
    void Value(const T& value) { writer.WriteValue(&value, sizeof(T), alignof(T), sizeof(T)); }
    template <class T>
    void Vector(const T& value) { writer.WriteValue(&value, kVectorWidth, kVectorWidth, sizeof(float)); }
    void Xform(const xform& x)
    {
        Vector(x.t);
        Vector(x.q);
        Vector(x.s);
    }
    template <class T>
    void Array(const OffsetPtr<T>& pointer, uint32_t count)
    {
        // A zero count or a null pointer both give a null offset. The offset field is written
        // either way, so the fields after it keep their places.
        const bool nonNull = count != 0 && !pointer.IsNull();
        writer.WriteOffsetPointer(nonNull, nullptr, alignof(T));
        if (!nonNull)
            return;
        // The elements are contiguous 4-byte lanes (or bytes): one write for the whole array.
        writer.Reserve(sizeof(T) * count, pointer.Get(), alignof(T));
        // The unit is one lane: 1 byte for bool, 4 for float or int, and 4 for a vector type,
        // which is wider than a float.
        writer.WriteValue(pointer.Get(), sizeof(T) * count, alignof(T), std::min<size_t>(sizeof(T), sizeof(float)));
        writer.PopReservation();
    }
    template <class T>
    void Record(const OffsetPtr<T>& pointer)
    {
        writer.WriteOffsetPointer(!pointer.IsNull(), nullptr, alignof(T));
        if (!pointer.IsNull())
            WriteRecord(*pointer);
    }
    // Each slot's record (with its own blocks) lands before the next slot is written.
    template <class T>
    void Slots(const OffsetPtr<OffsetPtr<T>>& slots, uint32_t count)
    {
        const bool nonNull = count != 0 && !slots.IsNull();
        writer.WriteOffsetPointer(nonNull, nullptr, alignof(OffsetPtr<T>));
        if (!nonNull)
            return;
        // The slot table is reserved whole before its records, so the offsets stay contiguous
        // while each Record call places its target and comes back for the next slot.
        writer.Reserve(kOffsetWidth * count, slots.Get(), alignof(OffsetPtr<T>));
        for (uint32_t i = 0; i < count; ++i)
            Record(slots[i]);
        writer.PopReservation();
    }
    template <class T>
    void WriteRecord(const T& record)
    {
        // Must be open before the fields are visited and stays open while nested blocks are
        // reserved and popped; the final pop returns the writer to the enclosing record.
        writer.Reserve(RecordSize(record), &record, alignof(T));
        VisitFields(*this, record);
        writer.PopReservation();
    }
};

template <class T>
void Write(BlobWriter& writer, const T& record)
{
    WriteVisitor visitor{writer};
    visitor.WriteRecord(record);
}
} // namespace

size_t BlobSize(const ValueArray& record) { return RecordSize(record); }
size_t BlobSize(const StateMachineMemory& record) { return RecordSize(record); }
size_t BlobSize(const ControllerMemory& record) { return RecordSize(record); }
size_t BlobSize(const AvatarMemory& record) { return RecordSize(record); }

void WriteMemoryBlob(BlobWriter& writer, const ValueArray& record) { Write(writer, record); }
void WriteMemoryBlob(BlobWriter& writer, const StateMachineMemory& record) { Write(writer, record); }
void WriteMemoryBlob(BlobWriter& writer, const ControllerMemory& record) { Write(writer, record); }
void WriteMemoryBlob(BlobWriter& writer, const AvatarMemory& record) { Write(writer, record); }

template <class Record>
Record* CompactMemoryBlob(const Record& record, memory::Allocator& allocator, size_t* size)
{
    // The total length, nested blocks included, is known only once everything is written, hence a
    // temporary buffer before the one allocation.
    dynamic_array<uint8_t> buffer(MemoryLabel::TempAlloc);
    BlobWriter writer(buffer, TransferOptions(0), kRunningPlatform);
    WriteMemoryBlob(writer, record);
    void* block = allocator.Allocate(buffer.size(), kBlobAlignment);
    // On failure size is left untouched, so callers must test the returned pointer.
    if (block == nullptr)
        return nullptr;
    std::memcpy(block, buffer.data(), buffer.size());
    if (size != nullptr)
        *size = buffer.size();
    // The root record was reserved first and so starts the block; its address is the block's
    // address.
    return static_cast<Record*>(block);
}

// The template's body lives in this source file, so a new record type needs its own instantiation
// here besides a VisitFields overload.
template ValueArray* CompactMemoryBlob(const ValueArray&, memory::Allocator&, size_t*);
template StateMachineMemory* CompactMemoryBlob(const StateMachineMemory&, memory::Allocator&, size_t*);
template ControllerMemory* CompactMemoryBlob(const ControllerMemory&, memory::Allocator&, size_t*);
template AvatarMemory* CompactMemoryBlob(const AvatarMemory&, memory::Allocator&, size_t*);
} // namespace gaitmor
