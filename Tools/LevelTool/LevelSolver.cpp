#include "Tools/LevelTool/LevelSolver.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <type_traits>

#include "Tools/LevelTool/LevelRules.h"
#include "Tools/LevelTool/LevelRulesPressureSwitch.h"
#include "Tools/LevelTool/LevelRulesReload.h"
#include "Tools/LevelTool/LevelRulesSlideSwap.h"
#include "Tools/LevelTool/LevelStateTable.h"
#include "Tools/LevelTool/LevelView.h"

using namespace LevelGrid;
using LevelSource::Level;
using LevelSource::TileKind;

namespace LevelSolver
{
namespace
{
constexpr uint32_t kNoParent = UINT32_MAX;
// The tap controller's raise test: a coordinate beyond 1.5 on a face's axis.
constexpr int kRaiseBeyond = 2;
// Stages the stage counter uses up before a move fails: the step onto the last stage fails the
// level (its reload comes before the goal's finish), and the first stage is shown from the start.
constexpr int kStagesBeyondLastMove = 2;

// Where each tile sits in a state: the tiles that carry something first (their identity matters),
// then the plain tiles in groups of what the tap and the pick reach (each group kept sorted).
struct Layout
{
    std::vector<int> sourceTile; // tile slot -> index in the level's tiles
    std::vector<bool> walkable;  // per slot
    std::vector<bool> pickable;  // per slot
    size_t carrying = 0;
    std::vector<size_t> groupEnds; // plain groups: [carrying, groupEnds[0]), [groupEnds[0], groupEnds[1]) ...
    std::vector<size_t> obstacleSlot;
    size_t goalSlot = 0;
    int switchSlot = -1;
    LevelRules::Slots rules;
    int pressureSlot = -1;
    int slideSwapSlot = -1;
    std::vector<LevelRulesSlideSwap::SlotMove> outgoing, incoming;
    std::vector<bool> losing;  // per slot: a reload tile
    std::vector<bool> waiting; // per slot: an incoming tile, out of reach until the swap
    size_t keyBytes = 0;

    explicit Layout(const Level& level)
    {
        std::vector<int> carriers;
        auto carry = [&](const Cell& cell) {
            const int tile = level.TileAt(cell);
            const auto found = std::find(carriers.begin(), carriers.end(), tile);
            if (found != carriers.end())
                return static_cast<size_t>(found - carriers.begin());
            carriers.push_back(tile);
            return carriers.size() - 1;
        };
        goalSlot = carry(level.goalTile);
        for (size_t i = 0; i < level.tiles.size(); ++i)
        {
            if (level.tiles[i].kind == TileKind::RaiseSwitch)
                switchSlot = static_cast<int>(carry(level.tiles[i].at));
        }
        for (const LevelSource::Obstacle& o : level.obstacles)
            obstacleSlot.push_back(carry(o.tile));
        rules = LevelRules::CarrySlots(level, carry);
        for (size_t i = 0; i < level.tiles.size(); ++i)
        {
            const LevelSource::Tile& t = level.tiles[i];
            if (t.kind == TileKind::PressureSwitch)
                pressureSlot = static_cast<int>(carry(t.at));
            if (t.kind == TileKind::SlideSwap)
                slideSwapSlot = static_cast<int>(carry(t.at));
            if (LevelRulesReload::IsLosing(t))
                carry(t.at);
        }
        if (level.slideSwap)
        {
            for (const LevelSource::SlideMove& m : level.slideSwap->outgoing)
                outgoing.push_back({carry(m.tile), m.offset});
            for (const LevelSource::SlideMove& m : level.slideSwap->incoming)
                incoming.push_back({carry(m.tile), m.offset});
        }
        sourceTile = carriers;
        carrying = carriers.size();
        auto groupOf = [&](const LevelSource::Tile& t) { return (Level::IsWalkable(t) ? 2 : 0) + (level.IsPickable(t) ? 1 : 0); };
        for (int group = 0; group < 4; ++group)
        {
            for (size_t i = 0; i < level.tiles.size(); ++i)
            {
                const bool isCarrier = std::find(carriers.begin(), carriers.end(), int(i)) != carriers.end();
                if (!isCarrier && groupOf(level.tiles[i]) == group)
                    sourceTile.push_back(static_cast<int>(i));
            }
            groupEnds.push_back(sourceTile.size());
        }
        for (int tile : sourceTile)
        {
            walkable.push_back(Level::IsWalkable(level.tiles[tile]));
            pickable.push_back(level.IsPickable(level.tiles[tile]));
            losing.push_back(LevelRulesReload::IsLosing(level.tiles[tile]));
            waiting.push_back(level.IsIncoming(level.tiles[tile].at));
        }
        // Per tile x, y, z; per obstacle its face; the goal's face; the character's x, y, z, up; the
        // raise switch; the slide swap; the placed mechanics' share.
        keyBytes = sourceTile.size() * 3 + obstacleSlot.size() + 1 + 4 + 1 + 1 + LevelRules::kKeyBytes;
    }
};

struct State
{
    std::vector<Cell> tiles; // by slot
    std::vector<Direction> obstacleFaces;
    Direction goalFace = Direction::PlusY;
    Cell character;
    Direction characterUp = Direction::PlusY;
    bool pressed = false;
    LevelRules::State rules;
    bool swapped = false;

    int TileAt(const Cell& cell) const
    {
        const auto found = std::find(tiles.begin(), tiles.end(), cell);
        return found == tiles.end() ? -1 : static_cast<int>(found - tiles.begin());
    }
};

// The canonical key: the interchangeable plain tiles sorted within their group. A plain cube looks
// the same every way up, so only its cell counts; what a carrier holds keeps its face, which turns
// with the carrier (two states that differ only there are different puzzles).
// `tiles` is the caller's scratch for the sorted cells: the search encodes every edge it meets, and a
// copy of the state per edge would cost an allocation each.
void Encode(const Layout& layout, const State& state, std::vector<Cell>& tiles, std::vector<uint8_t>& key)
{
    tiles.assign(state.tiles.begin(), state.tiles.end());
    size_t begin = layout.carrying;
    for (size_t end : layout.groupEnds)
    {
        std::sort(tiles.begin() + long(begin), tiles.begin() + long(end));
        begin = end;
    }
    key.resize(layout.keyBytes);
    uint8_t* out = key.data();
    for (const Cell& tile : tiles)
        PutCell(out, tile);
    for (Direction face : state.obstacleFaces)
        *out++ = static_cast<uint8_t>(face);
    *out++ = static_cast<uint8_t>(state.goalFace);
    PutCell(out, state.character);
    *out++ = static_cast<uint8_t>(state.characterUp);
    *out++ = state.pressed ? 1 : 0;
    *out++ = state.swapped ? 1 : 0;
    LevelRules::Put(state.rules, out);
}

State Decode(const Layout& layout, const uint8_t* in)
{
    State state;
    state.tiles.resize(layout.sourceTile.size());
    for (Cell& tile : state.tiles)
        tile = TakeCell(in);
    state.obstacleFaces.resize(layout.obstacleSlot.size());
    for (Direction& face : state.obstacleFaces)
        face = static_cast<Direction>(*in++);
    state.goalFace = static_cast<Direction>(*in++);
    state.character = TakeCell(in);
    state.characterUp = static_cast<Direction>(*in++);
    state.pressed = *in++ != 0;
    state.swapped = *in++ != 0;
    state.rules = LevelRules::Take(in);
    return state;
}

struct Edge
{
    State next;
    Step step;
    bool reachesGoal = false;
    bool pressesSwitch = false;
    unsigned events = 0; // LevelRules::Event
};

template <class Table>
class Search
{
public:
    Search(const Level& level, size_t limit, TapReach reach)
        : m_Level(level), m_Layout(level), m_Camera(level.cameraPosition, level.cameraSize, level.cameraTarget), m_Table(m_Layout.keyBytes), m_Limit(limit), m_Reach(reach),
          m_MoveLimit(level.moveLimitStages ? *level.moveLimitStages - kStagesBeyondLastMove : INT32_MAX)
    {
    }

    Result Run()
    {
        Result result;
        std::vector<uint8_t> key;
        std::vector<Cell> sortedTiles;
        Encode(m_Layout, Start(), sortedTiles, key);
        bool inserted = false;
        m_Table.Insert(key.data(), inserted);
        m_Parents.push_back(kNoParent);
        m_Steps.emplace_back();
        // The layer of states first reached with `moves` moves, by number of turns.
        std::vector<std::vector<uint32_t>> layer(1, std::vector<uint32_t>{0});
        for (int moves = 0;; ++moves)
        {
            // The pending taps' keys lie one after another in `nextKeys`, in the order of `next`.
            struct Pending
            {
                uint32_t parent;
                Step step;
                size_t turns;
            };
            std::vector<Pending> next;
            std::vector<uint8_t> nextKeys;
            std::vector<Edge> edges;
            for (size_t turns = 0; turns < layer.size(); ++turns)
            {
                for (size_t i = 0; i < layer[turns].size(); ++i)
                {
                    const uint32_t index = layer[turns][i];
                    edges.clear();
                    // With a checkpoint a tap past the limit is one more move: it reloads the level.
                    const bool mayMove = moves < m_MoveLimit || m_Level.checkpoint.has_value();
                    if (!Expand(Decode(m_Layout, m_Table.Key(index)), mayMove, edges, result.reason))
                        return Finish(result, Status::Refused);
                    result.edges += edges.size();
                    for (Edge& edge : edges)
                    {
                        edge.step.events = edge.events;
                        if (edge.reachesGoal)
                        {
                            result.moves = moves + 1;
                            result.turns = static_cast<int>(turns);
                            m_Parents.push_back(index);
                            m_Steps.push_back(edge.step);
                            Reconstruct(result, static_cast<uint32_t>(m_Parents.size() - 1));
                            return Finish(result, Status::Solvable);
                        }
                        Encode(m_Layout, edge.next, sortedTiles, key);
                        if (edge.step.kind == Step::Kind::Tap)
                        {
                            next.push_back({index, edge.step, turns});
                            nextKeys.insert(nextKeys.end(), key.begin(), key.end());
                            continue;
                        }
                        const uint32_t reached = m_Table.Insert(key.data(), inserted);
                        if (!inserted)
                            continue;
                        m_Parents.push_back(index);
                        m_Steps.push_back(edge.step);
                        if (layer.size() <= turns + 1)
                            layer.emplace_back();
                        layer[turns + 1].push_back(reached);
                        if (m_Table.Size() >= m_Limit)
                            return Finish(result, Status::Undecided);
                    }
                }
            }
            // The taps' states join only now: a turn within this layer may reach one with fewer moves.
            std::vector<std::vector<uint32_t>> following;
            for (size_t n = 0; n < next.size(); ++n)
            {
                const Pending& p = next[n];
                const uint32_t reached = m_Table.Insert(nextKeys.data() + n * m_Layout.keyBytes, inserted);
                if (!inserted)
                    continue;
                m_Parents.push_back(p.parent);
                m_Steps.push_back(p.step);
                if (following.size() <= p.turns)
                    following.resize(p.turns + 1);
                following[p.turns].push_back(reached);
                if (m_Table.Size() >= m_Limit)
                    return Finish(result, Status::Undecided);
            }
            if (following.empty())
                return Finish(result, Status::Unsolvable);
            layer.swap(following);
        }
    }

private:
    // States of later layers keep the turns of the state they came from; the pending list is in that
    // order, so a state met twice keeps its fewest turns.
    State Start() const
    {
        State s;
        for (int tile : m_Layout.sourceTile)
            s.tiles.push_back(m_Level.tiles[tile].at);
        for (const LevelSource::Obstacle& o : m_Level.obstacles)
            s.obstacleFaces.push_back(o.face);
        s.goalFace = m_Level.goalFace;
        s.character = m_Level.characterTile;
        s.characterUp = m_Level.characterUp;
        LevelRules::PlaceAtStart(m_Level, m_Layout.rules, s.tiles);
        s.rules = LevelRules::Start(m_Level);
        return s;
    }

    bool Expand(const State& s, bool mayMove, std::vector<Edge>& edges, std::string& reason) const
    {
        if (mayMove && !AddTaps(s, edges, reason))
            return false;
        if (m_Level.turns && !AddTurns(s, edges, reason))
            return false;
        return true;
    }

    // The tap controller's rules: a tile on the tap's layer one cell away, its face along the character's up
    // axis turned to the camera and uncovered, no obstacle on that face.
    bool AddTaps(const State& s, std::vector<Edge>& edges, std::string& reason) const
    {
        for (size_t j = 0; j < s.tiles.size(); ++j)
        {
            const Cell d = s.tiles[j] - s.character;
            if (!m_Layout.walkable[j] || LevelRulesSlideSwap::IsGone(s.tiles[j]) || std::abs(d.x) + std::abs(d.y) + std::abs(d.z) != 1)
                continue;
            bool blocked = false;
            for (size_t o = 0; o < s.obstacleFaces.size(); ++o)
                blocked = blocked || (m_Layout.obstacleSlot[o] == j && s.obstacleFaces[o] == s.characterUp);
            blocked = blocked || LevelRules::MarkerBlocks(m_Level, s.rules, s.tiles[j], s.characterUp);
            if (blocked || !Visible(s, j, s.characterUp))
                continue;
            if (m_Layout.waiting[j] && !s.swapped)
            {
                // The player cannot see it, but the tap's ray would find it.
                reason = "the tile waiting for the slide swap at " + CellText(s.tiles[j]) + " can be tapped";
                return false;
            }
            // The step onto a reload tile restarts the level: nothing goes on from there.
            if (m_Layout.losing[j])
                continue;
            // A turn can carry a face the camera looks at off the screen, where no tap lands.
            const LevelView::Vec3 centre = LevelView::FaceCentre(s.tiles[j], s.characterUp);
            // The menu button's corner takes the taps there.
            const auto pixel = m_Camera.ScreenPoint(centre);
            if (m_Reach == TapReach::OnScreen && (!LevelView::OnScreen(m_Camera, centre) || LevelView::UnderMenuButton(pixel)))
                continue;
            Edge edge;
            edge.step.kind = Step::Kind::Tap;
            edge.step.tile = s.tiles[j];
            edge.step.face = s.characterUp;
            edge.step.screenX = pixel[0];
            edge.step.screenY = pixel[1];
            if (LevelRules::Failing(m_Level, s.rules, m_MoveLimit))
            {
                const bool saved = s.rules.saved || int(j) == m_Layout.rules.checkpoint;
                edge.next = Start();
                LevelRules::Reload(m_Level, saved, edge.next.rules, edge.next.character);
                edge.events = LevelRules::kReloaded | (saved != s.rules.saved ? LevelRules::kCheckpointSaved : 0u);
                edges.push_back(std::move(edge));
                continue;
            }
            edge.next = s;
            edge.next.character = s.tiles[j];
            int markerSlot = -1;
            if (!LevelRules::Tap(m_Level, m_Layout.rules, s.tiles, j, edge.next.tiles, edge.next.character, edge.next.characterUp, edge.next.rules,
                                 markerSlot, edge.events, reason))
                return false;
            if ((edge.events & LevelRules::kHazardHit) != 0)
                continue;
            edge.reachesGoal = j == m_Layout.goalSlot;
            if (!s.pressed && int(j) == m_Layout.switchSlot)
            {
                const std::vector<Cell> before = edge.next.tiles;
                if (!Raise(edge.next, j, reason))
                    return false;
                // The switch takes the taps and gives them back when its raise tweens end: with no
                // tile beyond an enabled face nothing rises, and the taps stay off for good.
                if (edge.next.tiles == before)
                    continue;
                edge.pressesSwitch = true;
            }
            if (!s.swapped && int(j) == m_Layout.slideSwapSlot)
            {
                edge.next.swapped = true;
                if (auto refusal = LevelRulesSlideSwap::Swap(m_Layout.outgoing, m_Layout.incoming, edge.next.tiles))
                {
                    reason = *refusal;
                    return false;
                }
            }
            // The marker rides its tile.
            if (markerSlot >= 0)
                edge.next.rules.marker = edge.next.tiles[size_t(markerSlot)];
            if (!Settles(edge.next, reason))
                return false;
            edges.push_back(std::move(edge));
        }
        return true;
    }

    // The cubes a tap's ray may meet: the tiles that are there and the door while it is up.
    bool Visible(const State& s, size_t tile, Direction face) const
    {
        std::vector<Cell> cubes;
        size_t self = 0;
        for (size_t k = 0; k < s.tiles.size(); ++k)
        {
            if (LevelRulesSlideSwap::IsGone(s.tiles[k]))
                continue;
            if (k == tile)
                self = cubes.size();
            cubes.push_back(s.tiles[k]);
        }
        LevelRulesPressureSwitch::AddDoors(m_Level, DoorsUp(s), cubes);
        return LevelView::FaceVisible(m_Camera, cubes, self, face);
    }

    bool DoorsUp(const State& s) const
    {
        return m_Layout.pressureSlot < 0 || LevelRulesPressureSwitch::DoorsUp(s.character, s.tiles[size_t(m_Layout.pressureSlot)]);
    }

    // A state the player's scene settles into with one answer; the reason when it does not.
    bool Settles(const State& s, std::string& reason) const
    {
        if (auto clash = LevelRulesPressureSwitch::Clash(m_Level, s.tiles, DoorsUp(s)))
        {
            reason = *clash;
            return false;
        }
        return true;
    }

    // The raise switch: every tile beyond an enabled face moves by its offset (x and z faces lift it,
    // y faces push it along x); the character rides its tile.
    bool Raise(State& s, size_t switchTile, std::string& reason) const
    {
        s.pressed = true;
        const auto& offsets = m_Level.raiseSwitch->offsets;
        std::vector<Cell> moved;
        for (const Cell& tile : s.tiles)
        {
            int passed = 0;
            Cell target = tile;
            if (LevelRulesSlideSwap::IsGone(tile))
            {
                moved.push_back(tile);
                continue;
            }
            for (int f = 0; f < kDirectionCount; ++f)
            {
                const Direction face = static_cast<Direction>(f);
                const int c = Coordinate(tile, AxisOf(face));
                const bool beyond = VectorOf(face).x + VectorOf(face).y + VectorOf(face).z > 0 ? c >= kRaiseBeyond : c <= -kRaiseBeyond;
                if (!offsets[f] || !beyond)
                    continue;
                ++passed;
                target = tile;
                (AxisOf(face) == Axis::Y ? target.x : target.y) += *offsets[f];
            }
            // Two raise tweens on one tile race each other: no single answer for the player.
            if (passed > 1)
            {
                reason = "the raise switch moves the tile at " + CellText(tile) + " by two faces at once";
                return false;
            }
            moved.push_back(target);
        }
        for (size_t i = 0; i < moved.size(); ++i)
        {
            for (size_t k = i + 1; k < moved.size(); ++k)
            {
                if (moved[i] == moved[k])
                {
                    reason = "the raise switch puts two tiles on the cell " + CellText(moved[i]);
                    return false;
                }
            }
        }
        for (size_t i = 0; i < moved.size(); ++i)
            s.tiles[i] = moved[i];
        s.character = s.tiles[switchTile];
        return true;
    }

    // Any slice through a tile with a handle can be turned by a drag on it, a quarter turn either way,
    // wherever earlier turns have taken the tile.
    bool AddTurns(const State& s, std::vector<Edge>& edges, std::string& reason) const
    {
        std::vector<LevelSource::Slice> slices;
        for (size_t j = 0; j < s.tiles.size(); ++j)
        {
            if (!m_Layout.pickable[j] || LevelRulesSlideSwap::IsGone(s.tiles[j]))
                continue;
            for (int a = 0; a < kAxisCount; ++a)
            {
                const LevelSource::Slice slice{static_cast<Axis>(a), Coordinate(s.tiles[j], static_cast<Axis>(a))};
                if (std::find(slices.begin(), slices.end(), slice) == slices.end())
                    slices.push_back(slice);
            }
        }
        for (const LevelSource::Slice& slice : slices)
        {
            for (int sign : {1, -1})
            {
                Edge edge;
                edge.next = s;
                for (size_t j = 0; j < s.tiles.size(); ++j)
                {
                    if (Coordinate(s.tiles[j], slice.axis) != slice.at)
                        continue;
                    edge.next.tiles[j] = Turned(s.tiles[j], slice.axis, sign);
                    for (size_t o = 0; o < s.obstacleFaces.size(); ++o)
                    {
                        if (m_Layout.obstacleSlot[o] == j)
                            edge.next.obstacleFaces[o] = Turned(s.obstacleFaces[o], slice.axis, sign);
                    }
                    if (j == m_Layout.goalSlot)
                        edge.next.goalFace = Turned(s.goalFace, slice.axis, sign);
                }
                if (Coordinate(s.character, slice.axis) == slice.at)
                {
                    edge.next.character = Turned(s.character, slice.axis, sign);
                    edge.next.characterUp = Turned(s.characterUp, slice.axis, sign);
                }
                LevelRules::Turn(m_Level, m_Layout.rules, s.tiles, slice.axis, slice.at, sign, edge.next.rules);
                edge.step.kind = Step::Kind::Turn;
                edge.step.axis = slice.axis;
                edge.step.at = slice.at;
                edge.step.sign = sign;
                if (!Settles(edge.next, reason))
                    return false;
                edges.push_back(std::move(edge));
            }
        }
        return true;
    }

    void Reconstruct(Result& result, uint32_t last) const
    {
        for (uint32_t at = last; m_Parents[at] != kNoParent; at = m_Parents[at])
            result.solution.push_back(m_Steps[at]);
        std::reverse(result.solution.begin(), result.solution.end());
    }

    Result& Finish(Result& result, Status status) const
    {
        result.status = status;
        result.states = m_Table.Size();
        result.tableBytes = m_Table.Bytes();
        result.keyBytes = m_Table.KeyBytes();
        if (status != Status::Solvable)
        {
            result.solution.clear();
            result.moves = result.turns = 0;
            return result;
        }
        if (result.turns > 0)
            result.mechanicsUsed.push_back("turn");
        if (!m_Level.obstacles.empty())
            result.mechanicsUsed.push_back("obstacle");
        if (m_Level.moveLimitStages)
            result.mechanicsUsed.push_back("move limit");
        const Played played = Replay(result);
        auto steppedOn = [&](int slot) { return slot >= 0 && std::find(played.tapped.begin(), played.tapped.end(), slot) != played.tapped.end(); };
        if (m_Level.raiseSwitch && steppedOn(m_Layout.switchSlot))
            result.mechanicsUsed.push_back("raise switch");
        if (m_Level.pressureSwitch && steppedOn(m_Layout.pressureSlot))
            result.mechanicsUsed.push_back("pressure switch");
        if (m_Level.slideSwap && steppedOn(m_Layout.slideSwapSlot))
            result.mechanicsUsed.push_back("slide swap");
        if (m_Level.reload)
            result.mechanicsUsed.push_back("reload");
        if (m_Level.hazard)
            result.mechanicsUsed.push_back("hazard");
        if ((played.events & LevelRules::kKeyFlown) != 0)
            result.mechanicsUsed.push_back("key rotator");
        if (m_Level.pivotMarker && MarkerMatters(result))
            result.mechanicsUsed.push_back("pivot rotator");
        if ((played.events & LevelRules::kDocked) != 0)
            result.mechanicsUsed.push_back("docking trigger");
        if ((played.events & LevelRules::kReloaded) != 0 && (played.events & LevelRules::kCheckpointSaved) != 0)
            result.mechanicsUsed.push_back("checkpoint");
        return result;
    }

    // What the solution sets off and the slot of every tile it taps.
    struct Played
    {
        unsigned events = 0; // LevelRules::Event
        std::vector<int> tapped;
    };

    // The solution followed from the start: the tiles move with turns.
    Played Replay(const Result& result) const
    {
        Played played;
        State s = Start();
        for (const Step& step : result.solution)
        {
            if (step.kind == Step::Kind::Tap)
                played.tapped.push_back(s.TileAt(step.tile));
            std::vector<Edge> edges;
            std::string ignored;
            Expand(s, true, edges, ignored);
            for (const Edge& e : edges)
            {
                if (e.step.kind == step.kind && e.step.tile == step.tile && e.step.axis == step.axis && e.step.at == step.at && e.step.sign == step.sign)
                {
                    played.events |= e.events;
                    s = e.next;
                    break;
                }
            }
        }
        return played;
    }

public:
    // The boards along a solution, with the tiles back in the source's order.
    std::vector<Board> Follow(const std::vector<Step>& solution) const
    {
        std::vector<Board> boards;
        State s = Start();
        boards.push_back(BoardOf(s));
        for (const Step& step : solution)
        {
            std::vector<Edge> edges;
            std::string ignored;
            if (!Expand(s, true, edges, ignored))
                return {};
            const auto same = [&](const Edge& e) {
                return e.step.kind == step.kind && e.step.tile == step.tile && e.step.axis == step.axis && e.step.at == step.at && e.step.sign == step.sign;
            };
            const auto found = std::find_if(edges.begin(), edges.end(), same);
            if (found == edges.end())
                return {};
            s = found->next;
            boards.push_back(BoardOf(s));
        }
        return boards;
    }

private:
    Board BoardOf(const State& s) const
    {
        Board board;
        board.tiles.resize(m_Level.tiles.size());
        board.shown.resize(m_Level.tiles.size());
        for (size_t slot = 0; slot < s.tiles.size(); ++slot)
        {
            const size_t tile = size_t(m_Layout.sourceTile[slot]);
            board.tiles[tile] = s.tiles[slot];
            const bool keyAway = int(slot) == m_Layout.rules.key && !s.rules.keyHome;
            board.shown[tile] = !LevelRulesSlideSwap::IsGone(s.tiles[slot]) && !(m_Layout.waiting[slot] && !s.swapped) && !keyAway;
        }
        board.goalFace = s.goalFace;
        board.character = s.character;
        board.characterUp = s.characterUp;
        return board;
    }

    // The marker is a mechanic of the solution when the level without it plays otherwise.
    bool MarkerMatters(const Result& result) const
    {
        Level without = m_Level;
        without.pivotMarker.reset();
        // The same visited set as this search: a comparison of the two sets times the whole solve.
        constexpr VisitedSet kVisited = std::is_same_v<Table, LevelSortedStateTable> ? VisitedSet::SortedVector : VisitedSet::Hashed;
        const Result free = Solve(without, m_Limit, m_Reach, kVisited);
        return free.status != Status::Solvable || free.moves != result.moves || free.turns != result.turns;
    }

    const Level& m_Level;
    Layout m_Layout;
    LevelView::Camera m_Camera;
    Table m_Table;
    size_t m_Limit;
    TapReach m_Reach;
    int m_MoveLimit;
    std::vector<uint32_t> m_Parents;
    std::vector<Step> m_Steps;
};
} // namespace

Result Solve(const Level& level, size_t stateLimit, TapReach reach, VisitedSet visited)
{
    if (visited == VisitedSet::SortedVector)
        return Search<LevelSortedStateTable>(level, stateLimit, reach).Run();
    return Search<LevelStateTable>(level, stateLimit, reach).Run();
}

std::vector<Board> Boards(const Level& level, const std::vector<Step>& solution)
{
    return Search<LevelStateTable>(level, 1, TapReach::AnywhereInView).Follow(solution);
}

const char* StatusName(Status status)
{
    switch (status)
    {
    case Status::Solvable:
        return "solvable";
    case Status::Unsolvable:
        return "unsolvable";
    case Status::Undecided:
        return "undecided";
    case Status::Refused:
        return "refused";
    }
    return "?";
}

std::string StepText(const Step& step)
{
    if (step.kind == Step::Kind::Tap)
        return "tap " + CellText(step.tile) + " " + kDirectionNames[static_cast<int>(step.face)];
    return std::string("turn ") + kAxisNames[static_cast<int>(step.axis)] + "=" + std::to_string(step.at) + (step.sign > 0 ? " +" : " -");
}
} // namespace LevelSolver
