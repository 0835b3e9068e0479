#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Curves/AnimationCurve.h"
#include "Runtime/Serialization/ContainerTransfers.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackends.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

// The stored form of a keyed curve over float, Vector3f or Quaternionf: "m_Curve" (a count and the
// keys), then the wrap modes and the rotation order as three ints, every node flagged 0x1. A key is
// time, value, in-slope, out-slope, laid out in memory exactly as in the stream (16, 40 or 52 bytes),
// so the native reader copies all keys in one block and the swapping reader reverses them word by word.

constexpr TransferMetaFlags kCurveTransferMetaFlags = 0x1;

template <class T>
void TransferKeyValue(T& value, auto& transfer, const char* name)
{
    if constexpr (std::is_same_v<T, float>)
    {
        transfer.Transfer(value, name);
    }
    else
    {
        constexpr bool kHasW = sizeof(T) == 4 * sizeof(float);
        TransferNestedRecord(transfer, name, kHasW ? "Quaternionf" : "Vector3f", &value, kValueTypeTransferMetaFlag, [&](auto& t) {
            t.Transfer(value.x, "x");
            t.Transfer(value.y, "y");
            t.Transfer(value.z, "z");
            if constexpr (kHasW)
                t.Transfer(value.w, "w");
        });
    }
}

// One key: time, value, in-slope, out-slope.
template <class T>
struct StoredKeyframeT
{
    static constexpr size_t kStoredBytes = sizeof(float) + 3 * sizeof(T);
    static_assert(sizeof(KeyframeT<T>) == kStoredBytes, "a key is laid out as it is stored");
    static constexpr bool kReadsAsPlainStream = true;
    static const char* GetTypeString() { return "Keyframe"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
            transfer.SetVersion(2);
        transfer.Transfer(key.time, "time");
        TransferKeyValue(key.value, transfer, "value");
        TransferKeyValue(key.inSlope, transfer, "inSlope");
        TransferKeyValue(key.outSlope, transfer, "outSlope");
    }

    KeyframeT<T> key{};
};

// The stream readers check the key count against the data left before the keys are allocated; a
// count the data cannot hold leaves the curve without keys and flags the reader. Every reader leaves
// both evaluation caches empty.
template <class T>
struct StoredAnimationCurveT
{
    using Key = KeyframeT<T>;
    static const char* GetTypeString() { return "AnimationCurve"; }
    // Stored in its own layout, the converting reader reads it as a stream: keys in one block.
    static constexpr bool kReadsAsPlainStream = true;

    AnimationCurveT<T>& curve;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
        {
            return; // no references
        }
        else
        {
            if constexpr (std::is_same_v<TransferFunction, TypeTreeBuilder>)
                transfer.SetVersion(2);
            if constexpr (std::is_same_v<TransferFunction, StreamReader> || std::is_same_v<TransferFunction, SwappingStreamReader>)
                ReadKeys(transfer);
            else if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
                WriteKeys(transfer);
            else
                TransferKeysByRecord(transfer);
            transfer.Transfer(curve.m_PreInfinity, "m_PreInfinity", kCurveTransferMetaFlags);
            transfer.Transfer(curve.m_PostInfinity, "m_PostInfinity", kCurveTransferMetaFlags);
            transfer.Transfer(curve.m_RotationOrder, "m_RotationOrder", kCurveTransferMetaFlags);
            if constexpr (kIsReadTransfer<TransferFunction>)
                curve.InvalidateCache();
        }
    }

private:
    template <class Reader>
    void ReadKeys(Reader& transfer)
    {
        dynamic_array<Key>& keys = curve.GetKeyArray();
        size_t count = 0;
        if (!ReadContainerCount(transfer, sizeof(Key), count))
            count = 0;
        if (keys.data() == nullptr)
            keys.set_label(transfer.GetMemoryLabel());
        keys.resize_uninitialized(count, true);
        if (keys.size() != count)
        {
            keys.clear(); // the memory manager reported the failed allocation
            transfer.GetCachedReader().Skip(count * sizeof(Key));
            return;
        }
        transfer.ReadDirect(keys.data(), count * sizeof(Key));
        if constexpr (std::is_same_v<Reader, SwappingStreamReader>)
        {
            // Every member of a key is a 4-byte word.
            uint32_t* words = reinterpret_cast<uint32_t*>(keys.data());
            for (size_t i = 0, n = count * sizeof(Key) / sizeof(uint32_t); i < n; ++i)
                words[i] = __builtin_bswap32(words[i]);
        }
    }

    void WriteKeys(StreamWriter& transfer)
    {
        const dynamic_array<Key>& keys = curve.GetKeyArray();
        transfer.WriteUInt32(uint32_t(keys.size()));
        transfer.WriteDirect(keys.data(), keys.size() * sizeof(Key));
    }

    // Type trees, the converting reader and JSON go key by key through the key record; the current
    // keys stand in for a missing "m_Curve".
    template <class TransferFunction>
    void TransferKeysByRecord(TransferFunction& transfer)
    {
        dynamic_array<Key>& stored = curve.GetKeyArray();
        dynamic_array<StoredKeyframeT<T>> keys(MemoryLabel::TempAlloc);
        keys.resize_uninitialized(stored.size());
        for (size_t i = 0; i < stored.size(); ++i)
            keys[i].key = stored[i];
        transfer.Transfer(keys, "m_Curve", kCurveTransferMetaFlags);
        if constexpr (kIsReadTransfer<TransferFunction>)
        {
            if (stored.data() == nullptr)
                stored.set_label(transfer.GetMemoryLabel());
            stored.resize_uninitialized(keys.size(), true);
            if (stored.size() != keys.size())
            {
                stored.clear();
                return;
            }
            for (size_t i = 0; i < keys.size(); ++i)
                stored[i] = keys[i].key;
        }
    }
};

using StoredKeyframe = StoredKeyframeT<float>;
using StoredAnimationCurve = StoredAnimationCurveT<float>;
