#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Physics2D/Kit/b2RigidBody.h"

class ContactModifier2D;
class b2PhysicsWorld;
class GameObject;
class MessageDispatchTable;
class PhysicsBody2D;
class Polygon2D;

// The base of 2D physics shapes. While enabled on an active game object a collider owns library
// colliders (b2Collider, each naming it as owner), all on one body: the body of the nearest active
// PhysicsBody2D of its game object or its ancestors, otherwise the world's ground body. Recreate is the
// one path that drops and rebuilds them; the contact listener's pairs that name the collider then end
// with an Exit (the collider stays enabled) or silently. A concrete class gives its shape (MakeShape).
// Main thread.
class Collider2D : public Behaviour
{
    TAVIX_DECLARE_OBJECT(Collider2D, Behaviour)

public:
    // A placement closer than these to the one the library colliders were built with keeps them.
    static constexpr float kPlacementTolerance = 0.00001f;
    static constexpr float kScaleToleranceSquared = 9.9999994e-11f;

    Collider2D(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    static void InitializeClass();
    static void RegisterMessageHandlers(MessageDispatchTable& table);
    // The collider that owns a library collider.
    static Collider2D* FromLibrary(const b2Collider* collider)
    {
        return collider != nullptr ? static_cast<Collider2D*>(collider->GetOwner()) : nullptr;
    }

    const dynamic_array<b2Collider*>& GetLibraryColliders() const { return m_LibraryColliders; }
    // The first library collider, or null.
    b2Collider* GetCollider() const { return m_LibraryColliders.empty() ? nullptr : m_LibraryColliders[0]; }
    const Matrix4x4f& GetPlacement() const { return m_Placement; }
    Vector3f GetPlacementScale() const { return m_PlacementScale; }

    // Contacts of this collider go to the cached ContactModifier2D of its game object.
    bool IsUsedByModifier() const { return m_UsedByModifier; }
    void SetUsedByModifier(bool used);
    ContactModifier2D* GetModifier() const { return m_Modifier; }

    void SetDensity(float density);
    void SetFriction(float friction);
    void SetRestitution(float restitution);
    void SetIsTrigger(bool trigger);
    void SetOffset(Vector2f offset);
    float GetDensity() const { return m_Density; }
    bool IsTrigger() const { return m_IsTrigger; }
    Vector2f GetOffset() const { return m_Offset; }

    // 1. Wakes the bodies it touches. 2. Without an active game object: drops its library colliders
    // silently. 3. Otherwise drops them (with Exit messages when enabled and sendExit) and, when
    // enabled, builds them again.
    void Recreate(bool sendExit, int createFlag);
    // A rebuild after a setting changed: the pairs it touches go on or end with an Exit.
    void RecreateCollider() { Recreate(true, 0); }
    void DestroyLibraryColliders(bool sendExit);
    void WakeTouchingBodies();
    // The body the collider goes on (not the excluded component's) and the collider's matrix in that
    // body's frame: rotation about z removed for a body of its own game object, the ancestor's 2D frame
    // for an ancestor's body, the world matrix for the ground body. bodyMatrix is the same placement
    // relative to the body's origin (what the shapes are built in).
    b2RigidBody* ComputePlacement(const PhysicsBody2D* excluded, Matrix4x4f& matrix, Matrix4x4f& bodyMatrix) const;
    PhysicsBody2D* GetAttachedBody(bool search) const;
    bool OverlapPoint(Vector2f point) const;

    // Message handlers.
    void OnTransformChanged(int flags);
    void OnLayersChanged();
    void OnDidAddComponent(Tavix::Component* component);
    void OnDidRemoveComponent(Tavix::Component* component);
    virtual void SetPolygon(const Polygon2D& /*polygon*/) {}

protected:
    // Builds the library colliders from the current placement and records it. The base makes one from
    // MakeShape.
    virtual void CreateLibraryColliders(int createFlag);
    // The shape in the frame of the body it goes on: toBody places the collider's own frame (its
    // transform, with scale) there.
    virtual bool MakeShape(b2ShapeGeometry& shape, const Matrix4x4f& toBody) const = 0;

    void RegisterWithUpdateManager() override;
    void UnregisterFromUpdateManager() override;

private:
    float m_Density = 1.0f;
    float m_Friction = 0.4f;
    float m_Restitution = 0.0f;
    bool m_IsTrigger = false;
    bool m_UsedByModifier = false;
    Vector2f m_Offset = Vector2f::zero;
    dynamic_array<b2Collider*> m_LibraryColliders{MemoryLabel::Physics2D};
    ContactModifier2D* m_Modifier = nullptr;
    Matrix4x4f m_Placement = Matrix4x4f::identity; // relative to the body's origin
    Vector3f m_PlacementScale = Vector3f::one;
    const b2PhysicsWorld* m_World = nullptr; // the world the library colliders live in
};

// The PhysicsBody2D of the game object or of its nearest ancestor that has one, active in the hierarchy
// and not the excluded one; null when none.
PhysicsBody2D* FindActiveBodyComponent(GameObject* gameObject, const PhysicsBody2D* excluded);

// A point of the collider's frame placed by the matrix (x and y).
inline b2Vector PlaceOnBody(const Matrix4x4f& toBody, b2Vector point)
{
    const Vector3f placed = toBody.MultiplyPoint3(Vector3f(point.x, point.y, 0.0f));
    return b2Vector(placed.x, placed.y);
}
