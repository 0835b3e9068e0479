#pragma once

#include "Runtime/Physics2D/Kit/b2Contacts.h"

class Collider2D;

// The engine's filter of the 2D world's pairs: enabled colliders only; two non-dynamic bodies only
// when one is kinematic with kinematic contacts on, or a sensor is involved; the masks of the
// colliders' contact modifiers (when one uses its mask) or else the settings' layer matrix; and never
// a pair the manager ignores. A library collider made without a component counts as an enabled one on
// layer 0. Main thread: called inside the world step and when pairs are re-filtered.
class ContactFilter2D final : public b2WorldContactFilter
{
public:
    bool AcceptPair(b2Collider* colliderA, b2Collider* colliderB) override;
};

// Both colliders enabled and, for each one that uses a modifier, the modifier does not ignore the other,
// its mask holds the other's layer and the other's body is dynamic.
bool PassesContactModifierMasks(const Collider2D* a, const Collider2D* b);
