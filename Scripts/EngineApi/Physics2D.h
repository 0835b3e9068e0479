#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Ray.h"
#include "Scripts/EngineApi/Vector2.h"

namespace TavixEngine
{
// The engine's 2D collider; scripts meet it in hit and collision records.
class Collider2D : public Behaviour
{
    VORTAN_CLASS(Collider2D, Behaviour)
};

// One 2D hit, the engine's 40-byte record with the collider's script object; no collider, no hit.
struct RaycastHit2D
{
    VORTAN_STRUCT(RaycastHit2D)

    Vector2 GetPoint() const { return m_Point; }
    Vector2 GetNormal() const { return m_Normal; }
    float GetFraction() const { return m_Fraction; }
    Collider2D* GetCollider() const { return m_Collider; }

    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance = 0.0f;
    float m_Fraction = 0.0f;
    Collider2D* m_Collider = nullptr;
};
static_assert(sizeof(RaycastHit2D) == 40 && offsetof(RaycastHit2D, m_Collider) == 32, "RaycastHit2D is the engine's record");

// One contact of a 2D collision.
struct ContactPoint2D
{
    VORTAN_STRUCT(ContactPoint2D)

    Vector2 m_Point;
    Vector2 m_Normal; // oriented for the receiving object
    Collider2D* m_Collider = nullptr;
    Collider2D* m_OtherCollider = nullptr;
};
static_assert(sizeof(ContactPoint2D) == 32, "ContactPoint2D is 32 bytes");

// The argument of the 2D collision messages, seen from the receiving object; filled by the engine.
class Collision2D : public System::Object
{
    VORTAN_CLASS(Collision2D, System::Object)

public:
    bool get_enabled() { return m_Enabled; }
    Behaviour* get_rigidbody() { return m_Rigidbody; }
    Collider2D* get_collider() { return m_Collider; }
    // The other body's, or without a live body the other collider's.
    Transform* get_transform();
    GameObject* get_gameObject();
    System::ArrayOf<ContactPoint2D>* get_contacts() { return m_Contacts; }
    Vector2 get_relativeVelocity() { return m_RelativeVelocity; }

    Behaviour* m_Rigidbody = nullptr; // the other object's 2D rigid body
    Collider2D* m_Collider = nullptr;
    System::ArrayOf<ContactPoint2D>* m_Contacts = nullptr;
    Vector2 m_RelativeVelocity;
    bool m_Enabled = false;

private:
    Component* Selected();
};

// The 2D world's ray queries. Depth limits the hits to colliders whose z lies in the range.
class Physics2D : public System::Object
{
    VORTAN_CLASS(Physics2D, System::Object)

public:
    static constexpr int32_t DefaultRaycastLayers = -5;
    static constexpr float kUnlimited = std::numeric_limits<float>::infinity();

    static void Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                 float maxDepth, RaycastHit2D& raycastHit);

    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth)
    {
        RaycastHit2D hit{};
        Internal_Raycast(origin, direction, distance, layerMask, minDepth, maxDepth, hit);
        return hit;
    }
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth)
    {
        return Raycast(origin, direction, distance, layerMask, minDepth, kUnlimited);
    }
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
    {
        return Raycast(origin, direction, distance, layerMask, -kUnlimited);
    }
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance)
    {
        return Raycast(origin, direction, distance, DefaultRaycastLayers);
    }
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction) { return Raycast(origin, direction, kUnlimited); }

    // One hit per 2D collider the 3D ray passes through, in a new array.
    static System::ArrayOf<RaycastHit2D>* GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask);
    static System::ArrayOf<RaycastHit2D>* GetRayIntersectionAll(Ray ray, float distance)
    {
        return GetRayIntersectionAll(ray, distance, DefaultRaycastLayers);
    }
    static System::ArrayOf<RaycastHit2D>* GetRayIntersectionAll(Ray ray) { return GetRayIntersectionAll(ray, kUnlimited); }
};
} // namespace TavixEngine
