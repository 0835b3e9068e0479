#pragma once

#include <cstdint>

class ThreadedBuffer;
class ThreadedGPUSkinPoseBuffer;
class ThreadSharedObject;

// The payloads of buffers, skin pose buffers, skinning and shared data released behind the thread
// (Client/Buffers.cpp writes them, Worker/Buffers.cpp plays them).

// CreateIndexBuffer, CreateVertexBuffer, DeleteBuffer: the client's proxy.
struct CmdBuffer
{
    ThreadedBuffer* buffer = nullptr;
    template <class S>
    void Transfer(S& s) { s.Ptr(buffer); }
};

// The data follows as bulk data when it has data.
struct CmdUpdateBuffer
{
    static constexpr bool kDataFollows = true;
    struct Record
    {
        ThreadedBuffer* buffer;
        int32_t usageMode;
        int32_t dataKind;
        uint64_t size;
        int32_t flags;
        uint32_t hasData;
    } record{};
    static_assert(sizeof(Record) == 32);
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// The staged bytes follow as bulk data.
struct CmdEndBufferWrite
{
    static constexpr bool kDataFollows = true;
    struct Record
    {
        ThreadedBuffer* buffer;
        uint64_t offset;
        uint64_t size;
    } record{};
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

struct CmdPoseBuffer
{
    ThreadedGPUSkinPoseBuffer* poseBuffer = nullptr;
    template <class S>
    void Transfer(S& s) { s.Ptr(poseBuffer); }
};

// The matrices follow as bulk data.
struct CmdUpdateSkinPoses
{
    static constexpr bool kDataFollows = true;
    ThreadedGPUSkinPoseBuffer* poseBuffer = nullptr;
    uint32_t boneCount = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.Ptr(poseBuffer);
        s.U32(boneCount);
    }
};

// The skinning job with its proxies; the worker swaps in the real buffers.
struct CmdSkinOnGPU
{
    struct Record
    {
        ThreadedBuffer* source;
        uint32_t sourceStride;
        uint32_t unwritten0;
        ThreadedBuffer* bones;
        ThreadedGPUSkinPoseBuffer* poseBuffer;
        ThreadedBuffer* destination;
        uint32_t vertexCount;
        int32_t bonesPerVertex;
        uint32_t channelMask;
        uint8_t lastInBatch;
        uint8_t unwritten1[3];
    } record{};
    static_assert(sizeof(Record) == 56);
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// ReleaseSharedMeshData, ReleaseSharedTextureData, ReleaseAsyncCommandArg.
struct CmdSharedData
{
    ThreadSharedObject* data = nullptr;
    template <class S>
    void Transfer(S& s) { s.Ptr(data); }
};
