// Depth of field with the disc blur and, at ES 3.1, the compute bokeh: clamps stored back, the focal
// depth, the circle of confusion written onto the picture, the near plane kept sharp and the far one
// blurred by the disc kernel computed here, the appended points drawn indirectly, the buffers' life.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Materials/ComputeBuffer.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Support/ImageEffects/BokehDepthOfFieldEffect.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ImageEffects/ImageEffectTexts.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/ImageEffects/DepthOfFieldFixture.h"

using namespace ImageEffectTests;
using Request = Support::EffectTemporaries::Request;
using Support::BokehDepthOfFieldEffect;

namespace
{
constexpr float kFarRaw = 230.0f / 255.0f;
constexpr float kFocus = 0.1f; // focal distance 1.9 with clip planes 1 and 10
constexpr float kFocalDistance = 1.9f;
constexpr float kKernelReach = 4.0f;

// The circle of confusion as pass 0 writes it: beyond half the band from the focal depth, times the slope.
float CocOf(float raw, float focal, float band, float slope)
{
    return std::clamp(std::max(std::fabs(LinearOfRaw(raw) - focal) - 0.5f * band, 0.0f) * slope, 0.0f, 1.0f);
}

// The disc kernel of `taps` golden-angle taps on a picture whose circles are `coc`.
float DiscKernel(const CpuPicture& colour, const CpuPicture& coc, int32_t x, int32_t y, int taps, float width, float least)
{
    const float u = (x + 0.5f) / colour.width, v = (y + 0.5f) / colour.height;
    const float radius = coc.At(x, y) * width * kKernelReach;
    float weight = std::max(coc.At(x, y), least);
    float sum = colour.At(x, y) * weight, weights = weight;
    for (int i = 0; i < taps; ++i)
    {
        const float angle = static_cast<float>(i) * 2.39996323f;
        const float reach = radius * std::sqrt((i + 0.5f) / taps);
        const float su = u + std::cos(angle) * reach / colour.width, sv = v + std::sin(angle) * reach / colour.height;
        const float w = std::max(coc.Sample(su, sv), least);
        sum += colour.Sample(su, sv) * w;
        weights += w;
    }
    return sum / weights;
}

template <class Base>
class BokehTestAt : public DepthOfFieldTestAt<Base>
{
protected:
    BokehDepthOfFieldEffect* Lens()
    {
        auto* effect = this->template AddDepthEffect<BokehDepthOfFieldEffect>();
        if (effect == nullptr)
            return nullptr;
        effect->depthBlurShader = this->EffectShader("LensBlur");
        effect->focalDistance = kFocalDistance;
        effect->set_enabled(false);
        effect->set_enabled(true); // the enable handler finds the camera
        this->PublishPlanes(kFocus, kFarRaw);
        return effect;
    }
    float FarCoc(BokehDepthOfFieldEffect* effect)
    {
        return Byte(CocOf(this->m_FarRaw, effect->focalDepth01, effect->focusBandSize, 1.0f / (1.0f - effect->aperture) - 1.0f));
    }
};
using BokehTest = BokehTestAt<ImageEffectTest>;
using BokehComputeTest = BokehTestAt<ImageEffectTestES31>;

} // namespace

TEST_F(BokehTest, SettingsAreClampedAndStoredBackEachFrame)
{
    BokehDepthOfFieldEffect* effect = Lens();
    ASSERT_NE(effect, nullptr);
    struct Case
    {
        float aperture, limit, band;
        float storedAperture, storedLimit, storedBand;
    };
    const Case cases[] = {{-1.0f, 0.05f, 3.0f, 0.0f, 0.1f, 2.0f}, {0.5f, 2.0f, -1.0f, 0.5f, 2.0f, 0.0f}, {0.25f, 0.1f, 0.05f, 0.25f, 0.1f, 0.05f}};
    Api::RenderTexture* source = this->Stripes();
    for (const Case& c : cases)
    {
        effect->aperture = c.aperture;
        effect->blurSizeLimit = c.limit;
        effect->focusBandSize = c.band;
        Run(effect, source);
        EXPECT_EQ(effect->aperture, c.storedAperture);
        EXPECT_EQ(effect->blurSizeLimit, c.storedLimit);
        EXPECT_EQ(effect->focusBandSize, c.storedBand);
        const ColorRGBAf curve = VectorOf(effect->dofMaterial, Support::EffectProperties::kCurveParameters);
        EXPECT_EQ(curve, ColorRGBAf(1.0f, c.storedBand, 1.0f / (1.0f - c.storedAperture) - 1.0f, effect->focalDepth01));
    }
}

// Without a target the focal plane lies focalDistance - near in front of the camera, divided by the
// clip range; a target's viewport depth is divided by the far distance alone.
TEST_F(BokehTest, TheFocalDepthComesFromTheDistanceOrTheTarget)
{
    BokehDepthOfFieldEffect* effect = Lens();
    ASSERT_NE(effect, nullptr);
    Api::RenderTexture* source = this->Stripes();
    Run(effect, source);
    EXPECT_NEAR(effect->focalDepth01, (kFocalDistance - kNearClip) / (kFarClip - kNearClip), 1e-5f);
    Api::Camera* camera = effect->get_gameObject()->GetComponentOfType<Api::Camera>();
    auto* target = KeepScript(VortanNew<Api::GameObject>(System::String::New("focus")));
    Api::Transform* transform = target->get_transform();
    transform->set_position(Api::Vector3::Add(camera->get_transform()->get_position(), Api::Vector3(0.5f, 0.0f, 4.0f)));
    effect->focusTarget = transform;
    Run(effect, source);
    const float expected = camera->WorldToViewportPoint(transform->get_position()).z / kFarClip;
    EXPECT_NEAR(effect->focalDepth01, expected, 1e-5f);
    EXPECT_NE(effect->focalDepth01, effect->FocalDepth01(4.0f)) << "a target is divided by the far distance alone";
}

// Full resolution: the circle of confusion onto the source (restore announced), then the large kernel
// straight into the destination. The near plane is in focus and stays sharp; the far plane's
// interior is the kernel's average at its circle.
TEST_F(BokehTest, TheFullResolutionDiscKeepsTheNearPlaneSharpAndBlursTheFarOneByTheKernel)
{
    BokehDepthOfFieldEffect* effect = Lens();
    ASSERT_NE(effect, nullptr);
    effect->fullResolution = true;
    effect->blurSizeLimit = 1.0f;
    Api::RenderTexture* source = this->Stripes();
    Support::EffectTemporaries::Announced().clear();
    Api::RenderTexture* result = Run(effect, source);
    ASSERT_FALSE(Support::EffectTemporaries::Announced().empty());
    EXPECT_EQ(Support::EffectTemporaries::Announced()[0], (Support::EffectTemporaries::Announcement{true, source}));
    EXPECT_FLOAT_EQ(effect->blurWidth, 2.0f) << "doubled at full resolution";
    const float farCoc = FarCoc(effect);
    ASSERT_GT(farCoc, 0.3f);
    EXPECT_NEAR(this->ReadBack(source, 40, 12).a, farCoc, kTolerance) << "the circle is in the source's alpha";
    EXPECT_NEAR(this->ReadBack(source, 4, 12).a, 0.0f, kTolerance);

    const CpuPicture colour(kDofWidth, kDofHeight, DofStripe);
    const CpuPicture coc(kDofWidth, kDofHeight, [farCoc](int32_t x, int32_t) { return x < kSplit ? 0.0f : farCoc; });
    for (const int32_t x : {3, 10, 17})
        EXPECT_NEAR(this->ReadBack(result, x, 12).r, DofStripe(x, 0), kTolerance) << "near " << x;
    for (const int32_t x : {34, 37, 38})
    {
        const float expected = DiscKernel(colour, coc, x, 12, 28, effect->blurWidth, 0.025f);
        ASSERT_GT(std::fabs(expected - DofStripe(x, 0)), 0.1f) << x;
        EXPECT_NEAR(this->ReadBack(result, x, 12).r, expected, 4.0f / 255.0f) << "far " << x;
    }
}

// Half resolution: the two half-size temporaries in the source's format, the kernel by quality, the
// upsample by quality; the near plane stays as it was.
TEST_F(BokehTest, TheHalfResolutionDiscWorksOnTwoHalfSizeTemporaries)
{
    BokehDepthOfFieldEffect* effect = Lens();
    ASSERT_NE(effect, nullptr);
    Api::RenderTexture* source = this->Stripes();
    for (const int32_t quality : {0, 1, 2})
    {
        effect->sampleQuality = quality;
        Requests().clear();
        Api::RenderTexture* result = Run(effect, this->Stripes());
        ASSERT_EQ(Requests().size(), 2u) << quality;
        for (const Request& request : Requests())
            EXPECT_EQ(request, (Request{kDofWidth / 2, kDofHeight / 2, 0, source->get_format()})) << quality;
        for (const int32_t x : {3, 10, 17})
            EXPECT_NEAR(this->ReadBack(result, x, 12).r, DofStripe(x, 0), kTolerance) << "quality " << quality << " near " << x;
        // The far stripes lose their contrast.
        const float a = this->ReadBack(result, 36, 12).r, b = this->ReadBack(result, 38, 12).r;
        EXPECT_LT(std::fabs(a - b), 0.3f) << "quality " << quality;
    }
}

TEST_F(BokehTest, TheFocusViewShowsTheCircleOfConfusionWhateverTheBlurKind)
{
    BokehDepthOfFieldEffect* effect = Lens();
    ASSERT_NE(effect, nullptr);
    effect->showFocus = true;
    for (const int32_t kind : {0, 1})
    {
        effect->blurKind = kind;
        Api::RenderTexture* result = Run(effect, this->Stripes());
        EXPECT_NEAR(this->ReadBack(result, 4, 12).r, 0.0f, kTolerance);
        EXPECT_NEAR(this->ReadBack(result, 40, 12).r, FarCoc(effect), kTolerance);
    }
}

// The near-side dilation: the near circle at half size blurred down and across, its result under
// the foreground overlap while the circle is written onto the source.
TEST_F(BokehTest, TheNearSideDilationTakesThreeHalfSizeTemporariesAndSpreadsTheForegroundCircle)
{
    BokehDepthOfFieldEffect* effect = Lens();
    ASSERT_NE(effect, nullptr);
    effect->blurNearSide = true;
    effect->showFocus = true;
    // Focused behind the near plane: the near plane's circle spreads over the far plane's edge.
    effect->focalDistance = 5.5f;
    Api::RenderTexture* source = this->Stripes();
    Requests().clear();
    Api::RenderTexture* result = Run(effect, source);
    ASSERT_EQ(Requests().size(), 3u);
    for (const Request& request : Requests())
        EXPECT_EQ(request, (Request{kDofWidth / 2, kDofHeight / 2, 0, source->get_format()}));
    const float farOwn = Byte(CocOf(this->m_FarRaw, effect->focalDepth01, effect->focusBandSize, 1.0f));
    EXPECT_GT(this->ReadBack(result, kSplit, 12).r, farOwn + 0.05f) << "the near circle reaches over the edge";
    EXPECT_NEAR(this->ReadBack(result, 44, 12).r, farOwn, kTolerance) << "but not far into the far plane";
}

TEST_F(BokehTest, WithoutComputeTheBokehKindRunsTheDiscBlurAndMakesNoBuffers)
{
    BokehDepthOfFieldEffect* effect = Lens();
    ASSERT_NE(effect, nullptr);
    ASSERT_FALSE(effect->SupportsCompute());
    effect->bokehDrawShader = this->EffectShader("LensBlur");
    Api::RenderTexture* disc = Run(effect, this->Stripes());
    effect->blurKind = 1;
    Api::RenderTexture* bokeh = Run(effect, this->Stripes());
    EXPECT_EQ(effect->drawArgsBuffer, nullptr);
    EXPECT_EQ(effect->pointsBuffer, nullptr);
    EXPECT_EQ(effect->bokehMaterial, nullptr);
    for (const int32_t x : {5, 30, 40})
        EXPECT_NEAR(this->ReadBack(bokeh, x, 12).r, this->ReadBack(disc, x, 12).r, 1.0f / 255.0f) << x;
}

TEST_F(BokehTest, AMissingShaderDisablesTheEffectAndCopiesThePicture)
{
    BokehDepthOfFieldEffect* effect = AddDepthEffect<BokehDepthOfFieldEffect>();
    ASSERT_NE(effect, nullptr);
    LogCapture log;
    Api::RenderTexture* result = Run(effect, this->Stripes());
    EXPECT_FALSE(IsEnabled(effect));
    EXPECT_EQ(log.CountContaining(Support::EffectTexts::kMissingShader), 1u);
    EXPECT_NEAR(this->ReadBack(result, 40, 12).r, DofStripe(40, 0), kTolerance);
}

namespace
{
std::vector<int32_t> Arguments(Api::ComputeBuffer* buffer)
{
    std::vector<int32_t> values(4);
    auto* native = static_cast<::ComputeBuffer*>(buffer->nativePtr);
    GetGfxDevice().GetComputeBufferData(native->GetBufferID(), values.data(), values.size() * sizeof(int32_t));
    return values;
}

// A dark picture with nine bright 2 x 2 dots on the far plane, which stand out from their blurred
// surroundings: one texel each at half size, four at full size.
Api::Color Dots(int32_t x, int32_t y)
{
    const bool dot = x >= kSplit + 4 && (x % 8 == 4 || x % 8 == 5) && (y % 8 == 4 || y % 8 == 5);
    return dot ? Api::Color(1.0f, 1.0f, 1.0f, 1.0f) : Api::Color(0.05f, 0.05f, 0.05f, 1.0f);
}
} // namespace

// ES 3.1: the points appended by bokeh pass 0, their count copied into the draw arguments and drawn
// as sprites; the buffers are made once and released at disable, with no leak warning.
TEST_F(BokehComputeTest, BrightTexelsAreAppendedCountedIntoTheArgumentsAndDrawnAsSprites)
{
    BokehDepthOfFieldEffect* effect = Lens();
    ASSERT_NE(effect, nullptr);
    effect->blurKind = 1;
    effect->bokehDrawShader = this->EffectShader("BokehSplatter");
    effect->bokehSprite = this->Flat(Api::Color(1.0f, 1.0f, 1.0f, 1.0f));
    effect->blurSizeLimit = 3.0f;
    ASSERT_TRUE(effect->EnsureResources());
    ASSERT_TRUE(effect->SupportsCompute()) << "ES 3.1 gives shader level 50 and compute";
    ASSERT_NE(effect->drawArgsBuffer, nullptr);
    ASSERT_NE(effect->pointsBuffer, nullptr);
    EXPECT_EQ(Arguments(effect->drawArgsBuffer), (std::vector<int32_t>{0, 1, 0, 0}));
    auto* points = static_cast<::ComputeBuffer*>(effect->pointsBuffer->nativePtr);
    EXPECT_EQ(points->GetCount(), 90000u);
    EXPECT_EQ(points->GetStride(), 28u);
    Api::ComputeBuffer* arguments = effect->drawArgsBuffer;
    Api::ComputeBuffer* pointsBuffer = effect->pointsBuffer;

    for (const bool full : {false, true})
    {
        effect->fullResolution = full;
        Api::RenderTexture* dark = Run(effect, this->Stripes([](int32_t, int32_t) { return Api::Color(0.05f, 0.05f, 0.05f, 1.0f); }));
        EXPECT_EQ(Arguments(arguments)[0], 0) << "nothing bright, nothing appended; full " << full;
        const float darkFar = this->ReadBack(dark, 36, 12).r;
        Api::RenderTexture* dotted = Run(effect, this->Stripes(Dots));
        const std::vector<int32_t> drawn = Arguments(arguments);
        EXPECT_EQ(drawn[0], full ? 36 : 9) << "full " << full;
        EXPECT_EQ(std::vector<int32_t>(drawn.begin() + 1, drawn.end()), (std::vector<int32_t>{1, 0, 0}));
        EXPECT_GT(this->ReadBack(dotted, 35, 12).r, darkFar + 2.0f / 255.0f) << "full " << full;
        // The same frame with unlit sprites: what the sprites themselves add.
        effect->bokehStrength = 0.0f;
        Api::RenderTexture* unlit = Run(effect, this->Stripes(Dots));
        effect->bokehStrength = 2.5f;
        EXPECT_EQ(Arguments(arguments)[0], full ? 36 : 9);
        EXPECT_GT(this->ReadBack(dotted, 34, 12).r, this->ReadBack(unlit, 34, 12).r + 2.0f / 255.0f) << "sprites add light; full " << full;
        EXPECT_NEAR(this->ReadBack(dotted, 4, 4).r, 0.05f, kTolerance) << "the near plane keeps its picture";
        EXPECT_EQ(effect->drawArgsBuffer, arguments) << "made once";
        EXPECT_EQ(effect->pointsBuffer, pointsBuffer);
    }

    LogCapture log;
    effect->set_enabled(false);
    EXPECT_EQ(effect->drawArgsBuffer, nullptr);
    EXPECT_EQ(effect->pointsBuffer, nullptr);
    EXPECT_EQ(arguments->nativePtr, nullptr) << "released, not left to the collector";
    EXPECT_EQ(pointsBuffer->nativePtr, nullptr);
    EXPECT_EQ(effect->dofMaterial, nullptr);
    EXPECT_EQ(effect->bokehMaterial, nullptr);
    arguments->Finalize();
    pointsBuffer->Finalize();
    EXPECT_EQ(log.CountContaining("collected without Release"), 0u);
}

// With the defaults (half resolution, no near-side blur) nothing covers the focus: the composite
// keeps the in-focus near plane's stripes and blurs only the far plane.
TEST_F(BokehComputeTest, TheHalfResolutionBokehKeepsTheInFocusNearPlaneSharp)
{
    BokehDepthOfFieldEffect* effect = Lens();
    ASSERT_NE(effect, nullptr);
    effect->blurKind = 1;
    effect->bokehDrawShader = this->EffectShader("BokehSplatter");
    effect->bokehSprite = this->Flat(Api::Color(1.0f, 1.0f, 1.0f, 1.0f));
    ASSERT_TRUE(effect->EnsureResources());
    ASSERT_TRUE(effect->SupportsCompute());
    ASSERT_FALSE(effect->fullResolution);
    ASSERT_FALSE(effect->blurNearSide);
    Api::RenderTexture* result = Run(effect, this->Stripes());
    for (const int32_t x : {3, 5, 10, 12, 17, 19})
        EXPECT_NEAR(this->ReadBack(result, x, 12).r, DofStripe(x, 0), kTolerance) << "near " << x;
    const float a = this->ReadBack(result, 36, 12).r, b = this->ReadBack(result, 38, 12).r;
    EXPECT_LT(std::fabs(a - b), 0.3f) << "the far stripes lose their contrast";
    Api::Texture2D* clear = effect->noOverlap;
    ASSERT_NE(clear, nullptr);
    effect->set_enabled(false);
    EXPECT_EQ(effect->noOverlap, nullptr);
    EXPECT_FALSE(Api::Object::IsAlive(clear)) << "destroyed with the materials";
}
