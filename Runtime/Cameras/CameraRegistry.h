#pragma once

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Objects/PPtr.h"

class Camera;
class RenderTexture;
struct RenderSurfaceBase;

// The cameras that render each frame: every enabled camera of an active game object, sorted by depth
// (a camera goes before the first one of strictly greater depth, so equal depths keep their order of
// addition). Cameras with a target texture stand in their own list, which renders before the display
// list. While a walk over the cameras is in progress, additions and removals wait until it ends.
// References are held by instance id; one that no longer resolves is skipped. Main thread only.
class CameraRegistry
{
public:
    using CameraList = dynamic_array<PPtr<Camera>>;

    CameraRegistry();
    CameraRegistry(const CameraRegistry&) = delete;
    CameraRegistry& operator=(const CameraRegistry&) = delete;

    // Registers the camera or moves it to its place for its current depth and target.
    void AddCamera(Camera& camera);
    // Unregisters it; the first display camera becomes current when it was the current one.
    void RemoveCamera(Camera& camera);
    // The removals, then the additions, that waited for a walk's end.
    void ApplyPendingChanges();

    // Null when no camera is current or it no longer exists.
    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);

    const CameraList& GetDisplayCameras() const { return m_DisplayCameras; }
    const CameraList& GetTextureCameras() const { return m_TextureCameras; }
    bool IsRendering() const { return m_Rendering; }

    // Marks a walk over the cameras: registry changes made meanwhile wait until the scope ends, which
    // applies them. Walks do not nest.
    class WalkScope
    {
    public:
        explicit WalkScope(CameraRegistry& registry);
        ~WalkScope();
        WalkScope(const WalkScope&) = delete;
        WalkScope& operator=(const WalkScope&) = delete;

    private:
        CameraRegistry& m_Registry;
    };

    // The texture-camera walk, then the frame's reflection-probe updates: each existing camera is made
    // current, culled when enabled and rendered when still enabled after its cull (scripts run there).
    void RenderTextureCameras();
    // The display-camera walk of one display; cameras of an inactive display are not rendered.
    void RenderDisplayCameras(int displayIndex);
    // In batch mode, where nothing renders: bounds stay current and per-camera renderers are dropped.
    void BatchModeUpkeep();
    // The renderer scene's intermediate renderers, then every texture and display camera's own; the
    // registry's callback in the device's frame-data list runs it.
    void ClearAllIntermediateRenderers();
    // "OnRenderObject" on every listener; a listener unlinked during a call is not visited.
    void InvokeRenderObjectCallbacks();

    // Display cameras that follow the screen's shape recompute their aspect.
    void NotifyScreenSizeChanged();
    // A render texture released its surfaces: texture cameras, then display cameras, drop them.
    void OnRenderSurfaceReleased(const RenderSurfaceBase* surface, const RenderTexture* texture);
    // Texture cameras whose target is the released texture go back to the screen.
    void OnRenderTextureReleased(const RenderTexture* texture);
    // Every registered camera (display cameras first) keeps its view-projection for motion vectors.
    void StorePreviousMatrices();
    // Whether a registered, existing, enabled camera asks for motion vectors.
    bool AnyCameraWantsMotionVectors() const;

private:
    // Cull and render one camera (reference re-resolved after each step that runs scripts).
    void CullAndRender(PPtr<Camera> reference);
    template <class Visit>
    void ForEachCamera(const CameraList& first, const CameraList& second, Visit&& visit) const;

    int32_t m_CurrentCamera = 0;
    CameraList m_DisplayCameras;
    CameraList m_TextureCameras;
    CameraList m_PendingAdditions;
    CameraList m_PendingRemovals;
    bool m_Rendering = false;
};

// Main-thread work before cameras render: the player loop (slot 72), the post-load step, script
// camera renders and cubemap renders call it.
void PrepareForRendering();
// Display indices a camera may target; only display 0 is active on this platform.
constexpr int kMaxDisplayCount = 8;
bool IsDisplayActive(int displayIndex);

// The graphics settings' class initialisation creates the registry and its clean-up destroys it; in
// between GetCameraRegistry answers it, otherwise null.
void CreateCameraRegistry();
void DestroyCameraRegistry();
CameraRegistry* GetCameraRegistry();
