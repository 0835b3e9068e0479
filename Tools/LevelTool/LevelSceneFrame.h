#pragma once

#include <string>

// Every object a level's scene draws, seen through the scene's own camera: what shows at the start
// shows whole (inside the screen and the camera's depth), lies wholly out of the frame, or is a
// backdrop that fills the screen; nothing is cut by an edge. The same holds where the scene's
// scripts take their staging: the finale's risers risen and its slider slid, and a pressure switch's door lowered, where
// it must leave the view or sink out of sight under a backdrop; and in the view a level goal widens
// at the finish, while a door may still be on its way.
namespace LevelSceneFrame
{
// False with every piece that breaks the rule, named with the scene, the object, where and its
// pixels.
bool Check(const std::string& sceneName, const std::string& sceneText, std::string& error);
} // namespace LevelSceneFrame
