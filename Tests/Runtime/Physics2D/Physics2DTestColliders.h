#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Physics2DJointRecord.h"

class MessageDispatchTable;

// Concrete colliders for the tests: each makes its shape from a few settings, moved into the frame of
// the body it goes on. Registered by the test environment (ClassIDs beside the class list).

class TestCircleCollider2D : public Collider2D
{
    TAVIX_DECLARE_OBJECT(TestCircleCollider2D, Collider2D)
public:
    TestCircleCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    void SetRadius(float radius);

protected:
    bool MakeShape(b2ShapeGeometry& shape, const Matrix4x4f& toBody) const override;

private:
    float m_Radius = 0.5f;
};

class TestBoxCollider2D : public Collider2D
{
    TAVIX_DECLARE_OBJECT(TestBoxCollider2D, Collider2D)
public:
    TestBoxCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    void SetSize(Vector2f size);

protected:
    bool MakeShape(b2ShapeGeometry& shape, const Matrix4x4f& toBody) const override;

private:
    Vector2f m_Size = Vector2f(1.0f, 1.0f);
};

class TestPolygonCollider2D : public Collider2D
{
    TAVIX_DECLARE_OBJECT(TestPolygonCollider2D, Collider2D)
public:
    TestPolygonCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    void SetPoints(const b2Vector* points, int count);

protected:
    bool MakeShape(b2ShapeGeometry& shape, const Matrix4x4f& toBody) const override;

private:
    b2Vector m_Points[kMaxPolygonVertices] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.0f, 0.5f}};
    int m_Count = 3;
};

class TestCapsuleCollider2D : public Collider2D
{
    TAVIX_DECLARE_OBJECT(TestCapsuleCollider2D, Collider2D)
public:
    TestCapsuleCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    // A vertical capsule: total height and radius.
    void SetSize(float height, float radius);

protected:
    bool MakeShape(b2ShapeGeometry& shape, const Matrix4x4f& toBody) const override;

private:
    float m_Height = 2.0f;
    float m_Radius = 0.5f;
};

class TestEdgeCollider2D : public Collider2D
{
    TAVIX_DECLARE_OBJECT(TestEdgeCollider2D, Collider2D)
public:
    TestEdgeCollider2D(MemoryLabel label, ObjectCreationMode mode) : Collider2D(label, mode) {}
    void SetPoints(b2Vector start, b2Vector end);

protected:
    bool MakeShape(b2ShapeGeometry& shape, const Matrix4x4f& toBody) const override;

private:
    b2Vector m_Start{-1.0f, 0.0f};
    b2Vector m_End{1.0f, 0.0f};
};

// A stand-in 2D joint: its reaction is whatever the test sets; it records "OnJointBreak2D" and may try
// to destroy itself from the handler.
class TestJoint2D : public Behaviour, public b2PhysicsJoint
{
    TAVIX_DECLARE_OBJECT(TestJoint2D, Behaviour)
public:
    TestJoint2D(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode), record(this) {}

    b2Vector ReactionForce(float) const override
    {
        ++evaluations;
        return force;
    }
    float ReactionTorque(float) const override
    {
        ++evaluations;
        return torque;
    }
    static void RegisterMessageHandlers(MessageDispatchTable& table);

    Physics2DJointRecord record;
    b2Vector force;
    float torque = 0.0f;
    mutable int evaluations = 0;
    bool destroySelfInHandler = false;
    static int s_Breaks;
    static Tavix::Component* s_LastArgument;
};

void RegisterPhysics2DTestClasses();
