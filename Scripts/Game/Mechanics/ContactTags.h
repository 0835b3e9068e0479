#pragma once

#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/PhysicsComponents.h"
#include "Scripts/Game/Core/GameManaged.h"
#include "Scripts/Game/Core/GameTexts.h"

// The tag tests of the level's triggers: an object's tag equal to one of the game's tag texts.
namespace Game
{
inline bool HasTag(TavixEngine::GameObject* object, const char* tag)
{
    return System::String::op_Equality(object->get_tag(), Texts::Managed(tag));
}

// Whether a collider's object carries the character tag or the second character tag; the runtime's
// null-reference error for no collider.
inline bool IsCharacterContact(TavixEngine::Collider* other)
{
    TavixEngine::GameObject* entering = Checked(other)->get_gameObject();
    return HasTag(entering, Texts::kCharacterTag) || HasTag(entering, Texts::kSecondCharacterTag);
}
} // namespace Game
