#pragma once

#include <cstdint>

#include "Runtime/Foundation/Math/Matrix4x4.h"
#include "Runtime/Foundation/Math/Rect.h"
#include "Runtime/GfxDevice/BatchGeometry.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/DrawBuffersRange.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Threaded/GfxCommandStream.h"
#include "Runtime/GfxDevice/Threaded/ThreadedRecords.h"

class GpuProgram;
struct ImageReference;
class GpuProgramParamLayout;
class ThreadedBuffer;
class ThreadedGPUSkinPoseBuffer;
class VertexDeclaration;

// The payload of each command after its id, as one Transfer that the client's writer and the worker's
// reader both run (GfxCommandStream.h). Bulk data that follows a payload is written and read beside
// it by the client and the worker. Records are the stream's own layouts.

struct CmdU32
{
    uint32_t value = 0;
    template <class S>
    void Transfer(S& s) { s.U32(value); }
};

struct CmdU8
{
    uint8_t value = 0;
    template <class S>
    void Transfer(S& s) { s.U8(value); }
};

template <class T>
struct CmdPtr
{
    T* pointer = nullptr;
    template <class S>
    void Transfer(S& s) { s.Ptr(pointer); }
};

struct CmdMatrix
{
    Matrix4x4f matrix;
    template <class S>
    void Transfer(S& s) { s.Record(matrix); }
};

struct CmdRect
{
    RectInt rect{};
    template <class S>
    void Transfer(S& s) { s.Record(rect); }
};

// 10004
struct CmdClear
{
    struct Record
    {
        uint32_t flags;
        float color[4];
        float depth;
        int32_t stencil;
    } record{};
    static_assert(sizeof(Record) == 28);
    template <class S>
    void Transfer(S& s) { s.Record(record); }
};

// 10009-10012: the record; 10013, 10014, 10016: the record to set.
template <class Record>
struct CmdState
{
    Record* record = nullptr;
    template <class S>
    void Transfer(S& s) { s.Ptr(record); }
};

// 10015
struct CmdSetStencilState
{
    ClientStencilState* record = nullptr;
    uint32_t stencilRef = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.Ptr(record);
        s.U32(stencilRef);
    }
};

// 10032: stage and count packed, then the bindings as one item.
struct CmdSetTextures
{
    uint64_t stageAndCount = 0;
    const TextureBinding* bindings = nullptr;
    uint32_t Stage() const { return static_cast<uint32_t>(stageAndCount); }
    int32_t Count() const { return static_cast<int32_t>(stageAndCount >> 32); }
    uint64_t LargestInlineItem() const { return sizeof(TextureBinding) * static_cast<uint64_t>(Count() > 0 ? Count() : 0); }
    template <class S>
    void Transfer(S& s)
    {
        s.U64Packed(stageAndCount);
        if (Count() > 0)
            s.Array(bindings, static_cast<uint32_t>(Count()));
    }
};

// 10033
struct CmdSetTextureParams
{
    struct Record
    {
        TextureID texture;
        int32_t dimension;
        int32_t filterMode;
        int32_t wrapMode;
        int32_t anisoLevel;
        float mipBias;
        uint8_t hasMipMaps;
        uint8_t unwritten[3];
        int32_t colorSpace;
        int32_t compareMode;
    } record{};
    static_assert(sizeof(Record) == 36);
    template <class S>
    void Transfer(S& s) { s.Record(record); }
};

// 10034: a property sheet in its stream form.
struct CmdApplyShaderProperties
{
    uint64_t size = 0;
    const void* bytes = nullptr;
    uint64_t LargestInlineItem() const { return size; }
    template <class S>
    void Transfer(S& s)
    {
        s.U64(size);
        s.Bytes(bytes, static_cast<uint32_t>(size));
    }
};

// 10036: the stage programs and layouts; each present stage's block follows (client and worker).
struct CmdSetShaders
{
    struct Record
    {
        GpuProgram* programs[6];
        const GpuProgramParamLayout* layouts[6];
    } record{};
    static_assert(sizeof(Record) == 96);
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// 10038: the record, then the bytes when has-data.
struct CmdUpdateConstantBuffer
{
    struct Record
    {
        int32_t id;
        uint32_t unwritten0;
        uint64_t size;
        uint8_t hasData;
        uint8_t unwritten1[7];
    } record{};
    const void* data = nullptr;
    static_assert(sizeof(Record) == 24);
    uint64_t LargestInlineItem() const { return record.hasData ? record.size : 0; }
    template <class S>
    void Transfer(S& s)
    {
        s.Record8(record);
        if (record.hasData)
            s.Bytes(data, static_cast<uint32_t>(record.size));
    }
};

// 10054: pose buffer and bone count; the matrices follow as bulk data.
struct CmdUpdateSkinPoses
{
    ThreadedGPUSkinPoseBuffer* poseBuffer = nullptr;
    uint32_t boneCount = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.Ptr(poseBuffer);
        s.U32(boneCount);
    }
};

// 10055: the skinning job with its proxies; the worker swaps in the real buffers.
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

// 10056, 10057, 10058: surface and format (or previous texture).
struct CmdSurfaceAndValue
{
    ClientRenderSurface* surface = nullptr;
    uint32_t value = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.Ptr(surface);
        s.U32(value);
    }
};

// 10062, 10064, 10128: two surfaces as two items; 10063: one 16-byte record.
struct CmdTwoSurfaces
{
    ClientRenderSurface* first = nullptr;
    ClientRenderSurface* second = nullptr;
    template <class S>
    void Transfer(S& s)
    {
        s.Ptr(first);
        s.Ptr(second);
    }
};
struct CmdResolveDepth
{
    struct Record
    {
        ClientRenderSurface* source;
        ClientRenderSurface* destination;
    } record{};
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// 10061
struct CmdSetRenderTargets
{
    GfxRenderTargetSetup setup{};
    template <class S>
    void Transfer(S& s) { s.Record8(setup); }
};

// 10065
struct CmdSetSurfaceFlags
{
    struct Record
    {
        ClientRenderSurface* surface;
        uint32_t setBits;
        uint32_t keepMask;
    } record{};
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// 10067
struct CmdRegisterNativeTexture
{
    struct Record
    {
        TextureID texture;
        uint32_t unwritten0;
        uint64_t nativeHandle;
        int32_t dimension;
        uint32_t unwritten1;
    } record{};
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// 10069; the pixels follow as bulk data under the upload flags.
struct CmdUploadTexture2D
{
    struct Record
    {
        TextureID texture;
        int32_t dimension;
        uint32_t size;
        int32_t width;
        int32_t height;
        int32_t format;
        int32_t mipCount;
        uint32_t uploadFlags;
        int32_t usageMode;
        int32_t colorSpace;
    } record{};
    static_assert(sizeof(Record) == 40);
    template <class S>
    void Transfer(S& s) { s.Record(record); }
};

// 10070; the pixels follow as bulk data, never by address.
struct CmdUploadTextureSubData2D
{
    struct Record
    {
        TextureID texture;
        uint32_t size;
        int32_t mip;
        int32_t x;
        int32_t y;
        int32_t width;
        int32_t height;
        int32_t format;
        int32_t colorSpace;
    } record{};
    static_assert(sizeof(Record) == 36);
    template <class S>
    void Transfer(S& s) { s.Record(record); }
};

// 10071
struct CmdUploadTextureCube
{
    struct Record
    {
        TextureID texture;
        uint32_t size;
        int32_t faceSize;
        int32_t width;
        int32_t format;
        int32_t mipCount;
        uint32_t uploadFlags;
        int32_t colorSpace;
    } record{};
    static_assert(sizeof(Record) == 32);
    template <class S>
    void Transfer(S& s) { s.Record(record); }
};

// 10072
struct CmdUploadTexture3D
{
    struct Record
    {
        TextureID texture;
        uint32_t size;
        int32_t width;
        int32_t height;
        int32_t depth;
        int32_t format;
        int32_t mipCount;
        uint32_t uploadFlags;
    } record{};
    static_assert(sizeof(Record) == 32);
    template <class S>
    void Transfer(S& s) { s.Record(record); }
};

// 10073; the elements follow as bulk data under the upload flags.
struct CmdUploadTexture2DArray
{
    struct Record
    {
        TextureID texture;
        uint32_t unwritten0;
        uint64_t elementSize;
        int32_t width;
        int32_t height;
        int32_t count;
        int32_t format;
        int32_t mipCount;
        uint32_t uploadFlags;
        int32_t colorSpace;
        uint32_t unwritten1;
    } record{};
    static_assert(sizeof(Record) == 48);
    uint64_t DataSize() const { return record.elementSize * static_cast<uint64_t>(record.count > 0 ? record.count : 0); }
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// 10074; six faces per cube follow as bulk data.
struct CmdUploadTextureCubeArray
{
    struct Record
    {
        TextureID texture;
        uint32_t unwritten0;
        uint64_t faceSize;
        int32_t width;
        int32_t count;
        int32_t format;
        int32_t mipCount;
        uint32_t uploadFlags;
        int32_t colorSpace;
    } record{};
    static_assert(sizeof(Record) == 40);
    uint64_t DataSize() const { return record.faceSize * 6u * static_cast<uint64_t>(record.count > 0 ? record.count : 0); }
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// 10078
struct CmdCopyTexture
{
    uint64_t sourceAndDestination = 0;
    template <class S>
    void Transfer(S& s) { s.U64Packed(sourceAndDestination); }
};

// 10083: signal byte, has-value byte, two zero bytes, the present number; then the value.
struct CmdPresentFrame
{
    struct Header
    {
        uint8_t signalPresent;
        uint8_t hasValue;
        uint8_t zero[2];
        uint32_t presentNumber;
    };
    uint64_t header = 0;
    uint32_t value = 0;
    Header Fields() const
    {
        Header h;
        std::memcpy(&h, &header, sizeof(h));
        return h;
    }
    void SetFields(const Header& h) { std::memcpy(&header, &h, sizeof(h)); }
    template <class S>
    void Transfer(S& s)
    {
        s.U64Packed(header);
        if (Fields().hasValue)
            s.U32(value);
    }
};

// 10095
struct CmdCaptureScreenshot
{
    struct Record
    {
        int32_t left;
        int32_t bottom;
        int32_t width;
        int32_t height;
        uint8_t* destination;
        uint8_t* result;
    } record{};
    static_assert(sizeof(Record) == 32);
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// 10096
struct CmdReadbackImage
{
    struct Record
    {
        ImageReference* image;
        int32_t left;
        int32_t bottom;
        int32_t width;
        int32_t height;
        int32_t destX;
        int32_t destY;
        uint8_t* result;
    } record{};
    static_assert(sizeof(Record) == 40);
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// 10097
struct CmdCopyFramebuffer
{
    struct Record
    {
        ClientRenderSurface* color;
        ClientRenderSurface* depth;
        int32_t x;
        int32_t y;
        int32_t width;
        int32_t height;
    } record{};
    static_assert(sizeof(Record) == 32);
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// 10098
struct CmdResetRenderContext
{
    uint64_t contextHandle = 0;
    ClientRenderSurface* color = nullptr;
    ClientRenderSurface* depth = nullptr;
    template <class S>
    void Transfer(S& s)
    {
        s.U64(contextHandle);
        s.Ptr(color);
        s.Ptr(depth);
    }
};

// 10105
struct CmdDepthBias
{
    float bias = 0.0f;
    float slopeBias = 0.0f;
    template <class S>
    void Transfer(S& s)
    {
        s.F32(bias);
        s.F32(slopeBias);
    }
};

// 10112; the data follows as bulk data when has-data.
struct CmdUpdateBuffer
{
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

// 10113; the staged bytes follow as bulk data.
struct CmdEndBufferWrite
{
    struct Record
    {
        ThreadedBuffer* buffer;
        uint64_t offset;
        uint64_t size;
    } record{};
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// 10115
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

// 10127
struct CmdAllocSurface
{
    ClientRenderSurface* surface = nullptr;
    uint8_t color = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.Ptr(surface);
        s.U8(color);
    }
};

// 10142
struct CmdPluginEvent
{
    uint64_t callback = 0;
    uint32_t eventId = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.U64(callback);
        s.U32(eventId);
    }
};

// 10147, 10148
struct CmdIndexAndValue
{
    uint32_t index = 0;
    uint32_t value = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.U32(index);
        s.U32(value);
    }
};

// 10174: texture and name length packed, then the name with its zero.
struct CmdTextureName
{
    uint64_t textureAndLength = 0;
    const void* name = nullptr;
    uint32_t Length() const { return static_cast<uint32_t>(textureAndLength >> 32); }
    uint64_t LargestInlineItem() const { return Length(); }
    template <class S>
    void Transfer(S& s)
    {
        s.U64Packed(textureAndLength);
        s.Bytes(name, Length());
    }
};

// 10175-10177: the object and the name length, then the name with its zero.
struct CmdObjectName
{
    struct Record
    {
        void* object;
        uint32_t length;
        uint32_t unwritten;
    } record{};
    const void* name = nullptr;
    uint64_t LargestInlineItem() const { return record.length; }
    template <class S>
    void Transfer(S& s)
    {
        s.Record8(record);
        s.Bytes(name, record.length);
    }
};

// --- Dynamic geometry, display lists and asynchronous uploads. The geometry-job and upload commands
// are not played yet: the worker reads them whole and skips them so the stream stays in step. -----

// 10042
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

// 10045: the device batcher begins on the worker (the declaration is the client's proxy).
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

// 10046: the vertex source and the indices stay the caller's memory until the worker has run it.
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

// 10043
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

// 10116: the header; the vertices and (when indexed) the indices follow in the streamed form.
struct CmdDynamicVBOChunkDraw
{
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

// 10117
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

// 10179
struct CmdUploadAsyncResources
{
    uint32_t timeSlice = 0;
    uint32_t bufferSize = 0;
    uint32_t stopTexture = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.U32(timeSlice);
        s.U32(bufferSize);
        s.U32(stopTexture);
    }
};

// 10180
struct CmdWaitForAsyncUpload
{
    struct Record
    {
        void* request;
        uint64_t requestId;
    };
    uint32_t texture = 0;
    Record record{};
    uint32_t bufferSize = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.U32(texture);
        s.Record8(record);
        s.U32(bufferSize);
    }
};

// --- Copies, sparse textures, compute and procedural draws ---------------------------------------

// Commands of N u32 items (10145, 10146, 10162, 10163; 10147/10148 use CmdIndexAndValue).
template <int N>
struct CmdWords
{
    uint32_t words[N] = {};
    template <class S>
    void Transfer(S& s)
    {
        for (uint32_t& word : words)
            s.U32(word);
    }
};

// 10079 (8 words), 10080 (14 words): one record of u32 arguments.
template <int N>
struct CmdWordRecord
{
    struct Record
    {
        uint32_t words[N];
    } record{};
    template <class S>
    void Transfer(S& s) { s.Record(record); }
};

// 10076: the six arguments, then the result cell.
struct CmdCreateSparseTexture
{
    struct Record
    {
        uint32_t arguments[6];
        SparseTextureInfo* result;
    } record{};
    static_assert(sizeof(Record) == 32);
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// 10077; the tile's bytes follow as bulk data when the size is not 0.
struct CmdUploadSparseTile
{
    struct Record
    {
        TextureID texture;
        int32_t tileX;
        int32_t tileY;
        int32_t mip;
        uint32_t size;
        int32_t rowPitch;
    } record{};
    static_assert(sizeof(Record) == 24);
    template <class S>
    void Transfer(S& s) { s.Record(record); }
};

// 10143: buffer id and size; the data follows in the streamed form.
struct CmdComputeBufferData
{
    uint32_t buffer = 0;
    uint64_t size = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.U32(buffer);
        s.U64(size);
    }
};

// 10144
struct CmdGetComputeBufferData
{
    uint32_t buffer = 0;
    uint64_t size = 0;
    void* destination = nullptr;
    template <class S>
    void Transfer(S& s)
    {
        s.U32(buffer);
        s.U64(size);
        s.Ptr(destination);
    }
};

// 10150: the new cell and the code size; the code follows in the streamed form.
struct CmdCreateComputeProgram
{
    ComputeProgramCell* cell = nullptr;
    uint64_t size = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.Ptr(cell);
        s.U64(size);
    }
};

// 10152
struct CmdResolveComputeResources
{
    struct Record
    {
        ComputeProgramCell* cell;
        ComputeKernelResources* kernel;
        ComputeConstantBufferList* constantBuffers;
        ComputeUniformList* uniforms;
        uint8_t preserveLayout;
        uint8_t unwritten[7];
    } record{};
    static_assert(sizeof(Record) == 40);
    template <class S>
    void Transfer(S& s) { s.Record8(record); }
};

// 10153, 10154: the count, then each record as an item of its own.
struct CmdConstantBufferRecords
{
    uint32_t count = 0;
    ComputeConstantBufferRecord* records[kMaxComputeConstantBuffers] = {};
    template <class S>
    void Transfer(S& s)
    {
        s.U32(count);
        if (count > kMaxComputeConstantBuffers)
            count = 0; // never written so; a reader of a damaged stream stops here
        for (uint32_t i = 0; i < count; ++i)
            s.Ptr(records[i]);
    }
};

// 10157: count and dirty mask, per buffer its record, bind index, size and offset, then the data size;
// the data follows in the streamed form.
struct CmdUpdateComputeConstantBuffers
{
    struct Entry
    {
        ComputeConstantBufferRecord* record = nullptr;
        uint32_t bindIndex = 0;
        uint32_t size = 0;
        uint32_t offset = 0;
    };
    uint32_t count = 0;
    uint32_t dirtyMask = 0;
    Entry entries[kMaxComputeConstantBuffers] = {};
    uint64_t dataSize = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.U32(count);
        if (count > kMaxComputeConstantBuffers)
            count = 0;
        s.U32(dirtyMask);
        for (uint32_t i = 0; i < count; ++i)
        {
            s.Ptr(entries[i].record);
            s.U32(entries[i].bindIndex);
            s.U32(entries[i].size);
            s.U32(entries[i].offset);
        }
        s.U64(dataSize);
    }
};

// 10159: the bindings of a dispatch, one field per item. Textures (texture, unit, sampler kind); the
// sampler group stays empty (the device's samplers come with the textures); buffers (id, binding,
// counter binding); random writes (target, id, two unused words, counter binding). The counter
// bindings are 8-byte items at 4-byte alignment.
struct CmdUpdateComputeResources
{
    ComputeResourceBindings bindings;
    // Where the reader puts the arrays; the writer reads the caller's.
    dynamic_array<ComputeTextureBinding>* textureStore = nullptr;
    dynamic_array<ComputeBufferBinding>* bufferStore = nullptr;
    dynamic_array<ComputeRandomWriteBinding>* randomWriteStore = nullptr;

    template <class S>
    void Transfer(S& s)
    {
        TransferGroup(s, bindings.textures, bindings.textureCount, textureStore, [&s](ComputeTextureBinding& b) {
            uint32_t unit = static_cast<uint32_t>(b.unit), kind = static_cast<uint32_t>(b.samplerKind);
            s.U32(b.texture);
            s.U32(unit);
            s.U32(kind);
            b.unit = static_cast<int32_t>(unit);
            b.samplerKind = static_cast<int32_t>(kind);
        });
        uint32_t samplerCount = 0;
        s.U32(samplerCount);
        for (uint32_t i = 0; i < samplerCount; ++i)
        {
            uint32_t unused = 0;
            s.U32(unused);
        }
        TransferGroup(s, bindings.buffers, bindings.bufferCount, bufferStore, [&s](ComputeBufferBinding& b) {
            uint32_t binding = static_cast<uint32_t>(b.binding);
            uint64_t counter = static_cast<uint64_t>(b.counterBinding);
            s.U32(b.buffer);
            s.U32(binding);
            s.U64Packed(counter);
            b.binding = static_cast<int32_t>(binding);
            b.counterBinding = static_cast<int64_t>(counter);
        });
        TransferGroup(s, bindings.randomWrites, bindings.randomWriteCount, randomWriteStore, [&s](ComputeRandomWriteBinding& b) {
            uint32_t target = static_cast<uint32_t>(b.target), unused0 = 0, unused1 = 0;
            uint64_t counter = static_cast<uint64_t>(b.counterBinding);
            s.U32(target);
            s.U32(b.id);
            s.U32(unused0);
            s.U32(unused1);
            s.U64Packed(counter);
            b.target = static_cast<int32_t>(target);
            b.counterBinding = static_cast<int64_t>(counter);
        });
    }

private:
    // The count, then each element field by field: the writer from a copy of the caller's element,
    // the reader into its store, which the bindings then name.
    template <class S, class T, class Fields>
    static void TransferGroup(S& s, const T*& items, int& count, dynamic_array<T>* store, Fields fields)
    {
        uint32_t n = count > 0 ? static_cast<uint32_t>(count) : 0u;
        s.U32(n);
        if constexpr (S::kReading)
        {
            store->resize_uninitialized(n);
            items = store->data();
        }
        count = static_cast<int>(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            T element = S::kReading ? T{} : items[i];
            fields(element);
            if constexpr (S::kReading)
                (*store)[i] = element;
        }
    }
};

// 10155
struct CmdCreateComputeBuffer
{
    uint32_t buffer = 0;
    uint64_t count = 0;
    uint64_t stride = 0;
    uint32_t flags = 0;
    template <class S>
    void Transfer(S& s)
    {
        s.U32(buffer);
        s.U64(count);
        s.U64(stride);
        s.U32(flags);
    }
};

// 10160 (three group counts), 10161 (argument buffer and offset): the cell, then the words.
template <int N>
struct CmdCellAndWords
{
    ComputeProgramCell* cell = nullptr;
    uint32_t words[N] = {};
    template <class S>
    void Transfer(S& s)
    {
        s.Ptr(cell);
        for (uint32_t& word : words)
            s.U32(word);
    }
};

// 10164: topology, index buffer, index count, instance count, first index; 10165: topology, index
// buffer, argument buffer, offset.
template <int N>
struct CmdIndexedNullGeometry
{
    uint32_t topology = 0;
    ThreadedBuffer* indexBuffer = nullptr;
    uint32_t words[N] = {};
    template <class S>
    void Transfer(S& s)
    {
        s.U32(topology);
        s.Ptr(indexBuffer);
        for (uint32_t& word : words)
            s.U32(word);
    }
};
