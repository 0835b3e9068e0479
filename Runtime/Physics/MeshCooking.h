#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Vector3.h"

class Mesh;
namespace PhysicsKit
{
class BaseMesh;
class OutputStream;
} // namespace PhysicsKit

// Collision data from a Mesh and its cooking into kit meshes. Main thread.

// Positions, triangle indices (strips turned into lists) and the weld remap (old vertex index to new)
// of the mesh. False, with an error naming the mesh, for data not in memory, a non-finite position,
// a submesh without indices or of a kind that has no triangles, an index not below the vertex count, a
// triangle list whose length is no multiple of 3, or more welded positions than 16-bit indices name.
// False without a message for a mesh without vertices.
bool ExtractCollisionMeshData(Mesh& mesh, dynamic_array<Vector3f>& positions, dynamic_array<uint16_t>& indices,
                              dynamic_array<uint16_t>& remap);

// "<hierarchy text of the mesh's owner>, Mesh asset path \"\" Mesh name \"<name>\"", parts joined only
// when both sides have text; "" for a null mesh.
core::string GetMeshDescription(const Mesh* mesh);

// Extracts, applies matrix (its rotation and scale) to the positions when transformType is not 0, and
// cooks into stream: the hull of the positions when convex (inflated when asked), else the triangles
// (their normals flipped for an odd number of negative scale axes).
bool CookMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, uint32_t transformType, PhysicsKit::OutputStream& stream);

// Cooks and reads the blob back as a kit convex or triangle mesh (the caller holds its reference), the
// cooking's skin width set to skinWidth meanwhile. Null on any failure.
PhysicsKit::BaseMesh* CreateKitMesh(Mesh& mesh, bool convex, bool inflate, const Matrix4x4f& matrix, uint32_t transformType, float skinWidth);

// The blob of the untransformed mesh for baking (target platform 2 with platformFlag, else 0); out is
// emptied and freed when cooking fails.
void CookMeshToBytes(Mesh& mesh, bool convex, bool inflate, bool platformFlag, dynamic_array<uint8_t>& out);

// A kit mesh read from baked bytes; null with an error for anything malformed.
PhysicsKit::BaseMesh* CreateKitMeshFromBytes(const uint8_t* bytes, uint32_t count, bool convex);
