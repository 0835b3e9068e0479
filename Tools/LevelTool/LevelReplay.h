#pragma once

#include <string>
#include <vector>

#include "Tools/LevelTool/LevelSolver.h"
#include "Tools/LevelTool/LevelSource.h"

// A level's solution as the player's `--input` replay: every tap a touch on the centre of the face it
// aims at, every turn a drag the drag rotator reads as that slice and way, each step waiting out the
// tweens of the one before. Frames are the player's: 30 a second on its virtual clock, and the window
// points of the headless 640 x 1136 surface with y from the top.
namespace LevelReplay
{
constexpr double kFrameSeconds = 1.0 / 30.0;

struct Event
{
    enum class Type
    {
        TouchBegan,
        TouchMoved,
        TouchEnded,
        Quit,
    };
    int frame = 0;
    Type type = Type::Quit;
    double x = 0;
    double y = 0;
};

struct Replay
{
    std::vector<Event> events;
    std::vector<int> stepFrames; // the frame each step of the solution begins on
    int finishFrame = 0;         // by then the goal has asked the loading screen to finish the level
    int quitFrame = 0;           // the exit scene's load released and shown
};

// The frames a loading screen's overlay takes to fade in from black (taps wait for it), and to fade
// out before it releases a load.
int FadeInFrames();
int FadeOutFrames();

// The replay of the solution of a level whose scene starts on `levelStartFrame`; false with the
// reason when a turn finds no face of its slice to drag on, on the screen.
bool Write(const LevelSource::Level& level, const std::vector<LevelSolver::Step>& solution, int levelStartFrame, Replay& replay,
           std::string& error);

// {"events": [...]} as the player's replay reader takes it.
std::string Json(const Replay& replay);
} // namespace LevelReplay
