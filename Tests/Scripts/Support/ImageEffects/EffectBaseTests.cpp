// The two effect bases through their simplest users: material life, the start check, the frame
// guard, and the faults of an empty shader field.
#include <gtest/gtest.h>

#include <stdexcept>

#include "Scripts/Support/ImageEffects/ColorEffects.h"
#include "Scripts/Support/ImageEffects/ImageEffectTexts.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/Support/ImageEffects/SimpleEffectBase.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/ImageEffects/ImageEffectFixture.h"

using namespace ImageEffectTests;
using Support::RampColorCorrection;
using Support::TextureOverlayEffect;

namespace
{
// The colour depends on x alone, so a test can recompute the input of a texel without reading the
// source picture. The three channels differ within a stripe, which makes a lookup that mixes
// channels up visible.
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
        // There is one texel per 8-bit level: x = 0 holds 1, x = 51 holds 0.8 and x = 255 holds 0.
        // A width other than 256 would break both the division by 255 here and the expected values
        // worked out in the ramp test.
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
    // The columns take an even and an odd stripe at either end of the picture, so both colours are
    // looked up. Row 2 is as good as another because the stripes ignore y.
    for (int32_t x : {0, 1, 6, 7})
    {
        const Api::Color in = Stripes(x, 0);
        // The ramp's texel for each channel: floor(c * 256) clamped to the last, then 1 - i / 255.
        auto lookup = [](float c) { return 1.0f - std::min(255.0f, std::floor(c * 256.0f)) / 255.0f; };
        // For an even column red is 0.2: 0.2 * 256 = 51.2, floored to texel 51, which holds 1 - 51
        // / 255 = 0.8. For an odd column red is 1.0: 256 is clamped to 255, which holds 0. Alpha
        // is not looked up and is expected to stay 1.
        const Api::Color expected(lookup(in.r), lookup(in.g), lookup(in.b), 1.0f);
        const Api::Color out = ReadBack(destination, x, 2);
        EXPECT_TRUE(Near(out, expected)) << x << ": " << Describe(out) << " vs " << Describe(expected);
    }

    Api::Material* material = ramp->GetEffectMaterial();
    ramp->OnRenderImage(source, destination);
    EXPECT_EQ(ramp->GetEffectMaterial(), material) << "one material across frames";
    EXPECT_EQ(static_cast<int32_t>(material->get_hideFlags()), 61);

    // Disabling ends the material's life. After this the old pointer serves just for the liveness
    // query and for comparing identity.
    ramp->set_enabled(false);
    EXPECT_FALSE(Api::Object::IsAlive(material)) << "destroyed at disable";
    ramp->set_enabled(true);
    // The getter has to build a new material after the effect is enabled again; handing back the
    // destroyed one would fail both checks below.
    Api::Material* fresh = ramp->GetEffectMaterial();
    EXPECT_TRUE(Api::Object::IsAlive(fresh));
    EXPECT_NE(fresh, material);
}

TEST_F(EffectBase, AnEmptyRampTextureStillBlitsAndAnEmptyShaderFailsTheStartCheck)
{
    RampColorCorrection* ramp = AddEffect<RampColorCorrection>();
    ramp->shader = EffectShader("ColorRamp");
    Api::RenderTexture* source = PictureOf(Flat(Api::Color(0.5f, 0.5f, 0.5f, 1.0f)));
    // The destination starts green because the expected result is black. From a black start, a
    // pass that never wrote would look the same as one that did.
    const Api::Color before(0.0f, 1.0f, 0.0f, 1.0f);
    Api::RenderTexture* destination = PictureOf(Flat(before));
    ramp->OnRenderImage(source, destination);
    // No ramp samples as nothing; the pass still wrote the destination.
    const Api::Color out = ReadBack(destination, 1, 1);
    EXPECT_FALSE(Near(out, before)) << Describe(out);
    EXPECT_TRUE(Near(out, Api::Color(0.0f, 0.0f, 0.0f, 1.0f))) << Describe(out);

    // The shader of this second component stays unset, so Start has nothing to build from and
    // switches the component off.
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
    // This is checked before the first frame, which shows that Start made the material and not
    // OnRenderImage.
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
    // All three colour channels are needed to tell the modes apart. Modes 0 and 1 differ just in
    // red, 0.45 against 1 - 0.8 * 0.75 = 0.4. Modes 2 and 3 agree in green and blue, 0.45 and 0.3,
    // and differ in red: 0.2 against 0.2 * 0.75 + 0.25 = 0.4.
    for (const Case& c : cases)
    {
        // The mode changes between frames with no new Start, so it has to be read again on each
        // frame.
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
    // The test never calls Start, so the frame itself must find the shader missing, disable the
    // component and still fill the destination. The black start colour makes the copy visible.
    overlay->OnRenderImage(source, destination);
    EXPECT_FALSE(IsEnabled(overlay));
    EXPECT_TRUE(overlay->supported) << "the missing shader leaves the flag alone";
    EXPECT_TRUE(Near(ReadBack(destination, 1, 1), Api::Color(0.2f, 0.6f, 0.4f, 1.0f))) << "copied unchanged";
    EXPECT_EQ(log.CountContaining(Support::EffectTexts::kMissingShader), 1u);
    EXPECT_EQ(LentTemporaries(), 0u);
}

TEST_F(EffectBase, TheDepthCheckAddsTheDepthBitAndKeepsTheCamerasOtherBits)
{
    TextureOverlayEffect* effect = AddEffect<TextureOverlayEffect>();
    auto* camera = effect->get_gameObject()->GetComponentOfType<Api::Camera>();
    // Another bit is set beforehand so that adding can be told from overwriting: 4 with the depth
    // bit 1 gives 5, while a plain assignment would leave 1.
    camera->set_depthTextureMode(Api::DepthTextureMode::MotionVectors);
    ASSERT_TRUE(effect->VerifyDeviceSupport(true)) << "the GLES device has image effects, render textures and depth";
    EXPECT_EQ(static_cast<int32_t>(camera->get_depthTextureMode()), 1 | 4);
    EXPECT_TRUE(effect->supported);
    // Comparing with the flag instead of a fixed true lets the check hold whether or not the
    // device offers the format.
    EXPECT_TRUE(IsEnabled(effect));
    // The two-flag check asks for half floats only when told to.
    EXPECT_EQ(effect->VerifyDeviceSupport(false, true), effect->hdrTexturesSupported);
}

TEST_F(EffectBase, TheStrictMaterialIsKeptForItsShaderAndRemadeForANewOne)
{
    TextureOverlayEffect* effect = AddEffect<TextureOverlayEffect>();
    Api::Shader* sepia = EffectShader("SepiaTone");
    Api::Shader* grey = EffectShader("GrayRamp");
    Api::Material* first = KeepScript(effect->ValidateShaderMaterial(sepia, nullptr));
    ASSERT_TRUE(Api::Object::IsAlive(first));
    // The material already uses this shader, so the same object comes back. Passing it with
    // another shader, as below, yields a new one.
    EXPECT_EQ(effect->ValidateShaderMaterial(sepia, first), first);
    Api::Material* second = KeepScript(effect->ValidateShaderMaterial(grey, first));
    EXPECT_NE(second, first);
    EXPECT_TRUE(Api::Object::IsAlive(first)) << "the old material is left to its owner";
    EXPECT_EQ(effect->MakeMaterial(grey, second), second);

    LogCapture log;
    // This shader built a live material above, yet the answer is false. The result therefore says
    // nothing about whether the shader works, and the component stays enabled.
    EXPECT_FALSE(effect->ValidateShader(sepia)) << "it only logs";
    EXPECT_EQ(log.CountContaining(Support::EffectTexts::kShaderCheckOpening), 1u);
    EXPECT_TRUE(IsEnabled(effect));
    // Without a shader the result is null even though a live material is passed in, so a caller
    // that stores the result loses its reference to the old one.
    EXPECT_EQ(effect->MakeMaterial(nullptr, second), nullptr);
    EXPECT_TRUE(IsEnabled(effect)) << "the lenient way never disables";
}

TEST_F(EffectBase, TheEdgeFramePaintsTheOutermostTexelsOnly)
{
    TextureOverlayEffect* effect = AddEffect<TextureOverlayEffect>();
    Api::Material* sepia = KeepScript(effect->MakeMaterial(EffectShader("SepiaTone"), nullptr));
    const Api::Color green(0.0f, 1.0f, 0.0f, 1.0f);
    Api::RenderTexture* target = PictureOf(Pattern(8, 6, [&](int32_t, int32_t) { return green; }));
    // The call is static and takes just the target and the material; the effect above is needed
    // only to make that material.
    Support::ScreenEffectBase::DrawEdgeFrame(target, sepia);
    // Nothing is bound as the material's picture here, which samples black: its sepia tone is the tint alone.
    const Api::Color painted(0.191f, 0.0f, 0.0f, 1.0f);
    // On an 8 by 6 target these points touch the left, right, y = 0 and y = 5 edges, and one
    // corner.
    for (const auto& [x, y] : {std::pair{0, 3}, std::pair{7, 2}, std::pair{4, 0}, std::pair{3, 5}, std::pair{0, 0}})
        EXPECT_TRUE(Near(ReadBack(target, x, y), painted)) << x << "," << y << ": " << Describe(ReadBack(target, x, y));
    // Points (1, 1) and (6, 4) lie one texel in from opposite corners, so a frame thicker than one
    // texel would paint them.
    for (const auto& [x, y] : {std::pair{1, 1}, std::pair{6, 4}, std::pair{4, 3}})
        EXPECT_TRUE(Near(ReadBack(target, x, y), green)) << x << "," << y;
}

TEST_F(EffectBase, TemporariesStillLentWhenAFrameEndsEarlyAreGivenBack)
{
    try
    {
        Support::EffectTemporaries temporaries;
        ASSERT_NE(temporaries.Take(16, 16, 0), nullptr);
        ASSERT_NE(temporaries.Take(8, 8, 0), nullptr);
        EXPECT_EQ(LentTemporaries(), 2u);
        // The throw leaves the scope of the temporaries, so their destructor runs before the
        // handler is entered. The empty handler gives nothing back itself; the count of 0
        // afterwards is the destructor's work.
        throw std::runtime_error("a script raised mid-frame");
    }
    catch (const std::runtime_error&)
    {
    }
    EXPECT_EQ(LentTemporaries(), 0u);
}
