#pragma once

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/ScriptComponents.h"

namespace Support
{
// The texts of fading: shader name prefixes, the colour properties faded and the message at the end.
inline constexpr char kBuiltinShaderPrefix[] = "Builtin/";
inline constexpr char kFadeShaderPrefix[] = "Fade/";
inline constexpr char kMainColourProperty[] = "_Color";
inline constexpr char kTintColourProperty[] = "_TintColor";
inline constexpr char kFadeCompleteMessage[] = "OnFadeComplete";

// Fades its materials' alpha from 1 towards 0 over the duration, after the delay, first switching
// each to its fade-capable shader; then sends the fade-complete message to its object. Alpha and
// shaders are never put back: faded objects are on their way out.
class MaterialFader : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(MaterialFader, TavixEngine::VortanBehaviour)

public:
    static constexpr float kDefaultDuration = 4.0f;

    // The fade-capable counterpart of a shader, or null; each shader is looked up once.
    static TavixEngine::Shader* FindFadeShader(TavixEngine::Shader* shader);
    VortanCoroutine Start();

    System::ArrayOf<TavixEngine::Material*>* materials = nullptr;
    float delay = 0.0f;
    float duration = kDefaultDuration;
    bool swapShaders = true;

    // Shared by every fader, never cleared; a cached null means "no counterpart".
    static System::Collections::Generic::Dictionary<TavixEngine::Shader*, TavixEngine::Shader*>* fadeShaderCache;
    // The main colour property, then the tint colour property.
    static System::ArrayOf<System::String*>* colourProperties;

private:
    static void EnsureStatics();
};

// Destroys its object when the fade-complete message arrives.
class DestroyOnFadeEnd : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(DestroyOnFadeEnd, TavixEngine::VortanBehaviour)

public:
    void OnFadeComplete();
};

// Destroys its object the delay's seconds after it starts (always after at least one wait).
class TimedSelfDestroy : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(TimedSelfDestroy, TavixEngine::VortanBehaviour)

public:
    VortanCoroutine Start();

    float delay = 0.0f;
};
} // namespace Support
