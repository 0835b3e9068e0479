// The sun shafts: buffer sizes by resolution, the clamped passes, the depth and sky extraction, the
// radial blur's taps from a bright sky patch computed here, and no sun colour behind the camera.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/Support/ImageEffects/LightShaftsEffect.h"
#include "Tests/Scripts/Support/ImageEffects/CpuPicture.h"
#include "Tests/Scripts/Support/ImageEffects/ImageEffectFixture.h"

using namespace ImageEffectTests;
using Request = Support::EffectTemporaries::Request;
using Support::LightShaftsEffect;

namespace
{
// A side of 64 divides into the three buffer sizes the resolutions choose: 64, 32 and 16.
constexpr int32_t kSide = 64;
constexpr int32_t kBuffer = 7;
constexpr int kDepthBit = 1;

// An 8 x 8 patch around the centre. In the half-size buffer it covers texels 14 to 17, since 2 *
// 14 = 28 is inside and 2 * 18 = 36 is not.
bool InPatch(int32_t x, int32_t y)
{
    return x >= 28 && x < 36 && y >= 28 && y < 36;
}

// Rounds as an 8-bit target stores a value, so the model loses the same precision between passes
// as the textures do: 0.5 becomes 128 / 255, about 0.502. Values outside 0 to 1 are clamped first.
float Quantised(float v)
{
    return std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f;
}

// One radial pass: six taps from each texel towards the sun, k of the way apart.
CpuPicture RadialPass(const CpuPicture& in, float sunX, float sunY, float k)
{
    // Tap 0 reads the texel itself and tap 5 lies 5k of the way to the sun. Because a texel
    // gathers from the sun's side, brightness near the sun spreads outwards. The result is a new
    // picture, so no tap reads a value already written by this pass.
    return CpuPicture(in.width, in.height, [&](int x, int y) {
        const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(in.width);
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(in.height);
        float sum = 0.0f;
        for (int i = 0; i < 6; ++i)
            sum += in.Sample(u + (sunX - u) * k * static_cast<float>(i), v + (sunY - v) * k * static_cast<float>(i));
        return Quantised(sum / 6.0f);
    });
}

class LightShaftsTest : public ImageEffectTest
{
protected:
    LightShaftsEffect* MakeShafts()
    {
        LightShaftsEffect* shafts = AddEffect<LightShaftsEffect>();
        if (shafts == nullptr)
            return nullptr;
        shafts->shaftsShader = EffectShader("LightShafts");
        shafts->clearShader = EffectShader("BlackFill");
        return shafts;
    }
    Api::RenderTexture* PatchPicture()
    {
        return PictureOf(Pattern(kSide, kSide, [](int32_t x, int32_t y) {
            return InPatch(x, y) ? Api::Color(1.0f, 1.0f, 1.0f, 1.0f) : Api::Color(0.0f, 0.0f, 0.0f, 1.0f);
        }));
    }
};
} // namespace

TEST_F(LightShaftsTest, TheBufferFollowsTheResolutionAndThePassesAreClampedAndStoredBack)
{
    LightShaftsEffect* shafts = MakeShafts();
    ASSERT_NE(shafts, nullptr);
    EXPECT_EQ(shafts->blurPasses, 2);
    EXPECT_TRUE(shafts->depthTextureOn);
    Api::RenderTexture* source = PatchPicture();
    struct Case
    {
        int32_t resolution, passes, stored, side;
        bool depth;
    };
    // Resolution 2 keeps the full side and 1 halves it, while 0 and the out-of-range 5 give a
    // quarter. Passes are held to 1 to 4, so 0 is stored as 1 and 7 as 4.
    const Case cases[] = {
        {2, 2, 2, 64, false}, {1, 0, 1, 32, false}, {0, 7, 4, 16, false}, {5, 3, 3, 16, false}, {1, 2, 2, 32, true},
    };
    for (const Case& c : cases)
    {
        shafts->shaftResolution = c.resolution;
        shafts->blurPasses = c.passes;
        shafts->depthTextureOn = c.depth;
        Requests().clear();
        shafts->OnRenderImage(source, Picture(kSide, kSide));
        EXPECT_EQ(shafts->blurPasses, c.stored) << c.resolution << " " << c.passes;
        // Builds the expected list in the order of the requests: the buffer, the full-size sky
        // when depth is not used, then two buffers per iteration. The third case has 1 + 1 + 2 * 4
        // = 10 entries, the depth case 1 + 2 * 2 = 5.
        std::vector<Request> expected = {{c.side, c.side, 0, kBuffer}};
        if (!c.depth)
            expected.push_back({kSide, kSide, 0, kBuffer}); // the sky alone, this camera renders no HDR
        for (int32_t i = 0; i < 2 * c.stored; ++i)
            expected.push_back({c.side, c.side, 0, kBuffer});
        EXPECT_EQ(Requests(), expected) << c.resolution << " " << c.passes;
        EXPECT_EQ(LentTemporaries(), 0u);
    }
    EXPECT_NE(m_Camera->GetDepthTextureMode() & kDepthBit, 0) << "the depth path asks the camera for depth";
}

// The sky path clears with the camera's skybox call, which today clears with the camera's background
// colour: the white background is the sky, and the white patch the sky that shows.
TEST_F(LightShaftsTest, TheRadialBlurSpreadsABrightSkyPatchAsComputedHere)
{
    LightShaftsEffect* shafts = MakeShafts();
    m_Camera->SetBackgroundColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    shafts->depthTextureOn = false;
    // Half grey as the threshold leaves 0.5 of the white patch, which is the 0.5 the model below
    // starts from.
    shafts->sunBrightThreshold = Api::Color(0.5f, 0.5f, 0.5f, 1.0f);
    Api::RenderTexture* source = PatchPicture();
    Api::RenderTexture* destination = Picture(kSide, kSide);
    shafts->OnRenderImage(source, destination);

    // The default resolution gives a buffer of half the picture, 32 texels a side.
    const int side = kSide / 2;
    const float r = shafts->shaftBlurRadius;
    CpuPicture buffer(side, side, [&](int x, int y) {
        if (x == 0 || y == 0 || x == side - 1 || y == side - 1 || !InPatch(2 * x, 2 * y))
            return 0.0f; // the black frame, and no sky outside the patch
        // With no sun object set the sun sits at the centre of the screen, so the offset is taken
        // from 0.5. The brightness falls with that distance and reaches zero at the radius limit.
        const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(side) - 0.5f;
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(side) - 0.5f;
        return Quantised(0.5f * std::clamp(shafts->radiusLimit - std::sqrt(u * u + v * v), 0.0f, 1.0f));
    });
    // Two iterations: k = r, 6r, 12r and 18r over 768.
    for (float step : {1.0f, 6.0f, 12.0f, 18.0f})
        buffer = RadialPass(buffer, 0.5f, 0.5f, r * step / 768.0f);
    // These points lie outside the patch, where the source is black and the shafts are seen alone:
    // 4 and 8 texels to its left, above and diagonal to it, and near the corner.
    for (const auto& [x, y] : {std::pair{24, 32}, std::pair{20, 32}, std::pair{32, 44}, std::pair{40, 40}, std::pair{4, 4}})
    {
        const float expected = std::min(buffer.SampleAtTexel(x, y, kSide, kSide) * shafts->shaftIntensity, 1.0f);
        EXPECT_NEAR(ReadBack(destination, x, y).r, expected, 4.0f / 255.0f) << x << "," << y;
    }
    EXPECT_GT(ReadBack(destination, 24, 32).r, 0.05f) << "the shafts reach beyond the patch";
    EXPECT_TRUE(Near(ReadBack(destination, 32, 32), Api::Color(1.0f, 1.0f, 1.0f, 1.0f)));
}

TEST_F(LightShaftsTest, ASunBehindTheCameraCastsNoShafts)
{
    LightShaftsEffect* shafts = MakeShafts();
    m_Camera->SetBackgroundColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    shafts->depthTextureOn = false;
    shafts->sunBrightThreshold = Api::Color(0.5f, 0.5f, 0.5f, 1.0f);
    // Source, threshold and sky stay the same for both sun positions below, so the sun's place is
    // the one thing that can explain a difference.
    shafts->compositeMode = 1;
    auto* sun = KeepScript(VortanNew<Api::GameObject>());
    shafts->sunObject = sun->get_transform();
    Api::RenderTexture* source = PatchPicture();
    // The lit case is the control: without it, a black result behind the camera could just as well
    // mean that no shafts were drawn at all.
    for (const auto& [z, lit] : {std::pair{-10.0f, false}, std::pair{10.0f, true}})
    {
        sun->get_transform()->set_position(Api::Vector3(0.0f, 0.0f, z));
        Api::RenderTexture* destination = Picture(kSide, kSide);
        shafts->OnRenderImage(source, destination);
        // Texel (24, 32) is black in the source and 4 texels from the patch, so what is read here
        // comes from the shafts.
        const float beside = ReadBack(destination, 24, 32).r;
        if (lit)
            EXPECT_GT(beside, 0.05f) << "in front of the camera the sun lights the shafts";
        else
            EXPECT_NEAR(beside, 0.0f, kTolerance) << "behind the camera the sun colour is zero";
    }
}
