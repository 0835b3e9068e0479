#pragma once

#include "Runtime/Foundation/Math/AABB.h"

class GameObject;

// What a new collider fits itself to: the local bounds of the game object's renderer in the game
// object's own space, when it has a renderer with non-empty bounds. Renderers keep no local bounds in
// this engine yet (they arrive with the render loops), so this answers false and the colliders take
// their defaults.
bool GetRendererLocalBounds(const GameObject* gameObject, AABB& bounds);
// Whether the game object's renderer draws from a static batch's combined mesh.
bool IsRendererStaticallyBatched(const GameObject* gameObject);
