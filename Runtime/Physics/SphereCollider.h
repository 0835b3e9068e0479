#pragma once

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Physics/Collider.h"

// A sphere of m_Radius around m_Center, scaled by the transform's largest axis. Main thread.
class SphereCollider : public Collider
{
    TAVIX_DECLARE_OBJECT(SphereCollider, Collider)
    TAVIX_DECLARE_TRANSFER(SphereCollider)

public:
    static constexpr int kClassVersion = 2;

    SphereCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    void OnAfterLoad(unsigned modeFlags) override;
    void Reset() override;
    void ApplyCreationDefaults() override;
    AABB GetBounds() override;
    void Create(const Rigidbody* ignoredBody) override;
    void ScaleChanged() override;

    void SetRadius(float radius);
    float GetRadius() const { return m_Radius; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    // |radius × the largest |scale × extra||, at least 1e-5.
    float GetScaledRadius(const Vector3f& extra = Vector3f::one);
    Vector3f GetWorldCenter();

protected:
    PhysicsKit::Pose GetWorldPose() override;

private:
    float m_Radius = 0.5f;
    Vector3f m_Center = Vector3f::zero;
};
