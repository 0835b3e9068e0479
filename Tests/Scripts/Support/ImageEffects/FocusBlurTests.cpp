// The focus blur: dividers and the bokeh pair by level and reduction, the focus depth and curves, the
// blur shapes by iteration count, the foreground stage only where focus and quality allow it, the
// bokeh stages only with their bit, and the picture: near plane sharp, far plane blurred, finite at
// a focus on the near plane.
#include <gtest/gtest.h>

#include <cmath>

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Support/ImageEffects/BatchMeshes.h"
#include "Scripts/Support/ImageEffects/FocusBlurEffect.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ImageEffects/ImageEffectTexts.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/ImageEffects/DepthOfFieldFixture.h"

using namespace ImageEffectTests;
using Request = Support::EffectTemporaries::Request;
using Support::FocusBlurEffect;

namespace
{
constexpr float kFarRaw = 230.0f / 255.0f;
// Ordinary targets are requested in this format. The bokeh pair uses 2 instead, which is how the
// tests below pick it out of the requests.
constexpr int32_t kDefaultFormat = 7;

class FocusBlurTest : public DepthOfFieldTestAt<ImageEffectTest>
{
protected:
    // Returns null when the effect could not be added, so callers assert on the result before
    // using it.
    FocusBlurEffect* Focus()
    {
        auto* effect = AddDepthEffect<FocusBlurEffect>();
        if (effect == nullptr)
            return nullptr;
        effect->blurringShader = EffectShader("FocusBlur");
        effect->compositeShader = EffectShader("FocusComposite");
        // The shaders are assigned after the component was added. Switching it off and on runs its
        // enabling step again with both of them in place.
        effect->set_enabled(false);
        effect->set_enabled(true);
        // Focused on the near plane: its linear depth is the focus depth of distance 1.9.
        effect->focusDistance = 1.9f;
        PublishPlanes(0.1f, kFarRaw);
        return effect;
    }
    // Largest step between neighbours over part of the middle row: the stripes' contrast left.
    float Contrast(Api::RenderTexture* picture, int32_t from, int32_t to)
    {
        float largest = 0.0f;
        // Each step reads column x + 1, so the last column read is the upper bound itself, and it
        // must lie inside the picture. An empty range gives 0.
        for (int32_t x = from; x < to; ++x)
            largest = std::max(largest, std::fabs(ReadBack(picture, x + 1, 12).r - ReadBack(picture, x, 12).r));
        return largest;
    }
};
} // namespace

TEST_F(FocusBlurTest, TheDividersGiveTheMediumAndLowSizesOfEachLevel)
{
    FocusBlurEffect* effect = Focus();
    ASSERT_NE(effect, nullptr);
    struct Case
    {
        int32_t level, main, low;
    };
    // The low divider starts from the main one and is doubled at levels 2 and 4: level 2 gives 1
    // and 2, level 4 gives 2 and 4, while level 3 keeps 2 and 2. The values 1 and 7 fall back to
    // full size for both.
    const Case cases[] = {{2, 1, 2}, {3, 2, 2}, {4, 2, 4}, {1, 1, 1}, {7, 1, 1}};
    for (const Case& c : cases)
    {
        effect->resolutionLevel = c.level;
        EXPECT_EQ(effect->MainDivider(), c.main) << c.level;
        EXPECT_EQ(effect->LowDivider(effect->MainDivider()), c.low) << c.level;
        // The request list grows across frames, so it is emptied first; otherwise the indexes
        // below would point into the previous level's frame.
        Requests().clear();
        Run(effect, Stripes());
        ASSERT_GE(Requests().size(), 3u);
        // The order of requests is part of what is tested: two targets of the medium size come
        // first, then one of the low size.
        const Request medium{kDofWidth / c.main, kDofHeight / c.main, 0, kDefaultFormat};
        EXPECT_EQ(Requests()[0], medium) << c.level;
        EXPECT_EQ(Requests()[1], medium) << c.level;
        EXPECT_EQ(Requests()[2], (Request{kDofWidth / c.low, kDofHeight / c.low, 0, kDefaultFormat})) << c.level;
    }
}

TEST_F(FocusBlurTest, TheFocusDepthAndCurvesFollowTheModeAndTheTarget)
{
    FocusBlurEffect* effect = Focus();
    ASSERT_NE(effect, nullptr);
    // This lies below the lower limit of 0.1. The frame raises it and writes it back to the field,
    // so the curves below are computed with 0.1.
    effect->focusSmoothness = 0.05f;
    effect->focusRange = 0.9f;
    Run(effect, Stripes());
    EXPECT_EQ(effect->focusSmoothness, 0.1f) << "raised and stored";
    const float simple = (1.9f - kNearClip) / (kFarClip - kNearClip);
    EXPECT_NEAR(effect->currentFocusDepth, simple, 1e-5f);
    EXPECT_NEAR(effect->currentNearCurve, simple * 0.1f, 1e-6f);
    EXPECT_EQ(effect->currentFarCurve, effect->currentNearCurve);
    const ColorRGBAf curve = VectorOf(effect->compositeMaterial, Support::EffectProperties::kCurveParameters);
    // The shader receives the reciprocal of the near curve, not the curve itself. That number is
    // much larger than the curve, hence the wider tolerance.
    EXPECT_NEAR(curve.r, 1.0f / (simple * 0.1f), 1e-2f);
    // The focus range is turned into linear depth and halved, so a range of 0.9 counts as 0.45 to
    // either side.
    EXPECT_NEAR(curve.b, 0.9f / (kFarClip - kNearClip) * 0.5f, 1e-6f);
    EXPECT_NEAR(curve.a, simple, 1e-5f);

    // Advanced mode takes the distance from its own field but maps it to depth by the same
    // formula. Its curves skip the reciprocal, so they can be compared exactly.
    effect->simpleMode = false;
    effect->advancedFocusDistance = 4.0f;
    effect->advancedNearCurve = 3.0f;
    effect->advancedFarCurve = 5.0f;
    Run(effect, Stripes());
    EXPECT_NEAR(effect->currentFocusDepth, (4.0f - kNearClip) / (kFarClip - kNearClip), 1e-5f);
    EXPECT_EQ(VectorOf(effect->compositeMaterial, Support::EffectProperties::kCurveParameters).r, 3.0f) << "advanced curves as they are";
    EXPECT_EQ(VectorOf(effect->compositeMaterial, Support::EffectProperties::kCurveParameters).g, 5.0f);

    auto* target = KeepScript(VortanNew<Api::GameObject>(System::String::New("focus")));
    Api::Camera* camera = effect->get_gameObject()->GetComponentOfType<Api::Camera>();
    // The target sits 4 units from the camera along z, the same distance as the advanced one
    // above. The depth changes although the distance does not, which shows that a target goes
    // through a different formula.
    target->get_transform()->set_position(Api::Vector3::Add(camera->get_transform()->get_position(), Api::Vector3(0.0f, 0.0f, 4.0f)));
    effect->focusTarget = target->get_transform();
    Run(effect, Stripes());
    EXPECT_NEAR(effect->currentFocusDepth, 4.0f / kFarClip, 1e-5f) << "divided by the far distance alone";
    EXPECT_NE(effect->currentFocusDepth, effect->FocusDepth01(4.0f));
}

// The low blur's last offsets tell its shape: separable ends across, hexagonal on the falling diagonal,
// three or more iterations add a separable pair after the hexagon.
TEST_F(FocusBlurTest, TheIterationCountChoosesTheSeparableOrHexagonalShape)
{
    FocusBlurEffect* effect = Focus();
    ASSERT_NE(effect, nullptr);
    effect->resolutionLevel = 2;
    // Here s is the reach, t the size of one offset unit and a the aspect ratio. Horizontal
    // offsets are divided by a, so the blur reaches equally far both ways on a picture that is not
    // square.
    const float s = effect->blurReach, t = 1.0f / 512.0f, a = static_cast<float>(kDofWidth) / kDofHeight;
    struct Case
    {
        int32_t iterations;
        float x, y;
    };
    // An iteration count of 0 behaves like 1. Counts 1 and 3 end on the same horizontal offset, so
    // these numbers alone do not tell those two apart; only 2 ends on the diagonal.
    const Case cases[] = {{1, s / a * t, 0.0f}, {2, s / a * t, -s * t}, {3, s / a * t, 0.0f}, {0, s / a * t, 0.0f}};
    for (const Case& c : cases)
    {
        effect->blurIterationCount = c.iterations;
        Run(effect, Stripes());
        // The material holds the value written last, so reading it after the frame shows the final
        // blur pass and not the earlier ones.
        const ColorRGBAf offsets = VectorOf(effect->blurMaterial, Support::EffectProperties::kLegacyBlurOffsets);
        EXPECT_NEAR(offsets.r, c.x, 1e-7f) << c.iterations;
        EXPECT_NEAR(offsets.g, c.y, 1e-7f) << c.iterations;
    }
    EXPECT_FLOAT_EQ(effect->aspectRatio, a);
}

TEST_F(FocusBlurTest, TheForegroundStageRunsOnlyWithQualityAndAFocusBeyondTheNearPlane)
{
    FocusBlurEffect* effect = Focus();
    ASSERT_NE(effect, nullptr);
    const Request full{kDofWidth, kDofHeight, 0, kDefaultFormat};
    struct Case
    {
        int32_t quality;
        float distance;
        bool foreground;
    };
    // The first two cases differ in quality alone, the last three in distance alone. A focus
    // exactly on the near plane has depth 0 and does not count as beyond it.
    const Case cases[] = {{1, 1.9f, false}, {2, 1.9f, true}, {2, kNearClip, false}, {2, 0.5f, false}};
    for (const Case& c : cases)
    {
        effect->blurQuality = c.quality;
        effect->focusDistance = c.distance;
        Requests().clear();
        Api::RenderTexture* result = Run(effect, Stripes());
        ASSERT_FALSE(Requests().empty());
        // With the foreground stage the first request is full size; without it the medium size
        // comes first. This works because the level is left at its default: at level 2 the medium
        // size is full size too, and the two could not be told apart.
        EXPECT_EQ(Requests()[0] == full, c.foreground) << c.quality << " at " << c.distance;
        // Either way the near plane stays sharp when it is in focus, and nothing is lent after the frame.
        if (c.distance == 1.9f)
        {
            EXPECT_NEAR(ReadBack(result, 4, 12).r, DofStripe(4, 0), kTolerance) << c.quality;
        }
    }
}

TEST_F(FocusBlurTest, TheNearPlaneInFocusStaysSharpAndTheFarPlaneLosesItsStripes)
{
    FocusBlurEffect* effect = Focus();
    ASSERT_NE(effect, nullptr);
    for (const int32_t level : {2, 3, 4})
    {
        effect->resolutionLevel = level;
        Api::RenderTexture* result = Run(effect, Stripes());
        for (const int32_t x : {2, 9, 14})
            EXPECT_NEAR(ReadBack(result, x, 12).r, DofStripe(x, 0), kTolerance) << "level " << level << " near " << x;
        // These columns lie in the far half, where blurring must flatten the stripes.
        EXPECT_LT(Contrast(result, 32, 44), 0.25f) << "level " << level;
        // The near columns must keep their contrast. Without this check a picture that came out
        // flat everywhere would pass the one above.
        EXPECT_GT(Contrast(result, 2, 14), 0.5f);
    }
}

// Focused on the near plane in simple mode, the curves are 1 / 0: the picture stays finite, a flat
// field stays flat instead of turning black.
TEST_F(FocusBlurTest, AFocusAtTheNearPlaneKeepsEveryOutputFinite)
{
    FocusBlurEffect* effect = Focus();
    ASSERT_NE(effect, nullptr);
    // The focus depth becomes (near - near) / (far - near) = 0. The curve, depth times smoothness,
    // is then 0 as well, and its reciprocal is infinite.
    effect->focusDistance = kNearClip;
    const Api::Color flat(0.6f, 0.4f, 0.2f, 1.0f);
    // Blurring a flat field gives the same field, so a change in colour can come only from the
    // blend weights, where infinity times 0 would give NaN.
    Api::RenderTexture* result = Run(effect, Stripes([flat](int32_t, int32_t) { return flat; }));
    // This makes sure the infinite value really reached the material; otherwise the colour checks
    // below would prove nothing about it.
    EXPECT_TRUE(std::isinf(VectorOf(effect->compositeMaterial, Support::EffectProperties::kCurveParameters).r));
    for (const int32_t x : {3, 20, 40})
        EXPECT_TRUE(Near(ReadBack(result, x, 12), flat)) << x << " " << Describe(ReadBack(result, x, 12));
}

namespace
{
Api::Color Dots(int32_t x, int32_t y)
{
    // Dots are 4 by 4 texels in cells of 8 by 8 and begin 4 columns past the split, which leaves
    // the near half evenly dark.
    const bool dot = x >= kSplit + 4 && (x % 8 < 4) && (y % 8 < 4);
    return dot ? Api::Color(1.0f, 1.0f, 1.0f, 1.0f) : Api::Color(0.05f, 0.05f, 0.05f, 1.0f);
}
} // namespace

// The bokeh stages need bit value 2 of the targets: only then are quads drawn (the cached meshes
// exist), and they add light; the pair is in format 2 at the reduced low size, a reduction of 0
// counting as 1. Disabling releases the meshes.
TEST_F(FocusBlurTest, BokehRunsOnlyWithItsBitAndItsPairUsesTheReducedLowSize)
{
    FocusBlurEffect* effect = Focus();
    ASSERT_NE(effect, nullptr);
    effect->bokehDrawShader = EffectShader("FocusBokeh");
    effect->bokehSprite = Flat(Api::Color(1.0f, 1.0f, 1.0f, 1.0f));
    effect->bokehStrength = 1.0f;
    effect->resolutionLevel = 2;
    effect->blurQuality = 2;
    // The mesh cache is shared and not owned by this effect. Meshes left from earlier use would
    // make the first check below fail, so it is emptied first.
    Support::QuadBatchMeshes::Release();
    effect->bokehEnabled = true;
    effect->bokehTargets = 1;
    // This frame without quads is the baseline for the brightness comparison further down.
    Api::RenderTexture* plain = Run(effect, Stripes(Dots));
    EXPECT_FALSE(Support::QuadBatchMeshes::HoldsMeshes()) << "bit 1 alone draws no bokeh";
    for (const int32_t reduction : {0, 1, 2})
    {
        // Both values contain bit 2, so bokeh must run whether or not bit 1 is set beside it.
        for (const int32_t targets : {2, 3})
        {
            effect->bokehTargets = targets;
            effect->bokehEnabled = true;
            effect->bokehReduction = reduction;
            Requests().clear();
            Api::RenderTexture* lit = Run(effect, Stripes(Dots));
            EXPECT_TRUE(Support::QuadBatchMeshes::HoldsMeshes());
            // The 2 is the low divider of level 2. Reductions 0, 1 and 2 give dividers 2, 2 and 4.
            const int32_t divider = 2 * std::max(reduction, 1);
            const Request pair{kDofWidth / divider, kDofHeight / divider, 0, 2};
            ASSERT_GE(Requests().size(), 6u);
            // The pair's place in the list depends on the settings above. Quality 2 with this
            // focus puts the full-size foreground request first, so changing quality or focus
            // would move these indexes.
            EXPECT_EQ(Requests()[4], pair) << reduction;
            EXPECT_EQ(Requests()[5], pair) << reduction;
            if (reduction == 1)
            {
                // Row 6 falls between dots, since 6 % 8 is not below 4, so the texel is dark in
                // the input. The margin is two 8-bit levels, which keeps rounding from passing as
                // added light.
                EXPECT_GT(ReadBack(lit, 40, 6).r, ReadBack(plain, 40, 6).r + 2.0f / 255.0f) << "the quads add light";
            }
        }
    }
    effect->set_enabled(false);
    EXPECT_FALSE(Support::QuadBatchMeshes::HoldsMeshes());
}

TEST_F(FocusBlurTest, AnEmptyOrUnsupportedBokehShaderTurnsBokehOff)
{
    FocusBlurEffect* effect = Focus();
    ASSERT_NE(effect, nullptr);
    for (const bool empty : {true, false})
    {
        effect->bokehDrawShader = empty ? nullptr : UnsupportedEffectShader("FocusBokeh");
        // The previous round stored false here, so it must be set again. With bit 2 also set, the
        // shader is the one reason left for bokeh to stay off.
        effect->bokehEnabled = true;
        effect->bokehTargets = 2;
        Requests().clear();
        LogCapture log;
        Run(effect, Stripes());
        EXPECT_FALSE(effect->bokehAvailable);
        EXPECT_FALSE(effect->bokehEnabled) << "stored back";
        EXPECT_TRUE(IsEnabled(effect)) << "the effect itself runs on";
        // Format 2 marks the bokeh pair, so its absence shows that no bokeh targets were taken.
        for (const Request& request : Requests())
            EXPECT_NE(request.format, 2);
        EXPECT_EQ(log.CountContaining("Image effect"), 0u);
    }
}

TEST_F(FocusBlurTest, AMissingCompositeShaderDisablesTheEffectAndCopiesThePicture)
{
    // The effect is added directly and not through Focus(), which would fill in the composite
    // shader.
    FocusBlurEffect* effect = AddDepthEffect<FocusBlurEffect>();
    ASSERT_NE(effect, nullptr);
    effect->blurringShader = EffectShader("FocusBlur");
    LogCapture log;
    Api::RenderTexture* result = Run(effect, Stripes());
    EXPECT_FALSE(IsEnabled(effect));
    EXPECT_EQ(log.CountContaining(Support::EffectTexts::kMissingShader), 1u);
    // Column 40 lies in the far half, which a working blur would smooth. Finding its stripe intact
    // shows that the source was copied.
    EXPECT_NEAR(ReadBack(result, 40, 12).r, DofStripe(40, 0), kTolerance);
}
