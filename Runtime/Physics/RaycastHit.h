#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Math/Vector2.h"
#include "Runtime/Foundation/Math/Vector3.h"
#include "Runtime/Objects/ScriptingObject.h"

class Collider;
namespace PhysicsKit
{
struct RaycastHit;
}

// One ray hit, laid out as the script record TavixEngine.RaycastHit so arrays of it copy as raw memory.
struct RaycastHit
{
    Vector3f point;
    Vector3f normal;
    int32_t faceID;  // the source triangle of a mesh collider; -1 for every other shape
    float distance;
    Vector2f barycentricCoordinate;
    Collider* collider; // the collider owning the hit shape; a script object once handed to scripts

    // Point, normal, distance, face and collider from the kit hit (u and v are the caller's to copy).
    static RaycastHit FromKitHit(const PhysicsKit::RaycastHit& hit);
    // Replaces a non-null collider by the collider's script object.
    static void ResolveCollider(RaycastHit& hit);
};

static_assert(offsetof(RaycastHit, faceID) == 24 && offsetof(RaycastHit, distance) == 28 &&
                  offsetof(RaycastHit, barycentricCoordinate) == 32 && offsetof(RaycastHit, collider) == 40 &&
                  sizeof(RaycastHit) == 48,
              "the script layout of RaycastHit");
