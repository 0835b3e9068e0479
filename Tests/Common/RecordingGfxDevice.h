/*
 * Graphics devices that log the operations they are asked for instead of drawing. A macro list
 * generates a recording override for each abstract operation on top of a chosen base class; a
 * second layer replaces the overrides whose results the base depends on, keeping real surfaces,
 * buffers and targets; a third, on the threadable base, adds argument values and copies of
 * uploaded bytes. These layers append to one shared call list, so its order is the order in which
 * operations reached the device. Pointers in the recorded draws are borrowed, while uploaded data
 * is copied because the caller's memory may be gone when a test looks.
 */
#pragma once

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

// A device for tests of what the device base class does: every operation a concrete device must
// implement is recorded by name and answers a neutral value; the few a base operation relies on
// (surfaces, buffers, render targets, dynamic storage) keep real state so the base's use of them
// can be checked. It draws nothing.
template <class T>
T RecordingDefaultResult()
{
    // A plain T{} cannot serve a void operation, so that case is split off at compile time. Other
    // result types are value-initialised, which gives null for pointers, 0 for numbers and false
    // for flags.
    if constexpr (std::is_void_v<T>)
        return;
    else
        return T{};
}

// The base is a parameter so that the same recorder can sit on GfxDevice or on
// GfxThreadableDevice. Because that base is a dependent type, derived templates must reach
// inherited members through this->.
template <class Base>
class RecordingGfxDeviceOps : public Base
{
public:
    // Grows with each recorded operation and is not cleared by the device. It has no lock of its
    // own.
    std::vector<std::string> calls;

    void Record(const char* name) { calls.push_back(name); }
    // Compares whole entries, not prefixes. After an entry "SetViewport 1 2 3 4", counting
    // "SetViewport" gives 0; the full text with its values gives 1.
    size_t CountCalls(const std::string& name) const
    {
        size_t count = 0;
        for (const std::string& call : calls)
            count += call == name ? 1 : 0;
        return count;
    }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Expands to nothing, so operations of this kind keep the implementation of the base class, which
// is the code under test.
#define RECORDING_GFX_BASE(ret, name, params)
// The params argument carries its own parentheses, so it can follow the name directly as a
// parameter list. The parameters go unused in the generated body, hence the silenced warning
// around this block.
#define RECORDING_GFX_PURE(ret, name, params) \
    ret name params override                  \
    {                                         \
        Record(#name);                        \
        return RecordingDefaultResult<ret>(); \
    }
// Deferred operations are recorded exactly like pure ones.
#define RECORDING_GFX_DEFERRED RECORDING_GFX_PURE
// Picks one of the macros above by pasting the kind onto the prefix: kind PURE becomes
// RECORDING_GFX_PURE. The slot is dropped. A kind without a matching macro fails to compile.
#define RECORDING_GFX_OVERRIDE(slot, kind, ret, name, params) RECORDING_GFX_##kind(ret, name, params)
    // An operation added to the list as PURE or DEFERRED gets its override here without further
    // edits; a class below needs its own override only to keep state or values.
    TAVIX_GFX_DEVICE_OPERATIONS(RECORDING_GFX_OVERRIDE)
#undef RECORDING_GFX_OVERRIDE
#undef RECORDING_GFX_DEFERRED
#undef RECORDING_GFX_PURE
#undef RECORDING_GFX_BASE
#pragma GCC diagnostic pop
};

class RecordingDynamicVBO : public DynamicVBO
{
public:
    void BeginFrame(uint32_t frame) override
    {
        // Noted before the base runs; the base call must stay, or the store would no longer
        // advance its frame.
        frames.push_back(frame);
        DynamicVBO::BeginFrame(frame);
    }
    std::vector<uint32_t> frames;
};

// A transient store that keeps each chunk's bytes and logs the draws, for tests of what reaches a
// back-end's store.
class ChunkRecordingDynamicVBO : public DynamicVBO
{
public:
    // Outlives the release of its handle, so a test can still read the bytes after the draw.
    struct Chunk
    {
        std::vector<uint8_t> vertices;
        std::vector<uint16_t> indices;
        uint32_t stride = 0;
    };
    // Ranges are copied, since the caller's array need not outlast the call; the declaration is
    // kept as a bare pointer, fit for comparing.
    struct Draw
    {
        uint32_t chunkID;
        uint32_t channels;
        uint32_t availableChannels;
        VertexDeclaration* declaration;
        std::vector<DynamicVBOChunkRange> ranges;
    };
    // A valid handle reuses its chunk and wipes the old contents; an invalid one gets a new chunk
    // first. Stride 12 with room for 100 vertices gives 1200 zeroed bytes.
    bool GetChunk(uint32_t stride, uint32_t maxVertices, uint32_t maxIndices, GfxPrimitiveType, DynamicVBOChunkHandle* handle) override
    {
        if (!IsChunkHandleValid(*handle))
            *handle = CreateChunkHandle();
        Chunk& chunk = chunks[handle->chunkID];
        chunk.stride = stride;
        chunk.vertices.assign(static_cast<size_t>(stride) * maxVertices, 0);
        chunk.indices.assign(maxIndices, 0);
        // These point straight into the chunk's vectors, so the caller's writes land in the
        // recorded bytes. The map does not move its nodes, so adding other chunks leaves the
        // pointers good; asking for this chunk again may not.
        handle->vertexData = maxVertices != 0 ? chunk.vertices.data() : nullptr;
        handle->indexData = maxIndices != 0 ? chunk.indices.data() : nullptr;
        return true;
    }
    // Cuts the chunk from the room reserved to the counts really used: of 1200 bytes at stride 12,
    // releasing 40 vertices keeps 480. The handle's pointers are cleared to end writing.
    void ReleaseChunk(DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices) override
    {
        Chunk& chunk = chunks[handle.chunkID];
        chunk.vertices.resize(static_cast<size_t>(chunk.stride) * vertices);
        chunk.indices.resize(indices);
        handle.vertexData = handle.indexData = nullptr;
    }
    void DrawChunk(const DynamicVBOChunkHandle& handle, const ChannelAssigns& channels, uint32_t availableChannels,
                   VertexDeclaration* declaration, const DynamicVBOChunkRange* ranges, int rangeCount) override
    {
        // As the stores do: a chunk without vertices, or indexed without indices, draws nothing.
        const auto found = chunks.find(handle.chunkID);
        // Shrinking a vector keeps its capacity, which is how a chunk that had index room is told
        // from one that never did. Reserving 6 indices and releasing 0 leaves capacity but no
        // size, so the draw is dropped; a chunk that never had index room passes with its vertices
        // alone.
        if (found == chunks.end() || found->second.vertices.empty() ||
            (found->second.indices.capacity() != 0 && found->second.indices.empty()))
            return;
        Draw draw{handle.chunkID, channels.channelMask, availableChannels, declaration, {}};
        if (ranges != nullptr)
            draw.ranges.assign(ranges, ranges + rangeCount);
        draws.push_back(draw);
    }
    std::map<uint32_t, Chunk> chunks;
    std::vector<Draw> draws;
};

// Holds the bytes of the latest upload, not a history; the counter tells how many uploads there
// were.
class RecordingGfxBuffer : public GfxBuffer
{
public:
    using GfxBuffer::GfxBuffer;
    std::vector<uint8_t> contents;
    int uploads = 0;
};

// Overrides here replace the generated ones, so an operation shows up in the call list only if its
// body calls Record itself. The struct size and the active target getters do not.
template <class Base>
class RecordingGfxDeviceT : public RecordingGfxDeviceOps<Base>
{
public:
    static constexpr int kSurfaceStructSize = 48;

    // Answers of the platform surface operations.
    bool colorSurfacePlatformResult = true;
    // Set to false to make the platform step report failure; the attempt is recorded either way.
    bool depthSurfacePlatformResult = true;
    GfxRenderTargetSetup activeTargets{};
    int destroyedSurfaces = 0;

    // Must happen here rather than be left to the base destructor: once this destructor ends,
    // virtual calls no longer reach the overrides of this class, DeleteBuffer among them.
    ~RecordingGfxDeviceT() override { this->ReleaseImmediateAndDefaultBuffers(); }

    int RenderSurfaceStructSize(bool) override { return kSurfaceStructSize; }
    bool CreateColorSurfacePlatform(RenderSurfaceHandle, int) override
    {
        this->Record("CreateColorSurfacePlatform");
        return colorSurfacePlatformResult;
    }
    bool CreateDepthSurfacePlatform(RenderSurfaceHandle, int) override
    {
        this->Record("CreateDepthSurfacePlatform");
        return depthSurfacePlatformResult;
    }
    void DestroyRenderSurfacePlatform(RenderSurfaceHandle) override
    {
        this->Record("DestroyRenderSurfacePlatform");
        destroyedSurfaces++;
    }

    void SetRenderTargets(const GfxRenderTargetSetup& setup) override
    {
        this->Record("SetRenderTargets");
        activeTargets = setup;
    }
    RenderSurfaceHandle GetActiveRenderColorSurface(int index) override
    {
        // An index outside the bound colours answers null: with one colour bound, 0 gives its
        // handle and 1 gives null.
        return index >= 0 && index < activeTargets.colorCount ? activeTargets.color[index] : nullptr;
    }
    RenderSurfaceHandle GetActiveRenderDepthSurface() override { return activeTargets.depth; }
    int GetActiveRenderTargetCount() override { return activeTargets.colorCount; }

    GfxBuffer* CreateVertexBuffer() override { return MakeBuffer(kGfxBufferTargetVertex); }
    GfxBuffer* CreateIndexBuffer() override { return MakeBuffer(kGfxBufferTargetIndex); }
    void UpdateBuffer(GfxBuffer* buffer, int usageMode, int dataKind, size_t size, const void* data, int) override
    {
        this->Record("UpdateBuffer");
        // The cast holds because MakeBuffer creates the buffers of this device as
        // RecordingGfxBuffer. A pointer from elsewhere must not be passed in.
        RecordingGfxBuffer* recording = static_cast<RecordingGfxBuffer*>(buffer);
        recording->SetUsageMode(usageMode);
        recording->SetDataKind(dataKind);
        recording->SetBufferSize(size);
        // Replaces the former contents whole, so data must point to at least size readable bytes.
        recording->contents.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
        recording->uploads++;
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        this->Record("DeleteBuffer");
        // Unlinked before it is freed, so that the base's bookkeeping from LinkBuffer is not left
        // with a dead pointer.
        this->UnlinkBuffer(buffer);
        TAVIX_DELETE(static_cast<RecordingGfxBuffer*>(buffer), MemoryLabel::GfxDevice);
    }

    DynamicVBO* CreateDynamicVBO() override
    {
        this->Record("CreateDynamicVBO");
        return TAVIX_NEW(RecordingDynamicVBO, MemoryLabel::GfxDevice);
    }

    // Gives the device display surfaces, as a back-end does when it starts.
    void CreateBackBuffer(int width, int height)
    {
        // Calling this again without ReleaseBackBuffer would overwrite the handles and lose the
        // first pair.
        this->m_BackBufferColor = this->AllocRenderSurface(true);
        this->m_BackBufferDepth = this->AllocRenderSurface(false);
        for (RenderSurfaceHandle surface : {this->m_BackBufferColor, this->m_BackBufferDepth})
        {
            surface->width = width;
            surface->height = height;
            surface->backBuffer = 1;
        }
    }
    // Clears the handles after freeing them, which lets the threadable device's destructor see
    // that nothing is left to release. RecordingGfxDeviceT's own destructor does not call this.
    void ReleaseBackBuffer()
    {
        this->DeallocRenderSurface(this->m_BackBufferColor);
        this->DeallocRenderSurface(this->m_BackBufferDepth);
        this->m_BackBufferColor = nullptr;
        this->m_BackBufferDepth = nullptr;
    }

    // Lets a test stand in for a scheduler: a geometry job with its fence.
    uint32_t AddGeometryJob(const JobTicket& ticket)
    {
        const uint32_t fence = this->m_GeometryJobFences.Allocate();
        // The masked part of the fence selects the job's record; the whole fence is what the
        // validity check takes.
        this->GetGeometryJobRecord(fence & VersionedHandlePool::kIndexMask).ticket = ticket;
        m_AddedJobFences.push_back(fence);
        return fence;
    }
    // Jobs added above whose fence has not been ended.
    size_t GetGeometryJobCount() const
    {
        // Ended fences stay in the list, so each one is checked again on every call: three added
        // and one ended gives 2.
        size_t live = 0;
        for (uint32_t fence : m_AddedJobFences)
            live += this->m_GeometryJobFences.IsValid(fence) ? 1 : 0;
        return live;
    }
    size_t GetGeometryJobRecordCount() const { return this->m_GeometryJobs.size(); }

private:
    std::vector<uint32_t> m_AddedJobFences;

    GfxBuffer* MakeBuffer(GfxBufferTarget target)
    {
        // The list gets the name of the public operation, so a test need not know that both share
        // this helper.
        this->Record(target == kGfxBufferTargetIndex ? "CreateIndexBuffer" : "CreateVertexBuffer");
        RecordingGfxBuffer* buffer = TAVIX_NEW(RecordingGfxBuffer, MemoryLabel::GfxDevice, target);
        this->LinkBuffer(buffer);
        return buffer;
    }
};

using RecordingGfxDevice = RecordingGfxDeviceT<GfxDevice>;

// A back-end as the threaded client drives it: the recording device on the threadable base, with the
// values of the calls a replay test checks written into the call list ("SetViewport 1 2 3 4"). The
// worker thread records; read the list only after the client has waited for the worker (Finish).
class RecordingThreadableGfxDevice : public RecordingGfxDeviceT<GfxThreadableDevice>
{
public:
    // Keeps the number of ranges but not the ranges themselves. Buffers stand in stream order.
    struct Draw
    {
        GfxBuffer* indexBuffer;
        std::vector<GfxBuffer*> vertexBuffers;
        VertexDeclaration* declaration;
        uint32_t channels;
        int rangeCount;
    };
    // Runs before the base destructors, while the surfaces can still be handed back through the
    // device.
    ~RecordingThreadableGfxDevice() override
    {
        if (this->m_BackBufferColor != nullptr)
            this->ReleaseBackBuffer();
    }

    std::vector<Draw> draws;
    int declarationLookups = 0;
    int contextAcquires = 0;
    int contextReleases = 0;
    std::vector<std::vector<uint8_t>> shaderBlocks;

    // Braced lists refuse narrowing, so callers cast size_t, floats and scoped enums themselves,
    // while int and uint32_t widen unaided.
    void RecordValues(const char* name, std::initializer_list<long long> values)
    {
        std::string text = name;
        for (long long v : values)
            text += " " + std::to_string(v);
        this->calls.push_back(text);
    }

    void Clear(GfxClearFlags flags, const ColorRGBAf& color, float, int stencil) override
    {
        // Of the colour only red is kept, scaled and truncated: 0.5 becomes 127. The depth value
        // is not recorded.
        RecordValues("Clear", {static_cast<long long>(flags), static_cast<long long>(color.r * 255.0f), stencil});
    }
    void SetViewport(const RectInt& rect) override { RecordValues("SetViewport", {rect.x, rect.y, rect.width, rect.height}); }
    void SetScissorRect(const RectInt& rect) override { RecordValues("SetScissorRect", {rect.x, rect.y, rect.width, rect.height}); }
    // Every layout gets the same declaration, so the counter, not the pointer, shows how often a
    // lookup reached the device.
    VertexDeclaration* GetVertexDeclaration(const VertexChannelLayout&) override
    {
        ++declarationLookups;
        return &m_Declaration;
    }
    void DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount, const DrawBuffersRange*,
                     int rangeCount, VertexDeclaration* declaration, const ChannelAssigns& channels) override
    {
        Draw draw{indexBuffer, {}, declaration, channels.channelMask, rangeCount};
        for (int i = 0; i < streamCount; ++i)
            draw.vertexBuffers.push_back(streams[i].buffer);
        draws.push_back(draw);
        this->Record("DrawBuffers");
    }
    void UploadTexture2D(TextureID texture, int, const uint8_t* data, size_t size, int width, int height, int, int, uint32_t,
                         int, int) override
    {
        RecordValues("UploadTexture2D", {static_cast<long long>(texture), static_cast<long long>(size), width, height});
        uploadedTexture.assign(data, data + size);
    }
    void PresentFrameImpl() override { this->Record("PresentFrameImpl"); }
    void AcquireContextOnCurrentThread() override { ++contextAcquires; }
    void ReleaseContextFromCurrentThread() override { ++contextReleases; }
    // All three arrays are indexed by stage and must have six entries. Earlier blocks are dropped,
    // so shaderBlocks describes the latest call.
    void SetShadersOnRenderThread(GpuProgram* const* programs, const GpuProgramParamLayout* const*,
                                  const uint8_t* const* parameterBuffers) override
    {
        this->Record("SetShadersOnRenderThread");
        shaderBlocks.clear();
        for (int stage = 0; stage < 6; ++stage)
        {
            const uint8_t* block = parameterBuffers[stage];
            // Copies the first 16 bytes, so a block must be at least that long. A stage without a
            // program or block still adds an empty entry, which keeps the position equal to the
            // stage number.
            shaderBlocks.emplace_back(programs[stage] != nullptr && block != nullptr ? std::vector<uint8_t>(block, block + 16)
                                                                                      : std::vector<uint8_t>());
        }
    }

    // Shared by the 2D, array and cube array uploads; the latest one replaces the rest.
    std::vector<uint8_t> uploadedTexture;

    // Compute, copies and procedural draws: values recorded, a compute program of the device's own.
    void CopyTextureElement(TextureID source, int sourceElement, int, int, TextureID destination, int, int, int) override
    {
        RecordValues("CopyTextureElement", {static_cast<long long>(source), sourceElement, static_cast<long long>(destination)});
    }
    SparseTextureInfo CreateSparseTexture(TextureID texture, int width, int, int, int, int) override
    {
        RecordValues("CreateSparseTexture", {static_cast<long long>(texture), width});
        return SparseTextureInfo{32, 16};
    }
    ComputeProgram* CreateComputeProgram(const uint8_t* code, size_t size) override
    {
        // Records the size and the last byte, so a test can see that the code arrived to its end:
        // four bytes ending in 9 give "CreateComputeProgram 4 9". The size must be at least 1.
        RecordValues("CreateComputeProgram", {static_cast<long long>(size), code[size - 1]});
        return &computeProgram;
    }
    void DispatchComputeProgram(ComputeProgram* program, int x, int y, int z) override
    {
        // The leading 1 or 0 says whether the program is the one this device handed out, since an
        // address could not be compared as text.
        RecordValues("DispatchComputeProgram", {program == &computeProgram ? 1 : 0, x, y, z});
    }
    void DestroyComputeProgram(ComputeProgram*& program) override
    {
        RecordValues("DestroyComputeProgram", {program == &computeProgram ? 1 : 0});
        // Clears the caller's pointer but frees nothing, because the program is a member of the
        // device.
        program = nullptr;
    }
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override
    {
        RecordValues("SetComputeBufferData", {static_cast<long long>(buffer), static_cast<long long>(size)});
        computeData.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    }
    void GetComputeBufferData(ComputeBufferID, void* destination, size_t size) override
    {
        // One store serves every compute buffer, so this reads back the latest
        // SetComputeBufferData whatever id is asked for. Destination bytes beyond the stored size
        // are left untouched.
        std::memcpy(destination, computeData.data(), std::min(size, computeData.size()));
    }
    void DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount, int instanceCount, int firstIndex) override
    {
        RecordValues("DrawIndexedNullGeometry", {static_cast<long long>(topology), indexCount, instanceCount, firstIndex});
        lastIndexBuffer = indexBuffer;
    }

    // Constant buffers get ids from 100 up; an update records the ids and the bytes it would upload.
    void CreateComputeConstantBuffers(int count, const int* sizes, ComputeBufferID* outIds) override
    {
        for (int i = 0; i < count; ++i)
        {
            // Ids are not reused: creating sizes 64 and 16 on a new device records "100 64" and
            // "101 16" after the name, and the next call starts at 102.
            outIds[i] = nextConstantBuffer++;
            RecordValues("CreateComputeConstantBuffer", {static_cast<long long>(outIds[i]), sizes[i]});
        }
    }
    void DestroyComputeConstantBuffers(int count, ComputeBufferID* ids) override
    {
        for (int i = 0; i < count; ++i)
        {
            RecordValues("DestroyComputeConstantBuffer", {static_cast<long long>(ids[i])});
            // Zeroed after recording, so the list still shows which id was destroyed.
            ids[i] = 0;
        }
    }
    void UpdateComputeConstantBuffers(int count, const ComputeBufferID* ids, uint32_t dirtyMask, const int32_t* bindIndices,
                                      const uint32_t* sizes, const uint32_t* offsets, const uint8_t* data) override
    {
        for (int i = 0; i < count; ++i)
        {
            // Clean and unbound buffers are recorded too. With mask 5 and bind indices 0, 1, -1
            // the dirty values read 1, 0, 1, but only the first buffer's bytes are kept. The mask
            // has 32 bits, so count must not exceed 32.
            RecordValues("UpdateComputeConstantBuffer", {static_cast<long long>(ids[i]), bindIndices[i], (dirtyMask >> i) & 1u});
            if (data != nullptr && bindIndices[i] >= 0 && (dirtyMask & (1u << i)) != 0)
                constantBufferBytes.emplace_back(data + offsets[i], data + offsets[i] + sizes[i]);
        }
    }
    void UpdateComputeResources(const ComputeResourceBindings& bindings) override
    {
        // Entries come grouped by kind: textures, then buffers, then random writes, each in the
        // order of its array.
        for (int i = 0; i < bindings.textureCount; ++i)
            RecordValues("BindComputeTexture", {static_cast<long long>(bindings.textures[i].texture), bindings.textures[i].unit,
                                                bindings.textures[i].samplerKind});
        for (int i = 0; i < bindings.bufferCount; ++i)
            RecordValues("BindComputeBuffer", {static_cast<long long>(bindings.buffers[i].buffer), bindings.buffers[i].binding,
                                               static_cast<long long>(bindings.buffers[i].counterBinding)});
        for (int i = 0; i < bindings.randomWriteCount; ++i)
            RecordValues("BindRandomWrite", {bindings.randomWrites[i].target, static_cast<long long>(bindings.randomWrites[i].id),
                                             static_cast<long long>(bindings.randomWrites[i].counterBinding)});
    }
    void SkinOnGPU(const GPUSkinningInfo& info, GPUSkinPoseBuffer* poseBuffer) override
    {
        RecordValues("SkinOnGPU", {info.sourceStride, info.vertexCount, info.bonesPerVertex, info.channelMask, info.lastInBatch ? 1 : 0});
        // The buffer pointers go to skinBuffers as source, bone, destination, since addresses
        // would make the text differ from run to run.
        skinBuffers = {info.sourceBuffer, info.boneBuffer, info.destinationBuffer};
        skinPose = poseBuffer;
    }
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int count, int format,
                              int, uint32_t, int) override
    {
        RecordValues("UploadTexture2DArray", {static_cast<long long>(texture), static_cast<long long>(elementSize), width, height, count,
                                              format});
        uploadedTexture.assign(data, data + elementSize * static_cast<size_t>(count));
    }
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceSize, int width, int count, int format, int,
                                uint32_t, int) override
    {
        RecordValues("UploadTextureCubeArray", {static_cast<long long>(texture), static_cast<long long>(faceSize), width, count, format});
        // Here count is the number of cubes and each has six faces: a face size of 64 and a count
        // of 2 copy 768 bytes.
        uploadedTexture.assign(data, data + faceSize * 6u * static_cast<size_t>(count));
    }

    class PoseBuffer : public GPUSkinPoseBuffer
    {
    public:
        uint32_t GetBoneCapacity() const override { return 0; }
    };
    // Hands out the same member each time, which is why the delete below records the call and
    // frees nothing.
    GPUSkinPoseBuffer* CreateGPUSkinPoseBuffer() override { return &poseBuffer; }
    void DeleteGPUSkinPoseBuffer(GPUSkinPoseBuffer*) override { this->Record("DeleteGPUSkinPoseBuffer"); }

    // A test that checks the sheets a replay applies reads them here (the sheet lives only during the call).
    void ApplyShaderProperties(const ShaderPropertySheet& properties) override
    {
        this->Record("ApplyShaderProperties");
        // Runs on the thread that applies the sheet, in the middle of the replay, so it should be
        // set before the replay starts.
        if (onApplyShaderProperties)
            onApplyShaderProperties(properties);
    }
    std::function<void(const ShaderPropertySheet&)> onApplyShaderProperties;

    // A back-end whose context is lost answers false; the worker then draws nothing.
    bool IsValidState() override { return validState; }
    DynamicVBO* CreateDynamicVBO() override { return TAVIX_NEW(ChunkRecordingDynamicVBO, MemoryLabel::GfxDevice); }
    // The cast depends on CreateDynamicVBO above; changing the type made there means changing it
    // here.
    ChunkRecordingDynamicVBO& Chunks() { return static_cast<ChunkRecordingDynamicVBO&>(this->GetDynamicVBO()); }
    // Atomic because a test may flip it on its own thread while the worker reads it.
    std::atomic<bool> validState{true};

    PoseBuffer poseBuffer;
    ComputeBufferID nextConstantBuffer = 100;
    std::vector<std::vector<uint8_t>> constantBufferBytes;
    std::vector<GfxBuffer*> skinBuffers;
    GPUSkinPoseBuffer* skinPose = nullptr;
    ComputeProgram computeProgram{77};
    std::vector<uint8_t> computeData;
    GfxBuffer* lastIndexBuffer = nullptr;

private:
    class Declaration : public VertexDeclaration
    {
    };
    // Lives as long as the device, so the pointer answered by GetVertexDeclaration stays good for
    // comparing in recorded draws.
    Declaration m_Declaration;
};
