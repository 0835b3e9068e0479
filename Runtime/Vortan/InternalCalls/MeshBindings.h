#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Foundation/Math/AABB.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Meshes and mesh filters from scripts ("TavixEngine.Mesh", "TavixEngine.MeshFilter"). Channels and
// element formats travel as their 32-bit enum values. A null receiver, or one whose object is gone,
// raises NullReferenceException; access and submesh faults are logged, never raised.
VORTAN_DECLARE_INTERNAL_CALL(Mesh_Internal_Create, "TavixEngine.Mesh::Internal_Create(TavixEngine.Mesh)", void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Mesh_Clear, "TavixEngine.Mesh::Clear(System.Boolean)", void(ScriptingObject* self, bool keepVertexLayout))
VORTAN_DECLARE_INTERNAL_CALL(Mesh_get_isReadable, "TavixEngine.Mesh::get_isReadable()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Mesh_get_canAccess, "TavixEngine.Mesh::get_canAccess()", bool(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Mesh_PrintErrorCantAccessMesh,
                             "TavixEngine.Mesh::PrintErrorCantAccessMesh(TavixEngine.Mesh/InternalShaderChannel)",
                             void(ScriptingObject* self, int32_t channel))
VORTAN_DECLARE_INTERNAL_CALL(Mesh_PrintErrorCantAccessMeshForIndices, "TavixEngine.Mesh::PrintErrorCantAccessMeshForIndices()",
                             void(ScriptingObject* self))
// Log with the mesh's instance id (0 for a null or unbound receiver, which does not raise).
VORTAN_DECLARE_INTERNAL_CALL(Mesh_PrintErrorBadSubmeshIndexTriangles, "TavixEngine.Mesh::PrintErrorBadSubmeshIndexTriangles()",
                             void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Mesh_PrintErrorBadSubmeshIndexIndices, "TavixEngine.Mesh::PrintErrorBadSubmeshIndexIndices()",
                             void(ScriptingObject* self))
// Writes the first count elements; a null array clears the channel. A negative count, or one that
// needs more bytes than the array holds, is logged and nothing is written.
VORTAN_DECLARE_INTERNAL_CALL(Mesh_SetArrayForChannelImpl,
                             "TavixEngine.Mesh::SetArrayForChannelImpl(TavixEngine.Mesh/InternalShaderChannel,TavixEngine.Mesh/"
                             "InternalVertexChannelType,System.Int32,System.Array,System.Int32)",
                             void(ScriptingObject* self, int32_t channel, int32_t format, int32_t dimension, ScriptingArray* values,
                                  int32_t count))
VORTAN_DECLARE_INTERNAL_CALL(Mesh_GetAllocArrayFromChannelImpl,
                             "TavixEngine.Mesh::GetAllocArrayFromChannelImpl(TavixEngine.Mesh/InternalShaderChannel,TavixEngine.Mesh/"
                             "InternalVertexChannelType,System.Int32)",
                             ScriptingArray*(ScriptingObject* self, int32_t channel, int32_t format, int32_t dimension))
VORTAN_DECLARE_INTERNAL_CALL(Mesh_HasChannel, "TavixEngine.Mesh::HasChannel(TavixEngine.Mesh/InternalShaderChannel)",
                             bool(ScriptingObject* self, int32_t channel))
VORTAN_DECLARE_INTERNAL_CALL(Mesh_ExtractArrayFromList, "TavixEngine.Mesh::ExtractArrayFromList(System.Object)",
                             ScriptingArray*(ScriptingObject* list))
VORTAN_DECLARE_INTERNAL_CALL(Mesh_GetTrianglesImpl, "TavixEngine.Mesh::GetTrianglesImpl(System.Int32)",
                             ScriptingArray*(ScriptingObject* self, int32_t submesh))
VORTAN_DECLARE_INTERNAL_CALL(Mesh_GetIndicesImpl, "TavixEngine.Mesh::GetIndicesImpl(System.Int32)",
                             ScriptingArray*(ScriptingObject* self, int32_t submesh))
// The count is checked as the channel writes check theirs.
VORTAN_DECLARE_INTERNAL_CALL(Mesh_SetTrianglesImpl, "TavixEngine.Mesh::SetTrianglesImpl(System.Int32,System.Array,System.Int32,System.Boolean)",
                             void(ScriptingObject* self, int32_t submesh, ScriptingArray* triangles, int32_t count, bool calculateBounds))
VORTAN_DECLARE_INTERNAL_CALL(Mesh_INTERNAL_get_bounds, "TavixEngine.Mesh::INTERNAL_get_bounds(TavixEngine.Bounds&)",
                             void(ScriptingObject* self, AABB& value))
VORTAN_DECLARE_INTERNAL_CALL(Mesh_RecalculateBounds, "TavixEngine.Mesh::RecalculateBounds()", void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Mesh_RecalculateNormals, "TavixEngine.Mesh::RecalculateNormals()", void(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Mesh_get_subMeshCount, "TavixEngine.Mesh::get_subMeshCount()", int32_t(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(Mesh_set_subMeshCount, "TavixEngine.Mesh::set_subMeshCount(System.Int32)",
                             void(ScriptingObject* self, int32_t count))
VORTAN_DECLARE_INTERNAL_CALL(Mesh_MarkDynamic, "TavixEngine.Mesh::MarkDynamic()", void(ScriptingObject* self))

VORTAN_DECLARE_INTERNAL_CALL(MeshFilter_get_mesh, "TavixEngine.MeshFilter::get_mesh()", ScriptingObject*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(MeshFilter_set_mesh, "TavixEngine.MeshFilter::set_mesh(TavixEngine.Mesh)",
                             void(ScriptingObject* self, ScriptingObject* mesh))
VORTAN_DECLARE_INTERNAL_CALL(MeshFilter_get_sharedMesh, "TavixEngine.MeshFilter::get_sharedMesh()", ScriptingObject*(ScriptingObject* self))
VORTAN_DECLARE_INTERNAL_CALL(MeshFilter_set_sharedMesh, "TavixEngine.MeshFilter::set_sharedMesh(TavixEngine.Mesh)",
                             void(ScriptingObject* self, ScriptingObject* mesh))
