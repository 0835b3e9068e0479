/*
 * Declares the box collider, which splits its state in two: the authored size and centre, kept
 * exactly as set, and the kit shape's half extents, computed from them on demand. Code that needs
 * the real collision size should call GetGlobalExtents, since GetSize ignores the transform's
 * scale.
 */
#pragma once

#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/ColliderWarning.h"

// A box: full edge lengths m_Size around m_Center, in the transform's space. Main thread.
class BoxCollider : public Collider
{
    TAVIX_DECLARE_OBJECT(BoxCollider, Collider)
    TAVIX_DECLARE_TRANSFER(BoxCollider)

public:
    // Written with the data. Version 2 stores full sizes; the reader converts older half sizes.
    static constexpr int kClassVersion = 2;
    static constexpr char kNegativeScaleWarning[] =
        "BoxColliders does not support negative scale or size.\nThe effective box size has been forced positive and is likely "
        "to give unexpected collision geometry.\nIf you absolutely need to use negative scaling you can use the convex "
        "MeshCollider.";
    static constexpr char kStaticBatchingWarning[] =
        "BoxColliders created at Runtime does not work well with Statically Combined meshes.\nStatically Combined meshes "
        "cannot be expected to have the same size as the original Mesh.\nPlease either add the BoxColliders in the Editor "
        "or avoid setting the GameObject to Static.";

    BoxCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}
    ~BoxCollider() override;

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void Reset() override;
    void ApplyCreationDefaults() override;
    void Create(const Rigidbody* ignoredBody) override;
    void ScaleChanged() override;
    void Cleanup() override;

    // Works with or without a shape; with one, it also updates the geometry and the body mass.
    void SetSize(const Vector3f& size);
    const Vector3f& GetSize() const { return m_Size; }
    void SetCenter(const Vector3f& center);
    const Vector3f& GetCenter() const { return m_Center; }
    // The kit half extents: |size × lossy scale × extra × 0.5|, at least the float epsilon. A negative
    // product files the negative-scale warning while a shape exists.
    Vector3f GetGlobalExtents(const Vector3f& extra = Vector3f::one);
    // m_Center taken through the transform, or returned unchanged when there is no transform.
    Vector3f GetWorldCenter();
    bool IsNegativeScaleWarningPending() const { return m_NegativeScaleWarning.IsPending(); }
    bool IsStaticBatchingWarningPending() const { return m_StaticBatchingWarning.IsPending(); }

protected:
    PhysicsKit::Pose GetWorldPose() override;

private:
    Vector3f m_Center = Vector3f::zero;
    // May hold negative values: only the derived half extents are forced positive, so the sign
    // survives saving.
    Vector3f m_Size = Vector3f::one;
    // Mutable state behind GetGlobalExtents, which is why that getter is not const.
    ColliderWarning m_NegativeScaleWarning;
    // Filed only from ApplyCreationDefaults, so loading a collider does not raise it.
    ColliderWarning m_StaticBatchingWarning;
};
