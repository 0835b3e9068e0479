#pragma once

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Hash/Hash128.h"
#include "Runtime/Foundation/Hash/SpookyHash.h"

// A lazily sorted, de-duplicated array of records keyed by their first member, a Hash128, with a
// cached combined hash of the keys: two sets are equal when their combined hashes are.
template <class Record = Hash128>
class SortedHashSet
{
public:
    explicit SortedHashSet(MemoryLabel label = MemoryLabel::GI) : m_Records(label) {}

    void Insert(const Record& record)
    {
        m_Records.push_back(record);
        m_NeedsSort = true;
        m_HashDirty = true;
    }
    // The last record moves into the hole.
    bool Erase(const Hash128& key)
    {
        Sort();
        for (size_t i = 0; i < m_Records.size(); ++i)
        {
            if (KeyOf(m_Records[i]) == key)
            {
                m_Records[i] = m_Records.back();
                m_Records.pop_back();
                m_NeedsSort = true;
                m_HashDirty = true;
                return true;
            }
        }
        return false;
    }
    bool Contains(const Hash128& key) const
    {
        Sort();
        auto found = std::lower_bound(m_Records.begin(), m_Records.end(), key,
                                      [](const Record& record, const Hash128& k) { return Hash128Less(KeyOf(record), k); });
        return found != m_Records.end() && KeyOf(*found) == key;
    }
    void Clear()
    {
        m_Records.clear();
        m_NeedsSort = false;
        m_HashDirty = true;
    }
    size_t Size() const
    {
        Sort();
        return m_Records.size();
    }
    const Record& operator[](size_t index) const
    {
        Sort();
        return m_Records[index];
    }
    const Hash128& GetCombinedHash() const
    {
        Sort();
        if (m_HashDirty)
        {
            Hash128 combined;
            for (const Record& record : m_Records)
                SpookyHash::Hash128(&KeyOf(record), sizeof(Hash128), &combined.u64[0], &combined.u64[1]);
            m_Combined = combined;
            m_HashDirty = false;
        }
        return m_Combined;
    }
    bool operator==(const SortedHashSet& other) const { return GetCombinedHash() == other.GetCombinedHash(); }

private:
    static const Hash128& KeyOf(const Record& record) { return reinterpret_cast<const Hash128&>(record); }
    void Sort() const
    {
        if (!m_NeedsSort)
            return;
        std::sort(m_Records.begin(), m_Records.end(),
                  [](const Record& a, const Record& b) { return Hash128Less(KeyOf(a), KeyOf(b)); });
        auto last = std::unique(m_Records.begin(), m_Records.end(),
                                [](const Record& a, const Record& b) { return KeyOf(a) == KeyOf(b); });
        m_Records.resize_uninitialized(static_cast<size_t>(last - m_Records.begin()));
        m_NeedsSort = false;
    }

    mutable dynamic_array<Record> m_Records;
    mutable bool m_NeedsSort = false;
    mutable Hash128 m_Combined;
    mutable bool m_HashDirty = true;
};
