// Arbitrary bytes read as a stored mesh (plain or compressed) through the three binary readers, then
// used the way renderers, physics and skinning use a mesh. The first byte picks the form:
//   bits 0-1: 0 the plain reader, 1 the swapping reader, 2 and 3 the type-tree reader (3 swapped);
//   bit 2: edit a valid stored mesh instead of reading the bytes as they are: the rest of the input
//          is (16-bit position, byte) edits; bit 3 picks the compressed template.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
TypeTree* g_Tree = nullptr;
std::vector<uint8_t> g_Templates[2];

// A skinned, blend-shaped quad with every channel, stored plain or compressed.
std::vector<uint8_t> MakeTemplate(uint8_t compression)
{
    Mesh mesh(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    const Vector3f positions[4] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0)};
    mesh.SetVertices(positions, 4);
    const int32_t triangles[6] = {0, 1, 2, 0, 2, 3};
    mesh.SetIndices(triangles, 6, 0, kPrimitiveTriangles, 0);
    mesh.RecalculateNormals();
    const Vector4f tangents[4] = {Vector4f(1, 0, 0, 1), Vector4f(1, 0, 0, 1), Vector4f(1, 0, 0, -1), Vector4f(1, 0, 0, 1)};
    mesh.SetTangents(tangents, 4);
    const ColorRGBA32 colors[4] = {ColorRGBA32::white, ColorRGBA32(1, 2, 3, 4), ColorRGBA32::white, ColorRGBA32(9, 9, 9, 9)};
    mesh.SetColors32(colors, 4);
    const float uvs[12] = {0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 1, 1};
    mesh.SetUVs(1, uvs, 3, 4);
    const BoneWeights4 weights[4] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}},
                                     {{0.25f, 0.25f, 0.25f, 0.25f}, {0, 1, 1, 0}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}};
    mesh.SetBoneWeights(weights, 4);
    const Matrix4x4f poses[2] = {Matrix4x4f::identity, Matrix4x4f::identity};
    mesh.SetBindPoses(poses, 2);
    BlendShapeVertex delta;
    delta.vertex = Vector3f(0, 0, 1);
    delta.index = 2;
    BlendShapeData& shapes = mesh.GetBlendShapeData();
    shapes.vertices.push_back(delta);
    shapes.shapes.push_back(MeshBlendShape{0, 1, true, false});
    shapes.fullWeights.push_back(100.0f);
    MeshBlendShapeChannel channel;
    channel.frameCount = 1;
    shapes.channels.push_back(channel);
    mesh.RecalculateBounds();
    mesh.SetMeshCompression(compression);

    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    mesh.VirtualTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

template <class Reader>
void ReadStream(Mesh& mesh, dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    Reader reader(0, MemoryLabel::BaseObject);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    mesh.VirtualTransfer(reader);
    reader.GetCachedReader().End();
}

void ReadConverting(Mesh& mesh, dynamic_array<uint8_t>& bytes, bool swapped)
{
    MemoryCacheReader source(bytes);
    ConvertingBinaryReader reader;
    reader.Init(g_Tree->Root(), 0, bytes.size(), swapped ? kTransferSwapEndianess : 0, MemoryLabel::BaseObject);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    reader.TransferRoot(mesh, "Mesh");
    reader.GetCachedReader().End();
}

// What users of a loaded mesh do with it; none of it may read outside the mesh's arrays.
void UseMesh(Mesh& mesh)
{
    mesh.RecalculateBounds();
    dynamic_array<int32_t> triangles(MemoryLabel::TempAlloc);
    mesh.GetAllTriangles(triangles);
    mesh.GetBoneWeights(2);
    mesh.GetBoneWeights(1);
    mesh.GetCachedBoneBounds();
    VertexData copy(mesh.GetVertexData(), 0xFF);
    const float weights[2] = {60.0f, 150.0f};
    mesh.ApplyBlendShapes(weights, 2, copy);
    std::vector<Vector3f> positions(mesh.GetVertexCount());
    mesh.ExtractVertexArray(positions.data());
    for (int i = 0; i < mesh.GetSubMeshCount(); ++i)
        mesh.GetSubMeshIndexPointer(i);
    mesh.RecalculateNormals();
    if (mesh.GetMeshCompression() == 0)
        mesh.SetMeshCompression(2);
    dynamic_array<uint8_t> written(MemoryLabel::TempAlloc);
    MemoryCacheWriter sink(written);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    mesh.VirtualTransfer(writer); // compresses what was read
    writer.GetCachedWriter().CompleteWriting();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    g_Templates[0] = MakeTemplate(0);
    g_Templates[1] = MakeTemplate(2);
    Mesh mesh(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    g_Tree = new TypeTree(MemoryLabel::TypeTree);
    GenerateTypeTree(mesh, *g_Tree, 0);
    if (const char* folder = FuzzSeedFolder())
    {
        // The stored quad plain and compressed for the plain reader, and the edit modes with no edit.
        WriteFuzzSeedWithMode(folder, "mesh-plain", 0, g_Templates[0].data(), g_Templates[0].size());
        WriteFuzzSeedWithMode(folder, "mesh-compressed", 0, g_Templates[1].data(), g_Templates[1].size());
        WriteFuzzSeedWithMode(folder, "edit-plain", 4, "", 0);
        WriteFuzzSeedWithMode(folder, "edit-compressed", 12, "", 0);
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    if ((mode & 4) != 0)
    {
        const std::vector<uint8_t>& base = g_Templates[(mode >> 3) & 1];
        bytes.assign(base.data(), base.data() + base.size());
        for (size_t i = 1; i + 3 <= size; i += 3)
        {
            const size_t at = (size_t(data[i]) | size_t(data[i + 1]) << 8) % bytes.size();
            bytes[at] = data[i + 2];
        }
    }
    else
    {
        bytes.assign(data + 1, data + size);
    }

    Mesh mesh(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    switch (mode & 3)
    {
    case 0: ReadStream<StreamReader>(mesh, bytes); break;
    case 1: ReadStream<SwappingStreamReader>(mesh, bytes); break;
    default: ReadConverting(mesh, bytes, (mode & 1) != 0); break;
    }
    UseMesh(mesh);
    return 0;
}
