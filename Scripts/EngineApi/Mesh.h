/*
 * Gives scripts one typed member for each supported pairing of channel and element type, all
 * resting on a few private templates that take channel, format and component count as arguments.
 * The template bodies are in Mesh.cpp, so code elsewhere has to go through the public members.
 * Shorter overloads only fill in a default and call the longer form.
 */
#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Scripts/EngineApi/EngineValueTypes.h"
#include "Scripts/EngineApi/GameObject.h"

// Geometry from scripts: the rules in front of the engine's mesh (element type and component count of
// each channel, access and submesh checks, what a read that cannot be served returns) and the list
// setters that hand a list's own storage to the engine without a copy.
namespace TavixEngine
{
// Declares no data members of its own: counts, bounds and access rights are asked from the engine
// on each call, so no copy here can go stale.
class Mesh : public Object
{
    VORTAN_CLASS(Mesh, Object)

public:
    // The values are passed to the engine as integers, so the order and the numbers are fixed by
    // that agreement.
    enum class InternalShaderChannel : int32_t
    {
        Vertex = 0,
        Normal = 1,
        Color = 2,
        // The four UV channels must stay consecutive, because a UV index is turned into a channel
        // by addition: 3 + 1 gives TexCoord1.
        TexCoord0 = 3,
        TexCoord1 = 4,
        TexCoord2 = 5,
        TexCoord3 = 6,
        Tangent = 7,
    };
    enum class InternalVertexChannelType : int32_t
    {
        Float = 0,
        Color = 2, // four bytes per element, colour channel only
    };

    Mesh();

    void Clear(bool keepVertexLayout);
    // Keeping the vertex layout is the default; pass false to the other overload to give it up.
    void Clear() { Clear(true); }
    bool get_isReadable();
    // The gate for channel and index data: the getters and setters ask it before they ask the
    // engine for anything else.
    bool get_canAccess();
    Bounds get_bounds();
    void RecalculateBounds();
    void RecalculateNormals();
    int32_t get_subMeshCount();
    void set_subMeshCount(int32_t count);
    void MarkDynamic();

    // Each array getter asks the engine again on every call, so a loop should keep the result in a
    // variable.
    System::ArrayOf<Vector3>* GetVertices();
    void SetVertices(System::ArrayOf<Vector3>* values);
    void SetVertexList(System::Collections::Generic::List<Vector3>* values);
    System::ArrayOf<Vector3>* GetNormals();
    void SetNormals(System::ArrayOf<Vector3>* values);
    void SetNormalList(System::Collections::Generic::List<Vector3>* values);
    System::ArrayOf<Vector4>* GetTangents();
    void SetTangents(System::ArrayOf<Vector4>* values);
    void SetTangentList(System::Collections::Generic::List<Vector4>* values);
    System::ArrayOf<Vector2>* GetUv0();
    void SetUv0(System::ArrayOf<Vector2>* values);
    System::ArrayOf<Vector2>* GetUv1();
    void SetUv1(System::ArrayOf<Vector2>* values);
    // An index outside 0 to 3 is logged and the call ignored, whereas the public GetUvChannel
    // raises an exception for it.
    void SetUvList(int32_t uvIndex, System::Collections::Generic::List<Vector2>* values);
    System::ArrayOf<Color>* GetColors();
    void SetColors(System::ArrayOf<Color>* values);
    System::ArrayOf<Color32>* GetColors32();
    void SetColor32List(System::Collections::Generic::List<Color32>* values);

    // A bad submesh index or an inaccessible mesh gives an empty array and a printed error, not an
    // exception.
    System::ArrayOf<int32_t>* GetTriangles(int32_t submesh);
    System::ArrayOf<int32_t>* GetIndices(int32_t submesh);
    void SetTriangles(System::ArrayOf<int32_t>* triangles, int32_t submesh, bool calculateBounds);
    // Asks for the bounds to be calculated as well; a caller that sets several submeshes in a row
    // can pass false to the longer form.
    void SetTriangles(System::ArrayOf<int32_t>* triangles, int32_t submesh) { SetTriangles(triangles, submesh, true); }
    void SetTriangles(System::Collections::Generic::List<int32_t>* triangles, int32_t submesh, bool calculateBounds);
    void SetTriangles(System::Collections::Generic::List<int32_t>* triangles, int32_t submesh) { SetTriangles(triangles, submesh, true); }
    void SetAllTriangles(System::ArrayOf<int32_t>* triangles);

    // Argument exceptions for a channel outside 0..7 and a UV index outside 0..3.
    static int32_t DefaultDimensionForChannel(InternalShaderChannel channel);
    static InternalShaderChannel GetUvChannel(int32_t uvIndex);

private:
    static int32_t SafeLength(System::Array* values);
    // The values pointer may be null if the count is 0; the count must not exceed the array's
    // length.
    void SetSizedArrayForChannel(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dimension, System::Array* values,
                                 int32_t count);
    template <class T>
    void SetArrayForChannel(InternalShaderChannel channel, System::ArrayOf<T>* values);
    template <class T>
    void SetListForChannel(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dimension,
                           System::Collections::Generic::List<T>* values);
    template <class T>
    void SetListForChannel(InternalShaderChannel channel, System::Collections::Generic::List<T>* values);
    template <class T>
    System::ArrayOf<T>* GetAllocArrayFromChannel(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dimension);
    template <class T>
    System::ArrayOf<T>* GetAllocArrayFromChannel(InternalShaderChannel channel);
    template <class T>
    void SetUvsImpl(int32_t uvIndex, int32_t dimension, System::Collections::Generic::List<T>* values);
    bool HasChannel(InternalShaderChannel channel);
    // Returns false only after an error has been printed, so callers just stop and add no message
    // of their own.
    bool CheckCanAccessSubmesh(int32_t submesh, bool errorAboutTriangles);
    bool CheckCanAccessSubmeshTriangles(int32_t submesh) { return CheckCanAccessSubmesh(submesh, true); }
    bool CheckCanAccessSubmeshIndices(int32_t submesh) { return CheckCanAccessSubmesh(submesh, false); }
};

// Like Mesh, it declares no fields; both mesh properties live in the engine and have separate
// calls.
class MeshFilter : public Component
{
    VORTAN_CLASS(MeshFilter, Component)

public:
    Mesh* get_mesh();
    void set_mesh(Mesh* mesh);
    Mesh* get_sharedMesh();
    void set_sharedMesh(Mesh* mesh);
};
} // namespace TavixEngine
