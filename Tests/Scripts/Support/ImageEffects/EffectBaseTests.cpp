// The two effect bases through their simplest users: material life, the start check, the frame
// guard, and the faults of an empty shader field.
#include <gtest/gtest.h>

#include "Scripts/Support/ImageEffects/ColourEffects.h"
#include "Scripts/Support/ImageEffects/ImageEffectTexts.h"
#include "Scripts/Support/ImageEffects/SimpleEffectBase.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/ImageEffects/ImageEffectFixture.h"

using namespace ImageEffectTests;
using Support::RampColorCorrection;
using Support::TextureOverlayEffect;

namespace
{
Api::Color Stripes(int32_t x, int32_t)
{
    return x % 2 == 0 ? Api::Color(0.2f, 0.5f, 0.9f, 1.0f) : Api::Color(1.0f, 0.0f, 0.4f, 1.0f);
}

class EffectBase : public ImageEffectTest
{
protected:
    // Texel i of 256 holds 1 - i / 255 in every channel: the ramp turns a picture into its negative.
    Api::Texture2D* Ramp()
    {
        return Pattern(256, 1, [](int32_t x, int32_t) {
            const float v = 1.0f - static_cast<float>(x) / 255.0f;
            return Api::Color(v, v, v, 1.0f);
        });
    }
};
} // namespace

TEST_F(EffectBase, TheRampLooksEachChannelUpAndKeepsOneMaterialUntilDisabled)
{
    RampColorCorrection* ramp = AddEffect<RampColorCorrection>();
    ASSERT_NE(ramp, nullptr);
    ramp->shader = EffectShader("ColorRamp");
    ramp->rampTexture = Ramp();
    ramp->Start();
    ASSERT_TRUE(IsEnabled(ramp));

    Api::Texture2D* stripes = Pattern(8, 4, Stripes);
    Api::RenderTexture* source = PictureOf(stripes);
    Api::RenderTexture* destination = Picture(8, 4);
    ramp->OnRenderImage(source, destination);
    for (int32_t x : {0, 1, 6, 7})
    {
        const Api::Color in = Stripes(x, 0);
        // The ramp's texel for each channel: floor(c * 256) clamped to the last, then 1 - i / 255.
        auto lookup = [](float c) { return 1.0f - std::min(255.0f, std::floor(c * 256.0f)) / 255.0f; };
        const Api::Color expected(lookup(in.r), lookup(in.g), lookup(in.b), 1.0f);
        const Api::Color out = ReadBack(destination, x, 2);
        EXPECT_TRUE(Near(out, expected)) << x << ": " << Describe(out) << " vs " << Describe(expected);
    }

    Api::Material* material = ramp->GetEffectMaterial();
    ramp->OnRenderImage(source, destination);
    EXPECT_EQ(ramp->GetEffectMaterial(), material) << "one material across frames";
    EXPECT_EQ(static_cast<int32_t>(material->get_hideFlags()), 61);

    ramp->set_enabled(false);
    EXPECT_FALSE(Api::Object::IsAlive(material)) << "destroyed at disable";
    ramp->set_enabled(true);
    Api::Material* fresh = ramp->GetEffectMaterial();
    EXPECT_TRUE(Api::Object::IsAlive(fresh));
    EXPECT_NE(fresh, material);
}

TEST_F(EffectBase, AnEmptyRampTextureStillBlitsAndAnEmptyShaderFailsTheStartCheck)
{
    RampColorCorrection* ramp = AddEffect<RampColorCorrection>();
    ramp->shader = EffectShader("ColorRamp");
    Api::RenderTexture* source = PictureOf(Flat(Api::Color(0.5f, 0.5f, 0.5f, 1.0f)));
    const Api::Color before(0.0f, 1.0f, 0.0f, 1.0f);
    Api::RenderTexture* destination = PictureOf(Flat(before));
    ramp->OnRenderImage(source, destination);
    // No ramp samples as nothing; the pass still wrote the destination.
    const Api::Color out = ReadBack(destination, 1, 1);
    EXPECT_FALSE(Near(out, before)) << Describe(out);
    EXPECT_TRUE(Near(out, Api::Color(0.0f, 0.0f, 0.0f, 1.0f))) << Describe(out);

    RampColorCorrection* empty = AddEffect<RampColorCorrection>();
    empty->Start();
    EXPECT_FALSE(IsEnabled(empty));
}

TEST_F(EffectBase, TheOverlayMixesByDefaultThroughItsFourthPass)
{
    TextureOverlayEffect* overlay = AddEffect<TextureOverlayEffect>();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->compositeMode, 3);
    EXPECT_FLOAT_EQ(overlay->overlayIntensity, 1.0f);
    overlay->overlayPassShader = EffectShader("TextureOverlay");
    overlay->overlayTexture = Flat(Api::Color(1.0f, 0.0f, 0.0f, 1.0f));
    overlay->overlayIntensity = 0.25f;
    // Start reaches the override through the virtual slot: it makes the material.
    overlay->Start();
    ASSERT_TRUE(Api::Object::IsAlive(overlay->overlayMaterial));
    EXPECT_EQ(static_cast<int32_t>(overlay->overlayMaterial->get_hideFlags()), 52);
    Api::Material* material = overlay->overlayMaterial;

    Api::RenderTexture* source = PictureOf(Flat(Api::Color(0.2f, 0.6f, 0.4f, 1.0f)));
    Api::RenderTexture* destination = Picture(4, 4);
    struct Case
    {
        int32_t mode;
        Api::Color expected;
    };
    // Picture p (0.2, 0.6, 0.4), overlay o (1, 0, 0) at intensity 0.25.
    const Case cases[] = {
        {0, Api::Color(0.45f, 0.6f, 0.4f, 1.0f)},                      // p + o i
        {1, Api::Color(1.0f - 0.8f * 0.75f, 0.6f, 0.4f, 1.0f)},         // 1 - (1 - p)(1 - o i)
        {2, Api::Color(0.2f, 0.6f * 0.75f, 0.4f * 0.75f, 1.0f)},        // p mix(1, o, i)
        {3, Api::Color(0.4f, 0.45f, 0.3f, 1.0f)},                       // mix(p, o, i)
    };
    for (const Case& c : cases)
    {
        overlay->compositeMode = c.mode;
        overlay->OnRenderImage(source, destination);
        const Api::Color out = ReadBack(destination, 2, 2);
        EXPECT_TRUE(Near(out, c.expected)) << "mode " << c.mode << ": " << Describe(out) << " vs " << Describe(c.expected);
    }
    EXPECT_EQ(overlay->overlayMaterial, material) << "the same material every frame";
}

TEST_F(EffectBase, AnEmptyShaderFieldDisablesButLeavesSupportedTrueAndTheFrameIsAPlainCopy)
{
    TextureOverlayEffect* overlay = AddEffect<TextureOverlayEffect>();
    LogCapture log;
    Api::RenderTexture* source = PictureOf(Flat(Api::Color(0.2f, 0.6f, 0.4f, 1.0f)));
    Api::RenderTexture* destination = PictureOf(Flat(Api::Color(0.0f, 0.0f, 0.0f, 1.0f)));
    overlay->OnRenderImage(source, destination);
    EXPECT_FALSE(IsEnabled(overlay));
    EXPECT_TRUE(overlay->supported) << "the missing shader leaves the flag alone";
    EXPECT_TRUE(Near(ReadBack(destination, 1, 1), Api::Color(0.2f, 0.6f, 0.4f, 1.0f))) << "copied unchanged";
    EXPECT_EQ(log.CountContaining(Support::EffectTexts::kMissingShader), 1u);
    EXPECT_EQ(LentTemporaries(), 0u);
}
