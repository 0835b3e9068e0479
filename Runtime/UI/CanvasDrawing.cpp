// The canvases in the frame: rectangle updates early and late, the alignment and batch build before
// rendering, and the overlay canvases drawn over each display after its cameras.
#include <algorithm>
#include <limits>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CanvasBatchIntermediateRenderer.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Objects/RectTransform.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasOverlayDrawObserver.h"
#include "Runtime/UI/CanvasPropertyNames.h"
#include "Runtime/UI/CanvasRegistry.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"

namespace UI
{
namespace
{
// Hooks the root canvases into the player loop, where each frame updates rectangles, aligns camera
// canvases, builds batches and then draws them. UpdateBatches turns the element list into
// m_BatchData. From there the batches go one of two ways: EmitBatches hands them to intermediate
// renderers for a camera, while DrawOverlay sends them straight to the graphics device. Both ways
// first wait for the build's jobs, then walk the batches in order and step into a nested canvas at
// its marker. The build has to come before either of them, and the Z test mode they set is a
// global shader property shared by both.
constexpr float kDefaultBucketSize = 0.1f;
// Depth range of the overlay projection, symmetric about z = 0 so that elements moved a little
// before or behind the canvas plane are still inside it.
constexpr float kOverlayNear = -1000.0f;
constexpr float kOverlayFar = 1000.0f;
// Marks the empty hierarchy bounds that EmitBatch has to recognise.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Borrowed, never deleted here: whoever sets it must set null again before the observer goes away.
// Null means that nobody watches.
CanvasOverlayDrawObserver* s_OverlayDrawObserver = nullptr;

// The root list may change while canvases update (a script enabling a canvas): walk a copy.
dynamic_array<Canvas*> CopyRootCanvases()
{
    // Without a registry the copy stays empty and the callers' loops do nothing. A canvas that
    // becomes a root during a walk is first seen by the next copy.
    dynamic_array<Canvas*> roots(MemoryLabel::TempAlloc);
    if (CanvasRegistry* registry = GetCanvasRegistry())
    {
        const dynamic_array<Canvas*>& list = registry->GetRootCanvases();
        roots.assign(list.begin(), list.end());
    }
    return roots;
}

void RenderOverlaysOfRenderStepDisplay()
{
    // The hook table takes functions without arguments, so the display is asked for at the moment
    // of the call.
    CanvasRegistry::RenderOverlays(GetRenderStepDisplay());
}

void EmitForOnScreenCameras()
{
    CanvasRegistry::EmitCameraBatches(kEmitOnScreenCameras);
}

void EmitForOffScreenCameras()
{
    CanvasRegistry::EmitCameraBatches(kEmitOffScreenCameras);
}

void EmitForCameraRenderedOnDemand(Camera* camera)
{
    CanvasRegistry::EmitBatchesForCamera(camera);
}

struct HookEntry
{
    // Index into the entries of the player loop table.
    int entry;
    PlayerLoopCallback callback;
};

// Installing and uninstalling both walk this table, so one row is enough to add a hook to both.
// UpdateRects stands in two slots and so runs twice per loop.
const HookEntry kCanvasHooks[] = {
    {kLoopCanvasUpdate, &CanvasRegistry::UpdateRects},
    {kLoopCanvasUpdateAgain, &CanvasRegistry::UpdateRects},
    {kHookCanvasWorldPass, &CanvasRegistry::AlignCameraCanvases},
    {kHookCanvasWillRender, &CanvasRegistry::WillRenderCanvases},
    {kHookCameraSpaceCanvasesMode1, &EmitForOnScreenCameras},
    {kHookCameraSpaceCanvasesMode2, &EmitForOffScreenCameras},
    {kHookOverlayCanvases, &RenderOverlaysOfRenderStepDisplay},
};

void SetGlobalGUIZTestMode(float mode)
{
    // The value stays set until the next call, so each drawing path sets its own mode before it
    // starts; otherwise camera canvases would inherit the overlay mode.
    if (g_SharedPassContext != nullptr)
        g_SharedPassContext->properties.SetFloat(GetGUIZTestModeName(), 0, mode);
}

int ScreenParamsIndex()
{
    // Looked up once and kept, a failed lookup included: -1 then remains for the whole run, and
    // callers must test for it.
    static const int index = [] {
        int found = -1;
        return FindBuiltinVector("_ScreenParams", &found) ? found : -1;
    }();
    return index;
}
} // namespace

void InstallCanvasFrameHooks()
{
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    for (const HookEntry& hook : kCanvasHooks)
        table.entries[hook.entry] = hook.callback;
    EngineCallbackTable::Instance().gfxDeviceEventCallbacks().Register(&ReleaseAllCanvasBatches, nullptr, nullptr);
    EngineCallbackTable::Instance().cameraStandaloneRender().Register(&EmitForCameraRenderedOnDemand, nullptr, nullptr);
}

void UninstallCanvasFrameHooks()
{
    PlayerLoopCallbacks& table = GetPlayerLoopCallbacks();
    for (const HookEntry& hook : kCanvasHooks)
    {
        // Clears a slot only while it still holds this callback, so that one installed later by
        // other code survives.
        if (table.entries[hook.entry] == hook.callback)
            table.entries[hook.entry] = nullptr;
    }
    EngineCallbackTable::Instance().gfxDeviceEventCallbacks().Unregister(&ReleaseAllCanvasBatches, nullptr);
    EngineCallbackTable::Instance().cameraStandaloneRender().Unregister(&EmitForCameraRenderedOnDemand, nullptr);
}

// --- Registry hooks ---

void CanvasRegistry::UpdateRects()
{
    for (Canvas* canvas : CopyRootCanvases())
        canvas->UpdateCanvasRectTransform(false);
}

void CanvasRegistry::AlignCameraCanvases()
{
    for (Canvas* canvas : CopyRootCanvases())
    {
        if (canvas->GetRenderMode() == ScreenSpaceCamera)
            canvas->AlignWithCamera();
    }
}

void CanvasRegistry::WillRenderCanvases()
{
    // 1. The script side gets its turn first; an exception is logged and the build goes on.
    ScriptingMethod* method = VortanApiIsInitialized() ? GetCanvasScriptingClasses().canvasSendWillRenderCanvases : nullptr;
    // Scripts run before the root list is copied below, so a canvas they enable or change is still
    // built in this pass.
    if (method != nullptr)
    {
        ScriptingInvocation invocation(method);
        ScriptingException* exception = nullptr;
        invocation.Invoke(&exception);
    }
    // 2. Every root canvas, in drawing order.
    for (Canvas* canvas : CopyRootCanvases())
        canvas->UpdateBatches(false);
}

void CanvasRegistry::RenderOverlays(int display)
{
    if (!IsGfxDevicePresent())
        return;
    GfxDevice& device = GetGfxDevice();
    // 1-2. The display's viewport and the screen parameters shaders read.
    float width = 0.0f;
    float height = 0.0f;
    GetDisplaySize(display, width, height);
    const RectInt viewport = RectfToRectInt(Rectf(0.0f, 0.0f, width, height));
    device.SetViewport(viewport);
    // Besides a missing parameter this keeps out a display of size zero, which would divide by
    // zero below.
    if (ScreenParamsIndex() >= 0 && viewport.width > 0 && viewport.height > 0)
    {
        const float vw = float(viewport.width);
        const float vh = float(viewport.height);
        // The last two components are one plus the size of a pixel: 1920 x 1080 gives (1920, 1080,
        // 1.00052, 1.00093).
        device.SetBuiltinVector(ScreenParamsIndex(), Vector4f(vw, vh, 1.0f + 1.0f / vw, 1.0f + 1.0f / vh));
    }
    // 3. Overlays draw over everything.
    SetGlobalGUIZTestMode(kGUIZTestModeOverlay);
    for (Canvas* canvas : CopyRootCanvases())
    {
        if (canvas->GetTargetDisplay() == display && canvas->GetRenderMode() == ScreenSpaceOverlay)
            canvas->DrawOverlay();
    }
}

// 1. Camera canvases test depth against the scene. 2. Each camera or world-space root canvas goes to
// every camera of the list that draws it: any camera for world space, its own camera otherwise.
void CanvasRegistry::EmitCameraBatches(int flag)
{
    SetGlobalGUIZTestMode(kGUIZTestModeCamera);
    // Runs on across all canvases and cameras of this call. A world-space canvas with three
    // batches and two cameras uses 1 to 3 for the first camera and 4 to 6 for the second.
    uint16_t counter = 0;
    const CameraRegistry* cameras = GetCameraRegistry();
    if (cameras == nullptr)
        return;
    // Copied: a camera list does not change while batches are handed out, but a canvas may go.
    const CameraRegistry::CameraList& list = flag == kEmitOffScreenCameras ? cameras->GetTextureCameras() : cameras->GetDisplayCameras();
    dynamic_array<int32_t> cameraIDs(MemoryLabel::TempAlloc);
    for (const PPtr<Camera>& camera : list)
        cameraIDs.push_back(camera.GetInstanceID());
    for (Canvas* canvas : CopyRootCanvases())
    {
        const CanvasRenderMode mode = canvas->GetRenderMode();
        // Overlay canvases are left to RenderOverlays.
        if (mode != ScreenSpaceCamera && mode != WorldSpace)
            continue;
        // May be null for a camera canvas; it then matches no camera in the loop and is not
        // emitted.
        const Camera* own = canvas->GetWorldCameraResolved();
        for (int32_t id : cameraIDs)
        {
            // Resolved from the id anew for each canvas, so that a camera destroyed meanwhile
            // shows up as null instead of a stale pointer.
            Camera* camera = PPtr<Camera>(id);
            if (camera != nullptr && (mode == WorldSpace || camera == own))
                canvas->EmitBatches(camera, counter, false);
        }
    }
}

void CanvasRegistry::EmitBatchesForCamera(Camera* camera)
{
    SetGlobalGUIZTestMode(kGUIZTestModeCamera);
    uint16_t counter = 0;
    for (Canvas* canvas : CopyRootCanvases())
    {
        const CanvasRenderMode mode = canvas->GetRenderMode();
        // The true passed on lifts the registration check in EmitBatches, since a camera rendered
        // on demand need not be in the registry.
        if (mode == WorldSpace || (mode == ScreenSpaceCamera && camera == canvas->GetWorldCameraResolved()))
            canvas->EmitBatches(camera, counter, true);
    }
}

// --- Per canvas ---

// 1-2. The jobs finished; a camera that is not registered draws nothing in the frame path. 3. The
// game object's layer and the root's matrix. 4-5. The batches in order, nested canvases at their
// markers; a canvas without batches hands on to its children.
void Canvas::EmitBatches(Camera* camera, uint16_t& counter, bool onDemand)
{
    // Has to come before the first look at m_Batches, which the build jobs may still be filling.
    FinishBatchJobs();
    if (camera != nullptr && !onDemand && !camera->IsAddedToManager())
        return;
    const GameObject* gameObject = GetGameObjectPtr();
    const int layer = gameObject != nullptr ? int(gameObject->GetLayer()) : 0;
    const Matrix4x4f matrix = GetRootLocalToWorld();
    // Having no batches of its own says nothing about the children, and without markers there is
    // no place to reach them from the loop below.
    if (m_BatchData.m_Batches.empty())
    {
        for (Canvas* child : m_ChildCanvases)
            child->EmitBatches(camera, counter, onDemand);
        return;
    }
    // The nth marker stands for the nth child, so m_ChildCanvases must be in marker order;
    // RebuildElementList sorts it after gathering. Batches A, marker, B, marker with children X
    // and Y come out as A, X, B, Y.
    size_t nextChild = 0;
    for (const CanvasBatch& batch : m_BatchData.m_Batches)
    {
        if (batch.childCanvasMarker != 0)
        {
            // A marker beyond the last child is passed over.
            if (nextChild < m_ChildCanvases.size())
                m_ChildCanvases[nextChild++]->EmitBatches(camera, counter, onDemand);
            continue;
        }
        // Children share the counter by reference, so numbers follow drawing order through the
        // nesting: A gets 1, two batches of X get 2 and 3, B gets 4.
        ++counter;
        EmitBatch(batch, matrix, layer, camera, counter);
    }
}

void Canvas::EmitBatch(const CanvasBatch& batch, const Matrix4x4f& matrix, int layer, Camera* camera, uint16_t counter)
{
    // Bounds, sorting layer and order come from the sorting canvas, so nested canvases that share
    // it get the same values; the counter is what still differs per batch.
    Canvas* sorting = GetSortingCanvas();
    const MinMaxAABB bounds = sorting->GetHierarchyBounds();
    // An empty box has its minimum at plus and its maximum at minus infinity. Its centre would be
    // the sum of both, which is not a number, so nothing is emitted.
    const bool empty = (bounds.min.x == kInfinity && bounds.min.y == kInfinity && bounds.min.z == kInfinity) ||
                       (bounds.max.x == -kInfinity && bounds.max.y == -kInfinity && bounds.max.z == -kInfinity);
    if (empty)
        return;
    // Centre and half size: corners (0, 0, 0) and (200, 100, 0) give (100, 50, 0) for both.
    const AABB localBounds((bounds.min + bounds.max) * 0.5f, (bounds.max - bounds.min) * 0.5f);
    CanvasBatchIntermediateRenderer* renderer = CanvasBatchIntermediateRenderer::Create(
        &m_BatchRendererUsers, m_BatchData.m_VertexBuffer, m_BatchData.m_VertexDeclaration, uint32_t(m_BatchData.m_VertexStride),
        m_BatchData.m_IndexBuffer, matrix, counter, localBounds, batch.materialInstanceID, layer, 0, false, camera);
    if (renderer == nullptr)
        return;
    const TagManager* tags = static_cast<const TagManager*>(GetManagerBySlot(kTagManagerSlot));
    // The canvas stores a layer's unique id, while the renderer sorts by the layer's index.
    // Without a tag manager index 0 is used.
    const int sortingLayer = tags != nullptr ? tags->SortingLayerIndexForUniqueID(sorting->m_SortingLayerID) : 0;
    renderer->SetSorting(sortingLayer, sorting->m_SortingOrder);
    // Keeps the range within the entries in use: first 4, count 3 and 6 used entries give 4 and 5.
    // A negative first index starts at 0 in the loop.
    const int last = std::min<int>(batch.firstSubBatch + batch.subBatchCount, m_BatchData.m_UsedDrawEntryCount);
    for (int s = std::max(batch.firstSubBatch, 0); s < last; ++s)
    {
        const CanvasDrawEntry& entry = m_BatchData.m_DrawEntries[size_t(s)];
        if (entry.sheet != nullptr)
            renderer->AddSubBatch(entry.range, entry.sheet);
    }
}

CanvasBuildParams Canvas::GetBuildParams() const
{
    CanvasBuildParams params;
    params.notWorldSpace = GetRenderMode() != WorldSpace;
    // Read from the root, so a value set on a nested canvas has no effect. Zero counts as not set
    // and selects the default.
    const float bucket = GetRootCanvas()->m_SortingBucketNormalizedSize;
    params.bucketSize = bucket == 0.0f ? kDefaultBucketSize : bucket;
    params.minimumCell = GetCanvasMinCellSize(*this);
    return params;
}

int GetCanvasMinCellSize(const Canvas& canvas)
{
    const RectTransform* rect = canvas.GetRectTransform();
    if (rect == nullptr)
        return kDefaultCanvasCellSize;
    float bucket = canvas.GetRootCanvas()->GetSortingBucketNormalizedSize();
    if (bucket == 0.0f)
        bucket = kDefaultBucketSize;
    const Vector2f size = rect->GetSizeDelta();
    // The longer side decides: 800 x 600 with the default bucket of 0.1 gives a cell of 80.
    const float cell = std::max(size.x, size.y) * bucket;
    // A size that is not a number or out of range gives the smallest cell.
    if (!(cell >= 1.0f))
        return 1;
    // The limit is the largest float below 2^31. Converting anything larger to int is undefined,
    // so huge and infinite sizes take the largest int instead.
    return cell >= 2147483520.0f ? std::numeric_limits<int>::max() : std::max(1, int(cell));
}

void Canvas::UpdateBatches(bool updateRect)
{
    // The previous build was given a pointer into m_Elements, so its jobs must end before the list
    // is rebuilt or synced below.
    WaitForJobs(m_BatchData.m_JobTicket);
    if (updateRect)
        UpdateCanvasRectTransform(true);
    const float alpha = GetGroupAlpha();
    // The order matters: a rebuild appends default elements and marks their renderers pending, and
    // the sync then fills them in. Both can set RebuildBatches, so that flag is tested only
    // afterwards.
    if (IsDirty(RebuildElements))
        RebuildElementList();
    SyncPendingRenderers();
    // Without a graphics device the flag stays set, and the build is made up for once there is
    // one.
    if (IsDirty(RebuildBatches) && IsGfxDevicePresent())
    {
        // A fully transparent canvas is built from no elements, while m_Elements itself is kept
        // for when it becomes visible again.
        const int elementCount = alpha > 0.0f ? int(m_Elements.size()) : 0;
        BuildBatches(m_BatchData, elementCount, m_Elements.data(), m_VertexTotal, m_IndexTotal, GetBuildParams(), alpha);
        ClearDirty(RebuildBatches);
        // EmitBatch takes its box from these bounds, which are out of date after a new build.
        MarkHierarchyBoundsDirty();
    }
    for (Canvas* child : m_ChildCanvases)
        child->UpdateBatches(updateRect);
}

void Canvas::FinishBatchJobs()
{
    // The ticket covers the batch jobs and the fence the geometry handed to the device; both must
    // be done before the buffers are drawn from.
    WaitForJobs(m_BatchData.m_JobTicket);
    if (IsGfxDevicePresent())
        GetGfxDevice().EndGeometryJob(m_BatchData.m_GeometryFence);
}

Matrix4x4f Canvas::GetOverlayProjection() const
{
    float width = 0.0f;
    float height = 0.0f;
    GetDisplaySize(GetTargetDisplay(), width, height);
    Matrix4x4f ortho;
    // One unit is one pixel with the origin in a corner: on a 1920 x 1080 display (960, 540) lands
    // in the centre.
    ortho.SetOrtho(0.0f, width, 0.0f, height, kOverlayNear, kOverlayFar);
    return ortho * GetRootLocalToWorld();
}

void Canvas::SetOverlayMatrices()
{
    GfxDevice& device = GetGfxDevice();
    // The projection already contains the root's matrix, so view and world must be identity or the
    // canvas would be transformed twice.
    device.SetProjectionMatrix(GetOverlayProjection());
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
}

void Canvas::DrawOverlay()
{
    FinishBatchJobs();
    if (m_BatchData.m_Batches.empty())
    {
        for (Canvas* child : m_ChildCanvases)
            child->DrawOverlay();
        return;
    }
    size_t nextChild = 0;
    for (const CanvasBatch& batch : m_BatchData.m_Batches)
    {
        if (batch.childCanvasMarker != 0)
        {
            if (nextChild < m_ChildCanvases.size())
                m_ChildCanvases[nextChild++]->DrawOverlay();
            continue;
        }
        // Set again for each batch, because a nested canvas drawn at a marker has set its own
        // matrices in between.
        SetOverlayMatrices();
        // Missing buffers skip just the drawing; the walk goes on so that later markers still
        // reach their canvases.
        if (m_BatchData.m_VertexBuffer != nullptr && m_BatchData.m_IndexBuffer != nullptr)
            DrawBatchImmediate(batch);
    }
}

void Canvas::DrawBatchImmediate(const CanvasBatch& batch)
{
    Object* object = InstanceIDToObject(batch.materialInstanceID);
    // The material is looked up by id at draw time, so one that was destroyed, or an id of another
    // type, drops the batch.
    Material* material = object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
    if (material == nullptr || g_SharedPassContext == nullptr)
        return;
    GfxDevice& device = GetGfxDevice();
    const VertexStreamSource stream{m_BatchData.m_VertexBuffer->buffer, uint32_t(m_BatchData.m_VertexStride)};
    const int last = std::min<int>(batch.firstSubBatch + batch.subBatchCount, m_BatchData.m_UsedDrawEntryCount);
    // All entries are drawn with one pass before the next begins, not each entry with all its
    // passes.
    for (int pass = 0; pass < material->GetPassCount(); ++pass)
    {
        const int32_t* channels = material->SetPass(pass, *g_SharedPassContext, 0);
        // A pass that yields no channels is skipped, the others still draw.
        if (channels == nullptr)
            continue;
        if (s_OverlayDrawObserver != nullptr)
            s_OverlayDrawObserver->OverlayPassSet(*material, pass, *g_SharedPassContext);
        ChannelAssigns assigns;
        assigns.channelMask = uint32_t(*channels);
        for (int s = std::max(batch.firstSubBatch, 0); s < last; ++s)
        {
            const CanvasDrawEntry& entry = m_BatchData.m_DrawEntries[size_t(s)];
            // An entry without a sheet is still drawn, with the properties already in effect;
            // EmitBatch leaves such entries out.
            if (entry.sheet != nullptr)
            {
                device.ApplyShaderProperties(*entry.sheet);
                if (s_OverlayDrawObserver != nullptr)
                    s_OverlayDrawObserver->OverlayPropertiesApplied(*entry.sheet);
            }
            // Tested after the properties are applied, so an empty range still changes what a
            // following entry without a sheet is drawn with.
            if (entry.range.indexCount == 0)
                continue;
            // Told just before the draw with the same arguments; empty ranges are not reported.
            if (s_OverlayDrawObserver != nullptr)
                s_OverlayDrawObserver->OverlayDrawn(m_BatchData.m_IndexBuffer->buffer, stream, entry.range,
                                                    m_BatchData.m_VertexDeclaration, assigns);
            device.DrawBuffers(m_BatchData.m_IndexBuffer->buffer, &stream, 1, &entry.range, 1, m_BatchData.m_VertexDeclaration,
                               assigns);
        }
    }
}

Canvas* Canvas::GetTopPixelPerfectCanvas()
{
    Canvas* top = nullptr;
    for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
    {
        // The chain must be unbroken from this canvas upwards: with canvas and parent on,
        // grandparent off and root on, the parent is returned. If this canvas itself is off, the
        // result is null.
        if (!canvas->GetPixelPerfect())
            break;
        top = canvas;
    }
    return top;
}

void SetCanvasOverlayDrawObserver(CanvasOverlayDrawObserver* observer)
{
    s_OverlayDrawObserver = observer;
}

void ReleaseAllCanvasBatches(int /*eventType*/)
{
    dynamic_array<Object*> canvases(MemoryLabel::TempAlloc);
    // Searches all canvas objects and not the root list, since nested canvases hold batch data of
    // their own.
    Object::FindObjectsOfType(TypeOf<Canvas>(), canvases, false);
    for (Object* object : canvases)
        static_cast<Canvas*>(object)->ReleaseBatchData();
}
} // namespace UI
