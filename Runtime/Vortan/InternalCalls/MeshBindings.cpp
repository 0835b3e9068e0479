/*
 * Serves the Mesh and MeshFilter calls that scripts make, turning managed wrappers and arrays into
 * native objects and plain memory. A call first resolves its receiver, which raises a null
 * exception when the wrapper has no native object of the right type, and then hands the work to
 * the mesh, the filter or MeshScripting. Writes from arrays are measured against the real byte
 * size of the managed array before a pointer into it is passed on. Reads gather into a temporary
 * native buffer and are then copied into a new managed array. RegisterMeshBindings connects all of
 * this to the script runtime.
 */
#include "Runtime/Vortan/InternalCalls/MeshBindings.h"

#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Meshes/MeshScriptOperations.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingList.h"
#include "Runtime/Vortan/ScriptingWrappers.h"

namespace
{
// Held as int because scripts pass channels as plain numbers, and constexpr so that it can be a
// case label.
constexpr int kColorChannel = int(VertexChannel::Color);
constexpr int kFirstUVChannel = int(VertexChannel::TexCoord0);
// The range test built on this count needs the texture coordinate channels to be numbered
// consecutively from TexCoord0.
constexpr int kUVChannelCount = 4;
constexpr int kFloatBytes = 4;
constexpr int kPackedColorBytes = 4;

// A wrapper around some other kind of object gives null as well, so the cast is only made after
// the type test.
Mesh* MeshOrNull(ScriptingObject* wrapper)
{
    Object* object = ScriptingObjectToNative(wrapper);
    return object != nullptr && object->Is<Mesh>() ? static_cast<Mesh*>(object) : nullptr;
}

// Relies on RaiseNullExceptionObject not returning, since the pointer is dereferenced right after
// it.
Mesh& MeshReceiver(ScriptingObject* wrapper)
{
    Mesh* mesh = MeshOrNull(wrapper);
    if (mesh == nullptr)
        RaiseNullExceptionObject(wrapper);
    return *mesh;
}

// Same contract as MeshReceiver, for calls whose receiver is a filter.
MeshFilter& FilterReceiver(ScriptingObject* wrapper)
{
    Object* object = ScriptingObjectToNative(wrapper);
    if (object == nullptr || !object->Is<MeshFilter>())
        RaiseNullExceptionObject(wrapper);
    return *static_cast<MeshFilter*>(object);
}

// Native null becomes script null without asking for a wrapper.
ScriptingObject* WrapperOf(Object* object)
{
    return object != nullptr ? GetScriptingObjectForNative(object) : nullptr;
}

// Bytes one element of the channel takes as the engine reads it; 0 for a channel, format or
// dimension the engine has no element for.
int ChannelElementBytes(int channel, int format, int dimension)
{
    // Position, normal and tangent have fixed sizes whatever dimension is passed; only texture
    // coordinates depend on it. A UV channel of dimension 2 takes 8 bytes, while a colour takes 16
    // with format 0 and 4 with any other format.
    switch (channel)
    {
    case int(VertexChannel::Position):
    case int(VertexChannel::Normal): return 3 * kFloatBytes;
    case int(VertexChannel::Tangent): return 4 * kFloatBytes;
    case kColorChannel: return format != 0 ? kPackedColorBytes : 4 * kFloatBytes;
    default:
        if (channel >= kFirstUVChannel && channel < kFirstUVChannel + kUVChannelCount && dimension >= 2 && dimension <= 4)
            return dimension * kFloatBytes;
        return 0;
    }
}

// Uses the element size of the array's own class, not one claimed by the caller, and multiplies in
// 64 bits so large arrays do not overflow. A negative element size counts as 0. The array must not
// be null.
uint64_t ArrayByteSize(ScriptingArray* array)
{
    const int32_t elementSize = ScriptingArrayElementSize(ScriptingObjectGetClass(array));
    return uint64_t(ScriptingArrayLength(array)) * uint64_t(elementSize > 0 ? elementSize : 0);
}

// A script's count must fit the array it came with: anything else would read past its end.
bool CheckArrayCount(const Mesh& mesh, const char* what, ScriptingArray* array, int32_t count, int elementBytes)
{
    // Tested before the cast to uint64_t, which would turn a negative count into a huge one and
    // report it as a short array.
    if (count < 0)
    {
        ErrorString(Format("Mesh.%s: the element count %d of mesh '%s' is negative; nothing was written.", what, count, mesh.GetName()));
        return false;
    }
    // A null array offers 0 bytes, so only a count of 0 passes. The comparison is in bytes: 10
    // positions need 120, so a Vector2 array of length 10, with 80, is refused, while a longer
    // array than needed is accepted.
    const uint64_t available = array != nullptr ? ArrayByteSize(array) : 0;
    if (uint64_t(count) * uint64_t(elementBytes) > available)
    {
        ErrorString(Format("Mesh.%s: %d elements were asked for mesh '%s' but the array holds fewer; nothing was written.", what, count,
                           mesh.GetName()));
        return false;
    }
    return true;
}

// Apart from colour, the dimension alone picks the class; whether the mesh can supply the channel
// is settled later by GetArrayFromChannel. Null means there is no matching script type.
ScriptingClass* ChannelArrayElementClass(int channel, int format, int dimension)
{
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    if (channel == kColorChannel)
        return format != 0 ? classes.color32 : classes.color;
    switch (dimension)
    {
    case 2: return classes.vector2;
    case 3: return classes.vector3;
    case 4: return classes.vector4;
    default: return nullptr;
    }
}

// Looked up on the first call and kept for all later ones.
ScriptingClass* Int32Class()
{
    static ScriptingClass* const s_Class = ScriptingClassFromName(ScriptingGetCorlib(), "System", "Int32");
    return s_Class;
}

// Empty input gives a zero-length array, not null, and skips the copy so that no address of
// element 0 is requested.
ScriptingArray* NewIntArray(const dynamic_array<int32_t>& values)
{
    ScriptingArray* array = ScriptingArrayNew(Int32Class(), sizeof(int32_t), values.size());
    if (!values.empty())
        std::memcpy(ScriptingArrayElementPtr(array, 0, sizeof(int32_t)), values.data(), values.size() * sizeof(int32_t));
    return array;
}

void Mesh_Internal_Create_Impl(ScriptingObject* self)
{
    Mesh* mesh = NewObject<Mesh>(MemoryLabel::BaseObject);
    // The mesh is reset and then bound to the script object before the after-load step runs.
    mesh->Reset();
    BindScriptingWrapper(self, mesh);
    mesh->OnAfterLoad(kAfterLoadCreated);
}

void Mesh_Clear_Impl(ScriptingObject* self, bool keepVertexLayout)
{
    MeshReceiver(self).Clear(keepVertexLayout);
}

bool Mesh_get_isReadable_Impl(ScriptingObject* self)
{
    return MeshReceiver(self).GetIsReadable();
}

void Mesh_PrintErrorCantAccessMesh_Impl(ScriptingObject* self, int32_t channel)
{
    MeshScripting::PrintErrorCantAccessMesh(MeshReceiver(self), channel);
}

void Mesh_PrintErrorCantAccessMeshForIndices_Impl(ScriptingObject* self)
{
    MeshScripting::PrintErrorCantAccessMeshForIndices(MeshReceiver(self));
}

// Logs against the instance id without going through MeshReceiver, so self is not checked here for
// a live mesh.
void Mesh_PrintErrorBadSubmeshIndexTriangles_Impl(ScriptingObject* self)
{
    ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", GetInstanceIDFromScriptingObject(self));
}

void Mesh_PrintErrorBadSubmeshIndexIndices_Impl(ScriptingObject* self)
{
    ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", GetInstanceIDFromScriptingObject(self));
}

void Mesh_SetArrayForChannelImpl_Impl(ScriptingObject* self, int32_t channel, int32_t format, int32_t dimension, ScriptingArray* values,
                                      int32_t count)
{
    Mesh& mesh = MeshReceiver(self);
    const int elementBytes = ChannelElementBytes(channel, format, dimension);
    // Has to come before the count check: an element size of 0 would make the required byte total
    // 0 and let any positive count through.
    if (elementBytes == 0)
    {
        ErrorString(Format("Mesh.SetArrayForChannel: channel %d with format %d and dimension %d is not a vertex channel of mesh '%s'.",
                           channel, format, dimension, mesh.GetName()));
        return;
    }
    // A null array overrides whatever count came with it, so null with a count of 50 reaches
    // SetArrayForChannel as zero elements and a null pointer.
    if (values == nullptr)
        count = 0;
    if (!CheckArrayCount(mesh, MeshScripting::GetChannelPropertyName(channel), values, count, elementBytes))
        return;
    // Index 0 with an element size of 1 yields the start of the data, whatever the element type
    // is.
    const void* data = count > 0 ? ScriptingArrayElementPtr(values, 0, 1) : nullptr;
    MeshScripting::SetArrayForChannel(mesh, channel, format, dimension, data, uint32_t(count));
}

ScriptingArray* Mesh_GetAllocArrayFromChannelImpl_Impl(ScriptingObject* self, int32_t channel, int32_t format, int32_t dimension)
{
    Mesh& mesh = MeshReceiver(self);
    ScriptingClass* elementClass = ChannelArrayElementClass(channel, format, dimension);
    if (elementClass == nullptr)
        return nullptr;
    // The channel is fetched into native memory first, so a failed fetch returns null before a
    // managed array is allocated.
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    if (!MeshScripting::GetArrayFromChannel(mesh, channel, format, dimension, bytes))
        return nullptr;
    // The length comes from the vertex count but the copy below from the fetched bytes, so the two
    // must agree: 100 vertices of Vector2 make 800 bytes.
    ScriptingArray* array = ScriptingArrayNew(elementClass, 0, mesh.GetVertexCount());
    if (!bytes.empty())
        std::memcpy(ScriptingArrayElementPtr(array, 0, 1), bytes.data(), bytes.size());
    return array;
}

bool Mesh_HasChannel_Impl(ScriptingObject* self, int32_t channel)
{
    return MeshScripting::HasChannel(MeshReceiver(self), channel);
}

// Hands out the list's own backing array, not a copy. A list can have spare capacity, so the
// array's length may exceed the number of items in use; writers therefore take a separate count.
ScriptingArray* Mesh_ExtractArrayFromList_Impl(ScriptingObject* list)
{
    return list != nullptr ? GetScriptingListFields(list)->items : nullptr;
}

ScriptingArray* Mesh_GetTrianglesImpl_Impl(ScriptingObject* self, int32_t submesh)
{
    dynamic_array<int32_t> triangles(MemoryLabel::TempAlloc);
    MeshScripting::GetTriangles(MeshReceiver(self), submesh, triangles);
    return NewIntArray(triangles);
}

ScriptingArray* Mesh_GetIndicesImpl_Impl(ScriptingObject* self, int32_t submesh)
{
    dynamic_array<int32_t> indices(MemoryLabel::TempAlloc);
    MeshReceiver(self).GetIndices(submesh, indices);
    return NewIntArray(indices);
}

// The count is in indices, not triangles: two triangles are 6 indices and need 24 bytes. A null
// array is treated as empty, and submesh is passed on as given.
void Mesh_SetTrianglesImpl_Impl(ScriptingObject* self, int32_t submesh, ScriptingArray* triangles, int32_t count, bool calculateBounds)
{
    Mesh& mesh = MeshReceiver(self);
    if (triangles == nullptr)
        count = 0;
    if (!CheckArrayCount(mesh, "triangles", triangles, count, sizeof(int32_t)))
        return;
    const int32_t* data = count > 0 ? static_cast<const int32_t*>(ScriptingArrayElementPtr(triangles, 0, sizeof(int32_t))) : nullptr;
    MeshScripting::SetTriangles(mesh, submesh, data, uint32_t(count), calculateBounds);
}

// Copies out the box the mesh already reports; RecalculateBounds is a separate call.
void Mesh_INTERNAL_get_bounds_Impl(ScriptingObject* self, AABB& value)
{
    value = MeshReceiver(self).GetLocalAABB();
}

void Mesh_RecalculateBounds_Impl(ScriptingObject* self)
{
    MeshScripting::RecalculateBounds(MeshReceiver(self));
}

void Mesh_RecalculateNormals_Impl(ScriptingObject* self)
{
    MeshScripting::RecalculateNormals(MeshReceiver(self));
}

int32_t Mesh_get_subMeshCount_Impl(ScriptingObject* self)
{
    return MeshReceiver(self).GetSubMeshCount();
}

void Mesh_set_subMeshCount_Impl(ScriptingObject* self, int32_t count)
{
    MeshScripting::SetSubMeshCount(MeshReceiver(self), count);
}

void Mesh_MarkDynamic_Impl(ScriptingObject* self)
{
    MeshScripting::MarkDynamic(MeshReceiver(self));
}

ScriptingObject* MeshFilter_get_mesh_Impl(ScriptingObject* self)
{
    return WrapperOf(FilterReceiver(self).GetInstantiatedMesh());
}

// Anything that does not resolve to a live mesh is passed on as null.
void MeshFilter_set_mesh_Impl(ScriptingObject* self, ScriptingObject* mesh)
{
    FilterReceiver(self).SetInstantiatedMesh(MeshOrNull(mesh));
}

ScriptingObject* MeshFilter_get_sharedMesh_Impl(ScriptingObject* self)
{
    return WrapperOf(static_cast<Mesh*>(FilterReceiver(self).GetSharedMesh()));
}

// Unlike the mesh setter, this assigns by instance id and does not resolve the mesh or test its
// type here.
void MeshFilter_set_sharedMesh_Impl(ScriptingObject* self, ScriptingObject* mesh)
{
    FilterReceiver(self).SetSharedMesh(PPtr<Mesh>(GetInstanceIDFromScriptingObject(mesh)));
}
} // namespace

void RegisterMeshBindings()
{
    RegisterInternalCall<Mesh_Internal_Create>(&Mesh_Internal_Create_Impl);
    RegisterInternalCall<Mesh_Clear>(&Mesh_Clear_Impl);
    RegisterInternalCall<Mesh_get_isReadable>(&Mesh_get_isReadable_Impl);
    // Shares the isReadable implementation, so the two properties always give the same answer.
    RegisterInternalCall<Mesh_get_canAccess>(&Mesh_get_isReadable_Impl);
    RegisterInternalCall<Mesh_PrintErrorCantAccessMesh>(&Mesh_PrintErrorCantAccessMesh_Impl);
    RegisterInternalCall<Mesh_PrintErrorCantAccessMeshForIndices>(&Mesh_PrintErrorCantAccessMeshForIndices_Impl);
    RegisterInternalCall<Mesh_PrintErrorBadSubmeshIndexTriangles>(&Mesh_PrintErrorBadSubmeshIndexTriangles_Impl);
    RegisterInternalCall<Mesh_PrintErrorBadSubmeshIndexIndices>(&Mesh_PrintErrorBadSubmeshIndexIndices_Impl);
    RegisterInternalCall<Mesh_SetArrayForChannelImpl>(&Mesh_SetArrayForChannelImpl_Impl);
    RegisterInternalCall<Mesh_GetAllocArrayFromChannelImpl>(&Mesh_GetAllocArrayFromChannelImpl_Impl);
    RegisterInternalCall<Mesh_HasChannel>(&Mesh_HasChannel_Impl);
    RegisterInternalCall<Mesh_ExtractArrayFromList>(&Mesh_ExtractArrayFromList_Impl);
    RegisterInternalCall<Mesh_GetTrianglesImpl>(&Mesh_GetTrianglesImpl_Impl);
    RegisterInternalCall<Mesh_GetIndicesImpl>(&Mesh_GetIndicesImpl_Impl);
    RegisterInternalCall<Mesh_SetTrianglesImpl>(&Mesh_SetTrianglesImpl_Impl);
    RegisterInternalCall<Mesh_INTERNAL_get_bounds>(&Mesh_INTERNAL_get_bounds_Impl);
    RegisterInternalCall<Mesh_RecalculateBounds>(&Mesh_RecalculateBounds_Impl);
    RegisterInternalCall<Mesh_RecalculateNormals>(&Mesh_RecalculateNormals_Impl);
    RegisterInternalCall<Mesh_get_subMeshCount>(&Mesh_get_subMeshCount_Impl);
    RegisterInternalCall<Mesh_set_subMeshCount>(&Mesh_set_subMeshCount_Impl);
    RegisterInternalCall<Mesh_MarkDynamic>(&Mesh_MarkDynamic_Impl);
    RegisterInternalCall<MeshFilter_get_mesh>(&MeshFilter_get_mesh_Impl);
    RegisterInternalCall<MeshFilter_set_mesh>(&MeshFilter_set_mesh_Impl);
    RegisterInternalCall<MeshFilter_get_sharedMesh>(&MeshFilter_get_sharedMesh_Impl);
    RegisterInternalCall<MeshFilter_set_sharedMesh>(&MeshFilter_set_sharedMesh_Impl);
}
