#pragma once

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Vortan/ScriptingTypes.h"

class GameObject;
namespace Tavix
{
class Component;
}

// Adds a new component of the class to the game object: refuses (null, with the reason appended to
// error, or logged as an error when error is null) a game object being destroyed, a class that is not
// a component or is abstract, a class that conflicts with a component already there, and a second
// component of a class that allows only one. Otherwise creates it (runtime id, label BaseObject),
// attaches it, resets it, dispatches "OnDidAddComponent" to the game object and calls its
// OnAfterLoad with 4. A script behaviour takes the script asset of scriptClass (or the class alone when
// no asset names it) before it is reset; when its script's constructor destroys it, the result is null.
// scriptClass is ignored for other classes. Components the class requires arrive with the script layer.
// Main thread.
Tavix::Component* AddComponentByClassID(GameObject* gameObject, int classID, ScriptingClass* scriptClass,
                                        core::string* error);

// The engine-type half of the script API's AddComponent, for a script type that maps to an engine class
// of the simple name className: the class's ClassID by name, then AddComponentByClassID. An unknown name
// is a warning, the bare VortanBehaviour an error, and any refusal text is logged; each names the game
// object's instance id (0 once it no longer resolves). Null on failure. Main thread.
Tavix::Component* AddComponentOfEngineType(GameObject* gameObject, const char* className);

// The script API's AddComponent(type): the script class of the type object; a class derived from the
// core VortanBehaviour class becomes a script behaviour (its script asset is made on first use and
// reused afterwards), any other class is an engine type added by its simple name. A missing class is a
// warning, the core VortanBehaviour class itself an error, and any refusal text is logged, each naming
// the game object's instance id. Returns the new component's script object; null on failure. Main thread.
ScriptingObject* AddComponentWithType(GameObject* gameObject, ScriptingSystemType* type);
