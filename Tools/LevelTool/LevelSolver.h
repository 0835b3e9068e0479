#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "Tools/LevelTool/LevelSource.h"

// Solves a level as the player plays it: the fewest moves (taps the tap controller accepts), then the
// fewest turns (quarter turns of a slice, which are free), breadth first over canonical states.
//
// A state holds the cell and up axis of every tile (plain tiles of one kind are interchangeable and
// sorted), the faces of what the tiles carry (obstacles, the goal), the character's cell and up axis
// and whether the raise switch has been pressed. The move count is the search's layer, not part of the
// state: a state is kept at the fewest moves that reach it.
namespace LevelSolver
{
constexpr size_t kDefaultStateLimit = 4'000'000;

enum class Status
{
    Solvable,
    Unsolvable, // every reachable state searched
    Undecided,  // the state limit was reached first
    Refused,    // a rule the player makes ambiguous was met (see reason)
};

struct Step
{
    enum class Kind
    {
        Tap,
        Turn,
    };
    Kind kind = Kind::Tap;
    // Tap: the tile tapped (its cell when tapped) and the face, the character's up axis.
    LevelGrid::Cell tile;
    LevelGrid::Direction face = LevelGrid::Direction::PlusY;
    // Turn: the slice and the way (+1 or -1, as LevelGrid::Turned counts it).
    LevelGrid::Axis axis = LevelGrid::Axis::X;
    int at = 0;
    int sign = 1;
    // The tap's pixel on the player's screen (y from the top), in the state it is made in.
    int screenX = 0;
    int screenY = 0;
    // What the tap set off (LevelRules::Event flags): a replay waits for the mechanisms it starts.
    unsigned events = 0;
};

struct Result
{
    Status status = Status::Unsolvable;
    int moves = 0;
    int turns = 0;
    std::vector<Step> solution;
    size_t states = 0;       // distinct states visited
    size_t tableBytes = 0;   // the visited set's memory
    size_t keyBytes = 0;     // one canonical state's size
    size_t edges = 0;        // moves and turns tried
    std::vector<std::string> mechanicsUsed;
    std::string reason;      // why it was refused
};

// Which faces a tap may reach: the player's (turned to the camera, uncovered and on the screen), or
// any face turned to the camera and uncovered, wherever it shows (to tell why a level fails).
enum class TapReach
{
    OnScreen,
    AnywhereInView,
};

// The visited set the search keeps: the hashed table, or a plain sorted vector to measure it by.
enum class VisitedSet
{
    Hashed,
    SortedVector,
};

Result Solve(const LevelSource::Level& level, size_t stateLimit = kDefaultStateLimit, TapReach reach = TapReach::OnScreen,
             VisitedSet visited = VisitedSet::Hashed);

// A board as the player sees it, at the start or after a step of a solution.
struct Board
{
    std::vector<LevelGrid::Cell> tiles; // in the source's order
    std::vector<bool> shown;            // false for a tile gone, waiting for the slide swap or the key away
    LevelGrid::Direction goalFace = LevelGrid::Direction::PlusY; // the pad's face, turned with its tile
    LevelGrid::Cell character;
    LevelGrid::Direction characterUp = LevelGrid::Direction::PlusY;
};

// The start's board and the board after every step of the solution, which the level's rules must
// accept step by step (an empty list otherwise).
std::vector<Board> Boards(const LevelSource::Level& level, const std::vector<Step>& solution);

const char* StatusName(Status status);
// One line per step: "tap (0, 0, 1) +y" or "turn x=1 +".
std::string StepText(const Step& step);
} // namespace LevelSolver
