#pragma once

// A shader with its property values, keywords and render settings.
//   Material.cpp                 creation, shared data, setters and getters, keywords, tags, passes
//   MaterialTransfer.cpp         the stored form (class version 6)
//   SavedMaterialProperties.*    the saved values ("m_SavedProperties")
// The values a draw needs live in a SharedMaterialData that render threads hold while they draw; a
// change copies it first whenever anybody else holds it, so they never see a change. Main thread.
#include <cstdint>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/SavedMaterialProperties.h"
#include "Runtime/Materials/ShaderKeywords.h"
#include "Runtime/Materials/ShaderState.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class Shader;
class Texture;
struct ShaderPassContext;
namespace ShadeForm
{
class Pass;
class SubProgram;
} // namespace ShadeForm

// What a draw reads of a material. Reference counted; held by render threads while they draw.
class SharedMaterialData : public ThreadSharedObject
{
public:
    enum Flags : uint8_t
    {
        kBuilt = 1 << 0, // properties built from the shader
        kStale = 1 << 1, // values hash and state key must be recomputed
    };

    SharedMaterialData();
    SharedMaterialData(const SharedMaterialData& other);

    // The render-thread form of Material::SetPass: the data's keywords ORed into the context for the
    // call, then the pass applied with the data's sheet and state key.
    static const int32_t* ApplyPass(SharedMaterialData* data, ShaderPassContext& context, Shader* shader, ShadeForm::Pass* pass,
                                    int passIndex, const void* grabTextures,
                                    ShadeForm::SubProgram* out[ShadeForm::kPassStageCount]);

    bool IsBuilt() const { return (flags & kBuilt) != 0; }
    bool IsStale() const { return (flags & kStale) != 0; }

    Shader* shader = nullptr;
    ShaderPropertySheet properties;
    ShaderKeywordSet keywords;
    uint32_t valuesHash = 0;
    int32_t stateKey = 0;
    uint8_t flags = 0;
    int32_t owner = 0;
    uint8_t flagByte = 0;
    // Per-material tag overrides, sorted by tag id.
    std::vector<std::pair<int32_t, int32_t>> tags;
};

class Material : public NamedObject
{
    TAVIX_DECLARE_OBJECT(Material, NamedObject)
    TAVIX_DECLARE_TRANSFER(Material)

public:
    static constexpr int kClassVersion = 6;
    static constexpr uint32_t kDefaultLightmapFlags = 5;
    static constexpr unsigned kDefaultMaterialHideFlags = 61;

    Material(MemoryLabel label, ObjectCreationMode mode);
    ~Material() override;

    // --- Creation ---
    // A run-time material for the shader (null: the error shader draws it).
    static Material* CreateMaterial(Shader* shader, unsigned hideFlags);
    static Material* CreateMaterialCopy(const Material& source, unsigned hideFlags);
    // The renderer's own copy of a shared material (null: the default material); the same copy on
    // every later call for that renderer.
    static Material* GetInstantiatedMaterial(Material* material, const Object& renderer, bool allowOutsidePlay);
    // "Standard", "Hidden/Internal-StencilWrite" (found by name; the error shader until the script
    // mapper holds them) and the blank material (no shader).
    static Material* GetDefaultMaterial();
    // A new run-time material (hide flags 61) on the shader of that name, or on the error shader when
    // no shader has the name.
    static Material* CreateForShaderNamed(const char* shaderName);
    static Material* GetStencilWriteMaterial();
    static Material* GetBlankMaterial();
    // The built-in "Internal-ErrorShader.shader", looked up once; null when the resource is missing.
    static Shader* GetErrorShader();
    // Forgets the cached materials and the error shader (the objects die with all others).
    static void ForgetCachedMaterials();
    // Every material whose shared data uses the shader (null: no shader) gets the error shader.
    static void ReplaceShaderInAllMaterials(const Shader* shader);

    // --- Object operations ---
    void Reset() override;
    void OnAfterLoad(unsigned modeFlags) override;
    void CleanupBeforeDestroy() override;
    size_t GetRuntimeMemoryBytes() const override;

    // --- Shader and properties ---
    // The error shader when the reference is null or does not resolve.
    Shader* GetShader() const;
    int32_t GetShaderInstanceID() const { return m_Shader.GetInstanceID(); }
    void SetShader(Shader* shader);
    void BuildProperties();
    void UpdateStateHashes();
    void ClearProperties();

    void SetFloat(FastPropertyName name, float value);
    void SetColor(FastPropertyName name, const ColorRGBAf& color);
    // component 0-3 (r, g, b, a); others are refused.
    void SetColorComponent(FastPropertyName name, int component, float value);
    void SetMatrix(FastPropertyName name, const Matrix4x4f& matrix);
    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset);
    // component 0-3 (scale x, y, offset x, y); others are refused.
    void SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value);
    void SetBuffer(FastPropertyName name, int32_t bufferID);

    float GetFloat(FastPropertyName name);
    ColorRGBAf GetColor(FastPropertyName name);
    Texture* GetTexture(FastPropertyName name) const;
    Vector4f GetTextureScaleAndOffset(FastPropertyName name);
    bool HasProperty(FastPropertyName name);
    int GetPassCount() const;
    // False for a pass that needs soft vegetation while the quality level has it off, and for an index
    // outside the active sub-shader's passes.
    bool CheckPassAllowed(int passIndex) const;

    // --- Keywords and tags ---
    void EnableKeyword(const core::string& name);
    void DisableKeyword(const core::string& name);
    const core::string& GetKeywordString() const { return m_ShaderKeywords; }
    // value -1 removes the override.
    void SetTag(int32_t tag, int32_t value);
    // An empty value removes the override.
    void SetTagByName(const core::string& tag, const core::string& value);
    // The override for the tag, or -1.
    int32_t GetTag(int32_t tag) const;

    int32_t GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int32_t queue) { m_CustomRenderQueue = queue; }
    uint32_t GetLightmapFlags() const { return m_LightmapFlags; }
    int32_t GetOwnerRenderer() const { return m_OwnerRenderer; }
    TavixPropertySheet& GetSavedProperties() { return m_SavedProperties; }
    const TavixPropertySheet& GetSavedProperties() const { return m_SavedProperties; }

    // --- Drawing ---
    // Applies pass passIndex of the sub-shader (the active one when -1) of the material's shader.
    const int32_t* SetPass(int passIndex, ShaderPassContext& context, int subShaderIndex = -1,
                           ShadeForm::SubProgram* out[ShadeForm::kPassStageCount] = nullptr);
    const int32_t* SetPassWithShader(ShadeForm::Pass* pass, ShaderPassContext& context, Shader* shader, int passIndex,
                                     ShadeForm::SubProgram* out[ShadeForm::kPassStageCount] = nullptr);
    // One more reference on the built, fresh data; release with Release.
    SharedMaterialData* AcquireSharedMaterialData();
    // One more reference only when the data is built and not stale; null otherwise (nothing built).
    SharedMaterialData* GetSharedMaterialDataIfReady();
    // The same test without taking the reference: the caller takes it (on a job, through its
    // SharedReferenceBatch) while the material cannot change.
    SharedMaterialData* FindReadySharedMaterialData() const;
    // The current data without a reference (null before first use).
    const SharedMaterialData* PeekSharedMaterialData() const { return m_SharedData; }

private:
    static Material* NewRuntimeMaterial();
    void EnsureSharedData();
    void UnshareMaterialData();
    void ApplySetShaderSteps();
    void NotifyPropertyChanged(FastPropertyName name);
    void EnsureBuilt();
    void RebuildKeywordString();
    void CopySettingsFrom(const Material& source);

    PPtr<Shader> m_Shader;
    int32_t m_CustomRenderQueue = -1;
    int32_t m_OwnerRenderer = 0;
    TavixPropertySheet m_SavedProperties;
    core::string m_ShaderKeywords;
    uint32_t m_LightmapFlags = kDefaultLightmapFlags;
    SharedMaterialData* m_SharedData = nullptr;

    template <class TransferFunction>
    void TransferTagMap(TransferFunction& transfer);
};
