#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The searches' visited set: fixed-size byte keys kept one after another in one array, found through
// an open-addressed index (linear probing, grown at half full). Each slot holds the key's index and 32
// bits of its hash beside it, so a probe past another key rarely reads that key: most inserts of a
// search meet keys already there, and every read into the key array is a likely cache miss. Indices
// are handed out in insertion order and never change, so callers keep their own per-state data beside it.
class LevelStateTable
{
public:
    explicit LevelStateTable(size_t keyBytes);

    // The key's index; `inserted` says whether it was new.
    uint32_t Insert(const uint8_t* key, bool& inserted);
    const uint8_t* Key(uint32_t index) const { return m_Keys.data() + size_t(index) * m_KeyBytes; }
    size_t Size() const { return m_Count; }
    size_t KeyBytes() const { return m_KeyBytes; }
    // Memory held by the keys and the index.
    size_t Bytes() const { return m_Keys.capacity() + m_Slots.capacity() * sizeof(Slot); }

private:
    struct Slot
    {
        uint32_t entry = 0; // index + 1, 0 for an empty slot
        uint32_t tag = 0;   // the hash's upper half
    };

    uint64_t Hash(const uint8_t* key) const;
    void Grow();

    size_t m_KeyBytes;
    size_t m_Count = 0;
    std::vector<uint8_t> m_Keys;
    std::vector<Slot> m_Slots;
};

// The same visited set kept the plain way: the keys in insertion order and their indices in one
// vector sorted by key, found by binary search and inserted in place. The hashed table's yardstick.
class LevelSortedStateTable
{
public:
    explicit LevelSortedStateTable(size_t keyBytes) : m_KeyBytes(keyBytes == 0 ? 1 : keyBytes) {}

    uint32_t Insert(const uint8_t* key, bool& inserted);
    const uint8_t* Key(uint32_t index) const { return m_Keys.data() + size_t(index) * m_KeyBytes; }
    size_t Size() const { return m_Sorted.size(); }
    size_t KeyBytes() const { return m_KeyBytes; }
    size_t Bytes() const { return m_Keys.capacity() + m_Sorted.capacity() * sizeof(uint32_t); }

private:
    size_t m_KeyBytes;
    std::vector<uint8_t> m_Keys;
    std::vector<uint32_t> m_Sorted; // indices in key order
};
