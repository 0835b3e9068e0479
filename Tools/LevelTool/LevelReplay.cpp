#include "Tools/LevelTool/LevelReplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Scripts/Game/GoalSteps.h"
#include "Scripts/Game/KeyRotator.h"
#include "Scripts/Game/LevelMechanisms.h"
#include "Scripts/Game/LoadingScreen.h"
#include "Scripts/Game/ReloadTriggers.h"
#include "Scripts/Game/TapRaycastController.h"
#include "Tools/LevelTool/LevelRulesSlideSwap.h"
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
constexpr double kMaxDragPixels = 300.0;
constexpr double kDragStepPixels = 12.0;
// Aim for the quarter turn itself: the snap rounds anything between 45 and 135 degrees to it.
constexpr double kTargetDegrees = 90.0;
constexpr double kSnapSeconds = 0.2;
// After a tween ends: a frame for its completion message and one for a finish step run at the end
// of a frame, and one to spare.
constexpr int kSettleFrames = 3;
// The start loader and the loading screen switch scenes on the frame after they ask.
constexpr int kSceneSwitchFrames = 2;
// The named tiles' mechanisms (the key's flight, the dock, the marker's step) finish within the dock's time.
constexpr double kNamedTileSeconds = Game::DockOrReloadTrigger::kDockSeconds;
// The key tile's start, in multiples of its home cell.
constexpr int kKeyAway = static_cast<int>(Game::KeyRotator::kOutwardFactor);
// The raise switch sinks after its delay, holds, then raises its tiles for as long again as it sank.
constexpr double kRaiseSwitchSeconds =
    Game::SinkOnContact::kSinkDelay + Game::SinkOnContact::kSinkSeconds + Game::SinkOnContact::kHoldSeconds + Game::SinkOnContact::kSinkSeconds;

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

// How one kind of drag turns its slice: which face it presses, the screen angle (degrees, y up) of
// the drag for either way, and the signed degrees one pixel of travel along the drag turns.
struct DragKind
{
    Axis axis;
    bool topFace;   // a top or bottom face, else a side face whose normal lies on `sideNormal`
    Axis sideNormal;
    double plusAngle;
    double minusAngle;
    double (*perPixel)(double ux, double uy); // in pointer units, before speed and frame time
};

// The four turn steps of the drag rotator, by the face and the axis; the angles lie inside their
// sectors with room on both sides.
constexpr DragKind kDragKinds[] = {
    {Axis::X, true, Axis::Y, 135.0, 315.0, [](double ux, double uy) { return -(ux - uy); }},   // top x turn
    {Axis::Z, true, Axis::Y, 225.0, 45.0, [](double ux, double uy) { return -(ux + uy); }},    // top z turn
    {Axis::Y, false, Axis::X, 180.0, 22.5, [](double ux, double) { return -ux; }},             // side horizontal
    {Axis::Y, false, Axis::Z, 180.0, 22.5, [](double ux, double) { return -ux; }},             // side horizontal
    {Axis::X, false, Axis::Z, 90.0, 270.0, [](double, double uy) { return uy; }},              // side vertical, x slice
    {Axis::Z, false, Axis::X, 270.0, 90.0, [](double, double uy) { return -uy; }},             // side vertical, z slice
};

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
    Writer(const LevelSource::Level& level, Replay& replay) : m_Level(level), m_Camera(level.cameraPosition, level.cameraSize), m_Replay(replay)
    {
        // The key waits far out until the character reaches its switch.
        for (const LevelSource::Tile& tile : level.tiles)
            m_Cells.push_back(IsKey(tile.at) ? Cell{tile.at.x * kKeyAway, tile.at.y * kKeyAway, tile.at.z * kKeyAway} : tile.at);
    }

    void Touch(int frame, Event::Type type, double x, double y) { m_Replay.events.push_back({frame, type, x, y}); }

    // A tap on the face's centre; the next step waits out the move and the mechanism it lands on.
    int Tap(const LevelSolver::Step& step, int frame)
    {
        const auto point = m_Camera.ExactScreenPoint(Centre(step.tile, step.face));
        Touch(frame, Event::Type::TouchBegan, point[0], point[1]);
        Touch(frame + 1, Event::Type::TouchEnded, point[0], point[1]);
        if (m_Level.keyRotator && step.tile == m_Level.keyRotator->keySwitch)
        {
            for (size_t j = 0; j < m_Cells.size(); ++j)
                if (IsKey(m_Level.tiles[j].at))
                    m_Cells[j] = m_Level.tiles[j].at;
        }
        const double tween = std::max<double>(Game::TapRaycastController::kMoveSeconds, Game::TapRaycastController::kTurnSeconds);
        return frame + 1 + FramesFor(tween + MechanismSeconds(step.tile)) + kSettleFrames;
    }

    // A drag on a face of a pickable tile of the slice; false when none shows on the screen.
    bool Turn(const LevelSolver::Step& step, int frame, int& next, std::string& error)
    {
        for (const DragKind& kind : kDragKinds)
        {
            if (kind.axis != step.axis)
                continue;
            for (size_t j = 0; j < m_Cells.size(); ++j)
            {
                if (!m_Level.IsPickable(m_Level.tiles[j]) || LevelRulesSlideSwap::IsGone(m_Cells[j]) || Coordinate(m_Cells[j], step.axis) != step.at)
                    continue;
                for (int d = 0; d < kDirectionCount; ++d)
                {
                    const Direction normal = static_cast<Direction>(d);
                    if (AxisOf(normal) != (kind.topFace ? Axis::Y : kind.sideNormal) || !LevelView::FaceVisible(m_Camera, m_Cells, j, normal))
                        continue;
                    if (Drag(kind, step.sign, Centre(m_Cells[j], normal), frame, next))
                    {
                        Apply(step);
                        return true;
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
    bool Drag(const DragKind& kind, int sign, const LevelView::Vec3& face, int frame, int& next)
    {
        const double angle = (sign > 0 ? kind.plusAngle : kind.minusAngle) * M_PI / 180.0;
        const double ux = std::cos(angle), uy = std::sin(angle);
        const double degreesPerPixel =
            kind.perPixel(ux, uy) * kPointerUnitsPerHeight / LevelView::kScreenHeight * kTurnSpeed * kFrameSeconds;
        if ((degreesPerPixel > 0) != (sign > 0))
            return false;
        const double travel = kTargetDegrees / std::fabs(degreesPerPixel);
        if (travel > kMaxDragPixels)
            return false;
        const auto centre = m_Camera.ExactScreenPoint(face);
        // Screen y runs downwards in the replay.
        auto at = [&](double along) { return std::array<double, 2>{centre[0] + ux * along, centre[1] - uy * along}; };
        const int moves = static_cast<int>(std::ceil((travel - kApproachPixels) / kDragStepPixels));
        const double stride = (travel - kApproachPixels) / moves;
        for (const double along : {-kApproachPixels, travel - kApproachPixels})
        {
            const auto p = at(along);
            if (!OnScreen(p[0], p[1]))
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

    // What the tile stepped onto sets going beyond the step's own tweens.
    double MechanismSeconds(const Cell& target) const
    {
        double seconds = 0;
        for (size_t j = 0; j < m_Cells.size(); ++j)
        {
            if (m_Cells[j] != target)
                continue;
            switch (m_Level.tiles[j].kind)
            {
            case LevelSource::TileKind::PressureSwitch: seconds = Game::PressureSwitch::kMoveSeconds; break;
            case LevelSource::TileKind::SlideSwap: seconds = Game::SlideSwapTrigger::kSlideSeconds; break;
            case LevelSource::TileKind::RaiseSwitch: seconds = kRaiseSwitchSeconds; break;
            case LevelSource::TileKind::Reload:
                seconds = Game::DockOrReloadTrigger::kReloadDelay + (kSceneSwitchFrames + FadeInFrames()) * kFrameSeconds;
                break;
            default: break;
            }
        }
        const bool named = (m_Level.keyRotator && target == m_Level.keyRotator->keySwitch) || (m_Level.dock && target == m_Level.dock->dock) ||
                           (m_Level.checkpoint && target == m_Level.checkpoint->tile) || m_Level.pivotMarker;
        return named ? std::max(seconds, kNamedTileSeconds) : seconds;
    }

    const LevelSource::Level& m_Level;
    LevelView::Camera m_Camera;
    Replay& m_Replay;
    std::vector<Cell> m_Cells; // the tiles' cells as the turns so far left them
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
    // The goal's marker rises, the finish waits, then the loading screen fades out before it
    // releases the exit's load.
    replay.finishFrame = frame + FramesFor(Game::GoalSteps::kMarkerRiseSeconds + Game::GoalSteps::kFinishDelay) + kSettleFrames;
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
