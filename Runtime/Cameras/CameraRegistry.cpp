/*
 * Keeps the cameras in two depth-sorted lists, one for the screen and one for texture targets, and
 * walks them to cull and render each camera. A walk raises a rendering flag while its scope lives;
 * registrations made meanwhile are queued and replayed when the scope ends, so the list being
 * walked does not shift under its index. One registry, reached through a file-level pointer,
 * serves plain callback functions that creation hooks into the screen, render-texture and device
 * code and destruction unhooks before deleting it.
 */
#include "Runtime/Cameras/CameraRegistry.h"

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraRenderLoop.h"
#include "Runtime/Cameras/GrabPass.h"
#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Cameras/HaloList.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/GI/ProbeProxyVolumeManager.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GfxDevice/GfxDeviceCallbackLists.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Objects/RenderObjectListeners.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/ScreenManager.h"

namespace
{
CameraRegistry* s_CameraRegistry = nullptr;

// Compacts in place and keeps the order of what stays: with A, B, A, C and A to remove, B moves to
// slot 0, C to slot 1, and the list shrinks to 2.
void RemoveEvery(CameraRegistry::CameraList& list, PPtr<Camera> camera)
{
    size_t kept = 0;
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (!(list[i] == camera))
            list[kept++] = list[i];
    }
    list.resize_uninitialized(kept);
}

// Answers false and leaves rect untouched when there is no registry or current camera, or when
// onlyWhileRendering is set and that camera is not inside a render. Position and size are rounded
// separately: x 10.4 with width 100.4 gives 10 and 100, so a right edge of 110.
bool CurrentCameraPixelRect(RectInt& rect, bool onlyWhileRendering)
{
    Camera* camera = s_CameraRegistry != nullptr ? s_CameraRegistry->GetCurrentCamera() : nullptr;
    if (camera == nullptr || (onlyWhileRendering && !camera->GetIsRendering()))
        return false;
    const Rectf pixels = camera->GetPixelRect();
    rect = RectInt{RoundToInt32(pixels.x), RoundToInt32(pixels.y), RoundToInt32(pixels.width), RoundToInt32(pixels.height)};
    return true;
}

void SurfaceReleased(const RenderSurfaceBase* surface, const RenderTexture* texture)
{
    if (s_CameraRegistry != nullptr)
        s_CameraRegistry->OnRenderSurfaceReleased(surface, texture);
}

void TextureReleased(const RenderTexture* texture)
{
    if (s_CameraRegistry != nullptr)
        s_CameraRegistry->OnRenderTextureReleased(texture);
}

void NotifyRegistryOfScreenSize()
{
    if (s_CameraRegistry != nullptr)
        s_CameraRegistry->NotifyScreenSizeChanged();
}

// The device's frame data is going: the renderers drawn only for a frame go with it.
void ReleaseIntermediateRenderers()
{
    if (s_CameraRegistry != nullptr)
        s_CameraRegistry->ClearAllIntermediateRenderers();
}
} // namespace

namespace
{
// The per-frame walks bind each camera's target and viewport themselves.
constexpr int kWalkRenderFlags = Camera::kRenderSetViewport;

// Stereo cameras render only through a VR device that is present and rendering: there is none on this
// platform, so they are not rendered.
bool RenderStereoThroughDevice(Camera&)
{
    return false;
}

void ClearOwnIntermediateRenderers(PPtr<Camera> reference)
{
    if (Camera* camera = reference)
        camera->ClearIntermediateRenderers(0);
}

// The frame's reflection-probe updates: realtime requests, list upkeep, one time-sliced step.
void UpdateReflectionProbes()
{
    ReflectionProbes* probes = GetReflectionProbes();
    if (probes == nullptr)
        return;
    probes->RequestRealtimeUpdates();
    probes->Update();
    probes->ProcessUpdates();
}
} // namespace

bool IsDisplayActive(int displayIndex)
{
    return displayIndex == 0;
}

void PrepareForRendering()
{
    if (IParticleSystem* particles = GetIParticleSystem())
        particles->WaitForParticleJobs();
    if (ProbeProxyVolumeManager* volumes = GetProbeProxyVolumeManager())
        volumes->Update();
    // Renderers whose scene registration changed since their own player-loop step.
    ProcessPendingRendererUpdates(true);
}

CameraRegistry::CameraRegistry()
    : m_DisplayCameras(MemoryLabel::Renderer),
      m_TextureCameras(MemoryLabel::Renderer),
      m_PendingAdditions(MemoryLabel::Renderer),
      m_PendingRemovals(MemoryLabel::Renderer)
{
}

template <class Visit>
void CameraRegistry::ForEachCamera(const CameraList& first, const CameraList& second, Visit&& visit) const
{
    // Copies: a visited camera may change the lists (a target change re-registers it).
    for (const CameraList* list : {&first, &second})
    {
        // The second list is copied only after the first has been visited. A camera that a visit
        // moves from the first list to the second is therefore visited again there, so a visit
        // must tolerate a repeat.
        const CameraList snapshot(*list);
        for (const PPtr<Camera>& reference : snapshot)
        {
            if (Camera* camera = reference)
                visit(*camera);
        }
    }
}

void CameraRegistry::AddCamera(Camera& camera)
{
    const PPtr<Camera> reference(&camera);
    if (m_Rendering)
    {
        // The latest request wins: an addition cancels a waiting removal, just as RemoveCamera
        // cancels a waiting addition, so a camera waits in at most one of the two lists.
        RemoveEvery(m_PendingRemovals, reference);
        m_PendingAdditions.push_back(reference);
        return;
    }
    RemoveEvery(m_PendingAdditions, reference);
    RemoveEvery(m_PendingRemovals, reference);
    RemoveEvery(m_DisplayCameras, reference);
    RemoveEvery(m_TextureCameras, reference);

    RenderTexture* target = camera.GetTargetTexture();
    CameraList& list = target != nullptr ? m_TextureCameras : m_DisplayCameras;
    // Before the first camera of strictly greater depth: equal depths keep their order of addition.
    size_t index = 0;
    // Among depths -1, 0, 0, 5 a new camera of depth 0 passes the first three and stops at index
    // 3, before the 5. An entry that no longer resolves is stepped over, and with no deeper camera
    // the index ends at the list's size, which appends.
    for (; index < list.size(); ++index)
    {
        const Camera* other = list[index];
        if (other != nullptr && other->GetDepth() > camera.GetDepth())
            break;
    }
    list.insert(index, reference);
}

void CameraRegistry::RemoveCamera(Camera& camera)
{
    const PPtr<Camera> reference(&camera);
    RemoveEvery(m_PendingAdditions, reference);
    RemoveEvery(m_PendingRemovals, reference);
    if (m_Rendering)
    {
        m_PendingRemovals.push_back(reference);
    }
    else
    {
        RemoveEvery(m_DisplayCameras, reference);
        RemoveEvery(m_TextureCameras, reference);
    }
    // During a walk the display list still holds the removed camera, so its first entry may be
    // this very one. The replay in ApplyPendingChanges comes through here again for a camera that
    // still resolves and chooses anew from the shortened list.
    if (m_CurrentCamera == reference.GetInstanceID())
        m_CurrentCamera = m_DisplayCameras.empty() ? 0 : m_DisplayCameras[0].GetInstanceID();
}

void CameraRegistry::ApplyPendingChanges()
{
    // Moved out and replaced by an empty list first, because RemoveCamera and AddCamera themselves
    // edit the pending lists, which would disturb the loops here.
    CameraList removals(std::move(m_PendingRemovals));
    m_PendingRemovals = CameraList(MemoryLabel::Renderer);
    for (const PPtr<Camera>& reference : removals)
    {
        if (Camera* camera = reference)
            RemoveCamera(*camera);
        else
        {
            RemoveEvery(m_DisplayCameras, reference);
            RemoveEvery(m_TextureCameras, reference);
        }
    }
    CameraList additions(std::move(m_PendingAdditions));
    m_PendingAdditions = CameraList(MemoryLabel::Renderer);
    for (const PPtr<Camera>& reference : additions)
    {
        if (Camera* camera = reference)
            AddCamera(*camera);
    }
}

Camera* CameraRegistry::GetCurrentCamera() const
{
    return PPtr<Camera>(m_CurrentCamera);
}

void CameraRegistry::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : 0;
}

CameraRegistry::WalkScope::WalkScope(CameraRegistry& registry) : m_Registry(registry)
{
    m_Registry.m_Rendering = true;
}

CameraRegistry::WalkScope::~WalkScope()
{
    // The flag has to drop before the replay: with it still up, AddCamera and RemoveCamera would
    // only queue the changes again. It is a plain flag, so the end of an inner walk would release
    // the lists under an outer one.
    m_Registry.m_Rendering = false;
    m_Registry.ApplyPendingChanges();
}

void CameraRegistry::CullAndRender(PPtr<Camera> reference)
{
    CameraCullOutput cullResults;
    // Culling and rendering run scripts, which may destroy the camera: it is looked up again after each.
    if (Camera* camera = reference; camera != nullptr && camera->GetEnabled())
        camera->Cull(cullResults);
    // Enabled is tested again since a script run by the cull may have switched the camera off.
    if (Camera* camera = reference; camera != nullptr && camera->GetEnabled())
    {
        camera->UpdateVelocity();
        // The walk is where the shared pass state enters a render; without it (torn down) the render
        // gets a state of its own, which its loops read through their context.
        if (g_SharedPassContext != nullptr)
        {
            RenderCamera(*camera, cullResults, *g_SharedPassContext, kWalkRenderFlags);
        }
        else
        {
            ShaderPassContext passContext;
            RenderCamera(*camera, cullResults, passContext, kWalkRenderFlags);
        }
    }
    cullResults.Destroy();
}

// With the rendering flag on, each texture camera is made current, culled, rendered and cleaned up,
// then the probes update; the flag goes off and the pending changes apply.
void CameraRegistry::RenderTextureCameras()
{
    WalkScope walk(*this);
    // Indexed: a camera added or removed meanwhile only goes to the pending lists.
    for (size_t i = 0; i < m_TextureCameras.size(); ++i)
    {
        const PPtr<Camera> reference = m_TextureCameras[i];
        Camera* camera = reference;
        // Set before the null test, so an entry that no longer resolves leaves no camera current.
        // The display walk tests first and keeps the previous one.
        SetCurrentCamera(camera);
        if (camera == nullptr)
            continue;
        CullAndRender(reference);
        ClearOwnIntermediateRenderers(reference);
    }
    UpdateReflectionProbes();
}

void CameraRegistry::RenderDisplayCameras(int displayIndex)
{
    // Opened before the display test, so a call for an inactive display, such as index 1, renders
    // nothing but still goes through ApplyPendingChanges as the scope closes.
    WalkScope walk(*this);
    if (!IsDisplayActive(displayIndex))
        return;
    for (size_t i = 0; i < m_DisplayCameras.size(); ++i)
    {
        const PPtr<Camera> reference = m_DisplayCameras[i];
        Camera* camera = reference;
        if (camera == nullptr || camera->GetTargetDisplay() != displayIndex)
            continue;
        RendererScene* scene = GetRendererScene();
        if (scene != nullptr)
            scene->RebuildStaticPartIfRequested();
        SetCurrentCamera(camera);
        // An enabled stereo camera draws nothing here, as the device call just answers false and
        // its result is not used; its intermediate renderers are still dropped below. A disabled
        // one takes the other branch, where CullAndRender skips both steps.
        if (camera->GetEnabled() && camera->GetStereoEnabled())
            RenderStereoThroughDevice(*camera);
        else
            CullAndRender(reference);
        ClearOwnIntermediateRenderers(reference);
        if (scene != nullptr)
            scene->ApplyPendingRemovals();
    }
}

void CameraRegistry::BatchModeUpkeep()
{
    if (RendererScene* scene = GetRendererScene())
        scene->RecalculateDirtyBounds();
    for (const CameraList* list : {&m_TextureCameras, &m_DisplayCameras})
    {
        for (const PPtr<Camera>& reference : CameraList(*list))
            ClearOwnIntermediateRenderers(reference);
    }
}

void CameraRegistry::ClearAllIntermediateRenderers()
{
    if (RendererScene* scene = GetRendererScene())
        scene->ClearIntermediateRenderers(0);
    for (const CameraList* list : {&m_TextureCameras, &m_DisplayCameras})
    {
        for (const PPtr<Camera>& reference : CameraList(*list))
            ClearOwnIntermediateRenderers(reference);
    }
}

void CameraRegistry::InvokeRenderObjectCallbacks()
{
    ListElement& listeners = GetRenderObjectListeners();
    // The listeners move to a local list and each goes back to the shared one just before its
    // call, so one round calls each at most once. If A, B, C are registered and A's call appends
    // N, the shared list ends as A, N, B, C and N waits for the next round. A listener is not
    // touched after its call, so it may unlink or destroy itself there.
    ListElement pending;
    pending.InitAsHead();
    pending.SpliceBack(listeners);
    while (!pending.IsEmptyHead())
    {
        ListElement* first = pending.next;
        first->RemoveFromList();
        listeners.PushBack(*first);
        const RenderObjectListener& listener = static_cast<const RenderObjectListener&>(*first);
        if (listener.invoke != nullptr)
            listener.invoke(listener.owner);
    }
}

void CameraRegistry::NotifyScreenSizeChanged()
{
    for (const PPtr<Camera>& reference : CameraList(m_DisplayCameras))
    {
        Camera* camera = reference;
        if (camera != nullptr && camera->IsAspectImplicit())
            camera->ResetAspect();
    }
}

void CameraRegistry::OnRenderSurfaceReleased(const RenderSurfaceBase* surface, const RenderTexture* texture)
{
    ForEachCamera(m_TextureCameras, m_DisplayCameras,
                  [&](Camera& camera) { camera.DetachReleasedTargetBuffers(surface, texture); });
}

void CameraRegistry::OnRenderTextureReleased(const RenderTexture* texture)
{
    // Walks a copy, since a camera that loses its target re-registers and moves to the display
    // list, which would shift the entries after it.
    for (const PPtr<Camera>& reference : CameraList(m_TextureCameras))
    {
        if (Camera* camera = reference)
            camera->DetachReleasedTargetTexture(texture);
    }
}

void CameraRegistry::StorePreviousMatrices()
{
    ForEachCamera(m_DisplayCameras, m_TextureCameras, [](Camera& camera) { camera.UpdatePreviousViewProjectionMatrix(); });
}

bool CameraRegistry::AnyCameraWantsMotionVectors() const
{
    bool wanted = false;
    ForEachCamera(m_DisplayCameras, m_TextureCameras, [&](Camera& camera) {
        // The visit cannot stop the walk early, so the first match latches the result and later
        // cameras skip their own tests.
        wanted = wanted || (camera.GetEnabled() && (camera.GetDepthTextureMode() & Camera::kDepthTextureMotionVectors) != 0);
    });
    return wanted;
}

void CreateCameraRegistry()
{
    // A second call does nothing, which also keeps the frame-data callback from being registered
    // twice.
    if (s_CameraRegistry != nullptr)
        return;
    s_CameraRegistry = TAVIX_NEW(CameraRegistry, MemoryLabel::Renderer);
    CreateHaloList();
    SetScreenSizeListener(&NotifyRegistryOfScreenSize);
    RenderTextureCameraHooks hooks;
    hooks.getCurrentCameraPixelRect = &CurrentCameraPixelRect;
    hooks.onSurfaceReleased = &SurfaceReleased;
    hooks.onTextureReleased = &TextureReleased;
    SetRenderTextureCameraHooks(hooks);
    ResetGrabTextures();
    InstallGrabPassHandlers();
    GetGfxDeviceCallbackLists().lists[GfxDeviceCallbackLists::kReleaseFrameData].Register(&ReleaseIntermediateRenderers,
                                                                                         nullptr, nullptr);
}

void DestroyCameraRegistry()
{
    if (s_CameraRegistry == nullptr)
        return;
    // The hooks come off while the registry still exists. Its pointer is cleared only after the
    // deletion, so the null tests in those callbacks would not stop one that ran during it.
    GetGfxDeviceCallbackLists().lists[GfxDeviceCallbackLists::kReleaseFrameData].Unregister(&ReleaseIntermediateRenderers,
                                                                                           nullptr);
    SetScreenSizeListener(nullptr);
    SetRenderTextureCameraHooks(RenderTextureCameraHooks{});
    UninstallGrabPassHandlers();
    ListElement& listeners = GetRenderObjectListeners();
    while (!listeners.IsEmptyHead())
        listeners.next->RemoveFromList();
    TAVIX_DELETE(s_CameraRegistry, MemoryLabel::Renderer);
    s_CameraRegistry = nullptr;
    DestroyHaloList();
}

CameraRegistry* GetCameraRegistry()
{
    return s_CameraRegistry;
}
