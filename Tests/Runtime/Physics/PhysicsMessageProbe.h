#pragma once

#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/Component.h"

class MessageDispatchTable;

// A stand-in for a script behaviour: takes the notification mask it is given and records the physics
// messages its game object receives, in order.
class PhysicsMessageProbe : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(PhysicsMessageProbe, Tavix::Component)
public:
    PhysicsMessageProbe(MemoryLabel label, ObjectCreationMode mode) : Tavix::Component(label, mode) {}
    unsigned QueryNotificationMask() const override { return mask; }
    static void RegisterMessageHandlers(MessageDispatchTable& table);

    struct Entry
    {
        std::string receiver;
        std::string message;
        const void* argument = nullptr;
        int side = -1;      // collision messages: the record's side while delivered
        int events = 0;     // collision messages: the record's events
        float value = 0.0f; // "OnJointBreak": the break force
        // Collision messages: the record's participants, relative velocity, impulse and contact count.
        const void* body1 = nullptr;
        Vector3f relativeVelocity = Vector3f::zero;
        Vector3f impulse = Vector3f::zero;
        size_t contacts = 0;
    };
    static std::vector<Entry> s_Log;
    // A component the handler of "OnCollisionEnter" tries to destroy at once (refused by the engine).
    Tavix::Component* destroyInCollisionEnter = nullptr;
    unsigned mask = 0;
};

constexpr int kPhysicsMessageProbeClassID = 9301;
void RegisterClass_PhysicsMessageProbe();
