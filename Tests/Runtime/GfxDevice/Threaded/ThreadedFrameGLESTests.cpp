/*
 * Draws scenes into a 64 x 64 back buffer, on the GLES device itself and through a GfxDeviceClient
 * laid over it with or without a thread, and checks the pixels read back. SceneDrawer makes and
 * owns the programs and buffers of one image; the scene functions begin a frame, bind and draw
 * with it, capture, end the frame and call Finish before the drawer is destroyed. Each test starts
 * a device, in some runs makes a client the current device in its place, and destroys that device
 * before the next Start, because the current device is shared global state. The job system and the
 * read and upload managers are global too, so tests that need them set them up before the device.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/GfxDevice/Batching/BatchedMeshDrawing.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GpuProgramParamLayout.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Threaded/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Materials/ShadeFormProgram.h"
#include "Runtime/Materials/ShaderPlatformBlob.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/FileSystem/AsyncReadManager.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/GLTextureSettings.h"
#include "Runtime/Textures/RenderTargetGlue.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFixture.h"
#include "Tests/Runtime/GfxDevice/opengles/ProgramTextsGLES.h"

namespace
{
// Both stages come from one source, told apart by the VERTEX and FRAGMENT macros. The raw string
// opens directly with the version directive because GLSL wants it ahead of everything but blanks
// and comments.
constexpr const char* kTexturedProgram = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec2 in_TEXCOORD0;
uniform mat4 glstate_matrix_mvp;
out vec2 uv;
void main() { gl_Position = glstate_matrix_mvp * in_POSITION0; uv = in_TEXCOORD0; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform sampler2D _MainTex;
in vec2 uv;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, uv); }
#endif
)";

// A quad over [x0, x1] x [y0, y1] in clip space, clockwise, with texture coordinates 0-1.
struct QuadVertices
{
    // Four vertices of five floats: x, y, z, then the two texture coordinates. That is 80 bytes
    // with a stride of 20, the number the draws below pass.
    float v[20];
    // Corners run (x0, y0), (x0, y1), (x1, y1), (x1, y0). Texture coordinate 0 goes with y0, so
    // the first row of a texture lands on the quad's lower edge.
    static QuadVertices Span(float x0, float y0, float x1, float y1)
    {
        return QuadVertices{{x0, y0, 0, 0, 0, x0, y1, 0, 0, 1, x1, y1, 0, 1, 1, x1, y0, 0, 1, 0}};
    }
};
// Two triangles that share the diagonal from corner 0 to corner 2, for the corner order Span
// writes.
const uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

constexpr int kDynamicBufferUsage = 1;
// The job quads are constants at namespace scope because the job functions get just their output
// record and may run on another thread. This one covers columns 16 to 31 and rows 48 to 63 of the
// back buffer: (-0.5 + 1) * 32 = 16 and (0 + 1) * 32 = 32.
const QuadVertices kMappedJobQuad = QuadVertices::Span(-0.5f, 0.5f, 0, 1);
// Starts at 0.1, column 35.2, and ends at column 48, so it touches neither the mapped quad, which
// ends at 32, nor the violet mesh, which starts at 48.
const QuadVertices kDynamicJobQuad = QuadVertices::Span(0.1f, 0.5f, 0.5f, 1);

// Copies 80 bytes of vertices and 12 bytes of indices. A null destination is skipped, so a job
// that was given no memory writes nothing and its quad is missing from the image.
void WriteQuad(void* vertices, void* indices, const QuadVertices& quad)
{
    if (vertices != nullptr)
        std::memcpy(vertices, quad.v, sizeof(quad.v));
    if (indices != nullptr)
        std::memcpy(indices, kQuadIndices, sizeof(kQuadIndices));
}
// The data pointer is the GeometryJobOutput named in the instruction, m_JobOutput in
// DrawMappedJobQuad, and by the time the job runs it must hold the addresses to write to.
void WriteMappedQuad(void* data)
{
    const GeometryJobOutput& output = *static_cast<GeometryJobOutput*>(data);
    WriteQuad(output.vertexData, output.indexData, kMappedJobQuad);
}
// Here the data pointer is the job entry itself, which carries the destination addresses along
// with the counts.
void WriteDynamicQuad(void* data)
{
    const DynamicVBOGeometryJob& job = *static_cast<DynamicVBOGeometryJob*>(data);
    WriteQuad(job.vertexData, job.indexData, kDynamicJobQuad);
}
// The header is the start of the block DrawDynamicJobQuad allocates, so this one call gives back
// the header and the job behind it. The memory label has to match the one used there.
void FreeJobBlock(void* header)
{
    TAVIX_FREE(MemoryLabel::TempJobAlloc, header);
}

// What one way of drawing the scene needs, made through the device under test.
class SceneDrawer
{
public:
    explicit SceneDrawer(GfxDevice& device) : m_Device(device), m_Global(MemoryLabel::Shader) {}
    // Buffers are deleted through the device, so a drawer must go out of scope before
    // DestroyGfxDevice is called.
    ~SceneDrawer()
    {
        for (GfxBuffer* buffer : m_Buffers)
            m_Device.DeleteBuffer(buffer);
        for (ShadeForm::SubProgram* program : m_Programs)
            delete program;
    }

    // Makes a sub-program from GLSL text and creates its GPU program at once. The drawer owns the
    // result: callers use the pointer during the drawer's life and do not delete it.
    ShadeForm::SubProgram* Program(const char* source)
    {
        dynamic_array<uint8_t> code(MemoryLabel::Shader);
        // The length comes from strlen, so the terminating zero is not part of the code.
        code.assign(reinterpret_cast<const uint8_t*>(source), reinterpret_cast<const uint8_t*>(source) + std::strlen(source));
        ShadeForm::SubProgram* program = new ShadeForm::SubProgram("Test/Threaded", kShaderGpuProgramGLES3, code, nullptr, ShaderKeywordSet());
        program->CreateGpuProgram();
        m_Programs.push_back(program);
        return program;
    }

    // The buffer belongs to the drawer and lives until its destructor runs, which lets a caller
    // draw it several times, as the scissored passes do with the full-screen quad.
    GfxBuffer* Quad(float x0, float y0, float x1, float y1)
    {
        const QuadVertices quad = QuadVertices::Span(x0, y0, x1, y1);
        GfxBuffer* buffer = m_Device.CreateVertexBuffer();
        m_Device.UpdateBuffer(buffer, 0, 0, sizeof(quad.v), quad.v, 0);
        m_Buffers.push_back(buffer);
        return buffer;
    }

    // As pass application does: a threadable device gets the prepared blocks, any other device (the
    // client) the sub-programs.
    void Bind(ShadeForm::SubProgram* program, const ShaderPropertySheet& material)
    {
        // The program goes into slot 1 and the other five slots are null. One linked GLSL program
        // serves both vertex and fragment stages, so there is no second sub-program to pass.
        ShadeForm::SubProgram* stages[6] = {nullptr, program};
        if (m_Device.IsThreadable())
        {
            dynamic_array<uint8_t> values(MemoryLabel::TempAlloc);
            GpuProgram* programs[6] = {};
            const GpuProgramParamLayout* layouts[6] = {};
            const uint8_t* blocks[6] = {};
            PrepareStageParameters(values, programs, layouts, blocks, stages, material, m_Global);
            // This cast is valid because IsThreadable() has just returned true; a client takes the
            // other branch.
            static_cast<GfxThreadableDevice&>(m_Device).SetShadersOnRenderThread(programs, layouts, blocks);
        }
        else
        {
            m_Device.SetShadersMainThread(stages, &material, &m_Global);
        }
    }

    // Also prepares shared state: the first call makes the index buffer and the vertex
    // declaration. The transient and job draws below read m_Declaration without making it, so at
    // least one Draw must come before them.
    void Draw(ShadeForm::SubProgram* program, GfxBuffer* vertices)
    {
        if (m_Indices == nullptr)
        {
            m_Indices = m_Device.CreateIndexBuffer();
            m_Device.UpdateBuffer(m_Indices, 0, 0, sizeof(kQuadIndices), kQuadIndices, 0);
            m_Buffers.push_back(m_Indices);
            VertexChannelLayout layout;
            // Clearing the layout leaves the channels not set below with zero components, that is,
            // absent from the vertices.
            std::memset(&layout, 0, sizeof(layout));
            layout.channels[0] = ChannelInfo{0, 0, 0, 3};
            // Texture coordinates start at byte 12, behind three position floats of 4 bytes each.
            // Channels 0 and 3 are the same two that the transient draws name in their masks.
            layout.channels[3] = ChannelInfo{0, 12, 0, 2};
            m_Declaration = m_Device.GetVertexDeclaration(layout);
        }
        const VertexStreamSource stream{vertices, 20};
        // Six indices over four vertices, matching kQuadIndices and the 20-byte stream above.
        const DrawBuffersRange range{kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0};
        ChannelAssigns channels;
        channels.channelMask = static_cast<uint32_t>(program->m_ChannelInfo);
        m_Device.DrawBuffers(m_Indices, &stream, 1, &range, 1, m_Declaration, channels);
    }

    // The same quad through the device's transient store: staged, streamed and drawn by the worker
    // behind a threaded client.
    void DrawTransient(ShadeForm::SubProgram* program, float x0, float y0, float x1, float y1)
    {
        const QuadVertices quad = QuadVertices::Span(x0, y0, x1, y1);
        DynamicVBO& store = m_Device.GetDynamicVBO();
        DynamicVBOChunkHandle handle;
        // Asks for 4 vertices of 20 bytes and 6 indices. A failed ASSERT leaves this helper alone,
        // not the calling test, so the scene goes on without the quad and the test is still marked
        // failed.
        ASSERT_TRUE(store.GetChunk(sizeof(float) * 5, 4, 6, kPrimitiveTriangles, &handle));
        std::memcpy(handle.vertexData, quad.v, sizeof(quad.v));
        std::memcpy(handle.indexData, kQuadIndices, sizeof(kQuadIndices));
        // The chunk is filled first, then released with the counts really written, and drawn last;
        // the handle's pointers are not written through after this call.
        store.ReleaseChunk(handle, 4, 6);
        ChannelAssigns channels;
        channels.channelMask = static_cast<uint32_t>(program->m_ChannelInfo);
        // Bits 0 and 3 say that the chunk's vertices hold positions and texture coordinates, the
        // two channels of m_Declaration.
        store.DrawChunk(handle, channels, (1u << 0) | (1u << 3), m_Declaration, nullptr, 0);
    }

    // A quad written by a job into buffers made this frame, as the canvas does, then drawn from them.
    void DrawMappedJobQuad(ShadeForm::SubProgram* program)
    {
        GfxBuffer* vertices = m_Device.CreateVertexBuffer();
        GfxBuffer* indices = m_Device.CreateIndexBuffer();
        m_Buffers.push_back(vertices);
        m_Buffers.push_back(indices);
        // No data is passed for either buffer: the calls give them their sizes, 80 and 12 bytes,
        // and the job supplies the contents.
        m_Device.UpdateBuffer(vertices, kDynamicBufferUsage, 0, sizeof(QuadVertices), nullptr, 0);
        m_Device.UpdateBuffer(indices, kDynamicBufferUsage, 0, sizeof(kQuadIndices), nullptr, 0);
        const uint32_t fence = m_Device.GetGeometryJobFences().Allocate();
        // The instruction points at a member, not a local, because behind a threaded client the
        // worker may schedule the job after this function has returned.
        const GeometryJobInstruction job{fence, &m_JobOutput, vertices, 0, sizeof(QuadVertices), indices, 0, sizeof(kQuadIndices)};
        m_Device.ScheduleGeometryJobs(&WriteMappedQuad, &job, 1);
        // The fence ties the job to its end: it is allocated first, named in the instruction and
        // ended here, ahead of the draw that reads what the job writes.
        m_Device.EndGeometryJob(fence);
        const VertexStreamSource stream{vertices, 20};
        const DrawBuffersRange range{kPrimitiveTriangles, 0, 6, 0, 0, 4, 1, 0};
        ChannelAssigns channels;
        channels.channelMask = static_cast<uint32_t>(program->m_ChannelInfo);
        m_Device.DrawBuffers(indices, &stream, 1, &range, 1, m_Declaration, channels);
    }

    // A quad written by a job into the transient store, as particles do, drawn without ranges.
    void DrawDynamicJobQuad(ShadeForm::SubProgram* program)
    {
        // One allocation holds the header and a single job, so that the free function can release
        // both with one pointer.
        void* block = TAVIX_MALLOC(MemoryLabel::TempJobAlloc, sizeof(DynamicVBOGeometryJobsHeader) + sizeof(DynamicVBOGeometryJob));
        DynamicVBOGeometryJobsHeader* header = new (block) DynamicVBOGeometryJobsHeader{};
        header->fence = m_Device.GetGeometryJobFences().Allocate();
        // Copied out before scheduling. From the schedule call on, the block is released through
        // FreeJobBlock, possibly before EndGeometryJob below runs, so the header must not be read
        // again.
        const uint32_t fence = header->fence;
        // The two null pointers are places for the destination addresses, which the device fills
        // in once the chunk exists. The stride is 80 / 4 = 20 bytes.
        header->GetJobs()[0] = DynamicVBOGeometryJob{nullptr, nullptr, 4, 6, sizeof(QuadVertices) / 4, 0};
        DynamicVBOChunkHandle chunk;
        m_Device.ScheduleDynamicVBOGeometryJobs(&WriteDynamicQuad, &FreeJobBlock, header->GetJobs(), 1, kPrimitiveTriangles, &chunk);
        m_Device.EndGeometryJob(fence);
        ChannelAssigns channels;
        channels.channelMask = static_cast<uint32_t>(program->m_ChannelInfo);
        // The chunk handle comes from the schedule call, so there is no GetChunk or ReleaseChunk
        // on this path.
        m_Device.GetDynamicVBO().DrawChunk(chunk, channels, (1u << 0) | (1u << 3), m_Declaration, nullptr, 0);
    }

    GfxDevice& m_Device;
    // Shared by whatever mapped jobs this drawer schedules, so a second DrawMappedJobQuad must not
    // overlap the first. DrawScene calls it once and finishes the device before the drawer dies.
    GeometryJobOutput m_JobOutput{};
    // The second sheet Bind resolves parameters from, after the material. It starts empty; the
    // display list tests put a red _Color here because their material has none.
    ShaderPropertySheet m_Global;
    std::vector<GfxBuffer*> m_Buffers;
    std::vector<ShadeForm::SubProgram*> m_Programs;
    GfxBuffer* m_Indices = nullptr;
    // Null until the first Draw.
    VertexDeclaration* m_Declaration = nullptr;
};

// Fills RGBA texels with repeatable values and an alpha of 255. With seed 3 the first texel is 3,
// 94, 185, 255 and the next 40, 131, 222, 255. The values repeat after 256 texels; at a width of
// 64 each row is the one before it plus 64, modulo 256.
std::vector<uint8_t> Pattern(int width, int height, uint8_t seed)
{
    std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < texels.size(); ++i)
        texels[i] = static_cast<uint8_t>((i / 4 * 37 + i % 4 * 91 + seed) & 0xFF) | ((i % 4) == 3 ? 0xFF : 0);
    return texels;
}

// A frame into the 64 x 64 back buffer with identity matrices, no depth test and no culling.
RenderSurfaceHandle BeginPlainFrame(GfxDevice& device)
{
    device.BeginFrame();
    // With three identity matrices, vertex positions are clip coordinates already. Under the
    // 64-pixel viewport a coordinate c falls at (c + 1) * 32, so 0.5 is column or row 48.
    device.SetWorldMatrix(Matrix4x4f::identity);
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetProjectionMatrix(Matrix4x4f::identity);
    RenderSurfaceHandle backColor = device.GetBackBufferColorSurface();
    SetRenderTargetsFromSurfaces(device, 1, &backColor, device.GetBackBufferDepthSurface(), 0, -1, 0, 0);
    device.SetViewport(RectInt{0, 0, 64, 64});
    GfxDepthState noDepth;
    noDepth.depthWrite = 0;
    // Nothing is tested against or written to depth, so where quads overlap, the one drawn last
    // shows.
    noDepth.depthFunc = kFuncAlways;
    device.SetDepthState(device.CreateDepthState(noDepth));
    GfxRasterState noCull;
    noCull.cullMode = kCullOff;
    device.SetRasterState(device.CreateRasterState(noCull));
    // Handed back so that a caller that switches to a render texture can return to the back
    // buffer.
    return backColor;
}

// Clear, two meshes in the unlit colour program, a textured quad from a 2 MiB texture (inline in the
// stream) and one from a 5 MiB texture (streamed), a render texture drawn into and then sampled,
// a scissored draw (a display list behind the render thread) and a quad from the transient store;
// read back through the device.
std::vector<Pixel> DrawScene(GfxDevice& device)
{
    SceneDrawer scene(device);
    RenderSurfaceHandle backColor = BeginPlainFrame(device);

    ShadeForm::SubProgram* solid = scene.Program(kSolidColorProgram);
    ShadeForm::SubProgram* textured = scene.Program(kTexturedProgram);

    // Two textures, sampled point-wise.
    const TextureID inlineTexture = device.CreateTextureID();
    const TextureID streamedTexture = device.CreateTextureID();
    const std::vector<uint8_t> small = Pattern(1024, 512, 3);  // 2 MiB
    const std::vector<uint8_t> large = Pattern(1280, 1024, 9); // 5 MiB
    device.UploadTexture2D(inlineTexture, 2, small.data(), small.size(), 1024, 512, kTexFormatRGBA32, 1, 0, 0, 0);
    device.UploadTexture2D(streamedTexture, 2, large.data(), large.size(), 1280, 1024, kTexFormatRGBA32, 1, 0, 0, 0);
    for (TextureID id : {inlineTexture, streamedTexture})
        device.SetTextureParams(id, 2, 0, 1, 1, false, 0, 0.0f, 1);

    // The render texture: cleared green, a red quad in its lower half.
    const TextureID targetTexture = device.CreateTextureID();
    RenderSurfaceHandle targetColor = device.CreateRenderColorSurface(targetTexture, 32, 32, 1, 1, 2, 0, 0);
    RenderSurfaceHandle targetDepth = device.CreateRenderDepthSurface(kTextureIDNone, 32, 32, 1, 2, 2, 0);
    SetRenderTargetsFromSurfaces(device, 1, &targetColor, targetDepth, 0, -1, 0, 0);
    device.SetViewport(RectInt{0, 0, 32, 32});
    // Both halves start green. The red quad then covers y from -1 to 0, the lower 16 of the 32
    // rows.
    device.Clear(kGfxClearAll, ColorRGBAf(0, 1, 0, 1), 1.0f, 0);
    ShaderPropertySheet red(MemoryLabel::Shader);
    red.SetVector(ShaderPropertyID("_Color"), Vector4f(1, 0, 0, 1), 0);
    scene.Bind(solid, red);
    scene.Draw(solid, scene.Quad(-1, -1, 1, 0));

    // The back buffer.
    SetRenderTargetsFromSurfaces(device, 1, &backColor, device.GetBackBufferDepthSurface(), 0, -1, 0, 0);
    // The viewport was narrowed to 32 x 32 for the render texture; left so, the rest of the scene
    // would fill just the lower-left quarter of the back buffer.
    device.SetViewport(RectInt{0, 0, 64, 64});
    device.Clear(kGfxClearAll, ColorRGBAf(0.1f, 0.2f, 0.3f, 1), 1.0f, 0);

    ShaderPropertySheet orange(MemoryLabel::Shader);
    orange.SetVector(ShaderPropertyID("_Color"), Vector4f(1, 0.5f, 0, 1), 0);
    scene.Bind(solid, orange);
    scene.Draw(solid, scene.Quad(-1, 0.5f, -0.5f, 1));
    ShaderPropertySheet violet(MemoryLabel::Shader);
    violet.SetVector(ShaderPropertyID("_Color"), Vector4f(0.5f, 0, 1, 1), 0);
    scene.Bind(solid, violet);
    scene.Draw(solid, scene.Quad(0.5f, 0.5f, 1, 1));

    // Three quads side by side, each 16 columns wide and 48 rows high, from columns 0, 16 and 32.
    // The render texture's 32 rows are stretched over 48, so its red half fills rows 0 to 23 and
    // its green half rows 24 to 47.
    for (auto [texture, x0] : {std::pair{inlineTexture, -1.0f}, std::pair{streamedTexture, -0.5f}, std::pair{targetTexture, 0.0f}})
    {
        ShaderPropertySheet sheet(MemoryLabel::Shader);
        sheet.SetTextureID(ShaderPropertyID("_MainTex"), texture, 2, 0);
        scene.Bind(textured, sheet);
        scene.Draw(textured, scene.Quad(x0, -1, x0 + 0.5f, 0.5f));
    }

    // Scissored: only the lower-left 16 x 16 of a full-screen quad. Behind the render thread it is a
    // display list, played at its recording's end and called once more.
    ShaderPropertySheet white(MemoryLabel::Shader);
    white.SetVector(ShaderPropertyID("_Color"), Vector4f(1, 1, 1, 1), 0);
    scene.Bind(solid, white);
    GfxBuffer* fullScreen = scene.Quad(-1, -1, 1, 1);
    auto* client = dynamic_cast<GfxDeviceClient*>(&device);
    // A client without a thread runs draws at once even while recording, so it takes the same path
    // here as the plain device.
    const bool recorded = client != nullptr && client->IsThreaded();
    if (recorded)
    {
        EXPECT_TRUE(client->BeginRecording());
    }
    // Both paths draw the quad twice. Recorded, one pass is enough, since it is played by
    // EndRecording and again by Call; otherwise the loop itself runs twice.
    for (int pass = 0; pass < (recorded ? 1 : 2); ++pass)
    {
        // Setting and disabling the scissor inside the pass makes each play of the list complete
        // in itself and leaves the scissor off for the draws that follow.
        device.SetScissorRect(RectInt{0, 0, 16, 16});
        scene.Draw(solid, fullScreen);
        device.DisableScissor();
    }
    if (recorded)
    {
        ThreadedDisplayList* list = nullptr;
        EXPECT_TRUE(client->EndRecording(&list, nullptr));
        if (list != nullptr)
        {
            list->Call(*client, nullptr);
            list->Release();
        }
    }

    ShaderPropertySheet cyan(MemoryLabel::Shader);
    cyan.SetVector(ShaderPropertyID("_Color"), Vector4f(0, 1, 1, 1), 0);
    scene.Bind(solid, cyan);
    // Covers columns 48 to 63 and rows 0 to 47. It relies on the vertex declaration made by the
    // earlier Draw calls.
    scene.DrawTransient(solid, 0.5f, -1, 1, 0.5f);

    // Geometry written by jobs: behind the thread the worker schedules them and they write the
    // back-end's memory.
    ShaderPropertySheet magenta(MemoryLabel::Shader);
    magenta.SetVector(ShaderPropertyID("_Color"), Vector4f(1, 0, 1, 1), 0);
    scene.Bind(solid, magenta);
    scene.DrawMappedJobQuad(solid);
    ShaderPropertySheet yellow(MemoryLabel::Shader);
    yellow.SetVector(ShaderPropertyID("_Color"), Vector4f(1, 1, 0, 1), 0);
    scene.Bind(solid, yellow);
    scene.DrawDynamicJobQuad(solid);

    // Row 0 is the bottom of the picture, so the pixel in column x and row y is at y * 64 + x.
    std::vector<Pixel> pixels(64 * 64);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, 64, 64, pixels[0].data()));
    device.EndFrame();

    device.DestroyRenderSurface(targetColor);
    device.DestroyRenderSurface(targetDepth);
    device.DeleteTexture(inlineTexture);
    device.DeleteTexture(streamedTexture);
    // Waits for the worker to play what was written while the drawer, its job output and the two
    // texel arrays are still alive. They are destroyed as soon as this function returns.
    device.Finish();
    return pixels;
}
} // namespace

class ThreadedFrameGLES : public GfxDeviceGLESTest
{
protected:
    // The scene through a client over the GLES device, with or without the render thread.
    std::vector<Pixel> DrawThroughClient(bool threaded)
    {
        GfxDeviceGLES* gles = Start();
        EXPECT_NE(gles, nullptr);
        GfxDeviceClient* client = CreateClientOverGfxDevice(gles, threaded);
        // From here on, code that asks for the current device gets the client, and the caller's
        // DestroyGfxDevice applies to it.
        SetGfxDevice(client);
        std::vector<Pixel> pixels = DrawScene(*client);
        // Without this check a client that came up with no thread would still give matching
        // pixels, and the threaded comparison would prove nothing.
        EXPECT_EQ(client->GetWorker()->HasThread(), threaded);
        return pixels;
    }
};

// Runs the scene three times, each on a new device. The first image is checked against known
// colours, so that three equally empty images cannot pass, and the other two are then compared
// with it byte for byte.
TEST_F(ThreadedFrameGLES, DirectClientAndThreadedClientReadBackTheSameBytes)
{
    // The geometry jobs need a job system. One that already exists is used and left alone; one
    // made here is destroyed at the end.
    const bool madeJobSystem = !JobSystemExists();
    if (madeJobSystem)
        CreateJobSystem(2);
    ASSERT_NE(Start(), nullptr);
    const std::vector<Pixel> direct = DrawScene(Device());
    // The scene really drew: the clear, the meshes, both textures, the render texture and the scissor.
    EXPECT_TRUE(Near(direct[63 * 64 + 32], Pixel{26, 51, 77, 255})) << "clear colour at the top middle";
    // Row 60, column 4 lies in the first mesh, which covers columns 0 to 15 and rows 48 to 63. Its
    // green of 0.5 becomes 127.5 and reads back near 128.
    EXPECT_TRUE(Near(direct[60 * 64 + 4], Pixel{255, 128, 0, 255})) << "first mesh";
    EXPECT_TRUE(Near(direct[60 * 64 + 60], Pixel{128, 0, 255, 255})) << "second mesh";
    EXPECT_TRUE(Near(direct[40 * 64 + 36], Pixel{0, 255, 0, 255})) << "render texture's cleared half";
    EXPECT_TRUE(Near(direct[16 * 64 + 36], Pixel{255, 0, 0, 255})) << "render texture's drawn half";
    EXPECT_TRUE(Near(direct[4 * 64 + 4], Pixel{255, 255, 255, 255})) << "scissored draw";
    // Column 20 is just past the scissor's 16 columns, inside the streamed texture's quad.
    EXPECT_FALSE(Near(direct[4 * 64 + 20], Pixel{255, 255, 255, 255})) << "nothing white outside the scissor";
    EXPECT_TRUE(Near(direct[16 * 64 + 56], Pixel{0, 255, 255, 255})) << "the quad from the transient store";
    EXPECT_TRUE(Near(direct[56 * 64 + 24], Pixel{255, 0, 255, 255})) << "the quad a job wrote into buffers";
    EXPECT_TRUE(Near(direct[56 * 64 + 42], Pixel{255, 255, 0, 255})) << "the quad a job wrote into the transient store";
    DestroyGfxDevice();

    const std::vector<Pixel> client = DrawThroughClient(false);
    DestroyGfxDevice();
    const std::vector<Pixel> threaded = DrawThroughClient(true);

    ASSERT_EQ(direct.size(), client.size());
    EXPECT_EQ(std::memcmp(direct.data(), client.data(), direct.size() * sizeof(Pixel)), 0) << "client without a thread";
    EXPECT_EQ(std::memcmp(direct.data(), threaded.data(), direct.size() * sizeof(Pixel)), 0) << "threaded client";
    DestroyGfxDevice();
    if (madeJobSystem)
        DestroyJobSystem();
}

TEST_F(ThreadedFrameGLES, ForcingTheThreadedDeviceKeepsOpenGLESDirect)
{
    SetGfxThreadingOption(kGfxThreadingForceThreaded);
    GfxDevice* device = Start();
    // The option is global, so it is reset right after Start, before an assertion can end the test
    // and leave it forced for others.
    SetGfxThreadingOption(kGfxThreadingNotForced);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(GetGfxThreadingMode(), kGfxThreadingModeDirect);
    EXPECT_TRUE(device->IsThreadable()) << "the GLES device itself, no client in front";
    EXPECT_EQ(&GetRealGfxDevice(), device);
}

namespace
{
// Four columns of 16 pixels, drawn by a recorded program binding (and, behind the thread, a recorded
// draw) called with a different context sheet per column; the colour comes from the context sheet,
// so each call patches it. The last column: behind the thread, a list calling the list.
std::vector<Pixel> DrawColumnsFromOneList(GfxDeviceClient& client)
{
    SceneDrawer scene(client);
    BeginPlainFrame(client);
    client.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);

    ShadeForm::SubProgram* solid = scene.Program(kSolidColorProgram);
    GfxBuffer* fullScreen = scene.Quad(-1, -1, 1, 1);
    // Left empty on purpose for this scene: a _Color in the material would not come from the
    // context sheet.
    const ShaderPropertySheet material(MemoryLabel::Shader);
    ShaderPropertySheet red(MemoryLabel::Shader), green(MemoryLabel::Shader), blue(MemoryLabel::Shader);
    red.SetVector(ShaderPropertyID("_Color"), Vector4f(1, 0, 0, 1), 0);
    green.SetVector(ShaderPropertyID("_Color"), Vector4f(0, 1, 0, 1), 0);
    blue.SetVector(ShaderPropertyID("_Color"), Vector4f(0, 0, 1, 1), 0);
    scene.m_Global.CopyFrom(red);

    // Behind the thread the draw is part of the list; without it draws run at once, outside.
    const bool drawRecorded = client.IsThreaded();
    // The scissor is set outside the recording, so the one full-screen quad can be confined to a
    // different column for each call.
    client.SetScissorRect(RectInt{0, 0, 16, 64});
    EXPECT_TRUE(client.BeginRecording());
    scene.Bind(solid, material);
    EXPECT_FALSE(client.IsShaderActive(0));
    EXPECT_TRUE(client.IsShaderActive(1) && client.IsShaderActive(2)) << "one GLSL program: vertex and fragment";
    if (drawRecorded)
        scene.Draw(solid, fullScreen);
    ThreadedDisplayList* list = nullptr;
    EXPECT_TRUE(client.EndRecording(&list, &red)) << "the colour is patched, not a reason to drop the list";
    // An ASSERT cannot be used in a function that returns a value. The empty result is caught by
    // the size check in the test.
    if (list == nullptr)
        return {};
    // One vector patch is expected, for _Color; the call's sheet supplies its value.
    EXPECT_EQ(list->GetPatches().lists[kPatchVector].size(), 1u);
    // Without the thread the list holds the binding but no draw, so after each play this draws
    // with the colour the play has just set. Behind the thread it does nothing.
    const auto drawOutside = [&] {
        if (!drawRecorded)
            scene.Draw(solid, fullScreen);
    };
    drawOutside();
    client.SetScissorRect(RectInt{16, 0, 16, 64});
    list->Call(client, &green);
    drawOutside();
    client.SetScissorRect(RectInt{32, 0, 16, 64});
    // This form of Call takes no device, so the client must have been made current before this
    // function was called.
    static_cast<GfxDisplayList*>(list)->Call(&blue); // through the current device
    drawOutside();
    if (drawRecorded)
    {
        // A list called while another records gives its values once, at that call: the outer
        // list's play with the blue sheet still draws green.
        client.SetScissorRect(RectInt{48, 0, 16, 64});
        EXPECT_TRUE(client.BeginRecording());
        list->Call(client, &green);
        ThreadedDisplayList* outer = nullptr;
        EXPECT_TRUE(client.EndRecording(&outer, &blue));
        if (outer != nullptr)
            outer->Release();
    }
    list->Release(); // its calls may still be playing behind the thread
    client.DisableScissor();
    EXPECT_TRUE(client.IsShaderActive(1) && client.IsShaderActive(2)) << "the list's stage bytes outlive the recording";

    std::vector<Pixel> pixels(64 * 64);
    EXPECT_TRUE(client.CaptureScreenshot(0, 0, 64, 64, pixels[0].data()));
    client.EndFrame();
    // The worker must be done before the return destroys the drawer's programs and buffers.
    client.Finish();
    return pixels;
}
} // namespace

TEST_F(ThreadedFrameGLES, OneListCalledWithThreeSheetsDrawsThreeColoursWithAndWithoutTheThread)
{
    for (const bool threaded : {false, true})
    {
        GfxDeviceGLES* gles = Start();
        ASSERT_NE(gles, nullptr);
        GfxDeviceClient* client = CreateClientOverGfxDevice(gles, threaded);
        SetGfxDevice(client);
        const std::vector<Pixel> pixels = DrawColumnsFromOneList(*client);
        // Guards the indexing below, since a scene that got no list returns an empty vector.
        ASSERT_EQ(pixels.size(), 64u * 64u) << threaded;
        EXPECT_TRUE(Near(pixels[32 * 64 + 8], Pixel{255, 0, 0, 255})) << "the recording's own play, threaded " << threaded;
        EXPECT_TRUE(Near(pixels[32 * 64 + 24], Pixel{0, 255, 0, 255})) << "second call, threaded " << threaded;
        EXPECT_TRUE(Near(pixels[32 * 64 + 40], Pixel{0, 0, 255, 255})) << "third call, threaded " << threaded;
        // Without the thread no fourth column is drawn, so it keeps the black of the clear.
        const Pixel lastColumn = threaded ? Pixel{0, 255, 0, 255} : Pixel{0, 0, 0, 255};
        EXPECT_TRUE(Near(pixels[32 * 64 + 56], lastColumn)) << "the list inside a list, threaded " << threaded;
        DestroyGfxDevice();
    }
}

// A recording that grows several times before its program binding: the colour's patch lies deep in
// the list, after thousands of commands written through the writer's own position, and a call with
// another sheet must still find it.
TEST_F(ThreadedFrameGLES, APatchRecordedAfterTheRecordingGrewTakesTheCallsColour)
{
    // Each command is a 4-byte id and a 64-byte matrix, so the binding begins at least 68,000
    // bytes into the list.
    constexpr int kCommandsBeforeTheBinding = 1000; // 68 bytes each: the recording grows about 8 times
    for (const bool threaded : {false, true})
    {
        GfxDeviceGLES* gles = Start();
        ASSERT_NE(gles, nullptr);
        GfxDeviceClient* client = CreateClientOverGfxDevice(gles, threaded);
        SetGfxDevice(client);
        std::vector<Pixel> pixels(64 * 64);
        size_t recorded = 0;
        {
            // The extra scope destroys the drawer before DestroyGfxDevice below; pixels and
            // recorded stand outside because they are checked afterwards.
            SceneDrawer scene(*client);
            BeginPlainFrame(*client);
            client->Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
            ShadeForm::SubProgram* solid = scene.Program(kSolidColorProgram);
            GfxBuffer* fullScreen = scene.Quad(-1, -1, 1, 1);
            const ShaderPropertySheet material(MemoryLabel::Shader);
            ShaderPropertySheet red(MemoryLabel::Shader), green(MemoryLabel::Shader);
            red.SetVector(ShaderPropertyID("_Color"), Vector4f(1, 0, 0, 1), 0);
            green.SetVector(ShaderPropertyID("_Color"), Vector4f(0, 1, 0, 1), 0);
            scene.m_Global.CopyFrom(red);
            const auto drawOutside = [&] {
                if (!threaded)
                    scene.Draw(solid, fullScreen);
            };

            client->SetScissorRect(RectInt{0, 0, 32, 64});
            EXPECT_TRUE(client->BeginRecording());
            // The matrix equals the one already set, so these commands make the list longer
            // without changing the picture.
            for (int i = 0; i < kCommandsBeforeTheBinding; ++i)
                client->SetWorldMatrix(Matrix4x4f::identity);
            scene.Bind(solid, material);
            if (threaded)
                scene.Draw(solid, fullScreen);
            ThreadedDisplayList* list = nullptr;
            EXPECT_TRUE(client->EndRecording(&list, &red));
            ASSERT_NE(list, nullptr);
            // Read while the list is still held, since Release below gives up this reference.
            recorded = list->GetBytes().size();
            drawOutside();
            client->SetScissorRect(RectInt{32, 0, 32, 64});
            list->Call(*client, &green);
            drawOutside();
            list->Release();
            client->DisableScissor();
            EXPECT_TRUE(client->CaptureScreenshot(0, 0, 64, 64, pixels[0].data()));
            client->EndFrame();
            client->Finish();
        }
        // Strictly more than 68,000 bytes, because the binding and the list's end come on top. A
        // client that dropped repeated matrices would fail here.
        EXPECT_GT(recorded, 68u * kCommandsBeforeTheBinding) << threaded;
        EXPECT_TRUE(Near(pixels[32 * 64 + 16], Pixel{255, 0, 0, 255})) << "the recording's own play, threaded " << threaded;
        EXPECT_TRUE(Near(pixels[32 * 64 + 48], Pixel{0, 255, 0, 255})) << "the call with green, threaded " << threaded;
        DestroyGfxDevice();
    }
}

namespace
{
// The same as the back buffer's side, so a full-screen quad puts one texel on each pixel and the
// image can be compared with the file's bytes.
constexpr int kStreamedSize = 64;

// A texture streamed from a file through the upload manager, waited for as a texture's load waits,
// then drawn full screen: behind the thread the worker reads and uploads it while the main thread
// goes on writing the frame.
std::vector<Pixel> DrawStreamedTexture(GfxDevice& device, const std::string& path)
{
    SceneDrawer scene(device);
    BeginPlainFrame(device);
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    ShadeForm::SubProgram* textured = scene.Program(kTexturedProgram);

    const TextureID texture = device.CreateTextureID();
    // The manager must have been created before this function is called; the result is used
    // without a check.
    AsyncUploadManager& manager = *GetAsyncUploadManager();
    AsyncUploadRequest& request = *manager.GetFreeRequest();
    request.textureID = texture;
    // A bare pointer into the caller's string, which the test keeps alive until both runs are
    // over.
    request.path = path.c_str();
    request.name = "Streamed";
    request.fileOffset = 0;
    request.width = request.height = request.deviceWidth = request.deviceHeight = kStreamedSize;
    // Widened to 64 bits before multiplying: 64 * 64 * 4 = 16,384 bytes, the whole file.
    request.imageSize = static_cast<uint64_t>(kStreamedSize) * kStreamedSize * 4;
    request.imageCount = 1;
    request.format = kTexFormatRGBA32;
    request.packed = 1u | (static_cast<uint32_t>(kTexDim2D) << AsyncUploadBits::kDimensionShift);
    const AsyncUploadHandle handle = manager.QueueUploadRequest(&request);
    // The wait goes through the device so that it takes its place in the command order. It must
    // come before the draw, which could otherwise sample a texture that has not been filled.
    device.WaitForAsyncUpload(texture, handle.request, handle.version, 4);

    ShaderPropertySheet sheet(MemoryLabel::Shader);
    sheet.SetTextureID(ShaderPropertyID("_MainTex"), texture, 2, 0);
    scene.Bind(textured, sheet);
    scene.Draw(textured, scene.Quad(-1, -1, 1, 1));
    std::vector<Pixel> pixels(64 * 64);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, 64, 64, pixels[0].data()));
    device.EndFrame();
    device.DeleteTexture(texture);
    device.Finish();
    // Asked after Finish, because behind the thread the main thread can get this far before the
    // worker has reached the wait.
    EXPECT_TRUE(manager.IsUploadDone(handle)) << "the wait ended with the upload";
    return pixels;
}
} // namespace

TEST_F(ThreadedFrameGLES, AStreamedTextureWaitedForDrawsTheSameDirectAndThreaded)
{
    const bool ownsReader = GetAsyncReadManager() == nullptr;
    if (ownsReader)
        CreateAsyncReadManager();
    // Created after the read manager and destroyed before it.
    CreateAsyncUploadManager();
    const std::string path = testing::TempDir() + "threaded-streamed-texture.res";
    const std::vector<uint8_t> texels = Pattern(kStreamedSize, kStreamedSize, 5);
    {
        // The inner scope closes the file, so its bytes are written out before a device reads
        // them.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(texels.data()), static_cast<std::streamsize>(texels.size()));
    }

    ASSERT_NE(Start(), nullptr);
    const std::vector<Pixel> direct = DrawStreamedTexture(Device(), path);
    DestroyGfxDevice();
    // The quad samples the texel under each pixel centre: the file's bytes reached the device.
    ASSERT_EQ(direct.size(), 64u * 64u);
    // Compares red, green and blue of column 20, row 10 with texel 660 of the file. With seed 5
    // they are 105, 196 and 31: 660 * 37 + 5 = 24425, which is 105 modulo 256.
    EXPECT_EQ(std::memcmp(&direct[10 * 64 + 20], &texels[(10 * 64 + 20) * 4], 3), 0);
    GfxDeviceGLES* gles = Start();
    ASSERT_NE(gles, nullptr);
    GfxDeviceClient* client = CreateClientOverGfxDevice(gles, true);
    SetGfxDevice(client);
    const std::vector<Pixel> threaded = DrawStreamedTexture(*client, path);
    DestroyGfxDevice();

    DestroyAsyncUploadManager();
    if (ownsReader)
        DestroyAsyncReadManager();
    std::remove(path.c_str());
    ASSERT_EQ(threaded.size(), direct.size());
    EXPECT_EQ(std::memcmp(direct.data(), threaded.data(), direct.size() * sizeof(Pixel)), 0);
}

namespace
{
constexpr int kBatchedMeshes = 4;

// Gives each mesh its own colour: 60, 220, 0 for the first and 180, 130, 60 for the fourth. Red
// passes 255 at i = 5 and would wrap, which limits how far kBatchedMeshes can grow.
ColorRGBA32 BatchedColorOf(int i)
{
    return ColorRGBA32(uint8_t(60 + 40 * i), uint8_t(220 - 30 * i), uint8_t(20 * i), 255);
}

// Four small coloured squares in a row, dynamically batched by the mesh-node drawing: behind the
// thread the batch is a job set whose chunk the worker fills, drawn by the handle the caller holds.
std::vector<Pixel> DrawDynamicBatch(GfxDevice& device)
{
    SceneDrawer scene(device);
    BeginPlainFrame(device);
    device.Clear(kGfxClearAll, ColorRGBAf(0, 0, 0, 1), 1.0f, 0);
    ShadeForm::SubProgram* program = scene.Program(kVertexColorProgram);
    scene.Bind(program, ShaderPropertySheet(MemoryLabel::Shader));

    std::vector<Mesh*> meshes;
    // A deque, because nodes keep pointers to its elements. Adding at the end leaves those in
    // place, while a growing vector would move them and leave the pointers dangling.
    std::deque<MeshRenderData> records;
    std::vector<RendererSnapshot> nodes;
    std::vector<RenderNodeEntry> entries;
    for (int i = 0; i < kBatchedMeshes; ++i)
    {
        Mesh* mesh = NewObject<Mesh>();
        meshes.push_back(mesh);
        // Left edges at -0.9, -0.45, 0 and 0.45 with squares 0.3 wide, which leaves a gap of 0.15
        // between neighbours.
        const float x0 = -0.9f + 0.45f * static_cast<float>(i);
        const Vector3f positions[4] = {{x0, -0.2f, 0}, {x0, 0.2f, 0}, {x0 + 0.3f, 0.2f, 0}, {x0 + 0.3f, -0.2f, 0}};
        EXPECT_TRUE(mesh->SetVertices(positions, 4));
        const std::vector<ColorRGBA32> colors(4, BatchedColorOf(i));
        EXPECT_TRUE(mesh->SetColors32(colors.data(), 4));
        const int32_t indices[6] = {0, 1, 2, 0, 2, 3};
        EXPECT_TRUE(mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, 0));
        mesh->UploadToGfxDevice();
        records.emplace_back();
        MeshRenderData::Init(records.back(), *mesh, nullptr, 0, nullptr, nullptr);
        RendererSnapshot node{};
        node.worldMatrix = Matrix4x4f::identity;
        node.flags = 1; // mesh renderer
        node.extraData = &records.back();
        node.meshID = static_cast<uint32_t>(i + 1);
        node.singleDrawCallback = DrawMeshRenderNode;
        node.batchFlags = kRenderNodeCanShareRun;
        nodes.push_back(node);
        // Each entry refers to its node by index, in the order the nodes were added.
        entries.push_back({static_cast<uint32_t>(i), 0});
    }
    ShaderPassDrawInfo pass;
    pass.channels.channelMask = static_cast<uint32_t>(program->m_ChannelInfo);
    // Taken as a starting value, so the check below concerns this draw alone, whatever was counted
    // before.
    const uint32_t drawsBefore = device.GetFrameStats().GetCounters().dynamicBatches;
    DrawMeshRenderNodes(RenderNodeDrawContext{nodes.data(), static_cast<int32_t>(nodes.size()), true}, entries.data(),
                        static_cast<int>(entries.size()), pass);
    EXPECT_EQ(device.GetFrameStats().GetCounters().dynamicBatches, drawsBefore) << "the job path, not the device batcher";

    std::vector<Pixel> pixels(64 * 64);
    EXPECT_TRUE(device.CaptureScreenshot(0, 0, 64, 64, pixels[0].data()));
    device.EndFrame();
    // Finish comes before the clean-up because the worker's jobs may still be reading the meshes.
    // The records, set up from the meshes, are released before the meshes are destroyed.
    device.Finish();
    for (MeshRenderData& record : records)
        MeshRenderData::Release(record);
    for (Mesh* mesh : meshes)
        DestroyAndFreeObject(mesh);
    return pixels;
}
} // namespace

TEST_F(ThreadedFrameGLES, ADynamicBatchDrawsBehindTheThreadAsDirect)
{
    const bool madeJobSystem = !JobSystemExists();
    if (madeJobSystem)
        CreateJobSystem(2);
    ASSERT_NE(Start(), nullptr);
    const std::vector<Pixel> direct = DrawDynamicBatch(Device());
    DestroyGfxDevice();
    for (int i = 0; i < kBatchedMeshes; ++i)
    {
        const ColorRGBA32 c = BatchedColorOf(i);
        // A point slightly inside each square's left edge, in row 32. For i = 1 it is 0.6 * 32 =
        // 19.2, column 19, and that square spans columns 17.6 to 27.2.
        const int x = static_cast<int>((0.15f + 0.45f * static_cast<float>(i)) * 32.0f);
        EXPECT_TRUE(Near(direct[32 * 64 + x], Pixel{c.r, c.g, c.b, 255})) << "mesh " << i;
    }
    GfxDeviceGLES* gles = Start();
    ASSERT_NE(gles, nullptr);
    GfxDeviceClient* client = CreateClientOverGfxDevice(gles, true);
    SetGfxDevice(client);
    const std::vector<Pixel> threaded = DrawDynamicBatch(*client);
    DestroyGfxDevice();
    if (madeJobSystem)
        DestroyJobSystem();
    // The sizes must match first, because the comparison reads as many bytes from the second image
    // as the first one holds.
    ASSERT_EQ(threaded.size(), direct.size());
    EXPECT_EQ(std::memcmp(direct.data(), threaded.data(), direct.size() * sizeof(Pixel)), 0);
}
