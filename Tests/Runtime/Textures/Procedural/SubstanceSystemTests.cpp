// The procedural system end to end without a device: materials linked and computed by ProcKit on the
// system's worker, their outputs uploaded into their textures by Update (recorded by the bridge).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Platform/ProceduralKit/ProcKitEngine.h"
#include "Platform/ProceduralKit/ProcKitPackage.h"
#include "Runtime/Foundation/Math/ColorRGBA32.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Player/CachingManager.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/Module/ProceduralCache.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Textures/Procedural/ProceduralTestSupport.h"
#include "Tests/Runtime/Textures/RecordingTextureBridge.h"

namespace
{
// The two output uids tie three places together: the graph's outputs, the texture records and the
// inputs' lists of altered outputs. They have to agree, or a computed output finds no texture.
constexpr uint32_t kDiffuseUid = 7;
constexpr uint32_t kNormalUid = 8;
// Sizes are given to the kit as powers of two, so 4 means an edge of 16 pixels.
constexpr int kSizeLog2 = 4;

// Fills the first parameters and leaves the others at the node's defaults. The list must not be
// longer than the node's parameter array, since the count is not checked here. Sources are indices
// into the graph's node list.
ProcKit::Node MakeNode(ProcKit::NodeKind kind, std::vector<float> parameters, std::vector<uint32_t> sources = {})
{
    ProcKit::Node node;
    node.kind = kind;
    for (size_t i = 0; i < parameters.size(); ++i)
        node.parameters[i] = parameters[i];
    node.sources = std::move(sources);
    return node;
}

// Noise through levels (whose top is the "contrast" input) as a normal map, and tiled colours.
ProcKit::Graph StoneGraph()
{
    ProcKit::Graph graph;
    graph.name = "stone";
    graph.inputs = {ProcKit::InputDesc{1, ProcKit::kInputInteger2, false, "$outputsize", {kSizeLog2, kSizeLog2, 0, 0}},
                    ProcKit::InputDesc{2, ProcKit::kInputInteger, false, "$randomseed", {0, 0, 0, 0}},
                    ProcKit::InputDesc{3, ProcKit::kInputFloat1, false, "contrast", {1, 0, 0, 0}}};
    // The indices matter to everything below. Nodes 0, 1 and 2 are noise, levels and the normal
    // map; 3 is the tiles; 4 and 5 are the two colours; 6 blends 5 and 4 through 3. The two chains
    // share no node, so an input bound to one leaves the other's result alone.
    graph.nodes = {MakeNode(ProcKit::NodeKind::Noise, {2, 5, 3, 0.5f}), MakeNode(ProcKit::NodeKind::Levels, {0, 1, 1, 0, 1}, {0}),
                   MakeNode(ProcKit::NodeKind::HeightToNormal, {3}, {1}), MakeNode(ProcKit::NodeKind::Tiles, {2, 2, 0.2f, 0.5f}),
                   MakeNode(ProcKit::NodeKind::Constant, {0.6f, 0.2f, 0.1f, 1}), MakeNode(ProcKit::NodeKind::Constant, {0.9f, 0.9f, 0.8f, 1}),
                   MakeNode(ProcKit::NodeKind::Blend, {ProcKit::kBlendMasked, 1}, {5, 4, 3})};
    // The fifth parameter of the levels node (index 4) takes its value from input index 2,
    // "contrast". The diffuse chain does not read this node.
    graph.nodes[1].bindings = {ProcKit::Binding{4, 0, 2}};
    // Diffuse reads the blend at node 6 and normal reads node 2. One mip level each keeps an
    // output at 16 x 16 x 4 = 1024 bytes.
    for (auto [uid, node] : {std::pair{kDiffuseUid, 6u}, std::pair{kNormalUid, 2u}})
    {
        ProcKit::Output output;
        output.uid = uid;
        output.name = uid == kDiffuseUid ? "diffuse" : "normal";
        output.node = node;
        output.mipCount = 1;
        ProcKit::SetPlainChannels(output);
        graph.outputs.push_back(output);
    }
    ProcKit::BindSpecialInputs(graph);
    return graph;
}

// Serializes a package of one graph. The malformed package test passes its own altered graph;
// other callers get the stone graph.
std::vector<uint8_t> StonePackage(const ProcKit::Graph& graph = StoneGraph())
{
    ProcKit::Package package;
    package.graphs = {graph};
    return ProcKit::WritePackage(package);
}

SubstanceInput MakeInput(const char* name, int32_t type, float value, uint32_t uid, std::vector<uint32_t> altered)
{
    SubstanceInput input;
    input.name = name;
    // A two-component input gets the same value twice, so an output size of 4 becomes {4, 4}.
    // Other types leave the second component at 0.
    input.internalType = type;
    input.value.scalar[0] = value;
    input.value.scalar[1] = type == kSubstanceInputInteger2 ? value : 0.0f;
    input.internalIdentifier = uid;
    // This list decides which outputs are regenerated when the input changes.
    input.alteredTexturesUID = std::move(altered);
    return input;
}

// A material of the stone graph with its two outputs, loaded as a file's load leaves it.
struct StoneMaterial
{
    // Plain pointers, released by Destroy or by the destructor. The constructor only wires the
    // objects together; nothing is requested from the system until Load.
    ProceduralMaterial* material = NewObject<ProceduralMaterial>();
    ProceduralTexture* diffuse = NewObject<ProceduralTexture>();
    ProceduralTexture* normal = NewObject<ProceduralTexture>();

    StoneMaterial(SubstanceArchive& package, int seed, int behavior = kProceduralGenerate)
    {
        material->SetName("Stone");
        material->SetPrototypeName("stone");
        material->SetLoadingBehavior(behavior);
        for (auto [texture, uid] : {std::pair{diffuse, kDiffuseUid}, std::pair{normal, kNormalUid}})
        {
            // The uid is put in both the upper and the lower 32 bits, so uid 7 becomes
            // 0x0000000700000007.
            texture->GetRecord().textureUID = (static_cast<uint64_t>(uid) << 32) | uid;
            texture->GetRecord().format = ProceduralTexture::kFormatRaw;
            // Alpha from the output's own alpha (grayscale alpha sources take its red).
            texture->GetRecord().alphaSourceIsGrayscale = false;
            texture->GetRecord().mipmaps = 1;
            texture->SetMaterial(material);
        }
        // The identifiers 1, 2 and 3 repeat those of the graph's inputs. Only "contrast" lists a
        // single altered output, the normal, in keeping with the graph, where the diffuse chain
        // does not use it.
        material->GetInputs() = {MakeInput("$outputsize", kSubstanceInputInteger2, kSizeLog2, 1, {kDiffuseUid, kNormalUid}),
                                 MakeInput("$randomseed", kSubstanceInputInteger, static_cast<float>(seed), 2, {kDiffuseUid, kNormalUid}),
                                 MakeInput("contrast", kSubstanceInputFloat1, 1.0f, 3, {kNormalUid})};
        material->SetPackage(&package);
        material->SetTextures({PPtr<ProceduralTexture>(diffuse), PPtr<ProceduralTexture>(normal)});
    }
    // A file's load may after-load the material before its textures.
    void Load(bool materialFirst = false)
    {
        // Both orders must lead to the same result, so a material cannot count on its textures
        // having been loaded when its own turn comes.
        if (materialFirst)
            material->OnAfterLoad(kAfterLoadFromFile);
        diffuse->OnAfterLoad(kAfterLoadFromFile);
        normal->OnAfterLoad(kAfterLoadFromFile);
        if (!materialFirst)
            material->OnAfterLoad(kAfterLoadFromFile);
    }
    void Destroy()
    {
        // The pointers are copied into a temporary vector because DestroyAndFreeObject is given an
        // Object* variable here. The members keep their old values, so the material is set to null
        // below as the sign that all three are gone.
        for (Object*& object : std::vector<Object*>{material, diffuse, normal})
            DestroyAndFreeObject(object);
        material = nullptr;
    }
    // Does nothing after an explicit Destroy, so a test may release the material early without a
    // second release at the end of its scope.
    ~StoneMaterial()
    {
        if (material != nullptr)
            Destroy();
    }
};

// What the kit computes for the graph with a seed and contrast, straight from its engine.
std::map<uint32_t, std::vector<uint8_t>> Expected(int seed, float contrast)
{
    // Computes on a separate engine without the system, its worker or the cache, so the result
    // serves as an independent reference. A test compares uploaded bytes with it exactly, which
    // needs the kit to give the same bytes for the same inputs.
    const std::vector<uint8_t> bytes = StonePackage();
    std::unique_ptr<ProcKit::Engine> engine;
    std::string error;
    EXPECT_EQ(ProcKit::Engine::Create(ProcKit::Context{[](size_t size, size_t) { return std::malloc(size); }}, bytes.data(), bytes.size(), engine, error),
              ProcKit::kStatusOk);
    const int32_t seedValue[4] = {seed, 0, 0, 0};
    const float contrastValue[4] = {contrast, 0, 0, 0};
    // Inputs are addressed by their position in the graph: 1 is the seed and 2 the contrast.
    // Position 0, the output size, is not pushed and keeps the graph's default of 16 x 16.
    engine->PushInput(1, ProcKit::kInputInteger, 0, seedValue);
    engine->PushInput(2, ProcKit::kInputFloat1, 0, contrastValue);
    const uint32_t uids[2] = {kDiffuseUid, kNormalUid};
    engine->PushOutputs(ProcKit::kPushOutputs, uids, 2);
    std::map<uint32_t, std::vector<uint8_t>> outputs;
    engine->Compute(
        [](void* user, uint32_t uid, const ProcKit::OutputTexture& texture) {
            (*static_cast<std::map<uint32_t, std::vector<uint8_t>>*>(user))[uid].assign(texture.buffer, texture.buffer + texture.byteCount);
            // The buffer comes from the malloc given to the engine's context, and the callback has
            // to free it once its bytes are copied.
            std::free(texture.buffer);
        },
        &outputs);
    return outputs;
}

// The last upload of a texture's device id.
const RecordingTextureBridge::Upload* LastUpload(const RecordingTextureBridge& bridge, const ProceduralTexture& texture)
{
    // Later matches replace earlier ones, so the placeholder gives way to the computed output. The
    // result is null when the id was not uploaded. It points into the bridge's list, so it should
    // be used before more uploads are recorded.
    const RecordingTextureBridge::Upload* last = nullptr;
    for (const RecordingTextureBridge::Upload& upload : bridge.uploads)
        if (upload.id == texture.GetTextureID())
            last = &upload;
    return last;
}

// Gives each test a running system and a package of the stone graph. The bridge and the package
// are members, so they exist before SetUp starts the system.
class SubstanceSystemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        StartSubstanceSystem(0);
        const std::vector<uint8_t> bytes = StonePackage();
        package->GetPackageData()->packageBytes.assign(bytes.data(), bytes.data() + bytes.size());
    }
    void TearDown() override
    {
        // The system stops first, so the worker is no longer running when the package is
        // destroyed. Materials local to a test body have already been released by then, while the
        // system was still running.
        StopSubstanceSystem();
        DestroyAndFreeObject(package);
    }
    // Looked up on each call and not stored, because a test may stop the system and start another.
    SubstanceSystem& System() { return *GetSubstanceSystem(); }

    RecordingTextureBridge bridge;
    SubstanceArchive* package = NewObject<SubstanceArchive>();
};
} // namespace

// The base case: a load queues one generation for the material, WaitForAll drives link,
// computation and upload to the end, and both textures then hold the kit's own bytes.
TEST_F(SubstanceSystemTest, LoadedMaterialsAreComputedOnTheWorkerAndUploadedByUpdate)
{
    StoneMaterial stone(*package, 4);
    stone.Load();
    // Two outputs belong to one generation, so the material has one pending and not two.
    EXPECT_EQ(stone.material->GetPendingGenerations(), 1);
    EXPECT_TRUE(System().IsBusy());
    SubstanceProgress progress;
    System().WaitForAll(&progress);
    EXPECT_FALSE(System().IsBusy());
    EXPECT_EQ(progress.fraction, 1.0f);
    EXPECT_EQ(stone.material->GetPendingGenerations(), 0);
    // The broken flag and the awaiting-first-results flag must both be clear once the first
    // outputs are in.
    EXPECT_EQ(stone.material->GetFlags() & (kProceduralBroken | kProceduralAwaitingFirstResults), 0u);
    const std::map<uint32_t, std::vector<uint8_t>> expected = Expected(4, 1.0f);
    for (auto [texture, uid] : {std::pair{stone.diffuse, kDiffuseUid}, std::pair{stone.normal, kNormalUid}})
    {
        SCOPED_TRACE(uid);
        EXPECT_EQ(texture->GetGenerationState(), ProceduralTexture::kComputedUploaded);
        const RecordingTextureBridge::Upload* upload = LastUpload(bridge, *texture);
        ASSERT_NE(upload, nullptr);
        EXPECT_EQ(upload->width, 1 << kSizeLog2);
        EXPECT_EQ(upload->pixels, expected.at(uid));
    }
}

TEST_F(SubstanceSystemTest, ChangingOneInputRegeneratesOnlyTheOutputsItAlters)
{
    StoneMaterial stone(*package, 4);
    stone.Load();
    System().WaitForAll();
    const size_t uploads = bridge.uploads.size();
    // Copied by value, because the comparison comes after another upload has been added to the
    // bridge's list.
    const std::vector<uint8_t> diffuseBefore = LastUpload(bridge, *stone.diffuse)->pixels;
    const float contrast[4] = {0.4f, 0, 0, 0};
    ASSERT_TRUE(stone.material->SetInput("contrast", contrast));
    // SetInput records the new value and the outputs it alters; the computation is asked for here.
    stone.material->RebuildTextures();
    System().WaitForAll();
    ASSERT_EQ(bridge.uploads.size(), uploads + 1) << "the normal alone";
    EXPECT_EQ(bridge.uploads.back().id, stone.normal->GetTextureID());
    EXPECT_EQ(bridge.uploads.back().pixels, Expected(4, 0.4f).at(kNormalUid));
    EXPECT_EQ(LastUpload(bridge, *stone.diffuse)->pixels, diffuseBefore);
}

// Requests made before the worker takes the first are one computation of the latest state.
TEST_F(SubstanceSystemTest, RequestsBeforeTheWorkerTakesTheFirstMergeIntoOneOfTheLatestState)
{
    // The first load is finished before counting, so the compute count below includes only the
    // requests made by the loop.
    StoneMaterial stone(*package, 4);
    stone.Load();
    System().WaitForAll();
    const int32_t computations = System().GetComputeCount();
    for (float contrast : {0.4f, 0.7f})
    {
        const float value[4] = {contrast, 0, 0, 0};
        ASSERT_TRUE(stone.material->SetInput("contrast", value));
        stone.material->RebuildTextures();
    }
    // The second request joined the first, which had not been taken by the worker because no
    // Update ran in between.
    EXPECT_EQ(stone.material->GetPendingGenerations(), 1);
    System().WaitForAll();
    EXPECT_EQ(System().GetComputeCount(), computations + 1);
    EXPECT_EQ(stone.material->GetPendingGenerations(), 0);
    // The result is that of 0.7, the last value set. The values are read when the work is taken
    // and not when it was first requested.
    EXPECT_EQ(LastUpload(bridge, *stone.normal)->pixels, Expected(4, 0.7f).at(kNormalUid));
}

// Two loads before the first Update share one link, and both materials then hold the same linked
// data. Their seeds differ, so equal outputs would mean that one instance's inputs had leaked into
// the other.
TEST_F(SubstanceSystemTest, TwoMaterialsOfOnePrototypeLinkTogetherAsTheirOwnInstances)
{
    const int32_t links = System().GetLinkCount();
    StoneMaterial first(*package, 1), second(*package, 2);
    first.Load();
    // Loads the second material before its textures, covering the other order as well.
    second.Load(true);
    System().WaitForAll();
    EXPECT_EQ(System().GetLinkCount(), links + 1) << "one batch";
    EXPECT_EQ(first.material->GetData().linkedData, second.material->GetData().linkedData);
    EXPECT_EQ(LastUpload(bridge, *first.normal)->pixels, Expected(1, 1.0f).at(kNormalUid));
    EXPECT_EQ(LastUpload(bridge, *second.normal)->pixels, Expected(2, 1.0f).at(kNormalUid));
}

// Destroys one of two materials between the sending of the link and its collection. The worker's
// results for it have no owner any more and must be dropped, while the other material in the same
// batch completes.
TEST_F(SubstanceSystemTest, AMaterialDestroyedWhileItsWorkIsInFlightLeavesNothingBehind)
{
    StoneMaterial gone(*package, 3), kept(*package, 5);
    gone.Load();
    kept.Load();
    System().Update(false); // the link is on its way
    gone.Destroy();
    System().WaitForAll();
    EXPECT_FALSE(System().IsBusy());
    EXPECT_EQ(kept.normal->GetGenerationState(), ProceduralTexture::kComputedUploaded);
    EXPECT_EQ(LastUpload(bridge, *kept.normal)->pixels, Expected(5, 1.0f).at(kNormalUid));
}

TEST_F(SubstanceSystemTest, AMalformedPackageBreaksTheMaterialWithAnError)
{
    ProcKit::Graph cyclic = StoneGraph();
    // Node 2 already reads node 1, so making node 1 read node 2 closes the loop 1, 2, 1.
    cyclic.nodes[1].sources = {2};
    const std::vector<uint8_t> bytes = StonePackage(cyclic);
    package->GetPackageData()->packageBytes.assign(bytes.data(), bytes.data() + bytes.size());
    // Opened before the load, because the error is logged while the system links.
    LogCapture log;
    StoneMaterial stone(*package, 1);
    stone.Load();
    System().WaitForAll();
    EXPECT_NE(stone.material->GetFlags() & kProceduralBroken, 0u);
    EXPECT_EQ(log.CountContaining("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory): the nodes form a cycle"), 1u);
    // The texture's own load put the placeholder on the device, and with no computed output it
    // stays there.
    EXPECT_EQ(stone.normal->GetGenerationState(), ProceduralTexture::kPlaceholderUploaded);
}

// Each asset or scene load raises the counter as it starts; a material records it when made, and
// records 0 while no system runs.
TEST_F(SubstanceSystemTest, ANewMaterialRecordsTheLoadCounter)
{
    // Compared by difference, since the counter's starting value is not this test's concern.
    const int32_t before = System().GetLoadCounter();
    System().RaiseLoadCounter();
    System().RaiseLoadCounter();
    ObjectHolder<ProceduralMaterial> made;
    EXPECT_EQ(made->GetLoadStamp(), before + 2);
    StopSubstanceSystem();
    ObjectHolder<ProceduralMaterial> alone;
    EXPECT_EQ(alone->GetLoadStamp(), 0);
    // Started again so that TearDown, and the holders released before it, find a running system.
    StartSubstanceSystem(0);
}

namespace
{
// A guard against a hung worker, not a timer: a sanitizer build on a busy machine takes many
// times a quiet run's few milliseconds.
constexpr auto kWorkerGuard = std::chrono::seconds(120);

// Frames the worker until it has handled what it was handed.
bool WaitForWorker(const SubstanceSystem& system)
{
    // Only watches the worker and does not call Update, so results that are ready stay
    // uncollected. It suits work that needs nothing more from the main thread; a worker waiting
    // for input pixels would stay busy until the guard runs out.
    const auto deadline = std::chrono::steady_clock::now() + kWorkerGuard;
    while (system.IsWorkerBusy() && std::chrono::steady_clock::now() < deadline)
        usleep(500);
    // Asks once more instead of reporting the deadline, so work that ends just as the time runs
    // out still counts as done.
    return !system.IsWorkerBusy();
}
} // namespace

TEST_F(SubstanceSystemTest, MaterialsFinishingInOneFrameBeyondTheUploadCapWaitForTheNextUpdate)
{
    // One more than a single Update may upload, so exactly one material has to wait.
    constexpr int kCount = SubstanceSystem::kMaxMaterialsUploadedPerUpdate + 1;
    std::vector<std::unique_ptr<StoneMaterial>> stones;
    for (int i = 0; i < kCount; ++i)
    {
        // The index is also the seed, which gives each material its own expected pixels.
        stones.push_back(std::make_unique<StoneMaterial>(*package, i));
        stones.back()->Load();
    }
    // The link, then the generations: each step's work is done before the next Update collects it,
    // so every material's results arrive in the third Update.
    for (int stepNumber = 0; stepNumber < 2; ++stepNumber)
    {
        System().Update(false);
        ASSERT_TRUE(WaitForWorker(System()));
    }
    // Lists the materials whose normal output is computed and on the device. It is evaluated
    // afresh at each call.
    auto uploaded = [&] {
        std::vector<int32_t> ids;
        for (const auto& stone : stones)
            if (stone->normal->GetGenerationState() == ProceduralTexture::kComputedUploaded)
                ids.push_back(stone->material->GetInstanceID());
        return ids;
    };
    ASSERT_TRUE(uploaded().empty());
    System().Update(false);
    const std::vector<int32_t> first = uploaded();
    ASSERT_EQ(first.size(), static_cast<size_t>(SubstanceSystem::kMaxMaterialsUploadedPerUpdate));
    // The materials are served in order of instance id, so the one left over is found by its id
    // and not by its place in the vector.
    const auto last = std::max_element(stones.begin(), stones.end(),
                                       [](const auto& a, const auto& b) { return a->material->GetInstanceID() < b->material->GetInstanceID(); });
    EXPECT_EQ(std::count(first.begin(), first.end(), (*last)->material->GetInstanceID()), 0) << "the highest instance id waits";
    // The waiting material's generation stays pending until its upload, which also keeps the
    // system busy although the worker has finished.
    EXPECT_EQ((*last)->material->GetPendingGenerations(), 1);
    EXPECT_TRUE(System().IsBusy());
    System().Update(false);
    EXPECT_EQ(uploaded().size(), static_cast<size_t>(kCount));
    EXPECT_EQ((*last)->material->GetPendingGenerations(), 0);
    // The distance from the start of the vector is the index, and so the seed, of the waiting
    // material.
    EXPECT_EQ(LastUpload(bridge, *(*last)->normal)->pixels, Expected(static_cast<int>(last - stones.begin()), 1.0f).at(kNormalUid));
    System().WaitForAll();
}

namespace
{
constexpr uint32_t kStampUid = 9;

// One output showing the "pattern" image input as it reaches the kit; further image inputs, which
// no node reads, only make the worker ask for more pixels.
std::vector<uint8_t> StampPackage(int imageInputs = 1)
{
    // The output copies the image input directly, so the uploaded pixels show what the main thread
    // handed to the worker.
    ProcKit::Graph graph;
    graph.name = "stamp";
    graph.inputs = {ProcKit::InputDesc{1, ProcKit::kInputInteger2, false, "$outputsize", {kSizeLog2, kSizeLog2, 0, 0}}};
    // Image inputs get the identifiers 4, 5 and so on, the first named "pattern" and the next
    // "extra1". StampMaterial builds the same names and identifiers, and the two have to stay in
    // step.
    for (int i = 0; i < imageInputs; ++i)
        graph.inputs.push_back(ProcKit::InputDesc{static_cast<uint32_t>(4 + i), ProcKit::kInputImage, false, i == 0 ? "pattern" : "extra" + std::to_string(i), {0, 0, 0, 0}});
    // Parameter 1 is the position of "pattern" in the input list, after the output size at 0.
    graph.nodes = {MakeNode(ProcKit::NodeKind::ImageInput, {1})};
    ProcKit::Output output;
    output.uid = kStampUid;
    output.name = "stamp";
    output.node = 0;
    output.mipCount = 1;
    ProcKit::SetPlainChannels(output);
    graph.outputs = {output};
    ProcKit::BindSpecialInputs(graph);
    ProcKit::Package package;
    package.graphs = {graph};
    return ProcKit::WritePackage(package);
}

// A material of the stamp graph whose image inputs all show one texture.
struct StampMaterial
{
    ObjectHolder<ProceduralMaterial> material;
    ObjectHolder<ProceduralTexture> output;

    // The number of image inputs must be the one the package was made with. The source texture is
    // only referred to, so it has to outlive the material's work.
    StampMaterial(SubstanceArchive& package, Texture2D& source, int imageInputs = 1)
    {
        material->SetName("Stamp");
        material->SetPrototypeName("stamp");
        material->SetLoadingBehavior(kProceduralGenerate);
        output->GetRecord().textureUID = (static_cast<uint64_t>(kStampUid) << 32) | kStampUid;
        output->GetRecord().format = ProceduralTexture::kFormatRaw;
        output->GetRecord().alphaSourceIsGrayscale = false;
        output->GetRecord().mipmaps = 1;
        output->SetMaterial(material.object);
        material->GetInputs() = {MakeInput("$outputsize", kSubstanceInputInteger2, kSizeLog2, 1, {kStampUid})};
        for (int i = 0; i < imageInputs; ++i)
        {
            SubstanceInput image = MakeInput(i == 0 ? "pattern" : ("extra" + std::to_string(i)).c_str(), kSubstanceInputImage, 0,
                                             static_cast<uint32_t>(4 + i), {kStampUid});
            // Every image input points at the same texture, yet each is still a separate request
            // from the worker.
            image.value.texture = PPtr<Texture2D>(&source);
            material->GetInputs().push_back(image);
        }
        material->SetPackage(&package);
        material->SetTextures({PPtr<ProceduralTexture>(output.object)});
    }
    void Load()
    {
        output->OnAfterLoad(kAfterLoadFromFile);
        material->OnAfterLoad(kAfterLoadFromFile);
    }
};

// The 2 x 2 source texture, first row first, and what the kit must see of each of its pixels.
struct TextureInputCase
{
    // Both arrays are in the source's own row order; the flip is applied when the test compares. A
    // null error means that the material must log nothing.
    const char* what;
    bool readable;
    int usageMode;
    ColorRGBA32 pixels[4];
    ColorRGBA32 seen[4];
    const char* error;
};
} // namespace

// The main thread reads a texture input's pixels for the worker: a readable texture's rows reach the
// kit flipped (a packed normal map rebuilt as a full normal first); a texture without pixels in
// memory is logged and reaches the kit as opaque red.
TEST_F(SubstanceSystemTest, TextureInputsAreReadOnTheMainThreadForTheWorker)
{
    const ColorRGBA32 red(255, 0, 0, 255);
    // Take the second packed pixel, alpha 64 and green 191: x = 2 * 64 / 255 - 1 = -0.498 and y =
    // 0.498, so z = 255 * sqrt(1 - 0.248 - 0.248) = 181. In the first pixel x is already 1 and the
    // squares sum to just over 1, so z is 0 and not the root of a negative number.
    const TextureInputCase cases[] = {
        {"readable", true, 0, {{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 200}, {100, 110, 120, 50}},
         {{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 200}, {100, 110, 120, 50}}, nullptr},
        // x from alpha, y from green, z = 255 sqrt(1 - x^2 - y^2) with both mapped to [-1, 1].
        {"packed normal map", true, 3, {{1, 128, 3, 255}, {5, 191, 7, 64}, {9, 128, 11, 128}, {13, 60, 15, 200}},
         {{255, 128, 0, 255}, {64, 191, 181, 255}, {128, 128, 254, 255}, {200, 60, 160, 255}}, nullptr},
        {"not readable", false, 0, {{10, 20, 30, 255}, {40, 50, 60, 255}, {70, 80, 90, 200}, {100, 110, 120, 50}}, {red, red, red, red},
         "ProceduralMaterial(Stamp): Unexpected error (Texture input is not in RAM), try a reimport"},
    };
    const std::vector<uint8_t> bytes = StampPackage();
    package->GetPackageData()->packageBytes.assign(bytes.data(), bytes.data() + bytes.size());
    for (const TextureInputCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Declared before the stamp material, so it is destroyed after it.
        ObjectHolder<Texture2D> source;
        ASSERT_TRUE(source->InitTexture(2, 2, kTexFormatRGBA32, 0));
        source->SetUsageMode(c.usageMode);
        source->SetPixels32(0, c.pixels, 4);
        // The second argument drops the CPU copy after the upload, which is what makes the source
        // unreadable; the next line confirms it.
        source->Apply(false, !c.readable);
        ASSERT_EQ(source->GetCPUData() == nullptr, !c.readable);

        StampMaterial stamp(*package, *source);
        LogCapture log;
        stamp.Load();
        System().WaitForAll();

        const RecordingTextureBridge::Upload* upload = LastUpload(bridge, *stamp.output);
        ASSERT_NE(upload, nullptr);
        const int size = 1 << kSizeLog2;
        ASSERT_EQ(upload->pixels.size(), static_cast<size_t>(size * size * 4));
        // Nearest sampling of the 2 x 2 image: each quarter of the output is one source pixel, the
        // source's second row in the output's first half.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
            {
                // The half edge is 8. Output row 0, column 0 gives (1 - 0) * 2 + 0 = 2, the first
                // pixel of the source's second row; row 8, column 8 gives (1 - 1) * 2 + 1 = 1, the
                // second pixel of its first row.
                const ColorRGBA32& want = c.seen[(1 - y / (size / 2)) * 2 + x / (size / 2)];
                const uint8_t* got = upload->pixels.data() + (y * size + x) * 4;
                ASSERT_EQ((std::vector<int>{got[0], got[1], got[2], got[3]}), (std::vector<int>{want.r, want.g, want.b, want.a}))
                    << x << ", " << y;
            }
        if (c.error != nullptr)
            EXPECT_EQ(log.CountContaining(c.error), 1u);
        else
            EXPECT_EQ(log.CountContaining("ProceduralMaterial(Stamp)"), 0u);
    }
}

// A material's graph released on the main thread while the worker works is released by the worker
// after its list, never under a computation; at other times at once.
TEST_F(SubstanceSystemTest, AHandleReleasedWhileTheWorkerIsBusyIsReleasedByTheWorkerAfterItsList)
{
    // Held by a unique_ptr so that it can be destroyed in the middle of the test, while the worker
    // is busy with another material.
    auto stone = std::make_unique<StoneMaterial>(*package, 1);
    stone->Load();
    // The link and generation must be complete, so that there is a linked graph to release.
    System().WaitForAll();
    ASSERT_NE(stone->material->GetData().linkedData, nullptr);

    // A second package, because the stone material was linked from the fixture's own.
    ObjectHolder<SubstanceArchive> stampPackage;
    // Two image inputs are the least that keep the worker waiting past one Update: that Update
    // answers the first request and leaves the second open.
    const std::vector<uint8_t> bytes = StampPackage(2);
    stampPackage->GetPackageData()->packageBytes.assign(bytes.data(), bytes.data() + bytes.size());
    ObjectHolder<Texture2D> source;
    ASSERT_TRUE(source->InitTexture(2, 2, kTexFormatRGBA32, 0));
    StampMaterial stamp(*stampPackage, *source, 2);
    stamp.Load();
    System().Update(false); // the link
    ASSERT_TRUE(WaitForWorker(System()));
    // The generation: the worker asks for two inputs' pixels, one per Update, so it stays busy at
    // least until the next one.
    System().Update(false);
    ASSERT_TRUE(System().IsWorkerBusy());
    const int32_t released = System().GetReleasedHandleCount();
    // Destroys the stone material and with it the last use of its linked graph. The count must not
    // move yet, because the worker is in the middle of its list.
    stone.reset();
    EXPECT_EQ(System().GetReleasedHandleCount(), released) << "deferred";
    System().WaitForAll();
    EXPECT_EQ(System().GetReleasedHandleCount(), released + 1);
    EXPECT_EQ(stamp.output->GetGenerationState(), ProceduralTexture::kComputedUploaded);

    // An idle worker: at once.
    StoneMaterial again(*package, 2);
    again.Load();
    System().WaitForAll();
    again.Destroy();
    // One more than before at once, without another Update, since the worker has nothing in hand.
    EXPECT_EQ(System().GetReleasedHandleCount(), released + 2);
}

namespace
{
// The output cache in a folder of the test's own, with a material of behaviour 4 and a fixed hash.
class ProceduralCacheTest : public SubstanceSystemTest
{
protected:
    void SetUp() override
    {
        // The process id keeps test processes running side by side out of each other's folders.
        // The folder is emptied first in case an earlier process with the same id left files.
        m_Root = std::filesystem::temp_directory_path() / ("tavix-procedural-cache-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_Root);
        std::filesystem::create_directories(m_Root);
        // An existing manager is dropped before the root is changed, and the cache hooks are
        // installed before the system starts, so its first material already finds the cache.
        DestroyCachingManager();
        SetCachingRoot(m_Root.string().c_str());
        ProceduralCache::Install();
        SubstanceSystemTest::SetUp();
    }
    void TearDown() override
    {
        // The system stops before the hooks are cleared, so the worker is not running while they
        // are replaced. The folder is removed last, when the caching manager is gone too.
        SubstanceSystemTest::TearDown();
        SetSubstanceCacheHooks(SubstanceCacheHooks());
        DestroyCachingManager();
        SetCachingRoot("");
        std::filesystem::remove_all(m_Root);
    }
    // One run: a fresh material of the same hash loaded and waited for; answers the computations run.
    int Run(std::vector<uint8_t>* normal = nullptr)
    {
        // The compute count belongs to the whole system, so a run is measured by difference: 1
        // when the outputs were computed, 0 when the cache supplied them.
        const int32_t before = System().GetComputeCount();
        StoneMaterial stone(*package, 6, kProceduralCache);
        Hash128 hash;
        // Sets the first byte only and leaves the others as Hash128 makes them. Every run uses the
        // same hash, so later runs look in the folder written by the first.
        reinterpret_cast<uint8_t*>(&hash)[0] = 200;
        stone.material->SetHash(hash);
        stone.Load();
        System().WaitForAll();
        EXPECT_EQ(stone.normal->GetGenerationState(), ProceduralTexture::kComputedUploaded);
        // Copied out before the material and its textures are destroyed at the end of the run.
        if (normal != nullptr)
            *normal = LastUpload(bridge, *stone.normal)->pixels;
        return System().GetComputeCount() - before;
    }
    std::filesystem::path Folder()
    {
        // rfind with position 0 matches only at the start of the name, so this finds a folder
        // beginning with "200", the hash's first byte in decimal. The path is empty when there is
        // none.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_Root))
            if (entry.is_directory() && entry.path().filename().string().rfind("200", 0) == 0)
                return entry.path();
        return {};
    }

    std::filesystem::path m_Root;
};
} // namespace

TEST_F(ProceduralCacheTest, TheFirstRunWritesTheCacheAndTheSecondLoadsItWithoutComputing)
{
    std::vector<uint8_t> computed, cached;
    EXPECT_EQ(Run(&computed), 1);
    const std::filesystem::path folder = Folder();
    ASSERT_FALSE(folder.empty()) << "the hash's first byte 200 opens the folder name";
    for (uint32_t uid : {kDiffuseUid, kNormalUid})
    {
        // Each output has a file of its own, so uid 8 is stored as 8.cache.
        const std::filesystem::path file = folder / (std::to_string(uid) + ".cache");
        ASSERT_TRUE(std::filesystem::exists(file));
        std::ifstream in(file, std::ios::binary);
        uint32_t magic = 0, compressed = 0;
        in.read(reinterpret_cast<char*>(&magic), 4);
        // The compressed size is the four bytes at offset 12. Header and compressed block together
        // must account for the whole file, which is also how a longer or shorter file is
        // recognized.
        in.seekg(12);
        in.read(reinterpret_cast<char*>(&compressed), 4);
        EXPECT_EQ(magic, ProceduralCache::kMagic);
        EXPECT_EQ(std::filesystem::file_size(file), compressed + ProceduralCache::kHeaderBytes);
    }
    // The second run has new objects and the same hash; its pixels must equal both the first run's
    // and the kit's own.
    EXPECT_EQ(Run(&cached), 0) << "every output came from the cache";
    EXPECT_EQ(cached, computed);
    EXPECT_EQ(cached, Expected(6, 1.0f).at(kNormalUid));
}

TEST_F(ProceduralCacheTest, CorruptCacheFilesAreDeletedAndTheirOutputsComputed)
{
    // Each case damages the normal output's file in one way. Captureless lambdas convert to the
    // plain function pointer, so the table needs no other storage.
    struct Case
    {
        const char* what;
        void (*spoil)(const std::filesystem::path& file);
    };
    const Case cases[] = {
        {"one byte longer", [](const std::filesystem::path& file) { std::ofstream(file, std::ios::binary | std::ios::app).put('\0'); }},
        {"cut short", [](const std::filesystem::path& file) { std::filesystem::resize_file(file, std::filesystem::file_size(file) - 3); }},
        {"a size its description does not imply",
         [](const std::filesystem::path& file) {
             // Opening for both reading and writing keeps the existing content; writing alone
             // would cut the file to nothing. The four bytes at offset 16 hold the unpacked size,
             // 16 x 16 x 4 = 1024 for this output, so 12 contradicts the description.
             std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
             const uint32_t wrong = 12;
             out.seekp(16);
             out.write(reinterpret_cast<const char*>(&wrong), 4);
         }},
        {"an edge wider than the kit makes, with the size it implies",
         [](const std::filesystem::path& file) {
             // The width is the two bytes at offset 4. The implied size 8192 x 16 x 4 = 524288 is
             // written with it so that the two agree, leaving the limit on the edge as the check
             // that has to reject the file.
             const uint16_t width = 8192;
             const uint32_t implied = 8192u * (1u << kSizeLog2) * 4u;
             std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
             out.seekp(4);
             out.write(reinterpret_cast<const char*>(&width), 2);
             out.seekp(16);
             out.write(reinterpret_cast<const char*>(&implied), 4);
         }},
        {"a block that does not decode",
         [](const std::filesystem::path& file) {
             // Every byte of the block a literal-length run that never ends.
             const size_t block = std::filesystem::file_size(file) - ProceduralCache::kHeaderBytes;
             std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
             out.seekp(ProceduralCache::kHeaderBytes);
             // The file keeps its length and its header, so the damage shows only when the block
             // is unpacked.
             const std::string junk(block, char(0xFF));
             out.write(junk.data(), static_cast<std::streamsize>(junk.size()));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> first, again;
        // Makes sure that the file exists. Its computations are not counted, because from the
        // second case on the cache is already filled by the case before.
        Run(&first);
        const std::filesystem::path file = Folder() / (std::to_string(kNormalUid) + ".cache");
        ASSERT_TRUE(std::filesystem::exists(file));
        c.spoil(file);
        // One damaged file of two is enough to start a computation, and the result must equal what
        // was there before the damage.
        EXPECT_EQ(Run(&again), 1) << "computed again";
        EXPECT_EQ(again, first);
        // Written again after the computation: the third run reads it all.
        EXPECT_EQ(Run(), 0);
    }
}
