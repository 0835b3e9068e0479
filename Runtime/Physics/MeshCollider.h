#pragma once

#include "Runtime/Physics/Collider.h"

// A collider with a mesh shape. Registered with its ClassID and the collider base; its fields, its
// cooked kit mesh and its shape arrive with its own issue, so until then it never holds a shape.
class MeshCollider : public Collider
{
    TAVIX_DECLARE_OBJECT(MeshCollider, Collider)

public:
    MeshCollider(MemoryLabel label, ObjectCreationMode mode) : Collider(label, mode) {}

    void Create(const Rigidbody* /*ignoredBody*/) override { Cleanup(); }
    void ScaleChanged() override {}
};
