// Camera motion blur: the velocity buffer's and tiles' sizes by reduction and cap, the cap stored
// back by mode, the pose remembered once per engine frame and reset on reactivation, the auxiliary
// camera, and a turning camera smearing stripes as the passes are computed here.
#include <gtest/gtest.h>

#include <cmath>

#include "Runtime/Objects/TimeManager.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Matrix4x4.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Quaternion.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Support/ImageEffects/CameraMotionBlurEffect.h"
#include "Scripts/Support/ImageEffects/ImageEffectPropertyNames.h"
#include "Scripts/Support/ImageEffects/ImageEffectTexts.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Support/ImageEffects/CpuPicture.h"
#include "Tests/Scripts/Support/ImageEffects/DepthOfFieldFixture.h"
#include "Tests/Scripts/Support/ImageEffects/ImageEffectFixture.h"

using namespace ImageEffectTests;
using Request = Support::EffectTemporaries::Request;
using Support::CameraMotionBlurEffect;

namespace
{
// MotionModel, Stripes and Smear share this picture size, so a texel of the computed picture can
// be compared directly with the same texel of the rendered one.
constexpr int32_t kWidth = 48;
constexpr int32_t kHeight = 24;
// A whole number of 255ths, so the depth written into the 8-bit texture in Blur is the same number
// that MotionModel puts into its clip positions.
constexpr float kDepthByte = 200.0f / 255.0f;
constexpr int kSamples = 12;

// Bars three texels wide along x: columns 0 to 2 are 0.85, columns 3 to 5 are 0.15, and so on with
// a period of six. The row is ignored, so only motion across the picture can change it.
float Stripe(int32_t x, int32_t)
{
    return (x / 3) % 2 == 0 ? 0.85f : 0.15f;
}

// A motion in texels of the picture, pointing from where a point was in the previous frame to
// where it is now.
struct Velocity
{
    float x = 0.0f, y = 0.0f;
    float Length() const { return std::sqrt(x * x + y * y); }
};

// Column-major 4 x 4 times a column vector.
std::array<float, 4> Transform4(const Api::Matrix4x4& m, const std::array<float, 4>& v)
{
    // The element at a row and column is e[row + 4 * column], so row 1 reads e[1], e[5], e[9] and
    // e[13].
    const auto e = m.GetElements();
    std::array<float, 4> out{};
    for (int row = 0; row < 4; ++row)
        out[row] = e[row] * v[0] + e[row + 4] * v[1] + e[row + 8] * v[2] + e[row + 12] * v[3];
    return out;
}

// The reconstruction (passes 0, 2, 3, 4 without jitter) of the stripes over a flat depth.
class MotionModel
{
public:
    // Reprojects the centre of each texel with toPrevious, which must map current clip space to
    // the previous frame's clip space, and stores the capped motion. The tile size doubles as the
    // cap and must be above zero, since the tile lookups divide by it.
    MotionModel(const Api::Matrix4x4& toPrevious, float scale, int32_t tileSize)
        : m_Velocity(kWidth * kHeight), m_TileSize(tileSize)
    {
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                // The half moves from the texel's corner to its centre: column 24 gives u = 24.5 /
                // 48 = 0.5104 and a clip x of 0.0208.
                const float u = (x + 0.5f) / kWidth, v = (y + 0.5f) / kHeight;
                const std::array<float, 4> clip{u * 2 - 1, v * 2 - 1, kDepthByte * 2 - 1, 1};
                std::array<float, 4> previous = Transform4(toPrevious, clip);
                // The previous position needs its perspective divide, while the current one has w
                // = 1 already. Clip space spans 2, so half the width turns a difference into
                // texels: 0.125 across becomes 0.125 * 0.5 * 48 = 3 texels.
                Velocity velocity{(clip[0] - previous[0] / previous[3]) * 0.5f * kWidth * scale,
                                  (clip[1] - previous[1] / previous[3]) * 0.5f * kHeight * scale};
                const float length = velocity.Length();
                // Shortens the vector and keeps its direction: (6, 8) has length 10 and becomes
                // (3.6, 4.8) at a tile size of 6. With no motion longer than a tile, a search of
                // the adjoining tiles finds whatever can smear into a texel.
                if (length > static_cast<float>(tileSize))
                    velocity = {velocity.x * tileSize / length, velocity.y * tileSize / length};
                m_Velocity[static_cast<size_t>(y * kWidth + x)] = velocity;
            }
    }
    Velocity At(int32_t x, int32_t y) const
    {
        // Coordinates outside the picture take the nearest edge texel. Taps past the border need
        // this, and so would tiles that stick out of the picture when its size is no multiple of
        // the tile size.
        return m_Velocity[static_cast<size_t>(std::clamp(y, 0, kHeight - 1) * kWidth + std::clamp(x, 0, kWidth - 1))];
    }
    // On equal lengths the first argument wins, so in the searches below the velocity met first is
    // kept.
    static Velocity Larger(Velocity a, Velocity b) { return b.Length() > a.Length() ? b : a; }
    // The longest velocity within one tile, starting from zero, so a tile without motion returns a
    // zero vector.
    Velocity TileMax(int32_t tx, int32_t ty) const
    {
        Velocity largest;
        for (int32_t y = 0; y < m_TileSize; ++y)
            for (int32_t x = 0; x < m_TileSize; ++x)
                largest = Larger(largest, At(tx * m_TileSize + x, ty * m_TileSize + y));
        return largest;
    }
    // The longest velocity among the texel's own tile and the eight around it. This lets a still
    // texel beside a moving one receive the smear too.
    Velocity NeighbourMax(int32_t x, int32_t y) const
    {
        // Rounded up so that a partial tile at the right or bottom edge counts: 48 / 6 gives 8
        // tiles, while a tile size of 10 would give 5.
        const int32_t tilesAcross = (kWidth + m_TileSize - 1) / m_TileSize, tilesDown = (kHeight + m_TileSize - 1) / m_TileSize;
        const int32_t tx = x / m_TileSize, ty = y / m_TileSize;
        Velocity largest;
        // At the border the clamp visits an edge tile more than once, which cannot change a
        // maximum.
        for (int32_t dy = -1; dy <= 1; ++dy)
            for (int32_t dx = -1; dx <= 1; ++dx)
                largest = Larger(largest, TileMax(std::clamp(tx + dx, 0, tilesAcross - 1), std::clamp(ty + dy, 0, tilesDown - 1)));
        return largest;
    }
    // Averages the taps along the dominant velocity of the neighbourhood, weighting each by
    // whether its motion or the centre's is long enough to bridge the distance between them.
    float Reconstructed(const CpuPicture& picture, int32_t x, int32_t y, float floor) const
    {
        const Velocity dominant = NeighbourMax(x, y);
        // Below the floor the picture's own value is returned without filtering, so a still camera
        // gives back exact texels.
        if (dominant.Length() < floor)
            return picture.At(x, y);
        const float u = (x + 0.5f) / kWidth, v = (y + 0.5f) / kHeight;
        const float centreSpeed = At(x, y).Length();
        float sum = 0.0f, weights = 0.0f;
        for (int i = 0; i < kSamples; ++i)
        {
            // Twelve taps placed evenly around the centre, from t = -0.458 to 0.458. They cover
            // half the velocity to either side, and none falls exactly on the centre.
            const float t = (i + 0.5f) / kSamples - 0.5f;
            const float su = u + dominant.x * t / kWidth, sv = v + dominant.y * t / kHeight;
            // The distance from the centre to this tap, in texels.
            const float reach = dominant.Length() * std::fabs(t);
            const float speed = At(static_cast<int32_t>(std::floor(su * kWidth)), static_cast<int32_t>(std::floor(sv * kHeight))).Length();
            // One point if the tapped texel moves far enough to reach the centre, one if the
            // centre moves far enough to reach the tap, with half a texel of slack. At a dominant
            // length of 6 and t = 0.458 the reach is 2.75: a tap speed of 3 and a centre speed of
            // 1 give a weight of 1.
            const float weight = (speed + 0.5f >= reach ? 1.0f : 0.0f) + (centreSpeed + 0.5f >= reach ? 1.0f : 0.0f);
            sum += picture.Sample(su, sv) * weight;
            weights += weight;
        }
        // The nearest taps lie at t = 1/24 to either side, so at a dominant length of 6 their
        // reach is 0.25 and the slack alone counts them. The fallback covers velocities long
        // enough to leave no tap with a weight.
        return weights > 0.0f ? sum / weights : picture.At(x, y);
    }

private:
    std::vector<Velocity> m_Velocity;
    int32_t m_TileSize;
};

// The base fixture is a parameter so that the same set-up and helpers run with and without the ES
// 3.1 fixture. Names inherited from a dependent base have to be reached through this.
template <class Base>
class MotionBlurTestAt : public Base
{
protected:
    void SetUp() override
    {
        Base::SetUp();
        // The fixture puts its own time manager into the slot, so engine frames advance only when
        // a test calls NextEngineFrame.
        m_Time = NewObject<TimeManager>();
        SetManagerBySlot(kTimeManagerSlot, m_Time);
    }
    void TearDown() override
    {
        // The base is torn down while the time manager is still in its slot. The slot is then
        // emptied before the manager is freed, so it does not point at freed memory.
        Base::TearDown();
        SetManagerBySlot(kTimeManagerSlot, nullptr);
        DestroyAndFreeObject(m_Time);
    }
    // Returns the effect ready to render, or null if it could not be added, which the tests check
    // first. Start is called by hand once the shaders are assigned.
    CameraMotionBlurEffect* Blur()
    {
        CameraMotionBlurEffect* effect = this->template AddEffect<CameraMotionBlurEffect>();
        if (effect == nullptr)
            return nullptr;
        effect->motionShader = this->EffectShader("CameraMotionBlur");
        effect->computeMotionShader = this->EffectShader("CameraMotionBlurCompute");
        effect->clearReplacementShader = this->EffectShader("BlackFill");
        // MotionModel has no jitter, so the taps must stay at their regular places for the two to
        // agree.
        effect->jitter = 0.0f;
        this->PublishCameraTexture("_CameraDepthTexture", this->Flat(Api::Color(kDepthByte, kDepthByte, kDepthByte, 1.0f)));
        effect->Start();
        return effect;
    }
    Api::RenderTexture* Stripes()
    {
        return this->PictureOf(this->Pattern(kWidth, kHeight, [](int32_t x, int32_t y) {
            const float v = Stripe(x, y);
            return Api::Color(v, v, v, 1.0f);
        }));
    }
    // Renders one picture into a new target of the source's size and checks that the borrowed
    // temporaries have been returned, so each test that renders through here checks this as well.
    Api::RenderTexture* Frame(CameraMotionBlurEffect* effect, Api::RenderTexture* source)
    {
        Api::RenderTexture* destination = this->Picture(source->get_width(), source->get_height());
        effect->OnRenderImage(source, destination);
        EXPECT_EQ(this->LentTemporaries(), 0u);
        return destination;
    }
    // Without this call, further pictures belong to the same engine frame, which the test of the
    // remembered pose relies on.
    void NextEngineFrame() { m_Time->SetFrameCount(++m_FrameCount); }
    // Sets an absolute angle about the up axis instead of adding to it: Turn 1.5 followed by Turn
    // 3 moves the camera by another 1.5 degrees.
    static void Turn(CameraMotionBlurEffect* effect, float degrees)
    {
        Api::Transform* transform = effect->get_transform();
        transform->set_rotation(Api::Quaternion::AngleAxis(degrees, Api::Vector3::Up()));
    }
    // Largest difference from the stripes over the middle row.
    float Smear(Api::RenderTexture* picture)
    {
        float largest = 0.0f;
        // Four columns at either side are left out, where taps reach past the picture's edge. Red
        // alone is enough because the stripes are grey.
        for (int32_t x = 4; x < kWidth - 4; ++x)
            largest = std::max(largest, std::fabs(this->ReadBack(picture, x, kHeight / 2).r - Stripe(x, 0)));
        return largest;
    }

    TimeManager* m_Time = nullptr;
    // Incremented before use, so the first call of NextEngineFrame sets frame 1.
    int32_t m_FrameCount = 0;
};
using MotionBlurTest = MotionBlurTestAt<ImageEffectTest>;
using MotionBlurComputeTest = MotionBlurTestAt<ImageEffectTestES31>;

} // namespace

TEST_F(MotionBlurTest, VelocityAndTileSizesFollowTheReductionAndTheCapIsStoredBackByMode)
{
    CameraMotionBlurEffect* effect = Blur();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->blurMode, 2);
    // The expected format depends on whether the device supports RGHalf, so the size checks hold
    // on both kinds of device.
    const int32_t velocityFormat = Api::SystemInfo::SupportsRenderTextureFormat(Api::RenderTextureFormat::RGHalf) ? 13 : 2;
    struct Case
    {
        int32_t mode, width, height, reduction;
        float cap;
        // The value found in the effect's own field after rendering: in mode 2 a cap of 30 comes
        // back as 10 and a cap of 1 as 2, while mode 1 keeps 30.
        float storedCap;
        // Both divisions round up. With 1000 x 20, reduction 3 and cap 8, the velocity buffer is
        // 334 x 7, and 334 / 8 = 41.75 gives 42 tiles across and 1 down.
        int32_t velocityWidth, velocityHeight, tilesAcross, tilesDown;
    };
    // A reduction of 0 counts as 1 (it divided by zero); mode 3 without compute is capped as mode 2.
    const Case cases[] = {
        {2, 1000, 20, 1, 8.0f, 8.0f, 1000, 20, 125, 3},  {2, 1000, 20, 3, 8.0f, 8.0f, 334, 7, 42, 1},
        {2, 64, 32, 1, 1.0f, 2.0f, 64, 32, 32, 16},      {2, 64, 32, 1, 30.0f, 10.0f, 64, 32, 7, 4},
        {1, 64, 32, 1, 30.0f, 30.0f, 64, 32, 3, 2},      {4, 64, 32, 2, 30.0f, 10.0f, 32, 16, 4, 2},
        {2, 64, 32, 0, 8.0f, 8.0f, 64, 32, 8, 4},        {0, 64, 32, 1, 1.5f, 2.0f, 64, 32, 32, 16},
    };
    for (const Case& c : cases)
    {
        // The cap has to be set again for each case, because rendering overwrites it with the
        // limited value.
        effect->blurMode = c.mode;
        effect->velocityReduction = c.reduction;
        effect->velocityCap = c.cap;
        if (c.mode == 3 && effect->SupportsCompute())
            continue;
        Requests().clear();
        Frame(effect, Picture(c.width, c.height));
        const std::string label = "mode " + std::to_string(c.mode) + " cap " + std::to_string(c.cap) + " reduction " + std::to_string(c.reduction);
        EXPECT_EQ(effect->velocityCap, c.storedCap) << label;
        // One velocity buffer is requested, then two buffers of tile size. The count is asserted
        // because the next lines index the list.
        ASSERT_EQ(Requests().size(), 3u) << label;
        EXPECT_EQ(Requests()[0], (Request{c.velocityWidth, c.velocityHeight, 0, velocityFormat})) << label;
        EXPECT_EQ(Requests()[1], (Request{c.tilesAcross, c.tilesDown, 0, velocityFormat})) << label;
        EXPECT_EQ(Requests()[2], Requests()[1]) << label;
        // The radius handed to the shader is the whole-number quotient of the rounded sizes, not
        // the cap: 64 texels in 7 tiles give 9 although the cap is 10.
        const int32_t tileSize = c.velocityWidth / c.tilesAcross;
        EXPECT_EQ(NativeOf(effect->motionMaterial)->GetFloat(ShaderPropertyID(Support::EffectProperties::kMaxRadius)), static_cast<float>(tileSize)) << label;
    }
    // An exact division is not raised, and a divisor of 0 acts as 1.
    EXPECT_EQ(CameraMotionBlurEffect::DivRoundUp(1000, 8), 125);
    EXPECT_EQ(CameraMotionBlurEffect::DivRoundUp(7, 0), 7);
}

TEST_F(MotionBlurTest, AStillCameraLeavesThePictureUnchangedInEveryMode)
{
    CameraMotionBlurEffect* effect = Blur();
    ASSERT_NE(effect, nullptr);
    Api::RenderTexture* source = Stripes();
    for (const int32_t mode : {0, 1, 2, 3, 4})
    {
        effect->blurMode = mode;
        // Each mode renders in an engine frame of its own, so the pose remembered in the one
        // before is the one compared with.
        NextEngineFrame();
        Api::RenderTexture* result = Frame(effect, source);
        EXPECT_LT(Smear(result), kTolerance) << "mode " << mode;
        if (mode == 0)
        {
            // Mode 0 blurs along a single direction taken from the camera's change, which has to
            // be exactly zero here.
            EXPECT_EQ(VectorOf(effect->motionMaterial, Support::EffectProperties::kBlurDirection), ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
        }
    }
}

// A camera turned by 1.5 degrees between two engine frames: the velocity from the two view-projections,
// the tile and neighbourhood maxima and the taps along the dominant velocity computed here.
TEST_F(MotionBlurTest, ATurningCameraSmearsTheStripesByTheReconstructionAtItsVelocity)
{
    CameraMotionBlurEffect* effect = Blur();
    ASSERT_NE(effect, nullptr);
    // Matches the scale of 1 given to MotionModel below.
    effect->velocityWeight = 1.0f;
    // Six lies within the limits of mode 2, so it is stored unchanged, and 48 / 6 = 8 tiles of
    // exactly 6 texels. A cap that did not divide the width would give the shader another tile
    // size than the model's.
    effect->velocityCap = 6.0f;
    Api::RenderTexture* source = Stripes();
    NextEngineFrame();
    Frame(effect, source);
    // Copied before the turn, because the next frame overwrites the effect's previous matrix with
    // the current one.
    const Api::Matrix4x4 previous = effect->currentViewProjection;
    Turn(effect, 1.5f);
    NextEngineFrame();
    Api::RenderTexture* result = Frame(effect, source);
    EXPECT_EQ(effect->previousViewProjection.GetElements(), effect->currentViewProjection.GetElements()) << "the pose is remembered after the frame";
    // Read from right to left: current clip space back to the world, then on to the previous
    // frame's clip space.
    const Api::Matrix4x4 toPrevious = previous * Api::Matrix4x4::Inverse(effect->currentViewProjection);
    const MotionModel model(toPrevious, 1.0f, 6);
    // Without a clear motion at the centre, the comparison below could pass with no blur at all.
    ASSERT_GT(model.At(kWidth / 2, kHeight / 2).Length(), 1.5f) << "the turn moves the picture by some texels";
    const CpuPicture stripes(kWidth, kHeight, Stripe);
    for (const int32_t x : {6, 13, 20, 24, 31, 40})
        for (const int32_t y : {5, 12})
            EXPECT_NEAR(ReadBack(result, x, y).r, model.Reconstructed(stripes, x, y, effect->velocityFloor), 4.0f / 255.0f) << x << "," << y;
    EXPECT_GT(Smear(result), 0.2f);
}

TEST_F(MotionBlurTest, ThePoseIsRememberedOncePerEngineFrameAndAfterReactivation)
{
    CameraMotionBlurEffect* effect = Blur();
    ASSERT_NE(effect, nullptr);
    effect->velocityWeight = 1.0f;
    Api::RenderTexture* source = Stripes();
    NextEngineFrame();
    Frame(effect, source);
    Turn(effect, 1.5f);
    NextEngineFrame();
    // Establishes that a turn does show; the checks for an unchanged picture below mean something
    // only after this.
    ASSERT_GT(Smear(Frame(effect, source)), 0.2f);
    NextEngineFrame();
    EXPECT_LT(Smear(Frame(effect, source)), kTolerance) << "no turn since the last engine frame";
    // A second picture within one engine frame remembers nothing: the turn made between the two
    // still shows in the next engine frame.
    Turn(effect, 3.0f);
    // The last engine frame stored 1.5 degrees and this picture is rendered at 3 in the same
    // frame. It smears, but 1.5 stays stored, so the next engine frame smears again and stores 3,
    // and the one after that is sharp.
    EXPECT_GT(Smear(Frame(effect, source)), 0.2f);
    NextEngineFrame();
    EXPECT_GT(Smear(Frame(effect, source)), 0.2f) << "the pose was remembered by the frame's first picture only";
    NextEngineFrame();
    EXPECT_LT(Smear(Frame(effect, source)), kTolerance);

    // Deactivated, turned, reactivated: the first frame shows nothing of the turn made meanwhile.
    Api::GameObject* object = effect->get_gameObject();
    object->SetActive(false);
    Frame(effect, source);
    Turn(effect, 4.0f);
    // Reactivation has to drop the stored pose; otherwise the turn from 3 to 4 degrees would
    // appear as a smear in the next frame.
    object->SetActive(true);
    NextEngineFrame();
    EXPECT_LT(Smear(Frame(effect, source)), kTolerance);
}

TEST_F(MotionBlurTest, PreviewFakesThePreviousFrameAndTheCameraOnlyDirection)
{
    CameraMotionBlurEffect* effect = Blur();
    ASSERT_NE(effect, nullptr);
    effect->previewMode = true;
    effect->blurMode = 0;
    Api::Camera* camera = effect->get_gameObject()->GetComponentOfType<Api::Camera>();
    const float fov = camera->get_fieldOfView();
    effect->previewWeight = Api::Vector3(0.2f, 0.4f, 0.6f);
    Frame(effect, Stripes());
    const ColorRGBAf direction = VectorOf(effect->motionMaterial, Support::EffectProperties::kBlurDirection);
    // The weights change places: y drives the first component, x the second and z the fourth, each
    // scaled by half the field of view. At a field of view of 60, the weights 0.2, 0.4 and 0.6
    // would give 12, 6, 0 and 18.
    EXPECT_NEAR(direction.r, 0.4f * 0.5f * fov, 1e-4f);
    EXPECT_NEAR(direction.g, 0.2f * 0.5f * fov, 1e-4f);
    EXPECT_EQ(direction.b, 0.0f);
    EXPECT_NEAR(direction.a, 0.6f * 0.5f * fov, 1e-4f);
    // The faked movement is a third of the weights, as a pure translation. Standing between
    // projection and world-to-camera matrix, it shifts the picture along the camera's axes and not
    // the world's.
    const Api::Matrix4x4 offset = Api::Matrix4x4::TRS(Api::Vector3(0.2f * 0.3333f, 0.4f * 0.3333f, 0.6f * 0.3333f),
                                                     Api::Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Api::Vector3::One());
    const Api::Matrix4x4 expected = Api::GL::GetGPUProjectionMatrix(camera->get_projectionMatrix(), true) * offset * camera->get_worldToCameraMatrix();
    const auto got = effect->previousViewProjection.GetElements();
    for (size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], expected.GetElements()[i], 1e-5f) << i;
}

TEST_F(MotionBlurTest, SkippedLayersUseOneHiddenAuxiliaryCameraDestroyedAtDisable)
{
    CameraMotionBlurEffect* effect = Blur();
    ASSERT_NE(effect, nullptr);
    Api::RenderTexture* source = Stripes();
    Frame(effect, source);
    EXPECT_EQ(effect->tempCameraObject, nullptr) << "no skipped layers, no auxiliary camera";
    // A layer mask, not an index: this skips layer 4 alone, and the auxiliary camera below must
    // cull to the same mask.
    effect->skippedLayers = 1 << 4;
    Frame(effect, source);
    Api::GameObject* auxiliary = effect->tempCameraObject;
    ASSERT_TRUE(Api::Object::IsAlive(auxiliary));
    Frame(effect, source);
    EXPECT_EQ(effect->tempCameraObject, auxiliary) << "made once";
    EXPECT_EQ(static_cast<int32_t>(auxiliary->get_hideFlags()), 52);
    Api::Camera* camera = auxiliary->GetComponentOfType<Api::Camera>();
    ASSERT_NE(camera, nullptr);
    // A disabled camera does not render by itself, so the effect decides when it draws.
    EXPECT_FALSE(camera->get_enabled());
    EXPECT_EQ(camera->get_cullingMask(), 1 << 4);
    EXPECT_EQ(camera->get_clearFlags(), Api::CameraClearFlags::Nothing);
    EXPECT_EQ(camera->get_depthTextureMode(), Api::DepthTextureMode::None);
    EXPECT_LT(Smear(Frame(effect, source)), kTolerance);

    effect->set_enabled(false);
    // The pointer was saved earlier, so this shows that the object itself is destroyed and not
    // merely that the field was emptied.
    EXPECT_FALSE(Api::Object::IsAlive(auxiliary));
    EXPECT_EQ(effect->tempCameraObject, nullptr);
    EXPECT_EQ(effect->motionMaterial, nullptr);
    EXPECT_EQ(effect->computeMotionMaterial, nullptr);
}

TEST_F(MotionBlurTest, AMissingMotionShaderDisablesTheEffectAndCopiesThePicture)
{
    // Added directly and not through Blur, so no shader is assigned and Start is not called by the
    // test: rendering has to notice the missing shader itself.
    CameraMotionBlurEffect* effect = AddEffect<CameraMotionBlurEffect>();
    ASSERT_NE(effect, nullptr);
    LogCapture log;
    Api::RenderTexture* source = Stripes();
    Api::RenderTexture* result = Frame(effect, source);
    EXPECT_FALSE(IsEnabled(effect));
    EXPECT_GE(log.CountContaining(Support::EffectTexts::kMissingShader), 1u);
    EXPECT_LT(Smear(result), kTolerance);
}

// With compute (ES 3.1) mode 3 runs its own material: the cap is not lowered, a still camera still
// leaves the picture unchanged, and disabling destroys both materials.
TEST_F(MotionBlurComputeTest, ModeThreeUsesTheComputeMaterialWhereComputeRuns)
{
    CameraMotionBlurEffect* effect = Blur();
    ASSERT_NE(effect, nullptr);
    effect->blurMode = 3;
    // Mode 2 would store 10 for this cap, so finding 30 afterwards shows that the compute path was
    // taken.
    effect->velocityCap = 30.0f;
    Api::RenderTexture* result = Frame(effect, Stripes());
    ASSERT_TRUE(effect->SupportsCompute());
    ASSERT_TRUE(Api::Object::IsAlive(effect->computeMotionMaterial));
    EXPECT_EQ(effect->velocityCap, 30.0f) << "capped only without the compute material";
    EXPECT_LT(Smear(result), kTolerance);
    // Kept in a local because disabling empties the field.
    Api::Material* compute = effect->computeMotionMaterial;
    effect->set_enabled(false);
    EXPECT_FALSE(Api::Object::IsAlive(compute));
    EXPECT_EQ(effect->computeMotionMaterial, nullptr);
}
