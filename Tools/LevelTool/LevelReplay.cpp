#include "Tools/LevelTool/LevelReplay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "Scripts/Game/Turning/DragTurnRules.h"
#include "Scripts/Game/Goals/FinaleGoal.h"
#include "Scripts/Game/Goals/GoalSteps.h"
#include "Scripts/Game/Mechanics/KeyRotator.h"
#include "Scripts/Game/Mechanics/LevelMechanisms.h"
#include "Scripts/Game/Menus/LoadingScreen.h"
#include "Scripts/Game/Mechanics/ReloadTriggers.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Scripts/Game/TapToMove/TapToMoveCounter.h"
#include "Scripts/Game/TapToMove/TileRaiseTrigger.h"
#include "Tools/LevelTool/LevelRules.h"
#include "Tools/LevelTool/LevelRulesSlideSwap.h"
#include "Tools/LevelTool/LevelScripts.h"
#include "Tools/LevelTool/LevelView.h"

using namespace LevelGrid;

namespace LevelReplay
{
namespace
{
// The loading screen's fade speed as the scenes leave it (the component's default).
constexpr float kFadeSpeed = 3.5f;
// The drag rotator's turn speed and the share of the screen height one pointer unit is.
constexpr double kTurnSpeed = 150.0;
constexpr double kPointerUnitsPerHeight = 100.0;
// A drag is classified between 15 and 300 pixels from its press; the press lies this far before the
// face, so the first move lands on the face centre and is classified there.
constexpr double kApproachPixels = 20.0;
constexpr double kMaxDragPixels = Game::DragTurn::kMaxDragPixels;
constexpr double kDragStepPixels = 12.0;
// Aim for the quarter turn itself, or where the screen has no room for it, for less: the snap rounds
// anything past 45 degrees to the quarter turn.
constexpr double kTargetDegrees[] = {90.0, 67.5, 52.5};
constexpr double kSnapSeconds = Game::DragTurn::kSnapSeconds;
// Drag angles keep this far inside their sector's bounds.
constexpr double kSectorMargin = 5.0;
constexpr double kHandleHalfSize = LevelScripts::kHandleSize / 2;
// After a tween ends: a frame for its completion message and one for a finish step run at the end
// of a frame, and one to spare.
constexpr int kSettleFrames = 3;
// The start loader and the loading screen switch scenes on the frame after they ask.
constexpr int kSceneSwitchFrames = 2;
// The key tile's start, in multiples of its home cell.
constexpr int kKeyAway = static_cast<int>(Game::KeyRotator::kOutwardFactor);
// The raise switch raises its tiles once the move has ended and gives the taps back a frame after its
// raise tweens (the settle frames cover that frame).
constexpr double kRaiseSwitchSeconds = Game::TileRaiseTrigger::kRaiseSeconds;

// Whole frames covering a time; the scripts' float durations sit a hair above their tenths.
int FramesFor(double seconds)
{
    constexpr double kFloatSlack = 1e-4;
    return static_cast<int>(std::ceil(seconds / kFrameSeconds - kFloatSlack));
}

// The frames the overlay's lerp takes from one alpha to pass a threshold, stepping as the loading
// screen does in floats.
int FadeFrames(float from, float to, bool up, float threshold)
{
    float alpha = from;
    int frames = 0;
    const float share = kFadeSpeed * static_cast<float>(kFrameSeconds);
    while (up ? alpha < threshold : alpha > threshold)
    {
        alpha += (to - alpha) * share;
        ++frames;
    }
    return frames;
}

// A sector of drag angles (low, high], degrees with y up.
struct Sector
{
    double low;
    double high;
};

// How one kind of drag turns its slice: which face it presses, the sectors of screen angles the
// rotator reads as this kind, and the signed degrees one pixel of travel along the drag turns.
struct DragKind
{
    Axis axis;
    bool topFace;   // a top or bottom face, else a side face whose normal lies on `sideNormal`
    Axis sideNormal;
    std::array<Sector, 3> sectors; // an empty sector pads the list
    double (*perPixel)(double ux, double uy); // in pointer units, before speed and frame time
};

// The four turn steps of the drag rotator, by the face and the axis, with their classifier's sectors.
constexpr Sector kNoSector{0.0, 0.0};
constexpr std::array<Sector, 3> kTopXSectors{{{105.0, 165.0}, {285.0, 345.0}, kNoSector}};
constexpr std::array<Sector, 3> kTopZSectors{{{15.0, 75.0}, {195.0, 255.0}, kNoSector}};
constexpr std::array<Sector, 3> kSideVerticalSectors{{{75.0, 105.0}, {255.0, 285.0}, kNoSector}};
constexpr std::array<Sector, 3> kSideHorizontalSectors{{{135.0, 215.0}, {0.0, 45.0}, {305.0, 360.0}}};
constexpr DragKind kDragKinds[] = {
    {Axis::X, true, Axis::Y, kTopXSectors, [](double ux, double uy) { return -(ux - uy); }},
    {Axis::Z, true, Axis::Y, kTopZSectors, [](double ux, double uy) { return -(ux + uy); }},
    {Axis::Y, false, Axis::X, kSideHorizontalSectors, [](double ux, double) { return -ux; }},
    {Axis::Y, false, Axis::Z, kSideHorizontalSectors, [](double ux, double) { return -ux; }},
    {Axis::X, false, Axis::Z, kSideVerticalSectors, [](double, double uy) { return uy; }},
    {Axis::Z, false, Axis::X, kSideVerticalSectors, [](double, double uy) { return -uy; }},
};

// The angles tried in a sector: its middle first, then near either bound.
std::array<double, 3> AnglesIn(const Sector& sector)
{
    const double middle = (sector.low + sector.high) / 2;
    const double reach = (sector.high - sector.low) / 2 - kSectorMargin;
    return {middle, middle - reach, middle + reach};
}

bool OnScreen(double x, double y)
{
    return x >= 0 && x < LevelView::kScreenWidth && y >= 0 && y < LevelView::kScreenHeight;
}

LevelView::Vec3 Centre(const Cell& tile, Direction normal)
{
    return LevelView::FaceCentre(tile, normal);
}

class Writer
{
public:
    Writer(const LevelSource::Level& level, Replay& replay) : m_Level(level), m_Camera(level.cameraPosition, level.cameraSize, level.cameraTarget), m_Replay(replay)
    {
        // The key waits far out until the character reaches its switch.
        for (const LevelSource::Tile& tile : level.tiles)
            m_Cells.push_back(IsKey(tile.at) ? Cell{tile.at.x * kKeyAway, tile.at.y * kKeyAway, tile.at.z * kKeyAway} : tile.at);
        m_StartCells = m_Cells;
    }

    void Touch(int frame, Event::Type type, double x, double y) { m_Replay.events.push_back({frame, type, x, y}); }

    // A tap on the face's centre; the next step waits out the move and the mechanism it lands on.
    int Tap(const LevelSolver::Step& step, int frame)
    {
        const auto point = m_Camera.ExactScreenPoint(Centre(step.tile, step.face));
        Touch(frame, Event::Type::TouchBegan, point[0], point[1]);
        Touch(frame + 1, Event::Type::TouchEnded, point[0], point[1]);
        const double tween = std::max<double>(Game::TapRaycastController::kMoveSeconds, Game::TapRaycastController::kTurnSeconds);
        if (step.events & LevelRules::kReloaded)
        {
            // The move counter's last stage fails the level and reloads it: the board starts over.
            m_Cells = m_StartCells;
            const double reload = Game::TapToMove::MoveCounter::kStageSeconds + Game::TapToMove::MoveCounter::kReloadSeconds;
            return frame + 1 + FramesFor(std::max(tween, reload)) + kSceneSwitchFrames + FadeInFrames() + kSettleFrames;
        }
        if (step.events & LevelRules::kKeyFlown)
        {
            for (size_t j = 0; j < m_Cells.size(); ++j)
                if (IsKey(m_Level.tiles[j].at))
                    m_Cells[j] = m_Level.tiles[j].at;
        }
        return frame + 1 + FramesFor(tween + MechanismSeconds(step)) + kSettleFrames;
    }

    // A drag on a face of a handle of the slice: the drag's ray meets handles only, so a handle's face
    // counts where no other handle covers it, whatever tiles lie in front. The full quarter turn is
    // tried on every face and angle before a shorter drag; false when none fits on the screen.
    bool Turn(const LevelSolver::Step& step, int frame, int& next, std::string& error)
    {
        std::vector<Cell> handles;
        std::vector<size_t> handleTiles;
        for (size_t j = 0; j < m_Cells.size(); ++j)
        {
            if (m_Level.IsPickable(m_Level.tiles[j]) && !LevelRulesSlideSwap::IsGone(m_Cells[j]))
            {
                handles.push_back(m_Cells[j]);
                handleTiles.push_back(j);
            }
        }
        for (const double degrees : kTargetDegrees)
        {
            for (const DragKind& kind : kDragKinds)
            {
                if (kind.axis != step.axis)
                    continue;
                for (size_t h = 0; h < handles.size(); ++h)
                {
                    if (Coordinate(handles[h], step.axis) != step.at)
                        continue;
                    for (int d = 0; d < kDirectionCount; ++d)
                    {
                        const Direction normal = static_cast<Direction>(d);
                        if (AxisOf(normal) != (kind.topFace ? Axis::Y : kind.sideNormal) ||
                            !LevelView::FaceVisible(m_Camera, handles, h, normal, kHandleHalfSize))
                            continue;
                        const auto face = LevelView::FaceCentre(handles[h], normal, kHandleHalfSize);
                        for (const Sector& sector : kind.sectors)
                        {
                            if (sector.high <= sector.low)
                                continue;
                            for (const double angle : AnglesIn(sector))
                            {
                                if (Drag(kind, angle, degrees, step.sign, face, frame, next))
                                {
                                    Apply(step);
                                    return true;
                                }
                            }
                        }
                    }
                }
            }
        }
        error = "no face of a tile the drag picks in the slice " + std::string(kAxisNames[int(step.axis)]) + "=" + std::to_string(step.at) +
                " shows on the screen with room for its drag";
        return false;
    }

private:
    bool IsKey(const Cell& home) const { return m_Level.keyRotator && home == m_Level.keyRotator->key; }

    // The press before the face, the move onto its centre where the drag is classified, and moves on
    // in the same direction until the slice has turned a quarter turn; the snap follows the release.
    bool Drag(const DragKind& kind, double degrees, double targetDegrees, int sign, const LevelView::Vec3& face, int frame, int& next)
    {
        const double angle = degrees * M_PI / 180.0;
        const double ux = std::cos(angle), uy = std::sin(angle);
        const double degreesPerPixel =
            kind.perPixel(ux, uy) * kPointerUnitsPerHeight / LevelView::kScreenHeight * kTurnSpeed * kFrameSeconds;
        if ((degreesPerPixel > 0) != (sign > 0))
            return false;
        const double travel = targetDegrees / std::fabs(degreesPerPixel);
        if (travel > kMaxDragPixels)
            return false;
        const auto centre = m_Camera.ExactScreenPoint(face);
        // Screen y runs downwards in the replay.
        auto at = [&](double along) { return std::array<double, 2>{centre[0] + ux * along, centre[1] - uy * along}; };
        const int moves = static_cast<int>(std::ceil((travel - kApproachPixels) / kDragStepPixels));
        const double stride = (travel - kApproachPixels) / moves;
        // Every point on the screen, and none over the level's menu button, which would take the touch.
        for (int k = -1; k <= moves; ++k)
        {
            const auto p = at(k < 0 ? -kApproachPixels : stride * k);
            if (!OnScreen(p[0], p[1]) || LevelView::UnderMenuButton({static_cast<int>(std::lround(p[0])), static_cast<int>(std::lround(p[1]))}))
                return false;
        }
        const auto press = at(-kApproachPixels);
        Touch(frame, Event::Type::TouchBegan, press[0], press[1]);
        Touch(frame + 1, Event::Type::TouchMoved, centre[0], centre[1]);
        for (int k = 1; k <= moves; ++k)
        {
            const auto p = at(stride * k);
            Touch(frame + 1 + k, Event::Type::TouchMoved, p[0], p[1]);
        }
        const auto end = at(stride * moves);
        const int release = frame + 2 + moves;
        Touch(release, Event::Type::TouchEnded, end[0], end[1]);
        next = release + FramesFor(kSnapSeconds) + kSettleFrames;
        return true;
    }

    void Apply(const LevelSolver::Step& step)
    {
        for (Cell& cell : m_Cells)
        {
            if (Coordinate(cell, step.axis) == step.at)
                cell = Turned(cell, step.axis, step.sign);
        }
    }

    // What the tile stepped onto sets going beyond the step's own tweens: the key's flight and the
    // dock's glide start on the character's contact, by the move's end at the latest, and keep the
    // taps off until they end.
    double MechanismSeconds(const LevelSolver::Step& step) const
    {
        const Cell& target = step.tile;
        double seconds = 0;
        if (step.events & LevelRules::kKeyFlown)
            seconds = Game::KeyRotator::kFlightSeconds;
        if (step.events & LevelRules::kDocked)
            seconds = std::max<double>(seconds, Game::DockOrReloadTrigger::kDockSeconds);
        for (size_t j = 0; j < m_Cells.size(); ++j)
        {
            if (m_Cells[j] != target)
                continue;
            switch (m_Level.tiles[j].kind)
            {
            case LevelSource::TileKind::PressureSwitch: seconds = std::max<double>(seconds, Game::PressureSwitch::kMoveSeconds); break;
            case LevelSource::TileKind::SlideSwap: seconds = std::max<double>(seconds, Game::SlideSwapTrigger::kSlideSeconds); break;
            case LevelSource::TileKind::RaiseSwitch: seconds = std::max(seconds, kRaiseSwitchSeconds); break;
            case LevelSource::TileKind::Reload:
                seconds = std::max(seconds, Game::DockOrReloadTrigger::kReloadDelay + (kSceneSwitchFrames + FadeInFrames()) * kFrameSeconds);
                break;
            default: break;
            }
        }
        return seconds;
    }

    const LevelSource::Level& m_Level;
    LevelView::Camera m_Camera;
    Replay& m_Replay;
    std::vector<Cell> m_Cells; // the tiles' cells as the turns so far left them
    std::vector<Cell> m_StartCells;
};

const char* TypeName(Event::Type type)
{
    switch (type)
    {
    case Event::Type::TouchBegan: return "touchBegan";
    case Event::Type::TouchMoved: return "touchMoved";
    case Event::Type::TouchEnded: return "touchEnded";
    case Event::Type::Quit: return "quit";
    }
    return "quit";
}

std::string Number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}
} // namespace

int FadeInFrames()
{
    return FadeFrames(1.0f, 0.0f, false, Game::LoadingScreen::kFadedInAlpha);
}

int FadeOutFrames()
{
    return FadeFrames(0.0f, 1.0f, true, Game::LoadingScreen::kReleaseAlpha);
}

bool Write(const LevelSource::Level& level, const std::vector<LevelSolver::Step>& solution, int levelStartFrame, Replay& replay, std::string& error)
{
    replay = {};
    Writer writer(level, replay);
    int frame = levelStartFrame + FadeInFrames() + kSettleFrames;
    for (const LevelSolver::Step& step : solution)
    {
        replay.stepFrames.push_back(frame);
        if (step.kind == LevelSolver::Step::Kind::Tap)
            frame = writer.Tap(step, frame);
        else if (!writer.Turn(step, frame, frame, error))
            return false;
    }
    // The goal's marker rises and the finish waits, or the last level's finale plays its stages; then
    // the loading screen fades out before it releases the exit's load.
    const bool finale = level.index == LevelSource::kLevelCount - 1;
    const double finishSeconds = finale ? Game::FinaleGoal::kFirstWait + Game::FinaleGoal::kWindWait + Game::FinaleGoal::kPopWait +
                                              Game::FinaleGoal::kLastWait
                                        : Game::GoalSteps::kMarkerRiseSeconds + Game::GoalSteps::kFinishDelay;
    replay.finishFrame = frame + FramesFor(finishSeconds) + kSettleFrames;
    replay.quitFrame = replay.finishFrame + FadeOutFrames() + kSceneSwitchFrames + kSettleFrames;
    replay.events.push_back({replay.quitFrame, Event::Type::Quit, 0, 0});
    return true;
}

std::string Json(const Replay& replay)
{
    std::string text = "{\"events\": [";
    for (size_t i = 0; i < replay.events.size(); ++i)
    {
        const Event& e = replay.events[i];
        text += i == 0 ? "\n  " : ",\n  ";
        text += "{\"frame\": " + std::to_string(e.frame) + ", \"type\": \"" + TypeName(e.type) + "\"";
        if (e.type != Event::Type::Quit)
            text += ", \"finger\": 0, \"x\": " + Number(e.x) + ", \"y\": " + Number(e.y);
        text += "}";
    }
    return text + "\n]}\n";
}
} // namespace LevelReplay
