// The three glows: their work textures and formats, the blur clamps, the discard and restore
// announcements, and a glow around a bright block against the same passes computed here.
#include <gtest/gtest.h>

#include <vector>

#include "Scripts/Support/ImageEffects/BloomEffects.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ImageEffects/ImageEffectTexts.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/ImageEffects/CpuPicture.h"
#include "Tests/Scripts/Support/ImageEffects/ImageEffectFixture.h"

using namespace ImageEffectTests;
using Request = Support::EffectTemporaries::Request;
using Announcement = Support::EffectTemporaries::Announcement;
using Support::BloomEffect;
using Support::BloomFlaresEffect;
using Support::FastBloomEffect;

namespace
{
// The side is chosen so that halves and quarters come out whole: 128 gives work textures of 64 and
// 32. The block then fills quarter texels 14 to 17 exactly (56 / 4 = 14, 72 / 4 = 18), so no
// quarter texel is partly bright and the CPU model needs no coverage weights.
constexpr int32_t kSide = 128;
constexpr int32_t kBlockStart = 56; // a 16-texel block in the centre, on the quarter grid
constexpr int32_t kBlockEnd = 72;
// Format numbers compared with the recorded requests: 7 is expected when the effect's useHdr ends
// up false, 2 when it ends up true.
constexpr int32_t kLdr = 7;
constexpr int32_t kHdr = 2;

const Api::Color kBlack(0.0f, 0.0f, 0.0f, 1.0f);
const Api::Color kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// Half-open on both axes: 56 is inside and 72 is not, which makes 16 by 16 texels. The
// quarter-size model uses the same test by passing its own coordinates times four.
bool InBlock(int32_t x, int32_t y)
{
    return x >= kBlockStart && x < kBlockEnd && y >= kBlockStart && y < kBlockEnd;
}

// Reduces the announcements to their order and kind: true is a restore, false a discard. It reads
// whatever has gathered since the record was last cleared, so a test clears Announced() before a
// frame it wants to measure alone.
std::vector<bool> Kinds()
{
    std::vector<bool> kinds;
    for (const Announcement& a : Support::EffectTemporaries::Announced())
        kinds.push_back(a.restore);
    return kinds;
}

class GlowTest : public ImageEffectTest
{
protected:
    // A shader left null disables the effect on its first frame, so the four are set before a test
    // runs one. AddEffect also stores its new camera in m_Camera, so a test that makes two effects
    // is left with the second one's camera there.
    BloomEffect* MakeBloom()
    {
        BloomEffect* bloom = AddEffect<BloomEffect>();
        if (bloom == nullptr)
            return nullptr;
        bloom->blendShader = EffectShader("BloomBlend");
        bloom->flareShader = EffectShader("FlareTint");
        bloom->blurringShader = EffectShader("BloomBlur");
        bloom->brightShader = EffectShader("BloomBright");
        return bloom;
    }
    // Shares the blend and flare shaders with MakeBloom but takes its own blur and threshold
    // shaders, plus three for the mask, the adding and the streaks. They too must be in place
    // before the first frame.
    BloomFlaresEffect* MakeLegacy()
    {
        BloomFlaresEffect* bloom = AddEffect<BloomFlaresEffect>();
        if (bloom == nullptr)
            return nullptr;
        bloom->blendShader = EffectShader("BloomBlend");
        bloom->flareShader = EffectShader("FlareTint");
        bloom->maskShader = EffectShader("EdgeMask");
        bloom->blurringShader = EffectShader("OffsetBlur");
        bloom->addShader = EffectShader("AddGlow");
        bloom->streakShader = EffectShader("LegacyStreak");
        bloom->brightShader = EffectShader("LegacyBright");
        return bloom;
    }
    Api::RenderTexture* BlockPicture()
    {
        return PictureOf(Pattern(kSide, kSide, [](int32_t x, int32_t y) { return InBlock(x, y) ? kWhite : kBlack; }));
    }
    // The offsets are a vector property read back as a colour: r is the step along x and g the
    // step along y. A material holds one value per property, so after a frame this is what the
    // last blur set.
    Api::Color OffsetsOf(Api::Material* material)
    {
        return material->GetColorByName(System::String::New(Support::EffectProperties::kBlurOffsets));
    }
};
} // namespace

TEST_F(GlowTest, TheGlowAroundABrightBlockIsTheThresholdAndKernelComputedHere)
{
    BloomEffect* bloom = MakeBloom();
    ASSERT_NE(bloom, nullptr);
    // The defaults are checked before anything is changed because the expected values rest on
    // them: the glow is added at half strength and no flares take part.
    EXPECT_EQ(bloom->blendPass, 1);
    EXPECT_FLOAT_EQ(bloom->intensity, 0.5f);
    EXPECT_FLOAT_EQ(bloom->flareIntensity, 0.0f);
    // Quality 0, one iteration whose blur step is one quarter texel (16 / 512 of 32 texels).
    bloom->quality = 0;
    bloom->blurPasses = 1;
    bloom->blurReach = 16.0f;
    Api::RenderTexture* source = BlockPicture();
    Api::RenderTexture* destination = Picture(kSide, kSide);
    bloom->OnRenderImage(source, destination);

    const int quarter = kSide / 4;
    // White is expected to leave 0.5 after the default threshold and black nothing. Quarter texel
    // 14 asks about picture texel 56, the first one inside the block, and 18 asks about 72, the
    // first one outside.
    const CpuPicture cut(quarter, quarter, [](int x, int y) { return InBlock(x * 4, y * 4) ? 0.5f : 0.0f; });
    // The inner call runs first, so the model blurs along y and then along x, the order in which
    // the effect's last step is the horizontal one.
    const CpuPicture glow = GaussianAlong(GaussianAlong(cut, 0, 1), 1, 0);
    // The points lie outside the block, where the picture is black and the value read is the glow
    // alone: 6 and 10 texels under the block, off its corner, beside it, and far away where almost
    // nothing should arrive.
    for (const auto& [x, y] : {std::pair{64, 50}, std::pair{64, 46}, std::pair{50, 50}, std::pair{76, 64}, std::pair{10, 10}})
    {
        const float expected = glow.SampleAtTexel(x, y, kSide, kSide) * bloom->intensity;
        EXPECT_NEAR(ReadBack(destination, x, y).r, expected, 4.0f / 255.0f) << x << "," << y;
    }
    EXPECT_TRUE(Near(ReadBack(destination, 64, 64), kWhite));
    // The order is part of the check: the quarter, the half, a second quarter, then the two
    // textures of the single iteration. Flares are off, so they add no request.
    EXPECT_EQ(Requests(), (std::vector<Request>{{32, 32, 0, kLdr}, {64, 64, 0, kLdr}, {32, 32, 0, kLdr}, {32, 32, 0, kLdr}, {32, 32, 0, kLdr}}));
    // Nothing may stay lent after a frame; a temporary that is not given back would be missing
    // from the pool in the frames that follow.
    EXPECT_EQ(LentTemporaries(), 0u);
}

TEST_F(GlowTest, APictureBelowTheThresholdPassesUnchangedAtEitherQuality)
{
    BloomEffect* bloom = MakeBloom();
    // The brightest channel, 0.45, is under the 0.5 that the threshold takes from white, so the
    // glow is zero and adding it must give back the same colour.
    const Api::Color grey(0.4f, 0.3f, 0.45f, 1.0f);
    Api::RenderTexture* source = PictureOf(Pattern(64, 48, [&](int32_t, int32_t) { return grey; }));
    for (int32_t quality : {0, 1})
    {
        bloom->quality = quality;
        // A new destination for each quality keeps the result of the first round from standing in
        // for the second.
        Api::RenderTexture* destination = Picture(64, 48);
        bloom->OnRenderImage(source, destination);
        EXPECT_TRUE(Near(ReadBack(destination, 20, 20), grey)) << quality << ": " << Describe(ReadBack(destination, 20, 20));
        EXPECT_EQ(LentTemporaries(), 0u);
    }
}

TEST_F(GlowTest, BlurPassesAreClampedStoredBackAndSetTheLastOffsets)
{
    BloomEffect* bloom = MakeBloom();
    // The picture is twice as wide as high, so the division by the aspect shows in the horizontal
    // step; a square picture would give the same offset with or without it.
    Api::RenderTexture* source = PictureOf(Pattern(64, 32, [](int32_t, int32_t) { return kBlack; }));
    struct Case
    {
        // The stored value shows the range, 1 to 10: 0 and -4 become 1 and 25 becomes 10. The
        // counts follow from it: 10 iterations make 3 + 2 * 10 = 23 requests, and 3 iterations at
        // quality 1 make 3 + 6 + 2 = 11.
        int32_t set, stored, quality;
        size_t requests;
    };
    // Quality 0 takes Q, the half and G, then two per iteration; quality above 0 adds the step quarter and the final half.
    const Case cases[] = {{0, 1, 0, 5}, {25, 10, 0, 23}, {3, 3, 0, 9}, {3, 3, 1, 11}, {-4, 1, 2, 7}};
    for (const Case& c : cases)
    {
        bloom->blurPasses = c.set;
        bloom->quality = c.quality;
        // The record grows across frames, so without this the counts of earlier cases would be
        // added to this one.
        Requests().clear();
        bloom->OnRenderImage(source, Picture(64, 32));
        EXPECT_EQ(bloom->blurPasses, c.stored) << c.set;
        EXPECT_EQ(Requests().size(), c.requests) << c.set;
        // The last iteration's horizontal step: (1 + 0.25 i) reach / aspect / 512.
        const float reach = (1.0f + 0.25f * static_cast<float>(c.stored - 1)) * bloom->blurReach;
        // With 3 iterations the last index is 2 and the reach grows by 1 + 0.25 * 2 = 1.5; with 10
        // it grows by 3.25. The 2 is the aspect of the 64 x 32 picture.
        EXPECT_FLOAT_EQ(OffsetsOf(bloom->blurMaterial).r, reach / 2.0f / 512.0f) << c.set;
        EXPECT_FLOAT_EQ(OffsetsOf(bloom->blurMaterial).g, 0.0f);
        EXPECT_EQ(LentTemporaries(), 0u);
    }
}

TEST_F(GlowTest, TheRangeDecisionChoosesTheWorkFormatAndTheFinalPass)
{
    BloomEffect* bloom = MakeBloom();
    bloom->quality = 0;
    bloom->blurPasses = 1;
    bloom->blendPass = 5; // the glow alone: the picture's absence shows which pass composited
    // The source itself has the HDR format in all four cases, yet two of them expect the other
    // format: the mode and the camera decide, not the picture handed in.
    auto* half = KeepScript(VortanNew<Api::RenderTexture>(32, 32, 0, kHdr));
    Api::Graphics::Blit(Flat(Api::Color(0.2f, 0.2f, 0.2f, 1.0f)), half);
    struct Case
    {
        int32_t hdrMode;
        bool cameraHdr;
        bool expected;
    };
    // Mode 0 follows the camera, mode 1 turns HDR on against it and mode 2 turns it off against
    // it. When HDR is chosen the requested blend pass 5 is not used and the picture shows through.
    const Case cases[] = {{0, false, false}, {0, true, true}, {1, false, true}, {2, true, false}};
    for (const Case& c : cases)
    {
        m_Camera->SetHDR(c.cameraHdr);
        bloom->hdrMode = c.hdrMode;
        Requests().clear();
        Api::RenderTexture* destination = Picture(32, 32);
        bloom->OnRenderImage(half, destination);
        EXPECT_EQ(bloom->useHdr, c.expected) << c.hdrMode << c.cameraHdr;
        // The loop below would pass without checking anything if no request had been recorded, so
        // an empty record ends the test here.
        ASSERT_FALSE(Requests().empty());
        for (const Request& r : Requests())
            EXPECT_EQ(r.format, c.expected ? kHdr : kLdr) << c.hdrMode << c.cameraHdr;
        // Pass 1 adds the glow (none here) to the picture; pass 5 shows the glow alone (black).
        EXPECT_NEAR(ReadBack(destination, 16, 16).r, c.expected ? 0.2f : 0.0f, kTolerance) << c.hdrMode << c.cameraHdr;
    }
}

TEST_F(GlowTest, DiscardsAndRestoresAreAnnouncedWhereTheStepsOverwriteOrAdd)
{
    BloomEffect* bloom = MakeBloom();
    // Three iterations give two restores, since the first one writes Q's accumulation without
    // needing earlier contents. One streak iteration keeps the expected sequence short.
    bloom->blurPasses = 3;
    bloom->streakBlurIterations = 1;
    Api::RenderTexture* source = BlockPicture();
    const bool D = false;
    const bool R = true;
    struct Case
    {
        float flareIntensity;
        int32_t style;
        std::vector<bool> kinds;
    };
    // Quality 1: the accumulation restores Q in iterations 1 and 2; the streaks discard before each
    // overwrite and restore where they add (the glow; the tint in style 2); ghosts restore the glow.
    const Case cases[] = {
        {0.0f, 1, {R, R}},
        {1.0f, 1, {R, R, D, D, D, D, D, D, D, R}},
        {1.0f, 2, {R, R, D, D, D, D, D, D, D, R, R}},
        {1.0f, 0, {R, R, R}},
    };
    for (const Case& c : cases)
    {
        bloom->flareIntensity = c.flareIntensity;
        bloom->flareStyle = c.style;
        // Making the source and running the earlier cases may leave entries behind; the sequence
        // must hold this frame's alone.
        Support::EffectTemporaries::Announced().clear();
        bloom->OnRenderImage(source, Picture(kSide, kSide));
        EXPECT_EQ(Kinds(), c.kinds) << "style " << c.style << " flares " << c.flareIntensity;
        EXPECT_EQ(LentTemporaries(), 0u);
    }
}

TEST_F(GlowTest, StreaksStartFromThisFramesGlowAndStretchItSideways)
{
    BloomEffect* bloom = MakeBloom();
    bloom->quality = 0;
    Api::RenderTexture* source = BlockPicture();
    Api::RenderTexture* plain = Picture(kSide, kSide);
    // This frame runs with the default flare intensity of 0 and serves as the reference: source
    // and quality stay the same, so any difference in the second frame comes from the flares.
    bloom->OnRenderImage(source, plain);
    bloom->flareIntensity = 1.0f;
    // A threshold of 0 lets the whole glow feed the streaks, and the white tint leaves its colour
    // alone, so the gain along x is large enough to measure. Column 84 is 12 texels past the
    // block, and 0.02 is about five 8-bit steps.
    bloom->flareThreshold = 0.0f;
    bloom->flareStyle = 1;
    bloom->flareTintA = Api::Color(1.0f, 1.0f, 1.0f, 1.0f);
    Api::RenderTexture* streaked = Picture(kSide, kSide);
    bloom->OnRenderImage(source, streaked);
    // Flare angle 0: the streaks run along x, well beyond the glow's reach; nothing grows along y.
    EXPECT_GT(ReadBack(streaked, 84, 64).r, ReadBack(plain, 84, 64).r + 0.02f);
    EXPECT_NEAR(ReadBack(streaked, 64, 100).r, ReadBack(plain, 64, 100).r, 2.0f / 255.0f);
}

TEST_F(GlowTest, AMissingShaderDisablesTheGlowAndThePicturePasses)
{
    BloomEffect* bloom = MakeBloom();
    // The other three shaders are valid, so a single missing one must be enough to stop the
    // effect. The frame still has to fill the destination: white in the block, and black at (64,
    // 46), where a working glow would add light.
    bloom->blurringShader = nullptr;
    Api::RenderTexture* source = BlockPicture();
    Api::RenderTexture* destination = Picture(kSide, kSide);
    LogCapture log;
    bloom->OnRenderImage(source, destination);
    EXPECT_EQ(log.CountContaining(Support::EffectTexts::kMissingShader), 1u);
    EXPECT_FALSE(IsEnabled(bloom));
    EXPECT_TRUE(Near(ReadBack(destination, 64, 64), kWhite));
    EXPECT_TRUE(Near(ReadBack(destination, 64, 46), kBlack));
    EXPECT_TRUE(Requests().empty());
}

TEST_F(GlowTest, TheLegacyGlowRotatesThreeQuartersAndKeepsItsGlowUnderTheGhosts)
{
    BloomFlaresEffect* bloom = MakeLegacy();
    ASSERT_NE(bloom, nullptr);
    EXPECT_FLOAT_EQ(bloom->blurReach, 1.5f);
    Api::RenderTexture* source = BlockPicture();
    Api::RenderTexture* plain = Picture(kSide, kSide);
    // Zero is stored back as 1, so the frame still blurs once and the sequences below belong to a
    // single iteration.
    bloom->blurPasses = 0;
    bloom->blurReach = 16.0f; // a quarter texel a tap
    bloom->OnRenderImage(source, plain);
    EXPECT_EQ(bloom->blurPasses, 1);
    // One half and three quarters are enough for any number of iterations, because the blur writes
    // the quarters in turn instead of taking two new ones per iteration.
    EXPECT_EQ(Requests(), (std::vector<Request>{{64, 64, 0, kLdr}, {32, 32, 0, kLdr}, {32, 32, 0, kLdr}, {32, 32, 0, kLdr}}));
    const bool D = false;
    const bool R = true;
    EXPECT_EQ(Kinds(), (std::vector<bool>{D, D, D})) << "Q after the threshold, S and T in the one iteration";

    bloom->flaresEnabled = true;
    bloom->flareStyle = 0;
    bloom->flareThreshold = 0.0f;
    // The ghosted frame starts from an empty record, so its sequence can be compared whole: the
    // same three discards of the blur, then the ghosts' restore and two discards.
    Support::EffectTemporaries::Announced().clear();
    Api::RenderTexture* ghosted = Picture(kSide, kSide);
    bloom->OnRenderImage(source, ghosted);
    EXPECT_EQ(Kinds(), (std::vector<bool>{D, D, D, R, D, D})) << "the glow in Q is restored, not discarded, before the ghosts";
    // The glow beside the block survives and the ghosts add to it.
    EXPECT_GE(ReadBack(ghosted, 64, 50).r + 1.0f / 255.0f, ReadBack(plain, 64, 50).r);
    // Guards the comparison above, which would also hold if both pictures were black at this
    // point.
    EXPECT_GT(ReadBack(plain, 64, 50).r, 0.05f);
    EXPECT_EQ(LentTemporaries(), 0u);
}

TEST_F(GlowTest, TheLegacyStreaksRunPerStyleAndLendNothingAfterTheFrame)
{
    BloomFlaresEffect* bloom = MakeLegacy();
    Api::RenderTexture* source = BlockPicture();
    Api::RenderTexture* plain = Picture(kSide, kSide);
    bloom->OnRenderImage(source, plain);
    bloom->flaresEnabled = true;
    bloom->flareThreshold = 0.0f;
    bloom->flareTintA = Api::Color(1.0f, 1.0f, 1.0f, 1.0f);
    // The blur's default two iterations make 1 + 2 * 2 = 5 announcements and the streaks 2 + 3 + 2
    // * 2 = 9, so style 1 expects 14 and style 2, with its mask and tint, 16.
    for (int32_t style : {1, 2})
    {
        bloom->flareStyle = style;
        Support::EffectTemporaries::Announced().clear();
        Requests().clear();
        Api::RenderTexture* streaked = Picture(kSide, kSide);
        bloom->OnRenderImage(source, streaked);
        // Blur: 5 discards; streaks: 2 + 3 + 2 per iteration (2), and 2 more for the mask and tint of style 2.
        EXPECT_EQ(Kinds().size(), style == 1 ? 14u : 16u) << style;
        EXPECT_GT(ReadBack(streaked, 84, 64).r, ReadBack(plain, 84, 64).r + 0.02f) << style;
        EXPECT_EQ(Requests().size(), 4u) << "the half and the three quarters only";
        EXPECT_EQ(LentTemporaries(), 0u);
    }
}

TEST_F(GlowTest, TheOptimizedGlowWorksAtItsDividerWithAtMostTwoTexturesLent)
{
    FastBloomEffect* bloom = AddEffect<FastBloomEffect>();
    ASSERT_NE(bloom, nullptr);
    EXPECT_FLOAT_EQ(bloom->threshold, 0.25f);
    bloom->quickBloomShader = EffectShader("FastBloom");
    Api::RenderTexture* source = Picture(1024, 768);
    Api::Graphics::Blit(Flat(Api::Color(0.2f, 0.2f, 0.2f, 1.0f)), source);
    struct Case
    {
        int32_t resolution, passes, width, height;
    };
    // Resolution 0 divides the picture by four (1024 x 768 gives 256 x 192) and 1 by two; 7 is
    // treated like 1. With no blur passes a single texture is requested, and two passes make 1 + 2
    // * 2 = 5.
    const Case cases[] = {{0, 1, 256, 192}, {1, 1, 512, 384}, {7, 2, 512, 384}, {0, 0, 256, 192}};
    for (const Case& c : cases)
    {
        bloom->resolution = c.resolution;
        bloom->blurPasses = c.passes;
        Requests().clear();
        Api::RenderTexture* destination = Picture(1024, 768);
        bloom->OnRenderImage(source, destination);
        ASSERT_EQ(Requests().size(), 1u + 2u * static_cast<size_t>(c.passes)) << c.resolution;
        // The work textures take the source's own format here, unlike the other two glows, which
        // are held to the fixed format numbers.
        for (const Request& r : Requests())
            EXPECT_EQ(r, (Request{c.width, c.height, 0, source->get_format()})) << c.resolution;
        EXPECT_EQ(LentTemporaries(), 0u);
        EXPECT_NEAR(ReadBack(destination, 512, 384).r, 0.2f, kTolerance) << "below the threshold nothing glows";
    }

    // Disabling must clear the material pointer as well as drop the material; EnsureResources then
    // builds a new one, so the effect can be switched on again.
    bloom->OnDisable();
    EXPECT_EQ(bloom->fastBloomMaterial, nullptr);
    ASSERT_TRUE(bloom->EnsureResources());
    EXPECT_TRUE(Api::Object::IsAlive(bloom->fastBloomMaterial));
}

TEST_F(GlowTest, APictureTooSmallForAQuarterPassesUnchanged)
{
    BloomEffect* bloom = MakeBloom();
    BloomFlaresEffect* legacy = MakeLegacy();
    const Api::Color colour(0.9f, 0.6f, 0.3f, 1.0f);
    // A quarter of 2 texels is 2 / 4 = 0 in whole numbers, so there is no work texture to make.
    // Red at 0.9 is well above the threshold, so a glow that ran anyway would change the colour.
    Api::RenderTexture* source = PictureOf(Pattern(2, 2, [&](int32_t, int32_t) { return colour; }));
    // The loop holds both effects by their base type, and the comparison below picks the concrete
    // type again to call its OnRenderImage.
    for (Api::Behaviour* effect : {static_cast<Api::Behaviour*>(bloom), static_cast<Api::Behaviour*>(legacy)})
    {
        Api::RenderTexture* destination = Picture(2, 2);
        if (effect == bloom)
            bloom->OnRenderImage(source, destination);
        else
            legacy->OnRenderImage(source, destination);
        EXPECT_TRUE(Near(ReadBack(destination, 1, 1), colour)) << Describe(ReadBack(destination, 1, 1));
        EXPECT_EQ(LentTemporaries(), 0u);
    }
}
