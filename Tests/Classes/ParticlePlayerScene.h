#pragma once

// One particle system drawn by the real player, as the particle player tests build and check it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "Tests/Classes/ScenePlayHarness.h"

// One particle system drawn by the real player: an orthographic camera 10 units high over a black
// background, one white particle of size 1 at the origin that neither moves nor dies, drawn with the
// alpha-blended particle shader. The screenshot shows the quad where the emitter put it.
namespace ParticlePlayerScene
{
inline constexpr int kShotFrame = 6;
inline constexpr float kViewHeight = 10.0f; // orthographic size 5

struct View
{
    const char* position;
    const char* rotation;
};

inline std::map<std::string, std::string> SceneSources(int renderMode, const View& view, const std::string& rendererFields = "")
{
    std::map<std::string, std::string> sources;
    sources["globalgamemanagers.assets"] = R"({"objects": [{"id": 1, "class": "PreloadData"}]})";
    sources["sharedassets0.assets"] = R"({"objects": [
      {"id": 5, "class": "Material", "fields": {"m_Name": "particles", "m_Shader": {"shader": "Tavix/Particles/AlphaBlended"}}},
      {"id": 6, "class": "Mesh", "fields": {"m_Name": "Cube"}, "primitive": "Cube"},
      {"id": 7, "class": "Mesh", "fields": {"m_Name": "Sphere"}, "primitive": "Sphere"}]})";
    sources["level0"] = R"({"objects": [
      {"id": 1, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}], "m_Name": "Main Camera", "m_IsActive": true}},
      {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": )" + std::string(view.position) +
                        R"(, "m_LocalRotation": )" + view.rotation + R"(}},
      {"id": 3, "class": "Camera", "fields": {
        "m_GameObject": {"ref": 1}, "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1},
        "m_NormalizedViewPortRect": {"x": 0, "y": 0, "width": 1, "height": 1},
        "near clip plane": 0.3, "far clip plane": 100, "field of view": 50, "orthographic": true, "orthographic size": 5,
        "m_Depth": -1, "m_CullingMask": {"m_Bits": 4294967295}}},
      {"id": 5, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 6}}, {"component": {"ref": 7}}, {"component": {"ref": 8}}], "m_Name": "Dot", "m_IsActive": true}},
      {"id": 6, "class": "Transform", "fields": {"m_GameObject": {"ref": 5}, "m_LocalPosition": {"x": 0, "y": 0, "z": 0}}},
      {"id": 7, "class": "ParticleSystem", "fields": {
        "m_GameObject": {"ref": 5}, "lengthInSec": 5, "simulationSpeed": 1, "looping": true, "prewarm": false, "playOnAwake": true,
        "autoRandomSeed": false, "moveWithTransform": 1, "scalingMode": 1, "randomSeed": 3,
        "InitialModule": {"startLifetime": {"scalar": 100, "minMaxState": 0}, "startSpeed": {"scalar": 0, "minMaxState": 0},
                          "startSize": {"scalar": 1, "minMaxState": 0}},
        "ShapeModule": {"enabled": false},
        "EmissionModule": {"enabled": true, "rateOverTime": {"scalar": 0, "minMaxState": 0}, "m_BurstCount": 1, "time0": 0, "cnt0": 1, "cntmax0": 1}}},
      {"id": 8, "class": "ParticleSystemRenderer", "fields": {
        "m_GameObject": {"ref": 5}, "m_Enabled": true, "m_Materials": [{"ref": 5, "file": "sharedassets0.assets"}],
        "m_RenderMode": )" + std::to_string(renderMode) + R"(, "m_MaxParticleSize": 100)" + rendererFields + R"(}}]})";
    return sources;
}

// The game test image's scripts `scripts` declared as ids 2, 3, ... of the managers' file, and the
// components 9, 10, ... (one per script, or as many as `extraComponents`) listed on the emitter "Dot".
inline void AddGameTestScripts(std::map<std::string, std::string>& sources, const std::vector<std::string>& scripts, size_t extraComponents = 0)
{
    std::string managers = R"({"objects": [{"id": 1, "class": "PreloadData"})";
    for (size_t i = 0; i < scripts.size(); ++i)
        managers += R"(,
      {"id": )" + std::to_string(i + 2) + R"(, "class": "VortanScript", "fields": {"m_Name": ")" + scripts[i] + R"(", "m_ClassName": ")" +
                    scripts[i] + R"(", "m_Namespace": "Game", "m_AssemblyName": "GameTest.dll"}})";
    sources["globalgamemanagers.assets"] = managers + "]}";
    const std::string listed = R"([{"component": {"ref": 6}}, {"component": {"ref": 7}}, {"component": {"ref": 8}})";
    std::string components = listed;
    for (size_t i = 0; i < std::max(extraComponents, scripts.size()); ++i)
        components += R"(, {"component": {"ref": )" + std::to_string(i + 9) + "}}";
    sources["level0"] = ReplacedOnce(sources["level0"], listed + "]", components + "]");
}

inline bool IsWhite(const uint8_t* pixel)
{
    return pixel[0] > 240 && pixel[1] > 240 && pixel[2] > 240;
}

inline bool IsBackground(const uint8_t* pixel)
{
    return pixel[0] < 15 && pixel[1] < 15 && pixel[2] < 15;
}

struct Probe
{
    float u, v; // world units from the centre along the screen's x and y
    bool covered;
};

// The pixel of the screenshot at (u, v) world units from the centre of the orthographic view.
inline const uint8_t* PixelAt(const ScenePlayHarness::Play& play, float u, float v)
{
    const float pixelsPerUnit = static_cast<float>(play.frame.height) / kViewHeight;
    const int x = static_cast<int>(std::lround(play.frame.width / 2.0f + u * pixelsPerUnit));
    const int y = static_cast<int>(std::lround(play.frame.height / 2.0f - v * pixelsPerUnit));
    return play.frame.Pixel(x, y);
}

struct Spot
{
    float u = 0.0f, v = 0.0f; // world units from the view's centre
    int pixels = 0;
};

// Where the drawn (non-background) pixels centre, in world units from the view's centre.
inline Spot FindParticle(const ScenePlayHarness::Play& play)
{
    const float pixelsPerUnit = static_cast<float>(play.frame.height) / kViewHeight;
    double sumX = 0.0, sumY = 0.0;
    Spot spot;
    for (int y = 0; y < play.frame.height; ++y)
        for (int x = 0; x < play.frame.width; ++x)
            if (!IsBackground(play.frame.Pixel(x, y)))
            {
                sumX += x + 0.5;
                sumY += y + 0.5;
                ++spot.pixels;
            }
    if (spot.pixels == 0)
        return spot;
    spot.u = static_cast<float>((sumX / spot.pixels - play.frame.width / 2.0) / pixelsPerUnit);
    spot.v = static_cast<float>((play.frame.height / 2.0 - sumY / spot.pixels) / pixelsPerUnit);
    return spot;
}

// Frame number to one axis (0 x, 1 y, 2 z) of the position the glide script logged for its object
// after that frame's update.
inline std::map<int, float> ReadGlideLog(const std::string& log, int axis)
{
    std::map<int, float> glide;
    for (size_t at = log.find("glide "); at != std::string::npos; at = log.find("glide ", at + 1))
    {
        char name[32];
        int frame = 0;
        float position[3] = {0, 0, 0};
        if (std::sscanf(log.c_str() + at, "glide %31s %d: %f %f %f", name, &frame, &position[0], &position[1], &position[2]) == 5)
            glide[frame] = position[axis];
    }
    return glide;
}

// Builds the scene and plays it headless to the quit at `quitFrame`, without a screenshot; a failure
// is reported here.
inline ScenePlayHarness::Play PlayToFrame(const std::map<std::string, std::string>& sources, const std::vector<std::string>& images,
                                          int quitFrame)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    std::string log;
    if (!harness.Build(sources, images, log))
    {
        ADD_FAILURE() << log;
        return ScenePlayHarness::Play();
    }
    ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": )" + std::to_string(quitFrame) + R"(, "type": "quit"}]})");
    EXPECT_EQ(play.status, 0) << play.log;
    return play;
}

// Builds the scene, plays it headless to the quit (two frames after the shot) and takes the
// screenshot of `shotFrame`; a failure is reported here and leaves the play without a frame.
inline ScenePlayHarness::Play PlayScreenshot(const std::map<std::string, std::string>& sources, const std::vector<std::string>& images = {},
                                             int shotFrame = kShotFrame)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    std::string log;
    if (!harness.Build(sources, images, log))
    {
        ADD_FAILURE() << log;
        return ScenePlayHarness::Play();
    }
    ScenePlayHarness::Play play =
        harness.Run(R"({"events": [{"frame": )" + std::to_string(shotFrame + 2) + R"(, "type": "quit"}]})", shotFrame);
    EXPECT_EQ(play.status, 0) << play.log;
    EXPECT_GT(play.frame.width, 0) << play.log;
    return play;
}

// Covered probes are white, the others the background.
template <size_t N>
void ExpectProbes(const ScenePlayHarness::Play& play, const Probe (&probes)[N])
{
    for (const Probe& p : probes)
    {
        const uint8_t* pixel = PixelAt(play, p.u, p.v);
        EXPECT_TRUE(p.covered ? IsWhite(pixel) : IsBackground(pixel))
            << p.u << "," << p.v << (p.covered ? " covered: " : " background: ") << int(pixel[0]) << "," << int(pixel[1]) << "," << int(pixel[2]);
    }
}
} // namespace ParticlePlayerScene

