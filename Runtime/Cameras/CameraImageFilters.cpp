// The camera's side of its image filters: the filter lists, the intermediate-target decisions, the
// target the render set-up draws into, and the two chain stages.
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/ImageFilters.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanBehaviour.h"

namespace
{
constexpr int kMultisampleMinimum = 2;

// Needs both the device capability and a quality level of at least 2 samples, so a setting of 0 or
// 1 counts as no multisampling.
bool CanRenderMultisampled()
{
    return GetGraphicsCaps().hasMultiSample && GetCurrentQualityLevel().antiAliasing >= kMultisampleMinimum;
}

// A script behaviour's OnRenderImage (source, destination); null textures pass null.
void InvokeRenderImage(Object* target, RenderTexture* source, RenderTexture* destination)
{
    // A target that is not a script behaviour leaves method and instance null and falls out at the
    // check below, as does a behaviour without a script instance.
    VortanBehaviour* behaviour = dynamic_cast<VortanBehaviour*>(target);
    ScriptingMethod* method = behaviour != nullptr ? behaviour->GetRenderImageMethod() : nullptr;
    ScriptingObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    if (method == nullptr || instance == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.object = instance;
    invocation.AddObject(source != nullptr ? GetScriptingObjectForNative(source) : nullptr);
    invocation.AddObject(destination != nullptr ? GetScriptingObjectForNative(destination) : nullptr);
    ScriptingException* exception = nullptr;
    invocation.Invoke(&exception);
}

// A null class or attribute counts as not having it, so the filter flags built from this default
// to false.
bool ClassHas(ScriptingClass* klass, ScriptingClass* attribute)
{
    return klass != nullptr && attribute != nullptr && ScriptingClassHasAttribute(klass, attribute);
}

// Built afresh for removal as well as for adding, so the same behaviour has to produce a matching
// filter both times. Target and callback depend on nothing but the behaviour itself.
ImageFilter RenderImageFilterFor(VortanBehaviour& behaviour)
{
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    ImageFilter filter;
    filter.target = &behaviour;
    filter.callback = &InvokeRenderImage;
    filter.transformsToLDR = ClassHas(behaviour.GetScriptClass(), classes.imageEffectTransformsToLDR);
    filter.opaque = ClassHas(behaviour.GetScriptClass(), classes.imageEffectOpaque);
    return filter;
}

// Looks only at the behaviour's own game object. Null means there is no camera there, and the
// hooks below then do nothing.
Camera* CameraOf(const VortanBehaviour& behaviour)
{
    const GameObject* gameObject = behaviour.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->GetComponent<Camera>() : nullptr;
}

// Behaviours with OnRenderImage join their camera's filters while enabled.
struct RenderImageFilterRegistrar
{
    RenderImageFilterRegistrar()
    {
        // Runs during static initialisation through the global object declared at the end of the
        // struct, so the hooks must not depend on other globals having been constructed.
        RenderImageFilterHooks hooks;
        hooks.add = [](VortanBehaviour& behaviour) {
            if (Camera* camera = CameraOf(behaviour))
                camera->AddImageFilter(RenderImageFilterFor(behaviour));
        };
        hooks.remove = [](VortanBehaviour& behaviour) {
            if (Camera* camera = CameraOf(behaviour))
                camera->RemoveImageFilter(RenderImageFilterFor(behaviour));
        };
        SetRenderImageFilterHooks(hooks);
    }
} s_RenderImageFilterRegistrar;
} // namespace

void Camera::AddImageFilter(const ImageFilter& filter)
{
    m_RenderLoop.imageFilters.Add(filter);
}

void Camera::RemoveImageFilter(const ImageFilter& filter)
{
    m_RenderLoop.imageFilters.Remove(filter);
}

// Tells whether the camera draws into a texture of the filter chain's rather than its own target.
// Deferred paths do so regardless of filters.
bool Camera::UsesIntermediateTarget() const
{
    const int path = GetRenderingPath();
    if (path == kRenderPathLegacyDeferred || path == kRenderPathDeferred)
        return true;
    const ImageFilters& filters = m_RenderLoop.imageFilters;
    // Without multisampling only opaque filters force an intermediate: a camera with one final
    // filter and no opaque ones gets false here.
    if (!CanRenderMultisampled())
        return !filters.opaqueFilters.empty();
    // Multisampled: the device keeps its samples in the intermediate while filters read it.
    return GetGraphicsCaps().multisampleSurfacesNeedNoResolve && !filters.IsEmpty();
}

// True when the camera draws straight into the framebuffer and the filters have to read a copy of
// it. ChooseRenderTarget and both filter stages ask the same question, so their answers must agree
// within one render.
bool Camera::NeedsFramebufferGrab(bool intermediate) const
{
    if (intermediate || static_cast<RenderTexture*>(m_TargetTexture) != nullptr)
        return false;
    // A first colour buffer that is not the back buffer means the camera draws off screen, where
    // there is no framebuffer to copy.
    if (m_TargetColorBufferCount > 0 && m_TargetColorBuffers[0] != nullptr && m_TargetColorBuffers[0]->backBuffer == 0)
        return false;
    // A skybox or colour clear wipes what was there, so the scene can start in a texture.
    // Depth-only or no clear builds on the pixels already in the framebuffer and gives true.
    if (!CanRenderMultisampled())
        return m_ClearFlags != kClearSkybox && m_ClearFlags != kClearSolidColor;
    return true;
}

// A render texture's own sample count applies whatever the quality level says; only the device
// capability and the deferred paths override it with 1.
int Camera::GetAntiAliasingSamples() const
{
    const int path = GetRenderingPath();
    if (!GetGraphicsCaps().hasMultiSample || path == kRenderPathLegacyDeferred || path == kRenderPathDeferred)
        return 1;
    if (RenderTexture* target = m_TargetTexture)
        return target->GetAntiAliasing();
    // The back buffer here is never kept multisampled for a camera to draw into.
    return 1;
}

// Picks the texture the camera draws into. Null stands for no render texture, as when the camera
// draws directly into the framebuffer for a later grab.
RenderTexture* Camera::ChooseRenderTarget(ShaderPassContext& passContext, int renderFlags)
{
    ImageFilters& filters = m_RenderLoop.imageFilters;
    const bool intermediate = UsesIntermediateTarget();
    // Comes before sceneTarget and alternateTarget are read below. Calls without this flag work
    // with whatever targets the filters already hold.
    if ((renderFlags & kRenderPrepareImageFilters) != 0)
        filters.PrepareTargets(intermediate, m_IsHDRRendering, GetAntiAliasingSamples());
    if (NeedsFramebufferGrab(intermediate))
        return nullptr;
    RenderTexture* target = (renderFlags & kRenderToFinalFilterTarget) != 0 ? filters.alternateTarget : filters.sceneTarget;
    if (target == nullptr)
        return m_TargetTexture;
    // An intermediate without filters occurs only on the deferred paths, since the other cases in
    // UsesIntermediateTarget require a filter. Create must succeed before the surfaces are marked.
    if (intermediate && filters.IsEmpty() && GetGraphicsCaps().multisampleSurfacesNeedNoResolve && target->Create())
        MarkTargetNoResolve(target->GetColorSurface(), target->GetDepthSurface());
    RenderTexture* targetTexture = m_TargetTexture;
    // Clear flags that keep the target's content: it is copied in before drawing.
    if (targetTexture != nullptr && (renderFlags & kRenderNoResolve) == 0 &&
        (m_ClearFlags == kClearDepthOnly || m_ClearFlags == kClearNothing))
    {
        // A depth-format target needs the material that copies depth. If the material is missing
        // the copy is skipped and the target is still returned.
        Material* copy = target->IsDepthFormat() ? GetBlitCopyDepthMaterial() : GetBlitCopyMaterial();
        if (copy != nullptr)
            BlitWithMaterial(passContext, targetTexture, target, *copy, -1, kBlitSetRenderTarget, -1);
    }
    return target;
}

// Runs between the opaque and transparent geometry. It redirects m_CurrentTarget, so what is drawn
// afterwards follows the chain's output.
void Camera::RenderOpaqueImageFilters(ShaderPassContext& passContext)
{
    ImageFilters& filters = m_RenderLoop.imageFilters;
    if (filters.opaqueFilters.empty())
        return;
    const bool intermediate = UsesIntermediateTarget();
    const bool grab = NeedsFramebufferGrab(intermediate);
    // The camera drew into the back buffer: the opaque chain reads a copy of it.
    if (grab && filters.sceneTarget != nullptr)
    {
        const RectInt rect = RectfToRectInt(GetPixelRect());
        filters.sceneTarget->CopyFromFramebuffer(rect.x, rect.y, rect.width, rect.height);
    }
    filters.RenderImageFilters(passContext, m_TargetTexture, intermediate, true, grab, m_IsHDRRendering);
    // The transparent geometry goes on into the opaque chain's output, which the chain left bound
    // with the scene's depth.
    m_CurrentTarget = filters.lastTarget;
    // The chain's blits may leave another viewport set, so the camera's own is applied again for
    // the geometry that follows.
    GetGfxDevice().SetViewport(RectfToRectInt(GetRenderRect()));
}

// The viewport is set after the targets because binding a target can reset it.
void Camera::RestoreActiveTargets()
{
    SetActiveTargets();
    GetGfxDevice().SetViewport(RectfToRectInt(GetRenderRect()));
}

void Camera::RenderFinalImageFilters(ShaderPassContext& passContext)
{
    ImageFilters& filters = m_RenderLoop.imageFilters;
    const bool intermediate = UsesIntermediateTarget();
    // Having no final filters is not enough to stop: with an intermediate or a scene target the
    // image still has to reach the camera's target.
    if (filters.finalFilters.empty() && !intermediate && filters.sceneTarget == nullptr)
        return;
    // A grab is repeated only when no opaque filters ran. With them, RenderOpaqueImageFilters
    // already took the copy and later geometry went into the chain's output, so a new copy would
    // miss it.
    const bool grab = NeedsFramebufferGrab(intermediate);
    // The camera drew into the back buffer over what was there: the chain reads a copy of it.
    if (grab && filters.opaqueFilters.empty() && filters.sceneTarget != nullptr)
    {
        const RectInt rect = RectfToRectInt(GetPixelRect());
        filters.sceneTarget->CopyFromFramebuffer(rect.x, rect.y, rect.width, rect.height);
    }
    filters.RenderImageFilters(passContext, m_TargetTexture, intermediate, false, grab, m_IsHDRRendering);
}
