/*
 * Builds meshes that hold one quad or triangle per texel of a width by height target and caches
 * them class-wide. MeshesFor goes through CachedMeshes, which returns the stored array while it is
 * intact and otherwise destroys it and calls BuildMesh for each slice of texels. MeshFor calls
 * BuildMesh directly and bypasses the cache, so its mesh belongs to the caller. Because a rebuild
 * or Release destroys the cached meshes, callers should ask for the array again rather than keep
 * it.
 */
#include "Scripts/Support/ImageEffects/BatchMeshes.h"

#include <algorithm>
#include <array>
#include <limits>

#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/Vector2.h"
#include "Scripts/EngineApi/Vector3.h"
#include "Scripts/Support/ImageEffects/ImageEffectTexts.h"
#include "Scripts/Support/ScriptImage.h"

using namespace Support;
using TavixEngine::Mesh;
using TavixEngine::Vector2;
using TavixEngine::Vector3;
using EngineObject = TavixEngine::Object;

namespace
{
// What differs between the quad and the triangle layout.
struct Primitive
{
    // `corners` and `indexCount` say how much of the two arrays is in use; the triangle's fourth
    // coordinate and last three indices are padding and are not read.
    int32_t corners;
    std::array<Vector2, 4> cornerCoordinates;
    std::array<int32_t, 6> cornerIndices;
    int32_t indexCount;
};

constexpr Primitive kQuad{4, {Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(0.0f, 1.0f), Vector2(1.0f, 1.0f)}, {0, 1, 2, 1, 2, 3}, 6};
constexpr Primitive kTriangle{3, {Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(0.0f, 1.0f), Vector2()}, {0, 1, 2, 0, 0, 0}, 3};

Mesh* BuildMesh(const Primitive& primitive, int32_t count, int32_t first, int32_t width, int32_t height)
{
    // Widened before the multiplication so that a large count cannot overflow the product.
    const int64_t vertexCount = static_cast<int64_t>(count) * primitive.corners;
    auto* vertices = System::ArrayOf<Vector3>::New(vertexCount);
    auto* cornerUvs = System::ArrayOf<Vector2>::New(vertexCount);
    auto* texelUvs = System::ArrayOf<Vector2>::New(vertexCount);
    auto* indices = System::ArrayOf<int32_t>::New(static_cast<int64_t>(count) * primitive.indexCount);
    for (int32_t i = 0; i < count; ++i)
    {
        // `n` is the texel's number in the whole target, counted row by row. On a 4 by 2 target, n
        // = 5 is column 1 of row 1, so x = 0.25, y = 0.5 and the position is (-0.5, 0, 1).
        const int32_t n = first + i;
        const float x = static_cast<float>(n % width) / static_cast<float>(width);
        const float y = static_cast<float>(n / width) / static_cast<float>(height);
        const Vector3 position(2.0f * x - 1.0f, 2.0f * y - 1.0f, 1.0f);
        // Indices count from the start of this mesh, not of the target. The second quad has base 4
        // and gets 4, 5, 6, 5, 6, 7.
        const int32_t base = i * primitive.corners;
        for (int32_t corner = 0; corner < primitive.corners; ++corner)
        {
            (*vertices)[base + corner] = position;
            (*cornerUvs)[base + corner] = primitive.cornerCoordinates[static_cast<size_t>(corner)];
            (*texelUvs)[base + corner] = Vector2(x, y);
        }
        for (int32_t k = 0; k < primitive.indexCount; ++k)
            (*indices)[i * primitive.indexCount + k] = base + primitive.cornerIndices[static_cast<size_t>(k)];
    }
    auto* mesh = VortanNew<Mesh>();
    mesh->SetVertices(vertices);
    mesh->SetAllTriangles(indices);
    mesh->SetUv0(cornerUvs);
    mesh->SetUv1(texelUvs);
    mesh->set_hideFlags(TavixEngine::HideFlags::DontSave);
    return mesh;
}

bool AllAlive(MeshArray* meshes)
{
    // No array counts as not alive, but an empty one passes, so a target of zero texels is cached
    // as well.
    if (meshes == nullptr)
        return false;
    return std::all_of(meshes->begin(), meshes->end(), [](Mesh* mesh) { return EngineObject::IsAlive(mesh); });
}

void DestroyAll(MeshArray*& meshes)
{
    if (meshes != nullptr)
        for (Mesh*& mesh : *meshes)
        {
            if (EngineObject::IsAlive(mesh))
                EngineObject::DestroyImmediateNoAssets(mesh);
            // The slot is cleared inside the shared array, so whoever still holds that array finds
            // null instead of a destroyed mesh.
            mesh = nullptr;
        }
    meshes = nullptr;
}

// The cache rule shared by both classes. The total is computed in 64 bits; a rebuild destroys the
// replaced array's meshes, which nothing draws any more.
MeshArray* CachedMeshes(const Primitive& primitive, int32_t perMesh, MeshArray*& meshes, int32_t& builtFor, int32_t width, int32_t height)
{
    const int64_t total = static_cast<int64_t>(width) * height;
    // The refusal comes before the cache is touched, so meshes built earlier survive it.
    if (total < 0 || total > std::numeric_limits<int32_t>::max())
    {
        TavixEngine::Debug::LogError(System::String::New(EffectTexts::kBatchSizeRefused));
        return nullptr;
    }
    const auto wanted = static_cast<int32_t>(total);
    if (AllAlive(meshes) && builtFor == wanted)
        return meshes;
    DestroyAll(meshes);
    builtFor = wanted;
    // Rounds up so that a partial last mesh is counted. For 200 by 100 quads the total is 20000
    // and perMesh 10833, giving two meshes: one of 10833 quads and one starting at 10833 with the
    // remaining 9167.
    const int64_t meshCount = (total + perMesh - 1) / perMesh;
    meshes = MeshArray::New(meshCount);
    for (int64_t i = 0; i * perMesh < total; ++i)
    {
        const int64_t first = i * perMesh;
        const auto count = static_cast<int32_t>(std::clamp<int64_t>(total - first, 0, perMesh));
        (*meshes)[i] = BuildMesh(primitive, count, static_cast<int32_t>(first), width, height);
    }
    return meshes;
}
} // namespace

VORTAN_CLASS_BEGIN(Support::QuadBatchMeshes, Support::kImage, Support::kNamespace, "QuadBatchMeshes", kVortanTypeAttrPublic)
    VORTAN_STATIC_FIELD(meshes, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(quadCount, kVortanFieldAttrPrivate);
    VORTAN_METHOD(HoldsMeshes, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(Release, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(MeshesFor, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(MeshFor, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Support::TriangleBatchMeshes, Support::kImage, Support::kNamespace, "TriangleBatchMeshes", kVortanTypeAttrPublic)
    VORTAN_STATIC_FIELD(meshes, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(triangleCount, kVortanFieldAttrPrivate);
    VORTAN_METHOD(HoldsMeshes, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(Release, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(MeshesFor, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
    VORTAN_METHOD(MeshFor, kVortanMethodAttrPublic | kVortanMethodAttrStatic);
VORTAN_CLASS_END()

bool QuadBatchMeshes::HoldsMeshes() { return AllAlive(meshes); }
void QuadBatchMeshes::Release() { DestroyAll(meshes); }
MeshArray* QuadBatchMeshes::MeshesFor(int32_t width, int32_t height) { return CachedMeshes(kQuad, kPerMesh, meshes, quadCount, width, height); }
Mesh* QuadBatchMeshes::MeshFor(int32_t count, int32_t first, int32_t width, int32_t height) { return BuildMesh(kQuad, count, first, width, height); }

bool TriangleBatchMeshes::HoldsMeshes() { return AllAlive(meshes); }
void TriangleBatchMeshes::Release() { DestroyAll(meshes); }
MeshArray* TriangleBatchMeshes::MeshesFor(int32_t width, int32_t height)
{
    return CachedMeshes(kTriangle, kPerMesh, meshes, triangleCount, width, height);
}
Mesh* TriangleBatchMeshes::MeshFor(int32_t count, int32_t first, int32_t width, int32_t height)
{
    return BuildMesh(kTriangle, count, first, width, height);
}
