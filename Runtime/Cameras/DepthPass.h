#pragma once

// Two passes that draw visible renderers without the loops' lighting: the depth pass (each opaque
// object's shadow-caster pass, set up as for a directional shadow map) and the replacement pass
// (every pass of a replacement shader's sub-shader chosen by a tag). Each is one asynchronous device
// command: the item array is built on the main thread, sorted by a job, then drawn by the device in
// scratch ranges (RenderLoopScratch.h).
#include <cstdint>

#include "Runtime/Cameras/RenderLoopContext.h"
#include "Runtime/Cameras/RenderLoopRecords.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncCommand.h"

class Shader;
class SharedMaterialData;
class SharedRendererScene;
struct RendererSnapshot;
struct ShaderPassContext;

// Items per drawing job at least (the jobs are never more than the workers).
constexpr int kDepthPassItemsPerJob = 256;

// The sub-shader of the replacement (or of the material's own shader without one) that draws an
// object, or -1 when none does.
int SelectReplacementSubShader(Shader* materialShader, const ShaderReplaceData& replace, const SharedMaterialData& material);

// The item key: mesh, static-batch submesh, material bits, coarse depth and sub-shader in one
// integer, so that a single comparison sorts items that share state together.
uint64_t MakeDepthPassItemKey(const RendererSnapshot& node, const SharedMaterialData& material, float depth, int subShader);

// The number of drawing jobs for itemCount items: 1 unless rendering is split over worker jobs.
int GetDepthPassJobCount(int itemCount, bool jobified, int workerCount);

class DepthPass : public GfxDeviceAsyncCommandArg
{
public:
    DepthPass();
    ~DepthPass() override;

    // Every visible node of the scene; nothing for an empty scene.
    static void RenderScene(SharedRendererScene& scene, const ShaderReplaceData& replace, ShaderPassContext& context);
    // The list's entries; nothing for an empty list.
    static void RenderList(const dynamic_array<RenderObjectEntry>& entries, SharedRendererScene& scene, const ShaderReplaceData& replace,
                           ShaderPassContext& context);
    // The job function: one scratch range (DepthOrReplacementPassScratch) of the pass's items.
    static void Execute(GfxDeviceAsyncCommandArg* scratch, void* pass);

    // Building only (the passes schedule themselves); public for tests. Dynamic batching follows the
    // context's render-jobs setting.
    void Begin(SharedRendererScene& scene, size_t reserve, const ShaderPassContext& context);
    void AddItem(int32_t nodeIndex, int32_t slot, float depth, const ShaderReplaceData& replace);

    SharedRendererScene* scene = nullptr; // one reference
    dynamic_array<DepthPassItem> items;
    JobTicket sortTicket;
    Matrix4x4f worldToCamera;
    int shadowProjection = 1;
    bool dynamicBatching = false;
    bool instancingAllowed = true;
};

class ReplacementPass : public GfxDeviceAsyncCommandArg
{
public:
    ReplacementPass();
    ~ReplacementPass() override;

    // The tag name becomes a tag id; an empty one means sub-shader 0 of the shader for every object.
    static void RenderScene(SharedRendererScene& scene, Shader* shader, const core::string& tag, ShaderPassContext& context);
    static void RenderList(const dynamic_array<RenderObjectEntry>& entries, SharedRendererScene& scene, Shader* shader,
                           const core::string& tag, ShaderPassContext& context);
    static void Execute(GfxDeviceAsyncCommandArg* scratch, void* pass);

    void Begin(SharedRendererScene& scene, size_t reserve, const ShaderPassContext& context);
    void AddItem(int32_t nodeIndex, int32_t slot, float depth, const ShaderReplaceData& replace);

    SharedRendererScene* scene = nullptr;
    dynamic_array<ReplacementPassItem> items;
    JobTicket sortTicket;
    Matrix4x4f worldToCamera;
    bool dynamicBatching = false;
};
