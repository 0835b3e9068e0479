#pragma once

#include "Runtime/Objects/ScriptingTypes.h"

class GameObject;
namespace Tavix
{
class Component;
}

// The script bridge's side of adding components: its answers to the object model's questions about
// script assets and classes (ScriptComponentAdding), and the script API's AddComponent entries. Main thread.

// Installs the answers; the script manager and every script behaviour do so when made.
void InstallVortanComponentAdding();

// The engine-type half of the script API's AddComponent, for a script type that maps to an engine class
// of the simple name className. An unknown name is a warning, the bare VortanBehaviour an error, and any
// refusal text is logged; each names the game object's instance id (0 once it no longer resolves).
Tavix::Component* AddComponentOfEngineType(GameObject* gameObject, const char* className);

// The script API's AddComponent(type): a class derived from the core VortanBehaviour class becomes a
// script behaviour (its script asset is made on first use), any other class is an engine type added by
// its simple name. Returns the new component's script object; null on failure.
ScriptingObject* AddComponentWithType(GameObject* gameObject, ScriptingSystemType* type);
