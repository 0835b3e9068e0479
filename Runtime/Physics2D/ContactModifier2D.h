#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/Behaviour.h"

class Collider2D;
class b2Collider;
class b2Contact;
class b2RigidBody;

// One side of a library contact, handed to the contact modifier of that side's collider.
struct ContactModifierRecord
{
    b2RigidBody* ownBody = nullptr;
    Collider2D* ownCollider = nullptr;
    b2Collider* ownLibraryCollider = nullptr;
    int32_t ownChild = 0;
    b2RigidBody* otherBody = nullptr;
    Collider2D* otherCollider = nullptr;
    b2Collider* otherLibraryCollider = nullptr;
    int32_t otherChild = 0;
    b2Contact* contact = nullptr;
    bool firstSide = false; // the contact's first collider is the own one
};

// A component that looks at the contacts of the colliders of its game object that use it
// (Collider2D::SetUsedByModifier): it may narrow whom they collide with (useMask with a layer mask, and
// colliders it ignores), keeps the records of the contacts it accepted, and hears each contact's begin
// and pre-solve. With keepContactsDisabled its accepted contacts stay disabled until they end: the
// colliders touch (and report) without pushing each other. Main thread.
class ContactModifier2D : public Behaviour
{
    TAVIX_DECLARE_OBJECT(ContactModifier2D, Behaviour)

public:
    ContactModifier2D(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    bool GetUseMask() const { return m_UseMask; }
    uint32_t GetMask() const { return m_Mask; }
    void SetUseMask(bool useMask) { m_UseMask = useMask; }
    void SetMask(uint32_t mask) { m_Mask = mask; }
    void SetKeepContactsDisabled(bool keep) { m_KeepContactsDisabled = keep; }
    // Pairs with this collider are refused while useMask is on.
    void IgnoreCollider(const Collider2D* other, bool ignore);
    bool IgnoresCollider(const Collider2D* other) const;

    // Whether the contact's record joins the list: every contact whose other collider is not ignored.
    virtual bool AcceptsContact(bool firstSide, const Collider2D* collider, const Collider2D* other, const b2Contact* contact);
    virtual void OnContactBegin(const ContactModifierRecord& record);
    virtual void OnContactPreSolve(const ContactModifierRecord& record);

    dynamic_array<ContactModifierRecord>& GetRecords() { return m_Records; }
    // Removes the record of the contact (the last one moves into its place).
    void RemoveRecord(const b2Contact* contact);

private:
    bool m_UseMask = false;
    uint32_t m_Mask = ~0u;
    bool m_KeepContactsDisabled = false;
    dynamic_array<const Collider2D*> m_Ignored{MemoryLabel::Physics2D};
    dynamic_array<ContactModifierRecord> m_Records{MemoryLabel::Physics2D};
};
