#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "Classes/MetalHelper.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalShellHooks.h"
#include "Tests/Common/BuiltShaderEntries.h"
#include "Runtime/Textures/TextureDataHooksInstall.h"
#include "Tests/Common/MetalChunkPrograms.h"
#include "Tests/Runtime/GfxDevice/opengles/ProgramFixtureGLES.h"

// One scene drawn by the GLES device (llvmpipe) and by the Metal device (lavapipe), both read back and
// compared pixel by pixel: the GLES frame bottom row first, the Metal texture top row first.
namespace
{
constexpr int kSide = 64;
// The lower-left half of the target. Both rasterisers follow the same fill rules and the layer flips
// the viewport, so even the diagonal's pixels must agree.
constexpr float kLowerLeft[9] = {-1, -1, 0, 1, -1, 0, -1, 1, 0};
constexpr uint16_t kTriangleIndices[3] = {0, 1, 2};
// The whole target, for the textured frames.
constexpr float kFullScreen[9] = {-1, -1, 0, 3, -1, 0, -1, 3, 0};
constexpr int kFormatRGBA32 = 4;
constexpr TextureID kMetalTextureId = 1000;
constexpr uint8_t kRedGreen[8] = {255, 0, 0, 255, 0, 255, 0, 255};

GfxBlendState AlphaBlend()
{
    GfxBlendState blend;
    blend.renderTargets[0].srcBlend = blend.renderTargets[0].srcBlendAlpha = kBlendSrcAlpha;
    blend.renderTargets[0].dstBlend = blend.renderTargets[0].dstBlendAlpha = kBlendOneMinusSrcAlpha;
    return blend;
}

// Texture coordinates from the position, the same in both languages.
const char* const kGLESTexturedProgram = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
out vec2 uv;
void main() { gl_Position = in_POSITION0; uv = in_POSITION0.xy * 0.5 + 0.5; }
#endif
#ifdef FRAGMENT
precision mediump float;
in vec2 uv;
uniform sampler2D _MainTex;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, uv); }
#endif
)";

// The keyword switch: the same source's variants, red with RED_ON and green without.
const char* const kKeywordProgram = R"(#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
void main() { gl_Position = in_POSITION0; }
#endif
#ifdef FRAGMENT
out lowp vec4 c;
void main() {
#ifdef RED_ON
    c = vec4(1.0, 0.0, 0.0, 1.0);
#else
    c = vec4(0.0, 1.0, 0.0, 1.0);
#endif
}
#endif
)";

// A lit mesh: each vertex's normal interpolated and lit by one directional light, with a packed ambient
// term (a float right after a vec3).
const char* const kLitProgram = R"(#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
in mediump vec3 in_NORMAL0;
out mediump vec3 normal;
void main() { gl_Position = vec4(in_POSITION0.xyz, 1.0); normal = in_NORMAL0; }
#endif
#ifdef FRAGMENT
precision mediump float;
uniform vec3 _LightDir;
uniform float _Ambient;
uniform vec4 _LightTint;
in mediump vec3 normal;
out vec4 fragColor;
void main() { fragColor = vec4(_LightTint.rgb * max(dot(normalize(normal), _LightDir), 0.0) + _Ambient, 1.0); }
#endif
)";

class FramesComparedWithGLES : public ProgramGLESTest
{
protected:
    // The GLES side's program, the triangle's index buffer and declaration, a blue clear and no culling.
    TestProgramGLES& PrepareGLES(const char* program)
    {
        TestProgramGLES& p = MakeProgram(program);
        indices = MakeBuffer(true, kTriangleIndices, sizeof(kTriangleIndices));
        declaration = Declaration({{0, 0, 3}});
        ClearTo(0, 0, 1);
        Device().SetRasterState(Device().CreateRasterState(GfxRasterState{kCullOff, 0, 0.0f}));
        channels.channelMask = p.channels();
        return p;
    }
    void DrawGLES(GfxBuffer* vertices, uint32_t stride = 12)
    {
        const VertexStreamSource stream{vertices, stride};
        const DrawBuffersRange range = Range(3, 3);
        Device().DrawBuffers(indices, &stream, 1, &range, 1, declaration, channels);
    }
    // The whole target sampling a texture of the format with point filtering, read back.
    std::vector<Pixel> DrawTexturedGLES(const uint8_t* data, size_t size, int width, int height, int format)
    {
        TestProgramGLES& p = PrepareGLES(kGLESTexturedProgram);
        EXPECT_TRUE(p.program->IsSupported());
        const TextureID id = Device().CreateTextureID();
        Device().UploadTexture2D(id, 2, data, size, width, height, format, 1, 0, 0, 0);
        Device().SetTextureParams(id, 2, 0, 1, 0, false, 0, 0.0f, 0);
        Bind(p, ShaderPropertySheet(MemoryLabel::Shader));
        const TextureBinding binding{0, -1, id};
        Device().SetTextures(0, 1, &binding);
        DrawGLES(MakeBuffer(false, kFullScreen, sizeof(kFullScreen)));
        std::vector<Pixel> pixels = Read(0, 0, kSide, kSide);
        Device().DeleteTexture(id);
        return pixels;
    }
    GfxBuffer* indices = nullptr;
    VertexDeclaration* declaration = nullptr;
    ChannelAssigns channels;
};

// The program data of a vertex and a fragment stage for the Metal device.
struct MetalPrograms
{
    std::string vertex;
    std::string fragment;
};

// The Metal device over the layer with a 64x64 target, and what one scene's draws need: the chunk's
// colour and textured programs (or built ones), a constant buffer with "_Color", a triangle's indices.
class MetalScene
{
public:
    explicit MetalScene(const MetalPrograms* built)
    {
        InstallMetalShellHooks();
        device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(kGfxRendererMetal));
        if (device == nullptr)
            return;
        m_Colour[0] = Program(kGpuProgramTypeMetalVertex, built ? built->vertex : MetalProgramData("vertex", kMetalChunkPositionVertex));
        m_Colour[1] =
            Program(kGpuProgramTypeMetalFragment, built ? built->fragment : MetalProgramData("fragment", kMetalChunkColorFragment));
        m_Textured[0] = Program(kGpuProgramTypeMetalVertex, MetalProgramData("vertex", kMetalChunkUVVertex));
        m_Textured[1] = Program(kGpuProgramTypeMetalFragment, MetalProgramData("fragment", kMetalChunkTexturedFragment));
        const int cb = m_Layout.AddConstantBuffer("Globals", 16, 0, kCBWrittenWithLayout);
        m_Layout.AddVectorParam("_Color", 0, 0, 0, 4, cb, nullptr);
        m_Target = device->CreateRenderColorSurface(0, kSide, kSide, 1, 1, 2, 0, 0);
        m_Indices = device->CreateIndexBuffer();
        device->UpdateBuffer(m_Indices, 0, 0, sizeof(kTriangleIndices), kTriangleIndices, 0);
        m_Channels.channels[0] = ChannelInfo{0, 0, 0, 3};
        m_Assigns.Bind(0);
        device->BeginFrame();
    }
    ~MetalScene()
    {
        if (device == nullptr)
            return;
        for (GfxBuffer* buffer : m_Vertices)
            device->DeleteBuffer(buffer);
        device->DeleteBuffer(m_Indices);
        for (GpuProgram* program : {m_Colour[0], m_Colour[1], m_Textured[0], m_Textured[1]})
            device->DestroyGpuProgram(program);
        for (RenderSurfaceHandle surface : m_Surfaces)
            device->DestroyRenderSurface(surface);
        device->DestroyRenderSurface(m_Target);
        for (TextureID id : m_Textures)
            device->DeleteTexture(id);
        TAVIX_DELETE(device, MemoryLabel::GfxDevice);
        ShellDestroyMetal();
    }

    // Draws go to the surface (the scene's target when null), cleared to blue, without culling.
    void Begin(RenderSurfaceHandle surface = nullptr)
    {
        GfxRenderTargetSetup setup;
        std::memset(&setup, 0, sizeof(setup));
        setup.color[0] = surface != nullptr ? surface : m_Target;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        device->SetRenderTargets(setup);
        device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        device->SetRasterState(device->CreateRasterState(GfxRasterState{kCullOff, 0, 0.0f}));
    }
    RenderSurfaceHandle RenderTexture(TextureID id, int width, int height)
    {
        m_Surfaces.push_back(device->CreateRenderColorSurface(id, width, height, 1, 1, 2, 0, 0));
        return m_Surfaces.back();
    }
    void UseColour(const Vector4f& color)
    {
        ShaderPropertySheet sheet(MemoryLabel::Shader), global(MemoryLabel::Shader);
        sheet.SetVector(ShaderPropertyID("_Color"), color, 0);
        m_Stream.clear();
        m_Layout.WriteValues(sheet, global, m_Stream, nullptr);
        Use(m_Colour, m_Stream.data());
    }
    // Samples the texture with point filtering and clamping.
    void UseTextured(TextureID id)
    {
        Use(m_Textured, nullptr);
        device->SetTextureParams(id, 2, 0, 1, 0, false, 0, 0.0f, 0);
        const TextureBinding binding{0, 0, id};
        device->SetTextures(kMetalStageFragment, 1, &binding);
    }
    void Upload(TextureID id, const uint8_t* texels, int width, int height)
    {
        Upload(id, texels, static_cast<size_t>(width * height * 4), width, height, kFormatRGBA32);
    }
    void Upload(TextureID id, const uint8_t* data, size_t size, int width, int height, int format)
    {
        device->UploadTexture2D(id, 2, data, size, width, height, format, 1, 0, 0, 0);
        m_Textures.push_back(id);
    }
    void Draw(const float (&positions)[9]) { Draw(positions, sizeof(positions), 12, m_Channels, m_Assigns); }
    // A triangle of three vertices of the stride, read through the channels.
    void Draw(const void* vertices, size_t size, uint32_t stride, const VertexChannelLayout& channels, const ChannelAssigns& assigns)
    {
        m_Vertices.push_back(device->CreateVertexBuffer());
        device->UpdateBuffer(m_Vertices.back(), 0, 0, size, vertices, 0);
        const VertexStreamSource source{m_Vertices.back(), stride};
        const DrawBuffersRange range{kPrimitiveTriangles, 0, 3, 0, 0, 3, 1, 0};
        device->DrawBuffers(m_Indices, &source, 1, &range, 1, device->GetVertexDeclaration(channels), assigns);
    }
    // A triangle of positions and normals (three floats each) at channels 0 and 1.
    void DrawLit(const float* vertices, size_t size)
    {
        VertexChannelLayout channels{};
        channels.channels[0] = ChannelInfo{0, 0, 0, 3};
        channels.channels[1] = ChannelInfo{0, 12, 0, 3};
        ChannelAssigns assigns;
        assigns.Bind(0);
        assigns.Bind(1);
        Draw(vertices, size, 24, channels, assigns);
    }
    // The built programs with the fragment stage's values written by the layout from the sheet.
    void UseBuilt(const GpuProgramParamLayout& layout, const ShaderPropertySheet& sheet)
    {
        ShaderPropertySheet global(MemoryLabel::Shader);
        m_Stream.clear();
        layout.WriteValues(sheet, global, m_Stream, nullptr);
        Use(m_Colour, m_Stream.data(), &layout);
    }
    // The built programs with both stages' values written by their layouts from the sheet.
    void UseBuilt(const GpuProgramParamLayout& vertexLayout, const GpuProgramParamLayout& fragmentLayout, const ShaderPropertySheet& sheet)
    {
        ShaderPropertySheet global(MemoryLabel::Shader);
        dynamic_array<uint8_t> vertexStream(MemoryLabel::TempAlloc);
        vertexLayout.WriteValues(sheet, global, vertexStream, nullptr);
        m_Stream.clear();
        fragmentLayout.WriteValues(sheet, global, m_Stream, nullptr);
        GpuProgram* programs[6] = {nullptr, m_Colour[0], m_Colour[1]};
        const GpuProgramParamLayout* layouts[6] = {nullptr, &vertexLayout, &fragmentLayout};
        const uint8_t* streams[6] = {nullptr, vertexStream.data(), m_Stream.data()};
        device->SetShadersOnRenderThread(programs, layouts, streams);
    }
    // The target's pixels, top row first.
    std::vector<Pixel> Finish()
    {
        std::vector<Pixel> pixels(kSide * kSide);
        device->SubmitAndWait();
        static_cast<RenderColorSurfaceMetal*>(m_Target)->texture->getBytes(pixels.data(), kSide * 4, MTLRegionMake2D(0, 0, kSide, kSide), 0, 0);
        return pixels;
    }

    GfxDeviceMetal* device = nullptr;

private:
    GpuProgram* Program(int type, const std::string& data)
    {
        CreateGpuProgramOutput output;
        return device->CreateGpuProgram(type, core::string(data.data(), data.size()), output);
    }
    void Use(GpuProgram* const (&pair)[2], const uint8_t* fragmentValues, const GpuProgramParamLayout* fragmentLayout = nullptr)
    {
        GpuProgram* programs[6] = {nullptr, pair[0], pair[1]};
        const GpuProgramParamLayout* layouts[6] = {nullptr, &m_None, fragmentLayout != nullptr ? fragmentLayout : &m_Layout};
        const uint8_t* streams[6] = {nullptr, nullptr, fragmentValues != nullptr ? fragmentValues : m_Stream.data()};
        device->SetShadersOnRenderThread(programs, layouts, streams);
    }

    GpuProgram* m_Colour[2] = {};
    GpuProgram* m_Textured[2] = {};
    GpuProgramParamLayout m_None, m_Layout;
    dynamic_array<uint8_t> m_Stream{MemoryLabel::TempAlloc};
    RenderSurfaceHandle m_Target = nullptr;
    std::vector<RenderSurfaceHandle> m_Surfaces;
    std::vector<TextureID> m_Textures;
    GfxBuffer* m_Indices = nullptr;
    std::vector<GfxBuffer*> m_Vertices;
    VertexChannelLayout m_Channels{};
    ChannelAssigns m_Assigns;
};

// The Metal frame of the scene: the triangle with the chunk's colour program, or with the textured
// program sampling texels (a 2x1 RGBA32 image) when they are given, or with the built programs when
// those are given; then, with an overlay colour, a full-screen triangle of that colour alpha-blended
// over it.
std::vector<Pixel> DrawOnMetal(const Vector4f& color, const uint8_t* texels = nullptr, const Vector4f* overlay = nullptr,
                               const MetalPrograms* built = nullptr)
{
    MetalScene scene(built);
    if (scene.device == nullptr)
        return {};
    scene.Begin();
    if (texels != nullptr)
    {
        scene.Upload(kMetalTextureId, texels, 2, 1);
        scene.UseTextured(kMetalTextureId);
        scene.Draw(kFullScreen);
    }
    else
    {
        scene.UseColour(color);
        scene.Draw(kLowerLeft);
    }
    if (overlay != nullptr)
    {
        scene.device->SetBlendState(scene.device->CreateBlendState(AlphaBlend()));
        scene.UseColour(*overlay);
        scene.Draw(kFullScreen);
    }
    return scene.Finish();
}

// One variant of a built shader's first pass: its GLES entry (the whole program) and its Metal entries.
struct BuiltVariant
{
    std::unique_ptr<SerializedSubProgram> gles, vertex, fragment;
    bool Complete() const { return gles && vertex && fragment; }
};

BuiltVariant VariantOf(const ShaderSourceBuildResult& built, size_t variant)
{
    const SerializedPass& pass = built.parsedForm->m_SubShaders[0].m_Passes[0];
    const SerializedSubProgram& vertexStored = pass.m_Programs[kShaderStageVertex].m_SubPrograms[variant];
    const SerializedSubProgram& fragmentStored = pass.m_Programs[kShaderStageFragment].m_SubPrograms[variant];
    return {EntryOf(built.chunks[0].programBlob, fragmentStored), EntryOf(built.chunks[1].programBlob, vertexStored),
            EntryOf(built.chunks[1].programBlob, fragmentStored)};
}

// A Metal entry's parameter layout as the runtime makes it: each constant buffer at its binding with its
// vectors at their stored offsets.
GpuProgramParamLayout LayoutOf(const SerializedSubProgram& entry)
{
    GpuProgramParamLayout layout;
    for (const ConstantBuffer& buffer : entry.m_ConstantBuffers)
    {
        int bindIndex = -1;
        for (const BufferBinding& binding : entry.m_ConstantBufferBindings)
            bindIndex = binding.m_Name == buffer.m_Name ? binding.m_Index : bindIndex;
        const int cb = layout.AddConstantBuffer(buffer.m_Name.c_str(), buffer.m_Size, bindIndex, kCBWrittenWithLayout);
        for (const VectorParameter& v : buffer.m_VectorParams)
            layout.AddVectorParam(v.m_Name.c_str(), v.m_Index, v.m_ArraySize, v.m_Type, v.m_Dim, cb, nullptr);
        // Built-in matrices among them take the device's slots by name.
        for (const MatrixParameter& m : buffer.m_MatrixParams)
            layout.AddMatrixParam(m.m_Name.c_str(), m.m_Index, m.m_ArraySize, m.m_Type, m.m_RowCount, 4, cb, nullptr);
    }
    return layout;
}

// The first pass's variant whose keywords are exactly the given ones; SIZE_MAX when none is.
size_t VariantWithKeywords(const ShaderSourceBuildResult& built, const char* keywords)
{
    ShaderKeywordSet wanted;
    ParseKeywordString(keywords, wanted);
    const auto& variants = built.parsedForm->m_SubShaders[0].m_Passes[0].m_Programs[kShaderStageVertex].m_SubPrograms;
    for (size_t i = 0; i < variants.size(); ++i)
        if (variants[i].m_KeywordSet == wanted)
            return i;
    return SIZE_MAX;
}

// Both frames bottom row first: the Metal rows turned over. Pixels differ where a channel differs by
// more than the tolerance.
int CountDifferences(const std::vector<Pixel>& gles, const std::vector<Pixel>& metal, int tolerance = 0)
{
    int differing = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
        {
            const Pixel& a = gles[static_cast<size_t>(y * kSide + x)];
            const Pixel& b = metal[static_cast<size_t>((kSide - 1 - y) * kSide + x)];
            bool differs = false;
            for (size_t c = 0; c < a.size(); ++c)
                differs = differs || std::abs(static_cast<int>(a[c]) - static_cast<int>(b[c])) > tolerance;
            differing += differs ? 1 : 0;
        }
    return differing;
}

TEST_F(FramesComparedWithGLES, AnUnlitTriangleCoversTheSamePixelsInTheSameColour)
{
    const Vector4f color(1.0f, 0.5f, 0.0f, 1.0f);
    TestProgramGLES& p = PrepareGLES(kSolidColorProgram);
    ASSERT_TRUE(p.program->IsSupported());
    ShaderPropertySheet sheet(MemoryLabel::Shader);
    sheet.SetVector(ShaderPropertyID("_Color"), color, 0);
    Bind(p, sheet);
    DrawGLES(MakeBuffer(false, kLowerLeft, sizeof(kLowerLeft)));
    const std::vector<Pixel> gles = Read(0, 0, kSide, kSide);

    const std::vector<Pixel> metal = DrawOnMetal(color);
    ASSERT_EQ(metal.size(), gles.size()) << "no Vulkan device";
    const Pixel drawn = gles[(kSide / 4) * kSide + kSide / 4];
    EXPECT_NE(drawn, gles[(kSide - 4) * kSide + kSide - 4]) << "the triangle covers the lower left only";
    EXPECT_EQ(CountDifferences(gles, metal), 0) << "the same coverage in the same colour";
}

TEST_F(FramesComparedWithGLES, ATexturedRedGreenQuadSamplesTheSameTexels)
{
    const std::vector<Pixel> gles = DrawTexturedGLES(kRedGreen, sizeof(kRedGreen), 2, 1, kFormatRGBA32);
    EXPECT_EQ(gles[8], (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(gles[kSide - 8], (Pixel{0, 255, 0, 255}));

    const std::vector<Pixel> metal = DrawOnMetal(Vector4f(0, 0, 0, 0), kRedGreen);
    ASSERT_EQ(metal.size(), gles.size()) << "no Vulkan device";
    EXPECT_EQ(CountDifferences(gles, metal), 0);
}

// One DXT1 block of four colours (red, blue and the two thirds between), each column its own: the Metal
// device samples it as BC1 where the device has BC, and must show the texels GLES shows.
TEST_F(FramesComparedWithGLES, ADxtTextureSamplesTheSameTexels)
{
    constexpr int kFormatDXT1 = 10;
    constexpr uint8_t kBlock[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0xE4, 0xE4, 0xE4};
    InstallTextureDataHooks();
    const std::vector<Pixel> gles = DrawTexturedGLES(kBlock, sizeof(kBlock), 4, 4, kFormatDXT1);
    EXPECT_EQ(gles[8], (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(gles[kSide / 4 + 8], (Pixel{0, 0, 255, 255}));

    MetalScene scene(nullptr);
    ASSERT_NE(scene.device, nullptr) << "no Vulkan device";
    scene.Begin();
    scene.Upload(kMetalTextureId, kBlock, sizeof(kBlock), 4, 4, kFormatDXT1);
    ASSERT_NE(scene.device->GetMetalTexture(kMetalTextureId), nullptr);
    EXPECT_EQ(scene.device->GetMetalTexture(kMetalTextureId)->pixelFormat(),
              scene.device->GetMetalDevice()->supportsBCTextureCompression() ? MTLPixelFormatBC1_RGBA : MTLPixelFormatRGBA8Unorm);
    scene.UseTextured(kMetalTextureId);
    scene.Draw(kFullScreen);
    EXPECT_EQ(CountDifferences(gles, scene.Finish()), 0);
}

TEST_F(FramesComparedWithGLES, ATransparentTriangleOverAnOpaqueOneBlendsAlike)
{
    const Vector4f opaque(1.0f, 0.0f, 0.0f, 1.0f), transparent(0.0f, 1.0f, 0.0f, 0.5f);
    TestProgramGLES& p = PrepareGLES(kSolidColorProgram);
    ASSERT_TRUE(p.program->IsSupported());
    ShaderPropertySheet sheet(MemoryLabel::Shader);
    sheet.SetVector(ShaderPropertyID("_Color"), opaque, 0);
    Bind(p, sheet);
    DrawGLES(MakeBuffer(false, kLowerLeft, sizeof(kLowerLeft)));
    Device().SetBlendState(Device().CreateBlendState(AlphaBlend()));
    sheet.SetVector(ShaderPropertyID("_Color"), transparent, 0);
    Bind(p, sheet);
    DrawGLES(MakeBuffer(false, kFullScreen, sizeof(kFullScreen)));
    const std::vector<Pixel> gles = Read(0, 0, kSide, kSide);
    EXPECT_NE(gles[8 * kSide + 8], gles[(kSide - 8) * kSide + kSide - 8]) << "over red and over blue";

    const std::vector<Pixel> metal = DrawOnMetal(opaque, nullptr, &transparent);
    ASSERT_EQ(metal.size(), gles.size()) << "no Vulkan device";
    EXPECT_EQ(CountDifferences(gles, metal), 0);
}
// Each variant of a shader built from source: the GLES device draws its GLES chunk entry, the Metal
// device its Metal chunk entry of the same blob index, and the keyword picks the same colour on both.
TEST_F(FramesComparedWithGLES, EachKeywordVariantOfABuiltShaderDrawsAlike)
{
    ShaderSourceBuildResult built;
    core::string error;
    ASSERT_TRUE(BuildOneProgramShader(R"({"name": "K", "subShaders": [{"passes": [{"program": "k.glsl", "keywords": ["", "RED_ON"]}]}]})",
                                      kKeywordProgram, built, error))
        << error.c_str();
    const Pixel expected[2] = {{0, 255, 0, 255}, {255, 0, 0, 255}};
    for (size_t variant = 0; variant < 2; ++variant)
    {
        const BuiltVariant entries = VariantOf(built, variant);
        ASSERT_TRUE(entries.Complete()) << variant;

        TestProgramGLES& p = PrepareGLES(CodeOf(*entries.gles).c_str());
        ASSERT_TRUE(p.program->IsSupported()) << variant;
        Bind(p, ShaderPropertySheet(MemoryLabel::Shader));
        DrawGLES(MakeBuffer(false, kLowerLeft, sizeof(kLowerLeft)));
        const std::vector<Pixel> gles = Read(0, 0, kSide, kSide);
        EXPECT_EQ(gles[(kSide / 4) * kSide + kSide / 4], expected[variant]) << variant;

        const MetalPrograms programs{CodeOf(*entries.vertex), CodeOf(*entries.fragment)};
        const std::vector<Pixel> metal = DrawOnMetal(Vector4f(0, 0, 0, 0), nullptr, nullptr, &programs);
        ASSERT_EQ(metal.size(), gles.size()) << "no Vulkan device";
        EXPECT_EQ(CountDifferences(gles, metal), 0) << variant;
    }
}
// A render texture drawn into and then sampled by a second draw to the target. The engine renders into
// render textures with the projection's y turned over on Metal (its targets are not upright); the
// Metal side's first pass does the same to its positions, so both devices store the texture the same
// way up and the sampled frame must match.
TEST_F(FramesComparedWithGLES, ARenderTextureSampledByASecondDrawMatches)
{
    constexpr int kTextureSide = 16;
    constexpr float kLowerLeftTurnedOver[9] = {-1, 1, 0, 1, 1, 0, -1, -1, 0};
    const Vector4f red(1.0f, 0.0f, 0.0f, 1.0f);

    TestProgramGLES& colour = PrepareGLES(kSolidColorProgram);
    TestProgramGLES& textured = MakeProgram(kGLESTexturedProgram);
    ASSERT_TRUE(colour.program->IsSupported() && textured.program->IsSupported());
    RenderSurfaceHandle texture = MakeColorTarget(kTextureSide, kTextureSide);
    Device().SetRenderTargets(Setup(texture, nullptr));
    ClearTo(0, 0, 1);
    ShaderPropertySheet sheet(MemoryLabel::Shader);
    sheet.SetVector(ShaderPropertyID("_Color"), red, 0);
    Bind(colour, sheet);
    DrawGLES(MakeBuffer(false, kLowerLeft, sizeof(kLowerLeft)));
    ActivateBackBuffer();
    ClearTo(0, 0, 0);
    Bind(textured, ShaderPropertySheet(MemoryLabel::Shader));
    Device().SetTextureParams(texture->textureID, 2, 0, 1, 0, false, 0, 0.0f, 0);
    const TextureBinding binding{0, -1, texture->textureID};
    Device().SetTextures(0, 1, &binding);
    DrawGLES(MakeBuffer(false, kFullScreen, sizeof(kFullScreen)));
    const std::vector<Pixel> gles = Read(0, 0, kSide, kSide);
    EXPECT_EQ(gles[4 * kSide + 4], (Pixel{255, 0, 0, 255})) << "the texture's lower left is red";
    EXPECT_EQ(gles[(kSide - 4) * kSide + kSide - 4], (Pixel{0, 0, 255, 255})) << "its upper right keeps the clear";

    MetalScene scene(nullptr);
    ASSERT_NE(scene.device, nullptr) << "no Vulkan device";
    RenderSurfaceHandle metalTexture = scene.RenderTexture(kMetalTextureId, kTextureSide, kTextureSide);
    scene.Begin(metalTexture);
    scene.UseColour(red);
    scene.Draw(kLowerLeftTurnedOver);
    scene.Begin();
    scene.UseTextured(kMetalTextureId);
    scene.Draw(kFullScreen);
    EXPECT_EQ(CountDifferences(gles, scene.Finish()), 0);
}
// A lit mesh built from source: positions and normals in one stream at the channels' input slots, the
// light's values at the offsets the Metal entry's reflection stores. Both drivers light each pixel from
// the same interpolated normal; the normalisation may round apart, so a channel may differ by one.
TEST_F(FramesComparedWithGLES, ALitMeshBuiltFromSourceIsLitAlike)
{
    constexpr int kTolerance = 1;
    // Position, normal: a full-screen triangle whose normal turns from +z to +x and +y.
    constexpr float kMesh[18] = {-1, -1, 0, 0, 0, 1, 3, -1, 0, 1, 0, 0, -1, 3, 0, 0, 1, 0};
    ShaderSourceBuildResult built;
    core::string error;
    ASSERT_TRUE(BuildOneProgramShader(
                    R"({"name": "L", "globals": ["_LightDir", "_Ambient", "_LightTint"], "subShaders": [{"passes": [{"program": "l.glsl"}]}]})",
                    kLitProgram, built, error))
        << error.c_str();
    const BuiltVariant entries = VariantOf(built, 0);
    ASSERT_TRUE(entries.Complete());
    ShaderPropertySheet sheet(MemoryLabel::Shader);
    sheet.SetVector(ShaderPropertyID("_LightDir"), Vector4f(0.6f, 0.0f, 0.8f, 0.0f), 0);
    sheet.SetFloat(ShaderPropertyID("_Ambient"), 0, 0.1f);
    sheet.SetVector(ShaderPropertyID("_LightTint"), Vector4f(0.9f, 0.7f, 0.5f, 1.0f), 0);

    TestProgramGLES& p = PrepareGLES(CodeOf(*entries.gles).c_str());
    ASSERT_TRUE(p.program->IsSupported());
    declaration = Declaration({{0, 0, 3}, {1, 12, 3}});
    Bind(p, sheet);
    DrawGLES(MakeBuffer(false, kMesh, sizeof(kMesh)), 24);
    const std::vector<Pixel> gles = Read(0, 0, kSide, kSide);
    EXPECT_NE(gles[2 * kSide + 2], gles[(kSide - 3) * kSide + 2]) << "the light changes across the mesh";

    ASSERT_EQ(entries.fragment->m_ConstantBuffers.size(), 1u);
    const GpuProgramParamLayout layout = LayoutOf(*entries.fragment);
    const MetalPrograms programs{CodeOf(*entries.vertex), CodeOf(*entries.fragment)};
    MetalScene scene(&programs);
    ASSERT_NE(scene.device, nullptr) << "no Vulkan device";
    scene.Begin();
    scene.UseBuilt(layout, sheet);
    scene.DrawLit(kMesh, sizeof(kMesh));
    EXPECT_EQ(CountDifferences(gles, scene.Finish(), kTolerance), 0);
}
// The content's own lit shader ("Tavix/Lit/Color", its forward pass with the main directional light) on a
// mesh seen by a perspective camera: each device is handed the world, view and projection matrices as
// the camera hands them over and writes its own built-ins from them (the Metal device with its depth
// range and reversed depth) and the light's and ambient's built-in values; the colour comes from the
// material's sheet. Lit per pixel from interpolated normals, as the mesh built from source: a channel
// may differ by one.
TEST_F(FramesComparedWithGLES, TheContentsLitShaderLightsAMeshAlike)
{
    constexpr int kTolerance = 1;
    const auto readContent = [](const core::string& name, core::string& text) {
        std::ifstream file(std::string(TAVIX_CONTENT_DIR) + "/Shaders/" + name.c_str(), std::ios::binary);
        std::ostringstream contents;
        contents << file.rdbuf();
        text = contents.str().c_str();
        return static_cast<bool>(file);
    };
    core::string description;
    ASSERT_TRUE(readContent("Lit.shader", description));
    ShaderSourceBuildResult built;
    core::string error;
    ASSERT_TRUE(BuildShaderFromSource(description, readContent, built, error)) << error.c_str();
    const size_t variant = VariantWithKeywords(built, "DIRECTIONAL");
    ASSERT_NE(variant, SIZE_MAX);
    const BuiltVariant entries = VariantOf(built, variant);
    ASSERT_TRUE(entries.Complete());

    // Position, normal: a triangle facing the camera, its normals turning from the light's side away.
    constexpr float kMesh[18] = {-1.5f, -1.2f, 0, -0.6f, 0, 0.8f, 1.5f, -1.2f, 0, 0.6f, 0, 0.8f, 0, 1.5f, 0, 0, 0.8f, 0.6f};
    const Quaternionf turn(0.0f, std::sin(0.15f), 0.0f, std::cos(0.15f)); // 0.3 radians about y
    Matrix4x4f world, view, projection;
    world.SetTRS(Vector3f(0.1f, 0.0f, -3.0f), turn, Vector3f(1, 1, 1));
    view.SetTranslate(Vector3f(0.0f, -0.1f, 0.0f));
    projection.SetPerspective(60.0f, 1.0f, 0.3f, 100.0f);
    ShaderPropertySheet sheet(MemoryLabel::Shader);
    sheet.SetVector(ShaderPropertyID("_Color"), Vector4f(1.0f, 0.6f, 0.3f, 1.0f), 0);
    // What the camera and the forward renderer hand the device: its transforms and the built-in values
    // of the light and the ambient, read back from the current device when the values are written.
    const std::pair<const char*, Vector4f> builtins[] = {
        {"_WorldSpaceLightPos0", Vector4f(0.48f, 0.36f, 0.8f, 0.0f)}, {"_LightColor0", Vector4f(0.9f, 0.8f, 0.7f, 1.0f)},
        {"tavix_SHAr", Vector4f(0.0f, 0.05f, 0.0f, 0.15f)}, {"tavix_SHAg", Vector4f(0.0f, 0.05f, 0.0f, 0.15f)},
        {"tavix_SHAb", Vector4f(0.0f, 0.05f, 0.0f, 0.15f)}, {"tavix_SHBr", Vector4f(0, 0, 0, 0)}, {"tavix_SHBg", Vector4f(0, 0, 0, 0)},
        {"tavix_SHBb", Vector4f(0, 0, 0, 0)}, {"tavix_SHC", Vector4f(0, 0, 0, 0)}, {"tavix_ProbeVolumeParams", Vector4f(0, 0, 0, 0)},
        {"tavix_FogColor", Vector4f(0, 0, 0, 0)},
    };
    const auto placeCamera = [&](GfxDevice& target) {
        // The camera's view and projection, then the renderer's world (a new view resets it).
        target.SetViewMatrix(view);
        target.SetProjectionMatrix(projection);
        target.SetWorldMatrix(world);
        for (const auto& [name, value] : builtins)
        {
            int index = -1;
            ASSERT_TRUE(FindBuiltinVector(name, &index)) << name;
            target.SetBuiltinVector(index, value);
        }
    };

    TestProgramGLES& p = PrepareGLES(CodeOf(*entries.gles).c_str());
    ASSERT_TRUE(p.program->IsSupported());
    declaration = Declaration({{0, 0, 3}, {1, 12, 3}});
    placeCamera(Device());
    Bind(p, sheet);
    DrawGLES(MakeBuffer(false, kMesh, sizeof(kMesh)), 24);
    const std::vector<Pixel> gles = Read(0, 0, kSide, kSide);
    EXPECT_EQ(gles[1 * kSide + 1], (Pixel{0, 0, 255, 255})) << "the corner keeps the clear";
    EXPECT_NE(gles[24 * kSide + 20], gles[24 * kSide + 44]) << "the light changes across the mesh";

    const GpuProgramParamLayout vertexLayout = LayoutOf(*entries.vertex), fragmentLayout = LayoutOf(*entries.fragment);
    const MetalPrograms programs{CodeOf(*entries.vertex), CodeOf(*entries.fragment)};
    GfxDevice& glesDevice = GetGfxDevice();
    std::vector<Pixel> metal;
    {
        MetalScene scene(&programs);
        ASSERT_NE(scene.device, nullptr) << "no Vulkan device";
        SetGfxDevice(scene.device); // the engine's current device while it draws
        scene.Begin();
        placeCamera(*scene.device);
        scene.UseBuilt(vertexLayout, fragmentLayout, sheet);
        scene.DrawLit(kMesh, sizeof(kMesh));
        metal = scene.Finish();
        SetGfxDevice(&glesDevice);
    }
    EXPECT_EQ(CountDifferences(gles, metal, kTolerance), 0);
}

// A program reading the fragment coordinates gives each pixel the same value on both devices: into an
// upright target the Metal entry counts rows from the bottom as GLES does, and into a render texture
// drawn with the engine's turned-over projection it keeps the layer's rows, which then already match.
TEST_F(FramesComparedWithGLES, FragmentCoordinatesCountRowsAsOnGLES)
{
    const core::string program = R"(#version 300 es
#ifdef VERTEX
in highp vec4 in_POSITION0;
void main() { gl_Position = vec4(in_POSITION0.xyz, 1.0); }
#endif
#ifdef FRAGMENT
precision highp float;
out vec4 fragColor;
void main() { fragColor = vec4(gl_FragCoord.x / 64.0, gl_FragCoord.y / 64.0, gl_FragCoord.y < 16.0 ? 1.0 : 0.0, 1.0); }
#endif
)";
    ShaderSourceBuildResult built;
    core::string error;
    ASSERT_TRUE(BuildOneProgramShader(R"({"name": "F", "subShaders": [{"passes": [{"program": "f.glsl"}]}]})", program, built, error))
        << error.c_str();
    const BuiltVariant entries = VariantOf(built, 0);
    ASSERT_TRUE(entries.Complete());

    TestProgramGLES& p = PrepareGLES(CodeOf(*entries.gles).c_str());
    ASSERT_TRUE(p.program->IsSupported());
    Bind(p, ShaderPropertySheet(MemoryLabel::Shader));
    DrawGLES(MakeBuffer(false, kFullScreen, sizeof(kFullScreen)));
    const std::vector<Pixel> gles = Read(0, 0, kSide, kSide);
    EXPECT_EQ(gles[2 * kSide][2], 255) << "the bottom rows are marked";

    const GpuProgramParamLayout layout = LayoutOf(*entries.fragment);
    const MetalPrograms programs{CodeOf(*entries.vertex), CodeOf(*entries.fragment)};
    constexpr float kFullScreenTurnedOver[9] = {-1, 1, 0, 3, 1, 0, -1, -3, 0};
    for (const bool turnedOver : {false, true})
    {
        MetalScene scene(&programs);
        ASSERT_NE(scene.device, nullptr) << "no Vulkan device";
        scene.Begin();
        scene.device->SetProjectionFlipY(turnedOver);
        scene.UseBuilt(layout, ShaderPropertySheet(MemoryLabel::Shader));
        scene.Draw(turnedOver ? kFullScreenTurnedOver : kFullScreen);
        std::vector<Pixel> metal = scene.Finish();
        // Turned over, the texture's rows are stored bottom first like the GLES frame's.
        if (turnedOver)
            for (int y = 0; y < kSide / 2; ++y)
                std::swap_ranges(metal.begin() + y * kSide, metal.begin() + (y + 1) * kSide, metal.begin() + (kSide - 1 - y) * kSide);
        EXPECT_EQ(CountDifferences(gles, metal), 0) << (turnedOver ? "turned-over projection" : "upright target");
    }
}
} // namespace
