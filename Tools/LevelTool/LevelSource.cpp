#include "Tools/LevelTool/LevelSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "Platform/Shell/ShellJson.h"

using namespace LevelGrid;

namespace LevelSource
{
namespace
{
using Value = rapidjson::Value;

// A failed check: the key it concerns and why.
struct Refusal
{
    std::string key;
    std::string reason;
};

bool WholeNumber(const Value& v, int& out)
{
    if (!v.IsNumber())
        return false;
    const double d = v.GetDouble();
    if (std::floor(d) != d || std::fabs(d) > kGridLimit * 100)
        return false;
    out = static_cast<int>(d);
    return true;
}

bool ReadCell(const Value& v, Cell& out)
{
    if (!v.IsArray() || v.Size() != 3)
        return false;
    int c[3];
    for (rapidjson::SizeType i = 0; i < 3; ++i)
    {
        if (!WholeNumber(v[i], c[i]) || std::abs(c[i]) > kGridLimit)
            return false;
    }
    out = {c[0], c[1], c[2]};
    return true;
}

// One of a list of names: the enumerator at its index.
template <class Enum, size_t Count>
bool ReadNamed(const Value& v, const std::array<const char*, Count>& names, Enum& out)
{
    if (!v.IsString())
        return false;
    for (size_t i = 0; i < Count; ++i)
    {
        if (std::strcmp(v.GetString(), names[i]) == 0)
        {
            out = static_cast<Enum>(i);
            return true;
        }
    }
    return false;
}

bool ReadDirection(const Value& v, Direction& out)
{
    return ReadNamed(v, kDirectionNames, out);
}

bool ReadAxis(const Value& v, Axis& out)
{
    return ReadNamed(v, kAxisNames, out);
}

bool ReadColour(const Value& v, Color& out)
{
    // "#rrggbb"
    if (!v.IsString() || v.GetStringLength() != 7 || v.GetString()[0] != '#')
        return false;
    unsigned channels[3];
    for (int i = 0; i < 3; ++i)
    {
        const std::string pair(v.GetString() + 1 + 2 * i, 2);
        char* end = nullptr;
        channels[i] = static_cast<unsigned>(std::strtoul(pair.c_str(), &end, 16));
        if (end != pair.c_str() + 2)
            return false;
    }
    constexpr float kByte = 255.0f;
    out = {channels[0] / kByte, channels[1] / kByte, channels[2] / kByte};
    return true;
}

// An object whose members must all be among the names given; the first stranger is refused.
std::optional<Refusal> OnlyKeys(const Value& object, const std::string& key, std::initializer_list<const char*> names)
{
    for (auto member = object.MemberBegin(); member != object.MemberEnd(); ++member)
    {
        bool known = false;
        for (const char* name : names)
            known = known || std::strcmp(member->name.GetString(), name) == 0;
        if (!known)
            return Refusal{key + "." + member->name.GetString(), "unknown key"};
    }
    return std::nullopt;
}

class Reader
{
public:
    explicit Reader(Level& level) : m_Level(level) {}

    std::optional<Refusal> Run(const Value& root)
    {
        if (!root.IsObject())
            return Refusal{"(top)", "the source is not a JSON object"};
        using Step = std::optional<Refusal> (Reader::*)(const Value&);
        // Keys in the order they are read: the later checks look up tiles, so tiles come early.
        const std::pair<const char*, Step> kKeys[] = {
            {"level", &Reader::ReadLevelIndex}, {"title", &Reader::ReadTitle},     {"tiles", &Reader::ReadTiles},
            {"obstacles", &Reader::ReadObstacles}, {"character", &Reader::ReadCharacter}, {"goal", &Reader::ReadGoal},
            {"slices", &Reader::ReadSlices},    {"mechanics", &Reader::ReadMechanics}, {"camera", &Reader::ReadCamera},
            {"palette", &Reader::ReadPalette},  {"par", &Reader::ReadPar}};
        for (auto member = root.MemberBegin(); member != root.MemberEnd(); ++member)
        {
            bool known = false;
            for (const auto& [name, step] : kKeys)
                known = known || std::strcmp(member->name.GetString(), name) == 0;
            // An empty name is shown as the file spells it, so that the message still names a key.
            if (!known)
                return Refusal{member->name.GetStringLength() != 0 ? member->name.GetString() : "\"\"", "unknown key"};
        }
        for (const auto& [name, step] : kKeys)
        {
            const auto member = root.FindMember(name);
            if (member == root.MemberEnd())
            {
                if (IsRequired(name))
                    return Refusal{name, "missing"};
                continue;
            }
            if (auto refusal = (this->*step)(member->value))
                return refusal;
        }
        return CheckAgreement();
    }

private:
    static bool IsRequired(const char* name)
    {
        for (const char* optional : {"obstacles", "slices", "mechanics", "palette", "title"})
        {
            if (std::strcmp(name, optional) == 0)
                return false;
        }
        return true;
    }

    std::optional<Refusal> ReadLevelIndex(const Value& v)
    {
        if (!WholeNumber(v, m_Level.index) || m_Level.index < 0 || m_Level.index >= kLevelCount)
            return Refusal{"level", "not a level index from 0 to " + std::to_string(kLevelCount - 1)};
        return std::nullopt;
    }

    std::optional<Refusal> ReadTitle(const Value& v)
    {
        if (!v.IsString())
            return Refusal{"title", "not a text"};
        m_Level.title = v.GetString();
        return std::nullopt;
    }

    std::optional<Refusal> ReadTiles(const Value& v)
    {
        if (!v.IsArray() || v.Empty())
            return Refusal{"tiles", "not a list of tiles"};
        for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
        {
            const std::string key = "tiles[" + std::to_string(i) + "]";
            const Value& t = v[i];
            if (!t.IsObject())
                return Refusal{key, "not an object"};
            if (auto refusal = OnlyKeys(t, key, {"at", "kind", "height"}))
                return refusal;
            Tile tile;
            const auto at = t.FindMember("at");
            if (at == t.MemberEnd() || !ReadCell(at->value, tile.at))
                return Refusal{key + ".at", "off the grid: not three whole numbers within " + std::to_string(kGridLimit)};
            if (const auto kind = t.FindMember("kind"); kind != t.MemberEnd())
            {
                const std::map<std::string, TileKind> kKinds = {{"plain", TileKind::Plain},
                                                                {"goal", TileKind::Goal},
                                                                {"raise switch", TileKind::RaiseSwitch},
                                                                {"fixed", TileKind::Fixed},
                                                                {"pressure switch", TileKind::PressureSwitch},
                                                                {"slide swap", TileKind::SlideSwap},
                                                                {"reload", TileKind::Reload}};
                const auto found = kind->value.IsString() ? kKinds.find(kind->value.GetString()) : kKinds.end();
                if (found == kKinds.end())
                    return Refusal{key + ".kind", "not one of plain, goal, raise switch, fixed, pressure switch, slide swap, reload"};
                tile.kind = found->second;
            }
            if (const auto height = t.FindMember("height"); height != t.MemberEnd() && !WholeNumber(height->value, tile.height))
                return Refusal{key + ".height", "not a whole number"};
            if (m_Level.TileAt(tile.at) >= 0)
                return Refusal{key + ".at", "a second tile on the cell " + CellText(tile.at)};
            m_Level.tiles.push_back(tile);
        }
        return std::nullopt;
    }

    std::optional<Refusal> ReadObstacles(const Value& v)
    {
        if (!v.IsArray())
            return Refusal{"obstacles", "not a list"};
        for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
        {
            const std::string key = "obstacles[" + std::to_string(i) + "]";
            Obstacle obstacle;
            if (auto refusal = TileAndFace(v[i], key, "face", obstacle.tile, obstacle.face))
                return refusal;
            m_Level.obstacles.push_back(obstacle);
        }
        return std::nullopt;
    }

    std::optional<Refusal> ReadCharacter(const Value& v)
    {
        if (auto refusal = TileAndFace(v, "character", "up", m_Level.characterTile, m_Level.characterUp, {"facing"}))
            return refusal;
        const auto facing = v.FindMember("facing");
        if (facing == v.MemberEnd() || !ReadDirection(facing->value, m_Level.characterFacing))
            return Refusal{"character.facing", "not one of +x, -x, +y, -y, +z, -z"};
        if (AxisOf(m_Level.characterFacing) == AxisOf(m_Level.characterUp))
            return Refusal{"character.facing", "along the up axis"};
        return std::nullopt;
    }

    std::optional<Refusal> ReadGoal(const Value& v)
    {
        if (auto refusal = TileAndFace(v, "goal", "face", m_Level.goalTile, m_Level.goalFace))
            return refusal;
        if (m_Level.goalTile == m_Level.characterTile)
            return Refusal{"goal.tile", "the character starts on it"};
        return std::nullopt;
    }

    std::optional<Refusal> ReadSlices(const Value& v)
    {
        if (!v.IsArray())
            return Refusal{"slices", "not a list"};
        for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
        {
            const std::string key = "slices[" + std::to_string(i) + "]";
            const Value& s = v[i];
            if (!s.IsObject())
                return Refusal{key, "not an object"};
            if (auto refusal = OnlyKeys(s, key, {"axis", "at"}))
                return refusal;
            Slice slice;
            const auto axis = s.FindMember("axis");
            if (axis == s.MemberEnd() || !ReadAxis(axis->value, slice.axis))
                return Refusal{key + ".axis", "not one of x, y, z"};
            const auto at = s.FindMember("at");
            if (at == s.MemberEnd() || !WholeNumber(at->value, slice.at) || std::abs(slice.at) > kGridLimit)
                return Refusal{key + ".at", "off the grid"};
            m_Level.slices.push_back(slice);
        }
        return std::nullopt;
    }

    std::optional<Refusal> ReadMechanics(const Value& v)
    {
        if (!v.IsArray())
            return Refusal{"mechanics", "not a list"};
        for (rapidjson::SizeType i = 0; i < v.Size(); ++i)
        {
            const std::string key = "mechanics[" + std::to_string(i) + "]";
            const Value& m = v[i];
            const Value* name = m.IsString() ? &m : nullptr;
            if (m.IsObject())
            {
                const auto found = m.FindMember("name");
                name = found != m.MemberEnd() && found->value.IsString() ? &found->value : nullptr;
            }
            if (name == nullptr)
                return Refusal{key, "neither a name nor an object with a name"};
            const std::string text = name->GetString();
            if (text == "turn")
                m_Level.turns = true;
            else if (text == "obstacle")
                m_Level.obstacleMechanic = true;
            else if (text == "scenery")
                m_Level.scenery = true;
            else if (text == "reload")
                m_Level.reload = true;
            else if (text == "hazard")
                m_Level.hazard = true;
            else if (const auto reader = MechanicReader(text))
            {
                if (auto refusal = (this->*reader)(m, key))
                    return refusal;
            }
            else
                return Refusal{key, "\"" + text + "\" is a mechanic the solver does not model"};
        }
        return std::nullopt;
    }

    // The mechanics that come with settings of their own, each read by its own step.
    using MechanicStep = std::optional<Refusal> (Reader::*)(const Value&, const std::string&);
    static MechanicStep MechanicReader(const std::string& name)
    {
        const std::pair<const char*, MechanicStep> kMechanics[] = {{"move limit", &Reader::ReadMoveLimit},
                                                                   {"raise switch", &Reader::ReadRaiseSwitch},
                                                                   {"pressure switch", &Reader::ReadPressureSwitch},
                                                                   {"slide swap", &Reader::ReadSlideSwap},
                                                                   {"key rotator", &Reader::ReadPlacedMechanic},
                                                                   {"pivot rotator", &Reader::ReadPlacedMechanic},
                                                                   {"docking trigger", &Reader::ReadPlacedMechanic},
                                                                   {"checkpoint", &Reader::ReadPlacedMechanic}};
        for (const auto& [known, step] : kMechanics)
        {
            if (name == known)
                return step;
        }
        return nullptr;
    }

    std::optional<Refusal> ReadMoveLimit(const Value& m, const std::string& key)
    {
        // Two stages are the fewest that allow a move: the step onto the last stage fails the level.
        constexpr int kFewestStages = 2;
        constexpr int kMostStages = 40;
        if (!m.IsObject())
            return Refusal{key, "\"move limit\" needs its number of stages"};
        if (auto refusal = OnlyKeys(m, key, {"name", "stages"}))
            return refusal;
        const auto stages = m.FindMember("stages");
        int count = 0;
        if (stages == m.MemberEnd() || !WholeNumber(stages->value, count) || count < kFewestStages + 1 || count > kMostStages)
            return Refusal{key + ".stages", "not a number of stages from 3 to 40"};
        m_Level.moveLimitStages = count;
        return std::nullopt;
    }

    std::optional<Refusal> ReadRaiseSwitch(const Value& m, const std::string& key)
    {
        if (!m.IsObject())
            return Refusal{key, "\"raise switch\" needs its offsets"};
        if (auto refusal = OnlyKeys(m, key, {"name", "offsets"}))
            return refusal;
        const auto offsets = m.FindMember("offsets");
        if (offsets == m.MemberEnd() || !offsets->value.IsObject() || offsets->value.ObjectEmpty())
            return Refusal{key + ".offsets", "not an object of faces and whole-number offsets"};
        RaiseSwitch raise;
        for (auto face = offsets->value.MemberBegin(); face != offsets->value.MemberEnd(); ++face)
        {
            Direction d;
            int offset = 0;
            if (!ReadDirection(face->name, d))
                return Refusal{key + ".offsets." + face->name.GetString(), "not one of +x, -x, +y, -y, +z, -z"};
            if (!WholeNumber(face->value, offset) || offset == 0 || std::abs(offset) > kGridLimit)
                return Refusal{key + ".offsets." + face->name.GetString(), "not a whole-number offset other than 0"};
            raise.offsets[static_cast<int>(d)] = offset;
        }
        m_Level.raiseSwitch = raise;
        return std::nullopt;
    }

    // The mechanics placed on named tiles: each key a cell with a tile, or a face.
    std::optional<Refusal> ReadPlacedMechanic(const Value& m, const std::string& key)
    {
        const std::string name = m.IsString() ? m.GetString() : m.FindMember("name")->value.GetString();
        if (!m.IsObject())
            return Refusal{key, "\"" + name + "\" needs its tiles"};
        auto cell = [&](const char* member, Cell& out) -> std::optional<Refusal> {
            const auto found = m.FindMember(member);
            if (found == m.MemberEnd() || !ReadCell(found->value, out))
                return Refusal{key + "." + member, "off the grid: not three whole numbers within " + std::to_string(kGridLimit)};
            if (m_Level.TileAt(out) < 0)
                return Refusal{key + "." + member, "no tile at " + CellText(out)};
            if (!Level::IsWalkable(m_Level.tiles[size_t(m_Level.TileAt(out))]))
                return Refusal{key + "." + member, "on a fixed tile"};
            return std::nullopt;
        };
        auto face = [&](const char* member, Direction& out) -> std::optional<Refusal> {
            const auto found = m.FindMember(member);
            if (found == m.MemberEnd() || !ReadDirection(found->value, out))
                return Refusal{key + "." + member, "not one of +x, -x, +y, -y, +z, -z"};
            return std::nullopt;
        };
        std::optional<Refusal> refusal;
        if (name == "key rotator")
        {
            KeyRotator k;
            if ((refusal = OnlyKeys(m, key, {"name", "key", "switch"})) || (refusal = cell("key", k.key)) || (refusal = cell("switch", k.keySwitch)))
                return refusal;
            m_Level.keyRotator = k;
        }
        else if (name == "pivot rotator")
        {
            PivotMarker p;
            if ((refusal = OnlyKeys(m, key, {"name", "tile", "up"})) || (refusal = cell("tile", p.tile)) || (refusal = face("up", p.up)))
                return refusal;
            m_Level.pivotMarker = p;
        }
        else if (name == "docking trigger")
        {
            Dock d;
            if ((refusal = OnlyKeys(m, key, {"name", "dock", "anchor", "up", "facing"})) || (refusal = cell("dock", d.dock)) ||
                (refusal = cell("anchor", d.anchor)) || (refusal = face("up", d.up)) || (refusal = face("facing", d.facing)))
                return refusal;
            if (AxisOf(d.up) == AxisOf(d.facing))
                return Refusal{key + ".facing", "along the up axis"};
            m_Level.dock = d;
        }
        else
        {
            Checkpoint c;
            if ((refusal = OnlyKeys(m, key, {"name", "tile"})) || (refusal = cell("tile", c.tile)))
                return refusal;
            m_Level.checkpoint = c;
        }
        return std::nullopt;
    }

    // The placed mechanics against each other and the rest: one trigger a tile, a key that can fly.
    std::optional<Refusal> CheckPlacedMechanics() const
    {
        const Level& l = m_Level;
        // A displaced key keeps to the state's byte-sized cells.
        constexpr int kFarthestKeyCell = 6;
        std::vector<std::pair<Cell, const char*>> triggers = {{l.goalTile, "the goal"}};
        for (const Tile& t : l.tiles)
        {
            if (t.kind == TileKind::RaiseSwitch)
                triggers.push_back({t.at, "the raise switch"});
            if (t.kind == TileKind::PressureSwitch)
                triggers.push_back({t.at, "the pressure switch"});
            if (t.kind == TileKind::SlideSwap)
                triggers.push_back({t.at, "the slide swap"});
            if (t.kind == TileKind::Reload)
                triggers.push_back({t.at, "a reload trigger"});
        }
        auto trigger = [&](const Cell& at, const char* what, const std::string& key) -> std::optional<Refusal> {
            for (const auto& [cell, other] : triggers)
            {
                if (cell == at)
                    return Refusal{key, std::string("on the tile of ") + other};
            }
            if (at == l.characterTile)
                return Refusal{key, "the character starts on it"};
            triggers.push_back({at, what});
            return std::nullopt;
        };
        std::optional<Refusal> refusal;
        if (l.keyRotator)
        {
            const Cell& key = l.keyRotator->key;
            if (key == l.goalTile || key == l.characterTile || key == l.keyRotator->keySwitch)
                return Refusal{"mechanics.key rotator.key", "the key is the goal's, the character's or the switch's tile"};
            if (std::abs(key.x) > kFarthestKeyCell || std::abs(key.y) > kFarthestKeyCell || std::abs(key.z) > kFarthestKeyCell)
                return Refusal{"mechanics.key rotator.key", "farther than 6 from the origin on an axis: its start lies off the grid"};
            // Away, it lies beyond the board as the camera sees it: never in front of the camera, where the
            // tap's ray would not meet it.
            const float towardsCamera = float(key.x) * l.cameraPosition[0] + float(key.y) * l.cameraPosition[1] + float(key.z) * l.cameraPosition[2];
            if (towardsCamera >= 0)
                return Refusal{"mechanics.key rotator.key", "on the camera's side of the origin: away, it would stand in front of the camera"};
            if (l.IsPickable(l.tiles[size_t(l.TileAt(key))]))
                return Refusal{"mechanics.key rotator.key", "the key carries a handle: a drag could pick it while it is away"};
            for (const Obstacle& o : l.obstacles)
            {
                if (o.tile == key)
                    return Refusal{"mechanics.key rotator.key", "an obstacle on the key"};
            }
            if ((refusal = trigger(l.keyRotator->keySwitch, "the key switch", "mechanics.key rotator.switch")))
                return refusal;
        }
        if (l.dock)
        {
            if (l.dock->dock == l.dock->anchor)
                return Refusal{"mechanics.docking trigger.anchor", "the dock's own tile"};
            if ((refusal = trigger(l.dock->dock, "the dock", "mechanics.docking trigger.dock")))
                return refusal;
        }
        if (l.checkpoint)
        {
            if (!l.moveLimitStages)
                return Refusal{"mechanics.checkpoint", "no \"move limit\" reloads the level, so the checkpoint is never read"};
            if ((refusal = trigger(l.checkpoint->tile, "the checkpoint", "mechanics.checkpoint.tile")))
                return refusal;
        }
        if (l.dock)
        {
            // Docked into a trigger, the character would set it off with no tap of its own.
            for (const auto& [cell, other] : triggers)
            {
                if (cell == l.dock->anchor)
                    return Refusal{"mechanics.docking trigger.anchor", std::string("on the tile of ") + other};
            }
            if (l.keyRotator && l.dock->anchor == l.keyRotator->key)
                return Refusal{"mechanics.docking trigger.anchor", "on the key, which starts away"};
        }
        return CheckPlacedBesideTheSwapAndReload();
    }

    // The placed mechanics beside the slide swap and the reload tiles: a tile the swap slides carries
    // none of them, the pivot marker (which hangs under a tile the swap could destroy) never meets the
    // swap, and a reload tile, which would start a life the checkpoint resumes, never meets the checkpoint.
    std::optional<Refusal> CheckPlacedBesideTheSwapAndReload() const
    {
        const Level& l = m_Level;
        if (l.slideSwap)
        {
            if (l.pivotMarker)
                return Refusal{"mechanics.pivot rotator", "beside a slide swap, whose destroyed tiles the marker could hang under"};
            std::vector<std::pair<Cell, const char*>> placed;
            if (l.keyRotator)
                placed.insert(placed.end(), {{l.keyRotator->key, "the key"}, {l.keyRotator->keySwitch, "the key switch"}});
            if (l.dock)
                placed.insert(placed.end(), {{l.dock->dock, "the dock"}, {l.dock->anchor, "the dock's anchor"}});
            if (l.checkpoint)
                placed.push_back({l.checkpoint->tile, "the checkpoint"});
            for (const auto& [cell, what] : placed)
            {
                if (l.IsOutgoing(cell) || l.IsIncoming(cell))
                    return Refusal{"mechanics.slide swap", std::string("the swap slides the tile of ") + what + " at " + CellText(cell)};
            }
        }
        if (l.reload && l.checkpoint)
            return Refusal{"mechanics.checkpoint", "beside a reload tile, whose restart the checkpoint would resume"};
        if (l.hazard && l.checkpoint)
            return Refusal{"mechanics.checkpoint", "beside a hazard, whose restart the checkpoint would resume"};
        return std::nullopt;
    }

    // {"name": "pressure switch"", "doors": [[x, y, z], ...]}: the cells the door blocks fill while it is up.
    std::optional<Refusal> ReadPressureSwitch(const Value& m, const std::string& key)
    {
        if (!m.IsObject())
            return Refusal{key, "\"pressure switch\" needs its doors"};
        if (auto refusal = OnlyKeys(m, key, {"name", "doors"}))
            return refusal;
        const auto doors = m.FindMember("doors");
        if (doors == m.MemberEnd() || !doors->value.IsArray() || doors->value.Empty())
            return Refusal{key + ".doors", "not a list of cells"};
        PressureSwitch pressure;
        for (rapidjson::SizeType i = 0; i < doors->value.Size(); ++i)
        {
            const std::string doorKey = key + ".doors[" + std::to_string(i) + "]";
            Cell door;
            if (!ReadCell(doors->value[i], door))
                return Refusal{doorKey, "off the grid: not three whole numbers within " + std::to_string(kGridLimit)};
            if (m_Level.TileAt(door) >= 0)
                return Refusal{doorKey, "a tile lies in the door at " + CellText(door)};
            pressure.doors.push_back(door);
        }
        m_Level.pressureSwitch = pressure;
        return std::nullopt;
    }

    // {"name": "slide swap", "outgoing": [{"tile": [..], "offset": [..]}], "incoming": [...]}
    std::optional<Refusal> ReadSlideSwap(const Value& m, const std::string& key)
    {
        if (!m.IsObject())
            return Refusal{key, "\"slide swap\" needs its outgoing and incoming tiles"};
        if (auto refusal = OnlyKeys(m, key, {"name", "outgoing", "incoming"}))
            return refusal;
        SlideSwap swap;
        for (auto [list, target] : {std::pair{"outgoing", &swap.outgoing}, std::pair{"incoming", &swap.incoming}})
        {
            const auto moves = m.FindMember(list);
            const std::string listKey = key + "." + list;
            if (moves == m.MemberEnd() || !moves->value.IsArray())
                return Refusal{listKey, "not a list of tiles with offsets"};
            for (rapidjson::SizeType i = 0; i < moves->value.Size(); ++i)
            {
                const std::string moveKey = listKey + "[" + std::to_string(i) + "]";
                const Value& v = moves->value[i];
                if (!v.IsObject())
                    return Refusal{moveKey, "not an object"};
                if (auto refusal = OnlyKeys(v, moveKey, {"tile", "offset"}))
                    return refusal;
                SlideMove move;
                const auto tile = v.FindMember("tile");
                if (tile == v.MemberEnd() || !ReadCell(tile->value, move.tile) || m_Level.TileAt(move.tile) < 0)
                    return Refusal{moveKey + ".tile", "not the cell of a tile"};
                const auto offset = v.FindMember("offset");
                if (offset == v.MemberEnd() || !ReadCell(offset->value, move.offset) || move.offset == Cell{})
                    return Refusal{moveKey + ".offset", "not a whole-number displacement other than none"};
                if (m_Level.IsOutgoing(move.tile) || m_Level.IsIncoming(move.tile))
                    return Refusal{moveKey + ".tile", "the tile at " + CellText(move.tile) + " slides twice"};
                target->push_back(move);
                m_Level.slideSwap = swap;
            }
        }
        if (swap.outgoing.empty() && swap.incoming.empty())
            return Refusal{key, "neither outgoing nor incoming tiles"};
        m_Level.slideSwap = swap;
        m_SlideSwapKey = key;
        return std::nullopt;
    }

    std::optional<Refusal> ReadCamera(const Value& v)
    {
        constexpr float kSmallestSize = 0.5f;
        if (!v.IsObject())
            return Refusal{"camera", "not an object"};
        if (auto refusal = OnlyKeys(v, "camera", {"position", "size"}))
            return refusal;
        const auto position = v.FindMember("position");
        if (position == v.MemberEnd() || !position->value.IsArray() || position->value.Size() != 3)
            return Refusal{"camera.position", "not three numbers"};
        float length = 0;
        for (rapidjson::SizeType i = 0; i < 3; ++i)
        {
            if (!position->value[i].IsNumber())
                return Refusal{"camera.position", "not three numbers"};
            m_Level.cameraPosition[i] = static_cast<float>(position->value[i].GetDouble());
            length += m_Level.cameraPosition[i] * m_Level.cameraPosition[i];
        }
        // It looks at the origin, so it cannot stand there; straight above has no upright view.
        if (length < 1 || (m_Level.cameraPosition[0] == 0 && m_Level.cameraPosition[2] == 0))
            return Refusal{"camera.position", "no view of the origin from there"};
        if (const auto size = v.FindMember("size"); size != v.MemberEnd())
        {
            if (!size->value.IsNumber() || size->value.GetDouble() < kSmallestSize || size->value.GetDouble() > kGridLimit)
                return Refusal{"camera.size", "not a view size from 0.5 to 60"};
            m_Level.cameraSize = static_cast<float>(size->value.GetDouble());
        }
        return std::nullopt;
    }

    std::optional<Refusal> ReadPalette(const Value& v)
    {
        if (!v.IsObject())
            return Refusal{"palette", "not an object"};
        Palette& p = m_Level.palette;
        const std::pair<const char*, Color*> kEntries[] = {{"background", &p.background}, {"tile", &p.tile},           {"fixed", &p.fixed}, {"turning", &p.handle},
                                                            {"goal", &p.goal},             {"character", &p.character}, {"obstacle", &p.obstacle},
                                                            {"raise switch", &p.raiseSwitch}, {"pressure switch", &p.pressureSwitch},
                                                            {"door", &p.door},             {"slide swap", &p.slideSwap}, {"reload", &p.reload},
                                                            {"key", &p.key},               {"dock", &p.dock},           {"checkpoint", &p.checkpoint}};
        for (auto member = v.MemberBegin(); member != v.MemberEnd(); ++member)
        {
            Color* target = nullptr;
            for (const auto& [name, colour] : kEntries)
                target = std::strcmp(member->name.GetString(), name) == 0 ? colour : target;
            const std::string key = std::string("palette.") + member->name.GetString();
            if (target == nullptr)
                return Refusal{key, "unknown key"};
            if (!ReadColour(member->value, *target))
                return Refusal{key, "not a colour \"#rrggbb\""};
        }
        return std::nullopt;
    }

    std::optional<Refusal> ReadPar(const Value& v)
    {
        if (!WholeNumber(v, m_Level.par) || m_Level.par < 1)
            return Refusal{"par", "not a whole number of moves from 1"};
        return std::nullopt;
    }

    // { "tile": [x, y, z], "<faceKey>": "+y" } with the tile present; extra keys may be allowed.
    std::optional<Refusal> TileAndFace(const Value& v, const std::string& key, const char* faceKey, Cell& tile, Direction& face,
                                       std::initializer_list<const char*> extra = {})
    {
        if (!v.IsObject())
            return Refusal{key, "not an object"};
        for (auto member = v.MemberBegin(); member != v.MemberEnd(); ++member)
        {
            const char* name = member->name.GetString();
            bool known = std::strcmp(name, "tile") == 0 || std::strcmp(name, faceKey) == 0;
            for (const char* e : extra)
                known = known || std::strcmp(name, e) == 0;
            if (!known)
                return Refusal{key + "." + name, "unknown key"};
        }
        const auto at = v.FindMember("tile");
        if (at == v.MemberEnd() || !ReadCell(at->value, tile))
            return Refusal{key + ".tile", "off the grid: not three whole numbers within " + std::to_string(kGridLimit)};
        if (m_Level.TileAt(tile) < 0)
            return Refusal{key + ".tile", "no tile at " + CellText(tile)};
        const auto f = v.FindMember(faceKey);
        if (f == v.MemberEnd() || !ReadDirection(f->value, face))
            return Refusal{key + "." + faceKey, "not one of +x, -x, +y, -y, +z, -z"};
        return std::nullopt;
    }

    // What the keys say must agree with each other.
    std::optional<Refusal> CheckAgreement() const
    {
        const Level& l = m_Level;
        if (l.obstacleMechanic != !l.obstacles.empty())
            return Refusal{"mechanics", l.obstacles.empty() ? "\"obstacle\" is listed but there are no obstacles" : "obstacles are placed but \"obstacle\" is not listed"};
        if (l.turns != !l.slices.empty())
            return Refusal{"mechanics", l.slices.empty() ? "\"turn\" is listed but there are no slices" : "slices are listed but \"turn\" is not"};
        int switches = 0;
        for (size_t i = 0; i < l.tiles.size(); ++i)
        {
            const Tile& t = l.tiles[i];
            const std::string key = "tiles[" + std::to_string(i) + "].kind";
            if (t.kind == TileKind::Goal && t.at != l.goalTile)
                return Refusal{key, "a goal tile that is not the goal's tile"};
            if (t.kind == TileKind::RaiseSwitch && ++switches > 1)
                return Refusal{key, "a second raise switch"};
        }
        if (l.raiseSwitch.has_value() != (switches == 1))
            return Refusal{"mechanics", switches == 0 ? "\"raise switch\" is listed but no tile is one" : "a raise switch tile but \"raise switch\" is not listed"};
        if (auto refusal = CheckKindAgreement(TileKind::PressureSwitch, l.pressureSwitch.has_value(), "pressure switch"))
            return refusal;
        if (auto refusal = CheckKindAgreement(TileKind::SlideSwap, l.slideSwap.has_value(), "slide swap"))
            return refusal;
        int reloads = 0;
        for (const Tile& t : l.tiles)
            reloads += t.kind == TileKind::Reload ? 1 : 0;
        if (l.reload != (reloads > 0))
            return Refusal{"mechanics", reloads == 0 ? "\"reload\" is listed but no tile is one" : "a reload tile but \"reload\" is not listed"};
        if (auto refusal = CheckSlideSwap())
            return refusal;
        const TileKind start = l.tiles[l.TileAt(l.characterTile)].kind;
        if (start == TileKind::PressureSwitch || start == TileKind::SlideSwap || start == TileKind::Reload)
            return Refusal{"character.tile", "on a tile whose trigger the character would start inside"};
        const Tile& character = l.tiles[l.TileAt(l.characterTile)];
        if (!Level::IsWalkable(character))
            return Refusal{"character.tile", "on a fixed tile"};
        if (!Level::IsWalkable(l.tiles[l.TileAt(l.goalTile)]))
            return Refusal{"goal.tile", "on a fixed tile"};
        return CheckPlacedMechanics();
    }

    // One tile of the kind exactly when its mechanic is listed.
    std::optional<Refusal> CheckKindAgreement(TileKind kind, bool listed, const std::string& name) const
    {
        int count = 0;
        for (size_t i = 0; i < m_Level.tiles.size(); ++i)
        {
            if (m_Level.tiles[i].kind == kind && ++count > 1)
                return Refusal{"tiles[" + std::to_string(i) + "].kind", "a second " + name};
        }
        if (listed != (count == 1))
            return Refusal{"mechanics", count == 0 ? "\"" + name + "\" is listed but no tile is one" : "a " + name + " tile but \"" + name + "\" is not listed"};
        return std::nullopt;
    }

    // What the swap destroys must not hold the character, the goal or a trigger; what comes in
    // waits where it is.
    std::optional<Refusal> CheckSlideSwap() const
    {
        if (!m_Level.slideSwap)
            return std::nullopt;
        for (size_t i = 0; i < m_Level.slideSwap->outgoing.size(); ++i)
        {
            const Cell at = m_Level.slideSwap->outgoing[i].tile;
            const TileKind kind = m_Level.tiles[m_Level.TileAt(at)].kind;
            if (at == m_Level.characterTile || at == m_Level.goalTile || (kind != TileKind::Plain && kind != TileKind::Fixed))
                return Refusal{m_SlideSwapKey + ".outgoing[" + std::to_string(i) + "].tile", "the swap would destroy the character, the goal or a trigger at " + CellText(at)};
        }
        for (size_t i = 0; i < m_Level.slideSwap->incoming.size(); ++i)
        {
            const Cell at = m_Level.slideSwap->incoming[i].tile;
            if (at == m_Level.characterTile || at == m_Level.goalTile || m_Level.tiles[m_Level.TileAt(at)].kind != TileKind::Plain)
                return Refusal{m_SlideSwapKey + ".incoming[" + std::to_string(i) + "].tile", "not a plain tile waiting out of reach at " + CellText(at)};
        }
        return std::nullopt;
    }

    Level& m_Level;
    std::string m_SlideSwapKey;
};
} // namespace

int Level::TileAt(const Cell& cell) const
{
    for (size_t i = 0; i < tiles.size(); ++i)
    {
        if (tiles[i].at == cell)
            return static_cast<int>(i);
    }
    return -1;
}

bool Level::IsPickable(const Tile& tile) const
{
    // A tile waiting for the swap lies out of sight: nothing to pick there.
    if (!IsWalkable(tile) || slices.empty() || IsIncoming(tile.at))
        return false;
    for (int a = 0; a < kAxisCount; ++a)
    {
        const Slice through{static_cast<Axis>(a), Coordinate(tile.at, static_cast<Axis>(a))};
        bool listed = false;
        for (const Slice& s : slices)
            listed = listed || s == through;
        if (!listed)
            return false;
    }
    return true;
}

bool Level::IsIncoming(const Cell& tile) const
{
    if (!slideSwap)
        return false;
    return std::any_of(slideSwap->incoming.begin(), slideSwap->incoming.end(), [&](const SlideMove& m) { return m.tile == tile; });
}

bool Level::IsOutgoing(const Cell& tile) const
{
    if (!slideSwap)
        return false;
    return std::any_of(slideSwap->outgoing.begin(), slideSwap->outgoing.end(), [&](const SlideMove& m) { return m.tile == tile; });
}

bool Read(const std::string& text, const std::string& file, Level& level, Error& error)
{
    level = Level{};
    level.file = file;
    ShellJsonDocument document; // its parse stacks are safe to test for room while empty
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError())
    {
        error = {file, "(top)", std::string("not JSON: ") + rapidjson::GetParseError_En(document.GetParseError()) + " at offset " +
                                    std::to_string(document.GetErrorOffset())};
        return false;
    }
    Reader reader(level);
    if (auto refusal = reader.Run(document))
    {
        error = {file, refusal->key, refusal->reason};
        return false;
    }
    return true;
}

bool ReadFile(const std::string& path, Level& level, Error& error)
{
    std::ifstream in(path, std::ios::binary);
    const std::string file = std::filesystem::path(path).filename().string();
    if (!in)
    {
        error = {file, "(file)", "cannot be read"};
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return Read(text.str(), file, level, error);
}
} // namespace LevelSource
