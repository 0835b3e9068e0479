#include "Tools/LevelTool/LevelMenuButton.h"

#include <string>

#include "Scripts/Game/GameTexts.h"
#include "Tools/LevelTool/LevelScripts.h"

using namespace LevelScripts;
using TavixEngine::EventSystems::TriggerKind;

namespace LevelMenuButton
{
namespace
{
// Both stand just past the near plane, in front of every tile; the panel behind the button.
constexpr double kButtonDepth = 1.0;
constexpr double kPanelDepth = 1.5;
// The panel's local units are pixels: hidden, its card waits a whole screen above the view.
constexpr int kCardWidth = 420;
constexpr int kCardHeight = 300;
constexpr int kBackWidth = 260;
constexpr int kBackHeight = 90;
constexpr int kControlLift = 4; // towards the camera, over the card
constexpr double kHiddenCardY = LevelView::kScreenHeight;
constexpr const char* kCardPath = "Panel Card";

struct Colour
{
    float r, g, b;
};
constexpr Colour kButtonColour{0.95f, 0.95f, 0.92f};
constexpr Colour kCardColour{0.15f, 0.2f, 0.35f};
constexpr Colour kBackColour{0.95f, 0.4f, 0.3f};

std::string CardClip(const char* name, double y)
{
    const std::string at = SceneWriter::Vector({0, y, 0});
    return "\"m_Name\": " + SceneWriter::Quoted(name) + ", \"m_SampleRate\": 30, \"m_PositionCurves\": [{\"path\": " + SceneWriter::Quoted(kCardPath) +
           ", \"curve\": {\"m_PreInfinity\": 2, \"m_PostInfinity\": 2, \"m_RotationOrder\": 4, \"m_Curve\": [{\"time\": 0, \"value\": " + at +
           "}, {\"time\": 1, \"value\": " + at + "}]}}]";
}

std::string State(const char* name, int clip, const char* to, const char* mode)
{
    return "{\"name\": " + SceneWriter::Quoted(name) + ", \"loop\": true, \"motion\": {\"clip\": " + SceneWriter::Ref(clip) +
           "}, \"transitions\": [{\"to\": " + SceneWriter::Quoted(to) + ", \"duration\": 0, \"conditions\": [{\"mode\": " + SceneWriter::Quoted(mode) +
           ", \"parameter\": " + SceneWriter::Quoted(Game::Texts::kMenuOpenParameter) + "}]}]}";
}

// Closed shows the hidden card, Open the card in the view; the bool parameter switches at once.
int PanelController(SceneWriter& scene)
{
    constexpr const char* kLoop = "\"muscleClip\": {\"loopTime\": true}";
    const int hidden = scene.AddAsset("AnimationClip", CardClip("PanelHidden", kHiddenCardY), kLoop);
    const int shown = scene.AddAsset("AnimationClip", CardClip("PanelShown", 0), kLoop);
    return scene.AddAsset("AnimatorController", "\"m_Name\": \"MenuPanelController\"",
                          "\"controller\": {\"parameters\": [{\"name\": " + SceneWriter::Quoted(Game::Texts::kMenuOpenParameter) +
                              ", \"type\": \"bool\", \"default\": false}], \"layers\": [{\"name\": \"Base Layer\", \"weight\": 1, \"stateMachine\": "
                              "{\"defaultState\": \"Closed\", \"states\": [" +
                              State("Closed", hidden, "Open", "if") + ", " + State("Open", shown, "Closed", "ifNot") + "]}}]}");
}

ScenePlacement Facing(const LevelView::Camera& view, const std::array<double, 2>& pixel, double depth, double scale)
{
    ScenePlacement at;
    at.position = LevelView::WorldPoint(view, pixel, depth);
    at.rotation = view.Rotation();
    at.scale = {scale, scale, scale};
    return at;
}

void Draw(const SceneParts& parts, const SceneNode& node, const char* material, const Colour& c)
{
    parts.drawCube(node, material, c.r, c.g, c.b);
}
} // namespace

void Place(const LevelView::Camera& view, const SceneNode& camera, const SceneParts& parts)
{
    SceneWriter& scene = parts.scene;
    const double pixel = LevelView::UnitsPerPixel(view);

    const auto panel = scene.Add("Menu Panel", 0, Facing(view, {LevelView::kScreenWidth / 2.0, LevelView::kScreenHeight / 2.0}, kPanelDepth, pixel),
                                 kIgnoreRaycastLayer);
    scene.AddComponent(panel, "Animator",
                       "\"m_Enabled\": true, \"m_Controller\": " + SceneWriter::Ref(PanelController(scene)) +
                           ", \"m_CullingMode\": 0, \"m_UpdateMode\": 0, \"m_ApplyRootMotion\": false, \"m_HasTransformHierarchy\": true");
    ScenePlacement cardAt;
    cardAt.position = {0, kHiddenCardY, 0};
    const auto card = scene.Add(kCardPath, panel.transform, cardAt, kIgnoreRaycastLayer);
    ScenePlacement backgroundAt;
    backgroundAt.scale = {kCardWidth, kCardHeight, 1};
    Draw(parts, scene.Add("Card", card.transform, backgroundAt, kIgnoreRaycastLayer), "Menu Card", kCardColour);

    const std::array<double, 2> corner{double(LevelView::kMenuButtonCentre[0]), double(LevelView::kMenuButtonCentre[1])};
    const auto holder = scene.Add("Menu Corner", 0, Facing(view, corner, kButtonDepth, LevelView::kMenuButtonSide * pixel), kIgnoreRaycastLayer);
    // The button's own scale is what its tween sets: 2 open, 0.5 closed, of the corner's side.
    const auto button = scene.Add("Menu Button", holder.transform, {}, kMenuLayer);
    scene.AddComponent(button, "BoxCollider", "\"m_Size\": {\"x\": 1, \"y\": 1, \"z\": 1}");
    scene.AddComponent(button, "AudioSource");
    Draw(parts, button, "Menu Button", kButtonColour);
    const int toggle = scene.AddBehaviour(button, kMenuToggleButton, "\"menuPanel\": " + SceneWriter::Ref(panel.object));

    ScenePlacement backAt;
    backAt.position = {0, 0, -kControlLift};
    backAt.scale = {kBackWidth, kBackHeight, 1};
    const auto back = scene.Add("Back To Menu", card.transform, backAt, kMenuLayer);
    scene.AddComponent(back, "BoxCollider", "\"m_Size\": {\"x\": 1, \"y\": 1, \"z\": 1}");
    Draw(parts, back, "Menu Back", kBackColour);
    scene.AddBehaviour(back, kEventTrigger, "\"bindings\": [" + Binding(TriggerKind::Click, Calls({{toggle, "BackToMenu"}})) + "]");

    // The UI events see the menu's layer only: a tap on the board is the tap controller's alone.
    const auto events = scene.Add("Event System", 0);
    scene.AddBehaviour(events, kEventSystem);
    scene.AddBehaviour(events, kInputModule);
    scene.AddBehaviour(camera, kPhysicsRaycaster, "\"hitLayerMask\": {\"m_Bits\": " + std::to_string(kMenuLayerMask) + "}");
}
} // namespace LevelMenuButton
