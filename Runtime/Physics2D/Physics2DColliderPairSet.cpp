/*
 * Forwards each pair operation to the table; the full Collider2D type is needed to convert its
 * pointers to the table's Object pointers.
 */
#include "Runtime/Physics2D/Physics2DColliderPairSet.h"

#include "Runtime/Physics2D/Collider2D.h"

bool Physics2DColliderPairSet::Insert(const Collider2D* a, const Collider2D* b)
{
    // Stays false for a refused or already present pair.
    bool inserted = false;
    m_Table.Insert(a, b, &inserted);
    return inserted;
}

bool Physics2DColliderPairSet::Erase(const Collider2D* a, const Collider2D* b)
{
    return m_Table.Erase(a, b);
}

bool Physics2DColliderPairSet::Contains(const Collider2D* a, const Collider2D* b) const
{
    return m_Table.Contains(a, b);
}
