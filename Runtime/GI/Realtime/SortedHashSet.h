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
    // The sorted, de-duplicated records.
    const dynamic_array<Record>& GetRecords() const
    {
        Sort();
        return m_Records;
    }
    // Index of the record with the key, or -1.
    int Find(const Hash128& key) const
    {
        Sort();
        auto found = std::lower_bound(m_Records.begin(), m_Records.end(), key,
                                      [](const Record& record, const Hash128& k) { return Hash128Less(KeyOf(record), k); });
        return found != m_Records.end() && KeyOf(*found) == key ? static_cast<int>(found - m_Records.begin()) : -1;
    }
    // Removes the records at the indices (of the sorted order): highest first, each hole filled by
    // the last record.
    void EraseIndices(dynamic_array<int>& indices)
    {
        Sort();
        std::sort(indices.begin(), indices.end());
        for (size_t i = indices.size(); i-- > 0;)
        {
            const size_t index = static_cast<size_t>(indices[i]);
            if (index >= m_Records.size() || (i + 1 < indices.size() && indices[i] == indices[i + 1]))
                continue;
            m_Records[index] = m_Records.back();
            m_Records.pop_back();
        }
        if (!indices.empty())
        {
            m_NeedsSort = true;
            m_HashDirty = true;
        }
    }
    // Frees the storage as well.
    void Reset()
    {
        m_Records.clear_dealloc();
        m_NeedsSort = true;
        m_HashDirty = true;
    }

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

// What turns present into target: the target records whose key present lacks (toAdd) and the present
// records whose key target lacks (toRemove), found in one walk over both sorted sets. Nothing when the
// combined hashes agree. Answers the number of both.
template <class Present, class Target>
size_t DiffSortedHashSets(const SortedHashSet<Present>& present, const SortedHashSet<Target>& target,
                          dynamic_array<Target>& toAdd, dynamic_array<Present>& toRemove)
{
    toAdd.clear();
    toRemove.clear();
    if (present.GetCombinedHash() == target.GetCombinedHash())
        return 0;
    const dynamic_array<Present>& have = present.GetRecords();
    const dynamic_array<Target>& want = target.GetRecords();
    size_t i = 0, j = 0;
    while (i < have.size() || j < want.size())
    {
        const Hash128* a = i < have.size() ? reinterpret_cast<const Hash128*>(&have[i]) : nullptr;
        const Hash128* b = j < want.size() ? reinterpret_cast<const Hash128*>(&want[j]) : nullptr;
        if (b == nullptr || (a != nullptr && Hash128Less(*a, *b)))
            toRemove.push_back(have[i++]);
        else if (a == nullptr || Hash128Less(*b, *a))
            toAdd.push_back(want[j++]);
        else
        {
            ++i;
            ++j;
        }
    }
    return toAdd.size() + toRemove.size();
}
