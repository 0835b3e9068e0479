/*
 * Turns a level's start state into text that does not depend on how the board is turned or
 * mirrored, and ranks and reports levels by the solver's figures. StartForm writes the state under
 * one Symmetry, and CanonicalStart keeps the least of those texts over the whole list from
 * Symmetries. Duplicates and ChapterReport then work on Rated entries whose canonical text and
 * figures are already filled in. They read each entry's level pointer unchecked, so the levels
 * must outlive the call, and ChapterReport also needs the entries sorted by index.
 */
#include "Tools/LevelTool/LevelDifficulty.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <tuple>

using namespace LevelGrid;
using LevelSource::Level;
using LevelSource::TileKind;

namespace LevelDifficulty
{
namespace
{
int CoordinateOf(const Cell& c, int axis)
{
    return axis == 0 ? c.x : axis == 1 ? c.y : c.z;
}

std::string CellForm(const Cell& c)
{
    return std::to_string(c.x) + "," + std::to_string(c.y) + "," + std::to_string(c.z);
}

// A tile's kind by its number, so a kind added later tells its tiles apart too.
std::string KindCode(TileKind kind)
{
    std::string code = "k";
    code += std::to_string(static_cast<int>(kind));
    return code;
}

// Sorts its own copy, so the source's listing order cannot change the form. It must run after the
// symmetry is applied, since a turn changes how the parts sort.
std::string Joined(std::vector<std::string> parts)
{
    std::sort(parts.begin(), parts.end());
    std::string text;
    for (const std::string& p : parts)
        text += (text.empty() ? "" : ";") + p;
    return text;
}

std::string Name(const Rated& r)
{
    return "level " + std::to_string(r.level->index);
}
} // namespace

// Filled by position: moves and turns are both ints, so reordering the fields of Figures would
// swap them without an error.
Figures Of(const LevelSolver::Result& result)
{
    return {result.moves, result.turns, result.states, result.mechanicsUsed};
}

// States count only when moves and turns tie: 5 moves, 2 turns, 900 states is easier than 5 moves,
// 3 turns, 100 states. Equal figures are not easier either way.
bool Easier(const Figures& a, const Figures& b)
{
    return std::tie(a.moves, a.turns, a.states) < std::tie(b.moves, b.turns, b.states);
}

// With axis {1, 0, 2} and sign {1, -1, 1}, the cell (2, 3, 4) becomes (3, -2, 4).
Cell Symmetry::Apply(const Cell& c) const
{
    return {sign[0] * CoordinateOf(c, axis[0]), sign[1] * CoordinateOf(c, axis[1]), sign[2] * CoordinateOf(c, axis[2])};
}

// A signed permutation takes a unit axis vector to another one, so the turned vector again names a
// direction.
Direction Symmetry::Apply(Direction d) const
{
    Direction out = d;
    DirectionOf(Apply(VectorOf(d)), out);
    return out;
}

LevelSource::Slice Symmetry::Apply(const LevelSource::Slice& s) const
{
    for (int i = 0; i < kAxisCount; ++i)
    {
        // Looks for the new axis that reads the slice's old one. With axis {1, 0, 2} and sign {1,
        // -1, 1}, the slice of axis 0 at 2 matches at i = 1 and becomes the slice of axis 1 at -2.
        if (axis[i] == static_cast<int>(s.axis))
            return {static_cast<Axis>(i), sign[i] * s.at};
    }
    return s;
}

const std::vector<Symmetry>& Symmetries()
{
    static const std::vector<Symmetry> all = [] {
        std::vector<Symmetry> list;
        int order[3] = {0, 1, 2};
        // next_permutation reaches all six orders only because it starts from the sorted one; with
        // 8 sign patterns each that gives 48.
        do
        {
            for (int signs = 0; signs < 8; ++signs)
            {
                Symmetry s;
                for (int i = 0; i < kAxisCount; ++i)
                {
                    s.axis[i] = order[i];
                    // Bit i of the pattern flips new axis i: 5 (binary 101) negates axes 0 and 2.
                    s.sign[i] = (signs >> i) & 1 ? -1 : 1;
                }
                list.push_back(s);
            }
        } while (std::next_permutation(order, order + 3));
        return list;
    }();
    return all;
}

std::string StartForm(const Level& level, const Symmetry& g)
{
    std::vector<std::string> tiles;
    for (const LevelSource::Tile& t : level.tiles)
        tiles.push_back(CellForm(g.Apply(t.at)) + KindCode(t.kind));
    std::vector<std::string> obstacles;
    for (const LevelSource::Obstacle& o : level.obstacles)
        obstacles.push_back(CellForm(g.Apply(o.tile)) + kDirectionNames[static_cast<int>(g.Apply(o.face))]);
    std::vector<std::string> slices;
    for (const LevelSource::Slice& s : level.slices)
    {
        const LevelSource::Slice turned = g.Apply(s);
        slices.push_back(std::string(kAxisNames[static_cast<int>(turned.axis)]) + std::to_string(turned.at));
    }
    std::vector<std::string> raise;
    if (level.raiseSwitch)
    {
        for (int f = 0; f < kDirectionCount; ++f)
        {
            // Only the direction is turned; the offset is written as it stands. Directions without
            // an offset add nothing.
            if (const auto& offset = level.raiseSwitch->offsets[size_t(f)])
                raise.push_back(std::string(kDirectionNames[static_cast<int>(g.Apply(static_cast<Direction>(f)))]) + std::to_string(*offset));
        }
    }
    // Slices enter the form only when level.turns is set. An absent move limit stays blank, which
    // keeps it apart from a limit of 0.
    return "tiles " + Joined(tiles) + " | obstacles " + Joined(obstacles) + " | character " + CellForm(g.Apply(level.characterTile)) +
           kDirectionNames[static_cast<int>(g.Apply(level.characterUp))] + " | goal " + CellForm(g.Apply(level.goalTile)) +
           kDirectionNames[static_cast<int>(g.Apply(level.goalFace))] + " | slices " + (level.turns ? Joined(slices) : "") + " | limit " +
           (level.moveLimitStages ? std::to_string(*level.moveLimitStages) : "") + " | raise " + Joined(raise);
}

// The symmetries form a group, so a turned or mirrored level yields the same set of forms and
// hence the same least one. They all fix the origin, so a shifted copy gets a different text.
std::string CanonicalStart(const Level& level)
{
    std::string least;
    for (const Symmetry& g : Symmetries())
    {
        std::string form = StartForm(level, g);
        if (least.empty() || form < least)
            least = std::move(form);
    }
    return least;
}

uint64_t Digest(const std::string& form)
{
    // FNV-1a, 64 bits.
    uint64_t hash = 14695981039346656037ull;
    // The unsigned char keeps bytes above 127 from being sign-extended before the xor; the product
    // wraps modulo 2^64.
    for (unsigned char c : form)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

std::vector<std::string> Duplicates(const std::vector<Rated>& levels)
{
    std::vector<std::string> errors;
    std::map<std::string, const Rated*> seen;
    for (const Rated& r : levels)
    {
        // emplace keeps the first level of a form, so a third copy is reported against the first,
        // not the second.
        const auto [at, fresh] = seen.emplace(r.canonical, &r);
        if (!fresh)
            errors.push_back(r.level->file + ": the start state of " + at->second->level->file +
                             " again (the same under the board's turns and mirror images)");
    }
    return errors;
}

std::string ChapterReport(const std::vector<Rated>& levels)
{
    std::string report;
    char line[256];
    // Chapters by the levels' indices: a chapter not yet written leaves no gap in the numbering.
    auto chapterOf = [](const Rated& r) { return r.level->index / kLevelsPerChapter; };
    for (size_t first = 0, end = 0; first < levels.size(); first = end)
    {
        // Takes the run of neighbours in one chapter: indices 0 to 7 give 0, index 8 gives 1. The
        // first comparison is of a level with itself, so end always moves past first and the outer
        // loop ends.
        for (end = first; end < levels.size() && chapterOf(levels[end]) == chapterOf(levels[first]);)
            ++end;
        const Rated& opening = levels[first];
        int fewest = opening.figures.moves, most = opening.figures.moves;
        std::string easier;
        for (size_t i = first; i < end; ++i)
        {
            fewest = std::min(fewest, levels[i].figures.moves);
            most = std::max(most, levels[i].figures.moves);
            // The comparison is strict, so the opening level never lists itself.
            if (Easier(levels[i].figures, opening.figures))
                easier += (easier.empty() ? "" : ", ") + Name(levels[i]);
        }
        std::snprintf(line, sizeof line, "chapter %d: levels %d-%d, %d to %d moves\n", chapterOf(opening) + 1, opening.level->index,
                      levels[end - 1].level->index, fewest, most);
        report += line;
        for (size_t i = first; i < end; ++i)
        {
            const Figures& f = levels[i].figures;
            std::string mechanics;
            for (const std::string& m : f.mechanics)
                mechanics += (mechanics.empty() ? "" : ", ") + m;
            std::snprintf(line, sizeof line, "  level %2d: %2d moves, %2d turns, %8zu states, %s\n", levels[i].level->index, f.moves, f.turns, f.states,
                          mechanics.empty() ? "walking" : mechanics.c_str());
            report += line;
        }
        if (!easier.empty())
            report += "  easier than " + Name(opening) + ", the chapter's first: " + easier + "\n";
    }
    return report;
}
} // namespace LevelDifficulty
