#pragma once

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Physics/Collider.h"

// A capsule of m_Radius and total height m_Height along axis m_Direction (0 X, 1 Y, 2 Z) around
// m_Center. The kit capsule lies along its local X axis; the axis rotation turns it. Main thread.
class CapsuleCollider : public Collider
{
    TAVIX_DECLARE_OBJECT(CapsuleCollider, Collider)
    TAVIX_DECLARE_TRANSFER(CapsuleCollider)

public:
    CapsuleCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    void OnAfterLoad(unsigned modeFlags) override;
    void Reset() override;
    void ApplyCreationDefaults() override;
    AABB GetBounds() override;
    void Create(const Rigidbody* ignoredBody) override;
    void ScaleChanged() override;

    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetHeight(float height);
    float GetHeight() const { return m_Height; }
    int GetDirection() const { return m_Direction; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    // (radius, core height): the radius scaled by the larger of the two other axes, the core the
    // scaled height less both caps; each at least 1e-5.
    Vector2f GetScaledDimensions(const Vector3f& extra = Vector3f::one);
    Quaternionf GetAxisRotation() const;
    Vector3f GetWorldCenter();
    PhysicsKit::Pose GetWorldPose() override;

private:
    float m_Radius = 0.5f;
    float m_Height = 1.0f;
    int32_t m_Direction = 1;
    Vector3f m_Center = Vector3f::zero;
};
