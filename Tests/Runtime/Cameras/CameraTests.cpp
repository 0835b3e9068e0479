/*
 * Checks how a camera turns its stored parameters, its transform and its target surface into
 * matrices, pixel rects, rays, clear bits and a verdict on whether it can render. Cameras made
 * through the fixture sit on game objects that TearDown destroys, while those made with NewObject
 * are freed by the test that made them. Aiming a camera at m_Target gives it a known pixel size,
 * so many expected values are worked out by hand from that size and a few parameters. The graphics
 * caps, the camera registry and the time manager slot are reached through global accessors, so a
 * test has to set what it depends on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/Cameras/GraphicsSettings.h"
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Math/Plane.h"
#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"
#include "Tests/Runtime/Materials/ColorSpaceScope.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"

namespace
{
// NaN compares unequal even to itself, so it serves as input here and the expectations name the
// finite value that replaces it.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

using CameraTest = CameraFixture;

// The field of view is the full vertical angle in degrees: at 90 the top edge lies at y = z. The
// aspect widens x only.
Matrix4x4f Perspective(float fov, float aspect, float zNear, float zFar)
{
    Matrix4x4f m;
    m.SetPerspective(fov, aspect, zNear, zFar);
    return m;
}
} // namespace

TEST_F(CameraTest, ConstructionAndResetGiveTheDefaults)
{
    Camera* camera = MakeCamera();
    // Each value set before the Reset differs from the default expected after it, so a field that
    // Reset skipped would fail the test instead of passing on what the constructor left.
    camera->SetFieldOfView(30.0f);
    camera->SetNear(2.0f);
    camera->SetFar(20.0f);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(9.0f);
    camera->SetClearFlags(Camera::kClearNothing);
    camera->SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.3f, 0.4f));
    camera->SetRenderingPath(Camera::kRenderPathDeferred);
    camera->SetHDR(true);
    camera->Reset();

    EXPECT_EQ(camera->GetFieldOfView(), 60.0f);
    EXPECT_FLOAT_EQ(camera->GetNear(), 0.3f);
    EXPECT_EQ(camera->GetFar(), 1000.0f);
    EXPECT_FALSE(camera->GetOrthographic());
    EXPECT_EQ(camera->GetOrthographicSize(), 5.0f);
    EXPECT_EQ(camera->GetClearFlags(), unsigned(Camera::kClearSkybox));
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    // The stored path is the raw setting, and -1 is also the lowest value CheckConsistency lets
    // through. GetRenderingPath gives the path in effect, which can differ from it.
    EXPECT_EQ(camera->GetStoredRenderingPath(), -1);
    EXPECT_FALSE(camera->GetHDR());
    EXPECT_EQ(camera->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(camera->GetTargetEye(), 3);
    EXPECT_FLOAT_EQ(camera->GetBackgroundColor().b, 121.0f / 255.0f);
    EXPECT_TRUE(camera->GetOcclusionCulling());
    EXPECT_FLOAT_EQ(camera->GetStereoSeparation(), 0.022f);
    EXPECT_EQ(camera->GetStereoConvergence(), 10.0f);
}

// Each row: the stored near, far, path, orthographic flag; what CheckConsistency leaves.
TEST_F(CameraTest, CheckConsistencyRepairsClipPlanesPathsAndNonFiniteValues)
{
    struct Row
    {
        float nearClip, farClip;
        int path;
        bool orthographic;
        // The near plane is settled before the far one, which must then lie at least 0.01 beyond
        // it. With 0 and 0.005 in a perspective view, near rises to 0.01 and far follows to 0.02.
        // Non-finite planes go back to the defaults 0.3 and 1000 instead of being clamped.
        float expectedNear, expectedFar;
        // Paths are clamped to -1..3, so 7 becomes 3 and -5 becomes -1, while 0, 1 and 2 pass
        // unchanged.
        int expectedPath;
    } rows[] = {
        {0.0f, 1000.0f, 7, false, 0.01f, 1000.0f, 3},
        {0.3f, 0.005f, -5, false, 0.3f, 0.31f, -1},
        {0.0f, 0.005f, 2, false, 0.01f, 0.02f, 2},
        {-4.0f, -5.0f, 0, true, -4.0f, -3.99f, 0}, // an orthographic near plane may lie behind
        {kNaN, kInfinity, 1, false, 0.3f, 1000.0f, 1},
    };
    Camera* camera = MakeCamera();
    for (const Row& row : rows)
    {
        // The flag decides whether near has a lower bound, so it must be in place before the check
        // runs. Every row sets all four inputs, which lets one camera serve them all.
        camera->SetOrthographic(row.orthographic);
        camera->SetNear(row.nearClip);
        camera->SetFar(row.farClip);
        camera->SetRenderingPath(row.path);
        camera->CheckConsistency();
        EXPECT_FLOAT_EQ(camera->GetNear(), row.expectedNear) << row.nearClip;
        EXPECT_FLOAT_EQ(camera->GetFar(), row.expectedFar) << row.farClip;
        EXPECT_EQ(camera->GetStoredRenderingPath(), row.expectedPath);
    }

    // The setters take non-finite values as they are; the repair happens in CheckConsistency and
    // not on assignment.
    camera->SetFieldOfView(kNaN);
    camera->SetOrthographicSize(-kInfinity);
    camera->SetDepth(kNaN);
    camera->SetNormalizedViewportRect(Rectf(0.0f, kNaN, 1.0f, 1.0f));
    camera->CheckConsistency();
    EXPECT_EQ(camera->GetFieldOfView(), 60.0f);
    EXPECT_EQ(camera->GetOrthographicSize(), 5.0f);
    EXPECT_EQ(camera->GetDepth(), 0.0f);
    EXPECT_EQ(camera->GetNormalizedViewportRect(), Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_TRUE(camera->IsValidToRender());

    // A loaded camera gets the same repairs from its after-load step, the only one the load path runs.
    Camera* stored = NewObject<Camera>();
    // These three values break different rules: a non-finite plane, a non-finite angle and a path
    // above the upper bound of 3.
    stored->SetNear(kNaN);
    stored->SetFieldOfView(kInfinity);
    stored->SetRenderingPath(9);
    Camera* loaded = NewObject<Camera>();
    ASSERT_TRUE(ReadStreamInto(*loaded, StreamBytesOf(*stored)));
    // Shows that the bad values came through the stream unrepaired. Without this, the checks after
    // OnAfterLoad could pass although that step had done nothing.
    EXPECT_FALSE(loaded->IsValidToRender());
    loaded->OnAfterLoad(0);
    EXPECT_FLOAT_EQ(loaded->GetNear(), 0.3f);
    EXPECT_EQ(loaded->GetFieldOfView(), 60.0f);
    EXPECT_EQ(loaded->GetStoredRenderingPath(), 3);
    DestroyAndFreeObject(loaded);
    DestroyAndFreeObject(stored);
}

TEST_F(CameraTest, StoredFormKeepsItsOrderAndSurvivesEveryBackend)
{
    Camera* camera = NewObject<Camera>();
    // The values here differ from the defaults, so a field lost on the way could not pass by still
    // holding its default.
    camera->SetClearFlags(Camera::kClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    camera->SetNormalizedViewportRect(Rectf(0.1f, 0.2f, 0.5f, 0.6f));
    camera->SetNear(0.5f);
    camera->SetFar(250.0f);
    camera->SetFieldOfView(45.0f);
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(3.0f);
    camera->SetDepth(-2.0f);
    camera->SetCullingMask(0x00FF00FFu);
    camera->SetRenderingPath(Camera::kRenderPathForward);
    camera->SetTargetDisplay(1);
    camera->SetHDR(true);
    camera->SetOcclusionCulling(false);
    ExpectRoundTripsThroughEveryBackend(*camera);

    const TypeTree tree = TypeTreeOf(*camera);
    // Collects the direct children of the root in stored order. Comparing the whole list fails on
    // an added, missing, renamed or moved field, even where a round trip through the current code
    // would still succeed.
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.Next())
        names.push_back(child.Name());
    const std::vector<std::string> expected = {
        "m_GameObject", "m_Enabled", "m_ClearFlags", "m_BackGroundColor", "m_NormalizedViewPortRect",
        "near clip plane", "far clip plane", "field of view", "orthographic", "orthographic size", "m_Depth",
        "m_CullingMask", "m_RenderingPath", "m_TargetTexture", "m_TargetDisplay", "m_TargetEye", "m_HDR",
        "m_OcclusionCulling", "m_StereoConvergence", "m_StereoSeparation", "m_StereoMirrorMode"};
    EXPECT_EQ(names, expected);
    EXPECT_STREQ(tree.Root().FindChild("m_CullingMask").Type(), "BitField");
    EXPECT_STREQ(tree.Root().FindChild("m_TargetTexture").Type(), "PPtr<RenderTexture>");

    // Data from before the flag's rename still reads into it.
    TypeTree renamed = TypeTreeOf(*camera);
    // Only the description is renamed; the bytes come from the current camera, because a field's
    // name does not change the layout. The reader therefore has to match the older name to the
    // same flag.
    renamed.SetName(renamed.Root().FindChild("orthographic"), "is ortho graphic");
    Camera* old = NewObject<Camera>();
    EXPECT_TRUE(ReadConvertedInto(*old, renamed, StreamBytesOf(*camera)));
    EXPECT_TRUE(old->GetOrthographic());
    // The size is stored right after the renamed flag, so a correct value shows that the reader
    // stayed in step with the bytes.
    EXPECT_EQ(old->GetOrthographicSize(), 3.0f);
    DestroyAndFreeObject(old);
    DestroyAndFreeObject(camera);
}

TEST_F(CameraTest, ViewAndProjectionFollowTheTransformAndTheParameters)
{
    Camera* camera = MakeCameraOnTarget(800, 600);
    Transform& transform = TransformOf(*camera);
    transform.SetPosition(Vector3f(1.0f, 2.0f, 3.0f));

    // The camera looks down its transform's +z: view = scale(1, 1, -1) x world-to-local.
    Matrix4x4f expectedView = transform.GetWorldToLocalMatrixWithoutScale();
    // Multiplying by the scale from the left negates the whole third row, its translation
    // included. With the transform at z = 3, the world origin moves from z = -3 to z = 3 in view
    // space.
    for (int c = 0; c < 4; ++c)
        expectedView.Get(2, c) = -expectedView.Get(2, c);
    EXPECT_TRUE(CompareApproximately(camera->GetWorldToCameraMatrix(), expectedView, 1e-6f));
    EXPECT_FLOAT_EQ(camera->GetAspect(), 800.0f / 600.0f);
    EXPECT_TRUE(CompareApproximately(camera->GetProjectionMatrix(), Perspective(60.0f, 800.0f / 600.0f, 0.3f, 1000.0f), 1e-6f));

    // A transform change reaches the cached matrices through its message.
    transform.SetPosition(Vector3f(0.0f, 0.0f, -5.0f));
    // The camera at z = -5 sees the point at z = 5 ten units ahead, which is -10 in view space.
    // The earlier calls had already computed a view for the position (1, 2, 3), and a stale copy
    // would give (-1, -2, -2) instead.
    ExpectNear(camera->GetWorldToCameraMatrix().MultiplyPoint3(Vector3f(0.0f, 0.0f, 5.0f)), Vector3f(0.0f, 0.0f, -10.0f));
    // The new angle must reach both the projection and the combined matrix. The product is
    // projection times view, so a world point passes through the view first.
    camera->SetFieldOfView(90.0f);
    EXPECT_TRUE(CompareApproximately(camera->GetWorldToClipMatrix(),
                                     Perspective(90.0f, 800.0f / 600.0f, 0.3f, 1000.0f) * camera->GetWorldToCameraMatrix(), 1e-5f));

    // An explicit view stays until the reset.
    Matrix4x4f view;
    view.SetTranslate(Vector3f(0.0f, 0.0f, -1.0f));
    camera->SetWorldToCameraMatrix(view);
    // Moves the transform while the override is in place. The view must ignore that now, yet pick
    // up the new position once the override is reset.
    transform.SetPosition(Vector3f(7.0f, 7.0f, 7.0f));
    EXPECT_TRUE(CompareApproximately(camera->GetWorldToCameraMatrix(), view, 0.0f));
    camera->ResetWorldToCameraMatrix();
    ExpectNear(camera->GetCameraToWorldMatrix().GetPosition(), Vector3f(7.0f, 7.0f, 7.0f));

    camera->SetOrthographic(true);
    Matrix4x4f ortho;
    // The orthographic size is half the height of the view: 5 up and down, and 5 * 4 / 3, about
    // 6.67, to each side.
    ortho.SetOrtho(-5.0f * 800.0f / 600.0f, 5.0f * 800.0f / 600.0f, -5.0f, 5.0f, 0.3f, 1000.0f);
    EXPECT_TRUE(CompareApproximately(camera->GetProjectionMatrix(), ortho, 1e-6f));
}

TEST_F(CameraTest, ExplicitProjectionsDecideTheSkyboxTheClipDistancesAndTheRenderingPath)
{
    Camera* camera = MakeCameraOnTarget(400, 400);
    camera->SetNear(2.0f);
    camera->SetFar(40.0f);
    // The path in effect depends on this global capability as well as on the camera, so the test
    // sets it both ways instead of relying on its starting value.
    GetGraphicsCaps().deferredPathSupported = true;
    camera->SetRenderingPath(Camera::kRenderPathDeferred);
    EXPECT_EQ(camera->GetRenderingPath(), Camera::kRenderPathDeferred);

    const Matrix4x4f plain = Perspective(50.0f, 1.0f, 2.0f, 40.0f);
    camera->SetProjectionMatrix(plain);
    // Moves the stored planes to 1 and 20 while the matrix still encodes 2 and 40, so the two
    // sources can be told apart.
    camera->SetNear(1.0f);
    camera->SetFar(20.0f);
    // Read back from the explicit matrix, not the stored planes.
    EXPECT_NEAR(camera->GetProjectionNear(), 2.0f, 1e-4f);
    EXPECT_NEAR(camera->GetProjectionFar(), 40.0f, 1e-3f);
    // Brings the stored planes back in line with the matrix, so that asking for a skybox near
    // plane of 2 leaves nothing to adjust.
    camera->SetNear(2.0f);
    camera->SetFar(40.0f);
    Matrix4x4f skybox;
    camera->GetSkyboxProjectionMatrix(skybox, 2.0f); // the camera's own clip range: no change
    EXPECT_TRUE(CompareApproximately(skybox, plain, 1e-5f));

    Matrix4x4f oblique = plain;
    oblique[2] = 0.25f;
    camera->SetProjectionMatrix(oblique);
    // The sheared matrix rules out deferred only while it is in effect. The stored setting is
    // untouched, which is why deferred returns after the projection is reset.
    EXPECT_EQ(camera->GetRenderingPath(), Camera::kRenderPathForward);
    EXPECT_FLOAT_EQ(camera->GetProjectionNear(), camera->GetNear()); // a sheared matrix keeps the stored planes
    camera->GetSkyboxProjectionMatrix(skybox, 2.0f);
    EXPECT_TRUE(CompareApproximately(skybox, plain, 1e-5f)); // still the earlier plain one

    camera->ResetProjectionMatrix();
    // With a 60 degree view the half height at near 2 is 2 * tan(30), about 1.155. Scaled by 0.6 /
    // 2 it is about 0.346 at the new plane, so the angle stays 60.
    camera->GetSkyboxProjectionMatrix(skybox, 0.6f);
    // The skybox keeps the frustum's extents scaled to the new near plane, and the far plane.
    EXPECT_TRUE(CompareApproximately(skybox, Perspective(60.0f, 1.0f, 0.6f, 40.0f), 1e-4f));
    EXPECT_EQ(camera->GetRenderingPath(), Camera::kRenderPathDeferred);
    camera->SetOrthographic(true);
    EXPECT_EQ(camera->GetRenderingPath(), Camera::kRenderPathForward);
    camera->SetOrthographic(false);
    GetGraphicsCaps().deferredPathSupported = false;
    EXPECT_EQ(camera->GetRenderingPath(), Camera::kRenderPathForward);
    // The legacy path falls back to forward too while the capability is off, even for a
    // perspective camera with a plain projection.
    camera->SetRenderingPath(Camera::kRenderPathLegacyDeferred);
    EXPECT_EQ(camera->GetRenderingPath(), Camera::kRenderPathForward);
}

TEST_F(CameraTest, MatrixStateRestoresExplicitMatricesAndMarksProductsDirty)
{
    Camera* camera = MakeCameraOnTarget(200, 100);
    CameraMatrixState saved;
    // Computes the combined matrix before the state is taken, so the state is saved from a camera
    // whose product is already up to date.
    camera->GetWorldToClipMatrix();
    camera->GetMatrixState(saved);
    camera->SetProjectionMatrix(Matrix4x4f::identity);
    // With an identity projection the product is the view itself, hence the zero tolerance. This
    // call also leaves the identity product behind, which SetMatrixState must mark as out of date
    // or the next read would return it.
    EXPECT_TRUE(CompareApproximately(camera->GetWorldToClipMatrix(), camera->GetWorldToCameraMatrix(), 0.0f));
    camera->SetMatrixState(saved);
    EXPECT_TRUE(CompareApproximately(camera->GetWorldToClipMatrix(),
                                     Perspective(60.0f, 2.0f, 0.3f, 1000.0f) * camera->GetWorldToCameraMatrix(), 1e-5f));
}

// Perspective camera at the origin looking down +z: 90 degrees, 800 x 600, near 1, far 100.
TEST_F(CameraTest, PerspectiveConversionsMatchHandComputedValues)
{
    Camera* camera = MakeCameraOnTarget(800, 600);
    camera->SetFieldOfView(90.0f);
    camera->SetNear(1.0f);
    camera->SetFar(100.0f);

    // x_ndc = x / (z * aspect) for cot(45) = 1: (10, 0, 10) -> 0.75 -> 400 + 0.75 * 400.
    ExpectNear(camera->WorldToScreenPoint(Vector3f(10.0f, 0.0f, 10.0f)), Vector3f(700.0f, 300.0f, 10.0f));
    // At distance 10 the top edge lies at y = 10, so y_ndc is 1 and the pixel is 300 + 300 = 600.
    // The third component is the distance along the view axis, not a depth buffer value.
    ExpectNear(camera->WorldToScreenPoint(Vector3f(0.0f, 10.0f, 10.0f)), Vector3f(400.0f, 600.0f, 10.0f));
    // Viewport coordinates run from 0 to 1, so x_ndc 0.75 becomes 0.5 + 0.75 / 2 = 0.875.
    ExpectNear(camera->WorldToViewportPoint(Vector3f(10.0f, 0.0f, 10.0f)), Vector3f(0.875f, 0.5f, 10.0f));
    ExpectNear(camera->ScreenToWorldPoint(Vector3f(700.0f, 300.0f, 10.0f)), Vector3f(10.0f, 0.0f, 10.0f));
    ExpectNear(camera->ViewportToWorldPoint(Vector3f(0.5f, 1.0f, 20.0f)), Vector3f(0.0f, 20.0f, 20.0f));
    // This conversion only divides by the target size, 200 / 800 and 150 / 600, and passes z
    // through.
    ExpectNear(camera->ScreenToViewportPoint(Vector3f(200.0f, 150.0f, 3.0f)), Vector3f(0.25f, 0.25f, 3.0f));
    // The far plane is 2 * far * aspect wide.
    EXPECT_NEAR(camera->GetFarPlaneWorldWidth(), 2.0f * 100.0f * 800.0f / 600.0f, 0.05f);

    // Pixel 700 is 3/4 of the way to the right edge, which lies at x = z * aspect.
    const Ray ray = camera->ScreenPointToRay(Vector2f(700.0f, 300.0f));
    // The ray starts on the near plane and not at the camera: at z = 1 the right edge is at 4 / 3,
    // and three quarters of that is 1.
    ExpectNear(ray.origin, Vector3f(1.0f, 0.0f, 1.0f));
    ExpectNear(ray.direction, Normalize(Vector3f(1.0f, 0.0f, 1.0f)));

    // A point in the camera plane has no screen position.
    bool ok = true;
    ExpectNear(camera->WorldToScreenPoint(Vector3f(5.0f, 0.0f, 0.0f), &ok), Vector3f::zero);
    // The flag starts out true, so false can only come from the call. At distance 0 the
    // perspective divide has no result, and the point is returned as zero.
    EXPECT_FALSE(ok);
    // The view-space point of the viewport's centre at distance 10 lies on the axis, z as given.
    ExpectNear(camera->ViewportToCameraPoint(Vector3f(0.5f, 0.5f, 10.0f)), Vector3f(0.0f, 0.0f, 10.0f));
}

// Orthographic camera at (0, 0, -10): size 5, 800 x 600.
TEST_F(CameraTest, OrthographicConversionsMatchHandComputedValues)
{
    Camera* camera = MakeCameraOnTarget(800, 600);
    TransformOf(*camera).SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(5.0f);

    // x_ndc = x / (size * aspect) = 2 / (20 / 3) = 0.3; y_ndc = 1 / 5.
    ExpectNear(camera->WorldToScreenPoint(Vector3f(2.0f, 1.0f, 7.0f)), Vector3f(520.0f, 360.0f, 17.0f));
    // Distance 4 from a camera at z = -10 gives world z = -6. The x and y match those seen at
    // distance 17 above, since an orthographic view does not divide by distance.
    ExpectNear(camera->ScreenToWorldPoint(Vector3f(520.0f, 360.0f, 4.0f)), Vector3f(2.0f, 1.0f, -6.0f));

    // Parallel rays along the view axis, starting on the near plane.
    for (const Vector2f& pixel : {Vector2f(520.0f, 360.0f), Vector2f(0.0f, 0.0f)})
    {
        const Ray ray = camera->ScreenPointToRay(pixel);
        ExpectNear(ray.direction, Vector3f(0.0f, 0.0f, 1.0f));
        EXPECT_NEAR(ray.origin.z, -10.0f + 0.3f, 1e-3f);
    }
    // The width follows from the size and the aspect alone, about 13.33; the far distance plays no
    // part as it does in perspective.
    EXPECT_NEAR(camera->GetFarPlaneWorldWidth(), 2.0f * 5.0f * 800.0f / 600.0f, 1e-3f);
}

TEST_F(CameraTest, FrustumPlanesBoundTheViewVolume)
{
    Camera* camera = MakeCameraOnTarget(100, 100);
    camera->SetFieldOfView(90.0f);
    camera->SetNear(1.0f);
    camera->SetFar(50.0f);
    TransformOf(*camera).SetPosition(Vector3f(0.0f, 0.0f, 5.0f));
    Plane planes[6];
    float farBase = 0.0f;
    camera->CalculateFrustumPlanes(planes, camera->GetWorldToClipMatrix(), farBase, false, 50.0f);
    EXPECT_FLOAT_EQ(farBase, 5.0f); // the camera position along its forward axis
    // With the camera at z = 5 the near plane is at 6 and the far plane at 55. The point at 5.5 is
    // thus in front of the camera but short of the near plane. At z = 20 the half width is 15, so
    // x = -30 is well outside.
    const Vector3f inside(0.0f, 0.0f, 20.0f), behind(0.0f, 0.0f, 5.5f), beyond(0.0f, 0.0f, 56.0f), left(-30.0f, 0.0f, 20.0f);
    for (const Plane& plane : planes)
        EXPECT_GE(plane.GetDistanceToPoint(inside), 0.0f);
    // The order of the planes matters to callers: index 0 is left, 4 is near and 5 is far. Their
    // normals point inward, so a negative distance means outside.
    EXPECT_LT(planes[4].GetDistanceToPoint(behind), 0.0f);
    EXPECT_LT(planes[5].GetDistanceToPoint(beyond), 0.0f);
    EXPECT_LT(planes[0].GetDistanceToPoint(left), 0.0f);
    // Plane distances are in world units only while the normal has unit length.
    EXPECT_NEAR(Magnitude(planes[0].normal), 1.0f, 1e-5f);
}

TEST_F(CameraTest, PixelRectAspectAndViewportRounding)
{
    Camera* camera = MakeCameraOnTarget(800, 600);
    // The rect reaches to 1.5 on both axes and is cut at the edge of the target, leaving the upper
    // right quarter.
    camera->SetNormalizedViewportRect(Rectf(0.5f, 0.5f, 1.0f, 1.0f));
    EXPECT_EQ(camera->GetPixelRect(), Rectf(400.0f, 300.0f, 400.0f, 300.0f));
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 1.0f));
    EXPECT_FLOAT_EQ(camera->GetAspect(), 400.0f / 600.0f);

    // An empty rect either way gives an aspect of 1.
    for (const Rectf& viewport : {Rectf(0.0f, 0.0f, 0.0f, 1.0f), Rectf(0.0f, 0.0f, 1.0f, 0.0f), Rectf(2.0f, 0.0f, 1.0f, 1.0f)})
    {
        // The first two viewports have no width or no height, and the third starts beyond the
        // target, so clipping leaves nothing. The fixed aspect avoids a division by zero.
        camera->SetNormalizedViewportRect(viewport);
        EXPECT_EQ(camera->GetAspect(), 1.0f);
    }
    camera->SetAspect(2.5f);
    camera->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(camera->GetAspect(), 2.5f); // explicit until reset
    camera->ResetAspect();
    EXPECT_FLOAT_EQ(camera->GetAspect(), 800.0f / 600.0f);

    struct Row
    {
        Rectf in;
        // The result is x, y, width, height, with the size taken from the rounded edges and not
        // rounded by itself. In the first row y = 0.5 rounds to 1 and the far edge 11 stays 11, so
        // the height is 10 although 10.5 went in. NaN gives 0, and values too large stop at the
        // int maximum.
        RectInt out;
    } rows[] = {
        {Rectf(0.4f, 0.5f, 10.2f, 10.5f), RectInt{0, 1, 11, 10}},
        {Rectf(-0.5f, -1.5f, 2.0f, 3.0f), RectInt{0, -1, 2, 3}},
        {Rectf(-2.6f, 0.0f, 1.0f, 1.0f), RectInt{-3, 0, 2, 1}}, // the far edge truncates toward zero
        {Rectf(kNaN, 0.0f, kInfinity, 1.0f), RectInt{0, 0, 0, 1}},
        {Rectf(0.0f, 0.0f, 3e9f, 1.0f), RectInt{0, 0, 2147483647, 1}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(RectfToRectInt(row.in), row.out) << row.in.x << " " << row.in.width;
}

TEST_F(CameraTest, IsValidToRenderRefusesDegenerateAndNonFiniteParameters)
{
    Camera* camera = MakeCameraOnTarget(64, 64);
    EXPECT_TRUE(camera->IsValidToRender());
    struct Change
    {
        const char* what;
        // Lambdas without captures convert to plain function pointers, so each row carries its own
        // change. In the overflow row both planes are finite and in order, but their sum exceeds
        // the largest float, about 3.4e38.
        void (*apply)(Camera&);
    } changes[] = {
        {"zero-width viewport", [](Camera& c) { c.SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 1e-6f, 1.0f)); }},
        {"viewport right of the target", [](Camera& c) { c.SetNormalizedViewportRect(Rectf(1.0f, 0.0f, 1.0f, 1.0f)); }},
        {"viewport below the target", [](Camera& c) { c.SetNormalizedViewportRect(Rectf(0.0f, -1.0f, 1.0f, 1.0f)); }},
        {"NaN viewport", [](Camera& c) { c.SetNormalizedViewportRect(Rectf(kNaN, 0.0f, 1.0f, 1.0f)); }},
        {"far before near", [](Camera& c) { c.SetFar(0.1f); }},
        {"near at zero", [](Camera& c) { c.SetNear(0.0f); }},
        {"NaN near", [](Camera& c) { c.SetNear(kNaN); }},
        {"infinite far", [](Camera& c) { c.SetFar(kInfinity); }},
        {"tiny field of view", [](Camera& c) { c.SetFieldOfView(1e-7f); }},
        {"NaN field of view", [](Camera& c) { c.SetFieldOfView(kNaN); }},
        {"NaN depth", [](Camera& c) { c.SetDepth(kNaN); }},
        {"overflowing clip range", [](Camera& c) { c.SetNear(3e38f); c.SetFar(3.4e38f); }},
        {"tiny orthographic size", [](Camera& c) { c.SetOrthographic(true); c.SetOrthographicSize(-1e-7f); }},
        {"infinite orthographic size", [](Camera& c) { c.SetOrthographic(true); c.SetOrthographicSize(kInfinity); }},
    };
    for (const Change& change : changes)
    {
        change.apply(*camera);
        EXPECT_FALSE(camera->IsValidToRender()) << change.what;
        // Undoes the change so the next row is refused for its own reason alone. The assertion
        // below stops the test if anything is left over, since later rows would then prove
        // nothing.
        camera->Reset();
        camera->ResetAspect();
        ASSERT_TRUE(camera->IsValidToRender()) << "after " << change.what;
    }
    camera->SetOrthographic(true);
    camera->SetNear(-5.0f); // behind the camera is fine for an orthographic view
    EXPECT_TRUE(camera->IsValidToRender());
}

TEST_F(CameraTest, TargetBuffersAreCheckedAndMoveTheCameraBetweenLists)
{
    CameraRegistry& registry = *GetCameraRegistry();
    Camera* camera = MakeCameraOnTarget(32, 32);
    // Nine entries keep the pointer array as long as the largest count tried below, which must be
    // refused.
    RenderSurfaceBase surfaces[9] = {};
    RenderSurfaceBase* colours[9];
    for (int i = 0; i < 9; ++i)
        colours[i] = &surfaces[i];

    LogCapture log;
    for (int count : {0, 9, -1})
        EXPECT_FALSE(camera->SetTargetBuffers(nullptr, count, colours, nullptr, nullptr));
    EXPECT_EQ(log.CountContaining("colour buffers given", kLogTypeError), 3u);
    // A refused call changes nothing: the camera keeps the surface and the count it had before.
    EXPECT_EQ(camera->GetTargetColorBuffer(0), &m_Target);
    EXPECT_EQ(camera->GetTargetColorBufferCount(), 1);

    surfaces[0].width = surfaces[1].width = 16;
    surfaces[0].height = surfaces[1].height = 8;
    ASSERT_TRUE(camera->SetTargetBuffers(nullptr, 2, colours, &surfaces[8], nullptr));
    EXPECT_EQ(camera->GetTargetColorBufferCount(), 2);
    // Asking for a slot at or past the count gives null, so callers can probe slots without
    // checking the count first.
    EXPECT_EQ(camera->GetTargetColorBuffer(2), nullptr);
    EXPECT_FLOAT_EQ(camera->GetAspect(), 2.0f);

    // A texture target moves the camera to the texture list and keeps it current.
    registry.SetCurrentCamera(camera);
    RenderTexture* texture = NewObject<RenderTexture>();
    camera->SetTargetTexture(texture);
    EXPECT_EQ(registry.GetTextureCameras().size(), 1u);
    EXPECT_TRUE(registry.GetDisplayCameras().empty());
    EXPECT_EQ(registry.GetCurrentCamera(), camera);
    // Setting a texture replaces the whole set of surfaces, so the second slot that was filled
    // before now reads null.
    EXPECT_EQ(camera->GetTargetColorBuffer(1), nullptr);

    // Releasing the texture sends the camera back to the screen, with its message.
    registry.OnRenderTextureReleased(texture);
    EXPECT_EQ(log.CountContaining("Releasing render texture that is set as Camera.targetTexture!", kLogTypeError), 1u);
    // An instance ID of 0 is the empty reference, so the camera has let go of the texture before
    // it is destroyed below.
    EXPECT_EQ(camera->GetTargetTexture().GetInstanceID(), 0);
    EXPECT_EQ(registry.GetDisplayCameras().size(), 1u);
    DestroyAndFreeObject(texture);

    // A released surface that the camera draws into is dropped, with its own message.
    AimAtTarget(*camera, 32, 32);
    // The camera does not draw into this surface, so its release must leave the target alone and
    // log nothing. The count of one message at the end covers both releases.
    registry.OnRenderSurfaceReleased(&surfaces[5], nullptr);
    EXPECT_EQ(camera->GetTargetColorBuffer(0), &m_Target);
    registry.OnRenderSurfaceReleased(&m_Target, nullptr);
    EXPECT_EQ(camera->GetTargetColorBuffer(0), nullptr);
    EXPECT_EQ(log.CountContaining("Camera.SetTargetBuffers!", kLogTypeError), 1u);
}

TEST_F(CameraTest, DepthTextureModeAddsDepthForMotionVectors)
{
    Camera* camera = MakeCamera();
    LogCapture log;
    camera->SetDepthTextureMode(Camera::kDepthTextureMotionVectors);
    EXPECT_EQ(camera->GetDepthTextureMode(), Camera::kDepthTextureMotionVectors | Camera::kDepthTextureDepth);
    camera->SetDepthTextureMode(Camera::kDepthTextureMotionVectors);
    // The warning depends on the requested mode and not on the stored one: the second call asks
    // for motion vectors without depth again and warns again, although depth was already set.
    EXPECT_EQ(log.CountContaining("Motion vectors require depth texture", kLogTypeWarning), 2u);
    camera->SetDepthTextureMode(Camera::kDepthTextureDepthNormals);
    // A new mode replaces the old one completely, so the depth bit added earlier does not linger.
    EXPECT_EQ(camera->GetDepthTextureMode(), Camera::kDepthTextureDepthNormals);
    EXPECT_EQ(log.Count(), 2u);
}

TEST_F(CameraTest, CopyFromTakesPoseLayerAndParameters)
{
    Camera* source = MakeCameraOnTarget(300, 100, "Source");
    // Made without a target, so the surface found on it afterwards can only have come from the
    // source.
    Camera* copy = MakeCamera("Copy");
    TransformOf(*source).SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    source->GetGameObjectPtr()->SetLayer(5);
    source->SetFieldOfView(33.0f);
    source->SetNormalizedViewportRect(Rectf(0.0f, 0.0f, 0.5f, 0.5f));
    source->SetHDR(true);
    source->SetDepth(4.0f);

    copy->CopyFrom(*source);
    ExpectNear(TransformOf(*copy).GetPosition(), Vector3f(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(copy->GetGameObjectPtr()->GetLayer(), 5u);
    EXPECT_EQ(copy->GetFieldOfView(), 33.0f);
    EXPECT_TRUE(copy->GetHDR());
    EXPECT_EQ(copy->GetTargetColorBuffer(0), &m_Target);
    // Half of 300 x 100 is 150 x 50, an aspect of 3 on both cameras. The combined matrix below
    // then covers pose, field of view and aspect in one comparison.
    EXPECT_EQ(copy->GetAspect(), source->GetAspect());
    EXPECT_TRUE(CompareApproximately(copy->GetWorldToClipMatrix(), source->GetWorldToClipMatrix(), 1e-5f));
}

TEST_F(CameraTest, VelocityFollowsTheTransform)
{
    // The slot must be empty at the start, because the test fills it and sets it back to null at
    // the end.
    ASSERT_EQ(GetTimeManager(), nullptr);
    TimeManager* time = NewObject<TimeManager>();
    SetManagerBySlot(kTimeManagerSlot, time);
    time->ResetTime(true);
    const float inverse = time->GetInvDeltaTime();
    // An inverse above 1 keeps the expected speed of 3 * inverse apart from the bare distance of
    // 3, so a missing division by the time step would show.
    ASSERT_GT(inverse, 1.0f);

    Camera* camera = MakeCamera();
    TransformOf(*camera).SetPosition(Vector3f(3.0f, 0.0f, 0.0f));
    camera->UpdateVelocity();
    ExpectNear(camera->GetVelocity(), Vector3f(3.0f * inverse, 0.0f, 0.0f));
    // Without a move since the last update the velocity is zero, which shows that the first update
    // stored the new position as its reference.
    camera->UpdateVelocity();
    ExpectNear(camera->GetVelocity(), Vector3f::zero);
    // The slot is cleared before the manager is freed, so it never points at a destroyed object.
    SetManagerBySlot(kTimeManagerSlot, nullptr);
    DestroyAndFreeObject(time);
}

TEST_F(CameraTest, ClearBitsByClearFlagsAndTheColourInLinearSpace)
{
    Camera* camera = MakeCamera();
    const struct
    {
        unsigned flags;
        unsigned bits;
        // Passing true keeps only the colour bit of the normal set: the full clear shrinks to
        // colour, and depth with stencil shrinks to nothing.
        unsigned depthOnlyBits;
    } cases[] = {{Camera::kClearSkybox, kGfxClearAll, kGfxClearColor},
                 {Camera::kClearSolidColor, kGfxClearAll, kGfxClearColor},
                 {Camera::kClearDepthOnly, kGfxClearDepth | kGfxClearStencil, 0},
                 {Camera::kClearNothing, 0, 0}};
    for (const auto& c : cases)
    {
        camera->SetClearFlags(c.flags);
        EXPECT_EQ(camera->GetClearBits(false), c.bits) << c.flags;
        EXPECT_EQ(camera->GetClearBits(true), c.depthOnlyBits) << c.flags;
    }

    // The channels cover both branches of the sRGB curve. 0.5 takes the power part, ((0.5 + 0.055)
    // / 1.055)^2.4 = 0.21404, while 0.02 lies below 0.04045 and is divided by 12.92. 1 maps to
    // itself.
    camera->SetBackgroundColor(ColorRGBAf(0.5f, 0.02f, 1.0f, 0.25f));
    {
        // The surrounding braces end this scope before the linear one opens, so the two never
        // overlap.
        ColorSpaceScope gamma(kGammaColorSpace);
        const ColorRGBAf color = camera->GetClearColor();
        EXPECT_FLOAT_EQ(color.r, 0.5f);
        EXPECT_FLOAT_EQ(color.g, 0.02f);
    }
    ColorSpaceScope linear(kLinearColorSpace);
    const ColorRGBAf color = camera->GetClearColor();
    EXPECT_NEAR(color.r, 0.21404f, 1e-4f);
    EXPECT_FLOAT_EQ(color.g, 0.02f / 12.92f);
    EXPECT_FLOAT_EQ(color.b, 1.0f);
    EXPECT_FLOAT_EQ(color.a, 0.25f) << "alpha stays";
}
