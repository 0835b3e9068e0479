/*
 * Builds a small scene from JSON text, runs it in the player until one frame has been captured,
 * and judges the particle lights by the red values of two pixels on the wall. SceneSources writes
 * the sources, Play builds and runs them, Sample reduces the captured frame to two numbers, and
 * the tests compare those numbers between runs. The runs differ only in the lights module's
 * enabled flag and its maxLights, so a change in brightness comes from those two settings. Each
 * call to Play sets up its own harness and plays the scene from the start.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "Tests/Classes/ScenePlayHarness.h"

// Particle lights in the real player: a lit wall in the dark, three tiny particles just before its
// centre carrying the lights of a disabled template point light. The deferred path lights every
// gathered light per pixel, so the wall's brightness counts the lights the camera was handed.
namespace
{
// The frame Play captures. The quit event is derived from it, so changing this number moves both.
constexpr int kShotFrame = 6;
constexpr int kDeferredPath = 3;

// Returns the JSON text of each source, keyed by file name. The keys matter: level0 refers to the
// wall's mesh and both materials by id together with the name "globalgamemanagers.assets", so ids
// and key must change together.
std::map<std::string, std::string> SceneSources(bool lightsOn, int maxLights)
{
    std::map<std::string, std::string> sources;
    sources["globalgamemanagers.assets"] = R"({"objects": [
      {"id": 1, "class": "PreloadData"},
      {"id": 3, "class": "Material", "fields": {"m_Name": "Lit White", "m_Shader": {"shader": "Tavix/Lit/Color"},
        "m_SavedProperties": {"m_Colors": [{"first": {"name": "_Color"}, "second": {"r": 1, "g": 1, "b": 1, "a": 1}}]}}},
      {"id": 4, "class": "Material", "fields": {"m_Name": "particles", "m_Shader": {"shader": "Tavix/Particles/AlphaBlended"}}},
      {"id": 5, "class": "Mesh", "fields": {"m_Name": "Quad"}, "primitive": "Quad"}]})";
    // The numbers depend on each other. Background and ambient are black, and the template light
    // is disabled, so the wall gets its light from the particles. Those have speed 0 and lifetime
    // 100, so they stay in place until the shot. They sit 0.5 before the wall, so lights of range
    // 2 reach a circle of radius sqrt(4 - 0.25), about 1.94, on it. With 40 degrees as the
    // vertical field of view at distance 10, about 3.64 units show above the centre, which leaves
    // dark wall near the top edge.
    sources["level0"] = R"({"objects": [
      {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}],
        "m_Name": "Main Camera", "m_IsActive": true}},
      {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -10}}},
      {"id": 3, "class": "Camera", "fields": {
        "m_GameObject": {"ref": 1}, "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1},
        "m_NormalizedViewPortRect": {"x": 0, "y": 0, "width": 1, "height": 1},
        "near clip plane": 0.3, "far clip plane": 100, "field of view": 40, "m_Depth": -1,
        "m_CullingMask": {"m_Bits": 4294967295}, "m_RenderingPath": )" + std::to_string(kDeferredPath) + R"(}},
      {"id": 10, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 11}}, {"component": {"ref": 12}}, {"component": {"ref": 13}}], "m_Name": "Wall", "m_IsActive": true}},
      {"id": 11, "class": "Transform", "fields": {"m_GameObject": {"ref": 10}, "m_LocalPosition": {"x": 0, "y": 0, "z": 0},
        "m_LocalScale": {"x": 12, "y": 12, "z": 1}}},
      {"id": 12, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 10}, "m_Mesh": {"ref": 5, "file": "globalgamemanagers.assets"}}},
      {"id": 13, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": true, "m_LightProbeUsage": 0,
        "m_Materials": [{"ref": 3, "file": "globalgamemanagers.assets"}]}},
      {"id": 20, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 21}}, {"component": {"ref": 22}}], "m_Name": "Template", "m_IsActive": true}},
      {"id": 21, "class": "Transform", "fields": {"m_GameObject": {"ref": 20}, "m_LocalPosition": {"x": 0, "y": 0, "z": -5}}},
      {"id": 22, "class": "Light", "fields": {
        "m_GameObject": {"ref": 20}, "m_Enabled": false, "m_Type": 2, "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}, "m_Intensity": 0.3,
        "m_Range": 2}},
      {"id": 30, "class": "RenderSettings", "fields": {
        "m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0, "g": 0, "b": 0, "a": 1},
        "m_AmbientEquatorColor": {"r": 0, "g": 0, "b": 0, "a": 1}, "m_AmbientGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}}},
      {"id": 40, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 41}}, {"component": {"ref": 42}}, {"component": {"ref": 43}}], "m_Name": "Sparks", "m_IsActive": true}},
      {"id": 41, "class": "Transform", "fields": {"m_GameObject": {"ref": 40}, "m_LocalPosition": {"x": 0, "y": 0, "z": -0.5}}},
      {"id": 42, "class": "ParticleSystem", "fields": {
        "m_GameObject": {"ref": 40}, "lengthInSec": 5, "simulationSpeed": 1, "looping": true, "prewarm": false, "playOnAwake": true,
        "autoRandomSeed": false, "moveWithTransform": 1, "scalingMode": 1, "randomSeed": 3,
        "InitialModule": {"startLifetime": {"scalar": 100, "minMaxState": 0}, "startSpeed": {"scalar": 0, "minMaxState": 0},
                          "startSize": {"scalar": 0.01, "minMaxState": 0}},
        "ShapeModule": {"enabled": false},
        "EmissionModule": {"enabled": true, "rateOverTime": {"scalar": 0, "minMaxState": 0}, "m_BurstCount": 1, "time0": 0, "cnt0": 3, "cntmax0": 3},
        "LightsModule": {"enabled": )" + std::string(lightsOn ? "true" : "false") + R"(, "ratio": 1, "light": {"ref": 22},
                         "randomDistribution": true, "color": true, "range": false, "intensity": true,
                         "rangeCurve": {"scalar": 1, "minMaxState": 0}, "intensityCurve": {"scalar": 1, "minMaxState": 0},
                         "maxLights": )" + std::to_string(maxLights) + R"(}}},
      {"id": 43, "class": "ParticleSystemRenderer", "fields": {
        "m_GameObject": {"ref": 40}, "m_Enabled": true, "m_Materials": [{"ref": 4, "file": "globalgamemanagers.assets"}],
        "m_RenderMode": 0, "m_MaxParticleSize": 100}}]})";
    return sources;
}

// The checks in here are EXPECTs because gtest's ASSERT macros need a function returning void. A
// failure is recorded and the play is still returned, possibly without a usable frame.
ScenePlayHarness::Play Play(bool lightsOn, int maxLights)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    std::string log;
    // The scene has no scripts, so the list of assemblies is empty.
    EXPECT_TRUE(harness.Build(SceneSources(lightsOn, maxLights), {}, log)) << log;
    // Quits in frame 8, two frames after the captured frame 6.
    ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": )" + std::to_string(kShotFrame + 2) + R"(, "type": "quit"}]})", kShotFrame);
    EXPECT_EQ(play.status, 0) << play.log;
    EXPECT_GT(play.frame.width, 0) << play.log;
    return play;
}

// The red channel of the wall a few pixels beside its centre (clear of the particles' dot) and near
// its top edge (beyond the lights' range).
struct WallSamples
{
    int nearLights;
    int farFromLights;
};

// In a 400 by 800 frame this reads (210, 400) and (200, 40). The sideways step is an integer
// division, so a frame narrower than 40 pixels would give the centre itself, where the particles
// are.
WallSamples Sample(const ScenePlayHarness::Play& play)
{
    const int w = play.frame.width, h = play.frame.height;
    return {play.frame.Pixel(w / 2 + w / 40, h / 2)[0], play.frame.Pixel(w / 2, h / 20)[0]};
}
} // namespace

// The wall brightens around the lit particles and stays dark beyond their range; with the module
// off it is dark everywhere.
TEST(ParticleLightsPlayer, LitParticlesBrightenTheWallAroundThem)
{
    const ScenePlayHarness::Play off = Play(false, 20);
    const ScenePlayHarness::Play on = Play(true, 20);
    // These two checks come before Sample because it indexes pixels: the first rules out an empty
    // frame, and equal buffer sizes then rule it out for the lit run too.
    ASSERT_GT(off.frame.width, 0);
    ASSERT_EQ(on.frame.rgba.size(), off.frame.rgba.size());
    const WallSamples dark = Sample(off), lit = Sample(on);
    EXPECT_LT(dark.nearLights, 10) << "no light without the module";
    // Measured against the dark run, not as an absolute value, so whatever the wall shows without
    // the lights doesn't count towards the 60.
    EXPECT_GT(lit.nearLights, dark.nearLights + 60) << "the particles' lights on the wall";
    EXPECT_LT(lit.farFromLights, 10) << "beyond the lights' range";
}

// Three lit particles at one place: handed over up to maxLights, each adds its light to the wall.
TEST(ParticleLightsPlayer, TheCameraGetsAtMostMaxLightsOfTheSystem)
{
    // The temporary Play result lives until the end of the full expression, and Sample returns
    // plain ints, so nothing refers to the frame afterwards.
    const int one = Sample(Play(true, 1)).nearLights;
    const int two = Sample(Play(true, 2)).nearLights;
    // A limit of 20 is above the three particles of the burst, so here the particles bound the
    // number of lights, not maxLights.
    const int all = Sample(Play(true, 20)).nearLights;
    EXPECT_GT(one, 20);
    EXPECT_GT(two, one + 40) << "a second light";
    EXPECT_GT(all, two + 40) << "the third and last light";
    // A channel ends at 255, and a clamped value would hide what a further light adds. The lower
    // bounds chain to at least 21, 62 and 103, so the template's intensity has to keep three
    // lights between 103 and 249.
    EXPECT_LT(all, 250) << "not saturated: the comparison above counts lights";
}
