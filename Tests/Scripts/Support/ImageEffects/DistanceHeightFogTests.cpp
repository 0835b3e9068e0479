// The distance and height fog: the plain copy with both fogs off, the scene fog's parameters by
// mode, the height and distance vectors, the frustum corners as rows, and fogged pixels computed
// here from the depth each texel reconstructs to (linear distance fog, height fog below the plane).
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/Materials/Material.h"
#include "Scripts/EngineApi/Quaternion.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Support/ImageEffects/DistanceHeightFogEffect.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Tests/Scripts/Support/ImageEffects/ImageEffectFixture.h"

using namespace ImageEffectTests;
using Support::DistanceHeightFogEffect;
namespace Names = Support::EffectProperties;

namespace
{
constexpr int32_t kSide = 32;
constexpr float kNear = 0.3f;
constexpr float kFar = 100.0f;
constexpr float kFov = 60.0f;

// Depth texels 240/255 .. 255/255 along x: about 4 m out to the far plane.
float DepthTexel(int32_t x)
{
    // The ramp repeats after 16 columns, so columns 15 and 31 both hold raw depth 1, the far
    // plane. The values are whole 255ths, which an 8-bit channel stores without rounding.
    return static_cast<float>(240 + x % 16) / 255.0f;
}

// An offset from the camera to the far plane, not a unit vector: multiplied by a 0..1 linear depth
// it gives the offset from the camera to the surface seen at that texel.
struct CornerRay
{
    float x, y, z;
};

class FogTest : public ImageEffectTest
{
protected:
    void TearDown() override
    {
        // The slot still points at the settings the last SceneFog call installed, so it is emptied
        // before the base fixture tears down.
        SetManagerBySlot(kRenderSettingsSlot, nullptr);
        ImageEffectTest::TearDown();
    }

    // Returns null when the effect could not be added, so callers assert on the result before
    // using it. The camera is made perspective with a known field of view because the expected
    // corner rays are computed from kFov.
    DistanceHeightFogEffect* MakeFog()
    {
        DistanceHeightFogEffect* fog = AddEffect<DistanceHeightFogEffect>();
        if (fog == nullptr)
            return nullptr;
        fog->fogPassShader = EffectShader("DistanceHeightFog");
        m_Camera->SetOrthographic(false);
        ApiCamera()->set_fieldOfView(kFov);
        return fog;
    }
    Api::Camera* ApiCamera() { return static_cast<Api::Camera*>(GetScriptingObjectForNative(m_Camera)); }

    // Builds a fresh settings object per call and installs it once its fields are filled,
    // replacing the one from an earlier call. The tests call this before OnRenderImage so that the
    // frame sees the new values.
    void SceneFog(int32_t mode, float density, float start, float end)
    {
        RenderSettings* settings = Keep(NewObject<RenderSettings>());
        settings->m_Fog = true;
        settings->m_FogMode = mode;
        settings->m_FogDensity = density;
        settings->m_LinearFogStart = start;
        settings->m_LinearFogEnd = end;
        SetManagerBySlot(kRenderSettingsSlot, settings);
    }

    // The depth texture and the camera values a camera's render leaves for the passes after it.
    void DepthAndCameraValues()
    {
        // Depth varies along x alone, so the expected distance of a texel depends on its column
        // and not on its row.
        Api::Texture2D* depth = Pattern(kSide, kSide, [](int32_t x, int32_t) {
            const float d = DepthTexel(x);
            return Api::Color(d, d, d, 1.0f);
        });
        PublishCameraTexture("_CameraDepthTexture", depth);
        const float r = kFar / kNear;
        // The shader's linear depth is 1 / (x * raw + y) with the first two components: raw 0
        // gives near / far = 0.003 and raw 1 gives 1. Depth01 below repeats this formula and has
        // to stay in step with it.
        SetBuiltin("_ZBufferParams", Vector4f(1.0f - r, r, (1.0f - r) / kFar, r / kFar));
        SetBuiltin("_ProjectionParams", Vector4f(1.0f, kNear, kFar, 1.0f / kFar));
        // White fog over a black source makes a pixel's value equal to the amount of fog on it.
        SetBuiltin("tavix_FogColor", Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    }
    void SetBuiltin(const char* name, const Vector4f& value)
    {
        int index = -1;
        // A failed assertion leaves this helper but not the calling test; it does keep the index
        // of -1 from reaching the device.
        ASSERT_TRUE(FindBuiltinVector(name, &index)) << name;
        Device().SetBuiltinVector(index, value);
    }

    // The far-plane ray at a texel: the corner rows interpolated across the quad.
    CornerRay RayAt(DistanceHeightFogEffect* fog, int32_t x, int32_t y)
    {
        // The corners are read back from the material, so this works only after a frame of the
        // effect has written them. Where those corners are right is checked separately by the
        // corner row test.
        const int32_t at = NativeOf(fog->fogMaterial)->PeekSharedMaterialData()->properties.FindPropertyIndex(ShaderPropertyID(Names::kFrustumCorners), kShaderPropMatrix);
        // An expectation rather than an assertion, since gtest's fatal assertions cannot be used
        // in a function that returns a value.
        EXPECT_GE(at, 0);
        const Matrix4x4f m = NativeOf(fog->fogMaterial)->PeekSharedMaterialData()->properties.GetMatrixAt(at);
        // Texel centres, as the rasterizer interpolates them: column 0 gives u = 0.5 / 32 =
        // 0.015625. v = 0 is the bottom of the picture, which is why rows 3 and 2 are weighted by
        // 1 - v.
        const float u = (static_cast<float>(x) + 0.5f) / kSide;
        const float v = (static_cast<float>(y) + 0.5f) / kSide;
        // Rows: 0 top left, 1 top right, 2 bottom right, 3 bottom left.
        auto row = [&](int i, int c) { return m.Get(i, c); };
        CornerRay ray{};
        float* out[3] = {&ray.x, &ray.y, &ray.z};
        for (int c = 0; c < 3; ++c)
        {
            const float bottom = row(3, c) * (1.0f - u) + row(2, c) * u;
            const float top = row(0, c) * (1.0f - u) + row(1, c) * u;
            *out[c] = bottom * (1.0f - v) + top * v;
        }
        return ray;
    }
    // Linear depth as a fraction of the far distance. Column 0 has raw 240/255 and r = 333.33,
    // giving 1 / 20.55 = 0.0487, or about 4.9 m; column 14 is already at about 43 m.
    static float Depth01(int32_t x)
    {
        const float r = kFar / kNear;
        return 1.0f / ((1.0f - r) * DepthTexel(x) + r);
    }
};
} // namespace

TEST_F(FogTest, BothFogsOffIsAPlainCopy)
{
    DistanceHeightFogEffect* fog = MakeFog();
    ASSERT_NE(fog, nullptr);
    fog->fogByDistance = false;
    fog->fogByHeight = false;
    // Red grows with x and green with y, so a copy that was shifted or flipped would not match the
    // source at the sampled texels.
    Api::RenderTexture* source = PictureOf(Pattern(kSide, kSide, [](int32_t x, int32_t y) { return Api::Color(x / 31.0f, y / 31.0f, 0.3f, 1.0f); }));
    Api::RenderTexture* destination = Picture(kSide, kSide);
    fog->OnRenderImage(source, destination);
    ASSERT_TRUE(Api::Object::IsAlive(fog->fogMaterial)) << "the shader is valid";
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{20, 7}, std::pair{31, 31}})
        EXPECT_TRUE(Near(ReadBack(destination, x, y), ReadBack(source, x, y)));
    // Bit 1 of the mode is the depth texture. It is requested even though both fogs are off.
    EXPECT_NE(m_Camera->GetDepthTextureMode() & 1, 0) << "the fog asks for the depth texture";
}

TEST_F(FogTest, TheSceneFogAndTheHeightAndDistanceVectors)
{
    DistanceHeightFogEffect* fog = MakeFog();
    ASSERT_NE(fog, nullptr);
    struct Case
    {
        int32_t mode;
        float density, start, end;
        // Slope and offset of the linear ramp, visible = z * distance + w, with z = -1 / (end -
        // start) and w = end / (end - start). For 2 to 12 that is -1/10 and 12/10. Both are 0 when
        // the span is too small to divide by, and in the exponential modes.
        float z, w;
    };
    const Case cases[] = {
        {RenderSettings::kFogLinear, 0.5f, 2.0f, 12.0f, -0.1f, 1.2f},
        {RenderSettings::kFogLinear, 0.5f, 5.0f, 5.00005f, 0.0f, 0.0f}, // span within the guard
        {RenderSettings::kFogExponential, 0.25f, 2.0f, 12.0f, 0.0f, 0.0f},
        {RenderSettings::kFogExponentialSquared, 0.75f, 2.0f, 12.0f, 0.0f, 0.0f},
    };
    Api::RenderTexture* source = Picture(kSide, kSide);
    for (const Case& c : cases)
    {
        SceneFog(c.mode, c.density, c.start, c.end);
        fog->OnRenderImage(source, Picture(kSide, kSide));
        const ColorRGBAf parameters = VectorOf(fog->fogMaterial, Names::kSceneFogParameters);
        // The two density terms are expected in linear mode as well, where the ramp is filled in
        // too.
        EXPECT_FLOAT_EQ(parameters.r, c.density * 1.2011224f) << c.mode;
        EXPECT_FLOAT_EQ(parameters.g, c.density * 1.442695f) << c.mode;
        EXPECT_NEAR(parameters.b, c.z, 1e-5f) << c.mode;
        EXPECT_NEAR(parameters.a, c.w, 1e-5f) << c.mode;
        EXPECT_FLOAT_EQ(VectorOf(fog->fogMaterial, Names::kSceneFogMode).r, static_cast<float>(c.mode));
    }

    struct Place
    {
        float cameraY, offset;
        bool skipFar, radial;
        // Expected outputs: below is 1 with the camera at or under the fog's top; start is the
        // negated offset, with negative offsets cut to 0 (-5 gives 0, 3 gives -3); far is 1 when
        // far pixels are skipped and 2 when they are fogged.
        float below, start, far, radialFlag;
    };
    const Place places[] = {
        {1.0f, -5.0f, true, false, 1.0f, 0.0f, 1.0f, 0.0f}, // at the fog's top counts as inside
        {1.5f, 3.0f, false, true, 0.0f, -3.0f, 2.0f, 1.0f},
        {0.2f, 0.0f, true, false, 1.0f, 0.0f, 1.0f, 0.0f},
    };
    for (const Place& p : places)
    {
        ApiCamera()->get_transform()->set_position(Api::Vector3(0.0f, p.cameraY, 0.0f));
        fog->startOffset = p.offset;
        fog->skipFarPixels = p.skipFar;
        fog->radialDistance = p.radial;
        fog->OnRenderImage(source, Picture(kSide, kSide));
        const ColorRGBAf height = VectorOf(fog->fogMaterial, Names::kHeightParameters);
        EXPECT_FLOAT_EQ(height.r, fog->fogHeight);
        EXPECT_FLOAT_EQ(height.g, p.cameraY - fog->fogHeight);
        EXPECT_EQ(height.b, p.below) << p.cameraY;
        // The material receives half the density, which is why the pixel test below works with 0.1
        // for a density of 0.2.
        EXPECT_FLOAT_EQ(height.a, fog->fogHeightDensity * 0.5f);
        const ColorRGBAf distance = VectorOf(fog->fogMaterial, Names::kDistanceParameters);
        EXPECT_EQ(distance.r, p.start) << p.offset;
        EXPECT_EQ(distance.g, p.far);
        EXPECT_EQ(VectorOf(fog->fogMaterial, Names::kSceneFogMode).g, p.radialFlag);
    }
}

TEST_F(FogTest, TheCornerRowsRunFromTopLeftClockwise)
{
    DistanceHeightFogEffect* fog = MakeFog();
    ASSERT_NE(fog, nullptr);
    Api::Transform* transform = ApiCamera()->get_transform();
    // Turning the camera separates its axes from the world's, so corners left in camera space
    // would fail the comparison.
    transform->set_rotation(Api::Quaternion::AngleAxis(30.0f, Api::Vector3(0.0f, 1.0f, 0.0f)));
    fog->OnRenderImage(Picture(kSide, kSide), Picture(kSide, kSide));
    const float aspect = ApiCamera()->get_aspect();
    // Half the vertical field of view in radians: tan(30 degrees) = 0.577, so at the far plane of
    // 100 the picture reaches 57.7 up and down, and that times the aspect to the sides.
    const float t = std::tan(kFov * 0.5f * 0.017453292f);
    const Api::Vector3 right = transform->TransformDirection(Api::Vector3(1.0f, 0.0f, 0.0f));
    const Api::Vector3 up = transform->TransformDirection(Api::Vector3(0.0f, 1.0f, 0.0f));
    const Api::Vector3 forward = transform->TransformDirection(Api::Vector3(0.0f, 0.0f, 1.0f));
    // Each corner ray reaches the far plane: forward * far plus the half extents there.
    const struct
    {
        float sx, sy;
    } corners[] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
    const int32_t at = NativeOf(fog->fogMaterial)->PeekSharedMaterialData()->properties.FindPropertyIndex(ShaderPropertyID(Names::kFrustumCorners), kShaderPropMatrix);
    ASSERT_GE(at, 0);
    const Matrix4x4f m = NativeOf(fog->fogMaterial)->PeekSharedMaterialData()->properties.GetMatrixAt(at);
    for (int row = 0; row < 4; ++row)
    {
        const Api::Vector3 expected = forward * kFar + right * (corners[row].sx * kFar * t * aspect) + up * (corners[row].sy * kFar * t);
        EXPECT_NEAR(m.Get(row, 0), expected.x, 1e-2f) << row;
        EXPECT_NEAR(m.Get(row, 1), expected.y, 1e-2f) << row;
        // The components run up to around a hundred, so the tolerance of 0.01 leaves room for
        // float rounding in the rotation and the tangent.
        EXPECT_NEAR(m.Get(row, 2), expected.z, 1e-2f) << row;
        EXPECT_EQ(m.Get(row, 3), 0.0f);
    }
    EXPECT_EQ(m.Get(3, 3), 0.0f);
}

// A black picture under white fog: each texel shows 1 - its visibility.
TEST_F(FogTest, LinearDistanceFogFollowsTheRampAndHeightFogOnlyBelowThePlane)
{
    DistanceHeightFogEffect* fog = MakeFog();
    ASSERT_NE(fog, nullptr);
    // A ramp from 5 to 40 has a span of 35, the divisor used in distanceVisible. Change both
    // together.
    SceneFog(RenderSettings::kFogLinear, 0.0f, 5.0f, 40.0f);
    DepthAndCameraValues();
    // Puts the camera above the fog's top, so that rays pointing down far enough enter the fog and
    // the others stay out of it.
    ApiCamera()->get_transform()->set_position(Api::Vector3(0.0f, 3.0f, 0.0f));
    fog->fogHeightDensity = 0.2f;
    Api::RenderTexture* source = PictureOf(Pattern(kSide, kSide, [](int32_t, int32_t) { return Api::Color(0.0f, 0.0f, 0.0f, 1.0f); }));

    auto distanceVisible = [](int32_t x) {
        if (DepthTexel(x) >= 0.99999f)
            return 1.0f; // far pixels are skipped
        // Distance here is depth along the view axis, not the length of the ray. Column 12 lies at
        // about 20.4 m, so (40 - 20.4) / 35 = 0.56 of the picture stays visible; column 0 at 4.9 m
        // exceeds 1 and is clamped.
        const float distance = Depth01(x) * kFar;
        return std::clamp(distance * (-1.0f / 35.0f) + 40.0f / 35.0f, 0.0f, 1.0f);
    };
    auto heightVisible = [&](int32_t x, int32_t y) {
        const CornerRay ray = RayAt(fog, x, y);
        const float d = Depth01(x);
        // Scaling the far-plane ray by linear depth gives the offset from the camera to the
        // surface; its y decides on which side of the fog's top the surface lies.
        const float tx = d * ray.x, ty = d * ray.y, tz = d * ray.z;
        const float cameraAbove = 3.0f - fog->fogHeight;
        const float pointAbove = cameraAbove + ty;
        // The share of the ray that runs under the fog's top: 0 with both ends above, 1 with both
        // below. When the ray crosses, it is the depth of the lower end over the height between
        // the ends: from 2 above to 6 below gives 6 / 8 = 0.75.
        float inside = 0.0f;
        if (cameraAbove <= 0.0f && pointAbove <= 0.0f)
            inside = 1.0f;
        else if (!(cameraAbove > 0.0f && pointAbove > 0.0f))
            inside = -std::min(cameraAbove, pointAbove) / std::fabs(pointAbove - cameraAbove);
        // The ray's full length counts here, unlike in the distance fog. A 10 m ray with 0.75 of
        // it inside keeps exp(-0.1 * 2 * 10 * 0.75) = 0.22 visible.
        return std::exp(-0.1f * 2.0f * std::sqrt(tx * tx + ty * ty + tz * tz) * inside);
    };
    struct Case
    {
        bool distance, height;
    };
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}})
    {
        fog->fogByDistance = c.distance;
        fog->fogByHeight = c.height;
        Api::RenderTexture* destination = Picture(kSide, kSide);
        fog->OnRenderImage(source, destination);
        // Counts of clearly fogged and nearly clear texels. Both must end above zero, otherwise a
        // uniform picture could match without exercising the fog's boundary.
        int fogged = 0, clear = 0;
        for (int32_t y = 1; y < kSide; y += 5)
        {
            // Steps of 3 across two 16-column ramps reach near, middle and far depths, including
            // column 15 at the far plane.
            for (int32_t x = 0; x < kSide; x += 3)
            {
                // Visibilities multiply, so with both fogs on a texel half visible through each
                // shows a quarter. A fog that is off counts as 1.
                const float visible = (c.distance ? distanceVisible(x) : 1.0f) * (c.height ? heightVisible(x, y) : 1.0f);
                const float out = ReadBack(destination, x, y).r;
                EXPECT_NEAR(out, 1.0f - visible, 4.0f / 255.0f) << c.distance << c.height << " at " << x << "," << y;
                (visible < 0.9f ? fogged : clear) += 1;
            }
        }
        EXPECT_GT(fogged, 0);
        EXPECT_GT(clear, 0);
    }
}
