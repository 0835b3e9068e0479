// The filmic grain and the old-film noise: the grid's quads and its random windows against a seeded
// generator, the grain blend at each quad's window computed here, the soft path's texture, the
// missing noise warning, and the scratch timer, clamps, random order and materials.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Materials/Material.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ImageEffects/ImageEffectTexts.h"
#include "Scripts/Support/ImageEffects/NoiseEffects.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/ImageEffects/ImageEffectFixture.h"

using namespace ImageEffectTests;
using Request = Support::EffectTemporaries::Request;
using Support::FilmGrainEffect;
using Support::GrainScratchEffect;
namespace Names = Support::EffectProperties;

namespace
{
// The random tests put this seed into the global generator, copy its state, run the effect, and
// then replay the copy to learn which numbers the effect drew. Any value works, as long as seeding
// comes before copying and copying before rendering.
constexpr unsigned kSeed = 20261228u;
constexpr int32_t kBuffer = 7;
// Grain is twice the distance of the noise from this value, so a texel at this level adds nothing.
// It is a whole 8-bit step, so rounding to 8 bits leaves it unchanged.
constexpr float kNeutral = 128.0f / 255.0f;
// Even, so the checker stays regular when a window wraps past the edge of the noise.
constexpr int kNoiseSide = 4;

// The grid's quad origins as the effect walks them in single precision, x outer.
struct GridQuad
{
    float x, y;
};
// Takes one column per 64 pixels of width and scales the row step by the aspect ratio to keep the
// quads square in pixels. For 128 x 64 the steps are 0.5 and 1, giving origins (0, 0) and (0.5,
// 0).
std::vector<GridQuad> GridOf(int32_t width, int32_t height)
{
    const float columns = static_cast<float>(width) / 64.0f;
    const float sx = 1.0f / columns;
    const float sy = sx * (static_cast<float>(width) / static_cast<float>(height));
    std::vector<GridQuad> quads;
    // The origins come from repeated float addition, not from index times step. The rounding
    // gathered on the way decides whether a last row still starts below 1, so rewriting the loop
    // could change the number of quads.
    for (float x = 0.0f; x < 1.0f; x += sx)
        for (float y = 0.0f; y < 1.0f; y += sy)
            quads.push_back({x, y});
    return quads;
}

// How many draws of the generator lie between two states (at most `limit`).
int DrawsBetween(RandomState from, const RandomState& to, int limit)
{
    // The bound is inclusive, so a distance of exactly `limit` draws is still found.
    for (int n = 0; n <= limit; ++n)
    {
        if (from.x == to.x && from.y == to.y && from.z == to.z && from.w == to.w)
            return n;
        from.GetFloat();
    }
    return -1;
}

// The helpers only attach an effect and fill in its shaders and maps. They do not call Start, so a
// test that depends on the start checks calls it itself.
class NoiseEffectTest : public ImageEffectTest
{
protected:
    // Returns null if the effect could not be added, which the tests assert against before going
    // on. The noise may be null; that is how the missing texture case is set up.
    FilmGrainEffect* MakeGrain(Api::Texture2D* noise)
    {
        FilmGrainEffect* grain = AddEffect<FilmGrainEffect>();
        if (grain == nullptr)
            return nullptr;
        grain->grainShader = EffectShader("FilmGrain");
        grain->computeGrainShader = EffectShader("FilmGrainFrames");
        grain->noiseMap = noise;
        return grain;
    }
    GrainScratchEffect* MakeScratch(Api::Texture2D* grainMap, Api::Texture2D* scratchMap)
    {
        GrainScratchEffect* scratch = AddEffect<GrainScratchEffect>();
        if (scratch == nullptr)
            return nullptr;
        scratch->basicNoiseShader = EffectShader("GrainScratchBasic");
        scratch->colorNoiseShader = EffectShader("GrainScratchColor");
        scratch->grainMap = grainMap;
        scratch->scratchMap = scratchMap;
        return scratch;
    }
    // With equal channels the brightness is simply `level`, so the expected grain can be computed
    // without the channel weights.
    Api::RenderTexture* Grey(int32_t width, int32_t height, float level)
    {
        return PictureOf(Pattern(width, height, [level](int32_t, int32_t) { return Api::Color(level, level, level, 1.0f); }));
    }
    // Two noise values in a checker: dark and bright texels alternate.
    Api::Texture2D* CheckedNoise()
    {
        // Stepping one texel along either axis swaps dark and bright, so a window that is off by
        // one texel in x or y gives a visibly different picture.
        return Pattern(kNoiseSide, kNoiseSide, [](int32_t x, int32_t y) {
            const float v = (x + y) % 2 == 0 ? 0.2f : 0.8f;
            return Api::Color(v, v, v, 1.0f);
        });
    }
};
} // namespace

TEST_F(NoiseEffectTest, TheGridHasTheSinglePrecisionRowsAndDrawsTwoRandomNumbersPerQuad)
{
    FilmGrainEffect* grain = MakeGrain(CheckedNoise());
    ASSERT_NE(grain, nullptr);
    // The grid is drawn directly below, without going through OnRenderImage, so the resources are
    // ensured by hand before grainMaterial is passed on.
    ASSERT_TRUE(grain->EnsureResources());
    struct Case
    {
        int32_t width, height;
        size_t quads;
    };
    // 1024 x 768: 16 columns of 13 rows, the thirteenth starting just below 1.
    const Case cases[] = {{1024, 768, 16 * 13}, {128, 64, 2}, {64, 128, 2}, {100, 100, 2 * 2}};
    for (const Case& c : cases)
    {
        // The helper's own count is checked first, since the draw count below is compared with the
        // same number. For 100 x 100 the step is 0.64 both ways, so the origins are 0 and 0.64 and
        // there are 2 x 2 quads.
        EXPECT_EQ(GridOf(c.width, c.height).size(), c.quads) << c.width << "x" << c.height;
        Api::RenderTexture* source = Grey(c.width, c.height, 0.5f);
        RandomState::Seed(GetGlobalRandomState(), kSeed);
        const RandomState before = GetGlobalRandomState();
        FilmGrainEffect::DrawNoiseGrid(source, Picture(c.width, c.height), grain->grainMaterial, grain->noiseMap, 0);
        // The limit of 1000 leaves room for the largest case, 2 x 208 = 416 draws. Running past it
        // returns -1, which matches no case.
        EXPECT_EQ(DrawsBetween(before, GetGlobalRandomState(), 1000), static_cast<int>(2 * c.quads)) << c.width << "x" << c.height;
    }
}

// Each quad shows the noise from its texel-aligned window, about one noise texel per picture pixel
// at the tiling of 64; the grain is 2 (v - 128/255) weighted by the picture's brightness.
TEST_F(NoiseEffectTest, ACheckedNoiseChangesThePictureByTheGrainAtEachQuadsWindow)
{
    FilmGrainEffect* grain = MakeGrain(CheckedNoise());
    ASSERT_NE(grain, nullptr);
    // Point filtering makes a pixel show a single texel, so the expected value is one of the two
    // checker levels and not a blend.
    grain->noiseFilterMode = kPointFilter;
    grain->overallIntensity = 0.6f;
    grain->shadowGrain = 0.2f;
    grain->highlightGrain = 1.4f;
    grain->intensityScale = 0.5f;
    grain->midGreyPoint = 0.4f;
    // A different factor for each channel makes swapped channels show up in the result.
    grain->channelIntensities = Api::Vector3(1.0f, 0.5f, 0.25f);
    constexpr int32_t kWidth = 128, kHeight = 64;
    // One level below the mid grey point of 0.4, one on it and one above, so the shadow, middle
    // and highlight weights all come into play.
    for (const float level : {0.2f, 0.4f, 0.7f})
    {
        Api::RenderTexture* source = Grey(kWidth, kHeight, level);
        Api::RenderTexture* destination = Picture(kWidth, kHeight);
        RandomState::Seed(GetGlobalRandomState(), kSeed);
        // Copied before the render, so the loop below draws the same numbers the effect used. The
        // quads must be visited in the grid's order, u before v, or the replay falls out of step.
        RandomState expected = GetGlobalRandomState();
        grain->OnRenderImage(source, destination);

        const std::vector<GridQuad> quads = GridOf(kWidth, kHeight);
        ASSERT_EQ(quads.size(), 2u);
        const float brightness = level; // grey: the weights sum to 1
        const float dark = std::clamp(brightness * (-1.0f / 0.4f) + 1.0f, 0.0f, 1.0f);
        const float bright = std::clamp((brightness - 0.4f) / 0.6f, 0.0f, 1.0f);
        // The three weights sum to 1. At level 0.2, dark is 0.5 and bright 0, giving (0.6 x 0.5 +
        // 0.2 x 0.5) x 0.5 = 0.2. At 0.4 only the middle term remains, giving 0.3. At 0.7, bright
        // is 0.5 and the strength is 0.5.
        const float strength = (0.6f * (1.0f - dark - bright) + 0.2f * dark + 1.4f * bright) * 0.5f;
        for (size_t q = 0; q < quads.size(); ++q)
        {
            // The draw is snapped down to a texel edge: 0.6 x 4 = 2.4 becomes 2, so the window
            // starts at 0.5.
            const float u = std::floor(expected.GetFloat() * kNoiseSide) / kNoiseSide;
            const float v = std::floor(expected.GetFloat() * kNoiseSide) / kNoiseSide;
            // The quads start at pixels 0 and 64. Both begin at the top of the y range and span
            // the full height, so py needs no offset.
            const int startX = static_cast<int>(quads[q].x * kWidth);
            for (const auto& [px, py] : {std::pair{1, 2}, std::pair{6, 33}, std::pair{40, 61}})
            {
                // The window's one texel runs across the quad besides the 64 tiled ones.
                auto texel = [](float origin, int p) {
                    // 65 texels across 64 pixels put the index one ahead from pixel 32 on: pixel 6
                    // gives 6.6, so texel 6, while pixel 33 gives 34.02, so texel 34. The sampled
                    // pixels lie on both sides of that point.
                    return (static_cast<int>(origin * kNoiseSide) + static_cast<int>(std::floor((p + 0.5f) * 65.0f / 64.0f))) % kNoiseSide;
                };
                const int tx = texel(u, px);
                const int ty = texel(v, py);
                const float noise = (tx + ty) % 2 == 0 ? 0.2f : 0.8f;
                const float g = (std::round(noise * 255.0f) / 255.0f - kNeutral) * 2.0f * strength;
                const Api::Color out = ReadBack(destination, startX + px, py);
                // No clamp is needed, because the sums stay inside 0 to 1. The highest is 0.7 +
                // (0.8 - 128/255) x 2 x 0.5, about 0.998; raising the level or the intensities
                // would make the picture clip.
                const Api::Color want(level + g, level + g * 0.5f, level + g * 0.25f, 1.0f);
                EXPECT_TRUE(Near(out, want)) << level << " quad " << q << " at " << px << "," << py << ": " << Describe(out)
                                             << " vs " << Describe(want);
            }
        }
    }
    EXPECT_EQ(LentTemporaries(), 0u);
}

TEST_F(NoiseEffectTest, ANeutralNoiseLeavesThePictureUnchangedDirectAndSoft)
{
    FilmGrainEffect* grain = MakeGrain(Pattern(kNoiseSide, kNoiseSide, [](int32_t, int32_t) { return Api::Color(kNeutral, kNeutral, kNeutral, 1.0f); }));
    ASSERT_NE(grain, nullptr);
    // A large scale magnifies any leftover, so even a small deviation from neutral would show.
    grain->intensityScale = 4.0f;
    Api::RenderTexture* source = PictureOf(Pattern(64, 64, [](int32_t x, int32_t y) {
        return Api::Color(static_cast<float>(x) / 63.0f, static_cast<float>(y) / 63.0f, 0.5f, 1.0f);
    }));
    // 0 blends the noise directly and 0.5 goes through the smaller soft texture, so neutral noise
    // has to survive both routes.
    for (const float softness : {0.0f, 0.5f})
    {
        grain->softness = softness;
        Api::RenderTexture* destination = Picture(64, 64);
        grain->OnRenderImage(source, destination);
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{17, 40}, std::pair{63, 63}})
            EXPECT_TRUE(Near(ReadBack(destination, x, y), ReadBack(source, x, y))) << softness << " at " << x << "," << y;
    }
}

TEST_F(NoiseEffectTest, SoftnessIsClampedAndStoredAndTheSoftTextureShrinks)
{
    FilmGrainEffect* grain = MakeGrain(CheckedNoise());
    ASSERT_NE(grain, nullptr);
    Api::RenderTexture* source = Grey(1000, 500, 0.5f);
    struct Case
    {
        float softness, stored;
        std::vector<Request> requests;
    };
    // Zero softness requests no texture, and a negative value is clamped to zero. Otherwise each
    // side is scaled by 1 - softness and truncated: 0.5 turns 1000 x 500 into 500 x 250, and at
    // 0.99 the height falls just under 5 and becomes 4.
    const Case cases[] = {
        {0.0f, 0.0f, {}},
        {-2.0f, 0.0f, {}},
        {0.5f, 0.5f, {{500, 250, 0, kBuffer}}},
        {1.5f, 0.99f, {{9, 4, 0, kBuffer}}}, // 1000 x (1 - 0.99f) stays just below 10
    };
    for (const Case& c : cases)
    {
        grain->softness = c.softness;
        // Emptied for each case, so the comparison sees the requests of this frame alone.
        Requests().clear();
        grain->OnRenderImage(source, Picture(1000, 500));
        EXPECT_FLOAT_EQ(grain->softness, c.stored) << c.softness;
        EXPECT_EQ(Requests(), c.requests) << c.softness;
        EXPECT_EQ(LentTemporaries(), 0u);
    }
}

TEST_F(NoiseEffectTest, AMissingNoiseTextureCopiesAndWarnsEveryFrame)
{
    FilmGrainEffect* grain = MakeGrain(nullptr);
    ASSERT_NE(grain, nullptr);
    Api::RenderTexture* source = Grey(64, 64, 0.3f);
    LogCapture log;
    // Two frames tell a warning repeated on every frame from one given only once.
    for (int frame = 0; frame < 2; ++frame)
    {
        Api::RenderTexture* destination = Picture(64, 64);
        grain->OnRenderImage(source, destination);
        EXPECT_TRUE(Near(ReadBack(destination, 10, 10), Api::Color(0.3f, 0.3f, 0.3f, 1.0f)));
    }
    EXPECT_EQ(log.CountContaining(Support::EffectTexts::kMissingNoiseTexture), 2u);
    // Missing noise does not switch the effect off, unlike the missing shader in the scratch
    // effect's start checks.
    EXPECT_TRUE(IsEnabled(grain));
}

TEST_F(NoiseEffectTest, ComputeGrainWithoutComputeSupportRunsTheStandardPath)
{
    FilmGrainEffect* grain = MakeGrain(CheckedNoise());
    ASSERT_NE(grain, nullptr);
    grain->computeGrain = true;
    grain->OnRenderImage(Grey(64, 64, 0.5f), Picture(64, 64));
    // The expectation follows SupportsCompute, so the check holds on machines with and without
    // compute: the compute material is alive exactly when it is supported.
    EXPECT_EQ(Api::Object::IsAlive(grain->computeGrainMaterial), grain->SupportsCompute()) << "never made without compute";
    EXPECT_TRUE(Api::Object::IsAlive(grain->grainMaterial));
}

TEST_F(NoiseEffectTest, TheScratchEffectsStartChecks)
{
    LogCapture log;
    // Added without MakeScratch, so the colour shader stays unset and Start has something to
    // complain about.
    GrainScratchEffect* missing = AddEffect<GrainScratchEffect>();
    ASSERT_NE(missing, nullptr);
    missing->basicNoiseShader = EffectShader("GrainScratchBasic");
    missing->Start();
    EXPECT_FALSE(IsEnabled(missing));
    EXPECT_EQ(log.CountContaining(Support::EffectTexts::kNoiseShadersNotSet), 1u);

    GrainScratchEffect* scratch = MakeScratch(Flat(Api::Color(0.5f, 0.5f, 0.5f, 1.0f)), Flat(Api::Color(0.5f, 0.5f, 0.5f, 1.0f)));
    ASSERT_NE(scratch, nullptr);
    scratch->Start();
    EXPECT_TRUE(IsEnabled(scratch));
    EXPECT_FALSE(scratch->colorFallback);

    // An unsupported colour shader falls back to the basic one; an unsupported basic one disables.
    scratch->colorNoiseShader = UnsupportedEffectShader("GrainScratchColor");
    // Start is run again on the same effect, so colorFallback has to be worked out anew from the
    // shaders now set.
    scratch->Start();
    EXPECT_TRUE(IsEnabled(scratch));
    EXPECT_TRUE(scratch->colorFallback);
    scratch->basicNoiseShader = UnsupportedEffectShader("GrainScratchBasic");
    // Drops the warning logged by the first effect above; without this the zero count below would
    // fail. An unset shader warns, an unsupported one disables the effect without that message.
    log.Clear();
    scratch->Start();
    EXPECT_FALSE(IsEnabled(scratch));
    EXPECT_EQ(log.CountContaining(Support::EffectTexts::kNoiseShadersNotSet), 0u) << "silently";
}

TEST_F(NoiseEffectTest, TheScratchSettingsAreClampedAndStoredBackEveryFrame)
{
    GrainScratchEffect* scratch = MakeScratch(Flat(Api::Color(0.5f, 0.5f, 0.5f, 1.0f)), Flat(Api::Color(0.5f, 0.5f, 0.5f, 1.0f)));
    ASSERT_NE(scratch, nullptr);
    struct Case
    {
        float in, stored;
        // A pointer to member lets one loop write and read back a different setting for each row.
        float GrainScratchEffect::*field;
    };
    const Case cases[] = {
        {-1.0f, 0.0f, &GrainScratchEffect::grainMin},    {9.0f, 5.0f, &GrainScratchEffect::grainMax},
        {0.0f, 0.1f, &GrainScratchEffect::grainScale},   {80.0f, 50.0f, &GrainScratchEffect::grainScale},
        {-3.0f, 0.0f, &GrainScratchEffect::scratchMin},  {6.0f, 5.0f, &GrainScratchEffect::scratchMax},
        {0.0f, 1.0f, &GrainScratchEffect::scratchRate},  {31.0f, 30.0f, &GrainScratchEffect::scratchRate},
        {2.0f, 1.0f, &GrainScratchEffect::scratchShake}, {-0.5f, 0.0f, &GrainScratchEffect::scratchShake},
    };
    Api::RenderTexture* source = Grey(32, 32, 0.5f);
    for (const Case& c : cases)
    {
        // The same effect serves all rows, so a setting keeps its clamped value while later rows
        // run.
        scratch->*c.field = c.in;
        scratch->OnRenderImage(source, Picture(32, 32));
        EXPECT_FLOAT_EQ(scratch->*c.field, c.stored) << c.in;
    }
}

// The random values in order: the hold time and the scratch position when the timer ran out, the
// grain offset, the two jitters, then the grain and scratch intensities (bounds as given).
TEST_F(NoiseEffectTest, TheScratchFrameDrawsItsRandomValuesInOrder)
{
    // The two maps differ in width and height, so the divisors 8, 4, 16 and 2 below show which map
    // and which side a scale came from.
    Api::Texture2D* grainMap = Pattern(8, 4, [](int32_t, int32_t) { return Api::Color(0.5f, 0.5f, 0.5f, 1.0f); });
    Api::Texture2D* scratchMap = Pattern(16, 2, [](int32_t, int32_t) { return Api::Color(0.5f, 0.5f, 0.5f, 1.0f); });
    GrainScratchEffect* scratch = MakeScratch(grainMap, scratchMap);
    ASSERT_NE(scratch, nullptr);
    scratch->scratchRate = 0.0f; // becomes 1 before the division
    scratch->grainMin = 0.4f;
    scratch->grainMax = 0.2f;
    scratch->scratchShake = 0.5f;
    Api::RenderTexture* source = Grey(32, 32, 0.5f);
    const auto width = static_cast<float>(Api::Screen::get_width());
    const auto height = static_cast<float>(Api::Screen::get_height());
    const float delta = Api::Time::get_deltaTime();

    RandomState::Seed(GetGlobalRandomState(), kSeed);
    // The replay starts from the state just before the frame. Each GetFloat below must stay in the
    // order the effect draws, since one swapped or missing draw shifts all later values.
    RandomState r = GetGlobalRandomState();
    scratch->OnRenderImage(source, Picture(32, 32));
    // The draw is doubled and divided by the rate: 0.6 would hold for 1.2 seconds at rate 1. The
    // frame that picks a new time also takes its own delta off it, hence the subtraction in the
    // check.
    const float hold = r.GetFloat() * 2.0f / 1.0f;
    const float x = r.GetFloat();
    const float y = r.GetFloat();
    EXPECT_FLOAT_EQ(scratch->scratchTimeLeft, hold - delta);
    EXPECT_FLOAT_EQ(scratch->scratchX, x);
    EXPECT_FLOAT_EQ(scratch->scratchY, y);
    Api::Material* material = scratch->GetMaterial();
    // Declarators in one statement are evaluated from left to right, so g1 is the first draw. As
    // arguments of one call the order would not be guaranteed.
    const float g1 = r.GetFloat(), g2 = r.GetFloat();
    const ColorRGBAf grainVector = VectorOf(material, Names::kGrainOffsetScale);
    EXPECT_FLOAT_EQ(grainVector.r, g1);
    EXPECT_FLOAT_EQ(grainVector.g, g2);
    EXPECT_FLOAT_EQ(grainVector.b, width / 8.0f * 0.5f);
    EXPECT_FLOAT_EQ(grainVector.a, height / 4.0f * 0.5f);
    const float s1 = r.GetFloat(), s2 = r.GetFloat();
    const ColorRGBAf scratchVector = VectorOf(material, Names::kScratchOffsetScale);
    // The jitter is added to the held position only in the material's vector; scratchX and
    // scratchY keep the plain values, as checked above.
    EXPECT_FLOAT_EQ(scratchVector.r, x + s1 * 0.5f);
    EXPECT_FLOAT_EQ(scratchVector.g, y + s2 * 0.5f);
    EXPECT_FLOAT_EQ(scratchVector.b, width / 16.0f);
    EXPECT_FLOAT_EQ(scratchVector.a, height / 2.0f);
    const float u1 = r.GetFloat(), u2 = r.GetFloat();
    const ColorRGBAf intensity = VectorOf(material, Names::kIntensity);
    // A plain blend that does not need grainMin to be the smaller bound. Here the minimum is 0.4
    // and the maximum 0.2, and they are used unswapped: a draw of 0.25 gives 0.1 + 0.15 = 0.25.
    EXPECT_FLOAT_EQ(intensity.r, u1 * 0.4f + (1.0f - u1) * 0.2f);
    EXPECT_FLOAT_EQ(intensity.g, u2 * scratch->scratchMin + (1.0f - u2) * scratch->scratchMax);
    // After the nine replayed draws both states must be equal, so an extra draw in the effect
    // fails here even if the values above match.
    EXPECT_EQ(DrawsBetween(r, GetGlobalRandomState(), 10), 0) << "nothing else drawn";

    // While the timer runs the position holds; only the jitter moves.
    if (scratch->scratchTimeLeft > 0.0f)
    {
        // The generator has moved on, so a position drawn again would differ. The guard is needed
        // because a small first draw can give a hold time shorter than the frame's delta.
        scratch->OnRenderImage(source, Picture(32, 32));
        EXPECT_FLOAT_EQ(scratch->scratchX, x);
        EXPECT_FLOAT_EQ(scratch->scratchY, y);
    }
}

TEST_F(NoiseEffectTest, TheScratchOverlayAddsTheGrainAndScratchesAndTheMaterialsFollowTheModes)
{
    GrainScratchEffect* scratch = MakeScratch(Flat(Api::Color(1.0f, 1.0f, 1.0f, 1.0f)), Flat(Api::Color(kNeutral, kNeutral, kNeutral, 1.0f)));
    ASSERT_NE(scratch, nullptr);
    // With equal bounds the random blend is 0.1 for any draw, and the flat maps look the same at
    // any offset, so this test needs no seed.
    scratch->grainMin = scratch->grainMax = 0.1f;
    Api::RenderTexture* source = Grey(32, 32, 0.25f);
    Api::RenderTexture* destination = Picture(32, 32);
    scratch->OnRenderImage(source, destination);
    // White grain adds (1 - 128/255) x 2 x 0.1, about 0.0996, which lifts 0.25 to about 0.35. The
    // neutral scratch map adds nothing.
    const float added = (1.0f - kNeutral) * 2.0f * 0.1f;
    EXPECT_TRUE(Near(ReadBack(destination, 5, 9), Api::Color(0.25f + added, 0.25f + added, 0.25f + added, 1.0f)))
        << Describe(ReadBack(destination, 5, 9));

    // Both pointers are taken before the mode changes. The checks below then show that GetMaterial
    // switches between existing materials, and that disabling the effect destroys the two.
    Api::Material* basic = scratch->basicNoiseMaterial;
    Api::Material* colour = scratch->colorNoiseMaterial;
    EXPECT_EQ(static_cast<int32_t>(basic->get_hideFlags()), 61);
    EXPECT_EQ(scratch->GetMaterial(), basic) << "monochrome";
    scratch->monochrome = false;
    EXPECT_EQ(scratch->GetMaterial(), colour);
    scratch->set_enabled(false);
    EXPECT_FALSE(Api::Object::IsAlive(basic));
    EXPECT_FALSE(Api::Object::IsAlive(colour));

    GrainScratchEffect* fallback = MakeScratch(Flat(Api::Color(0.5f, 0.5f, 0.5f, 1.0f)),
                                               Flat(Api::Color(0.5f, 0.5f, 0.5f, 1.0f)));
    ASSERT_NE(fallback, nullptr);
    // Set by hand instead of through Start. The fallback takes precedence over the colour mode, so
    // GetMaterial returns the basic material although monochrome is off.
    fallback->colorFallback = true;
    fallback->monochrome = false;
    EXPECT_EQ(fallback->GetMaterial(), fallback->basicNoiseMaterial);
    EXPECT_EQ(fallback->colorNoiseMaterial, nullptr) << "never made on the fallback";
}
