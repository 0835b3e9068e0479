/*
 * Deforms meshes by bones and blend shapes for drawing. Visible, active renderers sit in one
 * global list; SkinVisibleRenderers walks it, each renderer prepares a SkinMeshInfo record, and
 * Dispatch runs GPU skinning or queues a geometry job that fills the skin buffer. AddAsRenderNode
 * skins on the spot if that is still due, ends the job and stores the buffers in a node, which
 * DrawSkinnedNode draws without the renderer. CopyWorldMatrix swaps current and previous skin
 * buffers and belongs before the frame's skinning. Renderers with a cloth are skinned
 * synchronously on the CPU instead.
 */
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Jobs/JobBatchDispatcher.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/PageAllocator.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Renderers/RendererAnimationBindings.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Meshes/SkinningDeform.h"
#include "Runtime/Objects/ComponentSearch.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformHierarchy.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/ValueRecordTransfers.h"

TAVIX_IMPLEMENT_OBJECT(SkinnedMeshRenderer, 137, .initialize = &SkinnedMeshRenderer::InitializeClass,
                       .cleanup = &SkinnedMeshRenderer::CleanupClass)

namespace
{
constexpr TransferMetaFlags kHideInEditor = 1;
constexpr int kChannelPosition = int(VertexChannel::Position);
constexpr int kChannelNormal = int(VertexChannel::Normal);
constexpr int kChannelTangent = int(VertexChannel::Tangent);
// Trailing blend weights at or below this value count as inactive in GetActiveBlendShapeCount.
constexpr float kMinActiveBlendWeight = 0.0001f;
constexpr uint16_t kNodeHasPreviousPositions = kRendererHasLastPositionData;
// Buffer modes of UpdateBuffer: resized to the exact size on every change, streaming, device skinning.
constexpr int kSkinBufferModeExact = 1;
constexpr int kSkinBufferModeStreaming = 2;
constexpr int kSkinBufferModeGPUSkinning = 3;
// The geometry job array of one frame stays on the stack below this many bytes.
constexpr size_t kStackJobArrayBytes = 2001;
// Bone matrices for bounds stay on the stack below this many bones.
constexpr int kStackBoneMatrices = 32;

// The head of the global list of renderers to skin. It is linked to itself on first use, which a
// null prev reveals, so the list works however early it is asked for. The elements are members of
// the renderers, so a renderer has to leave the list before it dies.
ListElement& SkinnedList()
{
    static ListElement head;
    if (head.prev == nullptr)
        head.InitAsHead();
    return head;
}

// A global switch that IsGPUSkinning reads together with the device's capabilities. It starts off
// and changes through SetGPUSkinningEnabled.
bool g_GPUSkinningEnabled = false;

// A skin buffer owns its device buffer: the last reference (the renderer's or a render node's)
// deletes it through the device.
class SkinGfxBuffer final : public SharedGfxBuffer
{
public:
    SkinGfxBuffer() : SharedGfxBuffer(MemoryLabel::Geometry) {}
    ~SkinGfxBuffer() override
    {
        // Once the device is gone there is nobody to delete the buffer through, so the pointer is
        // just dropped.
        if (buffer != nullptr && IsGfxDevicePresent())
            GetGfxDevice().DeleteBuffer(buffer);
    }
};

void ReleaseBuffer(SharedGfxBuffer*& buffer)
{
    // Gives up one reference and clears the caller's pointer, so a second call with the same
    // variable does nothing.
    if (buffer != nullptr)
        buffer->Release();
    buffer = nullptr;
}

// m_Quality as the quality levels clamp their blend weights, with 0 kept (the quality level decides).
int ClampQuality(int quality)
{
    if (quality == 0)
        return 0;
    // Only 1, 2 and 4 influences come out of this step: -5 becomes 1, 3 becomes 2 and 7 becomes 4.
    const int clamped = std::clamp(quality, 1, 4);
    return clamped == 3 ? 2 : clamped;
}

void ReleaseSkinnedNode(RendererSnapshot& node)
{
    // Runs as the node's rendererSpecificCleanup. The record was built inside the queue's paged
    // buffer, so it is released but not freed here; the null keeps a second cleanup from releasing
    // it twice.
    if (node.extraData != nullptr)
        MeshRenderData::Release(*static_cast<MeshRenderData*>(node.extraData));
    node.extraData = nullptr;
}

void DrawNodeSingle(const RenderNodeDrawContext& context, uint32_t nodeIndex, const ShaderPassDrawInfo& pass, int subset)
{
    SkinnedMeshRenderer::DrawSkinnedNode(context, nodeIndex, pass, subset, false);
}

// The draw a pass asking for last-frame positions makes: the previous skin buffer as an extra stream.
void DrawNodeWithPreviousPositions(const RenderNodeDrawContext& context, uint32_t nodeIndex, const ShaderPassDrawInfo& pass,
                                   int subset, void* /*extraData*/)
{
    SkinnedMeshRenderer::DrawSkinnedNode(context, nodeIndex, pass, subset, true);
}

// Skinned nodes never merge: a run draws each node on its own.
void DrawNodeRun(const RenderNodeDrawContext& context, const RenderNodeEntry* entries, int count, const ShaderPassDrawInfo& pass)
{
    for (int i = 0; i < count; ++i)
        SkinnedMeshRenderer::DrawSkinnedNode(context, entries[i].nodeIndex, pass, int(entries[i].subsetIndex), false);
}

uint32_t TransformTypeOf(Transform& transform)
{
    const TransformAccess access = transform.GetTransformAccess();
    // 0 stands for a transform without a hierarchy, and UpdateTransformInfo treats 0 as having no
    // scale to apply.
    return access.hierarchy != nullptr ? TransformHierarchy::ComputeTransformType(*access.hierarchy, access.index) : 0;
}

void SkinVisibleRenderersStep()
{
    // The player-loop entry. It asks for the pass without cloth; renderers with a cloth are left
    // to a separate call with false.
    if (IsGfxDevicePresent())
        SkinnedMeshRenderer::SkinVisibleRenderers(true, nullptr);
}
} // namespace

// --- Class ---

void SkinnedMeshRenderer::InitializeClass()
{
    // Handlers are registered under message ids, so this waits until the messages themselves have
    // been set up.
    if (EngineMessages::OnBecameVisible.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
    // Lets data stored under the old field name m_LodMesh load into m_Mesh.
    RegisterFieldRename("SkinnedMeshRenderer", "m_LodMesh", "m_Mesh");
    RegisterFieldRename("SkinnedMeshRenderer", "m_Animation", "m_DisableAnimationWhenOffscreen");
    RegisterBlendShapeAnimationBinding();
    GetPlayerLoopCallbacks().entries[kLoopSkinnedMeshes] = &SkinVisibleRenderersStep;
}

void SkinnedMeshRenderer::CleanupClass()
{
    UnregisterBlendShapeAnimationBinding();
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // Clears the loop entry only if it is still this class's step, so a replacement set by other
    // code stays.
    if (loop.entries[kLoopSkinnedMeshes] == &SkinVisibleRenderersStep)
        loop.entries[kLoopSkinnedMeshes] = nullptr;
}

void SkinnedMeshRenderer::RegisterMessageHandlers(MessageDispatchTable& table)
{
    table.AddMessageCallback(TypeOf<SkinnedMeshRenderer>(), EngineMessages::OnBecameVisible, &OnBecameVisibleHandler, nullptr);
    table.AddMessageCallback(TypeOf<SkinnedMeshRenderer>(), EngineMessages::OnBecameInvisible, &OnBecameInvisibleHandler, nullptr);
    table.AddMessageCallback(TypeOf<SkinnedMeshRenderer>(), EngineMessages::OnDidModifyMeshDelete, &OnDidModifyMeshDeleteHandler,
                             EngineMessages::OnDidModifyMeshDelete.parameterType);
    table.AddMessageCallback(TypeOf<SkinnedMeshRenderer>(), EngineMessages::OnDidModifyMesh, &OnDidModifyMeshHandler, nullptr);
}

void SkinnedMeshRenderer::OnBecameVisibleHandler(Tavix::Component* receiver, int, MessageData*)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->OnBecameVisible();
}

void SkinnedMeshRenderer::OnBecameInvisibleHandler(Tavix::Component* receiver, int, MessageData*)
{
    static_cast<SkinnedMeshRenderer*>(receiver)->OnBecameInvisible();
}

void SkinnedMeshRenderer::OnDidModifyMeshDeleteHandler(Tavix::Component* receiver, int, MessageData*)
{
    SkinnedMeshRenderer& renderer = *static_cast<SkinnedMeshRenderer*>(receiver);
    // The mesh is going away, so the raw pointer must not be used again. With a channel count of
    // 0, blend-shape reads give 0 and writes are refused until UpdateCachedMesh runs again.
    renderer.m_CachedMesh = nullptr;
    renderer.m_BlendShapeChannelCount = 0;
}

void SkinnedMeshRenderer::OnDidModifyMeshHandler(Tavix::Component*, int, MessageData*)
{
}

void SkinnedMeshRenderer::SetGPUSkinningEnabled(bool enabled)
{
    g_GPUSkinningEnabled = enabled;
}

// --- Life cycle ---

SkinnedMeshRenderer::SkinnedMeshRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererTypeSkinnedMesh), m_Bones(label), m_BlendShapeWeights(label), m_CPUSkinOutput(MemoryLabel::DynamicArray)
{
    // Both nodes are linked into foreign lists, and the owner pointer is the way back from a list
    // element to its renderer.
    m_MeshUser.owner = this;
    m_SkinnedListNode.owner = this;
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // The job may still be writing into the skin buffer, so it is ended before the buffers are
    // released. After CleanupBeforeDestroy the fence is 0 and the buffer pointers are null, so the
    // buffers are not released twice.
    EndGeometryJob();
    Mesh::RemoveUser(m_MeshUser);
    m_SkinnedListNode.RemoveFromList();
    ReleaseSkinBuffers();
}

void SkinnedMeshRenderer::Reset()
{
    Super::Reset();
    m_Quality = 0;
    m_UpdateWhenOffscreen = false;
    m_SkinnedMotionVectors = true;
    m_AABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
}

void SkinnedMeshRenderer::CleanupBeforeDestroy()
{
    EndGeometryJob();
    Mesh::RemoveUser(m_MeshUser);
    m_SkinnedListNode.RemoveFromList();
    // The pose buffer belongs to this renderer alone and is deleted directly, unlike the skin
    // buffers, which render nodes may still hold and which are therefore released by reference.
    if (m_PoseBuffer != nullptr && IsGfxDevicePresent())
        GetGfxDevice().DeleteGPUSkinPoseBuffer(m_PoseBuffer);
    m_PoseBuffer = nullptr;
    ReleaseSkinBuffers();
    Super::CleanupBeforeDestroy();
}

void SkinnedMeshRenderer::OnAfterLoad(unsigned modeFlags)
{
    // OnAfterLoad can run more than once, so the pose buffer is created only if there is none.
    // Without it IsGPUSkinning stays false and skinning runs on the CPU.
    if (m_PoseBuffer == nullptr && IsGfxDevicePresent())
        m_PoseBuffer = GetGfxDevice().CreateGPUSkinPoseBuffer();
    Super::OnAfterLoad(modeFlags);
    UpdateCachedMesh();
    // The previous buffer holds positions from before the load, so it is dropped and not offered
    // as last-frame data.
    ReleaseBuffer(m_PreviousSkinBuffer);
    UpdateSkinnedListMembership();
    TransformChanged();
}

void SkinnedMeshRenderer::Deactivate(int deactivateMode)
{
    // Leaves the list before the base class takes the renderer down, so the frame pass no longer
    // finds it.
    m_SkinnedListNode.RemoveFromList();
    Super::Deactivate(deactivateMode);
}

void SkinnedMeshRenderer::UpdateSceneRegistration()
{
    const GameObject* gameObject = GetGameObjectPtr();
    const bool live = GetEnabled() && gameObject != nullptr && gameObject->IsActiveInHierarchy();
    if (live && (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0))
    {
        // Bones move without telling the renderer: look again at the next processing.
        SetPendingSceneUpdate(true);
        TransformChanged();
    }
    // Enabled and active states feed the membership test, so it is repeated here as well as on
    // visibility changes.
    UpdateSkinnedListMembership();
    Super::UpdateSceneRegistration();
}

void SkinnedMeshRenderer::UpdateSkinnedListMembership()
{
    const GameObject* gameObject = GetGameObjectPtr();
    // The one rule for being skinned per frame: visible, enabled and on an active game object.
    const bool member = m_Visible && GetEnabled() && gameObject != nullptr && gameObject->IsActiveInHierarchy();
    // The IsInList test keeps a node from being linked twice, which would break the list.
    if (member && !m_SkinnedListNode.IsInList())
        SkinnedList().PushBack(m_SkinnedListNode);
    else if (!member)
        m_SkinnedListNode.RemoveFromList();
}

void SkinnedMeshRenderer::OnBecameVisible()
{
    m_Visible = true;
    // With bones driving the bounds, the transform data may be out of date after a time off
    // screen.
    if (m_UpdateWhenOffscreen || m_RootBone.GetInstanceID() != 0)
        MarkTransformDirty();
    UpdateSkinnedListMembership();
    // The frame pass did not visit this renderer while it was invisible, so its skin buffer is
    // stale. The flag makes AddAsRenderNode skin at once if the pass has not done so before the
    // node is built.
    m_NeedsPreparation = true;
}

void SkinnedMeshRenderer::OnBecameInvisible()
{
    m_Visible = false;
    UpdateSkinnedListMembership();
}

// --- Mesh, bones and settings ---

Mesh* SkinnedMeshRenderer::GetSharedMesh() const
{
    return m_Mesh;
}

void SkinnedMeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void SkinnedMeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = m_Mesh;
    if (mesh != m_CachedMesh)
    {
        m_CachedMesh = mesh;
        BoundsChanged();
        MarkTransformDirty();
        // m_MeshUser is a single link, so it has to leave the old mesh before it joins the new
        // one. Through it the mesh can reach its users when it changes or is deleted.
        Mesh::RemoveUser(m_MeshUser);
        if (mesh != nullptr)
            mesh->AddUser(m_MeshUser);
        m_DirtyAABB = true;
        m_NeedsPreparation = true;
        // The cloth follows the new mesh at once: skinned once and handed over with its read-back.
        if (m_Cloth != nullptr && mesh != nullptr)
            SkinForCloth(true);
    }
    // Refreshed on every call, also when the mesh pointer is the same, because the blend-shape
    // accessors take their limit from it.
    m_BlendShapeChannelCount = mesh != nullptr ? uint32_t(mesh->GetBlendShapeData().channels.size()) : 0;
}

void SkinnedMeshRenderer::SetBones(const dynamic_array<PPtr<Transform>>& bones)
{
    // A new set of bones changes both the shape and the box around it, so the bounds are marked
    // for recomputation and the vertices for skinning.
    m_Bones = bones;
    m_DirtyAABB = true;
    m_NeedsPreparation = true;
    BoundsChanged();
}

void SkinnedMeshRenderer::SetRootBone(PPtr<Transform> root)
{
    m_RootBone = root;
    m_DirtyAABB = true;
    TransformChanged();
}

Transform* SkinnedMeshRenderer::GetRootBoneTransform() const
{
    // m_IgnoreRootBone is set while BakeMesh runs, which makes the renderer's own transform the
    // frame of the result. A missing root bone falls back to the same transform.
    if (!m_IgnoreRootBone)
    {
        if (Transform* root = m_RootBone)
            return root;
    }
    return GetRenderTransform();
}

void SkinnedMeshRenderer::SetQuality(int quality)
{
    m_Quality = ClampQuality(quality);
    // The influence count goes into the transform type in UpdateTransformInfo, so that has to run
    // again.
    MarkTransformDirty();
}

int SkinnedMeshRenderer::GetInfluenceCount() const
{
    // 0 means that the renderer has no setting of its own and follows the current quality level.
    return m_Quality != 0 ? m_Quality : GetCurrentQualityLevel().blendWeights;
}

void SkinnedMeshRenderer::SetUpdateWhenOffscreen(bool value)
{
    m_UpdateWhenOffscreen = value;
    SetPendingSceneUpdate(true);
}

void SkinnedMeshRenderer::SetLocalBounds(const AABB& bounds)
{
    m_AABB = bounds;
    // Bounds set by hand stay as they are until a new mesh, root bone or set of bones marks them
    // dirty. With m_UpdateWhenOffscreen, bounds computed from the bones take precedence where they
    // can be had.
    m_DirtyAABB = false;
    BoundsChanged();
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const
{
    // The stored weights may be fewer than the mesh's channels, or more if they come from another
    // mesh. With 3 weights and 5 channels, index 4 is valid but has no stored weight and reads as
    // 0.
    const size_t limit = std::min<size_t>(m_BlendShapeWeights.size(), m_BlendShapeChannelCount);
    return index >= 0 && size_t(index) < limit ? m_BlendShapeWeights[size_t(index)] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float value)
{
    if (index < 0 || uint32_t(index) >= m_BlendShapeChannelCount)
    {
        ErrorStringObject(Format("Array index (%d) is out of bounds (size=%d)", index, int(m_BlendShapeChannelCount)), GetInstanceID());
        return;
    }
    // The array grows to the full channel count on the first write, with zeros in the new places,
    // and is not shrunk here when the mesh has fewer channels.
    if (m_BlendShapeWeights.size() < m_BlendShapeChannelCount)
        m_BlendShapeWeights.resize_initialized(m_BlendShapeChannelCount, 0.0f);
    m_BlendShapeWeights[size_t(index)] = value;
}

int SkinnedMeshRenderer::GetActiveBlendShapeCount() const
{
    int n = int(std::min<size_t>(m_BlendShapeWeights.size(), m_BlendShapeChannelCount));
    // Cuts inactive weights off the end only: {0, 50, 0, 0} gives 2, and the leading zero stays so
    // that weights and channels keep the same index. The negated comparison also counts a NaN at
    // the end as inactive.
    while (n > 0 && !(m_BlendShapeWeights[size_t(n - 1)] > kMinActiveBlendWeight))
        --n;
    return n;
}

bool SkinnedMeshRenderer::IsGPUSkinning() const
{
    // A cloth rules out the GPU path because its module takes the skinned vertices from CPU
    // memory. The pose buffer is where the GPU path puts the bone matrices.
    return m_Cloth == nullptr && m_PoseBuffer != nullptr && g_GPUSkinningEnabled && IsGfxDevicePresent() &&
           GetGraphicsCaps().hasTransformFeedbackSkinning;
}

// --- Skin buffers ---

void SkinnedMeshRenderer::ReleaseSkinBuffers()
{
    ReleaseBuffer(m_SkinBuffer);
    ReleaseBuffer(m_PreviousSkinBuffer);
}

void SkinnedMeshRenderer::EndGeometryJob()
{
    // A fence of 0 means no job is pending, so callers may end the job at any time and more than
    // once.
    if (m_GeometryJobFence == 0)
        return;
    if (IsGfxDevicePresent())
        GetGfxDevice().EndGeometryJob(m_GeometryJobFence);
    m_GeometryJobFence = 0;
}

// A buffer only this renderer holds is written again; one a render node still draws is replaced.
void SkinnedMeshRenderer::MakeSkinBufferUnique(bool gpuSkinning, uint32_t size)
{
    if (!IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    // A count of 1 means that no render node holds the buffer. Otherwise this renderer gives up
    // its reference and starts a new buffer, while the node keeps drawing from the old one.
    if (m_SkinBuffer == nullptr || m_SkinBuffer->GetRefCount() != 1 || m_SkinBuffer->buffer == nullptr)
    {
        ReleaseBuffer(m_SkinBuffer);
        m_SkinBuffer = TAVIX_NEW(SkinGfxBuffer, MemoryLabel::Geometry);
        m_SkinBuffer->buffer = device.CreateVertexBuffer();
    }
    GfxBuffer* buffer = m_SkinBuffer->buffer;
    if (buffer == nullptr)
        return;
    // The mode follows the writer: device skinning needs its own mode, and the OpenGL family uses
    // streaming where the capabilities ask for it.
    int mode = kSkinBufferModeExact;
    const GfxDeviceRenderer kind = device.GetRenderer();
    if (gpuSkinning)
        mode = kSkinBufferModeGPUSkinning;
    else if ((kind == kGfxRendererOpenGLES20 || kind == kGfxRendererOpenGLES3x || kind == kGfxRendererOpenGLCore) &&
             GetGraphicsCaps().useStreamingDynamicVBO)
        mode = kSkinBufferModeStreaming;
    // Reconfigured only when mode or size differ, so a renderer with a steady mesh keeps its
    // storage from frame to frame. No data is passed; the skinning that follows fills the buffer.
    if (buffer->GetUsageMode() != mode || buffer->GetBufferSize() != size)
        device.UpdateBuffer(buffer, mode, 0, size, nullptr, 0);
}

void SkinnedMeshRenderer::SwapSkinBuffers()
{
    // After the swap the positions skinned last are the previous ones, and the next skinning
    // writes over the older buffer. Run after this frame's skinning, it would pass the new
    // positions off as old. Without motion vectors the buffer stays in place.
    if (m_SkinnedMotionVectors)
        std::swap(m_SkinBuffer, m_PreviousSkinBuffer);
}

void SkinnedMeshRenderer::CopyWorldMatrix()
{
    Super::CopyWorldMatrix();
    SwapSkinBuffers();
}

// --- Preparation ---

bool SkinnedMeshRenderer::CalculateSkinMatrices(const Matrix4x4f& rootWorldToLocal, Matrix4x4f* out, int boneCount) const
{
    const Mesh* mesh = m_CachedMesh;
    // Both arrays must cover boneCount, since they are read with the same index as the bone. out
    // needs room for that many matrices.
    if (boneCount <= 0 || m_Bones.size() < size_t(boneCount) || mesh == nullptr || mesh->GetBindPoses().size() < size_t(boneCount))
        return false;
    const Matrix4x4f* poses = mesh->GetBindPoses().data();
    bool any = false;
    for (int i = 0; i < boneCount; ++i)
    {
        Transform* bone = m_Bones[size_t(i)];
        // A missing bone is taken to sit at the world origin, unrotated and unscaled, so that one
        // lost reference does not stop the mesh. Only when all bones are missing does the method
        // return false.
        Matrix4x4f world = Matrix4x4f::identity;
        if (bone != nullptr)
        {
            world = bone->GetLocalToWorldMatrix();
            any = true;
        }
        // Read from right to left: the bind pose takes a vertex from mesh space into the bone's
        // space, the bone's matrix into the world, and the last step into the root's frame.
        out[i] = rootWorldToLocal * world * poses[i];
    }
    return any;
}

bool SkinnedMeshRenderer::CalculateBoneBounds(const Matrix4x4f& boneSpace, AABB& out) const
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr)
        return false;
    const int count = int(mesh->GetBindPoses().size());
    // The counts of bind poses, bones and cached boxes must fit together before they are indexed
    // in step. On failure out is not written and the caller falls back to other bounds.
    if (count == 0 || m_Bones.size() < size_t(count))
        return false;
    const dynamic_array<MinMaxAABB>& boxes = mesh->GetCachedBoneBounds();
    if (boxes.size() != size_t(count))
        return false;
    Matrix4x4f stack[kStackBoneMatrices];
    dynamic_array<Matrix4x4f> heap(MemoryLabel::TempAlloc);
    Matrix4x4f* matrices = stack;
    // Exactly 32 bones still fit the stack array; the heap array is filled from 33 on.
    if (count > kStackBoneMatrices)
    {
        heap.resize_uninitialized(size_t(count));
        matrices = heap.data();
    }
    bool any = false;
    for (int i = 0; i < count; ++i)
    {
        Transform* bone = m_Bones[size_t(i)];
        // The boxes are in the space of their bones, so no bind pose takes part, unlike in
        // CalculateSkinMatrices. A missing bone leaves the target space alone.
        matrices[i] = bone != nullptr ? boneSpace * bone->GetLocalToWorldMatrix() : boneSpace;
        any = any || bone != nullptr;
    }
    if (!any)
        return false;
    MinMaxAABB total;
    bool empty = true;
    const float inf = std::numeric_limits<float>::infinity();
    for (int i = 0; i < count; ++i)
    {
        const MinMaxAABB& box = boxes[size_t(i)];
        // An inverted infinite box has not enclosed a point. Its centre would be infinity minus
        // infinity, a NaN that would spoil the total.
        if (box.min == Vector3f(inf, inf, inf) || box.max == Vector3f(-inf, -inf, -inf))
            continue;
        // Converts minimum and maximum to centre and extent for the transform: from -1 and 3 come
        // centre 1 and extent 2.
        const AABB moved = TransformAABBAffine(AABB((box.min + box.max) * 0.5f, (box.max - box.min) * 0.5f), matrices[i]);
        total.Encapsulate(moved.m_Center - moved.m_Extent);
        total.Encapsulate(moved.m_Center + moved.m_Extent);
        empty = false;
    }
    if (empty)
        return false;
    out = AABB((total.min + total.max) * 0.5f, (total.max - total.min) * 0.5f);
    return true;
}

namespace
{

// The animator above the renderer, seen only through the animation module's interface.
Animator* FindAnimatorAbove(const GameObject* gameObject)
{
    Tavix::Component* found = gameObject != nullptr ? FindComponentInParents(*gameObject, ClassID::kAnimator) : nullptr;
    // The animator derives from the component alone: the addresses agree.
    return reinterpret_cast<Animator*>(found);
}
} // namespace

bool SkinnedMeshRenderer::CanSkinFromAnimator(const Mesh& mesh, int boneCount) const
{
    IAnimation* animation = GetIAnimation();
    Animator* animator = FindAnimatorAbove(GetGameObjectPtr());
    // The bones are found by name, so the mesh needs a name hash for each of them. These tests
    // match those in CalculateAnimatorSkinMatrices, which runs later with the record already
    // allocated.
    if (animation == nullptr || GetAnimatorSkinJobFunction() == nullptr || animator == nullptr ||
        mesh.GetBoneNameHashes().size() < size_t(boneCount))
        return false;
    // No bones asked for: true exactly for an animator whose skeleton stands in for its transforms.
    return animation->MapBonesToSkeleton(animator, nullptr, 0, nullptr);
}

bool SkinnedMeshRenderer::CalculateAnimatorSkinMatrices(const Mesh& mesh, Matrix4x4f* out, int boneCount) const
{
    IAnimation* animation = GetIAnimation();
    AnimatorSkinJobFunction skin = GetAnimatorSkinJobFunction();
    Animator* animator = FindAnimatorAbove(GetGameObjectPtr());
    if (animation == nullptr || skin == nullptr || animator == nullptr || mesh.GetBoneNameHashes().size() < size_t(boneCount))
        return false;
    dynamic_array<int16_t> nodes(MemoryLabel::TempAlloc);
    nodes.resize_uninitialized(size_t(boneCount));
    // Turns each bone's name hash into a node index of the animator's skeleton. No transforms are
    // read on this path.
    if (!animation->MapBonesToSkeleton(animator, mesh.GetBoneNameHashes().data(), size_t(boneCount), nodes.data()))
        return false;
    // Called at once: the record is freed by the job function.
    auto* job = new (TAVIX_MALLOC(MemoryLabel::TempJobAlloc, sizeof(AnimatorSkinJob))) AnimatorSkinJob();
    job->animator = animator;
    // Points into a temporary array of this method. That holds only because skin runs to its end
    // before the method returns.
    job->boneNodes = nodes.data();
    job->boneCount = boneCount;
    job->bindPoseOwner = mesh.AcquireSharedMeshData();
    job->bindPoses = mesh.GetBindPoses().data();
    job->outMatrices = out;
    skin(job);
    return true;
}

// The dispatcher would take an animator binding's skinning-matrix job; with m_Bones the matrices are
// computed at once.
SkinMeshInfo* SkinnedMeshRenderer::Prepare(uint32_t flags, JobBatchDispatcher*)
{
    return PrepareRecord(flags, false, nullptr);
}

SkinMeshInfo* SkinnedMeshRenderer::PrepareForSampling(const Matrix4x4f& rootWorldToLocal)
{
    // Sampling leaves the skin buffer alone and works in the frame the caller passes. The record
    // comes back without an output, normal layout or GPU flag.
    return PrepareRecord(kPrepareKeepSkinBuffer, true, &rootWorldToLocal);
}

// 1. a mesh with sub-meshes; 2. the bone checks and whether bones can skin; 3. the record;
// 4. influences, weights and matrices; 5. blend weights; 6. input; 7. the skin buffer; 8. GPU
// skinning returns; 9. normal and tangent layout; 10. the CPU output.
SkinMeshInfo* SkinnedMeshRenderer::PrepareRecord(uint32_t flags, bool forSampling, const Matrix4x4f* rootWorldToLocal)
{
    // Cleared first, so it is false after a failure too. A new mesh, bones or cloth and
    // OnBecameVisible set it again.
    m_NeedsPreparation = false;
    Mesh* mesh = m_CachedMesh;
    // Sampling is allowed on a mesh without sub-meshes, as it reads vertices and draws nothing.
    if (mesh == nullptr || (!forSampling && mesh->GetSubMeshCount() == 0))
        return nullptr;

    int bones = int(mesh->GetBindPoses().size());
    const int active = GetActiveBlendShapeCount();
    bool gpu = false;
    bool fromAnimator = false;
    if (bones > 0)
    {
        // A weight that names a bone beyond the bind poses would make the skinning read past the
        // end of the matrix array.
        if (!mesh->GetBoneWeightsArray().empty() && !mesh->VerifyBoneIndices())
        {
            ErrorStringObject("Bone influences do not match bones.", GetInstanceID());
            return nullptr;
        }
        // The animator's skeleton is considered only if the renderer has no bones of its own;
        // otherwise m_Bones decides.
        fromAnimator = m_Bones.empty() && !mesh->GetBoneWeightsArray().empty() && CanSkinFromAnimator(*mesh, bones);
        // A mesh with bind poses but no weights, or no source for its bones, is treated as
        // unskinned: bones becomes 0, and blend shapes can still deform it.
        const bool possible = !mesh->GetBoneWeightsArray().empty() && (!m_Bones.empty() || fromAnimator);
        // The GPU path applies bones alone, so one active blend shape sends the renderer to the
        // CPU.
        if (possible)
            gpu = !forSampling && (flags & kPrepareAllowGPUSkinning) != 0 && active == 0 && IsGPUSkinning();
        else
            bones = 0;
    }

    const VertexData& vertices = mesh->GetVertexData();
    const ChannelInfo& position = vertices.GetChannel(kChannelPosition);
    // Skinning treats the start of each vertex in stream 0 as the position in floats, so another
    // layout is refused before memory is allocated.
    if (mesh->GetVertexCount() == 0 || position.dimension < 3 || position.stream != 0 || position.offset != 0 ||
        position.format != uint8_t(VertexChannelFormat::Float32))
        return nullptr;
    // Kept for Dispatch, which asks the mesh for its vertex streams with this mask.
    m_MeshChannelMask = vertices.GetChannelMask();

    // From here on the record belongs to this method, so a later failure has to free it before
    // returning.
    SkinMeshInfo* info = SkinMeshInfo::Allocate(bones, active, bones == 0 && active == 0);
    if (info == nullptr)
        return nullptr;
    info->boneCount = bones;
    info->activeBlendShapes = active;
    info->vertexCount = int32_t(mesh->GetVertexCount());
    info->gpuSkinning = gpu;

    if (bones > 0)
    {
        info->influences = GetInfluenceCount();
        info->boneWeights = mesh->GetBoneWeights(info->influences);
        Transform* root = GetRootBoneTransform();
        // The frame the vertices end in: the caller's if given, else the root's without its scale.
        // UpdateTransformInfo gives weighted meshes a world matrix without scale to match, so the
        // scale is in the vertices and is applied once.
        const Matrix4x4f space = rootWorldToLocal != nullptr ? *rootWorldToLocal
                                 : root != nullptr           ? root->GetWorldToLocalMatrixWithoutScale()
                                                             : Matrix4x4f::identity;
        const bool matrices = fromAnimator ? CalculateAnimatorSkinMatrices(*mesh, info->matrices, bones)
                                           : CalculateSkinMatrices(space, info->matrices, bones);
        if (info->boneWeights == nullptr || !matrices)
        {
            SkinMeshInfo::Free(info);
            return nullptr;
        }
    }
    else if (Transform* root = m_Cloth != nullptr ? GetRootBoneTransform() : nullptr)
    {
        // A cloth simulates in the root's unscaled frame: the positions take the root's scale.
        *info->matrices = root->GetWorldToLocalMatrixWithoutScale() * root->GetLocalToWorldMatrix();
    }
    else
    {
        info->matrices = nullptr; // no cloth: positions are not turned
    }
    if (active > 0)
    {
        // Copied, so the record keeps its own weights if the renderer's change while a job runs.
        // active never exceeds the size of the array.
        std::memcpy(info->blendWeights, m_BlendShapeWeights.data(), sizeof(float) * size_t(active));
        info->blendShapes = &mesh->GetBlendShapeData();
    }

    const StreamInfo& stream = vertices.GetStream(0);
    info->input = vertices.GetDataPtr() + stream.offset;
    // Input and output share one stride because the result keeps the layout of stream 0.
    info->inputStride = info->outputStride = stream.stride;
    // Sampling needs no device buffer and no normals, so it stops here and leaves the output for
    // the caller to set.
    if (forSampling)
        return info;

    // Stream 0 is replaced as a whole: 1000 vertices of 40 bytes ask for a buffer of 40000 bytes.
    if ((flags & kPrepareKeepSkinBuffer) == 0)
        MakeSkinBufferUnique(gpu, stream.stride * mesh->GetVertexCount());
    // The fields below describe the vertex to the CPU deformation. Dispatch works the channels out
    // itself for the GPU.
    if (gpu)
        return info;

    // Normals and tangents are deformed only when they lie in stream 0 as floats, next to the
    // position; otherwise their flag is false and the offset 0 means nothing.
    auto inStream0 = [&](int channel, int dimension) {
        const ChannelInfo& c = vertices.GetChannel(channel);
        return c.dimension >= dimension && c.stream == 0 && c.format == uint8_t(VertexChannelFormat::Float32);
    };
    info->hasNormals = inStream0(kChannelNormal, 3);
    info->hasTangents = inStream0(kChannelTangent, 4);
    info->normalOffset = info->hasNormals ? vertices.GetChannel(kChannelNormal).offset : 0;
    info->tangentOffset = info->hasTangents ? vertices.GetChannel(kChannelTangent).offset : 0;
    if ((flags & kPrepareToCPUOutput) != 0)
    {
        // The array is a member, so the deformed vertices outlive the record. SkinForCloth relies
        // on that when it frees the record before it uses them.
        m_CPUSkinOutput.resize_uninitialized(size_t(info->vertexCount) * stream.stride);
        info->output = m_CPUSkinOutput.data();
    }
    return info;
}

void SkinnedMeshRenderer::Dispatch(SkinMeshInfo* info, bool lastGpuOfPass, GfxDevice& device, GeometryJobInstruction* jobs, int& jobCount)
{
    // The renderer remembers one fence, so an older job has to end before a new one takes its
    // place.
    EndGeometryJob();
    Mesh* mesh = m_CachedMesh;
    if (m_SkinBuffer == nullptr || m_SkinBuffer->buffer == nullptr || mesh == nullptr)
    {
        // Dispatch takes the record over. It is freed here when there is nothing to write to, and
        // after the call on the GPU path; on the CPU path it stays with the queued job.
        SkinMeshInfo::Free(info);
        return;
    }
    if (info->gpuSkinning)
    {
        // The matrices may still be under computation, and they are copied to the pose buffer in
        // the next step.
        WaitForJobs(info->poseJob);
        device.UpdateSkinPoseBuffer(m_PoseBuffer, info->matrices, info->boneCount);
        MeshBuffers streams;
        mesh->GetVertexBufferStreams(streams, m_MeshChannelMask, nullptr, false);
        GPUSkinningInfo gpu;
        // The source is stream 0 of the mesh's own vertex buffers; a mesh without streams leaves
        // it null and the skinning is skipped below.
        gpu.sourceBuffer = streams.streamCount > 0 ? streams.streams[0].buffer : nullptr;
        gpu.sourceStride = streams.streamCount > 0 ? streams.streams[0].stride : 0;
        gpu.boneBuffer = mesh->GetSkinWeightBuffer(info->influences);
        gpu.destinationBuffer = m_SkinBuffer->buffer;
        gpu.vertexCount = uint32_t(info->vertexCount);
        gpu.bonesPerVertex = info->influences;
        const VertexData& vertices = mesh->GetVertexData();
        // The position always takes part. Normal and tangent join only if they exist and lie in
        // stream 0, the one stream bound as the source.
        gpu.channelMask = kGPUSkinPosition | (vertices.GetChannel(kChannelNormal).stream == 0 && vertices.HasChannel(kChannelNormal) ? kGPUSkinNormal : 0u) |
                          (vertices.GetChannel(kChannelTangent).stream == 0 && vertices.HasChannel(kChannelTangent) ? kGPUSkinTangent : 0u);
        gpu.lastInBatch = lastGpuOfPass;
        if (gpu.sourceBuffer != nullptr && gpu.boneBuffer != nullptr)
            device.SkinOnGPU(gpu, m_PoseBuffer);
        SkinMeshInfo::Free(info);
        return;
    }
    // The job runs after this method has returned, so the record takes hold of the mesh data that
    // its input pointers refer to.
    info->sharedMeshData = mesh->AcquireSharedMeshData();
    m_GeometryJobFence = device.GetGeometryJobFences().Allocate();
    // Adds at most one instruction per call, so an array with one place per renderer is large
    // enough. The fence ties the job to this renderer for EndGeometryJob.
    jobs[jobCount++] = GeometryJobInstruction{m_GeometryJobFence, &info->mapped, m_SkinBuffer->buffer, 0,
                                              uint32_t(m_SkinBuffer->buffer->GetBufferSize()), nullptr, 0, 0};
}

// 1. prepare every listed renderer; 2. one geometry-job array for the device; the cloth pass waits
// for a cloth module.
void SkinnedMeshRenderer::SkinVisibleRenderers(bool withoutCloth, dynamic_array<SkinnedMeshRenderer*>* deformed)
{
    // Emptied in both passes, but only the cloth pass adds to it.
    if (deformed != nullptr)
        deformed->clear();
    // The cloth pass skins one renderer after another on the calling thread and needs no device up
    // front.
    if (!withoutCloth)
    {
        ListElement& clothHead = SkinnedList();
        for (ListElement* e = clothHead.next; e != &clothHead; e = e->next)
        {
            SkinnedMeshRenderer* renderer = static_cast<SkinnedListNode*>(e)->owner;
            if (renderer->m_Cloth != nullptr && renderer->SkinForCloth(false) && deformed != nullptr)
                deformed->push_back(renderer);
        }
        return;
    }
    if (!IsGfxDevicePresent())
        return;
    struct Entry
    {
        SkinnedMeshRenderer* renderer;
        SkinMeshInfo* info;
    };
    // Preparing and dispatching are separate loops because the last GPU entry is known only once
    // all renderers are prepared.
    dynamic_array<Entry> entries(MemoryLabel::TempAlloc);
    int lastGpu = -1;
    JobBatchDispatcher dispatcher;
    ListElement& head = SkinnedList();
    for (ListElement* e = head.next; e != &head; e = e->next)
    {
        SkinnedMeshRenderer* renderer = static_cast<SkinnedListNode*>(e)->owner;
        if (renderer->m_Cloth != nullptr)
            continue; // the cloth module's pass skins it
        SkinMeshInfo* info = renderer->Prepare(kPrepareAllowGPUSkinning, &dispatcher);
        if (info == nullptr)
            continue;
        // The queued job is the last user of a CPU record, so it is told to free it.
        info->freeAfterJob = true;
        // Remembers a position in entries. With GPU, GPU and CPU entries in that order it ends at
        // 1, and Dispatch marks the second as the last of the batch.
        if (info->gpuSkinning)
            lastGpu = int(entries.size());
        entries.push_back(Entry{renderer, info});
    }
    // Work batched during preparation has to be started before Dispatch waits on it.
    dispatcher.KickJobs();
    if (entries.empty())
        return;

    GfxDevice& device = GetGfxDevice();
    const size_t bytes = sizeof(GeometryJobInstruction) * entries.size();
    // The division rounds down, yet an array that passes the byte test fits. Were an instruction
    // 40 bytes, there would be 50 places; 50 entries make 2000 bytes and stay here, while 51 make
    // 2040 and go to the heap.
    GeometryJobInstruction stack[kStackJobArrayBytes / sizeof(GeometryJobInstruction)];
    GeometryJobInstruction* jobs =
        bytes < kStackJobArrayBytes ? stack : static_cast<GeometryJobInstruction*>(TAVIX_MALLOC(MemoryLabel::TempAlloc, bytes));
    int jobCount = 0;
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].renderer->Dispatch(entries[i].info, int(i) == lastGpu, device, jobs, jobCount);
    // GPU entries add no instruction, so the count may be 0 or smaller than the number of entries.
    if (jobCount > 0)
        device.ScheduleGeometryJobs(&SkinMeshJob, jobs, jobCount);
    // The pointer comparison tells a heap array from the stack one, which must not be freed.
    if (jobs != stack)
        TAVIX_FREE(MemoryLabel::TempAlloc, jobs);
}

// --- Cloth ---

void SkinnedMeshRenderer::SetCloth(Tavix::Cloth* cloth)
{
    m_Cloth = cloth;
    // The cloth decides which pass skins the renderer, whether the GPU may do it and how scale is
    // applied, so the vertices must be prepared anew.
    m_NeedsPreparation = true;
}

bool SkinnedMeshRenderer::SkinForCloth(bool readBack)
{
    // GPU skinning is not allowed by these flags, so the result is in CPU memory when
    // DeformSkinnedMesh returns.
    SkinMeshInfo* info = Prepare(kPrepareToCPUOutput, nullptr);
    if (info == nullptr)
        return false;
    DeformSkinnedMesh(*info);
    uint8_t* vertices = info->output;
    const uint32_t stride = info->outputStride;
    // Null tells the cloth module that the mesh has no such channel. The vertices, normals and
    // tangents are interleaved and share one stride.
    uint8_t* normals = vertices != nullptr && info->hasNormals ? vertices + info->normalOffset : nullptr;
    uint8_t* tangents = vertices != nullptr && info->hasTangents ? vertices + info->tangentOffset : nullptr;
    // The pointers taken above stay valid: they lead into m_CPUSkinOutput, not into the record.
    SkinMeshInfo::Free(info);
    ICloth* module = GetICloth();
    if (vertices == nullptr || module == nullptr || m_Cloth == nullptr)
        return false;
    module->UpdateSkinnedCloth(m_Cloth, vertices, normals, tangents, stride, readBack);
    // The upload follows the module's update, so what is copied is the array as the module left
    // it.
    if (readBack)
        UploadClothVertices();
    return true;
}

void SkinnedMeshRenderer::UploadClothVertices()
{
    // The cloth's bounds are in the world: the renderer keeps them in its root's frame.
    AABB bounds;
    Transform* root = GetRootBoneTransform();
    if (ICloth* module = GetICloth(); module != nullptr && root != nullptr && module->GetClothBounds(m_Cloth, bounds))
        SetLocalBounds(TransformAABBAffine(bounds, root->GetWorldToLocalMatrixWithoutScale()));
    if (m_CPUSkinOutput.empty() || !IsGfxDevicePresent() || m_SkinBuffer == nullptr || m_SkinBuffer->buffer == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    // Limited by both sides, so the copy neither reads past the array nor writes past the buffer.
    const size_t size = std::min<size_t>(m_CPUSkinOutput.size(), m_SkinBuffer->buffer->GetBufferSize());
    // A null target means that the device gave no memory to write to; the buffer then keeps its
    // contents.
    if (void* target = device.BeginBufferWrite(m_SkinBuffer->buffer, 0, size))
    {
        std::memcpy(target, m_CPUSkinOutput.data(), size);
        device.EndBufferWrite(m_SkinBuffer->buffer, size);
    }
}

// --- Frame ---

// 1. no mesh, no node; 2. skin at once when the per-frame pass has not; 3. the buffer is written;
// 4. the node with the mesh's data and both skin buffers; 5. callbacks and the motion-vector bit.
bool SkinnedMeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry)
{
    Mesh* mesh = m_CachedMesh;
    if (mesh == nullptr || !IsGfxDevicePresent())
        return false;
    // Done before skinning, because GPU skinning reads the mesh's own vertex buffers and the node
    // refers to the mesh's data.
    if (mesh->GetChangeFlags() != 0)
        mesh->UploadToGfxDevice();
    GfxDevice& device = GetGfxDevice();
    // The usual case skips this block, as the frame pass has cleared the flag and filled the
    // buffer.
    if (m_NeedsPreparation || m_SkinBuffer == nullptr || m_SkinBuffer->buffer == nullptr)
    {
        SkinMeshInfo* info = Prepare(kPrepareAllowGPUSkinning, nullptr);
        if (info == nullptr)
            return false;
        GeometryJobInstruction job;
        int jobCount = 0;
        // One renderer adds at most one instruction, so a single variable can stand in for the
        // array.
        Dispatch(info, true, device, &job, jobCount);
        if (jobCount > 0)
            device.ScheduleGeometryJobs(&SkinMeshJob, &job, jobCount);
    }
    // The buffer has to be complete before a node refers to it, whichever path skinned it.
    EndGeometryJob();
    if (m_SkinBuffer == nullptr)
        return false;

    FillRendererSnapshot(queue.GetNodes(), entry);
    RendererSnapshot& node = queue.GetNode(int32_t(entry.nodeIndex));
    node.meshID = mesh->GetMeshHandle();
    MeshRenderData* record = static_cast<MeshRenderData*>(entry.pagedBuffer->Allocate(sizeof(MeshRenderData)));
    if (record == nullptr)
        return true; // the node keeps its sheet and materials: the queue releases them
    new (record) MeshRenderData();
    // The record is given the current and previous skin buffers. While a node holds a reference,
    // MakeSkinBufferUnique sees a count above 1 and does not write into a buffer that is still to
    // be drawn. The previous one is left out without motion vectors.
    MeshRenderData::Init(*record, *mesh, nullptr, GetInstanceID(), m_SkinBuffer, m_SkinnedMotionVectors ? m_PreviousSkinBuffer : nullptr);
    node.extraData = record;
    node.batchFlags = 0;
    node.singleDrawCallback = &DrawNodeSingle;
    node.drawWithExtraDataCallback = &DrawNodeWithPreviousPositions;
    node.batchDrawCallback = &DrawNodeRun;
    node.rendererSpecificCleanup = &ReleaseSkinnedNode;
    // The bit is set or cleared explicitly, since the general snapshot may have left it in either
    // state.
    node.flags = uint16_t(m_SkinnedMotionVectors ? (node.flags | kNodeHasPreviousPositions) : (node.flags & ~kNodeHasPreviousPositions));
    return true;
}

void SkinnedMeshRenderer::DrawSkinnedNode(const RenderNodeDrawContext& context, uint32_t nodeIndex, const ShaderPassDrawInfo& pass,
                                          int subset, bool withPreviousPositions)
{
    // Works from the node alone, so the renderer may change after the node was built. An index out
    // of range or a node without its record draws nothing.
    if (context.nodes == nullptr || nodeIndex >= uint32_t(context.nodeCount))
        return;
    const RendererSnapshot& node = context.nodes[nodeIndex];
    const MeshRenderData* data = static_cast<const MeshRenderData*>(node.extraData);
    if (data == nullptr || data->sharedData == nullptr || data->sharedData->m_SubMeshes.empty())
        return;
    MeshBuffers setup;
    if (!MeshRenderData::GetVertexBufferStreams(*data, pass.channels.channelMask, setup, false, withPreviousPositions))
        return;
    const dynamic_array<SubMesh>& subMeshes = data->sharedData->m_SubMeshes;
    const int last = int(subMeshes.size()) - 1;
    // A subset beyond the last sub-mesh draws the last one: with 3 sub-meshes, 5 becomes 2. The
    // list was found not empty above, so the clamp has a valid range.
    const DrawBuffersRange range = DrawRangeOf(subMeshes[size_t(std::clamp(subset, 0, last))], IsTessellationActive());
    GfxDevice& device = GetGfxDevice();
    device.SetWorldMatrixAndType(node.worldMatrix, TransformType(node.transformType));
    if (node.customProperties != nullptr)
        device.ApplySharedShaderProperties(node.customProperties);
    device.DrawBuffers(setup.indexBuffer, setup.streams, setup.streamCount, &range, 1, setup.vertexDeclaration, pass.channels);
}

// 1. the root's pose and scale kind; 2. the world matrix; 3. the influence bit; 4. the bounds.
void SkinnedMeshRenderer::UpdateTransformInfo()
{
    RendererData& data = m_RendererData;
    Transform* root = GetRootBoneTransform();
    if (root == nullptr)
    {
        // Without a root or an own transform there is no pose to work from, so the base class
        // decides.
        Super::UpdateTransformInfo();
        return;
    }
    Vector3f position;
    Quaternionf rotation;
    root->GetPositionAndRotation(position, rotation);
    const uint32_t type = TransformTypeOf(*root);
    Mesh* mesh = m_CachedMesh;
    const bool weights = mesh != nullptr && !mesh->GetBoneWeightsArray().empty();
    Matrix4x4f pose;
    // Position and rotation only: skinned vertices already carry the bones' scale.
    pose.SetTRS(position, rotation, Vector3f(1.0f, 1.0f, 1.0f));
    // A cloth's vertices carry the scale already (PrepareRecord).
    const bool scaledWorld = mesh != nullptr && !weights && type != 0 && m_Cloth == nullptr;
    // A mesh without weights is not turned by bone matrices, so its scale has to come from the
    // world matrix. In the other case only the mirroring bit is kept from the transform type, as
    // the matrix itself has no scale.
    if (scaledWorld)
    {
        data.m_WorldMatrix = root->GetLocalToWorldMatrix();
        data.m_TransformType = type;
    }
    else
    {
        data.m_WorldMatrix = pose;
        data.m_TransformType = type & kOddNegativeScaleTransform;
    }
    if (GetInfluenceCount() != 1)
        data.m_TransformType |= kNonUniformScaleTransform;

    if (m_UpdateWhenOffscreen && (weights || mesh == nullptr))
    {
        AABB world;
        // With the identity as target space the box comes out in the world directly. The local box
        // is derived from it through the inverse pose, and m_AABB is not touched.
        if (CalculateBoneBounds(Matrix4x4f::identity, world))
        {
            Matrix4x4f inverse;
            InvertAffine(pose, inverse);
            data.m_WorldAABB = world;
            data.m_LocalAABB = TransformAABBAffine(world, inverse);
            return;
        }
        // The bones gave no bounds, so the stored box is recomputed below.
        m_DirtyAABB = true;
    }
    if (m_DirtyAABB)
    {
        if (weights || mesh == nullptr)
        {
            AABB box;
            // Uses the root's full inverse, scale included, so m_AABB is in the root's local
            // space; the scale is put back further down.
            if (CalculateBoneBounds(root->GetWorldToLocalMatrix(), box))
            {
                m_AABB = box;
                m_DirtyAABB = false;
            }
            else
            {
                // An empty box stands in, and m_DirtyAABB stays true so that the next update tries
                // again.
                m_AABB = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
            }
        }
        else
        {
            m_AABB = mesh->GetLocalAABB();
            m_DirtyAABB = false;
        }
    }
    data.m_LocalAABB = m_AABB;
    if (type != 0)
    {
        data.m_WorldAABB = TransformAABBAffine(m_AABB, root->GetLocalToWorldMatrix());
        // The local box has to match m_WorldMatrix. If that has no scale, the box takes it: a root
        // scaled by 2 turns an extent of 1 into 2. With a scaled world matrix the box stays at 1.
        if (!scaledWorld)
        {
            Matrix4x4f scale = Matrix4x4f::identity;
            const Matrix3x3f scalePart = root->GetWorldScaleMatrix();
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c)
                    scale.Get(r, c) = scalePart.Get(r, c);
            data.m_LocalAABB = TransformAABBAffine(m_AABB, scale);
        }
    }
    else
    {
        data.m_WorldAABB = TransformAABBAffine(m_AABB, pose);
    }
}

// 1. a mesh other than the target; 2. the renderer's own space; 3. deform into the target; 4. the
// root bone back.
void SkinnedMeshRenderer::BakeMesh(Mesh& target)
{
    Mesh* source = m_CachedMesh;
    if (source == nullptr || source == &target)
        return;
    // Makes GetRootBoneTransform return the renderer's own transform, so the matrices in Prepare
    // lead into its space. It has to be cleared again on the way out, as bounds and drawing use
    // the same method.
    m_IgnoreRootBone = true;
    SkinMeshInfo* info = Prepare(kPrepareKeepSkinBuffer, nullptr);
    if (info != nullptr)
    {
        // No job runs here; the record is used at once and freed below.
        info->freeAfterJob = false;
        target.CopyVerticesForBake(*source);
        // Deforming writes vertexCount vertices at the source's stride, so the copy must have the
        // same count.
        if (uint8_t* stream = target.GetFirstStreamForWrite(); stream != nullptr && target.GetVertexCount() == uint32_t(info->vertexCount))
        {
            info->output = stream;
            DeformSkinnedMesh(*info);
        }
        AABB bounds;
        Transform* own = GetRenderTransform();
        // Bounds of the pose in the same unscaled space as the vertices; without usable bones the
        // source's own box is taken.
        if (own != nullptr && CalculateBoneBounds(own->GetWorldToLocalMatrixWithoutScale(), bounds))
            target.SetLocalAABB(bounds);
        else
            target.SetLocalAABB(source->GetLocalAABB());
        target.SetChangedFlags(target.GetAvailableChannels(), true);
        SkinMeshInfo::Free(info);
    }
    m_IgnoreRootBone = false;
}

// --- Stored form ---

template <class TransferFunction>
void SkinnedMeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TransferClassVersion(transfer, kClassVersion);
    // One function serves reading and writing, and the order of these calls is the stored layout.
    // A field moved, added or removed here changes the format.
    transfer.Transfer(m_Quality, "m_Quality");
    transfer.Transfer(m_UpdateWhenOffscreen, "m_UpdateWhenOffscreen");
    transfer.Transfer(m_SkinnedMotionVectors, "m_SkinnedMotionVectors");
    // The single-byte flags above leave the position unaligned, so padding follows before the next
    // field.
    TransferAlign(transfer);
    transfer.Transfer(m_Mesh, "m_Mesh");
    transfer.Transfer(m_Bones, "m_Bones", kHideInEditor);
    TransferAlign(transfer);
    transfer.Transfer(m_BlendShapeWeights, "m_BlendShapeWeights");
    transfer.Transfer(m_RootBone, "m_RootBone");
    TransferNestedRecord(transfer, "m_AABB", "AABB", &m_AABB, kNoTransferMetaFlags, [&](auto& t) {
        TransferVector3Value(t, m_AABB.m_Center, "m_Center");
        TransferVector3Value(t, m_AABB.m_Extent, "m_Extent");
    });
    // Stored with the box, so that bounds set by hand are not recomputed after loading.
    transfer.Transfer(m_DirtyAABB, "m_DirtyAABB", kHideInEditor);
    TransferAlign(transfer);
    // Runs on reading alone: a stored 3 becomes 2, while writing leaves the object unchanged.
    if constexpr (kIsReadTransfer<TransferFunction>)
        m_Quality = ClampQuality(m_Quality);
}

TAVIX_IMPLEMENT_TRANSFER(SkinnedMeshRenderer)
TAVIX_IMPLEMENT_JSON_TRANSFER(SkinnedMeshRenderer)
