#pragma once

#include "Tools/LevelTool/LevelView.h"
#include "Tools/LevelTool/SceneWriter.h"

// Every level's menu button in the screen's top right corner, clear of the board, and its panel: a
// card that the animator's bool parameter brings down under the button, with the control that
// leaves for the menu. Both are controls of the level's screen canvas, so the camera's moves never
// move them; the UI events that reach them come with them.
namespace LevelMenuButton
{
// Where the shown card and its back control lie on the 640 x 1136 screen, y from the top: under
// the grown button and right of the stars, clear of both by a gap, and above the board's free area.
constexpr int kCardGap = 6;
constexpr int kCardSize[2] = {LevelView::kScreenWidth - LevelView::kStarsRight - 2 * kCardGap, 72};
constexpr int kCardCentre[2] = {LevelView::kStarsRight + kCardGap + kCardSize[0] / 2, LevelView::kMenuButtonGrownBottom + kCardGap + kCardSize[1] / 2};
constexpr int kBackSize[2] = {kCardSize[0] - 12, 60};
// Whether a pixel lies on the back control of the shown card.
constexpr bool OnBackControl(double x, double y)
{
    return x >= kCardCentre[0] - kBackSize[0] / 2.0 && x <= kCardCentre[0] + kBackSize[0] / 2.0 && y >= kCardCentre[1] - kBackSize[1] / 2.0 &&
           y <= kCardCentre[1] + kBackSize[1] / 2.0;
}

// The button, the panel and the UI events, on the level's canvas (whose raycaster they add).
void Place(SceneWriter& scene, const SceneNode& canvas);
} // namespace LevelMenuButton
