// The depth-normals occlusion and the obscurance: the start checks, the clamps stored back, the
// temporaries' sizes by factor and shift, the vectors handed over, the copy when the shader turns
// unsupported, and an inside corner of a floor and a wall darkened as the occlusion is computed
// here while the open floor stays unchanged.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Materials/Material.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/Support/ImageEffects/AmbientOcclusionEffects.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Tests/Scripts/Support/ImageEffects/ImageEffectFixture.h"

using namespace ImageEffectTests;
using Request = Support::EffectTemporaries::Request;
using Support::DepthOcclusionEffect;
using Support::ObscuranceEffect;
namespace Names = Support::EffectProperties;

namespace
{
constexpr int32_t kBuffer = 7;
constexpr int kDepthNormalsBit = 2;
// Vertical field of view in degrees; 0.017453292 converts it to radians where the tangent is
// taken.
constexpr float kFov = 60.0f;
constexpr float kFar = 100.0f;

// Rounds to the nearest of 256 levels, as an 8-bit channel stores it. Halves round up: 0.5 * 255 =
// 127.5 becomes 128, so 0.5 reads back as about 0.50196, not 0.5.
float Quantised(float v)
{
    return std::round(std::clamp(v, 0.0f, 1.0f) * 255.0f) / 255.0f;
}

struct Vec3
{
    float x, y, z;
};
Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Needs a non-zero vector, since it divides by the length; the one caller passes z = 1.
Vec3 Normalised(Vec3 a) { return a * (1.0f / std::sqrt(Dot(a, a))); }

// One texel of a depth-normals texture as the engine packs it, 8 bits a channel.
struct DepthNormal
{
    float r, g, b, a;
};
// The normal is projected stereographically into r and g, and the depth is split into a coarse
// part in b and a fine part in a. The normal must not be (0, 0, -1), where the divisor n.z + 1 is
// zero. A wall normal (1, 0, 0) gives r of about 0.78, a floor normal (0, 0, 1) gives about 0.50.
DepthNormal Pack(float depth01, Vec3 n)
{
    const float scale = 1.7777f;
    const float px = n.x / (n.z + 1.0f) / scale * 0.5f + 0.5f;
    const float py = n.y / (n.z + 1.0f) / scale * 0.5f + 0.5f;
    // Kept below 1 because only the fraction is stored: a depth of exactly 1 would wrap round to
    // 0, the nearest value.
    const float d = std::clamp(depth01, 0.0f, 0.9999f);
    float dz = d - std::floor(d);
    const float dw = 255.0f * d - std::floor(255.0f * d);
    // Takes out what the fine channel carries, so b falls on a whole 8-bit level. For depth 0.1,
    // 255 * 0.1 = 25.5, so dw is 0.5 and dz becomes 25/255; DepthOf adds them back to about
    // 0.10001.
    dz -= dw / 255.0f;
    return {Quantised(px), Quantised(py), Quantised(dz), Quantised(dw)};
}

// A floor facing the camera 10 m away and a wall at x = -2 m in view space coming towards it.
class CornerScene
{
public:
    // m_FarX and m_FarY are half the width and height of the far plane; at 60 degrees and 100 m
    // the half height is about 57.7. They must be set before the body runs, because TexelAt reads
    // them.
    CornerScene(int size, float aspect) : m_Size(size), m_FarX(std::tan(kFov * 0.5f * 0.017453292f) * kFar * aspect),
                                          m_FarY(std::tan(kFov * 0.5f * 0.017453292f) * kFar)
    {
        // Rows are the outer loop, which fixes the y * size + x layout that Texel indexes.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                m_Texels.push_back(TexelAt(x, y));
    }
    // Coordinates outside the picture take the nearest edge texel, as a clamped texture does, so
    // samples projected off screen stay valid.
    DepthNormal Texel(int x, int y) const
    {
        x = std::clamp(x, 0, m_Size - 1);
        y = std::clamp(y, 0, m_Size - 1);
        return m_Texels[static_cast<size_t>(y * m_Size + x)];
    }
    static float DepthOf(const DepthNormal& t) { return t.b + t.a / 255.0f; }
    // Inverts the projection in Pack and yields a unit vector: g = (0, 0) gives (0, 0, 1) and g =
    // (1, 0) gives (1, 0, 0).
    static Vec3 NormalOf(const DepthNormal& t)
    {
        const float gx = (t.r * 2.0f - 1.0f) * 1.7777f, gy = (t.g * 2.0f - 1.0f) * 1.7777f;
        const float g2 = gx * gx + gy * gy;
        return Vec3{2.0f * gx, 2.0f * gy, 1.0f - g2} * (1.0f / (1.0f + g2));
    }
    DepthNormal Sample(float u, float v) const
    {
        // Takes the texel containing the point with no blending, since interpolating packed depths
        // would mix the coarse and fine parts wrongly.
        return Texel(static_cast<int>(std::floor(u * static_cast<float>(m_Size))), static_cast<int>(std::floor(v * static_cast<float>(m_Size))));
    }

    // The occlusion pass at sample level 1 (14 directions), the random rotation fixed to +z.
    float Occlusion(int x, int y, const DepthOcclusionEffect& e) const
    {
        const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(m_Size);
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(m_Size);
        const DepthNormal here = Texel(x, y);
        const float depth = DepthOf(here);
        const Vec3 normal = NormalOf(here);
        // The rotation passes through 8 bits too, so x and y are about 0.004 rather than 0; this
        // mirrors the noise texture of (0.5, 0.5, 1) used by the test.
        const Vec3 turn = Normalised(Vec3{Quantised(0.5f) * 2.0f - 1.0f, Quantised(0.5f) * 2.0f - 1.0f, 1.0f});
        // The ray to the far plane scaled by the 0 to 1 depth gives the view position; the camera
        // looks along -z, so a depth of 0.1 lands at z = -10.
        const Vec3 position = Vec3{(u * 2.0f - 1.0f) * m_FarX, (v * 2.0f - 1.0f) * m_FarY, -kFar} * depth;
        constexpr int kSamples = 14;
        float occluded = 0.0f;
        for (int i = 0; i < kSamples; ++i)
        {
            // Midpoints from 1/28 to 27/28 serve as the z of a unit vector; with ring as its x-y
            // length and the golden angle between neighbours, the directions spread evenly over a
            // hemisphere.
            const float k = (static_cast<float>(i) + 0.5f) / kSamples;
            const float ring = std::sqrt(1.0f - k * k);
            const float angle = static_cast<float>(i) * 2.3999632f;
            const Vec3 d0{ring * std::cos(angle), ring * std::sin(angle), k};
            // Reflects the direction in the plane across turn, which keeps its length, then scales
            // it by 0.25 + 0.75k so the samples fill the volume: about 0.28 for the first and 0.97
            // for the last.
            Vec3 direction = (d0 + turn * (-2.0f * Dot(d0, turn))) * (0.25f + 0.75f * k);
            // A direction pointing into the surface is mirrored, so every sample lies on the open
            // side and a flat surface does not occlude itself.
            if (Dot(direction, normal) < 0.0f)
                direction = direction * -1.0f;
            const Vec3 point = position + direction * e.sampleRadius;
            // Projects the sample back to the picture: dividing by -z and the far plane's slope
            // gives -1 to 1, then 0 to 1.
            const float au = point.x / (-point.z) * (kFar / m_FarX) * 0.5f + 0.5f;
            const float av = point.y / (-point.z) * (kFar / m_FarY) * 0.5f + 0.5f;
            // Positive when the sample lies behind the surface stored at that place. It is a
            // fraction of the far distance, the same unit as minDepth.
            const float step = -point.z / kFar - DepthOf(Sample(au, av));
            // The step in metres, measured against the sample radius and the attenuation. With
            // both at 1, a step of 0.01 is 1 m, so reach is 1 and the sample counts 0.5; larger
            // steps count less, so a distant foreground edge hardly darkens.
            const float reach = step * kFar / e.sampleRadius * (1.0f / e.attenuation);
            occluded += step > e.minDepth ? 1.0f / (1.0f + reach * reach) : 0.0f;
        }
        return 1.0f - std::clamp(occluded / kSamples * e.occlusionStrength, 0.0f, 1.0f);
    }
    // Red is about 0.78 for the wall normal and 0.50 for the floor, so 0.6 separates them. Row 0
    // is enough because the scene does not vary with y.
    bool IsWall(int x) const { return TexelAt(x, 0).r > 0.6f; }

private:
    DepthNormal TexelAt(int x, int y) const
    {
        // The x that this column's ray reaches at the far plane, not at the surface.
        const float rx = ((static_cast<float>(x) + 0.5f) / static_cast<float>(m_Size) * 2.0f - 1.0f) * m_FarX;
        (void)y;
        // The ray meets x = -2 at the fraction -2 / rx of the far distance: rx = -40 gives 0.05,
        // or 5 m. Rays going right never meet the wall, and 2 puts them beyond the floor. The wall
        // wins where rx is below -20.
        const float wallDepth = rx < 0.0f ? -2.0f / rx : 2.0f;
        if (wallDepth < kFloorDepth)
            return Pack(wallDepth, Vec3{1.0f, 0.0f, 0.0f});
        return Pack(kFloorDepth, Vec3{0.0f, 0.0f, 1.0f});
    }
    // A fraction of kFar, so this is the floor at 10 m.
    static constexpr float kFloorDepth = 0.1f;
    int m_Size;
    float m_FarX, m_FarY;
    std::vector<DepthNormal> m_Texels;
};

// The obscurance pass of the shader, the same corner as raw depths: view positions through the
// inverse projection, eleven spiral taps, the surface normals known here.
class ObscuranceCorner
{
public:
    // The matrix elements are indexed by column, row + 4 * column, here and in ViewAt.
    ObscuranceCorner(int size, const Api::Matrix4x4& projection) : m_Size(size), m_P(projection.GetElements()),
                                                                     m_Inverse(Api::Matrix4x4::Inverse(projection).GetElements())
    {
        const float t = 1.0f / m_P[5];
        // Reduces to 1 / m_P[0]: half the view's width per metre of depth, as m_FarY is half its
        // height.
        m_FarX = t * (m_P[5] / m_P[0]);
        m_FarY = t;
    }
    // The raw depth of the texel: the floor 10 m away, the wall at x = -2 m where it is nearer.
    float RawDepth(int x, int y) const
    {
        (void)y;
        const float rx = ((static_cast<float>(x) + 0.5f) / static_cast<float>(m_Size) * 2.0f - 1.0f) * m_FarX; // x per metre of depth
        // At rx = -0.4 the wall is met at 5 m. The huge value for rays going right makes the min
        // below choose the floor.
        const float wall = rx < 0.0f ? -2.0f / rx : 1e9f;
        const float z = -std::min(wall, kFloor);
        // Clip z divided by clip w, which is -z for a perspective projection; the next line moves
        // the result from -1..1 to the 0..1 stored in a depth texture.
        const float ndc = (m_P[10] * z + m_P[14]) / (-z);
        return ndc * 0.5f + 0.5f;
    }
    // The last column always looks at the floor, so anything measurably nearer than it is wall;
    // the small margin absorbs rounding.
    bool OnWall(int x) const { return RawDepth(x, 0) < RawDepth(m_Size - 1, 0) - 1e-6f; }
    // The depth comes from the whole texel but the ray goes through the exact u and v, so two
    // points inside one texel share a depth and still differ in position.
    Vec3 ViewAt(float u, float v) const
    {
        const int x = std::clamp(static_cast<int>(std::floor(u * static_cast<float>(m_Size))), 0, m_Size - 1);
        const int y = std::clamp(static_cast<int>(std::floor(v * static_cast<float>(m_Size))), 0, m_Size - 1);
        const float c[4] = {u * 2.0f - 1.0f, v * 2.0f - 1.0f, RawDepth(x, y) * 2.0f - 1.0f, 1.0f};
        float out[4] = {};
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k)
                out[r] += m_Inverse[static_cast<size_t>(r + 4 * k)] * c[k];
        // The inverse projection gives homogeneous coordinates; without the division by w the
        // position would have the wrong scale.
        return Vec3{out[0], out[1], out[2]} * (1.0f / out[3]);
    }
    // `nudge` moves every tap by a fraction of a texel: a tap on a texel's edge reads either side.
    float Obscurance(int x, int y, float radius, float strength, float nudge = 0.0f) const
    {
        const float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(m_Size);
        const float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(m_Size);
        const Vec3 position = ViewAt(u, v);
        const Vec3 normal = OnWall(x) ? Vec3{1.0f, 0.0f, 0.0f} : Vec3{0.0f, 0.0f, 1.0f};
        // The radius as a fraction of the picture's width: the view is 2 * depth * m_Inverse[0]
        // wide, hence the half. A radius of 1.5 at 10 m with m_Inverse[0] = 0.577 spans about
        // 0.13, and nearer surfaces spread their taps wider.
        const float reach = 0.5f * radius / (-position.z * m_Inverse[0]);
        constexpr int kTaps = 11;
        float sum = 0.0f;
        for (int i = 0; i < kTaps; ++i)
        {
            // Taps sit at the middles of eleven equal parts of the radius while the angle makes
            // seven full turns, so no tap falls on the pixel itself.
            const float k = (static_cast<float>(i) + 0.5f) / kTaps;
            const float angle = k * 7.0f * 6.2831853f; // the random texture is black: no spin
            const float shift = nudge / static_cast<float>(m_Size);
            const Vec3 q = ViewAt(u + k * reach * std::cos(angle) + shift, v + k * reach * std::sin(angle) + shift);
            const Vec3 d{q.x - position.x, q.y - position.y, q.z - position.z};
            const float dd = Dot(d, d);
            // Cubed below, this weight fades smoothly to zero at the radius; taps further away add
            // nothing instead of a negative amount.
            const float f = std::max(radius * radius - dd, 0.0f);
            // The 0.002 bias stops taps on the same plane from counting through rounding, and the
            // 0.0001 keeps the division finite when a tap lands on the pixel's own position.
            sum += f * f * f * std::max((Dot(d, normal) - 0.002f) / (dd + 0.0001f), 0.0f);
        }
        // Cancels the scale of the cubed squared distances, so the darkening does not grow with
        // the radius merely through its units.
        const float r6 = radius * radius * radius * radius * radius * radius;
        return std::clamp(1.0f - sum * strength * 5.0f / (r6 * kTaps), 0.0f, 1.0f);
    }

private:
    static constexpr float kFloor = 10.0f;
    int m_Size;
    Api::Matrix4x4::Elements m_P;
    Api::Matrix4x4::Elements m_Inverse;
    float m_FarX = 0.0f, m_FarY = 0.0f;
};

class OcclusionTest : public ImageEffectTest
{
protected:
    // Passing null leaves the effect without a shader, for the failing start check. The result is
    // null when the effect could not be added, so callers assert on it. Start is left to them,
    // because one test needs a frame without it.
    DepthOcclusionEffect* MakeOcclusion(const char* shader = "DepthOcclusion")
    {
        DepthOcclusionEffect* effect = AddEffect<DepthOcclusionEffect>();
        if (effect == nullptr)
            return nullptr;
        effect->occlusionShader = shader != nullptr ? EffectShader(shader) : nullptr;
        // The expected far corner and the corner scene are both computed from the field of view,
        // which needs a perspective camera.
        m_Camera->SetOrthographic(false);
        ApiCamera()->set_fieldOfView(kFov);
        return effect;
    }
    // Leaves the camera's projection alone; tests that depend on it set it themselves before
    // reading the matrix.
    ObscuranceEffect* MakeObscurance()
    {
        ObscuranceEffect* effect = AddEffect<ObscuranceEffect>();
        if (effect != nullptr)
            effect->obscuranceShader = EffectShader("Obscurance");
        return effect;
    }
    Api::Camera* ApiCamera() { return static_cast<Api::Camera*>(GetScriptingObjectForNative(m_Camera)); }
    Api::RenderTexture* Grey(int32_t width, int32_t height, float level)
    {
        return PictureOf(Pattern(width, height, [level](int32_t, int32_t) { return Api::Color(level, level, level, 1.0f); }));
    }
};
} // namespace

TEST_F(OcclusionTest, TheStartCheckWantsAFivePassShader)
{
    struct Case
    {
        const char* shader;
        bool supported;
    };
    for (const Case c : {Case{"DepthOcclusion", true}, Case{"TextureOverlay", false}, Case{nullptr, false}})
    {
        DepthOcclusionEffect* effect = MakeOcclusion(c.shader);
        ASSERT_NE(effect, nullptr);
        // Checked before Start, so the request cannot have come from the start check.
        EXPECT_NE(m_Camera->GetDepthTextureMode() & kDepthNormalsBit, 0) << "asked for at enable";
        effect->Start();
        EXPECT_EQ(effect->effectSupported, c.supported) << (c.shader ? c.shader : "none");
        EXPECT_EQ(IsEnabled(effect), c.supported) << (c.shader ? c.shader : "none");
        if (c.supported)
        {
            EXPECT_EQ(static_cast<int32_t>(effect->occlusionMaterial->get_hideFlags()), 61);
        }
    }
}

// Without a successful start check the frame still shows the picture, then the effect stops.
TEST_F(OcclusionTest, AnUnsupportedFrameCopiesThePictureAndDisables)
{
    DepthOcclusionEffect* effect = MakeOcclusion();
    ASSERT_NE(effect, nullptr);
    Api::RenderTexture* source = Grey(16, 16, 0.6f);
    Api::RenderTexture* destination = Picture(16, 16);
    // The record accumulates, so it is emptied right before the frame under test; the check below
    // then proves that the fallback borrows no temporary.
    Requests().clear();
    effect->OnRenderImage(source, destination);
    EXPECT_FALSE(IsEnabled(effect));
    EXPECT_TRUE(Near(ReadBack(destination, 3, 3), Api::Color(0.6f, 0.6f, 0.6f, 1.0f)));
    EXPECT_TRUE(Requests().empty());

    // A shader that turns unsupported after a good start: the same copy, never the target's old content.
    DepthOcclusionEffect* started = MakeOcclusion();
    ASSERT_NE(started, nullptr);
    started->Start();
    ASSERT_TRUE(started->effectSupported);
    // The earlier check has already passed, so only a renewed check during the frame can notice
    // this.
    started->occlusionShader = UnsupportedEffectShader("DepthOcclusion");
    // Red content makes a skipped copy obvious: the read would return red instead of the source's
    // grey.
    Api::RenderTexture* stale = PictureOf(Pattern(16, 16, [](int32_t, int32_t) { return Api::Color(1.0f, 0.0f, 0.0f, 1.0f); }));
    started->OnRenderImage(source, stale);
    EXPECT_FALSE(IsEnabled(started));
    EXPECT_TRUE(Near(ReadBack(stale, 8, 8), Api::Color(0.6f, 0.6f, 0.6f, 1.0f))) << Describe(ReadBack(stale, 8, 8));
}

TEST_F(OcclusionTest, TheSettingsAreClampedAndStoredAndTheTexturesFollowTheFactor)
{
    DepthOcclusionEffect* effect = MakeOcclusion();
    ASSERT_NE(effect, nullptr);
    effect->Start();
    ASSERT_TRUE(effect->effectSupported);
    // Both sides divide evenly by every stored factor used here, 1, 2, 4 and 6, so the expected
    // sizes do not depend on rounding.
    Api::RenderTexture* source = Grey(60, 36, 0.5f);
    struct Case
    {
        int32_t factor, smoothing;
        float radius, depth, strength, attenuation;
        int32_t storedFactor, storedSmoothing;
        float storedRadius, storedDepth, storedStrength, storedAttenuation;
    };
    // Each row gives the inputs, then the values stored back. The first is in range and unchanged;
    // the others cross limits on both sides: factor 1 to 6, smoothing 0 to 4, radius 0.05 to 1,
    // depth 0.00001 to 0.5, strength 0.5 to 4, attenuation 0.2 to 2.
    const Case cases[] = {
        {2, 2, 0.4f, 0.01f, 1.5f, 1.0f, 2, 2, 0.4f, 0.01f, 1.5f, 1.0f},
        {9, 0, 3.0f, 0.0f, 0.1f, 0.1f, 6, 0, 1.0f, 0.00001f, 0.5f, 0.2f},
        {0, 7, 0.0f, 0.9f, 9.0f, 5.0f, 1, 4, 0.05f, 0.5f, 4.0f, 2.0f},
        {4, -1, 0.5f, 0.2f, 2.0f, 0.5f, 4, 0, 0.5f, 0.2f, 2.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        effect->downsampleFactor = c.factor;
        effect->smoothingAmount = c.smoothing;
        effect->sampleRadius = c.radius;
        effect->minDepth = c.depth;
        effect->occlusionStrength = c.strength;
        effect->attenuation = c.attenuation;
        Requests().clear();
        effect->OnRenderImage(source, Picture(60, 36));
        EXPECT_EQ(effect->downsampleFactor, c.storedFactor);
        EXPECT_EQ(effect->smoothingAmount, c.storedSmoothing);
        EXPECT_FLOAT_EQ(effect->sampleRadius, c.storedRadius);
        EXPECT_FLOAT_EQ(effect->minDepth, c.storedDepth);
        EXPECT_FLOAT_EQ(effect->occlusionStrength, c.storedStrength);
        EXPECT_FLOAT_EQ(effect->attenuation, c.storedAttenuation);
        // Uses the stored factor, not the one set: 9 becomes 6, so the occlusion texture is 10 by
        // 6.
        const int32_t w = 60 / c.storedFactor, h = 36 / c.storedFactor;
        std::vector<Request> expected = {{w, h, 0, kBuffer}};
        // Smoothing adds two full-size textures whatever its amount: 2 and 4 passes borrow the
        // same pair.
        if (c.storedSmoothing > 0)
            expected.insert(expected.end(), {{60, 36, 0, kBuffer}, {60, 36, 0, kBuffer}});
        EXPECT_EQ(Requests(), expected) << c.factor;
        EXPECT_EQ(LentTemporaries(), 0u);
        // Without a noise texture the noise scale is the occlusion texture's size in texels.
        const ColorRGBAf scale = VectorOf(effect->occlusionMaterial, Names::kNoiseScale);
        EXPECT_EQ(scale.r, static_cast<float>(w));
        EXPECT_EQ(scale.g, static_cast<float>(h));
        const ColorRGBAf parameters = VectorOf(effect->occlusionMaterial, Names::kOcclusionParameters);
        // Handed over as a reciprocal, the same 1 / attenuation that CornerScene::Occlusion
        // multiplies by.
        EXPECT_FLOAT_EQ(parameters.b, 1.0f / c.storedAttenuation);
    }
    // Half the far plane's height, about 57.7; the width follows by the aspect, as in CornerScene.
    const float y = std::tan(kFov * 0.017453292f * 0.5f) * kFar;
    const ColorRGBAf corner = VectorOf(effect->occlusionMaterial, Names::kFarCorner);
    EXPECT_NEAR(corner.r, y * ApiCamera()->get_aspect(), 1e-3f);
    EXPECT_NEAR(corner.g, y, 1e-3f);
    EXPECT_FLOAT_EQ(corner.b, kFar);
}

TEST_F(OcclusionTest, AnInsideCornerDarkensAsComputedHereAndTheOpenFloorStays)
{
    constexpr int kSide = 32;
    DepthOcclusionEffect* effect = MakeOcclusion();
    ASSERT_NE(effect, nullptr);
    // Every texel encodes the rotation that Occlusion assumes, so the result does not depend on
    // how the noise is tiled.
    effect->noiseMap = Pattern(4, 4, [](int32_t, int32_t) { return Api::Color(0.5f, 0.5f, 1.0f, 1.0f); });
    effect->Start();
    ASSERT_TRUE(effect->effectSupported);
    // Smoothing would mix neighbours and a larger factor would share one occlusion texel between
    // pixels; either would break the comparison pixel by pixel.
    effect->smoothingAmount = 0;
    effect->downsampleFactor = 1;
    effect->sampleRadius = 1.0f;
    const CornerScene scene(kSide, ApiCamera()->get_aspect());
    // The texels are already rounded to 8 bits, so storing them changes nothing and both
    // computations start from equal depths and normals.
    Api::Texture2D* depthNormals = Pattern(kSide, kSide, [&](int32_t x, int32_t y) {
        const DepthNormal t = scene.Texel(x, y);
        return Api::Color(t.r, t.g, t.b, t.a);
    });
    PublishCameraTexture("_CameraDepthNormalsTexture", depthNormals);
    Api::RenderTexture* destination = Picture(kSide, kSide);
    effect->OnRenderImage(Grey(kSide, kSide, 0.8f), destination);

    int darkened = 0;
    for (int y = 4; y < kSide; y += 9)
    {
        for (int x = 0; x < kSide; ++x)
        {
            const float expected = 0.8f * scene.Occlusion(x, y, *effect);
            const float out = ReadBack(destination, x, y).r;
            EXPECT_NEAR(out, expected, 4.0f / 255.0f) << x << "," << y << (scene.IsWall(x) ? " wall" : " floor");
            // Counts pixels whose expected value falls at least a little below the 0.8 source;
            // without it a scene with no occlusion at all would pass.
            darkened += expected < 0.75f ? 1 : 0;
            // The right quarter lies well away from the wall on the left, so it gets the tight
            // tolerance against the untouched source.
            if (x > 3 * kSide / 4)
            {
                EXPECT_NEAR(out, 0.8f, kTolerance) << "open floor " << x << "," << y;
            }
        }
    }
    EXPECT_GT(darkened, 0) << "the corner darkens";
    EXPECT_EQ(LentTemporaries(), 0u);
}

TEST_F(OcclusionTest, TheObscuranceTexturesFollowTheShiftAndTheBlurPairs)
{
    ObscuranceEffect* effect = MakeObscurance();
    ASSERT_NE(effect, nullptr);
    struct Case
    {
        int32_t shift, blurs;
        std::vector<Request> requests;
    };
    // Odd sides show that halving rounds down: 1023 gives 511 and 767 gives 383.
    const Request full{1023, 767, 0, kBuffer};
    const Request half{511, 383, 0, kBuffer};
    // One texture for the obscurance, two full-size ones for each blur pass, and one more
    // full-size one when the shift is not zero. So shift 1 with one blur makes 1 + 2 + 1 = 4, and
    // two blurs without a shift make 5.
    const Case cases[] = {
        {0, 0, {full}},
        {1, 1, {half, full, full, full}},
        {33, 0, {half, full}}, // the shift's low five bits
        {0, 2, {full, full, full, full, full}},
    };
    Api::RenderTexture* source = Grey(1023, 767, 0.5f);
    for (const Case& c : cases)
    {
        effect->downsampleShift = c.shift;
        effect->blurPasses = c.blurs;
        Requests().clear();
        effect->OnRenderImage(source, Picture(1023, 767));
        EXPECT_EQ(Requests(), c.requests) << c.shift << " " << c.blurs;
        EXPECT_EQ(LentTemporaries(), 0u);
    }
}

TEST_F(OcclusionTest, TheProjectionInfoUsesTheScreenSizeAndTheMaterialGoesAtDisable)
{
    ObscuranceEffect* effect = MakeObscurance();
    ASSERT_NE(effect, nullptr);
    m_Camera->SetOrthographic(false);
    effect->radius = 0.7f;
    effect->OnRenderImage(Grey(50, 40, 0.5f), Picture(50, 40));
    Api::Material* material = effect->obscuranceMaterial;
    ASSERT_TRUE(Api::Object::IsAlive(material));
    const auto p = ApiCamera()->get_projectionMatrix().GetElements();
    const auto w = static_cast<float>(Api::Screen::get_width());
    const auto h = static_cast<float>(Api::Screen::get_height());
    // The source is 50 wide, so the screen must differ or a projection info built from the source
    // size would pass unnoticed.
    ASSERT_NE(w, 50.0f);
    const ColorRGBAf info = VectorOf(material, Names::kProjectionInfo);
    // Together with the third component this maps a pixel column to x / z: column 0 gives 1 / p[0]
    // for a centred projection and column w gives -1 / p[0]. As z is negative, these are the left
    // and right edges. The second and fourth do the same for rows.
    EXPECT_FLOAT_EQ(info.r, -2.0f / (w * p[0]));
    EXPECT_FLOAT_EQ(info.g, -2.0f / (h * p[5]));
    EXPECT_FLOAT_EQ(info.b, (1.0f - p[2]) / p[0]);
    EXPECT_FLOAT_EQ(info.a, (1.0f + p[6]) / p[5]);
    // The shader receives the radius squared: 0.7 * 0.7.
    EXPECT_FLOAT_EQ(NativeOf(material)->GetFloat(ShaderPropertyID(Names::kRadiusSquared)), 0.49f);

    effect->set_enabled(false);
    // Disabling must both destroy the material and clear the field, so a later enable cannot pick
    // up a dead object.
    EXPECT_FALSE(Api::Object::IsAlive(material));
    EXPECT_EQ(effect->obscuranceMaterial, nullptr);
}

TEST_F(OcclusionTest, TheObscuranceDarkensTheCornerAsComputedHereAndTheOpenFloorStays)
{
    constexpr int kSide = 32;
    constexpr int32_t kFloatTexture = 20;
    ObscuranceEffect* effect = MakeObscurance();
    ASSERT_NE(effect, nullptr);
    m_Camera->SetOrthographic(false);
    // Must come before the scene is built, because ObscuranceCorner copies the projection once in
    // its constructor.
    ApiCamera()->set_fieldOfView(kFov);
    effect->radius = 1.5f;
    effect->strength = 1.0f;
    effect->blurPasses = 0;
    // Black texels add no spin to the tap angle, which is what Obscurance assumes.
    effect->randomTexture = Pattern(4, 4, [](int32_t, int32_t) { return Api::Color(0.0f, 0.0f, 0.0f, 1.0f); });
    const ObscuranceCorner scene(kSide, ApiCamera()->get_projectionMatrix());
    auto* depth = KeepScript(VortanNew<Api::Texture2D>(kSide, kSide, kFloatTexture, false));
    for (int32_t y = 0; y < kSide; ++y)
        for (int32_t x = 0; x < kSide; ++x)
        {
            const float d = scene.RawDepth(x, y);
            depth->SetPixel(x, y, Api::Color(d, d, d, 1.0f));
        }
    depth->Apply(false, false);
    // Point filtering and clamping match the floor and clamp in ViewAt; blended depths at the
    // crease would give positions on neither surface.
    depth->set_filterMode(kPointFilter);
    depth->set_wrapMode(kClampWrap);
    PublishCameraTexture("_CameraDepthTexture", depth);

    Api::RenderTexture* destination = Picture(kSide, kSide);
    effect->OnRenderImage(Grey(kSide, kSide, 0.8f), destination);
    int darkened = 0, compared = 0;
    for (int y = 5; y < kSide; y += 8)
    {
        for (int x = 0; x < kSide; ++x)
        {
            // The crease's pixels take their normal from both surfaces: no one plane to compare with.
            if (scene.OnWall(x) != scene.OnWall(x ^ 1))
                continue;
            // Nor a texel whose taps sit on texel edges, where the GPU's rounding may pick either texel.
            const float r = effect->radius, k = effect->strength;
            // Moves the taps a hundredth of a texel each way; if that changes the result by more
            // than one 8-bit level, a tap lies too close to an edge to predict.
            if (std::fabs(scene.Obscurance(x, y, r, k, 0.01f) - scene.Obscurance(x, y, r, k, -0.01f)) > 1.0f / 255.0f)
                continue;
            const float expected = 0.8f * scene.Obscurance(x, y, effect->radius, effect->strength);
            ++compared;
            const float out = ReadBack(destination, x, y).r;
            EXPECT_NEAR(out, expected, 4.0f / 255.0f) << x << "," << y << (scene.OnWall(x) ? " wall" : " floor");
            darkened += expected < 0.75f ? 1 : 0;
            if (x > 3 * kSide / 4)
            {
                EXPECT_NEAR(out, 0.8f, kTolerance) << "open floor " << x << "," << y;
            }
        }
    }
    EXPECT_GT(darkened, 0) << "the corner darkens";
    // Four rows of 32 give 128 candidates and more than 96 must remain, so the two skips above
    // cannot quietly empty the test.
    EXPECT_GT(compared, 3 * kSide) << "most texels are compared";
    EXPECT_EQ(LentTemporaries(), 0u);
}
