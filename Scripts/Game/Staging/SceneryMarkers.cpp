/*
 * Registers four component types with the script runtime under their own class names. Their blocks
 * are empty because the classes declare no field or method to list.
 */
#include "Scripts/Game/Staging/SceneryMarkers.h"

#include "Scripts/Game/Core/ScriptImage.h"

VORTAN_CLASS_BEGIN(Game::SceneryRoot, Game::kImage, Game::kNamespace, "SceneryRoot", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::BackdropLayer, Game::kImage, Game::kNamespace, "BackdropLayer", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::CameraMount, Game::kImage, Game::kNamespace, "CameraMount", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Game::AmbientSoundAnchor, Game::kImage, Game::kNamespace, "AmbientSoundAnchor", kVortanTypeAttrPublic)
VORTAN_CLASS_END()
