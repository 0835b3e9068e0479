/*
 * Fades the alpha of a set of materials over time and removes objects once a fade or a fixed delay
 * has run out. The fader's coroutine waits, swaps shaders through a lookup shared by all faders,
 * lowers alpha once per frame and then sends a message to its own object. A destroyer on that same
 * object answers the message, so the two are tied by a method name and not by a pointer. The timed
 * destroyer works alone, without any fade.
 */
#include "Scripts/Support/Fading/MaterialFader.h"

#include <string>
#include <string_view>

#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/Support/ScriptImage.h"

VORTAN_CLASS_BEGIN(Support::MaterialFader, Support::kImage, Support::kNamespace, "MaterialFader", kVortanTypeAttrPublic)
    VORTAN_FIELD(materials, kVortanFieldAttrPublic);
    VORTAN_FIELD(delay, kVortanFieldAttrPublic);
    VORTAN_FIELD(duration, kVortanFieldAttrPublic);
    VORTAN_FIELD(swapShaders, kVortanFieldAttrPublic);
    VORTAN_STATIC_FIELD(fadeShaderCache, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(colourProperties, kVortanFieldAttrPrivate);
    VORTAN_METHOD(FindFadeShader, kVortanMethodAttrPublic);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::DestroyOnFadeEnd, Support::kImage, Support::kNamespace, "DestroyOnFadeEnd",
                   kVortanTypeAttrPublic)
    VORTAN_METHOD(OnFadeComplete, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::TimedSelfDestroy, Support::kImage, Support::kNamespace, "TimedSelfDestroy",
                   kVortanTypeAttrPublic)
    VORTAN_FIELD(delay, kVortanFieldAttrPublic);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

using TavixEngine::Material;
using TavixEngine::Shader;

System::Collections::Generic::Dictionary<Shader*, Shader*>* Support::MaterialFader::fadeShaderCache = nullptr;
System::ArrayOf<System::String*>* Support::MaterialFader::colourProperties = nullptr;

namespace
{
// Must equal the number of entries EnsureStatics writes into the array.
constexpr int32_t kColourPropertyCount = 2;
constexpr float kOpaque = 1.0f;
} // namespace

void Support::MaterialFader::EnsureStatics()
{
    // Testing the cache alone is enough, because both statics are set together here.
    if (fadeShaderCache != nullptr)
        return;
    fadeShaderCache = System::Collections::Generic::Dictionary<Shader*, Shader*>::New();
    colourProperties = System::ArrayOf<System::String*>::New(kColourPropertyCount);
    (*colourProperties)[0] = System::String::New(kMainColourProperty);
    (*colourProperties)[1] = System::String::New(kTintColourProperty);
}

Shader* Support::MaterialFader::FindFadeShader(Shader* shader)
{
    EnsureStatics();
    Shader* result = nullptr;
    if (fadeShaderCache->TryGetValue(shader, result))
        return result;
    // The name is cut to its bare form before the search: "Builtin/Glow" becomes "Glow" and is
    // looked up as "Fade/Glow", while "Fade/Glow" skips the search and is stored with null.
    std::string name = VortanNotNull(VortanNotNull(shader)->get_name())->ToUtf8();
    if (std::string_view(name).starts_with(kBuiltinShaderPrefix))
        name.erase(0, std::string_view(kBuiltinShaderPrefix).size());
    // A fade shader has no counterpart of its own.
    if (!std::string_view(name).starts_with(kFadeShaderPrefix))
        result = Shader::Find(System::String::New((kFadeShaderPrefix + name).c_str()));
    fadeShaderCache->set_Item(shader, result);
    return result;
}

VortanCoroutine Support::MaterialFader::Start()
{
    EnsureStatics();
    // An array filled in beforehand wins; otherwise the renderer on the same object supplies it,
    // and the field keeps that array for every later step.
    if (materials == nullptr || materials->Length() == 0)
        materials = VortanNotNull(get_gameObject()->GetComponentOfType<TavixEngine::Renderer>())->get_materials();
    if (delay > 0.0f)
        co_yield VortanNew<TavixEngine::WaitForSeconds>(delay);
    // Swapping waits until the delay is over, so the object keeps its own shaders until the fade
    // begins. It also has to come before the property search below, which asks each material what
    // it has under its final shader.
    if (swapShaders)
    {
        for (Material* material : *materials)
        {
            Shader* fadeShader = FindFadeShader(VortanNotNull(material)->get_shader());
            if (fadeShader != nullptr)
                material->set_shader(fadeShader);
        }
    }
    // Per material the first colour property it has; null skips it.
    auto* picked = System::ArrayOf<System::String*>::New(static_cast<int64_t>(materials->Length()));
    for (int64_t i = 0; i < static_cast<int64_t>(materials->Length()); ++i)
    {
        // The order of colourProperties decides: a material with both "_Color" and "_TintColor"
        // fades only "_Color".
        for (System::String* property : *colourProperties)
        {
            if ((*materials)[i]->HasPropertyByName(property))
            {
                (*picked)[i] = property;
                break;
            }
        }
    }
    float elapsed = 0.0f;
    for (;;)
    {
        // Leaving before the division means a duration of 0 writes no alpha and divides by
        // nothing. With a duration of 4, an elapsed time of 1 gives alpha 0.75; the last alpha
        // written stays above 0.
        if (elapsed >= duration)
            break;
        const float alpha = kOpaque - elapsed / duration;
        for (int64_t i = 0; i < static_cast<int64_t>(materials->Length()); ++i)
        {
            System::String* property = (*picked)[i];
            if (property == nullptr)
                continue;
            Material* material = (*materials)[i];
            // The colour is read again each frame and only its alpha replaced, so red, green and
            // blue keep their current values.
            TavixEngine::Color colour = material->GetColorByName(property);
            colour.a = alpha;
            material->SetColorByName(property, colour);
        }
        co_yield nullptr;
        elapsed += TavixEngine::Time::get_deltaTime();
    }
    // An object with no method of that name is allowed, so a fader can be used without a
    // destroyer.
    get_gameObject()->SendMessage(System::String::New(kFadeCompleteMessage), nullptr,
                                  TavixEngine::SendMessageOptions::DontRequireReceiver);
}

// Reached by the fade-complete message: the method's name is that text.
void Support::DestroyOnFadeEnd::OnFadeComplete()
{
    TavixEngine::Object::DestroyZeroDelay(get_gameObject());
}

VortanCoroutine Support::TimedSelfDestroy::Start()
{
    // Unlike the fader, this yields even when the delay is 0.
    co_yield VortanNew<TavixEngine::WaitForSeconds>(delay);
    TavixEngine::Object::DestroyZeroDelay(get_gameObject());
}
