// The flare manager without a device: slots, the cameras of enabled flare layers, and the brightness
// each flare fades to in the current camera.
#include <gtest/gtest.h>

#include "Runtime/Cameras/FlareLayer.h"
#include "Runtime/Cameras/FlareManager.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TimeManager.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"

namespace
{
class FlareManagerTest : public CameraFixture
{
protected:
    void SetUp() override
    {
        // A manager of this test's own.
        DestroyFlareManager();
    }
    void TearDown() override
    {
        if (m_Time != nullptr)
        {
            SetManagerBySlot(kTimeManagerSlot, nullptr);
            DestroyAndFreeObject(m_Time);
        }
        GetCameraRegistry()->SetCurrentCamera(nullptr);
        CameraFixture::TearDown();
        DestroyFlareManager();
    }

    // A perspective camera at the origin looking along +z, with an enabled flare layer.
    Camera* MakeFlareCamera()
    {
        GameObject* gameObject = CreateGameObject("Flare camera", {"Camera", "FlareLayer"});
        m_GameObjects.push_back(gameObject->GetInstanceID());
        Camera* camera = gameObject->GetComponent<Camera>();
        AimAtTarget(*camera, 64, 64);
        camera->SetFar(50.0f);
        return camera;
    }

    // A time manager whose frame time makes each fade step of a flare of fade speed 1 a quarter.
    float UseFrameTimeForQuarterSteps()
    {
        m_Time = NewObject<TimeManager>();
        SetManagerBySlot(kTimeManagerSlot, m_Time);
        m_Time->ResetTime(true);
        const float frameTime = m_Time->GetDeltaTime();
        EXPECT_GT(frameTime, 0.0f);
        return 0.25f / frameTime;
    }

    TimeManager* m_Time = nullptr;
};
} // namespace

TEST_F(FlareManagerTest, NewSlotsTakeTheDefaultsAndInactiveSlotsAreReused)
{
    FlareManager& flares = GetFlareManager();
    const int32_t first = flares.AddFlare();
    const int32_t second = flares.AddFlare();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    const FlareSlot& slot = flares.GetSlot(second);
    EXPECT_TRUE(slot.active);
    EXPECT_EQ(slot.ignoreLayers, 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(slot.fadeSpeed, FlareManager::kDefaultFadeSpeed);
    EXPECT_FALSE(slot.directional);

    flares.RemoveFlare(first);
    EXPECT_FALSE(flares.GetSlot(first).active);
    EXPECT_EQ(flares.AddFlare(), first) << "the free slot first";
    EXPECT_EQ(flares.AddFlare(), 2);
    EXPECT_EQ(flares.GetSlotCount(), 3u);
}

// The fault mended: a handle outside the slots (a stale or made-up one from a script) is refused
// with an error and nothing is written.
TEST_F(FlareManagerTest, HandleOutsideTheSlotsIsRefused)
{
    FlareManager& flares = GetFlareManager();
    const int32_t handle = flares.AddFlare();
    for (const int32_t bad : {-1, 1, 7, 1 << 30})
    {
        LogCapture log;
        flares.RemoveFlare(bad);
        EXPECT_EQ(log.CountContaining("Invalid lens flare handle"), 1u) << bad;
        EXPECT_EQ(flares.FindSlot(bad), nullptr) << bad;
    }
    EXPECT_EQ(flares.GetSlotCount(), 1u);
    EXPECT_TRUE(flares.GetSlot(handle).active);
}

// Enabling the flare layer gives its camera a brightness per slot, new slots add one to every camera,
// disabling the layer forgets the camera.
TEST_F(FlareManagerTest, FlareLayerRegistersItsCamera)
{
    FlareManager& flares = GetFlareManager();
    const int32_t before = flares.AddFlare();
    Camera* camera = MakeFlareCamera();
    Camera* plain = MakeCamera("No flare layer");
    EXPECT_FLOAT_EQ(flares.GetCameraBrightness(*camera, before), 0.0f);
    EXPECT_FLOAT_EQ(flares.GetCameraBrightness(*plain, before), -1.0f);
    const int32_t after = flares.AddFlare();
    EXPECT_FLOAT_EQ(flares.GetCameraBrightness(*camera, after), 0.0f);

    FlareLayer* layer = camera->GetGameObjectPtr()->GetComponent<FlareLayer>();
    layer->SetEnabled(false);
    EXPECT_FLOAT_EQ(flares.GetCameraBrightness(*camera, before), -1.0f);
    layer->SetEnabled(true);
    EXPECT_FLOAT_EQ(flares.GetCameraBrightness(*camera, after), 0.0f);
}

// In view the brightness climbs by the fade step up to 1; out of view it falls at half the step down
// to 0. The viewport's edges count as outside, and a point flare beyond the far plane is hidden.
TEST_F(FlareManagerTest, BrightnessFadesInAndOutAtHalfSpeed)
{
    const float fadeSpeed = UseFrameTimeForQuarterSteps();
    Camera* camera = MakeFlareCamera();
    GetCameraRegistry()->SetCurrentCamera(camera);
    FlareManager& flares = GetFlareManager();
    const int32_t handle = flares.AddFlare();
    flares.AddCamera(*camera);
    FlareSlot& slot = flares.GetSlot(handle);
    slot.fadeSpeed = fadeSpeed;
    slot.position = Vector3f(0.0f, 0.0f, 10.0f);

    const float rising[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (float expected : rising)
    {
        flares.UpdateBrightness();
        EXPECT_NEAR(flares.GetCameraBrightness(*camera, handle), expected, 1e-5f);
    }
    slot.position = Vector3f(0.0f, 0.0f, -10.0f); // behind the camera
    const float falling[] = {0.875f, 0.75f};
    for (float expected : falling)
    {
        flares.UpdateBrightness();
        EXPECT_NEAR(flares.GetCameraBrightness(*camera, handle), expected, 1e-5f);
    }

    flares.AddCamera(*camera);
    slot.position = camera->ViewportToWorldPoint(Vector3f(0.5f, 0.5f, 60.0f));
    flares.UpdateBrightness();
    EXPECT_FLOAT_EQ(flares.GetCameraBrightness(*camera, handle), 0.0f) << "beyond the far plane";

    // A directional light shining at the camera is in view; one shining the camera's way is behind it.
    flares.AddCamera(*camera);
    slot.directional = true;
    slot.position = Vector3f(0.0f, 0.0f, -1.0f);
    flares.UpdateBrightness();
    EXPECT_NEAR(flares.GetCameraBrightness(*camera, handle), 0.25f, 1e-5f);
    flares.AddCamera(*camera);
    slot.position = Vector3f(0.0f, 0.0f, 1.0f);
    flares.UpdateBrightness();
    EXPECT_FLOAT_EQ(flares.GetCameraBrightness(*camera, handle), 0.0f);
}

// Inactive flares and cameras without a flare layer are left alone.
TEST_F(FlareManagerTest, OnlyActiveFlaresOfRegisteredCamerasFade)
{
    const float fadeSpeed = UseFrameTimeForQuarterSteps();
    Camera* camera = MakeFlareCamera();
    FlareManager& flares = GetFlareManager();
    const int32_t handle = flares.AddFlare();
    flares.AddCamera(*camera);
    FlareSlot& slot = flares.GetSlot(handle);
    slot.fadeSpeed = fadeSpeed;
    slot.position = Vector3f(0.0f, 0.0f, 10.0f);
    slot.active = false;
    GetCameraRegistry()->SetCurrentCamera(camera);
    flares.UpdateBrightness();
    EXPECT_FLOAT_EQ(flares.GetCameraBrightness(*camera, handle), 0.0f);

    Camera* plain = MakeCamera("No flare layer");
    AimAtTarget(*plain, 64, 64);
    slot.active = true;
    GetCameraRegistry()->SetCurrentCamera(plain);
    flares.UpdateBrightness();
    EXPECT_FLOAT_EQ(flares.GetCameraBrightness(*camera, handle), 0.0f);
}

TEST(FlareVisibility, InsideTheViewportInFrontOfTheFarPlane)
{
    struct Case
    {
        Vector3f viewport;
        bool directional;
        float expected;
    };
    const Case cases[] = {
        {Vector3f(0.5f, 0.5f, 10.0f), false, 1.0f},  {Vector3f(0.0f, 0.5f, 10.0f), false, 0.0f},
        {Vector3f(1.0f, 0.5f, 10.0f), false, 0.0f},  {Vector3f(0.5f, 0.0f, 10.0f), false, 0.0f},
        {Vector3f(0.5f, 1.0f, 10.0f), false, 0.0f},  {Vector3f(0.001f, 0.999f, 10.0f), false, 1.0f},
        {Vector3f(0.5f, 0.5f, 50.0f), false, 0.0f},  {Vector3f(0.5f, 0.5f, 500.0f), true, 1.0f},
        {Vector3f(0.5f, 0.5f, -10.0f), false, 0.0f}, {Vector3f(0.5f, 0.5f, -10.0f), true, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlareTargetVisibility(c.viewport, c.directional, 50.0f), c.expected)
            << c.viewport.x << " " << c.viewport.y << " " << c.viewport.z << " " << c.directional;
}

// The image cells of the texture layouts, as (left, top, width, height) measured from the top.
TEST(FlareImageRect, CellsOfEachLayout)
{
    struct Case
    {
        int layout, index;
        Rectf expected;
    };
    const Case cases[] = {
        {0, 0, Rectf(0, 0, 1, 0.5f)},        {0, 1, Rectf(0, 0.5f, 0.5f, 0.25f)},   {0, 2, Rectf(0.5f, 0.5f, 0.5f, 0.25f)},
        {0, 3, Rectf(0, 0.75f, 0.5f, 0.25f)}, {0, 4, Rectf(0.5f, 0.75f, 0.5f, 0.25f)},
        {1, 0, Rectf(0, 0, 1, 0.5f)},        {1, 1, Rectf(0, 0.5f, 0.5f, 0.25f)},   {1, 2, Rectf(0, 0.75f, 0.5f, 0.25f)},
        {1, 3, Rectf(0.5f, 0.5f, 0.25f, 0.125f)}, {1, 4, Rectf(0.75f, 0.5f, 0.25f, 0.125f)}, {1, 5, Rectf(0.5f, 0.625f, 0.25f, 0.125f)},
        {2, 0, Rectf(0, 0, 1, 1)},           {3, 3, Rectf(0.5f, 0.5f, 0.5f, 0.5f)}, {5, 6, Rectf(0.5f, 0.25f, 0.25f, 0.25f)},
    };
    for (const Case& c : cases)
    {
        const Rectf r = GetFlareImageRect(c.layout, c.index);
        EXPECT_FLOAT_EQ(r.x, c.expected.x) << c.layout << " " << c.index;
        EXPECT_FLOAT_EQ(r.y, c.expected.y) << c.layout << " " << c.index;
        EXPECT_FLOAT_EQ(r.width, c.expected.width) << c.layout << " " << c.index;
        EXPECT_FLOAT_EQ(r.height, c.expected.height) << c.layout << " " << c.index;
    }
}
