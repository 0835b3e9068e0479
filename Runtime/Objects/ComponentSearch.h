#pragma once

class GameObject;
namespace Tavix
{
class Component;
}

// Finding a game object's components by class id, on it alone or up its parents. Main thread.

// The parent transform's game object; null at a root.
GameObject* ParentGameObject(const GameObject& gameObject);
// Null for an unregistered class id.
Tavix::Component* FindExactComponentOfClass(const GameObject& gameObject, int classID);
Tavix::Component* FindComponentOfClass(const GameObject& gameObject, int classID);
// The game object itself, then each ancestor up to the root.
Tavix::Component* FindExactComponentInParents(const GameObject& gameObject, int classID);
Tavix::Component* FindComponentInParents(const GameObject& gameObject, int classID);
