#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Serialization/RecordTransfers.h"

// The array level of the clip's lists and arrays in every back-end. Readers resize to exactly the
// stored count: the first elements stay, storage is fitted to the count (never grown by doubling),
// new elements are default records. Stream readers refuse a count the data left cannot hold at
// leastStoredBytes per element before anything is allocated (the list is left empty and the reader
// flagged); the converting reader checks counts against the stored layout.

template <class T>
void ResizeExactly(AnimationList<T>& list, size_t count)
{
    if (list.capacity() != count)
    {
        AnimationList<T> fitted(list.get_allocator());
        fitted.reserve(count);
        for (size_t i = 0; i < list.size() && i < count; ++i)
            fitted.push_back(std::move(list[i]));
        list.swap(fitted);
    }
    list.resize(count);
}

// False (the array left empty) when the memory manager refused the storage.
template <class T>
bool ResizeExactly(dynamic_array<T>& array, size_t count, MemoryLabel label)
{
    if (array.data() == nullptr)
        array.set_label(label);
    array.resize_initialized(count, T(), true);
    if (array.size() == count)
        return true;
    array.clear();
    return false;
}

template <class TransferFunction, class List>
void TransferAnimationList(TransferFunction& transfer, List& list, const char* name, size_t leastStoredBytes,
                           TransferMetaFlags metaFlags)
{
    using Element = typename List::value_type;
    if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
    {
        size_t count = list.size();
        if (count > size_t(std::numeric_limits<int32_t>::max()))
            count = 0; // cannot be stored
        transfer.WriteUInt32(uint32_t(count));
        for (size_t i = 0; i < count; ++i)
            list[i].Transfer(transfer);
    }
    else if constexpr (kIsStreamReadTransfer<TransferFunction>)
    {
        size_t count = 0;
        if (!ReadContainerCount(transfer, leastStoredBytes, count))
        {
            list.clear();
            return;
        }
        if constexpr (std::is_same_v<List, AnimationList<Element>>)
            ResizeExactly(list, count);
        else if (!ResizeExactly(list, count, transfer.GetMemoryLabel()))
            return;
        for (size_t i = 0; i < list.size() && !transfer.GetCachedReader().IsOutOfBounds(); ++i)
            list[i].Transfer(transfer);
    }
    else if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader> && std::is_same_v<List, AnimationList<Element>>)
    {
        const int found = transfer.BeginTransfer(name, "vector", nullptr, true);
        if (found == ConvertingBinaryReader::kNotStored)
            return;
        int32_t count = 0;
        if (found > 0 && transfer.BeginArrayTransfer("Array", "Array", count))
        {
            ResizeExactly(list, size_t(count));
            int element = list.empty() ? ConvertingBinaryReader::kNotStored
                                       : transfer.BeginTransfer("data", Element::GetTypeString(), nullptr, true);
            size_t first = 0;
            if constexpr (ReadsItselfPlainly<Element>)
            {
                // Elements stored in their own layout: one stream read for all of them.
                const auto build = [&list](TypeTreeBuilder& builder) {
                    builder.BeginTransfer("Base", "", &list[0], kNoTransferMetaFlags);
                    list[0].Transfer(builder);
                    builder.EndTransfer();
                };
                const auto read = [&list](auto& stream) {
                    for (Element& value : list)
                        value.Transfer(stream);
                };
                if (element > 0 && transfer.ReadElementsInOwnLayout(&kOwnLayoutToken<Element>, build, read))
                {
                    transfer.EndTransfer();
                    first = list.size();
                }
            }
            for (size_t i = first; i < list.size() && !transfer.GetCachedReader().IsOutOfBounds(); ++i)
            {
                if (i > first)
                    element = transfer.BeginTransfer("data", Element::GetTypeString(), nullptr, true);
                if (element == ConvertingBinaryReader::kNotStored)
                    break;
                if (element > 0)
                    list[i].Transfer(transfer);
                transfer.EndTransfer();
            }
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
    else
    {
        // Type trees, the converting reader of dynamic arrays (fixed-size elements by position), the
        // remapper and JSON.
        transfer.Transfer(list, name, metaFlags);
    }
}
