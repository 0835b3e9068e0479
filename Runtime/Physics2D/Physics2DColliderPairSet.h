#pragma once

#include <cstddef>
#include <cstdint>

class Collider2D;

// A set of unordered collider pairs, keyed by the two colliders ordered by instance id (smaller first).
// Open addressing with a power-of-two bucket count from 32, triangular probing, an empty key of two
// nulls and a deleted key of two all-ones pointers; buckets under the label STL. Main thread.
class Physics2DColliderPairSet
{
public:
    static constexpr size_t kInitialBucketCount = 32;

    Physics2DColliderPairSet();
    ~Physics2DColliderPairSet();
    Physics2DColliderPairSet(const Physics2DColliderPairSet&) = delete;
    Physics2DColliderPairSet& operator=(const Physics2DColliderPairSet&) = delete;

    // Both refuse a null collider or a pair of one collider with itself.
    bool Insert(const Collider2D* a, const Collider2D* b);
    bool Erase(const Collider2D* a, const Collider2D* b);
    bool Contains(const Collider2D* a, const Collider2D* b) const;
    size_t GetSize() const { return m_Size; }
    size_t GetBucketCount() const { return m_BucketCount; }

private:
    struct Key
    {
        const Collider2D* first;
        const Collider2D* second;
    };

    static Key MakeKey(const Collider2D* a, const Collider2D* b);
    static size_t Hash(const Key& key);
    // The bucket holding key, or (with forInsert) the first free one on its probe path; SIZE_MAX when
    // neither exists.
    size_t Find(const Key& key, bool forInsert) const;
    void Grow();

    Key* m_Buckets = nullptr;
    size_t m_BucketCount = 0;
    size_t m_Size = 0;
    size_t m_Deleted = 0;
};
