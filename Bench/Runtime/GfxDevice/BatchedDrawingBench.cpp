/*
 * Times three pairs: batched against single mesh draws, instanced against single draws, and a
 * parallel against a one-thread vertex copy. The drawing benchmarks each build a BatchScope, which
 * brings up a GLES device, a program and a cube, then fill it with AddNodes and call DrawFrame per
 * iteration. The mode is chosen by the batching flag given to DrawFrame and by the instancing
 * summary set on the pass. The copy benchmarks need no device and work on the plain memory of
 * VertexCopyData.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/GfxDevice/BatchGeometry.h"
#include "Runtime/GfxDevice/Batching/BatchedMeshDrawing.h"
#include "Runtime/GfxDevice/Batching/InstancedDrawing.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Materials/ShaderPlatformBlob.h"
#include "Runtime/Meshes/BatchVertexTransform.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Platform/Shell/RenderingAPI.h"

// 1,000 small meshes of 24 vertices through DrawMeshRenderNodes with dynamic batching against the
// same nodes drawn one by one through their draw function; the batch jobs' vertex copy against
// TransformVerticesStrided writing the same vertices on one thread; 10,000 instances of one mesh
// through DrawInstancedRenderNodes against 10,000 single draws. Every frame ends with glFinish.
namespace
{
constexpr int kMeshNodes = 1000;
constexpr int kInstances = 10000;
// Six faces of four corners. Corners are not shared between faces, because each face has its own
// normal and colour.
constexpr int kCubeVertices = 24;

// Reads position, normal and colour, so a batch has to carry all three. The normal scales the
// colour: z = 1 keeps it whole and z = -1 turns it black.
constexpr const char* kVertexColorProgram = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec3 in_NORMAL0;
in vec4 in_COLOR0;
out vec4 color;
uniform mat4 glstate_matrix_mvp;
void main() { color = in_COLOR0 * (0.5 + 0.5 * in_NORMAL0.z); gl_Position = glstate_matrix_mvp * in_POSITION0; }
#endif
#ifdef FRAGMENT
in vec4 color;
out vec4 fragColor;
void main() { fragColor = color; }
#endif
)";

// Owns the device, program and mesh for one benchmark run. Check ready before using it: the
// constructor returns early on failure, and the destructor still runs and undoes what was set up.
class BatchScope
{
public:
    explicit BatchScope(const char* programText)
    {
        // The overwrite argument of 0 keeps a value the user has already exported. Both variables
        // are set before the device is created, so the driver can see them when it starts.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        char cwd[4096];
        // The cache directory is set just when none is given and the working directory can be
        // read; otherwise the driver keeps its default.
        if (getenv("MESA_SHADER_CACHE_DIR") == nullptr && getcwd(cwd, sizeof(cwd)) != nullptr)
            setenv("MESA_SHADER_CACHE_DIR", (std::string(cwd) + "/mesa_shader_cache").c_str(), 1);
        // The registry outlives a scope, and the library may call a benchmark function several
        // times to settle its iteration count. This lookup keeps the classes from being registered
        // twice.
        if (GetTypeRegistry().TypeRecordForClassID(89) == nullptr)
        {
            RegisterAllNativeClasses();
            GetTypeRegistry().InitializeAllTypes();
            GetTypeRegistry().CallInitializeCallbacks();
        }
        if (!JobSystemExists())
        {
            CreateJobSystem();
            madeJobs = true;
        }
        // The factory and the API choice must be in place before InitializeGfxDevice, which uses
        // them to make the device.
        InstallGfxDeviceGLESFactory();
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        device = static_cast<GfxDeviceGLES*>(InitializeGfxDevice(0));
        if (device == nullptr)
            return;
        program = device->CreateGpuProgram(kShaderGpuProgramGLES3, programText, output);
        if (program == nullptr || !program->IsSupported())
            return;
        ShaderPropertySheet empty(MemoryLabel::Shader);
        dynamic_array<uint8_t> stream(MemoryLabel::TempAlloc);
        // Both property sheets are empty, so the stream holds the program's parameter block
        // without any material values.
        output.GetParams()->WriteValues(empty, empty, stream, nullptr);
        // Slot 0 is null and slot 1 carries the program; the remaining slots are zero-filled. All
        // three arrays must use the same slot for program, layout and values.
        GpuProgram* programs[6] = {nullptr, program};
        const GpuProgramParamLayout* layouts[6] = {nullptr, output.GetParams()};
        const uint8_t* streams[6] = {nullptr, stream.data()};
        device->SetShadersOnRenderThread(programs, layouts, streams);
        device->SetViewport(RectInt{0, 0, 64, 64});
        // With identity view and projection, a node's world matrix maps straight to clip space.
        // The viewport is 64 pixels wide, so one unit covers 32 pixels.
        device->SetProjectionMatrix(Matrix4x4f::identity);
        device->SetViewMatrix(Matrix4x4f::identity);
        // The mask comes from the program, so the position-only instancing program and the
        // three-attribute colour program each bring their own.
        pass.channels.channelMask = *output.GetChannelMask();
        mesh = MakeCube();
        ready = true;
    }
    // The render records, mesh and program are released while the device still exists. Then the
    // device goes, and the factory and API choice are cleared so that the next scope starts from
    // nothing. The job system goes last, and just if this scope made it.
    ~BatchScope()
    {
        for (MeshRenderData& record : records)
            MeshRenderData::Release(record);
        if (mesh != nullptr)
            DestroyAndFreeObject(mesh);
        if (device != nullptr)
            device->DestroyGpuProgram(program);
        DestroyGfxDevice();
        SetGfxDeviceFactory(kGfxBackEndGLES, nullptr);
        SetSelectedRenderingAPI(kRenderingAPINone);
        if (madeJobs)
            DestroyJobSystem();
    }

    // A cube of 24 vertices (position, normal, colour) and 36 indices, a few pixels wide once placed.
    Mesh* MakeCube()
    {
        Mesh* cube = NewObject<Mesh>();
        std::vector<Vector3f> positions, normals;
        std::vector<ColorRGBA32> colors;
        std::vector<int32_t> indices;
        const Vector3f axes[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
        for (int face = 0; face < 6; ++face)
        {
            // face / 2 picks the axis and the parity picks the sign. Face 3 gives axis 1 with -1,
            // so n = (0, -1, 0), u is the Z axis and v is the X axis.
            const Vector3f n = axes[face / 2] * (face % 2 == 0 ? 1.0f : -1.0f);
            const Vector3f u = axes[(face / 2 + 1) % 3], v = axes[(face / 2 + 2) % 3];
            // Taken before the four corners are added, so it is the index of the face's first
            // vertex. Face 3 starts at 12 and gets the indices 12, 13, 14, 12, 14, 15.
            const int32_t base = int32_t(positions.size());
            for (const auto& [a, b] : {std::pair{-1.0f, -1.0f}, std::pair{-1.0f, 1.0f}, std::pair{1.0f, 1.0f}, std::pair{1.0f, -1.0f}})
            {
                positions.push_back(n + u * a + v * b);
                normals.push_back(n);
                // Red encodes the face: 40 * 5 = 200 for the last one, which still fits in a byte.
                colors.push_back(ColorRGBA32(uint8_t(40 * face), 200, 90, 255));
            }
            for (int32_t i : {0, 1, 2, 0, 2, 3})
                indices.push_back(base + i);
        }
        cube->SetVertices(positions.data(), kCubeVertices);
        cube->SetNormals(normals.data(), kCubeVertices);
        cube->SetColors32(colors.data(), kCubeVertices);
        cube->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, 0);
        cube->UploadToGfxDevice();
        return cube;
    }

    // Fills the node list with count copies of the cube, all sharing one render record. A second
    // call replaces the nodes and does not append to them.
    void AddNodes(int count)
    {
        // Nodes keep a pointer to this record. A deque does not move its elements on emplace_back,
        // so pointers taken by earlier calls stay valid.
        records.emplace_back();
        MeshRenderData::Init(records.back(), *mesh, nullptr, 0, nullptr, nullptr);
        nodes.resize(size_t(count));
        entries.resize(size_t(count));
        for (int i = 0; i < count; ++i)
        {
            RendererSnapshot& node = nodes[size_t(i)];
            node = RendererSnapshot{};
            // Places nodes on a 40 by 40 grid in clip space. Node 85 is column 5 of row 2: x = 5 /
            // 20 - 0.97 = -0.72 and y = 2 / 20 - 0.97 = -0.87. The row wraps at 40, so node 1600
            // lands on node 0 and 10,000 instances overlap in layers.
            node.worldMatrix.SetTRS(Vector3f(float(i % 40) / 20.0f - 0.97f, float(i / 40 % 40) / 20.0f - 0.97f, 0),
                                    Quaternionf(0.1f, 0.2f, 0.3f, 0.927f), Vector3f(0.02f, 0.02f, 0.02f));
            // Must agree with the scale above, which is 0.02 on all three axes.
            node.transformType = kUniformScaleTransform;
            node.flags = 1;
            node.extraData = &records.back();
            node.meshID = 1;
            node.singleDrawCallback = DrawMeshRenderNode;
            entries[size_t(i)] = RenderNodeEntry{uint32_t(i), 0};
        }
    }

    void DrawFrame(bool dynamicBatching)
    {
        // Starts a new frame for the dynamic vertex buffers before anything is drawn.
        device->DynamicVBONewFrame(static_cast<int>(DynamicVBO::AdvanceFrame()));
        const RenderNodeDrawContext context{nodes.data(), int32_t(nodes.size()), dynamicBatching};
        DrawMeshRenderNodes(context, entries.data(), int(entries.size()), pass);
        // Waits for the GL work, so an iteration pays for its drawing and not just for queuing it.
        device->GetApi().glFinish();
    }

    GfxDeviceGLES* device = nullptr;
    GpuProgram* program = nullptr;
    CreateGpuProgramOutput output;
    ShaderPassDrawInfo pass;
    Mesh* mesh = nullptr;
    std::deque<MeshRenderData> records;
    std::vector<RendererSnapshot> nodes;
    std::vector<RenderNodeEntry> entries;
    bool madeJobs = false;
    bool ready = false;
};

void DrawMeshNodes(benchmark::State& state, bool dynamicBatching)
{
    // Building and destroying the scope happens outside the state loop, so it is not timed.
    BatchScope scope(kVertexColorProgram);
    if (!scope.ready)
    {
        state.SkipWithError("no GLES device or program");
        return;
    }
    scope.AddNodes(kMeshNodes);
    for (auto _ : state)
        scope.DrawFrame(dynamicBatching);
    state.SetItemsProcessed(state.iterations() * kMeshNodes);
}

void BM_MeshNodesDynamicBatched(benchmark::State& state)
{
    DrawMeshNodes(state, true);
}
// Wall time is used because work on other threads would not show in the CPU time of the main
// thread.
BENCHMARK(BM_MeshNodesDynamicBatched)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MeshNodesOneByOne(benchmark::State& state)
{
    DrawMeshNodes(state, false);
}
BENCHMARK(BM_MeshNodesOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();

// The copy of one batch set's vertices: 1,000 meshes of 24 vertices (position, normal, colour, uv0 of
// 48 bytes) into one buffer, split over the job workers as the batch jobs split it, against
// TransformVerticesStrided on one thread.
struct VertexCopyData
{
    static constexpr uint32_t kStride = 48;
    // One source mesh of 24 * 48 = 1152 bytes is read for all 1,000 copies; just the matrix
    // differs.
    std::vector<uint8_t> source = std::vector<uint8_t>(size_t(kCubeVertices) * kStride);
    // Reserves 64 bytes per vertex, more than the 48 that each job writes.
    std::vector<uint8_t> out = std::vector<uint8_t>(size_t(kMeshNodes) * kCubeVertices * 64);
    std::vector<Matrix4x4f> matrices = std::vector<Matrix4x4f>(kMeshNodes);
    ChannelInfo channels[kVertexChannelCount] = {};
    // Holds pointers into source and channels of this same object. Do not copy or move the object
    // or resize source after construction.
    DynamicBatchVertexSource vertices{};

    VertexCopyData()
    {
        for (size_t i = 0; i < source.size() / 4; ++i)
        {
            // Repeats the values 0 to 0.96 in steps of 0.01, so the input is the same on every
            // run.
            const float value = float(i % 97) * 0.01f;
            std::memcpy(source.data() + 4 * i, &value, 4);
        }
        // The attributes start at bytes 0, 12, 24 and 28. The two uv floats end at 36, which
        // leaves the last 12 bytes of the 48-byte stride unused.
        channels[0] = {0, 0, 0, 3};
        channels[1] = {0, 12, 0, 3};
        channels[2] = {0, 24, 2, 4};
        channels[3] = {0, 28, 0, 2};
        vertices = DynamicBatchVertexSource{source.data(), source.size(), channels, {0, 0, 0, 0}, {kStride, 0, 0, 0},
                                            kCubeVertices, channels};
        for (int i = 0; i < kMeshNodes; ++i)
            matrices[size_t(i)].SetTRS(Vector3f(float(i), 2, 3), Quaternionf(0.1f, 0.2f, 0.3f, 0.927f), Vector3f(2, 2, 2));
    }
};

// Shared by all jobs of one schedule. It borrows data, so both must stay alive until WaitForJobs
// returns.
struct VertexCopyJobs
{
    VertexCopyData* data;
    int perJob;
};

void CopyJobRange(void* user, unsigned job)
{
    VertexCopyJobs& jobs = *static_cast<VertexCopyJobs*>(user);
    VertexCopyData& data = *jobs.data;
    const int first = int(job) * jobs.perJob;
    // The clamp handles a count that does not divide evenly. With 7 workers perJob is 143, and job
    // 6 covers 858 to 1000 instead of 1001. With 64 workers perJob is 16, and job 63 would start
    // at 1008, past the end, so its loop does nothing.
    const int end = std::min(first + jobs.perJob, kMeshNodes);
    for (int m = first; m < end; ++m)
        AppendBatchVertices(data.out.data() + size_t(m) * kCubeVertices * VertexCopyData::kStride, VertexCopyData::kStride,
                            data.matrices[size_t(m)], data.vertices, 0, kCubeVertices, 0);
}

void BM_BatchJobVertexCopy(benchmark::State& state)
{
    VertexCopyData data;
    if (!JobSystemExists())
        CreateJobSystem();
    // A job system without workers would give 0 and make the division below fail, so at least one
    // job is used.
    const int workers = std::max(GetJobWorkerCount(), 1);
    // Rounds up, so that workers * perJob covers all the meshes.
    VertexCopyJobs jobs{&data, (kMeshNodes + workers - 1) / workers};
    for (auto _ : state)
    {
        JobTicket ticket;
        ScheduleParallelFor(ticket, CopyJobRange, &jobs, workers);
        // Waiting inside the loop keeps two iterations from writing the same buffer at once and
        // includes the slowest job in the time.
        WaitForJobs(ticket);
        benchmark::DoNotOptimize(data.out.data());
    }
    state.SetItemsProcessed(state.iterations() * kMeshNodes * kCubeVertices);
}
BENCHMARK(BM_BatchJobVertexCopy)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BatchVertexCopyOneThread(benchmark::State& state)
{
    VertexCopyData data;
    for (auto _ : state)
    {
        // Each call returns where the next mesh starts. Resetting the pointer per iteration
        // overwrites the same buffer instead of running past it.
        uint8_t* out = data.out.data();
        for (int m = 0; m < kMeshNodes; ++m)
            out = TransformVerticesStrided(out, data.matrices[size_t(m)], kCubeVertices, data.source.data(), 12, -1,
                                           VertexCopyData::kStride, data.source.data() + 24, MakeExtraChannelsDescription(12, 48), 0);
        benchmark::DoNotOptimize(out);
    }
    state.SetItemsProcessed(state.iterations() * kMeshNodes * kCubeVertices);
}
BENCHMARK(BM_BatchVertexCopyOneThread)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 10,000 instances of the cube: instanced through DrawInstancedRenderNodes (chunks of the pass's
// maximum) against single draws.
constexpr const char* kInstancedProgram = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
uniform mat4 tavix_MatrixVP;
uniform float tavix_BaseInstanceID;
layout(std140) uniform TavixInstancingBench { mat4 tavix_ObjectToWorldArray[128]; };
void main() { gl_Position = tavix_MatrixVP * (tavix_ObjectToWorldArray[int(tavix_BaseInstanceID) + gl_InstanceID] * in_POSITION0); }
#endif
#ifdef FRAGMENT
out lowp vec4 fragColor;
void main() { fragColor = vec4(1.0); }
#endif
)";

void BM_InstancedNodes(benchmark::State& state)
{
    BatchScope scope(kInstancedProgram);
    if (!scope.ready)
    {
        state.SkipWithError("no GLES device or program");
        return;
    }
    scope.AddNodes(kInstances);
    ShaderPassParamSummary summary;
    // The program's layout sits in slot 1, the same slot the scope used when it bound the program.
    const GpuProgramParamLayout* layouts[kShaderStageCount] = {nullptr, scope.output.GetParams()};
    ShaderPassParamSummary::Build(summary, layouts);
    // Selects instancing, while the batching flag given to DrawFrame stays false. The pass stores
    // a pointer to the local summary, which stays alive through the last frame.
    scope.pass.instancing = &summary;
    for (auto _ : state)
        scope.DrawFrame(false);
    state.counters["maxInstances"] = summary.maxInstances;
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_InstancedNodes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InstancesDrawnOneByOne(benchmark::State& state)
{
    // Uses the vertex-colour program, which takes one matrix uniform per draw, so the pair differs
    // in shader work as well as in the number of draws.
    BatchScope scope(kVertexColorProgram);
    if (!scope.ready)
    {
        state.SkipWithError("no GLES device or program");
        return;
    }
    scope.AddNodes(kInstances);
    for (auto _ : state)
        scope.DrawFrame(false);
    state.SetItemsProcessed(state.iterations() * kInstances);
}
BENCHMARK(BM_InstancesDrawnOneByOne)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace
