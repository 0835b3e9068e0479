#pragma once

// The records of the device's geometry jobs: code that fills vertex and index memory from job
// workers (particles, skinned meshes, the canvas, dynamic batches) hands these to
// ScheduleGeometryJobs / ScheduleDynamicVBOGeometryJobs and ends the job by its fence
// (EndGeometryJob), which waits for the job and commits what it wrote. See GfxDeviceGeometryJobs.cpp.
#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Jobs/JobTicket.h"

class GfxBuffer;

// What a mapped-buffer job reads: filled by the device before the job runs. A pointer is null when
// its mapping failed (or was not asked for); the job then writes nothing there.
struct GeometryJobOutput
{
    void* vertexData;
    void* indexData;
    uint32_t vertexByteSize;
    uint32_t indexByteSize;
};

// One mapped-buffer job: the fence names it (allocated by the caller from the device's pool), output
// is what the job function is called with.
struct GeometryJobInstruction
{
    uint32_t fence;
    GeometryJobOutput* output;
    GfxBuffer* vertexBuffer;
    uint32_t vertexOffset;
    uint32_t vertexSize;
    GfxBuffer* indexBuffer;
    uint32_t indexOffset;
    uint32_t indexSize;
};
static_assert(sizeof(GeometryJobInstruction) == 48, "the instruction travels in the command stream");

// One job of a dynamic-storage job set: the caller fills the counts and the stride, the device the
// memory pointers. The reserved word is the caller's (the device never touches it).
struct DynamicVBOGeometryJob
{
    void* vertexData;
    void* indexData;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t vertexStride;
    uint32_t reserved;
};
static_assert(sizeof(DynamicVBOGeometryJob) == 32, "the jobs travel in the command stream");

// The header that directly precedes a set's job array in the caller's block. The caller sets the
// fence and its own data; the device stores the functions it calls the jobs through. The job
// function gets the job's record, the finish function gets the header once every job has run.
struct DynamicVBOGeometryJobsHeader
{
    uint32_t fence;
    uint32_t jobCount;
    void* userData;
    void (*jobFunction)(void* job);
    void (*finishFunction)(void* header);

    DynamicVBOGeometryJob* GetJobs() { return reinterpret_cast<DynamicVBOGeometryJob*>(this + 1); }
    static DynamicVBOGeometryJobsHeader* FromJobs(const DynamicVBOGeometryJob* jobs)
    {
        return reinterpret_cast<DynamicVBOGeometryJobsHeader*>(const_cast<DynamicVBOGeometryJob*>(jobs)) - 1;
    }
};
static_assert(sizeof(DynamicVBOGeometryJobsHeader) % alignof(DynamicVBOGeometryJob) == 0,
              "the jobs follow the header without padding");

// The device's record of one job index: what the commit ends (buffers and the sizes written, or the
// counts of the dynamic chunk) and the job it waits for first.
struct GeometryJobRecord
{
    GfxBuffer* vertexBuffer;
    GfxBuffer* indexBuffer;
    uint32_t vertexBytes;
    uint32_t indexBytes;
    JobTicket ticket;
    uint32_t dynamicVertexCount;
    uint32_t dynamicIndexCount;
};

// Room reserved in the job list before a set is scheduled.
constexpr size_t kGeometryJobListReserve = 128;

// Greatest common divisor and least common multiple of vertex strides (0 when either is 0).
uint32_t GreatestCommonDivisor(uint32_t a, uint32_t b);
uint32_t LeastCommonStride(uint32_t a, uint32_t b);
