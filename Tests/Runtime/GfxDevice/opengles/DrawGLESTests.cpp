/*
 * Renders small quads into a 64 by 64 window and judges the device by the pixels read back. A
 * typical test builds a program, buffers and a vertex declaration, clears, binds the program with
 * its property sheet, calls DrawBuffers and reads pixels. Others cover the blit program, the
 * number of matrix uploads, and buffer writes with and without mapping. Some tests change
 * capability flags or swap entry points in the API layer to reach a particular path, so the order
 * of those changes matters.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Runtime/GfxDevice/opengles/ProgramFixtureGLES.h"

namespace
{
// Two clockwise triangles (the device's default front face) over x in [x0, x1], y in [-1, 1].
struct Quad
{
    // Four corners of three floats each: bottom left, top left, top right, bottom right. Span(-1,
    // 0) gives (-1,-1), (-1,1), (0,1), (0,-1), all with z = 0.
    float positions[12];
    static Quad Span(float x0, float x1)
    {
        return Quad{{x0, -1, 0, x0, 1, 0, x1, 1, 0, x1, -1, 0}};
    }
};
// Both triangles share the diagonal from corner 0 to corner 2, and with Span's corner order both
// wind clockwise.
const uint16_t kQuadIndices[6] = {0, 1, 2, 0, 2, 3};

// Checks columns x0 up to but not including x1 in every row. Pixels are stored row after row, so i
// % width is the column: index 2056 at width 64 is row 32, column 8. An empty range passes.
bool ColumnsAre(const std::vector<Pixel>& pixels, int width, int x0, int x1, const Pixel& expected)
{
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        const int x = static_cast<int>(i) % width;
        if (x >= x0 && x < x1 && !Near(pixels[i], expected))
            return false;
    }
    return true;
}

// Counts the upload calls of the layer while forwarding them to GL.
struct UniformCallCounter
{
    // Static because the layer holds plain function pointers, which cannot carry an object. Only
    // one counter may be alive at a time: a second would save the hook as the real function, and
    // the hook would then call itself without end.
    static inline int uniform4 = 0, matrix4 = 0;
    static inline decltype(GLESApiLayer::glUniform4fv) realUniform4 = nullptr;
    static inline decltype(GLESApiLayer::glUniformMatrix4fv) realMatrix4 = nullptr;
    static void Uniform4(GLint location, GLsizei count, const GLfloat* values)
    {
        ++uniform4;
        realUniform4(location, count, values);
    }
    static void Matrix4(GLint location, GLsizei count, GLboolean transpose, const GLfloat* values)
    {
        ++matrix4;
        realMatrix4(location, count, transpose, values);
    }
    // The real pointers must be saved before the hooks replace them, since the hooks forward
    // through them. The counts restart at zero for each counter.
    explicit UniformCallCounter(GLESApiLayer& api) : m_Api(api)
    {
        uniform4 = matrix4 = 0;
        realUniform4 = api.glUniform4fv;
        realMatrix4 = api.glUniformMatrix4fv;
        api.glUniform4fv = &Uniform4;
        api.glUniformMatrix4fv = &Matrix4;
    }
    // Restoring in the destructor also covers a test that leaves early through a failed ASSERT.
    ~UniformCallCounter()
    {
        m_Api.glUniform4fv = realUniform4;
        m_Api.glUniformMatrix4fv = realMatrix4;
    }
    GLESApiLayer& m_Api;
};
} // namespace

using DrawGLES = ProgramGLESTest;

TEST_F(DrawGLES, FirstFrameClearsThenDrawsTheLeftHalfThroughTheDevice)
{
    TestProgramGLES& p = MakeProgram(kSolidColorProgram);
    ASSERT_NE(p.program, nullptr);
    ASSERT_TRUE(p.program->IsSupported());
    EXPECT_EQ(p.channels(), 1u) << "position only";

    const Quad left = Quad::Span(-1, 0);
    GfxBuffer* vertices = MakeBuffer(false, left.positions, sizeof(left.positions));
    GfxBuffer* indices = MakeBuffer(true, kQuadIndices, sizeof(kQuadIndices));
    VertexDeclaration* declaration = Declaration({{0, 0, 3}});
    ASSERT_NE(declaration, nullptr);

    ClearTo(0, 0, 1);
    ShaderPropertySheet sheet(MemoryLabel::Shader);
    // The green value 0.5 becomes 127.5 of 255; the check below expects 128 and compares through
    // Near.
    sheet.SetVector(ShaderPropertyID("_Color"), Vector4f(1, 0.5f, 0, 1), 0);
    Bind(p, sheet);
    // The stride is 12 bytes: three floats of position and nothing else.
    const VertexStreamSource stream{vertices, 12};
    const DrawBuffersRange range = Range(6, 4);
    ChannelAssigns channels;
    channels.channelMask = p.channels();
    // Taken after the clear, so the difference counts this DrawBuffers call alone.
    const uint32_t drawsBefore = Device().GetFrameStats().GetCounters().drawCalls;
    Device().DrawBuffers(indices, &stream, 1, &range, 1, declaration, channels);
    EXPECT_TRUE(NoGLError());
    EXPECT_EQ(Device().GetFrameStats().GetCounters().drawCalls, drawsBefore + 1);

    const std::vector<Pixel> pixels = Read(0, 0, 64, 64);
    const Pixel seen = pixels[32 * 64 + 8];
    // The quad ends at x = 0, which falls between columns 31 and 32. The checks cover columns 0 to
    // 30 and 33 to 63, leaving out those next to the edge.
    EXPECT_TRUE(ColumnsAre(pixels, 64, 0, 31, Pixel{255, 128, 0, 255}))
        << "left half drawn: " << int(seen[0]) << " " << int(seen[1]) << " " << int(seen[2]) << " " << int(seen[3]);
    EXPECT_TRUE(ColumnsAre(pixels, 64, 33, 64, Pixel{0, 0, 255, 255})) << "right half keeps the clear colour";
}

TEST_F(DrawGLES, FirstFrameDrawsATexturedQuadThroughTheBlitProgram)
{
    // The texture is made with plain GL calls: texture uploads are not the device's business here.
    const TextureID texture = Device().CreateTextureID();
    GLESTexture* record = GetOrCreateGLESTexture(texture);
    ASSERT_NE(record, nullptr);
    record->name = GenTextureGLES(Api());
    // glTexImage2D and glTexParameteri act on the bound texture, so the bind has to come first.
    Api().BindTextureOnUnit(0, record->name, 2);
    const uint8_t texels[8] = {255, 0, 0, 255, 0, 255, 0, 255}; // red | green
    Api().glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    // GL's default minification filter expects mipmaps, and with level 0 alone the texture would
    // be incomplete. Nearest magnification also keeps red and green from blending where the texels
    // meet.
    Api().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    Api().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    ClearTo(0, 0, 1);
    BlitProgramGLES& blit = Device().GetBlitProgram();
    ASSERT_TRUE(blit.Create(Device(), BlitProgramGLES::kOpaque, false));
    EXPECT_TRUE(blit.Create(Device(), BlitProgramGLES::kKeepAlpha, true)) << "later calls answer the first build";
    blit.Draw(Device(), texture);
    EXPECT_TRUE(NoGLError());
    std::vector<Pixel> pixels = Read(0, 0, 64, 64);
    // Two texels stretched over 64 columns give 32 columns each.
    EXPECT_TRUE(ColumnsAre(pixels, 64, 0, 31, Pixel{255, 0, 0, 255}));
    EXPECT_TRUE(ColumnsAre(pixels, 64, 33, 64, Pixel{0, 255, 0, 255}));

    // The right texel into the lower-left quarter; viewport and scissor come back as they were.
    ClearTo(0, 0, 1);
    // The scissor covers the whole window and clips nothing; it is switched on so that DrawRect
    // has an enabled scissor to restore.
    Device().SetScissorRect(RectInt{0, 0, 64, 64});
    // The source is a 2 by 1 texture, and the rectangle starts at texel x = 1 with size 1 by 1, so
    // only green is sampled. It lands in pixels 0 to 31 on both axes.
    blit.DrawRect(Device(), 2, 1, texture, 1, 0, 1, 1, 0, 0, 32, 32);
    EXPECT_EQ(Device().GetViewport(), (RectInt{0, 0, 64, 64}));
    EXPECT_TRUE(Device().IsScissorEnabled());
    EXPECT_TRUE(Near(ReadOne(8, 8), Pixel{0, 255, 0, 255}));
    // Pixel (48, 48) lies outside the destination rectangle and keeps the clear colour.
    EXPECT_TRUE(Near(ReadOne(48, 48), Pixel{0, 0, 255, 255}));
    Device().DisableScissor();
    DeleteGLESTexture(Api(), texture);
}

TEST(BlitProgramGLESSources, LevelsAndRectangles)
{
    const core::string es2 = BlitProgramGLES::FragmentSource(kGLESContextES20, BlitProgramGLES::kOpaque, false);
    EXPECT_EQ(es2[0], '\n') << "no version line at level 1";
    EXPECT_NE(es2.find("gl_FragColor"), core::string::npos);
    const core::string es3 = BlitProgramGLES::FragmentSource(kGLESContextES30, BlitProgramGLES::kKeepAlpha, true);
    // rfind with position 0 can match only at the very start, so this is a prefix test. GLSL ES
    // requires the version line to come first.
    EXPECT_EQ(es3.rfind("#version 300 es", 0), 0u);
    EXPECT_NE(es3.find("out vec4 fragColor"), core::string::npos);
    // The conversion is applied to rgb only; alpha passes through unchanged.
    EXPECT_NE(es3.find("vec4(LinearToSRGB(c.rgb), c.a)"), core::string::npos);
    float uv[4];
    // A 256 by 256 rectangle at the origin of a 512 by 256 texture: 256 / 512 = 0.5 across and 256
    // / 256 = 1 down.
    BlitProgramGLES::RectToUV(512, 256, 0, 0, 256, 256, uv);
    EXPECT_EQ((std::array<float, 4>{uv[0], uv[1], uv[2], uv[3]}), (std::array<float, 4>{0, 0, 0.5f, 1}));
}

TEST_F(DrawGLES, BlitProgramThatFailsToCompileIsReportedAsAFailure)
{
    using ShaderSource = decltype(GLESApiLayer::glShaderSource);
    // Static so that the lambda can use it without a capture; a lambda with captures would not
    // convert to the plain function pointer the layer stores.
    static ShaderSource real = nullptr;
    real = Api().glShaderSource;
    Api().glShaderSource = [](GLuint shader, GLsizei, const GLchar* const*, const GLint*) {
        // Replaces whatever source the blit program passes. The null length array makes GL read
        // the string up to its terminator.
        const char* broken = "#version 300 es\nvoid main() { this is not glsl }\n";
        real(shader, 1, &broken, nullptr);
    };
    ConsoleCapture console;
    LogCapture log;
    BlitProgramGLES blit;
    const bool created = blit.Create(Device(), BlitProgramGLES::kOpaque, false);
    // Put back before the second Create. That call could compile real sources again and still
    // returns false, so the first failure is remembered.
    Api().glShaderSource = real;
    EXPECT_FALSE(created);
    EXPECT_EQ(blit.GetProgram(), 0u);
    EXPECT_NE(console.Text().find("-------- Shader compilation failed"), std::string::npos);
    EXPECT_NE(console.Text().find("vertex shader"), std::string::npos);
    EXPECT_FALSE(blit.Create(Device(), BlitProgramGLES::kOpaque, false)) << "no second attempt";
    blit.Release(Device());
}

TEST_F(DrawGLES, ChannelsFeedOneLocationEachInChannelOrder)
{
    // Channels 0, 2 and 3: locations 0, 1 and 2. The colour comes from texcoord.xy and colour.b.
    TestProgramGLES& p = MakeProgram(R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_COLOR0;
in vec2 in_TEXCOORD0;
out vec4 v;
void main() { gl_Position = in_POSITION0; v = vec4(in_TEXCOORD0, in_COLOR0.b, 1.0); }
#endif
#ifdef FRAGMENT
in vec4 v;
out vec4 fragColor;
void main() { fragColor = v; }
#endif
)");
    ASSERT_TRUE(p.program->IsSupported());
    // Bits 0, 2 and 3 are set. Locations are packed without gaps, so channel 2 gets location 1 and
    // channel 3 gets location 2.
    EXPECT_EQ(p.channels(), 0b1101u);
    const GLuint gl = p.glsl()->GetGLProgram();
    EXPECT_EQ(Api().glGetAttribLocation(gl, "in_POSITION0"), 0);
    EXPECT_EQ(Api().glGetAttribLocation(gl, "in_COLOR0"), 1);
    EXPECT_EQ(Api().glGetAttribLocation(gl, "in_TEXCOORD0"), 2);

    // Vertex: position xyz, colour rgba, texcoord uv (9 floats).
    std::vector<float> vertices;
    const Quad whole = Quad::Span(-1, 1);
    for (int v = 0; v < 4; ++v)
    {
        // Copies the three position floats of corner v; for v = 1 these are floats 3 to 5.
        vertices.insert(vertices.end(), whole.positions + v * 3, whole.positions + v * 3 + 3);
        // Colour (0, 0, 1, 1), then texcoord (1, 0). The shader outputs (u, v, colour.b, 1) = (1,
        // 0, 1, 1), which is magenta. If the texcoord input read the colour data, red would be 0.
        vertices.insert(vertices.end(), {0, 0, 1, 1, 1, 0});
    }
    GfxBuffer* vb = MakeBuffer(false, vertices.data(), vertices.size() * 4);
    GfxBuffer* ib = MakeBuffer(true, kQuadIndices, sizeof(kQuadIndices));
    // Each entry gives channel, byte offset and component count. Colour follows three floats at
    // byte 12, and texcoord follows seven floats at byte 28.
    VertexDeclaration* declaration = Declaration({{0, 0, 3}, {2, 12, 4}, {3, 28, 2}});
    ClearTo(0, 0, 0);
    Bind(p, ShaderPropertySheet(MemoryLabel::Shader));
    // Nine floats of four bytes make a stride of 36.
    const VertexStreamSource stream{vb, 36};
    const DrawBuffersRange range = Range(6, 4);
    ChannelAssigns channels;
    channels.channelMask = p.channels();
    Device().DrawBuffers(ib, &stream, 1, &range, 1, declaration, channels);
    EXPECT_TRUE(NoGLError());
    EXPECT_TRUE(Near(ReadOne(32, 32), Pixel{255, 0, 255, 255}));
}

TEST_F(DrawGLES, RangesWithTheirOwnBaseVertexWithAndWithoutBaseVertexDraws)
{
    TestProgramGLES& p = MakeProgram(kSolidColorProgram);
    ASSERT_TRUE(p.program->IsSupported());
    const Quad left = Quad::Span(-1, -0.5f), right = Quad::Span(0.5f, 1);
    float positions[24];
    std::memcpy(positions, left.positions, 48);
    // Each quad is 12 floats or 48 bytes, so the right quad starts at vertex 4.
    std::memcpy(positions + 12, right.positions, 48);
    GfxBuffer* vb = MakeBuffer(false, positions, sizeof(positions));
    GfxBuffer* ib = MakeBuffer(true, kQuadIndices, sizeof(kQuadIndices));
    VertexDeclaration* declaration = Declaration({{0, 0, 3}});
    ShaderPropertySheet sheet(MemoryLabel::Shader);
    sheet.SetVector(ShaderPropertyID("_Color"), Vector4f(1, 1, 1, 1), 0);
    const VertexStreamSource stream{vb, 12};
    // Both ranges use the same indices 0 to 3. Base vertex 4 turns them into vertices 4 to 7, the
    // right quad. If it were ignored, the left quad would be drawn twice and column 60 would stay
    // black.
    const DrawBuffersRange ranges[2] = {Range(6, 4, 0), Range(6, 4, 4)};
    ChannelAssigns channels;
    channels.channelMask = p.channels();
    for (const bool baseVertexDraws : {true, false})
    {
        // With the flag off, the device has to reach the same picture without a GL base-vertex
        // draw. The clear in each pass keeps the first picture from satisfying the second check.
        GetGraphicsCaps().gles.hasBaseVertex = baseVertexDraws;
        ClearTo(0, 0, 0);
        Bind(p, sheet);
        Device().DrawBuffers(ib, &stream, 1, ranges, 2, declaration, channels);
        EXPECT_TRUE(NoGLError());
        EXPECT_TRUE(Near(ReadOne(4, 32), Pixel{255, 255, 255, 255})) << baseVertexDraws;
        EXPECT_TRUE(Near(ReadOne(60, 32), Pixel{255, 255, 255, 255})) << baseVertexDraws;
        // Column 32 lies in the gap between the quads, which cover columns 0 to 15 and 48 to 63.
        EXPECT_TRUE(Near(ReadOne(32, 32), Pixel{0, 0, 0, 255})) << baseVertexDraws;
    }
}

TEST_F(DrawGLES, NothingIsDrawnWithoutADeclaration)
{
    const uint32_t before = Device().GetFrameStats().GetCounters().drawCalls;
    const DrawBuffersRange range = Range(6, 4);
    ChannelAssigns channels;
    // The range still asks for six indices, but the call must return without counting a draw.
    Device().DrawBuffers(nullptr, nullptr, 0, &range, 1, nullptr, channels);
    EXPECT_EQ(Device().GetFrameStats().GetCounters().drawCalls, before);
}

TEST_F(DrawGLES, BuiltinMatricesAreSentOnlyWhenTheirInputsChanged)
{
    TestProgramGLES& p = MakeProgram(R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
uniform mat4 glstate_matrix_mvp;
uniform mat4 tavix_ObjectToWorld;
void main() { gl_Position = glstate_matrix_mvp * tavix_ObjectToWorld * in_POSITION0; }
#endif
#ifdef FRAGMENT
out vec4 fragColor;
void main() { fragColor = vec4(1.0); }
#endif
)");
    ASSERT_TRUE(p.program->IsSupported());
    // A negative index would mean the program lacks the uniform, and the upload counts below would
    // then be too low for the wrong reason.
    EXPECT_GE(p.layout()->m_BuiltinMatrices[0].index, 0);
    EXPECT_GE(p.layout()->m_BuiltinMatrices[2].index, 0);
    Bind(p, ShaderPropertySheet(MemoryLabel::Shader));
    // Sends everything still pending from the bind, so that the counter created next starts with
    // nothing left to upload.
    Device().BeforeDrawCall();
    UniformCallCounter counter(Api());
    Device().BeforeDrawCall();
    EXPECT_EQ(UniformCallCounter::matrix4, 0) << "nothing changed";
    Device().SetProjectionMatrix(Matrix4x4f::identity);
    Device().BeforeDrawCall();
    EXPECT_EQ(UniformCallCounter::matrix4, 1) << "only the MVP slot";
    Device().SetViewMatrix(Matrix4x4f::identity);
    Device().BeforeDrawCall();
    // The counter is not reset between steps: one upload from the projection change plus two from
    // the view change make 3.
    EXPECT_EQ(UniformCallCounter::matrix4, 3) << "the view marks the world too: MVP and object-to-world";
}

TEST_F(DrawGLES, UnmappedWriteUploadsAtItsOffset)
{
    // Selects the path that cannot map a range: the caller's bytes must reach GL when the write
    // ends.
    GetGraphicsCaps().gles.hasMapBufferRange = false;
    std::vector<uint8_t> zeros(128, 0);
    GfxBuffer* buffer = MakeBuffer(false, zeros.data(), zeros.size(), 1);
    uint8_t* write = static_cast<uint8_t*>(Device().BeginBufferWrite(buffer, 64, 16));
    ASSERT_NE(write, nullptr);
    // The values 1 to 16 are distinct and non-zero, so a shifted or partial upload stands out from
    // the zero fill.
    for (int i = 0; i < 16; ++i)
        write[i] = static_cast<uint8_t>(i + 1);
    Device().EndBufferWrite(buffer, 16);
    // Switched back on because the check below reads the buffer by mapping it.
    GetGraphicsCaps().gles.hasMapBufferRange = true;
    DataBufferGLES* data = static_cast<DrawBufferGLESBase*>(buffer)->GetDataBuffer();
    ASSERT_NE(data, nullptr);
    // Maps bytes 60 to 83, four on each side of the written bytes 64 to 79. Index i is byte 60 +
    // i, so 4 and 19 are the first and last written bytes, and 3 and 20 must still be zero.
    const uint8_t* mapped = static_cast<const uint8_t*>(data->Map(60, 24, GL_MAP_READ_BIT));
    ASSERT_NE(mapped, nullptr);
    // Copied before Unmap, because the mapped pointer is invalid afterwards.
    std::vector<uint8_t> seen(mapped, mapped + 24);
    data->Unmap();
    EXPECT_EQ(seen[3], 0);
    EXPECT_EQ(seen[4], 1) << "byte 64";
    EXPECT_EQ(seen[19], 16);
    EXPECT_EQ(seen[20], 0);
}

TEST_F(DrawGLES, MappedWritesOfDynamicBuffersAndStaticBuffersRefused)
{
    ASSERT_TRUE(GetGraphicsCaps().gles.hasMapBufferRange);
    std::vector<float> data(16, 0.0f);
    GfxBuffer* staticBuffer = MakeBuffer(false, data.data(), 64, 0);
    EXPECT_EQ(Device().BeginBufferWrite(staticBuffer, 0, 0), nullptr) << "static buffers take UpdateBuffer";
    Device().EndBufferWrite(staticBuffer, 0); // nothing open: nothing to flush
    GfxBuffer* dynamic = MakeBuffer(false, data.data(), 64, 1);
    float* write = static_cast<float*>(Device().BeginBufferWrite(dynamic, 0, 0));
    ASSERT_NE(write, nullptr);
    write[0] = 7.0f;
    // The count is in bytes: the one float written above.
    Device().EndBufferWrite(dynamic, 4);
    EXPECT_TRUE(NoGLError());
    EXPECT_NE(Device().GetNativeVertexBufferPointer(dynamic), nullptr);
    EXPECT_EQ(Device().GetNativeVertexBufferPointer(nullptr), nullptr);
}
