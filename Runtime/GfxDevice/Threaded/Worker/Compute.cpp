/*
 * Plays the compute commands on the back-end device. Programs and constant buffers go through
 * client records: create fills the record's real field, later commands read it, and destroy frees
 * the record. Compute buffers have no such record here and are named by the id that came in the
 * command. Streamed payloads share m_Scratch, so its bytes hold only until the next payload is
 * read. Read-back and resource resolving signal the reply semaphore once the device call has
 * returned.
 */
#include "Runtime/GfxDevice/Threaded/Worker/WorkerPlay.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

// The worker's compute buffers, programs (the client's cells get the back-end's programs), constant
// buffers (the client's records get the back-end's ids), bindings, dispatches and random-write
// targets. Streamed data lands in the worker's scratch buffer.

template <>
void GfxDeviceWorker::Play<kGfxCmdSetComputeBufferData>(CmdComputeBufferData& c)
{
    // The new bytes may stay uninitialized because the stream read fills the whole size straight
    // after.
    m_Scratch.resize_uninitialized(static_cast<size_t>(c.size));
    CurrentStream().ReadStreamingData(m_Scratch.data(), static_cast<uint32_t>(c.size), 4, kGfxStreamPieceSize);
    Device().SetComputeBufferData(c.buffer, m_Scratch.data(), static_cast<size_t>(c.size));
    ReleaseBulkData();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdGetComputeBufferData>(CmdGetComputeBufferData& c)
{
    // Published ahead of the device call, so the progress in the stream is visible before the
    // read-back and not held up by it.
    PublishReads();
    Device().GetComputeBufferData(c.buffer, c.destination, static_cast<size_t>(c.size));
    // Comes after the device call, since a client that waits for it may use the destination as
    // soon as it wakes.
    m_ReplySemaphore.Signal();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetComputeBufferCounter>(CmdComputeBufferCounter& c)
{
    Device().SetComputeBufferCounter(c.buffer, c.value);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdCopyComputeBufferCount>(CmdCopyComputeBufferCount& c)
{
    Device().CopyComputeBufferCount(c.source, c.destination, c.offset);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdCreateComputeBuffer>(CmdCreateComputeBuffer& c)
{
    Device().CreateComputeBuffer(c.buffer, static_cast<int>(c.count), static_cast<int>(c.stride), c.flags);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdDestroyComputeBuffer>(CmdComputeBuffer& c)
{
    Device().DestroyComputeBuffer(c.buffer);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdCreateComputeProgram>(CmdCreateComputeProgram& c)
{
    m_Scratch.resize_uninitialized(static_cast<size_t>(c.size));
    CurrentStream().ReadStreamingData(m_Scratch.data(), static_cast<uint32_t>(c.size), 4, kGfxStreamPieceSize);
    // The result is stored as it comes, null included, and the destroy command tests for that
    // before it calls the device.
    c.cell->real = Device().CreateComputeProgram(m_Scratch.data(), static_cast<size_t>(c.size));
    ReleaseBulkData();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdDestroyComputeProgram>(CmdComputeProgram& c)
{
    if (c.cell->real != nullptr)
        Device().DestroyComputeProgram(c.cell->real);
    TAVIX_FREE(MemoryLabel::GfxThread, c.cell);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdResolveComputeProgramResources>(CmdResolveComputeResources& c)
{
    const CmdResolveComputeResources::Record& r = c.record;
    // The device works directly on the objects the command points to, not on copies, so they must
    // stay alive until the signal that follows.
    Device().ResolveComputeProgramResources(r.cell->real, *r.kernel, *r.constantBuffers, *r.uniforms, r.preserveLayout != 0);
    m_ReplySemaphore.Signal();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdCreateComputeConstantBuffers>(CmdConstantBufferRecords& c)
{
    // The local arrays have kMaxComputeConstantBuffers places and the loops run to c.count, so a
    // command may carry at most 16 records.
    int sizes[kMaxComputeConstantBuffers] = {};
    ComputeBufferID handles[kMaxComputeConstantBuffers] = {};
    for (uint32_t i = 0; i < c.count; ++i)
        sizes[i] = static_cast<int>(c.records[i]->size);
    Device().CreateComputeConstantBuffers(static_cast<int>(c.count), sizes, handles);
    // Ids return by position: record i gets the id made for size i.
    for (uint32_t i = 0; i < c.count; ++i)
        c.records[i]->real = handles[i];
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdDestroyComputeConstantBuffers>(CmdConstantBufferRecords& c)
{
    ComputeBufferID handles[kMaxComputeConstantBuffers] = {};
    for (uint32_t i = 0; i < c.count; ++i)
    {
        // A null record leaves its place at id 0 and the others keep theirs: records A, null, B
        // give the ids of A, 0 and B, with the count still 3.
        if (c.records[i] == nullptr)
            continue;
        // The id is copied out before the record is deleted, because the device call comes only
        // after the loop.
        handles[i] = c.records[i]->real;
        TAVIX_DELETE(c.records[i], MemoryLabel::GfxThread);
    }
    Device().DestroyComputeConstantBuffers(static_cast<int>(c.count), handles);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdUpdateComputeConstantBuffers>(CmdUpdateComputeConstantBuffers& c)
{
    m_Scratch.resize_uninitialized(static_cast<size_t>(c.dataSize));
    CurrentStream().ReadStreamingData(m_Scratch.data(), static_cast<uint32_t>(c.dataSize), 4, kGfxStreamPieceSize);
    ComputeBufferID handles[kMaxComputeConstantBuffers] = {};
    int32_t bindIndices[kMaxComputeConstantBuffers] = {};
    uint32_t sizes[kMaxComputeConstantBuffers] = {};
    uint32_t offsets[kMaxComputeConstantBuffers] = {};
    for (uint32_t i = 0; i < c.count; ++i)
    {
        // Splits the entries into the parallel arrays the device takes, so place i in each array
        // describes entry i. An entry without a record passes id 0, the same as a buffer that has
        // not been made.
        handles[i] = c.entries[i].record != nullptr ? c.entries[i].record->real : 0;
        bindIndices[i] = c.entries[i].bindIndex;
        sizes[i] = c.entries[i].size;
        offsets[i] = c.entries[i].offset;
    }
    // With no payload the device gets null instead of a scratch pointer that has no valid bytes
    // behind it.
    Device().UpdateComputeConstantBuffers(static_cast<int>(c.count), handles, c.dirtyMask, bindIndices, sizes, offsets,
                                          c.dataSize != 0 ? m_Scratch.data() : nullptr);
    PublishReads();
    ReleaseBulkData();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdUpdateComputeResources>(CmdUpdateComputeResources& c)
{
    Device().UpdateComputeResources(c.bindings);
    PublishReads();
}

template <>
void GfxDeviceWorker::Play<kGfxCmdBindComputeProgram>(CmdComputeProgram& c)
{
    Device().BindComputeProgram(c.cell->real);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdDispatchComputeProgram>(CmdDispatchCompute& c)
{
    Device().DispatchComputeProgram(c.cell->real, c.x, c.y, c.z);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdDispatchComputeProgramIndirect>(CmdDispatchComputeIndirect& c)
{
    Device().DispatchComputeProgramIndirect(c.cell->real, c.arguments, c.offset);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetRandomWriteTargetTexture>(CmdRandomWriteTexture& c)
{
    Device().SetRandomWriteTargetTexture(c.index, c.texture);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdSetRandomWriteTargetBuffer>(CmdRandomWriteBuffer& c)
{
    Device().SetRandomWriteTargetBuffer(c.index, c.buffer);
}

template <>
void GfxDeviceWorker::Play<kGfxCmdClearRandomWriteTargets>(CmdNone&)
{
    Device().ClearRandomWriteTargets();
}
