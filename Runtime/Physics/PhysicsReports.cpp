// The physics manager's contact, trigger and joint-break reports: recorded while the kit delivers them
// inside fetchResults, dispatched as engine messages after the write-back, and the trigger pair tables
// that drive "OnTriggerStay".
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/DelayedDestroy.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/ScriptCallbackGuard.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/ScriptCollision.h"

namespace
{
// Trigger events are compared with these values for equality, while a contact's events are tested
// bit by bit and can combine several.
constexpr int32_t kTouchFound = PhysicsKit::kPairNotifyTouchFound;
constexpr int32_t kTouchPersists = PhysicsKit::kPairNotifyTouchPersists;
constexpr int32_t kTouchLost = PhysicsKit::kPairNotifyTouchLost;
// Notification mask bit 9: a script handles "OnTriggerStay".
constexpr uint32_t kNotifyTriggerStay = 0x200;

// A missing component or game object counts as not handling the message, so callers need no null
// checks of their own.
bool HandlesTriggerStay(const Tavix::Component* component)
{
    const GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr && (gameObject->GetNotificationMask() & kNotifyTriggerStay) != 0;
}

// The component a participant's messages go to: its body, else its collider.
Tavix::Component* Receiver(Rigidbody* body, Collider* collider)
{
    // Returns null when both are null; the collision dispatch relies on that to skip a side. The
    // casts bring both pointers to the common base the conditional needs.
    return body != nullptr ? static_cast<Tavix::Component*>(body) : static_cast<Tavix::Component*>(collider);
}

// The argument's meaning depends on the message: trigger messages pass the opposite collider,
// collision messages the CollisionRecord. The parameter type comes from the message itself.
void SendToGameObject(GameObject* gameObject, const EngineMessage& message, const void* argument)
{
    if (gameObject == nullptr)
        return;
    MessageData data;
    data.SetPointer(argument, message.parameterType);
    gameObject->DispatchMessage(message, &data);
}

// Static and missing actors count as standing still, so a body moving at (3, 0, 0) against a
// static one has a relative velocity of (3, 0, 0).
Vector3f DynamicVelocity(const PhysicsKit::Actor* actor)
{
    if (actor == nullptr || !actor->isRigidDynamic())
        return Vector3f::zero;
    return static_cast<const PhysicsKit::RigidDynamic*>(actor)->getLinearVelocity();
}
} // namespace

Collider* ColliderOfShape(const PhysicsKit::Shape* shape)
{
    return shape != nullptr ? static_cast<Collider*>(shape->userData) : nullptr;
}

// --- Recording (inside fetchResults) ----------------------------------------------------------------

void PhysicsManager::onTrigger(PhysicsKit::TriggerPair* pairs, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const PhysicsKit::TriggerPair& pair = pairs[i];
        // No flags means neither shape was removed, so the colliders can be read from the shapes
        // directly.
        if (pair.flags == 0)
        {
            m_TriggerEvents.push_back({static_cast<int32_t>(pair.status), ColliderOfShape(pair.triggerShape), ColliderOfShape(pair.otherShape)});
            continue;
        }
        // A removed shape's user data can no longer be trusted: the tables say who the pair was.
        const TriggerPairKey key{pair.triggerShape, pair.otherShape};
        // The shape addresses serve purely as a lookup key from here on and are not dereferenced.
        Collider* trigger = nullptr;
        Collider* other = nullptr;
        // Both tables are searched because promotion copies a plain pair into the stay table
        // without taking it out of the plain one. Entries already marked removed are passed over,
        // so a pair forgotten earlier gives no further event.
        if (auto it = m_StayPairs.find(key); it != m_StayPairs.end() && it->second.removed == 0)
        {
            trigger = it->second.trigger;
            other = it->second.other;
            MarkRemoved(m_StayPairs, m_StayRemovals, it);
        }
        if (auto it = m_PlainPairs.find(key); it != m_PlainPairs.end() && it->second.removed == 0)
        {
            trigger = it->second.trigger;
            other = it->second.other;
            MarkRemoved(m_PlainPairs, m_PlainRemovals, it);
        }
        // A pair with no live entry in either table is dropped, as nothing tells which colliders
        // it had.
        if (trigger != nullptr && other != nullptr)
            m_TriggerEvents.push_back({static_cast<int32_t>(pair.status), trigger, other});
    }
}

void PhysicsManager::onContact(const PhysicsKit::ContactPairHeader& header, const PhysicsKit::ContactPair* pairs, uint32_t count)
{
    // The actors' user data is read for each pair below, so one removed actor rules out the whole
    // batch.
    if ((header.flags & (PhysicsKit::kContactHeaderRemovedActor0 | PhysicsKit::kContactHeaderRemovedActor1)) != 0)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const PhysicsKit::ContactPair& pair = pairs[i];
        // A removed shape rules out its own pair only; the others in the batch are still recorded.
        if ((pair.flags & (PhysicsKit::kContactPairRemovedShape0 | PhysicsKit::kContactPairRemovedShape1)) != 0)
            continue;
        // The record is owned by m_CollisionRecords and lives until DispatchReports deletes it.
        // All it needs is copied now, since the kit's pair data belongs to this callback.
        CollisionRecord* record = TAVIX_NEW(CollisionRecord, MemoryLabel::Physics);
        record->contacts = dynamic_array<ContactPointRecord>(MemoryLabel::Physics);
        record->events = pair.events;
        record->body1 = header.actors[0] != nullptr ? static_cast<Rigidbody*>(header.actors[0]->userData) : nullptr;
        record->body2 = header.actors[1] != nullptr ? static_cast<Rigidbody*>(header.actors[1]->userData) : nullptr;
        record->collider1 = ColliderOfShape(pair.shapes[0]);
        record->collider2 = ColliderOfShape(pair.shapes[1]);
        if (pair.contactCount > 0)
        {
            dynamic_array<PhysicsKit::ContactPairPoint> points(MemoryLabel::TempAlloc);
            points.resize_uninitialized(pair.contactCount);
            // The array is uninitialized and the kit may write fewer points than announced, so
            // only the returned count is read below.
            const uint32_t extracted = pair.extractContacts(points.data(), pair.contactCount);
            record->contacts.reserve(extracted);
            for (uint32_t p = 0; p < extracted; ++p)
            {
                ContactPointRecord point;
                point.collider1 = record->collider1;
                point.collider2 = record->collider2;
                point.point = points[p].position;
                point.normal = points[p].normal;
                point.separation = points[p].separation;
                record->contacts.push_back(point);
                // The record carries the sum over its points: impulses of (0, 2, 0) and (0, 3, 0)
                // add (0, 5, 0). Without the flag the points' impulses are not used.
                if ((pair.flags & PhysicsKit::kContactPairHasImpulses) != 0)
                    record->impulse = record->impulse + points[p].impulse;
            }
        }
        // First participant minus second: velocities of 3 and -2 along an axis give 5. The sign
        // therefore follows the order of the actors in the header, as body1 and body2 do.
        record->relativeVelocity = DynamicVelocity(header.actors[0]) - DynamicVelocity(header.actors[1]);
        m_CollisionRecords.push_back(record);
    }
}

void PhysicsManager::onConstraintBreak(PhysicsKit::ConstraintInfo* constraints, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const PhysicsKit::Joint* joint = constraints[i].externalReference;
        if (joint == nullptr)
            continue;
        // The joint's user data holds an instance ID stored in the pointer, not an address. A
        // joint component that is already gone thus resolves to null and is not recorded.
        const int32_t instanceID = static_cast<int32_t>(reinterpret_cast<intptr_t>(joint->userData));
        if (instanceID != 0 && InstanceIDToObject(instanceID) != nullptr)
            m_BrokenJoints.push_back({instanceID, joint});
    }
}

// --- Dispatch ---------------------------------------------------------------------------------------

void PhysicsManager::MarkRemoved(TriggerPairMap& map, dynamic_array<TriggerPairKey>& removals, TriggerPairMap::iterator it)
{
    (void)map;
    // Already marked entries are left alone, so a key is queued once per removal even when several
    // paths report the same pair.
    if (it->second.removed != 0)
        return;
    // Only the flag changes and the entry stays in the map, so this can be called while the map is
    // being iterated. EraseRemovedTriggerPairs does the erasing.
    it->second.removed = 1;
    removals.push_back(it->first);
}

// Trigger events in recorded order; then "OnTriggerStay" for every live stay pair; then collision
// records (enter, exit, stay; participant 1 before 2), all under the no-immediate-destroy guard. Joint
// breaks last, outside it.
void PhysicsManager::DispatchReports()
{
    {
        ScriptCallbackGuardScope guard(kDisallowImmediateDestroy);
        // The size is read again on each pass and the event is copied, so the loop stays valid if
        // a message handler causes the array to grow.
        for (size_t i = 0; i < m_TriggerEvents.size(); ++i)
        {
            const TriggerEvent event = m_TriggerEvents[i];
            // A collider may have lost its shape since the event was recorded; such an event is
            // skipped without a message.
            if (event.trigger == nullptr || event.other == nullptr || event.trigger->GetShape() == nullptr ||
                event.other->GetShape() == nullptr)
                continue;
            // The key is built from the shapes the colliders have now, which is also what the stay
            // loop compares against.
            const TriggerPairKey key{event.trigger->GetShape(), event.other->GetShape()};
            if (event.status == kTouchLost)
            {
                // Marked before the exit message is sent, so the stay loop below no longer reports
                // this pair. The exit goes out even when neither table knows the pair.
                if (auto it = m_StayPairs.find(key); it != m_StayPairs.end())
                    MarkRemoved(m_StayPairs, m_StayRemovals, it);
                if (auto it = m_PlainPairs.find(key); it != m_PlainPairs.end())
                    MarkRemoved(m_PlainPairs, m_PlainRemovals, it);
                SendTriggerMessage(*event.trigger, *event.other, EngineMessages::OnTriggerExit);
            }
            else if (event.status == kTouchFound)
            {
                Rigidbody* otherBody = event.other->GetAttachedRigidbody();
                Rigidbody* triggerBody = event.trigger->GetAttachedRigidbody();
                // The colliders' own objects and those of their bodies are all asked, since each
                // may receive the message. The assignment below also revives a removed entry:
                // after lost then found in one batch, the flag is 0 again although the key is
                // still queued, and the erase pass then spares it.
                const bool stay = HandlesTriggerStay(event.trigger) || HandlesTriggerStay(event.other) ||
                                  HandlesTriggerStay(Receiver(otherBody, event.other)) || HandlesTriggerStay(Receiver(triggerBody, event.trigger));
                (stay ? m_StayPairs : m_PlainPairs)[key] = TriggerPairEntry{0, event.trigger, event.other};
                // A pair filed as a stay pair here also gets its first "OnTriggerStay" from the
                // loop below, in this same dispatch, if it is still live by then.
                SendTriggerMessage(*event.trigger, *event.other, EngineMessages::OnTriggerEnter);
            }
        }
        m_TriggerEvents.clear();

        for (auto& [key, entry] : m_StayPairs)
        {
            // Checked as the loop reaches each entry, so a pair that an earlier handler caused to
            // be forgotten gets no stay message.
            if (entry.removed != 0)
                continue;
            const PhysicsKit::Shape* triggerShape = entry.trigger->GetShape();
            const PhysicsKit::Shape* otherShape = entry.other->GetShape();
            // The current shapes must still be those of the key. A collider whose shape was
            // replaced has a stale entry here, which is retired without an exit message.
            if (triggerShape != nullptr && otherShape != nullptr && triggerShape == key.trigger && otherShape == key.other)
                SendTriggerMessage(*entry.trigger, *entry.other, EngineMessages::OnTriggerStay);
            else if (entry.removed == 0)
            {
                entry.removed = 1;
                m_StayRemovals.push_back(key);
            }
        }

        for (size_t i = 0; i < m_CollisionRecords.size(); ++i)
        {
            CollisionRecord& record = *m_CollisionRecords[i];
            // One record can yield several messages: with both the found and the lost bit set,
            // both participants get enter before either gets exit.
            const EngineMessage* messages[3] = {(record.events & kTouchFound) != 0 ? &EngineMessages::OnCollisionEnter : nullptr,
                                                (record.events & kTouchLost) != 0 ? &EngineMessages::OnCollisionExit : nullptr,
                                                (record.events & kTouchPersists) != 0 ? &EngineMessages::OnCollisionStay : nullptr};
            for (const EngineMessage* message : messages)
            {
                if (message == nullptr)
                    continue;
                // Both participants receive the same record, and side tells which of them is being
                // addressed. It must be set before each send and is overwritten by the next.
                record.side = 0;
                if (Tavix::Component* first = Receiver(record.body1, record.collider1))
                    SendToGameObject(first->GetGameObjectPtr(), *message, &record);
                record.side = 1;
                if (Tavix::Component* second = Receiver(record.body2, record.collider2))
                    SendToGameObject(second->GetGameObjectPtr(), *message, &record);
            }
        }
        // Deleted only after the last message, since the messages carry pointers to these records.
        // A handler must not keep that pointer.
        for (CollisionRecord* record : m_CollisionRecords)
            TAVIX_DELETE(record, MemoryLabel::Physics);
        m_CollisionRecords.clear();
    }

    if (m_BrokenJoints.empty())
        return;
    // All forces are read before the first message goes out, because a handler may destroy joints
    // whose kit pointers are still listed here.
    dynamic_array<float> forces(MemoryLabel::TempAlloc);
    forces.resize_initialized(m_BrokenJoints.size(), 0.0f);
    for (size_t i = 0; i < m_BrokenJoints.size(); ++i)
    {
        auto* joint = DynamicObjectCast<Tavix::Component>(InstanceIDToObject(m_BrokenJoints[i].instanceID));
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr && joint->GetGameObjectPtr()->IsActiveInHierarchy())
        {
            Vector3f linear, angular;
            GetJointForces(m_BrokenJoints[i].joint, linear, angular);
            // Only the linear part is reported: a force of (3, 4, 0) gives 5. Joints that fail the
            // test above keep 0.
            forces[i] = Magnitude(linear);
        }
    }
    // Working on a copy with the member already cleared keeps breaks recorded during the handlers
    // for the next dispatch. The copy has the same order as forces, so one index serves both.
    dynamic_array<BrokenJoint> broken(m_BrokenJoints);
    m_BrokenJoints.clear();
    for (size_t i = 0; i < broken.size(); ++i)
    {
        auto* joint = DynamicObjectCast<Tavix::Component>(InstanceIDToObject(broken[i].instanceID));
        if (joint == nullptr || joint->GetGameObjectPtr() == nullptr)
            continue;
        // A joint on an inactive object gets no message but is still destroyed below.
        if (joint->GetGameObjectPtr()->IsActiveInHierarchy())
        {
            // The guard covers the message alone; its scope closes before the destroy call, which
            // must run without it.
            ScriptCallbackGuardScope guard(kDisallowImmediateDestroy);
            MessageData data;
            data.SetFloat(forces[i], EngineMessages::OnJointBreak.parameterType);
            joint->GetGameObjectPtr()->DispatchMessage(EngineMessages::OnJointBreak, &data);
        }
        // The handler may have destroyed the joint, so the earlier pointer is stale and the ID is
        // resolved again.
        joint = DynamicObjectCast<Tavix::Component>(InstanceIDToObject(broken[i].instanceID));
        // The engine's checked destroy, outside the no-immediate-destroy guard.
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr)
            DestroyObjectForDelayedCall(joint);
    }
}

// 1. The trigger's game object; 2. the other's body's (or the other's); 3. the other's own when its body
// sits elsewhere and it is a trigger itself; 4. the trigger's body's when it sits elsewhere.
void PhysicsManager::SendTriggerMessage(Collider& trigger, Collider& other, const EngineMessage& message)
{
    // Both bodies are read before the first message, so a handler that changes an attachment does
    // not alter which bodies this round uses.
    Rigidbody* triggerBody = trigger.GetAttachedRigidbody();
    Rigidbody* otherBody = other.GetAttachedRigidbody();
    SendToGameObject(trigger.GetGameObjectPtr(), message, &other);
    // Receiver cannot return null here, because the collider is passed as a valid reference.
    SendToGameObject(Receiver(otherBody, &other)->GetGameObjectPtr(), message, &trigger);
    // Example: a trigger collider on a child of the body's object. The body's object was told by
    // the previous send, the child is told here. With both on one object the comparison prevents a
    // second message.
    if (otherBody != nullptr && otherBody->GetGameObjectPtr() != other.GetGameObjectPtr() && other.GetIsTrigger())
        SendToGameObject(other.GetGameObjectPtr(), message, &trigger);
    // Skipped when the body sits on the trigger's own object, which the first send has already
    // reached.
    if (triggerBody != nullptr && triggerBody->GetGameObjectPtr() != trigger.GetGameObjectPtr())
        SendToGameObject(triggerBody->GetGameObjectPtr(), message, &other);
}

// Erases for real what MarkRemoved only flagged. It invalidates iterators to the erased entries,
// so it must not run while either table is being walked.
void PhysicsManager::EraseRemovedTriggerPairs()
{
    const auto erase = [](TriggerPairMap& map, dynamic_array<TriggerPairKey>& removals) {
        for (const TriggerPairKey& key : removals)
        {
            // The flag is tested again because a queued pair may have become live since. A key
            // queued twice is harmless: the second lookup finds nothing.
            if (auto it = map.find(key); it != map.end() && it->second.removed != 0)
                map.erase(it);
        }
        removals.clear();
    };
    erase(m_StayPairs, m_StayRemovals);
    erase(m_PlainPairs, m_PlainRemovals);
}

// Empties both tables and their queues together, without exit messages. Trigger events already
// recorded are left in place.
void PhysicsManager::ClearTriggerPairs()
{
    m_StayPairs.clear();
    m_PlainPairs.clear();
    m_StayRemovals.clear();
    m_PlainRemovals.clear();
}

// --- Forgetting and promoting -----------------------------------------------------------------------

template <class Matches>
void PhysicsManager::ForgetPairsWhere(Matches&& matches)
{
    // Entries are only marked, which keeps the iteration valid, and no exit message is sent. The
    // removed test comes first because the predicates may follow the entry's collider pointers,
    // which are no longer to be relied on once a pair is marked.
    for (auto it = m_StayPairs.begin(); it != m_StayPairs.end(); ++it)
    {
        if (it->second.removed == 0 && matches(it->second))
            MarkRemoved(m_StayPairs, m_StayRemovals, it);
    }
    for (auto it = m_PlainPairs.begin(); it != m_PlainPairs.end(); ++it)
    {
        if (it->second.removed == 0 && matches(it->second))
            MarkRemoved(m_PlainPairs, m_PlainRemovals, it);
    }
}

template <class Matches>
void PhysicsManager::PromotePairsWhere(Matches&& matches)
{
    // The plain entry stays where it is, so a promoted pair is in both tables; this is why losing
    // a pair marks both. Inserting into the stay table does not disturb this loop over the plain
    // one.
    for (auto& [key, entry] : m_PlainPairs)
    {
        if (entry.removed != 0 || !matches(entry))
            continue;
        // Keyed by the current shapes, so the stay loop's comparison will match. A pair with a
        // missing shape is not promoted.
        const TriggerPairKey current{entry.trigger->GetShape(), entry.other->GetShape()};
        if (current.trigger != nullptr && current.other != nullptr)
            m_StayPairs[current] = TriggerPairEntry{0, entry.trigger, entry.other};
    }
}

// Matches the collider on either side of a pair, as trigger or as the other. Afterwards the pair
// gets no more "OnTriggerStay".
void PhysicsManager::ForgetColliderPairs(const Collider& collider)
{
    ForgetPairsWhere([&](const TriggerPairEntry& entry) { return entry.trigger == &collider || entry.other == &collider; });
}

// Pairs are matched through the colliders' attached body, so this must run while they still report
// that body. A body with several colliders has the pairs of all of them forgotten.
void PhysicsManager::ForgetBodyPairs(const Rigidbody& body)
{
    ForgetPairsWhere([&](const TriggerPairEntry& entry) {
        return entry.trigger->GetAttachedRigidbody() == &body || entry.other->GetAttachedRigidbody() == &body;
    });
}

// Does not check that a script handles "OnTriggerStay"; that decision is left to the caller. The
// effect starts with the next pass of the stay loop.
void PhysicsManager::PromoteColliderPairsToStay(const Collider& collider)
{
    PromotePairsWhere([&](const TriggerPairEntry& entry) { return entry.trigger == &collider || entry.other == &collider; });
}

// As with forgetting, the colliders must already report this body, otherwise their pairs are not
// found and stay plain.
void PhysicsManager::PromoteBodyPairsToStay(const Rigidbody& body)
{
    PromotePairsWhere([&](const TriggerPairEntry& entry) {
        return entry.trigger->GetAttachedRigidbody() == &body || entry.other->GetAttachedRigidbody() == &body;
    });
}
