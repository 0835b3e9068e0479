#pragma once

#include <cstddef>

#include "Runtime/Physics2D/Physics2DColliderPairTable.h"

class Collider2D;

// A set of unordered collider pairs on the pair table (Physics2DColliderPairTable.h). Main thread.
class Physics2DColliderPairSet
{
public:
    // Each refuses a null collider or a pair of one collider with itself.
    bool Insert(const Collider2D* a, const Collider2D* b);
    bool Erase(const Collider2D* a, const Collider2D* b);
    bool Contains(const Collider2D* a, const Collider2D* b) const;
    size_t GetSize() const { return m_Table.GetSize(); }
    size_t GetBucketCount() const { return m_Table.GetBucketCount(); }

private:
    struct NoValue
    {
    };
    mutable Physics2DColliderPairTable<NoValue> m_Table;
};
