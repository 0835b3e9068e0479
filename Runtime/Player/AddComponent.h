#pragma once

#include "Runtime/Foundation/Containers/String.h"

class GameObject;
struct ScriptingManagedClass;
namespace Tavix
{
class Component;
}

// Adds a new component of the class to the game object: refuses (null, with the reason appended to
// error, or logged as an error when error is null) a game object being destroyed, a class that is not
// a component or is abstract, a class that conflicts with a component already there, and a second
// component of a class that allows only one. Otherwise creates it (runtime id, label BaseObject),
// attaches it, resets it, dispatches "OnDidAddComponent" to the game object and calls its
// OnAfterLoad with 4. Components the class requires and script classes arrive with the script layer;
// a script class is refused for now. Main thread.
Tavix::Component* AddComponentByClassID(GameObject* gameObject, int classID, ScriptingManagedClass* scriptClass,
                                        core::string* error);

// The engine-type half of the script API's AddComponent, for a script type that maps to an engine class
// of the simple name className: the class's ClassID by name, then AddComponentByClassID. An unknown name
// is a warning, the bare VortanBehaviour an error, and any refusal text is logged; each names the game
// object's instance id (0 once it no longer resolves). Null on failure. Main thread.
Tavix::Component* AddComponentOfEngineType(GameObject* gameObject, const char* className);
