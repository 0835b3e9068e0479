/*
 * Turns the recorded points of trail particles into one triangle strip of camera-facing ribbons.
 * The job record is filled from a renderer's record, and the job function finds it through the
 * shared header, generates the vertices and then drops its storage reference. Widths and colours
 * are worked out in view space along each ribbon, and the vertices are written with the
 * camera-to-world matrix. The vertex count is fixed beforehand, so each path that has an output
 * buffer fills the whole range, with repeated vertices where ribbons are lacking.
 */
#include "Runtime/Particles/ParticleTrailGeometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/Meshes/LineGeometry.h"
#include "Runtime/Meshes/LineVertexFormat.h"
#include "Runtime/Particles/ParticleRenderJobData.h"
#include "Runtime/Particles/ParticleRenderValues.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"

namespace
{
constexpr float kOneThird = 0.33333334f;
// Each random lookup has its own constant, so colour over lifetime, width and colour over trail
// draw separate values from the same particle seed.
constexpr uint32_t kColorOverLifetimeRandomConstant = 0x591BC05Cu;
constexpr uint32_t kWidthRandomConstant = 0xFEDC345Bu;
constexpr uint32_t kColorOverTrailRandomConstant = 0x6CF2AC20u;
// textureMode 1 repeats the texture once per world unit along the ribbon.
constexpr int kTextureModeTile = 1;

// The offset lies in the view plane with no depth, which is what keeps the ribbon facing the
// camera.
Vector3f Offset(const Vector2f& side, float halfWidth)
{
    return Vector3f(side.x * halfWidth, side.y * halfWidth, 0.0f);
}

// The particle's width factor from its (module-shaped) sizes.
float WidthFactor(const ParticleTrailJobData& job, const ParticleStorage& storage, const ParticleRenderScratch& values, int i)
{
    if (!job.sizeAffectsWidth)
        return 1.0f;
    const float x = values.sizeX[static_cast<size_t>(i)];
    if (!storage.size3D)
        return x;
    const float y = values.sizeY[static_cast<size_t>(i)];
    // Several sizes become one width through their geometric mean: a mesh particle of 1, 2 and 4
    // gets the cube root of 8, which is 2, and a flat one of 1 and 4 gets the square root of 4,
    // also 2.
    if (job.meshParticles)
        return std::pow(std::fabs(x * y * values.sizeZ[static_cast<size_t>(i)]), kOneThird);
    return std::sqrt(std::fabs(x * y));
}
} // namespace

void FillParticleTrailJobData(ParticleTrailJobData& trail, const ParticleRenderJobData& record, ParticleSystem& system, bool meshParticles)
{
    const TrailModule& module = system.GetTrailModule();
    trail.storage = record.storage;
    trail.modules = record.modules;
    trail.worldPoints = module.worldSpace && system.GetSettings().moveWithTransform != kParticleSpaceWorld;
    // Points recorded in world space need only the view matrix; the others must first leave the
    // simulation space.
    trail.toView = trail.worldPoints ? record.viewMatrix : record.simulationToView;
    trail.cameraToWorld = record.cameraToWorld;
    trail.localToWorld = system.GetState().emitterMatrix;
    trail.systemScale = record.systemScale;
    trail.sizeAffectsWidth = module.sizeAffectsWidth;
    trail.inheritColor = module.inheritParticleColor;
    trail.meshParticles = meshParticles;
}

uint32_t CountTrailVertices(const ParticleStorage& storage)
{
    // The limit is applied in 64 bits, before the narrowing to 32 bits could wrap a large count.
    return static_cast<uint32_t>(std::min<uint64_t>(TrailModule::CountGeometryVertices(storage), kMaxLineChunkVertices));
}

namespace
{
// The strip's unwritten tail as copies of its last vertex (a zeroed one when nothing was written),
// so the draw of the whole range never reads what the chunk held before.
void RepeatLastVertex(uint8_t* out, uint32_t written, uint32_t vertexCount)
{
    // With 4 of 6 vertices written, vertex 3 is copied into places 4 and 5. A full range returns
    // before anything is touched.
    if (written >= vertexCount)
        return;
    uint8_t* at = out + size_t(written) * kLineVertexStride;
    if (written == 0)
    {
        std::memset(at, 0, kLineVertexStride);
        at += kLineVertexStride;
        ++written;
    }
    const uint8_t* last = at - kLineVertexStride;
    for (uint32_t k = written; k < vertexCount; ++k, at += kLineVertexStride)
        std::memcpy(at, last, kLineVertexStride);
}
} // namespace

uint32_t GenerateParticleTrails(uint8_t* out, uint32_t vertexCount, const ParticleTrailJobData& job)
{
    const ParticleStorage& storage = *job.storage;
    const ParticleTrailData& trails = storage.trailData;
    const int ring = trails.RingSize();
    const TrailModule* module = job.modules.trail;
    // Particles beyond the trail data's capacity have no ring to read.
    const int count = std::min(storage.Count(), trails.ParticleCapacity());
    if (out == nullptr)
        return 0;
    uint8_t* const start = out;
    if (ring == 0 || module == nullptr || count == 0)
    {
        RepeatLastVertex(start, 0, vertexCount);
        return 0;
    }

    // The render values give the module-shaped sizes and colours of every particle at once.
    ParticleRenderScratch values(MemoryLabel::TempJobAlloc);
    EvaluateParticleRenderValues(job.modules, storage, values);
    // One more than the ring, because entry 0 holds the particle's current position ahead of its
    // recorded points.
    dynamic_array<Vector3f> points(static_cast<size_t>(ring) + 1, MemoryLabel::TempJobAlloc);
    LineWorkspace workspace;
    // Allocated once for the longest possible ribbon; each particle then lowers count to what it
    // uses.
    workspace.count = ring + 1;
    if (!workspace.Allocate())
    {
        RepeatLastVertex(start, 0, vertexCount);
        return 0;
    }

    const Vector3f& s = job.systemScale;
    // The geometric mean of the scale's axes: a scale of 1, 2 and 4 widens ribbons by 2.
    const float g = std::pow(std::fabs(s.x * s.y * s.z), kOneThird);
    uint32_t written = 0;
    for (int i = 0; i < count; ++i)
    {
        const uint64_t stored = std::min<uint64_t>(trails.PointCount(i), static_cast<uint64_t>(ring));
        if (stored == 0)
            continue;
        const int n = static_cast<int>(stored);
        // Stops here instead of trying shorter ribbons further on, so the written vertices stay
        // one unbroken run from the start.
        if (written + TrailModule::RibbonVertexCount(stored) > vertexCount)
            break;
        const uint64_t head = trails.Head(i);
        for (int k = 0; k < n; ++k)
        {
            // Walks from the newest point to the oldest. With a ring of 8 and the head at 2, the
            // slots are 2, 1, 0, 7 and so on. Adding ring before subtracting k keeps the unsigned
            // value from wrapping.
            const int slot = static_cast<int>((head + static_cast<uint64_t>(ring) - static_cast<uint64_t>(k)) % static_cast<uint64_t>(ring));
            points[static_cast<size_t>(k) + 1] = trails.RingPoint(i, slot).position;
        }
        Vector3f position(storage.positionX[i], storage.positionY[i], storage.positionZ[i]);
        // An expired particle starts its ribbon at its newest recorded point, and a living one is
        // brought into the world space of its points.
        if (job.worldPoints)
            position = storage.agePercent[i] > kParticleMaxAgePercent ? points[1] : job.localToWorld.MultiplyPoint3(position);
        points[0] = position;

        const float f = WidthFactor(job, storage, values, i);
        const uint32_t seed = storage.randomSeed[i];
        ColorRGBA32 base = job.inheritColor ? values.colors[static_cast<size_t>(i)] : ColorRGBA32(255, 255, 255, 255);
        // Age over the start lifetime, 0 for a particle without one.
        const float lifetimeFraction = std::isfinite(storage.agePercent[i]) ? std::clamp(storage.agePercent[i] * 0.01f, 0.0f, 1.0f) : 0.0f;
        base = MultiplyColorsSingle(base, module->colorOverLifetime.Evaluate(lifetimeFraction, ParticleRandomValue(seed, kColorOverLifetimeRandomConstant)));

        workspace.count = n + 1;
        const float total = PrepareLineWorkspace(workspace, job.toView, points.data());
        const float rW = ParticleRandomValue(seed, kWidthRandomConstant);
        const float rC = ParticleRandomValue(seed, kColorOverTrailRandomConstant);
        float distance = 0.0f;
        for (int j = 0; j <= n; ++j)
        {
            distance += workspace.segmentLengths[j];
            const float t = std::clamp(distance / total, 0.0f, 1.0f);
            // When tiling, u is the distance in units: halfway along a ribbon of length 6 it is 3.
            // Otherwise it runs from 0 to 1 over the ribbon.
            const float u = module->textureMode == kTextureModeTile ? t * total : t;
            const ColorRGBA32 color = MultiplyColorsSingle(base, module->colorOverTrail.Evaluate(t, rC));
            const float halfWidth = 0.5f * g * f * module->widthOverTrail.Evaluate(t, rW);
            const Vector4f& q = workspace.positions[j];
            const Vector3f p(q.x, q.y, q.z);
            // Each end writes three vertices, repeating its outermost one, so that the triangles
            // between neighbouring ribbons in the strip have no area. Inner points write two: with
            // n = 3 that makes 3 + 2 + 2 + 3 = 10.
            if (j == 0 || j == n)
            {
                // A normal belongs to the segment that ends at its index, so the first point
                // borrows that of segment 1.
                const Vector3f o = Offset(workspace.normals[std::min(j + 1, n)], halfWidth);
                if (j == 0)
                    out = WriteLineVertex(out, job.cameraToWorld, p + o, color, u, 1.0f);
                out = WriteLineVertex(out, job.cameraToWorld, p + o, color, u, 1.0f);
                out = WriteLineVertex(out, job.cameraToWorld, p - o, color, u, 0.0f);
                if (j == n)
                    out = WriteLineVertex(out, job.cameraToWorld, p - o, color, u, 0.0f);
                continue;
            }
            // Miters exist for inner points only, so point 1 uses entry 0.
            const Vector3f o = Offset(workspace.miters[j - 1], halfWidth);
            out = WriteLineVertex(out, job.cameraToWorld, p - o, color, u, 1.0f);
            out = WriteLineVertex(out, job.cameraToWorld, p + o, color, u, 0.0f);
        }
        // RibbonVertexCount must agree with the vertices the loop above writes, since the room
        // check and the final fill both rely on it.
        written += static_cast<uint32_t>(TrailModule::RibbonVertexCount(stored));
    }
    RepeatLastVertex(start, written, vertexCount);
    return written;
}

void ParticleTrailGeometryJob(void* jobData)
{
    DynamicVBOGeometryJob* job = static_cast<DynamicVBOGeometryJob*>(jobData);
    // The job's reserved field is its index in the set. Stepping back by it gives the first job,
    // from which the header is found, and the same index picks the record.
    DynamicVBOGeometryJobsHeader* header = DynamicVBOGeometryJobsHeader::FromJobs(job - job->reserved);
    ParticleTrailJobData& record = static_cast<ParticleTrailJobData*>(header->userData)[job->reserved];
    if (record.storage == nullptr)
        return;
    GenerateParticleTrails(static_cast<uint8_t*>(job->vertexData), job->vertexCount, record);
    // The pointer is cleared as the reference is dropped, so a second run over this record returns
    // at the null test and releases nothing twice.
    ReleaseParticleStorage(std::exchange(record.storage, nullptr));
}
