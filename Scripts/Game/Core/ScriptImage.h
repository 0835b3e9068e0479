#pragma once

// The game's script image, "Game.dll": the puzzle game's own script classes. A class whose name the
// tap-to-move share of the game gives to a second class lives in the tap-to-move namespace (README.md).
// Every class registers itself in its own source; the build links the image whole (Scripts/README.md).
namespace Game
{
constexpr const char* kImage = "Game.dll";
constexpr const char* kNamespace = "Game";
constexpr const char* kTapToMoveNamespace = "Game.TapToMove";
} // namespace Game
