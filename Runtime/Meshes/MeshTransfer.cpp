// The stored form of a mesh (class version 8) and the checks every read goes through before the
// data is used.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/TransferKinds.h"
#include "Runtime/Objects/InternedNameTransfer.h"
#include "Runtime/Objects/TransformFieldTransfer.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

namespace
{
// In-memory copies carry the full data whatever the compression level.
constexpr TransferOptions kTransferObjectCopy = 0x4000;
constexpr TransferMetaFlags kMeshFieldMetaFlags = 1;
constexpr int kSubMeshVersion = 2;
constexpr int kLastVersionWithVertexArrays = 5; // version 6 stored the vertex block
// Submeshes up to this version hold a triangle strip flag, which SubMesh::Transfer turns into a
// topology.
constexpr int kSubMeshVersionWithTriStripFlag = 1;

// An AABB field: "m_Center" and "m_Extent", three floats each.
struct AABBField
{
    // A reference, so a read lands directly in the wrapped box, which must outlive this object.
    AABB& aabb;
    static const char* GetTypeString() { return "AABB"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferFloatComponents(transfer, aabb.m_Center, "m_Center", "Vector3f");
        TransferFloatComponents(transfer, aabb.m_Extent, "m_Extent", "Vector3f");
    }
};

// A bind pose: "e00" .. "e33" row by row; the matrix in memory is column-major.
struct StoredMatrix
{
    // Held by value, unlike the box above, so Mesh::Transfer has to copy poses in before writing
    // and out after reading.
    Matrix4x4f matrix;
    static const char* GetTypeString() { return "Matrix4x4f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[16] = {"e00", "e01", "e02", "e03", "e10", "e11", "e12", "e13",
                                               "e20", "e21", "e22", "e23", "e30", "e31", "e32", "e33"};
        // Going through Get(row, column) keeps the stored order independent of the memory layout.
        // Row 1, column 2 takes name 6, "e12".
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                transfer.Transfer(matrix.Get(row, column), kNames[row * 4 + column]);
    }
};

// An array of records that are not plain bytes (names inside): the count, then each record.
template <class TransferFunction, class Element, class Allocator>
void TransferRecordVector(TransferFunction& transfer, std::vector<Element, Allocator>& data, const char* name)
{
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        transfer.Transfer(data, name);
    }
    else if constexpr (kTransferBuildsTree<TransferFunction>)
    {
        transfer.BeginTransfer(name, "vector", &data, kNoTransferMetaFlags);
        transfer.BeginArrayTransfer("Array", "Array", nullptr, kNoTransferMetaFlags);
        // The tree describes types rather than contents, so one default element stands for all
        // records, even when the vector is empty.
        Element element;
        transfer.Transfer(element, "data");
        transfer.EndArrayTransfer();
        transfer.EndTransfer();
    }
    else if constexpr (kTransferWritesStream<TransferFunction>)
    {
        // The count is followed directly by the records, without names or padding, so this branch
        // and the reading branch below must change together.
        transfer.WriteUInt32(uint32_t(data.size()));
        for (Element& element : data)
            element.Transfer(transfer);
    }
    else if constexpr (kTransferReadsStream<TransferFunction>)
    {
        // Read as signed so that a count with its top bit set turns negative and is refused. The
        // reader must also accept the count as a read size before the vector is resized, so a
        // damaged count does not lead to a huge allocation. On refusal the vector is left empty.
        const int32_t stored = int32_t(transfer.ReadUInt32());
        data.clear();
        if (stored < 0 || !transfer.GetCachedReader().ValidateReadSize(size_t(stored)))
            return;
        data.resize(size_t(stored));
        for (Element& element : data)
            element.Transfer(transfer);
    }
}

// The element records of the vertex arrays stored before the vertex block existed.
struct StoredVector2
{
    float x = 0.0f, y = 0.0f;
    static const char* GetTypeString() { return "Vector2f"; }
    void Transfer(ConvertingBinaryReader& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

// Like StoredVector2, it can only be read by the converting reader, because these arrays occur
// only in the old versions that ReadLegacyVertexArrays handles.
struct StoredVector4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;
    static const char* GetTypeString() { return "Vector4f"; }
    void Transfer(ConvertingBinaryReader& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};
} // namespace

// The plain stream backends rely on the order of these calls and not on the names, so a field that
// is moved or added changes the stored form and needs a new version.
template <class TransferFunction>
void SubMesh::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSubMeshVersion);
    transfer.Transfer(firstByte, "firstByte");
    transfer.Transfer(indexCount, "indexCount");
    transfer.Transfer(topology, "topology");
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    AABBField bounds{localAABB};
    transfer.Transfer(bounds, "localAABB");
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        // Runs after the ordinary fields, so it replaces whatever topology held by then. The flag
        // starts at 0, so data without it becomes plain triangles, and any other value becomes a
        // strip.
        if (transfer.StoredVersionAtMost(kSubMeshVersionWithTriStripFlag))
        {
            uint32_t isTriStrip = 0;
            transfer.Transfer(isTriStrip, "isTriStrip");
            topology = isTriStrip != 0 ? kPrimitiveTriangleStrip : kPrimitiveTriangles;
        }
    }
}

// All four weights come before all four indices, and the bracketed names are the literal field
// names, so neither the order nor the spelling can change without breaking stored meshes.
template <class TransferFunction>
void BoneWeights4::Transfer(TransferFunction& transfer)
{
    static const char* const kWeights[4] = {"weight[0]", "weight[1]", "weight[2]", "weight[3]"};
    static const char* const kIndices[4] = {"boneIndex[0]", "boneIndex[1]", "boneIndex[2]", "boneIndex[3]"};
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(weight[i], kWeights[i]);
    for (int i = 0; i < 4; ++i)
        transfer.Transfer(boneIndex[i], kIndices[i]);
}

template <class TransferFunction>
void BlendShapeVertex::Transfer(TransferFunction& transfer)
{
    TransferFloatComponents(transfer, vertex, "vertex", "Vector3f");
    TransferFloatComponents(transfer, normal, "normal", "Vector3f");
    TransferFloatComponents(transfer, tangent, "tangent", "Vector3f");
    transfer.Transfer(index, "index");
}

template <class TransferFunction>
void MeshBlendShape::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstVertex, "firstVertex");
    transfer.Transfer(vertexCount, "vertexCount");
    transfer.Transfer(hasNormals, "hasNormals");
    transfer.Transfer(hasTangents, "hasTangents");
    // Pads after the flags so the next record starts aligned. Every backend passes through this
    // call, which keeps readers and writers at the same position.
    transfer.Align();
}

template <class TransferFunction>
void MeshBlendShapeChannel::Transfer(TransferFunction& transfer)
{
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        // The text starts out as the current name, so if the reader finds no such field and leaves
        // it alone, the channel keeps the name it had.
        core::string text(name.c_str());
        transfer.Transfer(text, "name");
        name.assign(text.c_str(), MemoryLabel::String);
    }
    else
    {
        TransferInternedName(name, transfer, "name");
    }
    transfer.Transfer(nameHash, "nameHash");
    transfer.Transfer(frameIndex, "frameIndex");
    transfer.Transfer(frameCount, "frameCount");
}

template <class TransferFunction>
void BlendShapeData::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(vertices, "vertices");
    transfer.Transfer(shapes, "shapes");
    // Each channel contains a name of varying length, so channels go record by record through the
    // helper, while the other arrays use the backend's own array transfer.
    TransferRecordVector(transfer, channels, "channels");
    transfer.Transfer(fullWeights, "fullWeights");
}

// Meshes stored before version 6 kept one array per channel: the layout is made from the arrays that
// are not empty, and each array fills the first min(vertex count, its length) vertices.
void Mesh::ReadLegacyVertexArrays(ConvertingBinaryReader& transfer)
{
    dynamic_array<Vector3f> vertices(MemoryLabel::TempAlloc), normals(MemoryLabel::TempAlloc);
    dynamic_array<StoredVector2> uv0(MemoryLabel::TempAlloc), uv1(MemoryLabel::TempAlloc);
    dynamic_array<StoredVector4> tangents(MemoryLabel::TempAlloc);
    dynamic_array<StoredColorRGBA> colors(MemoryLabel::TempAlloc);
    transfer.Transfer(vertices, "m_Vertices", kMeshFieldMetaFlags);
    transfer.Transfer(uv0, "m_UV", kMeshFieldMetaFlags);
    transfer.Transfer(uv1, "m_UV1", kMeshFieldMetaFlags);
    transfer.Transfer(tangents, "m_Tangents", kMeshFieldMetaFlags);
    transfer.Transfer(normals, "m_Normals", kMeshFieldMetaFlags);
    transfer.Transfer(colors, "m_Colors", kMeshFieldMetaFlags);

    // Builds one bit per channel from the arrays that hold something. A mesh with positions,
    // normals and a first UV set gets exactly those three bits, and the layout is made for them
    // alone.
    uint32_t mask = 0;
    auto add = [&mask](bool present, VertexChannel channel) { mask |= present ? 1u << int(channel) : 0u; };
    add(!vertices.empty(), VertexChannel::Position);
    add(!normals.empty(), VertexChannel::Normal);
    add(!tangents.empty(), VertexChannel::Tangent);
    add(!uv0.empty(), VertexChannel::TexCoord0);
    add(!uv1.empty(), VertexChannel::TexCoord1);
    add(!colors.empty(), VertexChannel::Color);
    // The positions alone decide the vertex count, capped at the maximum. Without positions the
    // count is 0, and the other arrays have no vertices to fill.
    const uint32_t count = uint32_t(std::min<size_t>(vertices.size(), kMaxVertexCount));
    // The block is rebuilt only when the count or the channels differ. If the resize fails, the
    // arrays just read are dropped, since there would be nowhere to put them.
    if (count != GetVertexCount() || mask != GetAvailableChannels())
    {
        uint32_t streamMasks[kVertexStreamCount];
        GetStreamsLayout(streamMasks);
        if (!ResizeVertices(count, mask, 0, kDefaultChannelFormats, streamMasks))
            return;
    }
    auto fill = [this](VertexChannel channel, const void* values, size_t length, size_t bytes) {
        VertexChannelIterator it = GetVertexData().GetChannelIterator(int(channel), 0);
        const uint8_t* source = static_cast<const uint8_t*>(values);
        const size_t channelBytes = size_t(GetChannelFormatSize(GetVertexData().GetChannel(int(channel)).format)) *
                                    GetVertexData().GetChannel(int(channel)).dimension;
        bytes = std::min(bytes, channelBytes);
        // A channel the layout lacks has a null iterator and is passed over. An array shorter than
        // the vertex count fills only the first vertices: 80 normals for 100 vertices leave the
        // last 20 as the resize left them.
        for (size_t v = 0; v < std::min<size_t>(length, GetVertexCount()) && it.pointer != nullptr; ++v, it.pointer += it.stride)
            std::memcpy(it.pointer, source + v * bytes, bytes);
    };
    fill(VertexChannel::Position, vertices.data(), vertices.size(), sizeof(Vector3f));
    fill(VertexChannel::Normal, normals.data(), normals.size(), sizeof(Vector3f));
    fill(VertexChannel::Tangent, tangents.data(), tangents.size(), sizeof(StoredVector4));
    fill(VertexChannel::TexCoord0, uv0.data(), uv0.size(), sizeof(StoredVector2));
    fill(VertexChannel::TexCoord1, uv1.data(), uv1.size(), sizeof(StoredVector2));
    fill(VertexChannel::Color, colors.data(), colors.size(), sizeof(StoredColorRGBA));
}

// Carries the index buffer, skin and vertex block in a fixed order. When reading, the layout
// choice depends on the compression level, so that level must already have been transferred.
template <class TransferFunction>
void Mesh::TransferMeshData(TransferFunction& transfer, bool compressed)
{
    if (compressed)
    {
        // Empty temporaries keep the fields in place with the same names, order and alignment as
        // the full path below. On a read they take up what is stored and are thrown away, and the
        // mesh is filled from its compressed streams afterwards.
        dynamic_array<uint8_t> indexBuffer(MemoryLabel::TempAlloc);
        dynamic_array<BoneWeights4> skin(MemoryLabel::TempAlloc);
        VertexData vertexData;
        transfer.Transfer(indexBuffer, "m_IndexBuffer", kMeshFieldMetaFlags);
        transfer.Align();
        transfer.Transfer(skin, "m_Skin", kMeshFieldMetaFlags);
        transfer.Transfer(vertexData, "m_VertexData", kMeshFieldMetaFlags);
        transfer.Align();
        return;
    }
    SharedMeshData& data = *m_SharedData;
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        if (transfer.StoredVersionAtMost(kLastVersionWithVertexArrays))
        {
            transfer.Transfer(data.m_IndexBuffer, "m_IndexBuffer", kMeshFieldMetaFlags);
            // The index buffer is transferred as bytes, so the reader has no 16-bit values to swap
            // and the indices must be turned around here.
            if (transfer.IsSwapping())
                SwapIndexEndianness();
            transfer.Transfer(data.m_BoneWeights, "m_Skin", kMeshFieldMetaFlags);
            // Versions up to 5 have no vertex block, so the separate arrays replace it, and the
            // return keeps the newer fields below from being looked up.
            ReadLegacyVertexArrays(transfer);
            return;
        }
    }
    transfer.Transfer(data.m_IndexBuffer, "m_IndexBuffer", kMeshFieldMetaFlags);
    // Index data is made of two-byte values and can end off a four-byte boundary: three indices
    // take 6 bytes and need 2 bytes of padding.
    transfer.Align();
    if constexpr (kTransferReadsStream<TransferFunction>)
    {
        if (TransferSwapsBytes(transfer))
            SwapIndexEndianness();
    }
    transfer.Transfer(data.m_BoneWeights, "m_Skin", kMeshFieldMetaFlags);
    transfer.Transfer(data.m_VertexData, "m_VertexData", kMeshFieldMetaFlags);
    transfer.Align();
    if constexpr (kTransferReadsStream<TransferFunction>)
    {
        // The vertex bytes need the same treatment as the indices, but only after the channel
        // layout has been read, because the layout tells how wide each value is.
        if (TransferSwapsBytes(transfer))
            data.m_VertexData.SwapEndianness();
    }
}

// 1. The named part; the shared data made private; colours in file order.
// 2. Submeshes, shapes, bind poses, bone hashes, level and flags.
// 3. The full data, or (compressed, not an in-memory copy) empty stand-ins and the compressed streams.
// 4. Bounds, usage flags, the baked collision data (written empty; the physics module takes what
//    is read).
// 5. After a read, everything is checked before anybody uses it.
template <class TransferFunction>
void Mesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(kClassVersion);
    // A read overwrites the data and a write may reorder its colours, so other meshes on the same
    // block must be detached before either happens.
    UnshareMeshData();
    // Remembered before the colours go into file order, so that the same order can be brought back
    // once the vertex data has been transferred.
    const bool deviceOrder = HasColorsInDeviceOrder();
    RestoreFileColorOrder(true);

    SharedMeshData& data = *m_SharedData;
    transfer.Transfer(data.m_SubMeshes, "m_SubMeshes", kMeshFieldMetaFlags);
    transfer.Transfer(m_Shapes, "m_Shapes", kMeshFieldMetaFlags);
    {
        dynamic_array<StoredMatrix> poses(MemoryLabel::TempAlloc);
        // Writing and tree building start from the mesh's poses. A read skips this, since the
        // transfer fills the array itself.
        if constexpr (!kTransferReadsStream<TransferFunction>)
        {
            poses.resize_uninitialized(data.m_BindPoses.size());
            for (size_t i = 0; i < poses.size(); ++i)
                poses[i].matrix = data.m_BindPoses[i];
        }
        transfer.Transfer(poses, "m_BindPose", kMeshFieldMetaFlags);
        if constexpr (kTransferReadsStream<TransferFunction>)
        {
            data.m_BindPoses.resize_uninitialized(poses.size());
            for (size_t i = 0; i < poses.size(); ++i)
                data.m_BindPoses[i] = poses[i].matrix;
        }
    }
    transfer.Transfer(m_BoneNameHashes, "m_BoneNameHashes", kMeshFieldMetaFlags);
    transfer.Transfer(m_RootBoneNameHash, "m_RootBoneNameHash", kMeshFieldMetaFlags);
    transfer.Transfer(m_MeshCompression, "m_MeshCompression", kMeshFieldMetaFlags);
    transfer.Transfer(m_IsReadable, "m_IsReadable", kMeshFieldMetaFlags);
    transfer.Transfer(m_KeepVertices, "m_KeepVertices", kMeshFieldMetaFlags);
    transfer.Transfer(m_KeepIndices, "m_KeepIndices", kMeshFieldMetaFlags);
    transfer.Align();
    if constexpr (kTransferReadsStream<TransferFunction>)
    {
        // The level selects the layout of everything that follows and the settings for
        // compression, so an unknown value is reported and replaced by 0 before it is used.
        if (m_MeshCompression > kMaxMeshCompression)
        {
            ErrorStringObject(Format("Mesh '%s' has the unknown compression level %d; it is read as uncompressed", GetName(),
                                     int(m_MeshCompression)),
                              GetInstanceID());
            m_MeshCompression = 0;
        }
    }

    // True only if a level is set and this is not an in-memory copy. It must come out the same
    // when reading as when writing, since it decides whether the full arrays or empty ones are in
    // the stream.
    const bool compressed = m_MeshCompression != 0 && (transfer.GetFlags() & kTransferObjectCopy) == 0;
    TransferMeshData(transfer, compressed);

    {
        // This field is transferred for uncompressed meshes too, with nothing in it, so the stored
        // form has the same fields in both cases.
        CompressedMesh compressedMesh;
        if constexpr (kTransferWritesStream<TransferFunction>)
        {
            if (compressed)
                compressedMesh.Compress(*this, GetMeshCompressionBits(m_MeshCompression));
        }
        transfer.Transfer(compressedMesh, "m_CompressedMesh", kMeshFieldMetaFlags);
        if constexpr (kTransferReadsStream<TransferFunction>)
        {
            // The converting reader may meet data without this field. Decompressing would then
            // rebuild the mesh from empty streams, so it is skipped.
            bool present = true;
            if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
                present = transfer.DidReadLastField();
            if (compressed && present)
                compressedMesh.Decompress(*this);
        }
    }
    // Has to wait until the colours are final, including those that come out of decompression, as
    // they are in file order up to this point.
    if (deviceOrder)
        SyncDeviceColorOrder(true);

    AABBField bounds{m_LocalAABB};
    transfer.Transfer(bounds, "m_LocalAABB", kMeshFieldMetaFlags);
    transfer.Transfer(m_MeshUsageFlags, "m_MeshUsageFlags", kMeshFieldMetaFlags);
    m_CollisionCache.Transfer(transfer, kMeshFieldMetaFlags);

    if constexpr (kTransferReadsStream<TransferFunction>)
    {
        // Runs after decompression so that the check sees the arrays that will really be used. A
        // mesh that fails is emptied as a whole rather than kept in part.
        if (!ValidateLoadedData())
            ClearAll();
        // Set even for a mesh that was just emptied, because its former vertices and indices are
        // gone as well.
        m_ChangeFlags |= kVerticesChanged | kIndicesChanged;
        // The read replaced weights and bind poses directly, and their counts may be the same as
        // before, which the size checks of the bone caches could not tell apart.
        ClearBoneCaches();
    }
}

TAVIX_IMPLEMENT_TRANSFER(Mesh)

#define TAVIX_INSTANTIATE_MESH_RECORD_TRANSFER(Arg, Backend)      \
    template void SubMesh::Transfer(Backend& transfer);          \
    template void BoneWeights4::Transfer(Backend& transfer);     \
    template void BlendShapeVertex::Transfer(Backend& transfer); \
    template void MeshBlendShape::Transfer(Backend& transfer);   \
    template void MeshBlendShapeChannel::Transfer(Backend& transfer); \
    template void BlendShapeData::Transfer(Backend& transfer);
TAVIX_TRANSFER_BACKENDS(TAVIX_INSTANTIATE_MESH_RECORD_TRANSFER, 0)

// Everything a stored mesh says is checked against what it holds: the vertex block against its
// layout, submeshes and index values against the indices and vertices, bone weights and blend
// shapes against the vertices. The first failure is reported.
bool Mesh::ValidateLoadedData()
{
    const SharedMeshData& data = *m_SharedData;
    const VertexData& vertexData = data.m_VertexData;
    const uint32_t n = vertexData.GetVertexCount();
    // Doubles as the stop signal: once it is set, the remaining checks are skipped, so the first
    // failure is the one reported. It may point into detail, which therefore has to live until the
    // message is logged.
    const char* problem = nullptr;
    char detail[160] = {};

    const uint64_t layoutSize = vertexData.GetLayoutDataSize();
    // A layout without a block is a mesh stored without its CPU copy: nothing to read out of bounds.
    if (vertexData.GetDataPtr() != nullptr && layoutSize > vertexData.GetDataSize())
    {
        std::snprintf(detail, sizeof(detail), "its vertex data holds %u bytes but its layout needs %llu", vertexData.GetDataSize(),
                      static_cast<unsigned long long>(layoutSize));
        problem = detail;
    }
    else if (n > kMaxVertexCount && (vertexData.GetDataPtr() == nullptr || layoutSize == 0))
    {
        // Only a block that holds them bounds a vertex count; later channel changes would allocate it.
        std::snprintf(detail, sizeof(detail), "it claims %u vertices without the bytes to hold them", n);
        problem = detail;
    }
    else if (data.m_IndexBuffer.size() % 2 != 0)
    {
        problem = "its index buffer holds an odd number of bytes";
    }
    const uint16_t* indices = data.GetIndices();
    const uint64_t indexBytes = data.m_IndexBuffer.size();
    for (size_t i = 0; problem == nullptr && i < data.m_SubMeshes.size(); ++i)
    {
        const SubMesh& s = data.m_SubMeshes[i];
        // Indices are 16-bit, so a submesh must start on an even byte. The sum is made in 64 bits
        // so that large stored values cannot wrap around and pass. A submesh at byte 12 with 6
        // indices needs a buffer of at least 24 bytes.
        if (s.firstByte % 2 != 0 || uint64_t(s.firstByte) + uint64_t(s.indexCount) * 2 > indexBytes)
        {
            std::snprintf(detail, sizeof(detail), "submesh %zu lies outside its %llu index bytes", i,
                          static_cast<unsigned long long>(indexBytes));
            problem = detail;
            break;
        }
        if (s.topology < kPrimitiveTriangles || s.topology > kPrimitivePoints)
        {
            std::snprintf(detail, sizeof(detail), "submesh %zu has the unknown topology %d", i, int(s.topology));
            problem = detail;
            break;
        }
        // Reading the indices relies on the range check above. With 4 vertices the highest value
        // allowed is 3. The break leaves only this inner loop; the outer one ends because problem
        // is set.
        for (uint32_t k = 0; k < s.indexCount; ++k)
        {
            if (indices[s.firstByte / 2 + k] >= n)
            {
                std::snprintf(detail, sizeof(detail), "submesh %zu uses vertex %u of %u", i, unsigned(indices[s.firstByte / 2 + k]), n);
                problem = detail;
                break;
            }
        }
    }
    // No weights at all is valid, but otherwise there must be one entry per vertex. Whether the
    // bone indices match the bind poses is left to VerifyBoneIndices, when the bone bounds are
    // asked for.
    if (problem == nullptr && !data.m_BoneWeights.empty() && data.m_BoneWeights.size() != n)
    {
        std::snprintf(detail, sizeof(detail), "it has %zu bone weights for %u vertices", data.m_BoneWeights.size(), n);
        problem = detail;
    }
    for (size_t i = 0; problem == nullptr && i < m_Shapes.vertices.size(); ++i)
    {
        if (m_Shapes.vertices[i].index >= n)
            problem = "a blend shape moves a vertex it does not have";
    }
    for (size_t i = 0; problem == nullptr && i < m_Shapes.shapes.size(); ++i)
    {
        const MeshBlendShape& shape = m_Shapes.shapes[i];
        // The sum is widened before the addition, so a huge firstVertex cannot wrap to a small
        // end. A frame may end exactly at the last stored vertex.
        if (uint64_t(shape.firstVertex) + shape.vertexCount > m_Shapes.vertices.size())
            problem = "a blend-shape frame lies outside the blend-shape vertices";
    }
    // Frames and full weights are parallel arrays addressed by the same frame number, so they need
    // equal lengths.
    if (problem == nullptr && m_Shapes.fullWeights.size() != m_Shapes.shapes.size())
        problem = "its blend-shape frames and full weights disagree";
    for (size_t i = 0; problem == nullptr && i < m_Shapes.channels.size(); ++i)
    {
        const MeshBlendShapeChannel& channel = m_Shapes.channels[i];
        // Both values are signed, so negatives are refused first. A channel starting at frame 2
        // with 3 frames needs at least 5 frames. A channel with no frames passes here and is
        // skipped during evaluation.
        if (channel.frameIndex < 0 || channel.frameCount < 0 ||
            int64_t(channel.frameIndex) + channel.frameCount > int64_t(m_Shapes.shapes.size()))
            problem = "a blend-shape channel names frames it does not have";
    }
    if (problem == nullptr)
        return true;
    ErrorStringObject(Format("Mesh '%s' is corrupt: %s. It is loaded empty.", GetName(), problem), GetInstanceID());
    return false;
}

// Unshares first so that other meshes on the block keep their data. Geometry, skinning data,
// shapes and bounds go, while settings such as the compression level and the readable flag stay as
// they are.
void Mesh::ClearAll()
{
    UnshareMeshData();
    SharedMeshData& data = *m_SharedData;
    VertexData empty;
    // Swapping with a fresh object resets layout and block together, and the old block goes away
    // with the local at the end of the function.
    data.m_VertexData.Swap(empty);
    data.m_IndexBuffer.clear();
    data.m_SubMeshes.clear();
    // One default submesh is put back, so a cleared mesh still has a submesh 0 and not an empty
    // list.
    data.m_SubMeshes.push_back(SubMesh());
    data.m_BindPoses.clear();
    data.m_BoneWeights.clear();
    m_Shapes.Clear();
    m_BoneNameHashes.clear();
    m_LocalAABB = AABB::zero;
    ClearBoneCaches();
}
