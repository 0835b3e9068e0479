#include "Tools/LevelTool/LevelFraming.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Tools/LevelTool/LevelView.h"

using namespace LevelGrid;
using LevelSolver::Board;
using LevelView::Vec3;

namespace LevelFraming
{
namespace
{
// What the scene draws (LevelScene.cpp): the cube of a tile, the pad 0.51 out of its face and 0.7
// across, the flag (LevelView::FlagTop), the character's body 0.78 out with its radius.
constexpr double kHalfTile = 0.5;
constexpr double kHalfDrawnCube = 0.48;
constexpr double kPadOut = 0.51;
constexpr double kHalfPad = 0.35;
constexpr double kBodyOut = 0.78;
constexpr double kBodyRadius = 0.275;
// Rounds of framing and solving again before the check has the last word.
constexpr int kFramingRounds = 4;
// The frame is written rounded: the size up to hundredths, the target to thousandths.
constexpr double kSizeStep = 0.01;
constexpr double kTargetStep = 0.001;

Vec3 Add(const Vec3& a, const Vec3& b, double scale = 1)
{
    return {a[0] + b[0] * scale, a[1] + b[1] * scale, a[2] + b[2] * scale};
}

Vec3 ToVec(const Cell& c)
{
    return {double(c.x), double(c.y), double(c.z)};
}

double Dot(const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The corners of the cube of half size `half` on the cell.
std::vector<Vec3> CubeCorners(const Cell& cell, double half)
{
    std::vector<Vec3> corners;
    for (int i = 0; i < 8; ++i)
        corners.push_back({cell.x + ((i & 1) ? half : -half), cell.y + ((i & 2) ? half : -half), cell.z + ((i & 4) ? half : -half)});
    return corners;
}

// The pad's four corners on the goal tile's face.
std::vector<Vec3> PadCorners(const Cell& tile, Direction face)
{
    const Vec3 centre = Add(ToVec(tile), ToVec(VectorOf(face)), kPadOut);
    const int axis = int(AxisOf(face));
    std::vector<Vec3> corners;
    for (int i = 0; i < 4; ++i)
    {
        Vec3 corner = centre;
        corner[size_t((axis + 1) % 3)] += (i & 1) ? kHalfPad : -kHalfPad;
        corner[size_t((axis + 2) % 3)] += (i & 2) ? kHalfPad : -kHalfPad;
        corners.push_back(corner);
    }
    return corners;
}

size_t GoalTile(const LevelSource::Level& level)
{
    return size_t(level.TileAt(level.goalTile));
}

LevelView::Camera CameraOf(const LevelSource::Level& level)
{
    return LevelView::Camera(level.cameraPosition, level.cameraSize, level.cameraTarget);
}

std::string StepName(const std::vector<LevelSolver::Step>& solution, size_t board)
{
    return board == 0 ? "at the start" : "step " + std::to_string(board) + " (" + LevelSolver::StepText(solution[board - 1]) + ")";
}

// A board's first piece outside the screen's free area, with what is wrong: empty when all fit.
std::string Outside(const LevelSource::Level& level, const LevelView::Camera& camera, const Board& board)
{
    auto firstOut = [&](const std::vector<Vec3>& corners, std::string& why) {
        for (const Vec3& corner : corners)
        {
            const auto p = camera.ExactScreenPoint(corner);
            const bool offScreen = p[0] < 0 || p[0] > LevelView::kScreenWidth || p[1] < 0 || p[1] > LevelView::kScreenHeight;
            if (offScreen || p[1] < kTopBand)
            {
                why = std::string(offScreen ? "leaves the screen" : "enters the top band") + " (a corner at pixel " + std::to_string(std::lround(p[0])) + ", " +
                      std::to_string(std::lround(p[1])) + ")";
                return true;
            }
        }
        return false;
    };
    std::string why;
    const size_t goal = GoalTile(level);
    if (firstOut(PadCorners(board.tiles[goal], board.goalFace), why))
        return "the goal pad on " + CellText(board.tiles[goal]) + " " + why;
    for (size_t i = 0; i < board.tiles.size(); ++i)
    {
        if (board.shown[i] && firstOut(CubeCorners(board.tiles[i], kHalfDrawnCube), why))
            return "the tile at " + CellText(board.tiles[i]) + " (" + CellText(level.tiles[i].at) + " at the start) " + why;
    }
    return {};
}
} // namespace

Frame Fit(const LevelSource::Level& level, const std::vector<Board>& boards)
{
    // 1. Every point the boards draw, in the camera's right and up axes (the offset fixes them).
    // 2. The scale that fits the bounds into the free area: below the band, inside the margins, and
    //    no closer than the least size.
    // 3. The target: the bounds' middle, moved up by half the band so that it shows in the free
    //    area's middle.
    const float origin[3] = {0, 0, 0};
    const LevelView::Camera axes(level.cameraPosition, level.cameraSize, origin);
    double low[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    double high[2] = {std::numeric_limits<double>::lowest(), std::numeric_limits<double>::lowest()};
    auto take = [&](const Vec3& point, double radius) {
        const double at[2] = {Dot(point, axes.right), Dot(point, axes.up)};
        for (int i = 0; i < 2; ++i)
        {
            low[i] = std::min(low[i], at[i] - radius);
            high[i] = std::max(high[i], at[i] + radius);
        }
    };
    const size_t goal = GoalTile(level);
    for (const Board& board : boards)
    {
        for (size_t i = 0; i < board.tiles.size(); ++i)
        {
            if (board.shown[i])
                for (const Vec3& corner : CubeCorners(board.tiles[i], kHalfTile))
                    take(corner, 0);
        }
        for (const Vec3& corner : PadCorners(board.tiles[goal], board.goalFace))
            take(corner, 0);
        take(LevelView::FlagTop(board.tiles[goal], board.goalFace), 0);
        take(Add(ToVec(board.character), ToVec(VectorOf(board.characterUp)), kBodyOut), kBodyRadius);
    }
    const double freeWidth = LevelView::kScreenWidth - 2.0 * kMargin;
    const double freeHeight = LevelView::kScreenHeight - kTopBand - 2.0 * kMargin;
    const double unitsPerPixel = std::max((high[0] - low[0]) / freeWidth, (high[1] - low[1]) / freeHeight);
    Frame frame;
    frame.size = std::max(kLeastSize, float(std::ceil(unitsPerPixel * LevelView::kScreenHeight / 2 / kSizeStep) * kSizeStep));
    const double pixelUnits = frame.size * 2.0 / LevelView::kScreenHeight;
    const double across = (low[0] + high[0]) / 2;
    const double upwards = (low[1] + high[1]) / 2 + kTopBand / 2.0 * pixelUnits;
    const Vec3 target = Add(Add({0, 0, 0}, axes.right, across), axes.up, upwards);
    for (size_t i = 0; i < 3; ++i)
        frame.target[i] = float(std::round(target[i] / kTargetStep) * kTargetStep);
    return frame;
}

void Apply(const Frame& frame, LevelSource::Level& level)
{
    for (int i = 0; i < 3; ++i)
        level.cameraTarget[i] = frame.target[i];
    level.cameraSize = frame.size;
}

LevelSolver::Result SolveFramed(LevelSource::Level& level, size_t stateLimit)
{
    const LevelSolver::Result inView = LevelSolver::Solve(level, stateLimit, LevelSolver::TapReach::AnywhereInView);
    if (inView.status != LevelSolver::Status::Solvable)
        return LevelSolver::Solve(level, stateLimit);
    std::vector<Board> boards = LevelSolver::Boards(level, inView.solution);
    LevelSolver::Result onScreen;
    for (int round = 0; round < kFramingRounds; ++round)
    {
        Apply(Fit(level, boards), level);
        onScreen = LevelSolver::Solve(level, stateLimit);
        if (onScreen.status != LevelSolver::Status::Solvable)
            return onScreen;
        const std::vector<Board> shown = LevelSolver::Boards(level, onScreen.solution);
        const LevelView::Camera camera = CameraOf(level);
        if (std::all_of(shown.begin(), shown.end(), [&](const Board& b) { return Outside(level, camera, b).empty(); }))
            break;
        boards.insert(boards.end(), shown.begin(), shown.end());
    }
    return onScreen;
}

bool CheckFrame(const LevelSource::Level& level, const std::vector<LevelSolver::Step>& solution, std::string& error)
{
    const std::vector<Board> boards = LevelSolver::Boards(level, solution);
    const LevelView::Camera camera = CameraOf(level);
    for (size_t b = 0; b < boards.size(); ++b)
    {
        const std::string outside = Outside(level, camera, boards[b]);
        if (!outside.empty())
        {
            error = level.file + ": framing: " + StepName(solution, b) + ": " + outside;
            return false;
        }
    }
    return true;
}

bool CheckArrival(const LevelSource::Level& level, const std::vector<LevelSolver::Step>& solution, std::string& error)
{
    const std::vector<Board> boards = LevelSolver::Boards(level, solution);
    if (boards.empty())
        return true;
    const Board& last = boards.back();
    if (last.goalFace == last.characterUp)
        return true;
    // The pad's face at the start that the solution's turns bring under the arrival.
    std::string needed = "none";
    for (int f = 0; f < kDirectionCount; ++f)
    {
        LevelSource::Level moved = level;
        moved.goalFace = Direction(f);
        const std::vector<Board> turned = LevelSolver::Boards(moved, solution);
        if (!turned.empty() && turned.back().goalFace == turned.back().characterUp)
            needed = kDirectionNames[size_t(f)];
    }
    error = level.file + ": goal.face: the solution arrives on the goal tile's " + kDirectionNames[size_t(last.characterUp)] + " face, the pad lies on " +
            kDirectionNames[size_t(last.goalFace)] + " there (" + kDirectionNames[size_t(level.goalFace)] + " at the start; " + needed + " would be under the arrival)";
    return false;
}
} // namespace LevelFraming
