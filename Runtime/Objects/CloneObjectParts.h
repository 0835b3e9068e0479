#pragma once

// The building blocks of cloning that its entry points (CloneObject.h) share.
#include "Runtime/Objects/CloneObject.h"

class GameObject;

// An empty object of source's class with a fresh run-time id, registered without taking the
// object-creation lock: the caller holds it.
Object* CreateEmptyLike(const Object& source);

// A new game object with source's layer, tag, active flag and name, and an empty copy of each of its
// components in order (pairs added to table). transformCopy receives the copy of its transform.
GameObject* CloneGameObjectShell(const GameObject& source, TempRemapTable& table, Transform*& transformCopy);

// Copies the hierarchy under root (root included) record by record, under parent or as a new tree,
// and answers the copy of root. The caller holds the object-creation lock.
Transform* CloneTransformHierarchy(Transform& root, Transform* parent, TempRemapTable& table);
