#include "Runtime/Objects/SceneHierarchyPath.h"

#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ComponentSearch.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

Transform* GetTransformOfObject(Object* object)
{
    if (Tavix::Component* component = DynamicObjectCast<Tavix::Component>(object))
    {
        GameObject* gameObject = component->GetGameObjectPtr();
        return gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    }
    if (GameObject* gameObject = DynamicObjectCast<GameObject>(object))
        return gameObject->FindTransform();
    return nullptr;
}

core::string GetSceneHierarchyPath(Object* object)
{
    GameObject* gameObject = DynamicObjectCast<GameObject>(object);
    if (Tavix::Component* component = DynamicObjectCast<Tavix::Component>(object))
        gameObject = component->GetGameObjectPtr();
    if (gameObject == nullptr)
        return core::string();
    core::string path = gameObject->GetName();
    for (GameObject* parent = ParentGameObject(*gameObject); parent != nullptr; parent = ParentGameObject(*parent))
        path = core::string(parent->GetName()) + "/" + path;
    return path;
}

core::string FormatSceneHierarchyPath(Object* object)
{
    const core::string path = GetSceneHierarchyPath(object);
    return path.empty() ? core::string() : Format("Scene hierarchy path \"%s\"", path.c_str());
}
