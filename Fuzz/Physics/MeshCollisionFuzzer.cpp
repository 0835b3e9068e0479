// Arbitrary bytes as cooked collision meshes and as stored meshes cooked into collision meshes. The first
// byte picks the form:
//   0: the rest as a cooked triangle mesh (CreateKitMeshFromBytes), 1: as a cooked convex mesh;
//   2: the rest read as a stored mesh (the plain reader), then extracted and cooked as triangles and
//      as a hull, each blob read back.
// Nothing may read outside the input; a kit mesh that comes back must be whole.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Physics/Kit/KitMeshes.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamWriter.h"

namespace
{
enum Mode : uint8_t
{
    kCookedTriangles = 0,
    kCookedConvex = 1,
    kStoredMesh = 2,
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckKitMesh(PhysicsKit::BaseMesh* mesh, bool convex)
{
    if (mesh == nullptr)
        return;
    const uint32_t points = mesh->getNbVertices();
    Check(points > 0);
    for (uint32_t i = 0; i < points; ++i)
        Check(IsFinite(mesh->getVertices()[i]));
    if (convex)
    {
        Check(points <= PhysicsKit::kConvexVertexLimit);
    }
    else
    {
        const auto* triangles = static_cast<PhysicsKit::TriangleMesh*>(mesh);
        for (uint32_t i = 0; i < triangles->getNbTriangles() * 3; ++i)
            Check(triangles->getTriangles()[i] < points);
    }
    mesh->release();
}

// A stored mesh: a quad on two submeshes, one a strip, with two equal corners to weld.
std::vector<uint8_t> StoredMeshSeed()
{
    Mesh mesh(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    const Vector3f positions[5] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}};
    mesh.SetVertices(positions, 5);
    mesh.SetSubMeshCount(2, false);
    const int32_t list[3] = {0, 1, 2};
    mesh.SetIndices(list, 3, 0, kPrimitiveTriangles, 0);
    const int32_t strip[4] = {4, 2, 3, 1};
    mesh.SetIndices(strip, 4, 1, kPrimitiveTriangleStrip, 0);
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    mesh.VirtualTransfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void CookBack(Mesh& mesh, bool convex)
{
    dynamic_array<uint8_t> blob(MemoryLabel::TempAlloc);
    CookMeshToBytes(mesh, convex, false, false, blob);
    if (!blob.empty())
        CheckKitMesh(CreateKitMeshFromBytes(blob.data(), static_cast<uint32_t>(blob.size()), convex), convex);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    if (GetPhysicsManager() == nullptr)
        SetManagerBySlot(kPhysicsManagerSlot, NewObject<PhysicsManager>());
    if (const char* folder = FuzzSeedFolder())
    {
        const std::vector<uint8_t> stored = StoredMeshSeed();
        WriteFuzzSeedWithMode(folder, "stored-mesh", kStoredMesh, stored.data(), stored.size());
        Mesh mesh(MemoryLabel::BaseObject, kCreateObjectUnregistered);
        dynamic_array<uint8_t> storedBytes(MemoryLabel::TempAlloc);
        storedBytes.assign(stored.data(), stored.data() + stored.size());
        FuzzReadStream<StreamReader>(mesh, storedBytes);
        const Vector3f corners[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        mesh.SetVertices(corners, 8);
        for (int convex = 0; convex < 2; ++convex)
        {
            dynamic_array<uint8_t> blob(MemoryLabel::TempAlloc);
            CookMeshToBytes(mesh, convex != 0, false, false, blob);
            Check(!blob.empty());
            WriteFuzzSeedWithMode(folder, convex != 0 ? "cooked-convex" : "cooked-triangles", convex != 0 ? kCookedConvex : kCookedTriangles,
                                  blob.data(), blob.size());
        }
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0] % 3;
    // The payload in an array of its own size, so a read past it is a reported overflow.
    std::vector<uint8_t> payload(data + 1, data + size);
    const uint32_t count = static_cast<uint32_t>(payload.size());
    if (mode == kCookedTriangles || mode == kCookedConvex)
    {
        const bool convex = mode == kCookedConvex;
        CheckKitMesh(CreateKitMeshFromBytes(payload.empty() ? nullptr : payload.data(), count, convex), convex);
        return 0;
    }
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    bytes.assign(payload.data(), payload.data() + payload.size());
    Mesh mesh(MemoryLabel::BaseObject, kCreateObjectUnregistered);
    FuzzReadStream<StreamReader>(mesh, bytes);
    CookBack(mesh, false);
    CookBack(mesh, true);
    return 0;
}
