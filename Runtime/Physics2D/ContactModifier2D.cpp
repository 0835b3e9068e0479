/*
 * Keeps a modifier's ignored colliders and contact records, and supplies the default contact hooks
 * that subclasses may override. Both lists are unordered: removal moves the last entry into the
 * gap, so an index held across a removal may name another entry.
 */
#include "Runtime/Physics2D/ContactModifier2D.h"

#include "Runtime/Physics2D/Kit/b2Contacts.h"

// No ClassID of its own in the class list: see Runtime/Objects/ClassIDs.h.
TAVIX_IMPLEMENT_OBJECT(ContactModifier2D, 1100)

void ContactModifier2D::IgnoreCollider(const Collider2D* other, bool ignore)
{
    for (size_t i = 0; i < m_Ignored.size(); ++i)
    {
        if (m_Ignored[i] != other)
            continue;
        if (!ignore)
        {
            m_Ignored[i] = m_Ignored.back();
            m_Ignored.pop_back();
        }
        return;
    }
    // Reached only when the collider is not listed yet, so the list holds no duplicates and one
    // removal is enough.
    if (ignore && other != nullptr)
        m_Ignored.push_back(other);
}

bool ContactModifier2D::IgnoresCollider(const Collider2D* other) const
{
    for (const Collider2D* ignored : m_Ignored)
    {
        if (ignored == other)
            return true;
    }
    return false;
}

bool ContactModifier2D::AcceptsContact(bool, const Collider2D*, const Collider2D* other, const b2Contact*)
{
    return !IgnoresCollider(other);
}

void ContactModifier2D::OnContactBegin(const ContactModifierRecord& record)
{
    // b2SolverCallbacks::EndContact drops this mark, so it has to be set again at each begin.
    if (m_KeepContactsDisabled && record.contact != nullptr)
        b2SetContactKeptDisabled(record.contact, true);
}

void ContactModifier2D::OnContactPreSolve(const ContactModifierRecord&)
{
}

void ContactModifier2D::RemoveRecord(const b2Contact* contact)
{
    for (size_t i = 0; i < m_Records.size(); ++i)
    {
        if (m_Records[i].contact != contact)
            continue;
        m_Records[i] = m_Records.back();
        m_Records.pop_back();
        return;
    }
}
