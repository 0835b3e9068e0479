/*
 * Adds a menu to a scene's canvas: a card that waits out of view, a corner button that toggles it
 * and a back button on the card. Place builds the nodes and gives the panel an animator from
 * PanelController, whose two states hold the card at its hidden or its shown position according to
 * one bool parameter. Both buttons' click bindings call the same toggle behaviour, so the panel
 * must be added before that behaviour, and the behaviour before the back button's trigger.
 */
#include "Tools/LevelTool/LevelMenuButton.h"

#include <string>

#include "Scripts/Game/Core/GameTexts.h"
#include "Tools/LevelTool/LevelFrontScenes.h"
#include "Tools/LevelTool/LevelScripts.h"
#include "Tools/LevelTool/LevelSounds.h"

using namespace LevelScripts;
using TavixEngine::EventSystems::TriggerKind;

namespace LevelMenuButton
{
namespace
{
// Hidden, the card waits a whole screen above its place.
constexpr double kHiddenCardY = LevelView::kScreenHeight;
// Both the card node's name and the path in the clips' curves. The card must stay a direct child
// of the panel, which carries the Animator, for the curves to find it.
constexpr const char* kCardPath = "Panel Card";
constexpr int kBackPointSize = 28;

// A clip that holds the card still: the keys at time 0 and time 1 have the same position, so
// looping it shows no movement.
std::string CardClip(const char* name, double y)
{
    const std::string at = SceneWriter::Vector({0, y, 0});
    return "\"m_Name\": " + SceneWriter::Quoted(name) + ", \"m_SampleRate\": 30, \"m_PositionCurves\": [{\"path\": " + SceneWriter::Quoted(kCardPath) +
           ", \"curve\": {\"m_PreInfinity\": 2, \"m_PostInfinity\": 2, \"m_RotationOrder\": 4, \"m_Curve\": [{\"time\": 0, \"value\": " + at +
           "}, {\"time\": 1, \"value\": " + at + "}]}}]";
}

// A looping state with a single way out, taken without a blend when the bool parameter meets the
// mode: "if" when it is true, "ifNot" when it is false.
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
    // The clips are added before the controller because its states refer to them by the numbers
    // returned here.
    const int hidden = scene.AddAsset("AnimationClip", CardClip("PanelHidden", kHiddenCardY), kLoop);
    const int shown = scene.AddAsset("AnimationClip", CardClip("PanelShown", 0), kLoop);
    // The parameter's default, false, agrees with the default state, Closed, so neither transition
    // fires until the parameter is set.
    return scene.AddAsset("AnimatorController", "\"m_Name\": \"MenuPanelController\"",
                          "\"controller\": {\"parameters\": [{\"name\": " + SceneWriter::Quoted(Game::Texts::kMenuOpenParameter) +
                              ", \"type\": \"bool\", \"default\": false}], \"layers\": [{\"name\": \"Base Layer\", \"weight\": 1, \"stateMachine\": "
                              "{\"defaultState\": \"Closed\", \"states\": [" +
                              State("Closed", hidden, "Open", "if") + ", " + State("Open", shown, "Closed", "ifNot") + "]}}]}");
}

// A rect at a pixel of the screen (y from the top), anchored at its top left corner.
std::string ScreenRect(double x, double y, int width, int height)
{
    // The anchor is the parent's top left and y grows upwards there, so the distance from the top
    // is negated: y 100 is written as -100.
    return "\"m_AnchorMin\": {\"x\": 0, \"y\": 1}, \"m_AnchorMax\": {\"x\": 0, \"y\": 1}, \"m_AnchoredPosition\": {\"x\": " + SceneWriter::Number(x) +
           ", \"y\": " + SceneWriter::Number(-y) + "}, \"m_SizeDelta\": {\"x\": " + std::to_string(width) + ", \"y\": " + std::to_string(height) + "}";
}

// Anchored at the parent's middle with no offset written, so a node's place comes from its parent
// or from the placement passed to Add.
std::string CentredRect(int width, int height)
{
    return "\"m_AnchorMin\": {\"x\": 0.5, \"y\": 0.5}, \"m_AnchorMax\": {\"x\": 0.5, \"y\": 0.5}, \"m_SizeDelta\": {\"x\": " + std::to_string(width) +
           ", \"y\": " + std::to_string(height) + "}";
}

// Adds the renderer and the image together and returns the image's reference. The sprite is the
// text of a reference, put in unquoted; when it is empty the key is left out and the image is a
// plain colour.
int Image(SceneWriter& scene, const SceneNode& node, const std::string& colour, const std::string& sprite = "")
{
    scene.AddComponent(node, "CanvasRenderer");
    return scene.AddBehaviour(node, kImage, "\"vertexColor\": " + colour + (sprite.empty() ? "" : ", \"baseSprite\": " + sprite));
}
} // namespace

void Place(SceneWriter& scene, const SceneNode& canvas)
{
    // The panel draws nothing itself and stays at the card's place in the view, while the clips
    // move only the card below it.
    const auto panel = scene.Add("Menu Panel", canvas.transform, {}, 0, 0, true, ScreenRect(kCardCentre[0], kCardCentre[1], kCardSize[0], kCardSize[1]));
    scene.AddComponent(panel, "Animator",
                       "\"m_Enabled\": true, \"m_Controller\": " + SceneWriter::Ref(PanelController(scene)) +
                           ", \"m_CullingMode\": 0, \"m_UpdateMode\": 0, \"m_ApplyRootMotion\": false, \"m_HasTransformHierarchy\": true");
    ScenePlacement cardAt;
    // The same height as in the PanelHidden clip, so the card is already out of view before the
    // animator first runs.
    cardAt.position = {0, kHiddenCardY, 0};
    const auto card = scene.Add(kCardPath, panel.transform, cardAt, 0, 0, true, CentredRect(kCardSize[0], kCardSize[1]));
    Image(scene, card, SceneWriter::Colour(0.15f, 0.2f, 0.35f));

    // The button's own scale is what its tween sets: 2 open, 0.5 closed.
    const auto holder = scene.Add("Menu Corner", canvas.transform, {}, 0, 0, true,
                                  ScreenRect(LevelView::kMenuButtonCentre[0], LevelView::kMenuButtonCentre[1], LevelView::kMenuButtonSide,
                                             LevelView::kMenuButtonSide));
    // The holder carries the corner position, so the button can be scaled about its parent's
    // middle without its placement changing.
    const auto button = scene.Add("Menu Button", holder.transform, {}, 0, 0, true, CentredRect(LevelView::kMenuButtonSide, LevelView::kMenuButtonSide));
    Image(scene, button, SceneWriter::Colour(1, 1, 1), LevelFrontScenes::ControlSprite(scene, LevelFrontScenes::kMenuImage));
    LevelSounds::AddSource(scene, button, LevelSounds::Sound::Card);
    // Kept in a variable because the back button's trigger further down calls this behaviour too.
    const int toggle = scene.AddBehaviour(button, kMenuToggleButton, "\"menuPanel\": " + SceneWriter::Ref(panel.object));
    scene.AddBehaviour(button, kEventTrigger, "\"bindings\": [" + Binding(TriggerKind::Click, Calls({{toggle, "ToggleMenu"}})) + "]");

    // A child of the card, so it moves in and out of view with it and needs no switching of its
    // own.
    const auto back = scene.Add("Back To Menu", card.transform, {}, 0, 0, true, CentredRect(kBackSize[0], kBackSize[1]));
    Image(scene, back, SceneWriter::Colour(0.95f, 0.4f, 0.3f));
    scene.AddBehaviour(back, kEventTrigger, "\"bindings\": [" + Binding(TriggerKind::Click, Calls({{toggle, "BackToMenu"}})) + "]");
    // Anchors at opposite corners with a zero size difference stretch the label over the whole
    // button, whatever kBackSize is.
    const auto label = scene.Add("Back Label", back.transform, {}, 0, 0, true,
                                 "\"m_AnchorMin\": {\"x\": 0, \"y\": 0}, \"m_AnchorMax\": {\"x\": 1, \"y\": 1}, \"m_SizeDelta\": {\"x\": 0, \"y\": 0}");
    scene.AddComponent(label, "CanvasRenderer");
    // The label lies over the button's image, so it must not accept raycasts: the click has to
    // reach the node that holds the trigger.
    scene.AddBehaviour(label, kText,
                       "\"vertexColor\": {\"r\": 1, \"g\": 1, \"b\": 1, \"a\": 1}, \"acceptsRaycasts\": false, \"content\": \"Back To Menu\", \"fontSettings\": {" +
                           std::string(kBuiltinFont) + ", \"pointSize\": " + std::to_string(kBackPointSize) + ", \"anchor\": 4}");

    // The UI events meet the canvas's graphics only: a tap on the board is the tap controller's alone.
    scene.AddBehaviour(canvas, kGraphicRaycaster);
    // The event system gets a node of its own rather than one under the canvas, and the input
    // module sits beside it on that node.
    const auto events = scene.Add("Event System", 0);
    scene.AddBehaviour(events, kEventSystem);
    scene.AddBehaviour(events, kInputModule);
}
} // namespace LevelMenuButton
