#pragma once

#include <array>
#include <type_traits>

#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/TransferBackends.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

// Whether a transfer back-end fills the object from stored data.
template <class TransferFunction>
constexpr bool kIsTransferReader = std::is_same_v<TransferFunction, StreamReader> ||
                                   std::is_same_v<TransferFunction, SwappingStreamReader> ||
                                   std::is_same_v<TransferFunction, ConvertingBinaryReader>;

// The float members of a two- to four-float value, one by one (the members are separate objects: no
// pointer arithmetic from x to the others).
template <class Value>
auto FloatComponentPointers(Value& value)
{
    if constexpr (sizeof(Value) == 2 * sizeof(float))
        return std::array<float*, 2>{&value.x, &value.y};
    else if constexpr (sizeof(Value) == 3 * sizeof(float))
        return std::array<float*, 3>{&value.x, &value.y, &value.z};
    else
        return std::array<float*, 4>{&value.x, &value.y, &value.z, &value.w};
}

// A field of 2, 3 or 4 floats (Vector2f, Vector3f, Quaternionf): in a type tree a node of typeName with
// the components "x", "y", "z", "w" as "float" children (the node carrying meta); in the stream forms
// the bare floats.
template <class TransferFunction, class Value>
void TransferFloatComponents(TransferFunction& transfer, Value& value, const char* name, const char* typeName,
                             TransferMetaFlags meta = kNoTransferMetaFlags)
{
    static const char* const kNames[] = {"x", "y", "z", "w"};
    constexpr int kCount = static_cast<int>(sizeof(Value) / sizeof(float));
    static_assert(kCount >= 2 && kCount <= 4, "a value of two to four floats");
    const auto components = FloatComponentPointers(value);
    if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
    {
        transfer.BeginTransfer(name, typeName, &value, meta);
        for (int i = 0; i < kCount; ++i)
            transfer.Transfer(*components[i], kNames[i]);
        transfer.EndTransfer();
    }
    else if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        // Looked up by name; a field stored under another type goes through its conversion, if any.
        ConvertingBinaryReader::ConversionFunction conversion = nullptr;
        const int found = transfer.BeginTransfer(name, typeName, &conversion, false);
        if (found == ConvertingBinaryReader::kNotStored)
            return;
        if (found > 0)
        {
            for (int i = 0; i < kCount; ++i)
                transfer.Transfer(*components[i], kNames[i]);
        }
        else if (conversion != nullptr)
        {
            conversion(&value, transfer);
        }
        transfer.EndTransfer();
    }
    else
    {
        for (int i = 0; i < kCount; ++i)
            transfer.Transfer(*components[i], kNames[i]);
    }
}
