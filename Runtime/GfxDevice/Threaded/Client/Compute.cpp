/*
 * Carries compute work to the back-end, directly or as commands when m_Serializing is set. A
 * program pointer held by a caller is really the address of a cell whose real member names the
 * back-end's program, and a constant buffer id leads through m_ConstantBuffers to a record holding
 * the back-end's id. Ordinary compute buffer ids mean the same on both sides and pass through
 * untouched. Direct calls resolve cells and records at once; commands carry them unresolved,
 * because the back-end's object may not exist yet. Calls that cannot be queued take
 * ScopedGfxBackEndAccess first.
 */
#include "Runtime/GfxDevice/Threaded/Client/ClientOperation.h"

#include <algorithm>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// The client's compute buffers, programs (cells behind the client), constant buffers (ids of the
// client), bindings, dispatches and random-write targets.

namespace
{
// The pointer is an opaque name for the cell and must not be used as a real ComputeProgram on the
// client.
ComputeProgramCell* CellOf(ComputeProgram* program)
{
    return reinterpret_cast<ComputeProgramCell*>(program);
}
ComputeProgram* RealProgramOf(ComputeProgram* program)
{
    return program != nullptr ? CellOf(program)->real : nullptr;
}
} // namespace

NativeHandle GfxDeviceClient::GetNativeComputeBufferPointer(ComputeBufferID buffer)
{
    if (m_Device == nullptr || buffer == 0)
        return nullptr;
    // A result is needed now, so the call is not queued; access is held until the back-end has
    // returned the pointer.
    ScopedGfxBackEndAccess access(*this);
    return m_Device->GetNativeComputeBufferPointer(buffer);
}

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetComputeBufferData(buffer, data, size));
    CmdComputeBufferData c{buffer, static_cast<uint64_t>(size)};
    // The bytes follow their command directly, and only if it was written, so the stream never
    // holds data without the command that describes it.
    if (Write<kGfxCmdSetComputeBufferData>(c))
        CurrentStream().WriteStreamingData(data, static_cast<uint32_t>(size), 4, kGfxStreamPieceSize);
}

void GfxDeviceClient::GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->GetComputeBufferData(buffer, destination, size));
    // The command carries the destination's address, so that memory must stay valid until the
    // command has been carried out.
    Write<kGfxCmdGetComputeBufferData>({buffer, static_cast<uint64_t>(size), destination});
}

void GfxDeviceClient::SetComputeBufferCounter(ComputeBufferID buffer, uint32_t value)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetComputeBufferCounter(buffer, value));
    Write<kGfxCmdSetComputeBufferCounter>({buffer, value});
}

void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->CopyComputeBufferCount(source, destination, offset));
    Write<kGfxCmdCopyComputeBufferCount>({source, destination, offset});
}

ComputeProgram* GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t size)
{
    ComputeProgramCell* cell = static_cast<ComputeProgramCell*>(MemAlloc(sizeof(ComputeProgramCell), 16, MemoryLabel::GfxThread,
                                                                           kAllocateOptionNone, "", __LINE__));
    // MemAlloc runs no constructor, so real is cleared by hand. This has to come before the
    // command is written, as clearing it later could wipe out a program the back-end had already
    // stored.
    cell->real = nullptr;
    if (!m_Serializing)
    {
        if (m_Device != nullptr)
            cell->real = m_Device->CreateComputeProgram(code, size);
        // The cell is returned even when there is no device or creation gave null, so a non-null
        // result does not prove that a program exists.
        return reinterpret_cast<ComputeProgram*>(cell);
    }
    CmdCreateComputeProgram c{cell, static_cast<uint64_t>(size)};
    if (Write<kGfxCmdCreateComputeProgram>(c))
        CurrentStream().WriteStreamingData(code, static_cast<uint32_t>(size), 4, kGfxStreamPieceSize);
    return reinterpret_cast<ComputeProgram*>(cell);
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgram*& program)
{
    if (program == nullptr)
        return;
    ComputeProgramCell* cell = CellOf(program);
    // The caller's pointer is cleared in both modes, so a second destroy through the same variable
    // returns at the null test.
    program = nullptr;
    if (!m_Serializing)
    {
        if (m_Device != nullptr && cell->real != nullptr)
            m_Device->DestroyComputeProgram(cell->real);
        TAVIX_FREE(MemoryLabel::GfxThread, cell);
        return;
    }
    // The cell goes with the command instead of being freed here, since earlier commands in the
    // stream may still refer to it.
    Write<kGfxCmdDestroyComputeProgram>({cell});
}

void GfxDeviceClient::ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources& resources,
                                                     ComputeConstantBufferList& constantBuffers, ComputeUniformList& uniforms,
                                                     bool preserveLayout)
{
    if (program == nullptr)
        return;
    TAVIX_CLIENT_FORWARD_OR(
        m_Device->ResolveComputeProgramResources(RealProgramOf(program), resources, constantBuffers, uniforms, preserveLayout));
    // The command holds the addresses of the caller's three result objects, not copies. They must
    // outlive the command, and their contents are settled only after it has run.
    Write<kGfxCmdResolveComputeProgramResources>(
        {{CellOf(program), &resources, &constantBuffers, &uniforms, static_cast<uint8_t>(preserveLayout ? 1 : 0), {}}});
}

// Constant buffers: the engine holds the client's ids, each naming a record on the client; the record
// holds the back-end's id once the back-end has made the buffer.
bool GfxDeviceClient::CheckConstantBufferCount(int count, const char* operation) const
{
    // The bound protects the fixed arrays of kMaxComputeConstantBuffers entries that the callers
    // fill by index. A count of 0 passes.
    if (count >= 0 && static_cast<uint32_t>(count) <= kMaxComputeConstantBuffers)
        return true;
    ErrorString(Format("GfxDeviceClient: %s with %d constant buffers; at most %u are passed in one call", operation, count,
                       kMaxComputeConstantBuffers));
    return false;
}

ComputeConstantBufferRecord* GfxDeviceClient::ConstantBufferRecordOf(ComputeBufferID id) const
{
    // An unknown id, including one already destroyed, gives null, which callers must allow for.
    const auto it = m_ConstantBuffers.find(id);
    return it != m_ConstantBuffers.end() ? it->second : nullptr;
}

void GfxDeviceClient::CreateComputeConstantBuffers(int count, const int* sizes, ComputeBufferID* outIds)
{
    if (outIds == nullptr || !CheckConstantBufferCount(count, "CreateComputeConstantBuffers"))
        return;
    CmdConstantBufferRecords c;
    c.count = static_cast<uint32_t>(count);
    int backEndSizes[kMaxComputeConstantBuffers] = {};
    for (int i = 0; i < count; ++i)
    {
        ComputeConstantBufferRecord* record = TAVIX_NEW(ComputeConstantBufferRecord, MemoryLabel::GfxThread);
        record->real = 0;
        // A missing size array or a size of 0 or less is stored as 0, so sizes of {64, -1} become
        // 64 and 0 for the back-end as well.
        record->size = sizes != nullptr && sizes[i] > 0 ? static_cast<uint32_t>(sizes[i]) : 0u;
        backEndSizes[i] = static_cast<int>(record->size);
        c.records[i] = record;
        // The id is made on the client, so the caller can use it at once in later calls, before
        // the back-end has made the buffer.
        outIds[i] = CreateComputeBufferID();
        m_ConstantBuffers[outIds[i]] = record;
    }
    if (!m_Serializing)
    {
        // The handles start at 0, so without a device every new record keeps real at 0.
        ComputeBufferID handles[kMaxComputeConstantBuffers] = {};
        if (m_Device != nullptr)
            m_Device->CreateComputeConstantBuffers(count, backEndSizes, handles);
        for (int i = 0; i < count; ++i)
            c.records[i]->real = handles[i];
        return;
    }
    Write<kGfxCmdCreateComputeConstantBuffers>(c);
}

void GfxDeviceClient::DestroyComputeConstantBuffers(int count, ComputeBufferID* ids)
{
    if (ids == nullptr || !CheckConstantBufferCount(count, "DestroyComputeConstantBuffers"))
        return;
    CmdConstantBufferRecords c;
    c.count = static_cast<uint32_t>(count);
    for (int i = 0; i < count; ++i)
    {
        // The record has to be fetched before its entry is erased. An id repeated in the list
        // finds its record the first time and null the second, so no record is taken twice.
        c.records[i] = ConstantBufferRecordOf(ids[i]);
        m_ConstantBuffers.erase(ids[i]);
        ids[i] = 0;
    }
    if (!m_Serializing)
    {
        ComputeBufferID handles[kMaxComputeConstantBuffers] = {};
        for (int i = 0; i < count; ++i)
        {
            // The back-end's id is copied out before the record holding it is deleted. Slots
            // without a record pass 0.
            if (c.records[i] != nullptr)
                handles[i] = c.records[i]->real;
            TAVIX_DELETE(c.records[i], MemoryLabel::GfxThread);
        }
        if (m_Device != nullptr)
            m_Device->DestroyComputeConstantBuffers(count, handles);
        return;
    }
    // The records travel with the command and are not deleted here, because updates written
    // earlier may still point at them.
    Write<kGfxCmdDestroyComputeConstantBuffers>(c);
}

void GfxDeviceClient::SetComputeUniform(ComputeProgram* program, const ComputeUniformDesc& uniform, size_t bytes, const void* values)
{
    if (m_Device == nullptr)
        return;
    // This call goes straight to the back-end in both modes. Access is taken before real is read
    // from the cell, since a queued creation leaves real null until it has been carried out.
    ScopedGfxBackEndAccess access(*this);
    m_Device->SetComputeUniform(RealProgramOf(program), uniform, bytes, values);
}

void GfxDeviceClient::UpdateComputeConstantBuffers(int count, const ComputeBufferID* ids, uint32_t dirtyMask, const int32_t* bindIndices,
                                                   const uint32_t* sizes, const uint32_t* offsets, const uint8_t* data)
{
    // Null data does not stop the call, unlike the other arrays. A count of 0 returns silently,
    // while a negative or too large one is reported.
    if (count == 0 || ids == nullptr || bindIndices == nullptr || sizes == nullptr || offsets == nullptr ||
        !CheckConstantBufferCount(count, "UpdateComputeConstantBuffers"))
        return;
    if (!m_Serializing)
    {
        if (m_Device == nullptr)
            return;
        ComputeBufferID handles[kMaxComputeConstantBuffers] = {};
        for (int i = 0; i < count; ++i)
        {
            // Ids are turned into the back-end's handles at call time; an unknown id becomes 0 and
            // keeps its position, so bit i of dirtyMask and the other arrays still match.
            const ComputeConstantBufferRecord* record = ConstantBufferRecordOf(ids[i]);
            handles[i] = record != nullptr ? record->real : 0;
        }
        m_Device->UpdateComputeConstantBuffers(count, handles, dirtyMask, bindIndices, sizes, offsets, data);
        return;
    }
    CmdUpdateComputeConstantBuffers c;
    c.count = static_cast<uint32_t>(count);
    c.dirtyMask = dirtyMask;
    // The amount sent is the furthest end of any counted range, not the sum, because the data goes
    // from byte 0 and the offsets stay unchanged. With offsets {0, 256}, sizes {64, 128} and both
    // buffers bound, mask 3 sends 384 bytes and mask 1 sends 64. A negative bind index leaves its
    // buffer out of the count.
    for (int i = 0; i < count; ++i)
    {
        c.entries[i] = {ConstantBufferRecordOf(ids[i]), bindIndices[i], sizes[i], offsets[i]};
        // Only the bytes a dirty, bound buffer uploads travel.
        if (data != nullptr && bindIndices[i] >= 0 && (dirtyMask & (1u << i)) != 0)
            c.dataSize = std::max<uint64_t>(c.dataSize, static_cast<uint64_t>(offsets[i]) + sizes[i]);
    }
    if (Write<kGfxCmdUpdateComputeConstantBuffers>(c))
        CurrentStream().WriteStreamingData(data, static_cast<uint32_t>(c.dataSize), 4, kGfxStreamPieceSize);
}

void GfxDeviceClient::UpdateComputeResources(const ComputeResourceBindings& bindings)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->UpdateComputeResources(bindings));
    CmdUpdateComputeResources c;
    c.bindings = bindings;
    Write<kGfxCmdUpdateComputeResources>(c);
}

void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID buffer, int count, int stride, uint32_t flags)
{
    TAVIX_CLIENT_FORWARD_OR(m_Device->CreateComputeBuffer(buffer, count, stride, flags));
    // The caller chooses the id, so nothing has to come back from the back-end and no client
    // record is needed.
    Write<kGfxCmdCreateComputeBuffer>({buffer, static_cast<uint64_t>(count), static_cast<uint64_t>(stride), flags});
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID buffer)
{
    if (buffer == 0)
        return;
    TAVIX_CLIENT_FORWARD_OR(m_Device->DestroyComputeBuffer(buffer));
    Write<kGfxCmdDestroyComputeBuffer>({buffer});
}

void GfxDeviceClient::BindComputeProgram(ComputeProgram* program)
{
    if (program == nullptr)
        return;
    TAVIX_CLIENT_FORWARD_OR(m_Device->BindComputeProgram(RealProgramOf(program)));
    // The cell is sent rather than the program in it, so a program can be bound right after its
    // creation was queued.
    Write<kGfxCmdBindComputeProgram>({CellOf(program)});
}

void GfxDeviceClient::DispatchComputeProgram(ComputeProgram* program, int x, int y, int z)
{
    if (program == nullptr)
        return;
    TAVIX_CLIENT_FORWARD_OR(m_Device->DispatchComputeProgram(RealProgramOf(program), x, y, z));
    Write<kGfxCmdDispatchComputeProgram>({CellOf(program), x, y, z});
}

void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgram* program, ComputeBufferID args, uint32_t offset)
{
    if (program == nullptr)
        return;
    TAVIX_CLIENT_FORWARD_OR(m_Device->DispatchComputeProgramIndirect(RealProgramOf(program), args, offset));
    Write<kGfxCmdDispatchComputeProgramIndirect>({CellOf(program), args, offset});
}

void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    // Set before the forwarding macro, which returns from the method in direct mode; placed after
    // it, the flag would be missed there.
    m_RandomWriteTargets = true;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetRandomWriteTargetTexture(index, texture));
    Write<kGfxCmdSetRandomWriteTargetTexture>({index, texture});
}

void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    m_RandomWriteTargets = true;
    TAVIX_CLIENT_FORWARD_OR(m_Device->SetRandomWriteTargetBuffer(index, buffer));
    Write<kGfxCmdSetRandomWriteTargetBuffer>({index, buffer});
}

void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_RandomWriteTargets = false;
    TAVIX_CLIENT_FORWARD_OR(m_Device->ClearRandomWriteTargets());
    Write<kGfxCmdClearRandomWriteTargets>();
}

bool GfxDeviceClient::HasRandomWriteTargets()
{
    // Answered from the client's own flag, without waiting for the back-end, and false whenever
    // compute shaders are not supported.
    return GetGraphicsCaps().hasComputeShaders && m_RandomWriteTargets;
}
