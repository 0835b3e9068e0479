#pragma once

#include <cstdint>

#include "Runtime/Meshes/PackedBitVector.h"

class Mesh;

// Bit sizes per compression level 1-3: positions, normals and tangents, texture coordinates, colours.
struct MeshCompressionBits
{
    int position;
    int normal;
    int texCoord;
    int color;
};
constexpr int kMaxMeshCompression = 3;
// Level 1..3; levels outside have no row.
const MeshCompressionBits& GetMeshCompressionBits(int level);

// The stored form of a mesh kept with a compression level: eleven bit-packed streams.
class CompressedMesh
{
public:
    // Refuses decoding work beyond these: 16-bit indices name at most 65535 vertices.
    static constexpr uint32_t kMaxVertexCount = 65535;
    static constexpr uint32_t kMaxIndexCount = 1u << 26;

    static const char* GetTypeString() { return "CompressedMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Fills this (empty) record from the mesh.
    void Compress(const Mesh& mesh, const MeshCompressionBits& bits);
    // The counts agree with each other (the normals, tangents and colours with the positions).
    bool IsConsistent() const;
    // Rebuilds the mesh's index buffer, vertex data and bone weights; logs "Corrupt compressed mesh"
    // and leaves the mesh unchanged when the streams disagree or hold less data than they claim.
    bool Decompress(Mesh& mesh) const;

    PackedFloatVector m_Vertices;
    PackedFloatVector m_UV;
    PackedFloatVector m_Normals;
    PackedFloatVector m_Tangents;
    PackedIntVector m_Weights;
    PackedIntVector m_NormalSigns;
    PackedIntVector m_TangentSigns;
    PackedFloatVector m_FloatColors;
    PackedIntVector m_BoneIndices;
    PackedIntVector m_Triangles;
    uint32_t m_UVInfo = 0;

private:
    bool CanDecode() const;
};
