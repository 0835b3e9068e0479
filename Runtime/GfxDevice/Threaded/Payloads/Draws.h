#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/BatchGeometry.h"
#include "Runtime/GfxDevice/DrawBuffersRange.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class ThreadedBuffer;
class VertexDeclaration;

// The payloads of draws, the device batcher, geometry jobs, the transient store and procedural
// draws (Client/Draws.cpp writes them, Worker/Draws.cpp plays them).

struct CmdDrawBuffers
{
    struct Record
    {
        ThreadedBuffer* indexBuffer;
        int32_t streamCount;
        int32_t rangeCount;
        VertexDeclaration* declaration;
        uint32_t channelsWord;
        uint32_t unwritten;
    } record{};
    static_assert(sizeof(Record) == 32);
    const VertexStreamSource* streams = nullptr;
    const DrawBuffersRange* ranges = nullptr;
    uint64_t LargestInlineItem() const
    {
        const uint64_t s = sizeof(VertexStreamSource) * static_cast<uint64_t>(record.streamCount > 0 ? record.streamCount : 0);
        const uint64_t r = sizeof(DrawBuffersRange) * static_cast<uint64_t>(record.rangeCount > 0 ? record.rangeCount : 0);
        return s > r ? s : r;
    }
    template <class S>
    void Transfer(S& s)
    {
        s.Record8(record);
        if (record.streamCount > 0)
            s.Array(streams, static_cast<uint32_t>(record.streamCount), 8);
        if (record.rangeCount > 0)
            s.Array(ranges, static_cast<uint32_t>(record.rangeCount));
    }
};
static_assert(sizeof(VertexStreamSource) == 16 && sizeof(DrawBuffersRange) == 32, "draw records as the stream holds them");

// The device batcher begins on the worker (the declaration is the client's proxy).
struct CmdBeginDynamicBatching
{
    struct Record
    {
        uint32_t channelsWord;
        uint32_t availableChannels;
        uint32_t stride;
        uint32_t unwritten0;
        VertexDeclaration* declaration;
        uint64_t maxVertices;
        uint64_t maxIndices;
        uint32_t topology;
        uint32_t unwritten1;
    } record{};
    static_assert(sizeof(Record) == 48);
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// The vertex source and the indices stay the caller's memory until the worker has run it.
struct CmdAddDynamicBatchMesh
{
    struct Record
    {
        Matrix4x4f matrix;
        DynamicBatchVertexSource vertices;
        uint32_t firstVertex;
        uint32_t vertexCount;
        const uint16_t* indices;
        uint32_t indexCount;
        uint32_t transformFlags;
    } record{};
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

struct CmdEndDynamicBatching
{
    uint32_t transformType = 0;
    template <class S>
    void Transfer(S& s) { s.U32(transformType); }
};

// The index of the job record to end (the fences are the client's pool).
struct CmdGeometryJob
{
    uint32_t index = 0;
    template <class S>
    void Transfer(S& s) { s.U32(index); }
};

// The records are copied whole, their buffers are the client's proxies.
struct CmdScheduleGeometryJobs
{
    struct Instruction
    {
        uint8_t bytes[48];
    };
    void* function = nullptr;
    uint32_t count = 0;
    const Instruction* instructions = nullptr;
    uint64_t LargestInlineItem() const { return 48ull * count; }
    template <class S>
    void Transfer(S& s)
    {
        s.Ptr(function);
        s.U32(count);
        if (count != 0)
            s.Array(instructions, count, 8);
    }
};

// The job array stays the caller's (its finish function frees it); the chunk handle is the
// client's.
struct CmdScheduleDynamicVBOJobs
{
    struct ChunkHandle
    {
        uint8_t bytes[24];
    };
    void* function = nullptr;
    void* finish = nullptr;
    uint32_t count = 0;
    void* jobs = nullptr;
    uint32_t topology = 0;
    ChunkHandle chunk{};
    template <class S>
    void Transfer(S& s)
    {
        s.Ptr(function);
        s.Ptr(finish);
        s.U32(count);
        s.Ptr(jobs);
        s.U32(topology);
        s.Record8(chunk);
    }
};

// The header; the vertices and (when indexed) the indices follow in the streamed form.
struct CmdDynamicVBOChunkDraw
{
    static constexpr bool kDataFollows = true;
    struct Record
    {
        uint32_t stride;
        uint32_t vertexCount;
        uint32_t indexCount;
        uint32_t topology;
        uint8_t chunk[24];
    } record{};
    static_assert(sizeof(Record) == 40);
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

struct CmdDynamicVBORangeDraw
{
    struct Record
    {
        uint32_t channelsWord;
        uint32_t availableChannels;
        VertexDeclaration* declaration;
        uint8_t chunk[24];
        uint32_t rangeCount;
        uint32_t unwritten;
    } record{};
    struct Range
    {
        uint8_t bytes[20];
    };
    static_assert(sizeof(Record) == 48 && sizeof(Range) == 20);
    const Range* ranges = nullptr;
    uint64_t LargestInlineItem() const { return 20ull * record.rangeCount; }
    template <class S>
    void Transfer(S& s)
    {
        s.Record8(record);
        if (record.rangeCount != 0)
            s.Array(ranges, record.rangeCount);
    }
};

struct CmdDynamicVBONewFrame
{
    int32_t frame = 0;
    template <class S>
    void Transfer(S& s) { s.I32(frame); }
};

// Procedural draws, each field a 4-byte item (the index buffer an 8-byte one).
struct CmdDrawNullGeometry
{
    uint32_t topology = 0;
    int32_t vertexCount = 0;
    int32_t instanceCount = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.U32(topology);
        s.I32(vertexCount);
        s.I32(instanceCount);
    }
};

struct CmdDrawNullGeometryIndirect
{
    uint32_t topology = 0;
    uint32_t arguments = 0;
    uint32_t offset = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.U32(topology);
        s.U32(arguments);
        s.U32(offset);
    }
};

struct CmdDrawIndexedNullGeometry
{
    uint32_t topology = 0;
    ThreadedBuffer* indexBuffer = nullptr;
    int32_t indexCount = 0;
    int32_t instanceCount = 0;
    int32_t firstIndex = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.U32(topology);
        s.Ptr(indexBuffer);
        s.I32(indexCount);
        s.I32(instanceCount);
        s.I32(firstIndex);
    }
};

struct CmdDrawIndexedNullGeometryIndirect
{
    uint32_t topology = 0;
    ThreadedBuffer* indexBuffer = nullptr;
    uint32_t arguments = 0;
    uint32_t offset = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.U32(topology);
        s.Ptr(indexBuffer);
        s.U32(arguments);
        s.U32(offset);
    }
};
