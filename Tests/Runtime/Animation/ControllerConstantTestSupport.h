#pragma once

#include <cstdint>
#include <initializer_list>

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/gaitmor/BlobTransfer.h"
#include "Runtime/Animation/gaitmor/ControllerConstant.h"

// Building controller constants by hand for tests and fuzz seeds, and comparing two of them record by
// record (ControllerConstantFixtures.h holds the full test controller).
namespace controller_test
{
template <class T>
void Fill(gaitmor::BlobArray<T>& array, std::initializer_list<T> values, gaitmor::memory::Allocator& allocator)
{
    const T* next = values.begin();
    gaitmor::AllocateBlobArray(array.m_Count, array.m_Data, values.size(), allocator, [&](T* element) { new (element) T(*next++); });
}

// count new default records in fresh slots; answers the first.
template <class T>
T* AddRecords(uint32_t& count, gaitmor::OffsetPtr<gaitmor::OffsetPtr<T>>& slots, uint32_t n, gaitmor::memory::Allocator& allocator)
{
    gaitmor::AllocateBlobArray(count, slots, n, allocator, [&](gaitmor::OffsetPtr<T>* slot) {
        new (slot) gaitmor::OffsetPtr<T>();
        slot->Set(gaitmor::CreateBlobSlotRecord<T>(allocator));
    });
    return n == 0 ? nullptr : slots[0].Get();
}
template <class T>
T* AddRecords(gaitmor::BlobArray<gaitmor::OffsetPtr<T>>& array, uint32_t n, gaitmor::memory::Allocator& allocator)
{
    return AddRecords(array.m_Count, array.m_Data, n, allocator);
}

// Every record and array of a and b agrees; a null data record equals an empty one.
void ExpectSameConstant(const gaitmor::ControllerConstant& a, const gaitmor::ControllerConstant& b);
} // namespace controller_test
