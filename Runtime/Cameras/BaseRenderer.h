#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Objects/PPtr.h"

class Material;
class ShaderPropertySheet;
class RenderNodeQueue;
struct RenderNodeCullEntry;

// The sub-meshes a statically batched renderer draws from its combined mesh; both 0 when not batched.
struct StaticBatchInfo
{
    uint16_t firstSubMesh;
    uint16_t subMeshCount;
};

// Bits of RendererData::m_Flags.
enum RendererFlags : uint16_t
{
    kRendererTypeMask = 0x3F,        // renderer type 0-63; 0-8 are renderer components
    kRendererShadowCastingMask = 0xC0,
    kRendererReceiveShadows = 0x100,
    kRendererHasLastPositionData = 0x200,
    kRendererMotionVectorMask = 0xC00,
    kRendererVisible = 0x1000,
    kRendererProbesFromAnchorSH = 0x2000,
    kRendererDefaultFlags = 0x540,
};
// The highest renderer type that is a renderer component (a Component on a game object).
constexpr int kLastComponentRendererType = 8;
constexpr uint16_t kNoLightmapIndex = 0xFFFF;

// The renderer record that culling and the render loops read, copied field by field into the
// renderer snapshot. Its owners fill the matrices and bounds in UpdateTransformInfo.
struct RendererData
{
    Matrix4x4f m_WorldMatrix = Matrix4x4f::identity;
    Matrix4x4f m_PreviousWorldMatrix = Matrix4x4f::identity;
    AABB m_WorldAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    AABB m_LocalAABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    uint32_t m_TransformType = 0;
    StaticBatchInfo m_StaticBatchInfo = {0, 0};
    uint16_t m_SortingLayer = 0x8000;
    uint16_t m_SortingOrder = 0x8000;
    ShaderPropertySheet* m_CustomProperties = nullptr; // per-renderer property block; one reference held
    Vector4f m_LightmapST = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    Vector4f m_DynamicLightmapST = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    uint16_t m_LightmapIndex = kNoLightmapIndex;
    uint16_t m_DynamicLightmapIndex = kNoLightmapIndex;
    int32_t m_ProbeIndex = -1;
    uint16_t m_Flags = kRendererDefaultFlags;
    uint8_t m_LightProbeUsage = 0; // bits 0-1
};

// The part of every drawable thing that culling and the render loops see: renderer components embed
// it beside Component, transient renderers derive from it alone. Main thread.
class BaseRenderer
{
public:
    // Renderer types 0-8 are renderer components; the others are transient renderers.
    explicit BaseRenderer(int rendererType = 0);
    virtual ~BaseRenderer() = default;
    BaseRenderer(const BaseRenderer&) = delete;
    BaseRenderer& operator=(const BaseRenderer&) = delete;

    // Writes this renderer's node at entry.nodeIndex of the queue; false when it wrote none. The
    // snapshot fill of the render loops arrives with camera rendering; until then the base writes
    // no node and renderers that draw override this.
    virtual bool AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry);
    // The per-renderer-type callbacks of the render loops; none exist before camera culling.
    virtual void InvokeRendererTypeCallbacks() {}
    virtual void BecameVisible() { m_RendererData.m_Flags |= kRendererVisible; }
    virtual void BecameInvisible() { m_RendererData.m_Flags &= static_cast<uint16_t>(~kRendererVisible); }
    virtual int GetLayer() const = 0;
    virtual int GetMaterialCount() const = 0;
    // The material reference at index, 0 <= index < GetMaterialCount.
    virtual PPtr<Material> GetMaterial(int index) const = 0;
    // The sub-mesh that material index draws.
    virtual int GetSubsetIndex(int index) const { return index; }
    virtual int GetExtraVertexStreamFlags() const { return 0; }
    // Keeps the current world matrix as the previous frame's (motion vectors).
    virtual void CopyWorldMatrix() { m_RendererData.m_PreviousWorldMatrix = m_RendererData.m_WorldMatrix; }
    // Recomputes the world matrix, transform type and both bounds.
    virtual void UpdateTransformInfo() = 0;

    // Refresh the transform information first when either dirty byte is set.
    void GetWorldAABB(AABB& out);
    void GetLocalAABB(AABB& out);

    const RendererData& GetRendererData() const { return m_RendererData; }
    bool IsTransformDirty() const { return m_TransformDirty; }
    bool IsBoundsDirty() const { return m_BoundsDirty; }
    int GetRendererType() const { return m_RendererData.m_Flags & kRendererTypeMask; }
    bool IsVisibleInScene() const { return (m_RendererData.m_Flags & kRendererVisible) != 0; }

    // The node index in the renderer scene, -1 while not in it; the scene rewrites it when it moves
    // the node.
    int32_t GetSceneHandle() const { return m_SceneHandle; }
    void SetSceneHandle(int32_t handle) { m_SceneHandle = handle; }

protected:
    void RefreshTransformInfoIfDirty();

    RendererData m_RendererData;
    // Either makes the next bounds query or snapshot refresh the transform information first.
    bool m_TransformDirty = true;
    bool m_BoundsDirty = true;
    int32_t m_ProbeAnchor = 0; // instance id of a Transform, 0 for none
    int32_t m_SceneHandle = -1;
};
