#pragma once

#include "Runtime/Foundation/Containers/String.h"

class GameObject;
class Object;
struct DeletionBatch;
namespace Tavix
{
class Component;
}

// Destroying objects at once with the engine's safety checks. Every refusal is logged as an error and
// leaves the objects unchanged. Main thread.

// Destroys the object now or logs why not: a component leaves its game object (unless another
// component depends on it), a game object takes its whole hierarchy through one deletion batch, any
// other object is freed. An asset (persistent object) is refused unless allowDestroyingAssets.
// Returns 1 when the object was destroyed, 0 when it was refused or null. Callers may ignore it.
int DestroyObjectChecked(Object* object, bool allowDestroyingAssets);
// As DestroyObjectChecked with assets allowed and without the dependency check of CanRemoveComponent
// (physics callbacks remove what they must).
int DestroyObjectCheckedForced(Object* object);

// Whether the component may leave its game object: not a transform, and no other component depends
// on it unless an equivalent component stays. False with the reason in error (may be null).
bool CanRemoveComponent(Tavix::Component* component, core::string* error);
// False (and logged) for an object whose hide flags forbid destroying it now (64).
bool CheckDestroyAllowed(Object* object);

// Deactivates the game object, marks its hierarchy as being destroyed, detaches it from its parent
// and frees every marked object through deletion batches. A descendant in its own activation pass
// is refused and survives as a root.
void DestroyGameObjectHierarchy(GameObject& gameObject);
// Sets the being-destroyed state and calls the destroy notifications over the subtree; counter grows
// by the number of objects marked (components plus the game object).
void MarkHierarchyForDestroy(GameObject& gameObject, int& counter);
// Adds the subtree's marked objects to the batch, children first, each game object after its components.
void DestroyHierarchyObjects(GameObject& gameObject, DeletionBatch& batch);
