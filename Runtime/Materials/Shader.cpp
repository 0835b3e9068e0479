/*
 * Turns a stored shader into the form that renderers query, and moves shaders that cannot run here
 * onto one shared error form. Transfer fills the parsed form, the program blob and the
 * dependencies; OnAfterLoad then has Build consume them, and UpdatePostBuildInfo selects a
 * sub-shader and caches the shadow caster pass. Ownership rests on one pointer comparison: a form
 * equal to s_ErrorRuntimeForm is shared, and a different one belongs to its shader. Shaders found
 * unusable while rendering are queued by instance ID and repaired together in
 * UpdateAllActiveSubShaders.
 */
#include "Runtime/Materials/Shader.h"

#include <climits>

#include "Runtime/FileSystem/Compression/Compression.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Text/StringCompare.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/ShaderRuntimeBuild.h"
#include "Runtime/Objects/BuiltinResourceLookup.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(Shader, 48)

ShadeForm::ParsedShader* Shader::s_ErrorRuntimeForm = nullptr;
Shader* Shader::s_ErrorShader = nullptr;

namespace
{
// The shader-language globals are set once per graphics start.
bool s_ShaderLanguageInitialized = false;
Shader* s_ClearShader = nullptr;
// Both lists hold instance IDs, not pointers, so a shader destroyed between queueing and repair
// resolves to null and is skipped.
dynamic_array<int32_t> s_ShadersToErrorForm(MemoryLabel::Shader);
dynamic_array<int32_t> s_ShadersToReselect(MemoryLabel::Shader);

InitCleanupRegistrar s_RepairListsRegistrar(
    [](void*) {},
    [](void*) {
        s_ShadersToErrorForm.clear_dealloc();
        s_ShadersToReselect.clear_dealloc();
    },
    0);

void InitializeShaderLanguage()
{
    if (s_ShaderLanguageInitialized)
        return;
    ShadeForm::SetGlobalMaximumShaderLOD(INT32_MAX);
    s_ShaderLanguageInitialized = true;
}

void AppendQueued(dynamic_array<int32_t>& list, const Shader* shader)
{
    // Capacity goes 0, 1, 2, 4: the third append finds size 2 at capacity 2 and asks for 4.
    if (list.size() == list.capacity())
        list.reserve(list.capacity() == 0 ? 1 : list.capacity() * 2);
    // A null shader is stored as ID 0, and duplicates are kept; a second error entry finds its
    // shader already on the error form and is skipped.
    list.push_back(shader != nullptr ? shader->GetInstanceID() : 0);
}
} // namespace

Shader::Shader(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_ParsedForm(std::make_unique<SerializedShader>())
{
    // Starts on the shared form so that the shader can be queried before its build. When no error
    // form exists yet this is null, which alone makes OnAfterLoad build.
    m_RuntimeForm = s_ErrorRuntimeForm;
    if (s_ErrorRuntimeForm == nullptr)
        InitializeShaderLanguage();
    // UpdatePostBuildInfo runs the selection on the form, here the shared one, so an object made
    // on a loading thread leaves that to OnAfterLoad.
    if (mode != kCreateObjectUnregistered) // made on a loading thread
        UpdatePostBuildInfo();
}

Shader::~Shader()
{
    if (s_ErrorShader == this)
        s_ErrorShader = nullptr;
    if (s_ClearShader == this)
        s_ClearShader = nullptr;
    DestroyOwnRuntimeForm();
}

const char* Shader::GetName() const
{
    // A read shader has its stored object name until the build takes the parsed form's.
    return m_ShaderName.empty() ? Super::GetName() : m_ShaderName.c_str();
}

void Shader::SetName(const char* name)
{
    m_ShaderName = name != nullptr ? name : "";
    Super::SetName(name);
}

void Shader::DestroyOwnRuntimeForm()
{
    // The pointer comparison is the sole mark of ownership; deleting the shared form here would
    // leave the other shaders on it with freed memory.
    if (m_RuntimeForm != s_ErrorRuntimeForm)
        TAVIX_DELETE(m_RuntimeForm, MemoryLabel::Shader);
    m_RuntimeForm = nullptr;
}

void Shader::OnAfterLoad(unsigned modeFlags)
{
    Super::OnAfterLoad(modeFlags);
    // Builds when OnAfterLoadThreaded asked for it or when there is no form at all; a shader that
    // has a form and no rebuild mark is left alone.
    if (!m_NeedsRebuild && m_RuntimeForm != nullptr)
        return;
    Build();
    UpdatePostBuildInfo();
}

void Shader::OnAfterLoadThreaded()
{
    // A shader with a form of its own keeps it. One on the shared form, or with none while no
    // error form exists, is only marked here; the build itself waits for OnAfterLoad.
    if (m_RuntimeForm != s_ErrorRuntimeForm)
        return;
    m_RuntimeForm = nullptr;
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    m_NeedsRebuild = true;
}

// 1-2. The old own form goes.  3. The stored name wins when it has one.  4. The runtime form is built.
// 5. The stored form and the program blob are freed.  7. No form: the shared error form.
void Shader::Build()
{
    m_NeedsRebuild = false;
    if (m_RuntimeForm != s_ErrorRuntimeForm)
        DestroyOwnRuntimeForm();
    if (m_ParsedForm != nullptr && !m_ParsedForm->m_Name.empty())
        SetName(m_ParsedForm->m_Name.c_str());
    ShadeForm::ParsedShader* form = nullptr;
    if (m_ParsedForm != nullptr)
    {
        // The builder works on plain IDs and takes the list by reference, so the member is written
        // back afterwards in whatever state the build left the list.
        std::vector<int32_t> dependencies;
        dependencies.reserve(m_Dependencies.size());
        for (const PPtr<Shader>& dependency : m_Dependencies)
            dependencies.push_back(dependency.GetInstanceID());
        form = CreateRuntimeForm(*m_ParsedForm, dependencies, m_ShaderIsBaked, this);
        m_Dependencies.clear();
        for (int32_t id : dependencies)
            m_Dependencies.push_back(PPtr<Shader>(id));
    }
    // From here nothing stored is left: a later Build without a new parsed form would end on the
    // error form.
    m_ParsedForm.reset();
    m_ProgramBlob.clear_dealloc();
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (form == nullptr)
    {
        ConsolePrintf("WARNING: Shader ");
        ConsolePrintf("Unsupported: '%s' - Setting to default shader.\n", m_ShaderName.c_str());
        form = s_ErrorRuntimeForm;
    }
    m_RuntimeForm = form;
}

ShadeForm::ParsedShader* Shader::CreateRuntimeForm(const SerializedShader& stored, std::vector<int32_t>& dependencies,
                                                   bool baked, Shader* shader)
{
    ShadeForm::ParsedShader* form = BuildParsedShader(stored, dependencies, baked, shader);
    if (form == nullptr || form->GetSubShaderCount() > 0)
        return form;
    if (!stored.m_DisableNoSubshadersMessage)
    {
        ConsolePrintf("ERROR: Shader ");
        // Ended with its line end: the next console text starts a line of its own.
        ConsolePrintf("%s\n", "Shader is not supported on this GPU (none of subshaders/fallbacks are suitable)");
    }
    TAVIX_DELETE(form, MemoryLabel::Shader);
    return nullptr;
}

void Shader::UpdatePostBuildInfo()
{
    if (m_RuntimeForm == nullptr)
    {
        m_ShadowCasterPassIndex = 0;
        m_ShadowCasterPass = nullptr;
        return;
    }
    // Selection and cache both depend on the current sub-shader list, so this has to run again
    // after a build or a removal; otherwise m_ShadowCasterPass could point into a deleted
    // sub-shader.
    m_RuntimeForm->UpdateSubShaderSelection(this);
    FindFirstShadowCasterPass();
}

void Shader::FindFirstShadowCasterPass()
{
    m_ShadowCasterPass = nullptr;
    m_ShadowCasterPassIndex = 0;
    if (m_RuntimeForm == nullptr)
        return;
    // Searches the sub-shaders in order, not just the active one, and stops at the first hit. If
    // sub-shader 0 gives -1 and sub-shader 1 gives 2, the cache holds pass 2 of sub-shader 1;
    // which sub-shader it came from is not kept.
    for (int s = 0; s < m_RuntimeForm->GetSubShaderCount(); ++s)
    {
        const int index = m_RuntimeForm->GetSubShader(s).FindFirstShadowCasterPass();
        if (index >= 0)
        {
            m_ShadowCasterPass = m_RuntimeForm->GetSubShader(s).GetPass(index);
            m_ShadowCasterPassIndex = index;
            return;
        }
    }
}

bool Shader::IsSupported(const Shader* shader)
{
    // Identity decides, not content: the error shader itself answers false once SetErrorShader has
    // published its form.
    return shader != nullptr && shader->m_RuntimeForm != s_ErrorRuntimeForm;
}

int Shader::GetActiveSubShaderIndex(const Shader* shader)
{
    return shader != nullptr && shader->m_RuntimeForm != nullptr ? shader->m_RuntimeForm->m_ActiveSubShader : 0;
}

ShadeForm::Pass* Shader::FindShadowCasterPass(Shader* shader, int subShaderIndex, int& passIndexOut)
{
    passIndexOut = 0;
    if (shader == nullptr || shader->m_RuntimeForm == nullptr || subShaderIndex < 0 ||
        subShaderIndex >= shader->m_RuntimeForm->GetSubShaderCount())
        return nullptr;
    const ShadeForm::SubShader& sub = shader->m_RuntimeForm->GetSubShader(subShaderIndex);
    // A sub-shader that casts no shadows must not fall through to the shader-wide pass below.
    if (!sub.m_CastsShadows)
        return nullptr;
    const int index = sub.m_ShadowCasterPassIndex;
    // An index outside the sub-shader's passes, for example 3 when it has 3, selects the
    // shader-wide pass. That pass may belong to another sub-shader, so index and pointer are taken
    // as a pair from the same cache.
    if (index < 0 || index >= sub.GetPassCount())
    {
        passIndexOut = shader->m_ShadowCasterPassIndex;
        return shader->m_ShadowCasterPass;
    }
    passIndexOut = index;
    return sub.GetPass(index);
}

int Shader::FindSubShaderWithTag(const Shader* shader, int tag, int value)
{
    if (shader == nullptr || shader->m_RuntimeForm == nullptr)
        return -1;
    for (int i = 0; i < shader->m_RuntimeForm->GetSubShaderCount(); ++i)
    {
        const ShaderTagMap& tags = shader->m_RuntimeForm->GetSubShader(i).m_Tags;
        auto found = tags.find(tag);
        if (found != tags.end() && found->second == value)
            return i;
    }
    return -1;
}

ShaderPropertySheet* Shader::CreateDefaultPropertySheet(const Shader* shader, MemoryLabel label)
{
    if (shader != nullptr && shader->m_RuntimeForm != nullptr)
        return shader->m_RuntimeForm->CreatePropertySheet(label);
    return TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, label);
}

void Shader::SetErrorShader(Shader* shader)
{
    s_ErrorShader = shader;
    // Passing null forgets the object but keeps the form, because other shaders may still be on
    // it. A shader passed here should already be built, since the form it has at this moment is
    // what gets shared.
    if (shader != nullptr)
        s_ErrorRuntimeForm = shader->m_RuntimeForm;
}

void Shader::SetClearShader(Shader* shader)
{
    s_ClearShader = shader;
}

Shader* Shader::GetClearShader()
{
    if (s_ClearShader == nullptr)
    {
        if (BuiltinResourceLookup* resources = GetBuiltinResourceLookup())
            s_ClearShader = resources->GetResource<Shader>("Internal-Clear.shader");
    }
    return s_ClearShader;
}

void Shader::ReleaseErrorRuntimeForm()
{
    ShadeForm::ParsedShader* form = s_ErrorRuntimeForm;
    // Cleared before the shaders are detached, so nothing below can adopt the form that is about
    // to go.
    s_ErrorRuntimeForm = nullptr;
    if (s_ErrorShader != nullptr)
    {
        s_ErrorShader->m_RuntimeForm = nullptr;
        s_ErrorShader->m_ShadowCasterPass = nullptr;
    }
    // Shaders that fell back to it keep no pointer to freed memory.
    dynamic_array<Object*> shaders(MemoryLabel::TempAlloc);
    Object::FindObjectsOfType(TypeOf<Shader>(), shaders, false);
    for (Object* object : shaders)
    {
        Shader* shader = static_cast<Shader*>(object);
        if (shader->m_RuntimeForm == form)
        {
            shader->m_RuntimeForm = nullptr;
            shader->m_ShadowCasterPass = nullptr;
            shader->m_ShadowCasterPassIndex = 0;
        }
    }
    TAVIX_DELETE(form, MemoryLabel::Shader);
    s_ShaderLanguageInitialized = false;
}

int Shader::GetGlobalMaximumLOD()
{
    return ShadeForm::GetGlobalMaximumShaderLOD();
}

void Shader::QueueForErrorForm(const Shader* shader)
{
    AppendQueued(s_ShadersToErrorForm, shader);
}

void Shader::QueueForSubShaderReselect(const Shader* shader)
{
    AppendQueued(s_ShadersToReselect, shader);
}

size_t Shader::GetQueuedForErrorFormCount()
{
    return s_ShadersToErrorForm.size();
}

size_t Shader::GetQueuedForReselectCount()
{
    return s_ShadersToReselect.size();
}

// 2. Re-selection: unsupported sub-shaders removed; the selection runs again so that no index names a
//    removed sub-shader; a shader left without any goes to the error form.
// 3. The error form.  4. Every material takes its shader again.
void Shader::UpdateAllActiveSubShaders()
{
    if (s_ShadersToErrorForm.empty() && s_ShadersToReselect.empty())
        return;
    // The list is moved out and replaced before the loop, so a shader queued for re-selection
    // while it runs waits for the next call and cannot disturb the iteration.
    dynamic_array<int32_t> reselect(std::move(s_ShadersToReselect));
    s_ShadersToReselect = dynamic_array<int32_t>(MemoryLabel::Shader);
    for (int32_t id : reselect)
    {
        Shader* shader = PPtr<Shader>(id);
        // The shared form must keep its sub-shaders, since removing them would affect the other
        // shaders on it.
        if (shader == nullptr || shader->m_RuntimeForm == s_ErrorRuntimeForm || shader->m_RuntimeForm == nullptr)
            continue;
        shader->m_RuntimeForm->RemoveUnsupportedSubShaders();
        shader->m_RuntimeForm->DeleteRemovedSubShaders();
        if (shader->m_RuntimeForm->GetSubShaderCount() == 0)
        {
            // UpdatePostBuildInfo is skipped here; the loop below resets the shadow caster pointer
            // within this same call.
            AppendQueued(s_ShadersToErrorForm, shader);
            continue;
        }
        shader->UpdatePostBuildInfo();
    }
    // Taken only now, so that shaders the first loop left empty are repaired in this call.
    dynamic_array<int32_t> toError(std::move(s_ShadersToErrorForm));
    s_ShadersToErrorForm = dynamic_array<int32_t>(MemoryLabel::Shader);
    for (int32_t id : toError)
    {
        Shader* shader = PPtr<Shader>(id);
        if (shader == nullptr || shader->m_RuntimeForm == s_ErrorRuntimeForm)
            continue;
        shader->DestroyOwnRuntimeForm();
        shader->m_RuntimeForm = s_ErrorRuntimeForm;
        shader->m_ShadowCasterPass = nullptr;
        shader->m_ShadowCasterPassIndex = 0;
    }
    // Runs after both loops so that materials meet the final forms, and also when the queued IDs
    // all turned out to need nothing.
    Material::ReplaceShaderInAllMaterials(nullptr);
}

void Shader::CleanupBeforeDestroy()
{
    if (m_RuntimeForm != s_ErrorRuntimeForm)
        DestroyOwnRuntimeForm();
    m_ParsedForm.reset();
    Material::ReplaceShaderInAllMaterials(this);
    Super::CleanupBeforeDestroy();
}

void Shader::LoadPlatformProgramBlob(const dynamic_array<uint32_t>& platforms, const dynamic_array<uint32_t>& offsets,
                                     const dynamic_array<uint32_t>& compressedLengths,
                                     const dynamic_array<uint32_t>& decompressedLengths,
                                     const dynamic_array<uint8_t>& compressedBlob)
{
    if (platforms.empty())
        return;
    IDecompressor* decompressor = CreateDecompressor(kCompressionLz4Alt, MemoryLabel::TempAlloc);
    const uint32_t index = GetBlobPlatformIndex(platforms);
    // The arrays run in parallel: index 1 picks offsets[1], compressedLengths[1] and
    // decompressedLengths[1]. An index beyond one of them leaves m_ProgramBlob untouched without
    // an error. Only the chosen chunk is unpacked.
    if (index < decompressedLengths.size() && index < offsets.size() && index < compressedLengths.size())
    {
        const PlatformBlobResult result = DecompressPlatformBlob(decompressor, compressedBlob, m_ProgramBlob,
                                                                 decompressedLengths[index], compressedLengths[index],
                                                                 offsets[index]);
        if (result == kPlatformBlobFailed)
            ErrorStringObject(Format("Shader '%s': program chunk %u does not decompress to its %u bytes; the shader has no programs",
                                     GetName(), index, decompressedLengths[index]),
                              GetInstanceID());
    }
    if (decompressor != nullptr)
        DestroyDecompressor(decompressor, MemoryLabel::TempAlloc);
}

template <class TransferFunction>
void Shader::TransferProgramBlobTable(TransferFunction& transfer)
{
    dynamic_array<uint32_t> platforms(MemoryLabel::TempAlloc);
    dynamic_array<uint32_t> offsets(MemoryLabel::TempAlloc);
    dynamic_array<uint32_t> compressedLengths(MemoryLabel::TempAlloc);
    dynamic_array<uint32_t> decompressedLengths(MemoryLabel::TempAlloc);
    dynamic_array<uint8_t> compressedBlob(MemoryLabel::TempAlloc);
    if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
    {
        if (!m_BuilderProgramChunks.empty() &&
            !CompressPlatformChunks(m_BuilderProgramChunks.data(), m_BuilderProgramChunks.size(), platforms, offsets,
                                    compressedLengths, decompressedLengths, compressedBlob))
        {
            ErrorStringObject(Format("Shader '%s': its program chunks could not be compressed", GetName()), GetInstanceID());
            // Cleared together, since a partly filled table would no longer be parallel; on
            // reading, the empty platforms array then ends the load early.
            platforms.clear();
            offsets.clear();
            compressedLengths.clear();
            decompressedLengths.clear();
            compressedBlob.clear();
        }
    }
    transfer.Transfer(platforms, "platforms");
    transfer.Transfer(offsets, "offsets");
    transfer.Transfer(compressedLengths, "compressedLengths");
    transfer.Transfer(decompressedLengths, "decompressedLengths");
    transfer.Transfer(compressedBlob, "compressedBlob");
    transfer.Align();
    if constexpr (kIsReadTransfer<TransferFunction>)
        LoadPlatformProgramBlob(platforms, offsets, compressedLengths, decompressedLengths, compressedBlob);
}

template <class TransferFunction>
void Shader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, PPtrRemapper>)
    {
        // The parsed form holds no references.
        TransferRecordArray(transfer, m_Dependencies, "m_Dependencies");
        return;
    }
    else
    {
        // Build frees the parsed form, so a transfer after it needs a new object to work on.
        if (m_ParsedForm == nullptr)
            m_ParsedForm = std::make_unique<SerializedShader>();
        transfer.Transfer(*m_ParsedForm, "m_ParsedForm");
        TransferProgramBlobTable(transfer);
        TransferRecordArray(transfer, m_Dependencies, "m_Dependencies");
        if constexpr (std::is_same_v<TransferFunction, StreamWriter>)
        {
            bool baked = true; // a written shader is always a baked one
            transfer.Transfer(baked, "m_ShaderIsBaked");
        }
        else
        {
            transfer.Transfer(m_ShaderIsBaked, "m_ShaderIsBaked");
        }
        transfer.Align();
    }
}

TAVIX_IMPLEMENT_TRANSFER(Shader)
