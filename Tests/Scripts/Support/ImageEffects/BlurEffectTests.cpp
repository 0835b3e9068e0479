// The cone and separable blurs: their temporaries, the shared material, and pictures that show the kernel.
#include <gtest/gtest.h>

#include "Scripts/Support/ImageEffects/BlurEffects.h"
#include "Tests/Scripts/Support/ImageEffects/ImageEffectFixture.h"

using namespace ImageEffectTests;
using Request = Support::EffectTemporaries::Request;
using Support::FastBlurEffect;
using Support::TapBlurEffect;

namespace
{
using BlurTest = ImageEffectTest;

// Runs the separable and the cone blur by calling OnRenderImage directly, then checks which
// temporaries were requested, that all were given back, and what the picture looks like. Most
// tests use a flat field of this grey: a kernel whose weights add up to one leaves it unchanged at
// any size or pass count, so a wrong weight or an unfilled temporary shows as another colour. A
// single bright texel is used where the spread itself matters. The cone blurs share one static
// material, so disabling one component also affects the others.
const Api::Color kGrey(0.5f, 0.5f, 0.5f, 1.0f);
} // namespace

TEST_F(BlurTest, TheSeparableBlurWorksAtTheShiftedSizeAndGivesEveryTemporaryBack)
{
    FastBlurEffect* blur = AddEffect<FastBlurEffect>();
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->downscalePower, 1);
    EXPECT_EQ(blur->blurPasses, 2);
    blur->blurringShader = EffectShader("SeparableBlur");
    struct Case
    {
        int32_t power;
        int32_t passes;
        int32_t width, height;
    };
    // 33 shifts by its low five bits (1); passes 0 only shrinks and copies back.
    const Case cases[] = {{0, 2, 32, 16}, {1, 2, 16, 8}, {2, 1, 8, 4}, {33, 1, 16, 8}, {1, 0, 16, 8}};
    Api::RenderTexture* source = PictureOf(Pattern(32, 16, [](int32_t, int32_t) { return kGrey; }));
    for (const Case& c : cases)
    {
        blur->downscalePower = c.power;
        blur->blurPasses = c.passes;
        Requests().clear();
        Api::RenderTexture* destination = Picture(32, 16);
        blur->OnRenderImage(source, destination);
        // One temporary for the shrunken copy and two for each pass, one per direction: 2 passes
        // request 5, and 0 passes request 1.
        const size_t expected = 1 + 2 * static_cast<size_t>(c.passes);
        ASSERT_EQ(Requests().size(), expected) << "power " << c.power;
        for (const Request& request : Requests())
            EXPECT_EQ(request, (Request{c.width, c.height, 0, source->get_format()})) << "power " << c.power;
        EXPECT_EQ(LentTemporaries(), 0u);
        EXPECT_TRUE(Near(ReadBack(destination, 16, 8), kGrey)) << "a flat field stays flat at power " << c.power;
    }
}

TEST_F(BlurTest, TheSeparableBlurSpreadsOneBrightTexelSymmetrically)
{
    FastBlurEffect* blur = AddEffect<FastBlurEffect>();
    blur->blurringShader = EffectShader("SeparableBlur");
    // Full size keeps the bright texel whole; shrinking first would average it with its neighbours
    // and shift the centre of symmetry.
    blur->downscalePower = 0;
    blur->blurWidth = 1.0f;
    blur->blurPasses = 1;
    Api::RenderTexture* source = PictureOf(Pattern(32, 32, [](int32_t x, int32_t y) {
        return x == 16 && y == 16 ? Api::Color(1.0f, 1.0f, 1.0f, 1.0f) : Api::Color(0.0f, 0.0f, 0.0f, 1.0f);
    }));
    Api::RenderTexture* destination = Picture(32, 32);
    blur->OnRenderImage(source, destination);
    const float centre = ReadBack(destination, 16, 16).r;
    EXPECT_LT(centre, 0.5f) << "the texel spread out";
    EXPECT_GT(centre, 0.0f);
    // Each offset is compared with its mirror image about (16, 16), for example column 18 with
    // column 14. The three cover the horizontal, the vertical and the diagonal, where both
    // directions of the blur play a part.
    for (const auto& [dx, dy] : {std::pair{2, 0}, std::pair{0, 2}, std::pair{2, 2}})
    {
        EXPECT_NEAR(ReadBack(destination, 16 + dx, 16 + dy).r, ReadBack(destination, 16 - dx, 16 - dy).r, kTolerance) << dx << "," << dy;
        EXPECT_LT(ReadBack(destination, 16 + dx, 16 + dy).r, centre);
    }
    EXPECT_NEAR(ReadBack(destination, 2, 2).r, 0.0f, kTolerance) << "nothing reaches far corners";
}

TEST_F(BlurTest, TheConeBlurShrinksToAQuarterAndAlternatesTwoTemporaries)
{
    TapBlurEffect* blur = AddEffect<TapBlurEffect>();
    ASSERT_NE(blur, nullptr);
    EXPECT_EQ(blur->iterations, 3);
    blur->blurringShader = EffectShader("ConeBlur");
    // Called by hand, and only after the shader is set, since Start disables a component whose
    // shader is empty.
    blur->Start();
    ASSERT_TRUE(IsEnabled(blur));
    Api::RenderTexture* source = PictureOf(Pattern(32, 16, [](int32_t, int32_t) { return kGrey; }));
    // With 0 iterations the picture is only shrunk and copied back, which shows that the loop may
    // be skipped without losing a temporary.
    for (int32_t iterations : {0, 3})
    {
        blur->iterations = iterations;
        Requests().clear();
        Api::RenderTexture* destination = Picture(32, 16);
        blur->OnRenderImage(source, destination);
        // One request for the shrunken copy and one per iteration, so 3 iterations make 4.
        ASSERT_EQ(Requests().size(), static_cast<size_t>(1 + iterations));
        // A quarter of each side, 32 / 4 by 16 / 4. The format is the default one, whereas the
        // separable blur takes over the source's.
        for (const Request& request : Requests())
            EXPECT_EQ(request, (Request{8, 4, 0, Api::RenderTexture::kDefaultFormat}));
        EXPECT_EQ(LentTemporaries(), 0u);
        EXPECT_TRUE(Near(ReadBack(destination, 16, 8), kGrey));
    }
}

TEST_F(BlurTest, DisablingOneConeBlurDestroysTheSharedMaterialAndTheOtherMakesItAgain)
{
    TapBlurEffect* first = AddEffect<TapBlurEffect>();
    TapBlurEffect* second = AddEffect<TapBlurEffect>();
    first->blurringShader = second->blurringShader = EffectShader("ConeBlur");
    // The first call makes the material; the second component must receive the same object.
    Api::Material* shared = first->GetSharedMaterial();
    EXPECT_EQ(second->GetSharedMaterial(), shared);
    EXPECT_EQ(static_cast<int32_t>(shared->get_hideFlags()), 52);
    // The material goes although the second component is still enabled, so no component may hold
    // on to the pointer between frames.
    first->set_enabled(false);
    EXPECT_FALSE(Api::Object::IsAlive(shared));
    Api::RenderTexture* destination = Picture(16, 16);
    // Rendering must fetch the material afresh, which creates it again for the second component.
    second->OnRenderImage(PictureOf(Pattern(16, 16, [](int32_t, int32_t) { return kGrey; })), destination);
    // Read from the static field, because the local pointer still names the destroyed material.
    EXPECT_TRUE(Api::Object::IsAlive(TapBlurEffect::sharedBlurMaterial));
    EXPECT_TRUE(Near(ReadBack(destination, 8, 8), kGrey));
}

TEST_F(BlurTest, AnEmptyStartCheckDisablesTheConeBlur)
{
    TapBlurEffect* blur = AddEffect<TapBlurEffect>();
    // No shader was assigned, so the check in Start fails and turns the component off before any
    // frame is drawn.
    blur->Start();
    EXPECT_FALSE(IsEnabled(blur));
}
