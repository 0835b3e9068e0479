#pragma once

// The game's script image, "Game.dll": the puzzle game's own script classes. A class whose name the
// tap-to-move share of the game gives to a second class lives in the tap-to-move namespace (README.md).
namespace Game
{
constexpr const char* kImage = "Game.dll";
constexpr const char* kNamespace = "Game";
constexpr const char* kTapToMoveNamespace = "Game.TapToMove";

// Keeps every unit of the image in the link; the player and the content builder call it before the
// script runtime starts, beside TavixEngine::LinkEngineApi.
void LinkGame();
} // namespace Game
