#pragma once

#include "Runtime/Foundation/Containers/String.h"

class Object;
class Transform;

// Where an object sits in its scene's hierarchy, for messages. Main thread.

// The transform of a component's game object or of a game object; null for anything else.
Transform* GetTransformOfObject(Object* object);
// Names from the root down, "/" between them; "" for an object that is not in a hierarchy.
core::string GetSceneHierarchyPath(Object* object);
// "Scene hierarchy path \"...\"", or "" for an empty path.
core::string FormatSceneHierarchyPath(Object* object);
