#pragma once

#include <cstdint>

#include "Scripts/EngineApi/Mesh.h"

// Cached meshes of one point-sized primitive per texel of a render target, for effects that draw a
// sprite per texel. All state is class-wide; the shader places the corners from the first texture
// coordinates, the second give the primitive's texel.
namespace Support
{
using MeshArray = System::ArrayOf<TavixEngine::Mesh*>;

class QuadBatchMeshes : public System::Object
{
    VORTAN_CLASS(QuadBatchMeshes, System::Object)

public:
    static constexpr int32_t kPerMesh = 10833; // 64998 indices: below the 16-bit index limit

    static bool HoldsMeshes();
    static void Release();
    // Null for a total beyond the int range (logged).
    static MeshArray* MeshesFor(int32_t width, int32_t height);
    static TavixEngine::Mesh* MeshFor(int32_t count, int32_t first, int32_t width, int32_t height);

    static inline MeshArray* meshes = nullptr;
    static inline int32_t quadCount = 0;
};

class TriangleBatchMeshes : public System::Object
{
    VORTAN_CLASS(TriangleBatchMeshes, System::Object)

public:
    static constexpr int32_t kPerMesh = 21666;

    static bool HoldsMeshes();
    static void Release();
    static MeshArray* MeshesFor(int32_t width, int32_t height);
    static TavixEngine::Mesh* MeshFor(int32_t count, int32_t first, int32_t width, int32_t height);

    static inline MeshArray* meshes = nullptr;
    static inline int32_t triangleCount = 0;
};
} // namespace Support
