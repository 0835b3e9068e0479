/*
 * Times reflection-probe selection and sky drawing, each against a hand-written peer. The
 * selection pair builds the same random world from a fixed seed, then runs all renderers through
 * either the manager or a loop with a sort. The sky pair loads the cube-map sky shader, makes a
 * material and a camera, and issues the same number of draws through either the sky renderer or
 * the device. The sky benchmarks need a device before the scene is built, and they report an error
 * instead of a time when the device or the shader is not available.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <vector>

#include "Bench/Common/BenchGLESDevice.h"
#include "Bench/Common/BenchShaders.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GI/SkyboxRendering.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ObjectLifetime.h"

// Probe selection for 10,000 renderers against 16 probes, against a plain loop of the same box
// overlaps and a std::sort of the candidates; the sky on its sphere against drawing the same
// vertices with the device's draw directly.
namespace
{
constexpr int kRenderers = 10000;
constexpr int kProbes = 16;
constexpr int kSkyDraws = 200;

struct ProbeWorld
{
    // The manager is given raw pointers, so each probe is allocated on its own: growing this
    // vector moves the owning pointers but not the probes.
    std::vector<std::unique_ptr<ReflectionProbe>> probes;
    std::vector<AABB> renderers;
    ReflectionProbes manager;

    ProbeWorld()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<float> place(-40.0f, 40.0f), size(8.0f, 30.0f), extent(0.2f, 2.0f);
        std::uniform_int_distribution<int> importance(0, 2);
        for (int i = 0; i < kProbes; ++i)
        {
            auto probe = std::make_unique<ReflectionProbe>();
            // Height is scaled by a quarter, so probes and renderers lie within 10 units of zero
            // on y but within 40 on x and z, which makes overlaps more frequent.
            probe->position = Vector3f(place(random), place(random) * 0.25f, place(random));
            probe->boxSize = Vector3f(size(random), size(random), size(random));
            probe->importance = importance(random);
            manager.AddProbe(probe.get());
            probes.push_back(std::move(probe));
        }
        // Runs once after the last AddProbe and before the first query. The probes do not change
        // afterwards, so the timed loops need no further update.
        manager.Update();
        for (int i = 0; i < kRenderers; ++i)
            renderers.push_back(AABB(Vector3f(place(random), place(random) * 0.25f, place(random)),
                                     Vector3f(extent(random), extent(random), extent(random))));
    }
    // The body runs before the members are destroyed, so the probes are still alive while the
    // manager lets go of them.
    ~ProbeWorld()
    {
        for (auto& probe : probes)
            manager.RemoveProbe(probe.get());
    }
};

void BM_ReflectionProbeBlendData(benchmark::State& state)
{
    ProbeWorld world;
    ReflectionProbeBlendData out;
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const AABB& renderer : world.renderers)
        {
            world.manager.GetBlendData(renderer, -1, 0, kReflectionProbeUsageBlendProbes, out);
            // Adding up one result per renderer and passing the sum to DoNotOptimize keeps the
            // compiler from dropping the queries.
            sum += out.blend;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_ReflectionProbeBlendData)->Unit(benchmark::kMicrosecond);

// The peer: each renderer's overlaps with every box, the candidates sorted with std::sort.
void BM_PlainProbeOverlapsAndSort(benchmark::State& state)
{
    ProbeWorld world;
    // Both arrays are read with the same index: bounds i and data i belong to the same probe.
    const std::vector<AABB>& boxes = world.manager.GetProbeBounds();
    const std::vector<ReflectionProbeData>& data = world.manager.GetProbeData();
    struct Candidate
    {
        float weight;
        int importance;
        int index;
    };
    std::vector<Candidate> candidates;
    // A renderer yields at most one candidate per probe, so this reserve keeps allocations out of
    // the timed loop.
    candidates.reserve(kProbes);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (const AABB& renderer : world.renderers)
        {
            candidates.clear();
            for (size_t i = 0; i < boxes.size(); ++i)
            {
                // The overlap box runs from the larger minimum to the smaller maximum. On x, a
                // probe from -5 to 5 and a renderer from 4 to 6 share 4 to 5, a length of 1. An
                // axis where the minimum exceeds the maximum means no overlap; boxes that just
                // touch stay in with weight 0.
                const Vector3f lo = Max(boxes[i].GetMin(), renderer.GetMin()), hi = Min(boxes[i].GetMax(), renderer.GetMax());
                if (lo.x > hi.x || lo.y > hi.y || lo.z > hi.z)
                    continue;
                candidates.push_back({(hi.x - lo.x) * (hi.y - lo.y) * (hi.z - lo.z), data[i].importance, int(i)});
            }
            // Importance decides first and the overlap volume breaks ties, so importance 2 with
            // volume 1 comes before importance 1 with volume 50.
            std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
                return a.importance != b.importance ? a.importance > b.importance : a.weight > b.weight;
            });
            if (!candidates.empty())
                sum += candidates[0].weight;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainProbeOverlapsAndSort)->Unit(benchmark::kMicrosecond);

// Reads in binary mode so line endings arrive unchanged. A file that can't be opened gives an
// empty string, not an error.
std::string ReadShaderFile(const std::string& name)
{
    std::ifstream file(std::string(TAVIX_CONTENT_DIR) + "/Shaders/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The content's cube-map sky (one pass: drawn on the sphere) and a camera at the origin.
struct SkyScene
{
    Shader* shader = nullptr;
    Material* material = nullptr;
    GameObject* cameraObject = nullptr;
    Camera* camera = nullptr;

    SkyScene()
    {
        CreateSharedPassContext();
        // The callback serves further shader files by name from the same Shaders folder.
        shader = BenchLoadShader(ReadShaderFile("SkyboxCubemap.shader"), [](const core::string& name, core::string& text) {
            text = core::ToCore(ReadShaderFile(std::string(name.c_str())));
            return true;
        });
        // Leaves the material and camera null, which SkyReady detects through the camera and the
        // destructor handles with its null checks.
        if (shader == nullptr)
            return;
        material = Material::CreateMaterial(shader, 0);
        cameraObject = CreateGameObjectWithComponents("Bench Camera", {"Transform", "Camera"});
        cameraObject->Activate();
        camera = cameraObject->GetComponent<Camera>();
    }
    // The material is destroyed before the shader it was created from, so it does not outlive what
    // it refers to.
    ~SkyScene()
    {
        ReleaseSkyboxBuffers();
        if (cameraObject != nullptr)
            DestroyObjectByInstanceID(cameraObject->GetInstanceID());
        if (material != nullptr)
            DestroyAndFreeObject(material);
        if (shader != nullptr)
            DestroyAndFreeObject(shader);
    }
};

// Must be checked before the timed loop: after SkipWithError the caller has to return without
// touching the null device or camera.
bool SkyReady(benchmark::State& state, const BenchGLESDevice& scope, const SkyScene& scene)
{
    if (scope.device == nullptr || scene.camera == nullptr)
    {
        state.SkipWithError(scope.device == nullptr ? "no device" : "no sky shader");
        return false;
    }
    return true;
}

void BM_RenderSkyboxSphere(benchmark::State& state)
{
    // The device is declared before the scene, so it is destroyed after it and is still there when
    // the scene releases its sky buffers.
    BenchGLESDevice scope;
    SkyScene scene;
    if (!SkyReady(state, scope, scene))
        return;
    for (auto _ : state)
    {
        for (int i = 0; i < kSkyDraws; ++i)
            RenderSkybox(scene.material, *scene.camera, *g_SharedPassContext);
        // glFinish blocks until the submitted commands are complete, so the time covers the
        // drawing of all 200 skies and not just their submission.
        scope.device->GetApi().glFinish();
    }
}
BENCHMARK(BM_RenderSkyboxSphere)->Unit(benchmark::kMillisecond);

// The peer: the sphere's vertices in a buffer of the same layout, the same pass set and drawn.
void BM_RawSkySphereDraw(benchmark::State& state)
{
    BenchGLESDevice scope;
    SkyScene scene;
    if (!SkyReady(state, scope, scene))
        return;
    GfxDevice& device = *scope.device;
    const std::vector<Vector3f> directions = BuildSkyboxSphereVertices();
    // Position takes bytes 0 to 11, color 12 to 15 and uv 16 to 27, so the stride is 28 bytes. The
    // order must agree with the channel layout built below.
    struct Vertex
    {
        float position[3];
        uint32_t color;
        float uv[3];
    };
    std::vector<Vertex> vertices;
    for (const Vector3f& d : directions)
        vertices.push_back({{d.x, d.y, d.z}, 0xFFFFFFFFu, {d.x, d.y, d.z}});
    GfxBuffer* buffer = device.CreateVertexBuffer();
    device.UpdateBuffer(buffer, 0, 0, vertices.size() * sizeof(Vertex), vertices.data(), 0);
    ChannelFormatDimension formats[kVertexChannelCount];
    std::copy(kDefaultChannelFormats, kDefaultChannelFormats + kVertexChannelCount, formats);
    // The texture coordinate is a direction into a cube map, so it needs three components; the
    // defaults are copied first to leave the shared table unchanged.
    formats[static_cast<int>(VertexChannel::TexCoord0)].dimension = 3;
    ChannelInfo layout[kVertexChannelCount] = {};
    constexpr uint32_t kChannels = 13;
    // The layout and the declaration take the same channel mask and must keep doing so, or the
    // declaration would describe other data than the buffer holds.
    BuildSingleStreamChannelLayout(kChannels, formats, layout);
    VertexDeclaration* declaration = GetMeshVertexFormatManager().GetMeshVertexFormat(layout)->GetVertexDeclaration(kChannels, nullptr);
    const VertexStreamSource stream{buffer, uint32_t(sizeof(Vertex))};
    DrawBuffersRange range{};
    range.topology = kPrimitiveTriangles;
    range.vertexCount = uint32_t(vertices.size());
    for (auto _ : state)
    {
        for (int i = 0; i < kSkyDraws; ++i)
        {
            // The pass is set again for each draw, so its cost is part of the measured time. A
            // null result skips that draw.
            const int32_t* channels = scene.material->SetPass(0, *g_SharedPassContext);
            if (channels == nullptr)
                continue;
            ChannelAssigns assigns;
            assigns.channelMask = uint32_t(*channels);
            device.DrawBuffers(nullptr, &stream, 1, &range, 1, declaration, assigns);
        }
        scope.device->GetApi().glFinish();
    }
    device.DeleteBuffer(buffer);
}
BENCHMARK(BM_RawSkySphereDraw)->Unit(benchmark::kMillisecond);
} // namespace
