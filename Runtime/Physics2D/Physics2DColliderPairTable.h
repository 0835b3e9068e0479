#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"

// An open-addressing table of unordered collider pairs, each with a plain value (zeroed when inserted).
// The key is the two colliders ordered by instance id (smaller first). The bucket count is a power of
// two from 32 (buckets under the label STL); an empty bucket holds two nulls, an erased one two all-ones
// pointers; probing adds 1, 2, 3 ... to the bucket index. An insertion that would fill more than half
// of the buckets first rebuilds the table at the smallest power of two (at least 32) whose half exceeds
// the live entries, dropping the erased ones; after an erase the next insertion first halves the table
// (never below 32) while the live entries stay under a fifth of it. The table changes size only on
// insertion, so entries may be erased while walking it.
//
// Each key keeps the two instance ids beside the pointers: hashing and matching never read a stored
// collider, so an entry that names a destroyed collider is still dropped or rehashed safely.
template <class Value>
class Physics2DColliderPairTable
{
    static_assert(std::is_trivially_copyable_v<Value>, "values are copied and zeroed as bytes");

public:
    static constexpr size_t kMinimumBucketCount = 32;

    // The key of a bucket; the values sit in an array of their own, so probing reads keys only.
    struct Key
    {
        const Object* first;
        const Object* second;
        int32_t firstID;
        int32_t secondID;
    };

    Physics2DColliderPairTable() { Allocate(kMinimumBucketCount); }
    ~Physics2DColliderPairTable() { Free(); }
    Physics2DColliderPairTable(const Physics2DColliderPairTable&) = delete;
    Physics2DColliderPairTable& operator=(const Physics2DColliderPairTable&) = delete;

    // Null when absent (or for a null collider or a pair of one collider with itself).
    Value* Find(const Object* a, const Object* b)
    {
        if (!IsPair(a, b))
            return nullptr;
        const size_t index = FindIndex(MakeKey(a, b));
        return index != SIZE_MAX ? &m_Values[index] : nullptr;
    }
    bool Contains(const Object* a, const Object* b) { return Find(a, b) != nullptr; }

    // The pair's value, inserted zeroed when absent (inserted tells); null for a refused pair.
    Value* Insert(const Object* a, const Object* b, bool* inserted = nullptr)
    {
        if (inserted != nullptr)
            *inserted = false;
        if (!IsPair(a, b))
            return nullptr;
        const Key key = MakeKey(a, b);
        size_t index = FindIndex(key);
        if (index != SIZE_MAX)
            return &m_Values[index];
        Resize();
        index = FreeIndex(key);
        if (IsErased(m_Keys[index]))
            --m_Erased;
        m_Keys[index] = key;
        std::memset(static_cast<void*>(&m_Values[index]), 0, sizeof(Value));
        ++m_Size;
        if (inserted != nullptr)
            *inserted = true;
        return &m_Values[index];
    }

    bool Erase(const Object* a, const Object* b)
    {
        if (!IsPair(a, b))
            return false;
        const size_t index = FindIndex(MakeKey(a, b));
        if (index == SIZE_MAX)
            return false;
        EraseAt(index);
        return true;
    }

    // Walking: buckets 0 .. GetBucketCount() - 1, live ones by IsLive.
    size_t GetBucketCount() const { return m_BucketCount; }
    size_t GetSize() const { return m_Size; }
    bool IsLive(size_t index) const { return IsLiveKey(m_Keys[index]); }
    Value& GetValue(size_t index) { return m_Values[index]; }
    void EraseAt(size_t index)
    {
        if (!IsLive(index))
            return;
        m_Keys[index] = Key{ErasedMarker(), ErasedMarker(), 0, 0};
        --m_Size;
        ++m_Erased;
        m_ErasedSinceInsert = true;
    }

private:
    static const Object* ErasedMarker() { return reinterpret_cast<const Object*>(~static_cast<uintptr_t>(0)); }
    static bool IsEmpty(const Key& key) { return key.first == nullptr && key.second == nullptr; }
    static bool IsErased(const Key& key) { return key.first == ErasedMarker() && key.second == ErasedMarker(); }
    static bool IsLiveKey(const Key& key) { return !IsEmpty(key) && !IsErased(key); }
    static bool IsPair(const Object* a, const Object* b) { return a != nullptr && b != nullptr && a != b; }

    static Key MakeKey(const Object* a, const Object* b)
    {
        const int32_t idA = a->GetInstanceID();
        const int32_t idB = b->GetInstanceID();
        return idB < idA ? Key{b, a, idB, idA} : Key{a, b, idA, idB};
    }

    static bool SameKey(const Key& a, const Key& b)
    {
        return a.first == b.first && a.second == b.second && a.firstID == b.firstID && a.secondID == b.secondID;
    }

    // A mix of the two instance ids.
    static size_t Hash(const Key& key)
    {
        uint64_t h = (static_cast<uint64_t>(static_cast<uint32_t>(key.firstID)) << 32) | static_cast<uint32_t>(key.secondID);
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ULL;
        h ^= h >> 33;
        return static_cast<size_t>(h);
    }

    // Triangular probing visits every bucket of a power-of-two table once.
    size_t FindIndex(const Key& key) const
    {
        const size_t mask = m_BucketCount - 1;
        size_t index = Hash(key) & mask;
        for (size_t probe = 1; probe <= m_BucketCount; ++probe)
        {
            const Key& bucket = m_Keys[index];
            if (IsEmpty(bucket))
                return SIZE_MAX;
            if (SameKey(bucket, key))
                return index;
            index = (index + probe) & mask;
        }
        return SIZE_MAX;
    }

    // The first empty or erased bucket on the key's probe path (one exists: the table is at most half full).
    size_t FreeIndex(const Key& key) const
    {
        const size_t mask = m_BucketCount - 1;
        size_t index = Hash(key) & mask;
        for (size_t probe = 1; probe <= m_BucketCount; ++probe)
        {
            if (!IsLiveKey(m_Keys[index]))
                return index;
            index = (index + probe) & mask;
        }
        return SIZE_MAX;
    }

    void Allocate(size_t count)
    {
        m_BucketCount = count;
        m_Keys = static_cast<Key*>(TAVIX_MALLOC(MemoryLabel::STL, count * sizeof(Key)));
        std::memset(static_cast<void*>(m_Keys), 0, count * sizeof(Key));
        m_Values = static_cast<Value*>(TAVIX_MALLOC(MemoryLabel::STL, count * sizeof(Value)));
        m_Erased = 0;
    }

    void Free()
    {
        TAVIX_FREE(MemoryLabel::STL, m_Keys);
        TAVIX_FREE(MemoryLabel::STL, m_Values);
    }

    void Rebuild(size_t count)
    {
        Key* oldKeys = m_Keys;
        Value* oldValues = m_Values;
        const size_t oldCount = m_BucketCount;
        Allocate(count);
        for (size_t i = 0; i < oldCount; ++i)
        {
            if (!IsLiveKey(oldKeys[i]))
                continue;
            const size_t index = FreeIndex(oldKeys[i]);
            m_Keys[index] = oldKeys[i];
            std::memcpy(static_cast<void*>(&m_Values[index]), static_cast<const void*>(&oldValues[i]), sizeof(Value));
        }
        TAVIX_FREE(MemoryLabel::STL, oldKeys);
        TAVIX_FREE(MemoryLabel::STL, oldValues);
    }

    // Before an insertion: shrink after erases, then make room.
    void Resize()
    {
        if (m_ErasedSinceInsert)
        {
            m_ErasedSinceInsert = false;
            size_t count = m_BucketCount;
            while (count > kMinimumBucketCount && 5 * m_Size < count)
                count /= 2;
            if (count != m_BucketCount)
                Rebuild(count);
        }
        if (2 * (m_Size + m_Erased + 1) > m_BucketCount)
        {
            size_t count = kMinimumBucketCount;
            while (count / 2 <= m_Size + 1)
                count *= 2;
            Rebuild(count);
        }
    }

    Key* m_Keys = nullptr;
    Value* m_Values = nullptr;
    size_t m_BucketCount = 0;
    size_t m_Size = 0;
    size_t m_Erased = 0;
    bool m_ErasedSinceInsert = false;
};
