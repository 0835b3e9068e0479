#pragma once

#include "Scripts/EngineApi/Events/UiContainers.h"
#include "Scripts/EngineApi/GameObject.h"

namespace TavixEngine::UI
{
using ComponentList = System::Collections::Generic::List<Component*>;

// Fills the list with the object's components that implement the interface I, in component order.
template <class I>
void CollectImplementers(GameObject* gameObject, ComponentList* into)
{
    into->Clear();
    VortanNotNull(gameObject)->GetComponentsIntoList<Component>(into);
    int32_t kept = 0;
    for (int32_t i = 0; i < into->get_Count(); ++i)
    {
        Component* component = into->get_Item(i);
        if (VortanAs<I>(component) != nullptr)
            into->set_Item(kept++, component);
    }
    while (into->get_Count() > kept)
        into->RemoveAt(into->get_Count() - 1);
}

// The component seen through an interface it implements.
template <class I>
I* AsInterface(Component* component)
{
    return static_cast<I*>(static_cast<System::Object*>(component));
}
} // namespace TavixEngine::UI
