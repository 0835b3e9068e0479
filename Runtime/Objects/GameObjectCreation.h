#pragma once

#include <initializer_list>

#include "Runtime/Foundation/Containers/String.h"

class GameObject;

// A new game object (label BaseObject, runtime instance id) named name, with one component per class
// name added in order. A name that cannot be added is logged as an error and the following names are
// still added. The caller owns the game object (free it with its components). Main thread.
GameObject* CreateGameObjectWithComponents(const core::string& name, std::initializer_list<const char*> componentClassNames);

// A new game object with one Transform, named "New Game Object" when name is null. Main thread.
GameObject* CreateGameObjectWithTransform(const char* name);
