#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Physics/Kit/KitObjects.h"

class MessageDispatchTable;
class PhysicMaterial;
class Rigidbody;
class Transform;

// The base of the 3D collision shapes (Collider.cpp: fields, stored form, messages; ColliderShape.cpp:
// the shape's life cycle). While enabled on a game object active in the hierarchy it owns exactly one kit
// shape, on the kit body of the nearest Rigidbody up the hierarchy or on a static actor of its own. The
// shape's user data is the collider; its filter data carry the layer and the collider's address.
// Main thread.
class Collider : public Tavix::Component
{
    TAVIX_DECLARE_OBJECT(Collider, Tavix::Component)
    TAVIX_DECLARE_TRANSFER(Collider)

public:
    // Report bits of filter word0 (above the layer byte).
    static constexpr uint32_t kReportStayBits = 0x21C00;
    static constexpr uint32_t kReportEnterExitBits = 0x21400;
    // Filter word2: actor kind, continuous detection, collisions off.
    static constexpr uint32_t kWord2Static = 1;
    static constexpr uint32_t kWord2Body = 2;
    static constexpr uint32_t kWord2Continuous = 4;
    static constexpr uint32_t kWord2ContinuousDynamic = 12;
    static constexpr uint32_t kWord2CollisionsDisabled = 16;
    // Notification mask bit 9: a component handles "OnTriggerStay".
    static constexpr uint32_t kNotifyTriggerStay = 0x200;
    // TransformChanged masks the colliders send themselves.
    static constexpr uint32_t kForcePoseUpdate = 0x80000000u;
    static constexpr uint32_t kCenterChanged = 0x80000003u;

    Collider(MemoryLabel label, ObjectCreationMode mode);
    ~Collider() override;

    static void InitializeClass();
    static void RegisterMessageHandlers(MessageDispatchTable& table);

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void OnNotificationMaskChanged(unsigned mask) override;
    void Deactivate(int deactivateMode) override;
    bool HasEnabledState() const override { return true; }
    bool GetEnabled() const override { return m_Enabled; }
    void SetEnabled(bool enabled) override;

    virtual bool SupportsMaterial() const { return true; }
    virtual bool SupportsIsTrigger() const { return true; }
    virtual void SetIsTrigger(bool value);
    bool GetIsTrigger() const { return m_IsTrigger; }
    // The body the shape hangs on; null for a static actor or without shape.
    Rigidbody* GetAttachedRigidbody() const;
    virtual AABB GetBounds();

    // Releases any shape and creates one for the current geometry.
    virtual void Create(const Rigidbody* ignoredBody) = 0;
    virtual void ScaleChanged() = 0;
    virtual void Cleanup();
    void ReCreate();
    // "ForceRecreateCollider": a new shape when active and enabled.
    void ForceRecreate();
    void CreateIfNeeded();
    virtual Matrix4x4f GetGlobalPoseMatrix(Transform& transform);
    virtual void TransformChanged(uint32_t mask);
    virtual void SetStaticPose();

    // The body a new shape must hang on: the collider's own game object's, else the nearest parent's,
    // among bodies whose game object is active in the hierarchy and that are not ignoredBody.
    Rigidbody* FindNewAttachedRigidbody(const Rigidbody* ignoredBody) const;
    void CreateShape(const PhysicsKit::Geometry& geometry, const Rigidbody* ignoredBody);
    void SetMaterial(PPtr<PhysicMaterial> material);
    PPtr<PhysicMaterial> GetMaterial() const { return m_Material; }
    int32_t GetMaterialID() const { return m_Material.GetInstanceID(); }
    void RefreshLayer();
    void IgnoreCollision(Collider& other, bool ignore);
    bool IsIgnoring(const Collider& other) const;
    void UpdateBodyMass();
    void RecreateIgnoringBody(const Rigidbody* body);

    PhysicsKit::Shape* GetShape() const { return m_Shape; }
    float GetContactOffset() const { return m_ContactOffset; }
    // "Scene hierarchy path \"...\"" of the collider's game object.
    core::string GetDescription() const;
    // The collider a filter data names (words 1 and 3).
    static Collider* FromFilterData(const PhysicsKit::FilterData& data);
    // The report bits of word0 for a notification mask.
    static uint32_t ReportBitsForMask(uint32_t mask);

protected:
    // The static actor's pose: the transform's world rotation and position.
    virtual PhysicsKit::Pose GetWorldPose();
    // The shape's local pose on a body; false (error logged, nothing changed) when not finite.
    bool ComputeLocalPose(Transform& bodyTransform, PhysicsKit::Pose& localPose);
    void SetShapeLocalPose(const PhysicsKit::Pose& localPose);
    // The shared subclass part of TransformChanged (box, sphere, capsule).
    void PrimitiveTransformChanged(uint32_t mask);
    bool IsActiveAndEnabled() const;
    Transform* GetTransform() const;

    PhysicsKit::Shape* m_Shape = nullptr;

private:
    void SetupShape(const PhysicsKit::Geometry& geometry, PhysicsKit::Actor& actor, int collisionDetectionMode, bool collisionsDisabled);
    void ApplyShapeFlags();
    PhysicsKit::Material* ResolveKitMaterial() const;

    PPtr<PhysicMaterial> m_Material;
    bool m_IsTrigger = false;
    bool m_Enabled = true;
    dynamic_array<Collider*> m_IgnoreSet;
    // The colliders whose ignore sets hold this one (sorted the same way): they forget it when it goes.
    dynamic_array<Collider*> m_IgnoredBy;
    float m_ContactOffset;
};
