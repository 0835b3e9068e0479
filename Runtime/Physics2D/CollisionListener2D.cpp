/*
 * Follows touching collider pairs across library contacts and turns them into Enter, Stay and Exit
 * messages. The contact callbacks only change the records in m_Pairs: OnTouchBegin starts or
 * counts up a pair, BeforeSolve refreshes its contact data and OnTouchEnd counts down and sets how
 * it ends. DispatchCollisionMessages then copies what is to be reported into m_Pending, moves each
 * pair to its next state or erases it, and delivers the copies one by one. Because handlers can
 * remove colliders and bodies meanwhile, SetCollisionPairStates and ForgetBody update both the
 * pairs and the queue.
 */
#include "Runtime/Physics2D/CollisionListener2D.h"

#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/ContactModifier2D.h"
#include "Runtime/Physics2D/Kit/b2RigidBody.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsBody2D.h"

namespace
{
Collider2D* OwnerOf(const b2Contact* contact, int side)
{
    return Collider2D::FromLibrary(b2GetContactCollider(contact, side));
}

PhysicsBody2D* BodyComponentOf(const b2Contact* contact, int side)
{
    const b2RigidBody* body = b2GetContactBody(contact, side);
    return body != nullptr ? static_cast<PhysicsBody2D*>(body->GetOwner()) : nullptr;
}

// Both sides' modifiers hear of the contact (side A first).
template <class Notify>
void NotifyModifiers(b2Contact* contact, Collider2D* const (&owners)[2], Notify&& notify)
{
    // Each modifier gets the contact from its own side: for side 1, "own" is the contact's second
    // collider and "other" its first. firstSide keeps the contact's real order.
    for (int side = 0; side < 2; ++side)
    {
        Collider2D* own = owners[side];
        if (own == nullptr || !own->IsUsedByModifier() || own->GetModifier() == nullptr)
            continue;
        ContactModifierRecord record;
        record.ownBody = b2GetContactBody(contact, side);
        record.ownCollider = own;
        record.ownLibraryCollider = b2GetContactCollider(contact, side);
        record.ownChild = b2GetContactChild(contact, side);
        record.otherBody = b2GetContactBody(contact, 1 - side);
        record.otherCollider = owners[1 - side];
        record.otherLibraryCollider = b2GetContactCollider(contact, 1 - side);
        record.otherChild = b2GetContactChild(contact, 1 - side);
        record.contact = contact;
        record.firstSide = side == 0;
        notify(*own->GetModifier(), record);
    }
}

// A collider that takes part in reporting: on an active game object and enabled.
bool IsReporting(const Collider2D* collider)
{
    // A null collider does not report either, so a pair with an ownerless side ends silently in
    // OnTouchEnd.
    const GameObject* gameObject = collider != nullptr ? collider->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && gameObject->IsActiveInHierarchy() && collider->GetEnabled();
}

// linear + angular x (point - centre of mass) of the component's body, or of the ground body.
b2Vector VelocityAt(const PhysicsBody2D* component, b2Vector point)
{
    const b2RigidBody* body = component != nullptr ? component->GetBody() : GetPhysics2DGroundBody();
    return body != nullptr ? body->GetVelocityAtPoint(point) : b2Vector();
}

Vector2f ToVector2(b2Vector v)
{
    return Vector2f(v.x, v.y);
}
} // namespace

Collision2D* CollisionListener2D::FindPair(const Collider2D* a, const Collider2D* b)
{
    return m_Pairs.Find(a, b);
}

void CollisionListener2D::OnTouchBegin(b2Contact* contact)
{
    // The modifiers are told before the pair is looked up, so they hear of every library contact,
    // also of those that only raise touchCount.
    Collider2D* const owners[2] = {OwnerOf(contact, 0), OwnerOf(contact, 1)};
    NotifyModifiers(contact, owners, [](ContactModifier2D& modifier, const ContactModifierRecord& record) {
        // The record is stored whenever the modifier accepts the contact, even while it is
        // disabled; only the callback depends on it being enabled. OnTouchEnd removes the record
        // again.
        if (modifier.AcceptsContact(record.firstSide, record.ownCollider, record.otherCollider, record.contact))
            modifier.GetRecords().push_back(record);
        if (modifier.GetEnabled())
            modifier.OnContactBegin(record);
    });

    Collider2D* colliderA = owners[0];
    Collider2D* colliderB = owners[1];
    bool inserted = false;
    Collision2D* pair = m_Pairs.Insert(colliderA, colliderB, &inserted);
    if (pair == nullptr)
        return;
    bool reported = false;
    int32_t state = kPairBegan;
    if (!inserted)
    {
        pair->enabled = b2IsContactEnabled(contact);
        // A further library contact between two colliders that already touch. It is only counted,
        // so two colliders get one Enter however many library contacts they share.
        if (pair->state == kPairBegan || pair->state == kPairTouching)
        {
            ++pair->touchCount;
            return;
        }
        // The collider was rebuilt and touches the same partner again before the pair was
        // dispatched. The pair goes on as touching, so the rebuild shows neither an Exit nor a
        // second Enter. reported is saved here because the record is reset below.
        if (pair->state == kPairColliderGone)
        {
            state = kPairTouching;
            reported = pair->reported;
        }
    }
    Collision2D& record = *pair;
    // Resets everything, including contact points from an earlier touch; contactPointCount stays 0
    // until a pre-solve fills it. The colliders are written again because this contact may list
    // them in the other order, and it now decides which is A and which is B.
    record = Collision2D();
    record.rigidbodyA = BodyComponentOf(contact, 0);
    record.rigidbodyB = BodyComponentOf(contact, 1);
    record.colliderA = colliderA;
    record.colliderB = colliderB;
    record.touchCount = 1;
    record.isTrigger = b2GetContactCollider(contact, 0)->IsSensor() || b2GetContactCollider(contact, 1)->IsSensor();
    record.state = state;
    record.reported = reported;
    record.enabled = b2IsContactEnabled(contact);
}

void CollisionListener2D::OnTouchEnd(b2Contact* contact)
{
    for (int side = 0; side < 2; ++side)
    {
        const Collider2D* own = OwnerOf(contact, side);
        // Does not ask IsUsedByModifier: the flag may have been switched off since the touch
        // began, and the record for this contact must still go.
        if (own != nullptr && own->GetModifier() != nullptr)
            own->GetModifier()->RemoveRecord(contact);
    }
    // Undoes a disabling made during this touch. With the kept flag left on, BeforeSolve would
    // switch the contact off again if it touched later.
    b2SetContactKeptDisabled(contact, false);
    b2SetContactEnabled(contact, true);

    Collider2D* colliderA = OwnerOf(contact, 0);
    Collider2D* colliderB = OwnerOf(contact, 1);
    Collision2D* pair = m_Pairs.Find(colliderA, colliderB);
    // With two library contacts between the colliders, the first end takes touchCount from 2 to 1
    // and the pair goes on; the second takes it to 0 and ends it.
    if (pair == nullptr || --pair->touchCount > 0)
        return;
    if (IsReporting(colliderA) && IsReporting(colliderB))
    {
        // If the Enter has gone out, only the Exit is due. Otherwise the touch began and ended
        // between two dispatches and both are sent. A pair marked for silent removal or as
        // kPairColliderGone keeps its mark.
        if (pair->state != kPairRemoveSilently && pair->state != kPairColliderGone)
            pair->state = pair->reported ? kPairEnded : kPairBeganAndEnded;
    }
    else
    {
        pair->state = kPairRemoveSilently;
    }
}

void CollisionListener2D::BeforeSolve(b2Contact* contact, const b2Manifold* /*previous*/)
{
    Collider2D* const owners[2] = {OwnerOf(contact, 0), OwnerOf(contact, 1)};
    // The flag is applied again at each pre-solve, and the modifiers are not asked about a contact
    // that stays off.
    if ((b2GetContactFlags(contact) & kKeepDisabled) != 0)
    {
        b2SetContactEnabled(contact, false);
    }
    else
    {
        NotifyModifiers(contact, owners, [](ContactModifier2D& modifier, const ContactModifierRecord& record) {
            if (modifier.GetEnabled())
                modifier.OnContactPreSolve(record);
        });
    }

    Collision2D* pair = m_Pairs.Find(owners[0], owners[1]);
    if (pair == nullptr)
        return;
    pair->enabled = b2IsContactEnabled(contact);
    if (pair->state != kPairBegan && pair->state != kPairTouching && pair->state != kPairColliderGone)
        return;
    b2WorldContactPoints world;
    pair->contactPointCount = b2GetContactWorldPoints(contact, world);
    // Without points the normal, positions and velocity of the last pre-solve stay, and points[0],
    // needed for the velocities below, would have no meaning.
    if (pair->contactPointCount == 0)
        return;
    // Another library contact of the pair may list the colliders the other way round; the record keeps
    // its own A and B.
    const bool sameOrder = pair->colliderA == owners[0];
    // If the record has A and B but this contact lists B first, a contact normal of (1, 0) runs
    // from B to A and is stored as (-1, 0). Every record's normal thus runs from its A to its B.
    pair->normal = sameOrder ? ToVector2(world.normal) : -ToVector2(world.normal);
    for (int i = 0; i < pair->contactPointCount; ++i)
    {
        pair->points[i] = ToVector2(world.points[i]);
        pair->separations[i] = world.separations[i];
    }
    // Uses the record's bodies, not the contact's, so no sign change is needed. With A at rest and
    // B moving at (-3, 0), the result is (-3, 0). A side without a body component takes the ground
    // body's velocity.
    const b2Vector velocityA = VelocityAt(pair->rigidbodyA, world.points[0]);
    const b2Vector velocityB = VelocityAt(pair->rigidbodyB, world.points[0]);
    pair->relativeVelocity = ToVector2(velocityB - velocityA);
}

void CollisionListener2D::SetCollisionPairStates(const Collider2D* collider, int32_t state)
{
    for (size_t i = 0; i < m_Pairs.GetBucketCount(); ++i)
    {
        if (!m_Pairs.IsLive(i))
            continue;
        Collision2D& pair = m_Pairs.GetValue(i);
        // A pair already marked for silent removal stays so; a later request for an Exit does not
        // revive it.
        if (pair.state != kPairRemoveSilently && (pair.colliderA == collider || pair.colliderB == collider))
            pair.state = state;
    }
    for (Collision2D& queued : m_Pending)
    {
        // Queued copies are voided whatever state was asked for, because a delivery may be under
        // way. Deliver reads this between its sends when m_ChangeStopsCallbacks is on.
        if (queued.colliderA == collider || queued.colliderB == collider)
            queued.state = kPairRemoveSilently;
    }
}

void CollisionListener2D::ForgetBody(const PhysicsBody2D* body)
{
    if (body == nullptr)
        return;
    // The pairs live on without the body: VelocityAt then falls back to the ground body, and
    // Deliver skips the null receiver.
    for (size_t i = 0; i < m_Pairs.GetBucketCount(); ++i)
    {
        if (!m_Pairs.IsLive(i))
            continue;
        Collision2D& pair = m_Pairs.GetValue(i);
        if (pair.rigidbodyA == body)
            pair.rigidbodyA = nullptr;
        if (pair.rigidbodyB == body)
            pair.rigidbodyB = nullptr;
    }
    for (Collision2D& queued : m_Pending)
    {
        if (queued.rigidbodyA == body)
            queued.rigidbodyA = nullptr;
        if (queued.rigidbodyB == body)
            queued.rigidbodyB = nullptr;
    }
}

void CollisionListener2D::DispatchCollisionMessages(const Physics2DSettings* settings)
{
    m_Pending.clear_dealloc();
    // Enter and Stay for every pair at most, plus an Enter for each that began and ended.
    m_Pending.reserve(m_Pairs.GetSize() + m_Pairs.GetSize() / 4);
    for (size_t i = 0; i < m_Pairs.GetBucketCount(); ++i)
    {
        if (!m_Pairs.IsLive(i))
            continue;
        Collision2D& pair = m_Pairs.GetValue(i);
        switch (pair.state)
        {
        case kPairBegan:
        case kPairTouching:
        {
            // Set at the first dispatch that sees the pair, so a later OnTouchEnd knows that only
            // an Exit is due.
            pair.reported = true;
            bool queue = pair.state == kPairBegan;
            if (!queue)
            {
                // A body component without a library body counts as awake.
                for (int side = 0; side < 2 && !queue; ++side)
                {
                    const PhysicsBody2D* body = side == 0 ? pair.rigidbodyA : pair.rigidbodyB;
                    // A Stay needs at least one awake body component. Two sleeping bodies, or a
                    // sleeping one against a collider without a body component, stay quiet; an
                    // Enter is queued regardless.
                    queue = body != nullptr && !body->IsSleeping();
                }
            }
            if (queue)
                m_Pending.push_back(pair);
            // Changed after the copy was queued: the copy keeps kPairBegan and becomes an Enter,
            // while the pair itself counts as touching from the next dispatch on.
            pair.state = kPairTouching;
            break;
        }
        case kPairBeganAndEnded:
            // Two copies go in, Enter before Exit, by falling through to the case below. The
            // copies' states are overwritten because the pair's own value is not one that a queued
            // record may carry.
            m_Pending.push_back(pair);
            m_Pending.back().state = kPairBegan;
            [[fallthrough]];
        case kPairColliderGone:
        case kPairEnded:
            m_Pending.push_back(pair);
            m_Pending.back().state = kPairEnded;
            [[fallthrough]];
        default:
            // The pair is forgotten before any handler runs; the queued copies carry what the
            // messages need. The loop goes on by bucket index and skips buckets that are not live.
            m_Pairs.EraseAt(i);
            break;
        }
    }

    const bool changeStopsCallbacks = settings != nullptr && settings->m_ChangeStopsCallbacks;
    // Handlers cannot queue more (no step runs inside them), so the queue keeps its storage.
    for (size_t i = 0; i < m_Pending.size(); ++i)
        Deliver(i, changeStopsCallbacks);
    m_Pending.clear_dealloc();
}

// The record goes to A's body, A's collider, B's body and B's collider in turn (a collider on its
// body's game object hears it through the body). When a handler voids the record (a collider of it
// went away) and m_ChangeStopsCallbacks is on, the rest get nothing. Nothing a record names is freed by
// then: no object dies at once inside the dispatch, a collider that goes ends its pairs silently first,
// and a body component that loses its body is forgotten (ForgetBody).
void CollisionListener2D::Deliver(size_t index, bool changeStopsCallbacks)
{
    const Collision2D& queued = m_Pending[index];
    const bool trigger = queued.isTrigger;
    // Read once, so that all receivers get the same message even if a handler voids the record
    // between two sends.
    const int32_t stateAtStart = queued.state;
    const EngineMessage* message = nullptr;
    if (trigger)
        message = stateAtStart == kPairBegan ? &EngineMessages::OnTriggerEnter2D
                  : stateAtStart == kPairEnded ? &EngineMessages::OnTriggerExit2D
                                               : &EngineMessages::OnTriggerStay2D;
    else
        message = stateAtStart == kPairBegan ? &EngineMessages::OnCollisionEnter2D
                  : stateAtStart == kPairEnded ? &EngineMessages::OnCollisionExit2D
                                               : &EngineMessages::OnCollisionStay2D;
    if (!message->IsValid())
        return;

    auto goesOn = [&]() {
        const int32_t state = m_Pending[index].state;
        return !changeStopsCallbacks || (state != kPairRemoveSilently && state != kPairColliderGone);
    };
    auto receiverFor = [&](int side) -> Tavix::Component* {
        const Collision2D& p = m_Pending[index];
        PhysicsBody2D* body = side == 0 ? p.rigidbodyA : p.rigidbodyB;
        Collider2D* collider = side == 0 ? p.colliderA : p.colliderB;
        // With body and collider on one game object the collider gets no send of its own, or it
        // would hear the message twice. With the body on a parent object both are told.
        if (body != nullptr && collider != nullptr && body->GetGameObjectPtr() == collider->GetGameObjectPtr())
            return nullptr;
        return collider;
    };
    auto send = [&](Tavix::Component* receiver, int side) {
        if (receiver == nullptr)
            return;
        MessageData data;
        if (trigger)
        {
            // The other side's collider.
            Collider2D* other = side == 0 ? m_Pending[index].colliderB : m_Pending[index].colliderA;
            // Trigger handlers get just the other collider; collision handlers get the queued
            // record itself, whose flipped flag tells the conversion which side is receiving.
            data.SetPointer(other, message->parameterType);
        }
        else
        {
            data.SetPointer(&m_Pending[index], message->parameterType);
        }
        receiver->DispatchMessage(*message, &data);
    };

    // The collider receivers are settled before the first send, since a handler that makes
    // ForgetBody clear a body would change the comparison in receiverFor. The bodies are read from
    // the queue at each send, so a forgotten one is null and skipped.
    Tavix::Component* receiverA = receiverFor(0);
    Tavix::Component* receiverB = receiverFor(1);
    m_Pending[index].flipped = !trigger;
    send(m_Pending[index].rigidbodyA, 0);
    if (!goesOn())
        return;
    send(receiverA, 0);
    if (!goesOn())
        return;
    m_Pending[index].flipped = false;
    send(m_Pending[index].rigidbodyB, 1);
    if (goesOn())
        send(receiverB, 1);
}

void ConvertCollision2DToScripting(const Collision2D& record, ScriptCollision2D& out)
{
    const bool flipped = record.flipped;
    // Deliver sets flipped for A's receivers, so rigidbody and collider name the other
    // participant: B for a receiver on A's side, A for one on B's side.
    out.rigidbody = flipped ? record.rigidbodyB : record.rigidbodyA;
    out.collider = flipped ? record.colliderB : record.colliderA;
    out.otherCollider = flipped ? record.colliderA : record.colliderB;
    out.relativeVelocity = flipped ? -record.relativeVelocity : record.relativeVelocity;
    // The stored normal runs from A to B. A normal of (1, 0) reaches A's receivers as (-1, 0) and
    // B's unchanged, so in both views it points at the receiver.
    const Vector2f normal = flipped ? -record.normal : record.normal;
    out.enabled = record.enabled;
    out.contacts.clear();
    // Clamped to the two entries of the record's arrays. A pair that has had no pre-solve yet has
    // count 0 and gives an empty contact list.
    const int count = record.contactPointCount < 0 ? 0 : (record.contactPointCount > 2 ? 2 : record.contactPointCount);
    for (int i = 0; i < count; ++i)
    {
        ScriptContactPoint2D point;
        point.point = record.points[i];
        point.normal = normal;
        point.collider = out.collider;
        point.otherCollider = out.otherCollider;
        out.contacts.push_back(point);
    }
}
