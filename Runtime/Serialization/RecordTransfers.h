#pragma once

#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>
#include <vector>

#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

// Field walks that serve the six binary back-ends and the two JSON back-ends alike: a class writes
// its Transfer once with these and instantiates it for JsonTransferReader / JsonTransferWriter too.

template <class TransferFunction>
constexpr bool kIsJsonTransfer =
    std::is_same_v<TransferFunction, JsonTransferReader> || std::is_same_v<TransferFunction, JsonTransferWriter>;

template <class TransferFunction>
constexpr bool kIsStreamReadTransfer =
    std::is_same_v<TransferFunction, StreamReader> || std::is_same_v<TransferFunction, SwappingStreamReader>;

// Back-ends that fill the object from stored data.
template <class TransferFunction>
constexpr bool kIsReadTransfer = kIsStreamReadTransfer<TransferFunction> ||
                                 std::is_same_v<TransferFunction, ConvertingBinaryReader> ||
                                 std::is_same_v<TransferFunction, JsonTransferReader>;

// Whether the field just transferred was in the stored data (always, except for the converting reader
// and JSON, which leave missing fields as they were).
template <class TransferFunction>
bool LastFieldWasStored(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
        return transfer.DidReadLastField();
    else if constexpr (std::is_same_v<TransferFunction, JsonTransferReader>)
        return transfer.LastMemberFound();
    else
        return true;
}

// Padding to 4 after the field just transferred (JSON has none).
template <class TransferFunction>
void TransferAlign(TransferFunction& transfer)
{
    if constexpr (!kIsJsonTransfer<TransferFunction>)
        transfer.Align();
}

// The class version of the record being transferred ("serializedVersion" in JSON).
template <class TransferFunction>
void TransferClassVersion(TransferFunction& transfer, int version)
{
    if constexpr (std::is_same_v<TransferFunction, JsonTransferWriter>)
        transfer.WriteVersion(version);
    else if constexpr (std::is_same_v<TransferFunction, JsonTransferReader>)
        transfer.DeclareVersion(version);
    else
        transfer.SetVersion(version);
}

namespace record_transfer_detail
{
// Carries a field walk into the JSON back-ends, which nest anything with a Transfer member.
template <class Fields>
struct JsonNestedRecord
{
    Fields* fields;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        (*fields)(transfer);
    }
};

template <class Array>
bool ResizeStoredArray(Array& array, size_t count, MemoryLabel label)
{
    using Element = typename Array::value_type;
    if constexpr (std::is_same_v<Array, dynamic_array<Element>>)
    {
        if (array.data() == nullptr)
            array.set_label(label);
        array.resize_initialized(count, Element(), true);
        if (array.size() != count)
        {
            array.clear(); // the memory manager reported the failed allocation
            return false;
        }
    }
    else
    {
        array.clear();
        array.resize(count);
    }
    return true;
}
} // namespace record_transfer_detail

// A record stored as its own node `name` of type typeName; fields(transfer) transfers its members.
// The stream forms hold the members in place, the converting reader skips a record it does not
// find, JSON nests an object.
template <class TransferFunction, class Fields>
void TransferNestedRecord(TransferFunction& transfer, const char* name, const char* typeName, const void* address,
                          TransferMetaFlags metaFlags, Fields&& fields)
{
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        transfer.BeginTransfer(name, typeName, address, metaFlags);
        fields(transfer);
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        const int found = transfer.BeginTransfer(name, typeName, nullptr, false);
        if (found == ConvertingBinaryReader::kNotStored)
            return;
        if (found > 0)
            fields(transfer);
        transfer.EndTransfer();
    }
    else if constexpr (kIsJsonTransfer<TransferFunction>)
    {
        using Walk = std::remove_reference_t<Fields>;
        record_transfer_detail::JsonNestedRecord<Walk> nested{&fields};
        transfer.Transfer(nested, name, metaFlags);
    }
    else
    {
        fields(transfer);
    }
}

// An array stored as containerTypeName ("vector", "map"): "Array" with an "int" "size" and "data"
// elements; element(transfer, value) transfers one element as the field "data" (with its own padding).
// Stored counts the data cannot hold are refused before anything is allocated (the array is left
// empty); reading stops at the first element that leaves the data. JSON keeps a plain array, whose
// elements the JSON back-end transfers itself.
template <class TransferFunction, class Array, class Element>
void TransferArrayOf(TransferFunction& transfer, Array& array, const char* name, const char* containerTypeName,
                     Element&& element)
{
    using Value = typename Array::value_type;
    if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
    {
        size_t count = array.size();
        if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
            count = 0; // cannot be stored
        transfer.WriteUInt32(static_cast<uint32_t>(count));
        for (size_t i = 0; i < count; ++i)
            element(transfer, array[i]);
    }
    else if constexpr (kIsStreamReadTransfer<TransferFunction>)
    {
        const int32_t stored = static_cast<int32_t>(transfer.ReadUInt32());
        // Every element takes at least one stored byte.
        const size_t leastBytes = stored < 0 ? std::numeric_limits<size_t>::max() : static_cast<size_t>(stored);
        if (!transfer.GetCachedReader().ValidateReadSize(leastBytes))
        {
            array.clear();
            return;
        }
        if (!record_transfer_detail::ResizeStoredArray(array, static_cast<size_t>(stored), transfer.GetMemoryLabel()))
            return;
        for (size_t i = 0; i < array.size() && !transfer.GetCachedReader().IsOutOfBounds(); ++i)
            element(transfer, array[i]);
    }
    else if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        transfer.BeginTransfer(name, containerTypeName, &array, kNoTransferMetaFlags);
        transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferMetaFlags);
        Value sample{};
        element(transfer, sample);
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        const int found = transfer.BeginTransfer(name, containerTypeName, nullptr, true);
        if (found == ConvertingBinaryReader::kNotStored)
            return;
        int32_t count = 0;
        if (found > 0 && transfer.BeginArrayTransfer("Array", "Array", count))
        {
            if (record_transfer_detail::ResizeStoredArray(array, static_cast<size_t>(count), transfer.GetMemoryLabel()))
            {
                for (size_t i = 0; i < array.size() && !transfer.GetCachedReader().IsOutOfBounds(); ++i)
                    element(transfer, array[i]);
            }
            transfer.EndArrayTransfer();
        }
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        for (Value& value : array)
            element(transfer, value);
    }
    else
    {
        static_assert(kIsJsonTransfer<TransferFunction>, "TransferArrayOf: unknown back-end");
        transfer.Transfer(array, name);
    }
}

// An associative container stored as a "map": an array of "data" entries, each an Entry record
// ("pair" of "first" and "second") built from and inserted back as {key, value}. A reader that finds
// no such field (converting, JSON) leaves the container as it was; equal keys keep stream order.
template <class Entry, class TransferFunction, class Map>
void TransferMapAsPairs(TransferFunction& transfer, Map& map, const char* name)
{
    std::vector<Entry> entries;
    if constexpr (!kIsReadTransfer<TransferFunction>)
    {
        entries.reserve(map.size());
        for (const auto& entry : map)
            entries.push_back(Entry{entry.first, entry.second});
    }
    TransferArrayOf(transfer, entries, name, "map", [](auto& t, Entry& entry) { t.Transfer(entry, "data"); });
    if constexpr (kIsReadTransfer<TransferFunction>)
    {
        if (!LastFieldWasStored(transfer))
            return;
        map.clear();
        for (Entry& entry : entries)
            map.emplace(std::move(entry.first), entry.second);
    }
}

// A "vector" of strings, each padded to 4 after its characters.
template <class TransferFunction, class Array>
void TransferStringArray(TransferFunction& transfer, Array& array, const char* name)
{
    TransferArrayOf(transfer, array, name, "vector", [](TransferFunction& t, core::string& text) {
        t.Transfer(text, "data");
        TransferAlign(t);
    });
}

// After TAVIX_IMPLEMENT_TRANSFER(Class): the class's Transfer for the two JSON back-ends as well,
// called directly (JSON has no transfer slot in Object).
#define TAVIX_IMPLEMENT_JSON_TRANSFER(Class)                                                                \
    template void Class::Transfer(JsonTransferReader& transfer);                                            \
    template void Class::Transfer(JsonTransferWriter& transfer);

// A "vector" of records that transfer themselves, held in any array (std::vector included).
template <class TransferFunction, class Array>
void TransferRecordArray(TransferFunction& transfer, Array& array, const char* name)
{
    using Value = typename Array::value_type;
    TransferArrayOf(transfer, array, name, "vector", [](TransferFunction& t, Value& value) { t.Transfer(value, "data"); });
}
