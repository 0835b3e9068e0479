#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector2.h"

class Collider2D;
class PhysicsBody2D;

// A pair's state in the collision listener (CollisionListener2D.h); in a queued record 1 Enter,
// 2 Exit, 4 Stay, or 0 when voided.
enum Collision2DPairState : int32_t
{
    kPairRemoveSilently = 0,
    kPairBegan = 1,
    kPairEnded = 2,
    kPairBeganAndEnded = 3,
    kPairTouching = 4,
    kPairColliderGone = 5
};

// One pair of touching colliders as the listener follows it, and the argument of the collision
// messages. A is the owner of the first library collider of the contact that (re)started the record.
struct Collision2D
{
    PhysicsBody2D* rigidbodyA = nullptr;
    PhysicsBody2D* rigidbodyB = nullptr;
    Collider2D* colliderA = nullptr;
    Collider2D* colliderB = nullptr;
    int32_t contactPointCount = 0; // from the last pre-solve
    int32_t touchCount = 0;        // touching library contacts between the two colliders
    Vector2f normal;               // world, from A to B
    Vector2f points[2];
    float separations[2] = {0.0f, 0.0f};
    Vector2f relativeVelocity; // velocity of B minus velocity of A at points[0]
    int32_t state = kPairRemoveSilently;
    bool flipped = false; // set while the A-side receivers get the message
    bool isTrigger = false;
    bool reported = false;
    bool enabled = false; // the library contact's enabled flag at the last callback
};

// One contact point of the script-side collision.
struct ScriptContactPoint2D
{
    Vector2f point;
    Vector2f normal;
    Collider2D* collider = nullptr;
    Collider2D* otherCollider = nullptr;
};

// The fields of the script-side "Collision2D", seen from the receiving side, in the script class's
// order; CreateScriptCollision2DObject wraps the body and colliders in their script objects.
struct ScriptCollision2D
{
    PhysicsBody2D* rigidbody = nullptr;
    Collider2D* collider = nullptr;
    Collider2D* otherCollider = nullptr; // carried by each contact point on the script side
    dynamic_array<ScriptContactPoint2D> contacts{MemoryLabel::Physics2D};
    Vector2f relativeVelocity;
    bool enabled = false;
};

// The record seen from its receiving side: with flipped set, from B (B's body and collider, A as the
// other collider, normal and relative velocity negated); otherwise from A as stored.
void ConvertCollision2DToScripting(const Collision2D& record, ScriptCollision2D& out);

namespace System
{
class Object;
}
// The script's "Collision2D" object with that view: bodies and colliders as their script objects, the
// contacts in a new "ContactPoint2D" array. Null while the script layer has no such class.
System::Object* CreateScriptCollision2DObject(const Collision2D& record);
