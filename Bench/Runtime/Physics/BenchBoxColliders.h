#pragma once

// Box colliders for the benchmarks' scenes, each on an active game object of its own, and the physics
// manager they need in its slot.
#include <vector>

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Physics/PhysicsManager.h"

// The manager this call made and put in its slot, or null when one was there already.
inline PhysicsManager* EnsureBenchPhysicsManager()
{
    if (GetPhysicsManager() != nullptr)
        return nullptr;
    PhysicsManager* manager = NewObject<PhysicsManager>();
    SetManagerBySlot(kPhysicsManagerSlot, manager);
    return manager;
}

// Takes the manager EnsureBenchPhysicsManager made out of its slot and frees it; nothing for null.
inline void ReleaseBenchPhysicsManager(PhysicsManager* manager)
{
    if (manager == nullptr)
        return;
    SetManagerBySlot(kPhysicsManagerSlot, nullptr);
    DestroyAndFreeObject(manager);
}

// A unit box collider at `position`; its game object joins `gameObjects`.
inline BoxCollider* AddBenchBoxCollider(const Vector3f& position, std::vector<GameObject*>& gameObjects)
{
    GameObject* gameObject = NewObject<GameObject>();
    gameObject->Reset();
    Transform* transform = NewObject<Transform>();
    gameObject->AttachComponent(transform);
    gameObject->SetActive(true);
    transform->SetPosition(position);
    BoxCollider* box = NewObject<BoxCollider>();
    gameObject->AttachComponent(box);
    gameObjects.push_back(gameObject);
    return box;
}
