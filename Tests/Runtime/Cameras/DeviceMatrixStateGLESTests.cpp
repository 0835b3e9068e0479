/*
 * Checks the helpers that set projections and viewports on the graphics device, and the savers
 * that put matrices back. Each test calls a helper and then reads the state back from the device,
 * or projects known points through the resulting matrix. Device and screen size are shared state,
 * so the tests set what they depend on, and the last one resets the screen size.
 */
#include <gtest/gtest.h>

#include "Runtime/Cameras/FullScreenPixelViewport.h"
#include "Runtime/GfxDevice/DeviceMatrixState.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Tests/Runtime/Materials/MaterialsGLESFixture.h"

namespace
{
using DeviceHelpersGLES = MaterialsGLESTest;

Vector3f Project(const Matrix4x4f& m, const Vector3f& p)
{
    return m.MultiplyPoint3(p);
}

void ExpectNear(const Vector3f& a, const Vector3f& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-5f);
    EXPECT_NEAR(a.y, b.y, 1e-5f);
    EXPECT_NEAR(a.z, b.z, 1e-5f);
}
} // namespace

TEST_F(DeviceHelpersGLES, PixelProjectionsMapTheRectangleCornersToClipSpace)
{
    Matrix4x4f gui;
    SetGUIProjection(Rectf(10, 20, 100, 50), gui);
    // The expected z is the computed one, so only x and y are tested: (10, 20) goes to (-1, -1),
    // and the far corner (10 + 100, 20 + 50) to (1, 1).
    ExpectNear(Project(gui, Vector3f(10, 20, 0)), Vector3f(-1, -1, Project(gui, Vector3f(10, 20, 0)).z));
    ExpectNear(Project(gui, Vector3f(110, 70, 0)), Vector3f(1, 1, Project(gui, Vector3f(110, 70, 0)).z));

    Matrix4x4f view;
    view.SetTranslate(Vector3f(5, 0, 0));
    // A view other than identity is needed here, or the two calls below could not be told apart.
    Device().SetViewMatrix(view);
    LoadPixelMatrix(Rectf(10, 20, 100, 50), Device(), false);
    EXPECT_TRUE(CompareApproximately(Device().GetProjectionMatrix(), gui, 0.0f));
    EXPECT_TRUE(CompareApproximately(Device().GetViewMatrix(), view, 0.0f)) << "the view stays unless asked";
    LoadPixelMatrix(Rectf(10, 20, 100, 50), Device(), true);
    EXPECT_TRUE(CompareApproximately(Device().GetViewMatrix(), Matrix4x4f::identity, 0.0f));

    SetUnitOrthoProjection(Device(), -1.0f, 1.0f);
    // The unit square maps onto clip space. With near -1 and far 1, z = 0 lies in the middle and
    // stays 0.
    ExpectNear(Project(Device().GetProjectionMatrix(), Vector3f(1, 1, 0)), Vector3f(1, 1, 0));
    ExpectNear(Project(Device().GetProjectionMatrix(), Vector3f(0, 0, 0)), Vector3f(-1, -1, 0));
}

TEST_F(DeviceHelpersGLES, SaversRestoreWhatTheyRemember)
{
    Matrix4x4f world, view, projection;
    world.SetTranslate(Vector3f(1, 2, 3));
    view.SetTranslate(Vector3f(0, 0, -4));
    projection.SetOrtho(-2, 2, -2, 2, 0.1f, 10);
    Device().SetViewMatrix(view);
    Device().SetWorldMatrix(world);
    Device().SetProjectionMatrix(projection);
    {
        // The saver takes the matrices when it is built and restores them when the block ends, so
        // the helpers inside may overwrite all three.
        DeviceMatrixStateSaver saved(Device());
        LoadPixelMatrix(Rectf(0, 0, 64, 64), Device(), true);
        Device().SetWorldMatrix(Matrix4x4f::identity);
    }
    EXPECT_TRUE(CompareApproximately(Device().GetWorldMatrix(), world, 0.0f));
    EXPECT_TRUE(CompareApproximately(Device().GetViewMatrix(), view, 0.0f));
    EXPECT_TRUE(CompareApproximately(Device().GetProjectionMatrix(), projection, 0.0f));
    {
        DeviceViewProjectionSaver saved(Device());
        SetUnitOrthoProjection(Device(), -1, 1);
    }
    EXPECT_TRUE(CompareApproximately(Device().GetViewMatrix(), view, 0.0f));
    EXPECT_TRUE(CompareApproximately(Device().GetProjectionMatrix(), projection, 0.0f));
}

TEST_F(DeviceHelpersGLES, ViewportHelpersRoundAndCoverTheScreen)
{
    // Edges are rounded, not sizes. The right edge 0.4 + 10.2 = 10.6 goes to 11, so the width is
    // 11 and not 10; the other edge 1.6 + 20.5 = 22.1 goes to 22, and 22 - 2 = 20.
    SetViewportFromRect(Rectf(0.4f, 1.6f, 10.2f, 20.5f));
    const RectInt rounded = Device().GetViewport();
    EXPECT_EQ(rounded.x, 0);
    EXPECT_EQ(rounded.y, 2);
    EXPECT_EQ(rounded.width, 11);
    EXPECT_EQ(rounded.height, 20);

    // A screen manager may already exist. Only one created here is cleaned up at the end.
    const bool ownsScreen = GetScreenManagerPtr() == nullptr;
    if (ownsScreen)
        InitScreenManager();
    ScreenManagerIPhone::SetScreenSize(48, 32);
    SetFullScreenPixelViewport();
    const RectInt full = Device().GetViewport();
    EXPECT_EQ(full.width, 48);
    EXPECT_EQ(full.height, 32);
    Matrix4x4f expected;
    SetGUIProjection(Rectf(0, 0, 48, 32), expected);
    EXPECT_TRUE(CompareApproximately(Device().GetProjectionMatrix(), expected, 0.0f));
    ScreenManagerIPhone::SetScreenSize(0, 0);
    if (ownsScreen)
        CleanupScreenManager();
}
