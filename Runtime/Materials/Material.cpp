/*
 * Keeps a material's values in two places: m_SavedProperties, which survives a rebuild, and the
 * sheet in SharedMaterialData, which draws read. BuildProperties fills that sheet from the
 * shader's defaults and then the saved values, and UpdateStateHashes derives the values hash and
 * state key from it. A setter updates the saved entry if there is one, makes sure the sheet is
 * built and unshared, writes it, and lets NotifyPropertyChanged mark the hashes stale.
 * SetPassWithShader and AcquireSharedMaterialData recompute stale hashes before the data is used.
 * UnshareMaterialData has to run before a write to the shared data, since it may replace
 * m_SharedData with a copy.
 */
#include "Runtime/Materials/Material.h"

#include <algorithm>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/MaterialTextures.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/BuiltinResourceLookup.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Bytes GetRuntimeMemoryBytes counts for the shared data beyond its sheet.
constexpr size_t kSharedMaterialDataBytes = 152;
// Also bounds SetTextureScaleOffsetComponent, which addresses four floats in the same way.
constexpr int kColorComponentCount = 4;

// Null can mean "not looked up yet" or "looked up and absent"; s_ErrorShaderLookedUp tells the two
// apart.
Shader* s_ErrorShader = nullptr;
bool s_ErrorShaderLookedUp = false;
// The three cached materials are created on first request. CleanupBeforeDestroy clears the
// matching pointer, so a destroyed material is not handed out again.
Material* s_DefaultMaterial = nullptr;
Material* s_StencilWriteMaterial = nullptr;
Material* s_BlankMaterial = nullptr;

// The list must be in ascending order; on an unsorted one the binary search can miss an id that is
// present.
bool ContainsSorted(const std::vector<int32_t>& list, int32_t id)
{
    return std::binary_search(list.begin(), list.end(), id);
}

// Tries the named shader, then the built-in error shader, then the one held by the shader system.
// CreateMaterial names the material after the shader it receives, so a fallback shows in the
// material's name.
Material* MaterialForShaderNamed(const char* name)
{
    Shader* shader = ScriptMapper::FindShader(GetScriptMapper(), name);
    if (shader == nullptr)
        shader = Material::GetErrorShader();
    // Without the built-in resources the error shader installed by the shader system stands in.
    if (shader == nullptr)
        shader = Shader::GetErrorShaderObject();
    return Material::CreateMaterial(shader, Material::kDefaultMaterialHideFlags);
}
} // namespace

TAVIX_IMPLEMENT_OBJECT(Material, 21)

// --- SharedMaterialData --------------------------------------------------------------------------

SharedMaterialData::SharedMaterialData() : ThreadSharedObject(MemoryLabel::Material), properties(MemoryLabel::Material)
{
}

// The base is constructed afresh, so the reference count of the source is not carried over. A new
// field must be added to this list too, or each copy made by UnshareMaterialData would silently
// put it back to its default.
SharedMaterialData::SharedMaterialData(const SharedMaterialData& other)
    : ThreadSharedObject(MemoryLabel::Material), shader(other.shader), properties(MemoryLabel::Material, other.properties),
      keywords(other.keywords), valuesHash(other.valuesHash), stateKey(other.stateKey), flags(other.flags), owner(other.owner),
      flagByte(other.flagByte), tags(other.tags)
{
}

// Takes the state key and sheet as they are and refreshes nothing, unlike
// Material::SetPassWithShader. The data should therefore come from AcquireSharedMaterialData or
// GetSharedMaterialDataIfReady, neither of which hands out stale hashes.
const int32_t* SharedMaterialData::ApplyPass(SharedMaterialData* data, ShaderPassContext& context, Shader* shader,
                                             ShadeForm::Pass* pass, int passIndex, const void* grabTextures,
                                             ShadeForm::SubProgram* out[ShadeForm::kPassStageCount])
{
    // The context outlives this call; without the restore below, the next draw using it would
    // inherit this material's keywords.
    const ShaderKeywordSet saved = context.keywords;
    context.keywords.Union(data->keywords);
    // Starts as all null, so a stage the pass does not fill reaches the caller as null. The local
    // array also lets callers pass a null out.
    ShadeForm::SubProgram* chosen[ShadeForm::kPassStageCount] = {};
    const int32_t* result =
        ShadeForm::Pass::ApplyPass(pass, data->stateKey, data->properties, context, shader, passIndex, grabTextures, chosen);
    context.keywords = saved;
    if (out != nullptr)
        std::copy(std::begin(chosen), std::end(chosen), out);
    return result;
}

// --- Creation and lifetime -----------------------------------------------------------------------

Material::Material(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode)
{
}

Material::~Material()
{
    // Gives up only this material's reference; data still held by a render thread lives until that
    // holder releases it.
    if (m_SharedData != nullptr)
        m_SharedData->Release();
    m_SharedData = nullptr;
}

// Reset and OnAfterLoad run while m_Shader is still null, so the sheet and saved values may
// already come from the error shader. Callers that assign a shader must therefore build again or
// replace the data.
Material* Material::NewRuntimeMaterial()
{
    Material* material = NewObject<Material>(MemoryLabel::BaseObject);
    material->Reset();
    material->OnAfterLoad(kAfterLoadCreated);
    return material;
}

// A null shader leaves the name alone and m_Shader null; BuildProperties then works with the error
// shader, if there is one.
Material* Material::CreateMaterial(Shader* shader, unsigned hideFlags)
{
    Material* material = NewRuntimeMaterial();
    material->SetHideFlags(hideFlags);
    if (shader != nullptr)
        material->SetName(shader->GetName());
    material->m_Shader = PPtr<Shader>(shader);
    material->UnshareMaterialData();
    // BuildProperties sets this field as well, but it returns early for a shader without a runtime
    // form. Setting it here covers that case.
    material->m_SharedData->shader = shader;
    material->BuildProperties();
    return material;
}

// Carries over what is not a property value: keywords, render queue, lightmap flags, flag byte and
// tags. The property values are left to the caller.
void Material::CopySettingsFrom(const Material& source)
{
    EnsureBuilt();
    m_ShaderKeywords = source.m_ShaderKeywords;
    m_CustomRenderQueue = source.m_CustomRenderQueue;
    m_LightmapFlags = source.m_LightmapFlags;
    UnshareMaterialData();
    if (source.m_SharedData != nullptr)
    {
        m_SharedData->keywords = source.m_SharedData->keywords;
        m_SharedData->flagByte = source.m_SharedData->flagByte;
        m_SharedData->tags = source.m_SharedData->tags;
    }
}

Material* Material::CreateMaterialCopy(const Material& source, unsigned hideFlags)
{
    Material* material = NewRuntimeMaterial();
    material->SetHideFlags(hideFlags);
    material->SetName(source.GetName());
    material->m_Shader = source.m_Shader;
    material->UnshareMaterialData();
    material->m_SharedData->shader = source.m_Shader;
    // Has to come before the build, because BuildProperties is what puts the saved values onto the
    // sheet.
    material->m_SavedProperties.MergeFrom(source.m_SavedProperties);
    material->BuildProperties();
    material->CopySettingsFrom(source);
    return material;
}

Material* Material::GetInstantiatedMaterial(Material* material, const Object& renderer, bool)
{
    if (material == nullptr)
        material = GetDefaultMaterial();
    if (material == nullptr)
        return nullptr;
    // Ownership is read from the material handed in, so the renderer must keep the returned copy
    // and pass it next time. For renderer id 42, a shared material with owner 0 yields a new copy
    // with owner 42; passing that copy returns it unchanged.
    if (material->m_OwnerRenderer == renderer.GetInstanceID())
        return material;
    // Building the source first means the duplicate below starts with a finished sheet and needs
    // no build of its own.
    material->EnsureBuilt();
    // Nothing is built without a shader: a material never reset has no shared data yet.
    material->EnsureSharedData();
    // A procedural material's copy is procedural too, bound to the same package and outputs.
    const ProceduralMaterial* procedural = DynamicObjectCast<ProceduralMaterial>(material);
    Material* copy = procedural != nullptr ? ProceduralMaterial::CreateClone(*procedural) : NewRuntimeMaterial();
    if (copy == nullptr)
        return nullptr;
    copy->SetName((core::string(material->GetName()) + " (Instance)").c_str());
    copy->m_Shader = material->m_Shader;
    copy->m_OwnerRenderer = renderer.GetInstanceID();
    // The new material already got shared data during its creation. That reference is dropped
    // here, or it would leak when the pointer is overwritten.
    if (copy->m_SharedData != nullptr)
        copy->m_SharedData->Release();
    copy->m_SharedData = TAVIX_NEW(SharedMaterialData, MemoryLabel::Material, *material->m_SharedData);
    // The copy constructor brought along the source's owner id.
    copy->m_SharedData->owner = copy->GetInstanceID();
    copy->CopySettingsFrom(*material);
    // An assignment rather than a merge, so error shader defaults gathered while the copy was
    // created do not remain among its saved values.
    copy->m_SavedProperties = material->m_SavedProperties;
    return copy;
}

// Can be called at any time: until the built-in resources are loaded it returns null and leaves
// the lookup open for a later call. Once the lookup has run, a null result stays null until
// ForgetCachedMaterials.
Shader* Material::GetErrorShader()
{
    if (!s_ErrorShaderLookedUp)
    {
        BuiltinResourceLookup* resources = GetBuiltinResourceLookup();
        if (resources == nullptr || !resources->IsLoaded())
            return nullptr;
        // Set before the result is known, so a missing resource is not searched for on every call.
        s_ErrorShaderLookedUp = true;
        s_ErrorShader = resources->GetResource<Shader>("Internal-ErrorShader.shader");
        if (s_ErrorShader != nullptr)
            Shader::SetErrorShader(s_ErrorShader);
    }
    // The object may have been destroyed since (built-in resources torn down).
    if (s_ErrorShader != nullptr && Shader::GetErrorShaderObject() != s_ErrorShader)
        s_ErrorShader = nullptr;
    return s_ErrorShader;
}

Material* Material::CreateForShaderNamed(const char* shaderName)
{
    return MaterialForShaderNamed(shaderName);
}

// The shader name is resolved only when the material is created; later calls return the cached
// material without another lookup.
Material* Material::GetDefaultMaterial()
{
    if (s_DefaultMaterial == nullptr)
        s_DefaultMaterial = MaterialForShaderNamed("Standard");
    return s_DefaultMaterial;
}

Material* Material::GetStencilWriteMaterial()
{
    if (s_StencilWriteMaterial == nullptr)
        s_StencilWriteMaterial = MaterialForShaderNamed("Hidden/Internal-StencilWrite");
    return s_StencilWriteMaterial;
}

Material* Material::GetBlankMaterial()
{
    // Its m_Shader stays null, so GetShader answers with the error shader for it.
    if (s_BlankMaterial == nullptr)
        s_BlankMaterial = CreateMaterial(nullptr, kDefaultMaterialHideFlags);
    return s_BlankMaterial;
}

// Only drops pointers and destroys nothing. Clearing the looked-up flag lets the next
// GetErrorShader search the resources again.
void Material::ForgetCachedMaterials()
{
    s_DefaultMaterial = nullptr;
    s_StencilWriteMaterial = nullptr;
    s_BlankMaterial = nullptr;
    s_ErrorShader = nullptr;
    s_ErrorShaderLookedUp = false;
}

// Swaps only the pointer in the shared data; m_Shader, the sheet and the built flag stay as they
// are. If there is no error shader the pointer becomes null, which makes the next EnsureBuilt run
// BuildProperties.
void Material::ReplaceShaderInAllMaterials(const Shader* shader)
{
    dynamic_array<Object*> materials(MemoryLabel::TempAlloc);
    Object::FindObjectsOfType(TypeOf<Material>(), materials, false);
    Shader* errorShader = GetErrorShader();
    for (Object* object : materials)
    {
        Material* material = static_cast<Material*>(object);
        if (material->m_SharedData == nullptr)
            continue;
        material->UnshareMaterialData();
        if (material->m_SharedData->shader == shader)
            material->m_SharedData->shader = errorShader;
    }
}

// --- Shared data ---------------------------------------------------------------------------------

void Material::EnsureSharedData()
{
    if (m_SharedData == nullptr)
        m_SharedData = TAVIX_NEW(SharedMaterialData, MemoryLabel::Material);
}

// Copy on write: a render thread holding the data never sees it change.
void Material::UnshareMaterialData()
{
    EnsureSharedData();
    // A count of 1 means this material is the only holder, so writing in place disturbs nobody.
    if (m_SharedData->GetRefCount() == 1)
        return;
    // The copy is made before the release because the old data is its source. With a count of 2,
    // the render thread is left holding the old data and the material continues on the copy.
    // References into m_SharedData taken before this call must not be used for writing afterwards.
    SharedMaterialData* copy = TAVIX_NEW(SharedMaterialData, MemoryLabel::Material, *m_SharedData);
    m_SharedData->Release();
    m_SharedData = copy;
}

// Empties the sheet and the saved values but keeps m_Shader and the keyword string, from which
// ApplySetShaderSteps fills the keyword set again.
void Material::Reset()
{
    Super::Reset();
    Shader* shader = m_Shader;
    EnsureSharedData();
    UnshareMaterialData();
    m_SharedData->properties.Clear(false);
    // Matters for the early return below: a material left unbuilt here is built by EnsureBuilt on
    // a later use.
    m_SharedData->flags &= static_cast<uint8_t>(~SharedMaterialData::kBuilt);
    m_SavedProperties = TavixPropertySheet();
    UnshareMaterialData();
    m_SharedData->shader = shader;
    // With no shader at all there is nothing to build from, and the render queue and tags keep
    // their values.
    if (shader == nullptr && GetErrorShader() == nullptr)
        return;
    ApplySetShaderSteps();
}

void Material::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    EnsureSharedData();
    UnshareMaterialData();
    // The keyword set is derived from the string. It must be ready before BuildProperties, which
    // ends by hashing values with these keywords.
    ParseKeywordString(m_ShaderKeywords, m_SharedData->keywords);
    UnshareMaterialData();
    m_SharedData->properties.Clear(false);
    m_SharedData->flags &= static_cast<uint8_t>(~SharedMaterialData::kBuilt);
    BuildProperties();
}

void Material::CleanupBeforeDestroy()
{
    if (m_SharedData != nullptr)
    {
        m_SharedData->flags &= static_cast<uint8_t>(~SharedMaterialData::kBuilt);
        m_SharedData->Release();
        m_SharedData = nullptr;
    }
    // Without these checks the getters would go on returning a destroyed material.
    if (this == s_DefaultMaterial)
        s_DefaultMaterial = nullptr;
    if (this == s_StencilWriteMaterial)
        s_StencilWriteMaterial = nullptr;
    if (this == s_BlankMaterial)
        s_BlankMaterial = nullptr;
    Super::CleanupBeforeDestroy();
}

size_t Material::GetRuntimeMemoryBytes() const
{
    size_t bytes = Super::GetRuntimeMemoryBytes();
    // An unbuilt material counts only its base size. A built one whose sheet serializes to 400
    // bytes adds 400 + 152 = 552.
    if (m_SharedData != nullptr && m_SharedData->IsBuilt())
        bytes += m_SharedData->properties.ComputeSerializedSize() + kSharedMaterialDataBytes;
    return bytes;
}

// Leaves m_SavedProperties alone, so the next EnsureBuilt fills the sheet again from the shader's
// defaults and the saved values.
void Material::ClearProperties()
{
    UnshareMaterialData();
    m_SharedData->properties.Clear(false);
    m_SharedData->flags &= static_cast<uint8_t>(~SharedMaterialData::kBuilt);
}

// --- Shader and properties -----------------------------------------------------------------------

Shader* Material::GetShader() const
{
    // The result can still be null, when the built-in resources are not loaded or hold no error
    // shader, so callers have to test it.
    Shader* shader = m_Shader;
    return shader != nullptr ? shader : GetErrorShader();
}

// The saved values are not cleared, so what was saved under the previous shader is still there
// when BuildProperties fills the new sheet.
void Material::SetShader(Shader* shader)
{
    m_Shader = PPtr<Shader>(shader);
    ApplySetShaderSteps();
}

void Material::ApplySetShaderSteps()
{
    // Back to the member's default: a queue chosen for the old shader does not carry over to the
    // new one.
    m_CustomRenderQueue = -1;
    // The empty value becomes -1 in SetTagByName, which removes this one override; other tags
    // stay.
    SetTagByName("RenderType", "");
    UnshareMaterialData();
    ParseKeywordString(m_ShaderKeywords, m_SharedData->keywords);
    BuildProperties();
}

// 1. The shader (error shader when none); nothing without a runtime form.
// 3-5. Its defaults, the gathered defaults into the saved values, the saved values onto the sheet.
// 6-7. Built; hashes.
void Material::BuildProperties()
{
    Shader* shader = GetShader();
    // Leaves the existing sheet and flags untouched, so a caller cannot assume the data is built
    // afterwards.
    if (shader == nullptr || shader->GetRuntimeForm() == nullptr)
        return;
    UnshareMaterialData();
    const ShaderPropertySheet* defaults = shader->GetRuntimeForm()->m_DefaultProperties;
    if (defaults != nullptr)
    {
        m_SharedData->properties.CopyFrom(*defaults);
        // Setters change a saved value only where the name already has an entry. Gathering the
        // defaults supplies such entries, which is how later changes survive a rebuild.
        m_SavedProperties.GatherFrom(*defaults);
    }
    else
    {
        m_SharedData->properties.Clear(true);
    }
    // Runs after the defaults are copied, so saved values win: a float that is 0.5 in the defaults
    // and 0.8 in the saved values ends as 0.8 on the sheet.
    m_SavedProperties.ApplyTo(m_SharedData->properties);
    m_SharedData->shader = shader;
    // Must be set before UpdateStateHashes, which computes nothing for data that is not built.
    m_SharedData->flags |= SharedMaterialData::kBuilt;
    m_SharedData->owner = GetInstanceID();
    UpdateStateHashes();
}

void Material::UpdateStateHashes()
{
    UnshareMaterialData();
    // Stale is cleared and both results zeroed up front, so each early return below leaves a
    // defined state: 0 for both, and no further attempt until something changes.
    m_SharedData->flags &= static_cast<uint8_t>(~SharedMaterialData::kStale);
    m_SharedData->valuesHash = 0;
    m_SharedData->stateKey = 0;
    // Reads m_Shader itself, not GetShader, so a material drawn with the error shader keeps zero
    // hashes.
    Shader* shader = m_Shader;
    if (shader == nullptr || !m_SharedData->IsBuilt())
        return;
    ShadeForm::ParsedShader* form = shader->GetRuntimeForm();
    if (form == nullptr || g_SharedPassContext == nullptr)
        return;
    const ShaderPropertySheet& global = g_SharedPassContext->properties;
    // The values hash covers only the shadow caster pass; a shader without one leaves it at 0.
    if (ShadeForm::Pass* caster = shader->GetShadowCasterPass())
        m_SharedData->valuesHash = ShadeForm::Pass::ComputePropertyValuesHash(caster, m_SharedData->keywords,
                                                                             m_SharedData->properties, *g_SharedPassContext);
    m_SharedData->stateKey = ComputeStateKey(form->m_StatePropertyIDs, m_SharedData->properties, global);
    // Prepares the device states now, so they exist by the time a draw passes this key to
    // ApplyPass. A key of 0 has none to prepare.
    if (m_SharedData->stateKey != 0)
        form->PrepareDeviceStatesForKey(m_SharedData->stateKey, m_SharedData->properties, global);
}

// A null shader in the data also forces a build, as after ReplaceShaderInAllMaterials found no
// error shader. The build can still do nothing, so m_SharedData may be null afterwards.
void Material::EnsureBuilt()
{
    if (m_SharedData == nullptr || !m_SharedData->IsBuilt() || m_SharedData->shader == nullptr)
        BuildProperties();
}

// A change the shadow caster's programs or the render state read makes the hashes stale.
void Material::NotifyPropertyChanged(FastPropertyName name)
{
    // Setters call this after writing the sheet. It only raises a flag: ten setter calls in a row
    // cost one recompute, at the next SetPassWithShader or AcquireSharedMaterialData.
    Shader* shader = m_Shader;
    if (shader == nullptr || m_SharedData == nullptr || !m_SharedData->IsBuilt())
        return;
    UnshareMaterialData();
    m_SharedData->shader = shader;
    const ShadeForm::Pass* caster = shader->GetShadowCasterPass();
    // The caster's ids are searched by bisection and rely on sorted order; the state property ids
    // below are scanned one by one and do not.
    bool stale = caster != nullptr && ContainsSorted(caster->m_PropertyIDs, name.index);
    if (!stale && shader->GetRuntimeForm() != nullptr)
    {
        const std::vector<int32_t>& ids = shader->GetRuntimeForm()->m_StatePropertyIDs;
        stale = std::find(ids.begin(), ids.end(), name.index) != ids.end();
    }
    if (stale)
        m_SharedData->flags |= SharedMaterialData::kStale;
}

// The saved entry is written before EnsureBuilt, because a build triggered there reads the saved
// values and must find the new one. A name without a saved entry changes on the sheet only.
void Material::SetFloat(FastPropertyName name, float value)
{
    auto saved = m_SavedProperties.m_Floats.find(name);
    if (saved != m_SavedProperties.m_Floats.end())
        saved->second = value;
    EnsureBuilt();
    UnshareMaterialData();
    m_SharedData->properties.SetFloat(name, 0, value);
    NotifyPropertyChanged(name);
}

void Material::SetColor(FastPropertyName name, const ColorRGBAf& color)
{
    auto saved = m_SavedProperties.m_Colors.find(name);
    if (saved != m_SavedProperties.m_Colors.end())
        saved->second = color;
    EnsureBuilt();
    UnshareMaterialData();
    // The sheet has no color type here: r, g, b, a travel as x, y, z, w, and GetColor reads them
    // back in that order.
    m_SharedData->properties.SetVector(name, Vector4f(color.r, color.g, color.b, color.a), 0);
    NotifyPropertyChanged(name);
}

void Material::SetColorComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component >= kColorComponentCount)
        return;
    auto saved = m_SavedProperties.m_Colors.find(name);
    // Counts on from r, so it relies on the four floats lying next to each other in r, g, b, a
    // order; component 2 writes b.
    if (saved != m_SavedProperties.m_Colors.end())
        (&saved->second.r)[component] = value;
    EnsureBuilt();
    UnshareMaterialData();
    m_SharedData->properties.SetVectorComponent(name, component, Vector4f(0, 0, 0, 0), 0, value);
    NotifyPropertyChanged(name);
}

// Writes the sheet only. BuildProperties has no saved matrix to restore it from, and the same
// holds for SetBuffer.
void Material::SetMatrix(FastPropertyName name, const Matrix4x4f& matrix)
{
    EnsureBuilt();
    UnshareMaterialData();
    m_SharedData->properties.SetMatrix(name, matrix, 0);
    NotifyPropertyChanged(name);
}

void Material::SetBuffer(FastPropertyName name, int32_t bufferID)
{
    EnsureBuilt();
    UnshareMaterialData();
    m_SharedData->properties.SetBuffer(name, bufferID, 0);
    NotifyPropertyChanged(name);
}

void Material::SetTexture(FastPropertyName name, Texture* texture)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        saved->second.m_Texture = PPtr<Texture>(texture);
    EnsureBuilt();
    Shader* shader = m_Shader;
    if (shader == nullptr)
        shader = GetErrorShader();
    // When no runtime form exists the sheet is skipped; a saved entry updated above is applied
    // once BuildProperties can run.
    if (shader != nullptr && shader->GetRuntimeForm() != nullptr)
    {
        UnshareMaterialData();
        SetSheetTexture(m_SharedData->properties, name, texture);
    }
    NotifyPropertyChanged(name);
}

void Material::SetTextureScaleAndOffset(FastPropertyName name, const Vector2f& scale, const Vector2f& offset)
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        saved->second.m_Scale = scale;
        saved->second.m_Offset = offset;
    }
    EnsureBuilt();
    UnshareMaterialData();
    const float scaleValues[2] = {scale.x, scale.y};
    const float offsetValues[2] = {offset.x, offset.y};
    m_SharedData->properties.SetTextureScaleOffsetOnly(name, scaleValues, offsetValues);
    NotifyPropertyChanged(name);
}

void Material::SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value)
{
    if (component < 0 || component >= kColorComponentCount)
        return;
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
    {
        // The table maps the index to the separate scale and offset members: component 3 with 0.25
        // sets offset.y to 0.25 and leaves the others.
        float* values[4] = {&saved->second.m_Scale.x, &saved->second.m_Scale.y, &saved->second.m_Offset.x,
                            &saved->second.m_Offset.y};
        *values[component] = value;
    }
    EnsureBuilt();
    UnshareMaterialData();
    m_SharedData->properties.SetTextureScaleOffsetComponent(name, component, value);
    NotifyPropertyChanged(name);
}

// Not const, because reading may build the sheet first. A name that is absent, or not present as a
// float, reads as 0.
float Material::GetFloat(FastPropertyName name)
{
    EnsureBuilt();
    if (m_SharedData == nullptr)
        return 0.0f;
    const int32_t index = m_SharedData->properties.FindPropertyIndex(name, kShaderPropFloat);
    return index >= 0 ? m_SharedData->properties.GetFloatAt(index) : 0.0f;
}

ColorRGBAf Material::GetColor(FastPropertyName name)
{
    EnsureBuilt();
    if (m_SharedData == nullptr)
        return ColorRGBAf(0, 0, 0, 0);
    const int32_t index = m_SharedData->properties.FindPropertyIndex(name, kShaderPropVector);
    if (index < 0)
        return ColorRGBAf(0, 0, 0, 0);
    const Vector4f v = m_SharedData->properties.GetVectorAt(index);
    return ColorRGBAf(v.x, v.y, v.z, v.w);
}

// Answers from the saved values and builds nothing, so a texture that SetTexture could place only
// on the sheet is reported as null.
Texture* Material::GetTexture(FastPropertyName name) const
{
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    return saved != m_SavedProperties.m_TexEnvs.end() ? static_cast<Texture*>(saved->second.m_Texture) : nullptr;
}

Vector4f Material::GetTextureScaleAndOffset(FastPropertyName name)
{
    // Asks the sheet first, then the saved values. A name found in neither, or a sheet entry
    // without a scale and offset vector, gives (1, 1, 0, 0): scale 1 and no offset.
    EnsureBuilt();
    if (m_SharedData != nullptr)
    {
        const ShaderPropertySheet& sheet = m_SharedData->properties;
        const int32_t offset = sheet.FindTexture(name);
        if (offset >= 0)
        {
            const ShaderTextureEntry* entry = sheet.GetTextureEntryAt(offset);
            return entry != nullptr && entry->scaleOffsetIndex >= 0 ? sheet.GetCompanionVector(entry->scaleOffsetIndex)
                                                                    : Vector4f(1, 1, 0, 0);
        }
    }
    auto saved = m_SavedProperties.m_TexEnvs.find(name);
    if (saved != m_SavedProperties.m_TexEnvs.end())
        return Vector4f(saved->second.m_Scale.x, saved->second.m_Scale.y, saved->second.m_Offset.x, saved->second.m_Offset.y);
    return Vector4f(1, 1, 0, 0);
}

bool Material::HasProperty(FastPropertyName name)
{
    EnsureBuilt();
    return m_SharedData != nullptr && m_SharedData->properties.HasProperty(name);
}

int Material::GetPassCount() const
{
    const Shader* shader = GetShader();
    const ShadeForm::ParsedShader* form = shader != nullptr ? shader->GetRuntimeForm() : nullptr;
    const ShadeForm::SubShader* active = form != nullptr ? form->GetActiveSubShader() : nullptr;
    return active != nullptr ? active->GetPassCount() : 0;
}

bool Material::CheckPassAllowed(int passIndex) const
{
    const Shader* shader = GetShader();
    const ShadeForm::ParsedShader* form = shader != nullptr ? shader->GetRuntimeForm() : nullptr;
    const ShadeForm::SubShader* active = form != nullptr ? form->GetActiveSubShader() : nullptr;
    // A pass the active sub-shader does not have is never drawn.
    if (active == nullptr || passIndex < 0 || passIndex >= active->GetPassCount())
        return false;
    // Only the soft vegetation flag makes the answer depend on the quality level; other passes,
    // and a null one, are allowed.
    const ShadeForm::Pass* pass = active->GetPass(passIndex);
    if (pass != nullptr && (pass->m_LightModeFlags & kShaderPassSoftVegetation) != 0)
        return GetSoftVegetationEnabled();
    return true;
}

// --- Keywords and tags ---------------------------------------------------------------------------

void Material::RebuildKeywordString()
{
    // Keeps the string in step with the set. SetShader and OnAfterLoad parse the string again, so
    // a keyword missing from it would be lost there. The shared data must exist.
    std::vector<core::string> names;
    KeywordSetToNames(m_SharedData->keywords, names);
    JoinKeywordNames(names, m_ShaderKeywords);
}

void Material::EnableKeyword(const core::string& name)
{
    UnshareMaterialData();
    const int index = ShaderKeywordRegistry::GetOrAddKeyword(name.c_str());
    // A keyword already on returns here, so repeated calls neither rebuild the string nor make the
    // hashes stale.
    if (index == kInvalidShaderKeyword || m_SharedData->keywords.IsEnabled(index))
        return;
    m_SharedData->keywords.Enable(index);
    RebuildKeywordString();
    UnshareMaterialData();
    // The values hash is computed with the keywords, so a changed set invalidates it.
    m_SharedData->flags |= SharedMaterialData::kStale;
}

void Material::DisableKeyword(const core::string& name)
{
    UnshareMaterialData();
    const int index = ShaderKeywordRegistry::GetOrAddKeyword(name.c_str());
    if (index == kInvalidShaderKeyword || !m_SharedData->keywords.IsEnabled(index))
        return;
    m_SharedData->keywords.Disable(index);
    RebuildKeywordString();
    UnshareMaterialData();
    m_SharedData->flags |= SharedMaterialData::kStale;
}

void Material::SetTag(int32_t tag, int32_t value)
{
    UnshareMaterialData();
    // Taken after the unshare; a reference taken earlier would point into data that others may
    // still hold.
    auto& tags = m_SharedData->tags;
    // Finds the slot that keeps the list sorted. With tags 3 and 9 present, setting tag 5 inserts
    // it between them, and setting tag 9 to -1 erases the last entry.
    auto at = std::lower_bound(tags.begin(), tags.end(), tag,
                               [](const std::pair<int32_t, int32_t>& entry, int32_t key) { return entry.first < key; });
    const bool found = at != tags.end() && at->first == tag;
    if (value == -1)
    {
        if (found)
            tags.erase(at);
        return;
    }
    if (found)
        at->second = value;
    else
        tags.insert(at, {tag, value});
}

void Material::SetTagByName(const core::string& tag, const core::string& value)
{
    // Names and values are ids from the same registry.
    SetTag(ShaderTagRegistry::GetOrAddTag(tag), value.empty() ? -1 : ShaderTagRegistry::GetOrAddTag(value));
}

int32_t Material::GetTag(int32_t tag) const
{
    if (m_SharedData == nullptr)
        return -1;
    for (const auto& entry : m_SharedData->tags)
    {
        if (entry.first == tag)
            return entry.second;
    }
    return -1;
}

// --- Drawing -------------------------------------------------------------------------------------

const int32_t* Material::SetPass(int passIndex, ShaderPassContext& context, int subShaderIndex,
                                 ShadeForm::SubProgram* out[ShadeForm::kPassStageCount])
{
    Shader* shader = GetShader();
    ShadeForm::ParsedShader* form = shader != nullptr ? shader->GetRuntimeForm() : nullptr;
    if (form == nullptr)
        return nullptr;
    // A negative index selects the active sub-shader. With two sub-shaders, 0 and 1 are valid,
    // while 2 gives null and the call returns without applying anything.
    ShadeForm::SubShader* sub = subShaderIndex < 0 ? form->GetActiveSubShader()
                                : subShaderIndex < form->GetSubShaderCount() ? &form->GetSubShader(subShaderIndex)
                                                                             : nullptr;
    if (sub == nullptr || passIndex < 0 || passIndex >= sub->GetPassCount())
        return nullptr;
    return SetPassWithShader(sub->GetPass(passIndex), context, shader, passIndex, out);
}

const int32_t* Material::SetPassWithShader(ShadeForm::Pass* pass, ShaderPassContext& context, Shader* shader, int passIndex,
                                           ShadeForm::SubProgram* out[ShadeForm::kPassStageCount])
{
    // The destructor puts the keywords back on every way out of the function, including the early
    // return for missing data.
    struct KeywordRestore
    {
        ShaderPassContext& context;
        ShaderKeywordSet saved;
        ~KeywordRestore() { context.keywords = saved; }
    } restore{context, context.keywords};
    EnsureBuilt();
    if (m_SharedData == nullptr)
        return nullptr;
    // Must precede the use of the state key below. UpdateStateHashes may also replace
    // m_SharedData, so the members are read only after it.
    if (m_SharedData->IsStale())
        UpdateStateHashes();
    context.keywords.Union(m_SharedData->keywords);
    return ShadeForm::Pass::ApplyPass(pass, m_SharedData->stateKey, m_SharedData->properties, context, shader, passIndex,
                                      nullptr, out);
}

SharedMaterialData* Material::AcquireSharedMaterialData()
{
    EnsureBuilt();
    // EnsureBuilt creates no data when there is no usable shader; this guarantees an object to
    // retain, though possibly one that is not built.
    EnsureSharedData();
    if (m_SharedData->IsStale())
        UpdateStateHashes();
    // From here the count is at least 2, so the next setter copies the data and the holder keeps
    // seeing the values as they are now.
    m_SharedData->Retain();
    return m_SharedData;
}

SharedMaterialData* Material::GetSharedMaterialDataIfReady()
{
    // Neither builds nor recomputes, so null simply means the data is not ready yet.
    SharedMaterialData* data = FindReadySharedMaterialData();
    if (data != nullptr)
        data->Retain();
    return data;
}

SharedMaterialData* Material::FindReadySharedMaterialData() const
{
    if (m_SharedData == nullptr || !m_SharedData->IsBuilt() || m_SharedData->IsStale())
        return nullptr;
    return m_SharedData;
}
