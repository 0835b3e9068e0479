#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Tests/Classes/SceneFlowBuild.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelScene.h"
#include "Tools/LevelTool/LevelView.h"

// The game's scale tweens as the screen shows them: the size of the drawn object measured in the
// player's screenshots, not the scale its script reads back.
namespace
{
namespace fs = std::filesystem;
using SceneFlowBuild::PlayFrom;

// Within this of the seed's colour per channel, a pixel belongs to the same face.
constexpr int kFaceTolerance = 24;

struct Extent
{
    int width = 0;
    int height = 0;
};

// The width and height of the region of the seed pixel's colour that holds the seed (4-connected).
Extent FaceExtent(const ScenePlayHarness::Frame& frame, int seedX, int seedY)
{
    const uint8_t* seed = frame.Pixel(seedX, seedY);
    auto same = [&](int x, int y) {
        const uint8_t* p = frame.Pixel(x, y);
        for (int c = 0; c < 3; ++c)
        {
            if (std::abs(int(p[c]) - int(seed[c])) > kFaceTolerance)
                return false;
        }
        return true;
    };
    std::vector<bool> seen(static_cast<size_t>(frame.width) * frame.height, false);
    std::vector<std::pair<int, int>> open{{seedX, seedY}};
    seen[static_cast<size_t>(seedY) * frame.width + seedX] = true;
    int minX = seedX, maxX = seedX, minY = seedY, maxY = seedY;
    while (!open.empty())
    {
        const auto [x, y] = open.back();
        open.pop_back();
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        const int next[4][2] = {{x + 1, y}, {x - 1, y}, {x, y + 1}, {x, y - 1}};
        for (const auto& n : next)
        {
            if (n[0] < 0 || n[1] < 0 || n[0] >= frame.width || n[1] >= frame.height)
                continue;
            const size_t index = static_cast<size_t>(n[1]) * frame.width + n[0];
            if (!seen[index] && same(n[0], n[1]))
            {
                seen[index] = true;
                open.push_back({n[0], n[1]});
            }
        }
    }
    return {maxX - minX + 1, maxY - minY + 1};
}

std::string Describe(const Extent& e)
{
    return std::to_string(e.width) + " x " + std::to_string(e.height);
}

// --- The in-level menu button ---

constexpr int kOpenTap = 60;
constexpr int kCloseTap = 110;
// The tween takes 0.7 s, 21 frames at the player's 30 Hz.
constexpr int kTweenFrames = 21;
// Left of the menu icon's bars on the resting button, inside its face.
constexpr float kFaceSeedOffset = 22.0f;
// Pixels the filtered edge of the face at twice its size may add to twice its resting extent.
constexpr double kMagnifiedEdge = 5.0;

std::string TapOnButton(int frame)
{
    return ScenePlayHarness::TapEvents(frame, LevelView::kMenuButtonCentre[0], LevelView::kMenuButtonCentre[1]);
}

class MenuButtonPixels : public SceneFlowBuild::SharedBuild<MenuButtonPixels>
{
public:
    static void SetUpTestSuite() { SceneFlowBuild::BuildBundledWithProbe(Harness(), {"level-00.json"}); }

protected:
    // The button face in the frame shot, flooded from a point left of its icon's bars at the scale the
    // shot should show: a face drawn at another scale floods from the icon or the background instead.
    Extent ButtonAt(int shotFrame, float scale)
    {
        const ScenePlayHarness::Play play = PlayFrom(Harness(), LevelScene::kFirstLevelScene, TapOnButton(kOpenTap) + TapOnButton(kCloseTap),
                                                     shotFrame + 2, "", shotFrame);
        EXPECT_GT(play.frame.width, 0) << play.log;
        if (play.frame.width == 0)
            return {};
        const int seedX = LevelView::kMenuButtonCentre[0] - static_cast<int>(kFaceSeedOffset * scale);
        return FaceExtent(play.frame, seedX, LevelView::kMenuButtonCentre[1]);
    }
};

// --- The tap burst's swell ---

// The tap-burst script and a black unlit material.
constexpr const char* kBurstAssets = R"({"objects": [
  {"id": 1, "class": "PreloadData"},
  {"id": 3, "class": "VortanScript", "fields": {"m_Name": "TapBurstAdvance", "m_ClassName": "TapBurstAdvance", "m_Namespace": "Game", "m_AssemblyName": "Game.dll"}},
  {"id": 4, "class": "Material", "fields": {"m_Name": "Unlit Black", "m_Shader": {"shader": "Tavix/Unlit/Color"},
    "m_SavedProperties": {"m_Colors": [{"first": {"name": "_Color"}, "second": {"r": 0, "g": 0, "b": 0, "a": 1}}]}}}
]})";

// A unit cube at the centre of an orthographic view two units high (284 pixels a unit), with the
// tap-burst component, its spun child and one piece; white behind it.
constexpr const char* kBurstScene = R"({"objects": [
  {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}], "m_Name": "Main Camera", "m_IsActive": true, "m_Tag": 5}},
  {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}, "m_LocalPosition": {"x": 0, "y": 0, "z": -10}}},
  {"id": 3, "class": "Camera", "fields": {"m_GameObject": {"ref": 1}, "m_ClearFlags": 2, "m_BackGroundColor": {"r": 1, "g": 1, "b": 1, "a": 1},
    "m_NormalizedViewPortRect": {"x": 0, "y": 0, "width": 1, "height": 1}, "near clip plane": 0.3, "far clip plane": 100, "field of view": 50,
    "orthographic": true, "orthographic size": 2, "m_Depth": -1, "m_CullingMask": {"m_Bits": 4294967295}}},
  {"id": 10, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 11}}, {"component": {"ref": 12}}, {"component": {"ref": 13}},
    {"component": {"ref": 14}}, {"component": {"ref": 15}}, {"component": {"ref": 16}}], "m_Name": "Tapped", "m_IsActive": true}},
  {"id": 11, "class": "Transform", "fields": {"m_GameObject": {"ref": 10}, "m_LocalPosition": {"x": 0, "y": 0, "z": 0},
    "m_LocalScale": {"x": 1, "y": 1, "z": 1}, "m_Children": [{"ref": 21}]}},
  {"id": 12, "class": "BoxCollider", "fields": {"m_GameObject": {"ref": 10}, "m_Size": {"x": 1, "y": 1, "z": 1}}},
  {"id": 13, "class": "AudioSource", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1}},
  {"id": 14, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": 1, "m_Script": {"ref": 3, "file": "globalgamemanagers.assets"}}},
  {"id": 15, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 10}, "m_Mesh": {"ref": 3, "file": "sharedassets0.assets"}}},
  {"id": 16, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 10}, "m_Enabled": true, "m_LightProbeUsage": 0,
    "m_Materials": [{"ref": 4, "file": "globalgamemanagers.assets"}]}},
  {"id": 20, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 21}}], "m_Name": "Spun", "m_IsActive": true}},
  {"id": 21, "class": "Transform", "fields": {"m_GameObject": {"ref": 20}, "m_Father": {"ref": 11}}},
  {"id": 30, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 31}}], "m_Name": "Piece", "m_IsActive": true, "m_Tag": 20001}},
  {"id": 31, "class": "Transform", "fields": {"m_GameObject": {"ref": 30}, "m_LocalPosition": {"x": 3, "y": 2, "z": 0}}}
]})";

constexpr int kBurstCentreX = 320;
constexpr int kBurstCentreY = 568;
constexpr int kFirstBurstTap = 10;
constexpr int kSecondBurstTap = 50;
// The swell takes 0.8 s, 24 frames.
constexpr int kSwellFrames = 24;

} // namespace

// The tap swells the button to twice its resting size and the second tap shrinks it to half: the
// drawn face follows the scale.
TEST_F(MenuButtonPixels, TheTapsSwellTheDrawnButtonToTwiceAndShrinkItToHalfItsRestingSize)
{
    const Extent rest = ButtonAt(kOpenTap - 2, 1.0f);
    const Extent open = ButtonAt(kOpenTap + kTweenFrames + 8, 2.0f);
    const Extent closed = ButtonAt(kCloseTap + kTweenFrames + 8, 0.5f);
    ASSERT_GT(rest.width, 10) << Describe(rest);
    ASSERT_GT(rest.height, 10) << Describe(rest);
    // Magnified, the face's filtered edge is a few pixels wider than twice the resting one.
    EXPECT_NEAR(open.width, 2.0 * rest.width, kMagnifiedEdge) << Describe(rest) << " then " << Describe(open);
    EXPECT_NEAR(open.height, 2.0 * rest.height, kMagnifiedEdge) << Describe(rest) << " then " << Describe(open);
    EXPECT_NEAR(closed.width, 0.5 * rest.width, 2.0) << Describe(rest) << " then " << Describe(closed);
    EXPECT_NEAR(closed.height, 0.5 * rest.height, 2.0) << Describe(rest) << " then " << Describe(closed);
}

// Each tap swells the cube to 1.2 times its scale: a 284-pixel face becomes 341, then 409.
TEST(TapBurstPixels, EachTapSwellsTheDrawnCubeByAFifth)
{
    ScenePlayHarness harness(TAVIX_GAMETEST_PLAYER, TAVIX_GAMETEST_CONTENT_TOOL, TAVIX_CONTENT_DIR);
    std::string managers = ScenePlayHarness::ReadText(fs::path(TAVIX_CONTENT_DIR) / "Data" / "globalgamemanagers.json");
    managers = ReplacedOnce(managers, R"("scenes": ["Assets/Scenes/Start.tavix"])", R"("scenes": ["Assets/Scenes/Burst.tavix"])");
    std::string log;
    ASSERT_TRUE(harness.Build({{"globalgamemanagers", managers},
                               {"globalgamemanagers.assets", kBurstAssets}, {"level0", kBurstScene}},
                              {}, log))
        << log;
    const fs::path home = harness.Scratch() / "home";
    fs::create_directories(home);
    ScopedHome scopedHome(home);
    const std::string taps = ScenePlayHarness::TapEvents(kFirstBurstTap, kBurstCentreX, kBurstCentreY) +
                             ScenePlayHarness::TapEvents(kSecondBurstTap, kBurstCentreX, kBurstCentreY);
    std::vector<Extent> faces;
    for (const int shot : {kFirstBurstTap - 2, kFirstBurstTap + kSwellFrames + 8, kSecondBurstTap + kSwellFrames + 8})
    {
        const ScenePlayHarness::Play play =
            harness.Run(R"({"events": [)" + taps + R"({"frame": )" + std::to_string(shot + 2) + R"(, "type": "quit"}]})", shot);
        ASSERT_EQ(play.status, 0) << play.log;
        ASSERT_GT(play.frame.width, 0) << play.log;
        EXPECT_EQ(ScenePlayHarness::CountIn(play.log, "Exception"), 0u) << play.log;
        faces.push_back(FaceExtent(play.frame, kBurstCentreX, kBurstCentreY));
    }
    EXPECT_NEAR(faces[0].width, 284, 2) << Describe(faces[0]);
    EXPECT_NEAR(faces[0].height, 284, 2) << Describe(faces[0]);
    EXPECT_NEAR(faces[1].width, 1.2 * 284, 2) << Describe(faces[1]);
    EXPECT_NEAR(faces[1].height, 1.2 * 284, 2) << Describe(faces[1]);
    EXPECT_NEAR(faces[2].width, 1.44 * 284, 2) << Describe(faces[2]);
    EXPECT_NEAR(faces[2].height, 1.44 * 284, 2) << Describe(faces[2]);
}
