// Arbitrary data read as a stored Cloth, then its creation against a small skinned mesh and ten cloth
// frames (hand-over, step, read-back, late update). The first byte picks the reader (bit 2: the stream
// reader, else the converting reader over the class's own tree). The hand-over gets a buffer of exactly
// the mesh's vertices, so a read past it is the sanitizer's to find; no particle may become non-finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/ClothModule.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"

using Tavix::Cloth;

namespace
{
// Setup makes the cloth module, a type tree, a flat grid mesh and one owner object with a
// transform and a skinned renderer. Each input then fills a fresh Cloth, attaches it to that
// shared owner, simulates it and takes it off again, so the next input finds the owner without a
// cloth. A non-finite position in the cloth or in the hand-over buffer aborts the run.
constexpr int kFrames = 10;
constexpr int kGrid = 4;
// A fixed step keeps replays independent of real time; ten frames cover a sixth of a second.
constexpr float kFrame = 1.0f / 60.0f;
// A mask, not a mode number: 4 and 5 both select the stream reader, 3 the converting one.
constexpr unsigned char kStreamReader = 4;
TypeTree* g_Tree = nullptr;
GameObject* g_Owner = nullptr;
Mesh* g_Mesh = nullptr;
ClothModule* g_Module = nullptr;

// Aborts directly, so the check also works in builds where assert is disabled.
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// Lays out 16 vertices row by row, so vertex i is at x = i % 4, z = i / 4. The frame loop fills
// its buffer by the same rule.
Mesh* MakeGrid()
{
    Mesh* mesh = NewObject<Mesh>();
    std::vector<Vector3f> positions, normals;
    std::vector<int32_t> triangles;
    for (int z = 0; z < kGrid; ++z)
    {
        for (int x = 0; x < kGrid; ++x)
        {
            positions.push_back(Vector3f(float(x), 0.0f, float(z)));
            normals.push_back(Vector3f(0.0f, 1.0f, 0.0f));
        }
    }
    for (int z = 0; z + 1 < kGrid; ++z)
    {
        for (int x = 0; x + 1 < kGrid; ++x)
        {
            // The loops stop one short because each cell uses the next row and column. For x = 1,
            // z = 1, i is 5 and the triangles are 5, 9, 6 and 6, 9, 10, wound to face up like the
            // normals.
            const int i = z * kGrid + x;
            triangles.insert(triangles.end(), {i, i + kGrid, i + 1, i + 1, i + kGrid, i + kGrid + 1});
        }
    }
    mesh->SetVertices(positions.data(), uint32_t(positions.size()));
    mesh->SetNormals(normals.data(), uint32_t(normals.size()));
    mesh->SetIndices(triangles.data(), uint32_t(triangles.size()), 0, kPrimitiveTriangles, 0);
    return mesh;
}

// Position then normal, the skinned layout the renderer hands over.
struct SkinnedVertex
{
    Vector3f position;
    Vector3f normal;
};

std::vector<uint8_t> StoredClothSeed()
{
    Cloth* cloth = NewObject<Cloth>();
    dynamic_array<Tavix::ClothConstrainCoefficients> coefficients(MemoryLabel::TempAlloc);
    // One entry per grid vertex. The first row, i below 4, gets 0 and the others 0.5 as their
    // first value.
    for (int i = 0; i < kGrid * kGrid; ++i)
        coefficients.push_back(Tavix::ClothConstrainCoefficients{i < kGrid ? 0.0f : 0.5f, 0.1f});
    cloth->SetCoefficients(coefficients);
    cloth->SetRandomAcceleration(Vector3f(2, 0, 2));
    dynamic_array<uint8_t> stored(MemoryLabel::TempAlloc);
    {
        MemoryCacheWriter sink(stored);
        StreamWriter writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        cloth->VirtualTransfer(writer);
        // Finishes the cached write before the bytes are copied out below.
        writer.GetCachedWriter().CompleteWriting();
    }
    DestroyAndFreeObject(cloth);
    return std::vector<uint8_t>(stored.begin(), stored.end());
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    if (GetPhysicsManager() == nullptr)
        SetManagerBySlot(kPhysicsManagerSlot, NewObject<PhysicsManager>());
    if (GetICloth() == nullptr)
    {
        g_Module = new ClothModule();
        SetICloth(g_Module);
    }
    GetICloth()->StartUp();
    Cloth* cloth = NewObject<Cloth>();
    // The tree comes from a default Cloth that is destroyed at once; the tree itself is kept for
    // all inputs.
    g_Tree = new TypeTree(MemoryLabel::Test);
    GenerateTypeTree(*cloth, *g_Tree, 0);
    DestroyAndFreeObject(cloth);
    if (const char* folder = FuzzSeedFolder())
    {
        // One set of bytes serves both readers, because the tree describes the class's current
        // layout.
        const std::vector<uint8_t> seed = StoredClothSeed();
        WriteFuzzSeedWithMode(folder, "stored-cloth", kStreamReader, seed.data(), seed.size());
        WriteFuzzSeedWithMode(folder, "stored-cloth-converted", 0, seed.data(), seed.size());
        std::exit(0);
    }
    g_Mesh = MakeGrid();
    g_Owner = NewObject<GameObject>();
    g_Owner->Reset();
    g_Owner->AttachComponent(NewObject<Transform>());
    SkinnedMeshRenderer* renderer = NewObject<SkinnedMeshRenderer>();
    g_Owner->AttachComponent(renderer);
    renderer->SetSharedMesh(g_Mesh);
    // Activated last, once the transform, the renderer and its mesh are in place.
    g_Owner->SetActive(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    bytes.assign(data + 1, data + size);
    Cloth* cloth = NewObject<Cloth>();
    if ((data[0] & kStreamReader) != 0)
        FuzzReadStream<StreamReader>(*cloth, bytes);
    else
        FuzzReadConverting(*cloth, *g_Tree, bytes, false);
    // The stored owner link names whatever the bytes say; the harness attaches the cloth itself.
    cloth->SetGameObjectInternal(nullptr);
    // Attached before creation, since the owner carries the renderer with the grid mesh.
    g_Owner->AttachComponent(cloth);
    cloth->ApplyParameters();
    cloth->Create();

    // Exactly the mesh's vertices, on the heap: a read past them is out of bounds.
    const uint32_t vertices = g_Mesh->GetVertexCount();
    SkinnedVertex* skin = static_cast<SkinnedVertex*>(std::malloc(sizeof(SkinnedVertex) * vertices));
    for (int frame = 0; frame < kFrames; ++frame)
    {
        // Refilled each frame, so nothing written to the buffer in one frame feeds the next.
        // Vertex 6 lands at x = 2, z = 1.
        for (uint32_t i = 0; i < vertices; ++i)
            skin[i] = SkinnedVertex{Vector3f(float(i % kGrid), 0.0f, float(i / kGrid)), Vector3f(0.0f, 1.0f, 0.0f)};
        GetICloth()->UpdateSkinnedCloth(cloth, &skin[0].position, &skin[0].normal, nullptr, sizeof(SkinnedVertex), false);
        ClothUpdateBegin(kFrame);
        cloth->LateUpdateWithDelta(kFrame, 1.0f / kFrame);
        for (const Vector3f& p : cloth->GetParticlePositions())
            Check(IsFinite(p));
        // The buffer was filled with finite values above, so a non-finite one here was written
        // during this frame.
        for (uint32_t i = 0; i < vertices; ++i)
            Check(IsFinite(skin[i].position));
    }
    std::free(skin);
    // The cloth is cleaned up while still attached, then detached, then freed, so the shared owner
    // never keeps a pointer to a freed component.
    cloth->Cleanup();
    g_Owner->RemoveComponentAtIndex(g_Owner->GetComponentIndex(cloth));
    DestroyAndFreeObject(cloth);
    return 0;
}
