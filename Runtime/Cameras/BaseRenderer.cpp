/*
 * Turns a renderer's live state into a snapshot node that holds its own references. On the main
 * thread the path is AddAsRenderNode, then FillRendererSnapshot, which refreshes stale transform
 * data, copies the common block and then resolves the materials. The job path shares the common
 * step but cannot refresh or load, so it reports failure and gives back what it took. The bounds
 * getters use the same refresh, driven by the two dirty flags.
 */
#include "Runtime/Cameras/BaseRenderer.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Memory/PageAllocator.h"
#include "Runtime/Foundation/Utilities/SharedReferenceBatch.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/Transform.h"

namespace
{
// Indexed directly by renderer type, so a type has to be range-checked before it reaches this
// array.
FixedCallbackList s_RendererTypeCallbacks[kRendererTypeCount];

// Flag bits 14-15: marks the render loops set per frame.
constexpr uint16_t kRendererPerFrameMarks = 0xC000;

// The data block from the first static-batch field through the light-probe byte, copied at once.
constexpr size_t kCopiedDataStart = offsetof(RendererData, m_StaticBatchInfo);
// One past the probe byte, so padding at the end of RendererData stays out of the copy.
constexpr size_t kCopiedDataEnd = offsetof(RendererData, m_LightProbeUsage) + sizeof(uint8_t);
constexpr size_t kSnapshotDataStart = offsetof(RendererSnapshot, staticBatchInfo);
// Only the distance between the two ends is compared. A field moved or resized between them must
// be changed in both structs alike, because the copy works on raw bytes.
static_assert(offsetof(RendererSnapshot, lightProbeUsage) - kSnapshotDataStart ==
                  offsetof(RendererData, m_LightProbeUsage) - kCopiedDataStart,
              "the snapshot keeps RendererData's layout from the static-batch info to the light-probe byte");

// Can answer null, which both callers check. The memory holds no valid slots until each one has
// been assigned.
RendererSnapshotMaterial* ReserveMaterialSlots(PagedLinearBuffer& buffer, int count)
{
    return static_cast<RendererSnapshotMaterial*>(
        buffer.Allocate(sizeof(RendererSnapshotMaterial) * static_cast<size_t>(count)));
}

// Takes a reference on the default material's shared data, as a normal slot does, but with queue
// -1 instead of the material's own. Without a default material the slot holds null data.
RendererSnapshotMaterial DefaultMaterialSlot()
{
    Material* fallback = Material::GetDefaultMaterial();
    return {fallback != nullptr ? fallback->AcquireSharedMaterialData() : nullptr, -1};
}

// The anchor's transform when its id is registered; never loads.
Transform* FindProbeAnchor(int32_t instanceID)
{
    return instanceID != 0 ? DynamicObjectCast<Transform>(FindRegisteredObject(instanceID)) : nullptr;
}
} // namespace

FixedCallbackList* GetRendererTypeCallbacks(int rendererType)
{
    return rendererType >= 0 && rendererType < kRendererTypeCount ? &s_RendererTypeCallbacks[rendererType] : nullptr;
}

// Clears only what is set per frame: flags 0xC540 become 0x0540, and a usage byte of 0x0D becomes
// 0x0C, keeping the reflection-probe bits. The second anchor index stays, since it names a
// reflection probe.
void RendererSnapshot::ResetLightProbeMarks(RendererSnapshot& node)
{
    node.flags = static_cast<uint16_t>(node.flags & ~kRendererPerFrameMarks);
    node.lightProbeUsage = static_cast<uint8_t>(node.lightProbeUsage & ~kLightProbeUsageMask);
    node.lightProbeProxyVolumeIndex = -1;
    node.probeAnchorIndices[0] = -1;
}

BaseRenderer::BaseRenderer(int rendererType)
{
    // The default flags leave the low six bits free for the type, so type 3 gives 0x543. A type
    // above 63 would be cut down to those bits.
    m_RendererData.m_Flags = static_cast<uint16_t>((rendererType & kRendererTypeMask) | kRendererDefaultFlags);
}

int32_t BaseRenderer::GetRendererInstanceID() const
{
    // A cast across to the Object side of a component. A renderer that derives from BaseRenderer
    // alone has no such side, so the cast gives null and the id is 0.
    const Object* component = dynamic_cast<const Object*>(this);
    return component != nullptr ? component->GetInstanceID() : 0;
}

bool BaseRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry)
{
    FillRendererSnapshot(queue.GetNodes(), entry);
    return true;
}

void BaseRenderer::InvokeRendererTypeCallbacks()
{
    FixedCallbackList* callbacks = GetRendererTypeCallbacks(GetRendererType());
    if (callbacks == nullptr || callbacks->GetCount() == 0)
        return;
    CameraRegistry* registry = GetCameraRegistry();
    Camera* camera = registry != nullptr ? registry->GetCurrentCamera() : nullptr;
    // Callbacks get a valid matrix pointer even without a camera. It points at a local, as the
    // one-element renderer list does, so neither may be kept after the call.
    const Matrix4x4f worldToCamera = camera != nullptr ? camera->GetWorldToCameraMatrix() : Matrix4x4f::identity;
    BaseRenderer* self = this;
    callbacks->Invoke(static_cast<BaseRenderer* const*>(&self), 1, camera, &worldToCamera);
}

uint32_t BaseRenderer::FillRendererSnapshot(RendererSnapshot* nodes, const RenderNodeCullEntry& entry)
{
    // Must precede the copy: FillSnapshotCommon is const and takes the matrices and bounds as they
    // stand.
    RefreshTransformInfoIfDirty();
    RendererSnapshot& node = nodes[entry.nodeIndex];
    FillSnapshotCommon(node, entry);
    FillSnapshotMaterials(node, *entry.pagedBuffer);
    return entry.nodeIndex;
}

bool BaseRenderer::FillRendererSnapshotForJob(RendererSnapshot* nodes, const RenderNodeCullEntry& entry,
                                              SharedReferenceBatch* references)
{
    RendererSnapshot& node = nodes[entry.nodeIndex];
    FillSnapshotCommon(node, entry);
    if (FillSnapshotMaterialsForJob(node, *entry.pagedBuffer, references))
        return true;
    // The common step has already retained the sheet, so a failed fill returns that reference. The
    // node still holds the pointer and must be filled again before use.
    if (node.customProperties != nullptr)
        node.customProperties->Release();
    return false;
}

void BaseRenderer::FillSnapshotCommon(RendererSnapshot& node, const RenderNodeCullEntry& entry) const
{
    const RendererData& data = m_RendererData;

    node.worldMatrix = data.m_WorldMatrix;
    node.previousWorldMatrix = data.m_PreviousWorldMatrix;
    node.worldAABB = data.m_WorldAABB;
    node.localAABB = data.m_LocalAABB;
    node.transformType = data.m_TransformType;
    // Includes the raw property sheet pointer, for which the node holds no reference until the
    // Retain below.
    std::memcpy(reinterpret_cast<char*>(&node) + kSnapshotDataStart,
                reinterpret_cast<const char*>(&data) + kCopiedDataStart, kCopiedDataEnd - kCopiedDataStart);
    node.nodeKind = 0;
    node.meshID = 0;
    node.sortingFudge = 0.0f;
    node.canvasOrder = 0;
    node.lightProbeProxyVolumeIndex = -1;
    node.probeAnchorIndices[0] = -1;
    node.probeAnchorIndices[1] = -1;
    node.batchFlags = 0;
    // The hashes are read here, so the node keeps the values the sheet had at the time of the
    // fill.
    if (ShaderPropertySheet* sheet = data.m_CustomProperties)
    {
        sheet->Retain();
        node.customPropertiesHash = sheet->GetHash();
        node.instancedPropertiesLayoutID = sheet->GetLayoutHash();
    }
    else
    {
        node.customPropertiesHash = 0;
        node.instancedPropertiesLayoutID = 0;
    }
    node.lodFade = entry.lodFade;
    node.layer = static_cast<uint32_t>(GetLayer());
    const int type = GetRendererType();
    node.rendererInstanceID = type <= kLastComponentRendererType ? GetRendererInstanceID() : 0;
    node.renderer = const_cast<BaseRenderer*>(this);

    // Light probes. The probe bounds follow the anchor; the anchor indices stay -1 (no anchor SH
    // component exists). A renderer asking for a proxy volume without one blends probes.
    Transform* anchor = FindProbeAnchor(m_ProbeAnchor);
    // Only the centre moves to the anchor; the extents stay the renderer's. With an anchor at (10,
    // 0, 0), a box of extents 1 around the origin becomes the same box around (10, 0, 0).
    node.probeBounds = data.m_WorldAABB;
    if (anchor != nullptr)
        node.probeBounds.m_Center = anchor->GetPosition();
    // Reflection probes: an anchor carrying a probe gives it directly (second anchor index).
    int directReflectionProbe = -1, reflectionImportance = 0;
    AABB reflectionBounds;
    // Of the results only the direct probe index goes into the node; it stays -1 if the call
    // leaves it alone.
    GetRendererProbeAnchor(anchor, data.m_WorldAABB, reflectionBounds, directReflectionProbe, reflectionImportance);
    node.probeAnchorIndices[1] = static_cast<int16_t>(directReflectionProbe);
    node.lightProbeInterpolation = LightProbeInterpolation{};
    // Bits 2-3 of the byte hold the reflection-probe usage and would break the comparisons below
    // if left in.
    uint8_t usage = node.lightProbeUsage & kLightProbeUsageMask;
    if (usage == kLightProbeUsageProxyVolume)
        node.lightProbeProxyVolumeIndex = static_cast<int16_t>(GetLightProbeProxyIndex());
    // Rewrites only the light-probe bits: a byte of 0x06 (proxy volume, reflection bits 01)
    // becomes 0x05 (blend probes, same reflection bits).
    if (node.lightProbeProxyVolumeIndex == -1 && usage == kLightProbeUsageProxyVolume)
    {
        usage = kLightProbeUsageBlendProbes;
        node.lightProbeUsage = static_cast<uint8_t>((node.lightProbeUsage & ~kLightProbeUsageMask) | usage);
    }
    // Tests the local usage after the fallback, so a renderer that just lost its proxy volume can
    // still take the anchor's index.
    if ((usage == kLightProbeUsageBlendProbes || usage == kLightProbeUsageProxyVolume) &&
        (data.m_Flags & kRendererProbesFromAnchorSH) != 0)
    {
        // The probe index is the anchor's SH index: the whole weight on it.
        node.lightProbeInterpolation.tetrahedronIndex = data.m_ProbeIndex;
        node.lightProbeInterpolation.weights[0] = 1.0f;
    }
    // Otherwise the render loop searches the probe cells from the renderer's last tetrahedron.
    node.extraData = nullptr;
    // Clears whatever an earlier use of the node left behind. A renderer type that sets callbacks
    // must do so after this step.
    node.singleDrawCallback = nullptr;
    node.drawWithExtraDataCallback = nullptr;
    node.batchDrawCallback = nullptr;
    node.rendererSpecificCleanup = nullptr;
    node.batchFlags = 0;
    // Keeps the node consistent, with no slots to read, until the material step succeeds.
    node.materialCount = 0;
    node.materials = nullptr;
}

void BaseRenderer::FillSnapshotMaterials(RendererSnapshot& node, PagedLinearBuffer& pagedBuffer) const
{
    const int count = GetMaterialCount();
    node.materialCount = std::max(count, 0);
    node.materials = nullptr;
    if (count > 0)
    {
        RendererSnapshotMaterial* slots = ReserveMaterialSlots(pagedBuffer, count);
        // Running out of buffer memory is not a failure here: the node stays usable with no
        // materials.
        if (slots == nullptr)
        {
            node.materialCount = 0;
        }
        else
        {
            for (int i = 0; i < count; ++i)
            {
                // Resolving the reference to a pointer may load the material, which is why the job
                // version goes by instance id instead.
                Material* material = GetMaterial(i);
                slots[i] = material != nullptr
                               ? RendererSnapshotMaterial{material->AcquireSharedMaterialData(), material->GetCustomRenderQueue()}
                               : DefaultMaterialSlot();
            }
            node.materials = slots;
        }
    }
}

bool BaseRenderer::FillSnapshotMaterialsForJob(RendererSnapshot& node, PagedLinearBuffer& pagedBuffer,
                                               SharedReferenceBatch* references) const
{
    const int count = GetMaterialCount();
    node.materialCount = std::max(count, 0);
    node.materials = nullptr;
    if (count < 1)
        return true;
    RendererSnapshotMaterial* slots = ReserveMaterialSlots(pagedBuffer, count);
    if (slots == nullptr)
        return false;
    // Every slot is resolved before any reference is taken: a slot that is not ready leaves nothing
    // to give back.
    for (int i = 0; i < count; ++i)
    {
        // Reads the id without resolving the reference, so nothing is loaded from a job.
        const int32_t id = GetMaterial(i).GetInstanceID();
        if (id == 0)
        {
            const Material* fallback = Material::GetDefaultMaterial();
            SharedMaterialData* data = fallback != nullptr ? fallback->FindReadySharedMaterialData() : nullptr;
            // No default material at all is accepted as a slot with null data, matching
            // DefaultMaterialSlot. One that exists without ready data fails the whole fill.
            if (fallback != nullptr && data == nullptr)
            {
                node.materialCount = 0;
                return false;
            }
            slots[i] = {data, -1};
            continue;
        }
        const Material* material = DynamicObjectCast<Material>(FindRegisteredObject(id));
        SharedMaterialData* data = material != nullptr ? material->FindReadySharedMaterialData() : nullptr;
        // Covers an unregistered id, an object of another type and shared data that is not ready;
        // all send the caller back to the main thread.
        if (data == nullptr)
        {
            node.materialCount = 0;
            return false;
        }
        slots[i] = {data, material->GetCustomRenderQueue()};
    }
    // Nothing can fail from here on. The batch is handed each slot's pointer, null included, while
    // the direct path skips null.
    for (int i = 0; i < count; ++i)
    {
        if (references != nullptr)
            references->Retain(slots[i].sharedMaterialData);
        else if (slots[i].sharedMaterialData != nullptr)
            slots[i].sharedMaterialData->Retain();
    }
    node.materials = slots;
    return true;
}

// One update recomputes the transform and both bounds, so either flag triggers it and both are
// cleared together, after it has run.
void BaseRenderer::RefreshTransformInfoIfDirty()
{
    if (!m_TransformDirty && !m_BoundsDirty)
        return;
    UpdateTransformInfo();
    m_TransformDirty = false;
    m_BoundsDirty = false;
}

void BaseRenderer::GetWorldAABB(AABB& out)
{
    RefreshTransformInfoIfDirty();
    out = m_RendererData.m_WorldAABB;
}

void BaseRenderer::GetLocalAABB(AABB& out)
{
    RefreshTransformInfoIfDirty();
    out = m_RendererData.m_LocalAABB;
}
