// The mesh operations behind the scripting API: channel writes and reads with their checks,
// triangles, submesh count, dynamic marking, clearing and bone weights.
#include "Runtime/Meshes/MeshScriptOperations.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Meshes/Mesh.h"

namespace
{
// The channels as plain ints, because they serve both as channel indices and as bit positions in
// the masks built with 1u << channel.
constexpr int kPosition = int(VertexChannel::Position);
constexpr int kNormal = int(VertexChannel::Normal);
constexpr int kColor = int(VertexChannel::Color);
constexpr int kTexCoord0 = int(VertexChannel::TexCoord0);
constexpr int kTangent = int(VertexChannel::Tangent);
constexpr const char* kOutOfBounds = "Mesh.%s is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.";

// Copies count records of bytes each into the channel, one per vertex, at the channel's stride.
void CopyIntoChannel(Mesh& mesh, int channel, const void* values, uint32_t count, size_t bytes)
{
    // Nothing is converted here, so the caller must first give the channel a format whose size is
    // the bytes argument. The source is tightly packed while the target moves by its own stride:
    // positions in a 24-byte vertex advance source by 12 and the channel pointer by 24. A null
    // channel pointer ends the loop before the first write.
    VertexChannelIterator it = mesh.GetVertexData().GetChannelIterator(channel, 0);
    const uint8_t* source = static_cast<const uint8_t*>(values);
    for (uint32_t v = 0; v < count && it.pointer != nullptr; ++v, it.pointer += it.stride, source += bytes)
        std::memcpy(it.pointer, source, bytes);
}

// Reports the mismatch itself, so callers only have to return. They call it before touching the
// channel, so a refused array leaves the old values and format in place.
bool CheckSameCount(const Mesh& mesh, uint32_t count, const char* property)
{
    if (count == mesh.GetVertexCount())
        return true;
    ErrorString(Format(kOutOfBounds, property));
    return false;
}
} // namespace

// 1. At most 65535 vertices; no fewer than the indices use.
// 2. A new count resizes every channel (new colours white, the rest zero).
// 3. Positions as Float32 x 3; bounds follow a new count.
bool Mesh::SetVertices(const Vector3f* values, uint32_t count)
{
    if (count > kMaxVertexCount)
    {
        ErrorStringObject("Mesh.vertices is too large. A mesh may not have more than 65000 vertices.", GetInstanceID());
        return false;
    }
    const uint32_t oldCount = GetVertexCount();
    // Only a shrinking mesh can leave indices dangling, so the scan is skipped otherwise. It runs
    // before the resize, so a refusal changes nothing.
    if (count < oldCount)
    {
        const uint16_t* indices = m_SharedData->GetIndices();
        for (uint32_t i = 0, n = m_SharedData->GetIndexCount(); i < n; ++i)
        {
            // The highest vertex left is count - 1. Shrinking to 4 vertices is refused as soon as
            // an index 4 is found, while 3 passes.
            if (indices[i] >= count)
            {
                ErrorStringObject("Mesh.vertices is too small. The supplied vertex array has less vertices than are referenced by the triangles array.",
                                  GetInstanceID());
                return false;
            }
        }
    }
    if (count != oldCount)
    {
        // Positions are left out because they are written below. The mask is read before the
        // resize, and only the added tail is filled: growing from 3 to 5 vertices fills vertices 3
        // and 4 of the other channels.
        const uint32_t others = GetAvailableChannels() & ~(1u << kPosition);
        if (!ResizeVertices(count, GetAvailableChannels() | (1u << kPosition)))
            return false;
        if (count > oldCount && oldCount != 0 && others != 0)
            m_SharedData->m_VertexData.FillDefaultChannelValues(oldCount, count - oldCount, others);
    }
    // Also needed when the count is unchanged, since the resize above, which asks for the position
    // channel, is then skipped.
    AddChannel(kPosition);
    // A null array is accepted: the vertex count still changes, but no positions are copied.
    if (values != nullptr)
        CopyIntoChannel(*this, kPosition, values, std::min(GetVertexCount(), count), sizeof(Vector3f));
    SetChangedFlags(1u << kPosition, false);
    if (count != oldCount)
        RecalculateBounds();
    return true;
}

// A null or empty array removes the channel. Any other array must hold exactly one normal per
// vertex, so the vertices have to be set first.
bool Mesh::SetNormals(const Vector3f* values, uint32_t count)
{
    if (values != nullptr && count > 0)
    {
        if (!CheckSameCount(*this, count, "normals"))
            return false;
        AddChannel(kNormal);
        CopyIntoChannel(*this, kNormal, values, count, sizeof(Vector3f));
    }
    else
    {
        RemoveChannel(kNormal);
    }
    SetChangedFlags(1u << kNormal, false);
    return true;
}

// Follows the same pattern as SetNormals, with four floats per vertex.
bool Mesh::SetTangents(const Vector4f* values, uint32_t count)
{
    if (values != nullptr && count > 0)
    {
        if (!CheckSameCount(*this, count, "tangents"))
            return false;
        AddChannel(kTangent);
        CopyIntoChannel(*this, kTangent, values, count, sizeof(Vector4f));
    }
    else
    {
        RemoveChannel(kTangent);
    }
    SetChangedFlags(1u << kTangent, false);
    return true;
}

// Accepts sets 0 to 3 with 1 to 4 floats per vertex. Values are packed by dimension, so the step
// through the array is 4 * dimension bytes, for example 12 for three components.
bool Mesh::SetUVs(int set, const float* values, int dimension, uint32_t count)
{
    if (set < 0 || set > 3 || dimension < 1 || dimension > 4)
        return false;
    const int channel = kTexCoord0 + set;
    if (values != nullptr && count > 0)
    {
        if (!CheckSameCount(*this, count, MeshScripting::GetChannelPropertyName(channel)))
            return false;
        // The format is set explicitly because the dimension may differ from the one stored, and
        // the raw copy below relies on the two matching.
        SetChannelFormat(channel, VertexChannelFormat::Float32, dimension);
        CopyIntoChannel(*this, channel, values, count, sizeof(float) * size_t(dimension));
    }
    else
    {
        RemoveChannel(channel);
    }
    SetChangedFlags(1u << channel, false);
    return true;
}

bool Mesh::SetColors32(const ColorRGBA32* values, uint32_t count)
{
    if (values != nullptr && count > 0)
    {
        if (!CheckSameCount(*this, count, "colors"))
            return false;
        AddChannel(kColor);
        // The bytes are copied as given either way; the flag records which order they are in. It
        // has to be cleared as well as set, because an earlier write may have left it on.
        if (GetMeshVertexInputCaps().deviceColorOrder)
            m_ChangeFlags |= kColorsInDeviceOrder;
        else
            m_ChangeFlags = uint8_t(m_ChangeFlags & ~kColorsInDeviceOrder);
        CopyIntoChannel(*this, kColor, values, count, sizeof(ColorRGBA32));
    }
    else
    {
        RemoveChannel(kColor);
        m_ChangeFlags = uint8_t(m_ChangeFlags & ~kColorsInDeviceOrder);
    }
    SetChangedFlags(1u << kColor, false);
    return true;
}

bool Mesh::SetColors(const ColorRGBAf* values, uint32_t count)
{
    if (values != nullptr && count > 0)
    {
        if (!CheckSameCount(*this, count, "colors"))
            return false;
        // Float colours take 16 bytes per vertex, so the channel must be Float32 x 4 before the
        // raw copy.
        SetChannelFormat(kColor, VertexChannelFormat::Float32, 4);
        CopyIntoChannel(*this, kColor, values, count, sizeof(ColorRGBAf));
    }
    else
    {
        RemoveChannel(kColor);
    }
    // The flag describes byte colours written by SetColors32, so it is dropped both when floats
    // replace them and when the channel is removed.
    m_ChangeFlags = uint8_t(m_ChangeFlags & ~kColorsInDeviceOrder);
    SetChangedFlags(1u << kColor, false);
    return true;
}

// Writes one tightly packed colour per vertex, so out needs room for GetVertexCount() entries.
// Colours already stored as four UNorm8 are copied byte for byte; other formats go through the
// converting copy below.
void Mesh::ExtractColorArray(ColorRGBA32* out) const
{
    const uint32_t n = GetVertexCount();
    const VertexChannelIterator bytes = GetVertexData().GetChannelIteratorIfFormat(VertexChannel::Color, VertexChannelFormat::UNorm8, 4);
    if (bytes.pointer != nullptr)
    {
        const uint8_t* p = bytes.pointer;
        for (uint32_t v = 0; v < n; ++v, p += bytes.stride)
            std::memcpy(&out[v], p, 4);
        return;
    }
    if (n == 0 || out == nullptr)
        return;
    // Entries that the channel copy does not write then read as zero instead of stale memory.
    std::memset(out, 0, sizeof(ColorRGBA32) * n);
    VertexData view;
    // The view lays a one-channel vertex layout over the caller's array, so CopyChannels can
    // convert straight into it. The memory stays the caller's, which is why the view is detached
    // before it is destroyed.
    view.InitSingleChannel(out, n, kColor, ChannelFormatDimension{uint8_t(VertexChannelFormat::UNorm8), 4});
    VertexData::CopyChannels(n, 1u << kColor, GetVertexData(), view);
    view.DetachView();
}

// Checks in order: indices given, submesh exists, whole triangles, indices inside the vertices.
bool Mesh::SetIndices(const void* indices, uint32_t count, int submesh, int32_t topology, int flags)
{
    // With kReserveOnly the index values are never read here, so a null array is allowed and the
    // range check is skipped. The submesh and multiple-of-3 checks still apply.
    const bool reserveOnly = (flags & kReserveOnly) != 0;
    if (indices == nullptr && count > 0 && !reserveOnly)
    {
        ErrorStringObject("failed setting triangles. triangles is NULL", GetInstanceID());
        return false;
    }
    if (submesh < 0 || submesh >= GetSubMeshCount())
    {
        ErrorStringObject("Failed setting triangles. Submesh index is out of bounds.", GetInstanceID());
        return false;
    }
    if (topology == kPrimitiveTriangles && count % 3 != 0)
    {
        ErrorStringObject("Failed setting triangles. The number of supplied triangle indices must be a multiple of 3.", GetInstanceID());
        return false;
    }
    if (!reserveOnly)
    {
        const uint32_t vertexCount = GetVertexCount();
        for (uint32_t i = 0; i < count; ++i)
        {
            // The flag decides the element width; without it the array is read as unsigned 32-bit.
            // A signed -1 from SetTriangles thus becomes 4294967295 and fails the range check.
            const uint32_t index = (flags & kIndices16Bit) != 0 ? static_cast<const uint16_t*>(indices)[i]
                                                                 : static_cast<const uint32_t*>(indices)[i];
            // One bad index refuses the whole array, and SetIndexData has not run yet, so the
            // submesh keeps its old indices.
            if (index >= vertexCount)
            {
                char text[10240];
                std::snprintf(text, sizeof(text),
                              "Failed setting triangles. Some indices are referencing out of bounds vertices. IndexCount: %d, VertexCount: %d",
                              int(count), int(vertexCount));
                ErrorStringObject(text, GetInstanceID());
                return false;
            }
        }
    }
    SetIndexData(submesh, count, indices, topology, flags);
    return true;
}

// A negative or unchanged count does nothing, without a message. The bounds argument matters only
// when submeshes are added.
void Mesh::SetSubMeshCount(int count, bool recalculateBounds)
{
    dynamic_array<SubMesh>& submeshes = m_SharedData->m_SubMeshes;
    if (count < 0 || size_t(count) == submeshes.size())
        return;
    // Render records can reference the same shared data, so it is unshared before the edit. The
    // lists are fetched again afterwards, because the reference above belongs to the data held
    // before this call.
    UnshareMeshData();
    dynamic_array<SubMesh>& own = m_SharedData->m_SubMeshes;
    dynamic_array<uint8_t>& buffer = m_SharedData->m_IndexBuffer;
    if (count == 0)
    {
        buffer.clear();
        own.clear();
    }
    else if (size_t(count) < own.size())
    {
        // Cuts the index buffer where the first removed submesh starts, which relies on submeshes
        // lying in the buffer in order. With starts at bytes 0, 12 and 36, a count of 1 keeps 12
        // bytes. The start must be read before the list is shortened.
        buffer.resize_uninitialized(std::min<size_t>(own[size_t(count)].firstByte, buffer.size()));
        own.resize_uninitialized(size_t(count));
    }
    else
    {
        // Every added submesh starts at the current end of the buffer, so no existing index data
        // has to move.
        SubMesh added;
        added.firstByte = uint32_t(buffer.size());
        own.resize_initialized(size_t(count), added);
        if (recalculateBounds)
            RecalculateBounds();
    }
}

// Takes effect once; later calls return early. All present channels are then marked changed,
// though no value was written.
void Mesh::MarkDynamic()
{
    if ((m_ChangeFlags & kDynamic) != 0)
        return;
    m_ChangeFlags |= kDynamic;
    SetChangedFlags(GetAvailableChannels(), true);
}

void Mesh::Clear(bool keepVertexLayout)
{
    UnshareMeshData();
    // Read before anything is emptied, since the mask passed to SetChangedFlags at the end must
    // name the channels the mesh used to have.
    const uint32_t hadChannels = GetAvailableChannels();
    m_SharedData->m_SubMeshes.clear();
    // One default submesh remains, so submesh 0 is still a valid target for SetIndices after
    // clearing.
    m_SharedData->m_SubMeshes.push_back(SubMesh());
    m_Shapes.Clear();
    m_SharedData->m_IndexBuffer.clear();
    if (GetVertexCount() > 0)
    {
        if (keepVertexLayout)
        {
            // The stream masks and formats are copied out first and handed back to Resize, which
            // leaves zero vertices in the same layout.
            uint32_t streamMasks[kVertexStreamCount];
            ChannelFormatDimension formats[kVertexChannelCount];
            GetVertexData().GetStreamMasks(streamMasks);
            GetVertexData().GetChannelFormats(formats);
            m_SharedData->m_VertexData.Resize(0, 0, 0, streamMasks, formats);
        }
        else
        {
            // The swap moves the old vertex data into the local, which is destroyed at the end of
            // this block.
            VertexData empty;
            m_SharedData->m_VertexData.Swap(empty);
        }
        m_ChangeFlags |= kVerticesChanged;
    }
    m_SharedData->m_BoneWeights.clear();
    m_ChangeFlags = uint8_t(m_ChangeFlags & ~kColorsInDeviceOrder);
    ClearBoneCaches();
    SetChangedFlags(hadChannels, true);
}

bool Mesh::SetBoneWeights(const BoneWeights4* weights, uint32_t count)
{
    // Runs ahead of the count check, so the bone caches are dropped even when the weights are
    // refused.
    ClearBoneCaches();
    if (count > 0)
    {
        if (count != GetVertexCount() || weights == nullptr)
        {
            ErrorStringObject("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the Mesh.vertices array.",
                              GetInstanceID());
            return false;
        }
        UnshareMeshData();
        m_SharedData->m_BoneWeights.assign(weights, weights + count);
        // Bone weights are not a vertex channel, so the channel mask is empty.
        SetChangedFlags(0, false);
    }
    else
    {
        UnshareMeshData();
        m_SharedData->m_BoneWeights.clear();
    }
    ConvertUnsupportedChannelFormats();
    return true;
}

namespace MeshScripting
{
const char* GetChannelPropertyName(int channel)
{
    // The order must match VertexChannel, as the channel number indexes the table directly. SetUVs
    // relies on this for its message: set 2 lies two places after "uv" and is reported as "uv3".
    static const char* const kNames[kVertexChannelCount] = {"vertices", "normals", "colors", "uv", "uv2", "uv3", "uv4", "tangents"};
    return channel >= 0 && channel < kVertexChannelCount ? kNames[channel] : "";
}

// The casts trust the caller: values must hold the layout of the chosen channel, and dimension is
// looked at for texture coordinates only. A nonzero elementType means four-byte colours, zero
// means float colours. Unknown channels are ignored silently, and results of the setters are not
// passed on.
void SetArrayForChannel(Mesh& mesh, int channel, int elementType, int dimension, const void* values, uint32_t count)
{
    switch (channel)
    {
    case kPosition: mesh.SetVertices(static_cast<const Vector3f*>(values), count); break;
    case kNormal: mesh.SetNormals(static_cast<const Vector3f*>(values), count); break;
    case kTangent: mesh.SetTangents(static_cast<const Vector4f*>(values), count); break;
    case kColor:
        if (elementType != 0)
            mesh.SetColors32(static_cast<const ColorRGBA32*>(values), count);
        else
            mesh.SetColors(static_cast<const ColorRGBAf*>(values), count);
        break;
    default:
        if (channel >= kTexCoord0 && channel < kTexCoord0 + 4 && dimension >= 2 && dimension <= 4)
            mesh.SetUVs(channel - kTexCoord0, static_cast<const float*>(values), dimension, count);
        break;
    }
}

// Fills out with packed values, one record per vertex. Colours are handled first and ignore
// dimension: 4 bytes each for a nonzero elementType, otherwise 16. Other channels come back as
// floats, so 100 vertices at dimension 2 give 800 bytes. On false, out is left as it was.
bool GetArrayFromChannel(const Mesh& mesh, int channel, int elementType, int dimension, dynamic_array<uint8_t>& out)
{
    const uint32_t n = mesh.GetVertexCount();
    if (channel == kColor && elementType != 0)
    {
        out.resize_initialized(size_t(n) * 4, 0, true);
        mesh.ExtractColorArray(reinterpret_cast<ColorRGBA32*>(out.data()));
        return true;
    }
    if (channel == kColor)
    {
        out.resize_initialized(size_t(n) * 16, 0, true);
        mesh.ExtractColorsFloat(reinterpret_cast<float*>(out.data()));
        return true;
    }
    if (channel < 0 || channel >= kVertexChannelCount || dimension < 2 || dimension > 4)
        return false;
    out.resize_initialized(size_t(n) * 4 * size_t(dimension), 0, true);
    VertexData view;
    // The same view technique as in ExtractColorArray: CopyChannels converts the stored format to
    // floats inside out, which keeps owning the memory after the detach.
    view.InitSingleChannel(out.data(), n, channel, ChannelFormatDimension{uint8_t(VertexChannelFormat::Float32), uint8_t(dimension)});
    VertexData::CopyChannels(n, 1u << channel, mesh.GetVertexData(), view);
    view.DetachView();
    return true;
}

bool HasChannel(const Mesh& mesh, int channel)
{
    // A channel of -1 stands for none and is answered without asking the mesh.
    return channel != -1 && mesh.HasChannel(channel);
}

void SetTriangles(Mesh& mesh, int submesh, const int32_t* triangles, uint32_t count, bool calculateBounds)
{
    // Submesh -1 means the whole mesh: it is brought to a single submesh, which then takes all the
    // triangles. The count is set first because SetIndices refuses submesh 0 on a mesh that has
    // none.
    if (submesh == -1)
    {
        mesh.SetSubMeshCount(1, true);
        submesh = 0;
    }
    mesh.SetIndices(triangles, count, submesh, kPrimitiveTriangles,
                    Mesh::kMarkCollisionChanged | (calculateBounds ? 0 : Mesh::kSkipBoundsUpdate));
}

bool GetTriangles(const Mesh& mesh, int submesh, dynamic_array<int32_t>& out)
{
    // Here -1 gathers the triangles of the whole mesh and always reports success; otherwise the
    // result is that of the submesh read.
    if (submesh == -1)
    {
        mesh.GetAllTriangles(out);
        return true;
    }
    return mesh.GetTriangles(submesh, out);
}

void SetSubMeshCount(Mesh& mesh, int count)
{
    // Reported here because Mesh::SetSubMeshCount ignores a negative count without a message.
    if (count < 0)
    {
        ErrorString("subMeshCount can't be set to negative value");
        return;
    }
    mesh.SetSubMeshCount(count, true);
}

void RecalculateBounds(Mesh& mesh)
{
    if (mesh.GetIsReadable())
        mesh.RecalculateBounds();
    else
        ErrorString(Format("Not allowed to call RecalculateBounds() on mesh '%s'", mesh.GetName()));
}

void RecalculateNormals(Mesh& mesh)
{
    if (mesh.GetIsReadable())
        mesh.RecalculateNormals();
    else
        ErrorString(Format("Not allowed to call RecalculateNormals() on mesh '%s'", mesh.GetName()));
}

void MarkDynamic(Mesh& mesh)
{
    // Unlike the two recalculations above, a mesh that is not readable is skipped without an
    // error.
    if (mesh.GetIsReadable())
        mesh.MarkDynamic();
}

void PrintErrorCantAccessMesh(const Mesh& mesh, int channel)
{
    ErrorString(Format("Not allowed to access %s on mesh '%s'", GetChannelPropertyName(channel), mesh.GetName()));
}

void PrintErrorCantAccessMeshForIndices(const Mesh& mesh)
{
    ErrorString(Format("Not allowed to access triangles/indices on mesh '%s'", mesh.GetName()));
}

void PrintErrorBadSubmeshIndexTriangles(const Mesh& mesh)
{
    ErrorStringObject("Failed getting triangles. Submesh index is out of bounds.", mesh.GetInstanceID());
}

void PrintErrorBadSubmeshIndexIndices(const Mesh& mesh)
{
    ErrorStringObject("Failed getting indices. Submesh index is out of bounds.", mesh.GetInstanceID());
}
} // namespace MeshScripting
