#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/FixedCallbackList.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Objects/PPtr.h"

class Camera;
class Material;
class ShaderPropertySheet;
class RenderNodeQueue;
struct RenderNodeCullEntry;
struct RendererSnapshot;
class SharedReferenceBatch;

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
    kRendererVisible = 0x1000, // never set in m_Flags: BaseRenderer::IsVisibleInScene keeps it apart
    kRendererProbesFromAnchorSH = 0x2000,
    kRendererDefaultFlags = 0x540,
};
// The highest renderer type that is a renderer component (a Component on a game object).
constexpr int kLastComponentRendererType = 8;
constexpr uint16_t kNoLightmapIndex = 0xFFFF;
constexpr int kRendererTypeCount = 64;

// Light-probe usage (RendererData::m_LightProbeUsage bits 0-1).
enum LightProbeUsage : uint8_t
{
    kLightProbeUsageOff = 0,
    kLightProbeUsageBlendProbes = 1,
    kLightProbeUsageProxyVolume = 2,
    kLightProbeUsageNoInterpolation = 3,
    kLightProbeUsageMask = 3,
};
// The reflection-probe usage rides in bits 2-3 of the same byte, so the snapshot carries it.
constexpr int kReflectionProbeUsageShift = 2;
constexpr uint8_t kReflectionProbeUsageBits = 3u << kReflectionProbeUsageShift;

class BaseRenderer;
class PagedLinearBuffer;

// The stages of BaseRenderer::PrefetchTransformInfo.
enum RendererPrefetchStage
{
    kRendererPrefetchObject,
    kRendererPrefetchLinked,
};

// A renderer type's callback: the visible renderers of that type (or one renderer), the camera (null
// when none is current) and its world-to-camera matrix. Main thread.
using RendererTypeCallback = void (*)(BaseRenderer* const* renderers, int count, Camera* camera,
                                      const Matrix4x4f* worldToCamera);
// The callback list of a renderer type (0-63); register RendererTypeCallback entries. A type outside
// 0-63 answers null.
FixedCallbackList* GetRendererTypeCallbacks(int rendererType);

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
    uint8_t m_LightProbeUsage = 0; // bits 0-1; bits 2-3 the reflection-probe usage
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

    // Writes this renderer's node at entry.nodeIndex of the queue (FillRendererSnapshot); false when
    // it wrote none. Renderers that draw add their callbacks to the node.
    virtual bool AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry);
    // Calls this renderer's type callbacks (GetRendererTypeCallbacks) with the renderer alone and the
    // registry's current camera.
    virtual void InvokeRendererTypeCallbacks();
    virtual void BecameVisible() { m_VisibleInScene = true; }
    virtual void BecameInvisible() { m_VisibleInScene = false; }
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
    // Whether GetWorldAABB may run on a job beside other renderers' right now: the refresh then
    // writes only this renderer and only reads its transform's arrays and its mesh. False unless a
    // renderer type says so.
    virtual bool CanUpdateTransformInfoInJob() const { return false; }
    // Asks for the memory the transform refresh and the node fill read (PrefetchRenderersAhead):
    // the whole object, or what it points at. Changes nothing.
    virtual void PrefetchTransformInfo(int /*stage*/) const {}
    // The instance id of the component this renderer is (0 for transient renderers); renderer
    // components answer without a cast.
    virtual int32_t GetRendererInstanceID() const;
    // The index of the probe proxy volume lighting this renderer in the frame's render data, or -1
    // (transient renderers have no game object to carry one).
    virtual int32_t GetLightProbeProxyIndex() const { return -1; }

    // Fills nodes[entry.nodeIndex] from this renderer (main thread): the data block, a reference on
    // the custom property sheet, the light-probe set-up, and the materials from the entry's paged
    // buffer with one reference each (the default material for an empty slot). Answers the index.
    uint32_t FillRendererSnapshot(RendererSnapshot* nodes, const RenderNodeCullEntry& entry);
    // The material step for snapshots filled inside jobs: resolves by id without loading and takes
    // only shared data that is built and current. False (every reference taken released) when a
    // material is not loaded or not ready; the caller then fills the node on the main thread. With a
    // batch, the slots' references are taken through it (complete once the batch is flushed).
    bool FillSnapshotMaterialsForJob(RendererSnapshot& node, PagedLinearBuffer& pagedBuffer,
                                     SharedReferenceBatch* references = nullptr) const;
    // FillRendererSnapshot inside a job: the transform information must be current (not dirty); the
    // materials go through FillSnapshotMaterialsForJob. False (nothing held) when they are not ready.
    bool FillRendererSnapshotForJob(RendererSnapshot* nodes, const RenderNodeCullEntry& entry,
                                    SharedReferenceBatch* references = nullptr);

    // The probe anchor (a Transform's instance id, 0 for none).
    int32_t GetProbeAnchor() const { return m_ProbeAnchor; }
    void SetProbeAnchor(int32_t transformInstanceID) { m_ProbeAnchor = transformInstanceID; }
    // Where the next light-probe search starts: the cell found last time (-1: none yet).
    int32_t GetLastLightProbeTetIndex() const { return m_LastLightProbeTetIndex; }
    void SetLastLightProbeTetIndex(int32_t index) { m_LastLightProbeTetIndex = index; }
    void SetLightProbeUsage(uint8_t usage)
    {
        m_RendererData.m_LightProbeUsage =
            static_cast<uint8_t>((m_RendererData.m_LightProbeUsage & ~kLightProbeUsageMask) | (usage & kLightProbeUsageMask));
    }
    void MarkTransformDirty() { m_TransformDirty = true; }

    // Refresh the transform information first when either dirty byte is set.
    void GetWorldAABB(AABB& out);
    void GetLocalAABB(AABB& out);

    const RendererData& GetRendererData() const { return m_RendererData; }
    bool IsTransformDirty() const { return m_TransformDirty; }
    bool IsBoundsDirty() const { return m_BoundsDirty; }
    int GetRendererType() const { return m_RendererData.m_Flags & kRendererTypeMask; }
    bool IsVisibleInScene() const { return m_VisibleInScene; }

    // The node index in the renderer scene, -1 while not in it; the scene rewrites it when it moves
    // the node.
    int32_t GetSceneHandle() const { return m_SceneHandle; }
    void SetSceneHandle(int32_t handle) { m_SceneHandle = handle; }

protected:
    void RefreshTransformInfoIfDirty();
    // Everything but the materials (no material slots, no callbacks).
    void FillSnapshotCommon(RendererSnapshot& node, const RenderNodeCullEntry& entry) const;
    void FillSnapshotMaterials(RendererSnapshot& node, PagedLinearBuffer& pagedBuffer) const;

    RendererData m_RendererData;
    // Either makes the next bounds query or snapshot refresh the transform information first.
    bool m_TransformDirty = true;
    bool m_BoundsDirty = true;
    // Apart from m_Flags: the main thread marks visibility at the end of a cull while the shadow-caster
    // jobs of the same cull still read the flags.
    bool m_VisibleInScene = false;
    int32_t m_ProbeAnchor = 0; // instance id of a Transform, 0 for none
    int32_t m_LastLightProbeTetIndex = -1;
    int32_t m_SceneHandle = -1;
};
