#pragma once

#include <gtest/gtest.h>

#include <limits>

#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"
#include "Runtime/Physics2D/Kit/b2Shapes.h"
#include "Runtime/Physics2D/Kit/b2TuningValues.h"

// A world of the layer alone (no engine objects), with shape builders and a stand-in body owner.

constexpr float kStep = 1.0f / 60.0f;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The engine component behind a dynamic body, reduced to its mass settings.
struct TestOwner final : b2BodyOwner
{
    b2BodyMassSettings settings;
    int refreshes = 0;
    b2BodyMassSettings& GetMassSettings() override { return settings; }
    void RefreshBodyConstraints(bool) override { ++refreshes; }
};

inline b2ShapeGeometry Box(float halfWidth, float halfHeight, b2Vector center = b2Vector())
{
    b2ShapeGeometry shape;
    EXPECT_TRUE(b2MakeBox(shape, halfWidth, halfHeight, center, 0.0f));
    return shape;
}

inline b2ShapeGeometry Circle(float radius, b2Vector center = b2Vector())
{
    b2ShapeGeometry shape;
    EXPECT_TRUE(b2MakeCircle(shape, center, radius));
    return shape;
}

// A world with a wide static ground whose top is at y = 0.
class KitWorldTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Tests that apply 2D settings change the process-wide speed limits.
        b2WriteTuningValues(kInitialTuningValues);
        b2RigidBodyDef ground;
        m_Ground = m_World.AddBody(ground);
        const b2ShapeGeometry shape = Box(50.0f, 0.5f, b2Vector(0.0f, -0.5f));
        b2ColliderDef collider;
        collider.shape = &shape;
        m_Ground->AddCollider(collider);
    }

    b2RigidBody* AddDynamic(TestOwner& owner, b2Vector position, const b2ShapeGeometry& shape, float density = 1.0f)
    {
        b2RigidBodyDef definition;
        definition.kind = kDynamicBody;
        definition.position = position;
        definition.owner = &owner;
        b2RigidBody* body = m_World.AddBody(definition);
        b2ColliderDef collider;
        collider.shape = &shape;
        collider.density = density;
        body->AddCollider(collider);
        return body;
    }

    void Run(int steps, float dt = kStep)
    {
        for (int i = 0; i < steps; ++i)
            m_World.StepWorld(dt, 8, 3);
    }

    b2PhysicsWorld m_World{b2Vector(0.0f, -9.81f)};
    b2RigidBody* m_Ground = nullptr;
};
