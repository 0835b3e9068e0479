// The procedural system end to end without a device: materials linked and computed by ProcKit on the
// system's worker, their outputs uploaded into their textures by Update (recorded by the bridge).
#include <gtest/gtest.h>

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
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Player/CachingManager.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/Module/ProceduralCache.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"
#include "Runtime/Textures/Procedural/SubstanceSystem.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Textures/RecordingTextureBridge.h"

namespace
{
constexpr uint32_t kDiffuseUid = 7;
constexpr uint32_t kNormalUid = 8;
constexpr int kSizeLog2 = 4;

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
    graph.nodes = {MakeNode(ProcKit::NodeKind::Noise, {2, 5, 3, 0.5f}), MakeNode(ProcKit::NodeKind::Levels, {0, 1, 1, 0, 1}, {0}),
                   MakeNode(ProcKit::NodeKind::HeightToNormal, {3}, {1}), MakeNode(ProcKit::NodeKind::Tiles, {2, 2, 0.2f, 0.5f}),
                   MakeNode(ProcKit::NodeKind::Constant, {0.6f, 0.2f, 0.1f, 1}), MakeNode(ProcKit::NodeKind::Constant, {0.9f, 0.9f, 0.8f, 1}),
                   MakeNode(ProcKit::NodeKind::Blend, {ProcKit::kBlendMasked, 1}, {5, 4, 3})};
    graph.nodes[1].bindings = {ProcKit::Binding{4, 0, 2}};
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
    input.internalType = type;
    input.value.scalar[0] = value;
    input.value.scalar[1] = type == kSubstanceInputInteger2 ? value : 0.0f;
    input.internalIdentifier = uid;
    input.alteredTexturesUID = std::move(altered);
    return input;
}

// A material of the stone graph with its two outputs, loaded as a file's load leaves it.
struct StoneMaterial
{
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
            texture->GetRecord().textureUID = (static_cast<uint64_t>(uid) << 32) | uid;
            texture->GetRecord().format = ProceduralTexture::kFormatRaw;
            // Alpha from the output's own alpha (grayscale alpha sources take its red).
            texture->GetRecord().alphaSourceIsGrayscale = false;
            texture->GetRecord().mipmaps = 1;
            texture->SetMaterial(material);
        }
        material->GetInputs() = {MakeInput("$outputsize", kSubstanceInputInteger2, kSizeLog2, 1, {kDiffuseUid, kNormalUid}),
                                 MakeInput("$randomseed", kSubstanceInputInteger, static_cast<float>(seed), 2, {kDiffuseUid, kNormalUid}),
                                 MakeInput("contrast", kSubstanceInputFloat1, 1.0f, 3, {kNormalUid})};
        material->SetPackage(&package);
        material->SetTextures({PPtr<ProceduralTexture>(diffuse), PPtr<ProceduralTexture>(normal)});
    }
    // A file's load may after-load the material before its textures.
    void Load(bool materialFirst = false)
    {
        if (materialFirst)
            material->OnAfterLoad(kAfterLoadFromFile);
        diffuse->OnAfterLoad(kAfterLoadFromFile);
        normal->OnAfterLoad(kAfterLoadFromFile);
        if (!materialFirst)
            material->OnAfterLoad(kAfterLoadFromFile);
    }
    void Destroy()
    {
        for (Object*& object : std::vector<Object*>{material, diffuse, normal})
            DestroyAndFreeObject(object);
        material = nullptr;
    }
    ~StoneMaterial()
    {
        if (material != nullptr)
            Destroy();
    }
};

// What the kit computes for the graph with a seed and contrast, straight from its engine.
std::map<uint32_t, std::vector<uint8_t>> Expected(int seed, float contrast)
{
    const std::vector<uint8_t> bytes = StonePackage();
    std::unique_ptr<ProcKit::Engine> engine;
    std::string error;
    EXPECT_EQ(ProcKit::Engine::Create(ProcKit::Context{[](size_t size, size_t) { return std::malloc(size); }}, bytes.data(), bytes.size(), engine, error),
              ProcKit::kStatusOk);
    const int32_t seedValue[4] = {seed, 0, 0, 0};
    const float contrastValue[4] = {contrast, 0, 0, 0};
    engine->PushInput(1, ProcKit::kInputInteger, 0, seedValue);
    engine->PushInput(2, ProcKit::kInputFloat1, 0, contrastValue);
    const uint32_t uids[2] = {kDiffuseUid, kNormalUid};
    engine->PushOutputs(ProcKit::kPushOutputs, uids, 2);
    std::map<uint32_t, std::vector<uint8_t>> outputs;
    engine->Compute(
        [](void* user, uint32_t uid, const ProcKit::OutputTexture& texture) {
            (*static_cast<std::map<uint32_t, std::vector<uint8_t>>*>(user))[uid].assign(texture.buffer, texture.buffer + texture.byteCount);
            std::free(texture.buffer);
        },
        &outputs);
    return outputs;
}

// The last upload of a texture's device id.
const RecordingTextureBridge::Upload* LastUpload(const RecordingTextureBridge& bridge, const ProceduralTexture& texture)
{
    const RecordingTextureBridge::Upload* last = nullptr;
    for (const RecordingTextureBridge::Upload& upload : bridge.uploads)
        if (upload.id == texture.GetTextureID())
            last = &upload;
    return last;
}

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
        StopSubstanceSystem();
        DestroyAndFreeObject(package);
    }
    SubstanceSystem& System() { return *GetSubstanceSystem(); }

    RecordingTextureBridge bridge;
    SubstanceArchive* package = NewObject<SubstanceArchive>();
};
} // namespace

TEST_F(SubstanceSystemTest, LoadedMaterialsAreComputedOnTheWorkerAndUploadedByUpdate)
{
    StoneMaterial stone(*package, 4);
    stone.Load();
    EXPECT_EQ(stone.material->GetPendingGenerations(), 1);
    EXPECT_TRUE(System().IsBusy());
    SubstanceProgress progress;
    System().WaitForAll(&progress);
    EXPECT_FALSE(System().IsBusy());
    EXPECT_EQ(progress.fraction, 1.0f);
    EXPECT_EQ(stone.material->GetPendingGenerations(), 0);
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
    const std::vector<uint8_t> diffuseBefore = LastUpload(bridge, *stone.diffuse)->pixels;
    const float contrast[4] = {0.4f, 0, 0, 0};
    ASSERT_TRUE(stone.material->SetInput("contrast", contrast));
    stone.material->RebuildTextures();
    System().WaitForAll();
    ASSERT_EQ(bridge.uploads.size(), uploads + 1) << "the normal alone";
    EXPECT_EQ(bridge.uploads.back().id, stone.normal->GetTextureID());
    EXPECT_EQ(bridge.uploads.back().pixels, Expected(4, 0.4f).at(kNormalUid));
    EXPECT_EQ(LastUpload(bridge, *stone.diffuse)->pixels, diffuseBefore);
}

TEST_F(SubstanceSystemTest, TwoMaterialsOfOnePrototypeLinkTogetherAsTheirOwnInstances)
{
    const int32_t links = System().GetLinkCount();
    StoneMaterial first(*package, 1), second(*package, 2);
    first.Load();
    second.Load(true);
    System().WaitForAll();
    EXPECT_EQ(System().GetLinkCount(), links + 1) << "one batch";
    EXPECT_EQ(first.material->GetData().linkedData, second.material->GetData().linkedData);
    EXPECT_EQ(LastUpload(bridge, *first.normal)->pixels, Expected(1, 1.0f).at(kNormalUid));
    EXPECT_EQ(LastUpload(bridge, *second.normal)->pixels, Expected(2, 1.0f).at(kNormalUid));
}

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
    cyclic.nodes[1].sources = {2};
    const std::vector<uint8_t> bytes = StonePackage(cyclic);
    package->GetPackageData()->packageBytes.assign(bytes.data(), bytes.data() + bytes.size());
    LogCapture log;
    StoneMaterial stone(*package, 1);
    stone.Load();
    System().WaitForAll();
    EXPECT_NE(stone.material->GetFlags() & kProceduralBroken, 0u);
    EXPECT_EQ(log.CountContaining("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory): the nodes form a cycle"), 1u);
    EXPECT_EQ(stone.normal->GetGenerationState(), ProceduralTexture::kPlaceholderUploaded);
}

namespace
{
// The output cache in a folder of the test's own, with a material of behaviour 4 and a fixed hash.
class ProceduralCacheTest : public SubstanceSystemTest
{
protected:
    void SetUp() override
    {
        m_Root = std::filesystem::temp_directory_path() / ("tavix-procedural-cache-" + std::to_string(getpid()));
        std::filesystem::remove_all(m_Root);
        std::filesystem::create_directories(m_Root);
        DestroyCachingManager();
        SetCachingRoot(m_Root.string().c_str());
        ProceduralCache::Install();
        SubstanceSystemTest::SetUp();
    }
    void TearDown() override
    {
        SubstanceSystemTest::TearDown();
        SetSubstanceCacheHooks(SubstanceCacheHooks());
        DestroyCachingManager();
        SetCachingRoot("");
        std::filesystem::remove_all(m_Root);
    }
    // One run: a fresh material of the same hash loaded and waited for; answers the computations run.
    int Run(std::vector<uint8_t>* normal = nullptr)
    {
        const int32_t before = System().GetComputeCount();
        StoneMaterial stone(*package, 6, kProceduralCache);
        Hash128 hash;
        reinterpret_cast<uint8_t*>(&hash)[0] = 200;
        stone.material->SetHash(hash);
        stone.Load();
        System().WaitForAll();
        EXPECT_EQ(stone.normal->GetGenerationState(), ProceduralTexture::kComputedUploaded);
        if (normal != nullptr)
            *normal = LastUpload(bridge, *stone.normal)->pixels;
        return System().GetComputeCount() - before;
    }
    std::filesystem::path Folder()
    {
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
        const std::filesystem::path file = folder / (std::to_string(uid) + ".cache");
        ASSERT_TRUE(std::filesystem::exists(file));
        std::ifstream in(file, std::ios::binary);
        uint32_t magic = 0, compressed = 0;
        in.read(reinterpret_cast<char*>(&magic), 4);
        in.seekg(12);
        in.read(reinterpret_cast<char*>(&compressed), 4);
        EXPECT_EQ(magic, ProceduralCache::kMagic);
        EXPECT_EQ(std::filesystem::file_size(file), compressed + ProceduralCache::kHeaderBytes);
    }
    EXPECT_EQ(Run(&cached), 0) << "every output came from the cache";
    EXPECT_EQ(cached, computed);
    EXPECT_EQ(cached, Expected(6, 1.0f).at(kNormalUid));
}

TEST_F(ProceduralCacheTest, CorruptCacheFilesAreDeletedAndTheirOutputsComputed)
{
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
             std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
             const uint32_t wrong = 12;
             out.seekp(16);
             out.write(reinterpret_cast<const char*>(&wrong), 4);
         }},
        {"a block that does not decode",
         [](const std::filesystem::path& file) {
             // Every byte of the block a literal-length run that never ends.
             const size_t block = std::filesystem::file_size(file) - ProceduralCache::kHeaderBytes;
             std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
             out.seekp(ProceduralCache::kHeaderBytes);
             const std::string junk(block, char(0xFF));
             out.write(junk.data(), static_cast<std::streamsize>(junk.size()));
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> first, again;
        Run(&first);
        const std::filesystem::path file = Folder() / (std::to_string(kNormalUid) + ".cache");
        ASSERT_TRUE(std::filesystem::exists(file));
        c.spoil(file);
        EXPECT_EQ(Run(&again), 1) << "computed again";
        EXPECT_EQ(again, first);
        // Written again after the computation: the third run reads it all.
        EXPECT_EQ(Run(), 0);
    }
}
