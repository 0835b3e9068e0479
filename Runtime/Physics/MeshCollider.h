#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix3x3.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/ColliderWarning.h"
#include "Runtime/Physics/Rigidbody.h"

namespace PhysicsKit
{
class BaseMesh;
}

// A collider whose geometry is a Mesh: the hull of its positions (convex) or its triangles. The kit mesh
// is the Mesh's shared one, scaled by the shape, unless the collider needs its own copy cooked with the
// world scale baked in (inflation, skew or mirroring, or a mesh that asks for it). A non-convex collider
// works only static or on a kinematic body, and never as a trigger. Main thread.
class MeshCollider : public Collider
{
    TAVIX_DECLARE_OBJECT(MeshCollider, Collider)
    TAVIX_DECLARE_TRANSFER(MeshCollider)

public:
    static constexpr int kClassVersion = 2;
    static constexpr float kDefaultSkinWidth = 0.01f;
    static constexpr float kMinSkinWidth = 1e-20f;
    // The largest float below the float maximum.
    static constexpr float kMaxSkinWidth = 3.4028233e38f;

    MeshCollider(MemoryLabel label, ObjectCreationMode mode);
    ~MeshCollider() override;

    static void InitializeClass();
    static void RegisterMessageHandlers(MessageDispatchTable& table);

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void Reset() override;
    void CheckConsistency() override;
    void SetIsTrigger(bool value) override;
    void Create(const Rigidbody* ignoredBody) override;
    void ScaleChanged() override;
    void Cleanup() override;
    void TransformChanged(uint32_t mask) override;

    void SetConvex(bool value);
    bool GetConvex() const { return m_Convex; }
    void SetSharedMesh(PPtr<Mesh> mesh);
    PPtr<Mesh> GetSharedMesh() const { return m_Mesh; }
    int32_t GetSharedMeshID() const { return m_Mesh.GetInstanceID(); }
    void SetSkinWidth(float value);
    float GetSkinWidth() const { return m_SkinWidth; }
    void SetInflateMesh(bool value) { m_InflateMesh = value; }
    bool GetInflateMesh() const { return m_InflateMesh; }
    // The shape's kit mesh is the Mesh's shared one.
    bool UsesSharedMesh() const { return m_SharedMeshFlag; }
    bool IsMeshModified() const { return m_MeshModified; }
    void SetMeshModified() { m_MeshModified = true; }

    // A non-uniform scale that is skewed (an off-diagonal element above 0.01 or not a number) or
    // mirrored (a negative diagonal element) needs the scale baked into the vertices.
    static bool NeedsBakedScale(uint32_t transformType, const Matrix3x3f& rotationScale);

private:
    PhysicsKit::BaseMesh* PrepareKitMesh(Vector3f& scale);
    PhysicsKit::BaseMesh* GetOwnKitMesh() const;
    void CreateWithKitMesh(PhysicsKit::BaseMesh* kitMesh, const Rigidbody* ignoredBody, const Vector3f& scale);
    bool IsGameObjectActive() const;
    void UnlinkLists();

    bool m_Convex = false;
    bool m_SharedMeshFlag = false;
    PPtr<Mesh> m_Mesh;
    int32_t m_CreationMesh = 0;
    MeshUser m_MeshUser;
    NonConvexMeshColliderNode m_BodyNode;
    ColliderWarning m_NonConvexWarning;
    bool m_MeshModified = true;
    bool m_InflateMesh = false;
    bool m_CreationInflate = false;
    float m_SkinWidth = kDefaultSkinWidth;
    float m_CookedSkinWidth = 0.0f;
};
