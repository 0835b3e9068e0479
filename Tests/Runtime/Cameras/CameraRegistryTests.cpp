/*
 * Exercises the registry's list of display cameras through the cameras' own setters: creating,
 * enabling, disabling or changing the depth of a camera is what updates the list. The tests cover
 * sorting by depth, changes held back while a walk is open, the choice of current camera, aspects
 * that follow the screen size, and the motion-vector query. The registry is reached through a
 * global getter, so the order in which cameras are made matters to the expected lists.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"

namespace
{
class CameraRegistryTest : public CameraFixture
{
protected:
    CameraRegistry& Registry() { return *GetCameraRegistry(); }

    // Turns the list's references into plain pointers, in list order, so that a whole list can be
    // compared at once.
    static std::vector<Camera*> Resolve(const CameraRegistry::CameraList& list)
    {
        std::vector<Camera*> cameras;
        for (const PPtr<Camera>& reference : list)
            cameras.push_back(reference);
        return cameras;
    }

    Camera* MakeCameraAtDepth(float depth)
    {
        Camera* camera = MakeCamera();
        camera->SetDepth(depth);
        return camera;
    }
};
} // namespace

TEST_F(CameraRegistryTest, DisplayCamerasSortByDepthAndKeepTheirOrderOfAddition)
{
    Camera* first = MakeCameraAtDepth(0.0f);
    Camera* lower = MakeCameraAtDepth(-1.0f);
    Camera* second = MakeCameraAtDepth(0.0f);
    // Depths 0, -1, 0 sort to -1, 0, 0; the two equal depths stay in creation order.
    EXPECT_EQ(Resolve(Registry().GetDisplayCameras()), (std::vector<Camera*>{lower, first, second}));

    // A depth change re-sorts; a disabled camera leaves.
    lower->SetDepth(5.0f);
    EXPECT_EQ(Resolve(Registry().GetDisplayCameras()), (std::vector<Camera*>{first, second, lower}));
    first->SetEnabled(false);
    EXPECT_EQ(Resolve(Registry().GetDisplayCameras()), (std::vector<Camera*>{second, lower}));
    first->SetDepth(-9.0f); // not registered: stays out
    EXPECT_EQ(Registry().GetDisplayCameras().size(), 2u);
}

TEST_F(CameraRegistryTest, ChangesDuringAWalkWaitUntilItEnds)
{
    Camera* walking = MakeCameraAtDepth(0.0f);
    Camera* leaving = MakeCameraAtDepth(1.0f);
    Camera* joining = nullptr;
    {
        // The inner braces bound the walk: it ends when this object is destroyed, and only then do
        // the pending changes show in the list.
        CameraRegistry::WalkScope walk(Registry());
        EXPECT_TRUE(Registry().IsRendering());
        joining = MakeCameraAtDepth(-1.0f);
        leaving->SetEnabled(false);
        // Still listed (and the walk skips it for being disabled), the newcomer not yet.
        EXPECT_EQ(Resolve(Registry().GetDisplayCameras()), (std::vector<Camera*>{walking, leaving}));
        // Re-enabling and disabling again within the walk leaves one pending removal.
        leaving->SetEnabled(true);
        leaving->SetEnabled(false);
    }
    EXPECT_FALSE(Registry().IsRendering());
    // The newcomer at depth -1 sorts ahead of the one at 0, so applying pending changes must also
    // keep the depth order.
    EXPECT_EQ(Resolve(Registry().GetDisplayCameras()), (std::vector<Camera*>{joining, walking}));
}

TEST_F(CameraRegistryTest, RemovingTheCurrentCameraMakesTheFirstDisplayCameraCurrent)
{
    Camera* a = MakeCameraAtDepth(3.0f);
    Camera* b = MakeCameraAtDepth(1.0f);
    Registry().SetCurrentCamera(a);
    a->SetEnabled(false);
    EXPECT_EQ(Registry().GetCurrentCamera(), b);
    // With no display camera left there is no successor, so the current camera becomes null.
    b->SetEnabled(false);
    EXPECT_EQ(Registry().GetCurrentCamera(), nullptr);
    Registry().SetCurrentCamera(nullptr);
    EXPECT_EQ(Registry().GetCurrentCamera(), nullptr);
}

TEST_F(CameraRegistryTest, ScreenSizeChangesRefreshImplicitAspects)
{
    // Create a screen manager only if none exists, and clean up at the end only the one created
    // here.
    const bool ownsScreen = GetScreenManagerPtr() == nullptr;
    if (ownsScreen)
        InitScreenManager();
    ScreenManagerIPhone::SetScreenSize(640, 480);
    Camera* following = MakeCamera();
    Camera* fixed = MakeCamera();
    // An explicit aspect stops this camera from following the screen.
    fixed->SetAspect(3.0f);
    EXPECT_FLOAT_EQ(following->GetAspect(), 640.0f / 480.0f);

    ScreenManagerIPhone::SetScreenSize(480, 960);
    EXPECT_FLOAT_EQ(following->GetAspect(), 0.5f);
    EXPECT_EQ(fixed->GetAspect(), 3.0f);
    EXPECT_EQ(following->GetPixelRect(), Rectf(0.0f, 0.0f, 480.0f, 960.0f));

    // A zero height cannot be divided by; the aspect falls back to 1.
    ScreenManagerIPhone::SetScreenSize(0, 0);
    EXPECT_EQ(following->GetAspect(), 1.0f);
    if (ownsScreen)
        CleanupScreenManager();
}

TEST_F(CameraRegistryTest, MotionVectorQueryReadsEnabledRegisteredCameras)
{
    Camera* camera = MakeCamera();
    EXPECT_FALSE(Registry().AnyCameraWantsMotionVectors());
    // The mode is a set of flags, so the motion-vector bit must be found beside the depth bit.
    camera->SetDepthTextureMode(Camera::kDepthTextureDepth | Camera::kDepthTextureMotionVectors);
    EXPECT_TRUE(Registry().AnyCameraWantsMotionVectors());
    camera->SetEnabled(false);
    EXPECT_FALSE(Registry().AnyCameraWantsMotionVectors());
}
