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
// Each bucket keeps the two instance ids beside the pointers: hashing and matching never read a
// collider, so an entry that names a destroyed collider is still dropped or rehashed safely.
template <class Value>
class Physics2DColliderPairTable
{
    static_assert(std::is_trivially_copyable_v<Value>, "values are copied and zeroed as bytes");

public:
    static constexpr size_t kMinimumBucketCount = 32;

    struct Entry
    {
        const Object* first;
        const Object* second;
        int32_t firstID;
        int32_t secondID;
        Value value;
    };

    Physics2DColliderPairTable() { Allocate(kMinimumBucketCount); }
    ~Physics2DColliderPairTable() { TAVIX_FREE(MemoryLabel::STL, m_Buckets); }
    Physics2DColliderPairTable(const Physics2DColliderPairTable&) = delete;
    Physics2DColliderPairTable& operator=(const Physics2DColliderPairTable&) = delete;

    // Null when absent (or for a null collider or a pair of one collider with itself).
    Value* Find(const Object* a, const Object* b)
    {
        if (!IsPair(a, b))
            return nullptr;
        const size_t index = FindIndex(MakeKey(a, b));
        return index != SIZE_MAX ? &m_Buckets[index].value : nullptr;
    }
    bool Contains(const Object* a, const Object* b) { return Find(a, b) != nullptr; }

    // The pair's value, inserted zeroed when absent (inserted tells); null for a refused pair.
    Value* Insert(const Object* a, const Object* b, bool* inserted = nullptr)
    {
        if (inserted != nullptr)
            *inserted = false;
        if (!IsPair(a, b))
            return nullptr;
        const Entry key = MakeKey(a, b);
        size_t index = FindIndex(key);
        if (index != SIZE_MAX)
            return &m_Buckets[index].value;
        Resize();
        index = FreeIndex(key);
        if (IsErased(m_Buckets[index]))
            --m_Erased;
        m_Buckets[index] = key;
        ++m_Size;
        if (inserted != nullptr)
            *inserted = true;
        return &m_Buckets[index].value;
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
    Entry& GetBucket(size_t index) { return m_Buckets[index]; }
    static bool IsLive(const Entry& entry) { return !IsEmpty(entry) && !IsErased(entry); }
    void EraseAt(size_t index)
    {
        Entry& entry = m_Buckets[index];
        if (!IsLive(entry))
            return;
        std::memset(static_cast<void*>(&entry), 0, sizeof(Entry));
        entry.first = ErasedMarker();
        entry.second = ErasedMarker();
        --m_Size;
        ++m_Erased;
        m_ErasedSinceInsert = true;
    }

private:
    static const Object* ErasedMarker() { return reinterpret_cast<const Object*>(~static_cast<uintptr_t>(0)); }
    static bool IsEmpty(const Entry& entry) { return entry.first == nullptr && entry.second == nullptr; }
    static bool IsErased(const Entry& entry) { return entry.first == ErasedMarker() && entry.second == ErasedMarker(); }
    static bool IsPair(const Object* a, const Object* b) { return a != nullptr && b != nullptr && a != b; }

    static Entry MakeKey(const Object* a, const Object* b)
    {
        Entry entry;
        std::memset(static_cast<void*>(&entry), 0, sizeof(Entry));
        if (b->GetInstanceID() < a->GetInstanceID())
        {
            const Object* swap = a;
            a = b;
            b = swap;
        }
        entry.first = a;
        entry.second = b;
        entry.firstID = a->GetInstanceID();
        entry.secondID = b->GetInstanceID();
        return entry;
    }

    static bool SameKey(const Entry& a, const Entry& b)
    {
        return a.first == b.first && a.second == b.second && a.firstID == b.firstID && a.secondID == b.secondID;
    }

    // A mix of the two instance ids.
    static size_t Hash(const Entry& key)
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
    size_t FindIndex(const Entry& key) const
    {
        const size_t mask = m_BucketCount - 1;
        size_t index = Hash(key) & mask;
        for (size_t probe = 1; probe <= m_BucketCount; ++probe)
        {
            const Entry& bucket = m_Buckets[index];
            if (IsEmpty(bucket))
                return SIZE_MAX;
            if (SameKey(bucket, key))
                return index;
            index = (index + probe) & mask;
        }
        return SIZE_MAX;
    }

    // The first empty or erased bucket on the key's probe path (one exists: the table is at most half full).
    size_t FreeIndex(const Entry& key) const
    {
        const size_t mask = m_BucketCount - 1;
        size_t index = Hash(key) & mask;
        for (size_t probe = 1; probe <= m_BucketCount; ++probe)
        {
            if (!IsLive(m_Buckets[index]))
                return index;
            index = (index + probe) & mask;
        }
        return SIZE_MAX;
    }

    void Allocate(size_t count)
    {
        m_BucketCount = count;
        m_Buckets = static_cast<Entry*>(TAVIX_MALLOC(MemoryLabel::STL, count * sizeof(Entry)));
        std::memset(static_cast<void*>(m_Buckets), 0, count * sizeof(Entry));
        m_Erased = 0;
    }

    void Rebuild(size_t count)
    {
        Entry* old = m_Buckets;
        const size_t oldCount = m_BucketCount;
        Allocate(count);
        for (size_t i = 0; i < oldCount; ++i)
        {
            if (IsLive(old[i]))
                m_Buckets[FreeIndex(old[i])] = old[i];
        }
        TAVIX_FREE(MemoryLabel::STL, old);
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

    Entry* m_Buckets = nullptr;
    size_t m_BucketCount = 0;
    size_t m_Size = 0;
    size_t m_Erased = 0;
    bool m_ErasedSinceInsert = false;
};
