#pragma once

#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Scripts/EngineApi/Texture.h"

// The lighter effect base: one shader, its material made on first use and destroyed at disable, and
// a start-up check. RampColorCorrection is its simplest user.
namespace Support
{
class SimpleEffectBase : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(SimpleEffectBase, TavixEngine::VortanBehaviour)

public:
    SimpleEffectBase() {}

    // Derived effects with more checks run theirs first and then this one.
    void Start();
    TavixEngine::Material* GetEffectMaterial();
    void OnDisable();

    TavixEngine::Shader* shader = nullptr;

private:
    TavixEngine::Material* effectMaterial = nullptr;
};

class RampColorCorrection : public SimpleEffectBase
{
    VORTAN_CLASS(RampColorCorrection, SimpleEffectBase)

public:
    RampColorCorrection() {}
    void OnRenderImage(TavixEngine::RenderTexture* source, TavixEngine::RenderTexture* destination);

    TavixEngine::Texture* rampTexture = nullptr;
};
} // namespace Support
