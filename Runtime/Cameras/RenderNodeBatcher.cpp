/*
 * Collects render nodes that can be drawn with one applied pass and hands them to the nodes' draw
 * callbacks as runs. ApplyPass opens a run, Add queues nodes or draws them at once, and Flush
 * draws the queue; a new pass, a changed callback or flag set, and the destructor all flush. The
 * state writers at the end turn per-node lighting data into built-in shader values and skip values
 * already in place. They flush before changing a value, because queued nodes still have to be
 * drawn with the old one. Written values reach the device at once and are also gathered in a
 * property sheet, which the next Add or DrawSingle applies.
 */
#include "Runtime/Cameras/RenderNodeBatcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Cameras/BaseRenderer.h"
#include "Runtime/Cameras/NodeLightingWriters.h"
#include "Runtime/GI/ProbeProxyVolumeManager.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ParsedShader.h"
#include "Runtime/Materials/ShadeFormPass.h"
#include "Runtime/Materials/ShadeFormProgram.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderPassContext.h"

namespace
{
constexpr size_t kPendingInitialCapacity = 128;
constexpr float kNegativeFadeTolerance = 1e-6f;
constexpr float kFadeSteps = 16.0f;
// Caps the step so that a fade of exactly 1 stays in the last of the 16 steps: 16 * 1.0 would
// otherwise give 16.
constexpr int kLastFadeStep = 15;
constexpr uint16_t kNoLightmap = 0xFFFE; // 0xFFFE and 0xFFFF both mean none
constexpr int kTextureDimensionCube = 4;
constexpr int kTextureDimension3D = 3;
// A proxy box no larger than this reads the whole texture at one scale.
constexpr float kLeastProxyExtentSquared = 1e-10f;

// Shared by all batchers and null when nobody observes, so each use tests it. The pointer is not
// owned: the observer must live until another one, or null, is set.
RenderNodeDrawObserver* s_DrawObserver = nullptr;

int BuiltinVectorIndex(const char* name)
{
    // Starts at -1, an index the Write functions ignore.
    int index = -1;
    FindBuiltinVector(name, &index);
    return index;
}

int BuiltinMatrixIndex(const char* name)
{
    int index = -1;
    FindBuiltinMatrix(name, &index);
    return index;
}

int BuiltinTextureIndex(const char* name)
{
    int index = -1;
    FindBuiltinTexture(name, &index);
    return index;
}

// Resolves the built-in names to indices, so that the writers, which run per node, do no string
// lookups.
struct BuiltinIndices
{
    int lodFade = BuiltinVectorIndex("tavix_LODFade");
    int lightmapST = BuiltinVectorIndex("tavix_LightmapST");
    int dynamicLightmapST = BuiltinVectorIndex("tavix_DynamicLightmapST");
    // First index is the probe, second the vector. The order of HDR, box minimum, box maximum and
    // position must match the four slots per probe that ComputeVectors fills.
    int specCube[2][4] = {{BuiltinVectorIndex("tavix_SpecCube0_HDR"), BuiltinVectorIndex("tavix_SpecCube0_BoxMin"),
                           BuiltinVectorIndex("tavix_SpecCube0_BoxMax"), BuiltinVectorIndex("tavix_SpecCube0_ProbePosition")},
                          {BuiltinVectorIndex("tavix_SpecCube1_HDR"), BuiltinVectorIndex("tavix_SpecCube1_BoxMin"),
                           BuiltinVectorIndex("tavix_SpecCube1_BoxMax"), BuiltinVectorIndex("tavix_SpecCube1_ProbePosition")}};
    int specCubeTexture[2] = {BuiltinTextureIndex("tavix_SpecCube0"), BuiltinTextureIndex("tavix_SpecCube1")};
    int shFirst = BuiltinVectorIndex("tavix_SHAr"); // the seven SH vectors are consecutive
    int probeVolumeMin = BuiltinVectorIndex("tavix_ProbeVolumeMin");
    int probeVolumeSizeInv = BuiltinVectorIndex("tavix_ProbeVolumeSizeInv");
    int probeVolumeParams = BuiltinVectorIndex("tavix_ProbeVolumeParams");
    int probeVolumeWorldToObject = BuiltinMatrixIndex("tavix_ProbeVolumeWorldToObject");
    int probeVolumeSH = BuiltinTextureIndex("tavix_ProbeVolumeSH");
};

const BuiltinIndices& Builtins()
{
    // Built on the first call and kept; the language makes this initialisation safe when several
    // threads arrive together.
    static const BuiltinIndices indices;
    return indices;
}

// Splits fades into three classes: negative, none and positive. SetPassLODFadeKeyword picks a
// different keyword for each sign and none for zero.
int FadeSign(float fade)
{
    return fade < 0.0f ? -1 : fade > 0.0f ? 1 : 0;
}

int FadeStep(float fade)
{
    // A fade of 0.5 gives step 8, -0.25 gives 4, and 0.97 gives floor(15.52) = 15.
    return std::min(static_cast<int>(std::floor(kFadeSteps * std::fabs(fade))), kLastFadeStep);
}

// Same sign class, and the same value within the class's resolution.
bool SameLODFade(float a, float b)
{
    if (FadeSign(a) != FadeSign(b))
        return false;
    // Negative fades are compared by value and need near equality. Positive ones only need the
    // same step: 0.50 and 0.55 both fall in step 8 and count as the same.
    if (a < 0.0f)
        return std::fabs(a - b) <= kNegativeFadeTolerance;
    return FadeStep(a) == FadeStep(b);
}
} // namespace

// --- DevicePropertyWriter ---

DevicePropertyWriter::DevicePropertyWriter(GfxDevice& device) : m_Device(&device), m_Sheet(MemoryLabel::TempAlloc) {}

// Does not flush, so a caller with nodes queued must call Flush first, or they would be drawn with
// the new value. An index outside the table, such as -1 for an absent name, is ignored.
void DevicePropertyWriter::WriteBuiltinVector(int builtinIndex, const Vector4f& value)
{
    if (builtinIndex < 0 || builtinIndex >= kBuiltinVectorCount)
        return;
    m_Device->SetBuiltinVector(builtinIndex, value);
    // The sheet stores built-ins under a name made of the type tag and the index, so vector 3 and
    // matrix 3 do not collide.
    m_Sheet.SetVector(FastPropertyName(static_cast<int32_t>(FastPropertyName::kTagVector | static_cast<uint32_t>(builtinIndex))),
                      value, 0);
}

void DevicePropertyWriter::WriteBuiltinMatrix(int builtinIndex, const Matrix4x4f& value)
{
    if (builtinIndex < 0 || builtinIndex >= kBuiltinMatrixCount)
        return;
    m_Device->SetBuiltinMatrix(builtinIndex, value);
    m_Sheet.SetMatrix(FastPropertyName(static_cast<int32_t>(FastPropertyName::kTagMatrix | static_cast<uint32_t>(builtinIndex))),
                      value, 0);
}

void DevicePropertyWriter::WriteBuiltinTexture(int builtinIndex, TextureID texture, int dimension)
{
    if (builtinIndex < 0 || builtinIndex >= kBuiltinTextureCount)
        return;
    m_Device->SetBuiltinTexture(builtinIndex, texture, dimension);
    m_Sheet.SetTextureID(FastPropertyName(static_cast<int32_t>(FastPropertyName::kTagTexture | static_cast<uint32_t>(builtinIndex))),
                         texture, dimension, 0);
}

void DevicePropertyWriter::FlushProperties()
{
    if (!HasProperties())
        return;
    m_Sheet.FlushPendingProperties();
    m_Device->ApplyShaderProperties(m_Sheet);
    // Clearing leaves only later writes for the next flush; otherwise old values would be applied
    // again with each one.
    m_Sheet.Clear(true);
}

// --- RenderNodeBatcher ---

void SetRenderNodeDrawObserver(RenderNodeDrawObserver* observer)
{
    s_DrawObserver = observer;
}

// Keeps a pointer to the pass context, which must outlive the batcher because the destructor still
// uses it. Instancing needs both the caller's wish and device support.
RenderNodeBatcher::RenderNodeBatcher(GfxDevice& device, ShaderPassContext& passContext, const RenderNodeDrawContext& nodes,
                                     bool dynamicBatching, bool wantInstancing)
    : DevicePropertyWriter(device)
    , m_PassContext(&passContext)
    , m_Nodes(nodes)
    , m_Pending(MemoryLabel::TempAlloc)
    , m_DynamicBatching(dynamicBatching)
    , m_InstancingAvailable(wantInstancing && IsInstancingSupported())
{
    m_Pending.reserve(kPendingInitialCapacity);
}

RenderNodeBatcher::~RenderNodeBatcher()
{
    // Nodes still queued would be lost without this. They are drawn before the instancing keyword
    // goes off, so that the next user of the pass context does not inherit it.
    Flush();
    m_PassContext->keywords.Disable(kKeywordInstancingOn);
}

// Returns null when the pass could not be applied, and Add and DrawNodes then do nothing until
// another pass succeeds. The result is kept and read again at each draw, so it must stay valid for
// the whole run.
const int32_t* RenderNodeBatcher::ApplyPass(SharedMaterialData* data, Shader* shader, ShadeForm::Pass* pass, int passIndex,
                                            uint32_t nodeBatchFlags, bool multiPass)
{
    // Queued nodes belong to the previous pass and must be drawn before the device state changes.
    Flush();
    const bool available = m_InstancingAvailable && pass != nullptr && pass->m_HasInstancingVariant;
    // The pass may support instancing while this run's nodes do not; both have to agree.
    const bool instanced = available && (nodeBatchFlags & kRenderNodeCanInstance) != 0;
    // The keyword has to be settled before the pass is applied, since the context carrying it is
    // handed to that call.
    if (instanced)
        m_PassContext->keywords.Enable(kKeywordInstancingOn);
    else
        m_PassContext->keywords.Disable(kKeywordInstancingOn);

    ShadeForm::SubProgram* stages[kShaderStageCount] = {};
    m_PassResult = SharedMaterialData::ApplyPass(data, *m_PassContext, shader, pass, passIndex, m_GrabTextures, stages);
    if (s_DrawObserver != nullptr && m_PassResult != nullptr)
        s_DrawObserver->PassApplied(data, shader, pass, passIndex, *m_PassContext);
    const ShadeForm::ParsedShader* form = shader != nullptr ? shader->GetRuntimeForm() : nullptr;
    // Without a parsed shader, batching counts as allowed. The mask keeps the mode within the two
    // bits Add reads back from m_PassFlags.
    const int batchingMode = form != nullptr ? form->m_BatchingMode & 3 : ShadeForm::kBatchingAllowed;
    m_PassFlags = static_cast<uint8_t>((m_PassResult != nullptr ? kPassFlagBatchable : 0) | (multiPass ? kPassFlagMultiPass : 0) |
                                       (batchingMode << kPassFlagDisableBatchingShift));

    m_State = BatchState{};
    if (!instanced || m_PassResult == nullptr)
    {
        ShaderPassParamSummary::Reset(m_Summary);
        // Forgetting the stages makes the next instanced pass rebuild the summary that was just
        // reset.
        std::fill(std::begin(m_Stages), std::end(m_Stages), nullptr);
    }
    else
    {
        // The summary depends on the shader programs, so it is rebuilt only when a stage's program
        // differs from last time or no valid summary exists.
        if (!std::equal(std::begin(m_Stages), std::end(m_Stages), std::begin(stages)) || m_Summary.maxInstances == 0)
        {
            const GpuProgramParamLayout* layouts[kShaderStageCount] = {};
            for (int s = 0; s < kShaderStageCount; ++s)
                layouts[s] = stages[s] != nullptr ? &stages[s]->GetParams() : nullptr;
            ShaderPassParamSummary::Build(m_Summary, layouts);
            std::copy(std::begin(stages), std::end(stages), std::begin(m_Stages));
        }
        // Set even when the summary is reused, because two materials can share programs and still
        // have different property sheets.
        m_Summary.materialSheet = data != nullptr ? &data->properties : nullptr;
    }
    // Set for a non-instanced run too, as long as the pass could be instanced; kBatchNodeFlagValue
    // below then records which kind of run this is.
    if (available)
        m_State.flags |= kBatchCompareNodeFlag;
    if (IsInstancedRun())
    {
        m_State.flags |= kBatchNodeFlagValue;
        m_State.summary = &m_Summary;
    }
    return m_PassResult;
}

bool RenderNodeBatcher::CanJoinBatch(const RendererSnapshot& node, uint32_t batchFlags)
{
    // The state compared against comes from two places: ApplyPass sets the flags and the summary,
    // and the run's first node adds its property hash and layout.
    return BatchRenderer::CanContinueBatch(m_State, node, batchFlags);
}

void RenderNodeBatcher::Add(const RenderNodeEntry& entry)
{
    if (m_PassResult == nullptr || entry.nodeIndex >= static_cast<uint32_t>(m_Nodes.nodeCount))
        return;
    // Applies built-ins written since the last node, so they are in force before this node is
    // drawn or queued.
    FlushProperties();
    const RendererSnapshot& node = m_Nodes.nodes[entry.nodeIndex];
    // DrawNodes takes the batch callback from the first entry alone, so a run may only hold nodes
    // with identical callbacks and flags.
    if (node.singleDrawCallback != m_KeySingle || node.batchDrawCallback != m_KeyBatch || node.batchFlags != m_KeyBatchFlags)
    {
        Flush();
        m_KeySingle = node.singleDrawCallback;
        m_KeyBatch = node.batchDrawCallback;
        m_KeyBatchFlags = node.batchFlags;
    }
    if (!IsInstancedRun())
    {
        const int batching = (m_PassFlags >> kPassFlagDisableBatchingShift) & 3;
        // Outside instancing a node is drawn alone if it cannot share a run, if the shader forbids
        // batching, or if the shader forbids it during LOD fading and the node has a non-zero
        // fade.
        if ((m_PassFlags & kPassFlagBatchable) == 0 || (node.batchFlags & kRenderNodeCanShareRun) == 0 ||
            batching == ShadeForm::kBatchingDisabled || (batching == ShadeForm::kBatchingDisabledLodFading && node.lodFade != 0.0f))
        {
            // Draws the earlier nodes first, so that drawing this one at once does not change the
            // order.
            Flush();
            m_State.customPropertiesHash = node.customPropertiesHash;
            DrawNodes(&entry, 1);
            return;
        }
    }
    // The first node of a run defines what the following ones are compared with.
    if (m_Pending.empty())
    {
        m_State.customPropertiesHash = node.customPropertiesHash;
        if (IsInstancedRun())
        {
            m_State.propertyKey = node.instancedPropertiesLayoutID;
            // A node without custom properties counts as matching, so the pointer is known to be
            // non-null where a mismatch applies it below.
            const bool matches =
                node.customProperties == nullptr || ShaderPassParamSummary::MatchesSheet(m_Summary, *node.customProperties);
            m_State.flags = static_cast<uint8_t>(matches ? m_State.flags | kBatchPropertiesMatch
                                                         : m_State.flags & ~kBatchPropertiesMatch);
            // Properties that do not fit the instance layout are set once on the device for the
            // whole run.
            if (!matches)
                m_Device->ApplySharedShaderProperties(node.customProperties);
        }
    }
    m_Pending.push_back(entry);
}

// Costs next to nothing when the queue is empty, so the writers can call it before each change.
// The queue keeps its memory for the next run.
void RenderNodeBatcher::Flush()
{
    if (m_Pending.empty())
        return;
    DrawNodes(m_Pending.data(), static_cast<int>(m_Pending.size()));
    m_Pending.resize_uninitialized(0);
}

void RenderNodeBatcher::DrawNodes(const RenderNodeEntry* entries, int count)
{
    if (m_PassResult == nullptr || count <= 0)
        return;
    ShaderPassDrawInfo info;
    info.channels.channelMask = static_cast<uint32_t>(*m_PassResult);
    info.instancing = IsInstancedRun() ? &m_Summary : nullptr;
    RenderNodeDrawContext context = m_Nodes;
    // Dynamic batching is switched off for multi-pass drawing, on a copy, so the batcher's own
    // context stays as it was.
    context.dynamicBatching = m_DynamicBatching && (m_PassFlags & kPassFlagMultiPass) == 0;
    const RendererSnapshot& first = m_Nodes.nodes[entries[0].nodeIndex];
    if (s_DrawObserver != nullptr)
    {
        for (int i = 0; i < count; ++i)
            s_DrawObserver->NodeDrawn(m_Nodes.nodes[entries[i].nodeIndex], static_cast<int>(entries[i].subsetIndex));
    }
    // An instanced run uses the batch callback even for a single node. Otherwise one node, or a
    // first node without a batch callback, takes the loop below.
    if ((count > 1 || info.instancing != nullptr) && first.batchDrawCallback != nullptr)
    {
        first.batchDrawCallback(context, entries, count, info);
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            const RendererSnapshot& node = m_Nodes.nodes[entries[i].nodeIndex];
            // A node without a single-draw callback is skipped and the rest of the run still gets
            // drawn.
            if (node.singleDrawCallback == nullptr)
                continue;
            // The matrix is set per node on this path only; the batch callback gets the entries
            // and no matrix is set for it here.
            m_Device->SetWorldMatrixAndType(node.worldMatrix, static_cast<TransformType>(node.transformType));
            node.singleDrawCallback(context, entries[i].nodeIndex, info, static_cast<int>(entries[i].subsetIndex));
        }
    }
}

// Applies a pass and draws one node at once, without using the queue. Earlier nodes are drawn
// first, and the batch state is cleared because nothing can join this draw. The pass stays current
// afterwards.
void RenderNodeBatcher::DrawSingle(SharedMaterialData* data, Shader* shader, ShadeForm::Pass* pass, int passIndex,
                                   uint32_t nodeIndex, int subset, bool useExtraData)
{
    Flush();
    m_PassContext->keywords.Disable(kKeywordInstancingOn);
    std::fill(std::begin(m_Stages), std::end(m_Stages), nullptr);
    ShaderPassParamSummary::Reset(m_Summary);
    m_State = BatchState{};
    m_PassResult = SharedMaterialData::ApplyPass(data, *m_PassContext, shader, pass, passIndex, m_GrabTextures, nullptr);
    if (s_DrawObserver != nullptr && m_PassResult != nullptr)
        s_DrawObserver->PassApplied(data, shader, pass, passIndex, *m_PassContext);
    m_PassFlags = m_PassResult != nullptr ? kPassFlagBatchable : 0;
    FlushProperties();
    if (m_PassResult == nullptr || nodeIndex >= static_cast<uint32_t>(m_Nodes.nodeCount))
        return;
    const RendererSnapshot& node = m_Nodes.nodes[nodeIndex];
    // The extra-data callback replaces the normal draw. A node that lacks one falls through to
    // DrawNodes even when extra data was asked for.
    if (useExtraData && node.drawWithExtraDataCallback != nullptr)
    {
        ShaderPassDrawInfo info;
        info.channels.channelMask = static_cast<uint32_t>(*m_PassResult);
        if (s_DrawObserver != nullptr)
            s_DrawObserver->NodeDrawn(node, subset);
        m_Device->SetWorldMatrixAndType(node.worldMatrix, static_cast<TransformType>(node.transformType));
        node.drawWithExtraDataCallback(m_Nodes, nodeIndex, info, subset, node.extraData);
        return;
    }
    const RenderNodeEntry entry{nodeIndex, static_cast<uint32_t>(subset)};
    DrawNodes(&entry, 1);
}

void RenderNodeBatcher::InvalidatePass()
{
    // The order matters: with the result already null, DrawNodes would return early and Flush
    // would empty the queue undrawn.
    Flush();
    m_PassResult = nullptr;
}

void RenderNodeBatcher::SetLODFade(float fade)
{
    // Most nodes carry no fade at all, or the previous node's: nothing to compute.
    if (m_LODFadeWritten && fade == m_LastLODFade && !IsInstancedRun())
        return;
    // The first component is the exact magnitude and the second the step as a fraction. A fade of
    // -0.3 gives 0.3 and floor(4.8) / 16 = 0.25.
    const Vector4f value(std::fabs(fade), static_cast<float>(FadeStep(fade)) / kFadeSteps, 0.0f, 0.0f);
    if (IsInstancedRun() && m_Summary.usesLODFade != 0)
    {
        // The instance arrays carry each node's fade; the built-in only serves non-instanced reads.
        m_Device->SetBuiltinVector(Builtins().lodFade, value);
        return;
    }
    // The comparison is with the last value written, not the last one asked for, so a slowly
    // rising fade cannot drift further than one step unnoticed.
    if (m_LODFadeWritten && SameLODFade(m_LastLODFade, fade))
        return;
    Flush();
    WriteBuiltinVector(Builtins().lodFade, value);
    m_LastLODFade = fade;
    m_LODFadeWritten = true;
}

void RenderNodeBatcher::SetPassLODFadeKeyword(ShaderPassContext& passContext, int sign)
{
    // Both go off first, so at most one fade keyword is on, and a sign of 0 leaves neither.
    passContext.keywords.Disable(kKeywordLODFadePercentage);
    passContext.keywords.Disable(kKeywordLODFadeCrossfade);
    if (sign < 0)
        passContext.keywords.Enable(kKeywordLODFadePercentage);
    else if (sign > 0)
        passContext.keywords.Enable(kKeywordLODFadeCrossfade);
}

void RenderNodeBatcher::SetLODFadeKeywords(float fade)
{
    SetLODFade(fade);
    // The keyword only changes the pass context, so it counts from the next ApplyPass on and does
    // not alter the pass already applied.
    SetPassLODFadeKeyword(*m_PassContext, FadeSign(fade));
}

// --- State writers ---

void LightmapSTWriter::Set(const RendererSnapshot& node)
{
    const BuiltinIndices& builtins = Builtins();
    // A statically batched node's lightmap coordinates are baked into the combined mesh.
    const bool lightmapped = node.lightmapIndex < kNoLightmap || node.dynamicLightmapIndex < kNoLightmap;
    // Each lightmapped node has its own scale and offset, so it is written without a comparison
    // and ends the current run.
    if (lightmapped && node.staticBatchInfo.subMeshCount == 0)
    {
        m_Batcher->Flush();
        m_Batcher->WriteBuiltinVector(builtins.lightmapST, node.lightmapST);
        m_Batcher->WriteBuiltinVector(builtins.dynamicLightmapST, node.dynamicLightmapST);
        m_Defaulted = false;
        return;
    }
    // A series of nodes without own coordinates writes the default once and can stay in one run.
    if (m_Defaulted)
        return;
    m_Batcher->Flush();
    // Scale 1 and offset 0, which leaves the mesh's lightmap coordinates unchanged.
    const Vector4f identity(1.0f, 1.0f, 0.0f, 0.0f);
    m_Batcher->WriteBuiltinVector(builtins.lightmapST, identity);
    m_Batcher->WriteBuiltinVector(builtins.dynamicLightmapST, identity);
    m_Defaulted = true;
}

LightProbeSHWriter::LightProbeSHWriter(RenderNodeBatcher& batcher) : m_Batcher(&batcher)
{
    m_Last.SetZero();
}

void LightProbeSHWriter::Set(const SphericalHarmonicsL2& sh)
{
    // The flag is needed because m_Last starts as zero: a first probe that is all zero would
    // otherwise look already written.
    if (m_Written && sh == m_Last)
        return;
    ApplySHToBatcher(*m_Batcher, sh);
    m_Last = sh;
    m_Written = true;
}

void ApplySHToBatcher(RenderNodeBatcher& batcher, const SphericalHarmonicsL2& sh)
{
    batcher.Flush();
    Vector4f vectors[kPackedSHVectorCount];
    PackSHVectors(sh, vectors);
    const int first = Builtins().shFirst;
    // Needed before the offsets are added: from -1, the second vector would land on index 0 and
    // overwrite an unrelated built-in.
    if (first < 0)
        return;
    for (int i = 0; i < kPackedSHVectorCount; ++i)
        batcher.WriteBuiltinVector(first + i, vectors[i]);
}

// Writes the default volume straight away, so nodes drawn before any volume is chosen read defined
// values. The volume array is only pointed to and must outlive the writer.
LightProbeProxyWriter::LightProbeProxyWriter(RenderNodeBatcher& batcher, const dynamic_array<ProbeProxyVolumeRenderData>& volumes)
    : m_Batcher(&batcher), m_Volumes(&volumes)
{
    Apply(batcher, ProbeProxyVolumeRenderData::Default(), false);
}

void LightProbeProxyWriter::Set(const RendererSnapshot& node)
{
    // With no volumes in the array, the default written by the constructor stays in force.
    if (m_Volumes->empty())
        return;
    int32_t index = node.lightProbeProxyVolumeIndex;
    // Any index outside the array is folded to -1, so nodes with different invalid indices share
    // the default and do not break the run.
    if (index < 0 || static_cast<size_t>(index) >= m_Volumes->size())
        index = -1;
    if (index == m_LastIndex)
        return;
    m_Batcher->Flush();
    Apply(*m_Batcher, index != -1 ? (*m_Volumes)[static_cast<size_t>(index)] : ProbeProxyVolumeRenderData::Default(), index != -1);
    m_LastIndex = index;
}

void LightProbeProxyWriter::Apply(DevicePropertyWriter& writer, const ProbeProxyVolumeRenderData& volume, bool use)
{
    const BuiltinIndices& builtins = Builtins();
    const Vector3f& centre = volume.samplingBounds.m_Center;
    const Vector3f& extent = volume.samplingBounds.m_Extent;
    const Vector3f low = centre - extent;
    Vector4f sizeInv(1.0f, 1.0f, 1.0f, 0.0f);
    // The box is twice the extent wide, so 0.5 / extent is one over its size. An extent of 2 gives
    // 0.25, which takes a point 4 units from the low corner to texture coordinate 1.
    if (use && SqrMagnitude(extent) > kLeastProxyExtentSquared)
        sizeInv = Vector4f(0.5f / extent.x, 0.5f / extent.y, 0.5f / extent.z, 0.0f);
    writer.WriteBuiltinVector(builtins.probeVolumeMin, Vector4f(low.x, low.y, low.z, 0.0f));
    writer.WriteBuiltinVector(builtins.probeVolumeSizeInv, sizeInv);
    writer.WriteBuiltinMatrix(builtins.probeVolumeWorldToObject, volume.worldToVolume);
    // The first component tells the shader whether a volume is in use and the second whether it is
    // sampled in local space.
    writer.WriteBuiltinVector(builtins.probeVolumeParams,
                              Vector4f(use ? 1.0f : 0.0f, volume.useLocalSpace != 0 ? 1.0f : 0.0f, volume.texelSizeX, 0.0f));
    writer.WriteBuiltinTexture(builtins.probeVolumeSH, volume.textureID, kTextureDimension3D);
}

// Fills four vectors per probe, the second probe starting at index 4. A box centre of 5 with
// extent 2 becomes a minimum of 3 and a maximum of 7.
void ReflectionProbeBlend::ComputeVectors(const ReflectionProbeBlend& blend, Vector4f out[8])
{
    for (int k = 0; k < 2; ++k)
    {
        const ReflectionProbeRecord& probe = blend.probes[k];
        // The blend factor travels in the fourth component of the first probe's box minimum; the
        // second probe has a constant 1 there.
        const float w = k == 0 ? blend.blendFactor : 1.0f;
        const float* c = probe.boxCenter;
        const float* e = probe.boxExtent;
        out[k * 4 + 0] = Vector4f(probe.hdrDecode[0], probe.hdrDecode[1], probe.hdrDecode[2], probe.hdrDecode[3]);
        out[k * 4 + 1] = Vector4f(c[0] - e[0], c[1] - e[1], c[2] - e[2], w);
        out[k * 4 + 2] = Vector4f(c[0] + e[0], c[1] + e[1], c[2] + e[2], 1.0f);
        out[k * 4 + 3] = Vector4f(probe.position[0], probe.position[1], probe.position[2], probe.position[3]);
    }
}

void ReflectionProbeBlend::FromBlendData(const ReflectionProbeBlendData& data, ReflectionProbeBlend& out)
{
    // Clears padding bytes too, since ReflectionProbeWriter compares blends byte by byte.
    std::memset(&out, 0, sizeof(out));
    for (int k = 0; k < 2; ++k)
    {
        const ReflectionProbeBlendSlot& slot = data.slots[k];
        ReflectionProbeRecord& probe = out.probes[k];
        std::memcpy(probe.boxCenter, &slot.boxCenter, sizeof(probe.boxCenter));
        std::memcpy(probe.boxExtent, &slot.boxExtents, sizeof(probe.boxExtent));
        probe.cubemap = TextureID(slot.textureID);
        std::memcpy(probe.hdrDecode, &slot.hdrDecode, sizeof(probe.hdrDecode));
        // Only three floats are copied, because the fourth position component carries the box
        // projection setting.
        std::memcpy(probe.position, &slot.position, sizeof(float) * 3);
        probe.position[3] = slot.boxProjection;
    }
    out.blendFactor = data.blend;
}

void ReflectionProbeBlend::ForNode(const ReflectionProbeSceneData& probes, const RendererSnapshot& node, ReflectionProbeBlend& out)
{
    ReflectionProbeBlendData selected;
    // The probe usage is packed into lightProbeUsage with other bits and has to be masked and
    // shifted out.
    SelectReflectionProbes(probes, node.probeBounds, node.probeAnchorIndices[1], 0,
                           (node.lightProbeUsage & kReflectionProbeUsageBits) >> kReflectionProbeUsageShift, selected);
    FromBlendData(selected, out);
}

// Sets both probes to an empty blend directly on the device, without passing through a property
// sheet. The index checks are made here because the writer functions that normally make them are
// not used.
void ReflectionProbeBlend::Init(ReflectionProbeBlend& blend, GfxDevice& device)
{
    std::memset(&blend, 0, sizeof(blend));
    Vector4f vectors[8];
    ComputeVectors(blend, vectors);
    const BuiltinIndices& builtins = Builtins();
    for (int k = 0; k < 2; ++k)
    {
        for (int v = 0; v < 4; ++v)
        {
            if (builtins.specCube[k][v] >= 0)
                device.SetBuiltinVector(builtins.specCube[k][v], vectors[k * 4 + v]);
        }
        if (builtins.specCubeTexture[k] >= 0)
            device.SetBuiltinTexture(builtins.specCubeTexture[k], kTextureIDNone, kTextureDimensionCube);
    }
}

void ReflectionProbeBlend::Apply(RenderNodeBatcher& batcher, const ReflectionProbeBlend& blend)
{
    // Write itself does not flush, as it takes any property writer, including one without a node
    // queue.
    batcher.Flush();
    Write(batcher, blend);
}

void ReflectionProbeBlend::Write(DevicePropertyWriter& writer, const ReflectionProbeBlend& blend)
{
    Vector4f vectors[8];
    ComputeVectors(blend, vectors);
    const BuiltinIndices& builtins = Builtins();
    for (int k = 0; k < 2; ++k)
    {
        for (int v = 0; v < 4; ++v)
            writer.WriteBuiltinVector(builtins.specCube[k][v], vectors[k * 4 + v]);
    }
    for (int k = 0; k < 2; ++k)
        writer.WriteBuiltinTexture(builtins.specCubeTexture[k], blend.probes[k].cubemap, kTextureDimensionCube);
}

ReflectionProbeWriter::ReflectionProbeWriter(RenderNodeBatcher& batcher) : m_Batcher(&batcher)
{
    // Gives m_Last and the device the same empty blend, so a first node without probes causes no
    // write.
    ReflectionProbeBlend::Init(m_Last, batcher.GetDevice());
}

void ReflectionProbeWriter::Set(const ReflectionProbeBlend& blend)
{
    // A byte comparison may see a difference between equal values, such as 0.0 and -0.0, which
    // costs only an extra write.
    if (std::memcmp(&blend, &m_Last, sizeof(blend)) == 0)
        return;
    ReflectionProbeBlend::Apply(*m_Batcher, blend);
    // Copying the raw bytes carries any padding along, so the next comparison with the same blend
    // matches.
    std::memcpy(&m_Last, &blend, sizeof(blend));
}
