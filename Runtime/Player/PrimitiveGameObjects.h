#pragma once

#include <cstdint>

class GameObject;

// The six built-in shapes the script API can create. Stored as a 32-bit integer by scripts.
enum PrimitiveType : int32_t
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveQuad = 5,
};

// An active game object named after the type with Transform, MeshFilter, a fitting collider and
// MeshRenderer; null (nothing created) for a value outside 0..5. Main thread.
GameObject* CreatePrimitive(int32_t type);
GameObject* CreatePrimitiveGameObject(const char* name, PrimitiveType type);

// The shape name of a type (the game object's and the mesh builder's) and the name its mesh has in the built-in
// resources; null outside 0..5.
const char* GetPrimitiveName(int32_t type);
const char* GetPrimitiveMeshResourceName(int32_t type);
