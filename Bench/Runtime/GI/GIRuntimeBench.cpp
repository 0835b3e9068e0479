/*
 * Prepares a realtime GI scene on disk and in memory, then times the manager's update on it when
 * its inputs stay the same, next to a loop that performs only the hashing. A second pair of
 * benchmarks dilates and halves an albedo image, once through the engine function and once through
 * plain loops. The update pair shares one lazily built scene whose first frames run during
 * construction; the albedo pair regenerates the same seeded image. Work that would blur a
 * comparison, such as flushing the solver or restoring the image, sits between PauseTiming and
 * ResumeTiming.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

#include "Bench/Common/BenchObjectModel.h"
#include "Runtime/Cameras/Light.h"
#include "Runtime/Foundation/Hash/SpookyHash.h"
#include "Runtime/GI/Realtime/GIAlbedoImage.h"
#include "Runtime/GI/Realtime/GIDataFiles.h"
#include "Runtime/GI/Realtime/GIRuntimeManager.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Transform.h"
#include "Tests/Platform/GIKit/GIKitFixtures.h"

// The GI runtime's per-frame cost:
// - Update of a scene with 64 systems and 200 lights when nothing changed, against hashing the same
//   light and environment bytes with SpookyHash::Hash128 alone (goal within 1.5x: no work beyond the
//   hashes). The kit's solve runs on its own thread and is waited for outside the timing;
// - the dilation and halving of a 1024 x 1024 albedo image against a plain two-pass loop over the
//   same bytes (a 3 x 3 mean of the uncovered texels, then 2 x 2 means; goal within 1.2x).
namespace
{
using namespace GIKitFixtures;

constexpr int kSystemCount = 64;
constexpr int kLightCount = 200;
constexpr int kAtlasSize = 16;
constexpr int kAlbedoSize = 1024;

// Stores one data blob under the name derived from its hash and extension. The parent folder is
// created from the full path, so a name that contains subfolders works too. The stream is a
// temporary and closes at the end of the statement, so the file is complete on return.
void WriteFile(const std::filesystem::path& folder, const Hash128& hash, const char* extension, const std::vector<uint8_t>& bytes)
{
    const std::filesystem::path path = folder / GetGIFileName(hash, extension).c_str();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Owns everything the update benchmarks need. The constructor's order matters: the kit gets its
// allocator before kit objects are made, the settings sit in their manager slot before the GI
// manager exists, and the files and the mapping are complete before LoadGIData is called.
struct UpdateScene
{
    std::filesystem::path folder;
    LightmapSettings* settings = nullptr;
    GIRuntimeManager* manager = nullptr;
    std::vector<Light*> lights;

    UpdateScene()
    {
        EnsureBenchObjectModel(108);
        GIKit::SetAllocator(&allocator);
        folder = std::filesystem::temp_directory_path() / "tavix-gi-bench";
        // Clears out files left by an earlier run, so that only the data written below is found.
        std::filesystem::remove_all(folder);
        settings = NewObject<LightmapSettings>();
        settings->Reset();
        SetManagerBySlot(kLightmapSettingsSlot, settings);
        settings->GetGISettings().m_EnableRealtimeLightmaps = true;
        GISceneMapping& mapping = settings->GetSceneMapping();
        mapping.GetSystemAtlases().push_back(GISystemAtlasInformation{kAtlasSize, Hash128{{1, 1}}, 0});
        for (int i = 0; i < kSystemCount; ++i)
        {
            // Each system has two identities: the guid written into its workspace, core and albedo
            // data and repeated in the mapping, and the data hash that names its files. System 0
            // has guid {1, 7} and files named from {1, 9}. Adding one to the index keeps the first
            // word from being zero.
            const GeoGuid guid{static_cast<uint64_t>(i) + 1, 7};
            const Hash128 data{{static_cast<uint64_t>(i) + 1, 9}};
            InputWorkspaceSource ws = FacingPatchesWorkspace();
            ws.guid = guid;
            RadSystemCoreSource core = FacingPatchesCore();
            core.guid = guid;
            ClusterAlbedoSource albedo = FacingPatchesAlbedo();
            albedo.guid = guid;
            WriteFile(folder, data, "iws.neo", Bytes(&WriteInputWorkspace, ws));
            WriteFile(folder, data, "rsc.neo", Bytes(&WriteRadSystemCore, core));
            WriteFile(folder, data, "caw", Bytes(&WriteClusterAlbedoWorkspaceMaterialData, albedo));
            std::vector<uint8_t> vis, rgb, ecm;
            // These streams write into the vectors declared above, so each vector must be filled
            // through its stream before it goes to WriteFile.
            MemoryGeoStream visStream(vis), rgbStream(rgb), ecmStream(ecm);
            WriteVisibilityData(visStream, {255, 255});
            WriteFile(folder, data, "vis", vis);
            GeoRGBXTexture* texture = GeoRGBXTexture::Create();
            texture->Resize(2, 1);
            texture->Save(rgbStream);
            // The texture is needed only to produce its serialized bytes, so it is released once
            // they are in the vector.
            texture->Release();
            WriteFile(folder, data, "rgb", rgb);
            WriteValue(ecmStream, int32_t(2));
            WriteValue(ecmStream, int32_t(1));
            WriteValue(ecmStream, uint32_t(1));
            WriteValue(ecmStream, uint32_t(1));
            WriteFile(folder, data, "ecm", ecm);
            // Packs the systems eight to a row, two texels apart, to match the 2 x 1 texture saved
            // for each. System 10 lands at x = 4, y = 1, and the last one, 63, at x = 14, y = 7,
            // so a row fills the 16-texel atlas width exactly.
            mapping.GetSystems().push_back(
                GISystemInformation{0, 0, 0, (i % 8) * 2, i / 8, ToHash128(guid), data});
        }
        // Runs after the last system is added, since an index built earlier would not cover the
        // later ones.
        mapping.RebuildRendererIndex();
        std::mt19937 random(3);
        std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
        for (int i = 0; i < kLightCount; ++i)
        {
            GameObject* object = CreateGameObjectWithComponents("Light", {"Transform", "Light"});
            Light* light = static_cast<Light*>(object->FindComponentOfType(TypeOf<Light>()));
            // Cycles through three light types, which gives 67, 67 and 66 lights.
            light->SetLightType(i % 3);
            // The angles are drawn in degrees and converted, because the quaternion conversion
            // works in radians. Random directions give the lights different matrices to hash.
            static_cast<Transform*>(object->FindComponentOfType(TypeOf<Transform>()))
                ->SetRotation(EulerToQuaternion(Vector3f(angle(random), angle(random), 0) * kDeg2Rad));
            // Activation waits until type and rotation are set, so the light becomes active in its
            // final state.
            object->Activate();
            lights.push_back(light);
        }
        manager = new GIRuntimeManager();
        manager->LoadGIData(core::ToCore(folder.string()));
        // Runs the first frames here, so that the work they cause after loading doesn't land in
        // the measured iterations.
        for (int i = 0; i < 3; ++i)
            Frame();
    }
    // One untimed frame: an update followed by a flush. The update manager is checked because it
    // may not exist yet in these early frames.
    void Frame()
    {
        manager->Update();
        if (manager->GetUpdateManager() != nullptr)
            manager->GetUpdateManager()->FlushCommands();
    }

    // Passed to the kit by address. It belongs to a scene with static lifetime, so the address
    // stays valid until the program exits.
    AnsiAllocator allocator;
};

UpdateScene& Scene()
{
    static UpdateScene scene;
    return scene;
}

// Nothing in the loop touches a light, a system or the settings, so each timed update sees the
// same inputs as the one before. The scene is fetched ahead of the loop, which keeps its
// construction out of the timing.
void BM_GIRuntimeUpdateUnchanged(benchmark::State& state)
{
    UpdateScene& scene = Scene();
    for (auto _ : state)
    {
        scene.manager->Update();
        state.PauseTiming();
        // Relies on the update manager already existing, which the frames run by the scene's
        // constructor are there to bring about. Flushing while the clock is stopped keeps one
        // iteration's solver commands from overlapping the next timed update.
        scene.manager->GetUpdateManager()->FlushCommands();
        state.ResumeTiming();
    }
    // Shows how many lights and systems the manager really holds, so a scene that failed to load
    // can't pass for a fast result.
    state.counters["lights"] = static_cast<double>(scene.manager->GetLights().Size());
    state.counters["systems"] = static_cast<double>(scene.manager->GetAddedSystems().Size());
}
BENCHMARK(BM_GIRuntimeUpdateUnchanged);

// The bytes the runtime hashes per frame: per light its fields in the same chained steps, then the
// environment's mode and tag. Pause and resume as the engine row does, so both carry their cost.
void BM_GIRuntimeHashesAlone(benchmark::State& state)
{
    UpdateScene& scene = Scene();
    // Holds one light's inputs, gathered before timing so that the loop reads plain memory and
    // makes no engine calls. The fields are hashed one at a time, so padding would not enter the
    // hash.
    struct LightBytes
    {
        int32_t type;
        int32_t matrix[16];
        float range, spot;
        ColorRGBAf color;
        float intensity, bounce;
        int32_t shadows;
    };
    std::vector<LightBytes> bytes;
    for (Light* light : scene.lights)
    {
        const SharedLightData& d = light->GetSharedLightData();
        LightBytes b{};
        b.type = d.m_Type;
        // Turns the matrix into thousandths held as integers, so tiny float differences vanish
        // before hashing. An element of 0.25 becomes 250.5 and is cut to 250; one of 0.2501 gives
        // 250 as well.
        for (int i = 0; i < 16; ++i)
            b.matrix[i] = static_cast<int32_t>(d.m_WorldToLocal[i] * 1000.0f + 0.5f);
        b.range = d.m_Range;
        b.spot = d.m_SpotAngle;
        b.color = d.m_Color;
        b.intensity = d.m_Intensity;
        b.bounce = light->GetBounceIntensity();
        b.shadows = d.m_Shadows.m_Type;
        bytes.push_back(b);
    }
    // Stand in for three further per-light values, of 4, 4 and 8 bytes, so the chain has the same
    // number of steps and the same lengths.
    const uint32_t zero4 = 0;
    const uint64_t zero8 = 0;
    for (auto _ : state)
    {
        Hash128 combined;
        for (const LightBytes& b : bytes)
        {
            Hash128 h, m;
            // The two result words are also the seeds, so each call continues from the previous
            // one and the final value depends on every field and on their order.
            SpookyHash::Hash128(&b.type, 4, &h.u64[0], &h.u64[1]);
            // The matrix is hashed on its own first, and the 16 bytes of that result then go into
            // the light's chain.
            SpookyHash::Hash128(b.matrix, 64, &m.u64[0], &m.u64[1]);
            SpookyHash::Hash128(&m, 16, &h.u64[0], &h.u64[1]);
            SpookyHash::Hash128(&b.range, 4, &h.u64[0], &h.u64[1]);
            SpookyHash::Hash128(&b.spot, 4, &h.u64[0], &h.u64[1]);
            SpookyHash::Hash128(&b.color, 16, &h.u64[0], &h.u64[1]);
            SpookyHash::Hash128(&b.intensity, 4, &h.u64[0], &h.u64[1]);
            SpookyHash::Hash128(&b.bounce, 4, &h.u64[0], &h.u64[1]);
            SpookyHash::Hash128(&b.shadows, 4, &h.u64[0], &h.u64[1]);
            SpookyHash::Hash128(&zero4, 4, &h.u64[0], &h.u64[1]);
            SpookyHash::Hash128(&zero4, 4, &h.u64[0], &h.u64[1]);
            SpookyHash::Hash128(&zero8, 8, &h.u64[0], &h.u64[1]);
            // Folds the finished light into the scene's hash, which makes the result depend on the
            // order of the lights as well.
            SpookyHash::Hash128(&h, 16, &combined.u64[0], &combined.u64[1]);
        }
        Hash128 environment;
        const int32_t mode = 3;
        SpookyHash::Hash128(&mode, 4, &environment.u64[0], &environment.u64[1]);
        SpookyHash::Hash128(&GIRuntimeManager::kEnvironmentVersionTag, 4, &environment.u64[0], &environment.u64[1]);
        benchmark::DoNotOptimize(combined);
        benchmark::DoNotOptimize(environment);
        state.PauseTiming();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GIRuntimeHashesAlone);

// An albedo render: charts of covered texels with uncovered gaps, fresh each iteration.
std::vector<uint32_t> AlbedoImage()
{
    std::vector<uint32_t> image(static_cast<size_t>(kAlbedoSize) * kAlbedoSize);
    std::mt19937 random(11);
    // About a quarter of the texels become fully zero; the others get random colour with alpha
    // forced to 255. The fixed seed gives both albedo benchmarks the same pattern of gaps.
    for (uint32_t& texel : image)
        texel = (random() % 4 == 0) ? 0u : (random() | 0xff000000u);
    return image;
}

void BM_GIAlbedoDilateAndHalve(benchmark::State& state)
{
    const std::vector<uint32_t> source = AlbedoImage();
    std::vector<uint32_t> image(source.size());
    std::vector<uint32_t> dest(source.size() / 4);
    for (auto _ : state)
    {
        state.PauseTiming();
        // Restores the gaps before each run, since the function receives a writable image and
        // timing an already processed one would measure different work.
        image = source;
        state.ResumeTiming();
        DilateAndHalveAlbedo(image.data(), kAlbedoSize, kAlbedoSize, 1, 1, nullptr, dest.data());
        benchmark::DoNotOptimize(dest.data());
    }
}
BENCHMARK(BM_GIAlbedoDilateAndHalve);

// The plain loops: copy covered texels, fill uncovered ones with the mean of their covered 3 x 3
// neighbours, then 2 x 2 means.
void BM_GIAlbedoPlainTwoPass(benchmark::State& state)
{
    const std::vector<uint32_t> source = AlbedoImage();
    std::vector<uint32_t> image(source.size());
    std::vector<uint32_t> grown(source.size());
    std::vector<uint32_t> dest(source.size() / 4);
    const int n = kAlbedoSize;
    for (auto _ : state)
    {
        state.PauseTiming();
        // The loops below only read this image; the copy stays so that both albedo benchmarks go
        // through the same paused step.
        image = source;
        state.ResumeTiming();
        for (int y = 0; y < n; ++y)
        {
            for (int x = 0; x < n; ++x)
            {
                const uint32_t t = image[static_cast<size_t>(y) * n + x];
                // Alpha is the coverage: a texel with any alpha is kept as it is, and only those
                // with zero alpha are filled.
                if ((t >> 24) != 0)
                {
                    grown[static_cast<size_t>(y) * n + x] = t;
                    continue;
                }
                float sum[4] = {0, 0, 0, 0};
                float weight = 0.0f;
                int count = 0;
                // The window is clamped at the borders, so a corner looks at 4 texels and an inner
                // texel at 9. The centre is uncovered here and drops out through its zero weight.
                // Reading from image and writing to grown keeps freshly filled texels from
                // spreading further in the same pass.
                for (int ny = std::max(0, y - 1); ny <= std::min(n - 1, y + 1); ++ny)
                    for (int nx = std::max(0, x - 1); nx <= std::min(n - 1, x + 1); ++nx)
                    {
                        const uint32_t v = image[static_cast<size_t>(ny) * n + nx];
                        const float w = static_cast<float>(v >> 24) / 255.0f;
                        if (w == 0.0f)
                            continue;
                        for (int c = 0; c < 3; ++c)
                            sum[c] += static_cast<float>((v >> (8 * c)) & 0xff) / 255.0f * w;
                        weight += w;
                        ++count;
                    }
                // With no covered neighbour there is nothing to average, and dividing by the
                // weight would divide by zero. The texel keeps the zero that grown was created
                // with, as the same texels are skipped in every iteration.
                if (count == 0)
                    continue;
                uint32_t r = 0;
                for (int c = 0; c < 3; ++c)
                    r |= static_cast<uint32_t>(static_cast<uint8_t>(sum[c] / weight * 255.0f)) << (8 * c);
                // Colour is divided by the summed weight but alpha by the neighbour count, so
                // alpha becomes the mean coverage. Three neighbours with alpha 255 give 3 / 3,
                // hence 255.
                grown[static_cast<size_t>(y) * n + x] = r | static_cast<uint32_t>(static_cast<uint8_t>(weight / count * 255.0f)) << 24;
            }
        }
        for (int y = 0; y < n / 2; ++y)
            for (int x = 0; x < n / 2; ++x)
            {
                const size_t i = static_cast<size_t>(2 * y) * n + 2 * x;
                uint32_t r = 0;
                for (int c = 0; c < 4; ++c)
                {
                    // Adds one channel of the four texels at full width and divides with
                    // truncation: 255 + 255 + 255 + 0 = 765 gives 191. The sum is at most 1020, so
                    // the quotient fits in 8 bits and can't spill into the next channel.
                    const unsigned s = ((grown[i] >> (8 * c)) & 0xff) + ((grown[i + 1] >> (8 * c)) & 0xff) +
                                       ((grown[i + n] >> (8 * c)) & 0xff) + ((grown[i + n + 1] >> (8 * c)) & 0xff);
                    r |= (s / 4u) << (8 * c);
                }
                dest[static_cast<size_t>(y) * (n / 2) + x] = r;
            }
        benchmark::DoNotOptimize(dest.data());
    }
}
BENCHMARK(BM_GIAlbedoPlainTwoPass);
} // namespace
