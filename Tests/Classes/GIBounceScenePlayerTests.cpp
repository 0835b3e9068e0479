/*
 * Builds a small scene from JSON text, plays it in the real player and judges the lighting by a
 * few pixels of one screenshot. SceneSources writes the text, with switches for the GI data and
 * the sun; Play turns it into content, runs it and hands back the log and the frame; the test
 * compares three such runs. The hashes and guids below tie the pieces together, since the scene's
 * mapping and the GI data must name the same system, probe set and instances. Each run gets a
 * harness of its own, so the runs share nothing but these constants.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Tests/Classes/ScenePlayHarness.h"

// Realtime GI in the built player: a red floor lit from straight above and a white wall standing on
// it, facing the camera and lit by nothing but its light probes. The scene's GI data (one system of
// the two quads, one probe set over the scene's probes) is written by the content builder; the
// runtime's bounce off the floor reaches the wall through the probes' realtime harmonics.
namespace
{
// Has to stay below the quit event's frame, 12 in Play, or the run ends before the picture is
// taken.
constexpr int kShotFrame = 10;
// The wall's middle in the portrait frame, and a floor pixel in front of it.
constexpr int kWallX = 320, kWallY = 450;
// On a 1136-row frame, row 760 lies 192 rows under the middle. With the camera's 40 degree field
// of view and 15 degree pitch that ray meets the floor near z = -0.8, between its front edge at
// -1.5 and the wall at 0. Moving the camera, floor or wall means choosing these pixels again.
constexpr int kFloorX = 320, kFloorY = 760;
// Without GI the wall has no light at all: black probes, a black sky and the sun grazing it.
constexpr int kUnlitTolerance = 3;
// The floor's red exitance (0.9 albedo under a unit light) taken at half weight by every probe.
constexpr int kBouncedRedAtLeast = 120;
// Guards the colour as well as the amount: a grey light could reach the red threshold but would
// raise green and blue with it.
constexpr int kBounceRedOverGreenAtLeast = 80;

// Each id is 32 hex digits and is used in two spellings: as plain text in the "gi" block and,
// through HashFields, as byte fields in the scene's records. Both come from the same constant so
// that they cannot drift apart.
const char* const kSystemHash = "0123456789abcdeffedcba9876543210";
// The system's second id, distinct from its hash: the mapping stores it as inputSystemHash, and
// the probe set lists it to name the system it takes light from.
const char* const kSystemGuid = "11110000000000002222000000000000";
const char* const kProbeSetHash = "55aa55aa55aa55aa0100000000000000";
const char* const kProbeSetGuid = "33330000000000004444000000000000";
const char* const kAtlasHash = "a71a5000000000000200000000000000";
// Links the floor's renderer entry in the mapping to the floor's cluster in the GI data. The
// wall's id appears in its cluster alone, as the mapping lists no renderer for the wall.
const char* const kFloorInstance = "0a000000000000000100000000000000";
const char* const kWallInstance = "0b000000000000000100000000000000";

// A hash as the stored record's sixteen byte fields.
std::string HashFields(const std::string& hex)
{
    std::string fields = "{";
    // Two digits make one byte, read in base 16: a string starting "0a00" gives "bytes[0]": 10,
    // "bytes[1]": 0. The input must hold at least 32 hex digits, because substr or stoi throws on
    // a shorter one.
    for (int i = 0; i < 16; ++i)
        fields += std::string(i == 0 ? "" : ", ") + "\"bytes[" + std::to_string(i) + "]\": " + std::to_string(std::stoi(hex.substr(i * 2, 2), nullptr, 16));
    return fields + "}";
}

// Eight probes near the corners of a box around the scene and one inside it. The wall's centre at
// (0, 0.5, 0) lies within that box, so its light is blended from probes around it.
const char* const kProbePositions[] = {"[-3.1, -1.0, -2.9]", "[3.0, -1.1, -3.05]", "[-2.95, -0.95, 3.1]", "[3.05, -1.05, 2.9]", "[-3.0, 3.1, -3.1]",
                                       "[2.9, 2.95, -2.95]", "[-3.05, 3.0, 2.95]", "[3.1, 3.05, 3.0]",   "[0.1, 1.2, -0.15]"};
constexpr int kProbeCount = sizeof(kProbePositions) / sizeof(kProbePositions[0]);

// Returns the content builder's input, file name to JSON text. The two switches change only the GI
// pieces and the light's m_Enabled, so a difference between two runs' pictures comes from those
// alone.
std::map<std::string, std::string> SceneSources(bool withGI, bool sunOn)
{
    std::map<std::string, std::string> sources;
    // The level refers to these objects by id and file name: 3 is the floor's material, 4 the
    // wall's and 5 the mesh both share. Renumbering one here needs the same change in level0.
    sources["globalgamemanagers.assets"] = R"({"objects": [
      {"id": 1, "class": "PreloadData"},
      {"id": 3, "class": "Material", "fields": {"m_Name": "Lit Red", "m_Shader": {"shader": "Tavix/Lit/Color"},
        "m_SavedProperties": {"m_Colors": [{"first": {"name": "_Color"}, "second": {"r": 0.9, "g": 0.1, "b": 0.1, "a": 1}}]}}},
      {"id": 4, "class": "Material", "fields": {"m_Name": "Lit White", "m_Shader": {"shader": "Tavix/Lit/Color"},
        "m_SavedProperties": {"m_Colors": [{"first": {"name": "_Color"}, "second": {"r": 1, "g": 1, "b": 1, "a": 1}}]}}},
      {"id": 5, "class": "Mesh", "fields": {"m_Name": "Quad"}, "primitive": "Quad"}]})";
    std::string probes, probeSet;
    // Both lists are filled in one pass so that entry i is the same probe in each. The stored
    // colours are black, leaving realtime light as the only source, and every probe has the same
    // transfer, so the wall's result does not hang on how the probes are weighted.
    for (int i = 0; i < kProbeCount; ++i)
    {
        probes += std::string(i == 0 ? "" : ", ") + R"({"position": )" + kProbePositions[i] + R"(, "color": [0, 0, 0]})";
        probeSet += std::string(i == 0 ? "" : ", ") + R"({"position": )" + kProbePositions[i] + R"(, "transfer": [[0, 0, 0.5]]})";
    }
    // Without GI this is an empty string, and the LightmapSettings object closes right after its
    // probe reference, still valid JSON.
    const std::string mapping = !withGI ? "" : R"(, "m_GISceneMapping": {
        "m_Renderers": [{"renderer": {"ref": 13}, "dynamicLightmapSTInSystem": {"x": 1, "y": 1, "z": 0, "w": 0}, "systemId": 0,
                         "instanceHash": )" + HashFields(kFloorInstance) + R"(}],
        "m_Systems": [{"rendererIndex": 0, "rendererSize": 1, "atlasIndex": 0, "atlasOffsetX": 0, "atlasOffsetY": 0,
                       "inputSystemHash": )" + HashFields(kSystemGuid) + R"(, "radiositySystemHash": )" + HashFields(kSystemHash) + R"(}],
        "m_Probesets": [)" + HashFields(kProbeSetHash) + R"(],
        "m_SystemAtlases": [{"atlasSize": 4, "atlasHash": )" + HashFields(kAtlasHash) + R"(, "firstSystemId": 0}]})";
    // Offset 0 and size kProbeCount make the set cover all nine probes, in the order the loop
    // above wrote them.
    const std::string probeSets = !withGI ? "" : R"(, "m_Data": {"m_ProbeSets": [{"m_Hash": )" + HashFields(kProbeSetHash) +
                                                     R"(, "m_Offset": 0, "m_Size": )" + std::to_string(kProbeCount) + "}]}";
    // The floor's cluster faces the sun; the wall's faces the camera and sees the floor.
    const std::string gi = !withGI ? "" : std::string(R"(, "gi": {
      "systems": [{"hash": ")") + kSystemHash + R"(", "guid": ")" + kSystemGuid + R"(", "output": [2, 1],
        "clusters": [{"position": [0, -0.5, 0], "normal": [0, 1, 0], "area": 12, "albedo": [0.9, 0.1, 0.1], "texel": 0, "instance": ")" +
                                            kFloorInstance + R"("},
                     {"position": [0, 0.5, 0], "normal": [0, 0, -1], "area": 4, "albedo": [0.8, 0.8, 0.8], "texel": 1, "instance": ")" +
                                            kWallInstance + R"("}],
        "formFactors": [[[1, 0.1]], [[0, 0.4]]]}],
      "probeSets": [{"hash": ")" + kProbeSetHash + R"(", "guid": ")" + kProbeSetGuid + R"(", "systems": [")" + kSystemGuid +
                                            R"("], "probes": [)" + probeSet + "]}]}";
    // Everything that could light the wall by another route is shut off: the ambient colours are
    // black, and the sun points straight down, at right angles to the wall's normal. The wall has
    // m_LightProbeUsage 1 and reads the probes; the floor has 0 and does not.
    sources["level0"] = R"({"objects": [
      {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}],
        "m_Name": "Main Camera", "m_IsActive": true}},
      {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 2, "z": -7},
        "m_LocalRotation": {"x": 0.1305, "y": 0, "z": 0, "w": 0.9914}}},
      {"id": 3, "class": "Camera", "fields": {
        "m_GameObject": {"ref": 1}, "m_ClearFlags": 2, "m_BackGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1},
        "m_NormalizedViewPortRect": {"x": 0, "y": 0, "width": 1, "height": 1},
        "near clip plane": 0.3, "far clip plane": 100, "field of view": 40, "m_Depth": -1,
        "m_CullingMask": {"m_Bits": 4294967295}, "m_RenderingPath": 1}},
      {"id": 10, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 11}}, {"component": {"ref": 12}}, {"component": {"ref": 13}}], "m_Name": "Floor", "m_IsActive": true}},
      {"id": 11, "class": "Transform", "fields": {"m_GameObject": {"ref": 10}, "m_LocalPosition": {"x": 0, "y": -0.5, "z": 0},
        "m_LocalRotation": {"x": 0.70710678, "y": 0, "z": 0, "w": 0.70710678}, "m_LocalScale": {"x": 4, "y": 3, "z": 1}}},
      {"id": 12, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 10}, "m_Mesh": {"ref": 5, "file": "globalgamemanagers.assets"}}},
      {"id": 13, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": true, "m_LightProbeUsage": 0,
        "m_Materials": [{"ref": 3, "file": "globalgamemanagers.assets"}]}},
      {"id": 14, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 15}}, {"component": {"ref": 16}}, {"component": {"ref": 17}}], "m_Name": "Wall", "m_IsActive": true}},
      {"id": 15, "class": "Transform", "fields": {"m_GameObject": {"ref": 14}, "m_LocalPosition": {"x": 0, "y": 0.5, "z": 0},
        "m_LocalScale": {"x": 2, "y": 2, "z": 1}}},
      {"id": 16, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 14}, "m_Mesh": {"ref": 5, "file": "globalgamemanagers.assets"}}},
      {"id": 17, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 14}, "m_Enabled": true, "m_LightProbeUsage": 1,
        "m_Materials": [{"ref": 4, "file": "globalgamemanagers.assets"}]}},
      {"id": 20, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 21}}, {"component": {"ref": 22}}], "m_Name": "Sun", "m_IsActive": true}},
      {"id": 21, "class": "Transform", "fields": {"m_GameObject": {"ref": 20}, "m_LocalRotation": {"x": 0.70710678, "y": 0, "z": 0, "w": 0.70710678}}},
      {"id": 22, "class": "Light", "fields": {"m_GameObject": {"ref": 20}, "m_Enabled": )" + std::string(sunOn ? "true" : "false") +
                         R"(, "m_Type": 1,
        "m_Color": {"r": 1, "g": 1, "b": 1, "a": 1}, "m_Intensity": 1, "m_BounceIntensity": 1}},
      {"id": 30, "class": "RenderSettings", "fields": {
        "m_AmbientMode": 3, "m_AmbientSkyColor": {"r": 0, "g": 0, "b": 0, "a": 1},
        "m_AmbientEquatorColor": {"r": 0, "g": 0, "b": 0, "a": 1}, "m_AmbientGroundColor": {"r": 0, "g": 0, "b": 0, "a": 1}}},
      {"id": 40, "class": "LightmapSettings", "fields": {"m_LightProbes": {"ref": 41})" + mapping + R"(}},
      {"id": 41, "class": "LightProbes", "fields": {"m_Name": "Probes")" + probeSets + R"(}, "probes": [)" + probes + "]}]" + gi + "}";
    return sources;
}

// Red, green and blue of a pixel, rows counted from the top.
std::vector<int> Rgb(const ScenePlayHarness::Frame& frame, int x, int y)
{
    // No bounds check here: the caller must know that the frame exists and reaches x and y.
    const uint8_t* pixel = frame.Pixel(x, y);
    return {pixel[0], pixel[1], pixel[2]};
}

// Uses EXPECT throughout because GoogleTest's ASSERT macros need a function returning void. A
// failed build or run therefore still returns a Play, and the caller must check its frame before
// reading pixels.
ScenePlayHarness::Play Play(bool withGI, bool sunOn)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    std::string log;
    EXPECT_TRUE(harness.Build(SceneSources(withGI, sunOn), {}, log)) << log;
    if (withGI)
    {
        EXPECT_TRUE(std::filesystem::is_directory(harness.Scratch() / "Data" / "Assets" / "Scenes" / "GI" / "Start"))
            << "the GI data beside the scene's build path";
    }
    ScenePlayHarness::Play play = harness.Run(R"({"events": [{"frame": 12, "type": "quit"}]})", kShotFrame);
    EXPECT_EQ(play.status, 0) << play.log;
    // A player that failed to load the GI data would draw the wall black, just as in the plain
    // run; these checks name that cause instead of leaving only a wrong pixel.
    EXPECT_EQ(play.log.find("Failed opening GI file"), std::string::npos) << play.log;
    EXPECT_EQ(play.log.find("Error adding GI"), std::string::npos) << play.log;
    EXPECT_GT(play.frame.width, 0) << play.log;
    return play;
}
} // namespace

// The same scene without GI data, with it, and with it but the sun off: only the runtime's bounce of
// the sun off the red floor lights the wall, and it is red.
TEST(GIBounceScenePlayer, TheFloorsBouncedLightShowsOnTheWallThroughTheProbes)
{
    const ScenePlayHarness::Play plain = Play(false, true);
    const ScenePlayHarness::Play bounced = Play(true, true);
    const ScenePlayHarness::Play sunOff = Play(true, false);
    // Stops the test before any pixel is read from an empty frame. A width above 320 covers the
    // floor's column too, since kFloorX equals kWallX.
    for (const ScenePlayHarness::Play* play : {&plain, &bounced, &sunOff})
        ASSERT_GT(play->frame.width, kWallX) << play->log;

    // Shows that camera, sun and material work, so the black wall checked next is not just an
    // empty picture. The value is also the reference for the floor in the GI run.
    const std::vector<int> floor = Rgb(plain.frame, kFloorX, kFloorY);
    EXPECT_GT(floor[0], 200) << "the sun lights the red floor directly";
    const std::vector<int> wallPlain = Rgb(plain.frame, kWallX, kWallY);
    for (int channel : wallPlain)
        EXPECT_LE(channel, kUnlitTolerance) << "nothing lights the wall without GI";

    const std::vector<int> wall = Rgb(bounced.frame, kWallX, kWallY);
    EXPECT_GE(wall[0], kBouncedRedAtLeast) << "the floor's bounce on the wall";
    // For example, a wall of (130, 60, 60) passes the red threshold but fails here with a
    // difference of 70, while (130, 40, 40) passes with 90.
    EXPECT_GE(wall[0] - wall[1], kBounceRedOverGreenAtLeast) << "the bounce carries the floor's colour";
    EXPECT_GE(wall[0] - wall[2], kBounceRedOverGreenAtLeast);
    const std::vector<int> floorBounced = Rgb(bounced.frame, kFloorX, kFloorY);
    EXPECT_NEAR(floorBounced[0], floor[0], kUnlitTolerance) << "the floor takes nothing from its own system's probes";

    const std::vector<int> wallDark = Rgb(sunOff.frame, kWallX, kWallY);
    // This run has the same GI data as the bounced one, so a lit wall here would mean light that
    // does not come from the sun.
    for (int channel : wallDark)
        EXPECT_LE(channel, kUnlitTolerance) << "with the sun off nothing bounces";
}
