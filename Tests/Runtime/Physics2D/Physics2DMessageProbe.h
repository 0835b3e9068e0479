#pragma once

#include <string>
#include <vector>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Physics2D/ContactModifier2D.h"

class Collider2D;
class MessageDispatchTable;
class PhysicsBody2D;

// A stand-in for a script behaviour: records the 2D contact messages its game object receives, in order,
// with the collision seen from its side (as the script object would show it).
class Physics2DMessageProbe : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(Physics2DMessageProbe, Tavix::Component)
public:
    Physics2DMessageProbe(MemoryLabel label, ObjectCreationMode mode) : Tavix::Component(label, mode) {}
    static void RegisterMessageHandlers(MessageDispatchTable& table);

    struct Entry
    {
        std::string receiver;
        std::string message; // without the "On" prefix and the "2D" suffix: "CollisionEnter", "TriggerStay"
        const Collider2D* other = nullptr; // trigger argument, or the collision's collider seen from here
        const Collider2D* self = nullptr;  // the collision's otherCollider seen from here
        const PhysicsBody2D* body = nullptr;
        Vector2f normal;
        Vector2f relativeVelocity;
        int contacts = 0;
    };
    static std::vector<Entry> s_Log;
    // The messages of one receiver, joined by ",".
    static std::string Trace(const char* receiver);

    // Disabled from this probe's handler of the first Enter it receives.
    Behaviour* disableOnEnter = nullptr;
};

// A contact modifier that counts what it hears.
class TestContactModifier2D : public ContactModifier2D
{
    TAVIX_DECLARE_OBJECT(TestContactModifier2D, ContactModifier2D)
public:
    TestContactModifier2D(MemoryLabel label, ObjectCreationMode mode) : ContactModifier2D(label, mode) {}
    void OnContactBegin(const ContactModifierRecord& record) override
    {
        ++begins;
        ContactModifier2D::OnContactBegin(record);
    }
    void OnContactPreSolve(const ContactModifierRecord& record) override
    {
        ++preSolves;
        ContactModifier2D::OnContactPreSolve(record);
    }
    int begins = 0;
    int preSolves = 0;
};

void RegisterPhysics2DProbeClasses();
