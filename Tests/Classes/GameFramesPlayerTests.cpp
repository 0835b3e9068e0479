#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Tests/Classes/BundledLevels.h"
#include "Tests/Classes/GameScreenPoints.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tools/LevelTool/LevelSolver.h"
#include "Tools/LevelTool/LevelView.h"

namespace
{
namespace fs = std::filesystem;
using GameScreenPoints::Describe;
using GameScreenPoints::kBackground;
using GameScreenPoints::Rgb;
using LevelGrid::Direction;

// A fresh start from the build's own Data: the start scene shows the title for a second, level 0
// fades in from black, the solver's first tap at frame 90 walks the character one tile on.
constexpr int kTitleFrame = 10;
// Level 0's overlay has faded half of the way to clear.
constexpr int kHalfFadedFrame = 38;
constexpr int kBeforeMoveFrame = 85;
constexpr int kFirstTapFrame = 90;
// The move's tween is over, the next tap not yet made.
constexpr int kAfterMoveFrame = 112;
constexpr int kQuitFrame = 120;

// The character's body stands this far above its tile's centre, along its up axis.
constexpr double kBodyHeight = 0.78;
// Colours compared per channel within this much (llvmpipe's rounding and the tile's shading).
constexpr int kTolerance = 12;
// The title's pale yellow text and the character's orange, each within their rule below.
constexpr int kTitleTextMinimum = 200;
constexpr int kTitleTextPixels = 300;
// The title's box: the text centred on the screen's middle.
constexpr int kTitleLeft = 200, kTitleRight = 440, kTitleTop = 530, kTitleBottom = 610;
// The sun's angle makes the two seen sides of a tile differ by at least this (summed channels).
constexpr int kSideContrast = 60;
// Half-faded: the shown value is this share of the value fully faded in, within the tolerance.
constexpr double kHalf = 0.5;
constexpr double kHalfTolerance = 0.1;

Rgb At(const ScenePlayHarness::Frame& frame, const std::array<int, 2>& point)
{
    return GameScreenPoints::At(frame, point[0], point[1]);
}

bool Near(const Rgb& a, const Rgb& b)
{
    return GameScreenPoints::Near(a, b, kTolerance);
}

int Sum(const Rgb& c)
{
    return c[0] + c[1] + c[2];
}

// The character's lit orange, brightest at its body's centre: red high, blue low (a tile's faces are
// white or grey, the background dark blue).
bool Orange(const Rgb& c)
{
    return c[0] > 200 && c[2] < 120;
}

// The named points of level 0 on the screen, from the level's own camera.
struct LevelPoints
{
    std::array<int, 2> startBody{}, nextBody{}, nextTop{}, startSides[2]{}, corner{5, 5};
};

class GameFrames : public ::testing::Test
{
public:
    void SetUp() override
    {
        m_Level = BundledLevel(0);
        m_Solved = LevelSolver::Solve(m_Level);
        ASSERT_EQ(m_Solved.status, LevelSolver::Status::Solvable);
        fs::copy(TAVIX_BUILT_DATA, m_Harness.Scratch() / "Data", fs::copy_options::recursive);

        const LevelView::Camera camera(m_Level.cameraPosition, m_Level.cameraSize, m_Level.cameraTarget);
        const LevelSolver::Step& first = m_Solved.solution.front();
        const auto body = [&](const LevelGrid::Cell& tile) {
            return camera.ScreenPoint({tile.x + 0.0, tile.y + kBodyHeight, tile.z + 0.0});
        };
        m_Points.startBody = body(m_Level.characterTile);
        m_Points.nextBody = body(first.tile);
        m_Points.nextTop = {first.screenX, first.screenY};
        // The start tile's two sides the camera sees besides its top.
        std::vector<LevelGrid::Cell> cells;
        size_t start = 0;
        for (const LevelSource::Tile& tile : m_Level.tiles)
        {
            if (tile.at == m_Level.characterTile)
                start = cells.size();
            cells.push_back(tile.at);
        }
        int sides = 0;
        for (Direction side : {Direction::PlusX, Direction::MinusX, Direction::PlusZ, Direction::MinusZ})
        {
            if (sides < 2 && LevelView::FaceVisible(camera, cells, start, side))
                m_Points.startSides[sides++] = camera.ScreenPoint(LevelView::FaceCentre(m_Level.characterTile, side));
        }
        ASSERT_EQ(sides, 2) << "level 0's camera sees two sides of the start tile";
    }

    // The first tap of the solution, then a quit; the frame asked for is saved.
    ScenePlayHarness::Frame Shot(int frame)
    {
        const fs::path home = m_Harness.Scratch() / ("home-" + std::to_string(frame));
        fs::create_directories(home);
        ScopedHome scopedHome(home);
        const LevelSolver::Step& first = m_Solved.solution.front();
        const std::string replay = R"({"events": [)" + ScenePlayHarness::TapEvents(kFirstTapFrame, first.screenX, first.screenY) +
                                   R"({"frame": )" + std::to_string(kQuitFrame) + R"(, "type": "quit"}]})";
        const ScenePlayHarness::Play play = m_Harness.Run(replay, frame);
        EXPECT_EQ(play.status, 0) << play.log;
        EXPECT_GT(play.frame.width, 0) << play.log;
        return play.frame;
    }

    LevelSource::Level m_Level;
    LevelSolver::Result m_Solved;
    LevelPoints m_Points;
    ScenePlayHarness m_Harness{TAVIX_PLAYER, TAVIX_CONTENT_TOOL, TAVIX_CONTENT_DIR};
};
} // namespace

// The start scene's title: pale text in its box on the screen's middle, the background's colour at a
// corner and above and below the box.
TEST_F(GameFrames, TheTitleIsDrawnInItsBoxOverTheBackground)
{
    const ScenePlayHarness::Frame frame = Shot(kTitleFrame);
    ASSERT_GT(frame.width, 0);
    int text = 0;
    for (int y = kTitleTop; y < kTitleBottom; ++y)
        for (int x = kTitleLeft; x < kTitleRight; ++x)
        {
            const Rgb c = At(frame, {x, y});
            text += c[0] > kTitleTextMinimum && c[1] > kTitleTextMinimum && c[2] < c[0];
        }
    EXPECT_GT(text, kTitleTextPixels) << "pale yellow text pixels in the title's box";
    for (const std::array<int, 2> point : {m_Points.corner, std::array<int, 2>{320, kTitleTop - 40}, std::array<int, 2>{320, kTitleBottom + 40}})
        EXPECT_TRUE(Near(At(frame, point), kBackground)) << point[0] << "," << point[1] << ": " << Describe(At(frame, point));
}

// Level 0 before and after the first move, and half-faded in: the character's orange body is on the
// start tile, then on the tapped tile, whose top showed before; the start tile's two seen sides
// differ by the sun; half-way through the fade every point shows half of its final value.
TEST_F(GameFrames, LevelZeroFadesInAndTheFirstMoveCarriesTheCharacterOntoTheTappedTile)
{
    const ScenePlayHarness::Frame before = Shot(kBeforeMoveFrame);
    const ScenePlayHarness::Frame after = Shot(kAfterMoveFrame);
    const ScenePlayHarness::Frame fading = Shot(kHalfFadedFrame);
    ASSERT_GT(before.width, 0);
    ASSERT_GT(after.width, 0);
    ASSERT_GT(fading.width, 0);
    const LevelPoints& p = m_Points;

    EXPECT_TRUE(Orange(At(before, p.startBody))) << Describe(At(before, p.startBody));
    EXPECT_FALSE(Orange(At(before, p.nextBody))) << Describe(At(before, p.nextBody));
    const Rgb top = At(before, p.nextTop);
    EXPECT_GT(Sum(top), 3 * 200) << "the tapped tile's lit top " << Describe(top);
    const Rgb sideA = At(before, p.startSides[0]);
    const Rgb sideB = At(before, p.startSides[1]);
    EXPECT_GT(std::abs(Sum(sideA) - Sum(sideB)), kSideContrast) << Describe(sideA) << " against " << Describe(sideB);
    EXPECT_GT(Sum(top), std::max(Sum(sideA), Sum(sideB))) << "the top faces the sun most";
    EXPECT_TRUE(Near(At(before, p.corner), kBackground)) << Describe(At(before, p.corner));

    EXPECT_TRUE(Orange(At(after, p.nextBody))) << Describe(At(after, p.nextBody));
    EXPECT_FALSE(Orange(At(after, p.startBody))) << Describe(At(after, p.startBody));
    for (const std::array<int, 2>& side : p.startSides)
        EXPECT_TRUE(Near(At(after, side), At(before, side))) << "the start tile stays where it was";

    for (const std::array<int, 2>& point : {p.nextTop, p.startSides[0], p.startSides[1], p.corner})
    {
        const Rgb shown = At(fading, point);
        const Rgb full = At(before, point);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(shown[c], kHalf * full[c], kHalfTolerance * full[c] + 2) << point[0] << "," << point[1] << " channel " << c;
    }
}
