#pragma once

// Drawing runs of render nodes inside a render loop's job: the head that carries per-draw shader
// values to the device, the batcher that collects nodes drawn with the same pass and hands them to
// their batch function (dynamic batching and instancing happen there), and the per-node state
// writers whose values always belong to the nodes drawn after them. One of each per job, on the
// job's stack; they touch nothing but the node array, the pass context and the device.
#include <cstdint>

#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/SphericalHarmonicsL2.h"
#include "Runtime/Foundation/Math/Vector4.h"
#include "Runtime/GfxDevice/Batching/BatchRenderer.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

class GfxDevice;
class Shader;
class SharedMaterialData;
struct ShaderPassContext;
namespace ShadeForm
{
class Pass;
class SubProgram;
} // namespace ShadeForm

// Keywords of the built-in set the batcher switches.
constexpr int kKeywordLODFadePercentage = 22;
constexpr int kKeywordLODFadeCrossfade = 23;
constexpr int kKeywordInstancingOn = 24;

// Per-draw shader values: each write goes into the device's built-in values (read by every pass
// applied later) and into a sheet applied to the current programs at the next flush (so programs
// already applied see the change too).
class DevicePropertyWriter
{
public:
    explicit DevicePropertyWriter(GfxDevice& device);

    GfxDevice& GetDevice() const { return *m_Device; }
    void WriteBuiltinVector(int builtinIndex, const Vector4f& value);
    void WriteBuiltinMatrix(int builtinIndex, const Matrix4x4f& value);
    void WriteBuiltinTexture(int builtinIndex, TextureID texture, int dimension);
    // Applies the values written since the last flush to the device and clears the sheet, keeping
    // its memory. Nothing when nothing was written.
    void FlushProperties();
    bool HasProperties() const { return m_Sheet.GetPropertyCount() != 0 || m_Sheet.HasPendingProperties(); }
    const DynamicPropertySheet& GetSheet() const { return m_Sheet; }

protected:
    GfxDevice* m_Device;
    DynamicPropertySheet m_Sheet;
};

// Bits of the batcher's pass flags.
enum RenderNodePassFlags : uint8_t
{
    kPassFlagBatchable = 1 << 0,
    kPassFlagMultiPass = 1 << 1,
    kPassFlagDisableBatchingShift = 2, // two bits: the shader's BatchingMode
};

class RenderNodeBatcher : public DevicePropertyWriter
{
public:
    RenderNodeBatcher(GfxDevice& device, ShaderPassContext& passContext, const RenderNodeDrawContext& nodes,
                      bool dynamicBatching, bool wantInstancing);
    ~RenderNodeBatcher();
    RenderNodeBatcher(const RenderNodeBatcher&) = delete;
    RenderNodeBatcher& operator=(const RenderNodeBatcher&) = delete;

    // Draws what is pending, then applies the pass for the next run of nodes (instanced when the
    // device, the pass and the node's batch flags allow it). The vertex program's channel word, or
    // null when the pass did not apply.
    const int32_t* ApplyPass(SharedMaterialData* data, Shader* shader, ShadeForm::Pass* pass, int passIndex,
                             uint32_t nodeBatchFlags, bool multiPass);
    // Queues one node under the applied pass (or draws it at once when it cannot share a run).
    void Add(const RenderNodeEntry& entry);
    // Draws the pending run and empties it.
    void Flush();
    // Applies the pass and draws one node alone, never instanced.
    // With useExtraData, a node that has a draw-with-extra-data callback draws through it.
    void DrawSingle(SharedMaterialData* data, Shader* shader, ShadeForm::Pass* pass, int passIndex, uint32_t nodeIndex,
                    int subset, bool useExtraData = false);
    // The render loop's prepared grabs (a GrabPassMap) handed to every pass applied; null grabs directly.
    void SetGrabTextures(const void* grabTextures) { m_GrabTextures = grabTextures; }
    // Forgets the applied pass: the next node applies its pass again (after light set-up or a
    // callback node).
    void InvalidatePass();

    // Whether node may join the pending run (instancing bit, custom-property hash or instance arrays).
    // A node that may not starts a new run with its pass applied again, which also clears the values
    // a previous node's own property sheet left in the programs.
    bool CanJoinBatch(const RendererSnapshot& node, uint32_t batchFlags);

    // "tavix_LODFade" for the next nodes, written only when it changes (negative fades by 1e-6,
    // non-negative ones by sixteenths).
    void SetLODFade(float fade);
    // The LOD-fade keywords for a sign class (-1 percentage, 1 cross-fade, 0 none).
    static void SetPassLODFadeKeyword(ShaderPassContext& passContext, int sign);
    // Value and keywords at once, for passes drawn node by node.
    void SetLODFadeKeywords(float fade);

    bool HasPending() const { return !m_Pending.empty(); }
    bool HasAppliedPass() const { return m_PassResult != nullptr; }
    bool IsInstancedRun() const { return m_Summary.maxInstances != 0; }
    ShaderPassContext& GetPassContext() const { return *m_PassContext; }
    const RenderNodeDrawContext& GetDrawContext() const { return m_Nodes; }

private:
    void DrawNodes(const RenderNodeEntry* entries, int count);

    ShaderPassContext* m_PassContext;
    const void* m_GrabTextures = nullptr;
    RenderNodeDrawContext m_Nodes;
    dynamic_array<RenderNodeEntry> m_Pending;
    bool m_DynamicBatching;
    bool m_InstancingAvailable;
    // Key of the run: the callbacks and batch flags of the last node added.
    RenderNodeSingleDraw m_KeySingle = nullptr;
    RenderNodeBatchDraw m_KeyBatch = nullptr;
    uint32_t m_KeyBatchFlags = 0;
    const int32_t* m_PassResult = nullptr;
    uint8_t m_PassFlags = 0;
    BatchState m_State;
    ShaderPassParamSummary m_Summary;
    const ShadeForm::SubProgram* m_Stages[kShaderStageCount] = {};
    float m_LastLODFade = 0.0f;
    bool m_LODFadeWritten = false;
};

// Sees the passes every batcher applies and the nodes it draws under them, in order: for tools that
// replay a frame's draws on the raw device. Called on the thread that draws; install one only while
// the frame renders on a single thread.
class RenderNodeDrawObserver
{
public:
    virtual ~RenderNodeDrawObserver() = default;
    // Called after the pass applied (not when it failed to apply), with the context it applied under.
    virtual void PassApplied(SharedMaterialData* data, Shader* shader, ShadeForm::Pass* pass, int passIndex,
                             const ShaderPassContext& context) = 0;
    virtual void NodeDrawn(const RendererSnapshot& node, int subset) = 0;
};
// Null removes it.
void SetRenderNodeDrawObserver(RenderNodeDrawObserver* observer);

// "tavix_LightmapST" and "tavix_DynamicLightmapST" of lightmapped nodes; unlightmapped nodes get the
// identity scale once until a lightmapped node comes.
class LightmapSTWriter
{
public:
    explicit LightmapSTWriter(RenderNodeBatcher& batcher) : m_Batcher(&batcher) {}
    void Set(const RendererSnapshot& node);

private:
    RenderNodeBatcher* m_Batcher;
    bool m_Defaulted = false;
};

// The seven SH vectors of a node's harmonics, written only when they differ from the last ones.
class LightProbeSHWriter
{
public:
    explicit LightProbeSHWriter(RenderNodeBatcher& batcher);
    void Set(const SphericalHarmonicsL2& sh);

private:
    RenderNodeBatcher* m_Batcher;
    SphericalHarmonicsL2 m_Last;
    bool m_Written = false;
};

// Flushes the pending run, then writes the seven packed SH vectors through the batcher.
void ApplySHToBatcher(RenderNodeBatcher& batcher, const SphericalHarmonicsL2& sh);

struct ProbeProxyVolumeRenderData;

// The probe proxy volume a node reads ("tavix_ProbeVolumeMin", "..SizeInv", "..Params",
// "..WorldToObject" and the "tavix_ProbeVolumeSH" texture), written when the node's volume index
// differs from the last one; index -1 writes the defaults (no volume in use).
class LightProbeProxyWriter
{
public:
    // Writes the defaults (into the device's built-ins and the batcher's sheet).
    LightProbeProxyWriter(RenderNodeBatcher& batcher, const dynamic_array<ProbeProxyVolumeRenderData>& volumes);
    void Set(const RendererSnapshot& node);

    // Flushes the batcher's run and writes one volume's values (the defaults with use false).
    static void Apply(DevicePropertyWriter& writer, const ProbeProxyVolumeRenderData& volume, bool use);

private:
    RenderNodeBatcher* m_Batcher;
    const dynamic_array<ProbeProxyVolumeRenderData>* m_Volumes;
    int32_t m_LastIndex = -1;
};

struct ReflectionProbeBlendData;
struct ReflectionProbeSceneData;

// The two reflection probes lighting a node and their blend, as the probe manager's selection chose
// them for the node.
struct ReflectionProbeRecord
{
    float boxCenter[3];
    float boxExtent[3];
    TextureID cubemap;
    float hdrDecode[4];
    float position[4];
};

struct ReflectionProbeBlend
{
    ReflectionProbeRecord probes[2];
    float blendFactor;

    // Both probes and the factor cleared; the cleared values go into the device's built-ins.
    static void Init(ReflectionProbeBlend& blend, GfxDevice& device);
    // Flushes the batcher's run, then writes both probes into the device and the per-draw sheet.
    static void Apply(RenderNodeBatcher& batcher, const ReflectionProbeBlend& blend);
    // Writes both probes into the writer's sheet (applied at its next flush).
    static void Write(DevicePropertyWriter& writer, const ReflectionProbeBlend& blend);
    // The eight vectors in the order Apply writes them: probe 0 HDR, BoxMin, BoxMax, ProbePosition,
    // then probe 1.
    static void ComputeVectors(const ReflectionProbeBlend& blend, Vector4f out[8]);
    // The record of the selection's result (the box-projection flag in the position's w).
    static void FromBlendData(const ReflectionProbeBlendData& data, ReflectionProbeBlend& out);
    // The probes the manager's selection chooses for a node (by its probe bounds, anchor and usage).
    static void ForNode(const ReflectionProbeSceneData& probes, const RendererSnapshot& node, ReflectionProbeBlend& out);
};

// Writes a node's blend only when its values differ bytewise from the last ones written.
class ReflectionProbeWriter
{
public:
    explicit ReflectionProbeWriter(RenderNodeBatcher& batcher);
    void Set(const ReflectionProbeBlend& blend);

private:
    RenderNodeBatcher* m_Batcher;
    ReflectionProbeBlend m_Last;
};
