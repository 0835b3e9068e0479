#pragma once

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Physics/Kit/KitObjects.h"

// Friction and bounce settings. Registered so that colliders and the physics manager can reference one;
// what they read of it is here. Its stored fields and its own kit material arrive with the class's own
// issue: until then a material gives its values, and shapes use the default kit material.
class PhysicMaterial : public NamedObject
{
    TAVIX_DECLARE_OBJECT(PhysicMaterial, NamedObject)

public:
    PhysicMaterial(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

    float GetDynamicFriction() const { return m_DynamicFriction; }
    float GetStaticFriction() const { return m_StaticFriction; }
    float GetBounciness() const { return m_Bounciness; }
    PhysicsKit::CombineMode GetFrictionCombine() const { return m_FrictionCombine; }
    PhysicsKit::CombineMode GetBounceCombine() const { return m_BounceCombine; }
    void SetDynamicFriction(float value) { m_DynamicFriction = value; }
    void SetStaticFriction(float value) { m_StaticFriction = value; }
    void SetBounciness(float value) { m_Bounciness = value; }
    void SetFrictionCombine(PhysicsKit::CombineMode mode) { m_FrictionCombine = mode; }
    void SetBounceCombine(PhysicsKit::CombineMode mode) { m_BounceCombine = mode; }
    // This material's own kit material; null until the class has one.
    PhysicsKit::Material* GetKitMaterial() const { return nullptr; }

private:
    float m_DynamicFriction = 0.6f;
    float m_StaticFriction = 0.6f;
    float m_Bounciness = 0.0f;
    PhysicsKit::CombineMode m_FrictionCombine = PhysicsKit::CombineMode::Average;
    PhysicsKit::CombineMode m_BounceCombine = PhysicsKit::CombineMode::Average;
};
