/*
 * Stores each distinct byte key once and answers with its index, in two tables of the same
 * contract: one finds keys by hash, the other by binary search over sorted indices. Both append
 * new keys to one byte array, so an index is the key's place in insertion order and survives
 * growth. A pointer from Key lasts only until an insert adds a key.
 */
#include "Tools/LevelTool/LevelStateTable.h"

#include <algorithm>
#include <cstring>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace
{
// A power of two, which doubling preserves, so that size - 1 serves as the slot mask.
constexpr size_t kFirstSlots = 1024;

constexpr int kTagShift = 32; // the slot takes the hash's upper half as its tag, the lower bits place it
}

LevelStateTable::LevelStateTable(size_t keyBytes) : m_KeyBytes(keyBytes == 0 ? 1 : keyBytes), m_Slots(kFirstSlots)
{
}

uint64_t LevelStateTable::Hash(const uint8_t* key) const
{
    return XXH3_64bits(key, m_KeyBytes);
}

uint32_t LevelStateTable::Insert(const uint8_t* key, bool& inserted)
{
    // At least half the slots stay empty, which ends the probe below; with 512 keys in 1024 slots
    // the next insert doubles them first.
    if ((m_Count + 1) * 2 > m_Slots.size())
        Grow();
    const size_t mask = m_Slots.size() - 1;
    const uint64_t hash = Hash(key);
    const auto tag = static_cast<uint32_t>(hash >> kTagShift);
    for (size_t slot = hash & mask;; slot = (slot + 1) & mask)
    {
        const Slot found = m_Slots[slot];
        if (found.entry == 0)
        {
            m_Keys.insert(m_Keys.end(), key, key + m_KeyBytes);
            m_Slots[slot] = Slot{static_cast<uint32_t>(++m_Count), tag};
            inserted = true;
            return static_cast<uint32_t>(m_Count - 1);
        }
        if (found.tag == tag && std::memcmp(Key(found.entry - 1), key, m_KeyBytes) == 0)
        {
            inserted = false;
            return found.entry - 1;
        }
    }
}

void LevelStateTable::Grow()
{
    std::vector<Slot> slots(m_Slots.size() * 2);
    const size_t mask = slots.size() - 1;
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        // The stored keys all differ, so placing them again needs a free slot but no comparison.
        const uint64_t hash = Hash(Key(i));
        size_t slot = hash & mask;
        while (slots[slot].entry != 0)
            slot = (slot + 1) & mask;
        slots[slot] = Slot{i + 1, static_cast<uint32_t>(hash >> kTagShift)};
    }
    m_Slots.swap(slots);
}

uint32_t LevelSortedStateTable::Insert(const uint8_t* key, bool& inserted)
{
    const auto at = std::lower_bound(m_Sorted.begin(), m_Sorted.end(), key,
                                     [this](uint32_t index, const uint8_t* k) { return std::memcmp(Key(index), k, m_KeyBytes) < 0; });
    if (at != m_Sorted.end() && std::memcmp(Key(*at), key, m_KeyBytes) == 0)
    {
        inserted = false;
        return *at;
    }
    const auto index = static_cast<uint32_t>(m_Sorted.size());
    m_Keys.insert(m_Keys.end(), key, key + m_KeyBytes);
    m_Sorted.insert(at, index);
    inserted = true;
    return index;
}
