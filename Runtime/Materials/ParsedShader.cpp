/*
 * Decides which of a shader's sub-shaders are used on this device. ResolveFallback appends the
 * fallback's sub-shaders, and ResolveDependencies drops the unsupported ones and collects the
 * properties that the pass states depend on. UpdateSubShaderSelection then evaluates the rest and
 * stores the active sub-shader, and one for each render path, as indices into m_SubShaders. The
 * getters read those indices, so a change to the list calls for a new selection. Passes are
 * reference counted and can be shared between sub-shaders, while a sub-shader belongs to one
 * ParsedShader.
 */
#include "Runtime/Materials/ParsedShader.h"

#include <climits>
#include <cstring>

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/StringCompare.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/SerializedShader.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderRuntimeBuild.h"

namespace ShadeForm
{
namespace
{
int32_t s_GlobalMaximumLOD = INT32_MAX;

// Bit n stands for render path n: 13 is 1 + 4 + 8, and 5 is 1 + 4.
constexpr int32_t kPerLightPathMask = 13; // render paths 0, 2 and 3
constexpr int32_t kAlwaysPathMask = 5;    // paths 0 and 2 for a sub-shader of ALWAYS passes only

// Compares the value's name without regard to case, so "ShadowCaster" and "SHADOWCASTER" both
// count.
bool IsShadowCasterPass(const Pass& pass)
{
    auto tag = pass.m_Tags.find(kShaderTagLightMode);
    return tag != pass.m_Tags.end() &&
           CompareIgnoringCase(ShaderTagRegistry::GetTagName(tag->second).c_str(), "SHADOWCASTER") == 0;
}

// Case matters here, unlike in IsShadowCasterPass: "True" does not match "true". An absent tag
// gives false.
bool TagValueIs(const ShaderTagMap& tags, int32_t tag, const char* value)
{
    auto found = tags.find(tag);
    return found != tags.end() && ShaderTagRegistry::GetTagName(found->second) == value;
}

void WarnUnsupported(const char* format, const char* first, const char* second)
{
    ConsolePrintf("WARNING: Shader ");
    ConsolePrintf(format, first, second);
}

bool ProgramUsesShadowKeywords(const Pass& pass)
{
    for (const Program* program : pass.m_State.programs)
    {
        // A stage the pass does not use holds a null program.
        if (program != nullptr && program->UsesShadowKeywords())
            return true;
    }
    return false;
}
} // namespace

int32_t GetGlobalMaximumShaderLOD()
{
    return s_GlobalMaximumLOD;
}

// Only stores the limit. A shader whose own m_MaximumLOD is -1 picks it up the next time
// UpdateSubShaderSelection runs.
void SetGlobalMaximumShaderLOD(int32_t lod)
{
    s_GlobalMaximumLOD = lod;
}

// --- SubShader ---------------------------------------------------------------------------------

SubShader::SubShader(const SubShader& source)
    : m_Passes(MemoryLabel::DynamicArray), m_PassCount(source.m_PassCount), m_Tags(source.m_Tags), m_LOD(source.m_LOD),
      m_CastsShadows(source.m_CastsShadows), m_ShadowCasterPassIndex(source.m_ShadowCasterPassIndex)
{
    // The copy shares the passes: each gains a reference, which the copy's destructor gives back.
    // The render path mask and the queue are not copied, since Evaluate works them out.
    m_Passes.reserve(source.m_Passes.size());
    for (Pass* pass : source.m_Passes)
    {
        pass->Retain();
        m_Passes.push_back(pass);
    }
}

SubShader::~SubShader()
{
    for (Pass* pass : m_Passes)
        pass->Release();
}

// Takes over a reference the caller holds and adds none, so a pass that also stays elsewhere must
// be retained first, as AppendPassesNamed does.
void SubShader::AppendPass(Pass* pass)
{
    m_Passes.push_back(pass);
    m_PassCount = static_cast<int32_t>(m_Passes.size());
}

// The index must be in range. The release can free the pass, so the caller must not touch it
// afterwards. Later passes move down by one, and m_ShadowCasterPassIndex is not adjusted here.
void SubShader::RemovePassAt(int index)
{
    m_Passes[static_cast<size_t>(index)]->Release();
    m_Passes.erase(static_cast<size_t>(index), static_cast<size_t>(index) + 1);
    m_PassCount = static_cast<int32_t>(m_Passes.size());
}

void SubShader::AppendPassesNamed(const SubShader& source, const core::string& name, SubShader& destination)
{
    for (Pass* pass : source.m_Passes)
    {
        // Every pass with exactly this name is shared, not just the first, and source order is
        // kept.
        if (pass->m_Name == name)
        {
            pass->Retain();
            destination.AppendPass(pass);
        }
    }
}

int SubShader::FindFirstShadowCasterPass() const
{
    for (size_t i = 0; i < m_Passes.size(); ++i)
    {
        if (IsShadowCasterPass(*m_Passes[i]))
            return static_cast<int>(i);
    }
    return -1;
}

void SubShader::Evaluate(const char* shaderName, int instanceID)
{
    m_RenderPathMask = 0;
    m_ForwardAddSupportsShadows = false;
    m_UsesPerLightPaths = false;
    bool hasAlways = false;
    for (Pass* pass : m_Passes)
    {
        const ShaderPassLightMode mode = ParseLightMode(pass->m_Tags);
        // This is written to a pass that other sub-shaders may share. It depends on the pass's own
        // tags alone, so they all write the same value.
        pass->m_LightModeFlags = static_cast<int32_t>(mode.flags);
        // Only light modes whose bit is set in the mask belong to a render path, so the path is
        // asked for after this test.
        if ((kRenderPathLightModeMask >> mode.lightMode & 1u) != 0)
        {
            m_RenderPathMask |= 1 << GetLightModeRenderPath(mode.lightMode);
            m_UsesPerLightPaths = m_UsesPerLightPaths || (m_RenderPathMask & kPerLightPathMask) != 0;
        }
        if (mode.lightMode == kShaderLightModeAlways)
            hasAlways = true;
        if (mode.lightMode == kShaderLightModeForwardBase && (mode.flags & kShaderPassOnlyDirectional) != 0)
            m_OnlyDirectionalBasePass = true;
        if (mode.lightMode == kShaderLightModeForwardAdd)
        {
            m_HasForwardAddPass = true;
            // Either sign is enough: a program with shadow keywords, or the tag's mere presence,
            // whatever its value.
            if (ProgramUsesShadowKeywords(*pass) || pass->m_Tags.count(kShaderTagShadowSupport) != 0)
                m_ForwardAddSupportsShadows = true;
        }
    }
    // ALWAYS passes count only when no other pass gave a path. One pass with a path of its own is
    // enough to leave the mask at that path.
    if (m_RenderPathMask == 0 && hasAlways)
        m_RenderPathMask = kAlwaysPathMask;
    m_ShadowCasterPassIndex = FindFirstShadowCasterPass();
    auto noShadows = m_Tags.find(kShaderTagForceNoShadowCasting);
    if (noShadows != m_Tags.end() && noShadows->second == kShaderTagTrue)
        m_CastsShadows = false;
    // -1 means no queue of its own, also when the tag's text cannot be parsed. GetSubShaderQueue
    // then answers with the shader's queue.
    m_Queue = -1;
    auto queue = m_Tags.find(kShaderTagQueue);
    if (queue != m_Tags.end())
    {
        int32_t parsed = -1;
        if (ParseQueueStringForShader(ShaderTagRegistry::GetTagName(queue->second), shaderName, instanceID, parsed))
            m_Queue = parsed;
    }
}

// --- Support checks ----------------------------------------------------------------------------

// Blend features the device lacks make the state unsupported (render target 0, or all 8 when
// separate render-target blend is set).
bool ShaderStateIsSupported(const ShaderState& state)
{
    if (state.broken)
        return false;
    // Without a blend state there is nothing to compare with the device's abilities.
    if (state.deviceStates.empty() || state.deviceStates[0].blend == nullptr)
        return true;
    const GfxBlendState& blend = state.deviceStates[0].blend->sourceState;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool separateTargets = (blend.flags & GfxBlendState::kSeparateMRTBlend) != 0;
    if (separateTargets && !caps.hasSeparateRenderTargetBlend)
        return false;
    const int targets = separateTargets ? kMaxRenderTargets : 1;
    for (int i = 0; i < targets; ++i)
    {
        const RenderTargetBlendState& rt = blend.renderTargets[i];
        // A device that blends color and alpha together can only take a target whose alpha factors
        // and operation equal the color ones.
        if (!caps.hasSeparateAlphaBlend &&
            (rt.srcBlend != rt.srcBlendAlpha || rt.dstBlend != rt.dstBlendAlpha || rt.blendOp != rt.blendOpAlpha))
            return false;
        // Operations 1 to 4 may differ between color and alpha, so both are tested against the
        // subtract and min/max abilities.
        for (int op : {int(rt.blendOp), int(rt.blendOpAlpha)})
        {
            if ((op == 1 || op == 2) && !caps.hasBlendSubtract)
                return false;
            if ((op == 3 || op == 4) && !caps.hasBlendMinMax)
                return false;
        }
        if (rt.blendOp >= 5 && rt.blendOp <= 20 && !caps.hasBlendLogicOps)
            return false;
        // Operations 21 to 35 must be the same for color and alpha. Color 21 with alpha 0 fails
        // here even on a device that has them.
        if (rt.blendOp >= 21 && rt.blendOp <= 35 && (!caps.hasBlendAdvanced || rt.blendOpAlpha != rt.blendOp))
            return false;
        // Catches the reverse, such as color 0 with alpha 21. Equal values have already passed the
        // ability test above.
        if (rt.blendOpAlpha >= 21 && rt.blendOpAlpha <= 35 && rt.blendOp != rt.blendOpAlpha)
            return false;
    }
    return true;
}

bool PassIsSupported(const Pass& pass, const char* shaderName)
{
    // A pass of this kind is not drawable itself, so one still in the list is treated like an
    // unsupported pass.
    if (pass.m_Kind == kPassUse)
        return false;
    if (pass.m_Kind == kPassGrab)
        return GetGraphicsCaps().npotRenderTextures > 0;
    // Other kinds need both a vertex and a fragment program before their state is worth checking.
    if (pass.m_State.programs[kShaderStageVertex] == nullptr)
    {
        WarnUnsupported("Unsupported: '%s' - Pass '%s' has no vertex shader\n", shaderName, pass.m_Name.c_str());
        return false;
    }
    if (pass.m_State.programs[kShaderStageFragment] == nullptr)
    {
        WarnUnsupported("Unsupported: '%s' - Pass '%s' has no fragment shader\n", shaderName, pass.m_Name.c_str());
        return false;
    }
    return ShaderStateIsSupported(pass.m_State);
}

// 1. Unsupported passes go; a vertex-lit or untagged one takes the whole sub-shader silently.
// 2. The remaining passes of a removed pass's render path or light mode go with it.
// 3. The shadow-caster index is found again.
// 4. Supported when passes remain.
bool SubShaderIsSupported(SubShader& subShader, const char* shaderName)
{
    // Bit n stands for light mode n here and for render path n below, so both numbers must stay
    // under 32.
    uint32_t removedModes = 0;
    uint32_t removedPaths = 0;
    bool removedAny = false;
    for (int i = 0; i < subShader.GetPassCount();)
    {
        Pass& pass = *subShader.GetPass(i);
        const ShaderPassLightMode mode = ParseLightMode(pass.m_Tags);
        if (PassIsSupported(pass, shaderName))
        {
            ++i;
            continue;
        }
        auto tag = pass.m_Tags.find(kShaderTagLightMode);
        // Returning midway can leave the pass list partly trimmed. That does no harm in
        // RemoveUnsupportedSubShaders, which discards the whole sub-shader.
        if (tag == pass.m_Tags.end() || tag->second == kShaderTagVertex || tag->second == kShaderTagVertexLM ||
            tag->second == kShaderTagVertexLMRGBM)
            return false;
        removedModes |= 1u << mode.lightMode;
        if ((kRenderPathLightModeMask >> mode.lightMode & 1u) != 0)
            removedPaths |= 1u << GetLightModeRenderPath(mode.lightMode);
        // i stays put, because the next pass has moved into this position.
        subShader.RemovePassAt(i);
        removedAny = true;
    }
    if (removedAny)
    {
        // A second walk is needed because a pass kept earlier may share a path with one removed
        // later. If bit 2 of removedPaths is set, every remaining pass on path 2 goes, even a
        // supported one.
        for (int i = 0; i < subShader.GetPassCount();)
        {
            const ShaderPassLightMode mode = ParseLightMode(subShader.GetPass(i)->m_Tags);
            const int path = GetLightModeRenderPath(mode.lightMode);
            // The mask test comes first, so path is used only for light modes that have one.
            const bool pathRemoved = (kRenderPathLightModeMask >> mode.lightMode & 1u) != 0 && (removedPaths >> path & 1u) != 0;
            if (pathRemoved || (removedModes >> mode.lightMode & 1u) != 0)
                subShader.RemovePassAt(i);
            else
                ++i;
        }
        // Removals shift positions, so an index found earlier may now name another pass or none.
        if (subShader.m_ShadowCasterPassIndex >= 0)
            subShader.m_ShadowCasterPassIndex = subShader.FindFirstShadowCasterPass();
    }
    if (subShader.GetPassCount() > 0)
        return true;
    ConsolePrintf("WARNING: Shader ");
    ConsolePrintf("Unsupported: '%s' - All passes removed\n", shaderName);
    return false;
}

// --- ParsedShader ------------------------------------------------------------------------------

ParsedShader::ParsedShader() = default;

ParsedShader::~ParsedShader()
{
    // The default sheet is released, as others may hold it, but the sub-shaders are deleted
    // outright. That includes those set aside in m_RemovedSubShaders.
    if (m_DefaultProperties != nullptr)
        m_DefaultProperties->Release();
    for (SubShader* sub : m_SubShaders)
        TAVIX_DELETE(sub, MemoryLabel::Shader);
    DeleteRemovedSubShaders();
}

void ParsedShader::DeleteRemovedSubShaders()
{
    for (SubShader* sub : m_RemovedSubShaders)
        TAVIX_DELETE(sub, MemoryLabel::Shader);
    // Emptying the list keeps the destructor, which calls this again, from deleting them twice.
    m_RemovedSubShaders.clear();
}

void ParsedShader::ResolveFallback(const SerializedShader& stored, Shader*, std::vector<int32_t>& dependencies, bool baked)
{
    if (m_FallbackName.empty())
        return;
    Shader* fallback = FindDependencyShader(m_FallbackName, dependencies, baked);
    if (fallback == nullptr)
    {
        ConsolePrintf("Shader '%s': fallback shader '%s' not found\n", stored.m_Name.c_str(), m_FallbackName.c_str());
        return;
    }
    const ParsedShader* form = fallback->GetRuntimeForm();
    // A shader that names itself as fallback ends up here. Going on would append to the very
    // vector the loop below walks.
    if (form == nullptr || form == this)
    {
        ConsolePrintf("Shader '%s': failed to set fallback shader '%s'\n", stored.m_Name.c_str(), m_FallbackName.c_str());
        return;
    }
    // Copies are needed because each form deletes its own sub-shaders. They go to the end, so in
    // the first-match searches the shader's own come first: with two of its own, the fallback's
    // start at index 2.
    for (const SubShader* sub : form->m_SubShaders)
        m_SubShaders.push_back(TAVIX_NEW(SubShader, MemoryLabel::Shader, *sub));
}

void ParsedShader::ResolveDependencies(const SerializedShader& stored, std::vector<int32_t>& dependencies, bool baked)
{
    for (const SerializedShaderDependency& dependency : stored.m_Dependencies)
    {
        // A dependency that is not found is only reported, and the remaining steps still run.
        if (FindDependencyShader(dependency.to, dependencies, baked) == nullptr)
            ConsolePrintf("Shader '%s': dependency '%s' shader '%s' not found\n", stored.m_Name.c_str(),
                          dependency.from.c_str(), dependency.to.c_str());
    }
    // Unsupported sub-shaders go before the properties are collected, so their states add nothing
    // to m_StatePropertyIDs. Stored indices may no longer fit after this, so
    // UpdateSubShaderSelection has to follow.
    RemoveUnsupportedSubShaders();
    DeleteRemovedSubShaders();
    if (m_DefaultProperties == nullptr)
        return;
    for (SubShader* sub : m_SubShaders)
    {
        for (Pass* pass : sub->m_Passes)
            pass->m_State.CollectStateProperties(*m_DefaultProperties, m_StatePropertyIDs);
    }
}

void ParsedShader::RemoveUnsupportedSubShaders()
{
    // Walking backwards means an erase only moves entries that were already tested. Three entries
    // are visited as 2, 1, 0, and an empty list ends at once.
    for (size_t i = m_SubShaders.size(); i-- > 0;)
    {
        if (!SubShaderIsSupported(*m_SubShaders[i], m_Name.c_str()))
        {
            // Set aside, not deleted, so the memory stays valid until DeleteRemovedSubShaders is
            // called.
            m_RemovedSubShaders.push_back(m_SubShaders[i]);
            m_SubShaders.erase(m_SubShaders.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
}

// 1. Each sub-shader's flags.  2. maxLOD.  3. The first eligible sub-shader is active.
// 4. Per render path the first eligible sub-shader serving it; paths 2-5 give way to an earlier
//    sub-shader of a lower path.  5-7. Queue, projector and batching from the active sub-shader.
void ParsedShader::UpdateSubShaderSelection(const Shader* shader)
{
    const char* shaderName = shader != nullptr ? shader->GetName() : nullptr;
    const int instanceID = shader != nullptr ? shader->GetInstanceID() : 0;
    m_UsesPerLightPaths = false;
    for (SubShader* sub : m_SubShaders)
    {
        sub->Evaluate(shaderName, instanceID);
        m_UsesPerLightPaths = m_UsesPerLightPaths || sub->m_UsesPerLightPaths;
    }
    // A limit of -1 on the shader means it follows the global one.
    const int32_t maxLOD = m_MaximumLOD == -1 ? s_GlobalMaximumLOD : m_MaximumLOD;
    auto eligible = [maxLOD](const SubShader& sub) { return sub.GetPassCount() >= 1 && sub.m_LOD <= maxLOD; };
    // The first match wins, so list order is preference. LODs 600, 300 and 150 with a limit of 300
    // give index 1. When none is eligible, index 0 stays active despite its LOD.
    m_ActiveSubShader = 0;
    for (size_t i = 0; i < m_SubShaders.size(); ++i)
    {
        if (eligible(*m_SubShaders[i]))
        {
            m_ActiveSubShader = static_cast<int32_t>(i);
            break;
        }
    }
    for (int path = 0; path < kRenderPathCount; ++path)
    {
        // -1 marks a path that no eligible sub-shader serves, and GetPathSubShader returns null
        // for it.
        m_PathSubShaders[path] = -1;
        for (size_t i = 0; i < m_SubShaders.size(); ++i)
        {
            if (eligible(*m_SubShaders[i]) && (m_SubShaders[i]->m_RenderPathMask >> path & 1) != 0)
            {
                m_PathSubShaders[path] = static_cast<int32_t>(i);
                break;
            }
        }
    }
    // If path 0 uses sub-shader 0 and path 3 uses sub-shader 1, path 3 is cleared, since the
    // earlier sub-shader is preferred. If both use sub-shader 0, the strict comparison keeps both.
    // Path 1 is never cleared, as the loop starts at 2.
    for (int path = 2; path < kRenderPathCount; ++path)
    {
        for (int lower = 0; lower < path && m_PathSubShaders[path] != -1; ++lower)
        {
            if (m_PathSubShaders[lower] != -1 && m_PathSubShaders[lower] < m_PathSubShaders[path])
                m_PathSubShaders[path] = -1;
        }
    }

    // Defaults are set before the null test, so a shader without sub-shaders does not keep values
    // from an earlier selection.
    m_Queue = kGeometryRenderQueue;
    m_IgnoreProjector = false;
    m_BatchingMode = kBatchingAllowed;
    const SubShader* active = GetActiveSubShader();
    if (active == nullptr)
        return;
    auto queue = active->m_Tags.find(kShaderTagQueue);
    if (queue != active->m_Tags.end())
    {
        int32_t parsed = kGeometryRenderQueue;
        // Text that cannot be parsed leaves the geometry queue in place. This value is never the
        // sub-shader's -1 marker for a queue that is not set.
        if (ParseQueueStringForShader(ShaderTagRegistry::GetTagName(queue->second), shaderName, instanceID, parsed))
            m_Queue = parsed;
    }
    m_IgnoreProjector = TagValueIs(active->m_Tags, kShaderTagIgnoreProjector, "true");
    const int32_t batchingTag = ShaderTagRegistry::GetOrAddTag("DisableBatching");
    if (TagValueIs(active->m_Tags, batchingTag, "true"))
        m_BatchingMode = kBatchingDisabled;
    else if (TagValueIs(active->m_Tags, batchingTag, "LodFading"))
        m_BatchingMode = kBatchingDisabledLodFading;
}

SubShader* ParsedShader::GetActiveSubShader() const
{
    // Index 0 is stored even for an empty list, so the upper bound is what makes this null then.
    if (m_ActiveSubShader < 0 || m_ActiveSubShader >= GetSubShaderCount())
        return nullptr;
    return m_SubShaders[static_cast<size_t>(m_ActiveSubShader)];
}

SubShader* ParsedShader::GetPathSubShader(int renderPath) const
{
    if (renderPath < 0 || renderPath >= kRenderPathCount)
        return nullptr;
    const int32_t index = m_PathSubShaders[renderPath];
    return index >= 0 && index < GetSubShaderCount() ? m_SubShaders[static_cast<size_t>(index)] : nullptr;
}

// With activeOnly just the active sub-shader is asked. Otherwise the first one in list order that
// has the tag answers, whether or not it is eligible. -1 means not found.
int32_t ParsedShader::GetTag(int32_t tag, bool activeOnly) const
{
    if (activeOnly)
    {
        const SubShader* active = GetActiveSubShader();
        if (active == nullptr)
            return -1;
        auto found = active->m_Tags.find(tag);
        return found != active->m_Tags.end() ? found->second : -1;
    }
    for (const SubShader* sub : m_SubShaders)
    {
        auto found = sub->m_Tags.find(tag);
        if (found != sub->m_Tags.end())
            return found->second;
    }
    return -1;
}

int32_t ParsedShader::GetSubShaderQueue(int index) const
{
    // A bad index and a sub-shader without its own queue are treated alike: both get the shader's
    // queue.
    if (index < 0 || index >= GetSubShaderCount() || m_SubShaders[static_cast<size_t>(index)]->m_Queue == -1)
        return m_Queue;
    return m_SubShaders[static_cast<size_t>(index)]->m_Queue;
}

void ParsedShader::PrepareDeviceStatesForKey(int32_t key, const ShaderPropertySheet& material, const ShaderPropertySheet& global)
{
    if (!IsGfxDevicePresent())
        return;
    // All sub-shaders are prepared, not just the active one, because a render path can use
    // another.
    for (SubShader* sub : m_SubShaders)
    {
        for (Pass* pass : sub->m_Passes)
            pass->m_State.PrepareDeviceStates(GetGfxDevice(), key, material, global);
    }
}

ShaderPropertySheet* ParsedShader::CreatePropertySheet(MemoryLabel label) const
{
    // The caller owns the new sheet. The object itself is allocated under the Shader label, and
    // the given label is passed to its constructor. Without default properties it is returned as
    // constructed.
    ShaderPropertySheet* sheet = TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, label);
    if (m_DefaultProperties != nullptr)
        sheet->CopyFrom(*m_DefaultProperties);
    return sheet;
}

// --- Shader errors -----------------------------------------------------------------------------

bool ShaderError::operator<(const ShaderError& other) const
{
    // Errors sort before warnings. Source, platform, line and message then decide in turn, so two
    // entries rank as equal only when all five fields match.
    if (warning != other.warning)
        return !warning;
    if (const int bySource = source.compare(other.source); bySource != 0)
        return bySource < 0;
    if (platform != other.platform)
        return platform < other.platform;
    if (line != other.line)
        return line < other.line;
    return message.compare(other.message) < 0;
}

void AddShaderError(ShaderErrors& errors, const core::string& message, int platform, bool warning)
{
    // Source and line keep their defaults, so entries added here are ordered among themselves by
    // warning, platform and message.
    ShaderError error;
    error.message = message;
    error.platform = platform;
    error.warning = warning;
    errors.insert(error);
}
} // namespace ShadeForm
