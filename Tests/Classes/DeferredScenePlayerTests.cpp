#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Tests/Classes/ScenePlayHarness.h"

// A lit scene built by the content builder and played in the test player with the camera's stored
// rendering path: deferred shading against forward rendering of the same scene, by screenshot.
namespace
{
constexpr int kShotFrame = 5;
constexpr int kForwardPath = 1;
constexpr int kDeferredPath = 3;
// The G-buffer's 8- and 10-bit targets and the depth reconstruction against the forward passes.
constexpr int kPathTolerance = 8;
// A light's render modes: forward lights an important one per pixel, another per vertex.
constexpr int kImportant = 1;
constexpr int kNotImportant = 2;

// The camera 10 before the origin looking along +z with the stored rendering path, clearing to the
// background (red, green and blue members), as the level's objects 1-3.
std::string CameraObjects(int renderingPath, const std::string& background)
{
    return R"({"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}],
        "m_Name": "Main Camera", "m_IsActive": true}},
      {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -10}}},
      {"id": 3, "class": "Camera", "fields": {
        "m_GameObject": {"ref": 1}, "m_ClearFlags": 2, "m_BackGroundColor": {"r": )" +
           background + R"(, "a": 1},
        "m_NormalizedViewPortRect": {"x": 0, "y": 0, "width": 1, "height": 1},
        "near clip plane": 0.3, "far clip plane": 100, "field of view": 40, "m_Depth": -1,
        "m_CullingMask": {"m_Bits": 4294967295}, "m_RenderingPath": )" +
           std::to_string(renderingPath) + "}}";
}

// A lit sphere at the origin (10 in front of the camera) under a directional sun and a blue point
// light on its upper left, an unlit cube on the right (no deferred pass: the forward leftovers) and,
// with `excludedLayer`, a second lit sphere on layer 8 that the point light does not light.
std::map<std::string, std::string> SceneSources(int renderingPath, bool excludedLayer, int lampRenderMode)
{
    std::map<std::string, std::string> sources;
    sources["globalgamemanagers.assets"] = R"({"objects": [
      {"id": 1, "class": "PreloadData"},
      {"id": 3, "class": "Material", "fields": {"m_Name": "Lit White", "m_Shader": {"shader": "Tavix/Lit/Color"},
        "m_SavedProperties": {"m_Colors": [{"first": {"name": "_Color"}, "second": {"r": 0.9, "g": 0.9, "b": 0.9, "a": 1}}]}}},
      {"id": 4, "class": "Material", "fields": {"m_Name": "Unlit Green", "m_Shader": {"shader": "Tavix/Unlit/Color"},
        "m_SavedProperties": {"m_Colors": [{"first": {"name": "_Color"}, "second": {"r": 0, "g": 1, "b": 0, "a": 1}}]}}}]})";
    std::string level = R"({"objects": [
      )" + CameraObjects(renderingPath, "0.1, \"g\": 0.1, \"b\": 0.2") + R"(,
      {"id": 10, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 11}}, {"component": {"ref": 12}}, {"component": {"ref": 13}}], "m_Name": "Sphere", "m_IsActive": true}},
      {"id": 11, "class": "Transform", "fields": {"m_GameObject": {"ref": 10}, "m_LocalPosition": {"x": -0.5, "y": 0, "z": 0},
        "m_LocalScale": {"x": 2.2, "y": 2.2, "z": 2.2}}},
      {"id": 12, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 10}, "m_Mesh": {"ref": 2, "file": "sharedassets0.assets"}}},
      {"id": 13, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": true, "m_LightProbeUsage": 0,
        "m_Materials": [{"ref": 3, "file": "globalgamemanagers.assets"}]}},
      {"id": 14, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 15}}, {"component": {"ref": 16}}, {"component": {"ref": 17}}], "m_Name": "Unlit Cube", "m_IsActive": true}},
      {"id": 15, "class": "Transform", "fields": {"m_GameObject": {"ref": 14}, "m_LocalPosition": {"x": 1.2, "y": -2.2, "z": 0},
        "m_LocalScale": {"x": 1.2, "y": 1.2, "z": 1.2}}},
      {"id": 16, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 14}, "m_Mesh": {"ref": 3, "file": "sharedassets0.assets"}}},
      {"id": 17, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 14}, "m_Enabled": true, "m_LightProbeUsage": 0,
        "m_Materials": [{"ref": 4, "file": "globalgamemanagers.assets"}]}},
      {"id": 18, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 19}}, {"component": {"ref": 35}}, {"component": {"ref": 36}}], "m_Name": "Far Sphere",
        "m_Layer": 8, "m_IsActive": true}},
      {"id": 19, "class": "Transform", "fields": {"m_GameObject": {"ref": 18}, "m_LocalPosition": {"x": 1.2, "y": 2.2, "z": 0},
        "m_LocalScale": {"x": 1.2, "y": 1.2, "z": 1.2}}},
      {"id": 35, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 18}, "m_Mesh": {"ref": 2, "file": "sharedassets0.assets"}}},
      {"id": 36, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 18}, "m_Enabled": true, "m_LightProbeUsage": 0,
        "m_Materials": [{"ref": 3, "file": "globalgamemanagers.assets"}]}},
      {"id": 30, "class": "RenderSettings", "fields": {
        "m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.2, "g": 0.2, "b": 0.2, "a": 1},
        "m_AmbientEquatorColor": {"r": 0.2, "g": 0.2, "b": 0.2, "a": 1}, "m_AmbientGroundColor": {"r": 0.2, "g": 0.2, "b": 0.2, "a": 1}}},
      {"id": 20, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 21}}, {"component": {"ref": 22}}], "m_Name": "Sun", "m_IsActive": true}},
      {"id": 21, "class": "Transform", "fields": {"m_GameObject": {"ref": 20}, "m_LocalRotation": {"x": 0.2, "y": 0.3, "z": 0, "w": 0.93}}},
      {"id": 22, "class": "Light", "fields": {
        "m_GameObject": {"ref": 20}, "m_Enabled": true, "m_Type": 1, "m_Color": {"r": 0.8, "g": 0.7, "b": 0.6, "a": 1}, "m_Intensity": 0.6}},
      {"id": 23, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 24}}, {"component": {"ref": 25}}], "m_Name": "Lamp", "m_IsActive": true}},
      {"id": 24, "class": "Transform", "fields": {"m_GameObject": {"ref": 23}, "m_LocalPosition": {"x": -1.2, "y": 1, "z": -2}}},
      {"id": 25, "class": "Light", "fields": {
        "m_GameObject": {"ref": 23}, "m_Enabled": true, "m_Type": 2, "m_Color": {"r": 0.2, "g": 0.5, "b": 1, "a": 1}, "m_Intensity": 1.5,
        "m_Range": 4, "m_RenderMode": )" + std::to_string(lampRenderMode) + R"(, "m_CullingMask": {"m_Bits": 4294967039}}}]})";
    if (!excludedLayer)
    {
        const size_t from = level.find(R"({"id": 18, "class": "GameObject")");
        const size_t to = level.find(R"({"id": 30, "class": "RenderSettings")");
        level.erase(from, to - from);
    }
    sources["level0"] = level;
    return sources;
}

// The scene built and played, its frame kShotFrame shot.
ScenePlayHarness::Play PlaySources(const std::map<std::string, std::string>& sources)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    std::string log;
    EXPECT_TRUE(harness.Build(sources, {}, log)) << log;
    ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": 8, "type": "quit"}]})", kShotFrame);
    EXPECT_EQ(play.status, 0) << play.log;
    EXPECT_GT(play.frame.width, 0) << play.log;
    return play;
}

ScenePlayHarness::Play Play(int renderingPath, bool excludedLayer, int lampRenderMode = kImportant)
{
    return PlaySources(SceneSources(renderingPath, excludedLayer, lampRenderMode));
}

int Difference(const uint8_t* a, const uint8_t* b)
{
    int difference = 0;
    for (int c = 0; c < 3; ++c)
        difference = std::max(difference, std::abs(int(a[c]) - int(b[c])));
    return difference;
}

// Pixels of two frames of one size that differ by more than the tolerance.
int DifferingPixels(const ScenePlayHarness::Frame& a, const ScenePlayHarness::Frame& b)
{
    int differing = 0;
    for (int y = 0; y < a.height; ++y)
    {
        for (int x = 0; x < a.width; ++x)
            differing += Difference(a.Pixel(x, y), b.Pixel(x, y)) > kPathTolerance ? 1 : 0;
    }
    return differing;
}
} // namespace

// The same scene through both paths: every pixel agrees within the tolerance, the lit sphere shows
// the point light's blue, the forward-only cube is drawn by the leftover pass, the sphere on the
// excluded layer stays without the blue.
TEST(DeferredScenePlayer, DeferredShadingMatchesTheForwardPictureOfTheSameScene)
{
    const ScenePlayHarness::Play forward = Play(kForwardPath, true);
    const ScenePlayHarness::Play deferred = Play(kDeferredPath, true);
    ASSERT_GT(forward.frame.width, 0);
    ASSERT_EQ(deferred.frame.width, forward.frame.width);
    ASSERT_EQ(deferred.frame.height, forward.frame.height);
    EXPECT_EQ(ScenePlayHarness::CountIn(deferred.log, "draws forward"), 0u) << deferred.log;
    const int w = forward.frame.width, h = forward.frame.height;
    // The forward picture is multisampled and the G-buffer is not: object edges differ, so only
    // pixels whose forward neighbours agree with them are compared.
    int worst = 0, off = 0, compared = 0;
    for (int y = 1; y + 1 < h; ++y)
    {
        for (int x = 1; x + 1 < w; ++x)
        {
            const uint8_t* f = forward.frame.Pixel(x, y);
            if (Difference(f, forward.frame.Pixel(x - 1, y)) > kPathTolerance || Difference(f, forward.frame.Pixel(x + 1, y)) > kPathTolerance ||
                Difference(f, forward.frame.Pixel(x, y - 1)) > kPathTolerance || Difference(f, forward.frame.Pixel(x, y + 1)) > kPathTolerance)
                continue;
            const int d = Difference(f, deferred.frame.Pixel(x, y));
            worst = std::max(worst, d);
            off += d > kPathTolerance ? 1 : 0;
            ++compared;
        }
    }
    EXPECT_GT(compared, w * h * 9 / 10);
    EXPECT_EQ(off, 0) << "worst difference " << worst;
    // Places in the picture (portrait): the lit sphere's side facing the lamp, the far sphere's side
    // facing it, the cube.
    const uint8_t* lampSide = deferred.frame.Pixel(w * 28 / 100, h * 43 / 100);
    EXPECT_GT(int(lampSide[2]), int(lampSide[0]) + 30) << "the point light's blue on the sphere";
    const uint8_t* excluded = deferred.frame.Pixel(w * 69 / 100, h * 22 / 100);
    EXPECT_LE(int(excluded[2]), int(excluded[0])) << "no blue on the layer the lamp leaves out";
    const uint8_t* cube = deferred.frame.Pixel(w * 79 / 100, h * 80 / 100);
    EXPECT_EQ(int(cube[1]), 255);
    EXPECT_EQ(int(cube[0]), 0);
}

// The deferred loop lights every visible light per pixel whatever its render mode: the lamp made
// "not important" changes the forward picture (no longer per pixel) and leaves the deferred one.
TEST(DeferredScenePlayer, DeferredShadingLightsEveryLightPerPixel)
{
    const ScenePlayHarness::Play forwardImportant = Play(kForwardPath, false);
    const ScenePlayHarness::Play forwardVertex = Play(kForwardPath, false, kNotImportant);
    const ScenePlayHarness::Play deferredImportant = Play(kDeferredPath, false);
    const ScenePlayHarness::Play deferredVertex = Play(kDeferredPath, false, kNotImportant);
    ASSERT_GT(forwardImportant.frame.width, 0);
    for (const ScenePlayHarness::Play* play : {&forwardVertex, &deferredImportant, &deferredVertex})
        ASSERT_EQ(play->frame.rgba.size(), forwardImportant.frame.rgba.size());
    const int w = forwardImportant.frame.width;
    EXPECT_GT(DifferingPixels(forwardImportant.frame, forwardVertex.frame), w * 20) << "the forward lamp left per-pixel lighting";
    EXPECT_EQ(DifferingPixels(deferredImportant.frame, deferredVertex.frame), 0);
}

namespace
{
// Cube faces in the order +x, -x, +y, -y, +z, -z, one texel each (RGBA32).
constexpr uint8_t kSkyFaces[6][3] = {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {200, 200, 30}, {200, 30, 200}, {30, 200, 200}};
constexpr int kFacePlusY = 2, kFaceMinusY = 3, kFaceMinusZ = 5;

// The global assets' cube map of the six plain faces, as object `id`.
std::string SkyFacesCubemap(int id)
{
    std::string faces;
    for (const auto& face : kSkyFaces)
        faces += (faces.empty() ? "" : ", ") + std::to_string(face[0]) + ", " + std::to_string(face[1]) + ", " +
                 std::to_string(face[2]) + ", 255";
    return R"({"id": )" + std::to_string(id) + R"(, "class": "Cubemap", "fields": {"m_Name": "Sky Faces", "m_Width": 1, "m_Height": 1,
        "m_CompleteImageSize": 4, "m_TextureFormat": 4, "m_MipCount": 1, "m_ImageCount": 6, "m_TextureDimension": 4, "image data": [)" +
           faces + "]}}";
}

// Render settings members that make the global assets' cube map `id` the sky's reflection probe.
std::string SkyReflection(int id)
{
    return R"("m_DefaultReflectionMode": 1, "m_ReflectionIntensity": 1, "m_CustomReflection": {"ref": )" + std::to_string(id) +
           R"(, "file": "globalgamemanagers.assets"})";
}

// A mirror sphere before the camera under a custom sky reflection of six plain faces: no light, so
// what the sphere shows is the reflection alone.
std::map<std::string, std::string> MirrorSceneSources(int renderingPath)
{
    std::map<std::string, std::string> sources;
    sources["globalgamemanagers.assets"] = R"({"objects": [
      {"id": 1, "class": "PreloadData"},
      {"id": 3, "class": "Material", "fields": {"m_Name": "Mirror", "m_Shader": {"shader": "Tavix/Reflective/Mirror"}}},
      )" + SkyFacesCubemap(5) + "]}";
    sources["level0"] = R"({"objects": [
      )" + CameraObjects(renderingPath, "0, \"g\": 0, \"b\": 0") + R"(,
      {"id": 10, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 11}}, {"component": {"ref": 12}}, {"component": {"ref": 13}}], "m_Name": "Mirror Sphere", "m_IsActive": true}},
      {"id": 11, "class": "Transform", "fields": {"m_GameObject": {"ref": 10}, "m_LocalScale": {"x": 3, "y": 3, "z": 3}}},
      {"id": 12, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 10}, "m_Mesh": {"ref": 2, "file": "sharedassets0.assets"}}},
      {"id": 13, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": true, "m_LightProbeUsage": 0,
        "m_Materials": [{"ref": 3, "file": "globalgamemanagers.assets"}]}},
      {"id": 30, "class": "RenderSettings", "fields": {
        "m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0, "g": 0, "b": 0, "a": 1},
        "m_AmbientEquatorColor": {"r": 0, "g": 0, "b": 0, "a": 1}, "m_AmbientGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1},
        )" + SkyReflection(5) + "}}]}";
    return sources;
}

int DifferenceFromFace(const uint8_t* pixel, int face)
{
    return Difference(pixel, kSkyFaces[face]);
}
} // namespace

// The deferred reflections put the sky's cube on the mirror in screen space: the sphere's middle
// reflects the view ray back into the -z face, its top edge the +y face, as the forward pass that
// reads the probe itself shows them; the background stays the camera's clear colour.
TEST(DeferredScenePlayer, DeferredReflectionsShowTheSkyOnAMirror)
{
    const ScenePlayHarness::Play forward = PlaySources(MirrorSceneSources(kForwardPath));
    const ScenePlayHarness::Play deferred = PlaySources(MirrorSceneSources(kDeferredPath));
    ASSERT_GT(forward.frame.width, 0);
    ASSERT_EQ(deferred.frame.rgba.size(), forward.frame.rgba.size());
    EXPECT_EQ(ScenePlayHarness::CountIn(deferred.log, "draws forward"), 0u) << deferred.log;
    const int w = deferred.frame.width, h = deferred.frame.height;
    // The sphere's top edge, found by walking up from the middle (rows count from the top).
    const auto covered = [&](int y) {
        const uint8_t* p = deferred.frame.Pixel(w / 2, y);
        return int(p[0]) + int(p[1]) + int(p[2]) > 0;
    };
    int top = h / 2;
    while (top > 0 && covered(top - 1))
        --top;
    ASSERT_GT(top, 0) << "the sphere ends inside the picture";
    const int radius = h / 2 - top;
    ASSERT_GT(radius, 20);
    // Where the normal leans up or down by 37 degrees and more the view ray turns to that side.
    const struct
    {
        int y;
        int face;
    } samples[] = {{h / 2, kFaceMinusZ}, {h / 2 - radius * 7 / 10, kFacePlusY}, {h / 2 + radius * 7 / 10, kFaceMinusY}};
    for (const auto& sample : samples)
    {
        SCOPED_TRACE("row " + std::to_string(sample.y));
        const uint8_t* pixel = deferred.frame.Pixel(w / 2, sample.y);
        EXPECT_LE(DifferenceFromFace(pixel, sample.face), kPathTolerance) << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);
        EXPECT_LE(Difference(pixel, forward.frame.Pixel(w / 2, sample.y)), kPathTolerance);
    }
    const uint8_t* background = deferred.frame.Pixel(1, 1);
    EXPECT_EQ(int(background[0]) + int(background[1]) + int(background[2]), 0);
}

namespace
{
// The forward frames of the two back-ends agree within a step per channel but for this share of the
// pixels; the deferred ones must do as well. Off by two steps there: rings of the lights' gradients,
// where the 8-bit light buffer rounds apart; off further: the mirror's pixels on the seams between
// two faces of the sky.
constexpr double kBackEndShareBeyondStep = 0.0022;

// The global assets' materials of the scenes below.
constexpr int kLitWhite = 3;
constexpr int kMirror = 4;
constexpr int kSkyCube = 5;

// A game object with its transform, a mesh filter of the shared assets' mesh and a renderer of one
// global material, as objects id..id+3.
std::string MeshObject(int id, const std::string& name, const std::string& position, const std::string& scale, int mesh,
                       int material = kLitWhite)
{
    const std::string ids[] = {std::to_string(id), std::to_string(id + 1), std::to_string(id + 2), std::to_string(id + 3)};
    return R"({"id": )" + ids[0] + R"(, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": )" + ids[1] +
           R"(}}, {"component": {"ref": )" + ids[2] + R"(}}, {"component": {"ref": )" + ids[3] + R"(}}], "m_Name": ")" + name +
           R"(", "m_IsActive": true}},
      {"id": )" + ids[1] + R"(, "class": "Transform", "fields": {"m_GameObject": {"ref": )" + ids[0] + R"(}, "m_LocalPosition": )" +
           position + R"(, "m_LocalScale": )" + scale + R"(}},
      {"id": )" + ids[2] + R"(, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": )" + ids[0] + R"(}, "m_Mesh": {"ref": )" +
           std::to_string(mesh) + R"(, "file": "sharedassets0.assets"}}},
      {"id": )" + ids[3] + R"(, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": )" + ids[0] +
           R"(}, "m_Enabled": true, "m_LightProbeUsage": 0, "m_Materials": [{"ref": )" + std::to_string(material) +
           R"(, "file": "globalgamemanagers.assets"}]}})";
}

// A game object with its transform and a light of the given members, as objects id..id+2.
std::string LightObject(int id, const std::string& name, const std::string& position, const std::string& fields)
{
    const std::string ids[] = {std::to_string(id), std::to_string(id + 1), std::to_string(id + 2)};
    return R"({"id": )" + ids[0] + R"(, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": )" + ids[1] +
           R"(}}, {"component": {"ref": )" + ids[2] + R"(}}], "m_Name": ")" + name + R"(", "m_IsActive": true}},
      {"id": )" + ids[1] + R"(, "class": "Transform", "fields": {"m_GameObject": {"ref": )" + ids[0] + R"(}, "m_LocalPosition": )" +
           position + R"(}},
      {"id": )" + ids[2] + R"(, "class": "Light", "fields": {"m_GameObject": {"ref": )" + ids[0] + R"(}, "m_Enabled": true, )" + fields +
           "}}";
}

// The global assets: the lit white (0.8: it stores without a rounding tie in the 8-bit G-buffer,
// where the two drivers round apart), the mirror and the sky's six faces.
std::string SceneGlobalAssets()
{
    return R"({"objects": [
      {"id": 1, "class": "PreloadData"},
      {"id": 3, "class": "Material", "fields": {"m_Name": "Lit White", "m_Shader": {"shader": "Tavix/Lit/Color"},
        "m_SavedProperties": {"m_Colors": [{"first": {"name": "_Color"}, "second": {"r": 0.8, "g": 0.8, "b": 0.8, "a": 1}}]}}},
      {"id": 4, "class": "Material", "fields": {"m_Name": "Mirror", "m_Shader": {"shader": "Tavix/Reflective/Mirror"}}},
      )" + SkyFacesCubemap(kSkyCube) + "]}";
}

// Render settings with a flat grey ambient (and more members).
std::string GreyAmbientSettings(int id, const std::string& more = "")
{
    return R"({"id": )" + std::to_string(id) + R"(, "class": "RenderSettings", "fields": {
        "m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0.1, "g": 0.1, "b": 0.1, "a": 1},
        "m_AmbientEquatorColor": {"r": 0.1, "g": 0.1, "b": 0.1, "a": 1}, "m_AmbientGroundColor": {"r": 0.1, "g": 0.1, "b": 0.1, "a": 1})" +
           (more.empty() ? "" : ", " + more) + "}}";
}

// The mirror sphere's place: upper right, nearer than the slab.
constexpr float kMirrorX = 1.3f, kMirrorY = 1.5f, kMirrorZ = -0.5f;
// The green spot's axis (along +z) and where it meets the lower sphere.
constexpr float kSpotX = 1.2f, kSpotY = -1.6f, kLowerSphereFrontZ = -0.88f;

// A lit slab behind two spheres under a dim sun, lit by a red point light on the upper left and a
// green spot light shining on the lower right: both lie between the camera's planes, so each draws
// its volume mesh after the stencil pre-pass, and each rebuilds positions from the depth. A mirror
// sphere on the upper right shows the sky's reflection probe (six plain faces) through the deferred
// reflections, which rebuild the view ray from the depth and the near plane.
std::map<std::string, std::string> LocalLightsSceneSources()
{
    const std::string mirrorPosition = R"({"x": )" + std::to_string(kMirrorX) + R"(, "y": )" + std::to_string(kMirrorY) +
                                       R"(, "z": )" + std::to_string(kMirrorZ) + "}";
    std::map<std::string, std::string> sources;
    sources["globalgamemanagers.assets"] = SceneGlobalAssets();
    sources["level0"] = R"({"objects": [
      )" + CameraObjects(kDeferredPath, "0, \"g\": 0, \"b\": 0") +
                        ",\n      " + MeshObject(10, "Slab", R"({"x": 0, "y": 0, "z": 2})", R"({"x": 12, "y": 20, "z": 0.5})", 3) +
                        ",\n      " + MeshObject(20, "Upper Sphere", R"({"x": -1.2, "y": 1.2, "z": 0})", R"({"x": 1.8, "y": 1.8, "z": 1.8})", 2) +
                        ",\n      " + MeshObject(30, "Lower Sphere", R"({"x": 1.2, "y": -1.4, "z": 0})", R"({"x": 1.8, "y": 1.8, "z": 1.8})", 2) +
                        ",\n      " + MeshObject(80, "Mirror Sphere", mirrorPosition, R"({"x": 1.2, "y": 1.2, "z": 1.2})", 2, kMirror) +
                        ",\n      " + GreyAmbientSettings(40, SkyReflection(kSkyCube)) +
                        ",\n      " +
                        LightObject(50, "Sun", "{\"x\": 0, \"y\": 0, \"z\": 0}",
                                    R"("m_Type": 1, "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}, "m_Intensity": 0.1)") +
                        ",\n      " +
                        LightObject(60, "Red Lamp", R"({"x": -1.5, "y": 2.2, "z": -1.5})",
                                    R"("m_Type": 2, "m_Color": {"r": 1, "g": 0.1, "b": 0.1, "a": 1}, "m_Intensity": 2, "m_Range": 5)") +
                        ",\n      " +
                        LightObject(70, "Green Spot", R"({"x": )" + std::to_string(kSpotX) + R"(, "y": )" + std::to_string(kSpotY) + R"(, "z": -4})",
                                    R"("m_Type": 0, "m_Color": {"r": 0.1, "g": 1, "b": 0.1, "a": 1}, "m_Intensity": 2, "m_Range": 9, "m_SpotAngle": 50)") +
                        "]}";
    return sources;
}

// The pixel a world point shows at through CameraObjects' camera (10 before the origin, 40 degrees
// high), rows counted from the top.
std::pair<int, int> PixelOf(const ScenePlayHarness::Frame& frame, float x, float y, float z)
{
    const float halfHeight = (z + 10.0f) * std::tan(20.0f * 3.14159265f / 180.0f);
    const float halfWidth = halfHeight * float(frame.width) / float(frame.height);
    return {int((x / halfWidth + 1.0f) * 0.5f * float(frame.width)), int((1.0f - y / halfHeight) * 0.5f * float(frame.height))};
}

double MeanBrightness(const ScenePlayHarness::Frame& frame)
{
    double sum = 0.0;
    for (size_t i = 0; i + 3 < frame.rgba.size(); i += 4)
        sum += (frame.rgba[i] + frame.rgba[i + 1] + frame.rgba[i + 2]) / 3.0;
    return frame.rgba.empty() ? 0.0 : sum / double(frame.rgba.size() / 4);
}
} // namespace

// Deferred point and spot lights and deferred reflections draw the same picture on the Metal device
// as on GLES: the red lamp on the upper sphere and the slab, the green spot on the lower sphere, the
// mirror's middle reflecting the view ray back into the sky's -z face, every pixel within a step but
// for the share the forward frames leave.
TEST(DeferredScenePlayer, LightsAndReflectionsDrawTheSameOnBothBackEnds)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    std::string log;
    ASSERT_TRUE(harness.Build(LocalLightsSceneSources(), {}, log)) << log;
    const std::string replay = R"({"events": [{"frame": 8, "type": "quit"}]})";
    const ScenePlayHarness::Play gles = harness.Run(replay, kShotFrame);
    const ScenePlayHarness::Play metal = harness.Run(replay, kShotFrame, {"--rendering-api", "metal"});
    ASSERT_EQ(gles.status, 0) << gles.log;
    ASSERT_EQ(metal.status, 0) << metal.log;
    ASSERT_GT(gles.frame.width, 0) << gles.log;
    ASSERT_EQ(metal.frame.rgba.size(), gles.frame.rgba.size()) << metal.log;
    const int w = gles.frame.width, h = gles.frame.height;
    // Where each light falls on GLES: red above left, green where the spot's axis meets the lower sphere.
    const uint8_t* red = gles.frame.Pixel(w * 30 / 100, h * 30 / 100);
    EXPECT_GT(int(red[0]), int(red[1]) + 40) << int(red[0]) << " " << int(red[1]);
    const auto [spotX, spotY] = PixelOf(gles.frame, kSpotX, kSpotY, kLowerSphereFrontZ);
    const uint8_t* green = gles.frame.Pixel(spotX, spotY);
    EXPECT_GT(int(green[1]), int(green[0]) + 40) << int(green[0]) << " " << int(green[1]);
    const auto [mirrorX, mirrorY] = PixelOf(gles.frame, kMirrorX, kMirrorY, kMirrorZ);
    for (const ScenePlayHarness::Play* play : {&gles, &metal})
    {
        const uint8_t* mirror = play->frame.Pixel(mirrorX, mirrorY);
        EXPECT_LE(DifferenceFromFace(mirror, kFaceMinusZ), kPathTolerance)
            << (play == &gles ? "GLES" : "Metal") << ": " << int(mirror[0]) << " " << int(mirror[1]) << " " << int(mirror[2]);
    }
    int beyondStep = 0, largest = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const int d = Difference(gles.frame.Pixel(x, y), metal.frame.Pixel(x, y));
            largest = std::max(largest, d);
            beyondStep += d > 1 ? 1 : 0;
        }
    EXPECT_LE(beyondStep, kBackEndShareBeyondStep * w * h)
        << beyondStep << " pixels beyond one step (largest " << largest << "); mean brightness GLES " << MeanBrightness(gles.frame)
        << ", Metal " << MeanBrightness(metal.frame);
}

namespace
{
// Which lights the wall scene holds.
enum WallLights
{
    kNoLight = 0,
    kSpotOnly = 1,
    kPointOnly = 2,
    kSpotAndPoint = kSpotOnly | kPointOnly,
};

// The wall's front face, and where the spot light stands (looking along +z at the wall).
constexpr float kWallFrontZ = 1.75f;
constexpr float kWallSpotX = -0.4f, kWallSpotY = -0.4f;
// The largest step between neighbouring pixels of a soft spot light's pool (4 measured; the cone's cut
// without the soft cookie: 142).
constexpr int kSoftPoolSlope = 8;

// A wall filling the view under the grey ambient, lit by an orange point light near it (listed
// first) and a green spot light without a cookie of its own shining on it from before the camera,
// their pools overlapping; both are per pixel in the forward loop.
std::map<std::string, std::string> WallSceneSources(int renderingPath, int lights)
{
    std::string level = R"({"objects": [
      )" + CameraObjects(renderingPath, "0, \"g\": 0, \"b\": 0") +
                        ",\n      " + MeshObject(10, "Wall", R"({"x": 0, "y": 0, "z": 2})", R"({"x": 30, "y": 40, "z": 0.5})", 3) +
                        ",\n      " + GreyAmbientSettings(40);
    if (lights & kPointOnly)
        level += ",\n      " + LightObject(60, "Orange Lamp", R"({"x": 0.6, "y": 0.8, "z": 0.6})",
                                            R"("m_Type": 2, "m_Color": {"r": 1, "g": 0.5, "b": 0.1, "a": 1}, "m_Intensity": 1, "m_Range": 4, "m_RenderMode": 1)");
    if (lights & kSpotOnly)
        level += ",\n      " + LightObject(70, "Green Spot", R"({"x": )" + std::to_string(kWallSpotX) + R"(, "y": )" + std::to_string(kWallSpotY) + R"(, "z": -4})",
                                            R"("m_Type": 0, "m_Color": {"r": 0.1, "g": 1, "b": 0.2, "a": 1}, "m_Intensity": 1, "m_Range": 12, "m_SpotAngle": 40, "m_RenderMode": 1)");
    std::map<std::string, std::string> sources;
    sources["globalgamemanagers.assets"] = SceneGlobalAssets();
    sources["level0"] = level + "]}";
    return sources;
}
} // namespace

// A spot light beside a point light gives what it gives alone: in both loops and on both back-ends
// the wall lit by both is, pixel by pixel, the sum of the wall lit by each alone less the ambient
// that both of those hold, within the rounding of the loop's light buffer.
TEST(DeferredScenePlayer, ASpotAndAPointLightAddUpInBothLoopsOnBothBackEnds)
{
    // The deferred loop multiplies the lights in as exp2(-light), rounded in the light buffer each
    // time and decoded by a logarithm, which widens a rounding step where the light is bright: its
    // sums keep two steps (forward: one).
    constexpr int kForwardSumTolerance = 1, kDeferredSumTolerance = 2;
    const struct
    {
        const char* name;
        int renderingPath;
        std::vector<std::string> options;
        int tolerance;
    } cases[] = {
        {"forward GLES", kForwardPath, {}, kForwardSumTolerance},
        {"forward Metal", kForwardPath, {"--rendering-api", "metal"}, kForwardSumTolerance},
        {"deferred GLES", kDeferredPath, {}, kDeferredSumTolerance},
        {"deferred Metal", kDeferredPath, {"--rendering-api", "metal"}, kDeferredSumTolerance},
    };
    const std::string replay = R"({"events": [{"frame": 8, "type": "quit"}]})";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScenePlayHarness::Frame frames[4];
        for (int lights : {kNoLight, kSpotOnly, kPointOnly, kSpotAndPoint})
        {
            ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
            std::string log;
            ASSERT_TRUE(harness.Build(WallSceneSources(c.renderingPath, lights), {}, log)) << log;
            const ScenePlayHarness::Play play = harness.Run(replay, kShotFrame, c.options);
            ASSERT_EQ(play.status, 0) << play.log;
            ASSERT_GT(play.frame.width, 0) << play.log;
            frames[lights] = play.frame;
        }
        const ScenePlayHarness::Frame& none = frames[kNoLight];
        const ScenePlayHarness::Frame& spot = frames[kSpotOnly];
        const ScenePlayHarness::Frame& point = frames[kPointOnly];
        const ScenePlayHarness::Frame& both = frames[kSpotAndPoint];
        for (const ScenePlayHarness::Frame* frame : {&spot, &point, &both})
            ASSERT_EQ(frame->rgba.size(), none.rgba.size());
        const int w = none.width, h = none.height;
        // Each light lights its own pool: the spot's green in the lower left, the lamp's red above right.
        const auto [spotX, spotY] = PixelOf(spot, kWallSpotX, kWallSpotY, kWallFrontZ);
        EXPECT_GT(int(spot.Pixel(spotX, spotY)[1]), int(none.Pixel(spotX, spotY)[1]) + 60);
        const uint8_t* lampPool = point.Pixel(w * 60 / 100, h * 38 / 100);
        EXPECT_GT(int(lampPool[0]), int(none.Pixel(w * 60 / 100, h * 38 / 100)[0]) + 60);
        // The spot's pool fades to the cone's rim (the built-in soft cookie), no cut at its edge: along
        // the row through its middle no two neighbours lie further apart than a gentle slope.
        int steepest = 0, steepestX = 0;
        for (int x = 1; x < w; ++x)
        {
            const int slope = std::abs(int(spot.Pixel(x, spotY)[1]) - int(spot.Pixel(x - 1, spotY)[1]));
            if (slope > steepest)
            {
                steepest = slope;
                steepestX = x;
            }
        }
        EXPECT_LE(steepest, kSoftPoolSlope) << "at column " << steepestX;
        int beyondTolerance = 0, largest = 0, worstX = 0, worstY = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int channel = 0; channel < 3; ++channel)
                {
                    const int sum = int(spot.Pixel(x, y)[channel]) + int(point.Pixel(x, y)[channel]) - int(none.Pixel(x, y)[channel]);
                    const int d = std::abs(int(both.Pixel(x, y)[channel]) - std::min(sum, 255));
                    if (d > largest)
                    {
                        largest = d;
                        worstX = x;
                        worstY = y;
                    }
                    beyondTolerance += d > c.tolerance ? 1 : 0;
                }
        EXPECT_EQ(beyondTolerance, 0) << "largest " << largest << " at (" << worstX << ", " << worstY << "): both "
                                 << int(both.Pixel(worstX, worstY)[1]) << " green, spot alone " << int(spot.Pixel(worstX, worstY)[1])
                                 << ", lamp alone " << int(point.Pixel(worstX, worstY)[1]);
    }
}
