// The base device's geometry jobs (slots 62-66) and its main-thread dynamic batcher (slots 67-69).
#include <algorithm>
#include <chrono>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Jobs/JobBatchDispatcher.h"
#include "Runtime/Foundation/Jobs/JobSystem.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/BatchGeometry.h"
#include "Runtime/GfxDevice/DynamicBatchingState.h"
#include "Runtime/GfxDevice/GfxDevice.h"

namespace
{
// The low bits of a fence are its index into m_GeometryJobs; the rest tells a reused index from
// its earlier use. Mask before indexing.
constexpr uint32_t kJobIndexMask = VersionedHandlePool::kIndexMask;
// Highest vertex number a 16-bit index can name, so one batch holds up to 65536 vertices.
constexpr uint32_t kMaxBatchIndex = 0xFFFF;

int64_t NowTicks()
{
    // The steady clock never runs backwards, so the difference of two readings cannot be negative.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Blocks until the ticket's jobs are done and leaves the ticket empty, so waiting again returns at
// once. Without a job system the ticket is merely cleared.
void WaitForTicket(JobTicket& ticket)
{
    if (ticket.IsEmpty())
        return;
    if (JobSystem* jobs = GetJobSystem())
        jobs->WaitForJobs(ticket);
    ticket.Clear();
}

// The parallel-for of a dynamic set calls each job through the header the device filled.
void RunDynamicGeometryJob(void* userData, unsigned index)
{
    DynamicVBOGeometryJobsHeader* header = static_cast<DynamicVBOGeometryJobsHeader*>(userData);
    // Each index of the parallel-for stands for exactly one job, so workers never share a job
    // entry.
    header->jobFunction(&header->GetJobs()[index]);
}

void FinishDynamicGeometryJobs(void* userData)
{
    DynamicVBOGeometryJobsHeader* header = static_cast<DynamicVBOGeometryJobsHeader*>(userData);
    // The finish function is optional; it gets the header and through it the whole set.
    if (header->finishFunction != nullptr)
        header->finishFunction(header);
}

uint64_t AlignUp(uint64_t value, uint32_t alignment)
{
    // Uses division rather than a bit mask because vertex strides need not be powers of two: 50
    // aligned to 12 is 61 / 12 * 12 = 60. An alignment of 0 leaves the value as it is and avoids
    // dividing by zero.
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}
} // namespace

uint32_t GreatestCommonDivisor(uint32_t a, uint32_t b)
{
    // Euclid's algorithm: (24, 36) becomes (36, 24), (24, 12), then (12, 0), giving 12. If just
    // one argument is 0 the other is returned.
    while (b != 0)
    {
        const uint32_t r = a % b;
        a = b;
        b = r;
    }
    return a;
}

uint32_t LeastCommonStride(uint32_t a, uint32_t b)
{
    // Zero means "no common stride". It persists when results are chained, since a zero input
    // gives zero again.
    if (a == 0 || b == 0)
        return 0;
    // For 24 and 36 this is 24 / 12 * 36 = 72. The 64-bit product lets the next line detect a
    // result too large for 32 bits.
    const uint64_t lcm = uint64_t(a) / GreatestCommonDivisor(a, b) * b;
    return lcm > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(lcm);
}

// --- Geometry jobs ---

GeometryJobRecord& GfxDevice::GetGeometryJobRecord(uint32_t jobIndex)
{
    // Grows the list on demand: asking for index 5 in a list of 2 makes it 6 long. Growth can move
    // the records, so a reference from an earlier call may dangle after a later one.
    if (jobIndex >= m_GeometryJobs.size())
    {
        const size_t old = m_GeometryJobs.size();
        m_GeometryJobs.resize_uninitialized(size_t(jobIndex) + 1);
        // The resize leaves the new tail uninitialized. Without this fill CommitGeometryJob would
        // act on garbage buffer pointers and counts.
        std::fill(m_GeometryJobs.begin() + old, m_GeometryJobs.end(), GeometryJobRecord{});
    }
    return m_GeometryJobs[jobIndex];
}

// Finishes whatever the record holds: mapped buffers, a dynamic chunk or just a ticket. Each path
// waits first, because the jobs may still be writing to the memory about to be handed back. The
// record is reset afterwards, so committing it again does nothing.
void GfxDevice::CommitGeometryJob(GeometryJobRecord& record)
{
    if (record.vertexBuffer != nullptr || record.indexBuffer != nullptr)
    {
        WaitForTicket(record.ticket);
        if (record.vertexBuffer != nullptr)
            EndBufferWrite(record.vertexBuffer, record.vertexBytes);
        if (record.indexBuffer != nullptr)
            EndBufferWrite(record.indexBuffer, record.indexBytes);
        // Null pointers mark the writes as ended; otherwise the next commit would end them twice.
        record.vertexBuffer = nullptr;
        record.indexBuffer = nullptr;
        return;
    }
    if (record.dynamicVertexCount == 0 && record.dynamicIndexCount == 0)
    {
        // Reached when nothing was mapped or allocated. The jobs were scheduled all the same and
        // must be done before the caller goes on.
        WaitForTicket(record.ticket);
        return;
    }
    WaitForTicket(record.ticket);
    DynamicVBOChunkHandle& chunk = m_DynamicBatching->jobChunk;
    if (m_DynamicVBO != nullptr && m_DynamicVBO->IsChunkHandleValid(chunk))
    {
        // Hands back the counts noted at scheduling. Resetting the handle next keeps the chunk
        // from being released again through it.
        m_DynamicVBO->ReleaseChunk(chunk, record.dynamicVertexCount, record.dynamicIndexCount);
        chunk = DynamicVBOChunkHandle();
    }
    record.dynamicVertexCount = 0;
    record.dynamicIndexCount = 0;
}

// A mapping [offset, offset + size) is asked for only when it fits the 32-bit range of a buffer.
void GfxDevice::ScheduleGeometryJobs(GeometryJobFunc* function, const GeometryJobInstruction* instructions, int count)
{
    if (function == nullptr || instructions == nullptr || count <= 0)
        return;
    // Reserving up front keeps the list from moving while records are handed out, as long as the
    // indices stay within the reserve.
    m_GeometryJobs.reserve(std::max(m_GeometryJobs.size(), kGeometryJobListReserve));
    // Jobs are collected in the loop and kicked together by KickJobs once it has finished.
    JobBatchDispatcher batch(0, JobBatchDispatcher::kKickManually);
    for (int i = 0; i < count; ++i)
    {
        const GeometryJobInstruction& instruction = instructions[i];
        GeometryJobRecord& record = GetGeometryJobRecord(instruction.fence & kJobIndexMask);
        GeometryJobOutput& output = *instruction.output;
        // Maps one buffer range for a job. The outputs are cleared first and the record is written
        // only after a successful mapping, so a failure gives the job null and size 0, and
        // CommitGeometryJob does not end a write that never began. The job is scheduled either way
        // and must cope with null output.
        const auto map = [this](GfxBuffer* buffer, uint32_t offset, uint32_t size, GfxBuffer*& recorded,
                                uint32_t& recordedSize, void*& outData, uint32_t& outSize) {
            outData = nullptr;
            outSize = 0;
            if (buffer == nullptr)
                return;
            // The sum is made in 64 bits: offset 0xFFFFFFF0 plus size 0x20 would wrap to 0x10 in
            // 32 bits and pass the test.
            if (uint64_t(offset) + size > 0xFFFFFFFFull)
                return;
            void* mapped = BeginBufferWrite(buffer, offset, size);
            if (mapped == nullptr)
                return;
            recorded = buffer;
            recordedSize = size;
            outData = mapped;
            outSize = size;
        };
        map(instruction.vertexBuffer, instruction.vertexOffset, instruction.vertexSize, record.vertexBuffer,
            record.vertexBytes, output.vertexData, output.vertexByteSize);
        map(instruction.indexBuffer, instruction.indexOffset, instruction.indexSize, record.indexBuffer, record.indexBytes,
            output.indexData, output.indexByteSize);
        // The ticket lives in the record, where EndGeometryJob and EndAllGeometryJobs find it to
        // wait on.
        batch.ScheduleJob(record.ticket, function, instruction.output);
    }
    batch.KickJobs();
}

// 1. Common stride c: the least common multiple of the strides.
// 2. Byte cursor over the jobs, each aligned to its own stride; vertices of stride c = ceil(cursor / c).
// 3. One chunk for the set; each job gets its slice of it.
// 4. A parallel-for over the jobs, the finish function as completion.
void GfxDevice::ScheduleDynamicVBOGeometryJobs(GeometryJobFunc* function, GeometryJobFinishFunc* finish,
                                               const DynamicVBOGeometryJob* jobs, int count, GfxPrimitiveType topology,
                                               DynamicVBOChunkHandle* outChunk)
{
    if (outChunk == nullptr)
        return;
    *outChunk = DynamicVBOChunkHandle();
    ScheduleDynamicVBOGeometryJobsInChunk(function, finish, jobs, count, topology, *outChunk);
}

// The store keeps a valid handle's id, so a chunk named before the jobs run (by the client, whose
// draws name it) is the one they fill.
void GfxDevice::ScheduleDynamicVBOGeometryJobsInChunk(GeometryJobFunc* function, GeometryJobFinishFunc* finish,
                                                      const DynamicVBOGeometryJob* jobs, int count, GfxPrimitiveType topology,
                                                      DynamicVBOChunkHandle& chunk)
{
    if (function == nullptr || jobs == nullptr || count <= 0)
        return;
    m_GeometryJobs.reserve(std::max(m_GeometryJobs.size(), kGeometryJobListReserve));
    // The header is found from the address of the first job, so jobs must be the array that
    // belongs to a DynamicVBOGeometryJobsHeader, not a free-standing one. GetJobs gives write
    // access to the same entries.
    DynamicVBOGeometryJobsHeader* header = DynamicVBOGeometryJobsHeader::FromJobs(jobs);
    DynamicVBOGeometryJob* writable = header->GetJobs();

    uint32_t commonStride = jobs[0].vertexStride;
    for (int i = 1; i < count; ++i)
        commonStride = LeastCommonStride(commonStride, jobs[i].vertexStride);
    uint64_t cursor = 0;
    uint64_t totalIndices = 0;
    for (int i = 0; i < count; ++i)
    {
        // Example: 10 vertices of stride 24 followed by 5 of stride 36. The first job ends at byte
        // 240, the second is aligned to 252 and ends at 432. With the common stride of 72 the set
        // needs 6 store vertices.
        cursor = AlignUp(cursor, jobs[i].vertexStride) + uint64_t(jobs[i].vertexStride) * jobs[i].vertexCount;
        totalIndices += jobs[i].indexCount;
    }
    const uint64_t totalVertices = commonStride != 0 ? (cursor + commonStride - 1) / commonStride : 0;

    // Cleared beforehand so that, when no chunk is requested, the slices below come out null
    // instead of pointing into old memory.
    chunk.vertexData = chunk.indexData = nullptr;
    bool haveMemory = false;
    // Counts that do not fit the store's 32-bit requests get no chunk: the jobs write nothing.
    if ((totalVertices != 0 || totalIndices != 0) && totalVertices <= 0xFFFFFFFFull && totalIndices <= 0xFFFFFFFFull)
    {
        haveMemory = GetDynamicVBO().GetChunk(commonStride, static_cast<uint32_t>(totalVertices),
                                              static_cast<uint32_t>(totalIndices), topology, &chunk);
    }
    m_DynamicBatching->jobChunk = chunk;
    GeometryJobRecord& record = GetGeometryJobRecord(header->fence & kJobIndexMask);
    // Counts are noted only when there is a chunk to release later.
    if (haveMemory)
    {
        record.dynamicVertexCount = static_cast<uint32_t>(totalVertices);
        record.dynamicIndexCount = static_cast<uint32_t>(totalIndices);
    }

    uint8_t* vertices = static_cast<uint8_t*>(chunk.vertexData);
    uint16_t* indices = static_cast<uint16_t*>(chunk.indexData);
    cursor = 0;
    uint64_t indicesBefore = 0;
    for (int i = 0; i < count; ++i)
    {
        DynamicVBOGeometryJob& job = writable[i];
        // This pass must repeat the alignment and order of the sizing loop exactly, or slices
        // would overlap or run past the chunk. Jobs without vertices or indices, or without
        // memory, get null for that part.
        cursor = AlignUp(cursor, job.vertexStride);
        job.vertexData = job.vertexCount != 0 && vertices != nullptr ? vertices + cursor : nullptr;
        job.indexData = job.indexCount != 0 && indices != nullptr ? indices + indicesBefore : nullptr;
        cursor += uint64_t(job.vertexStride) * job.vertexCount;
        indicesBefore += job.indexCount;
    }

    // Workers and the completion read these fields, so they are set before scheduling. The header
    // and its jobs must stay alive until the record's ticket is done.
    header->jobCount = static_cast<uint32_t>(count);
    header->jobFunction = function;
    header->finishFunction = finish;
    ScheduleParallelFor(record.ticket, RunDynamicGeometryJob, header, count, FinishDynamicGeometryJobs);
}

void GfxDevice::EndGeometryJob(uint32_t fence)
{
    // A stale fence is ignored, so ending the same job twice commits it once. The index is taken
    // from the fence value, which Free does not change.
    if (!m_GeometryJobFences.IsValid(fence))
        return;
    m_GeometryJobFences.Free(fence);
    EndGeometryJobAt(fence & kJobIndexMask);
}

void GfxDevice::EndGeometryJobAt(uint32_t jobIndex)
{
    // An index past the end means that no record was ever made for it, so there is nothing to
    // commit.
    if (jobIndex < m_GeometryJobs.size())
        CommitGeometryJob(m_GeometryJobs[jobIndex]);
}

void GfxDevice::EndAllGeometryJobs()
{
    // Records are committed before the fences are freed, so no index can be given out again while
    // its jobs still run. Fences held by callers are invalid afterwards.
    EndEveryGeometryJob();
    m_GeometryJobFences.FreeAll();
}

void GfxDevice::EndEveryGeometryJob()
{
    // Leaves the fences alone, unlike EndAllGeometryJobs. Records already committed pass through
    // quickly, as their tickets are empty.
    for (GeometryJobRecord& record : m_GeometryJobs)
        CommitGeometryJob(record);
}

void GfxDevice::WaitForPendingJobFences()
{
    for (JobTicket& ticket : m_PendingJobFences)
        WaitForTicket(ticket);
    m_PendingJobFences.clear();
}

// --- Dynamic batching ---

void GfxDevice::BeginDynamicBatching(const ChannelAssigns& channels, uint32_t availableChannels, uint32_t stride,
                                     VertexDeclaration* declaration, size_t maxVertices, size_t maxIndices,
                                     GfxPrimitiveType topology)
{
    DynamicBatchingState& state = *m_DynamicBatching;
    state.startTicks = NowTicks();
    state.channels = channels;
    state.availableChannels = availableChannels;
    state.stride = stride;
    state.declaration = declaration;
    state.maxVertices = maxVertices;
    // Quads are stored as two triangles each, so 4 indices become 6: a maximum of 400 turns into
    // 600. The division drops an incomplete quad.
    state.maxIndices = topology == kPrimitiveQuads ? uint64_t(maxIndices) / 4 * 6 : maxIndices;
    state.topology = topology;
    state.indicesWritten = state.verticesWritten = state.meshesAdded = 0;
    state.chunk = DynamicVBOChunkHandle();
    const GfxPrimitiveType chunkTopology = topology == kPrimitiveQuads ? kPrimitiveTriangles : topology;
    // Checked before the casts below, which would otherwise cut a larger count down to a small
    // one.
    bool ok = state.maxVertices <= 0xFFFFFFFFull && state.maxIndices <= 0xFFFFFFFFull;
    ok = ok && GetDynamicVBO().GetChunk(stride, static_cast<uint32_t>(state.maxVertices),
                                        static_cast<uint32_t>(state.maxIndices), chunkTopology, &state.chunk);
    state.vertexWrite = static_cast<uint8_t*>(state.chunk.vertexData);
    state.indexWrite = static_cast<uint16_t*>(state.chunk.indexData);
    // If no chunk was obtained the batch stays inactive, and AddDynamicBatchMesh and
    // EndDynamicBatching return without effect.
    state.active = ok ? 1 : 0;
}

// Refuses (adds nothing) a mesh that would pass the begun maxima, whose indices leave its vertex
// range or would pass 16 bits once rebased, or whose vertices cannot be read.
void GfxDevice::AddDynamicBatchMesh(const Matrix4x4f& matrix, const DynamicBatchVertexSource& vertices,
                                    uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                                    uint32_t indexCount, uint32_t transformFlags)
{
    DynamicBatchingState& state = *m_DynamicBatching;
    if (state.active == 0 || (indices == nullptr && indexCount != 0))
        return;
    const bool strip = state.topology == kPrimitiveTriangleStrip;
    const uint64_t base = state.verticesWritten;
    // For strips the count includes the indices that join the mesh to the previous one. Clamping
    // base to 0 or 1 tells the helper only whether vertices came before.
    const uint32_t batchIndices = state.topology == kPrimitiveQuads
                                      ? BatchIndexCountOf(kPrimitiveQuads, indexCount)
                                      : BatchStripIndexCount(indexCount, static_cast<uint32_t>(std::min<uint64_t>(base, 1)), strip);
    // With 65530 vertices written, a mesh of 6 still fits and one of 7 is refused.
    if (base + vertexCount > state.maxVertices || state.indicesWritten + batchIndices > state.maxIndices ||
        base + vertexCount > kMaxBatchIndex + 1ull)
        return;
    if (!AreBatchIndicesInRange(indices, indexCount, firstVertex, vertexCount, base))
        return;
    // The write cursors have not moved yet, so whatever a failed append leaves behind is
    // overwritten by the next mesh.
    if (!AppendBatchVertices(state.vertexWrite, state.stride, matrix, vertices, firstVertex, vertexCount, transformFlags))
        return;

    uint32_t written;
    if (state.topology == kPrimitiveQuads)
    {
        // Quad indices are first turned into triangles in temporary memory, because the append
        // step works on the final index list.
        dynamic_array<uint16_t> triangles(MemoryLabel::TempAlloc);
        triangles.resize_uninitialized(batchIndices);
        const uint32_t converted = ConvertQuadIndicesToTriangles(triangles.data(), indices, indexCount);
        written = AppendBatchIndices(state.indexWrite, triangles.data(), converted, firstVertex,
                                     static_cast<uint32_t>(base), false);
    }
    else
    {
        // Indices are rebased from the mesh's own range to the batch: index 105 with firstVertex
        // 100 and base 40 becomes 45.
        written = AppendBatchIndices(state.indexWrite, indices, indexCount, firstVertex, static_cast<uint32_t>(base), strip);
    }
    // Cursors and totals advance together, and only after the whole mesh is in. The index cursor
    // moves by what was really written.
    state.vertexWrite += size_t(vertexCount) * state.stride;
    state.indexWrite += written;
    state.verticesWritten += vertexCount;
    state.indicesWritten += written;
    state.meshesAdded++;
}

void GfxDevice::EndDynamicBatching(TransformType type)
{
    DynamicBatchingState& state = *m_DynamicBatching;
    if (state.active == 0)
        return;
    DynamicVBO& vbo = GetDynamicVBO();
    const uint32_t vertices = static_cast<uint32_t>(state.verticesWritten);
    const uint32_t indices = static_cast<uint32_t>(state.indicesWritten);
    // Releases the chunk with the counts actually written, which may be below the maxima
    // requested, and does so before the draw that reads it.
    vbo.ReleaseChunk(state.chunk, vertices, indices);
    // Each mesh's matrix went into its vertices when they were appended, so the batch is drawn
    // with identity; another world matrix would transform them twice.
    SetWorldMatrixAndType(Matrix4x4f::identity, type);
    vbo.DrawChunk(state.chunk, state.channels, state.availableChannels, state.declaration, nullptr, 0);
    state.chunk = DynamicVBOChunkHandle();

    GfxDeviceStats::Counters& counters = m_Stats.GetCounters();
    // Quads were converted on the way in, so the triangle count has to be taken from the converted
    // indices.
    const GfxPrimitiveType drawn = state.topology == kPrimitiveQuads ? kPrimitiveTriangles : state.topology;
    counters.dynamicBatches++;
    counters.dynamicBatchedMeshes += static_cast<uint32_t>(state.meshesAdded);
    counters.dynamicBatchingTicks += NowTicks() - state.startTicks;
    counters.dynamicBatchedTriangles += GetPrimitiveCount(indices, drawn);
    counters.dynamicBatchedVertices += vertices;
    // Closes the batch: further adds or a second end are ignored until BeginDynamicBatching
    // succeeds again.
    state.active = 0;
}
