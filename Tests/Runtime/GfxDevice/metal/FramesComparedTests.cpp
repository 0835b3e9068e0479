#include <gtest/gtest.h>

#include <vector>

#include "Classes/MetalHelper.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalShellHooks.h"
#include "Tests/Common/BuiltShaderEntries.h"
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
    void DrawGLES(GfxBuffer* vertices)
    {
        const VertexStreamSource stream{vertices, 12};
        const DrawBuffersRange range = Range(3, 3);
        Device().DrawBuffers(indices, &stream, 1, &range, 1, declaration, channels);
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

// The Metal frame of the scene: the triangle with the chunk's colour program, or with the textured
// program sampling texels (a 2x1 RGBA32 image) when they are given, or with the built programs when
// those are given; then, with an overlay colour, a full-screen triangle of that colour alpha-blended
// over it.
std::vector<Pixel> DrawOnMetal(const Vector4f& color, const uint8_t* texels = nullptr, const Vector4f* overlay = nullptr,
                               const MetalPrograms* built = nullptr)
{
    std::vector<Pixel> pixels(kSide * kSide);
    InstallMetalShellHooks();
    GfxDeviceMetal* device = static_cast<GfxDeviceMetal*>(CreateGfxDeviceMetal(kGfxRendererMetal));
    if (device == nullptr)
        return {};
    {
        CreateGpuProgramOutput output;
        const std::string vertexData = built != nullptr ? built->vertex
                                                        : MetalProgramData("vertex", texels != nullptr ? kMetalChunkUVVertex : kMetalChunkPositionVertex);
        const std::string fragmentData =
            built != nullptr ? built->fragment
                             : MetalProgramData("fragment", texels != nullptr ? kMetalChunkTexturedFragment : kMetalChunkColorFragment);
        GpuProgram* vertex = device->CreateGpuProgram(kGpuProgramTypeMetalVertex, core::string(vertexData.data(), vertexData.size()), output);
        GpuProgram* fragment =
            device->CreateGpuProgram(kGpuProgramTypeMetalFragment, core::string(fragmentData.data(), fragmentData.size()), output);
        GpuProgramParamLayout none, layout;
        const int cb = layout.AddConstantBuffer("Globals", 16, 0, kCBWrittenWithLayout);
        layout.AddVectorParam("_Color", 0, 0, 0, 4, cb, nullptr);
        ShaderPropertySheet sheet(MemoryLabel::Shader), global(MemoryLabel::Shader);
        sheet.SetVector(ShaderPropertyID("_Color"), color, 0);
        dynamic_array<uint8_t> stream(MemoryLabel::TempAlloc);
        layout.WriteValues(sheet, global, stream, nullptr);

        RenderSurfaceHandle target = device->CreateRenderColorSurface(0, kSide, kSide, 1, 1, 2, 0, 0);
        GfxRenderTargetSetup setup;
        std::memset(&setup, 0, sizeof(setup));
        setup.color[0] = target;
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        device->BeginFrame();
        device->SetRenderTargets(setup);
        device->Clear(kGfxClearAll, ColorRGBAf(0, 0, 1, 1), 1.0f, 0);
        device->SetRasterState(device->CreateRasterState(GfxRasterState{kCullOff, 0, 0.0f}));
        GpuProgram* programs[6] = {nullptr, vertex, fragment};
        const GpuProgramParamLayout* layouts[6] = {nullptr, &none, &layout};
        const uint8_t* streams[6] = {nullptr, nullptr, stream.data()};
        device->SetShadersOnRenderThread(programs, layouts, streams);
        if (texels != nullptr)
        {
            device->UploadTexture2D(kMetalTextureId, 2, texels, 8, 2, 1, kFormatRGBA32, 1, 0, 0, 0);
            device->SetTextureParams(kMetalTextureId, 2, 0, 1, 0, false, 0, 0.0f, 0);
            const TextureBinding binding{0, 0, kMetalTextureId};
            device->SetTextures(kMetalStageFragment, 1, &binding);
        }
        GfxBuffer *vertices = nullptr, *indices = nullptr;
        vertices = device->CreateVertexBuffer();
        device->UpdateBuffer(vertices, 0, 0, sizeof(kLowerLeft), texels != nullptr ? kFullScreen : kLowerLeft, 0);
        indices = device->CreateIndexBuffer();
        device->UpdateBuffer(indices, 0, 0, sizeof(kTriangleIndices), kTriangleIndices, 0);
        VertexChannelLayout channels{};
        channels.channels[0] = ChannelInfo{0, 0, 0, 3};
        ChannelAssigns assigns;
        assigns.Bind(0);
        const VertexStreamSource source{vertices, 12};
        const DrawBuffersRange range{kPrimitiveTriangles, 0, 3, 0, 0, 3, 1, 0};
        device->DrawBuffers(indices, &source, 1, &range, 1, device->GetVertexDeclaration(channels), assigns);
        GfxBuffer* overlayVertices = device->CreateVertexBuffer();
        if (overlay != nullptr)
        {
            device->SetBlendState(device->CreateBlendState(AlphaBlend()));
            sheet.SetVector(ShaderPropertyID("_Color"), *overlay, 0);
            stream.clear();
            layout.WriteValues(sheet, global, stream, nullptr);
            device->SetShadersOnRenderThread(programs, layouts, streams);
            device->UpdateBuffer(overlayVertices, 0, 0, sizeof(kFullScreen), kFullScreen, 0);
            const VertexStreamSource full{overlayVertices, 12};
            device->DrawBuffers(indices, &full, 1, &range, 1, device->GetVertexDeclaration(channels), assigns);
        }
        device->SubmitAndWait();
        device->DeleteBuffer(overlayVertices);
        static_cast<RenderColorSurfaceMetal*>(target)->texture->getBytes(pixels.data(), kSide * 4, MTLRegionMake2D(0, 0, kSide, kSide), 0, 0);
        device->DeleteBuffer(vertices);
        device->DeleteBuffer(indices);
        device->DestroyGpuProgram(vertex);
        device->DestroyGpuProgram(fragment);
        device->DestroyRenderSurface(target);
        device->DeleteTexture(kMetalTextureId);
    }
    TAVIX_DELETE(device, MemoryLabel::GfxDevice);
    ShellDestroyMetal();
    return pixels;
}

// Both frames bottom row first: the Metal rows turned over.
int CountDifferences(const std::vector<Pixel>& gles, const std::vector<Pixel>& metal)
{
    int differing = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            differing += gles[static_cast<size_t>(y * kSide + x)] != metal[static_cast<size_t>((kSide - 1 - y) * kSide + x)] ? 1 : 0;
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
    TestProgramGLES& p = PrepareGLES(kGLESTexturedProgram);
    ASSERT_TRUE(p.program->IsSupported());
    const TextureID id = Device().CreateTextureID();
    Device().UploadTexture2D(id, 2, kRedGreen, sizeof(kRedGreen), 2, 1, kFormatRGBA32, 1, 0, 0, 0);
    Device().SetTextureParams(id, 2, 0, 1, 0, false, 0, 0.0f, 0);
    ShaderPropertySheet sheet(MemoryLabel::Shader);
    Bind(p, sheet);
    const TextureBinding binding{0, -1, id};
    Device().SetTextures(0, 1, &binding);
    DrawGLES(MakeBuffer(false, kFullScreen, sizeof(kFullScreen)));
    const std::vector<Pixel> gles = Read(0, 0, kSide, kSide);
    Device().DeleteTexture(id);
    EXPECT_EQ(gles[8], (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(gles[kSide - 8], (Pixel{0, 255, 0, 255}));

    const std::vector<Pixel> metal = DrawOnMetal(Vector4f(0, 0, 0, 0), kRedGreen);
    ASSERT_EQ(metal.size(), gles.size()) << "no Vulkan device";
    EXPECT_EQ(CountDifferences(gles, metal), 0);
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
    const SerializedPass& pass = built.parsedForm->m_SubShaders[0].m_Passes[0];
    const Pixel expected[2] = {{0, 255, 0, 255}, {255, 0, 0, 255}};
    for (size_t variant = 0; variant < 2; ++variant)
    {
        const SerializedSubProgram& vertexStored = pass.m_Programs[kShaderStageVertex].m_SubPrograms[variant];
        const SerializedSubProgram& fragmentStored = pass.m_Programs[kShaderStageFragment].m_SubPrograms[variant];
        std::unique_ptr<SerializedSubProgram> glesEntry = EntryOf(built.chunks[0].programBlob, fragmentStored);
        std::unique_ptr<SerializedSubProgram> vertexEntry = EntryOf(built.chunks[1].programBlob, vertexStored);
        std::unique_ptr<SerializedSubProgram> fragmentEntry = EntryOf(built.chunks[1].programBlob, fragmentStored);
        ASSERT_TRUE(glesEntry && vertexEntry && fragmentEntry) << variant;

        TestProgramGLES& p = PrepareGLES(CodeOf(*glesEntry).c_str());
        ASSERT_TRUE(p.program->IsSupported()) << variant;
        Bind(p, ShaderPropertySheet(MemoryLabel::Shader));
        DrawGLES(MakeBuffer(false, kLowerLeft, sizeof(kLowerLeft)));
        const std::vector<Pixel> gles = Read(0, 0, kSide, kSide);
        EXPECT_EQ(gles[(kSide / 4) * kSide + kSide / 4], expected[variant]) << variant;

        const MetalPrograms programs{CodeOf(*vertexEntry), CodeOf(*fragmentEntry)};
        const std::vector<Pixel> metal = DrawOnMetal(Vector4f(0, 0, 0, 0), nullptr, nullptr, &programs);
        ASSERT_EQ(metal.size(), gles.size()) << "no Vulkan device";
        EXPECT_EQ(CountDifferences(gles, metal), 0) << variant;
    }
}
} // namespace
