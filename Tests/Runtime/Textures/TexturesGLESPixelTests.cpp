// Cube maps, arrays, volumes, the built-in textures and ReadPixels on the real driver (llvmpipe).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertyLookup.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Codecs/ImageCodecs.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/CubemapArray.h"
#include "Runtime/Textures/Formats/SharedTextureData.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"
#include "Tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFixture.h"

namespace
{
Pixel ToPixel(const ColorRGBA32& c) { return Pixel{c.r, c.g, c.b, c.a}; }
} // namespace

// Fixture that starts the GLES device, owns the textures a test makes and reads them back by
// drawing with them. Tests fill a texture, call Apply, then compare what SampleBound returns, so
// the result covers the upload and the binding and not just the CPU copy.
class TexturesPixelGLESTest : public GfxDeviceGLESTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESTest::SetUp();
        // A fatal failure here makes gtest skip the test body, so the tests may use Device() and
        // Api() without checking again. TearDown still runs.
        ASSERT_NE(Start(), nullptr);
    }
    void TearDown() override
    {
        // The objects go before the base TearDown, while the device that holds their textures is
        // still there.
        for (Object* object : m_Objects)
            DestroyAndFreeObject(object);
        m_Objects.clear();
        GfxDeviceGLESTest::TearDown();
    }
    // The fixture keeps ownership: a test must not destroy the returned object itself, or TearDown
    // would destroy it a second time. The object has no pixels until the test initialises it.
    template <class T>
    T* Make()
    {
        T* object = NewObject<T>();
        m_Objects.push_back(object);
        return object;
    }

    // Binds the texture to unit 0 through the device, then draws count pixels in a row, pixel i
    // coloured by lookup (GLSL using i and the sampler t of samplerType). Rows of RGBA8 read back.
    std::vector<Pixel> SampleBound(TextureID texture, const char* samplerType, const char* lookup, int count)
    {
        // The texture under test goes through the device's own binding path; the rest of the draw
        // uses raw GL calls. count must be at least 1, since the target is count pixels wide and
        // pixels[0] is addressed below.
        const TextureBinding binding{0, 0, texture};
        Device().SetTextures(0, 1, &binding);
        // Cube-map arrays are core from ES 3.2 on.
        const bool cubeArray = std::string(samplerType) == "samplerCubeArray";
        // gl_FragCoord.x is i + 0.5 at the centre of pixel i, so the conversion to int gives
        // exactly i.
        const std::string fragment = std::string(cubeArray ? "#version 320 es\n" : "#version 300 es\n") + "precision highp float; precision highp " +
                                     samplerType + ";\nuniform " + samplerType + " t; out vec4 c;\nvoid main(){ int i = int(gl_FragCoord.x); c = " +
                                     lookup + "; }";
        // The three vertex ids give p = (0,0), (2,0), (0,2) and so the corners (-1,-1), (3,-1),
        // (-1,3): one triangle that covers the whole viewport without a vertex buffer. Both stages
        // of a program need the same GLSL ES version, hence two copies of the shader.
        const char* vertex = cubeArray ? "#version 320 es\nvoid main(){ vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);"
                                         " gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }"
                                       : "#version 300 es\nvoid main(){ vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);"
                             " gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0); }";
        GLESApiLayer& api = Api();
        const GLuint program = api.glCreateProgram();
        for (auto [kind, source] : {std::pair{GL_VERTEX_SHADER, vertex}, std::pair{GL_FRAGMENT_SHADER, fragment.c_str()}})
        {
            const GLuint shader = api.glCreateShader(kind);
            api.glShaderSource(shader, 1, &source, nullptr);
            api.glCompileShader(shader);
            api.glAttachShader(program, shader);
            // GL only marks an attached shader for deletion; it lives until the program is deleted
            // at the end.
            api.glDeleteShader(shader);
        }
        api.glLinkProgram(program);
        GLint linked = 0;
        api.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        // A shader that fails to compile also makes the link fail, so this one check covers both
        // stages, and the printed source shows the lookup at fault. It is an EXPECT because
        // gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(linked, 1) << fragment;

        GLuint target = 0, framebuffer = 0, vertexArray = 0;
        api.glGenTextures(1, &target);
        // The render target is created on unit 1, because binding it on unit 0 would replace the
        // texture that SetTextures has just put there.
        api.glActiveTexture(GL_TEXTURE1);
        api.glBindTexture(GL_TEXTURE_2D, target);
        api.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA8, count, 1);
        api.glActiveTexture(GL_TEXTURE0);
        api.glGenFramebuffers(1, &framebuffer);
        api.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
        api.glGenVertexArrays(1, &vertexArray);
        // An empty vertex array object keeps attribute arrays left enabled by earlier draws out of
        // this one.
        api.glBindVertexArray(vertexArray);
        api.glUseProgram(program);
        api.glUniform1i(api.glGetUniformLocation(program, "t"), 0);
        // Culling or a depth test left on by the device could discard the triangle and leave the
        // target undefined.
        api.glDisable(GL_CULL_FACE);
        api.glDisable(GL_DEPTH_TEST);
        api.glViewport(0, 0, count, 1);
        api.glDrawArrays(GL_TRIANGLES, 0, 3);
        std::vector<Pixel> pixels(static_cast<size_t>(count));
        // Four bytes per pixel meet GL's default row alignment of 4, so the row lands in the
        // vector without padding.
        api.glReadPixels(0, 0, count, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixels[0].data());
        api.glDeleteVertexArrays(1, &vertexArray);
        api.glDeleteFramebuffers(1, &framebuffer);
        api.glDeleteTextures(1, &target);
        api.glDeleteProgram(program);
        // The raw calls changed the program, framebuffer, viewport and bindings behind the
        // device's back; it must set them again and not trust what it remembers.
        Device().InvalidateState();
        return pixels;
    }

    std::vector<Object*> m_Objects;
};

// Gives each face its own colour and looks along +X, -X, +Y, -Y, +Z and -Z, the GL face order, so
// a swapped or misplaced face shows up as a wrong colour.
TEST_F(TexturesPixelGLESTest, CubeMapFacesAreSampledAlongTheSixAxes)
{
    const Pixel colors[6] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}, {0, 255, 255, 255}, {255, 0, 255, 255}};
    Cubemap* cube = Make<Cubemap>();
    ASSERT_TRUE(cube->InitTexture(4, 4, kTexFormatRGBA32, Texture2D::kMipmapMask));
    for (int face = 0; face < 6; ++face)
    {
        // A face is one flat colour, so neither its orientation nor the filtering can influence
        // the comparison.
        const std::vector<ColorRGBAf> fill(16, ColorRGBAf(colors[face][0] / 255.0f, colors[face][1] / 255.0f, colors[face][2] / 255.0f, 1));
        ASSERT_TRUE(cube->SetPixels(0, 0, 4, 4, 16, fill.data(), 0, face));
    }
    cube->SetWrapMode(0);
    // Neighbouring fragments look in very different directions, so the implicit level of detail
    // may pick a smaller mip; those levels have to hold the face's colour as well.
    cube->Apply(true, false);
    const std::vector<Pixel> seen = SampleBound(cube->GetTextureID(), "samplerCube",
                                                "texture(t, i == 0 ? vec3(1,0,0) : i == 1 ? vec3(-1,0,0) : i == 2 ? vec3(0,1,0) : i == 3 ? "
                                                "vec3(0,-1,0) : i == 4 ? vec3(0,0,1) : vec3(0,0,-1))",
                                                6);
    for (int face = 0; face < 6; ++face)
        EXPECT_TRUE(Near(seen[face], colors[face], 1)) << face << ": " << int(seen[face][0]) << "," << int(seen[face][1]) << ","
                                                         << int(seen[face][2]);
    // The wrap mode was set to 0 above, yet a cube map reports 1.
    EXPECT_EQ(cube->GetWrapMode(), 1);
    EXPECT_TRUE(NoGLError());
}

// Fills each slice with its own value and samples one slice per pixel, which shows that the slices
// arrive in order and at the right offsets.
TEST_F(TexturesPixelGLESTest, ArraySlicesAndVolumeSlicesAreSampledOneByOne)
{
    Texture2DArray* array = Make<Texture2DArray>();
    ASSERT_TRUE(array->InitTexture(2, 2, 3, kTexFormatRGBA32, false));
    // Slices hold the greys 60, 120 and 180 with alpha 255; every fourth byte is the alpha.
    for (int slice = 0; slice < 3; ++slice)
        for (size_t i = 0; i < array->GetSliceSize(); ++i)
            array->GetData()[array->GetSliceSize() * slice + i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(60 * (slice + 1));
    array->SetFilterMode(0);
    array->Apply(false);
    const std::vector<Pixel> slices = SampleBound(array->GetTextureID(), "sampler2DArray", "texture(t, vec3(0.5, 0.5, float(i)))", 3);
    for (int slice = 0; slice < 3; ++slice)
    {
        const uint8_t v = static_cast<uint8_t>(60 * (slice + 1));
        EXPECT_TRUE(Near(slices[slice], Pixel{v, v, v, 255}, 1)) << slice;
    }

    Texture3D* volume = Make<Texture3D>();
    ASSERT_TRUE(volume->InitTexture(2, 2, 4, kTexFormatRGBA32, false));
    std::vector<ColorRGBAf> colors;
    // Four texels per slice, 16 in all. Red rises from 0 to 1 with z while green falls from 1 to
    // 0.
    for (int z = 0; z < 4; ++z)
        for (int i = 0; i < 4; ++i)
            colors.emplace_back(z / 3.0f, 1.0f - z / 3.0f, 0.0f, 1.0f);
    ASSERT_TRUE(volume->SetPixels(16, colors.data(), 0));
    volume->SetFilterMode(0);
    volume->Apply(false);
    // A volume's third coordinate is normalised, unlike an array's layer number: slice i has its
    // centre at (i + 0.5) / 4, so 0.125 for the first and 0.875 for the last.
    const std::vector<Pixel> depth = SampleBound(volume->GetTextureID(), "sampler3D", "texture(t, vec3(0.5, 0.5, (float(i) + 0.5) / 4.0))", 4);
    for (int z = 0; z < 4; ++z)
    {
        // The same rounding as a conversion to 8 bits: z = 1 gives 85 in red and 170 in green, z =
        // 2 the reverse.
        const uint8_t r = static_cast<uint8_t>(z / 3.0f * 255.0f + 0.5f);
        EXPECT_TRUE(Near(depth[z], Pixel{r, static_cast<uint8_t>(255 - r), 0, 255}, 1)) << z;
    }

    if (GetGraphicsCaps().hasCubeArrayTextures)
    {
        CubemapArray* cubes = Make<CubemapArray>();
        ASSERT_TRUE(cubes->InitTexture(1, 1, 2, kTexFormatRGBA32, false));
        // Two 1x1 cubes are 12 faces of 4 bytes, so i / 4 is the face number. Face f holds the
        // grey f * 20, at most 220, which still fits a byte; face 8 holds 160.
        for (uint32_t i = 0; i < cubes->GetDataSize(); ++i)
            cubes->GetData()[i] = i % 4 == 3 ? 255 : static_cast<uint8_t>(i / 4 * 20);
        cubes->Apply(false);
        // Cube 1, face 2 (+Y) is face 8 of the buffer.
        const std::vector<Pixel> seen = SampleBound(cubes->GetTextureID(), "samplerCubeArray", "texture(t, vec4(0, 1, 0, 1))", 1);
        EXPECT_TRUE(Near(seen[0], Pixel{160, 160, 160, 255}, 1));
    }
    EXPECT_TRUE(NoGLError());
}

namespace
{
// A 16-bit lookup texel as shaders see it (in alpha, as the single-channel formats are sampled), exact: the
// sample's word split into two bytes.
constexpr const char* kWordLookup = "vec4(floor(round(texelFetch(t, ivec2(i, 0), 0).a * 65535.0) / 256.0) / 255.0,"
                                     " mod(round(texelFetch(t, ivec2(i, 0), 0).a * 65535.0), 256.0) / 255.0, 0.0, 1.0)";
// Joins the two bytes that kWordLookup puts in red and green: 3857 comes back as 15 and 17, and 15
// * 256 + 17 = 3857. Carrying the word in two channels avoids the loss that a single channel of
// the RGBA8 target would cause.
int Word(const Pixel& pixel)
{
    return pixel[0] * 256 + pixel[1];
}
} // namespace

// Checks the built-in set in three steps: names, flags and default ids on the CPU side, then the
// identity of the objects after a second creation, then the texels as a shader sees them.
TEST_F(TexturesPixelGLESTest, BuiltinTexturesAreMadeOnceAndBoundThroughTheDevice)
{
    CreateBuiltinTextures();
    const GraphicsCaps& caps = GetGraphicsCaps();
    Texture2D* white = GetBuiltinWhiteTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_STREQ(white->GetName(), "TavixWhite");
    EXPECT_EQ(white->GetHideFlags(), 125u);
    ASSERT_NE(GetBuiltinBlackCube(), nullptr);
    EXPECT_STREQ(GetBuiltinBlackCube()->GetName(), "TavixBlackCube");
    EXPECT_EQ(GetBuiltinBlackCube()->GetHideFlags(), 61u);
    EXPECT_EQ(GetBuiltinBlackCubeTextureID(), GetBuiltinBlackCube()->GetTextureID());
    EXPECT_EQ(GetBuiltinAttenuationTexture()->GetDataWidth(), 1024);
    // Without 16-bit support the lookup falls back to 8 bits. Its exact words are tested further
    // down, where R16 is required: an 8-bit texel can only give multiples of 257, such as 15 * 257
    // = 3855 and never 3857.
    EXPECT_EQ(GetBuiltinAttenuationTexture()->GetTextureFormat(), caps.textureFormatSupported[kTexFormatR16] ? kTexFormatR16 : kTexFormatAlpha8);
    EXPECT_EQ(GetBuiltinHaloTexture()->GetWrapMode(), 1);

    // Default ids: 2D for "any", and the 2D default's id in entry 2 but not in entry 1.
    const uint32_t default2D = GetDefaultTextureID(kTexDim2D);
    EXPECT_NE(default2D, 0u);
    EXPECT_EQ(GetDefaultTextureID(kTexDimAny), default2D);
    // The two functions differ for "any": the table entry holds no id, while GetDefaultTextureID
    // answers with the 2D default.
    EXPECT_EQ(GetDefaultTexEnv(kTexDimAny)->textureID, 0u);
    EXPECT_EQ(GetDefaultTexEnv(kTexDim2D)->textureID, default2D);
    EXPECT_EQ(GetDefaultTexEnv(kTexDimCube)->dimension, kTexDimCube);
    // A default exists exactly when the device supports the dimension; otherwise its id is 0.
    EXPECT_EQ(GetDefaultTextureID(kTexDim3D) != 0, caps.has3DTextures);
    EXPECT_EQ(GetDefaultTextureID(kTexDimCubeArray) != 0, caps.hasCubeArrayTextures);
    EXPECT_STREQ(FindTextureByID(default2D)->GetName(), "TavixDefault2D");

    // The rotation table's first texel, and the attenuation at its start.
    ColorRGBA32 first;
    TextureID rotationID = 0;
    ASSERT_TRUE(Device().GetBuiltinTexture(17, kTexDim2D, rotationID));
    const Texture2D* table = static_cast<const Texture2D*>(FindTextureByID(rotationID));
    ASSERT_NE(table, nullptr);
    EXPECT_STREQ(table->GetName(), "TavixRandomRotation");
    ASSERT_TRUE(table->GetPixels32(0, 0, 1, 1, 0, &first, 0));
    EXPECT_TRUE(Near(ToPixel(first), Pixel{17, 192, 63, 17}, 0));
    TextureID ditherID = 0;
    EXPECT_EQ(Device().GetBuiltinTexture(15, kTexDim3D, ditherID), caps.has3DTextures);

    // A second call changes nothing.
    const uint32_t whiteID = white->GetTextureID();
    // The pointer and the ids must stay the same, as bindings made earlier may refer to them.
    CreateBuiltinTextures();
    EXPECT_EQ(GetBuiltinWhiteTexture(), white);
    EXPECT_EQ(GetDefaultTextureID(kTexDim2D), default2D);

    // "white" and "bump" through the device's built-in table, the 2D default through a binding of id 0.
    struct Case
    {
        const char* name;
        Pixel expected;
    };
    for (const Case& c : {Case{"white", {255, 255, 255, 255}}, Case{"bump", {127, 127, 255, 127}}})
    {
        FastPropertyName name;
        name.Init(c.name);
        const ShaderTextureEntry* entry = LookupBuiltinTexture(name, kTexDim2D);
        ASSERT_NE(entry, nullptr) << c.name;
        if (std::string(c.name) == "white")
        {
            // The name lookup must lead to the very object that GetBuiltinWhiteTexture returns,
            // not to a second white texture.
            EXPECT_EQ(entry->textureID, whiteID);
        }
        const Pixel seen = SampleBound(entry->textureID, "sampler2D", "texture(t, vec2(0.5))", 1)[0];
        EXPECT_TRUE(Near(seen, c.expected, 1)) << c.name << ": " << int(seen[0]) << "," << int(seen[2]) << "," << int(seen[3]);
    }
    TextureBindingRecord record;
    // The entry names a dimension but no texture, so the record made from it must carry the 2D
    // default, a half grey in all four channels.
    ShaderTextureEntry unbound;
    unbound.dimension = kTexDim2D;
    MakeTextureBindingRecord(unbound, 0, 0, record);
    EXPECT_EQ(record.textureID, default2D);
    EXPECT_TRUE(Near(SampleBound(record.textureID, "sampler2D", "texture(t, vec2(0.5))", 1)[0], Pixel{128, 128, 128, 128}, 1));
    EXPECT_TRUE(NoGLError());

    // Every built-in texture holds its texels on the device, whatever its format: the lookups in 16-bit
    // single-channel textures too, not the bytes left from creating them. (The set is made once a process,
    // so this runs on in the test that makes it.)
    ASSERT_TRUE(caps.textureFormatSupported[kTexFormatR16]) << "the driver offers 16-bit single-channel textures";

    // A built-in texture of one flat colour, found through its index in the device's table.
    struct Constant
    {
        const char* name;
        int deviceIndex;
        Pixel expected;
    };
    const Constant constants[] = {
        {"white", 0, {255, 255, 255, 255}}, {"black", 1, {0, 0, 0, 0}},           {"red", 2, {255, 0, 0, 0}},
        {"grey", 3, {127, 127, 127, 127}},  {"normal map", 7, {127, 127, 255, 127}},
    };
    for (const Constant& c : constants)
    {
        TextureID id = 0;
        ASSERT_TRUE(Device().GetBuiltinTexture(c.deviceIndex, kTexDim2D, id)) << c.name;
        // texelFetch goes round filtering and wrapping, so the first four texels of row 0 can be
        // compared with no tolerance.
        for (const Pixel& seen : SampleBound(id, "sampler2D", "texelFetch(t, ivec2(i, 0), 0)", 4))
            EXPECT_TRUE(Near(seen, c.expected, 0)) << c.name << ": " << int(seen[0]) << "," << int(seen[1]) << "," << int(seen[2]);
    }
    TextureID rampID = 0;
    ASSERT_TRUE(Device().GetBuiltinTexture(5, kTexDim2D, rampID));
    const std::vector<Pixel> ramp = SampleBound(rampID, "sampler2D", "texelFetch(t, ivec2(i, 0), 0)", 256);
    // Texel x of the ramp holds the value x, so the first, last and one middle texel catch a
    // shifted or scaled ramp.
    for (int x : {0, 100, 255})
        EXPECT_EQ(ramp[static_cast<size_t>(x)][0], x) << "grey ramp at " << x;
    const std::vector<Pixel> halo =
        SampleBound(GetBuiltinHaloTexture()->GetTextureID(), "sampler2D", "texelFetch(t, ivec2(i, 32), 0).aaaa", 64);
    // The lookup copies alpha to all channels, so the first channel holds it. Row 32 is sampled,
    // and column 8 lies far from the middle column 32.
    EXPECT_GT(halo[32][0], halo[8][0]) << "the halo is brightest at its centre";

    // The attenuation: 65535, 3857 and 168 at x = 0, 655 and 1000.
    const std::vector<Pixel> attenuation = SampleBound(GetBuiltinAttenuationTexture()->GetTextureID(), "sampler2D", kWordLookup, 1024);
    EXPECT_EQ(Word(attenuation[0]), 65535);
    EXPECT_EQ(Word(attenuation[655]), 3857);
    EXPECT_EQ(Word(attenuation[1000]), 168);

    // The specular lookup, row by row against its rule.
    TextureID nhxID = 0;
    ASSERT_TRUE(Device().GetBuiltinTexture(18, kTexDim2D, nhxID));
    // First, middle and last row of the 256 x 64 table. An upload with a wrong row pitch could
    // still get row 0 right, but not the later ones.
    for (int row : {0, 31, 63})
    {
        // The shader is given only i, so the row number is written into its source; apart from the
        // row this is kWordLookup.
        const std::string lookup = "vec4(floor(round(texelFetch(t, ivec2(i, " + std::to_string(row) +
                                   "), 0).a * 65535.0) / 256.0) / 255.0, mod(round(texelFetch(t, ivec2(i, " + std::to_string(row) +
                                   "), 0).a * 65535.0), 256.0) / 255.0, 0.0, 1.0)";
        const std::vector<Pixel> texels = SampleBound(nhxID, "sampler2D", lookup.c_str(), 256);
        for (int x : {0, 128, 255})
        {
            // Adding 0.5 before the cut rounds to the nearest word, as the comparison is exact.
            const int expected = static_cast<int>(BuiltinTextureRules::NHxRoughness(x, row, 256, 64) * 65535.0f + 0.5f);
            EXPECT_EQ(Word(texels[static_cast<size_t>(x)]), expected) << "row " << row << ", column " << x;
        }
    }
    EXPECT_TRUE(NoGLError());
}

// Draws a known pattern into the back buffer, then reads it with clipping, with the flip and
// through a PNG round trip, and goes on to the refused calls and a read outside a frame. The steps
// share the pattern and the first texture, so their order matters.
TEST_F(TexturesPixelGLESTest, ReadPixelsClipsFlipsAndEncodesWhatTheTargetHolds)
{
    // The back buffer cleared red, with a green 8 x 4 rectangle drawn at its origin.
    Device().BeginFrame();
    Device().Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0);
    // The red clear has to be carried out before the raw green one, or it would wipe out the
    // rectangle.
    Device().Finish();
    Api().glEnable(GL_SCISSOR_TEST);
    Api().glScissor(0, 0, 8, 4);
    Api().glClearColor(0, 1, 0, 1);
    Api().glClear(GL_COLOR_BUFFER_BIT);
    // A scissor left on would also limit later clears to the 8 x 4 rectangle.
    Api().glDisable(GL_SCISSOR_TEST);
    Device().InvalidateState();

    Texture2D* texture = Make<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(64, 64, kTexFormatRGBA32, 0));
    LogCapture log;
    // (-10, 0, 100, 50) at (0, 0): columns 0-63 (90 wide, clipped to 64), rows 0-49.
    texture->ReadPixels(0, -10, 0, 100, 50, 0, 0, 0);
    EXPECT_EQ(log.Count(), 0u);
    std::vector<ColorRGBA32> pixels(64 * 64);
    ASSERT_TRUE(texture->GetPixels32(0, 0, 64, 64, 0, pixels.data(), 0));
    const Pixel red{255, 0, 0, 255}, green{0, 255, 0, 255};
    EXPECT_TRUE(Near(ToPixel(pixels[0]), green, 0));
    // Row 3, column 7 is the last green pixel and row 4 the first red row. Finding green at column
    // 0 also shows that the 10 columns cut off on the left do not shift the result to the right.
    EXPECT_TRUE(Near(ToPixel(pixels[3 * 64 + 7]), green, 0));
    EXPECT_TRUE(Near(ToPixel(pixels[4 * 64 + 7]), red, 0));
    // The last pixel inside the copied area: row 49 is the 50th row, column 63 the texture's last
    // column.
    EXPECT_TRUE(Near(ToPixel(pixels[49 * 64 + 63]), red, 0));
    EXPECT_FALSE(Near(ToPixel(pixels[50 * 64]), red, 0)); // not read

    // The written rectangle flipped: target row 0 lands in texture row 7.
    Texture2D* flipped = Make<Texture2D>();
    ASSERT_TRUE(flipped->InitTexture(8, 8, kTexFormatRGB24, 0));
    flipped->ReadPixels(0, 0, 0, 8, 8, 0, 0, Texture2D::kReadPixelsFlipMask);
    EXPECT_EQ(flipped->GetPixel(0, 0, 7).g, 1.0f);
    // Target row 7 lies above the green rectangle, so texture row 0 is red.
    EXPECT_EQ(flipped->GetPixel(0, 0, 0).r, 1.0f);

    // Encoded and decoded again, the same pixels.
    dynamic_array<uint8_t> png(MemoryLabel::TempAlloc);
    ASSERT_TRUE(texture->EncodeToPNG(png));
    Texture2D* decoded = Make<Texture2D>();
    // The new texture was never given a size; loading the image sets it up.
    ASSERT_TRUE(LoadImageIntoTexture(*decoded, png.data(), png.size(), false, false));
    std::vector<ColorRGBA32> again(64 * 64);
    ASSERT_TRUE(decoded->GetPixels32(0, 0, 64, 64, 0, again.data(), 0));
    // All 4096 pixels are compared, including rows 50 to 63, which ReadPixels left alone.
    for (size_t i = 0; i < again.size(); ++i)
        ASSERT_TRUE(Near(ToPixel(again[i]), ToPixel(pixels[i]), 0)) << i;

    // Checks: a rectangle clipped to nothing reads nothing; bad destinations, sizes and formats are refused.
    const std::vector<ColorRGBA32> before = pixels;
    // The rectangle spans columns -200 to -101, so nothing of it is on the target, and the texture
    // must stay as it was byte for byte.
    texture->ReadPixels(0, -200, 0, 100, 10, 0, 60, 0);
    ASSERT_TRUE(texture->GetPixels32(0, 0, 64, 64, 0, pixels.data(), 0));
    EXPECT_EQ(std::memcmp(pixels.data(), before.data(), pixels.size() * 4), 0);
    Texture2D* unsupported = Make<Texture2D>();
    // The format is good enough to make a texture, so the refusal in the table below comes from
    // ReadPixels itself.
    ASSERT_TRUE(unsupported->InitTexture(4, 4, kTexFormatBGRA32, 0));
    struct Case
    {
        Texture2D* target;
        int image, x, width, destX;
        const char* message;
    };
    // Valid destination columns are 0 to 63, so 64 is the first one past the edge and -1 the last
    // one before it.
    const Case cases[] = {
        {texture, 0, 0, 4, 64, "Trying to read pixels out of bounds"},
        {texture, 0, 0, 4, -1, "Trying to read pixels out of bounds"},
        {texture, 0, 0, -4, 0, "Negative read pixels rectangle width|height"},
        {texture, 1, 0, 4, 0, "ReadPixels called on undefined image 1 (valid values are 0 - 0"},
        {unsupported, 0, 0, 4, 0, "Unsupported texture format for ReadPixels - needs to be RGBA32, ARGB32, RGB24, RGBAFloat or RGBAHalf"},
    };
    for (const Case& c : cases)
    {
        // The log is emptied for each case, because two cases expect the same message and the
        // count must be 1.
        log.Clear();
        c.target->ReadPixels(c.image, c.x, 0, c.width, 4, c.destX, 0, 0);
        EXPECT_EQ(log.CountContaining(c.message), 1u) << c.message;
    }
    Device().EndFrame();

    // Outside a frame, reading the back buffer is reported and still done.
    log.Clear();
    Texture2D* late = Make<Texture2D>();
    ASSERT_TRUE(late->InitTexture(4, 4, kTexFormatRGBA32, 0));
    late->ReadPixels(0, 0, 0, 4, 4, 0, 0, 0);
    EXPECT_EQ(log.CountContaining("ReadPixels was called to read pixels from system frame buffer, while not inside drawing frame."), 1u);
    // The back buffer still holds the green rectangle after EndFrame, which shows that the read
    // took place despite the message.
    EXPECT_EQ(late->GetPixel(0, 0, 0).g, 1.0f);
    // Alpha8 counts as readable too, beyond the formats that the refusal message above lists.
    EXPECT_TRUE(IsReadPixelsFormatSupported(kTexFormatAlpha8));
    EXPECT_FALSE(IsReadPixelsFormatSupported(kTexFormatRGB565));
}
