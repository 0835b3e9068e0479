#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/ListNode.h"

struct GeometryJobInstruction;
class GfxDevice;
class GPUSkinPoseBuffer;
class JobBatchDispatcher;
class SharedGfxBuffer;
struct RendererSnapshot;
struct RenderNodeDrawContext;
struct ShaderPassDrawInfo;
struct SkinMeshInfo;
namespace Tavix
{
class Cloth;
}

// A renderer whose mesh is deformed every frame by bones (the explicit m_Bones list) and blend shapes.
// It keeps the deformed copy of the mesh's first stream in a device buffer of its own (and the previous
// frame's for motion vectors), prepares one skinning record per frame, has it deformed by a device
// geometry job (or on the device, or inline for a bake) and draws its node with that buffer in place of
// stream 0. Visible, enabled and active renderers sit in the global skinned list that the per-frame
// pass deforms. Main thread, apart from the deformation jobs.
class SkinnedMeshRenderer : public Renderer
{
    TAVIX_DECLARE_OBJECT(SkinnedMeshRenderer, Renderer)
    TAVIX_DECLARE_TRANSFER(SkinnedMeshRenderer)

public:
    static constexpr int kClassVersion = 2;

    // Flags of Prepare.
    enum PrepareFlags : uint32_t
    {
        kPrepareKeepSkinBuffer = 1,
        kPrepareToCPUOutput = 2,
        kPrepareAllowGPUSkinning = 8,
    };

    SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    // Messages, field renames, the blend-shape binding and the player loop's skinning step.
    static void InitializeClass();
    static void CleanupClass();
    static void RegisterMessageHandlers(class MessageDispatchTable& table);

    void CleanupBeforeDestroy() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void Reset() override;
    void Deactivate(int deactivateMode) override;
    void UpdateSceneRegistration() override;
    void UpdateTransformInfo() override;
    bool AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry) override;
    // The base's copy of the world matrix, then SwapSkinBuffers.
    void CopyWorldMatrix() override;

    virtual void OnBecameVisible();
    virtual void OnBecameInvisible();
    // With skinned motion vectors, this frame's and the previous frame's buffers trade places.
    virtual void SwapSkinBuffers();

    // --- Mesh and bones ---
    Mesh* GetSharedMesh() const;
    void SetSharedMesh(PPtr<Mesh> mesh);
    // Resolves m_Mesh; a change moves the mesh-user link and marks the transform and bounds dirty.
    void UpdateCachedMesh();
    Mesh* GetCachedMesh() const { return m_CachedMesh; }
    const dynamic_array<PPtr<Transform>>& GetBones() const { return m_Bones; }
    void SetBones(const dynamic_array<PPtr<Transform>>& bones);
    PPtr<Transform> GetRootBone() const { return m_RootBone; }
    void SetRootBone(PPtr<Transform> root);
    // The live root bone, else the render transform.
    Transform* GetRootBoneTransform() const;

    // --- Settings ---
    int GetQuality() const { return m_Quality; }
    // 0 (from the quality settings), 1, 2 or 4; anything else is clamped as quality levels clamp their
    // blend weights (3 gives 2).
    void SetQuality(int quality);
    // m_Quality, or the current quality level's blend weights when it is 0.
    int GetInfluenceCount() const;
    bool GetUpdateWhenOffscreen() const { return m_UpdateWhenOffscreen; }
    void SetUpdateWhenOffscreen(bool value);
    bool GetSkinnedMotionVectors() const { return m_SkinnedMotionVectors; }
    void SetSkinnedMotionVectors(bool value) { m_SkinnedMotionVectors = value; }
    const AABB& GetLocalBounds() const { return m_AABB; }
    void SetLocalBounds(const AABB& bounds);
    bool IsVisible() const { return m_Visible; }

    // --- Blend shapes ---
    float GetBlendShapeWeight(int index) const;
    // Grows the weights to the channel count; an index outside the channels is logged.
    void SetBlendShapeWeight(int index, float value);
    const dynamic_array<float>& GetBlendShapeWeights() const { return m_BlendShapeWeights; }
    uint32_t GetBlendShapeChannelCount() const { return m_BlendShapeChannelCount; }
    // The weights up to the last one above 0.0001, within the channel count.
    int GetActiveBlendShapeCount() const;

    // --- Skinning ---
    // The record of one deformation (flags: PrepareFlags), or null (logged when the bones are bad).
    SkinMeshInfo* Prepare(uint32_t flags, JobBatchDispatcher* dispatcher);
    // As Prepare without GPU skinning, skin buffer or output, matrices relative to rootWorldToLocal.
    SkinMeshInfo* PrepareForSampling(const Matrix4x4f& rootWorldToLocal);
    // The renderer's deformed mesh in its own space into target (nothing for the shared mesh itself).
    void BakeMesh(Mesh& target);
    // Each bone's world matrix premultiplied by rootWorldToLocal and times its bind pose; false when
    // m_Bones is shorter than the mesh's bones, empty, or no bone resolves.
    bool CalculateSkinMatrices(const Matrix4x4f& rootWorldToLocal, Matrix4x4f* out, int boneCount) const;
    // Without m_Bones: the matrices from the pose of the animator above, when the animation module
    // maps the mesh's bone hashes onto its skeleton (an animator without a transform hierarchy).
    bool CanSkinFromAnimator(const Mesh& mesh, int boneCount) const;
    bool CalculateAnimatorSkinMatrices(const Mesh& mesh, Matrix4x4f* out, int boneCount) const;
    // No cloth, a pose buffer, GPU skinning enabled and the device able to do it.
    bool IsGPUSkinning() const;
    // The skin buffers (null until the first skin).
    SharedGfxBuffer* GetSkinBuffer() const { return m_SkinBuffer; }
    SharedGfxBuffer* GetPreviousSkinBuffer() const { return m_PreviousSkinBuffer; }
    uint32_t GetGeometryJobFence() const { return m_GeometryJobFence; }
    bool IsInSkinnedList() const { return m_SkinnedListNode.IsInList(); }

    // The per-frame pass over the skinned list: with true (the player loop's skinning step) the renderers
    // without a cloth; with false (the cloth module's pass) those with one, skinned on the CPU and handed
    // to their cloth, listed in deformed for UploadClothVertices.
    static void SkinVisibleRenderers(bool withoutCloth, dynamic_array<SkinnedMeshRenderer*>* deformed);

    // --- Cloth ---
    // Set by the cloth on creation, cleared by its cleanup and before it is destroyed.
    Tavix::Cloth* GetCloth() const { return m_Cloth; }
    void SetCloth(Tavix::Cloth* cloth);
    // Skins on the CPU and hands the vertices to the cloth (readBack: the cloth writes its particles
    // back at once); false when there was nothing to skin.
    bool SkinForCloth(bool readBack);
    // The CPU-skinned vertices the cloth wrote into the skin buffer; the local bounds from the cloth.
    void UploadClothVertices();
    const dynamic_array<uint8_t>& GetCPUSkinOutput() const { return m_CPUSkinOutput; }
    // The player setting that allows device skinning (set at start-up; off by default).
    static void SetGPUSkinningEnabled(bool enabled);

    // The node draw: the skin buffer in place of stream 0, with previous positions as an extra stream
    // carrying the normal channel when asked and present.
    static void DrawSkinnedNode(const RenderNodeDrawContext& context, uint32_t nodeIndex, const ShaderPassDrawInfo& pass, int subset,
                                bool withPreviousPositions);

private:
    struct SkinnedListNode : ListElement
    {
        SkinnedMeshRenderer* owner = nullptr;
    };

    static void OnBecameVisibleHandler(Tavix::Component* receiver, int, struct MessageData*);
    static void OnBecameInvisibleHandler(Tavix::Component* receiver, int, struct MessageData*);
    static void OnDidModifyMeshDeleteHandler(Tavix::Component* receiver, int, struct MessageData*);
    static void OnDidModifyMeshHandler(Tavix::Component* receiver, int, struct MessageData*);

    void UpdateSkinnedListMembership();
    void MakeSkinBufferUnique(bool gpuSkinning, uint32_t size);
    void ReleaseSkinBuffers();
    // Ends the pending geometry job of this renderer (its buffer is then written).
    void EndGeometryJob();
    // Hands a record to the device: on the device itself, or appended to jobs as a geometry job.
    void Dispatch(SkinMeshInfo* info, bool lastGpuOfPass, GfxDevice& device, GeometryJobInstruction* jobs, int& jobCount);
    // The union of the non-empty per-bone boxes, each through boneSpace * bone world matrix; false
    // without bones to measure.
    bool CalculateBoneBounds(const Matrix4x4f& boneSpace, AABB& out) const;
    // The skinning setup shared by Prepare and PrepareForSampling; null when there is nothing to skin.
    SkinMeshInfo* PrepareRecord(uint32_t flags, bool forSampling, const Matrix4x4f* rootWorldToLocal);

    uint32_t m_GeometryJobFence = 0;
    Mesh* m_CachedMesh = nullptr;
    PPtr<Mesh> m_Mesh;
    dynamic_array<PPtr<Transform>> m_Bones;
    PPtr<Transform> m_RootBone;
    uint32_t m_BlendShapeChannelCount = 0;
    dynamic_array<float> m_BlendShapeWeights;
    AABB m_AABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    int32_t m_Quality = 0;
    bool m_UpdateWhenOffscreen = false;
    bool m_SkinnedMotionVectors = true;
    bool m_DirtyAABB = true;
    bool m_Visible = false;
    bool m_NeedsPreparation = false;
    bool m_IgnoreRootBone = false; // set while baking: the result is in the renderer's own space
    SharedGfxBuffer* m_SkinBuffer = nullptr;
    SharedGfxBuffer* m_PreviousSkinBuffer = nullptr;
    dynamic_array<uint8_t> m_CPUSkinOutput;
    uint32_t m_MeshChannelMask = 0;
    GPUSkinPoseBuffer* m_PoseBuffer = nullptr;
    Tavix::Cloth* m_Cloth = nullptr;
    MeshUser m_MeshUser;
    SkinnedListNode m_SkinnedListNode;
};
