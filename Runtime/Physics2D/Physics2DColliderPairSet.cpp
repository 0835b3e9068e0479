#include "Runtime/Physics2D/Physics2DColliderPairSet.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Physics2D/Collider2D.h"

namespace
{
const Collider2D* const kEmpty = nullptr;
const Collider2D* DeletedMarker()
{
    return reinterpret_cast<const Collider2D*>(~static_cast<uintptr_t>(0));
}
} // namespace

Physics2DColliderPairSet::Physics2DColliderPairSet()
{
    m_BucketCount = kInitialBucketCount;
    m_Buckets = static_cast<Key*>(TAVIX_MALLOC(MemoryLabel::STL, m_BucketCount * sizeof(Key)));
    for (size_t i = 0; i < m_BucketCount; ++i)
        m_Buckets[i] = Key{kEmpty, kEmpty};
}

Physics2DColliderPairSet::~Physics2DColliderPairSet()
{
    TAVIX_FREE(MemoryLabel::STL, m_Buckets);
}

Physics2DColliderPairSet::Key Physics2DColliderPairSet::MakeKey(const Collider2D* a, const Collider2D* b)
{
    return a->GetInstanceID() <= b->GetInstanceID() ? Key{a, b} : Key{b, a};
}

// A mix of the two instance ids.
size_t Physics2DColliderPairSet::Hash(const Key& key)
{
    uint64_t h = static_cast<uint32_t>(key.first->GetInstanceID());
    h = (h << 32) | static_cast<uint32_t>(key.second->GetInstanceID());
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ULL;
    h ^= h >> 33;
    return static_cast<size_t>(h);
}

size_t Physics2DColliderPairSet::Find(const Key& key, bool forInsert) const
{
    const size_t mask = m_BucketCount - 1;
    size_t index = Hash(key) & mask;
    size_t firstFree = SIZE_MAX;
    // Triangular probing visits every bucket of a power-of-two table once.
    for (size_t probe = 1; probe <= m_BucketCount; ++probe)
    {
        const Key& bucket = m_Buckets[index];
        if (bucket.first == key.first && bucket.second == key.second)
            return index;
        if (bucket.first == kEmpty && bucket.second == kEmpty)
            return forInsert ? (firstFree != SIZE_MAX ? firstFree : index) : SIZE_MAX;
        if (bucket.first == DeletedMarker() && firstFree == SIZE_MAX)
            firstFree = index;
        index = (index + probe) & mask;
    }
    return forInsert ? firstFree : SIZE_MAX;
}

void Physics2DColliderPairSet::Grow()
{
    Key* old = m_Buckets;
    const size_t oldCount = m_BucketCount;
    // Doubles when at least half is live, else only sweeps the deleted keys out.
    if (2 * m_Size >= oldCount)
        m_BucketCount = oldCount * 2;
    m_Buckets = static_cast<Key*>(TAVIX_MALLOC(MemoryLabel::STL, m_BucketCount * sizeof(Key)));
    for (size_t i = 0; i < m_BucketCount; ++i)
        m_Buckets[i] = Key{kEmpty, kEmpty};
    m_Deleted = 0;
    for (size_t i = 0; i < oldCount; ++i)
    {
        const Key& key = old[i];
        if ((key.first == kEmpty && key.second == kEmpty) || key.first == DeletedMarker())
            continue;
        m_Buckets[Find(key, true)] = key;
    }
    TAVIX_FREE(MemoryLabel::STL, old);
}

bool Physics2DColliderPairSet::Insert(const Collider2D* a, const Collider2D* b)
{
    if (a == nullptr || b == nullptr || a == b)
        return false;
    const Key key = MakeKey(a, b);
    if (Find(key, false) != SIZE_MAX)
        return false;
    // Keeps at least a quarter of the buckets empty, so every probe ends.
    if (4 * (m_Size + m_Deleted + 1) > 3 * m_BucketCount)
        Grow();
    const size_t index = Find(key, true);
    if (m_Buckets[index].first == DeletedMarker())
        --m_Deleted;
    m_Buckets[index] = key;
    ++m_Size;
    return true;
}

bool Physics2DColliderPairSet::Erase(const Collider2D* a, const Collider2D* b)
{
    if (a == nullptr || b == nullptr || a == b)
        return false;
    const size_t index = Find(MakeKey(a, b), false);
    if (index == SIZE_MAX)
        return false;
    m_Buckets[index] = Key{DeletedMarker(), DeletedMarker()};
    --m_Size;
    ++m_Deleted;
    return true;
}

bool Physics2DColliderPairSet::Contains(const Collider2D* a, const Collider2D* b) const
{
    if (a == nullptr || b == nullptr || a == b)
        return false;
    return Find(MakeKey(a, b), false) != SIZE_MAX;
}
