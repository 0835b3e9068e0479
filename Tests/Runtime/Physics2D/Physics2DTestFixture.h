/*
 * Gives the 2D physics tests a scene to build in and checks after each one that nothing was left
 * behind. Tests create objects through the helpers, add bodies or colliders and advance the world
 * with Simulate. The world belongs to the module and outlives a single test, so a leftover body
 * would be carried into the next one; TearDown therefore counts what remains.
 */
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/Kit/b2PhysicsWorld.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DModule.h"
#include "Runtime/Physics2D/PhysicsBody2D.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Tests/Runtime/Physics2D/Physics2DTestColliders.h"

// Game objects with 2D bodies and colliders in the module's world, destroyed after each test; the
// listener is then flushed and must hold no pair.
class Physics2DSceneTest : public testing::Test
{
protected:

    void SetUp() override
    {
        m_Context = GetPhysics2DContext();
        ASSERT_NE(m_Context, nullptr);
        m_Manager = static_cast<Physics2DManager*>(GetPhysics2DManager());
        ASSERT_NE(m_Manager, nullptr);
    }
    void TearDown() override
    {
        // Destruction comes first because the counts and the listener flush below look at what it
        // leaves.
        for (GameObject* gameObject : m_Objects)
            DestroyObjectChecked(gameObject, true);
        EXPECT_EQ(m_Context->world->GetBodyCount(), 1) << "only the ground body is left";
        EXPECT_EQ(m_Context->groundBody->GetColliderCount(), 0);
        m_Context->listener.DispatchCollisionMessages(nullptr);
        EXPECT_EQ(m_Context->listener.GetPairs().GetSize(), 0u) << "every pair of a destroyed collider is dropped";
    }

    // A root object (destroyed after the test); MakeChild's objects go with their root.
    GameObject* Make(const char* name, Vector3f position)
    {
        GameObject* gameObject = CreateGameObject(name, {"Transform"});
        gameObject->FindTransform()->SetPositionAndRotation(position, Quaternionf::identity);
        // TearDown destroys whatever is listed here, so a test must not destroy such an object
        // itself and leave a stale pointer behind.
        m_Objects.push_back(gameObject);
        return gameObject;
    }
    GameObject* MakeChild(const char* name, GameObject* parent, Vector3f position)
    {
        GameObject* gameObject = CreateGameObject(name, {"Transform"});
        gameObject->FindTransform()->SetParent(parent->FindTransform());
        gameObject->FindTransform()->SetPositionAndRotation(position, Quaternionf::identity);
        return gameObject;
    }
    template <class T>
    T* Add(GameObject* gameObject)
    {
        // The component is requested by T's class ID, so T must be a registered class; the cast
        // itself checks nothing.
        return static_cast<T*>(AddComponent(gameObject, TypeOf<T>()->classID, nullptr, nullptr));
    }
    PhysicsBody2D* AddBody(GameObject* gameObject)
    {
        return static_cast<PhysicsBody2D*>(AddComponent(gameObject, ClassID::kPhysicsBody2D, nullptr, nullptr));
    }
    // A static ground collider: a wide box whose top is at y = 0.
    TestBoxCollider2D* AddGround(const char* name = "Ground")
    {
        // Centre y -0.5 plus half the height of 1 puts the top at 0; x runs from -50 to 50. No
        // body is added here.
        TestBoxCollider2D* box = Add<TestBoxCollider2D>(Make(name, Vector3f(0.0f, -0.5f, 0.0f)));
        box->SetSize(Vector2f(100.0f, 1.0f));
        return box;
    }
    void Simulate(int steps)
    {
        for (int i = 0; i < steps; ++i)
            m_Manager->Simulate();
    }

    Physics2DContext* m_Context = nullptr;
    Physics2DManager* m_Manager = nullptr;
    std::vector<GameObject*> m_Objects;
};
