/*
 * Puts the script rules for mesh data in front of the engine's internal calls: which format,
 * component count and length go with each vertex channel, and what happens when the engine refuses
 * access. Array, list and UV setters all funnel into SetSizedArrayForChannel, and the channel
 * getters into GetAllocArrayFromChannel; both ask get_canAccess first and have the engine print an
 * error when it says no. Triangle and index calls pass through CheckCanAccessSubmesh for the same
 * reason, except SetAllTriangles, which makes its own access test. The MeshFilter members are
 * plain forwarding.
 */
#include "Scripts/EngineApi/Mesh.h"

#include "Runtime/Vortan/InternalCalls/MeshBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Logging.h"

using namespace TavixEngine;
using System::Collections::Generic::List;

namespace
{
// Has to agree with the run TexCoord0 to TexCoord3 in InternalShaderChannel, because an accepted
// index is added straight to TexCoord0.
constexpr int32_t kUVChannelCount = 4;
// A Color32 travels as one packed element, so its component count is 1, while the same channel
// read or written as floats uses 4.
constexpr int32_t kPackedColorDimension = 1;
// Takes the place of a submesh index in the engine call. It must stay negative so that it cannot
// collide with a real index, which starts at 0.
constexpr int32_t kAllSubmeshes = -1;

// The internal calls take the channel as a plain integer, so the enumerator values themselves
// reach the engine and cannot be renumbered on this side alone.
int32_t ChannelValue(Mesh::InternalShaderChannel channel)
{
    return static_cast<int32_t>(channel);
}

int32_t FormatValue(Mesh::InternalVertexChannelType format)
{
    return static_cast<int32_t>(format);
}
} // namespace

VORTAN_CLASS_BEGIN(TavixEngine::Mesh, kImage, "TavixEngine", "Mesh", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD_OVERLOAD(Clear, void (Mesh::*)(bool), kVortanMethodAttrPublic);
    VORTAN_METHOD(get_isReadable, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    // Private in the registered metadata although the C++ member is public: native code may call
    // it, while scripts see it as an implementation detail of the class.
    VORTAN_METHOD(get_canAccess, kVortanMethodAttrPrivate | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_bounds, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(RecalculateBounds, kVortanMethodAttrPublic);
    VORTAN_METHOD(RecalculateNormals, kVortanMethodAttrPublic);
    VORTAN_METHOD(get_subMeshCount, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_subMeshCount, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(MarkDynamic, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetVertices, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetVertices, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetVertexList, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetNormals, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetNormals, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetNormalList, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetTangents, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetTangents, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetTangentList, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetUv0, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetUv0, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetUv1, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetUv1, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetUvList, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetColors, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetColors, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetColors32, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetColor32List, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetTriangles, kVortanMethodAttrPublic);
    VORTAN_METHOD(GetIndices, kVortanMethodAttrPublic);
    // SetTriangles has four C++ overloads, so the member-pointer type is spelled out to select the
    // array version with an explicit bounds flag.
    VORTAN_METHOD_OVERLOAD(SetTriangles, void (Mesh::*)(System::ArrayOf<int32_t>*, int32_t, bool), kVortanMethodAttrPublic);
    VORTAN_METHOD(SetAllTriangles, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::MeshFilter, kImage, "TavixEngine", "MeshFilter", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(get_mesh, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_mesh, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_sharedMesh, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_sharedMesh, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

// --- Mesh: engine calls -----------------------------------------------------------------------------
Mesh::Mesh()
{
    VortanCallInternal<Mesh_Internal_Create>(this);
}

void Mesh::Clear(bool keepVertexLayout)
{
    VortanCallInternal<Mesh_Clear>(this, keepVertexLayout);
}

bool Mesh::get_isReadable()
{
    return VortanCallInternal<Mesh_get_isReadable>(this);
}

bool Mesh::get_canAccess()
{
    return VortanCallInternal<Mesh_get_canAccess>(this);
}

Bounds Mesh::get_bounds()
{
    // The engine call returns the bounds through this reference, so the variable has to exist
    // before the call.
    AABB value = AABB::zero;
    VortanCallInternal<Mesh_INTERNAL_get_bounds>(this, value);
    // bit_cast compiles only when both types have the same size and are trivially copyable. It
    // converts nothing, so AABB and Bounds must also keep the same fields in the same order.
    return std::bit_cast<Bounds>(value);
}

void Mesh::RecalculateBounds()
{
    VortanCallInternal<Mesh_RecalculateBounds>(this);
}

void Mesh::RecalculateNormals()
{
    VortanCallInternal<Mesh_RecalculateNormals>(this);
}

int32_t Mesh::get_subMeshCount()
{
    return VortanCallInternal<Mesh_get_subMeshCount>(this);
}

void Mesh::set_subMeshCount(int32_t count)
{
    VortanCallInternal<Mesh_set_subMeshCount>(this, count);
}

void Mesh::MarkDynamic()
{
    VortanCallInternal<Mesh_MarkDynamic>(this);
}

bool Mesh::HasChannel(InternalShaderChannel channel)
{
    return VortanCallInternal<Mesh_HasChannel>(this, ChannelValue(channel));
}

// --- Mesh: channel rules ----------------------------------------------------------------------------
int32_t Mesh::DefaultDimensionForChannel(InternalShaderChannel channel)
{
    // There is no default label: a value cast from an integer outside the enumeration, such as 8,
    // matches no case and reaches the exception after the switch.
    switch (channel)
    {
    case InternalShaderChannel::Vertex:
    case InternalShaderChannel::Normal: return 3;
    case InternalShaderChannel::Color:
    case InternalShaderChannel::Tangent: return 4;
    case InternalShaderChannel::TexCoord0:
    case InternalShaderChannel::TexCoord1:
    case InternalShaderChannel::TexCoord2:
    case InternalShaderChannel::TexCoord3: return 2;
    }
    // This call must not return, because the function has no value to give for an unknown channel.
    VortanRaiseArgumentOutOfRange("channel", "The channel is not a vertex channel of a mesh.");
}

Mesh::InternalShaderChannel Mesh::GetUvChannel(int32_t uvIndex)
{
    // The casts let one comparison cover both ends of the range: -1 becomes 4294967295 and fails
    // just as 4 does.
    if (static_cast<uint32_t>(uvIndex) >= static_cast<uint32_t>(kUVChannelCount))
        VortanRaiseArgumentOutOfRange("uvIndex", "The UV index must be 0, 1, 2 or 3.");
    // TexCoord0 has the value 3, so index 2 gives 5, which is TexCoord2.
    return static_cast<InternalShaderChannel>(ChannelValue(InternalShaderChannel::TexCoord0) + uvIndex);
}

// Null counts as length 0, so the setters can forward a null array together with a matching count
// instead of dereferencing it.
int32_t Mesh::SafeLength(System::Array* values)
{
    return values != nullptr ? static_cast<int32_t>(values->Length()) : 0;
}

// The last step of every vertex channel setter. The count travels apart from the array because a
// list's storage can be longer than the list, so the array's own length is not a reliable element
// count.
void Mesh::SetSizedArrayForChannel(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dimension,
                                   System::Array* values, int32_t count)
{
    // On refusal nothing is written and no exception is raised here; the setter returns normally
    // and the printed error is the only sign.
    if (get_canAccess())
        VortanCallInternal<Mesh_SetArrayForChannelImpl>(this, ChannelValue(channel), FormatValue(format), dimension, values, count);
    else
        VortanCallInternal<Mesh_PrintErrorCantAccessMesh>(this, ChannelValue(channel));
}

// T is not compared with the channel's component count, so each caller has to pair them correctly,
// as Vector3 with Normal (3 floats) or Vector4 with Tangent (4 floats).
template <class T>
void Mesh::SetArrayForChannel(InternalShaderChannel channel, System::ArrayOf<T>* values)
{
    SetSizedArrayForChannel(channel, InternalVertexChannelType::Float, DefaultDimensionForChannel(channel), values, SafeLength(values));
}

template <class T>
void Mesh::SetListForChannel(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dimension, List<T>* values)
{
    // The list's own backing array goes to the engine, bounded by the count: no copy on the way.
    System::Array* items = VortanCallInternal<Mesh_ExtractArrayFromList>(values);
    // With 5 elements in storage for 8, the count passed is 5 and the three spare slots are not
    // treated as vertex data. A null list gives 0, since get_Count cannot be called on it.
    SetSizedArrayForChannel(channel, format, dimension, items, values != nullptr ? values->get_Count() : 0);
}

// Only for element types made of floats. Color32 has to use the longer overload, because its
// format and component count both differ from the defaults.
template <class T>
void Mesh::SetListForChannel(InternalShaderChannel channel, List<T>* values)
{
    SetListForChannel(channel, InternalVertexChannelType::Float, DefaultDimensionForChannel(channel), values);
}

// A refused access and a channel the mesh lacks both give an empty array, but only the refusal
// prints an error. A caller therefore cannot tell the two apart from the length alone.
template <class T>
System::ArrayOf<T>* Mesh::GetAllocArrayFromChannel(InternalShaderChannel channel, InternalVertexChannelType format, int32_t dimension)
{
    if (!get_canAccess())
        VortanCallInternal<Mesh_PrintErrorCantAccessMesh>(this, ChannelValue(channel));
    else if (HasChannel(channel))
    {
        System::Array* result =
            VortanCallInternal<Mesh_GetAllocArrayFromChannelImpl>(this, ChannelValue(channel), FormatValue(format), dimension);
        // Tested before the class comparison, which reads a field of the object. A null from the
        // engine is passed on as null and is not replaced by an empty array.
        if (result == nullptr)
            return nullptr;
        // The engine returns an untyped array and the static_cast below verifies nothing, so this
        // comparison is what keeps the elements from being read as the wrong type. It demands the
        // exact class.
        if (result->m_VortanClass != System::ArrayOf<T>::StaticClass())
            VortanRaiseInvalidCast(result->m_VortanClass, System::ArrayOf<T>::StaticClass());
        return static_cast<System::ArrayOf<T>*>(result);
    }
    // Shared by the refused path and the missing-channel path, so in both cases scripts get an
    // array whose length they can read without a null test.
    return System::ArrayOf<T>::New(0);
}

// T appears only in the return type and cannot be deduced, so callers name it, as in
// GetAllocArrayFromChannel<Vector3>.
template <class T>
System::ArrayOf<T>* Mesh::GetAllocArrayFromChannel(InternalShaderChannel channel)
{
    return GetAllocArrayFromChannel<T>(channel, InternalVertexChannelType::Float, DefaultDimensionForChannel(channel));
}

template <class T>
void Mesh::SetUvsImpl(int32_t uvIndex, int32_t dimension, List<T>* values)
{
    // The same range test as in GetUvChannel, made earlier so that a bad index is logged and
    // ignored here. Without it, GetUvChannel would raise an exception for that index.
    if (static_cast<uint32_t>(uvIndex) >= static_cast<uint32_t>(kUVChannelCount))
    {
        Debug::LogError(System::String::New("The UV index must be 0, 1, 2 or 3."));
        return;
    }
    SetListForChannel(GetUvChannel(uvIndex), InternalVertexChannelType::Float, dimension, values);
}

// --- Mesh: channel members --------------------------------------------------------------------------
System::ArrayOf<Vector3>* Mesh::GetVertices() { return GetAllocArrayFromChannel<Vector3>(InternalShaderChannel::Vertex); }
// This and the neighbouring one-line members choose only a channel and an element type; format and
// component count follow from DefaultDimensionForChannel. Changing a default there changes how all
// of them describe their data to the engine.
void Mesh::SetVertices(System::ArrayOf<Vector3>* values) { SetArrayForChannel(InternalShaderChannel::Vertex, values); }
void Mesh::SetVertexList(List<Vector3>* values) { SetListForChannel(InternalShaderChannel::Vertex, values); }
System::ArrayOf<Vector3>* Mesh::GetNormals() { return GetAllocArrayFromChannel<Vector3>(InternalShaderChannel::Normal); }
void Mesh::SetNormals(System::ArrayOf<Vector3>* values) { SetArrayForChannel(InternalShaderChannel::Normal, values); }
void Mesh::SetNormalList(List<Vector3>* values) { SetListForChannel(InternalShaderChannel::Normal, values); }
System::ArrayOf<Vector4>* Mesh::GetTangents() { return GetAllocArrayFromChannel<Vector4>(InternalShaderChannel::Tangent); }
void Mesh::SetTangents(System::ArrayOf<Vector4>* values) { SetArrayForChannel(InternalShaderChannel::Tangent, values); }
void Mesh::SetTangentList(List<Vector4>* values) { SetListForChannel(InternalShaderChannel::Tangent, values); }
System::ArrayOf<Vector2>* Mesh::GetUv0() { return GetAllocArrayFromChannel<Vector2>(InternalShaderChannel::TexCoord0); }
void Mesh::SetUv0(System::ArrayOf<Vector2>* values) { SetArrayForChannel(InternalShaderChannel::TexCoord0, values); }
System::ArrayOf<Vector2>* Mesh::GetUv1() { return GetAllocArrayFromChannel<Vector2>(InternalShaderChannel::TexCoord1); }
void Mesh::SetUv1(System::ArrayOf<Vector2>* values) { SetArrayForChannel(InternalShaderChannel::TexCoord1, values); }
// The 2 stands for the two floats of a Vector2 and must change together with the element type.
void Mesh::SetUvList(int32_t uvIndex, List<Vector2>* values) { SetUvsImpl(uvIndex, 2, values); }
System::ArrayOf<Color>* Mesh::GetColors() { return GetAllocArrayFromChannel<Color>(InternalShaderChannel::Color); }
void Mesh::SetColors(System::ArrayOf<Color>* values) { SetArrayForChannel(InternalShaderChannel::Color, values); }

System::ArrayOf<Color32>* Mesh::GetColors32()
{
    // Reads the channel that GetColors reads, but in the packed format, so the float defaults
    // cannot be used. The class test in the longer overload then expects an array of Color32.
    return GetAllocArrayFromChannel<Color32>(InternalShaderChannel::Color, InternalVertexChannelType::Color, kPackedColorDimension);
}

void Mesh::SetColor32List(List<Color32>* values)
{
    SetListForChannel(InternalShaderChannel::Color, InternalVertexChannelType::Color, kPackedColorDimension, values);
}

// --- Mesh: triangles and indices --------------------------------------------------------------------
bool Mesh::CheckCanAccessSubmesh(int32_t submesh, bool errorAboutTriangles)
{
    // Access is tested before the index, so a mesh that fails both tests reports only the access
    // error.
    if (!get_canAccess())
    {
        VortanCallInternal<Mesh_PrintErrorCantAccessMeshForIndices>(this);
        return false;
    }
    // With 2 submeshes, indices 0 and 1 pass while -1 and 2 fail; with none, every index fails.
    if (submesh >= 0 && submesh < get_subMeshCount())
        return true;
    // The flag affects only which message is printed, never whether the index is accepted.
    if (errorAboutTriangles)
        VortanCallInternal<Mesh_PrintErrorBadSubmeshIndexTriangles>(this);
    else
        VortanCallInternal<Mesh_PrintErrorBadSubmeshIndexIndices>(this);
    return false;
}

System::ArrayOf<int32_t>* Mesh::GetTriangles(int32_t submesh)
{
    if (!CheckCanAccessSubmeshTriangles(submesh))
        return System::ArrayOf<int32_t>::New(0);
    // The cast is unchecked, so it depends on the engine returning an array of 32-bit integers
    // here.
    return static_cast<System::ArrayOf<int32_t>*>(VortanCallInternal<Mesh_GetTrianglesImpl>(this, submesh));
}

System::ArrayOf<int32_t>* Mesh::GetIndices(int32_t submesh)
{
    if (!CheckCanAccessSubmeshIndices(submesh))
        return System::ArrayOf<int32_t>::New(0);
    return static_cast<System::ArrayOf<int32_t>*>(VortanCallInternal<Mesh_GetIndicesImpl>(this, submesh));
}

void Mesh::SetTriangles(System::ArrayOf<int32_t>* triangles, int32_t submesh, bool calculateBounds)
{
    // A refused call leaves the triangles as they were; the error has already been printed inside
    // the check.
    if (CheckCanAccessSubmeshTriangles(submesh))
        VortanCallInternal<Mesh_SetTrianglesImpl>(this, submesh, triangles, SafeLength(triangles), calculateBounds);
}

void Mesh::SetTriangles(List<int32_t>* triangles, int32_t submesh, bool calculateBounds)
{
    // Done first, so that the list's storage is not fetched for a call that will be refused.
    if (!CheckCanAccessSubmeshTriangles(submesh))
        return;
    System::Array* items = VortanCallInternal<Mesh_ExtractArrayFromList>(triangles);
    // The list's count is passed, not the storage length, so unused capacity never turns into
    // extra indices.
    VortanCallInternal<Mesh_SetTrianglesImpl>(this, submesh, items, triangles != nullptr ? triangles->get_Count() : 0, calculateBounds);
}

void Mesh::SetAllTriangles(System::ArrayOf<int32_t>* triangles)
{
    // CheckCanAccessSubmesh would reject -1 as a bad index, so access is tested directly. The
    // bounds flag is fixed to true, unlike in SetTriangles, where the caller can choose.
    if (get_canAccess())
        VortanCallInternal<Mesh_SetTrianglesImpl>(this, kAllSubmeshes, triangles, SafeLength(triangles), true);
    else
        VortanCallInternal<Mesh_PrintErrorCantAccessMeshForIndices>(this);
}

// --- MeshFilter -------------------------------------------------------------------------------------
Mesh* MeshFilter::get_mesh()
{
    // An unchecked downcast: it relies on the engine handing back a Mesh or null.
    return static_cast<Mesh*>(VortanCallInternal<MeshFilter_get_mesh>(this));
}

void MeshFilter::set_mesh(Mesh* mesh)
{
    VortanCallInternal<MeshFilter_set_mesh>(this, mesh);
}

Mesh* MeshFilter::get_sharedMesh()
{
    return static_cast<Mesh*>(VortanCallInternal<MeshFilter_get_sharedMesh>(this));
}

void MeshFilter::set_sharedMesh(Mesh* mesh)
{
    VortanCallInternal<MeshFilter_set_sharedMesh>(this, mesh);
}
