/*
 * Keeps a line's positions and look in two reference-counted objects and turns them into
 * camera-dependent geometry and render nodes. Code that writes positions or parameters first swaps
 * a shared object for a private copy, because build jobs may still be reading the old one. Before
 * drawing, PrepareGeometryCallback picks the lines out of a renderer list, and PrepareGeometry
 * passes their positions, parameters and matrices to one batch, with m_Geometry as the place for
 * the result. AddAsRenderNode then points a node at that chunk, so the geometry has to be prepared
 * for the camera first.
 */
#include "Runtime/Renderers/LineRenderer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Memory/PageAllocator.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GfxDevice/Batching/RenderNodeDraw.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/LineGeometry.h"
#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Meshes/LineVertexFormat.h"
#include "Runtime/Renderers/RendererAnimationBindings.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(LineRenderer, 120, .initialize = &LineRenderer::InitializeClass, .cleanup = &LineRenderer::CleanupClass)

namespace
{
// The positions already form one contiguous array, so they are handed out in place and the second
// argument goes unused.
const Vector3f* LinePositionsOf(const LineBuildRequest& request, Vector3f*)
{
    return static_cast<const Vector3f*>(request.source);
}

// The node's part of the chunk, released with the queue.
void ReleaseLineNode(RendererSnapshot& node)
{
    node.extraData = nullptr;
}
} // namespace

// With a count of 1 the caller is the sole holder and may write in place. With a count of 2, say
// the renderer and a job, the job keeps reading the old object while the renderer goes on with the
// copy.
LineRenderer::LinePoints* LineRenderer::LinePoints::Unshare()
{
    if (GetRefCount() == 1)
        return this;
    LinePoints* copy = TAVIX_NEW(LinePoints, GetLabel(), GetLabel());
    if (copy == nullptr)
        return this;
    copy->points.assign(points.begin(), points.end());
    // Released only after the copying: once this reference is gone, another holder could free the
    // object being read.
    Release();
    return copy;
}

LineRenderer::LineRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererTypeLine)
    , m_Parameters(TAVIX_NEW(LineParameters, label, label))
    , m_Points(TAVIX_NEW(LinePoints, label, label))
{
    // No positions exist yet, so there is nothing to draw. Reset, OnAfterLoad and SetVertexCount
    // turn rendering on once there are two.
    SetRenderable(false);
    m_RendererData.m_Flags &= static_cast<uint16_t>(~kRendererMotionVectorMask);
    SetReflectionProbeUsage(0);
    SetLightProbeUsage(kLightProbeUsageOff);
}

// Gives up the renderer's references instead of deleting, since a build job may still hold either
// object. The null checks cover a member whose allocation failed.
LineRenderer::~LineRenderer()
{
    if (m_Parameters != nullptr)
        m_Parameters->Release();
    if (m_Points != nullptr)
        m_Points->Release();
}

// Data stored under the name m_WorldSpace is read into m_UseWorldSpace. CleanupClass has to pass
// the same function to take this entry out of the callback list again.
void LineRenderer::InitializeClass()
{
    RegisterFieldRename("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
    RegisterLineRendererAnimationBinding();
    if (FixedCallbackList* list = GetRendererTypeCallbacks(kRendererTypeLine))
        list->Register(&LineRenderer::PrepareGeometryCallback, nullptr, nullptr);
}

void LineRenderer::CleanupClass()
{
    UnregisterLineRendererAnimationBinding();
    if (FixedCallbackList* list = GetRendererTypeCallbacks(kRendererTypeLine))
        list->Unregister(&LineRenderer::PrepareGeometryCallback, nullptr);
}

// The result must be stored back: Unshare may have released the old object, and m_Points would
// then name one the renderer no longer holds.
void LineRenderer::MakePointsPrivate()
{
    m_Points = m_Points->Unshare();
}

// A pointer from GetParameters taken before this call may be out of date after it, because a
// shared object gets replaced.
LineParameters& LineRenderer::GetParametersForWrite()
{
    m_Parameters = m_Parameters->Unshare();
    return *m_Parameters;
}

// The default is a world-space line one unit long, from the origin along z. Two positions are the
// fewest that give geometry, so rendering can be switched on at the end.
void LineRenderer::Reset()
{
    Super::Reset();
    m_UseWorldSpace = true;
    MakePointsPrivate();
    m_Points->points.clear();
    m_Points->points.push_back(Vector3f(0.0f, 0.0f, 0.0f));
    m_Points->points.push_back(Vector3f(0.0f, 0.0f, 1.0f));
    GetParametersForWrite().Reset();
    SetRenderable(true);
}

// Goes through the private copy because the check may correct values in place.
void LineRenderer::CheckConsistency()
{
    GetParametersForWrite().ApplyLineConsistency();
}

void LineRenderer::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    SetRenderable(m_Points->points.size() > 1);
    // After a load from disk the notification is left out here; UpdateSceneRegistration sends it
    // if the bounds are dirty by then.
    if ((modeFlags & kAfterLoadFromDisk) == 0)
        BoundsChanged();
}

void LineRenderer::UpdateSceneRegistration()
{
    Super::UpdateSceneRegistration();
    if (IsBoundsDirty())
        BoundsChanged();
}

// The box of the positions (widths not added): local with local positions, world with world ones,
// the other one its affine transform.
void LineRenderer::UpdateTransformInfo()
{
    // Sampled before the base update, so the test below sees the state on entry even if that
    // update clears the flag.
    const bool boundsDirty = IsBoundsDirty();
    Renderer::UpdateTransformInfo();
    if (!boundsDirty && !m_TransformDirty)
        return;
    const dynamic_array<Vector3f>& points = m_Points->points;
    // Without positions the box stays a single point at the origin.
    AABB box(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    if (!points.empty())
    {
        Vector3f lo = points[0];
        Vector3f hi = points[0];
        for (const Vector3f& p : points)
        {
            lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        // Centre and half size: positions (0,0,0) and (0,0,1) give centre (0,0,0.5) and extent
        // (0,0,0.5).
        box = AABB((hi + lo) * 0.5f, (hi - lo) * 0.5f);
    }
    RendererData& data = m_RendererData;
    if (m_UseWorldSpace)
    {
        data.m_WorldAABB = box;
        Matrix4x4f inverse;
        // A matrix without an inverse, such as one with a zero scale, is replaced by the identity,
        // so the local box gets the same numbers as the world box.
        if (!InvertAffine(data.m_WorldMatrix, inverse))
            inverse = Matrix4x4f::identity;
        TransformAABBAffine(box, inverse, data.m_LocalAABB);
    }
    else
    {
        data.m_LocalAABB = box;
        TransformAABBAffine(box, data.m_WorldMatrix, data.m_WorldAABB);
    }
}

uint64_t LineRenderer::GetGeometryVertexCount() const
{
    return ComputeLineVertexCount(m_Points->points.size(), m_Parameters->numCornerVertices, m_Parameters->numCapVertices);
}

bool LineRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry)
{
    const uint64_t vertices = GetGeometryVertexCount();
    // The count has 64 bits, so an oversized line is refused here, before the cast to 32 bits
    // below. The queue is still untouched at this point.
    if (vertices == 0 || vertices > kMaxLineChunkVertices)
        return false;
    FillRendererSnapshot(queue.GetNodes(), entry);
    RendererSnapshot& node = queue.GetNode(static_cast<int32_t>(entry.nodeIndex));
    // The record lives in the entry's paged buffer, which is why ReleaseLineNode clears the
    // pointer and frees nothing.
    DynamicChunkDrawData* data = static_cast<DynamicChunkDrawData*>(entry.pagedBuffer->Allocate(sizeof(DynamicChunkDrawData)));
    if (data == nullptr)
        return true; // the node keeps its sheet and materials for the queue to release; it draws nothing
    new (data) DynamicChunkDrawData();
    data->chunk = m_Geometry.chunk;
    data->firstVertexByte = m_Geometry.offset;
    data->vertexCount = static_cast<uint32_t>(vertices);
    node.extraData = data;
    node.singleDrawCallback = &LineNodeDraw;
    node.batchDrawCallback = &LineNodeDrawBatch;
    node.rendererSpecificCleanup = &ReleaseLineNode;
    node.batchFlags = kNodeCallbackFlags;
    return true;
}

// Readers first make the points and parameters private: build jobs may still hold the old ones.
template <class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Decided at compile time: a writing transfer changes nothing here, so it can go on sharing
    // both objects.
    if constexpr (kIsReadTransfer<TransferFunction>)
    {
        MakePointsPrivate();
        m_Parameters = m_Parameters->Unshare();
    }
    transfer.Transfer(m_Points->points, "m_Positions");
    transfer.Transfer(*m_Parameters, "m_Parameters");
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
}

TAVIX_IMPLEMENT_TRANSFER(LineRenderer)
TAVIX_IMPLEMENT_JSON_TRANSFER(LineRenderer)

void LineRenderer::SetVertexCount(int count)
{
    // A negative count is reported and then handled as 0, which empties the line and turns
    // rendering off.
    if (count < 0)
    {
        ErrorStringObject("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!", GetInstanceID());
        count = 0;
    }
    SetPendingSceneUpdate(true);
    MakePointsPrivate();
    // New positions start at the origin rather than whatever the memory held.
    m_Points->points.resize_initialized(static_cast<size_t>(count), Vector3f(0.0f, 0.0f, 0.0f));
    SetRenderable(count > 1);
    BoundsChanged();
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    MakePointsPrivate();
    SetPendingSceneUpdate(true);
    // The negative test comes before the cast, which would turn -1 into a huge unsigned number. A
    // bad index is logged and no position changes.
    if (index < 0 || static_cast<size_t>(index) >= m_Points->points.size())
        ErrorStringObject("LineRenderer.SetPosition index out of bounds!", GetInstanceID());
    else
        m_Points->points[static_cast<size_t>(index)] = position;
    BoundsChanged();
}

// The positions are not converted: a stored (0,0,1) is read as a world point instead of a local
// one, so the line moves unless its transform is the identity.
void LineRenderer::SetUseWorldSpace(bool useWorldSpace)
{
    m_UseWorldSpace = useWorldSpace;
    SetPendingSceneUpdate(true);
    BoundsChanged();
}

// Lines whose geometry for this camera is current are skipped; the others are built by one batch.
void LineRenderer::PrepareGeometry(LineRenderer* const* renderers, int count, const CameraState& camera)
{
    if (renderers == nullptr || count <= 0)
        return;
    LineGeometryBatch batch(count);
    for (int i = 0; i < count; ++i)
    {
        LineRenderer* line = renderers[i];
        if (line == nullptr || line->m_Points->points.size() < 2 || line->m_Geometry.IsCurrent(camera))
            continue;
        // Must come before the matrix is read below, or a moved object would be built with its
        // previous transform.
        line->RefreshTransformInfoIfDirty();
        LineBuildRequest request{};
        // The request carries the shared objects, and source points into the positions' own
        // storage. That holds because writers unshare first instead of changing or resizing an
        // array a job is reading.
        request.points = line->m_Points;
        request.parameters = line->m_Parameters;
        request.gather = &LinePositionsOf;
        request.source = line->m_Points->points.data();
        request.positionCount = static_cast<int>(line->m_Points->points.size());
        const Matrix4x4f& world = line->m_RendererData.m_WorldMatrix;
        ComputeLineAlignment(line->m_Parameters->alignment, camera.worldToView, world, request.toAlignment, request.toWorld);
        // Local positions must reach world space before the alignment transform applies, so the
        // object's matrix is multiplied on the right.
        if (!line->m_UseWorldSpace)
            request.toAlignment = request.toAlignment * world;
        batch.Add(request, line->m_Geometry, camera, line->GetInstanceID());
    }
    batch.Schedule();
}

void LineRenderer::PrepareGeometryCallback(BaseRenderer* const* renderers, int count, Camera* camera, const Matrix4x4f* worldToCamera)
{
    // Without a camera the culling mask has all its bits set.
    CameraState state{worldToCamera != nullptr ? *worldToCamera : Matrix4x4f::identity,
                      camera != nullptr ? camera->GetWorldToClipMatrix() : Matrix4x4f::identity,
                      camera != nullptr ? camera->GetCullingMask() : 0xFFFFFFFFu};
    // The list may mix renderer types, so the type is tested before the unchecked downcast. A
    // negative count reserves nothing and skips the loop, and PrepareGeometry returns at once when
    // no line was found.
    dynamic_array<LineRenderer*> lines(MemoryLabel::TempAlloc);
    lines.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i)
        if (renderers[i] != nullptr && renderers[i]->GetRendererType() == kRendererTypeLine)
            lines.push_back(static_cast<LineRenderer*>(static_cast<Renderer*>(renderers[i])));
    PrepareGeometry(lines.data(), static_cast<int>(lines.size()), state);
}
