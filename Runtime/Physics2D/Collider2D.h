#pragma once

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Physics2D/Kit/b2RigidBody.h"

class b2PhysicsWorld;

// The base of 2D physics shapes. While enabled on an active game object a collider owns one collider
// of the 2D world: on the body of its game object's PhysicsBody2D when that has one, otherwise on the
// world's ground body at the transform's pose. The owning body's mass is recomputed after every
// change. A concrete class gives its shape (MakeShape). Main thread.
class Collider2D : public Behaviour
{
    TAVIX_DECLARE_OBJECT(Collider2D, Behaviour)

public:
    Collider2D(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    b2Collider* GetCollider() const { return m_Collider; }

    void SetDensity(float density);
    void SetFriction(float friction);
    void SetRestitution(float restitution);
    void SetIsTrigger(bool trigger);
    void SetOffset(Vector2f offset);
    float GetDensity() const { return m_Density; }
    Vector2f GetOffset() const { return m_Offset; }

    // Drops the world collider and, while the collider is enabled on an active game object, makes it
    // again on the current body.
    void RecreateCollider();

protected:
    // The shape in the frame of the body it goes on; toBody places the collider's own frame (its
    // transform, without scale) there, toBodyAngle is the same turn in radians.
    virtual bool MakeShape(b2ShapeGeometry& shape, const b2Pose& toBody, float toBodyAngle) const = 0;

    void RegisterWithUpdateManager() override;
    void UnregisterFromUpdateManager() override;

private:
    void CreateCollider();
    void DestroyCollider();

    float m_Density = 1.0f;
    float m_Friction = 0.4f;
    float m_Restitution = 0.0f;
    bool m_IsTrigger = false;
    Vector2f m_Offset = Vector2f::zero;
    b2Collider* m_Collider = nullptr;
    b2PhysicsWorld* m_World = nullptr; // the world m_Collider lives in
};
