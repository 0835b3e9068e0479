/*
 * Implements the checks that decide whether an effect may draw. Start and each frame call
 * EnsureResources through the virtual slot; an effect with one material answers it with
 * EnsureMaterial, which verifies the device, then the shader, and returns `supported`. That flag
 * is the shared state: VerifyDeviceSupport sets it to true and DisableUnsupported clears it, so
 * the device check has to come before the shader check. RunsThisFrame turns a negative answer or a
 * dead material into a plain copy of the source.
 */
#include "Scripts/Support/ImageEffects/ScreenEffectBase.h"

#include "Scripts/EngineApi/AttributeHelperEngine.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Support/ImageEffects/EffectDrawUtility.h"
#include "Scripts/Support/ImageEffects/ImageEffectTexts.h"
#include "Scripts/Support/ScriptImage.h"

using namespace Support;
using TavixEngine::Material;
using TavixEngine::RenderTexture;
using TavixEngine::Shader;
using EngineObject = TavixEngine::Object;

namespace
{
using VerifyOne = bool (ScreenEffectBase::*)(bool);
using VerifyTwo = bool (ScreenEffectBase::*)(bool, bool);
using VerifyNone = bool (ScreenEffectBase::*)();

System::String* Join(std::initializer_list<System::String*> pieces)
{
    System::String* text = System::String::New("");
    for (System::String* piece : pieces)
        text = System::String::Concat(text, piece);
    return text;
}

System::String* Text(const char* text)
{
    return System::String::New(text);
}

// ToString goes through the virtual slot, so a message shows the text of the object's real type.
// The test is on the raw pointer, so only a null becomes the word null; a destroyed object still
// answers for itself.
System::String* TextOf(EngineObject* object)
{
    return object != nullptr ? VortanCallVirtual<&System::Object::ToString>(object) : Text("null");
}

// Callers get either a live material or a plain null, never a pointer to a dead object.
Material* NewMaterial(Shader* shader, TavixEngine::HideFlags flags)
{
    auto* material = VortanNew<Material>(shader);
    material->set_hideFlags(flags);
    return EngineObject::IsAlive(material) ? material : nullptr;
}

} // namespace

VORTAN_CLASS_BEGIN(Support::ScreenEffectBase, Support::kImage, Support::kNamespace, "ScreenEffectBase",
                   kVortanTypeAttrPublic | kVortanTypeAttrAbstract)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::RequireComponent, TavixEngine::Camera::StaticClass());
    VORTAN_FIELD(hdrTexturesSupported, kVortanFieldAttrFamily);
    VORTAN_FIELD(computeSupported, kVortanFieldAttrFamily);
    VORTAN_FIELD(supported, kVortanFieldAttrFamily);
    VORTAN_METHOD(ValidateShaderMaterial, kVortanMethodAttrFamily);
    VORTAN_METHOD(MakeMaterial, kVortanMethodAttrFamily);
    VORTAN_METHOD(OnEnable, kVortanMethodAttrFamily);
    // The member pointer types VerifyNone, VerifyOne and VerifyTwo choose the overload; the bare
    // method name would be ambiguous.
    VORTAN_METHOD_OVERLOAD(VerifyDeviceSupport, VerifyNone, kVortanMethodAttrFamily);
    // The only method here registered with a slot. Without it Start and RunsThisFrame could not
    // reach the version of a derived effect.
    VORTAN_METHOD(EnsureResources, kVortanMethodSlot);
    VORTAN_METHOD(Start, kVortanMethodAttrFamily);
    VORTAN_METHOD_OVERLOAD(VerifyDeviceSupport, VerifyOne, kVortanMethodAttrFamily);
    VORTAN_METHOD_OVERLOAD(VerifyDeviceSupport, VerifyTwo, kVortanMethodAttrFamily);
    VORTAN_METHOD(SupportsCompute, kVortanMethodAttrFamily);
    VORTAN_METHOD(WarnDisabled, kVortanMethodAttrFamily);
    VORTAN_METHOD(ValidateShader, kVortanMethodAttrFamily);
    VORTAN_METHOD(DisableUnsupported, kVortanMethodAttrFamily);
    VORTAN_METHOD(DrawEdgeFrame, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

Material* ScreenEffectBase::ValidateShaderMaterial(Shader* shader, Material* current)
{
    if (!EngineObject::IsAlive(shader))
    {
        TavixEngine::Debug::Log(Join({Text(EffectTexts::kMissingShader), TextOf(this)}));
        set_enabled(false); // `supported` keeps its value: the frame guard copies instead
        return nullptr;
    }
    if (shader->get_isSupported())
    {
        // Callers pass the material they already hold and store the result, so repeated calls
        // reuse it. A destroyed material, or one made from another shader, fails this test and a
        // new one is made.
        if (EngineObject::IsAlive(current) && EngineObject::Equal(current->get_shader(), shader))
            return current;
        return NewMaterial(shader, TavixEngine::HideFlags::DontSave);
    }
    // Unlike a missing shader, an unsupported one also clears `supported`, so EnsureMaterial
    // answers false and logs its warning.
    DisableUnsupported();
    TavixEngine::Debug::Log(Join({Text(EffectTexts::kUnsupportedShaderOpening), TextOf(shader),
                                  Text(EffectTexts::kUnsupportedShaderMiddle), TextOf(this),
                                  Text(EffectTexts::kUnsupportedShaderClosing)}));
    return nullptr;
}

// Reuses a material by the same rule as ValidateShaderMaterial, but leaves both the enabled state
// and `supported` alone and logs nothing for an unsupported shader. The caller has to deal with
// the null.
Material* ScreenEffectBase::MakeMaterial(Shader* shader, Material* current)
{
    if (!EngineObject::IsAlive(shader))
    {
        TavixEngine::Debug::Log(Join({Text(EffectTexts::kMissingShader), TextOf(this)}));
        return nullptr;
    }
    const bool shaderSupported = shader->get_isSupported();
    if (shaderSupported && EngineObject::IsAlive(current) && EngineObject::Equal(current->get_shader(), shader))
        return current;
    if (!shaderSupported)
        return nullptr;
    return NewMaterial(shader, TavixEngine::HideFlags::DontSave);
}

bool ScreenEffectBase::EnsureResources()
{
    TavixEngine::Debug::LogWarning(
        Join({Text(EffectTexts::kOverrideWarningOpening), TextOf(this), Text(EffectTexts::kOverrideWarningClosing)}));
    // No check is made here, so the answer is whatever the flag last held, which is true on a new
    // component.
    return supported;
}

void ScreenEffectBase::Start()
{
    (void)VortanCallVirtual<&ScreenEffectBase::EnsureResources>(this);
}

bool ScreenEffectBase::VerifyDeviceSupport(bool needDepth)
{
    using TavixEngine::RenderTextureFormat;
    using TavixEngine::SystemInfo;
    // Each check starts afresh and forgets an earlier failure. Run after ValidateShaderMaterial,
    // this line would wipe out the shader's failure.
    supported = true;
    hdrTexturesSupported = SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::ARGBHalf);
    // Only recorded: no check in this class fails for lack of compute, so an effect that needs it
    // has to ask SupportsCompute.
    computeSupported = SystemInfo::get_graphicsShaderLevel() >= kFullShaderLevel && SystemInfo::get_supportsComputeShaders();
    if (!SystemInfo::get_supportsImageEffects() || !SystemInfo::get_supportsRenderTextures())
    {
        DisableUnsupported();
        return false;
    }
    if (!needDepth)
        return true;
    if (SystemInfo::SupportsRenderTextureFormat(RenderTextureFormat::Depth))
    {
        // Asked for only once the depth format is known to exist; callers that need no depth leave
        // the camera's mode untouched.
        AddCameraDepthMode(static_cast<int32_t>(TavixEngine::DepthTextureMode::Depth));
        return true;
    }
    DisableUnsupported();
    return false;
}

bool ScreenEffectBase::VerifyDeviceSupport(bool needDepth, bool needHdr)
{
    // Has to run first, because it fills in hdrTexturesSupported, which is read below.
    const bool result = VerifyDeviceSupport(needDepth);
    if (!result || !needHdr)
        return result;
    if (!hdrTexturesSupported)
    {
        DisableUnsupported();
        return false;
    }
    return true;
}

void ScreenEffectBase::WarnDisabled()
{
    TavixEngine::Debug::LogWarning(
        Join({Text(EffectTexts::kDisabledWarningOpening), TextOf(this), Text(EffectTexts::kDisabledWarningClosing)}));
}

bool ScreenEffectBase::ValidateShader(Shader* shader)
{
    TavixEngine::Debug::Log(Join({Text(EffectTexts::kShaderCheckOpening), TextOf(shader), Text(EffectTexts::kShaderCheckMiddle),
                                  TextOf(this), Text(EffectTexts::kShaderCheckClosing)}));
    if (!VortanNotNull(shader)->get_isSupported())
        DisableUnsupported();
    return false;
}

// The two flags do different jobs: the enabled state stops the component, while `supported` is
// what the resource checks answer. OnEnable sets `supported` back to true, so enabling the
// component again gives it a new try.
void ScreenEffectBase::DisableUnsupported()
{
    set_enabled(false);
    supported = false;
}

void ScreenEffectBase::DrawEdgeFrame(RenderTexture* destination, Material* material)
{
    EffectDrawUtility::DrawEdgeFrame(destination, material);
}

bool ScreenEffectBase::RunsThisFrame(RenderTexture* source, RenderTexture* destination, Material* const& material)
{
    // The material comes in as a reference to the effect's field because EnsureResources may
    // assign it during this very expression. A pointer copied at the call would still be null on
    // the first frame.
    const bool runs = VortanCallVirtual<&ScreenEffectBase::EnsureResources>(this) && EngineObject::IsAlive(material);
    if (!runs)
        TavixEngine::Graphics::Blit(source, destination);
    return runs;
}

bool ScreenEffectBase::EnsureMaterial(bool needDepth, Shader* shader, Material*& material)
{
    // The result can be dropped because `supported` holds it, and ValidateShaderMaterial can clear
    // that flag but not set it. With an empty shader field on a capable device this method returns
    // true and a null material, which RunsThisFrame catches.
    VerifyDeviceSupport(needDepth);
    material = ValidateShaderMaterial(shader, material);
    if (!supported)
        WarnDisabled();
    return supported;
}

// The effect that makes one owns it and should hand it to DestroyMaterialIfAlive when done.
Material* ScreenEffectBase::NewHiddenMaterial(Shader* shader)
{
    auto* material = VortanNew<Material>(shader);
    material->set_hideFlags(TavixEngine::HideFlags::HideAndDontSave);
    return material;
}

void ScreenEffectBase::DestroyMaterialIfAlive(Material* material)
{
    // Null and already destroyed materials are both accepted. The caller's own pointer isn't
    // reset, so later tests on it need IsAlive, not a comparison with null.
    if (EngineObject::IsAlive(material))
        EngineObject::DestroyImmediateNoAssets(material);
}

float ScreenEffectBase::DistanceDepth01(TavixEngine::Camera* camera, float worldDistance)
{
    using TavixEngine::Vector3;
    TavixEngine::Transform* transform = camera->get_transform();
    const float nearClip = camera->get_nearClipPlane();
    // With near 1, far 101 and a distance of 51, the point lies 50 units ahead, and its depth of
    // 50 over the range of 100 gives 0.5. Nothing is clamped: a distance past the far plane gives
    // more than 1. The two planes must differ.
    const Vector3 point = Vector3::Add(transform->get_position(), Vector3::MultiplyScalar(transform->GetForwardAxis(), worldDistance - nearClip));
    return camera->WorldToViewportPoint(point).z / (camera->get_farClipPlane() - nearClip);
}

void ScreenEffectBase::AddCameraDepthMode(int32_t bits)
{
    auto* camera = get_gameObject()->GetComponentOfType<TavixEngine::Camera>();
    // The new bits are joined to the current mode, so what other effects on the same camera asked
    // for stays: mode 1 with bits 2 gives 3.
    const auto mode = static_cast<int32_t>(VortanNotNull(camera)->get_depthTextureMode()) | bits;
    camera->set_depthTextureMode(static_cast<TavixEngine::DepthTextureMode>(mode));
}
