#pragma once

#include <vector>

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectLifetime.h"

// Frees game objects a benchmark made together with their components, without the destroy
// messages and deactivation the timed code never pays for: components are detached first.
inline void FreeBenchGameObjects(const std::vector<GameObject*>& gameObjects)
{
    for (GameObject* gameObject : gameObjects)
    {
        std::vector<Tavix::Component*> components;
        for (int i = gameObject->GetComponentCount() - 1; i >= 0; --i)
        {
            components.push_back(gameObject->GetComponentPtrAtIndex(i));
            components.back()->SetGameObjectInternal(nullptr);
        }
        gameObject->GetComponentListInternal().clear();
        for (Tavix::Component* component : components)
            DestroyAndFreeObject(component);
        DestroyAndFreeObject(gameObject);
    }
}
