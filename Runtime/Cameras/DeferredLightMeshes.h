#pragma once

// The meshes the deferred loops draw local lights with: "icosahedron.fbx" and "icosphere.fbx" for
// point lights, "pyramid.fbx" for spot lights, from the built-in resources file; the cube of the
// reflection-probe volumes. Main thread.
#include <cstddef>

#include "Runtime/Cameras/DeferredLightingRules.h"

class Mesh;

// A light mesh's resource name in the built-in resources and the primitive shape it is built from
// (BuildPrimitiveMesh); the content builder writes each into the file.
struct DeferredLightMeshSource
{
    DeferredLightShape shape;
    const char* resourceName;
    const char* primitiveShape;
};
constexpr DeferredLightMeshSource kDeferredLightMeshSources[] = {
    {DeferredLightShape::kIcosahedron, "icosahedron.fbx", "Icosahedron"},
    {DeferredLightShape::kIcosphere, "icosphere.fbx", "Icosphere"},
    {DeferredLightShape::kPyramid, "pyramid.fbx", "Pyramid"},
};

// Finds a mesh of the built-in resources by name; the player installs it (the resources live above
// this layer).
using BuiltinMeshResolver = Mesh* (*)(const char* resourceName);
void SetBuiltinMeshResolver(BuiltinMeshResolver resolver);

// The light mesh of a shape (null for the quad), fetched on first use and kept by instance id; where
// no resolver or no resource gives it (a player without the resources file, a test), the same
// primitive shape is built once and kept.
Mesh* GetDeferredLightMesh(DeferredLightShape shape);
// The unit cube ("Cube.fbx") the deferred reflections draw a probe's box with, kept the same way.
Mesh* GetDeferredProbeVolumeMesh();
// Forgets the kept meshes (the built ones are destroyed); at module clean-up and in tests.
void ForgetDeferredLightMeshes();
