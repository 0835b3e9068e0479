/*
 * Measures one Update call that takes in a batch of finished materials, and beside it the bare
 * uploads of as many textures. PlainPackage builds a small package, and PlainMaterial ties a
 * material and two textures to it through matching identifiers. With the timer paused, two Update
 * calls, each followed by WaitForWorker, bring the batch to the point where only the results are
 * left to take in. The timed call then does that, and the batch is destroyed before the next
 * iteration.
 */
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <unistd.h>

#include "Bench/Common/BenchGLESDevice.h"
#include "Platform/ProceduralKit/ProcKitPackage.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Textures/Formats/TextureSizes.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"

// SubstanceSystem::Update's main-thread cost in a frame where 40 materials' outputs arrived at once
// (two 256 x 256 RGBA8 outputs each with their mips): the inbox, the work items' integration and the
// 80 uploads to the OpenGL ES device on Mesa's llvmpipe, finished with glFinish; against the same 80
// outputs handed to UploadSubstanceTexture directly (report). The materials are made, linked and
// computed anew for every Update, untimed.
namespace
{
// Tied to the limit of one Update, so a single timed call can take in the whole batch.
constexpr int kMaterials = SubstanceSystem::kMaxMaterialsUploadedPerUpdate;
// Sizes are handed to the graph as powers of two, so 8 means 1 << 8 = 256 pixels.
constexpr int kSizeLog2 = 8;
constexpr int kOutputSize = 1 << kSizeLog2;
constexpr uint32_t kOutputUids[] = {1, 2};
constexpr int kKitFormatRgba8 = 0;
constexpr int kWorkerPollMicroseconds = 100;

// One colour to both outputs.
std::vector<uint8_t> PlainPackage()
{
    ProcKit::Graph graph;
    graph.name = "plain";
    graph.inputs = {ProcKit::InputDesc{1, ProcKit::kInputInteger2, false, ProcKit::kOutputSizeInputName, {kSizeLog2, kSizeLog2, 0, 0}}};
    ProcKit::Node colour;
    colour.kind = ProcKit::NodeKind::Constant;
    colour.parameters[0] = 0.25f;
    colour.parameters[1] = 0.5f;
    colour.parameters[2] = 0.75f;
    colour.parameters[3] = 1.0f;
    graph.nodes = {colour};
    for (uint32_t uid : kOutputUids)
    {
        ProcKit::Output output;
        output.uid = uid;
        // Both outputs read node 0, the graph's only node.
        output.node = 0;
        ProcKit::SetPlainChannels(output);
        graph.outputs.push_back(output);
    }
    ProcKit::BindSpecialInputs(graph);
    // The graph is copied into the package, so it must be complete by this point.
    ProcKit::Package package;
    package.graphs = {graph};
    return ProcKit::WritePackage(package);
}

// Owns a material and its textures through raw pointers and frees them in the destructor, so an
// instance must not be copied. The benchmark keeps each one behind a unique_ptr.
struct PlainMaterial
{
    ProceduralMaterial* material = NewObject<ProceduralMaterial>();
    std::vector<ProceduralTexture*> textures;

    explicit PlainMaterial(SubstanceArchive& package)
    {
        material->SetName("Plain");
        material->SetPrototypeName("plain");
        material->SetLoadingBehavior(kProceduralGenerate);
        std::vector<PPtr<ProceduralTexture>> pointers;
        for (uint32_t uid : kOutputUids)
        {
            ProceduralTexture* texture = NewObject<ProceduralTexture>();
            // The output's identifier fills both halves of the 64-bit value, so identifier 2 gives
            // 0x0000000200000002.
            texture->GetRecord().textureUID = (static_cast<uint64_t>(uid) << 32) | uid;
            texture->GetRecord().format = ProceduralTexture::kFormatRaw;
            texture->SetMaterial(material);
            textures.push_back(texture);
            pointers.emplace_back(texture);
        }
        SubstanceInput size;
        size.name = ProcKit::kOutputSizeInputName;
        size.internalType = kSubstanceInputInteger2;
        size.value.scalar[0] = size.value.scalar[1] = kSizeLog2;
        // Must equal the identifier of the size input declared in PlainPackage.
        size.internalIdentifier = 1;
        size.alteredTexturesUID = {kOutputUids[0], kOutputUids[1]};
        material->GetInputs() = {size};
        material->SetPackage(&package);
        material->SetTextures(pointers);
        // The load steps run only after the links between package, material and textures are set,
        // and the material's own comes last.
        for (ProceduralTexture* texture : textures)
            texture->OnAfterLoad(kAfterLoadFromFile);
        material->OnAfterLoad(kAfterLoadFromFile);
    }
    ~PlainMaterial()
    {
        // The material goes first, so it never refers to textures that are already freed.
        DestroyAndFreeObject(material);
        for (ProceduralTexture* texture : textures)
            DestroyAndFreeObject(texture);
    }
};

bool WaitForWorker(const SubstanceSystem& system)
{
    // Sleeps up to 100,000 times for at least 100 microseconds, which bounds the wait near ten
    // seconds plus the scheduler's overhead. The final check tells a finished worker from an
    // expired wait.
    for (int i = 0; i < 100000 && system.IsWorkerBusy(); ++i)
        usleep(kWorkerPollMicroseconds);
    return !system.IsWorkerBusy();
}

void BM_SubstanceUpdate40FinishedMaterials(benchmark::State& state)
{
    BenchGLESDevice scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    StartSubstanceSystem(0);
    SubstanceSystem& system = *GetSubstanceSystem();
    SubstanceArchive* package = NewObject<SubstanceArchive>();
    const std::vector<uint8_t> bytes = PlainPackage();
    package->GetPackageData()->packageBytes.assign(bytes.data(), bytes.data() + bytes.size());
    // Lets work already under way finish before the first iteration begins.
    system.WaitForAll();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::vector<std::unique_ptr<PlainMaterial>> materials;
        for (int i = 0; i < kMaterials; ++i)
            materials.push_back(std::make_unique<PlainMaterial>(*package));
        // The link, then the computations: every material's outputs wait in the inbox.
        bool ready = true;
        // There must be exactly two rounds: a third Update here would take in the results untimed
        // and leave the measured call nothing to do.
        for (int step = 0; step < 2 && ready; ++step)
        {
            system.Update(false);
            ready = WaitForWorker(system);
        }
        if (!ready)
        {
            state.SkipWithError("the worker did not finish");
            // Leaving by break instead of return still reaches the code that frees the package and
            // stops the system.
            break;
        }
        state.ResumeTiming();
        system.Update(false);
        scope.device->Finish();
        state.PauseTiming();
        // Waits until no work is outstanding before the materials it could refer to are destroyed.
        system.WaitForAll();
        materials.clear();
        state.ResumeTiming();
    }
    // By now the materials that point to the package are gone, and the system is stopped last.
    DestroyAndFreeObject(package);
    StopSubstanceSystem();
}
BENCHMARK(BM_SubstanceUpdate40FinishedMaterials)->Unit(benchmark::kMillisecond);

void BM_UploadSubstanceTextures80(benchmark::State& state)
{
    BenchGLESDevice scope;
    if (scope.device == nullptr)
    {
        state.SkipWithError("no OpenGL ES device");
        return;
    }
    const int levels = ComputeMipmapCount(kOutputSize, kOutputSize, 1);
    // Nine levels at four bytes a pixel come to 349,524 bytes. All 80 textures upload this one
    // chain, 27,961,920 bytes in each iteration.
    const std::vector<uint8_t> chain(ComputeMipChainSize(kOutputSize, kOutputSize, kTexFormatRGBA32, levels), 0x80);
    const SubstanceKitTexture output{chain.data(), chain.size(), kOutputSize, kOutputSize, 0, kKitFormatRgba8};
    for (auto _ : state)
    {
        // Fresh textures, as each material's first output makes its device texture.
        state.PauseTiming();
        std::vector<ProceduralTexture*> textures;
        for (int i = 0; i < kMaterials * 2; ++i)
            textures.push_back(ProceduralTexture::Create(kAfterLoadCreated));
        state.ResumeTiming();
        for (ProceduralTexture* texture : textures)
            texture->UploadSubstanceTexture(output);
        // The finish stays inside the timed part, and only the destruction that follows is left
        // out.
        scope.device->Finish();
        state.PauseTiming();
        for (ProceduralTexture* texture : textures)
            DestroyAndFreeObject(texture);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UploadSubstanceTextures80)->Unit(benchmark::kMillisecond);
} // namespace
