#include "Runtime/Particles/ParticleGeometryJobs.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Foundation/Math/RotationConversions.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/ParticleDrawRanges.h"
#include "Runtime/Particles/ParticleQuadGeometry.h"
#include "Runtime/Particles/ParticleRenderJobData.h"
#include "Runtime/Particles/ParticleRenderValues.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemManager.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
// Quad corners 0-1-2 and 0-2-3.
constexpr uint16_t kQuadIndexPattern[kIndicesPerParticleQuad] = {0, 1, 2, 0, 2, 3};
// The index job's records are bytes: any stride fits.
constexpr uint32_t kIndexJobStride = 1;

bool BitEqual(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix4x4f)) == 0;
}

uint32_t AlignUp(uint32_t value, uint32_t stride)
{
    return stride == 0 ? value : (value + stride - 1) / stride * stride;
}

ParticleRenderJobData* RecordsOf(DynamicVBOGeometryJobsHeader* header)
{
    return static_cast<ParticleRenderJobData*>(header->userData);
}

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
    return ((scale.x < 0.0f) != (scale.y < 0.0f)) != (scale.z < 0.0f);
}

void WriteQuadIndices(uint16_t* indices, uint32_t indexCount)
{
    const uint32_t quads = indexCount / kIndicesPerParticleQuad;
    for (uint32_t q = 0; q < quads; ++q)
        for (uint32_t k = 0; k < kIndicesPerParticleQuad; ++k)
            indices[q * kIndicesPerParticleQuad + k] = static_cast<uint16_t>(q * kVerticesPerParticleQuad + kQuadIndexPattern[k]);
}
} // namespace

void FillParticleRenderJobData(const ParticleSystemRenderer& renderer, ParticleSystem& system, const Camera& camera, const Matrix4x4f& worldToCamera,
                               ParticleRenderJobData& job, float viewWidthAtFarPlane)
{
    GameObject* gameObject = system.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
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
    const Vector4f row = depth.GetRow(2);
    job.depthPlane.normal = Vector3f(row.x, row.y, row.z);
    job.depthPlane.distance = row.w;
    job.sizeLimits = ComputeParticleSizeLimitScales(camera.GetOrthographic(), viewWidthAtFarPlane, camera.GetFarClipPlane(),
                                                    renderer.GetMinParticleSize(), renderer.GetMaxParticleSize());
    SetupParticleRenderMatrices(job, worldToCamera, simulationToWorld, rotation);
    job.cameraVelocity = camera.GetVelocity();
    job.systemScale = system.GetState().particleScale;
    const UVModule& uv = system.GetUVModule();
    SetParticleRenderTiles(job.flags, uv.enabled ? uv.tilesX : 1, uv.enabled ? uv.tilesY : 1);
}

void ParticleGeometryJob(void* jobData)
{
    DynamicVBOGeometryJob* job = static_cast<DynamicVBOGeometryJob*>(jobData);
    DynamicVBOGeometryJobsHeader* header = DynamicVBOGeometryJobsHeader::FromJobs(job - job->reserved);
    ParticleRenderJobData& record = RecordsOf(header)[job->reserved];
    if (record.storage == nullptr)
    {
        if (job->indexData != nullptr)
            WriteQuadIndices(static_cast<uint16_t*>(job->indexData), job->indexCount);
        return;
    }
    if (job->vertexData != nullptr)
    {
        ParticleRenderScratch scratch(MemoryLabel::TempJobAlloc);
        PrepareParticleQuadData(record.modules, scratch, *record.storage, record, record.settings);
        uint8_t* vertices = static_cast<uint8_t*>(job->vertexData);
        if (ParticleQuadsNeedPerAxisForm(record.settings, *record.storage))
            GenerateParticleQuads(vertices, record, record.settings, record.modules, *record.storage, scratch);
        else
            GenerateParticleQuadsUniform(vertices, record, record.settings, record.modules, *record.storage, scratch);
    }
    // The last reference frees the storage (and the modules of a destroyed system with it).
    ReleaseParticleStorage(std::exchange(record.storage, nullptr));
}

void FreeParticleGeometryJobSet(void* header)
{
    TAVIX_FREE(MemoryLabel::TempJobAlloc, header);
}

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

    // The quad set: header, count + 1 jobs (the last one may be the shared index job), their records.
    const size_t capacity = static_cast<size_t>(count) + 1;
    const size_t bytes = sizeof(DynamicVBOGeometryJobsHeader) + (sizeof(DynamicVBOGeometryJob) + sizeof(ParticleRenderJobData)) * capacity;
    void* block = TAVIX_MALLOC(MemoryLabel::TempJobAlloc, bytes);
    if (block == nullptr)
        return;
    DynamicVBOGeometryJobsHeader* header = new (block) DynamicVBOGeometryJobsHeader{};
    DynamicVBOGeometryJob* jobs = header->GetJobs();
    ParticleRenderJobData* records = reinterpret_cast<ParticleRenderJobData*>(jobs + capacity);
    header->userData = records;
    dynamic_array<ParticleSystemRenderer*> noted(MemoryLabel::TempAlloc);
    noted.reserve(static_cast<size_t>(count));

    uint32_t jobCount = 0;
    uint32_t quadBytes = 0;
    uint32_t largestRounded = 0;
    for (int i = 0; i < count; ++i)
    {
        if (renderers[i] == nullptr || renderers[i]->GetRendererType() != kRendererTypeParticleSystem)
            continue;
        ParticleSystemRenderer& renderer = *static_cast<ParticleSystemRenderer*>(static_cast<Renderer*>(renderers[i]));
        ParticleRenderData& prepared = renderer.m_Prepared;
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
        prepared.geometryChunk = DynamicVBOChunkHandle();
        prepared.trailVertexCount = 0;
        renderer.UpdateVertexLayout();
        prepared.vertexStride = static_cast<int32_t>(renderer.m_VertexLayout.stride);
        prepared.vertexFormat = renderer.m_VertexFormat;
        prepared.flipWinding = system != nullptr && HasOddNegativeScale(system->GetState().particleScale) ? 1 : 0;
        // Mesh particles' vertex builders are not part of this renderer yet: they draw nothing.
        if (renderer.m_RenderMode == kParticleGeometryMeshInstances)
        {
            prepared.meshBatches = MeshParticleBatchInfo();
            prepared.particleCount = 0;
            continue;
        }
        if (particleCount == 0 || renderer.m_RenderMode == kParticleGeometryNone || prepared.vertexStride == 0 || system == nullptr)
            continue;

        ParticleRenderJobData& record = *new (&records[jobCount]) ParticleRenderJobData();
        storage->Retain();
        record.storage = storage;
        record.modules = RenderModulesOf(*system);
        FillParticleRenderJobData(renderer, *system, *camera, view, record, viewWidth);
        CopyParticleRendererSettings(record.settings, renderer);
        if (system->GetShapeModule().alignToDirection)
            record.settings.renderAlignment = kParticleAlignToLocal;

        const uint32_t rounded = static_cast<uint32_t>(RoundUpToParticleGroup(particleCount));
        const uint32_t stride = static_cast<uint32_t>(prepared.vertexStride);
        const uint32_t vertexCount = kVerticesPerParticleQuad * rounded;
        jobs[jobCount] = DynamicVBOGeometryJob{nullptr, nullptr, vertexCount, 0, stride, jobCount};
        // The device places each job's vertices at the running size rounded up to its stride.
        const uint32_t offset = AlignUp(quadBytes, stride);
        prepared.vertexByteOffset = static_cast<int32_t>(offset);
        prepared.indexByteOffset = 0;
        prepared.simulationToWorld = record.simulationToWorld;
        quadBytes = offset + stride * vertexCount;
        largestRounded = std::max(largestRounded, rounded);
        noted.push_back(&renderer);
        ++jobCount;
    }

    if (largestRounded != 0 && !nativeQuads)
    {
        ParticleRenderJobData& indexRecord = *new (&records[jobCount]) ParticleRenderJobData();
        indexRecord.storage = nullptr;
        const uint32_t indices = kIndicesPerParticleQuad * std::min(largestRounded, kMaxParticlesPerDrawRange);
        jobs[jobCount] = DynamicVBOGeometryJob{nullptr, nullptr, 0, indices, kIndexJobStride, jobCount};
        ++jobCount;
    }
    if (jobCount == 0)
    {
        TAVIX_FREE(MemoryLabel::TempJobAlloc, block);
        return;
    }
    header->fence = device.GetGeometryJobFences().Allocate();
    const uint32_t fence = header->fence;
    DynamicVBOChunkHandle chunk;
    // The block is the device's from here on: the finish function frees it.
    device.ScheduleDynamicVBOGeometryJobs(&ParticleGeometryJob, &FreeParticleGeometryJobSet, jobs, static_cast<int>(jobCount),
                                          nativeQuads ? kPrimitiveQuads : kPrimitiveTriangles, &chunk);
    for (ParticleSystemRenderer* renderer : noted)
        renderer->m_Prepared.geometryChunk = chunk;
    device.EndGeometryJob(fence);
    if (ParticleSystemManager* manager = GetParticleSystemManagerPtr())
        manager->SetRenderFence(device.InsertCPUFence());
}
