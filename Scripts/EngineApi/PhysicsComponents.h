#pragma once

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Quaternion.h"
#include "Scripts/EngineApi/Vector3.h"

namespace TavixEngine
{
// The 3D physics components' members scripts use; each is one engine call, and a null or destroyed
// receiver raises NullReferenceException.
class Rigidbody : public Component
{
    VORTAN_CLASS(Rigidbody, Component)

public:
    void set_velocity(Vector3 value);
    void set_angularVelocity(Vector3 value);
    // Mass and inertia from the density and the colliders' volumes.
    void SetDensity(float density);
    void set_detectCollisions(bool value);
    // A kinematic body gets the pose as the next step's target; another is placed at once.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);
};

class Collider : public Component
{
    VORTAN_CLASS(Collider, Component)

public:
    void set_enabled(bool value);
    Rigidbody* get_attachedRigidbody();
};

class BoxCollider : public Collider
{
    VORTAN_CLASS(BoxCollider, Collider)

public:
    void set_size(Vector3 value);
};

class Cloth : public Component
{
    VORTAN_CLASS(Cloth, Component)

public:
    // A constant acceleration on every particle, as a wind.
    Vector3 get_externalAcceleration();
    void set_externalAcceleration(Vector3 value);
};
} // namespace TavixEngine
