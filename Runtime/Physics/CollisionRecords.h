#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Collider;
class Rigidbody;
namespace PhysicsKit
{
class Shape;
}

// What the physics manager records from a step's reports and hands to the collision messages.

// One reported trigger pair: status 4 touch found, 16 touch lost.
struct TriggerEvent
{
    int32_t status = 0;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};

struct ContactPointRecord
{
    Collider* collider1 = nullptr;
    Collider* collider2 = nullptr;
    Vector3f point = Vector3f::zero;
    // Points from participant 2 towards participant 1.
    Vector3f normal = Vector3f::zero;
    float separation = 0.0f;
};

// One reported contact pair; the argument of "OnCollisionEnter", "OnCollisionStay" and "OnCollisionExit".
struct CollisionRecord
{
    int32_t events = 0; // 4 touch found, 8 touch persisting, 16 touch lost
    // 0 while delivered to participant 1, 1 while delivered to participant 2.
    uint8_t side = 0;
    Rigidbody* body1 = nullptr;
    Rigidbody* body2 = nullptr;
    Collider* collider1 = nullptr;
    Collider* collider2 = nullptr;
    Vector3f impulse = Vector3f::zero;
    // Participant 1's velocity minus participant 2's (an actor that is not a dynamic body counts as 0).
    Vector3f relativeVelocity = Vector3f::zero;
    dynamic_array<ContactPointRecord> contacts;
};

// The trigger pair tables: keyed by (trigger shape, other shape), ordered by address.
struct TriggerPairKey
{
    const PhysicsKit::Shape* trigger = nullptr;
    const PhysicsKit::Shape* other = nullptr;
    bool operator<(const TriggerPairKey& o) const { return trigger != o.trigger ? trigger < o.trigger : other < o.other; }
    bool operator==(const TriggerPairKey& o) const { return trigger == o.trigger && other == o.other; }
};

struct TriggerPairEntry
{
    uint8_t removed = 0;
    Collider* trigger = nullptr;
    Collider* other = nullptr;
};
