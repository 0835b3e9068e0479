/*
 * Backs the game object tests with a component that records its callbacks and a fixture that
 * builds and tears down its surroundings. SetUp fills the process-wide dispatch table with the
 * probe's handlers; the callbacks then append to one static event list, which tests drain through
 * TakeEvents to compare order and arguments. Made objects are remembered by instance id, and
 * TearDown looks them up, cuts their links and only then destroys them.
 */
#include "Tests/Runtime/Objects/GameObjectTestClasses.h"

#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/MessageData.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"

TAVIX_IMPLEMENT_OBJECT(WakeProbe, kWakeProbeClassID)
TAVIX_IMPLEMENT_OBJECT(WakeProbeVariant, kWakeProbeVariantClassID)

std::vector<WakeProbe::Event> WakeProbe::s_Events;

void RegisterGameObjectTestClasses()
{
    RegisterClass_WakeProbe();
    RegisterClass_WakeProbeVariant();
}

void WakeProbe::OnAfterLoad(unsigned modeFlags)
{
    s_Events.push_back({"OnAfterLoad", GetInstanceID(), modeFlags});
}

void WakeProbe::Deactivate(int deactivateMode)
{
    s_Events.push_back({"Deactivate", GetInstanceID(), deactivateMode});
    // The event is recorded first, so Deactivate precedes whatever the callback causes. The test
    // is needed because calling an empty std::function throws.
    if (m_OnDeactivate)
        m_OnDeactivate(*this);
}

void WakeProbe::WillDestroyGameObject()
{
    s_Events.push_back({"WillDestroyGameObject", GetInstanceID(), 0});
}

void WakeProbe::OnNotificationMaskChanged(unsigned mask)
{
    s_Events.push_back({"OnNotificationMaskChanged", GetInstanceID(), mask});
}

void WakeProbe::HandleMessage(Tavix::Component* receiver, int messageId, MessageData* data)
{
    // The cast is unchecked. It holds because SetUp registers this handler for WakeProbe's type
    // alone, so receivers are probes or classes derived from it.
    WakeProbe& probe = *static_cast<WakeProbe*>(receiver);
    const std::string name = GetMessageDispatchTable().GetMessageName(messageId);
    // The payload is read as an object only when it carries a type. A message sent without one,
    // such as OnLayersChanged, is recorded with argument 0.
    const Object* argument = data != nullptr && data->type != nullptr ? data->GetPointer<Object>() : nullptr;
    s_Events.push_back({name, probe.GetInstanceID(), argument != nullptr ? argument->GetInstanceID() : 0});
    if (probe.m_OnMessage)
        probe.m_OnMessage(probe, name);
}

void GameObjectTest::SetUp()
{
    WakeProbe::s_Events.clear();
    MessageDispatchTable& table = GetMessageDispatchTable();
    table.BuildMessages(*GetEngineMessageList(), GetTypeRegistry(), TypeOf<Object>());
    table.AddMessageCallback(TypeOf<WakeProbe>(), EngineMessages::OnLayersChanged, &WakeProbe::HandleMessage, nullptr);
    table.AddMessageCallback(TypeOf<WakeProbe>(), EngineMessages::OnDidRemoveComponent, &WakeProbe::HandleMessage,
                             TypeOf<Tavix::Component>());
    table.AddMessageCallback(TypeOf<WakeProbe>(), EngineMessages::OnDidAddComponent, &WakeProbe::HandleMessage,
                             TypeOf<Tavix::Component>());
    // Comes after the last AddMessageCallback, so that the three handlers are already in the
    // table.
    table.BuildHandledBits();
}

void GameObjectTest::TearDown()
{
    // Game objects first let go of their components, and components of their owners (a test may leave
    // one naming an owner that does not list it), so that no link points at a freed object.
    for (int32_t id : m_Made)
    {
        // Looked up by id because the test may already have destroyed the object, and a kept
        // pointer would then dangle.
        Object* object = FindRegisteredObject(id);
        if (GameObject* gameObject = DynamicObjectCast<GameObject>(object))
        {
            for (int i = gameObject->GetComponentCount() - 1; i >= 0; --i)
            {
                // Entries can be null, for example after reading a reference to an id nobody has.
                if (Tavix::Component* component = gameObject->GetComponentPtrAtIndex(i))
                    component->SetGameObjectInternal(nullptr);
            }
            // Cleared directly, since RemoveComponentAtIndex would send OnDidRemoveComponent to
            // the remaining components.
            gameObject->GetComponentListInternal().clear();
        }
        else if (Tavix::Component* component = DynamicObjectCast<Tavix::Component>(object))
        {
            component->SetGameObjectInternal(nullptr);
        }
    }
    for (int32_t id : m_Made)
        DestroyAndFreeObject(FindRegisteredObject(id));
    m_Made.clear();
    GetMessageDispatchTable().Clear();
    WakeProbe::s_Events.clear();
}

GameObject* GameObjectTest::MakeGameObject(const char* name)
{
    GameObject* gameObject = NewObject<GameObject>();
    Track(gameObject);
    gameObject->Reset();
    gameObject->SetName(name);
    return gameObject;
}

// A given parent must already have a transform, because the result of its FindTransform is
// dereferenced.
GameObject* GameObjectTest::MakeGameObjectWithTransform(const char* name, GameObject* parent)
{
    GameObject* gameObject = MakeGameObject(name);
    Transform* transform = Add<Transform>(gameObject);
    if (parent != nullptr)
        MakeChild(*parent->FindTransform(), *transform);
    return gameObject;
}

// Writes both sides of the link. The child should have no parent yet: nothing here takes it out of
// a former parent's child list.
void GameObjectTest::MakeChild(Transform& parent, Transform& child)
{
    // Raw links bypass the hierarchy store: the trees rebuild theirs on next use.
    parent.DissolveHierarchy();
    child.DissolveHierarchy();
    parent.GetChildrenInternal().push_back(&child);
    child.SetParentInternal(&parent);
}

std::vector<WakeProbe::Event> GameObjectTest::TakeEvents()
{
    std::vector<WakeProbe::Event> events;
    events.swap(WakeProbe::s_Events);
    return events;
}

std::vector<GameObject*> GameObjectTest::ListMembers(const GameObjectListNode& head)
{
    std::vector<GameObject*> members;
    // The list is circular and the head is no member. When it is empty, head.next is the head
    // itself and the result is empty.
    for (const GameObjectListNode* node = head.next; node != &head; node = node->next)
        members.push_back(node->owner);
    return members;
}
