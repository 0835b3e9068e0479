#include <gtest/gtest.h>

#include <string>

#include "Tests/Tools/LevelTool/LevelFixture.h"
#include "Tools/LevelTool/LevelFraming.h"
#include "Tools/LevelTool/LevelScene.h"
#include "Tools/LevelTool/LevelSceneFrame.h"
#include "Tools/LevelTool/LevelScripts.h"
#include "Tools/LevelTool/LevelView.h"
#include "Tools/LevelTool/SceneWriter.h"

namespace
{
using Vec3 = SceneWriter::Vec3;

// A scene seen from the chapters' camera at (3, 8, -6) of size 5 looking at the origin, with cubes
// placed by the pixel they show at (y from the top) on a plane of the world.
class StagedScene
{
public:
    StagedScene() : m_Camera(kOffset, 5, kTarget)
    {
        SceneWriter::Placement at;
        at.position = m_Camera.position;
        at.rotation = m_Camera.Rotation();
        const auto camera = m_Scene.Add("Main Camera", 0, at);
        m_Scene.AddComponent(camera, "Camera", "\"near clip plane\": 0.3, \"far clip plane\": 100, \"orthographic\": true, \"orthographic size\": 5");
    }

    // The point at height y of the world that shows at the pixel.
    Vec3 AtPixel(double x, double y, double height) const
    {
        const Vec3 start = LevelView::WorldPoint(m_Camera, {x, y}, 0);
        const double along = (height - start[1]) / m_Camera.forward[1];
        return {start[0] + m_Camera.forward[0] * along, height, start[2] + m_Camera.forward[2] * along};
    }

    SceneNode Cube(const std::string& name, const Vec3& at, const Vec3& scale = {1, 1, 1}, int parent = 0)
    {
        SceneWriter::Placement placement;
        placement.position = at;
        placement.scale = scale;
        const auto node = m_Scene.Add(name, parent, placement);
        m_Scene.AddComponent(node, "MeshRenderer", "\"m_Enabled\": true");
        return node;
    }

    // A door whose one block stands at the point, lowered by a pressure switch.
    void Door(const Vec3& at)
    {
        const auto door = m_Scene.Add("Door", 0);
        Cube("Door Block", at, {1, 1, 1}, door.transform);
        const auto plate = m_Scene.Add("Switch", 0);
        m_Scene.AddBehaviour(plate, LevelScripts::kPressureSwitch, "\"linkedObject\": " + SceneWriter::Ref(door.object));
    }

    // A ground under the board far larger than the view.
    void Ground(double size) { Cube("Ground", {0, -6, 0}, {size, 0.2, size}); }

    void Riser(const Vec3& at)
    {
        const auto pillar = Cube("Pillar", at, {0.5, 2, 0.5});
        const auto goal = m_Scene.Add("Goal", 0);
        m_Scene.AddBehaviour(goal, LevelScripts::kFinaleGoal, "\"risingObjects\": [" + SceneWriter::Ref(pillar.transform) + "]");
    }

    void ZoomingGoal() { m_Scene.AddBehaviour(m_Scene.Add("Goal", 0), LevelScripts::kLevelGoal); }

    std::string Text() const { return m_Scene.Text(); }

private:
    static constexpr float kOffset[3] = {3, 8, -6};
    static constexpr float kTarget[3] = {0, 0, 0};
    LevelView::Camera m_Camera;
    SceneWriter m_Scene;
};

constexpr double kBottom = LevelView::kScreenHeight;
constexpr double kMiddle[2] = {LevelView::kScreenWidth / 2.0, LevelView::kScreenHeight / 2.0};
} // namespace

// Every drawn piece shows whole, lies out of the view, or fills it as a backdrop; the staging is
// judged where the scripts take it: a door lowered 10 units must leave the view or sink under a
// backdrop, in the view a level goal widens at the finish too; a riser risen shows whole or not at
// all. A fault names the scene, the piece and how it is cut.
TEST(LevelSceneFrame, NothingTheSceneDrawsIsCutByTheViewsEdge)
{
    struct Case
    {
        const char* name;
        void (*stage)(StagedScene&);
        const char* fault; // empty: the scene passes
    };
    const Case kCases[] = {
        {"a cube in the middle", [](StagedScene& s) { s.Cube("Tile", s.AtPixel(kMiddle[0], kMiddle[1], 0)); }, ""},
        {"a cube across the bottom edge", [](StagedScene& s) { s.Cube("Tile", s.AtPixel(kMiddle[0], kBottom, 0)); },
         "scene: framing: \"Tile\" is cut by the view's edge"},
        {"a cube wholly below the view", [](StagedScene& s) { s.Cube("Tile", s.AtPixel(kMiddle[0], kBottom + 120, 0)); }, ""},
        {"a ground that fills the view", [](StagedScene& s) { s.Ground(200); }, ""},
        {"a ground whose corner shows", [](StagedScene& s) { s.Ground(14); }, "scene: framing: \"Ground\" is cut by the view's edge"},
        {"a door lowered into the view", [](StagedScene& s) { s.Door(s.AtPixel(kMiddle[0], 300, 1)); },
         "scene: framing: \"Door Block\" lowered by its pressure switch stays in view"},
        {"a door lowered out of the view", [](StagedScene& s) { s.Door(s.AtPixel(kMiddle[0], 1000, 1)); }, ""},
        {"a door lowered under a ground", [](StagedScene& s) {
             s.Ground(200);
             s.Door(s.AtPixel(kMiddle[0], 300, 1));
         }, ""},
        {"a door lowered out of the view and back in as the goal widens it", [](StagedScene& s) {
             s.ZoomingGoal();
             s.Door(s.AtPixel(kMiddle[0], 560, 1));
         }, "scene: framing: \"Door Block\" lowered by its pressure switch stays in view zoomed out at the finish"},
        {"a riser that rises into the top edge", [](StagedScene& s) { s.Riser(s.AtPixel(kMiddle[0], kBottom + 200, -8.3)); },
         "scene: framing: \"Pillar\" risen in the finale is cut by the view's edge"},
        {"a riser that rises past the camera", [](StagedScene& s) { s.Riser(s.AtPixel(kMiddle[0], kBottom + 200, -3)); }, ""},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        StagedScene scene;
        c.stage(scene);
        std::string error;
        const bool passes = LevelSceneFrame::Check("scene", scene.Text(), error);
        EXPECT_EQ(passes, *c.fault == 0) << error;
        if (*c.fault != 0)
        {
            EXPECT_EQ(error.rfind(c.fault, 0), 0u) << error;
        }
    }
}

// A scene source without a main camera, or no scene at all, is refused with the reason.
TEST(LevelSceneFrame, RefusesWhatIsNoSceneOfALevel)
{
    std::string error;
    EXPECT_FALSE(LevelSceneFrame::Check("scene", "{\"objects\": 3", error));
    EXPECT_EQ(error, "scene: not a scene source");
    EXPECT_FALSE(LevelSceneFrame::Check("scene", "{\"objects\": []}", error));
    EXPECT_EQ(error, "scene: framing: no main camera");
}

// The level tool's own scenes, framed as the build frames them, pass with their staging: a pressure
// switch's door sinks under the ground the scene lays under the board, and the finale's pillars wait
// under the view's bottom edge and rise out past the camera, its banners show in the view.
TEST(LevelSceneFrame, TheLevelScenesPlaceTheirStagingForTheFramedCamera)
{
    // The door (1, 1, 1) on the row's far end; the switch holds it open for the walk to the goal.
    const std::string doorBoard = R"("tiles": [{"at": [0, 0, 0]}, {"at": [1, 0, 0], "kind": "pressure switch"}, {"at": [1, 0, 1]}, {"at": [2, 0, 1]},
      {"at": [0, 0, 1]}, {"at": [0, 0, 2]}, {"at": [0, 0, 3]}, {"at": [1, 0, 2]}, {"at": [1, 0, 3]}, {"at": [2, 0, 3]}, {"at": [2, 0, 2]}],
      "mechanics": [{"name": "pressure switch", "doors": [[1, 1, 1]]}], "character": {"tile": [0, 0, 0], "up": "+y", "facing": "+x"},
      "goal": {"tile": [2, 0, 1], "face": "+y"})";
    const std::string row = R"("tiles": [{"at": [-1, 0, 0]}, {"at": [0, 0, 0]}, {"at": [1, 0, 0]}],
      "character": {"tile": [-1, 0, 0], "up": "+y", "facing": "+x"}, "goal": {"tile": [1, 0, 0], "face": "+y"})";
    struct Case
    {
        const char* name;
        const std::string* body;
        LevelScene::Finish::Goal goal;
    };
    const Case kCases[] = {
        {"the pressure switch's door", &doorBoard, LevelScene::Finish::Goal::Level},
        {"the finale's staging", &row, LevelScene::Finish::Goal::Finale},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.name);
        LevelSource::Level level = LevelFixture::Level(*c.body);
        ASSERT_EQ(LevelFraming::SolveFramed(level).status, LevelSolver::Status::Solvable);
        LevelScene::Finish finish;
        finish.goal = c.goal;
        const LevelScene::Sources sources = LevelScene::Generate(level, LevelScene::ParTable{}, finish);
        std::string error;
        EXPECT_TRUE(LevelSceneFrame::Check("level2", sources.scene, error)) << error;
    }
}
