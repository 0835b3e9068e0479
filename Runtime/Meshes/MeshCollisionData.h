#pragma once

#include <cstdint>

class Mesh;
namespace PhysicsKit
{
class BaseMesh;
}

// The cooked collision meshes a Mesh keeps for the colliders that use it unscaled: one convex and one
// triangle kit mesh, each cooked through the physics module on first use (or read from baked bytes at
// load) and dropped once the positions or indices change. The mesh holds one reference to each; shapes
// hold their own. Main thread.
struct MeshCollisionData
{
    PhysicsKit::BaseMesh* convex = nullptr;
    PhysicsKit::BaseMesh* triangles = nullptr;
    bool changed = false;

    // Gives both back to the physics module.
    void Release();
    // The next request cooks again (only when something was cooked).
    void MarkChanged();
    PhysicsKit::BaseMesh* GetConvex(Mesh& mesh);
    PhysicsKit::BaseMesh* GetTriangle(Mesh& mesh);
    // Usage flag 4 cooks the triangle mesh, 2 the convex one, each only when missing.
    void Precook(Mesh& mesh);
    // Takes a mesh read from baked bytes into the slot (the previous one released).
    void Adopt(PhysicsKit::BaseMesh* mesh, bool convex);

private:
    PhysicsKit::BaseMesh* Get(Mesh& mesh, bool convex);
};
