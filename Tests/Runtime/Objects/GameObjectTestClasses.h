#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

// A component that records what its game object does to it into one shared event list, and lets a
// test act from inside its callbacks. Handles "OnLayersChanged", "OnDidRemoveComponent" and
// "OnDidAddComponent" once GameObjectTest has built the process dispatch table.
class WakeProbe : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(WakeProbe, Tavix::Component)

public:
    struct Event
    {
        std::string what; // "OnAfterLoad", "Deactivate", a message name...
        int32_t instanceID;
        int64_t argument; // mode, mask, or the instance id a message carried
    };

    WakeProbe(MemoryLabel label, ObjectCreationMode mode) : Tavix::Component(label, mode) {}

    void OnAfterLoad(unsigned modeFlags) override;
    void Deactivate(int deactivateMode) override;
    void WillDestroyGameObject() override;
    unsigned QueryNotificationMask() const override { return m_Mask; }
    void OnNotificationMaskChanged(unsigned mask) override;

    static void HandleMessage(Tavix::Component* receiver, int messageId, MessageData* data);

    unsigned m_Mask = 0;
    std::function<void(WakeProbe&)> m_OnDeactivate;
    std::function<void(WakeProbe&, const std::string& message)> m_OnMessage;

    static std::vector<Event> s_Events;
};

// A class derived from WakeProbe, for queries by exact and derived type.
class WakeProbeVariant : public WakeProbe
{
    TAVIX_DECLARE_OBJECT(WakeProbeVariant, WakeProbe)

public:
    WakeProbeVariant(MemoryLabel label, ObjectCreationMode mode) : WakeProbe(label, mode) {}
};

inline bool operator==(const WakeProbe::Event& a, const WakeProbe::Event& b)
{
    return a.what == b.what && a.instanceID == b.instanceID && a.argument == b.argument;
}
inline void PrintTo(const WakeProbe::Event& event, std::ostream* out)
{
    *out << event.what << "(" << event.instanceID << ", " << event.argument << ")";
}

constexpr int kWakeProbeClassID = 9010;
constexpr int kWakeProbeVariantClassID = 9011;

// Called by RegisterTestClasses, before the types are numbered.
void RegisterGameObjectTestClasses();

// Game objects and components made through the fixture are destroyed after the test (those still
// alive then). The process dispatch table is built for the test run's classes for the duration of
// each test, with WakeProbe's handlers.
class GameObjectTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    GameObject* MakeGameObject(const char* name);
    // A game object with a transform, optionally made the last child of parent's transform.
    GameObject* MakeGameObjectWithTransform(const char* name, GameObject* parent = nullptr);
    template <class T>
    T* Add(GameObject* gameObject)
    {
        T* component = NewObject<T>();
        Track(component);
        gameObject->AttachComponent(component);
        return component;
    }
    template <class T>
    T* MakeDetached()
    {
        T* component = NewObject<T>();
        Track(component);
        return component;
    }
    void Track(Object* object) { m_Made.push_back(object->GetInstanceID()); }
    static void MakeChild(Transform& parent, Transform& child);

    // The events recorded since the last call (and forgets them).
    std::vector<WakeProbe::Event> TakeEvents();
    // The game objects on an active list, in list order.
    static std::vector<GameObject*> ListMembers(const GameObjectListNode& head);

private:
    std::vector<int32_t> m_Made;
};
