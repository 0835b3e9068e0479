#include "Tools/LevelTool/LevelFrontScenes.h"

#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/UI/EventSystem/EventTrigger.h"
#include "Tools/LevelTool/LevelDifficulty.h"
#include "Tools/LevelTool/LevelPicture.h"
#include "Tools/LevelTool/LevelScripts.h"
#include "Tools/LevelTool/LevelSounds.h"
#include "Tools/LevelTool/LevelTextFit.h"
#include "Tools/LevelTool/SceneWriter.h"

using namespace LevelScripts;
using TavixEngine::EventSystems::TriggerKind;

namespace LevelFrontScenes
{
namespace
{
// The front scenes' camera maps world x and y to the pixel's of the 640 x 1136 screen, so that a
// UI object's collider lies where it is drawn and the pointer's ray meets it.
constexpr double kCameraDistance = 100;
constexpr double kFarClip = 1000;
constexpr int kTitlePointSize = 72;
constexpr int kLabelPointSize = 36;
constexpr int kStartTitleY = 0;
constexpr int kMenuTitleY = 470;
constexpr int kTitleHeight = 120;

// An object's place on the canvas: its centre from the screen's centre and its size, in pixels.
std::string Rect(int x, int y, int width, int height)
{
    return "\"m_AnchoredPosition\": {\"x\": " + std::to_string(x) + ", \"y\": " + std::to_string(y) + "}, \"m_SizeDelta\": {\"x\": " +
           std::to_string(width) + ", \"y\": " + std::to_string(height) + "}";
}

// A child's rect that fills its parent.
constexpr const char* kFill = "\"m_AnchorMin\": {\"x\": 0, \"y\": 0}, \"m_AnchorMax\": {\"x\": 1, \"y\": 1}, \"m_SizeDelta\": {\"x\": 0, \"y\": 0}";
// A graphic the pointer passes through to the control under it.
constexpr const char* kNoRaycasts = ", \"acceptsRaycasts\": false";

// Anchor 4 centres the text in its box, 5 sets it against the box's right side.
std::string TextFields(const std::string& content, int pointSize, int anchor = 4)
{
    return "\"vertexColor\": {\"r\": 1, \"g\": 0.9, \"b\": 0.7, \"a\": 1}, \"content\": " + SceneWriter::Quoted(content) + ", \"fontSettings\": {" +
           std::string(kBuiltinFont) + ", \"pointSize\": " + std::to_string(pointSize) + ", \"anchor\": " + std::to_string(anchor) + "}";
}

} // namespace

// Camera and canvas with the title.
Frame Open(SceneWriter& scene, const std::string& title, int titleY)
{
    SceneWriter::Placement at;
    at.position = {kScreenWidth / 2, kScreenHeight / 2, -kCameraDistance};
    const auto camera = scene.Add("Main Camera", 0, at, 0, kMainCameraTag);
    scene.AddComponent(camera, "Camera",
                       "\"m_ClearFlags\": 2, \"m_BackGroundColor\": {\"r\": 0.12, \"g\": 0.15, \"b\": 0.2, \"a\": 1}, "
                       "\"m_NormalizedViewPortRect\": {\"x\": 0, \"y\": 0, \"width\": 1, \"height\": 1}, \"near clip plane\": 0.3, "
                       "\"far clip plane\": " +
                           SceneWriter::Number(kFarClip) + ", \"field of view\": 50, \"orthographic\": true, \"orthographic size\": " +
                           SceneWriter::Number(kScreenHeight / 2) + ", \"m_Depth\": -1, \"m_CullingMask\": {\"m_Bits\": 4294967295}, " +
                           std::string(kCameraTargets));
    scene.AddComponent(camera, "AudioListener");
    const auto canvas = scene.Add("Canvas", 0, {}, 0, 0, true, "\"m_AnchorMin\": {\"x\": 0, \"y\": 0}, \"m_AnchorMax\": {\"x\": 0, \"y\": 0}");
    scene.AddComponent(canvas, "Canvas", "\"m_Enabled\": 1, \"m_RenderMode\": 0");
    // A title that wraps gets the height of its lines.
    const int height = LevelTextFit::HeightToFit(title, kTitlePointSize, kScreenWidth, kTitleHeight);
    const auto text = scene.Add("Title", canvas.transform, {}, 0, 0, true,
                                "\"m_AnchorMin\": {\"x\": 0, \"y\": 0.5}, \"m_AnchorMax\": {\"x\": 1, \"y\": 0.5}, \"m_AnchoredPosition\": {\"x\": 0, \"y\": " +
                                    std::to_string(titleY) + "}, \"m_SizeDelta\": {\"x\": 0, \"y\": " + std::to_string(height) + "}");
    scene.AddComponent(text, "CanvasRenderer");
    scene.AddBehaviour(text, kText, TextFields(title, kTitlePointSize));
    return {camera, canvas, text};
}

namespace
{
// A UI image of one colour (or a sprite) at a place on the canvas.
SceneWriter::Node Picture(SceneWriter& scene, const std::string& name, int parent, const std::string& rect, const std::string& colour,
                          int& image, const std::string& sprite = "")
{
    const auto node = scene.Add(name, parent, {}, 0, 0, true, rect);
    scene.AddComponent(node, "CanvasRenderer");
    image = scene.AddBehaviour(node, kImage, "\"vertexColor\": " + colour + (sprite.empty() ? "" : ", \"baseSprite\": " + sprite));
    return node;
}

int Label(SceneWriter& scene, const std::string& name, int parent, const std::string& rect, int pointSize)
{
    const auto node = scene.Add(name, parent, {}, 0, 0, true, rect);
    scene.AddComponent(node, "CanvasRenderer");
    return scene.AddBehaviour(node, kText, TextFields("", pointSize));
}

// The collider the pointer's ray meets on a UI object of this size.
void PointerTarget(SceneWriter& scene, const SceneWriter::Node& node, int width, int height)
{
    constexpr int kDepth = 10;
    scene.AddComponent(node, "BoxCollider",
                       "\"m_Size\": {\"x\": " + std::to_string(width) + ", \"y\": " + std::to_string(height) + ", \"z\": " + std::to_string(kDepth) + "}");
}

} // namespace

Box LabelledBox(SceneWriter& scene, int parent, const std::string& name, int x, int y, int width, int height, const std::string& colour,
                const std::string& text, int pointSize)
{
    Box box;
    box.node = Picture(scene, name, parent, Rect(x, y, width, height), colour, box.image);
    const auto label = scene.Add(name + " Label", box.node.transform, {}, 0, 0, true, kFill);
    scene.AddComponent(label, "CanvasRenderer");
    scene.AddBehaviour(label, kText, TextFields(text, pointSize) + kNoRaycasts);
    return box;
}

SceneWriter::Node Caption(SceneWriter& scene, const SceneWriter::Node& canvas, const std::string& name, const std::string& text, int y,
                          int pointSize, int rightEdge)
{
    const int width = rightEdge > 0 ? rightEdge : int(kScreenWidth);
    const int height = LevelTextFit::HeightToFit(text, pointSize, width, 0);
    const auto node = scene.Add(name, canvas.transform, {}, 0, 0, true,
                                "\"m_AnchorMin\": {\"x\": 0, \"y\": 0.5}, \"m_AnchorMax\": {\"x\": 0, \"y\": 0.5}, \"m_AnchoredPosition\": {\"x\": " +
                                    std::to_string(width / 2) + ", \"y\": " + std::to_string(y) + "}, \"m_SizeDelta\": {\"x\": " + std::to_string(width) +
                                    ", \"y\": " + std::to_string(height) + "}");
    scene.AddComponent(node, "CanvasRenderer");
    scene.AddBehaviour(node, kText, TextFields(text, pointSize, rightEdge > 0 ? 5 : 4));
    return node;
}

// The overlay over everything, whose loading screen fades in the scene and opens the next one.
void Overlay(SceneWriter& scene, const SceneWriter::Node& canvas)
{
    const auto overlay = scene.Add(Game::Texts::kLoadingScreenObjectName, canvas.transform, {}, 0, 0, true,
                                   "\"m_AnchorMin\": {\"x\": 0, \"y\": 0}, \"m_AnchorMax\": {\"x\": 1, \"y\": 1}, \"m_SizeDelta\": {\"x\": 0, \"y\": 0}");
    scene.AddComponent(overlay, "CanvasRenderer");
    scene.AddBehaviour(overlay, kImage, "\"vertexColor\": {\"r\": 0, \"g\": 0, \"b\": 0, \"a\": 1}");
    scene.AddBehaviour(overlay, kLoadingScreen);
}

std::string ControlSprite(SceneWriter& scene, const char* image)
{
    const std::string name = image;
    const int side = name == kStarImage ? 96 : name == kPipImage ? 32 : 64;
    const std::string path = std::string(kImageFolder) + "/" + name;
    const int texture = scene.AddAsset("Texture2D", "\"m_Name\": " + SceneWriter::Quoted(name), "\"image\": " + SceneWriter::Quoted(path));
    const std::string size = std::to_string(side);
    const int sprite = scene.AddAsset("Sprite", "\"m_Name\": " + SceneWriter::Quoted(name) + ", \"m_Rect\": {\"x\": 0, \"y\": 0, \"width\": " + size +
                                                    ", \"height\": " + size + "}, \"m_Pivot\": {\"x\": 0.5, \"y\": 0.5}, \"m_PixelsToUnits\": 100, "
                                                    "\"m_RD\": {\"texture\": " + SceneWriter::Ref(texture) + "}");
    return SceneWriter::Ref(sprite);
}

std::string PreloadOnly()
{
    SceneWriter assets;
    assets.AddAsset("PreloadData", "");
    return assets.Text();
}

namespace
{
std::string List(const std::vector<std::string>& entries)
{
    std::string list;
    for (const std::string& entry : entries)
        list += (list.empty() ? "" : ", ") + entry;
    return "[" + list + "]";
}
} // namespace

LevelScene::Sources Start(const std::string& title)
{
    SceneWriter scene;
    Open(scene, title, kStartTitleY);
    const auto loader = scene.Add("Startup", 0);
    scene.AddBehaviour(loader, kStartupLoader);
    return {scene.Text(), PreloadOnly()};
}

LevelScene::Sources Menu(const std::string& title, const MenuLevels& levels)
{
    // The items' places on the carousel: previous, next, second previous, second next, centre.
    constexpr int kItemX[] = {-200, 200, -400, 400, 0};
    constexpr int kItemSize = 160;
    constexpr int kCarouselWidth = 640;
    constexpr int kCarouselHeight = 300;
    constexpr int kStarY = 332;
    constexpr int kStarSpacing = 100;
    // The star's points reach past the 60-pixel square the star once was.
    constexpr int kStarSize = 84;
    constexpr int kTitleLabelY = -190;
    constexpr int kNumberY = -250;
    constexpr int kNumberSpacing = 150;
    constexpr int kArrowY = -340;
    constexpr int kArrowX = 200;
    constexpr int kArrowSize = 80;
    constexpr int kChapterButtonY = -430;
    constexpr int kChapterButtonX[] = {-240, -80, 80, 240};
    constexpr int kChapterButtonWidth = 150;
    constexpr int kChapterButtonHeight = 84;
    constexpr int kChapterLabelPointSize = 26;
    // Chapters 2 to 5 by what they bring.
    constexpr const char* kChapterNames[] = {"Switches", "Swaps", "Keys", "Docks"};
    constexpr int kSoundSwitchX = 260;
    constexpr int kSoundSwitchY = -520;
    const std::string kStarColour = SceneWriter::Colour(1, 0.85f, 0.2f);
    const std::string kItemColour = SceneWriter::Colour(1, 1, 1);
    const std::string kButtonColour = SceneWriter::Colour(0.35f, 0.45f, 0.6f);

    SceneWriter scene;
    const int lastLevel = int(levels.titles.size()) - 1;

    // The pictures as sprites, and the entry past the last level (blank without a picture), so that a
    // stored last level is still one the menu opens at.
    std::vector<std::string> sprites;
    std::vector<std::string> pictures = levels.pictures;
    if (!levels.beyondPicture.empty())
        pictures.push_back(levels.beyondPicture);
    for (size_t i = 0; i < pictures.size(); ++i)
    {
        const std::string name = "Level Picture " + std::to_string(i);
        const int texture = scene.AddAsset("Texture2D", "\"m_Name\": " + SceneWriter::Quoted(name), "\"image\": " + SceneWriter::Quoted(pictures[i]));
        const std::string size = std::to_string(LevelPicture::kSize);
        const int sprite = scene.AddAsset("Sprite", "\"m_Name\": " + SceneWriter::Quoted(name) + ", \"m_Rect\": {\"x\": 0, \"y\": 0, \"width\": " + size +
                                                        ", \"height\": " + size + "}, \"m_Pivot\": {\"x\": 0.5, \"y\": 0.5}, \"m_PixelsToUnits\": 100, "
                                                        "\"m_RD\": {\"texture\": " + SceneWriter::Ref(texture) + "}");
        sprites.push_back(SceneWriter::Ref(sprite));
    }
    if (levels.beyondPicture.empty())
        sprites.push_back("null");

    const Frame frame = Open(scene, title, kMenuTitleY);
    const int canvas = frame.canvas.transform;
    const auto events = scene.Add("Event System", 0);
    scene.AddBehaviour(events, kEventSystem);
    scene.AddBehaviour(events, kInputModule);
    scene.AddBehaviour(frame.camera, kPhysicsRaycaster, "\"hitLayerMask\": {\"m_Bits\": 4294967295}");

    int stars[3] = {};
    const char* kStarNames[] = {"Par Star", "Near Par Star", "Finish Star"};
    const std::string star = ControlSprite(scene, kStarImage);
    // The stars fill from the left: every finished level has the finish star, so it stands first and
    // the par star, the hardest, last.
    for (int i = 0; i < 3; ++i)
        Picture(scene, kStarNames[i], canvas, Rect((1 - i) * kStarSpacing, kStarY, kStarSize, kStarSize), kStarColour, stars[i], star);
    const int titleLabel = Label(scene, "Level Title", canvas, Rect(0, kTitleLabelY, kCarouselWidth, 50), kLabelPointSize);
    const int previousLabel = Label(scene, "Previous Number", canvas, Rect(-kNumberSpacing, kNumberY, 140, 50), kLabelPointSize);
    const int currentLabel = Label(scene, "Current Number", canvas, Rect(0, kNumberY, 140, 50), kLabelPointSize);
    const int nextLabel = Label(scene, "Next Number", canvas, Rect(kNumberSpacing, kNumberY, 140, 50), kLabelPointSize);

    // The carousel object's first five children are its items.
    const auto carousel = scene.Add("Carousel", canvas, {}, 0, 0, true, Rect(0, 0, kCarouselWidth, kCarouselHeight));
    int unused = 0;
    for (int i = 0; i < 5; ++i)
        Picture(scene, "Item " + std::to_string(i), carousel.transform, Rect(kItemX[i], 0, kItemSize, kItemSize), kItemColour, unused);
    scene.AddComponent(carousel, "CanvasRenderer");
    scene.AddBehaviour(carousel, kImage, "\"vertexColor\": " + SceneWriter::Colour(1, 1, 1, 0));
    LevelSounds::AddSource(scene, carousel, LevelSounds::Sound::Tap);
    PointerTarget(scene, carousel, kCarouselWidth, kCarouselHeight);

    // Shown while the automatic advance runs; it takes no pointer.
    int advanceImage = 0;
    const auto advance = Picture(scene, "Advance Overlay", canvas, Rect(0, kChapterButtonY, kCarouselWidth, 60), SceneWriter::Colour(0, 0, 0, 0), advanceImage);

    const auto levelMenu = scene.Add("Level Menu", canvas, {}, 0, 0, true, Rect(0, 0, 10, 10));
    LevelSounds::AddSource(scene, levelMenu, LevelSounds::Sound::Star);
    std::vector<Box> chapterBoxes;
    for (int i = 0; i < 4; ++i)
    {
        const std::string chapter = "Chapter " + std::to_string(i + 2);
        chapterBoxes.push_back(LabelledBox(scene, canvas, chapter + " Button", kChapterButtonX[i], kChapterButtonY, kChapterButtonWidth, kChapterButtonHeight,
                                           kButtonColour, chapter + "\n" + kChapterNames[i], kChapterLabelPointSize));
        PointerTarget(scene, chapterBoxes.back().node, kChapterButtonWidth, kChapterButtonHeight);
    }

    // The chapter carousel comes before the menu that names it, so the reference finds its instance.
    std::vector<std::string> pars;
    for (int par : levels.pars)
        pars.push_back(std::to_string(par));
    // The entry past the last level has no par to earn stars by, and no record.
    pars.push_back("0");
    const int chapter = scene.AddBehaviour(carousel, kChapterMenu,
                                           "\"lastLevelIndex\": " + std::to_string(lastLevel) + ", \"parStar\": " + SceneWriter::Ref(stars[0]) +
                                               ", \"nearParStar\": " + SceneWriter::Ref(stars[1]) + ", \"finishStar\": " + SceneWriter::Ref(stars[2]) +
                                               ", \"advanceOverlay\": " + SceneWriter::Ref(advance.object) +
                                               ", \"levelMenuObject\": " + SceneWriter::Ref(levelMenu.object) + ", \"parMoves\": " + List(pars));
    std::vector<std::string> titles;
    for (const std::string& t : levels.titles)
        titles.push_back(SceneWriter::Quoted(t));
    // Like the pictures, one entry past the last level: once the last level is unlocked and its
    // finish consumed, the menu opens one past it and shows that entry's title.
    titles.push_back(SceneWriter::Quoted(levels.beyondTitle));
    const int menu = scene.AddBehaviour(levelMenu, kLevelSelectMenu,
                                        "\"levelImages\": " + List(sprites) + ", \"carousel\": " + SceneWriter::Ref(chapter) + ", \"levelTitles\": " +
                                            List(titles) + ", \"currentNumberLabel\": " + SceneWriter::Ref(currentLabel) +
                                            ", \"nextNumberLabel\": " + SceneWriter::Ref(nextLabel) + ", \"previousNumberLabel\": " +
                                            SceneWriter::Ref(previousLabel) + ", \"titleLabel\": " + SceneWriter::Ref(titleLabel) +
                                            ", \"lastLevelIndex\": " + std::to_string(lastLevel) + ", \"chapterMenu\": " + SceneWriter::Ref(chapter));
    // An open chapter's button shows the chapter's first level, as a swipe would have paged to it; a
    // locked one takes no click.
    std::vector<int> chapterButtons;
    for (int i = 0; i < 4; ++i)
    {
        const int firstLevel = (i + 1) * LevelDifficulty::kLevelsPerChapter;
        chapterButtons.push_back(scene.AddBehaviour(chapterBoxes[size_t(i)].node, kButton,
                                                    "\"canInteract\": false, \"highlightGraphic\": " + SceneWriter::Ref(chapterBoxes[size_t(i)].image) +
                                                        ", \"onClick\": " + CallWithInt(menu, "ShowLevel", firstLevel)));
    }
    scene.AddBehaviour(levelMenu, kChapterButtonUnlocker,
                       "\"chapter2Button\": " + SceneWriter::Ref(chapterButtons[0]) + ", \"chapter3Button\": " + SceneWriter::Ref(chapterButtons[1]) +
                           ", \"chapter4Button\": " + SceneWriter::Ref(chapterButtons[2]) + ", \"chapter5Button\": " + SceneWriter::Ref(chapterButtons[3]));

    // A press on the carousel is recorded; its release is recorded and opens the centre level when
    // the pointer stayed put.
    scene.AddBehaviour(carousel, kEventTrigger,
                       "\"bindings\": [" + Binding(TriggerKind::Press, Calls({{menu, "RecordPress"}})) + ", " +
                           Binding(TriggerKind::Release, Calls({{menu, "RecordRelease"}, {menu, "OpenCurrentLevel"}})) + "]");
    // The hidden progress toggle: presses on the title, counted without a release being recorded.
    PointerTarget(scene, frame.title, kCarouselWidth, kTitleHeight);
    scene.AddBehaviour(frame.title, kEventTrigger, "\"bindings\": [" + Binding(TriggerKind::Press, Calls({{menu, "CountHiddenTap"}})) + "]");

    // The arrows step while held still: the press is recorded, as the repetition measures the
    // pointer's stray from it.
    const struct
    {
        const char* name;
        int x;
        const char* start;
        const char* stop;
        const char* glyph;
    } kArrows[] = {{"Previous Arrow", -kArrowX, "StartRepeatPrevious", "StopRepeatPrevious", "<"},
                   {"Next Arrow", kArrowX, "StartRepeatNext", "StopRepeatNext", ">"}};
    for (const auto& a : kArrows)
    {
        const auto arrow = scene.Add(a.name, canvas, {}, 0, 0, true, Rect(a.x, kArrowY, kArrowSize, kArrowSize));
        scene.AddComponent(arrow, "CanvasRenderer");
        scene.AddBehaviour(arrow, kText, TextFields(a.glyph, kTitlePointSize));
        PointerTarget(scene, arrow, kArrowSize, kArrowSize);
        scene.AddBehaviour(arrow, kEventTrigger,
                           "\"bindings\": [" + Binding(TriggerKind::Press, Calls({{menu, "RecordPress"}, {menu, a.start}})) + ", " +
                               Binding(TriggerKind::Release, Calls({{menu, a.stop}})) + "]");
    }

    // The title menu's sound switch.
    const auto titleMenu = scene.Add("Title Menu", canvas, {}, 0, 0, true, Rect(0, 0, 10, 10));
    const int click = LevelSounds::AddSource(scene, titleMenu, LevelSounds::Sound::Click);
    const int titleOps = scene.AddBehaviour(titleMenu, kTitleMenu, "\"clickSound\": " + SceneWriter::Ref(click));
    int switchImage = 0;
    const auto soundSwitch =
        Picture(scene, "Sound Switch", canvas, Rect(kSoundSwitchX, kSoundSwitchY, kArrowSize, kArrowSize), kButtonColour, switchImage);
    PointerTarget(scene, soundSwitch, kArrowSize, kArrowSize);
    // The icon shows the setting as the menu opens, and again after each switch.
    int iconImage = 0;
    const auto icon = Picture(scene, "Sound Icon", soundSwitch.transform, std::string(kFill), SceneWriter::Colour(1, 1, 1), iconImage,
                              ControlSprite(scene, kSoundOnImage));
    const int soundIcon = scene.AddBehaviour(icon, kSoundToggleIcon, "\"soundOnSprite\": " + ControlSprite(scene, kSoundOnImage) +
                                                                         ", \"soundOffSprite\": " + ControlSprite(scene, kSoundOffImage));
    scene.AddBehaviour(soundSwitch, kButton, "\"highlightGraphic\": " + SceneWriter::Ref(switchImage) +
                                                 ", \"onClick\": " + Calls({{titleOps, "ToggleSound"}, {soundIcon, "Start"}}));

    Overlay(scene, frame.canvas);
    return {scene.Text(), PreloadOnly()};
}
} // namespace LevelFrontScenes
