#pragma once

#include <box2d/b2_fixture.h>
#include <box2d/b2_world_callbacks.h>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Physics2D/Kit/b2Contacts.h"

// The one listener and filter the solver world holds (layer sources only): it turns the solver's
// callbacks into the engine's (b2WorldContactListener, b2WorldContactFilter) and keeps the contacts
// that carry the keep-disabled mark.
class b2SolverCallbacks final : public b2ContactListener, public b2ContactFilter
{
public:
    b2WorldContactFilter* filter = nullptr;     // null: the default pair test
    b2WorldContactListener* listener = nullptr; // null: events are dropped

    bool ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB) override;
    void BeginContact(::b2Contact* contact) override;
    void EndContact(::b2Contact* contact) override;
    void PreSolve(::b2Contact* contact, const b2Manifold* oldManifold) override;
    void PostSolve(::b2Contact* contact, const b2ContactImpulse* impulse) override;

    bool IsKeptDisabled(const ::b2Contact* contact) const;
    void SetKeptDisabled(::b2Contact* contact, bool keep);

private:
    // Few contacts carry the mark at a time; an empty list costs one compare per contact and step.
    dynamic_array<const ::b2Contact*> m_KeptDisabled{MemoryLabel::Physics2D};
};

// The collider record of a solver fixture (its user data).
inline b2Collider* b2ColliderOfFixture(const b2Fixture* fixture)
{
    return reinterpret_cast<b2Collider*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}
