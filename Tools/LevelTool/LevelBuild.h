#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "Tools/LevelTool/LevelDifficulty.h"
#include "Tools/LevelTool/LevelFrontScenes.h"
#include "Tools/LevelTool/LevelSolver.h"
#include "Tools/LevelTool/LevelSource.h"

// What `tavix-levels` does with a folder of level sources: read and solve them all (check), then write
// the scene sources of the whole game for the content builder (build).
namespace LevelBuild
{
// Where the build puts each level's picture ("level-NN.png"), inside the output folder.
constexpr const char* kPictureFolder = "Pictures";
// The controls' images: read from the content's "Images" folder beside `contentData`, copied into
// this folder of the output.
constexpr const char* kImageFolder = LevelFrontScenes::kImageFolder;
constexpr const char* kImages[] = {LevelFrontScenes::kStarImage, LevelFrontScenes::kPipImage, LevelFrontScenes::kMenuImage,
                                   LevelFrontScenes::kSoundOnImage, LevelFrontScenes::kSoundOffImage};

struct Solved
{
    LevelSource::Level level;
    LevelSolver::Result result;
};

// The folder's "level-*.json" files in name order; false with the message when it cannot be listed.
bool SourceFiles(const std::string& folder, std::vector<std::filesystem::path>& paths, std::vector<std::string>& errors);

// Reads every "level-*.json" of the folder in name order and solves each, sorted by index. False
// with the messages of every level that fails: a source error, a goal face turned away from the
// camera, a level that is not solvable, a stated par unlike the fewest moves, a solution whose
// boards leave the framed screen or arrive beside the goal's pad (LevelFraming), a second source
// of one index, two levels with one canonical start state. Each level comes back framed. A gap is no failure: the levels past it are solved
// and checked while they wait for it.
bool SolveFolder(const std::string& folder, size_t stateLimit, std::vector<Solved>& levels, std::vector<std::string>& errors);

// The par as the game counts moves: the taps since the scene's last load. On a checkpoint level
// that is the last life's taps, after the move limit's reload (the same count the move display
// shows and the loading screen stores as the best); on any other level every tap.
int CountedPar(const LevelSolver::Result& result);

// Each solved level's figures and canonical start state, in the order given.
std::vector<LevelDifficulty::Rated> Rate(const std::vector<Solved>& levels);

// The checks on one read level, beside the reader's: false with its message.
bool CheckSolved(const Solved& solved, std::string& error);

// Why a level that failed its checks fails, when a tap off the screen is the cause: the same search
// with taps on every face the camera looks at, wherever it shows, solves it (at its par), and its
// solution taps a face a turn has carried off the screen. False when that is not the cause.
bool OffScreenTap(const Solved& solved, size_t stateLimit, std::string& error);

// Writes into `out` the scene sources of the start scene (0), the menu scene (1) and every level
// (2 + index), their shared assets, a picture per level, and the managers with the build settings listing the scenes in
// build-index order, taken from the content's own managers in `contentData`. Never writes into
// the content folder.
// How many levels from 0 on come without a gap: those the menu pages through.
size_t ScenesBeforeGap(const std::vector<Solved>& levels);

// Every written level at build index 2 + its index, a stand-in for each missing one (see
// ScenesBeforeGap for the menu's share).
bool WriteScenes(const std::vector<Solved>& levels, const std::string& contentData, const std::string& out, std::string& error);
} // namespace LevelBuild
