// The lookup colour corrections: the curves baked into their lookup textures and applied (with
// depth, saturation and the selective replacement), and the lookup volume with its strip conversion.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture3D.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ImageEffects/ImageEffectTexts.h"
#include "Scripts/Support/ImageEffects/LookupColorCorrection.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/ImageEffects/ImageEffectFixture.h"

using namespace ImageEffectTests;
using Request = Support::EffectTemporaries::Request;
using Support::CurvesColorCorrection;
using Support::LutColorCorrection;

namespace
{
// Severity numbers given to CountContaining, so that a message with the right text but the wrong
// severity is not counted.
constexpr int kLogWarning = 2;
constexpr int kLogError = 0;

// With flat ends a quarter of the way in gives 0.25 * 0.25 * 2.5 = 0.156, not 0.25. That gap is
// what tells an untouched default curve from a straight one.
float Ease(float t)
{
    return t * t * (3.0f - 2.0f * t); // the default curve: flat tangents at (0, 0) and (1, 1)
}

// A straight curve from (0, from) to (1, to).
Api::AnimationCurve* Line(float from, float to)
{
    // Both tangents equal the slope over the unit span, which makes the cubic between the two keys
    // a straight line. Line(0, 0.5) has tangents of 0.5 and passes through 0.25 in the middle.
    auto* keys = System::ArrayOf<Api::Keyframe>::New(2);
    (*keys)[0].ctorFull(0.0f, from, to - from, to - from);
    (*keys)[1].ctorFull(1.0f, to, to - from, to - from);
    return Api::AnimationCurve::New(keys);
}

// Turns an 8-bit level into the colour value that stores it without rounding; 51 gives 0.2. Inputs
// built this way reach the effect unchanged.
float Texel(int32_t value)
{
    return static_cast<float>(value) / 255.0f;
}

class LookupTest : public ImageEffectTest
{
protected:
    // The shaders are set here, before a test calls Start or EnsureResources, because those build
    // what the effect needs from them.
    CurvesColorCorrection* Curves()
    {
        CurvesColorCorrection* effect = AddEffect<CurvesColorCorrection>();
        effect->curvesShader = EffectShader("CurvesLookup");
        effect->depthCurvesShader = EffectShader("CurvesDepthLookup");
        effect->selectiveShader = EffectShader("SelectiveColor");
        return effect;
    }
    LutColorCorrection* Lut()
    {
        LutColorCorrection* effect = AddEffect<LutColorCorrection>();
        effect->lutShader = EffectShader("VolumeLookup");
        return effect;
    }
    // Runs one frame into a new picture of the source's size, so two results of one test never
    // share a target. The fixture keeps the picture and destroys it after the test.
    Api::RenderTexture* RunCurves(CurvesColorCorrection* effect, Api::RenderTexture* source)
    {
        Api::RenderTexture* destination = Picture(source->get_width(), source->get_height());
        effect->OnRenderImage(source, destination);
        return destination;
    }
    Api::RenderTexture* RunLut(LutColorCorrection* effect, Api::RenderTexture* source)
    {
        Api::RenderTexture* destination = Picture(source->get_width(), source->get_height());
        effect->OnRenderImage(source, destination);
        return destination;
    }
    // The engine objects behind the script textures, for properties the script side does not offer
    // here. They are borrowed and must not be used after the script object is destroyed.
    static ::Texture2D* Native(Api::Texture2D* texture) { return static_cast<::Texture2D*>(ScriptingObjectToNative(texture)); }
    static ::Texture3D* Native(Api::Texture3D* texture) { return static_cast<::Texture3D*>(ScriptingObjectToNative(texture)); }
    static float MaterialFloat(Api::Material* material, const char* name)
    {
        return static_cast<::Material*>(ScriptingObjectToNative(material))->GetFloat(ShaderPropertyID(name));
    }
    // A strip of n slices of n x n whose volume swaps red and green: entry (i, j, k) holds (j, i, k) / (n - 1).
    Api::Texture2D* SwappingStrip(int32_t n)
    {
        // Spreads the indices 0 to n - 1 over 0 to 1; with 16 slices one step is 1 / 15. It needs
        // n of at least 2, as one slice would divide by zero.
        const float s = 1.0f / static_cast<float>(n - 1);
        Api::Texture2D* strip = Pattern(n * n, n, [=](int32_t x, int32_t y) {
            // Slices lie side by side along x, and the row index runs down from the top. With n =
            // 16, texel (35, 15) has k = 2, i = 3 and j = 0, so it holds (0, 3 / 15, 2 / 15).
            const int32_t k = x / n;
            const int32_t i = x % n;
            const int32_t j = n - 1 - y;
            return Api::Color(static_cast<float>(j) * s, static_cast<float>(i) * s, static_cast<float>(k) * s, 1.0f);
        });
        return strip;
    }
    static System::String* Text(const char* text) { return System::String::New(text); }
};
} // namespace

TEST_F(LookupTest, TheCurvesLookupsAreMadeOnceWithTheirSizesFormatAndClampWrapping)
{
    CurvesColorCorrection* effect = Curves();
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->EnsureResources());
    // Lookups are 256 wide, one column per 8-bit level. The two colour lookups have 4 rows, of
    // which red, green and blue use the first three; the depth blend needs a single row.
    const std::tuple<Api::Texture2D*, int32_t, int32_t> lookups[] = {
        {effect->rgbLookup, 256, 4}, {effect->rgbDepthLookup, 256, 4}, {effect->depthLookup, 256, 1}};
    for (const auto& [lookup, width, height] : lookups)
    {
        ASSERT_TRUE(Api::Object::IsAlive(lookup));
        EXPECT_EQ(lookup->get_width(), width);
        EXPECT_EQ(lookup->get_height(), height);
        EXPECT_EQ(static_cast<int32_t>(Native(lookup)->GetTextureFormat()), CurvesColorCorrection::kLookupFormat);
        EXPECT_EQ(Native(lookup)->CountMipmaps(), 1) << "no mipmaps";
        EXPECT_EQ(Native(lookup)->GetStoredColorSpace(), 0) << "linear data";
        EXPECT_EQ(lookup->get_wrapMode(), 1);
        EXPECT_EQ(static_cast<int32_t>(lookup->get_hideFlags()), 52);
    }
    Api::Texture2D* kept = effect->rgbLookup;
    // A second call must find the textures alive and leave them; making them again would lose the
    // baked curves and leave the old textures behind.
    effect->EnsureResources();
    EXPECT_EQ(effect->rgbLookup, kept) << "made once";
}

TEST_F(LookupTest, RebuildingWritesEveryColumnOnceFromItsCurve)
{
    CurvesColorCorrection* effect = Curves();
    // Red, blue and the depth blend get different straight curves, while green and the far curves
    // keep the default. A row written from the wrong curve therefore shows up as a wrong value.
    effect->redCurve = Line(0.0f, 1.0f);
    effect->blueCurve = Line(1.0f, 0.0f);
    effect->depthCurve = Line(0.0f, 0.5f);
    ASSERT_TRUE(effect->EnsureResources());
    // A mark in every texel first: a column never written keeps it.
    for (Api::Texture2D* lookup : {effect->rgbLookup, effect->rgbDepthLookup, effect->depthLookup})
        for (int32_t y = 0; y < lookup->get_height(); ++y)
            for (int32_t x = 0; x < 256; ++x)
                lookup->SetPixel(x, y, Api::Color(1.0f, 0.0f, 1.0f, 0.0f));
    effect->RebuildLookups();
    for (int32_t x = 0; x < 256; ++x)
    {
        // Column x stands for the input x / 255, so column 0 reads the start of a curve and column
        // 255 its end. For the depth blend, column 255 must hold 0.5.
        const float t = Texel(x);
        const struct
        {
            Api::Texture2D* lookup;
            int32_t row;
            float expected;
        } rows[] = {{effect->rgbLookup, 0, t},          {effect->rgbLookup, 1, Ease(t)},       {effect->rgbLookup, 2, 1.0f - t},
                    {effect->depthLookup, 0, 0.5f * t}, {effect->rgbDepthLookup, 0, Ease(t)}, {effect->rgbDepthLookup, 2, Ease(t)}};
        for (const auto& row : rows)
        {
            const Api::Color texel = row.lookup->GetPixel(x, row.row);
            // Stops at the first wrong column, which names the place of the error instead of
            // repeating it for up to 256 columns.
            ASSERT_NEAR(texel.r, row.expected, 1.0f / 255.0f) << "column " << x << " row " << row.row;
            ASSERT_EQ(texel.g, texel.r) << "grey";
            // The mark had an alpha of 0, so an alpha of 1 proves that the column was written even
            // where the mark's colour happens to match the curve.
            ASSERT_EQ(texel.a, 1.0f) << "column " << x << " was written";
        }
    }
}

TEST_F(LookupTest, TheCurvesMapKnownColoursAndSaturationMixesWithTheirBrightness)
{
    CurvesColorCorrection* effect = Curves();
    effect->redCurve = Line(1.0f, 0.0f);
    effect->blueCurve = Line(0.0f, 1.0f);
    effect->Start();
    const Api::Color in(Texel(64), Texel(64), Texel(200), 1.0f);
    Api::RenderTexture* source = PictureOf(Flat(in));
    // Red runs backwards, so 64 / 255 becomes 191 / 255. Green goes through the default curve to
    // about 0.157, and blue stays at 200 / 255.
    const Api::Color curved(1.0f - in.r, Ease(in.g), in.b, 1.0f);
    const Api::Color out = ReadBack(RunCurves(effect, source), 1, 1);
    EXPECT_TRUE(Near(out, curved)) << Describe(out) << " vs " << Describe(curved);
    EXPECT_TRUE(Requests().empty()) << "no temporary without the selective pass";

    effect->saturation = 0.0f;
    // The brightness is taken from the curved colour, not from the input: 0.299 * 0.749 + 0.587 *
    // 0.157 + 0.114 * 0.784 is about 0.406, which saturation 0 must give in all three channels.
    const float grey = 0.299f * curved.r + 0.587f * curved.g + 0.114f * curved.b;
    EXPECT_TRUE(Near(ReadBack(RunCurves(effect, source), 1, 1), Api::Color(grey, grey, grey, 1.0f)));
}

TEST_F(LookupTest, CurvesEditedAtRunTimeWaitForTheLookupsToBeMarkedDirty)
{
    CurvesColorCorrection* effect = Curves();
    effect->redCurve = Line(0.0f, 1.0f);
    effect->Start();
    Api::RenderTexture* source = PictureOf(Flat(Api::Color(Texel(51), 0.0f, 0.0f, 1.0f)));
    EXPECT_NEAR(ReadBack(RunCurves(effect, source), 1, 1).r, Texel(51), kTolerance) << "built on the first frame";
    // The new curve would turn 0.2 into 0.8, but a frame reads the baked lookup and not the curve,
    // so the old value is still expected until the flag is set.
    effect->redCurve = Line(1.0f, 0.0f);
    EXPECT_NEAR(ReadBack(RunCurves(effect, source), 1, 1).r, Texel(51), kTolerance) << "not yet rebuilt";
    effect->lookupsDirty = true;
    EXPECT_NEAR(ReadBack(RunCurves(effect, source), 1, 1).r, 1.0f - Texel(51), kTolerance);
    // The frame that rebuilds also clears the flag; left set, it would bake the curves again on
    // each later frame.
    EXPECT_FALSE(effect->lookupsDirty);
}

TEST_F(LookupTest, DepthCorrectionAsksForTheDepthBitAndBlendsTowardsTheFarCurvesByDepth)
{
    CurvesColorCorrection* effect = Curves();
    auto* camera = effect->get_gameObject()->GetComponentOfType<Api::Camera>();
    // The camera starts with another depth mode, value 2, so the test can tell adding the depth
    // bit, 2 | 1 = 3, from overwriting the mode with 1.
    camera->set_depthTextureMode(Api::DepthTextureMode::DepthNormals);
    effect->depthCorrectionOn = true;
    // Near and far use opposite curves, so the input 0.2 stays 0.2 at depth 0 and becomes 0.8 at
    // depth 1. The straight depth curve keeps the blend equal to the depth.
    effect->redCurve = Line(0.0f, 1.0f);
    effect->depthRedCurve = Line(1.0f, 0.0f);
    effect->depthCurve = Line(0.0f, 1.0f); // the depth itself is the blend
    effect->Start();
    // Near on the left half (depth 0), far on the right (depth 1).
    PublishCameraTexture("_CameraDepthTexture", Pattern(8, 4, [](int32_t x, int32_t) { return x < 4 ? Api::Color(0, 0, 0, 1) : Api::Color(1, 1, 1, 1); }));
    const float red = Texel(51);
    // OnRenderImage is called directly and the camera renders no depth of its own here, so the
    // texture published above is what the effect reads. Columns 1 and 6 lie well inside the two
    // halves, away from the edge at 4.
    Api::RenderTexture* destination = RunCurves(effect, PictureOf(Pattern(8, 4, [=](int32_t, int32_t) { return Api::Color(red, 0.0f, 0.0f, 1.0f); })));
    EXPECT_NEAR(ReadBack(destination, 1, 1).r, red, kTolerance) << "near: the normal curve";
    EXPECT_NEAR(ReadBack(destination, 6, 1).r, 1.0f - red, kTolerance) << "far: the depth curve";
    EXPECT_EQ(static_cast<int32_t>(camera->get_depthTextureMode()), 2 | 1) << "the depth bit added, the other kept";
}

TEST_F(LookupTest, TheModeOneDeviceCheckAsksForDepth)
{
    CurvesColorCorrection* effect = Curves();
    auto* camera = effect->get_gameObject()->GetComponentOfType<Api::Camera>();
    // First with the default mode, to show that the check alone asks for nothing; the depth bit
    // must come from mode 1, as depth correction stays off throughout.
    effect->EnsureResources();
    EXPECT_EQ(static_cast<int32_t>(camera->get_depthTextureMode()), 0);
    effect->mode = 1;
    effect->EnsureResources();
    EXPECT_EQ(static_cast<int32_t>(camera->get_depthTextureMode()), 1);
}

TEST_F(LookupTest, TheSelectiveReplacementRunsThroughOneTemporary)
{
    CurvesColorCorrection* effect = Curves();
    // Straight red and green curves let the picture reach the selective pass unchanged. Blue can
    // keep its default, because the inputs have no blue and that curve maps 0 to 0.
    effect->redCurve = Line(0.0f, 1.0f);
    effect->greenCurve = Line(0.0f, 1.0f);
    effect->selectiveCorrection = true;
    effect->selectiveSourceColour = Api::Color(1.0f, 0.0f, 0.0f, 1.0f);
    effect->selectiveTargetColour = Api::Color(0.0f, 0.0f, 1.0f, 1.0f);
    effect->Start();
    const Api::Color green(0.0f, 1.0f, 0.0f, 1.0f);
    Api::RenderTexture* source =
        PictureOf(Pattern(8, 4, [&](int32_t x, int32_t) { return x < 4 ? Api::Color(1.0f, 0.0f, 0.0f, 1.0f) : green; }));
    Api::RenderTexture* destination = RunCurves(effect, source);
    EXPECT_TRUE(Near(ReadBack(destination, 1, 1), effect->selectiveTargetColour)) << Describe(ReadBack(destination, 1, 1));
    EXPECT_TRUE(Near(ReadBack(destination, 6, 1), green)) << "far from the replaced colour";
    // The curves need a place to write before the selective pass reads their result, since one
    // target cannot be read and written at once. That takes one temporary of the picture's size
    // and the default format.
    EXPECT_EQ(Requests(), (std::vector<Request>{{8, 4, 0, Api::RenderTexture::kDefaultFormat}}));
    EXPECT_EQ(LentTemporaries(), 0u);
}

TEST_F(LookupTest, TheIdentityVolumeLeavesColoursAndIsHandedForItsSize)
{
    LutColorCorrection* effect = Lut();
    ASSERT_NE(effect, nullptr);
    // The ends of the range and two colours between lattice points: 0.25 * 15 = 3.75 falls between
    // entries 3 and 4, so the volume has to blend its neighbours to give it back.
    const Api::Color colours[] = {{0.0f, 0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {Texel(200), Texel(17), Texel(99), 1.0f}, {0.5f, 0.25f, 0.75f, 1.0f}};
    Api::RenderTexture* source = PictureOf(Pattern(4, 1, [&](int32_t x, int32_t) { return colours[x]; }));
    Api::RenderTexture* destination = RunLut(effect, source);
    // No strip was converted, so the first frame has made the identity volume by itself.
    ASSERT_TRUE(Api::Object::IsAlive(effect->lut3D));
    EXPECT_EQ(Native(effect->lut3D)->GetDataWidth(), 16);
    EXPECT_EQ(Native(effect->lut3D)->GetDepth(), 16);
    EXPECT_EQ(effect->lut3D->get_wrapMode(), 1);
    // Scale and offset move 0 to 1 / 32 and 1 to 15 / 16 + 1 / 32 = 31 / 32, the centres of the
    // first and last of 16 texels. Without them the ends of the range would be read at the
    // volume's faces and the colours between would shift.
    EXPECT_FLOAT_EQ(MaterialFloat(effect->lutMaterial, Support::EffectProperties::kLutScale), 15.0f / 16.0f);
    EXPECT_FLOAT_EQ(MaterialFloat(effect->lutMaterial, Support::EffectProperties::kLutOffset), 1.0f / 32.0f);
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_TRUE(Near(ReadBack(destination, x, 0), colours[x])) << x << ": " << Describe(ReadBack(destination, x, 0));
    EXPECT_TRUE(System::String::op_Equality(effect->lutSourcePath, Text("")));
}

// A device without volume textures can never run the lookup: the effect turns itself off at its first
// frame with one warning, and the camera, which skips disabled effects, shows the picture unchanged.
TEST_F(LookupTest, ADeviceWithoutVolumeTexturesDisablesTheLookupOnceAndThePicturePasses)
{
    // A reference into the capabilities that the whole process shares, so the old value is kept
    // and put back once the frames have run.
    bool& volumes = GetGraphicsCaps().has3DTextures;
    const bool had = volumes;
    volumes = false;
    LutColorCorrection* effect = Lut();
    ASSERT_NE(effect, nullptr);
    const Api::Color colour(Texel(200), Texel(17), Texel(99), 1.0f);
    Api::RenderTexture* source = PictureOf(Flat(colour));
    LogCapture log;
    Api::RenderTexture* shown = nullptr;
    // Does the camera's part: a disabled effect is skipped and the source is shown. Three frames
    // show that the warning is not repeated after the first.
    for (int frame = 0; frame < 3; ++frame)
        shown = IsEnabled(effect) ? RunLut(effect, source) : source;
    volumes = had;
    EXPECT_EQ(log.CountContaining(Support::EffectTexts::kDisabledWarningClosing), 1u);
    EXPECT_FALSE(IsEnabled(effect));
    EXPECT_FALSE(effect->supported);
    EXPECT_TRUE(Near(ReadBack(shown, 1, 1), colour)) << Describe(ReadBack(shown, 1, 1));
}

TEST_F(LookupTest, AConvertedStripSwapsTheChannelsItsVolumeSwaps)
{
    LutColorCorrection* effect = Lut();
    effect->ConvertStrip(SwappingStrip(16), Text("swap.png"));
    EXPECT_TRUE(System::String::op_Equality(effect->lutSourcePath, Text("swap.png")));
    const float s = 1.0f / 15.0f;
    // Inputs are multiples of 1 / 15, the lattice points of a 16-edge volume, so a lookup returns
    // one entry without blending: (3, 12, 9) / 15 must come back as (12, 3, 9) / 15.
    const Api::Color colours[] = {{1.0f, 0.0f, 6 * s, 1.0f}, {3 * s, 12 * s, 9 * s, 1.0f}, {0.0f, 1.0f, 1.0f, 1.0f}};
    Api::RenderTexture* source = PictureOf(Pattern(3, 1, [&](int32_t x, int32_t) { return colours[x]; }));
    Api::RenderTexture* destination = RunLut(effect, source);
    for (int32_t x = 0; x < 3; ++x)
    {
        const Api::Color expected(colours[x].g, colours[x].r, colours[x].b, 1.0f);
        EXPECT_TRUE(Near(ReadBack(destination, x, 0), expected)) << x << ": " << Describe(ReadBack(destination, x, 0));
    }
}

TEST_F(LookupTest, StripsAreConvertedOrRefusedByTheirSize)
{
    struct Case
    {
        int32_t width, height;
        int32_t volume; // 0: refused
    };
    // 5 x 2 and 80 x 8 are wider than n squared: their first n squared columns convert. 9 x 3 is a
    // strip, but no volume has an edge of 3.
    const Case cases[] = {{256, 16, 16}, {256, 15, 0}, {1, 1, 1}, {4, 2, 2}, {5, 2, 2}, {3, 2, 0}, {80, 8, 8}, {64, 1, 0}, {4096, 64, 64}, {9, 3, 0}};
    // The sizes fit one rule: the height must be the whole part of the width's square root. 80
    // gives 8 and passes with 8, 256 gives 16 and fails with 15, and 64 gives 8 and fails with 1.
    for (const Case& c : cases)
    {
        LutColorCorrection* effect = Lut();
        // Starting from an identity volume gives a refusal something to leave alone and a
        // conversion something to replace.
        effect->MakeIdentityLut();
        Api::Texture3D* previous = effect->lut3D;
        LogCapture log;
        // The remainder keeps the colours within 0 to 1 on the strip that is 4096 wide.
        Api::Texture2D* strip = Pattern(c.width, c.height, [](int32_t x, int32_t y) { return Api::Color(Texel(x % 256), Texel(y % 256), 0.0f, 1.0f); });
        // The 9 x 3 strip passes this check and is still refused by ConvertStrip, so a valid shape
        // alone does not promise a volume.
        EXPECT_EQ(effect->IsValidStrip(strip), c.volume != 0 || c.height == 3) << c.width << " x " << c.height;
        effect->ConvertStrip(strip, Text("strip"));
        if (c.volume == 0)
        {
            EXPECT_EQ(effect->lut3D, previous) << "the previous volume stays";
            EXPECT_EQ(log.CountContaining(Support::EffectTexts::kInvalidStripOpening, kLogWarning), 1u) << c.width << " x " << c.height;
            EXPECT_TRUE(System::String::op_Equality(effect->lutSourcePath, Text("")));
            continue;
        }
        ASSERT_TRUE(Api::Object::IsAlive(effect->lut3D));
        // A successful conversion has to destroy the volume it replaces, since nothing else would
        // hold it any more.
        EXPECT_FALSE(Api::Object::IsAlive(previous));
        EXPECT_EQ(Native(effect->lut3D)->GetDataWidth(), c.volume);
        EXPECT_EQ(Native(effect->lut3D)->GetDepth(), c.volume);
        EXPECT_EQ(log.Count(), 0u);
    }
}

// Entry (i, j, k) of a 2^3 volume from a 5 x 2 strip is strip texel (2k + i, 1 - j): the fifth column
// is never read. A colour at a lattice corner reads its entry.
TEST_F(LookupTest, AStripWiderThanItsSlicesConvertsItsFirstColumns)
{
    LutColorCorrection* effect = Lut();
    // Each texel gets its own red and green, and blue is 1 in the fifth column alone. Reading that
    // column by mistake would bring blue into a result that expects none.
    auto texelColour = [](int32_t x, int32_t y) { return Api::Color(Texel(40 * x + 10), Texel(100 * y + 30), x == 4 ? 1.0f : 0.0f, 1.0f); };
    effect->ConvertStrip(Pattern(5, 2, texelColour), Text("wide"));
    // Input (1, 0, 0) is entry i = 1, j = 0, k = 0 and reads texel (1, 1), which is (50, 130, 0) /
    // 255. Input (1, 1, 1) reads texel (2 + 1, 0), which is (130, 30, 0) / 255.
    const std::pair<Api::Color, Api::Color> corners[] = {
        {{0.0f, 0.0f, 0.0f, 1.0f}, texelColour(0, 1)}, {{1.0f, 0.0f, 0.0f, 1.0f}, texelColour(1, 1)},
        {{0.0f, 1.0f, 0.0f, 1.0f}, texelColour(0, 0)}, {{1.0f, 1.0f, 1.0f, 1.0f}, texelColour(3, 0)}};
    Api::RenderTexture* source = PictureOf(Pattern(4, 1, [&](int32_t x, int32_t) { return corners[x].first; }));
    Api::RenderTexture* destination = RunLut(effect, source);
    for (int32_t x = 0; x < 4; ++x)
        EXPECT_TRUE(Near(ReadBack(destination, x, 0), corners[x].second)) << x << ": " << Describe(ReadBack(destination, x, 0));
}

TEST_F(LookupTest, AMissingOrUnreadableStripIsReportedAndTheVolumeKept)
{
    LutColorCorrection* effect = Lut();
    // A first strip converts, so there is a volume and a path that the two failures below must
    // leave in place.
    effect->ConvertStrip(SwappingStrip(4), Text("first"));
    Api::Texture3D* previous = effect->lut3D;
    LogCapture log;
    effect->ConvertStrip(nullptr, Text("none"));
    EXPECT_EQ(log.CountContaining(Support::EffectTexts::kMissingLookup, kLogError), 1u);
    Api::Texture2D* sealed = SwappingStrip(4);
    sealed->Apply(false, true); // no longer readable
    std::string raised;
    // Reading the pixels of the sealed strip raises the texture's own exception, which
    // ConvertStrip lets through. If nothing is raised the text stays empty and the search below
    // fails the test.
    try
    {
        effect->ConvertStrip(sealed, Text("sealed"));
    }
    catch (const VortanManagedException& e)
    {
        raised = e.Object()->get_Message()->ToUtf8();
    }
    EXPECT_NE(raised.find("is not readable"), std::string::npos) << "the texture's own error: " << raised;
    // The volume and its path are checked together: a failed conversion must change neither, or
    // the path would name a strip that the volume does not hold.
    EXPECT_EQ(effect->lut3D, previous);
    EXPECT_TRUE(System::String::op_Equality(effect->lutSourcePath, Text("first")));
}

TEST_F(LookupTest, DisablingDestroysTheMaterialAndDestroyingTheVolume)
{
    LutColorCorrection* effect = Lut();
    RunLut(effect, PictureOf(Flat(Api::Color(0.5f, 0.5f, 0.5f, 1.0f))));
    // The pointers are copied first, because the effect may clear its own fields when it lets go
    // of the objects.
    Api::Material* material = effect->lutMaterial;
    Api::Texture3D* volume = effect->lut3D;
    ASSERT_TRUE(Api::Object::IsAlive(material) && Api::Object::IsAlive(volume));
    // The material can be built again from the shader at no loss, but the volume may come from a
    // strip that is no longer at hand, so it has to last until the effect itself is destroyed.
    effect->set_enabled(false);
    EXPECT_FALSE(Api::Object::IsAlive(material));
    EXPECT_TRUE(Api::Object::IsAlive(volume)) << "disabling keeps the volume";
    Api::Object::DestroyImmediate(effect, false);
    EXPECT_FALSE(Api::Object::IsAlive(volume));
}

// A volume of one grey (0.5) everywhere: pass 0 looks the picture up as it is and gives the grey;
// pass 1 treats the picture as linear, so the grey it gives is decoded to linear, 0.5^2.2. Without
// linear player settings the frame runs pass 0.
TEST_F(LookupTest, PassZeroIsForGammaAndPassOneForLinearColour)
{
    LutColorCorrection* effect = Lut();
    effect->ConvertStrip(Pattern(4, 2, [](int32_t, int32_t) { return Api::Color(0.5f, 0.5f, 0.5f, 1.0f); }), Text("grey"));
    Api::RenderTexture* source = PictureOf(Flat(Api::Color(0.3f, 0.6f, 0.9f, 1.0f)));
    // 0.5 is stored as level 128, so the expected value is 128 / 255 = 0.502; for pass 1 that
    // becomes 0.502^2.2, about 0.22.
    const float grey = Texel(128);
    // This frame must come first: it leaves the material with the volume and its scale set, and
    // the direct blits below reuse it.
    EXPECT_NEAR(ReadBack(RunLut(effect, source), 1, 1).r, grey, kTolerance);
    for (const auto& [pass, expected] : {std::pair{0, grey}, std::pair{1, std::pow(grey, 2.2f)}})
    {
        Api::RenderTexture* destination = Picture(4, 4);
        // Names the pass itself, which reaches pass 1 without changing the player's colour
        // settings.
        Api::Graphics::BlitPass(source, destination, effect->lutMaterial, pass);
        EXPECT_NEAR(ReadBack(destination, 1, 1).r, expected, kTolerance) << "pass " << pass;
    }
}
