// The tone mapper on half-float scenes: the fixed operators at known radiance, the baked user curve,
// the luminance pyramid's sizes and formats, and the adapted luminance following a new level.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/Support/ImageEffects/ImageEffectTexts.h"
#include "Scripts/Support/ImageEffects/ToneMapperEffect.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/ImageEffects/ImageEffectFixture.h"

using namespace ImageEffectTests;
using Request = Support::EffectTemporaries::Request;
using Support::ToneMapperEffect;

namespace
{
// Used in three ways: the format of the scene render textures, the index into the capability array
// in WithoutFormat, and the luminance format expected when the two-channel one is not available.
constexpr int32_t kHalfFloatPicture = 2;
constexpr int32_t kFloatTexture = 20;
constexpr float kRadiance[] = {0.25f, 1.0f, 3.0f}; // one per column band
// Columns per radiance value and also the height of every scene. Tests read column band * kBand +
// 1 and row 1, so a band must be at least two texels wide.
constexpr int32_t kBand = 4;

// Takes a render-texture format away from the device's capabilities while it lives.
class WithoutFormat
{
public:
    // The old flag is read in the initialiser list, before the body clears it. The format is used
    // directly as an array index, so it has to be a valid one.
    explicit WithoutFormat(int32_t format) : m_Format(format), m_Was(GetGraphicsCaps().renderTextureFormatSupported[format])
    {
        GetGraphicsCaps().renderTextureFormatSupported[format] = false;
    }
    // Puts back the earlier value rather than true, so a format the device did not have stays
    // unsupported after the guard ends.
    ~WithoutFormat() { GetGraphicsCaps().renderTextureFormatSupported[m_Format] = m_Was; }
    // With copies, the first one destroyed would give the format back while another guard was
    // still meant to hold it away.
    WithoutFormat(const WithoutFormat&) = delete;
    WithoutFormat& operator=(const WithoutFormat&) = delete;

private:
    int32_t m_Format;
    bool m_Was;
};

class ToneMapperTest : public ImageEffectTest
{
protected:
    ToneMapperEffect* MakeMapper()
    {
        ToneMapperEffect* mapper = AddEffect<ToneMapperEffect>();
        if (mapper != nullptr)
            mapper->toneShader = EffectShader("ToneMapper");
        return mapper;
    }
    // A half-float scene of grey bands at the radiance values (above 1 where the display cannot show it).
    Api::RenderTexture* Scene(const std::vector<float>& radiance)
    {
        // Three radiance values give a 12 x 4 scene, one value a 4 x 4 one. Destinations are made
        // to the same size, so a column means the same band in both.
        const int32_t width = kBand * static_cast<int32_t>(radiance.size());
        auto* texture = KeepScript(VortanNew<Api::Texture2D>(width, kBand, kFloatTexture, false, true));
        for (int32_t y = 0; y < kBand; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                // Integer division picks the band: columns 0 to 3 read entry 0, columns 4 to 7
                // entry 1.
                const float v = radiance[static_cast<size_t>(x / kBand)];
                texture->SetPixel(x, y, Api::Color(v, v, v, 1.0f));
            }
        texture->Apply(false, false);
        // Point filtering here and on the scene keeps neighbouring bands from mixing, so every
        // texel of a band holds its exact radiance.
        texture->set_filterMode(kPointFilter);
        auto* scene = KeepScript(VortanNew<Api::RenderTexture>(width, kBand, 0, kHalfFloatPicture));
        scene->set_filterMode(kPointFilter);
        Api::Graphics::Blit(texture, scene);
        return scene;
    }
    // Builds a curve from (time, value) pairs. An empty list gives a curve without keys, which the
    // user curve test needs as a case of its own.
    static Api::AnimationCurve* Curve(std::initializer_list<std::pair<float, float>> points)
    {
        auto* keys = System::ArrayOf<Api::Keyframe>::New(static_cast<int32_t>(points.size()));
        int32_t i = 0;
        for (const auto& [time, value] : points)
            (*keys)[i++].ctor(time, value);
        return Api::AnimationCurve::New(keys);
    }
    // Asks the device instead of fixing one format, so the pyramid test holds with and without
    // two-channel half-float support.
    static int32_t ExpectedLuminanceFormat()
    {
        return Api::SystemInfo::SupportsRenderTextureFormat(Api::RenderTextureFormat::RGHalf) ? 13 : 2;
    }
};
} // namespace

TEST_F(ToneMapperTest, TheFixedOperatorsMapKnownRadianceByTheirCurves)
{
    ToneMapperEffect* mapper = MakeMapper();
    ASSERT_NE(mapper, nullptr);
    // The defaults have to be checked before the loop below overwrites both fields.
    EXPECT_EQ(mapper->mapperType, 3);
    EXPECT_FLOAT_EQ(mapper->exposure, 1.5f);
    const std::vector<float> radiance(std::begin(kRadiance), std::end(kRadiance));
    Api::RenderTexture* scene = Scene(radiance);
    // The small offset is held at zero so that dark input cannot go negative. Type 4 passes half
    // its exposure: radiance 1 at 1.5 gives x = 0.75 - 0.004 = 0.746 and a result of about 0.80.
    auto filmic = [](float c, float e) {
        const float x = std::max(c * e - 0.004f, 0.0f);
        return x * (6.2f * x + 0.5f) / (x * (6.2f * x + 1.7f) + 0.06f);
    };
    struct Case
    {
        int32_t type;
        float exposure;
        std::function<float(float c, float e)> curve; // grey: luminance and channel are one
    };
    // At radiance 1, type 0 gives 1 - exp(-1.5), about 0.78, and type 2 gives 1.5 / 2.5 = 0.6.
    // Types 2 and 3 share a formula here, so a grey scene cannot tell the two operators apart.
    const Case cases[] = {
        {0, 1.5f, [](float c, float e) { return 1.0f - std::exp(-c * e); }},
        {2, 1.5f, [](float c, float e) { return c * e / (1.0f + c * e); }},
        {3, 0.8f, [](float c, float e) { return c * e / (1.0f + c * e); }},
        {4, 1.5f, [&](float c, float e) { return filmic(c, e * 0.5f); }},
        {0, 0.0f, [](float c, float) { return 1.0f - std::exp(-c * 0.001f); }}, // raised to 0.001
    };
    for (const Case& c : cases)
    {
        mapper->mapperType = c.type;
        mapper->exposure = c.exposure;
        Api::RenderTexture* destination = Picture(scene->get_width(), kBand);
        mapper->OnRenderImage(scene, destination);
        // The mapper writes the raised exposure back to its field. In the last case the picture is
        // almost black (about 0.003 at radiance 3), so the comparison with the field is the
        // sharper check.
        const float used = std::max(c.exposure, 0.001f);
        EXPECT_FLOAT_EQ(mapper->exposure, used);
        for (size_t band = 0; band < radiance.size(); ++band)
        {
            const float expected = std::min(c.curve(radiance[band], used), 1.0f);
            EXPECT_NEAR(ReadBack(destination, static_cast<int32_t>(band) * kBand + 1, 1).r, expected, kTolerance)
                << "type " << c.type << " radiance " << radiance[band];
        }
        // The request list is not cleared between cases, so it must stay empty over the whole
        // loop.
        EXPECT_TRUE(Requests().empty()) << "a fixed operator is one blit";
    }
}

TEST_F(ToneMapperTest, TheUserCurveIsBakedOverItsRangeAndLookedUp)
{
    ToneMapperEffect* mapper = MakeMapper();
    mapper->mapperType = 1;
    Api::AnimationCurve* curve = Curve({{0.0f, 0.0f}, {4.0f, 1.0f}});
    mapper->userCurve = curve;
    const std::vector<float> radiance = {0.5f, 2.0f, 3.5f};
    Api::RenderTexture* scene = Scene(radiance);
    Api::RenderTexture* destination = Picture(scene->get_width(), kBand);
    mapper->OnRenderImage(scene, destination);
    ASSERT_TRUE(Api::Object::IsAlive(mapper->curveTexture));
    EXPECT_EQ(mapper->curveTexture->get_width(), 256);
    for (int32_t texel : {0, 64, 128, 255})
    {
        // The 256 texels span the curve from time 0 to its last key at 4: texel 0 is time 0, texel
        // 255 is time 4, and texel 64 is about 1.004. Using Evaluate keeps the test independent of
        // how the curve interpolates between its keys.
        const float expected = curve->Evaluate(static_cast<float>(texel) / 255.0f * 4.0f);
        EXPECT_NEAR(mapper->curveTexture->GetPixel(texel, 0).r, expected, 1.0f / 255.0f) << texel;
    }
    for (size_t band = 0; band < radiance.size(); ++band)
        EXPECT_NEAR(ReadBack(destination, static_cast<int32_t>(band) * kBand + 1, 1).r, curve->Evaluate(radiance[band]), 4.0f / 255.0f)
            << radiance[band];
    // The returned factor is one over the curve's last time: 1 / 4 here, and 1 / 2 for the default
    // curve below.
    EXPECT_FLOAT_EQ(mapper->BakeCurve(), 0.25f);

    // No curve, or one without keys: the default (0, 0) .. (2, 1) takes its place and stays.
    for (Api::AnimationCurve* empty : {static_cast<Api::AnimationCurve*>(nullptr), Curve({})})
    {
        // Each pass sets the field anew, because the bake before it has stored a curve there.
        mapper->userCurve = empty;
        EXPECT_FLOAT_EQ(mapper->BakeCurve(), 0.5f);
        ASSERT_NE(mapper->userCurve, nullptr);
        EXPECT_EQ(mapper->userCurve->get_length(), 2);
        EXPECT_NEAR(mapper->curveTexture->GetPixel(255, 0).r, 1.0f, 1.0f / 255.0f);
    }
}

TEST_F(ToneMapperTest, TheLuminancePyramidHalvesTheSquareDownToOneTexel)
{
    ToneMapperEffect* mapper = MakeMapper();
    Api::RenderTexture* scene = Scene({0.5f, 0.5f});
    const int32_t format = ExpectedLuminanceFormat();
    struct Case
    {
        int32_t type, size, square;
        std::vector<int32_t> levels;
    };
    // Below 2 there is no level: it runs as 2 with its one 1 x 1 level.
    const Case cases[] = {
        {6, 256, 256, {128, 64, 32, 16, 8, 4, 2, 1}},
        {5, 300, 300, {150, 75, 37, 18, 9, 4, 2, 1}},
        {6, 2, 2, {1}},
        {6, 1, 2, {1}},
        {5, 0, 2, {1}},
    };
    for (const Case& c : cases)
    {
        mapper->mapperType = c.type;
        mapper->luminanceTextureSize = c.size;
        // Requests add up over calls, so without this the second case would also see the first
        // one's pyramid.
        Requests().clear();
        mapper->OnRenderImage(scene, Picture(scene->get_width(), kBand));
        // The square comes first, then each level at half the side, rounded down: 75 gives 37, and
        // 9 gives 4. Comparing whole lists checks the order and the count as well as the sizes.
        // The adapted luminance is not among them, since the mapper keeps it between frames.
        std::vector<Request> expected = {{c.square, c.square, 0, format}};
        for (int32_t side : c.levels)
            expected.push_back({side, side, 0, format});
        EXPECT_EQ(Requests(), expected) << "size " << c.size;
        EXPECT_EQ(LentTemporaries(), 0u);
    }
    EXPECT_EQ(mapper->luminanceFormat, format);
    ASSERT_TRUE(Api::Object::IsAlive(mapper->adaptedLuminance));
    EXPECT_EQ(mapper->adaptedLuminance->get_width(), 1);
    EXPECT_EQ(mapper->adaptedLuminance->get_height(), 1);
    EXPECT_EQ(mapper->adaptedLuminance->get_format(), format);
}

TEST_F(ToneMapperTest, TheAdaptedLuminanceStartsAtTheSceneAndApproachesANewLevelByTheRate)
{
    ToneMapperEffect* mapper = MakeMapper();
    mapper->mapperType = 6;
    mapper->luminanceTextureSize = 16;
    mapper->adaptRate = 15.0f;
    const float key = mapper->midGreyLevel;
    const float white2 = mapper->whiteLevel * mapper->whiteLevel;
    // When the scene equals the adapted level, luminance / adapted is 1 and the result depends on
    // the key and white level alone.
    auto mapped = [&](float luminance, float adapted) {
        const float scaled = luminance * key / adapted;
        return scaled * (1.0f + scaled / white2) / (1.0f + scaled);
    };
    // About 0.393 of the remaining gap closes per rendered frame, so from 0.2 towards 0.8 the
    // level goes to about 0.436, 0.579 and 0.666.
    const float share = 1.0f - std::exp(-15.0f / 30.0f);
    const float first = 0.2f;
    const float next = 0.8f;
    Api::RenderTexture* dark = Scene({first, first});
    Api::RenderTexture* bright = Scene({next, next});

    Api::RenderTexture* destination = Picture(dark->get_width(), kBand);
    mapper->OnRenderImage(dark, destination);
    EXPECT_NEAR(ReadBack(destination, 1, 1).r, mapped(first, first), kTolerance) << "the first frame takes the scene's level";
    float adapted = first;
    for (int frame = 1; frame <= 3; ++frame)
    {
        mapper->OnRenderImage(bright, destination);
        // The model steps before the comparison because the mapper adapts first and maps the same
        // frame with the new level.
        adapted += (next - adapted) * share;
        EXPECT_NEAR(ReadBack(destination, 1, 1).r, mapped(next, adapted), 4.0f / 255.0f) << "frame " << frame;
        EXPECT_EQ(LentTemporaries(), 0u);
    }

    mapper->OnDisable();
    EXPECT_EQ(mapper->adaptedLuminance, nullptr);
    EXPECT_EQ(mapper->toneMaterial, nullptr);
    EXPECT_EQ(mapper->curveTexture, nullptr);
}

// The white operator divides by the white level squared: 0 and below are held at the lowest setting
// and stored back. With the lowest key as well the mapped scene is about 1 in a half-float picture, not
// infinite; the exposure curve at its lowest exposure shows which (1 - exp(-0.001 v): about 0 for 1,
// 1 for an infinite texel).
TEST_F(ToneMapperTest, AWhiteLevelOfZeroIsHeldAboveZeroAndThePictureStaysFinite)
{
    ToneMapperEffect* mapper = MakeMapper();
    Api::RenderTexture* scene = Scene({0.2f, 0.2f});
    for (const float white : {0.0f, -2.0f})
    {
        // The second half of the loop leaves the mapper on type 0, so all the settings are made
        // again for each white level.
        mapper->mapperType = 6;
        mapper->luminanceTextureSize = 16;
        mapper->midGreyLevel = 0.0f;
        mapper->whiteLevel = white;
        // A half-float target can hold infinity, so a bad division would survive into the second
        // pass and show there.
        auto* mapped = KeepScript(VortanNew<Api::RenderTexture>(scene->get_width(), kBand, 0, kHalfFloatPicture));
        mapper->OnRenderImage(scene, mapped);
        EXPECT_FLOAT_EQ(mapper->whiteLevel, 0.001f) << white;
        mapper->mapperType = 0;
        mapper->exposure = 0.0f;
        Api::RenderTexture* shown = Picture(scene->get_width(), kBand);
        mapper->OnRenderImage(mapped, shown);
        // Key and white level are both 0.001 by now, and the scene equals its adapted level: 0.001
        // * 1001 / 1.001 is 1, which the second pass shows as about 0.001.
        const float finite = 0.001f * (1.0f + 0.001f / (0.001f * 0.001f)) / 1.001f;
        EXPECT_NEAR(ReadBack(shown, 1, 1).r, 1.0f - std::exp(-finite * 0.001f), kTolerance) << white;
    }
}

TEST_F(ToneMapperTest, AnAdaptiveTypeWithoutAnOperatorLogsAndCopiesEveryFrame)
{
    ToneMapperEffect* mapper = MakeMapper();
    mapper->mapperType = 9;
    mapper->luminanceTextureSize = 8;
    // Two different bands, so a real copy can be told from a picture filled with one level.
    Api::RenderTexture* scene = Scene({0.3f, 0.6f});
    Api::RenderTexture* destination = Picture(scene->get_width(), kBand);
    LogCapture log;
    mapper->OnRenderImage(scene, destination);
    mapper->OnRenderImage(scene, destination);
    EXPECT_EQ(log.CountContaining(Support::EffectTexts::kInvalidAdaptiveType), 2u);
    EXPECT_NEAR(ReadBack(destination, 1, 1).r, 0.3f, kTolerance);
    EXPECT_NEAR(ReadBack(destination, 5, 1).r, 0.6f, kTolerance);
    // An unknown type still builds the pyramid (8, 4, 2, 1) in each frame before the picture is
    // copied, and all of it has to be given back.
    EXPECT_EQ(Requests().size(), 8u) << "the square and three levels, twice";
    EXPECT_EQ(LentTemporaries(), 0u);
}

TEST_F(ToneMapperTest, AMissingShaderDisablesTheMapperAndThePicturePasses)
{
    // MakeMapper is not used here because it would assign the shader.
    ToneMapperEffect* mapper = AddEffect<ToneMapperEffect>();
    ASSERT_NE(mapper, nullptr);
    Api::RenderTexture* scene = Scene({0.3f});
    Api::RenderTexture* destination = Picture(kBand, kBand);
    LogCapture log;
    mapper->OnRenderImage(scene, destination);
    EXPECT_EQ(log.CountContaining(Support::EffectTexts::kMissingShader), 1u);
    EXPECT_FALSE(IsEnabled(mapper));
    EXPECT_NEAR(ReadBack(destination, 1, 1).r, 0.3f, kTolerance);
}

TEST_F(ToneMapperTest, ADeviceWithoutHalfFloatTexturesDisablesTheMapperAndOneWithoutTwoChannelsFallsBack)
{
    // Made before any format is taken away, because the scene itself is a half-float render
    // texture.
    Api::RenderTexture* scene = Scene({0.3f});
    {
        ToneMapperEffect* mapper = MakeMapper();
        // The block ends this guard's life, so half-float support is back for the second mapper
        // below.
        const WithoutFormat noHalfFloat(kHalfFloatPicture);
        Api::RenderTexture* destination = Picture(kBand, kBand);
        LogCapture log;
        mapper->OnRenderImage(scene, destination);
        EXPECT_FALSE(IsEnabled(mapper));
        EXPECT_FALSE(mapper->supported);
        EXPECT_EQ(log.CountContaining(Support::EffectTexts::kDisabledWarningClosing), 1u);
        EXPECT_NEAR(ReadBack(destination, 1, 1).r, 0.3f, kTolerance) << "the picture passes unchanged";
    }
    // A fresh mapper is needed, as the first one is now disabled and marked unsupported.
    ToneMapperEffect* mapper = MakeMapper();
    mapper->mapperType = 5;
    mapper->luminanceTextureSize = 4;
    // 13 is the format ExpectedLuminanceFormat prefers. Without it the mapper stays in use and
    // builds the square and both its levels in the half-float format.
    const WithoutFormat noTwoChannels(13);
    Requests().clear();
    mapper->OnRenderImage(scene, Picture(kBand, kBand));
    EXPECT_EQ(mapper->luminanceFormat, kHalfFloatPicture);
    EXPECT_EQ(Requests(), (std::vector<Request>{{4, 4, 0, 2}, {2, 2, 0, 2}, {1, 1, 0, 2}}));
    EXPECT_EQ(mapper->adaptedLuminance->get_format(), kHalfFloatPicture);
}
