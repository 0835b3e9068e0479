#pragma once

class Mesh;

// Fills mesh with one of the built-in shapes, positions, normals and first UVs, faces clockwise seen
// from outside: "Sphere" (diameter 1, 24 rings of 32 segments), "Cube" (side 1), "Quad" (side 1, facing
// -z), "Plane" (10 x 10 in the xz plane, facing +y), "Capsule" and "Cylinder" (radius 0.5, height 2 along y),
// and the deferred light volumes, flat-shaded: "Icosahedron" and "Icosphere" (20 and 320 faces, all
// outside the unit sphere), "Pyramid" (apex at the origin, base corners (+-1, +-1, 1)).
// False, mesh untouched, for another name.
bool BuildPrimitiveMesh(Mesh& mesh, const char* shape);
