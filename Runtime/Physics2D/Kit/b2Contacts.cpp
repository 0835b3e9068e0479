/*
 * Translates between Box2D's contact types and the engine's own, and passes the solver's callbacks
 * on to the engine's filter and listener. The reading functions find a contact's engine colliders
 * through its fixtures and copy manifolds and world points into engine structs. b2SolverCallbacks
 * also holds the list of contacts to be kept disabled; the free functions reach it through the
 * world of the contact's first collider, and the end of a touch clears the contact's entry.
 */
#include "Runtime/Physics2D/Kit/b2Contacts.h"

#include <box2d/b2_body.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_contact.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_shape.h>

#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"
#include "Runtime/Physics2D/Kit/b2RigidBody.h"
#include "Runtime/Physics2D/Kit/b2SolverCallbacks.h"

namespace
{
b2Transform ToSolverPose(const b2Pose& pose)
{
    b2Transform transform;
    transform.p.Set(pose.position.x, pose.position.y);
    transform.q.s = pose.rotation.sine;
    transform.q.c = pose.rotation.cosine;
    return transform;
}

b2Manifold ToSolverManifold(const b2ContactManifold& manifold)
{
    b2Manifold out;
    // A kind that is neither face is treated as circles.
    out.type = manifold.kind == kFaceOfA ? b2Manifold::e_faceA : (manifold.kind == kFaceOfB ? b2Manifold::e_faceB : b2Manifold::e_circles);
    out.localNormal.Set(manifold.refNormal.x, manifold.refNormal.y);
    out.localPoint.Set(manifold.refPoint.x, manifold.refPoint.y);
    // A Box2D manifold has room for two points, so the count is clamped to that range: -1 becomes
    // 0 and 5 becomes 2. The loop relies on this to stay inside both arrays.
    out.pointCount = manifold.numPoints < 0 ? 0 : (manifold.numPoints > 2 ? 2 : manifold.numPoints);
    for (int i = 0; i < out.pointCount; ++i)
    {
        const b2ManifoldEntry& entry = manifold.points[i];
        out.points[i].localPoint.Set(entry.anchor.x, entry.anchor.y);
        out.points[i].normalImpulse = entry.impulseNormal;
        out.points[i].tangentImpulse = entry.impulseTangent;
        out.points[i].id.cf.indexA = entry.key.indexOnA;
        out.points[i].id.cf.indexB = entry.key.indexOnB;
        out.points[i].id.cf.typeA = entry.key.typeOnA;
        out.points[i].id.cf.typeB = entry.key.typeOnB;
    }
    return out;
}

// Both fixtures of a contact live in the same world, so the first is enough to find it. If that
// fixture has no engine collider the result is null: the contact then reads as not kept disabled,
// and marking it does nothing.
b2SolverCallbacks* CallbacksOf(const b2Contact* contact)
{
    const b2Collider* collider = b2ColliderOfFixture(contact->GetFixtureA());
    return collider != nullptr ? collider->GetBody()->GetWorld()->GetSolverCallbacks() : nullptr;
}

const b2Fixture* FixtureOf(const b2Contact* contact, int side)
{
    return side == 0 ? contact->GetFixtureA() : contact->GetFixtureB();
}
} // namespace

void ComputeWorldContactPoints(b2WorldContactPoints& out, const b2ContactManifold& manifold, const b2Pose& poseA,
                                 float radiusA, const b2Pose& poseB, float radiusB)
{
    // Without points, out stays as the caller left it. Box2D's Initialize also returns early in
    // that case, so its normal would be unset.
    if (manifold.numPoints <= 0)
        return;
    const b2Manifold solverManifold = ToSolverManifold(manifold);
    b2WorldManifold world;
    // Each world point lies midway between the two surfaces, and a negative separation means
    // overlap. Two circles of radius 1 with centres at x = 0 and x = 1.5 have surfaces at 1 and
    // 0.5, which gives a point at x = 0.75 and a separation of -0.5.
    world.Initialize(&solverManifold, ToSolverPose(poseA), radiusA, ToSolverPose(poseB), radiusB);
    out.normal = b2Vector(world.normal.x, world.normal.y);
    for (int i = 0; i < solverManifold.pointCount; ++i)
    {
        out.points[i] = b2Vector(world.points[i].x, world.points[i].y);
        out.separations[i] = world.separations[i];
    }
}

uint32_t b2GetContactFlags(const b2Contact* contact)
{
    uint32_t flags = 0;
    if (contact->IsTouching())
        flags |= kTouching;
    if (contact->IsEnabled())
        flags |= kEnabled;
    if (b2IsContactKeptDisabled(contact))
        flags |= kKeepDisabled;
    return flags;
}

b2Collider* b2GetContactCollider(const b2Contact* contact, int side)
{
    return b2ColliderOfFixture(FixtureOf(contact, side));
}

b2RigidBody* b2GetContactBody(const b2Contact* contact, int side)
{
    const b2Collider* collider = b2GetContactCollider(contact, side);
    return collider != nullptr ? collider->GetBody() : nullptr;
}

int32_t b2GetContactChild(const b2Contact* contact, int side)
{
    return side == 0 ? contact->GetChildIndexA() : contact->GetChildIndexB();
}

bool b2IsContactTouching(const b2Contact* contact)
{
    return contact->IsTouching();
}

bool b2IsContactEnabled(const b2Contact* contact)
{
    return contact->IsEnabled();
}

// Box2D enables a contact again at its next update, so this lasts for the current step only. The
// kept-disabled mark is stored separately and lasts until the touch ends.
void b2SetContactEnabled(b2Contact* contact, bool enabled)
{
    contact->SetEnabled(enabled);
}

bool b2IsContactKeptDisabled(const b2Contact* contact)
{
    const b2SolverCallbacks* callbacks = CallbacksOf(contact);
    return callbacks != nullptr && callbacks->IsKeptDisabled(contact);
}

void b2SetContactKeptDisabled(b2Contact* contact, bool keep)
{
    if (b2SolverCallbacks* callbacks = CallbacksOf(contact))
        callbacks->SetKeptDisabled(contact, keep);
}

// Reads the manifold it is given, which may be an earlier one such as the previous manifold handed
// to BeforeSolve. The contact supplies only the shape radii, since a Box2D manifold doesn't store
// them.
b2ContactManifold b2ReadManifold(const b2Contact* contact, const b2Manifold* manifold)
{
    b2ContactManifold out;
    out.kind = manifold->type == b2Manifold::e_faceA ? kFaceOfA : (manifold->type == b2Manifold::e_faceB ? kFaceOfB : kPointToPoint);
    out.refNormal = b2Vector(manifold->localNormal.x, manifold->localNormal.y);
    out.refPoint = b2Vector(manifold->localPoint.x, manifold->localPoint.y);
    out.numPoints = manifold->pointCount;
    for (int i = 0; i < manifold->pointCount && i < 2; ++i)
    {
        const b2ManifoldPoint& point = manifold->points[i];
        out.points[i].anchor = b2Vector(point.localPoint.x, point.localPoint.y);
        out.points[i].impulseNormal = point.normalImpulse;
        out.points[i].impulseTangent = point.tangentImpulse;
        // The key names the shape features that made the point, so a point can be matched with the
        // same one in another manifold of this contact.
        out.points[i].key = b2FeatureKey{point.id.cf.indexA, point.id.cf.indexB, point.id.cf.typeA, point.id.cf.typeB};
    }
    out.radiusA = contact->GetFixtureA()->GetShape()->m_radius;
    out.radiusB = contact->GetFixtureB()->GetShape()->m_radius;
    return out;
}

b2ContactManifold b2GetContactManifold(const b2Contact* contact)
{
    return b2ReadManifold(contact, contact->GetManifold());
}

int b2GetContactWorldPoints(const b2Contact* contact, b2WorldContactPoints& out)
{
    const b2Manifold* manifold = contact->GetManifold();
    // A return of 0 leaves out untouched, so callers must check the count before reading the
    // normal.
    if (manifold->pointCount <= 0)
        return 0;
    const b2Fixture* fixtureA = contact->GetFixtureA();
    const b2Fixture* fixtureB = contact->GetFixtureB();
    b2WorldManifold world;
    // The local manifold is placed with the bodies' transforms at the time of the call. After the
    // bodies have moved, the result differs from what the solver worked with.
    world.Initialize(manifold, fixtureA->GetBody()->GetTransform(), fixtureA->GetShape()->m_radius,
                     fixtureB->GetBody()->GetTransform(), fixtureB->GetShape()->m_radius);
    out.normal = b2Vector(world.normal.x, world.normal.y);
    for (int i = 0; i < manifold->pointCount; ++i)
    {
        out.points[i] = b2Vector(world.points[i].x, world.points[i].y);
        out.separations[i] = world.separations[i];
    }
    return manifold->pointCount;
}

b2Contact* b2GetNextContact(b2Contact* contact)
{
    return contact->GetNext();
}

// --- callbacks ---------------------------------------------------------------------------------------

bool b2WorldContactFilter::AcceptPair(b2Collider* colliderA, b2Collider* colliderB)
{
    const b2CollisionFilter& a = colliderA->GetFilter();
    const b2CollisionFilter& b = colliderB->GetFilter();
    // A shared non-zero group decides alone: two colliders in group -3 are refused and two in
    // group 3 accepted, whatever their masks. Otherwise each mask must hold the other's category:
    // category 2 with mask 4 meets category 4 with mask 2.
    if (a.groupIndex == b.groupIndex && a.groupIndex != 0)
        return a.groupIndex > 0;
    return (a.maskBits & b.categoryBits) != 0 && (a.categoryBits & b.maskBits) != 0;
}

namespace
{
bool IsStaticSensor(const b2Collider* collider)
{
    return collider->IsSensor() && collider->GetBody() != nullptr && collider->GetBody()->GetKind() == kStaticBody;
}

// Compares the fixtures in both orders because Box2D may swap them when it makes a contact. Child
// indices are not compared, so a contact of any child of the two fixtures counts.
bool HaveContact(const b2Fixture* fixtureA, const b2Fixture* fixtureB)
{
    for (const b2ContactEdge* edge = fixtureB->GetBody()->GetContactList(); edge != nullptr; edge = edge->next)
    {
        const ::b2Contact* contact = edge->contact;
        if ((contact->GetFixtureA() == fixtureA && contact->GetFixtureB() == fixtureB) ||
            (contact->GetFixtureA() == fixtureB && contact->GetFixtureB() == fixtureA))
            return true;
    }
    return false;
}
} // namespace

bool b2SolverCallbacks::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    b2Collider* a = b2ColliderOfFixture(fixtureA);
    b2Collider* b = b2ColliderOfFixture(fixtureB);
    b2WorldContactFilter standard;
    // With no filter set, the group and mask rule of the base class decides.
    const bool accepted = filter != nullptr ? filter->AcceptPair(a, b) : standard.AcceptPair(a, b);
    // The solver wakes a new pair's bodies only when neither is a sensor; a sensor on a static body
    // wakes them too, or a sleeping body would never enter a trigger that starts to accept it.
    // Accepting a pair is the last question before its contact is made; a pair that has a contact is
    // being filtered again, not made.
    if (accepted && (IsStaticSensor(a) || IsStaticSensor(b)) && !HaveContact(fixtureA, fixtureB))
    {
        a->GetBody()->WakeUp();
        b->GetBody()->WakeUp();
    }
    return accepted;
}

void b2SolverCallbacks::BeginContact(::b2Contact* contact)
{
    if (listener != nullptr)
        listener->OnTouchBegin(contact);
}

// The listener is told first, while the mark can still be read. The mark must go even without a
// listener: entries are matched by address, and a later contact made at the same address would
// otherwise start out marked.
void b2SolverCallbacks::EndContact(::b2Contact* contact)
{
    if (listener != nullptr)
        listener->OnTouchEnd(contact);
    // A mark outlives no touch, whatever the listener did.
    SetKeptDisabled(contact, false);
}

// Box2D calls this for touching contacts without sensors, after the manifold is updated and before
// solving, so a contact disabled here is left out of this step's solve.
void b2SolverCallbacks::PreSolve(::b2Contact* contact, const b2Manifold* oldManifold)
{
    if (listener != nullptr)
        listener->BeforeSolve(contact, oldManifold);
}

void b2SolverCallbacks::PostSolve(::b2Contact* contact, const b2ContactImpulse* impulse)
{
    if (listener == nullptr)
        return;
    // Filled on the stack, so a listener that needs the impulses later has to copy them.
    b2ContactImpulses impulses;
    impulses.count = impulse->count;
    for (int i = 0; i < impulse->count && i < 2; ++i)
    {
        impulses.normalImpulses[i] = impulse->normalImpulses[i];
        impulses.tangentImpulses[i] = impulse->tangentImpulses[i];
    }
    listener->AfterSolve(contact, impulses);
}

bool b2SolverCallbacks::IsKeptDisabled(const ::b2Contact* contact) const
{
    for (const ::b2Contact* kept : m_KeptDisabled)
    {
        if (kept == contact)
            return true;
    }
    return false;
}

// Setting a mark twice keeps one entry, so a single removal clears it; clearing an unmarked
// contact changes nothing. Removal fills the gap with the last entry: dropping the first of three
// leaves the third, then the second.
void b2SolverCallbacks::SetKeptDisabled(::b2Contact* contact, bool keep)
{
    for (size_t i = 0; i < m_KeptDisabled.size(); ++i)
    {
        if (m_KeptDisabled[i] != contact)
            continue;
        if (!keep)
        {
            m_KeptDisabled[i] = m_KeptDisabled.back();
            m_KeptDisabled.pop_back();
        }
        return;
    }
    if (keep)
        m_KeptDisabled.push_back(contact);
}
