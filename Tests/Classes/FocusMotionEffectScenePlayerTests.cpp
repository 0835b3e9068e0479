#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Tests/Classes/ScenePlayHarness.h"

// A camera carrying the tilt-shift, the lens blur or the motion blur as a stored script component
// over a lit cube (and a far wall), built by the content builder and played in the test player: the
// shot against the same scene's plain shot and the values computed here.
namespace
{
constexpr int kShotFrame = 20;
constexpr int kTolerance = 3;

// Near cube at the origin (10 in front of the camera), a wall of another colour 40 further whose left
// edge crosses the picture's right half; `cameraScripts` are components stored on the camera.
std::map<std::string, std::string> SceneSources(const std::string& effectClass, const std::string& fields, bool enabled,
                                                float spinnerTurnsPerMinute = -1.0f)
{
    const bool spins = spinnerTurnsPerMinute >= 0.0f;
    std::map<std::string, std::string> sources;
    sources["globalgamemanagers.assets"] = R"({"objects": [
      {"id": 1, "class": "PreloadData"},
      {"id": 2, "class": "VortanScript", "fields": {"m_Name": ")" + effectClass + R"(", "m_ClassName": ")" + effectClass +
                                           R"(", "m_Namespace": "Support", "m_AssemblyName": "TavixSupport.dll"}},
      {"id": 3, "class": "Material", "fields": {"m_Name": "Cube Face", "m_Shader": {"shader": "Tavix/Lit/Color"},
        "m_SavedProperties": {"m_Colors": [{"first": {"name": "_Color"}, "second": {"r": 0.9, "g": 0.7, "b": 0.3, "a": 1}}]}}},
      {"id": 4, "class": "Material", "fields": {"m_Name": "Wall", "m_Shader": {"shader": "Tavix/Lit/Color"},
        "m_SavedProperties": {"m_Colors": [{"first": {"name": "_Color"}, "second": {"r": 0.2, "g": 0.9, "b": 0.4, "a": 1}}]}}},
      {"id": 5, "class": "VortanScript", "fields": {"m_Name": "Spinner", "m_ClassName": "Spinner", "m_Namespace": "Game",
        "m_AssemblyName": "Game.dll"}}]})";
    const std::string spinner = spins ? R"(, {"component": {"ref": 5}})" : "";
    sources["level0"] = R"({"objects": [
      {"id": 1, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}, {"component": {"ref": 4}})" + spinner + R"(],
        "m_Name": "Main Camera", "m_IsActive": true}},
      {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -10}}},
      {"id": 3, "class": "Camera", "fields": {
        "m_GameObject": {"ref": 1}, "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0.25, "g": 0.5, "b": 0.75, "a": 1},
        "m_NormalizedViewPortRect": {"x": 0, "y": 0, "width": 1, "height": 1},
        "near clip plane": 0.3, "far clip plane": 100, "field of view": 50, "m_Depth": -1,
        "m_CullingMask": {"m_Bits": 4294967295}, "m_RenderingPath": 1}},
      {"id": 4, "class": "VortanBehaviour", "fields": {
        "m_GameObject": {"ref": 1}, "m_Enabled": )" + std::string(enabled ? "1" : "0") +
                          R"(, "m_Script": {"ref": 2, "file": "globalgamemanagers.assets"}, )" + fields + R"(}},
      {"id": 5, "class": "VortanBehaviour", "fields": {
        "m_GameObject": {"ref": 1}, "m_Enabled": 1, "m_Script": {"ref": 5, "file": "globalgamemanagers.assets"},
        "turnsPerMinute": )" + std::to_string(spins ? spinnerTurnsPerMinute : 0.0f) + R"(}},
      {"id": 10, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 11}}, {"component": {"ref": 12}}, {"component": {"ref": 13}}], "m_Name": "Cube", "m_IsActive": true}},
      {"id": 11, "class": "Transform", "fields": {"m_GameObject": {"ref": 10}, "m_LocalScale": {"x": 2, "y": 2, "z": 2}}},
      {"id": 12, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 10}, "m_Mesh": {"ref": 3, "file": "sharedassets0.assets"}}},
      {"id": 13, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": true, "m_LightProbeUsage": 0,
        "m_Materials": [{"ref": 3, "file": "globalgamemanagers.assets"}]}},
      {"id": 14, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 15}}, {"component": {"ref": 16}}, {"component": {"ref": 17}}], "m_Name": "Wall", "m_IsActive": true}},
      {"id": 15, "class": "Transform", "fields": {"m_GameObject": {"ref": 14}, "m_LocalPosition": {"x": 14, "y": 0, "z": 40},
        "m_LocalScale": {"x": 20, "y": 60, "z": 1}}},
      {"id": 16, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 14}, "m_Mesh": {"ref": 3, "file": "sharedassets0.assets"}}},
      {"id": 17, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 14}, "m_Enabled": true, "m_LightProbeUsage": 0,
        "m_Materials": [{"ref": 4, "file": "globalgamemanagers.assets"}]}},
      {"id": 30, "class": "RenderSettings", "fields": {
        "m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.3, "g": 0.3, "b": 0.3, "a": 1},
        "m_AmbientEquatorColor": {"r": 0.3, "g": 0.3, "b": 0.3, "a": 1}, "m_AmbientGroundColor": {"r": 0.3, "g": 0.3, "b": 0.3, "a": 1}}},
      {"id": 20, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 21}}, {"component": {"ref": 22}}], "m_Name": "Sun", "m_IsActive": true}},
      {"id": 21, "class": "Transform", "fields": {"m_GameObject": {"ref": 20}}},
      {"id": 22, "class": "Light", "fields": {
        "m_GameObject": {"ref": 20}, "m_Enabled": true, "m_Type": 1, "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}, "m_Intensity": 1}}]})";
    if (!spins)
    {
        // No spinner: drop its component record too.
        std::string& level = sources["level0"];
        const size_t from = level.find(R"({"id": 5, "class": "VortanBehaviour")");
        const size_t to = level.find(R"({"id": 10, "class": "GameObject")");
        level.erase(from, to - from);
    }
    return sources;
}

ScenePlayHarness::Frame Shot(const std::string& effectClass, const std::string& fields, bool enabled, float spinner = -1.0f)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    std::string log;
    std::vector<std::string> images{"TavixSupport.dll"};
    if (spinner >= 0.0f)
        images.push_back("Game.dll");
    EXPECT_TRUE(harness.Build(SceneSources(effectClass, fields, enabled, spinner), images, log)) << log;
    const ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": 24, "type": "quit"}]})", kShotFrame);
    EXPECT_EQ(play.status, 0) << play.log;
    EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Image effect"), 0u) << play.log;
    EXPECT_GT(play.frame.width, 0) << play.log;
    return play.frame;
}

int Grey(const uint8_t* pixel)
{
    return pixel[0] + pixel[1] + pixel[2];
}

bool Same(const uint8_t* a, const uint8_t* b)
{
    return std::abs(a[0] - b[0]) <= kTolerance && std::abs(a[1] - b[1]) <= kTolerance && std::abs(a[2] - b[2]) <= kTolerance;
}

// The first column from the left, at row y, where the picture leaves the colour of column `from`.
int EdgeFrom(const ScenePlayHarness::Frame& frame, int from, int y)
{
    int x = from;
    while (x + 1 < frame.width && Same(frame.Pixel(x + 1, y), frame.Pixel(from, y)))
        ++x;
    return x + 1;
}

// Columns of row y, between `from` and `to`, that differ from the plain shot.
int ChangedColumns(const ScenePlayHarness::Frame& shot, const ScenePlayHarness::Frame& plain, int from, int to, int y)
{
    int changed = 0;
    for (int x = from; x < to; ++x)
        changed += Same(shot.Pixel(x, y), plain.Pixel(x, y)) ? 0 : 1;
    return changed;
}
} // namespace

// No sharp area and a large blur: the middle row (the band's centre) keeps the cube's sides, the
// rows near the cube's top smear them.
TEST(FocusMotionEffectScenePlayer, TheTiltBandStaysSharpWhileRowsOutsideItBlur)
{
    const std::string fields = R"("tiltShader": {"shader": "Hidden/Effects/TiltShift"}, "blurZone": 0, "blurSizeLimit": 25, "sampleQuality": 2)";
    const ScenePlayHarness::Frame plain = Shot("TiltFocusEffect", fields, false);
    const ScenePlayHarness::Frame tilted = Shot("TiltFocusEffect", fields, true);
    ASSERT_EQ(tilted.width, plain.width);
    const int middle = plain.height / 2;
    const int left = EdgeFrom(plain, 2, middle);
    ASSERT_LT(left, plain.width / 2) << "the cube's left side";
    EXPECT_EQ(ChangedColumns(tilted, plain, left - 4, left + 4, middle), 0) << "sharp in the band";
    // Towards the cube's top the blur radius is 25 x the row's distance from the middle.
    int top = middle;
    while (top > 0 && !Same(plain.Pixel(plain.width / 2, top - 1), plain.Pixel(2, top - 1)))
        --top;
    const int row = top + 4;
    ASSERT_LT(row, middle - 20);
    EXPECT_GT(ChangedColumns(tilted, plain, left - 6, left + 6, row), 4) << "blurred outside the band at row " << row;
}

// Focused on the near cube at full resolution: its sides stay as the plain shot has them, while the
// far wall's edge (at depth 50 of 100) turns from a step into a ramp several pixels wide.
TEST(FocusMotionEffectScenePlayer, TheLensBlurKeepsTheNearCubeSharpAndBlursTheFarWall)
{
    const std::string fields = R"("depthBlurShader": {"shader": "Hidden/Effects/LensBlur"}, "focalDistance": 9.3,
      "fullResolution": 1, "blurSizeLimit": 2, "aperture": 0.8)";
    const ScenePlayHarness::Frame plain = Shot("BokehDepthOfFieldEffect", fields, false);
    const ScenePlayHarness::Frame blurred = Shot("BokehDepthOfFieldEffect", fields, true);
    ASSERT_EQ(blurred.width, plain.width);
    const int middle = plain.height / 2;
    const int cubeLeft = EdgeFrom(plain, 2, middle);
    const int cubeRight = EdgeFrom(plain, cubeLeft + 1, middle);
    ASSERT_LT(cubeLeft, plain.width / 2);
    EXPECT_EQ(ChangedColumns(blurred, plain, cubeLeft + 1, cubeRight - 1, middle), 0) << "the cube in focus";
    // Above the cube the wall's left edge meets the background.
    const int row = plain.height / 5;
    const int wall = EdgeFrom(plain, 2, row);
    ASSERT_GT(wall, cubeLeft);
    ASSERT_LT(wall, plain.width - 10) << "the wall's edge is in the picture";
    EXPECT_GT(ChangedColumns(blurred, plain, wall - 8, wall + 8, row), 4) << "the wall's edge at " << wall;
    // Between the two colours, not beyond them: the ramp's green (128 against the wall's 230 or so)
    // rises without overshoot.
    constexpr int kGreen = 1;
    const int low = plain.Pixel(wall - 8, row)[kGreen];
    const int high = plain.Pixel(wall + 8, row)[kGreen];
    ASSERT_GT(high, low + 60);
    for (int x = wall - 8; x < wall + 8; ++x)
    {
        EXPECT_GE(blurred.Pixel(x, row)[kGreen], low - kTolerance) << x;
        EXPECT_LE(blurred.Pixel(x, row)[kGreen], high + kTolerance) << x;
    }
}

// The camera turns by the spinner at 5 turns a minute (1 degree a frame at 30 Hz): the cube's sides
// smear along the row, by the reconstruction's taps across the 8-texel capped velocity; a still
// camera leaves the shot as it was.
TEST(FocusMotionEffectScenePlayer, ATurningCameraSmearsTheCubeAndAStillOneLeavesIt)
{
    const std::string fields = R"("motionShader": {"shader": "Hidden/Effects/CameraMotionBlur"},
      "computeMotionShader": {"shader": "Hidden/Effects/CameraMotionBlurCompute"},
      "clearReplacementShader": {"shader": "Hidden/Effects/BlackFill"}, "jitter": 0, "velocityCap": 8)";
    {
        const ScenePlayHarness::Frame plain = Shot("CameraMotionBlurEffect", fields, false, 0.0f);
        const ScenePlayHarness::Frame still = Shot("CameraMotionBlurEffect", fields, true, 0.0f);
        ASSERT_EQ(still.width, plain.width);
        for (const int y : {plain.height / 2, plain.height / 3})
            EXPECT_EQ(ChangedColumns(still, plain, 0, plain.width, y), 0) << y;
    }
    const ScenePlayHarness::Frame plain = Shot("CameraMotionBlurEffect", fields, false, 5.0f);
    const ScenePlayHarness::Frame smeared = Shot("CameraMotionBlurEffect", fields, true, 5.0f);
    ASSERT_EQ(smeared.width, plain.width);
    const int middle = plain.height / 2;
    const int left = EdgeFrom(plain, 2, middle);
    ASSERT_GT(left, 10);
    // Twelve taps spread over 8 texels around each pixel: the step becomes the mean of the plain row.
    constexpr int kSamples = 12;
    constexpr float kLength = 8.0f;
    for (int x = left - 3; x <= left + 3; ++x)
    {
        float expected = 0.0f;
        for (int i = 0; i < kSamples; ++i)
        {
            const float at = static_cast<float>(x) + 0.5f + kLength * ((static_cast<float>(i) + 0.5f) / kSamples - 0.5f) - 0.5f;
            const int x0 = static_cast<int>(std::floor(at));
            const float f = at - static_cast<float>(x0);
            expected += static_cast<float>(Grey(plain.Pixel(x0, middle))) * (1.0f - f) + static_cast<float>(Grey(plain.Pixel(x0 + 1, middle))) * f;
        }
        expected /= kSamples;
        EXPECT_NEAR(static_cast<float>(Grey(smeared.Pixel(x, middle))), expected, 24.0f) << x;
    }
    EXPECT_GT(ChangedColumns(smeared, plain, left - 5, left + 5, middle), 4);
}
