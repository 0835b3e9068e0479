/*
 * Builds game objects in code: one function creates, resets, names and fills an object from class
 * names, and the other calls it with the single name "Transform".
 */
#include "Runtime/Objects/GameObjectCreation.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/AddComponent.h"

GameObject* CreateGameObjectWithComponents(const core::string& name, std::initializer_list<const char*> componentClassNames)
{
    GameObject* gameObject = NewObject<GameObject>(MemoryLabel::BaseObject);
    gameObject->Reset();
    gameObject->SetName(name.c_str());
    // The list's order becomes the order of adding.
    AddComponentsByName(gameObject, componentClassNames.begin(), static_cast<int>(componentClassNames.size()));
    return gameObject;
}

GameObject* CreateGameObjectWithTransform(const char* name)
{
    return CreateGameObjectWithComponents(name != nullptr ? name : "New Game Object", {"Transform"});
}
