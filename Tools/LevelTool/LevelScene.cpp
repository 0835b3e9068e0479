#include "Tools/LevelTool/LevelScene.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Goals/FinaleGoal.h"
#include "Scripts/Game/Goals/LevelGoals.h"
#include "Tools/LevelTool/LevelFrontScenes.h"
#include "Tools/LevelTool/LevelMenuButton.h"
#include "Tools/LevelTool/LevelRules.h"
#include "Tools/LevelTool/LevelRulesHazard.h"
#include "Tools/LevelTool/LevelRulesPressureSwitch.h"
#include "Tools/LevelTool/LevelRulesReload.h"
#include "Tools/LevelTool/LevelRulesSlideSwap.h"
#include "Tools/LevelTool/LevelSceneParts.h"
#include "Tools/LevelTool/LevelScripts.h"
#include "Tools/LevelTool/LevelSounds.h"
#include "Tools/LevelTool/LevelView.h"
#include "Tools/LevelTool/SceneWriter.h"

using namespace LevelGrid;
using namespace LevelScripts;
using LevelSource::Level;
using LevelSource::TileKind;
using Vec3 = SceneWriter::Vec3;
using Placement = SceneWriter::Placement;
using LevelSounds::Playback;
using LevelSounds::Sound;

namespace LevelScene
{
namespace
{
constexpr const char* kLitShader = "Tavix/Lit/Color";
// A tile is a unit cube centred on its cell; the gap between the drawn cubes shows their edges.
constexpr double kCubeScale = 0.96;
constexpr double kCharacterRadius = 0.2;
constexpr double kGoalTriggerSize = 0.5;
constexpr double kNearClip = 0.3;

std::string Str(int v)
{
    return std::to_string(v);
}

using Quaternion = std::array<double, 4>; // x, y, z, w

Quaternion Conjugate(const Quaternion& q)
{
    return {-q[0], -q[1], -q[2], q[3]};
}

Quaternion Multiply(const Quaternion& a, const Quaternion& b)
{
    return {a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1], a[3] * b[1] - a[0] * b[2] + a[1] * b[3] + a[2] * b[0],
            a[3] * b[2] + a[0] * b[1] - a[1] * b[0] + a[2] * b[3], a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2]};
}

// The shared assets: the two built-in meshes and one lit material per palette colour.
struct Assets
{
    SceneWriter writer;
    std::string file;
    int cube = 0, sphere = 0;
    int tile = 0, fixed = 0, handle = 0, goal = 0, character = 0, obstacle = 0, raiseSwitch = 0, marker = 0;

    Assets(const LevelSource::Palette& p, int buildIndex) : file(AssetsStem(buildIndex))
    {
        writer.AddAsset("PreloadData", "");
        cube = writer.AddAsset("Mesh", "\"m_Name\": \"Cube\"", "\"primitive\": \"Cube\"");
        sphere = writer.AddAsset("Mesh", "\"m_Name\": \"Sphere\"", "\"primitive\": \"Sphere\"");
        tile = Material("Tile", p.tile);
        fixed = Material("Fixed Tile", p.fixed);
        handle = Material("Turning Tile", p.handle);
        goal = Material("Goal", p.goal);
        character = Material("Character", p.character);
        obstacle = Material("Obstacle", p.obstacle);
        raiseSwitch = Material("Raise Switch", p.raiseSwitch);
        marker = Material("Marker", {1.0f, 0.85f, 0.2f});
    }

    int Material(const char* name, const LevelSource::Color& c)
    {
        return writer.AddAsset("Material", std::string("\"m_Name\": ") + SceneWriter::Quoted(name) + ", \"m_Shader\": {\"shader\": \"" + kLitShader +
                                               "\"}, \"m_SavedProperties\": {\"m_Colors\": [{\"first\": {\"name\": \"_Color\"}, \"second\": " +
                                               SceneWriter::Colour(c.r, c.g, c.b) + "}]}");
    }

    std::string Ref(int id) const { return SceneWriter::Ref(id, file.c_str()); }

    // A mechanic's material, made once by its name.
    int Named(const char* name, const LevelSource::Color& c)
    {
        const auto found = named.find(name);
        return found != named.end() ? found->second : named[name] = Material(name, c);
    }
    std::map<std::string, int> named;
};

class LevelWriter
{
public:
    LevelWriter(const Level& level, const ParTable& pars, const Finish& finish)
        : m_Level(level), m_Pars(pars), m_Finish(finish), m_Build(finish.buildIndex >= 0 ? finish.buildIndex : kFirstLevelScene + level.index),
          m_Assets(level.palette, m_Build),
          m_Camera(level.cameraPosition, level.cameraSize, level.cameraTarget)
    {
    }

    Sources Run()
    {
        Camera();
        Lights();
        const auto stepSound = m_Scene.Add("Step Sound", 0);
        LevelSounds::AddSource(m_Scene, stepSound, Sound::Step);
        // The key lines up with the world object's yaw: the board, which never turns as a whole.
        m_Board = m_Scene.Add("Board", 0, {}, 0, m_Level.keyRotator ? kWorldTagId : 0);
        if (m_Level.turns)
            DragRotator();
        for (size_t i = 0; i < m_Level.tiles.size(); ++i)
            m_Tiles.push_back(Tile(i));
        for (const LevelSource::Obstacle& o : m_Level.obstacles)
            Obstacle(o);
        Character(stepSound);
        const SceneWriter::Node goal = Goal();
        if (m_Level.raiseSwitch)
            RaiseSwitch();
        if (m_Level.scenery || m_Level.pressureSwitch)
            Scenery();
        PlaceMechanisms();
        Canvas();
        if (m_Finish.completionKey != nullptr)
        {
            m_Scene.AddBehaviour(goal, kPrefFlagSetter, "\"prefKey\": " + SceneWriter::Quoted(m_Finish.completionKey));
            m_Scene.AddBehaviour(goal, kMarkDoneOnArrival);
        }
        // Last: the ending goal names the canvas's fade images.
        switch (m_Finish.goal)
        {
        case Finish::Goal::Level:
            m_Scene.AddBehaviour(goal, kLevelGoal, "\"goalMarker\": " + SceneWriter::Ref(m_Flag.object));
            break;
        case Finish::Goal::Finale:
            FinaleGoal(goal);
            break;
        case Finish::Goal::Ending:
            m_Scene.AddBehaviour(goal, kEndingGoal, "\"flagObject\": " + SceneWriter::Ref(m_Flag.object) + ", \"fadeGraphicA\": " + SceneWriter::Ref(m_FadeImages[0]) +
                                                        ", \"fadeGraphicB\": " + SceneWriter::Ref(m_FadeImages[1]));
            break;
        }
        return {m_Scene.Text(), m_Assets.writer.Text()};
    }

private:
    void Render(const SceneWriter::Node& node, int mesh, int material, bool shown = true)
    {
        m_Scene.AddComponent(node, "MeshFilter", "\"m_Mesh\": " + m_Assets.Ref(mesh));
        m_Scene.AddComponent(node, "MeshRenderer", std::string("\"m_Enabled\": ") + (shown ? "true" : "false") +
                                                       ", \"m_LightProbeUsage\": 0, \"m_Materials\": [" + m_Assets.Ref(material) + "]");
    }

    void Camera()
    {
        Placement at;
        at.position = m_Camera.position;
        at.rotation = m_Camera.Rotation();
        const auto camera = m_Scene.Add("Main Camera", 0, at, 0, kMainCameraTag);
        m_CameraNode = camera;
        const LevelSource::Color& bg = m_Level.palette.background;
        m_Scene.AddComponent(camera, "Camera",
                             "\"m_ClearFlags\": 2, \"m_BackGroundColor\": " + SceneWriter::Colour(bg.r, bg.g, bg.b) +
                                 ", \"m_NormalizedViewPortRect\": {\"x\": 0, \"y\": 0, \"width\": 1, \"height\": 1}, \"near clip plane\": " + SceneWriter::Number(kNearClip) +
                                 ", \"far clip plane\": 100, \"field of view\": 50, \"orthographic\": true, \"orthographic size\": " +
                                 SceneWriter::Number(m_Level.cameraSize) + ", \"m_Depth\": -1, \"m_CullingMask\": {\"m_Bits\": 4294967295}, " + kCameraTargets);
        m_Scene.AddComponent(camera, "AudioListener");
        if (m_Finish.goal == Finish::Goal::Finale)
        {
            // The finale fades the gradient behind the board, drawn by the background camera this builds.
            constexpr int kBackgroundLayer = 31;
            const LevelSource::Color& top = m_Level.palette.background;
            m_Scene.AddBehaviour(camera, kCameraSetup,
                                 "\"topColour\": " + SceneWriter::Colour(top.r, top.g, top.b) + ", \"bottomColour\": " +
                                     SceneWriter::Colour(top.r * 0.5f, top.g * 0.5f, top.b * 0.5f) + ", \"backgroundLayer\": " + Str(kBackgroundLayer) +
                                     ", \"quadShader\": {\"shader\": \"Tavix/Unlit/VertexColor\"}");
        }
    }

    void Lights()
    {
        // The sun comes from over the camera's shoulder so the faces the player taps are lit. It casts no
        // shadow: shining along the orthographic camera's view, every shadow falls behind its caster,
        // where the camera never sees it.
        Placement sunAt;
        sunAt.rotation = LevelView::RotationFromAxes(m_Camera.right, m_Camera.up, m_Camera.forward);
        const auto sun = m_Scene.Add("Sun", 0, sunAt);
        m_Scene.AddComponent(sun, "Light",
                             "\"m_Enabled\": true, \"m_Type\": 1, \"m_Color\": {\"r\": 1, \"g\": 0.96, \"b\": 0.9, \"a\": 1}, \"m_Intensity\": 1, "
                             "\"m_Shadows\": {\"m_Type\": 0}");
        Placement lampAt;
        lampAt.position = {0, 4, 0};
        const auto lamp = m_Scene.Add("Lamp", 0, lampAt);
        m_Scene.AddComponent(lamp, "Light",
                             "\"m_Enabled\": true, \"m_Type\": 2, \"m_Color\": {\"r\": 0.6, \"g\": 0.7, \"b\": 1, \"a\": 1}, \"m_Intensity\": 0.8, "
                             "\"m_Range\": 12");
    }

    void DragRotator()
    {
        const auto rotator = m_Scene.Add("Drag Rotator", m_Board.transform);
        const auto sounds = m_Scene.Add("Turn Sounds", rotator.transform);
        // The loop under a dragged slice, the loop under an automatic turn, the release's snap.
        LevelSounds::AddSource(m_Scene, sounds, Sound::Turn, Playback::Loop);
        LevelSounds::AddSource(m_Scene, sounds, Sound::Turn, Playback::Loop);
        LevelSounds::AddSource(m_Scene, rotator, Sound::Snap);
        m_Scene.AddBehaviour(rotator, kDragRotator,
                             "\"soundHolder\": " + SceneWriter::Ref(sounds.object) + ", \"pickMask\": {\"m_Bits\": " + Str(kHandleLayerMask) + "}");
    }

    SceneWriter::Node Tile(size_t index)
    {
        const LevelSource::Tile& source = m_Level.tiles[index];
        Placement at;
        at.position = {double(source.at.x), double(source.at.y), double(source.at.z)};
        const bool walkable = Level::IsWalkable(source);
        const auto tile = m_Scene.Add("Tile " + Str(int(index)), m_Board.transform, at, walkable ? kTileLayer : kFixedLayer, kTileTagId);
        m_Scene.AddComponent(tile, "BoxCollider", "\"m_Size\": {\"x\": 1, \"y\": 1, \"z\": 1}");
        m_Scene.AddBehaviour(tile, kTileHeightMarker, "\"heightIndex\": " + Str(source.height));
        // A sliding tile draws itself: the swap shows and hides the renderer of the object it moves.
        const bool slides = m_Level.IsIncoming(source.at) || m_Level.IsOutgoing(source.at);
        Placement blockAt;
        blockAt.scale = {kCubeScale, kCubeScale, kCubeScale};
        const auto block = slides ? tile : m_Scene.Add("Block", tile.transform, blockAt, walkable ? kTileLayer : kFixedLayer);
        int material = walkable ? m_Assets.tile : m_Assets.fixed;
        if (m_Level.IsPickable(source))
        {
            // A piece of its own: the drag gathers and turns it with its tile's slice.
            constexpr double kHandleSize = 0.9;
            const std::string size = SceneWriter::Number(kHandleSize);
            const auto handle = m_Scene.Add("Handle", tile.transform, {}, kHandleLayer, kTileTagId);
            m_Scene.AddComponent(handle, "BoxCollider", "\"m_Size\": {\"x\": " + size + ", \"y\": " + size + ", \"z\": " + size + "}");
            material = m_Assets.handle;
        }
        if (source.kind == TileKind::Goal || source.at == m_Level.goalTile)
            material = m_Assets.goal;
        Render(block, m_Assets.cube, material, !m_Level.IsIncoming(source.at));
        return tile;
    }

    bool IsLevelScene() const { return m_Build - kFirstLevelScene < LevelSource::kLevelCount; }

    SceneParts Parts()
    {
        return {m_Scene, m_Tiles, m_Build, [this](const SceneWriter::Node& node, const char* material, float r, float g, float b) {
                    Render(node, m_Assets.cube, m_Assets.Named(material, {r, g, b}));
                }};
    }

    void PlaceMechanisms()
    {
        SceneParts parts = Parts();
        if (m_Level.pressureSwitch)
            LevelRulesPressureSwitch::Place(m_Level, parts);
        if (m_Level.slideSwap)
            LevelRulesSlideSwap::Place(m_Level, parts);
        if (m_Level.reload)
            LevelRulesReload::Place(m_Level, parts);
        if (m_Level.keyRotator)
            LevelRules::PlaceKeyRotator(m_Level, parts);
        if (m_Level.pivotMarker)
            LevelRules::PlacePivotRotator(m_Level, parts);
        if (m_Level.dock)
            LevelRules::PlaceDock(m_Level, parts);
        if (m_Level.checkpoint)
            LevelRules::PlaceCheckpoint(m_Level, parts);
    }

    // What sits on a face, `lift` units out of it, standing along the face's normal.
    Placement OnFace(Direction face, double lift, Vec3 scale) const
    {
        const Cell n = VectorOf(face);
        Placement at;
        const double out = 0.5 + lift; // from the cube's centre, where the tile's transform stands
        at.position = {n.x * out, n.y * out, n.z * out};
        const Direction forward = AxisOf(face) == Axis::Z ? Direction::PlusY : Direction::PlusZ;
        at.rotation = LevelView::RotationFromAxes(face, forward);
        at.scale = scale;
        return at;
    }

    void Obstacle(const LevelSource::Obstacle& o)
    {
        constexpr double kLift = 0.12;
        const auto& tile = m_Tiles[size_t(m_Level.TileAt(o.tile))];
        const auto obstacle = m_Scene.Add("Obstacle", tile.transform, OnFace(o.face, kLift, {0.6, 0.24, 0.6}), kIgnoreRaycastLayer, kObstacleTagId);
        Render(obstacle, m_Assets.cube, m_Assets.obstacle);
    }

    void Character(const SceneWriter::Node& stepSound)
    {
        const auto& tile = m_Tiles[size_t(m_Level.TileAt(m_Level.characterTile))];
        Placement at;
        at.rotation = LevelView::RotationFromAxes(m_Level.characterUp, m_Level.characterFacing);
        const auto player = m_Scene.Add("Player", tile.transform, at, kIgnoreRaycastLayer, kCharacterTagId);
        m_Scene.AddComponent(player, "SphereCollider", "\"m_Radius\": " + SceneWriter::Number(kCharacterRadius));
        m_Scene.AddComponent(player, "Rigidbody", "\"m_UseGravity\": false, \"m_IsKinematic\": true, \"m_Mass\": 1");
        LevelSounds::AddSource(m_Scene, player, Sound::Blocked);
        m_Scene.AddBehaviour(player, kTapController, "\"soundObject\": " + SceneWriter::Ref(stepSound.object) + ", \"animationControl\": false");
        m_Scene.AddBehaviour(player, kPlayerReaction);
        if (m_Level.hazard)
            LevelRulesHazard::Place(Parts(), player);
        // The character stands in its tile's centre: its body is drawn on the face along its up axis.
        Placement bodyAt;
        bodyAt.position = {0, 0.5 + 0.28, 0};
        bodyAt.scale = {0.55, 0.55, 0.55};
        Render(m_Scene.Add("Body", player.transform, bodyAt, kIgnoreRaycastLayer), m_Assets.sphere, m_Assets.character);
    }

    SceneWriter::Node Goal()
    {
        const auto& tile = m_Tiles[size_t(m_Level.TileAt(m_Level.goalTile))];
        // Standing on the pad's face: the flag rises out of the face the character arrives on.
        Placement goalAt;
        goalAt.rotation = OnFace(m_Level.goalFace, 0, {1, 1, 1}).rotation;
        const auto goal = m_Scene.Add("Goal", tile.transform, goalAt, kIgnoreRaycastLayer);
        const std::string size = SceneWriter::Number(kGoalTriggerSize);
        m_Scene.AddComponent(goal, "BoxCollider", "\"m_Size\": {\"x\": " + size + ", \"y\": " + size + ", \"z\": " + size + "}, \"m_IsTrigger\": true");
        LevelSounds::AddSource(m_Scene, goal, Sound::Goal);
        // The flag the goal raises when the character arrives, placed in the tile's frame through the
        // goal's turn: along the normal of a top face, upright before a side face.
        constexpr double kFlagThickness = 0.06;
        const Quaternion toGoal = Conjugate(goalAt.rotation);
        const Quaternion standing = LevelView::FlagAxis(m_Level.goalFace) == m_Level.goalFace ? goalAt.rotation : Quaternion{0, 0, 0, 1};
        Placement flagAt;
        flagAt.position = LevelView::Rotated(toGoal, LevelView::FlagCentre(m_Level.goalFace));
        flagAt.rotation = Multiply(toGoal, standing);
        flagAt.scale = {kFlagThickness, LevelView::kFlagLength, kFlagThickness};
        m_Flag = m_Scene.Add("Goal Flag", goal.transform, flagAt, kIgnoreRaycastLayer);
        Render(m_Flag, m_Assets.cube, m_Assets.marker);
        m_Pad = m_Scene.Add("Goal Pad", tile.transform, OnFace(m_Level.goalFace, 0.01, {0.7, 0.02, 0.7}), kIgnoreRaycastLayer);
        Render(m_Pad, m_Assets.cube, m_Assets.marker);
        return goal;
    }

    // The point on the level plane at height y that shows at the pixel (y from the top).
    Vec3 AtPixel(double x, double y, double height) const
    {
        const Vec3 start = LevelView::WorldPoint(m_Camera, {x, y}, 0);
        const double along = (height - start[1]) / m_Camera.forward[1];
        return {start[0] + m_Camera.forward[0] * along, height, start[2] + m_Camera.forward[2] * along};
    }

    // Where a riser of the given scale waits showing at the pixel (under the view's bottom edge), as
    // deep along the view as it may be for the finale's rise to the riser height to carry it wholly
    // past the near clip plane, out of the view, rather than leave it cut there.
    Vec3 RiserStart(double x, double y, const Vec3& scale) const
    {
        constexpr double kPastNear = 0.2;
        const Vec3 start = LevelView::WorldPoint(m_Camera, {x, y}, 0);
        const Vec3& f = m_Camera.forward;
        double halfDepth = 0;
        for (size_t i = 0; i < 3; ++i)
            halfDepth += std::abs(f[i]) * scale[i] / 2;
        // Risen from depth t, the riser's middle lies t (1 - f.y^2) + (rise - start.y) f.y deep.
        const double rise = Game::FinaleGoal::kRiseHeight;
        const double t = (kNearClip - kPastNear - halfDepth - (rise - start[1]) * f[1]) / (1 - f[1] * f[1]);
        return {start[0] + f[0] * t, start[1] + f[1] * t, start[2] + f[2] * t};
    }

    // Half the width and height on the screen, in pixels, of an unturned box of the given scale.
    std::array<double, 2> HalfPixels(const Vec3& scale) const
    {
        std::array<double, 2> half{0, 0};
        for (size_t i = 0; i < 3; ++i)
        {
            half[0] += std::abs(m_Camera.right[i]) * scale[i] / 2;
            half[1] += std::abs(m_Camera.up[i]) * scale[i] / 2;
        }
        const double units = LevelView::UnitsPerPixel(m_Camera);
        return {half[0] / units, half[1] / units};
    }

    // Whether a box of the scale at the point shows whole inside the screen.
    bool ShowsWhole(const Vec3& at, const Vec3& scale) const
    {
        const auto p = m_Camera.ExactScreenPoint(at);
        const auto half = HalfPixels(scale);
        return p[0] - half[0] >= 0 && p[0] + half[0] <= LevelView::kScreenWidth && p[1] - half[1] >= 0 && p[1] + half[1] <= LevelView::kScreenHeight;
    }

    // The sliding bar slides along x to the finale's slide end: it starts in the view's bottom part
    // when it shows whole there and at the slide's end, or else waits under the view's bottom edge,
    // as far below as the slide would lift it.
    Vec3 SliderStart(double height, const Vec3& scale) const
    {
        constexpr double kFromBottom = 90;
        constexpr double kBelowEdge = 16;
        const double width = LevelView::kScreenWidth, bottom = LevelView::kScreenHeight;
        const auto slid = [&](Vec3 at) { return at[0] = Game::FinaleGoal::kSlideX, at; };
        const Vec3 inView = AtPixel(width / 4, bottom - kFromBottom, height);
        if (ShowsWhole(inView, scale) && ShowsWhole(slid(inView), scale))
            return inView;
        double below = bottom + HalfPixels(scale)[1] + kBelowEdge;
        Vec3 at = AtPixel(width / 2, below, height);
        for (int round = 0; round < 4; ++round)
        {
            const double lift = m_Camera.ExactScreenPoint(at)[1] - m_Camera.ExactScreenPoint(slid(at))[1];
            at = AtPixel(width / 2, below + std::max(0.0, lift), height);
        }
        return at;
    }

    // The finale's staging around the board: the pad goes, the flag (the goal's first child) flattens,
    // four pillars wait under the view's bottom edge and rise up through it and out past the camera,
    // a bar slides, a tower grows, a badge pops, banners show one after another in the view's bottom
    // part, the background's gradient and two banners' materials fade in.
    void FinaleGoal(const SceneWriter::Node& goal)
    {
        constexpr double kStageDepth = -3;
        constexpr double kPillarOut = 4;
        constexpr double kBelowEdge = 16; // pixels between the view's bottom edge and a waiting pillar
        constexpr int kPillars = 4;
        const double width = LevelView::kScreenWidth, height = LevelView::kScreenHeight;
        const auto stage = m_Scene.Add("Finale Stage", 0);
        auto piece = [&](const std::string& name, Vec3 position, Vec3 scale, int material, bool active) {
            Placement at;
            at.position = position;
            at.scale = scale;
            const auto node = m_Scene.Add(name, stage.transform, at, kIgnoreRaycastLayer, 0, active);
            Render(node, m_Assets.cube, material);
            return node;
        };
        std::string risers;
        const Vec3 pillar = {0.5, 2, 0.5};
        for (int i = 0; i < kPillars; ++i)
        {
            const Vec3 at = RiserStart(width * (2 * i + 1) / (2 * kPillars), height + HalfPixels(pillar)[1] + kBelowEdge, pillar);
            const auto node = piece("Finale Pillar " + Str(i), at, pillar, m_Assets.handle, true);
            risers += (risers.empty() ? "" : ", ") + SceneWriter::Ref(node.transform);
        }
        const int bannerA = m_Assets.Material("Finale Banner A", m_Level.palette.goal);
        const int bannerB = m_Assets.Material("Finale Banner B", m_Level.palette.character);
        const Vec3 bar = {1.5, 0.2, 0.2};
        const auto slider = piece("Finale Bar", SliderStart(kStageDepth, bar), bar, m_Assets.marker, true);
        const auto tower = piece("Finale Tower", {0, kStageDepth, kPillarOut}, {0.6, 4, 0.6}, m_Assets.goal, false);
        const auto badge = piece("Finale Badge", {0, 1.5, 0}, {0.01, 0.01, 0.01}, m_Assets.marker, false);
        // The banners in the view's bottom part, behind the board.
        constexpr double kBannerFromBottom = 110;
        constexpr double kRibbonFromBottom = 240;
        const auto first = piece("Finale Banner", AtPixel(width / 2, height - kBannerFromBottom, kStageDepth), {3, 0.1, 0.6}, bannerA, false);
        const auto atGoal = piece("Finale Ribbon", AtPixel(width / 2, height - kRibbonFromBottom, kStageDepth), {0.2, 0.2, 3}, bannerB, false);
        const auto third = piece("Finale Light", {0, kStageDepth - 1, 0}, {2, 0.1, 2}, m_Assets.marker, false);
        const auto last = piece("Finale Crown", {0, 2.2, 0}, {0.4, 0.4, 0.4}, m_Assets.goal, false);
        const auto animated = m_Scene.Add("Finale Animation", stage.transform);
        m_Scene.AddComponent(animated, "Animation");
        const auto cloth = m_Scene.Add("Finale Cloth", stage.transform);
        // A cloth simulates the mesh of the skinned renderer beside it.
        m_Scene.AddComponent(cloth, "SkinnedMeshRenderer",
                             "\"m_Enabled\": true, \"m_Mesh\": " + m_Assets.Ref(m_Assets.cube) + ", \"m_Materials\": [" + m_Assets.Ref(bannerB) + "]");
        const int windCloth = m_Scene.AddComponent(cloth, "Cloth");
        const LevelSource::Color& top = m_Level.palette.background;
        const LevelSource::Color& bottom = m_Level.palette.goal;
        m_Scene.AddBehaviour(goal, kFinaleGoal,
                             "\"animatedObject\": " + SceneWriter::Ref(animated.object) + ", \"windCloth\": " + SceneWriter::Ref(windCloth) +
                                 ", \"slidingObject\": " + SceneWriter::Ref(slider.object) + ", \"growingObject\": " + SceneWriter::Ref(tower.object) +
                                 ", \"hiddenAtGoal\": " + SceneWriter::Ref(m_Pad.object) + ", \"shownAtGoal\": " + SceneWriter::Ref(atGoal.object) +
                                 ", \"risingObjects\": [" + risers + "], \"poppingObject\": " + SceneWriter::Ref(badge.object) +
                                 ", \"shownLast\": " + SceneWriter::Ref(last.object) + ", \"backgroundHolder\": " + SceneWriter::Ref(m_CameraNode.object) +
                                 ", \"fadeTopColour\": " + SceneWriter::Colour(top.r, top.g, top.b) +
                                 ", \"fadeBottomColour\": " + SceneWriter::Colour(bottom.r, bottom.g, bottom.b) +
                                 ", \"fadeMaterialA\": " + m_Assets.Ref(bannerA) + ", \"fadeMaterialB\": " + m_Assets.Ref(bannerB) +
                                 ", \"shownInThirdStep\": " + SceneWriter::Ref(third.object) + ", \"shownFirst\": " + SceneWriter::Ref(first.object));
    }

    void RaiseSwitch()
    {
        int tileIndex = 0;
        for (size_t i = 0; i < m_Level.tiles.size(); ++i)
            tileIndex = m_Level.tiles[i].kind == TileKind::RaiseSwitch ? int(i) : tileIndex;
        // On the top face, its trigger reaching down into the tile where the character stands.
        Placement at;
        at.position = {0, 0.4, 0};
        at.scale = {0.6, 0.4, 0.6};
        const auto block = m_Scene.Add("Raise Switch", m_Tiles[size_t(tileIndex)].transform, at, kIgnoreRaycastLayer);
        // The block's scale makes its unit trigger the block's own size.
        m_Scene.AddComponent(block, "BoxCollider", "\"m_Size\": {\"x\": 1, \"y\": 1, \"z\": 1}, \"m_IsTrigger\": true");
        const int sound = LevelSounds::AddSource(m_Scene, block, Sound::Switch);
        Render(block, m_Assets.cube, m_Assets.raiseSwitch);
        std::string fields = "\"switchSound\": " + SceneWriter::Ref(sound);
        const char* kFaces[] = {"PlusX", "MinusX", "PlusY", "MinusY", "PlusZ", "MinusZ"};
        for (int f = 0; f < kDirectionCount; ++f)
        {
            const auto& offset = m_Level.raiseSwitch->offsets[size_t(f)];
            fields += std::string(", \"raise") + kFaces[f] + "\": " + (offset ? "true" : "false");
            fields += std::string(", \"offset") + kFaces[f] + "\": " + Str(offset.value_or(0));
        }
        m_Scene.AddBehaviour(block, kTileRaiseTrigger, fields);
    }

    // The stage counter shows the moves left as pips in the screen's top left corner, apart from the
    // stars: a row of round pips, left-aligned, each stage's row turning about its own middle.
    void StageCounter(const SceneWriter::Node& canvas, int stages)
    {
        constexpr int kPipSpacing = 17;
        constexpr int kPipSize = 14;
        constexpr int kRowLeft = 14;
        constexpr int kRowY = -60; // from the top, level with the counter's text
        const auto counter = m_Scene.Add("Move Limit", canvas.transform, {}, 0, 0, true,
                                         "\"m_AnchorMin\": {\"x\": 0, \"y\": 1}, \"m_AnchorMax\": {\"x\": 0, \"y\": 1}, \"m_AnchoredPosition\": {\"x\": " +
                                             Str(kRowLeft) + ", \"y\": " + Str(kRowY) + "}, \"m_SizeDelta\": {\"x\": 0, \"y\": 0}");
        // The fail sequence plays the counter's own sound before it reloads: without one it stops there.
        LevelSounds::AddSource(m_Scene, counter, Sound::Blocked);
        m_Scene.AddBehaviour(counter, kStageCounter);
        const std::string pip = LevelFrontScenes::ControlSprite(m_Scene, LevelFrontScenes::kPipImage);
        for (int stage = 0; stage < stages; ++stage)
        {
            const int pips = std::max(0, stages - 2 - stage);
            const double middle = (pips - 1) * kPipSpacing / 2.0 + kPipSize / 2.0;
            const auto node = m_Scene.Add("Stage " + Str(stage), counter.transform, {}, 0, 0, stage == 0,
                                          "\"m_AnchoredPosition\": {\"x\": " + SceneWriter::Number(middle) + ", \"y\": 0}, \"m_SizeDelta\": {\"x\": 0, \"y\": 0}");
            for (int p = 0; p < pips; ++p)
            {
                const auto dot = m_Scene.Add("Pip", node.transform, {}, 0, 0, true,
                                             "\"m_AnchoredPosition\": {\"x\": " + SceneWriter::Number(p * kPipSpacing + kPipSize / 2.0 - middle) +
                                                 ", \"y\": 0}, \"m_SizeDelta\": {\"x\": " + Str(kPipSize) + ", \"y\": " + Str(kPipSize) + "}");
                m_Scene.AddComponent(dot, "CanvasRenderer");
                m_Scene.AddBehaviour(dot, kImage, "\"vertexColor\": " + SceneWriter::Colour(0.55f, 0.85f, 1) + ", \"acceptsRaycasts\": false, \"baseSprite\": " + pip);
            }
        }
    }

    // The ground far below the board fills the whole view, widened as a level goal widens it at the
    // finish, so no edge or corner of it shows; a pressure switch's door sinks under it, out of sight.
    void Scenery()
    {
        constexpr double kGroundDepth = -6;
        constexpr double kGroundThickness = 0.2;
        constexpr double kGroundMargin = 2;
        const auto root = m_Scene.Add("Scenery", 0);
        m_Scene.AddBehaviour(root, kSceneryRoot);
        LevelView::Camera widest = m_Camera;
        widest.size *= Game::LevelGoal::kZoomFactor;
        double low[2] = {1e9, 1e9}, high[2] = {-1e9, -1e9};
        for (const std::array<double, 2> corner : {std::array<double, 2>{0, 0}, {double(LevelView::kScreenWidth), 0}, {0, double(LevelView::kScreenHeight)},
                                                   {double(LevelView::kScreenWidth), double(LevelView::kScreenHeight)}})
        {
            // Where the corner's ray meets the ground's top.
            const Vec3 start = LevelView::WorldPoint(widest, corner, 0);
            const double along = (kGroundDepth + kGroundThickness / 2 - start[1]) / widest.forward[1];
            const double at[2] = {start[0] + widest.forward[0] * along, start[2] + widest.forward[2] * along};
            for (int i = 0; i < 2; ++i)
                low[i] = std::min(low[i], at[i]), high[i] = std::max(high[i], at[i]);
        }
        Placement groundAt;
        groundAt.position = {(low[0] + high[0]) / 2, kGroundDepth, (low[1] + high[1]) / 2};
        groundAt.scale = {high[0] - low[0] + 2 * kGroundMargin, kGroundThickness, high[1] - low[1] + 2 * kGroundMargin};
        Render(m_Scene.Add("Ground", root.transform, groundAt, kIgnoreRaycastLayer), m_Assets.cube, m_Assets.fixed);
    }

    void Canvas()
    {
        const auto canvas = m_Scene.Add("Canvas", 0, {}, 0, 0, true, "\"m_AnchorMin\": {\"x\": 0, \"y\": 0}, \"m_AnchorMax\": {\"x\": 0, \"y\": 0}");
        m_Scene.AddComponent(canvas, "Canvas", "\"m_Enabled\": 1, \"m_RenderMode\": 0");
        if (m_Finish.goal == Finish::Goal::Ending)
        {
            // The ending goal's two fades: a veil, then the closing card over it.
            const char* kNames[] = {"Ending Veil", "Ending Card"};
            for (int i = 0; i < 2; ++i)
            {
                const auto image = m_Scene.Add(kNames[i], canvas.transform, {}, 0, 0, true,
                                               "\"m_AnchorMin\": {\"x\": 0, \"y\": 0}, \"m_AnchorMax\": {\"x\": 1, \"y\": 1}, \"m_SizeDelta\": {\"x\": " +
                                                   Str(-200 * (i + 1)) + ", \"y\": " + Str(-400 * (i + 1)) + "}");
                m_Scene.AddComponent(image, "CanvasRenderer");
                m_FadeImages[i] = m_Scene.AddBehaviour(image, kImage, "\"vertexColor\": " + SceneWriter::Colour(i ? 1.0f : 0.1f, i ? 0.85f : 0.1f, i ? 0.3f : 0.15f, 0) +
                                                                          ", \"acceptsRaycasts\": false");
            }
        }
        const std::string star = LevelFrontScenes::ControlSprite(m_Scene, LevelFrontScenes::kStarImage);
        const auto first = Star(canvas, "First Star", -LevelView::kStarOffsetX, star);
        const auto second = Star(canvas, "Second Star", LevelView::kStarOffsetX, star);
        const auto display = m_Scene.Add("Move Display", canvas.transform, {}, 0, 0, true,
                                         "\"m_AnchorMin\": {\"x\": 0.5, \"y\": 1}, \"m_AnchorMax\": {\"x\": 0.5, \"y\": 1}, "
                                         "\"m_AnchoredPosition\": {\"x\": 0, \"y\": -60}, \"m_SizeDelta\": {\"x\": 400, \"y\": 60}");
        m_Scene.AddComponent(display, "CanvasRenderer");
        m_Scene.AddBehaviour(display, kText, "\"vertexColor\": {\"r\": 1, \"g\": 1, \"b\": 1, \"a\": 1}, \"acceptsRaycasts\": false, \"content\": " + SceneWriter::Quoted(m_Level.title) +
                                                 ", \"fontSettings\": {" + std::string(kBuiltinFont) + ", \"pointSize\": 36, \"anchor\": 4}");
        std::string table;
        for (int par : m_Pars)
            table += (table.empty() ? "" : ", ") + Str(par);
        // The par table holds the levels only: a special scene made from a level shows its title alone.
        // The counted par falls short of the fewest moves exactly when every solution reloads at the
        // checkpoint: no life before that reaches the goal, and the record counts none of its moves.
        const bool countsFromCheckpoint = m_Level.checkpoint && IsLevelScene() && m_Pars[size_t(m_Level.index)] < m_Level.par;
        if (IsLevelScene())
            m_Scene.AddBehaviour(display, kMoveCounter, "\"parTable\": [" + table + "], \"firstStar\": " + SceneWriter::Ref(first.object) +
                                                            ", \"secondStar\": " + SceneWriter::Ref(second.object) +
                                                            (countsFromCheckpoint ? ", \"countsFromCheckpoint\": true" : ""));
        if (m_Level.moveLimitStages)
            StageCounter(canvas, *m_Level.moveLimitStages);
        // The levels' own scenes only: a special scene made from a level has no level to leave.
        if (IsLevelScene())
            LevelMenuButton::Place(m_Scene, canvas);
        // Last, so it covers everything while it fades; the pointer passes through it.
        const auto overlay = m_Scene.Add(Game::Texts::kLoadingScreenObjectName, canvas.transform, {}, 0, 0, true,
                                         "\"m_AnchorMin\": {\"x\": 0, \"y\": 0}, \"m_AnchorMax\": {\"x\": 1, \"y\": 1}, \"m_SizeDelta\": {\"x\": 0, \"y\": 0}");
        m_Scene.AddComponent(overlay, "CanvasRenderer");
        m_Scene.AddBehaviour(overlay, kImage, "\"vertexColor\": {\"r\": 0, \"g\": 0, \"b\": 0, \"a\": 1}, \"acceptsRaycasts\": false");
        m_Scene.AddBehaviour(overlay, kLoadingScreen, m_Finish.exitScene ? "\"exitScene" + Str(m_Finish.exitScene) + "\": true" : "");
    }

    // A star's points reach past the 48-pixel square it once was.
    SceneWriter::Node Star(const SceneWriter::Node& canvas, const char* name, int x, const std::string& sprite)
    {
        const auto star = m_Scene.Add(name, canvas.transform, {}, 0, 0, true,
                                      "\"m_AnchorMin\": {\"x\": 0.5, \"y\": 1}, \"m_AnchorMax\": {\"x\": 0.5, \"y\": 1}, "
                                      "\"m_AnchoredPosition\": {\"x\": " +
                                          Str(x) + ", \"y\": " + Str(-LevelView::kStarCentreY) + "}, \"m_SizeDelta\": {\"x\": " + Str(LevelView::kStarSide) +
                                          ", \"y\": " + Str(LevelView::kStarSide) + "}");
        m_Scene.AddComponent(star, "CanvasRenderer");
        m_Scene.AddBehaviour(star, kImage, "\"vertexColor\": {\"r\": 1, \"g\": 0.85, \"b\": 0.2, \"a\": 1}, \"acceptsRaycasts\": false, \"baseSprite\": " + sprite);
        return star;
    }

    const Level& m_Level;
    const ParTable& m_Pars;
    const Finish& m_Finish;
    int m_Build;
    Assets m_Assets;
    LevelView::Camera m_Camera;
    SceneWriter m_Scene;
    SceneWriter::Node m_Board;
    SceneWriter::Node m_CameraNode;
    SceneWriter::Node m_Flag;
    SceneWriter::Node m_Pad;
    int m_FadeImages[2] = {};
    std::vector<SceneWriter::Node> m_Tiles;
};
} // namespace
} // namespace LevelScene

SceneNode SceneParts::Trigger(const SceneNode& tile, const char* name, double size) const
{
    const auto node = scene.Add(name, tile.transform, {}, LevelScripts::kIgnoreRaycastLayer);
    const std::string side = SceneWriter::Number(size);
    scene.AddComponent(node, "BoxCollider", "\"m_Size\": {\"x\": " + side + ", \"y\": " + side + ", \"z\": " + side + "}, \"m_IsTrigger\": true");
    return node;
}

SceneNode SceneParts::Skin(const SceneNode& parent, const char* material, const LevelSource::Color& colour) const
{
    constexpr double kSkinScale = 0.98; // over the block's 0.96
    Placement at;
    at.scale = {kSkinScale, kSkinScale, kSkinScale};
    const auto skin = scene.Add("Skin", parent.transform, at, LevelScripts::kIgnoreRaycastLayer);
    drawCube(skin, material, colour.r, colour.g, colour.b);
    return skin;
}

void SceneParts::Plate(const SceneNode& parent, const char* name, double lift, Vec3 scale, const char* material, const LevelSource::Color& colour) const
{
    Placement at;
    at.position = {0, 0.5 + lift, 0};
    at.scale = scale;
    drawCube(scene.Add(name, parent.transform, at, LevelScripts::kIgnoreRaycastLayer), material, colour.r, colour.g, colour.b);
}

namespace LevelScene
{
std::string SceneStem(int buildIndex)
{
    return "level" + std::to_string(buildIndex);
}

std::string AssetsStem(int buildIndex)
{
    return "sharedassets" + std::to_string(buildIndex) + ".assets";
}

Sources Generate(const Level& level, const ParTable& pars, const Finish& finish)
{
    LevelWriter writer(level, pars, finish);
    return writer.Run();
}
} // namespace LevelScene
