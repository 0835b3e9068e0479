/*
 * Turns 2D contact messages into log entries that tests can compare. The dispatch table calls one
 * handler instance per message; the handler appends an entry to the shared s_Log through Record
 * and fills in what the message carried. Trace then reads the log back for one receiver. The log
 * is static and grows across probes, so a test has to empty it before it counts on the contents.
 */
#include "Tests/Runtime/Physics2D/Physics2DMessageProbe.h"

#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Physics2D/Collision2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"

TAVIX_IMPLEMENT_OBJECT(Physics2DMessageProbe, 9310)
TAVIX_IMPLEMENT_OBJECT(TestContactModifier2D, 9311)

std::vector<Physics2DMessageProbe::Entry> Physics2DMessageProbe::s_Log;

namespace
{
// Cuts two characters from each end, so "OnCollisionEnter2D" becomes "CollisionEnter". The name
// must carry both the prefix and the suffix, as neither is checked.
std::string ShortName(const char* message)
{
    std::string name(message + 2);
    return name.substr(0, name.size() - 2);
}

// Returns a reference into the log's vector. It holds only until the next entry is appended, so
// callers fill it in at once.
Physics2DMessageProbe::Entry& Record(Tavix::Component* receiver, const char* message)
{
    Physics2DMessageProbe::Entry entry;
    entry.receiver = receiver->GetGameObjectPtr() != nullptr ? receiver->GetGameObjectPtr()->GetName() : "";
    entry.message = ShortName(message);
    Physics2DMessageProbe::s_Log.push_back(entry);
    return Physics2DMessageProbe::s_Log.back();
}

// The message is a template argument because the callback signature has no room for its name; each
// instance is a plain function for one message.
template <const EngineMessage& Message>
void TriggerHandler(Tavix::Component* receiver, int, MessageData* data)
{
    Record(receiver, Message.name).other = data->GetPointer<const Collider2D>();
}

template <const EngineMessage& Message>
void CollisionHandler(Tavix::Component* receiver, int, MessageData* data)
{
    ScriptCollision2D view;
    // Builds the view a script would get, so colliders and normal are already seen from the
    // receiver's side when they are copied.
    GetPhysics2DManager()->CreateScriptCollision2D(*data->GetPointer<const Collision2D>(), view);
    Physics2DMessageProbe::Entry& entry = Record(receiver, Message.name);
    entry.other = view.collider;
    entry.self = view.otherCollider;
    entry.body = view.rigidbody;
    // A collision can arrive without contact points; the normal is then zero and the count 0.
    entry.normal = view.contacts.empty() ? Vector2f::zero : view.contacts[0].normal;
    entry.relativeVelocity = view.relativeVelocity;
    entry.contacts = static_cast<int>(view.contacts.size());
    // Valid because these handlers are registered for the probe's type alone.
    auto* probe = static_cast<Physics2DMessageProbe*>(receiver);
    // Comparing addresses picks out the Enter instance. This comes last since disabling a
    // component may send further messages, whose entries could move the log and leave the entry
    // reference dangling.
    if (&Message == &EngineMessages::OnCollisionEnter2D && probe->disableOnEnter != nullptr)
    {
        probe->disableOnEnter->SetEnabled(false);
        probe->disableOnEnter = nullptr;
    }
}
} // namespace

// Matches by object name, so probes on objects of the same name are merged in order of arrival.
// Gives an empty string if nothing was received.
std::string Physics2DMessageProbe::Trace(const char* receiver)
{
    std::string trace;
    for (const Entry& entry : s_Log)
    {
        if (entry.receiver == receiver)
            trace += (trace.empty() ? "" : ",") + entry.message;
    }
    return trace;
}

void Physics2DMessageProbe::RegisterMessageHandlers(MessageDispatchTable& table)
{
    const TypeRecord* type = TypeOf<Physics2DMessageProbe>();
    table.AddMessageCallback(type, EngineMessages::OnTriggerEnter2D, &TriggerHandler<EngineMessages::OnTriggerEnter2D>, nullptr);
    table.AddMessageCallback(type, EngineMessages::OnTriggerStay2D, &TriggerHandler<EngineMessages::OnTriggerStay2D>, nullptr);
    table.AddMessageCallback(type, EngineMessages::OnTriggerExit2D, &TriggerHandler<EngineMessages::OnTriggerExit2D>, nullptr);
    table.AddMessageCallback(type, EngineMessages::OnCollisionEnter2D, &CollisionHandler<EngineMessages::OnCollisionEnter2D>, nullptr);
    table.AddMessageCallback(type, EngineMessages::OnCollisionStay2D, &CollisionHandler<EngineMessages::OnCollisionStay2D>, nullptr);
    table.AddMessageCallback(type, EngineMessages::OnCollisionExit2D, &CollisionHandler<EngineMessages::OnCollisionExit2D>, nullptr);
}

void RegisterPhysics2DProbeClasses()
{
    RegisterClass_Physics2DMessageProbe();
    RegisterClass_TestContactModifier2D();
}
