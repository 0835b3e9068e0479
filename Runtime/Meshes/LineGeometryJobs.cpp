/*
 * Collects the line builds of one call and runs them as jobs that write their ribbons into one
 * shared dynamic chunk. Add packs each request into a single temporary block, takes references on
 * its points and parameters and gives the renderer's cache its byte offset; Schedule starts the
 * jobs and hands the chunk to those caches. Each job finds its request by index, builds the
 * vertices and gives the references back. The block belongs to the batch until Schedule, then to
 * the jobs' finish function.
 */
#include "Runtime/Meshes/LineGeometryJobs.h"

#include <cstring>
#include <new>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Meshes/LineGeometry.h"
#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Meshes/LineVertexFormat.h"

namespace
{
// Positions of up to this many bytes are gathered on the stack, larger ones in temporary memory.
constexpr size_t kStackPositionBytes = 1999;

// Compares bytes, not values: 0 and -0 count as different, which costs a rebuild, while a matrix
// with the same NaN bits still matches.
bool BitEqual(const Matrix4x4f& a, const Matrix4x4f& b)
{
    return std::memcmp(&a, &b, sizeof(Matrix4x4f)) == 0;
}

// The constructor points userData just past the last job, where the request array starts.
LineBuildRequest* RequestsOf(DynamicVBOGeometryJobsHeader* header)
{
    return static_cast<LineBuildRequest*>(header->userData);
}

// A job without vertex memory builds nothing but still releases the references taken in Add.
void BuildLineJob(void* jobData)
{
    DynamicVBOGeometryJob* job = static_cast<DynamicVBOGeometryJob*>(jobData);
    // reserved holds the job's index, so stepping back that many jobs gives the first one, from
    // which the header is found: job 3 minus 3 is job 0.
    DynamicVBOGeometryJobsHeader* header = DynamicVBOGeometryJobsHeader::FromJobs(job - job->reserved);
    LineBuildRequest& request = RequestsOf(header)[job->reserved];
    if (job->vertexData != nullptr)
    {
        const size_t bytes = sizeof(Vector3f) * static_cast<size_t>(request.positionCount);
        Vector3f onStack[kStackPositionBytes / sizeof(Vector3f) + 1];
        // 166 points take 1992 bytes and stay on the stack; 167 take 2004 and go to temporary
        // memory.
        Vector3f* scratch = bytes + 3 <= kStackPositionBytes ? onStack
                                                               : static_cast<Vector3f*>(TAVIX_MALLOC(MemoryLabel::TempJobAlloc, bytes));
        if (scratch != nullptr)
        {
            // gather may answer an array of its own, so only scratch is freed below, not
            // positions.
            const Vector3f* positions = request.gather(request, scratch);
            BuildLineGeometry(job->vertexData, *request.parameters, request.toAlignment, request.toWorld, positions,
                              request.positionCount);
            if (scratch != onStack)
                TAVIX_FREE(MemoryLabel::TempJobAlloc, scratch);
        }
    }
    request.points->Release();
    request.parameters->Release();
}

void FreeLineJobs(void* header)
{
    TAVIX_FREE(MemoryLabel::TempJobAlloc, header);
}
} // namespace

bool LineGeometryCache::IsCurrent(const LineCameraState& camera) const
{
    return GetGfxDevice().GetDynamicVBO().IsChunkHandleValid(chunk) && cullingMask == camera.cullingMask &&
           BitEqual(view, camera.worldToView) && BitEqual(clip, camera.worldToClip);
}

void ComputeLineAlignment(int alignment, const Matrix4x4f& worldToView, const Matrix4x4f& world, Matrix4x4f& toAlignment,
                          Matrix4x4f& toWorld)
{
    if (alignment != 0)
    {
        toWorld = world;
        toWorld.SetColumn(3, world.GetColumn(2));
        // A column copied from an axis ends in 0; the last element must be 1 again for the matrix
        // to stay affine.
        toWorld.Get(3, 3) = 1.0f;
        if (!InvertAffine(toWorld, toAlignment))
            toAlignment = Matrix4x4f::identity;
        return;
    }
    toAlignment = worldToView;
    if (!InvertAffine(worldToView, toWorld))
        toWorld = Matrix4x4f::identity;
}

// The block: the jobs header, the jobs, the requests and the caches, in that order.
LineGeometryBatch::LineGeometryBatch(int capacity)
{
    if (capacity <= 0)
        return;
    const size_t n = static_cast<size_t>(capacity);
    const size_t bytes = sizeof(DynamicVBOGeometryJobsHeader) + (sizeof(DynamicVBOGeometryJob) + sizeof(LineBuildRequest)) * n +
                         sizeof(LineGeometryCache*) * n;
    m_Block = TAVIX_MALLOC(MemoryLabel::TempJobAlloc, bytes);
    // Without the block the capacity stays 0 and Add answers false.
    if (m_Block == nullptr)
        return;
    DynamicVBOGeometryJobsHeader* header = new (m_Block) DynamicVBOGeometryJobsHeader{};
    header->userData = header->GetJobs() + n;
    m_Caches = reinterpret_cast<LineGeometryCache**>(RequestsOf(header) + n);
    m_Capacity = capacity;
}

LineGeometryBatch::~LineGeometryBatch()
{
    // Null after Schedule, so the jobs' references are not released a second time here.
    if (m_Block == nullptr)
        return;
    // Never scheduled: the references taken for the jobs go back.
    LineBuildRequest* requests = RequestsOf(static_cast<DynamicVBOGeometryJobsHeader*>(m_Block));
    for (int i = 0; i < m_Count; ++i)
    {
        requests[i].points->Release();
        requests[i].parameters->Release();
    }
    TAVIX_FREE(MemoryLabel::TempJobAlloc, m_Block);
}

bool LineGeometryBatch::Add(const LineBuildRequest& request, LineGeometryCache& cache, const LineCameraState& camera, int32_t instanceID)
{
    if (m_Block == nullptr || m_Count >= m_Capacity || request.positionCount < 2)
        return false;
    const LineParameters& parameters = *request.parameters;
    const uint64_t vertices = ComputeLineVertexCount(static_cast<uint64_t>(request.positionCount), parameters.numCornerVertices,
                                                     parameters.numCapVertices);
    const uint64_t bytes = vertices * kLineVertexStride;
    // Both limits are checked in 64 bits before anything is stored, so a refused line leaves the
    // batch as it was. A first line of 100 points without corners or caps needs 200 vertices, 4800
    // bytes, and the next line then starts at offset 4800.
    if (vertices > kMaxLineChunkVertices || m_Bytes + bytes > 0xFFFFFFFFull)
    {
        if (!cache.loggedTooLarge)
            ErrorStringObject("Line geometry has too many vertices to draw", instanceID);
        cache.loggedTooLarge = true;
        return false;
    }
    DynamicVBOGeometryJobsHeader* header = static_cast<DynamicVBOGeometryJobsHeader*>(m_Block);
    LineBuildRequest& stored = RequestsOf(header)[m_Count];
    new (&stored) LineBuildRequest(request);
    stored.points->Retain();
    stored.parameters->Retain();
    header->GetJobs()[m_Count] = DynamicVBOGeometryJob{nullptr, nullptr, static_cast<uint32_t>(vertices), 0, kLineVertexStride,
                                                       static_cast<uint32_t>(m_Count)};
    cache.offset = static_cast<uint32_t>(m_Bytes);
    cache.view = camera.worldToView;
    cache.clip = camera.worldToClip;
    cache.cullingMask = camera.cullingMask;
    // Only the address is kept: the cache must stay in place until Schedule has written its chunk
    // handle.
    m_Caches[m_Count] = &cache;
    m_Bytes += bytes;
    ++m_Count;
    return true;
}

void LineGeometryBatch::Schedule()
{
    if (m_Block == nullptr || m_Count == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    DynamicVBOGeometryJobsHeader* header = static_cast<DynamicVBOGeometryJobsHeader*>(m_Block);
    const uint32_t fence = device.GetGeometryJobFences().Allocate();
    header->fence = fence;
    DynamicVBOChunkHandle chunk;
    // The caches are read before the jobs may free the block.
    LineGeometryCache* caches[64];
    LineGeometryCache** owned = m_Count <= 64 ? caches
                                              : static_cast<LineGeometryCache**>(TAVIX_MALLOC(MemoryLabel::TempAlloc, sizeof(void*) * size_t(m_Count)));
    if (owned == nullptr)
        return;
    std::memcpy(owned, m_Caches, sizeof(void*) * size_t(m_Count));
    const int count = m_Count;
    m_Block = nullptr; // the finish function frees it
    device.ScheduleDynamicVBOGeometryJobs(&BuildLineJob, &FreeLineJobs, header->GetJobs(), count, kPrimitiveTriangleStrip, &chunk);
    // All builds share the chunk; the offsets recorded in Add tell them apart.
    for (int i = 0; i < count; ++i)
        owned[i]->chunk = chunk;
    device.EndGeometryJob(fence);
    if (owned != caches)
        TAVIX_FREE(MemoryLabel::TempAlloc, owned);
}
