#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

class Mesh;

// What the scripting API's mesh calls do on the engine side ("TavixEngine.Mesh::..."): the binding
// passes the managed arrays' elements and counts; everything here logs and never throws.
namespace MeshScripting
{
// The channel's property name in messages ("vertices", "normals", "colors", "uv" ... "tangents").
const char* GetChannelPropertyName(int channel);

// elementType 0: float components (dimension of them); otherwise 4-byte colours.
void SetArrayForChannel(Mesh& mesh, int channel, int elementType, int dimension, const void* values, uint32_t count);
// Vertex-count elements converted from the channel (zeros when it is absent); false for a channel
// or dimension that gives no array.
bool GetArrayFromChannel(const Mesh& mesh, int channel, int elementType, int dimension, dynamic_array<uint8_t>& out);
bool HasChannel(const Mesh& mesh, int channel);
// submesh -1 makes the mesh a single submesh first.
void SetTriangles(Mesh& mesh, int submesh, const int32_t* triangles, uint32_t count, bool calculateBounds);
bool GetTriangles(const Mesh& mesh, int submesh, dynamic_array<int32_t>& out);
void SetSubMeshCount(Mesh& mesh, int count);
void RecalculateBounds(Mesh& mesh);
void RecalculateNormals(Mesh& mesh);
void MarkDynamic(Mesh& mesh);

void PrintErrorCantAccessMesh(const Mesh& mesh, int channel);
void PrintErrorCantAccessMeshForIndices(const Mesh& mesh);
void PrintErrorBadSubmeshIndexTriangles(const Mesh& mesh);
void PrintErrorBadSubmeshIndexIndices(const Mesh& mesh);
} // namespace MeshScripting
