#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>

#include "Runtime/Particles/ParticleGeometryJobs.h"
#include "Tests/Classes/ParticlePlayerScene.h"
#include "Tests/Classes/ScenePlayHarness.h"

namespace
{
// A particle of the cube mesh: the cube's front face, a square of side 1.
const char* const kCubeMeshFields = R"(, "m_Mesh": {"ref": 6, "file": "sharedassets0.assets"})";
} // namespace

using namespace ParticlePlayerScene;

TEST(ParticleDrawingPlayer, TheQuadOfEachModeCoversItsExpectedPixels)
{
    const View front{R"({"x": 0, "y": 0, "z": -10})", R"({"x": 0, "y": 0, "z": 0, "w": 1})"};
    // Looking straight down from above.
    const View above{R"({"x": 0, "y": 10, "z": 0})", R"({"x": 0.70710678, "y": 0, "z": 0, "w": 0.70710678})"};
    struct Case
    {
        const char* what;
        int mode;
        View view;
        Probe probes[6];
        const char* rendererFields = "";
    };
    // A camera-facing quad of size 1 reaches 0.5 along both axes; the flat quad is a square of side
    // 0.7071 with its corners on the diagonals, 0.5 from the centre.
    const Case cases[] = {
        {"camera facing", 0, front, {{0, 0, true}, {0.4f, 0.4f, true}, {-0.4f, -0.4f, true}, {0.6f, 0, false}, {0, -0.6f, false}, {0.6f, 0.6f, false}}},
        {"flat horizontal from above", 2, above,
         {{0, 0, true}, {0.3f, 0.3f, true}, {-0.3f, 0.3f, true}, {0.45f, 0, false}, {0, -0.45f, false}, {0.4f, 0.4f, false}}},
        {"upright vertical from the front", 3, front,
         {{0, 0, true}, {0.3f, 0.3f, true}, {-0.3f, -0.3f, true}, {0.45f, 0, false}, {0, 0.45f, false}, {0.4f, -0.4f, false}}},
        {"cube mesh instance", 4, front,
         {{0, 0, true}, {0.4f, 0.4f, true}, {-0.4f, -0.4f, true}, {0.6f, 0, false}, {0, -0.6f, false}, {0.6f, 0.6f, false}},
         kCubeMeshFields},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ScenePlayHarness::Play play = PlayScreenshot(SceneSources(c.mode, c.view, c.rendererFields));
        if (play.frame.width == 0)
            continue;
        ExpectProbes(play, c.probes);
    }
}

namespace
{
void ReplaceOnce(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}
} // namespace

// The scene's particle object with a test script of the game test's image on it.
void AddScript(std::map<std::string, std::string>& sources, const char* script, const std::string& scriptFields = "")
{
    std::string& level = sources["level0"];
    ReplaceOnce(level, R"({"component": {"ref": 8}}], "m_Name": "Dot")", R"({"component": {"ref": 8}}, {"component": {"ref": 9}}], "m_Name": "Dot")");
    // One more object at the end of the object list.
    ASSERT_EQ(level.substr(level.size() - 2), "]}");
    level.insert(level.size() - 2, R"(,
      {"id": 9, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 5}, "m_Enabled": 1,
        "m_Script": {"ref": 2, "file": "globalgamemanagers.assets"})" +
                                       scriptFields + "}}");
    sources["globalgamemanagers.assets"] = std::string(R"({"objects": [{"id": 1, "class": "PreloadData"},
      {"id": 2, "class": "VortanScript", "fields": {"m_Name": ")") + script + R"(", "m_ClassName": ")" + script +
                                           R"(", "m_Namespace": "Game", "m_AssemblyName": "GameTest.dll"}}]})";
}

// The particle with the trail module on and a test script that records three points to its left
// each frame: the ribbon runs from the particle to 3 units left of it, as wide as the particle.
TEST(ParticleDrawingPlayer, ARibbonRunsThroughTheRecordedPointsAtTheParticlesWidth)
{
    const View front{R"({"x": 0, "y": 0, "z": -10})", R"({"x": 0, "y": 0, "z": 0, "w": 1})"};
    std::map<std::string, std::string> sources = SceneSources(0, front, R"(, "m_Materials": [{"ref": 5, "file": "sharedassets0.assets"}, {"ref": 5, "file": "sharedassets0.assets"}])");
    std::string& level = sources["level0"];
    ReplaceOnce(level, R"("m_Materials": [{"ref": 5, "file": "sharedassets0.assets"}],)", "");
    ReplaceOnce(level, R"("ShapeModule": {"enabled": false},)", R"("ShapeModule": {"enabled": false}, "TrailModule": {"enabled": true},)");
    AddScript(sources, "TrailRingFill");

    const ScenePlayHarness::Play play = PlayScreenshot(sources, {"GameTest.dll"});
    if (play.frame.width == 0)
        return;
    const Probe probes[] = {{-1.5f, 0, true}, {-2.5f, 0.4f, true}, {-2.5f, -0.4f, true}, {-2.0f, 0.7f, false}, {-2.0f, -0.7f, false}, {-3.6f, 0, false},
                  {1.0f, 0, false}};
    ExpectProbes(play, probes);
}

// Two overlapping particles, the red one nearer the camera but first in storage: unsorted the green
// one is drawn last and covers the overlap; sorted farthest first the red one is on top.
TEST(ParticleDrawingPlayer, SortedFarthestFirstTheNearerParticleIsOnTop)
{
    const View front{R"({"x": 0, "y": 0, "z": -10})", R"({"x": 0, "y": 0, "z": 0, "w": 1})"};
    struct Case
    {
        int sortMode;
        bool redOnTop;
    } cases[] = {{0, false}, {1, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.sortMode);
        std::map<std::string, std::string> sources = SceneSources(0, front, R"(, "m_SortMode": )" + std::to_string(c.sortMode));
        ReplaceOnce(sources["level0"], R"("m_BurstCount": 1)", R"("m_BurstCount": 0)");
        AddScript(sources, "ParticlePairSeed");
        const ScenePlayHarness::Play play = PlayScreenshot(sources, {"GameTest.dll"});
        if (play.frame.width == 0)
            continue;
        const auto at = [&](float u) { return PixelAt(play, u, 0.0f); };
        const uint8_t* red = at(0.6f);
        const uint8_t* green = at(-0.6f);
        const uint8_t* overlap = at(0.0f);
        EXPECT_TRUE(red[0] > 240 && red[1] < 15) << "red alone: " << int(red[0]) << "," << int(red[1]);
        EXPECT_TRUE(green[1] > 240 && green[0] < 15) << "green alone: " << int(green[0]) << "," << int(green[1]);
        if (c.redOnTop)
            EXPECT_TRUE(overlap[0] > 240 && overlap[1] < 15) << int(overlap[0]) << "," << int(overlap[1]);
        else
            EXPECT_TRUE(overlap[1] > 240 && overlap[0] < 15) << int(overlap[0]) << "," << int(overlap[1]);
    }
}

// Two mesh particles far apart, each drawing the cube or the sphere as its random value picks: the
// cube's front face covers the corner of its unit square, the sphere's outline does not.
TEST(ParticleDrawingPlayer, MeshParticlesDrawTheMeshTheirRandomValuePicks)
{
    const View front{R"({"x": 0, "y": 0, "z": -10})", R"({"x": 0, "y": 0, "z": 0, "w": 1})"};
    constexpr float kSpread = 1.5f;
    // Seeds whose picks differ, so both meshes show.
    int firstSeed = 0;
    while (ChooseParticleMesh(static_cast<uint32_t>(firstSeed), 2) == ChooseParticleMesh(static_cast<uint32_t>(firstSeed + 1), 2))
        ++firstSeed;
    std::map<std::string, std::string> sources =
        SceneSources(4, front, R"(, "m_Mesh": {"ref": 6, "file": "sharedassets0.assets"}, "m_Mesh1": {"ref": 7, "file": "sharedassets0.assets"})");
    ReplaceOnce(sources["level0"], R"("m_BurstCount": 1)", R"("m_BurstCount": 0)");
    AddScript(sources, "ParticlePairSeed", R"(, "m_Spread": 1.5, "m_FirstSeed": )" + std::to_string(firstSeed));
    const ScenePlayHarness::Play play = PlayScreenshot(sources, {"GameTest.dll"});
    if (play.frame.width == 0)
        return;
    const float centres[2] = {kSpread, -kSpread};
    for (int n = 0; n < 2; ++n)
    {
        const bool cube = ChooseParticleMesh(static_cast<uint32_t>(firstSeed + n), 2) == 0;
        SCOPED_TRACE(cube ? "cube" : "sphere");
        EXPECT_FALSE(IsBackground(PixelAt(play, centres[n], 0.0f))) << "the particle's centre is drawn";
        EXPECT_FALSE(IsBackground(PixelAt(play, centres[n] + 0.45f, 0.0f))) << "the edge of both shapes";
        const uint8_t* corner = PixelAt(play, centres[n] + 0.44f, 0.44f);
        EXPECT_EQ(IsBackground(corner), !cube) << int(corner[0]) << "," << int(corner[1]) << "," << int(corner[2]);
        EXPECT_TRUE(IsBackground(PixelAt(play, centres[n] + 0.6f, 0.0f)));
    }
}

// Camera-facing quads by alignment, with the camera or the emitter turned 45 degrees about the view
// axis: a quad square to the screen covers (0.4, 0.4) and not (0.6, 0); one turned 45 degrees on the
// screen (a diamond reaching 0.7071 along the axes) the other way round.
TEST(ParticleDrawingPlayer, EachAlignmentTurnsTheQuadWithItsFrame)
{
    const char* const kTurned = R"({"x": 0, "y": 0, "z": 0.38268343, "w": 0.92387953})";
    const View front{R"({"x": 0, "y": 0, "z": -10})", R"({"x": 0, "y": 0, "z": 0, "w": 1})"};
    const View turnedCamera{R"({"x": 0, "y": 0, "z": -10})", kTurned};
    struct Case
    {
        const char* what;
        int alignment;
        View view;
        bool turnEmitter;
        bool diamond;
    } cases[] = {
        {"view, turned camera", 0, turnedCamera, false, false},
        {"world, turned camera", 1, turnedCamera, false, true},
        {"local, turned emitter", 2, front, true, true},
        {"local, turned camera", 2, turnedCamera, false, true},
        {"facing the camera position, turned camera", 3, turnedCamera, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::string> sources = SceneSources(0, c.view, R"(, "m_RenderAlignment": )" + std::to_string(c.alignment));
        if (c.turnEmitter)
            ReplaceOnce(sources["level0"], R"("m_LocalPosition": {"x": 0, "y": 0, "z": 0}})",
                        std::string(R"("m_LocalPosition": {"x": 0, "y": 0, "z": 0}, "m_LocalRotation": )") + kTurned + "}");
        const ScenePlayHarness::Play play = PlayScreenshot(sources);
        if (play.frame.width == 0)
            continue;
        const Probe square[] = {{0, 0, true}, {0.4f, 0.4f, true}, {-0.4f, 0.4f, true}, {0.6f, 0, false}, {0, -0.6f, false}};
        const Probe diamond[] = {{0, 0, true}, {0.6f, 0, true}, {0, -0.6f, true}, {0.4f, 0.4f, false}, {-0.4f, 0.4f, false}};
        if (c.diamond)
            ExpectProbes(play, diamond);
        else
            ExpectProbes(play, square);
    }
}

// A velocity-stretched particle moving slowly away along +z, seen from above (screen up is +z):
// its quad runs from the particle back along its velocity for the length scale (2) times its size,
// half the size wide either side.
TEST(ParticleDrawingPlayer, AStretchedQuadTrailsBehindItsVelocity)
{
    const View above{R"({"x": 0, "y": 10, "z": 0})", R"({"x": 0.70710678, "y": 0, "z": 0, "w": 0.70710678})"};
    std::map<std::string, std::string> sources = SceneSources(1, above);
    ReplaceOnce(sources["level0"], R"("startSpeed": {"scalar": 0, "minMaxState": 0})", R"("startSpeed": {"scalar": 0.01, "minMaxState": 0})");
    const ScenePlayHarness::Play play = PlayScreenshot(sources);
    if (play.frame.width == 0)
        return;
    const Probe probes[] = {{0, -0.2f, true}, {0, -1.0f, true}, {0.4f, -1.5f, true}, {-0.4f, -1.8f, true},
                            {0, 0.4f, false}, {0.6f, -1.0f, false}, {0, -2.3f, false}};
    ExpectProbes(play, probes);
}

// The appearance modules on a column of six white particles (the ParticleAgeRow script): particle n
// at y = 4 - 1.6 n, n × 19.9 percent into its life, size 1.
namespace
{
constexpr int kRowCount = 6;
constexpr float kRowTop = 4.0f;
constexpr float kRowSpacing = 1.6f;
constexpr float kRowSize = 1.0f;
constexpr float kRowAgeStep = 0.199f;

float RowY(int n)
{
    return kRowTop - kRowSpacing * static_cast<float>(n);
}

// Opaque red and blue as stored colour keys (bytes r, g, b, a from the low end).
constexpr const char* kRedToBlue = R"({"key0": {"rgba": 4278190335}, "key1": {"rgba": 4294901760}, "ctime0": 0, "ctime1": 65535,
  "atime0": 0, "atime1": 65535, "m_Mode": 0, "m_NumColorKeys": 2, "m_NumAlphaKeys": 2})";

// The 4 x 4 sheet of Content/Images/ParticleSheet4x4.png: tile (column, row), row 0 at the top,
// is (40 + 70 column, 40 + 70 row, 128).
constexpr int kSheetTiles = 4;
const char* const kSheetAssets = R"({"objects": [
  {"id": 5, "class": "Material", "fields": {"m_Name": "sheet", "m_Shader": {"shader": "Tavix/Particles/AlphaBlended"},
    "m_SavedProperties": {"m_TexEnvs": [{"first": {"name": "_MainTex"}, "second": {"m_Texture": {"ref": 8},
      "m_Scale": {"x": 1, "y": 1}, "m_Offset": {"x": 0, "y": 0}}}]}}},
  {"id": 8, "class": "Texture2D", "image": "Images/ParticleSheet4x4.png",
    "fields": {"m_Name": "sheet", "m_TextureSettings": {"m_FilterMode": 0, "m_WrapMode": 1}}}]})";

// The row scene with `modules` (records of the system, each followed by a comma) on.
std::map<std::string, std::string> AgeRowScene(const std::string& modules)
{
    const View front{R"({"x": 0, "y": 0, "z": -10})", R"({"x": 0, "y": 0, "z": 0, "w": 1})"};
    std::map<std::string, std::string> sources = SceneSources(0, front);
    ReplaceOnce(sources["level0"], R"("m_BurstCount": 1)", R"("m_BurstCount": 0)");
    ReplaceOnce(sources["level0"], R"("ShapeModule": {"enabled": false},)", R"("ShapeModule": {"enabled": false}, )" + modules);
    AddScript(sources, "ParticleAgeRow", R"(, "m_Count": 6, "m_Spacing": 1.6, "m_AgeStep": 19.9, "m_Size": 1)");
    return sources;
}

// The whole column lies inside the frame, so every probe reads a pixel of it.
bool RowFits(const ScenePlayHarness::Play& play)
{
    if (play.frame.width == 0)
        return false;
    const float halfWidth = 0.5f * kViewHeight * static_cast<float>(play.frame.width) / static_cast<float>(play.frame.height);
    // Probes reach a little past each quad.
    const float reach = 0.5f * kRowSize + 0.25f;
    const bool fits = halfWidth > reach && 0.5f * kViewHeight > kRowTop + reach;
    EXPECT_TRUE(fits) << play.frame.width << " x " << play.frame.height;
    return fits;
}

bool Near(const uint8_t* pixel, int r, int g, int b, int tolerance)
{
    return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance && std::abs(pixel[2] - b) <= tolerance;
}

std::string Rgb(const uint8_t* pixel)
{
    return std::to_string(pixel[0]) + "," + std::to_string(pixel[1]) + "," + std::to_string(pixel[2]);
}

// The sheet's colour in tile (column, row) of the 4 x 4 grid.
void ExpectSheetTile(const uint8_t* pixel, int column, int row, const std::string& what)
{
    EXPECT_TRUE(Near(pixel, 40 + 70 * column, 40 + 70 * row, 128, 12)) << what << ": tile " << column << "," << row << " shows " << Rgb(pixel);
}
} // namespace

TEST(ParticleDrawingPlayer, ColourOverLifetimeRunsFromRedToBlueWithTheAge)
{
    const ScenePlayHarness::Play play =
        PlayScreenshot(AgeRowScene(std::string(R"("ColorModule": {"enabled": true, "gradient": {"minMaxState": 1, "maxGradient": )") + kRedToBlue + "}},"),
                       {"GameTest.dll"});
    if (!RowFits(play))
        return;
    for (int n = 0; n < kRowCount; ++n)
    {
        const float t = kRowAgeStep * static_cast<float>(n);
        const uint8_t* pixel = PixelAt(play, 0.0f, RowY(n));
        EXPECT_TRUE(Near(pixel, static_cast<int>(255.0f * (1.0f - t)), 0, static_cast<int>(255.0f * t), 12)) << "age " << t << ": " << Rgb(pixel);
    }
}

TEST(ParticleDrawingPlayer, SizeOverLifetimeShrinksTheParticlesToNothing)
{
    const char* const kShrinking = R"("SizeModule": {"enabled": true, "curve": {"scalar": 1, "minMaxState": 1, "maxCurve": {"m_Curve": [
      {"time": 0, "value": 1, "inSlope": -1, "outSlope": -1}, {"time": 1, "value": 0, "inSlope": -1, "outSlope": -1}]}}},)";
    const ScenePlayHarness::Play play = PlayScreenshot(AgeRowScene(kShrinking), {"GameTest.dll"});
    if (!RowFits(play))
        return;
    constexpr float kEdge = 0.08f;
    for (int n = 0; n < kRowCount; ++n)
    {
        const float half = 0.5f * kRowSize * (1.0f - kRowAgeStep * static_cast<float>(n));
        SCOPED_TRACE("particle " + std::to_string(n) + ", half size " + std::to_string(half));
        if (half > kEdge)
        {
            EXPECT_TRUE(IsWhite(PixelAt(play, half - kEdge, RowY(n))));
            EXPECT_TRUE(IsWhite(PixelAt(play, 0.0f, RowY(n) + half - kEdge)));
        }
        EXPECT_TRUE(IsBackground(PixelAt(play, half + kEdge, RowY(n))));
        EXPECT_TRUE(IsBackground(PixelAt(play, 0.0f, RowY(n) - half - kEdge)));
    }
}

// The texture sheet's tile follows the age: on a 4 x 4 sheet particle n shows frame
// floor(16 × 0.9999 × age); on the same texture taken as a 2 x 2 sheet each frame is a block of
// four of its tiles.
TEST(ParticleDrawingPlayer, TheSheetTileFollowsTheAge)
{
    for (int tiles : {4, 2})
    {
        SCOPED_TRACE(std::to_string(tiles) + " x " + std::to_string(tiles));
        std::map<std::string, std::string> sources =
            AgeRowScene(R"("UVModule": {"enabled": true, "tilesX": )" + std::to_string(tiles) + R"(, "tilesY": )" + std::to_string(tiles) + "},");
        sources["sharedassets0.assets"] = kSheetAssets;
        const ScenePlayHarness::Play play = PlayScreenshot(sources, {"GameTest.dll"});
        if (!RowFits(play))
            continue;
        const int frames = tiles * tiles;
        const int span = kSheetTiles / tiles; // texture tiles per sheet cell
        for (int n = 0; n < kRowCount; ++n)
        {
            const int frame = static_cast<int>(static_cast<float>(frames) * 0.9999f * kRowAgeStep * static_cast<float>(n));
            const int column = (frame % tiles) * span, row = (frame / tiles) * span;
            const std::string what = "particle " + std::to_string(n) + ", frame " + std::to_string(frame);
            if (span == 1)
            {
                ExpectSheetTile(PixelAt(play, 0.0f, RowY(n)), column, row, what);
                continue;
            }
            // The cell's four tiles in the quad's four quarters, its top row at the top.
            const float quarter = 0.25f * kRowSize;
            ExpectSheetTile(PixelAt(play, -quarter, RowY(n) + quarter), column, row, what + " top left");
            ExpectSheetTile(PixelAt(play, quarter, RowY(n) + quarter), column + 1, row, what + " top right");
            ExpectSheetTile(PixelAt(play, -quarter, RowY(n) - quarter), column, row + 1, what + " bottom left");
        }
    }
}
