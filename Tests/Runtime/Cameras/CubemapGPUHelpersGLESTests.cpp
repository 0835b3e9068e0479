// The cube-map helpers on the GLES device (llvmpipe) with the content's hidden cube shaders: blends
// read back per face and mip, and blurred mip chains measured by their contrast.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Cameras/CubemapGPUHelpers.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Runtime/Cameras/LitSceneGLESFixture.h"

namespace
{
constexpr int kTolerance = 3;
const ColorRGBAf kRed(1, 0, 0, 1), kBlue(0, 0, 1, 1), kBlack(0, 0, 0, 1), kWhite(1, 1, 1, 1);

class CubemapGPUHelpersGLES : public LitSceneGLESTest
{
protected:
    void SetUp() override
    {
        LitSceneGLESTest::SetUp();
        m_Mapper = Keep(NewObject<ScriptMapper>());
        for (const char* name : {"CubeBlend", "CubeCopy", "CubeBlur"})
        {
            Shader* shader = LoadContentShader(name);
            ASSERT_TRUE(shader != nullptr && Shader::IsSupported(shader)) << name;
            m_Mapper->AddShader(shader->GetInstanceID(), shader->GetName());
        }
        SetManagerBySlot(kScriptMapperSlot, m_Mapper);
        ForgetCubemapHelperMaterials();
    }
    void TearDown() override
    {
        RenderTexture::SetActive(nullptr, 0, -1, 0, 0);
        ForgetCubemapHelperMaterials();
        SetManagerBySlot(kScriptMapperSlot, nullptr);
        LitSceneGLESTest::TearDown();
    }

    RenderTexture* MakeCube(int size, bool mips)
    {
        RenderTexture* texture = Keep(NewObject<RenderTexture>());
        texture->SetWidth(size);
        texture->SetHeight(size);
        texture->SetDimension(kTexDimCube);
        texture->SetMipMap(mips);
        texture->SetGenerateMips(false);
        EXPECT_TRUE(texture->Create());
        return texture;
    }
    static int MipSize(const RenderTexture& texture, int mip) { return std::max(texture.GetWidth() >> mip, 1); }

    void Fill(RenderTexture* texture, const ColorRGBAf& color)
    {
        for (int mip = 0; mip < texture->CountMipmaps(); ++mip)
        {
            for (int face = 0; face < 6; ++face)
            {
                RenderTexture::SetActive(texture, mip, face, 0, 0);
                Device().Clear(kGfxClearColor, color, 1.0f, 0);
            }
        }
    }

    // Mip 0 of every face in vertical black and white stripes, stripe pixels wide.
    void FillStripes(RenderTexture* texture, int stripe)
    {
        Fill(texture, kBlack);
        const int size = texture->GetWidth();
        for (int face = 0; face < 6; ++face)
        {
            RenderTexture::SetActive(texture, 0, face, 0, 0);
            for (int x = 0; x < size; x += 2 * stripe)
            {
                Device().SetScissorRect(RectInt{x, 0, stripe, size});
                Device().Clear(kGfxClearColor, kWhite, 1.0f, 0);
            }
            Device().DisableScissor();
        }
    }

    std::vector<Pixel> ReadFace(RenderTexture* texture, int mip, int face)
    {
        RenderTexture::SetActive(texture, mip, face, 0, 0);
        const int size = MipSize(*texture, mip);
        return Read(0, 0, size, size);
    }

    // The standard deviation of the red channel over a face's mip: how much contrast is left.
    double Contrast(RenderTexture* texture, int mip, int face)
    {
        const std::vector<Pixel> pixels = ReadFace(texture, mip, face);
        double sum = 0, squares = 0;
        for (const Pixel& pixel : pixels)
        {
            sum += pixel[0];
            squares += double(pixel[0]) * pixel[0];
        }
        const double mean = sum / double(pixels.size());
        return std::sqrt(std::max(0.0, squares / double(pixels.size()) - mean * mean));
    }
    double Mean(RenderTexture* texture, int mip, int face)
    {
        const std::vector<Pixel> pixels = ReadFace(texture, mip, face);
        double sum = 0;
        for (const Pixel& pixel : pixels)
            sum += pixel[0];
        return sum / double(pixels.size());
    }

    ScriptMapper* m_Mapper = nullptr;
};

testing::AssertionResult Near(const Pixel& pixel, int r, int g, int b)
{
    if (std::abs(pixel[0] - r) <= kTolerance && std::abs(pixel[1] - g) <= kTolerance && std::abs(pixel[2] - b) <= kTolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "pixel " << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]) << ", expected "
                                       << r << " " << g << " " << b;
}
} // namespace

// Every face of every mip is the mix; the blend value is clamped to 0..1.
TEST_F(CubemapGPUHelpersGLES, BlendMixesEveryFaceAndMipWithTheValueClamped)
{
    RenderTexture* a = MakeCube(8, true);
    RenderTexture* b = MakeCube(8, true);
    RenderTexture* target = MakeCube(8, true);
    Fill(a, kRed);
    Fill(b, kBlue);
    struct Case
    {
        float blend;
        int red, blue;
    };
    const Case cases[] = {{0.25f, 191, 64}, {1.7f, 0, 255}, {-0.2f, 255, 0}};
    for (const Case& c : cases)
    {
        Fill(target, kBlack);
        ASSERT_TRUE(BlendCubemaps(a, b, target, c.blend));
        for (int mip = 0; mip < target->CountMipmaps(); ++mip)
        {
            for (int face = 0; face < 6; ++face)
            {
                const int centre = MipSize(*target, mip) / 2;
                EXPECT_TRUE(Near(ReadFace(target, mip, face)[size_t(centre * MipSize(*target, mip) + centre)], c.red, 0, c.blue))
                    << "blend " << c.blend << " mip " << mip << " face " << face;
            }
        }
    }
    EXPECT_EQ(target->CountMipmaps(), 4);

    // Without mip maps only mip 0 exists and is drawn.
    RenderTexture* flat = MakeCube(8, false);
    Fill(flat, kBlack);
    ASSERT_TRUE(BlendCubemaps(a, b, flat, 0.0f));
    EXPECT_TRUE(Near(ReadFace(flat, 0, 3)[36], 255, 0, 0));
    EXPECT_TRUE(NoGLError());
}

TEST_F(CubemapGPUHelpersGLES, BlendWithoutItsShaderFails)
{
    RenderTexture* cube = MakeCube(4, false);
    SetManagerBySlot(kScriptMapperSlot, Keep(NewObject<ScriptMapper>()));
    ForgetCubemapHelperMaterials();
    EXPECT_FALSE(BlendCubemaps(cube, cube, cube, 0.5f));
    EXPECT_EQ(ConvolveCubemap(cube, cube, 0, 0x3F, 1, 10, false), -1);
}

// Stripes at mip 0 blur out level by level: each mip has less contrast than the one above it, the
// mean stays grey, and a call with the last face reports the chain complete. With the roughness
// remap the chain completes too; its first mip shows almost no roughness (it reads about level 0),
// and the contrast still falls by level.
TEST_F(CubemapGPUHelpersGLES, ConvolvedChainGetsSmootherByLevel)
{
    for (const bool remap : {false, true})
    {
        RenderTexture* target = MakeCube(32, true);
        RenderTexture* scratch = MakeCube(32, true);
        FillStripes(target, 8);
        Fill(scratch, kBlack);
        const double sharp = Contrast(target, 0, 0);
        ASSERT_GT(sharp, 120.0);

        EXPECT_EQ(ConvolveCubemap(target, scratch, 0, 0x3F, 1, 10, remap), 1) << "remap " << remap;
        const double factor = remap ? 1.0 : 0.9;
        double previous = sharp;
        for (int mip = 1; mip <= 3; ++mip)
        {
            for (int face = 0; face < 6; ++face)
            {
                const double contrast = Contrast(target, mip, face);
                EXPECT_LE(contrast, previous * factor + 1.0) << "remap " << remap << " mip " << mip << " face " << face;
                EXPECT_NEAR(Mean(target, mip, face), 127.5, 40.0) << "remap " << remap << " mip " << mip << " face " << face;
                if (face == 5)
                    previous = contrast;
            }
        }
        EXPECT_LT(Contrast(target, 3, 0), 0.5 * Contrast(target, 1, 0)) << "remap " << remap;
        EXPECT_EQ(target->GetFilterMode(), 2) << "a complete chain filters trilinearly";
        EXPECT_NEAR(Contrast(target, 0, 0), sharp, 1.0) << "mip 0 is the source";
    }
    EXPECT_TRUE(NoGLError());
}

// When a call cannot complete the chain: no last face in the mask, one texture for both roles, a
// one-pixel target; and a null texture cannot run at all.
TEST_F(CubemapGPUHelpersGLES, ConvolveResultCodes)
{
    RenderTexture* target = MakeCube(16, true);
    RenderTexture* scratch = MakeCube(16, true);
    RenderTexture* tiny = MakeCube(1, true);
    FillStripes(target, 2);
    ASSERT_LT(Mean(target, 2, 0), 1.0) << "black below mip 0";
    EXPECT_EQ(ConvolveCubemap(target, scratch, 0, 0x1F, 1, 10, false), 0) << "faces +X..+Z only";
    EXPECT_GT(Mean(target, 2, 0), 60.0) << "the faces of the mask are still drawn";
    EXPECT_LT(Mean(target, 2, 5), 1.0) << "the last face is not";
    EXPECT_EQ(ConvolveCubemap(target, target, 0, 0x3F, 1, 10, false), 0);
    EXPECT_EQ(ConvolveCubemap(target, target, 0, 0x3F, 1, 10, true), 0) << "no remap from the texture it writes";
    EXPECT_EQ(ConvolveCubemap(tiny, scratch, 0, 0x3F, 1, 10, false), 0);
    EXPECT_EQ(ConvolveCubemap(nullptr, scratch, 0, 0x3F, 1, 10, false), -1);
    EXPECT_EQ(ConvolveCubemap(target, nullptr, 0, 0x3F, 1, 10, false), -1);
    EXPECT_TRUE(NoGLError());
}
