#pragma once

#include <cstdint>
#include <type_traits>

#include "Platform/ScriptRuntime/ManagedObjects.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Core/GameTexts.h"

// The game's words for the managed idioms its scripts repeat: the receiver check, the checked
// component and child lookups, boxing. The text helper is Texts::Managed (GameTexts.h).
namespace Game
{
// The receiver check of managed code: null raises System.NullReferenceException.
template <class T>
T* Checked(T* object)
{
    return VortanNotNull(object);
}

// The T on a checked owner (a game object or a component), itself checked: the lookup managed code
// writes as `owner.GetComponent<T>().member`, null owner or missing component alike raising.
template <class T, class Owner>
T* ComponentOf(Owner* owner)
{
    return Checked(Checked(owner)->template GetComponentOfType<T>());
}

// Child `index` of a checked transform, itself checked.
inline TavixEngine::Transform* ChildOf(TavixEngine::Transform* parent, int32_t index)
{
    return Checked(Checked(parent)->GetChild(index));
}

// A value as managed code passes it to an object parameter: boxed as its own type (an int stays an
// int), a managed object as it is.
template <class T>
System::Object* Box(T value)
{
    if constexpr (std::is_convertible_v<T, System::Object*>)
        return value;
    else
        return VortanBoxValue(value);
}
} // namespace Game
