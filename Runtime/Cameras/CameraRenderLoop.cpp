// One camera's frame: the order of the messages, callbacks, loops and stages around its render.
#include "Runtime/Cameras/CameraRenderLoop.h"

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Cameras/FlareLayer.h"
#include "Runtime/Cameras/FlareManager.h"
#include "Runtime/Cameras/GUILayer.h"
#include "Runtime/Cameras/HaloRendering.h"
#include "Runtime/Cameras/LightEffectMaterials.h"
#include "Runtime/Cameras/RenderLoopContext.h"
#include "Runtime/Cameras/SharedRendererScene.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GI/ShadowMapRendering.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"

namespace
{
// Set on the camera while its pre-render scripts run, taken off again unless it was already set.
constexpr unsigned kHideFlagDontSaveInEditor = 0x40;

// Does nothing when the script runtime is down, the method is null or the camera has no script
// object. An exception from the script is received in a local and goes no further from here, so
// the render carries on.
void InvokeCameraScriptEvent(Camera& camera, ScriptingMethod* method)
{
    if (!VortanApiIsInitialized() || method == nullptr)
        return;
    ScriptingObjectPtr scriptObject = camera.GetCachedScriptingObject();
    if (scriptObject == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.AddObject(scriptObject);
    ScriptingException* exception = nullptr;
    invocation.Invoke(&exception);
}

// Holds the renderer scene's add/remove refusal while scripts run inside a render.
struct RendererSceneRenderingScope
{
    RendererSceneRenderingScope() : scene(GetRendererScene())
    {
        if (scene != nullptr)
            scene->SetPreventAddRemoveRenderer(true);
    }
    ~RendererSceneRenderingScope()
    {
        // Cleared rather than counted: a scope opened inside another would lift the refusal for
        // the rest of the outer one. Being in a destructor, this also runs on the early return
        // after the pre-render scripts.
        if (scene != nullptr)
            scene->SetPreventAddRemoveRenderer(false);
    }
    RendererScene* scene;
};
// The deferred loops fit the main light's map to the receivers they classify; everything else is
// fitted here, before the loops.
bool DeferredLoopFitsMainLightShadow(const CameraCullOutput& cullResults)
{
    // A replacement shader gives false for each path, so the main light is then fitted before the
    // loops. Without one, legacy deferred gives true, and deferred does so only while its shading
    // material exists.
    if (cullResults.replacementShader != nullptr)
        return false;
    const int path = cullResults.parameters.renderingPath;
    return path == Camera::kRenderPathLegacyDeferred || (path == Camera::kRenderPathDeferred && GetDeferredShadingMaterial() != nullptr);
}

} // namespace

// Runs pre-render scripts, shadow maps, depth textures, screen-space shadows, the loop, halos and
// listeners, image filters, the GUI layer and the clean-up, in that order. cullResults must
// already be culled and stay alive until the return. kRenderReplacement leaves out the camera's
// script messages and GUI layer, kRenderSetViewport adds the shadow steps, and kRenderExplicit
// lets a disabled camera through the stages after the loop. When matrices is given, it replaces
// the camera's own.
void RenderCamera(Camera& camera, CameraCullOutput& cullResults, ShaderPassContext& passContext, int renderFlags,
                  const CameraRenderMatrices* matrices)
{
    // Without a device (tools, batch runs) there is nothing to draw into.
    if (!camera.IsValidToRender() || !cullResults.culled || !IsGfxDevicePresent())
        return;
    // Catches a script that renders this camera from inside its own render. Each later exit that
    // still has the camera must therefore clear the flag, or the camera would be refused from then
    // on.
    if (camera.GetIsRendering())
    {
        WarningStringObject("Attempting to render from a camera that is currently rendering. Create a copy of the camera "
                            "(Camera.CopyFrom) if you wish to do this.",
                            camera.GetInstanceID());
        return;
    }
    GfxDevice& device = GetGfxDevice();
    if (!device.IsInsideFrame())
        device.BeginFrame();

    // Scripts and callbacks run inside the render and may destroy this camera: after each such step
    // it is looked up again, and once gone it is not touched.
    const int32_t instanceID = camera.GetInstanceID();
    camera.SetIsRendering(true);
    if (CameraRegistry* registry = GetCameraRegistry())
        registry->SetCurrentCamera(&camera);
    EngineCallbackTable::Instance().cameraPreRender().Invoke(&camera);
    if ((renderFlags & Camera::kRenderReplacement) == 0)
    {
        RendererSceneRenderingScope rendering;
        const unsigned hideFlags = camera.GetHideFlags();
        camera.SetHideFlags(hideFlags | kHideFlagDontSaveInEditor);
        if (GameObject* gameObject = camera.GetGameObjectPtr())
            gameObject->DispatchMessage(EngineMessages::OnPreRender);
        InvokeCameraScriptEvent(camera, GetCoreScriptingClasses().cameraFireOnPreRender);
        if (!camera.StillExists(instanceID))
            return;
        // Takes the bit off the current flags instead of restoring the saved ones, so changes by
        // the scripts survive: 0x01 becomes 0x41, a script adding 0x08 makes it 0x49, and 0x09
        // remains.
        if ((hideFlags & kHideFlagDontSaveInEditor) == 0)
            camera.SetHideFlags(camera.GetHideFlags() & ~kHideFlagDontSaveInEditor);
    }
    if (!camera.IsValidToRender())
    {
        WarningStringObject("After executing OnPreRender callback Camera is no longer valid to render.", camera.GetInstanceID());
        camera.SetIsRendering(false);
        return;
    }

    SharedRendererScene* scene = GetOrCreateSharedRendererScene(cullResults);
    // Read after the pre-render scripts, so what they changed on the camera counts. Depth
    // textures, set-up, halos and flares share this one copy.
    const CameraRenderMatrices ownMatrices = matrices != nullptr ? *matrices : camera.GetRenderMatrices();
    // Shadow maps first: they bind their own targets, which the set-up below replaces by the camera's.
    if ((renderFlags & Camera::kRenderSetViewport) != 0)
        RenderCameraShadowMaps(camera, cullResults, passContext, DeferredLoopFitsMainLightShadow(cullResults));
    camera.RenderDepthTextures(cullResults, *scene, passContext, ownMatrices);
    // The directional maps become screen-space masks here, once the depth texture exists.
    if ((renderFlags & Camera::kRenderSetViewport) != 0)
        CollectCameraScreenSpaceShadows(camera, cullResults, passContext);
    camera.SetupRender(passContext, ownMatrices, renderFlags | Camera::kRenderPrepareImageFilters);
    DoRender(camera, cullResults, *scene, passContext, renderFlags);
    if (!camera.StillExists(instanceID))
    {
        // Jobs may still be using cullResults, which CullAndRender destroys as soon as this
        // returns, so they are waited for even though the camera is gone.
        cullResults.WaitForJobs();
        return;
    }
    // Asked again because the post-render scripts may have disabled the camera; it then skips
    // halos, listeners and image filters but still gets its target reset and the clean-up.
    if ((renderFlags & Camera::kRenderExplicit) != 0 || camera.GetEnabled())
    {
        // Halos and lens flares, then the "OnRenderObject" listeners, then the final image-filter
        // stage.
        if (cullResults.replacementShader == nullptr)
        {
            RenderHalosAndFlares(camera, cullResults, passContext, ownMatrices.worldToCamera);
            if (CameraRegistry* registry = GetCameraRegistry())
                registry->InvokeRenderObjectCallbacks();
            if (!camera.StillExists(instanceID))
            {
                cullResults.WaitForJobs();
                return;
            }
        }
        camera.RunCommandBuffers(kCameraEventBeforeImageEffects, passContext);
        camera.RenderFinalImageFilters(passContext);
        camera.RunCommandBuffers(kCameraEventAfterImageEffects, passContext);
    }
    camera.ResetCurrentTarget();
    camera.SetIsRendering(false);
    if (((renderFlags & Camera::kRenderExplicit) != 0 || camera.GetEnabled()) && (renderFlags & Camera::kRenderReplacement) == 0)
    {
        GameObject* gameObject = camera.GetGameObjectPtr();
        // Drawn after the image filters have run, so they do not alter the GUI.
        GUILayer* guiLayer = gameObject != nullptr ? gameObject->GetComponent<GUILayer>() : nullptr;
        if (guiLayer != nullptr && guiLayer->GetEnabled())
            RenderGUILayer(guiLayer, camera.GetCullingMask(), passContext, camera.GetPixelRect());
    }
    camera.RunCommandBuffers(kCameraEventAfterEverything, passContext);
    cullResults.WaitForJobs();
    camera.CleanupAfterRendering(cullResults);
}

// Fills the camera's loop state, then runs the loop for the rendering path chosen at cull time.
// The post layers come last because their scripts may destroy the camera; RenderCamera checks for
// that itself, so their result is dropped.
void DoRender(Camera& camera, CameraCullOutput& cullResults, SharedRendererScene& scene, ShaderPassContext& passContext,
              int renderFlags)
{
    if (!camera.IsValidToRender())
        return;
    CameraRenderLoopState& state = camera.GetRenderLoopState();
    CreateRenderLoopContext(camera, scene, state, passContext);
    DoRenderLoop(state, cullResults.parameters.renderingPath, cullResults);
    DoRenderPostLayers(camera, renderFlags);
}

// The callbacks, the OnPostRender message and the script event run in turn, each only while the
// camera exists, and the result tells whether it survived. With kRenderReplacement none of them
// runs and the answer is true.
bool DoRenderPostLayers(Camera& camera, int renderFlags)
{
    bool exists = true;
    if ((renderFlags & Camera::kRenderReplacement) == 0)
    {
        const int32_t instanceID = camera.GetInstanceID();
        // A copy: a callback may add or remove callbacks.
        const dynamic_array<Camera::PostRenderEntry> callbacks(camera.GetPostRenderCallbacks());
        for (const Camera::PostRenderEntry& entry : callbacks)
        {
            entry.callback(camera, entry.userData);
            if (!(exists = camera.StillExists(instanceID)))
                break;
        }
        if (exists)
        {
            if (GameObject* gameObject = camera.GetGameObjectPtr())
                gameObject->DispatchMessage(EngineMessages::OnPostRender);
            exists = camera.StillExists(instanceID);
        }
        if (exists)
        {
            InvokeCameraScriptEvent(camera, GetCoreScriptingClasses().cameraFireOnPostRender);
            exists = camera.StillExists(instanceID);
        }
    }
    // Runs whether or not the camera survived, as it touches only the device and the shaders.
    GfxDevice& device = GetGfxDevice();
    device.SetObjectFrontFaceInverted(false);
    Shader::UpdateAllActiveSubShaders();
    return exists;
}

// Halos are drawn for each render without a replacement shader, flares only if the camera's game
// object also has an enabled FlareLayer. The matrix is a parameter because a render may use
// matrices other than the camera's own.
void RenderHalosAndFlares(Camera& camera, const CameraCullOutput& cullResults, ShaderPassContext& passContext,
                          const Matrix4x4f& worldToCamera)
{
    if (cullResults.replacementShader != nullptr)
        return;
    RenderHalos(&cullResults, passContext, worldToCamera);
    GameObject* gameObject = camera.GetGameObjectPtr();
    const FlareLayer* layer = gameObject != nullptr ? gameObject->GetComponent<FlareLayer>() : nullptr;
    if (layer != nullptr && layer->GetEnabled())
        GetFlareManager().RenderFlares(worldToCamera, passContext);
}
