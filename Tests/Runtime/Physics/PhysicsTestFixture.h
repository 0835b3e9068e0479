#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/TimeManager.h"
#include "Tests/Common/LogCapture.h"

// A physics manager in slot 9 on the running kit, and game objects made for the test and destroyed after it.
class PhysicsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ClearLogMessageOnceSet();
        m_Time = NewObject<TimeManager>();
        SetManagerBySlot(kTimeManagerSlot, m_Time);
        m_Manager = NewObject<PhysicsManager>();
        SetManagerBySlot(kPhysicsManagerSlot, m_Manager);
        // A fresh kit scene with this manager's settings, as a level load makes: another test's gravity
        // or bounce threshold must not stay in the module's scene.
        PhysicsManager::RecreateSceneIfEmpty();
    }
    void TearDown() override
    {
        // Objects the test destroyed or parented under another go with it or are gone already.
        for (int32_t id : m_ObjectIDs)
        {
            GameObject* gameObject = DynamicObjectCast<GameObject>(InstanceIDToObject(id));
            if (gameObject != nullptr && gameObject->FindTransform()->GetParent() == nullptr)
                DestroyGameObjectHierarchy(*gameObject);
        }
        m_ObjectIDs.clear();
        SetManagerBySlot(kPhysicsManagerSlot, nullptr);
        DestroyAndFreeObject(m_Manager);
        SetManagerBySlot(kTimeManagerSlot, nullptr);
        DestroyAndFreeObject(m_Time);
    }

    // A game object with a transform at position, under parent when given.
    GameObject* MakeObject(const char* name, const Vector3f& position = Vector3f::zero, GameObject* parent = nullptr)
    {
        GameObject* gameObject = CreateGameObject(name, {"Transform"});
        m_ObjectIDs.push_back(gameObject->GetInstanceID());
        if (parent != nullptr)
            gameObject->FindTransform()->SetParent(parent->FindTransform());
        gameObject->FindTransform()->SetPosition(position);
        return gameObject;
    }
    template <class T>
    T* Add(GameObject* gameObject)
    {
        return static_cast<T*>(AddComponentByName(gameObject, TypeOf<T>()->className, nullptr));
    }
    void Step(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            m_Manager->Simulate();
    }

    // A game object with a transform at position and the collider class T.
    template <class T>
    T* Make(const char* name, const Vector3f& position = Vector3f::zero)
    {
        GameObject* gameObject = CreateGameObject(name, {"Transform"});
        m_ObjectIDs.push_back(gameObject->GetInstanceID());
        gameObject->FindTransform()->SetPosition(position);
        return static_cast<T*>(AddComponentByName(gameObject, TypeOf<T>()->className, nullptr));
    }

    PhysicsManager* m_Manager = nullptr;
    TimeManager* m_Time = nullptr;
    std::vector<int32_t> m_ObjectIDs;
};
