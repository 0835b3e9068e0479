/*
 * Runs compute work in steps that share m_Compute. BindComputeProgram closes the render pass and
 * opens an encoder, UpdateComputeConstantBuffers and UpdateComputeResources fill it, and a
 * dispatch encodes the thread groups and closes it, so the next dispatch needs a new bind. Binding
 * a buffer also records the current command buffer on it as writer or counter user, and the CPU
 * accessors wait on that record before they touch the memory. A buffer with a counter has a second
 * copy of its data without the counter for the render stages, refreshed after CPU writes, count
 * copies and dispatches.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/ComputeMetal.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

// Compute on the Metal device: kernels as compute pipeline states, compute buffers under engine ids
// (CPU-visible, so reading one back waits for the command buffer that last wrote it), and one compute
// encoder per dispatch between render passes.

namespace
{
// The same stage numbers index m_BoundTextures and the constant buffer ring's slot table, so they
// must stay in step with ConstantBufferRing.
constexpr int kStageCompute = 0, kStageVertex = 1, kStageFragment = 2;
// Either flag alone gives the buffer a counter.
constexpr uint32_t kCounterFlags = kComputeBufferAppend | kComputeBufferCounter;
// A texture's slot is the low 16 bits of its unit: 0x10003 binds at slot 3.
constexpr int32_t kTextureSlotMask = 0xFFFF;
// Clears the sign bit, which marks a random-write target as a texture; the bits left are its slot.
constexpr int32_t kRandomWriteSlotMask = 0x7FFFFFFF;
constexpr size_t kIndirectDispatchBytes = 12; // three u32 thread-group counts

// Assembled byte by byte because the values may be unaligned: thread-group sizes follow source
// text of any length. Bytes 08 01 00 00 give 8 + 256 = 264.
uint32_t ReadLittleEndian32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) | (static_cast<uint32_t>(bytes[2]) << 16) |
           (static_cast<uint32_t>(bytes[3]) << 24);
}

// Whether bytes at offset lie within the buffer's length.
bool Fits(const MTLBuffer& buffer, uint64_t offset, uint64_t bytes)
{
    // The first test keeps the subtraction from wrapping, and no sum is formed that could
    // overflow. With a length of 100, offset 96 takes 4 bytes but not 5, and offset 101 fails at
    // once.
    return offset <= buffer.length() && bytes <= buffer.length() - offset;
}
} // namespace

// --- Programs ---

MTLComputePipelineState* GfxDeviceMetal::GetComputePipelineState(MTLFunction* function)
{
    // A hit may hold a null state from an earlier failure, so callers check the result even for a
    // known function.
    if (auto found = m_Compute.pipelines.find(function); found != m_Compute.pipelines.end())
        return found->second.second.get();
    MTLComputePipelineDescriptor descriptor;
    descriptor.computeFunction = MTLRef<MTLFunction>(function);
    MTLError error;
    MTLRef<MTLComputePipelineState> state =
        MTLRef<MTLComputePipelineState>::adopt(m_Device->newComputePipelineStateWithDescriptor(descriptor, &error));
    if (!state)
        ConsolePrintf("Metal: Error creating compute pipeline state: %s\n%s\n", error.localizedDescription.c_str(),
                      error.localizedFailureReason.c_str());
    // A failed state is cached too: the same function is not tried again.
    MTLComputePipelineState* raw = state.get();
    // The entry retains the function, so its address cannot be reused by another function while it
    // serves as a key. The raw pointer returned stays valid through the cache's own reference to
    // the state.
    m_Compute.pipelines.emplace(function, std::make_pair(MTLRef<MTLFunction>(function), std::move(state)));
    return raw;
}

// Splits the data into source and trailing sizes, then compiles, looks up the entry point and gets
// the pipeline state. A failure at any of these steps logs and returns null before a program
// object exists; the thread limit is checked last, on the finished object.
ComputeProgram* GfxDeviceMetal::CreateComputeProgram(const uint8_t* code, size_t size)
{
    if (!GetGraphicsCaps().hasComputeShaders)
        return nullptr;
    MTLRef<MTLLibrary> library;
    // The size must exceed the 12 trailing bytes, so at least one byte of source remains and the
    // subtraction cannot wrap. 1012 bytes of data give 1000 of source, with the sizes at byte
    // 1000.
    if (code != nullptr && size > kMetalThreadGroupSizeBytes)
        library = NewMetalLibraryFromSource(*m_Device, reinterpret_cast<const char*>(code), size - kMetalThreadGroupSizeBytes);
    if (!library)
    {
        ConsolePrintf("Metal: Failed to create compute library\n");
        return nullptr;
    }
    // adopt takes over the reference that the new... call returns, without adding another.
    MTLRef<MTLFunction> function = MTLRef<MTLFunction>::adopt(library->newFunctionWithName(kMetalKernelFunctionName));
    if (!function)
    {
        ConsolePrintf("Metal: Failed to get shader entry point\n");
        return nullptr;
    }
    MTLComputePipelineState* state = GetComputePipelineState(function.get());
    if (state == nullptr)
        return nullptr;
    MetalComputeProgram* program = TAVIX_NEW(MetalComputeProgram, MemoryLabel::GfxDevice);
    program->pipelineState = MTLRef<MTLComputePipelineState>(state);
    const uint8_t* sizes = code + size - kMetalThreadGroupSizeBytes;
    // Multiplied in 64 bits, since three u32 sizes can pass 32 bits. Sizes 32, 32, 2 make 2048
    // threads, which a pipeline limit of 1024 refuses.
    uint64_t threads = 1;
    for (int axis = 0; axis < 3; ++axis)
    {
        program->threadGroupSize[axis] = ReadLittleEndian32(sizes + 4 * axis);
        threads *= program->threadGroupSize[axis];
    }
    if (state->maxTotalThreadsPerThreadgroup() < threads)
    {
        ConsolePrintf("Metal: Compute shader has %d threads in a threadgroup which is more than the supported max of %d in this device\n",
                      static_cast<int>(std::min<uint64_t>(threads, INT32_MAX)),
                      static_cast<int>(std::min<uint64_t>(state->maxTotalThreadsPerThreadgroup(), INT32_MAX)));
        // DestroyComputeProgram takes its pointer by reference to the base type and nulls it,
        // hence the separate variable.
        ComputeProgram* refused = program;
        DestroyComputeProgram(refused);
        return nullptr;
    }
    return program;
}

// Takes the pointer by reference and nulls it, so a second call with the same variable does
// nothing.
void GfxDeviceMetal::DestroyComputeProgram(ComputeProgram*& program)
{
    if (program == nullptr)
        return;
    MetalComputeProgram* metal = static_cast<MetalComputeProgram*>(program);
    // UpdateComputeResources reads through activeProgram, so it must not outlive the object.
    // currentPipeline can stay, because the pipeline cache still retains that state.
    if (m_Compute.activeProgram == metal)
        m_Compute.activeProgram = nullptr;
    TAVIX_DELETE(metal, MemoryLabel::GfxDevice);
    program = nullptr;
}

// --- Buffers ---

MetalComputeBuffer* GfxDeviceMetal::FindComputeBuffer(ComputeBufferID id)
{
    // The pointer goes into the map's node: it survives inserting other ids but not erasing this
    // one.
    auto found = m_Compute.buffers.find(id);
    return found != m_Compute.buffers.end() ? &found->second : nullptr;
}

// Allocates zeroed memory for count * stride bytes, plus a counter if flagged. The record enters
// the map at the very end, so after a failed allocation the id stays unknown and calls that look
// it up do nothing.
void GfxDeviceMetal::CreateComputeBuffer(ComputeBufferID id, int count, int stride, uint32_t flags)
{
    if (m_Compute.buffers.count(id) != 0)
        return; // an existing id keeps its buffer
    // Widened before multiplying, so a large count and stride do not overflow int.
    int64_t size = static_cast<int64_t>(count) * stride;
    if (size <= 0)
    {
        ConsolePrintf("Metal: compute buffer with 0 size was requested\n");
        size = 1;
    }
    MetalComputeBuffer record;
    if ((flags & kCounterFlags) != 0)
    {
        // The counter comes on top of the data: 256 elements of 16 bytes need 4096 + 4 = 4100
        // bytes, with the data at byte 4 and a stage view of 4096.
        size += kMetalComputeCounterBytes;
        record.counterOffset = kMetalComputeCounterBytes;
    }
    record.buffer = MTLRef<MTLBuffer>::adopt(m_Device->newBufferWithLength(static_cast<uint64_t>(size)));
    if (!record.buffer)
    {
        ConsolePrintf("Metal: Error creating a buffer of %zu bytes\n", static_cast<size_t>(size));
        return;
    }
    record.buffer->setLabel("Compute_" + std::to_string(id));
    // Zeroing also starts the counter at 0.
    std::memset(record.buffer->contents(), 0, static_cast<size_t>(size));
    if (record.counterOffset != 0)
    {
        const uint64_t dataBytes = static_cast<uint64_t>(size - record.counterOffset);
        record.stageView = MTLRef<MTLBuffer>::adopt(m_Device->newBufferWithLength(dataBytes));
        if (!record.stageView)
        {
            ConsolePrintf("Metal: Error creating a buffer of %zu bytes\n", static_cast<size_t>(dataBytes));
            return;
        }
        record.stageView->setLabel("Compute_" + std::to_string(id) + " data");
        std::memset(record.stageView->contents(), 0, static_cast<size_t>(dataBytes));
    }
    m_Compute.buffers.emplace(id, std::move(record));
}

void GfxDeviceMetal::DestroyComputeBuffer(ComputeBufferID id)
{
    // Command buffers that use it keep the layer's buffer alive.
    m_Compute.buffers.erase(id);
}

NativeHandle GfxDeviceMetal::GetNativeComputeBufferPointer(ComputeBufferID id)
{
    // The handle is to the whole buffer, so with a counter the data starts at byte 4 of it.
    const MetalComputeBuffer* buffer = FindComputeBuffer(id);
    return buffer != nullptr ? buffer->buffer.get() : nullptr;
}

// Blocks until the given command buffer's writes are visible to the CPU. It may commit the current
// command buffer, which closes the open render pass and compute encoder, so a caller cannot go on
// encoding into either.
void GfxDeviceMetal::WaitForComputeWriter(MetalComputeBuffer& buffer, MTLCommandBuffer* commandBuffer)
{
    if (commandBuffer == nullptr)
        return;
    const MTLRef<MTLCommandBuffer> held(commandBuffer); // committing the current buffer drops the device's reference
    const MTLCommandBufferStatus status = commandBuffer->status();
    // Not committed yet: waiting now would never end, so the work is submitted first and a fresh
    // command buffer is begun for later encoding.
    if (status == MTLCommandBufferStatusNotEnqueued || status == MTLCommandBufferStatusEnqueued)
    {
        // Cleared because the commit below submits the encoded writes; left set, it would make the
        // last branch commit a second time.
        buffer.pending = false;
        BreakRenderPass();
        EndComputeEncoding();
        CommitCommandBuffer(false);
        BeginCommandBuffer();
    }
    // Read again because the commit above changes the status. A command buffer that has already
    // finished needs no wait.
    const MTLCommandBufferStatus committed = commandBuffer->status();
    if (committed == MTLCommandBufferStatusCommitted || committed == MTLCommandBufferStatusScheduled)
        commandBuffer->waitUntilCompleted();
    // Still set when commandBuffer had been committed before this call, since the first branch was
    // then skipped.
    if (buffer.pending)
    {
        BreakRenderPass();
        EndComputeEncoding();
        CommitCommandBuffer(true);
        BeginCommandBuffer();
        buffer.pending = false;
    }
}

void GfxDeviceMetal::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size)
{
    MetalComputeBuffer* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || data == nullptr)
        return;
    // Waiting first keeps a kernel still running from overwriting the new data after the copy.
    if (buffer->writer)
    {
        WaitForComputeWriter(*buffer, buffer->writer.get());
        buffer->writer.reset();
    }
    // More bytes than the buffer holds past its counter are not written past its end.
    const size_t capacity = static_cast<size_t>(buffer->buffer->length() - static_cast<uint64_t>(buffer->counterOffset));
    // Writing starts past the counter, which keeps its value. A buffer of 4100 bytes with a
    // counter takes at most 4096.
    std::memcpy(static_cast<uint8_t*>(buffer->buffer->contents()) + buffer->counterOffset, data, std::min(size, capacity));
    if (buffer->stageView)
        std::memcpy(buffer->stageView->contents(), data, std::min(size, capacity));
}

// Copies the data without the counter into destination. If a command buffer is recorded as writer,
// the call stalls until that has finished.
void GfxDeviceMetal::GetComputeBufferData(ComputeBufferID id, void* destination, size_t size)
{
    MetalComputeBuffer* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || destination == nullptr)
        return;
    if (buffer->writer)
    {
        WaitForComputeWriter(*buffer, buffer->writer.get());
        buffer->writer.reset(); // completed: holding it would only keep its resources alive
    }
    // A destination smaller than the data takes only what fits.
    const size_t available = static_cast<size_t>(buffer->buffer->length() - static_cast<uint64_t>(buffer->counterOffset));
    std::memcpy(destination, static_cast<const uint8_t*>(buffer->buffer->contents()) + buffer->counterOffset, std::min(available, size));
}

// Does nothing for a buffer without a counter, whose first bytes are data.
void GfxDeviceMetal::SetComputeBufferCounter(ComputeBufferID id, uint32_t value)
{
    MetalComputeBuffer* buffer = FindComputeBuffer(id);
    if (buffer == nullptr || buffer->counterOffset == 0)
        return;
    // Waits on the counter's last user rather than the data's writer: a kernel can change the
    // counter through a binding that is not marked writable.
    if (buffer->counterUser)
    {
        WaitForComputeWriter(*buffer, buffer->counterUser.get());
        buffer->counterUser.reset();
    }
    std::memcpy(buffer->buffer->contents(), &value, sizeof(value));
}

// Copies on the GPU's timeline, so the count is the one left by work encoded earlier, with no CPU
// wait here.
void GfxDeviceMetal::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset)
{
    MetalComputeBuffer* from = FindComputeBuffer(source);
    MetalComputeBuffer* to = FindComputeBuffer(destination);
    // Offset counts from the destination's data. Offset 8 into a buffer with a counter lands at
    // byte 12 of the buffer and byte 8 of its stage view.
    if (from == nullptr || to == nullptr ||
        !Fits(*to->buffer, static_cast<uint64_t>(offset) + static_cast<uint64_t>(to->counterOffset), kMetalComputeCounterBytes) ||
        !Fits(*from->buffer, 0, kMetalComputeCounterBytes))
        return;
    // Metal allows one open encoder per command buffer, so both kinds are closed before the blit
    // encoder is made.
    BreakRenderPass();
    EndComputeEncoding();
    EnsureCommandBuffer();
    MTLCommandBuffer* commands = m_Commands.commandBuffer.get();
    MTLRef<MTLBlitCommandEncoder> blit = MTLRef<MTLBlitCommandEncoder>::adopt(commands != nullptr ? commands->blitCommandEncoder() : nullptr);
    if (!blit)
        return;
    blit->copyFromBuffer(from->buffer.get(), 0, to->buffer.get(), offset + static_cast<uint64_t>(to->counterOffset), kMetalComputeCounterBytes);
    if (to->stageView)
        blit->copyFromBuffer(from->buffer.get(), 0, to->stageView.get(), offset, kMetalComputeCounterBytes);
    blit->endEncoding();
    // Recorded as a write like a kernel's, so a later GetComputeBufferData on the destination
    // waits for this copy.
    to->pending = true;
    to->writer = MTLRef<MTLCommandBuffer>(commands);
}

// --- Binding and dispatch ---

MTLComputeCommandEncoder* GfxDeviceMetal::GetMetalComputeEncoder() const
{
    // A commit ends the open encoder on its own.
    return m_Compute.encoder && !m_Compute.encoder->isEnded() ? m_Compute.encoder.get() : nullptr;
}

void GfxDeviceMetal::EndComputeEncoding()
{
    // Safe to call with no encoder open; several paths do so before starting other work.
    if (m_Compute.encoder)
        m_Compute.encoder->endEncoding();
    m_Compute.encoder.reset();
}

// Opens a fresh encoder for the program. Resource updates and the dispatch must follow before
// anything closes it, or they find no encoder.
void GfxDeviceMetal::BindComputeProgram(ComputeProgram* program)
{
    if (program == nullptr)
        return;
    BreakRenderPass();
    EndComputeEncoding();
    EnsureCommandBuffer();
    // Without a command buffer the encoder stays empty, and the later steps skip their encoding.
    if (MTLCommandBuffer* commands = m_Commands.commandBuffer.get())
        m_Compute.encoder = MTLRef<MTLComputeCommandEncoder>::adopt(commands->computeCommandEncoder());
    InvalidateState();
    // A new encoder has nothing bound: the stage's texture records would suppress its binds.
    std::fill(std::begin(m_BoundTextures[kStageCompute]), std::end(m_BoundTextures[kStageCompute]), TextureID{});
    m_Compute.activeProgram = static_cast<const MetalComputeProgram*>(program);
    // The new encoder has no pipeline set, so the next comparison must see a difference, even for
    // the same program.
    m_Compute.currentPipeline = nullptr;
    // Drops ids left by a bind that was not followed by a dispatch.
    m_Compute.writtenViews.clear();
}

void GfxDeviceMetal::UpdateComputeConstantBuffers(int count, const ComputeBufferID*, uint32_t, const int32_t* bindIndices,
                                                  const uint32_t* sizes, const uint32_t* offsets, const uint8_t* data)
{
    if (bindIndices == nullptr || sizes == nullptr || offsets == nullptr || data == nullptr)
        return;
    // Limits the loop to the ring's 31 slots per stage; a negative count becomes 0.
    const int used = std::clamp(count, 0, ConstantBufferRing::kBindIndexCount);
    bool any = false;
    // Every slot is laid out before any is written: finishing the layout may move the block to the
    // next buffer, which would lose values written before it.
    for (int i = 0; i < used; ++i)
    {
        if (bindIndices[i] < 0)
            continue;
        // The layout begins at the first entry in use, so a call with nothing to bind leaves the
        // ring's block as it was.
        if (!any)
            m_ConstantBuffers.BeginConstantLayout();
        any = true;
        // Capped before the cast, as a size above INT32_MAX would turn negative. The ring refuses
        // the capped size as too large, and the other slots still get their places.
        if (!m_ConstantBuffers.AddConstantBufferSlot(kStageCompute, static_cast<int32_t>(std::min<uint32_t>(sizes[i], INT32_MAX)), i))
            ConsolePrintf("Metal: Constant buffer of %u bytes does not fit a %d-byte constant buffer block, not written\n", sizes[i],
                          ConstantBufferRing::kBufferSize);
    }
    if (!any)
        return;
    m_ConstantBuffers.FinishConstantLayout(MetalFrameNumber.load(), MetalCompletedFrameNumber.load());
    uint8_t* contents = m_ConstantBuffers.Contents();
    // Contents is null when the ring could not make a buffer; nothing is then written or bound.
    for (int i = 0; i < used && contents != nullptr; ++i)
    {
        // The bind index is tested again because the ring reports offset 0, not kNoSlot, for a
        // slot that was not laid out.
        const int32_t slot = bindIndices[i] >= 0 ? m_ConstantBuffers.SlotOffset(kStageCompute, i) : ConstantBufferRing::kNoSlot;
        if (slot == ConstantBufferRing::kNoSlot)
            continue;
        std::memcpy(contents + m_ConstantBuffers.BlockStart() + slot, data + offsets[i], sizes[i]);
        BindConstantBuffer(kStageCompute, nullptr, i);
    }
}

void GfxDeviceMetal::UpdateComputeResources(const ComputeResourceBindings& bindings)
{
    MTLComputeCommandEncoder* encoder = GetMetalComputeEncoder();
    if (encoder == nullptr)
        return;
    // Skips setting a pipeline the encoder already has.
    if (m_Compute.activeProgram != nullptr && m_Compute.activeProgram->pipelineState.get() != m_Compute.currentPipeline)
    {
        m_Compute.currentPipeline = m_Compute.activeProgram->pipelineState.get();
        encoder->setComputePipelineState(m_Compute.currentPipeline);
    }
    auto bindTexture = [this](TextureID texture, int32_t slot) {
        if (texture == TextureID{})
            return;
        const TextureBinding binding{slot, slot, texture};
        SetTextures(kStageCompute, 1, &binding);
    };
    for (int i = 0; i < bindings.textureCount && bindings.textures != nullptr; ++i)
        bindTexture(bindings.textures[i].texture, bindings.textures[i].unit & kTextureSlotMask);
    for (int i = 0; i < bindings.bufferCount && bindings.buffers != nullptr; ++i)
        BindComputeBufferToCompute(bindings.buffers[i].buffer, bindings.buffers[i].binding, false);
    for (int i = 0; i < bindings.randomWriteCount && bindings.randomWrites != nullptr; ++i)
    {
        const ComputeRandomWriteBinding& target = bindings.randomWrites[i];
        // The sign chooses the kind. Bits 0x80000002 are negative, so id is a texture for slot 2;
        // a plain 2 means a compute buffer at index 2.
        if (target.target < 0)
            bindTexture(static_cast<TextureID>(target.id), target.target & kRandomWriteSlotMask);
        else
            BindComputeBufferToCompute(target.id, target.target, true);
    }
}

void GfxDeviceMetal::BindComputeBufferToCompute(ComputeBufferID id, int index, bool writable)
{
    MetalComputeBuffer* buffer = FindComputeBuffer(id);
    if (buffer == nullptr)
        return;
    // At offset 0: the kernel sees the counter first.
    BindStageBuffer(kStageCompute, nullptr, buffer->buffer.get(), 0, index);
    MTLCommandBuffer* commands = m_Commands.commandBuffer.get();
    if (writable)
    {
        // Marked when bound, before any dispatch, so a CPU read in between also waits.
        buffer->pending = true;
        buffer->writer = MTLRef<MTLCommandBuffer>(commands);
        // Listed by id, so that the dispatch can refresh the stage view once the kernel has
        // written.
        if (buffer->stageView)
            m_Compute.writtenViews.push_back(id);
    }
    // Applies to read bindings too, since the counter is within the kernel's reach either way.
    if (buffer->counterOffset != 0)
    {
        buffer->pending = true;
        buffer->counterUser = MTLRef<MTLCommandBuffer>(commands);
    }
}

void GfxDeviceMetal::BindComputeBufferToStage(ComputeBufferID id, int index, int stage)
{
    const MetalComputeBuffer* buffer = FindComputeBuffer(id);
    if (buffer == nullptr)
        return;
    // The data at offset 0 either way: the buffer itself without a counter, its view with one.
    BindStageBuffer(stage == kStageVertex ? kStageVertex : kStageFragment, m_Commands.renderEncoder.get(),
                    buffer->stageView ? buffer->stageView.get() : buffer->buffer.get(), 0, index);
}

void GfxDeviceMetal::CopyWrittenDataToStageViews()
{
    // Swapped out first, so the list is empty afterwards even on an early return.
    std::vector<ComputeBufferID> written;
    written.swap(m_Compute.writtenViews);
    MTLCommandBuffer* commands = m_Commands.commandBuffer.get();
    if (written.empty() || commands == nullptr)
        return;
    MTLRef<MTLBlitCommandEncoder> blit = MTLRef<MTLBlitCommandEncoder>::adopt(commands->blitCommandEncoder());
    if (!blit)
        return;
    // Looked up again by id: a buffer destroyed since its binding is skipped. For 4100 bytes with
    // a counter, bytes 4 to 4099 go to the view's start.
    for (ComputeBufferID id : written)
        if (const MetalComputeBuffer* buffer = FindComputeBuffer(id); buffer != nullptr && buffer->stageView)
            blit->copyFromBuffer(buffer->buffer.get(), static_cast<uint64_t>(buffer->counterOffset), buffer->stageView.get(), 0,
                                 buffer->stageView->length());
    blit->endEncoding();
}

void GfxDeviceMetal::DispatchComputeProgram(ComputeProgram* program, int x, int y, int z)
{
    if (program == nullptr)
        return;
    const MetalComputeProgram* metal = static_cast<const MetalComputeProgram*>(program);
    // A count of zero or less skips the kernel, but the encoder is still closed and the views
    // copied below.
    if (MTLComputeCommandEncoder* encoder = GetMetalComputeEncoder(); encoder != nullptr && x > 0 && y > 0 && z > 0)
    {
        // A dispatch without a resource update still runs its own kernel.
        if (metal->pipelineState.get() != m_Compute.currentPipeline)
        {
            m_Compute.currentPipeline = metal->pipelineState.get();
            encoder->setComputePipelineState(m_Compute.currentPipeline);
        }
        const uint32_t* group = metal->threadGroupSize;
        // The first size counts groups, the second the threads in each: 4 x 2 x 1 groups of 8 x 8
        // x 1 run 512 threads.
        encoder->dispatchThreadgroups(MTLSize{static_cast<uint64_t>(x), static_cast<uint64_t>(y), static_cast<uint64_t>(z)},
                                      MTLSize{group[0], group[1], group[2]});
    }
    // The compute encoder must end before the copy can open its blit encoder.
    EndComputeEncoding();
    CopyWrittenDataToStageViews();
}

void GfxDeviceMetal::DispatchComputeProgramIndirect(ComputeProgram* program, ComputeBufferID args, uint32_t offset)
{
    if (program == nullptr)
        return;
    const MetalComputeBuffer* buffer = FindComputeBuffer(args);
    // Offset counts from the data: 16 in a buffer with a counter reads bytes 20 to 31. The sum is
    // 64-bit, so a large offset cannot wrap past the check.
    const uint64_t at = static_cast<uint64_t>(offset) + (buffer != nullptr ? static_cast<uint64_t>(buffer->counterOffset) : 0);
    if (buffer == nullptr || !Fits(*buffer->buffer, at, kIndirectDispatchBytes))
    {
        // No kernel runs, so the encoder is closed and the listed views need no refresh.
        EndComputeEncoding();
        m_Compute.writtenViews.clear();
        return;
    }
    // The counts are read on the CPU as they stand, without waiting for GPU writes.
    const uint8_t* counts = static_cast<const uint8_t*>(buffer->buffer->contents()) + at;
    const uint32_t x = ReadLittleEndian32(counts), y = ReadLittleEndian32(counts + 4), z = ReadLittleEndian32(counts + 8);
    // Capped because a larger u32 would become a negative int, which DispatchComputeProgram treats
    // as nothing to run.
    constexpr uint32_t kLargestCount = INT32_MAX;
    DispatchComputeProgram(program, static_cast<int>(std::min(x, kLargestCount)), static_cast<int>(std::min(y, kLargestCount)),
                           static_cast<int>(std::min(z, kLargestCount)));
}
