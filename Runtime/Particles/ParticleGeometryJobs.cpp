/*
 * Builds view-dependent particle geometry on jobs that write into the device's dynamic buffers.
 * PrepareRenderers fills a record per renderer with matrices, settings and module pointers, counts
 * vertices and indices, and works out byte offsets into a chunk shared by a set of jobs.
 * ParticleJobSet keeps header, jobs and records in one block and hands that block to the device.
 * ParticleGeometryJob later finds its record through the job's index, writes quads or mesh copies,
 * and drops the references taken for it. Mesh particles are walked twice, to count and to write,
 * so both walks must agree on mesh, order and batch breaks.
 */
#include "Runtime/Particles/ParticleGeometryJobs.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Particles/MeshParticleGeometry.h"
#include "Runtime/Particles/ParticleDrawRanges.h"
#include "Runtime/Particles/ParticleQuadGeometry.h"
#include "Runtime/Particles/ParticleRenderJobData.h"
#include "Runtime/Particles/ParticleRenderValues.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Particles/ParticleTrailGeometry.h"
#include "Runtime/Meshes/LineVertexFormat.h"

namespace
{
// Quad corners 0-1-2 and 0-2-3.
constexpr uint16_t kQuadIndexPattern[kIndicesPerParticleQuad] = {0, 1, 2, 0, 2, 3};
// The index job's records are bytes: any stride fits.
constexpr uint32_t kIndexJobStride = 1;
// Mesh indices are 16-bit: this turns a submesh's byte offset into an index position and index
// counts into chunk bytes.
constexpr uint32_t kMeshIndexBytes = 2;
// Picks a particle's mesh among several.
constexpr uint32_t kMeshChoiceRandomConstant = 0xBC524E5Fu;
// A stored rotation axis no longer than this is treated as absent, which avoids dividing by a
// length near zero.
constexpr float kDegenerateAxisLength = 1e-5f;

// Compares bits, not values: 0.0 and -0.0 count as different, and a NaN matches the same NaN. A
// mismatch merely causes the geometry to be built again.
bool BitEqual(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix4x4f)) == 0;
}

// Rounds up to a multiple of stride, which need not be a power of two: 100 at stride 24 gives 123
// / 24 = 5, so 120, while 96 stays 96. A stride of 0 returns the value unchanged instead of
// dividing by zero.
uint32_t AlignUp(uint32_t value, uint32_t stride)
{
    return stride == 0 ? value : (value + stride - 1) / stride * stride;
}

// ParticleJobSet stores its record array in userData; record k belongs to job k.
ParticleRenderJobData* RecordsOf(DynamicVBOGeometryJobsHeader* header)
{
    return static_cast<ParticleRenderJobData*>(header->userData);
}

// Collects pointers, not copies. A job that uses them reads the modules as they are when it runs,
// so they must outlive it.
ParticleRenderModules RenderModulesOf(ParticleSystem& system)
{
    ParticleRenderModules modules;
    modules.initial = &system.GetInitialModule();
    modules.size = &system.GetSizeModule();
    modules.rotation = &system.GetRotationModule();
    modules.color = &system.GetColorModule();
    modules.uv = &system.GetUVModule();
    modules.sizeBySpeed = &system.GetSizeBySpeedModule();
    modules.rotationBySpeed = &system.GetRotationBySpeedModule();
    modules.colorBySpeed = &system.GetColorBySpeedModule();
    modules.trail = &system.GetTrailModule();
    return modules;
}

bool HasOddNegativeScale(const Vector3f& scale)
{
    // The chained inequalities are an exclusive or, true for one or three negative axes: (-1, 1,
    // 1) and (-1, -1, -1) mirror, (-1, -1, 1) does not. A zero axis counts as not negative.
    return ((scale.x < 0.0f) != (scale.y < 0.0f)) != (scale.z < 0.0f);
}

void WriteQuadIndices(uint16_t* indices, uint32_t indexCount)
{
    // Whole quads only: a remainder smaller than one quad is left unwritten. Quad 1 becomes 4, 5,
    // 6, 4, 6, 7. The cast to 16 bits means the caller has to bound the count, as PrepareRenderers
    // does with kMaxParticlesPerDrawRange.
    const uint32_t quads = indexCount / kIndicesPerParticleQuad;
    for (uint32_t q = 0; q < quads; ++q)
        for (uint32_t k = 0; k < kIndicesPerParticleQuad; ++k)
            indices[q * kIndicesPerParticleQuad + k] = static_cast<uint16_t>(q * kVerticesPerParticleQuad + kQuadIndexPattern[k]);
}
} // namespace

// Fills the view and transform part of a record. The renderer settings are copied separately by
// the caller, and storage and modules are not touched here.
void FillParticleRenderJobData(const ParticleSystemRenderer& renderer, ParticleSystem& system, const Camera& camera, const Matrix4x4f& worldToCamera,
                               ParticleRenderJobData& job, float viewWidthAtFarPlane)
{
    GameObject* gameObject = system.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    // Both matrices stay identity when the system has no game object or transform. World-space
    // particles also keep an identity simulation matrix, since their positions need no further
    // transform.
    Matrix4x4f simulationToWorld = Matrix4x4f::identity;
    Matrix4x4f rotation = Matrix4x4f::identity;
    if (transform != nullptr)
    {
        Matrix4x4f emitterMatrix;
        Matrix3x3f emitterRotation;
        Vector3f emitterScale, particleScale;
        system.ComputeEmitterTransform(*transform, emitterMatrix, emitterRotation, emitterScale, particleScale);
        if (system.GetSettings().moveWithTransform != kParticleSpaceWorld)
            simulationToWorld = system.GetState().simulationMatrix;
        QuaternionToMatrix(transform->GetRotation(), rotation);
    }
    Matrix4x4f depth;
    MultiplyMatrices3x4(camera.GetWorldToCameraMatrix(), simulationToWorld, depth);
    // Row 2 of simulation-to-camera is the view-space z equation. Its dot product with a
    // simulation-space position, plus the distance, gives the particle's depth without a full
    // matrix multiply.
    const Vector4f row = depth.GetRow(2);
    job.depthPlane.normal = Vector3f(row.x, row.y, row.z);
    job.depthPlane.distance = row.w;
    job.sizeLimits = ComputeParticleSizeLimitScales(camera.GetOrthographic(), viewWidthAtFarPlane, camera.GetFarClipPlane(),
                                                    renderer.GetMinParticleSize(), renderer.GetMaxParticleSize());
    SetupParticleRenderMatrices(job, worldToCamera, simulationToWorld, rotation);
    job.cameraVelocity = camera.GetVelocity();
    job.systemScale = system.GetState().particleScale;
    const UVModule& uv = system.GetUVModule();
    // A disabled UV module counts as a 1 by 1 sheet, so the whole texture is one tile.
    SetParticleRenderTiles(job.flags, uv.enabled ? uv.tilesX : 1, uv.enabled ? uv.tilesY : 1);
}

// Maps a seed to a mesh slot. The result depends on nothing but the seed and the mesh count, so
// the counting walk and the writing job reach the same choice independently. Callers skip the
// particle on a negative result.
int ChooseParticleMesh(uint32_t randomSeed, int meshCount)
{
    // Zero meshes give -1 and a single mesh gives 0, without drawing a random value.
    if (meshCount <= 1)
        return meshCount - 1;
    // The unit range is cut into equal parts, closed at both ends, and the lower slot wins a
    // shared border. With 3 meshes, 0.5 lies between 1/3 and 2/3 and picks slot 1; with 2 meshes,
    // 0.5 picks slot 0.
    const float r = ParticleRandomValue(randomSeed, kMeshChoiceRandomConstant);
    const float n = static_cast<float>(meshCount);
    for (int k = 0; k < meshCount; ++k)
        if (static_cast<float>(k) / n <= r && r <= static_cast<float>(k + 1) / n)
            return k;
    return -1;
}

// Splits the particles into batches whose vertices can be addressed with 16-bit indices. The
// stored ends are exclusive and cumulative, so the last batch's ends are the totals for the job. A
// null order means storage order. Returns false when the batch table fills up before the particles
// run out.
bool ComputeMeshParticleBatches(MeshParticleBatchInfo& batches, const ParticleStorage& storage, const ParticleSortEntry* order)
{
    batches.batchCount = 0;
    const int count = storage.Count();
    // v and i are running vertex and index totals; s is the value of v where the open batch began.
    int32_t v = 0, i = 0, s = 0;
    for (int p = 0; p < count; ++p)
    {
        const int particle = order != nullptr ? static_cast<int>(order[p].index) : p;
        const int k = ChooseParticleMesh(storage.randomSeed[particle], batches.meshCount);
        if (k < 0)
            continue;
        const MeshParticleMeshEntry& mesh = batches.meshes[k];
        const int32_t vertices = static_cast<int32_t>(mesh.meshData->GetVertexCount());
        // Reaching the limit exactly also closes the batch. If the limit is 65535 and the mesh has
        // 10000 vertices, particles 0 to 5 take 60000; at p = 6 the sum is 70000, so the batch
        // ends with particleEnd 6 and vertexEnd 60000. Particle 6 then opens the next batch.
        if (v + vertices >= s + kMaxMeshParticleVertices)
        {
            const int b = batches.batchCount++;
            batches.particleEnd[b] = p;
            batches.vertexEnd[b] = v;
            batches.indexEnd[b] = i;
            s = v;
            // The ends recorded so far stay usable. Particles from p on are outside the totals and
            // so get no room in the job.
            if (batches.batchCount == kMaxMeshParticleBatches)
                return false;
        }
        v += vertices;
        i += mesh.indexCount;
    }
    // A free slot is left here because the loop returns as soon as the table is full. With zero
    // particles this still records one batch, with all ends at 0.
    const int b = batches.batchCount++;
    batches.particleEnd[b] = count;
    batches.vertexEnd[b] = v;
    batches.indexEnd[b] = i;
    return true;
}

// Gathers the renderer's meshes and computes the batches. The result owns a reference per mesh and
// possibly index copies, which ReleaseMeshParticleBatchMeshes must give back. The old contents are
// overwritten without being released, so pass in a batches object that owns nothing.
void PrepareMeshParticleBatches(const ParticleSystemRenderer& renderer, MeshParticleBatchInfo& batches, const ParticleStorage& storage,
                                const ParticleRenderJobData* sortedBy)
{
    batches = MeshParticleBatchInfo();
    for (int slot = 0; slot < kMaxMeshParticleMeshes; ++slot)
    {
        const Mesh* mesh = renderer.GetCachedMesh(slot);
        // The first empty slot ends the list. Entries therefore stay packed and entry k is
        // renderer slot k.
        if (mesh == nullptr)
            break;
        const SharedMeshData& data = mesh->GetSharedMeshData();
        const dynamic_array<uint16_t>& triangles = renderer.GetMeshTriangleList(slot);
        const uint16_t* indices = triangles.data();
        size_t indexCount = triangles.size();
        // Without a converted triangle list, the first submesh's indices are used in place, not
        // copied.
        if (triangles.empty())
        {
            const uint16_t* all = data.GetIndices();
            const size_t available = data.GetIndexCount();
            const SubMesh* sub = data.m_SubMeshes.empty() ? nullptr : &data.m_SubMeshes[0];
            const size_t first = sub != nullptr ? sub->firstByte / kMeshIndexBytes : 0;
            // Clamps the submesh to the indices that exist. With firstByte 600, 120 indices wanted
            // and 360 available, first is 300 and the count becomes 60. A mesh without submeshes
            // gets a count of 0.
            indices = all + std::min(first, available);
            indexCount = sub != nullptr && first < available ? std::min<size_t>(sub->indexCount, available - first) : 0;
        }
        // A mesh whose indices name vertices it lacks would make the job read and draw past its copy.
        // The mesh may have changed since the cache was built, so this is checked per preparation.
        const uint32_t vertexCount = data.GetVertexCount();
        // An unusable mesh ends the list just as an empty slot does, so later slots are not
        // considered. This comes before the reference is acquired, so leaving here has nothing to
        // undo.
        if (vertexCount == 0 || data.m_VertexData.GetDataPtr() == nullptr ||
            std::any_of(indices, indices + indexCount, [vertexCount](uint16_t index) { return index >= vertexCount; }))
            break;
        MeshParticleMeshEntry& entry = batches.meshes[batches.meshCount++];
        entry.meshData = mesh->AcquireSharedMeshData();
        entry.indexCount = static_cast<int32_t>(indexCount);
        // The renderer's strip conversion goes with the renderer: the job gets its own copy.
        if (!triangles.empty())
        {
            // ownsIndices tells ReleaseMeshParticleBatchMeshes to free this copy; both ends must
            // use the same memory label.
            uint16_t* copy = static_cast<uint16_t*>(TAVIX_MALLOC(MemoryLabel::TempJobAlloc, indexCount * sizeof(uint16_t)));
            std::copy(indices, indices + indexCount, copy);
            entry.ownsIndices = true;
            indices = copy;
        }
        entry.indices = indices;
        batches.largestVertexCount = std::max(batches.largestVertexCount, static_cast<int32_t>(vertexCount));
    }
    if (batches.meshCount == 0)
        return;
    // Meshes of different sizes close pieces at places that depend on the order: walk the particles in
    // the order the job will draw them.
    ParticleRenderScratch sorted(MemoryLabel::TempAlloc);
    // With a single mesh each particle adds the same number of vertices, so the order cannot move
    // a batch end and the sort is skipped. The sort reads the record, whose matrices and settings
    // must therefore be filled in beforehand.
    if (sortedBy != nullptr && batches.meshCount > 1)
        SortParticlesForJob(*sortedBy, storage, sortedBy->settings.sortMode, sorted);
    if (!ComputeMeshParticleBatches(batches, storage, sorted.sortOrder.empty() ? nullptr : sorted.sortOrder.data()))
    {
        // The estimate assumes the first mesh for all particles and can fall below the limit when
        // the meshes differ in size. The maximum with limit + 1 keeps the message from reporting a
        // number that does not exceed the limit.
        const size_t wanted = static_cast<size_t>(storage.Count()) * batches.meshes[0].meshData->GetVertexCount();
        const size_t limit = static_cast<size_t>(kMaxMeshParticleBatches) * kMaxMeshParticleVertices;
        WarningString(Format("Mesh particle system has too many vertices - some particles will be ignored (%zu exceeds limit of %d)",
                             std::max(wanted, limit + 1), static_cast<int>(limit)));
    }
}

// Gives back the index copies and mesh references. Entries are reset and meshCount becomes 0, so a
// second call does nothing; the batch ends are kept.
void ReleaseMeshParticleBatchMeshes(MeshParticleBatchInfo& batches)
{
    for (int k = 0; k < batches.meshCount; ++k)
    {
        MeshParticleMeshEntry& entry = batches.meshes[k];
        if (entry.ownsIndices)
            TAVIX_FREE(MemoryLabel::TempJobAlloc, const_cast<uint16_t*>(entry.indices));
        if (entry.meshData != nullptr)
            entry.meshData->Release();
        entry = MeshParticleMeshEntry();
    }
    batches.meshCount = 0;
}

namespace
{
// The particle's orientation: its Euler angles, or its angle about its own axis.
Quaternionf MeshParticleOrientation(const ParticleStorage& storage, int i)
{
    // rotationZ has two roles: the Z Euler angle for 3D rotation, otherwise the angle about the
    // particle's axis.
    const float angle = storage.rotationZ[i];
    if (storage.rotation3D)
        return EulerToQuaternion(Vector3f(storage.rotationX[i], storage.rotationY[i], angle), kOrderZXY);
    // Y is the fallback axis when the storage has no axis channel or the stored axis is
    // degenerate.
    Vector3f axis(0.0f, 1.0f, 0.0f);
    if (storage.hasRotationAxis)
    {
        const Vector3f stored(storage.rotationAxisX[i], storage.rotationAxisY[i], storage.rotationAxisZ[i]);
        const float length = Magnitude(stored);
        if (length > kDegenerateAxisLength)
            axis = stored / length;
    }
    // Axis-angle to quaternion, in radians, using half the angle: a quarter turn about Y gives (0,
    // 0.707, 0, 0.707). The axis must have unit length for the result to be a pure rotation.
    const float s = std::sin(0.5f * angle);
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(0.5f * angle));
}

// Copies of each particle's mesh in draw order, in pieces of fewer than 65535 vertices, never more
// vertices or indices than the job's header gives room for.
void GenerateMeshParticles(const DynamicVBOGeometryJob& job, const ParticleRenderJobData& record, const ParticleRenderScratch& scratch)
{
    const ParticleStorage& storage = *record.storage;
    const MeshParticleBatchInfo& batches = record.meshBatches;
    const ParticleRendererSettings& settings = record.settings;
    const MeshParticleStreams streams{settings.vertexStreams, settings.uvStreamCount};
    const bool sheet = (record.flags & kParticleRenderSheetFrames) != 0;
    MeshParticleSheet cell;
    // A tile count of 0 in the flags is read as 1.
    cell.tilesX = std::max(1u, record.flags & kParticleRenderTilesXMask);
    cell.uvChannelMask = (record.flags & kParticleRenderUVChannelMask) >> kParticleRenderUVChannelShift;
    cell.frameCount = record.tileCount;
    cell.invTilesX = record.invTilesX;
    cell.invTilesY = record.invTilesY;
    const bool scaleBySystem = (record.flags & kParticleRenderLocalSimulation) == 0;

    uint8_t* out = static_cast<uint8_t*>(job.vertexData);
    uint16_t* indices = static_cast<uint16_t*>(job.indexData);
    uint32_t vertexTotal = 0, indexTotal = 0;
    int32_t batchVertices = 0;
    int overflows = 0;
    const int count = storage.Count();
    for (int n = 0; n < count; ++n)
    {
        // n is the draw position and i the storage index. An empty sort order means the two are
        // equal.
        const int i = scratch.sortOrder.empty() ? n : static_cast<int>(scratch.sortOrder[static_cast<size_t>(n)].index);
        const int k = ChooseParticleMesh(storage.randomSeed[i], batches.meshCount);
        if (k < 0)
            continue;
        const MeshParticleMeshEntry& mesh = batches.meshes[k];
        const uint32_t vertices = mesh.meshData->GetVertexCount();
        // Must stay the same test as in ComputeMeshParticleBatches, where batchVertices
        // corresponds to v - s. If the two differed, indices would restart at places other than
        // the recorded batch ends.
        if (batchVertices + static_cast<int32_t>(vertices) >= kMaxMeshParticleVertices)
        {
            // Stops at the same particle where the counting walk found its batch table full.
            if (++overflows == kMaxMeshParticleBatches)
                break;
            // Indices count from the first vertex of the current piece, which keeps them within 16
            // bits.
            batchVertices = 0;
        }
        // Tested before anything is written, so a particle's mesh goes out complete or not at all.
        if (vertexTotal + vertices > job.vertexCount || indexTotal + static_cast<uint32_t>(mesh.indexCount) > job.indexCount)
            break;

        // A particle past its lifetime still takes up its vertices and indices, because the
        // counting walk included it. Size zero collapses its mesh to a point.
        const bool alive = storage.agePercent[i] < kParticleMaxAgePercent;
        const float sx = alive ? scratch.sizeX[i] : 0.0f;
        // Without separate axis sizes, sizeX serves all three axes.
        const float sy = alive ? (storage.size3D ? scratch.sizeY[i] : scratch.sizeX[i]) : 0.0f;
        const float sz = alive ? (storage.size3D ? scratch.sizeZ[i] : scratch.sizeX[i]) : 0.0f;
        MeshParticleInstance instance;
        instance.particleIndex = i;
        instance.color = scratch.colors[i];
        instance.center = Vector3f(storage.positionX[i], storage.positionY[i], storage.positionZ[i]);
        // The pivot's Y and Z trade places and Z changes sign. Pivot (0.5, 0.25, 1) with size (2,
        // 4, 8) gives (1, -4, 2).
        instance.pivotOffset = Vector3f(settings.pivot.x * sx, -(settings.pivot.z * sy), settings.pivot.y * sz);
        Matrix4x4f m;
        m.SetRotationTranslation(instance.center, MeshParticleOrientation(storage, i));
        // Taken before the scale is applied, so normals are merely rotated and an uneven particle
        // size does not skew them.
        instance.normalMatrix = Matrix3x3f(m);
        Vector3f scale(sx, sy, sz);
        if (scaleBySystem)
            scale = Vector3f(scale.x * record.systemScale.x, scale.y * record.systemScale.y, scale.z * record.systemScale.z);
        // Once scaled, the first three columns are the mesh axes in simulation space, with the
        // particle's size in their lengths.
        m.Scale(scale);
        const Vector4f ax = m.GetColumn(0), ay = m.GetColumn(1), az = m.GetColumn(2);
        instance.axisX = Vector3f(ax.x, ax.y, ax.z);
        instance.axisY = Vector3f(ay.x, ay.y, ay.z);
        instance.axisZ = Vector3f(az.x, az.y, az.z);

        if (out != nullptr)
        {
            if (sheet)
            {
                cell.frame = scratch.sheetFrames[static_cast<size_t>(i)];
                out = WriteMeshParticleVerticesSheet(out, *mesh.meshData, storage, instance, streams, cell);
            }
            else
                out = WriteMeshParticleVertices(out, *mesh.meshData, storage, instance, streams);
        }
        // Shifts mesh indices past the vertices already in this piece: for the third copy of a
        // 24-vertex mesh, index 3 becomes 48 + 3 = 51.
        if (indices != nullptr)
            for (int32_t x = 0; x < mesh.indexCount; ++x)
                *indices++ = static_cast<uint16_t>(mesh.indices[x] + batchVertices);
        // The counters advance even when an output pointer is null, so vertex and index writing do
        // not depend on each other.
        batchVertices += static_cast<int32_t>(vertices);
        vertexTotal += vertices;
        indexTotal += static_cast<uint32_t>(mesh.indexCount);
    }
}
} // namespace

// Entry point for both quad and mesh records, and for the shared quad index job. A record's
// references are dropped here even when there is no buffer to write to.
void ParticleGeometryJob(void* jobData)
{
    DynamicVBOGeometryJob* job = static_cast<DynamicVBOGeometryJob*>(jobData);
    // Commit stored the job's own position in reserved. Stepping back by it reaches the first job,
    // from which the header and then the matching record are found.
    DynamicVBOGeometryJobsHeader* header = DynamicVBOGeometryJobsHeader::FromJobs(job - job->reserved);
    ParticleRenderJobData& record = RecordsOf(header)[job->reserved];
    // A record without storage marks the shared quad index job, which holds no references and can
    // return at once.
    if (record.storage == nullptr)
    {
        if (job->indexData != nullptr)
            WriteQuadIndices(static_cast<uint16_t*>(job->indexData), job->indexCount);
        return;
    }
    const bool meshes = record.meshBatches.meshCount != 0;
    if (job->vertexData != nullptr || (meshes && job->indexData != nullptr))
    {
        ParticleRenderScratch scratch(MemoryLabel::TempJobAlloc);
        const UVModule* uv = record.modules.uv;
        scratch.Allocate(record.storage->Count(), uv != nullptr && uv->enabled, record.storage->size3D, record.settings.sortMode != 0);
        // Must run before the generators, which read sizes, colors, sheet frames and draw order
        // from the scratch.
        PrepareParticleQuadData(record.modules, scratch, *record.storage, record, record.settings);
        uint8_t* vertices = static_cast<uint8_t*>(job->vertexData);
        if (meshes)
            GenerateMeshParticles(*job, record, scratch);
        else if (ParticleQuadsNeedPerAxisForm(record.settings, *record.storage))
            GenerateParticleQuads(vertices, record, record.settings, record.modules, *record.storage, scratch);
        else
            GenerateParticleQuadsUniform(vertices, record, record.settings, record.modules, *record.storage, scratch);
    }
    // The meshes' data and the storage (with the modules of a destroyed system) go with the last
    // reference, which may be this job's.
    ReleaseMeshParticleBatchMeshes(record.meshBatches);
    // The pointer is cleared as the reference is given up, because the storage may be gone after
    // this call.
    ReleaseParticleStorage(std::exchange(record.storage, nullptr));
}

// The header sits at the start of the set's block, so this frees the jobs and records too. No
// record destructors run, which is why the job itself has to release what its record holds.
void FreeParticleGeometryJobSet(void* header)
{
    TAVIX_FREE(MemoryLabel::TempJobAlloc, header);
}

namespace
{
// One job set: the device's header, the jobs and their records in one TempJobAlloc block, and the
// prepared records of the renderers whose chunk the set's scheduling names.
template <class Record>
class ParticleJobSet
{
public:
    // Capacity is the most jobs that may be committed; nothing checks it later. Jobs and records
    // stay unconstructed until NextRecord and Commit fill them.
    ParticleJobSet(int capacity, void (*jobFunction)(void*)) : m_JobFunction(jobFunction), m_Noted(MemoryLabel::TempAlloc)
    {
        static_assert(sizeof(DynamicVBOGeometryJobsHeader) % alignof(Record) == 0 && sizeof(DynamicVBOGeometryJob) % alignof(Record) == 0,
                      "records follow the jobs aligned");
        const size_t bytes = sizeof(DynamicVBOGeometryJobsHeader) + (sizeof(DynamicVBOGeometryJob) + sizeof(Record)) * size_t(capacity);
        m_Block = TAVIX_MALLOC_ALIGNED(MemoryLabel::TempJobAlloc, bytes, alignof(Record));
        m_Header = new (m_Block) DynamicVBOGeometryJobsHeader{};
        m_Jobs = m_Header->GetJobs();
        // Records begin after the full job capacity, not after the jobs in use, so their address
        // is fixed before the final count is known.
        m_Records = reinterpret_cast<Record*>(m_Jobs + capacity);
        m_Header->userData = m_Records;
        m_Noted.reserve(static_cast<size_t>(capacity));
    }
    // A set never scheduled is freed here; a scheduled one is the device's.
    ~ParticleJobSet()
    {
        if (m_Block != nullptr)
            TAVIX_FREE(MemoryLabel::TempJobAlloc, m_Block);
    }
    // A copy would free the same block twice.
    ParticleJobSet(const ParticleJobSet&) = delete;
    ParticleJobSet& operator=(const ParticleJobSet&) = delete;

    // The next record, constructed; it becomes a job once Commit gives it its counts.
    Record& NextRecord() { return *new (&m_Records[m_Count]) Record(); }
    // Turns the current record into a job. Without this call the next NextRecord constructs over
    // the same slot, which is how a record that turns out to need no job is dropped.
    void Commit(uint32_t vertexCount, uint32_t indexCount, uint32_t stride, ParticleRenderData* prepared)
    {
        // The last field is the job's index, which ParticleGeometryJob uses to find its header and
        // record.
        m_Jobs[m_Count] = DynamicVBOGeometryJob{nullptr, nullptr, vertexCount, indexCount, stride, m_Count};
        if (prepared != nullptr)
            m_Noted.push_back(prepared);
        ++m_Count;
    }

    // Hands the block to the device (whose finish function frees it), writes the chunk into every
    // noted renderer and ends the set. False for an empty set.
    bool Schedule(GfxDevice& device, GfxPrimitiveType topology, DynamicVBOChunkHandle ParticleRenderData::*chunkField)
    {
        // The block is still owned in this case, so the destructor frees it.
        if (m_Count == 0)
            return false;
        m_Header->fence = device.GetGeometryJobFences().Allocate();
        // Copied out because the block may be freed once the jobs are scheduled, and the fence is
        // needed after that. Clearing m_Block first keeps the destructor from freeing what the
        // device now owns.
        const uint32_t fence = m_Header->fence;
        m_Block = nullptr;
        DynamicVBOChunkHandle chunk;
        device.ScheduleDynamicVBOGeometryJobs(m_JobFunction, &FreeParticleGeometryJobSet, m_Jobs, static_cast<int>(m_Count), topology, &chunk);
        // The whole set shares one chunk; the byte offsets stored earlier tell a renderer where
        // its part begins.
        for (ParticleRenderData* prepared : m_Noted)
            prepared->*chunkField = chunk;
        device.EndGeometryJob(fence);
        return true;
    }

private:
    // Owned until Schedule clears it.
    void* m_Block = nullptr;
    DynamicVBOGeometryJobsHeader* m_Header = nullptr;
    DynamicVBOGeometryJob* m_Jobs = nullptr;
    Record* m_Records = nullptr;
    void (*m_JobFunction)(void*);
    // Both the number of committed jobs and the slot NextRecord constructs.
    uint32_t m_Count = 0;
    // Kept outside the block so that it can still be read after scheduling. The noted renderer
    // data must stay in place until then.
    dynamic_array<ParticleRenderData*> m_Noted;
};
} // namespace

// Prepares geometry for one camera. Work is sorted into three sets, for quads, meshes and trails,
// and the running byte totals must follow the order of the commits, since they become the offsets
// used for drawing.
void ParticleSystemRenderer::PrepareRenderers(BaseRenderer* const* renderers, int count, Camera* camera, const Matrix4x4f* worldToCamera)
{
    if (renderers == nullptr || count <= 0 || camera == nullptr)
        return;
    const Matrix4x4f view = worldToCamera != nullptr ? *worldToCamera : camera->GetWorldToCameraMatrix();
    const Matrix4x4f& clip = camera->GetWorldToClipMatrix();
    const uint32_t cullingMask = camera->GetCullingMask();
    const float viewWidth = camera->GetFarPlaneWorldWidth();
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    const bool nativeQuads = GetGraphicsCaps().hasNativeQuads;

    // The quad set's extra entry may become the shared quad index job.
    ParticleJobSet<ParticleRenderJobData> quadSet(count + 1, &ParticleGeometryJob);
    ParticleJobSet<ParticleRenderJobData> meshSet(count, &ParticleGeometryJob);
    ParticleJobSet<ParticleTrailJobData> trailSet(count, &ParticleTrailGeometryJob);
    uint32_t quadBytes = 0, meshBytes = 0, meshIndexBytes = 0, trailBytes = 0;
    uint32_t largestRounded = 0;
    for (int i = 0; i < count; ++i)
    {
        if (renderers[i] == nullptr || renderers[i]->GetRendererType() != kRendererTypeParticleSystem)
            continue;
        ParticleSystemRenderer& renderer = *static_cast<ParticleSystemRenderer*>(static_cast<Renderer*>(renderers[i]));
        ParticleRenderData& prepared = renderer.m_Prepared;
        // Geometry already built for the same view, clip matrix and culling mask is reused while
        // its chunk is still valid.
        if (vbo.IsChunkHandleValid(prepared.geometryChunk) && prepared.cullingMask == cullingMask && BitEqual(prepared.viewMatrix, view) &&
            BitEqual(prepared.worldToClip, clip))
            continue;
        GameObject* gameObject = renderer.GetGameObjectPtr();
        ParticleSystem* system = gameObject != nullptr ? gameObject->GetComponent<ParticleSystem>() : nullptr;
        ParticleStorage* storage = system != nullptr ? &system->GetStorage() : nullptr;
        const int particleCount = storage != nullptr ? storage->Count() : 0;
        prepared.particleCount = particleCount;
        prepared.viewMatrix = view;
        prepared.worldToClip = clip;
        prepared.cullingMask = cullingMask;
        // Reset before the early exits below, so a renderer skipped further down does not keep the
        // chunk or trail count of an earlier pass.
        prepared.geometryChunk = DynamicVBOChunkHandle();
        prepared.trailVertexCount = 0;
        renderer.UpdateVertexLayout();
        prepared.vertexStride = static_cast<int32_t>(renderer.m_VertexLayout.stride);
        prepared.vertexFormat = renderer.m_VertexFormat;
        // A mirroring scale reverses the winding of the triangles.
        prepared.flipWinding = system != nullptr && HasOddNegativeScale(system->GetState().particleScale) ? 1 : 0;
        const bool meshMode = renderer.m_RenderMode == kParticleGeometryMeshInstances;
        if (meshMode)
        {
            prepared.meshBatches = MeshParticleBatchInfo();
            // The mesh list ends at its first empty slot, so without a usable first mesh there is
            // nothing to draw, and the particle count is set to 0 to show it.
            const Mesh* first = renderer.m_CachedMeshes[0];
            if (first == nullptr || first->GetSharedMeshData().GetVertexCount() == 0)
            {
                prepared.particleCount = 0;
                continue;
            }
        }
        if (particleCount == 0 || prepared.vertexStride == 0 || system == nullptr)
            continue;

        // A renderer without geometry fills its record only as the source of its trail record.
        const bool noGeometry = renderer.m_RenderMode == kParticleGeometryNone;
        ParticleJobSet<ParticleRenderJobData>& set = meshMode ? meshSet : quadSet;
        ParticleRenderJobData& record = set.NextRecord();
        // This reference belongs to the geometry job, which releases it. A renderer without
        // geometry commits no such job, so a reference taken for it would not be returned.
        if (!noGeometry)
            storage->Retain();
        record.storage = storage;
        record.modules = RenderModulesOf(*system);
        // The channel is added here, before scheduling, because the mesh job reads its storage as
        // const.
        if (meshMode && !storage->hasRotationAxis)
            storage->AddRotationAxisChannel();
        FillParticleRenderJobData(renderer, *system, *camera, view, record, viewWidth);
        CopyParticleRendererSettings(record.settings, renderer);
        // Has to follow the settings copy, which would otherwise overwrite it, and come before the
        // trail record is filled from this one.
        if (system->GetShapeModule().alignToDirection)
            record.settings.renderAlignment = kParticleAlignToLocal;
        if (system->GetTrailModule().enabled)
        {
            ParticleTrailJobData& trail = trailSet.NextRecord();
            FillParticleTrailJobData(trail, record, *system, meshMode);
            // Counted again from the rings, not taken from the update: a script may clear, simulate
            // or switch the module between the update and this pass, and the job writes what we count.
            const uint32_t vertices = CountTrailVertices(*storage);
            system->GetTrailModule().geometryVertexCount = vertices;
            if (vertices != 0)
            {
                // A separate reference for the trail job, taken only when that job is committed.
                storage->Retain();
                prepared.trailVertexCount = static_cast<int32_t>(vertices);
                prepared.trailVertexByteOffset = static_cast<int32_t>(trailBytes);
                // Trail vertices have one fixed stride, so these offsets need no rounding.
                trailBytes += vertices * kLineVertexStride;
                trailSet.Commit(vertices, 0, kLineVertexStride, &prepared);
            }
        }
        if (noGeometry)
            continue;
        const uint32_t stride = static_cast<uint32_t>(prepared.vertexStride);
        // The device places each job's vertices at the running size rounded up to its stride.
        if (meshMode)
        {
            PrepareMeshParticleBatches(renderer, record.meshBatches, *storage, &record);
            const MeshParticleBatchInfo& batches = record.meshBatches;
            // The ends are cumulative, so the last batch holds the totals. With no batches the
            // counts are 0.
            const int last = batches.batchCount - 1;
            const uint32_t vertexCount = last >= 0 ? static_cast<uint32_t>(batches.vertexEnd[last]) : 0;
            const uint32_t indexCount = last >= 0 ? static_cast<uint32_t>(batches.indexEnd[last]) : 0;
            const uint32_t offset = AlignUp(meshBytes, stride);
            prepared.vertexByteOffset = static_cast<int32_t>(offset);
            prepared.indexByteOffset = static_cast<int32_t>(meshIndexBytes);
            prepared.simulationToWorld = record.simulationToWorld;
            // Tells GenerateMeshParticles not to multiply the system scale into the particle size.
            if (system->GetSettings().moveWithTransform != kParticleSpaceWorld)
                record.flags |= kParticleRenderLocalSimulation;
            // The drawing needs the counts only; the mesh references are the job's to drop.
            prepared.meshBatches = batches;
            for (MeshParticleMeshEntry& entry : prepared.meshBatches.meshes)
                entry = MeshParticleMeshEntry();
            meshBytes = offset + stride * vertexCount;
            meshIndexBytes += kMeshIndexBytes * indexCount;
            set.Commit(vertexCount, indexCount, stride, &prepared);
            continue;
        }
        // Vertices are reserved for whole particle groups, while prepared.particleCount keeps the
        // true number. If a group held 4, 5 particles would reserve 8 quads, or 32 vertices.
        const uint32_t rounded = static_cast<uint32_t>(RoundUpToParticleGroup(particleCount));
        const uint32_t vertexCount = kVerticesPerParticleQuad * rounded;
        const uint32_t offset = AlignUp(quadBytes, stride);
        prepared.vertexByteOffset = static_cast<int32_t>(offset);
        // Quad renderers share one index run that starts at the beginning of the set's index data.
        prepared.indexByteOffset = 0;
        prepared.simulationToWorld = record.simulationToWorld;
        quadBytes = offset + stride * vertexCount;
        largestRounded = std::max(largestRounded, rounded);
        set.Commit(vertexCount, 0, stride, &prepared);
    }

    if (largestRounded != 0 && !nativeQuads)
    {
        // A fresh record is needed even if the slot was used: a renderer without geometry may have
        // left its storage pointer there, and the job recognizes index work by a null storage.
        quadSet.NextRecord();
        // Sized for the largest system, up to one draw range; smaller systems use the front part.
        // Committed last and with no vertices, it shifts none of the offsets above. No renderer is
        // noted for it.
        quadSet.Commit(0, kIndicesPerParticleQuad * std::min(largestRounded, kMaxParticlesPerDrawRange), kIndexJobStride, nullptr);
    }
    // The three calls are separate statements so that one result cannot short-circuit another
    // set's scheduling. Mesh and quad sets can write the same field because a renderer commits to
    // just one of them.
    const bool meshes = meshSet.Schedule(device, kPrimitiveTriangles, &ParticleRenderData::geometryChunk);
    const bool quads = quadSet.Schedule(device, nativeQuads ? kPrimitiveQuads : kPrimitiveTriangles, &ParticleRenderData::geometryChunk);
    const bool trails = trailSet.Schedule(device, kPrimitiveTriangleStrip, &ParticleRenderData::trailChunk);
    if (!meshes && !quads && !trails)
        return;
    // Inserted after the last set is scheduled, so the fence follows the work of this pass.
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SetRenderFence(device.InsertCPUFence());
}
