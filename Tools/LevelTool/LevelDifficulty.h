#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Tools/LevelTool/LevelSolver.h"
#include "Tools/LevelTool/LevelSource.h"

// How hard each level is and whether two levels are one puzzle: the solver's figures per level, a
// canonical form of the start state that every symmetry of the board maps to the same text, and the
// chapters' report of their difficulty.
namespace LevelDifficulty
{
constexpr int kLevelsPerChapter = 8;
// The signed permutations of the three axes: the cube's turns and their mirror images.
constexpr int kBoardSymmetries = 48;

struct Figures
{
    int moves = 0;
    int turns = 0;
    size_t states = 0;
    std::vector<std::string> mechanics;
};

Figures Of(const LevelSolver::Result& result);
// Fewer moves first, then fewer turns, then a smaller searched space.
bool Easier(const Figures& a, const Figures& b);

// One symmetry of the board: new coordinate i is sign[i] times old coordinate axis[i].
struct Symmetry
{
    int axis[3] = {0, 1, 2};
    int sign[3] = {1, 1, 1};

    LevelGrid::Cell Apply(const LevelGrid::Cell& c) const;
    LevelGrid::Direction Apply(LevelGrid::Direction d) const;
    LevelSource::Slice Apply(const LevelSource::Slice& s) const;
};
const std::vector<Symmetry>& Symmetries();

// The start state as text under one symmetry: tiles with their kinds, what they carry, the
// character's cell and up axis, the goal, the slices that turn and the mechanics' puzzle settings,
// each list sorted. What only dresses the level (title, camera, palette, facing, scenery) is left out.
std::string StartForm(const LevelSource::Level& level, const Symmetry& symmetry);
// The least of the forms under every symmetry: a level and its mirror image share it.
std::string CanonicalStart(const LevelSource::Level& level);
// A short digest of the canonical form for the report.
uint64_t Digest(const std::string& form);

struct Rated
{
    const LevelSource::Level* level = nullptr;
    Figures figures;
    std::string canonical;
};

// One message per pair of levels that share a canonical start state, naming both files.
std::vector<std::string> Duplicates(const std::vector<Rated>& levels);

// The chapters of eight levels in order: each chapter's figures level by level, its range of
// moves, and every level easier than its chapter's first, named.
std::string ChapterReport(const std::vector<Rated>& levels);
} // namespace LevelDifficulty
