/*
 * Records the physics messages sent to probe components in one static list, in delivery order, so
 * tests can check what arrived, where and with which data. RegisterMessageHandlers ties each
 * message to a handler, which adds an entry through Record and fills in what its kind of message
 * carries. The probes share the list and the handlers only add entries, so a test has to empty it
 * before counting.
 */
#include "Tests/Runtime/Physics/PhysicsMessageProbe.h"

#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Physics/CollisionRecords.h"
#include "Runtime/Objects/ObjectDestruction.h"

TAVIX_IMPLEMENT_OBJECT(PhysicsMessageProbe, kPhysicsMessageProbeClassID)

std::vector<PhysicsMessageProbe::Entry> PhysicsMessageProbe::s_Log;

namespace
{
void Record(Tavix::Component* receiver, const char* message, MessageData* data)
{
    // The name is copied as text and outlives the game object; the argument is a bare address, to
    // be compared but not followed once delivery has ended.
    PhysicsMessageProbe::Entry entry;
    entry.receiver = receiver->GetGameObjectPtr() != nullptr ? receiver->GetGameObjectPtr()->GetName() : "";
    entry.message = message;
    entry.argument = data != nullptr ? data->GetPointer<const void>() : nullptr;
    PhysicsMessageProbe::s_Log.push_back(entry);
}

void RecordCollision(Tavix::Component* receiver, const char* message, MessageData* data)
{
    // Record must run first, since the lines below write to the entry it has just added. Unlike
    // Record, this function needs non-null data.
    Record(receiver, message, data);
    const CollisionRecord* record = data->GetPointer<const CollisionRecord>();
    PhysicsMessageProbe::s_Log.back().side = record->side;
    PhysicsMessageProbe::s_Log.back().events = record->events;
    PhysicsMessageProbe::s_Log.back().body1 = record->body1;
    PhysicsMessageProbe::s_Log.back().relativeVelocity = record->relativeVelocity;
    PhysicsMessageProbe::s_Log.back().impulse = record->impulse;
    PhysicsMessageProbe::s_Log.back().contacts = record->contacts.size();
}

template <const EngineMessage& Message>
void TriggerHandler(Tavix::Component* receiver, int, MessageData* data)
{
    // The callback receives no message name, so each message has its own template instance that
    // supplies it.
    Record(receiver, Message.name, data);
}

template <const EngineMessage& Message>
void CollisionHandler(Tavix::Component* receiver, int, MessageData* data)
{
    RecordCollision(receiver, Message.name, data);
    auto* probe = static_cast<PhysicsMessageProbe*>(receiver);
    // Recording comes first, so the entry exists whatever the destruction attempt does. The
    // template argument refers to the message object itself, so comparing addresses identifies it.
    if (&Message == &EngineMessages::OnCollisionEnter && probe->destroyInCollisionEnter != nullptr)
        DestroyObjectChecked(probe->destroyInCollisionEnter, true);
}

void JointBreakHandler(Tavix::Component* receiver, int, MessageData* data)
{
    // The data holds a float and not a pointer, so Record gets null and the force is added to the
    // new entry afterwards.
    Record(receiver, "OnJointBreak", nullptr);
    PhysicsMessageProbe::s_Log.back().value = data->GetFloat();
}
} // namespace

void PhysicsMessageProbe::RegisterMessageHandlers(MessageDispatchTable& table)
{
    // Registering under the probe's own type is what makes the cast in CollisionHandler valid.
    const TypeRecord* type = TypeOf<PhysicsMessageProbe>();
    table.AddMessageCallback(type, EngineMessages::OnTriggerEnter, &TriggerHandler<EngineMessages::OnTriggerEnter>, nullptr);
    table.AddMessageCallback(type, EngineMessages::OnTriggerStay, &TriggerHandler<EngineMessages::OnTriggerStay>, nullptr);
    table.AddMessageCallback(type, EngineMessages::OnTriggerExit, &TriggerHandler<EngineMessages::OnTriggerExit>, nullptr);
    table.AddMessageCallback(type, EngineMessages::OnCollisionEnter, &CollisionHandler<EngineMessages::OnCollisionEnter>, nullptr);
    table.AddMessageCallback(type, EngineMessages::OnCollisionStay, &CollisionHandler<EngineMessages::OnCollisionStay>, nullptr);
    table.AddMessageCallback(type, EngineMessages::OnCollisionExit, &CollisionHandler<EngineMessages::OnCollisionExit>, nullptr);
    table.AddMessageCallback(type, EngineMessages::OnJointBreak, &JointBreakHandler, nullptr);
    table.AddMessageCallback(type, EngineMessages::OnControllerColliderHit, &TriggerHandler<EngineMessages::OnControllerColliderHit>,
                             nullptr);
    table.AddMessageCallback(type, EngineMessages::OnDidVelocityChange, &TriggerHandler<EngineMessages::OnDidVelocityChange>, nullptr);
}
