#pragma once

#include <string>
#include <vector>

#include "Tools/LevelTool/LevelScene.h"
#include "Tools/LevelTool/SceneWriter.h"

// The scenes before the levels: the start scene (build index 0) and the menu scene (1).
namespace LevelFrontScenes
{
constexpr int kStartScene = 0;
constexpr int kMenuScene = 1;
// The camera of the scenes outside the levels maps world x and y to the pixels of the 640 x 1136
// screen, so that a UI object's collider lies where it is drawn and the pointer's ray meets it.
constexpr double kScreenWidth = 640;
constexpr double kScreenHeight = 1136;

// The controls' images (PNG, drawn by Tools/Images/make_images.py) in the generated folder, each
// square of its side in pixels.
constexpr const char* kImageFolder = "Images";
constexpr const char* kStarImage = "Star.png";
constexpr const char* kPipImage = "Pip.png";
constexpr const char* kMenuImage = "MenuIcon.png";
constexpr const char* kSoundOnImage = "SoundOn.png";
constexpr const char* kSoundOffImage = "SoundOff.png";
// A sprite of one of those images, with its texture, added to the scene: its reference.
std::string ControlSprite(SceneWriter& scene, const char* image);

// What every scene before and after the levels opens with: the camera that maps the canvas onto the
// 640 x 1136 screen and the canvas with a title at a height from the screen's centre.
struct Frame
{
    SceneWriter::Node camera;
    SceneWriter::Node canvas;
    SceneWriter::Node title;
};
Frame Open(SceneWriter& scene, const std::string& title, int titleY);
// A line of text at a height from the screen's centre, its box as high as its lines: across the
// screen, or set against a right edge (pixels from the left) when one is given.
SceneWriter::Node Caption(SceneWriter& scene, const SceneWriter::Node& canvas, const std::string& name, const std::string& text, int y,
                          int pointSize, int rightEdge = 0);
// A box of one colour on the canvas, its centre from the screen's centre and its size in pixels, with
// a text centred across it that lets the pointer through to the box: the box's node and its image.
struct Box
{
    SceneWriter::Node node;
    int image = 0;
};
Box LabelledBox(SceneWriter& scene, int parent, const std::string& name, int x, int y, int width, int height, const std::string& colour,
                const std::string& text, int pointSize);
// The overlay over everything, whose loading screen fades in the scene and opens the next one.
void Overlay(SceneWriter& scene, const SceneWriter::Node& canvas);
// Shared assets that hold nothing but the preload data.
std::string PreloadOnly();

// The start scene: the title in engine text and the start loader, which opens the first level on a
// fresh start and the menu once a level is stored.
LevelScene::Sources Start(const std::string& title);

// What the menu shows of the build's levels, in level order.
struct MenuLevels
{
    LevelScene::ParTable pars{};
    std::vector<std::string> titles;
    // Each level's picture, a PNG path relative to the generated folder.
    std::vector<std::string> pictures;
    // The entry past the last level, the scene at its build index: a title, and a picture (none
    // leaves the entry blank).
    std::string beyondTitle;
    std::string beyondPicture;
};

// The menu scene the loading screen returns to after a level: the level-select carousel with the
// levels' pictures, the chapter carousel's stars, the level labels and arrows, the chapter buttons,
// the sound switch and the overlay through which a tap opens the centre level.
LevelScene::Sources Menu(const std::string& title, const MenuLevels& levels);
} // namespace LevelFrontScenes
