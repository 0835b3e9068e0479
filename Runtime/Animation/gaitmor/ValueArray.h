#pragma once

#include <cstdint>

#include "Runtime/Animation/ClipMuscleConstant.h"
#include "Runtime/Animation/gaitmor/ChainedAllocator.h"
#include "Runtime/Animation/gaitmor/HumanPose.h"
#include "Runtime/Animation/gaitmor/OffsetPtr.h"

// The typed value store of the evaluation (parameters and animated values that are not muscles), laid
// out by a ValueArrayConstant: an entry's type picks the array, its index the slot.
namespace gaitmor
{
// Type codes of ValueConstant::m_Type that get a slot.
enum ValueType : uint32_t
{
    kFloatType = 1,
    kIntType = 3,
    kBoolType = 4,
    kPositionType = 6,
    kQuaternionType = 7,
    kScaleType = 8,
    kTriggerType = 9, // a bool slot
};

struct alignas(8) ValueArray
{
    uint32_t m_PositionCount = 0;
    OffsetPtr<math::float3> m_PositionValues;
    uint32_t m_QuaternionCount = 0;
    OffsetPtr<math::float4> m_QuaternionValues;
    uint32_t m_ScaleCount = 0;
    OffsetPtr<math::float3> m_ScaleValues;
    uint32_t m_FloatCount = 0;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_IntCount = 0;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_BoolCount = 0;
    OffsetPtr<bool> m_BoolValues;
};

// Which slots carry a value (flags 0 or 1); bools have no mask. The five flag arrays share one block.
struct alignas(8) ValueArrayMask
{
    BlobArray<uint8_t> m_PositionValues;
    BlobArray<uint8_t> m_QuaternionValues;
    BlobArray<uint8_t> m_ScaleValues;
    BlobArray<uint8_t> m_FloatValues;
    BlobArray<uint8_t> m_IntValues;
};

// Weights accumulated while mixing; note ints before floats here, while the shared block holds the
// float weights before the int ones.
struct alignas(8) ValueArrayWeight
{
    BlobArray<float> m_PositionValues;
    BlobArray<float> m_QuaternionValues;
    BlobArray<float> m_ScaleValues;
    BlobArray<float> m_IntValues;
    BlobArray<float> m_FloatValues;
};

// One block of 96 + 16 (P + Q + S) + 4 (F + I) + B bytes: positions (0,0,0,0), quaternions (0,0,0,1),
// scales (1,1,1,0), the rest zero. Null, with nothing written, when the allocator cannot supply it.
ValueArray* CreateValueArray(const ValueArrayConstant& constant, memory::Allocator& allocator);
// One Deallocate: a value array or any other single-block record; null does nothing.
void DestroyValueArray(void* block, memory::Allocator& allocator);
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& allocator);
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant& constant, memory::Allocator& allocator);
void DestroyValueArrayWeight(ValueArrayWeight* weight, memory::Allocator& allocator);

// count entries {0, type, position}.
ValueArrayConstant* CreateUniformValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& allocator);
// The first count entries (at most the constant's).
ValueArrayConstant* CloneValueArrayConstant(const ValueArrayConstant& constant, uint32_t count, memory::Allocator& allocator);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& allocator);

void FillValueArrayMask(ValueArrayMask& mask, uint8_t value);
void ClearValueArrayMask(ValueArrayMask& mask);
void CopyValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void AndValueArrayMask(ValueArrayMask& destination, const ValueArrayMask& source);
void InvertValueArrayMask(ValueArrayMask& mask);

// Per array the first min(both counts) values.
void CopyValueArray(const ValueArray& source, ValueArray& destination);
// Positions, quaternions, scales, floats and ints where the mask is 1; bools are not masked.
void CopyValueArrayMasked(const ValueArray& source, ValueArray& destination, const ValueArrayMask& mask);
// For each destination entry i with map[i] != -1, from source entry map[i].
void CopyValueArrayFromMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                           const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);
// For each source entry i with map[i] != -1, to destination entry map[i].
void CopyValueArrayToMap(const ValueArrayConstant& sourceConstant, const ValueArray& source,
                         const ValueArrayConstant& destinationConstant, ValueArray& destination, const int32_t* map);
// The first entry with that id; -1 for null, empty or no match.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

// The stored form inside a controller constant ("m_DefaultValues"): six vectors in field order, then
// alignment to 4. Readers give each stored array fresh storage from allocator.
template <class TransferFunction>
void TransferValueArray(TransferFunction& transfer, ValueArray& values, memory::Allocator& allocator);
} // namespace gaitmor
