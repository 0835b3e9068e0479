/*
 * Finds a component by class id on one game object or along its chain of parents, nearest first.
 * The id is turned into a type record before the lookup, and an id without a record gives null.
 * Both parent searches share FindInParents, which climbs with ParentGameObject.
 */
#include "Runtime/Objects/ComponentSearch.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace
{
Tavix::Component* FindInParents(const GameObject& gameObject, int classID, bool exact)
{
    // The walk starts at the given object itself, so its own component wins over one on a parent.
    for (const GameObject* current = &gameObject; current != nullptr; current = ParentGameObject(*current))
    {
        Tavix::Component* found = exact ? FindExactComponentOfClass(*current, classID) : FindComponentOfClass(*current, classID);
        if (found != nullptr)
            return found;
    }
    return nullptr;
}
} // namespace

GameObject* ParentGameObject(const GameObject& gameObject)
{
    const Transform* transform = gameObject.FindTransform();
    // Null for an object without a transform, for a root, and for a parent transform without a
    // game object; each of these ends the walk in FindInParents.
    return transform != nullptr && transform->GetParent() != nullptr ? transform->GetParent()->GetGameObjectPtr() : nullptr;
}

Tavix::Component* FindExactComponentOfClass(const GameObject& gameObject, int classID)
{
    const TypeRecord* type = Object::TypeRecordForClassID(classID);
    return type != nullptr ? gameObject.FindComponentOfExactType(type) : nullptr;
}

Tavix::Component* FindComponentOfClass(const GameObject& gameObject, int classID)
{
    const TypeRecord* type = Object::TypeRecordForClassID(classID);
    return type != nullptr ? gameObject.FindComponentOfType(type) : nullptr;
}

Tavix::Component* FindExactComponentInParents(const GameObject& gameObject, int classID)
{
    return FindInParents(gameObject, classID, true);
}

Tavix::Component* FindComponentInParents(const GameObject& gameObject, int classID)
{
    return FindInParents(gameObject, classID, false);
}
