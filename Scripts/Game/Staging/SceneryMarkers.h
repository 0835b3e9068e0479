#pragma once

#include "Scripts/EngineApi/ScriptComponents.h"

// Component types without fields or behaviour that the levels' scenes carry to mark what an object
// is for; nothing reads them at run time.
namespace Game
{
// The root of a level's decorative objects.
class SceneryRoot : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(SceneryRoot, TavixEngine::VortanBehaviour)
};

// A far backdrop plane behind the level.
class BackdropLayer : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(BackdropLayer, TavixEngine::VortanBehaviour)
};

// Where a level's camera is placed.
class CameraMount : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(CameraMount, TavixEngine::VortanBehaviour)
};

// An object that carries a level's ambient sound.
class AmbientSoundAnchor : public TavixEngine::VortanBehaviour
{
    VORTAN_CLASS(AmbientSoundAnchor, TavixEngine::VortanBehaviour)
};
} // namespace Game
