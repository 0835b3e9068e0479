#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Physics/Kit/KitControllers.h"

// The kit's controller manager, kept with the physics manager's scene, and the two callback objects
// controllers report through. No component of the engine hands them to a controller.
void CreateControllerManager();
void ReleaseControllerManager();
// A new manager for the current scene when one exists (the scene was replaced).
void RecreateControllerManager();
PhysicsKit::ControllerManager* GetControllerManager();

// Controllers collide unless their game objects' layers, or their first shapes' layers and ignore sets,
// say otherwise.
class ControllerFilterCallback : public PhysicsKit::ControllerFilterCallback
{
public:
    bool filter(const PhysicsKit::Controller& a, const PhysicsKit::Controller& b) override;
};

// What a controller hit, kept when a component of the hitting controller's game object handles
// "OnControllerColliderHit".
struct ControllerHitRecord
{
    void* other = nullptr; // the hit Collider, or the other controller's user data
    Vector3f point = Vector3f::zero;
    Vector3f normal = Vector3f::zero;
    Vector3f direction = Vector3f::zero;
    float length = 0.0f;
};

class ControllerHitReport : public PhysicsKit::UserControllerHitReport
{
public:
    ControllerHitReport();
    void onShapeHit(const PhysicsKit::ControllerShapeHit& hit) override;
    void onControllerHit(const PhysicsKit::ControllersHit& hit) override;
    void onObstacleHit(const PhysicsKit::ControllerObstacleHit&) override {}
    const dynamic_array<ControllerHitRecord>& GetHits() const { return m_Hits; }

private:
    void Record(const PhysicsKit::ControllerHit& hit, void* other);
    dynamic_array<ControllerHitRecord> m_Hits;
};

ControllerFilterCallback& GetControllerFilterCallback();
ControllerHitReport& GetControllerHitReport();
