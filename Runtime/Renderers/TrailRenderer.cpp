/*
 * Keeps a ring of timed world-space points for a moving object and turns it into line geometry and
 * render nodes. A transform message only raises m_Moved. The next UpdateSceneRegistration ages
 * points out from the oldest end, may add one at the newest end, and grows the bounds that
 * UpdateTransformInfo turns into boxes. PrepareGeometry hands the ring and the line parameters to
 * a LineGeometryBatch for one camera, and AddAsRenderNode copies the resulting chunk handle and
 * offset into a node. Points and parameters are reference counted, so code that changes them calls
 * Unshare first and stores the pointer it returns.
 */
#include "Runtime/Renderers/TrailRenderer.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CullingGeometry.h"
#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Memory/PageAllocator.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GfxDevice/Batching/RenderNodeDraw.h"
#include "Runtime/Meshes/LineGeometry.h"
#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Meshes/LineVertexFormat.h"
#include "Runtime/Renderers/RendererAnimationBindings.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/DelayedDestroy.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(TrailRenderer, 96, .initialize = &TrailRenderer::InitializeClass, .cleanup = &TrailRenderer::CleanupClass)

namespace
{
// Tied to the 0.25 time step in UpgradeVersion1: five keys a quarter apart run from 0 to 1, so
// neither number can change alone.
constexpr int kDeprecatedColorCount = 5;

// Version-1 trails kept five colours evenly spread over the trail's length.
struct DeprecatedColors
{
    static const char* GetTypeString() { return "DeprecatedColors"; }
    void Transfer(ConvertingBinaryReader& transfer)
    {
        // Stays false when the reader never gets here, which is how UpgradeVersion1 tells stored
        // colours from none.
        present = true;
        char name[16];
        for (int i = 0; i < kDeprecatedColorCount; ++i)
        {
            std::snprintf(name, sizeof(name), "m_Color[%d]", i);
            transfer.Transfer(colors[i], name);
        }
    }

    StoredColorRGBA colors[kDeprecatedColorCount];
    bool present = false;
};

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Scheduled this far in the past, the destroy runs at the delayed-call manager's next pass.
constexpr float kAutodestructDelay = -100.0f;
constexpr int kAutodestructMode = FixedStepPass | FramePass;
// One below the largest int32, because the head is counted on top of the live points: 2147483646 +
// 1 still fits the int positionCount.
constexpr int32_t kMaxTrailPoints = 2147483646;

// The object is the trail's game object, not the trail itself, since UpdateSceneRegistration
// schedules the call with the game object's instance id.
bool DestroyTrailObject(Object* object, void*)
{
    DestroyObjectForDelayedCall(object);
    return false;
}

// The head, then the live points newest to oldest.
const Vector3f* GatherTrailPositions(const LineBuildRequest& request, Vector3f* scratch)
{
    const TrailRenderer::TrailPoint* ring = static_cast<const TrailRenderer::TrailPoint*>(request.source);
    const int ringLength = request.sourceCount;
    scratch[0] = request.head;
    int index = request.newest;
    // Starts at 1 because the head took slot 0, and steps down through the ring, wrapping below 0.
    // With a ring of 4, newest 1 and positionCount 4, the result is the head, then slots 1, 0 and
    // 3. The scratch array needs room for positionCount entries.
    for (int i = 1; i < request.positionCount; ++i)
    {
        scratch[i] = ring[index].position;
        index = index == 0 ? ringLength - 1 : index - 1;
    }
    return scratch;
}

void ReleaseTrailNode(RendererSnapshot& node)
{
    // The draw data was allocated from the cull entry's paged buffer, so the node only drops its
    // pointer and frees nothing.
    node.extraData = nullptr;
}
} // namespace

// Gives the caller an array it may write. A sole holder keeps its own; otherwise the points are
// copied and the caller's reference on the old array is released, so the other holders go on
// reading unchanged data. The old pointer must not be used afterwards.
TrailRenderer::TrailPoints* TrailRenderer::TrailPoints::Unshare()
{
    if (GetRefCount() == 1)
        return this;
    TrailPoints* copy = TAVIX_NEW(TrailPoints, GetLabel(), GetLabel());
    if (copy == nullptr)
        return this;
    copy->points.assign(points.begin(), points.end());
    Release();
    return copy;
}

// The bounds start inside out, minimum at +infinity and maximum at -infinity, so the first point
// added sets both corners to itself. UpdateTransformInfo recognises these values as a trail
// without points.
TrailRenderer::TrailRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererTypeTrail)
    , m_Parameters(TAVIX_NEW(LineParameters, label, label))
    , m_Points(TAVIX_NEW(TrailPoints, label, label))
    , m_BoundsMin(kInfinity, kInfinity, kInfinity)
    , m_BoundsMax(-kInfinity, -kInfinity, -kInfinity)
{
    SetReflectionProbeUsage(0);
    SetLightProbeUsage(kLightProbeUsageOff);
}

void TrailRenderer::InitializeClass()
{
    if (EngineMessages::OnTransformChanged.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
    if (FixedCallbackList* list = GetRendererTypeCallbacks(kRendererTypeTrail))
        list->Register(&TrailRenderer::PrepareGeometryCallback, nullptr, nullptr);
    RegisterTrailRendererAnimationBinding();
}

void TrailRenderer::CleanupClass()
{
    if (FixedCallbackList* list = GetRendererTypeCallbacks(kRendererTypeTrail))
        list->Unregister(&TrailRenderer::PrepareGeometryCallback, nullptr);
    UnregisterTrailRendererAnimationBinding();
}

void TrailRenderer::RegisterMessageHandlers(MessageDispatchTable& table)
{
    table.AddMessageCallback(TypeOf<TrailRenderer>(), EngineMessages::OnTransformChanged, &OnTransformChangedHandler,
                             MessageArgumentType(kMessageArgumentInt));
}

// Does no point work itself: several moves within a frame collapse into one flag, which the next
// UpdateSceneRegistration consumes.
void TrailRenderer::OnTransformChangedHandler(Tavix::Component* receiver, int, MessageData*)
{
    TrailRenderer* trail = static_cast<TrailRenderer*>(receiver);
    trail->TransformChanged();
    trail->m_Moved = true;
}

void TrailRenderer::Reset()
{
    Super::Reset();
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    // Makes the next update add a point at the current position even if no transform message
    // arrives.
    m_Moved = true;
    m_Parameters = m_Parameters->Unshare();
    m_Parameters->Reset();
    m_Points = m_Points->Unshare();
    m_Points->points.clear();
    // The list is now of length 0, so the next AddPoint takes its growing branch and sets both
    // indices itself.
    m_Newest = m_Oldest = m_Count = 0;
    m_BoundsMin = Vector3f(kInfinity, kInfinity, kInfinity);
    m_BoundsMax = Vector3f(-kInfinity, -kInfinity, -kInfinity);
}

// The consistency pass may change values, so the parameters are made private before it runs.
void TrailRenderer::CheckConsistency()
{
    m_Parameters = m_Parameters->Unshare();
    m_Parameters->ApplyLineConsistency();
}

// Unsharing can replace the object, so a pointer taken earlier from GetParameters may no longer be
// the trail's own.
LineParameters* TrailRenderer::GetParametersForWrite()
{
    if (m_Parameters != nullptr)
        m_Parameters = m_Parameters->Unshare();
    return m_Parameters;
}

void TrailRenderer::SetStartWidth(float width)
{
    m_Parameters = m_Parameters->Unshare();
    AnimationCurve& curve = m_Parameters->widthCurve;
    if (curve.GetKeyCount() == 0)
        return;
    // The key is stored relative to the multiplier: width 2 with multiplier 4 gives key value 0.5.
    // The key array is written directly, so the curve's cache has to be invalidated by hand.
    curve.GetKeyArray()[0].value = width / m_Parameters->widthMultiplier;
    curve.InvalidateCache();
}

// Expects i from 0 to m_Count - 1. As m_Count never exceeds the ring length, one added length is
// enough to wrap: with length 4 and newest 1, i = 3 gives -2, then slot 2.
const TrailRenderer::TrailPoint& TrailRenderer::GetPoint(int i) const
{
    const int length = static_cast<int>(m_Points->points.size());
    int index = m_Newest - i;
    if (index < 0)
        index += length;
    return m_Points->points[static_cast<size_t>(index)];
}

// A free slot after the newest one, or (ring full) the live points moved to the front in order and
// the ring grown by one.
void TrailRenderer::AddPoint(const Vector3f& position, float now)
{
    // Must come before the reference to the array is taken, as it may replace m_Points.
    m_Points = m_Points->Unshare();
    dynamic_array<TrailPoint>& ring = m_Points->points;
    const int length = static_cast<int>(ring.size());
    if (m_Count != length)
        m_Newest = (m_Newest + 1) % length;
    else
    {
        // The live points go through a temporary because source and destination are the same
        // array. For a full ring of 3 with oldest 1, slots 1, 2, 0 become 0, 1, 2, the ring grows
        // to 4 and the new point lands in slot 3. An empty ring also comes here, since count and
        // length are both 0, and grows to 1.
        dynamic_array<TrailPoint> ordered(MemoryLabel::TempAlloc);
        ordered.reserve(static_cast<size_t>(m_Count));
        for (int i = 0; i < m_Count; ++i)
            ordered.push_back(ring[static_cast<size_t>((m_Oldest + i) % length)]);
        ring.resize_uninitialized(static_cast<size_t>(length) + 1);
        std::copy(ordered.begin(), ordered.end(), ring.begin());
        m_Oldest = 0;
        m_Newest = m_Count;
    }
    ++m_Count;
    // Also fills the slot that resize_uninitialized left without a value.
    ring[static_cast<size_t>(m_Newest)] = TrailPoint{position, now};
}

// Ageing runs before adding, so a slot freed in this update can be reused instead of growing the
// ring.
void TrailRenderer::UpdateSceneRegistration()
{
    Super::UpdateSceneRegistration();
    TimeManager* time = GetTimeManager();
    const float now = time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
    const int length = static_cast<int>(m_Points->points.size());
    // A point lives through the exact end of its time: added at 2 with m_Time 5, it goes once now
    // is above 7. Points are stored in order of time, so the loop can stop at the first live one.
    // When the last point goes, m_Oldest sits one past m_Newest, just where AddPoint writes next.
    while (m_Count > 0 && now > m_Points->points[static_cast<size_t>(m_Oldest)].time + m_Time)
    {
        m_Oldest = (m_Oldest + 1) % length;
        --m_Count;
    }
    if (m_Moved)
    {
        // The world matrix is read next and would otherwise still hold the position from before
        // the move.
        RefreshTransformInfoIfDirty();
        const Vector3f p = m_RendererData.m_WorldMatrix.GetPosition();
        bool add = true;
        if (m_Count > 0)
        {
            const Vector3f d = m_Points->points[static_cast<size_t>(m_Newest)].position - p;
            // Compares squares to avoid a root. With a minimum of 0.1, a move must exceed 0.01
            // squared; exactly the minimum adds nothing. Short moves are not lost, because the
            // distance is measured from the newest stored point and so builds up over several
            // updates.
            add = !(d.x * d.x + d.y * d.y + d.z * d.z <= m_MinVertexDistance * m_MinVertexDistance);
        }
        if (add && m_Count < kMaxTrailPoints)
        {
            AddPoint(p, now);
            const Vector3f& newest = m_Points->points[static_cast<size_t>(m_Newest)].position;
            m_BoundsMin = Vector3f(std::min(m_BoundsMin.x, newest.x), std::min(m_BoundsMin.y, newest.y), std::min(m_BoundsMin.z, newest.z));
            m_BoundsMax = Vector3f(std::max(m_BoundsMax.x, newest.x), std::max(m_BoundsMax.y, newest.y), std::max(m_BoundsMax.z, newest.z));
            BoundsChanged();
        }
    }
    // One point is not enough to count as a trail, so an object that has just appeared is not
    // destroyed before it has moved.
    if (m_Count >= 2)
        m_HadPoints = true;
    else if (m_Autodestruct && m_HadPoints && GetGlobalPlayStateFlag())
    {
        if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
            calls->ScheduleCall(&DestroyTrailObject, GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->GetInstanceID() : 0, nullptr, nullptr, kAutodestructMode,
                                kAutodestructDelay, 0.0f);
    }
    // Requested on every update, moved or not, because points must go on ageing while the object
    // stands still.
    SetPendingSceneUpdate(true);
    m_Moved = false;
}

void TrailRenderer::UpdateTransformInfo()
{
    RendererData& data = m_RendererData;
    // Only the matrix depends on the dirty flag; the boxes are rebuilt on each call, since the
    // bounds can grow without it.
    if (m_TransformDirty)
    {
        Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->FindTransform() : nullptr;
        data.m_WorldMatrix = transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
        data.m_TransformType = 0;
    }
    // Untouched bounds would give infinite or undefined centres and extents, so they become a zero
    // box at the origin. Otherwise the box is centre and half size: 2 to 6 on an axis gives centre
    // 4, extent 2.
    const bool empty = m_BoundsMin.x == kInfinity && m_BoundsMin.y == kInfinity && m_BoundsMin.z == kInfinity;
    const bool emptyMax = m_BoundsMax.x == -kInfinity && m_BoundsMax.y == -kInfinity && m_BoundsMax.z == -kInfinity;
    data.m_WorldAABB = empty || emptyMax ? AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0))
                                         : AABB((m_BoundsMax + m_BoundsMin) * 0.5f, (m_BoundsMax - m_BoundsMin) * 0.5f);
    // The points are in world space, so the local box is derived from the world box, the reverse
    // of the usual direction. A matrix that cannot be inverted, such as one with zero scale, falls
    // back to identity and the local box then equals the world box.
    Matrix4x4f inverse;
    if (!InvertAffine(data.m_WorldMatrix, inverse))
        inverse = Matrix4x4f::identity;
    TransformAABBAffine(data.m_WorldAABB, inverse, data.m_LocalAABB);
}

bool TrailRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry)
{
    if (m_Count <= 0 || m_Count > kMaxTrailPoints)
        return false;
    // Counts the head as one more position. The sum is made in 64 bits and checked against the
    // chunk limit before it is narrowed for the node; a trail over the limit gets no node.
    const uint64_t vertices = ComputeLineVertexCount(static_cast<uint64_t>(m_Count) + 1, m_Parameters->numCornerVertices,
                                                     m_Parameters->numCapVertices);
    if (vertices > kMaxLineChunkVertices)
        return false;
    FillRendererSnapshot(queue.GetNodes(), entry);
    RendererSnapshot& node = queue.GetNode(static_cast<int32_t>(entry.nodeIndex));
    DynamicChunkDrawData* data = static_cast<DynamicChunkDrawData*>(entry.pagedBuffer->Allocate(sizeof(DynamicChunkDrawData)));
    if (data == nullptr)
        return true;
    // The paged buffer hands out raw memory, so the object is constructed in place.
    new (data) DynamicChunkDrawData();
    data->chunk = m_Geometry.chunk;
    data->firstVertexByte = m_Geometry.offset;
    data->vertexCount = static_cast<uint32_t>(vertices);
    node.extraData = data;
    node.singleDrawCallback = &LineNodeDraw;
    node.batchDrawCallback = &LineNodeDrawBatch;
    node.rendererSpecificCleanup = &ReleaseTrailNode;
    node.batchFlags = kNodeCallbackFlags;
    return true;
}

void TrailRenderer::PrepareGeometry(TrailRenderer* const* renderers, int count, const LineCameraState& camera)
{
    if (renderers == nullptr || count <= 0)
        return;
    LineGeometryBatch batch(count);
    for (int i = 0; i < count; ++i)
    {
        TrailRenderer* trail = renderers[i];
        // Trails without points are skipped, as are those whose geometry is already current for
        // this camera state.
        if (trail == nullptr || trail->m_Count <= 0 || trail->m_Geometry.IsCurrent(camera))
            continue;
        trail->RefreshTransformInfoIfDirty();
        LineBuildRequest request{};
        request.points = trail->m_Points;
        request.parameters = trail->m_Parameters;
        request.gather = &GatherTrailPositions;
        request.source = trail->m_Points->points.data();
        request.sourceCount = static_cast<int>(trail->m_Points->points.size());
        request.newest = trail->m_Newest;
        // The head is the object's present position, so the trail reaches the object even when it
        // is still within the minimum distance of the newest point. Three live points thus give
        // four positions.
        request.head = trail->m_RendererData.m_WorldMatrix.GetPosition();
        request.positionCount = trail->m_Count + 1;
        ComputeLineAlignment(trail->m_Parameters->alignment, camera.worldToView, trail->m_RendererData.m_WorldMatrix,
                             request.toAlignment, request.toWorld);
        batch.Add(request, trail->m_Geometry, camera, trail->GetInstanceID());
    }
    // Runs once after all requests are added, so the trails of this call are scheduled as one
    // batch.
    batch.Schedule();
}

// Without a camera the clip matrix is identity and the culling mask has all bits set; without a
// view matrix that one is identity too.
void TrailRenderer::PrepareGeometryCallback(BaseRenderer* const* renderers, int count, Camera* camera, const Matrix4x4f* worldToCamera)
{
    const LineCameraState state{worldToCamera != nullptr ? *worldToCamera : Matrix4x4f::identity,
                                camera != nullptr ? camera->GetWorldToClipMatrix() : Matrix4x4f::identity,
                                camera != nullptr ? camera->GetCullingMask() : 0xFFFFFFFFu};
    dynamic_array<TrailRenderer*> trails(MemoryLabel::TempAlloc);
    // The type check is what makes the downcast valid, as the list holds base renderers and may
    // contain nulls.
    for (int i = 0; i < count; ++i)
        if (renderers[i] != nullptr && renderers[i]->GetRendererType() == kRendererTypeTrail)
            trails.push_back(static_cast<TrailRenderer*>(static_cast<Renderer*>(renderers[i])));
    PrepareGeometry(trails.data(), static_cast<int>(trails.size()), state);
}

TrailRenderer::~TrailRenderer()
{
    if (m_Parameters != nullptr)
        m_Parameters->Release();
    if (m_Points != nullptr)
        m_Points->Release();
}

// 1. Version 2; the Renderer's fields, then ours, the parameters made private before they are read.
// 2. A trail that does not auto-destruct forgets that it had points.
// 3. Data of version 1 carries the widths and colours in the trail itself: convert them.
template <class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    TransferClassVersion(transfer, kClassVersion);
    Super::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time");
    if (m_Parameters != nullptr)
    {
        // Reading writes into the parameters, which others may share; writing out only looks at
        // them and needs no private copy.
        if constexpr (kIsReadTransfer<TransferFunction>)
            m_Parameters = m_Parameters->Unshare();
        transfer.Transfer(*m_Parameters, "m_Parameters");
    }
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    if constexpr (kIsReadTransfer<TransferFunction>)
    {
        if (!m_Autodestruct)
            m_HadPoints = false;
    }
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        // Comes after m_Parameters has been read and made private, so the converted values replace
        // whatever that read left.
        if (transfer.StoredVersionAtMost(1))
            UpgradeVersion1(transfer);
    }
}

TAVIX_IMPLEMENT_TRANSFER(TrailRenderer)
TAVIX_IMPLEMENT_JSON_TRANSFER(TrailRenderer)

// widths (s, e): multiplier m = max(s, e) (s on ties) when above 1, else 1; width keys s/m at 0 and
// e/m at 1. Colours: key i at time i/4, colour and alpha from the stored bytes / 255.
void TrailRenderer::UpgradeVersion1(ConvertingBinaryReader& transfer)
{
    if (m_Parameters == nullptr)
        return;
    float start = 0.0f;
    float end = 0.0f;
    transfer.Transfer(start, "m_StartWidth");
    transfer.Transfer(end, "m_EndWidth");
    const float larger = end > start ? end : start;
    // Widths 2 and 0.5 give multiplier 2 and keys 1 and 0.25; widths 0.5 and 0.25 keep multiplier
    // 1 and are stored as they are. The floor of 1 also keeps two zero widths from dividing by
    // zero.
    const float multiplier = larger > 1.0f ? larger : 1.0f;
    m_Parameters->widthMultiplier = multiplier;
    AnimationCurve& curve = m_Parameters->widthCurve;
    curve.RemoveKeys(0, curve.GetKeyCount());
    curve.AddKey(Keyframe(0.0f, start / multiplier));
    curve.AddKey(Keyframe(1.0f, end / multiplier));

    DeprecatedColors colors;
    transfer.Transfer(colors, "m_Colors");
    // Without stored colours the gradient stays as it was; the widths above are already converted.
    if (!colors.present)
        return;
    GradientColorKey colorKeys[kDeprecatedColorCount];
    GradientAlphaKey alphaKeys[kDeprecatedColorCount];
    for (int i = 0; i < kDeprecatedColorCount; ++i)
    {
        const ColorRGBA32 stored = colors.colors[i].color;
        // Key 3 lands at 0.75. A stored byte of 51 becomes 0.2, and alpha goes into both the
        // colour key and the alpha key.
        const float time = static_cast<float>(i) * 0.25f;
        const float alpha = stored.a / 255.0f;
        colorKeys[i] = GradientColorKey{ColorRGBAf(stored.r / 255.0f, stored.g / 255.0f, stored.b / 255.0f, alpha), time};
        alphaKeys[i] = GradientAlphaKey{alpha, time};
    }
    m_Parameters->colorGradient.SetColorKeys(colorKeys, kDeprecatedColorCount);
    m_Parameters->colorGradient.SetAlphaKeys(alphaKeys, kDeprecatedColorCount);
}
