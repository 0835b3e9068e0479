/*
 * Runs compute shaders on a GLES context and keeps the buffers, counters, images and uniforms they
 * use. Compute buffers are found by id in a map of records; each record keeps its GL storage and
 * the sequence number of its last write. The bind calls compare that number with the coming access
 * and request memory barriers, which go out together just before a dispatch or draw, so resources
 * must be bound before DispatchComputeProgram or an indirect draw is called. Counters of bound
 * buffers live in slots of one shared atomic counter buffer and are copied back to a buffer of
 * their own when another record needs the slot.
 */
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GfxDevice/ComputeTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/opengles/TextureGLES.h"

// Compute programs, compute buffers with their counters, random-write targets and the memory barriers
// that make GPU writes visible to the reads after them. Everything needs compute shaders: without
// them creating operations answer null or id 0 and nothing else has anything to act on.

namespace
{
constexpr uint32_t kNotBound = static_cast<uint32_t>(INT_MAX); // binding: bind nothing, only track
constexpr int kComputeStage = 5;

bool HasCompute()
{
    return GetGraphicsCaps().hasComputeShaders;
}

// Unpacks the low 32 bits: 0x0000000800000002 gives binding point 2. A packed value of -1 gives -1
// here and in CounterOffsetOf, and BindComputeBuffer treats either negative as no counter.
int32_t CounterBindingOf(int64_t packed)
{
    return static_cast<int32_t>(static_cast<uint64_t>(packed) & 0xFFFFFFFFu);
}
// Unpacks the high 32 bits: 0x0000000800000002 gives byte offset 8 in the shared counter buffer.
int32_t CounterOffsetOf(int64_t packed)
{
    return static_cast<int32_t>(static_cast<uint64_t>(packed) >> 32);
}
} // namespace

// --- records ---

ComputeBufferGLES* GfxDeviceGLES::FindComputeBuffer(ComputeBufferID id) const
{
    const auto it = m_ComputeBuffers.find(id);
    return it != m_ComputeBuffers.end() ? it->second : nullptr;
}

// Look the name up at each use instead of keeping it: SetComputeBufferData may move a buffer to
// other storage, which has another GL name. 0 stands for an unknown id.
uint32_t GfxDeviceGLES::GetComputeBufferGLName(ComputeBufferID id) const
{
    const ComputeBufferGLES* record = FindComputeBuffer(id);
    return record != nullptr && record->buffer != nullptr ? record->buffer->GetBuffer() : 0;
}

// The handle is the GL buffer name widened to pointer size, not an address, and it goes stale when
// SetComputeBufferData replaces the storage.
NativeHandle GfxDeviceGLES::GetNativeComputeBufferPointer(ComputeBufferID id)
{
    return reinterpret_cast<NativeHandle>(static_cast<uintptr_t>(GetComputeBufferGLName(id)));
}

void GfxDeviceGLES::CreateComputeBuffer(ComputeBufferID id, int count, int stride, uint32_t flags)
{
    // Id 0 is refused because the random-write slots use 0 for an empty slot.
    if (!HasCompute() || id == 0)
        return;
    // count x stride must fit the 32-bit GL buffer sizes; an overflowing product would make a small
    // buffer that kernels and uploads run past.
    if (count < 0 || stride <= 0 || static_cast<uint64_t>(count) * static_cast<uint64_t>(stride) > kMaxComputeBufferBytes)
    {
        ErrorString(Format("ComputeBuffer: %d elements of %d bytes is not a buffer size the device can make", count, stride));
        return;
    }
    // Creating an id that exists replaces its buffer. The destroy call also empties random-write
    // slots that hold the id, so the new buffer has to be set as a target again.
    if (FindComputeBuffer(id) != nullptr)
        DestroyComputeBuffer(id);
    ComputeBufferGLES* record = TAVIX_NEW(ComputeBufferGLES, MemoryLabel::GfxDevice);
    record->count = static_cast<uint64_t>(count);
    record->stride = static_cast<uint64_t>(stride);
    record->flags = flags;
    // The narrowing loses nothing because the product was checked against kMaxComputeBufferBytes
    // above. A count of 0 passes that check and asks for zero bytes.
    const uint32_t bytes = static_cast<uint32_t>(record->count * record->stride);
    record->buffer = GetBufferManager().Acquire(bytes, kBufferUsageCompute, false);
    record->buffer->Allocate(bytes, nullptr);
    // The counter's home. It holds the value while the record has no slot in the shared buffer;
    // records without these flags have no home and ignore SetComputeBufferCounter.
    if ((flags & (kComputeBufferAppend | kComputeBufferCounter)) != 0)
        record->counterBuffer = GetBufferManager().Acquire(kCounterSize, kBufferUsageCompute, true);
    m_ComputeBuffers[id] = record;
}

// Every reference to the record or its id is dropped before the record is deleted, since the slot
// table holds bare pointers and the random-write slots hold ids. An unknown id does nothing.
void GfxDeviceGLES::DestroyComputeBuffer(ComputeBufferID id)
{
    const auto it = m_ComputeBuffers.find(id);
    if (it == m_ComputeBuffers.end())
        return;
    ComputeBufferGLES* record = it->second;
    if (record->buffer != nullptr)
        record->buffer->Release();
    if (record->counterBuffer != nullptr)
        record->counterBuffer->Release();
    // A pointer left in the slot table would be followed by the next BindComputeBuffer that wants
    // this slot, because it copies the occupant's counter home.
    if (record->sharedSlot >= 0 && m_CounterSlots[record->sharedSlot] == record)
        m_CounterSlots[record->sharedSlot] = nullptr;
    // With no targets set the highest index is -1 and the loop does not run. The index itself is
    // not lowered here, so HasRandomWriteTargets keeps its answer.
    for (int i = 0; i <= m_State.maxRandomWriteIndex; ++i)
    {
        if (m_State.randomWriteBuffers[i] == id)
            m_State.randomWriteBuffers[i] = 0;
    }
    TAVIX_DELETE(record, MemoryLabel::GfxDevice);
    m_ComputeBuffers.erase(it);
}

// The logical size, which the storage may exceed: after SetComputeBufferData puts 2000 bytes in a
// buffer of 100 elements of 16 bytes, this still gives 1600.
uint64_t GfxDeviceGLES::ComputeBufferSize(const ComputeBufferGLES& record)
{
    return record.count * record.stride;
}

// Uploads from the start of the buffer, either in place or into fresh storage. In place, earlier
// shader writes are first ordered before the upload by a barrier; fresh storage has no earlier
// writes to wait for.
void GfxDeviceGLES::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size)
{
    ComputeBufferGLES* record = FindComputeBuffer(id);
    if (record == nullptr || data == nullptr || size == 0)
        return;
    // Checked before the cast below, which would otherwise cut a size over 32 bits down to a small
    // one.
    if (size > kMaxComputeBufferBytes)
    {
        ErrorString(Format("ComputeBuffer.SetData: %llu bytes is more than a device buffer holds", static_cast<unsigned long long>(size)));
        return;
    }
    const uint32_t bytes = static_cast<uint32_t>(size);
    if (record->buffer->IsInUse() || record->buffer->GetSize() < bytes)
    {
        // Never rewrite storage the GPU may still read; the new storage keeps at least the buffer's size,
        // so kernels and reads that trust count x stride stay inside it.
        const uint32_t storage = static_cast<uint32_t>(std::max<uint64_t>(bytes, ComputeBufferSize(*record)));
        // For 64 bytes sent to a busy buffer of 100 x 16, storage is max(64, 1600) = 1600. The old
        // buffer goes back to the manager first, and the record then holds a buffer with another
        // GL name.
        record->buffer->Release();
        record->buffer = GetBufferManager().Acquire(storage, kBufferUsageCompute, false);
        record->buffer->Allocate(storage, nullptr);
    }
    else
        m_State.BarrierNow(kBarrierBufferUpdate, record->lastWrite);
    record->buffer->Upload(0, bytes, data);
    // The upload counts as a write at the current sequence number, so later binds of this buffer
    // compare against it. The barrier is only requested here and waits for the next time pending
    // barriers are issued.
    record->lastWrite = m_State.sequence;
    m_State.RequestBarrier(kBarrierBufferUpdate, record->lastWrite);
}

// Copies the buffer's start to CPU memory, waiting for the GPU if it must. When the size is too
// large or the mapping fails, an error is reported and the destination is left untouched.
void GfxDeviceGLES::GetComputeBufferData(ComputeBufferID id, void* destination, size_t size)
{
    ComputeBufferGLES* record = FindComputeBuffer(id);
    if (record == nullptr || destination == nullptr || size == 0)
        return;
    // Both limits matter: the logical size keeps callers within count x stride, and the storage
    // size keeps the mapping within the GL buffer.
    if (size > ComputeBufferSize(*record) || size > record->buffer->GetSize())
    {
        ErrorString(Format("ComputeBuffer.GetData: %llu bytes asked for, the buffer holds %llu",
                           static_cast<unsigned long long>(size), static_cast<unsigned long long>(ComputeBufferSize(*record))));
        return;
    }
    // Issued at once rather than requested, because the mapping that follows is itself the read
    // that must see the shader writes.
    m_State.BarrierNow(kBarrierBufferUpdate, record->lastWrite);
    const void* mapped = record->buffer->Map(0, static_cast<uint32_t>(size), GL_MAP_READ_BIT);
    if (mapped == nullptr)
    {
        ErrorString("ComputeBuffer.GetData: the buffer could not be mapped for reading");
        return;
    }
    std::memcpy(destination, mapped, size);
    record->buffer->Unmap();
}

// An offset must be a multiple of kCounterSize and leave room for one whole counter, so the last
// valid one is kSharedCounterBufferSize - kCounterSize. Subtracting on the constant side avoids
// the wrap that offset + kCounterSize could give.
bool GfxDeviceGLES::IsValidCounterOffset(uint32_t offset)
{
    return offset % kCounterSize == 0 && offset <= kSharedCounterBufferSize - kCounterSize;
}

// Writes the value to the counter's home and, while the record holds a slot, to the shared buffer
// too. Shaders count in the slot, so changing the home alone would not reach them until the
// counter moved in again.
void GfxDeviceGLES::SetComputeBufferCounter(ComputeBufferID id, uint32_t value)
{
    ComputeBufferGLES* record = FindComputeBuffer(id);
    if (record == nullptr || record->counterBuffer == nullptr)
        return;
    record->counterBuffer->Upload(0, kCounterSize, &value);
    if (record->sharedSlot >= 0 && m_CounterSlots[record->sharedSlot] == record && m_AtomicCounterBuffer != nullptr)
        m_AtomicCounterBuffer->Upload(static_cast<uint32_t>(record->sharedSlot) * kCounterSize, kCounterSize, &value);
}

// Copies the count on the GPU, without reading it back. It does nothing for a source whose
// counterBinding is still negative, which is set when BindComputeBuffer gives the buffer a
// counter.
void GfxDeviceGLES::CopyComputeBufferCount(ComputeBufferID sourceId, ComputeBufferID destinationId, uint32_t offset)
{
    ComputeBufferGLES* source = FindComputeBuffer(sourceId);
    ComputeBufferGLES* destination = FindComputeBuffer(destinationId);
    if (source == nullptr || destination == nullptr || source->counterBinding < 0 || m_AtomicCounterBuffer == nullptr)
        return;
    // The count must fit both the logical size and the storage. The size is tested against
    // kCounterSize first, because the unsigned subtraction would wrap for a smaller buffer and let
    // any offset through.
    const uint64_t destinationSize = std::min<uint64_t>(ComputeBufferSize(*destination), destination->buffer->GetSize());
    if (destinationSize < kCounterSize || offset > destinationSize - kCounterSize)
    {
        ErrorString(Format("ComputeBuffer.CopyCount: offset %u leaves no room for the count in a %llu-byte buffer", offset,
                           static_cast<unsigned long long>(destinationSize)));
        return;
    }
    m_State.BarrierNow(kBarrierBufferUpdate, source->lastWrite);
    m_State.BarrierNow(kBarrierAtomicCounter, source->lastWrite);
    m_State.BarrierNow(kBarrierBufferUpdate, destination->lastWrite);
    // A record holds a slot only when its index and the slot table agree. Then the current count
    // is in the shared buffer and the home copy may be old; otherwise the home copy is the current
    // one.
    const bool inShared = source->sharedSlot >= 0 && m_CounterSlots[source->sharedSlot] == source;
    if (inShared)
        destination->buffer->CopyFrom(*m_AtomicCounterBuffer, source->counterOffset, offset, kCounterSize);
    else if (source->counterBuffer != nullptr)
        destination->buffer->CopyFrom(*source->counterBuffer, 0, offset, kCounterSize);
}

// --- random-write targets ---

void GfxDeviceGLES::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    if (index < 0 || index >= kMaxRandomWriteTargets)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    // The highest index used so far bounds the loops over the slots. It only grows here and falls
    // back to -1 in ClearRandomWriteTargets.
    m_State.maxRandomWriteIndex = std::max(m_State.maxRandomWriteIndex, index);
    m_State.randomWriteTextures[index] = texture;
    // A slot holds a texture or a buffer, not both. ApplyRandomWriteTargets looks at the texture
    // first, so the setter for buffers must clear the texture in the same way.
    m_State.randomWriteBuffers[index] = 0;
}

void GfxDeviceGLES::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    if (index < 0 || index >= kMaxRandomWriteTargets)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    m_State.maxRandomWriteIndex = std::max(m_State.maxRandomWriteIndex, index);
    m_State.randomWriteBuffers[index] = buffer;
    m_State.randomWriteTextures[index] = 0;
}

void GfxDeviceGLES::ClearRandomWriteTargets()
{
    for (int i = 0; i <= m_State.maxRandomWriteIndex && i < kMaxRandomWriteTargets; ++i)
        m_State.randomWriteTextures[i] = m_State.randomWriteBuffers[i] = 0;
    m_State.maxRandomWriteIndex = -1;
}

// True once a slot has been set since the last clear, even if it was set to id 0 or its buffer has
// been destroyed.
bool GfxDeviceGLES::HasRandomWriteTargets()
{
    return m_State.maxRandomWriteIndex != -1;
}

// Binds mip level 0 of the texture for reading and writing by shaders, and records that the next
// draw or dispatch may write it. An unknown texture or one without a GL name is skipped.
void GfxDeviceGLES::BindImageTexture(TextureID texture, int unit)
{
    if (texture == kTextureIDNone)
        return;
    GLESTexture* record = FindTextureGLES(texture);
    if (record == nullptr || record->name == 0)
        return;
    // The request must use the earlier write, so it comes before lastWrite is moved to the coming
    // one. In the other order the barrier would be asked for a write that has not happened yet.
    m_State.RequestBarrier(kBarrierImageAccess, record->lastWrite);
    record->lastWrite = m_State.MarkComingWrite();
    // The texture's own internal format wins; 0 means none was stored, and the format table is
    // asked for the row instead.
    const GLenum format =
        record->internalFormat != 0 ? record->internalFormat : m_Api.translator->GetFormatDesc(record->formatRow).internalFormat;
    // Dimension 2 binds layer 0 alone. Other dimensions are bound layered, so that the shader can
    // address all their slices or faces.
    const GLboolean layered = record->dimension == 2 ? GL_FALSE : GL_TRUE;
    TAVIX_GL_CHECK(m_Api.glBindImageTexture(static_cast<GLuint>(unit), record->name, 0, layered, 0, GL_READ_WRITE, format));
}

// Binds the storage, requests barriers against the last write, marks a coming write if the shader
// may write, and lastly gives the counter its slot. The barrier requests read lastWrite, so they
// must stay ahead of the line that moves it. An unknown id binds nothing.
void GfxDeviceGLES::BindComputeBuffer(ComputeBufferID id, uint32_t binding, int64_t counterBinding, bool bindStorage,
                                      bool writable)
{
    ComputeBufferGLES* record = id != 0 ? FindComputeBuffer(id) : nullptr;
    if (record == nullptr)
        return;
    // 1.-4.
    if (binding != kNotBound)
        m_Api.BindShaderStorageBuffer(static_cast<int>(binding), record->buffer->GetBuffer());
    // Marks the storage as used by the GPU, which is what the IsInUse test in SetComputeBufferData
    // relies on to avoid overwriting it.
    if (bindStorage)
        record->buffer->RecordRender();
    m_State.RequestBarrier(kBarrierShaderStorage, record->lastWrite);
    // Indirect arguments are read by the command processor and not by a shader, which GL covers
    // with a barrier bit of its own.
    if ((record->flags & kComputeBufferIndirectArgs) != 0)
        m_State.RequestBarrier(kBarrierCommand, record->lastWrite);
    if (writable)
    {
        record->lastWrite = m_State.MarkComingWrite();
        record->buffer->RecordUpdate();
    }

    // 5. The counter moves into the shared buffer's slot for its offset.
    const int32_t counterPoint = CounterBindingOf(counterBinding);
    const int32_t offset = CounterOffsetOf(counterBinding);
    if (counterPoint < 0 || offset < 0)
        return;
    // Checked before anything is stored, so a bad pair leaves the record's earlier counter place
    // as it was. The storage binding above has already been made by then.
    if (!IsValidCounterOffset(static_cast<uint32_t>(offset)) || counterPoint >= kGLMaxAtomicBindings)
    {
        ErrorString(Format("ComputeBuffer: counter binding %d at offset %d is outside the shared counter buffer", counterPoint, offset));
        return;
    }
    // Kept for CopyComputeBufferCount, which reads the count later without being told where it was
    // bound.
    record->counterBinding = counterPoint;
    record->counterOffset = static_cast<uint32_t>(offset);
    // The shared buffer is made when the first counter is bound, so programs without counters do
    // not pay for it.
    if (m_AtomicCounterBuffer == nullptr)
        m_AtomicCounterBuffer = GetBufferManager().Acquire(kSharedCounterBufferSize, kBufferUsageCounter, true);
    // Slots are kCounterSize apart: an offset of 3 x kCounterSize is slot 3. The offset check
    // above keeps the index inside the table.
    const int slot = offset / static_cast<int>(kCounterSize);
    ComputeBufferGLES* occupant = m_CounterSlots[slot];
    if (occupant != nullptr && occupant != record)
    {
        // The other buffer's counter goes home before this one takes the slot.
        m_State.BarrierNow(kBarrierAtomicCounter, occupant->lastCounterWrite);
        if (occupant->counterBuffer != nullptr)
            occupant->counterBuffer->CopyFrom(*m_AtomicCounterBuffer, static_cast<uint32_t>(offset), 0, kCounterSize);
        // Marks the evicted record as holding no slot, so that its count is read from its home
        // from now on.
        occupant->sharedSlot = -1;
        m_CounterSlots[slot] = nullptr;
    }
    // The counter is copied in only when the record is not already in this slot. Copying again on
    // a repeated bind would put the older home value over what shaders have counted since.
    if (m_CounterSlots[slot] != record)
    {
        m_State.BarrierNow(kBarrierAtomicCounter, record->lastCounterWrite);
        // A record bound earlier at another offset has its newest count in that old slot, not at
        // home. The two slots differ here, so the ranges of the copy within one buffer do not
        // overlap, as GL requires.
        const bool heldElsewhere = record->sharedSlot >= 0 && m_CounterSlots[record->sharedSlot] == record;
        if (heldElsewhere)
            m_AtomicCounterBuffer->CopyFrom(*m_AtomicCounterBuffer, static_cast<uint32_t>(record->sharedSlot) * kCounterSize,
                                            static_cast<uint32_t>(offset), kCounterSize);
        else if (record->counterBuffer != nullptr)
            m_AtomicCounterBuffer->CopyFrom(*record->counterBuffer, 0, static_cast<uint32_t>(offset), kCounterSize);
    }
    else
        m_State.RequestBarrier(kBarrierAtomicCounter, record->lastCounterWrite);
    // The coming draw or dispatch counts: a barrier issued before it must not pass for one after it.
    record->lastCounterWrite = m_State.MarkComingWrite();
    // The old slot is freed only after its value was copied. Two slots pointing at one record
    // would break the rule that a slot and its record name each other.
    if (record->sharedSlot >= 0 && record->sharedSlot != slot && m_CounterSlots[record->sharedSlot] == record)
        m_CounterSlots[record->sharedSlot] = nullptr;
    m_CounterSlots[slot] = record;
    record->sharedSlot = slot;
    // The whole shared buffer is bound, and the offset declared in the shader picks the counter.
    // Counters with different offsets can therefore share one binding point.
    m_Api.BindAtomicCounterBuffer(counterPoint, m_AtomicCounterBuffer->GetBuffer());
}

// A negative binding means the program does not use the buffer. No counter is passed, so the
// counter stays where it is.
void GfxDeviceGLES::BindComputeBufferForRead(ComputeBufferID id, int binding)
{
    if (binding >= 0)
        BindComputeBuffer(id, static_cast<uint32_t>(binding), kNoCounterBinding, true, false);
}

// Binds the targets set earlier for the program now in use; a texture in slot i goes to image unit
// i. Buffers also need the program's parameter layout, since it tells whether block i exists and
// has a counter.
void GfxDeviceGLES::ApplyRandomWriteTargets()
{
    if (!HasCompute())
        return;
    const GpuProgramParamLayout* layout = m_State.currentParams;
    for (int i = 0; i <= m_State.maxRandomWriteIndex && i < kMaxRandomWriteTargets; ++i)
    {
        if (m_State.randomWriteTextures[i] != 0)
            BindImageTexture(m_State.randomWriteTextures[i], i);
        else if (m_State.randomWriteBuffers[i] != 0 && layout != nullptr)
        {
            // Target i is the storage block bound at i (a program may declare no block below it).
            const auto found = std::find_if(layout->m_BufferParams.begin(), layout->m_BufferParams.end(),
                                            [i](const BufferParameter& parameter) { return parameter.index == i; });
            if (found == layout->m_BufferParams.end())
                continue;
            // A negative value1 means the block has no counter; otherwise value1 is the binding
            // point and value2 the byte offset, packed as CounterBindingOf and CounterOffsetOf
            // unpack them.
            const int64_t counter =
                found->value1 >= 0 ? MakeCounterBinding(found->value1, static_cast<uint32_t>(found->value2)) : kNoCounterBinding;
            BindComputeBuffer(m_State.randomWriteBuffers[i], static_cast<uint32_t>(i), counter, true, true);
        }
    }
    // Issued once after the loop, so that the requests of all targets are merged instead of
    // costing a barrier each.
    m_State.IssuePendingBarriers();
}

// --- compute programs ---

ComputeProgram* GfxDeviceGLES::CreateComputeProgram(const uint8_t* code, size_t)
{
    // The size argument is not used. The code is passed on as a plain character pointer, so it has
    // to be GLSL text ending in a zero byte.
    if (!HasCompute() || code == nullptr)
        return nullptr;
    uint32_t shader = m_Api.CreateShader(kComputeStage, reinterpret_cast<const char*>(code));
    if (shader == 0 || !m_Api.CheckShader(shader))
        return nullptr; // the check reported and deleted it
    uint32_t program = m_Api.CreateComputeProgram(shader);
    m_Api.DeleteShader(shader); // the program keeps it while it lives
    if (program == 0)
        return nullptr;
    m_Api.LinkProgram(program);
    GLint linked = 0;
    // Linked stays 0 if the query itself fails, so that case is handled as a failed link and the
    // program is deleted.
    TAVIX_GL_CHECK(m_Api.glGetProgramiv(program, GL_LINK_STATUS, &linked));
    if (linked == 0)
    {
        ErrorString("ERROR: Unable to link compute shader!");
        m_Api.DeleteProgram(program);
        return nullptr;
    }
    return TAVIX_NEW(ComputeProgram, MemoryLabel::GfxDevice, program);
}

// Deletes the GL program and the object, then nulls the caller's pointer through the reference, so
// a second call with the same variable does nothing. Other copies of the pointer are left
// dangling.
void GfxDeviceGLES::DestroyComputeProgram(ComputeProgram*& program)
{
    if (program == nullptr)
        return;
    uint32_t name = program->nativeName;
    if (name != 0)
        m_Api.DeleteProgram(name);
    TAVIX_DELETE(program, MemoryLabel::GfxDevice);
    program = nullptr;
}

void GfxDeviceGLES::BindComputeProgram(ComputeProgram* program)
{
    if (program != nullptr)
        SetProgramState(m_State, program->nativeName, false, 0);
}

namespace
{
// Picks the family of setters in SetComputeUniform: 0 for float, 2 for unsigned, and 1 for all
// other types, which are sent as signed integers.
int32_t UniformBaseType(int32_t dataType)
{
    switch (dataType)
    {
    case kShaderParamFloat: return 0;
    case kShaderParamUInt: return 2;
    default: return 1;
    }
}
} // namespace

// Fills the kernel's tables from the linked program. Without preserve they are rebuilt from
// reflection; with preserve the caller's entries stay, and units and bindings are filled in by
// matching names. The constant-buffer list of the kernel is rebuilt in both cases.
void GfxDeviceGLES::ResolveComputeProgramResources(ComputeProgram* program, ComputeKernelResources& resources,
                                                   ComputeConstantBufferList& constantBuffers, ComputeUniformList& uniforms,
                                                   bool preserve)
{
    if (program == nullptr)
        return;
    resources.constantBuffers.clear();
    if (!preserve)
    {
        resources.textures.clear();
        resources.randomWrites.clear();
        resources.buffers.clear();
    }
    BindComputeProgram(program);
    GpuProgramParamLayout layout;
    ReflectProgramGLES(m_Api, program->nativeName, layout);
    GLint groupSize[3] = {0, 0, 0};
    // GL writes three values, the local sizes in x, y and z. They stay 0 if the query fails.
    TAVIX_GL_CHECK(m_Api.glGetProgramiv(program->nativeName, GL_COMPUTE_WORK_GROUP_SIZE, groupSize));
    for (int i = 0; i < 3; ++i)
        resources.threadGroupSize[i] = groupSize[i];

    // 3. Plain values: a vector is one column of its components.
    for (const ValueParameter& value : layout.m_ValueParams)
    {
        ComputeUniformDesc uniform;
        uniform.nameID = value.nameID;
        uniform.location = value.index;
        uniform.arraySize = value.arraySize;
        uniform.baseType = UniformBaseType(value.dataType);
        // A three-component vector has columnCount 3 and becomes 3 rows by 1 column, which
        // SetComputeUniform sends with a vector setter. A matrix keeps its own rows and columns.
        uniform.rows = value.IsMatrix() ? value.rowCount : value.columnCount;
        uniform.columns = value.IsMatrix() ? value.columnCount : 1;
        uniforms.uniforms.push_back(uniform);
    }
    for (const ConstantBufferParameter& cb : layout.m_ConstantBuffers)
    {
        // This list is shared by the calls that pass it, so a constant buffer already known by
        // name is not added twice. The kernel's own list refers to it by name.
        const auto known = std::find_if(constantBuffers.buffers.begin(), constantBuffers.buffers.end(),
                                        [&](const ConstantBufferParameter& entry) { return entry.nameID == cb.nameID; });
        if (known == constantBuffers.buffers.end())
            constantBuffers.buffers.push_back(cb);
        resources.constantBuffers.push_back({cb.nameID, -1});
    }
    for (const GpuProgramParamLayout::TextureParameter& texture : layout.m_TextureParams)
    {
        if (!preserve)
        {
            resources.textures.push_back({texture.nameID, -1, texture.index, texture.samplerIndex, texture.dimension});
            continue;
        }
        auto entry = std::find_if(resources.textures.begin(), resources.textures.end(),
                                  [&](const ComputeTextureEntry& e) { return e.nameID == texture.nameID; });
        if (entry != resources.textures.end())
        {
            entry->unit = texture.index;
            entry->sampler = texture.samplerIndex;
            entry->dimension = texture.dimension;
            continue;
        }
        // A name missing from the textures may be listed as a buffer, when the program reads that
        // buffer through a texture unit. Its binding then becomes the texture's index.
        auto buffer = std::find_if(resources.buffers.begin(), resources.buffers.end(),
                                   [&](const ComputeBufferEntry& e) { return e.nameID == texture.nameID; });
        if (buffer != resources.buffers.end())
            buffer->binding = texture.index;
    }
    if (!preserve)
    {
        for (const GpuProgramParamLayout::UAVParameter& image : layout.m_UAVParams)
            resources.randomWrites.push_back({image.nameID, -1, image.index, image.index, kSamplerKindNone});
    }
    else
    {
        // Walks backwards because entries the program does not have are erased: removing entry 1
        // of 3 moves entry 2 down, and that one was already handled. The test before the decrement
        // also ends the loop correctly for an empty list.
        for (size_t i = resources.randomWrites.size(); i-- > 0;)
        {
            ComputeRandomWriteEntry& entry = resources.randomWrites[i];
            const auto reflected = std::find_if(layout.m_UAVParams.begin(), layout.m_UAVParams.end(),
                                                [&](const GpuProgramParamLayout::UAVParameter& p) { return p.nameID == entry.nameID; });
            if (reflected == layout.m_UAVParams.end())
                resources.randomWrites.erase(resources.randomWrites.begin() + static_cast<std::ptrdiff_t>(i));
            else
                entry.unit = entry.samplerUnit = reflected->index;
        }
    }
    for (const BufferParameter& buffer : layout.m_BufferParams)
    {
        if (!preserve)
        {
            resources.buffers.push_back({buffer.nameID, -1, buffer.index});
            continue;
        }
        auto entry = std::find_if(resources.buffers.begin(), resources.buffers.end(),
                                  [&](const ComputeBufferEntry& e) { return e.nameID == buffer.nameID; });
        if (entry != resources.buffers.end())
            entry->binding = buffer.index;
    }
}

// Sets the uniform on the named program directly, so the program need not be the current one. Too
// little data is refused, since GL would read past the end of the values; too much is cut off with
// a warning.
void GfxDeviceGLES::SetComputeUniform(ComputeProgram* program, const ComputeUniformDesc& uniform, size_t bytes,
                                      const void* values)
{
    if (program == nullptr || values == nullptr)
        return;
    // An array size of 0 describes a plain uniform, which GL sets with a count of 1.
    const int arraySize = std::max(uniform.arraySize, 1);
    // Counted in 4-byte components: an array of two 4 x 4 matrices expects 32, which is 128 bytes.
    // Leftover bytes that do not fill a component are ignored.
    const int64_t expected = static_cast<int64_t>(uniform.rows) * uniform.columns * arraySize;
    const int64_t given = static_cast<int64_t>(bytes / 4);
    if (given < expected)
    {
        ErrorString(Format("ComputeShader: Trying to set uniform with %i elements whereas %i were expected. Could not set uniform.",
                           static_cast<int>(given), static_cast<int>(expected)));
        return;
    }
    if (given > expected)
        WarningString(Format("ComputeShader: Trying to set uniform with %i elements whereas only %i were expected. The excess "
                             "data is being discarded.",
                             static_cast<int>(given), static_cast<int>(expected)));
    const GLuint name = program->nativeName;
    const GLint location = uniform.location;
    // Three views of the same memory. Nothing is converted, so the caller's values must already
    // have the uniform's base type.
    const auto* floats = static_cast<const GLfloat*>(values);
    const auto* ints = static_cast<const GLint*>(values);
    const auto* uints = static_cast<const GLuint*>(values);
    const int rows = uniform.rows, columns = uniform.columns;
    if (uniform.baseType == 0 && columns == 1)
    {
        switch (rows)
        {
        case 1: TAVIX_GL_CHECK(m_Api.glProgramUniform1fv(name, location, arraySize, floats)); break;
        case 2: TAVIX_GL_CHECK(m_Api.glProgramUniform2fv(name, location, arraySize, floats)); break;
        case 3: TAVIX_GL_CHECK(m_Api.glProgramUniform3fv(name, location, arraySize, floats)); break;
        case 4: TAVIX_GL_CHECK(m_Api.glProgramUniform4fv(name, location, arraySize, floats)); break;
        default: break;
        }
    }
    else if (uniform.baseType == 0)
    {
        // columns x rows, named as GL names them (glProgramUniformMatrix2x3fv: 2 columns of 3 rows).
        using MatrixSetter = decltype(m_Api.glProgramUniformMatrix2fv);
        MatrixSetter setters[3][3] = {
            {m_Api.glProgramUniformMatrix2fv, m_Api.glProgramUniformMatrix2x3fv, m_Api.glProgramUniformMatrix2x4fv},
            {m_Api.glProgramUniformMatrix3x2fv, m_Api.glProgramUniformMatrix3fv, m_Api.glProgramUniformMatrix3x4fv},
            {m_Api.glProgramUniformMatrix4x2fv, m_Api.glProgramUniformMatrix4x3fv, m_Api.glProgramUniformMatrix4fv}};
        // The table starts at size 2, so 3 columns of 4 rows use setters[1][2], the 3x4 function.
        // The null test covers entry points the context does not offer. Values are read column by
        // column because transpose is off.
        if (columns >= 2 && columns <= 4 && rows >= 2 && rows <= 4 && setters[columns - 2][rows - 2] != nullptr)
            TAVIX_GL_CHECK(setters[columns - 2][rows - 2](name, location, arraySize, GL_FALSE, floats));
    }
    else if (uniform.baseType == 1)
    {
        switch (rows)
        {
        case 1: TAVIX_GL_CHECK(m_Api.glProgramUniform1iv(name, location, arraySize, ints)); break;
        case 2: TAVIX_GL_CHECK(m_Api.glProgramUniform2iv(name, location, arraySize, ints)); break;
        case 3: TAVIX_GL_CHECK(m_Api.glProgramUniform3iv(name, location, arraySize, ints)); break;
        case 4: TAVIX_GL_CHECK(m_Api.glProgramUniform4iv(name, location, arraySize, ints)); break;
        default: break;
        }
    }
    else
    {
        switch (rows)
        {
        case 1: TAVIX_GL_CHECK(m_Api.glProgramUniform1uiv(name, location, arraySize, uints)); break;
        case 2: TAVIX_GL_CHECK(m_Api.glProgramUniform2uiv(name, location, arraySize, uints)); break;
        case 3: TAVIX_GL_CHECK(m_Api.glProgramUniform3uiv(name, location, arraySize, uints)); break;
        case 4: TAVIX_GL_CHECK(m_Api.glProgramUniform4uiv(name, location, arraySize, uints)); break;
        default: break;
        }
    }
}

// --- constant buffers ---

void GfxDeviceGLES::CreateComputeConstantBuffers(int count, const int* sizes, ComputeBufferID* outIds)
{
    // A null id array ends the loop at once. A size of 0 or less, or a device without compute,
    // leaves id 0 in its place, and the remaining entries are still tried.
    for (int i = 0; outIds != nullptr && i < count; ++i)
    {
        outIds[i] = 0;
        if (!HasCompute() || sizes == nullptr || sizes[i] <= 0)
            continue;
        outIds[i] = CreateComputeBufferID();
        // These ids come from the same generator as compute buffers but live in a map of their
        // own, so FindComputeBuffer does not find them.
        m_ComputeConstantBuffers[outIds[i]] =
            GetBufferManager().Acquire(static_cast<uint32_t>(sizes[i]), kBufferUsageConstant, false);
    }
}

void GfxDeviceGLES::DestroyComputeConstantBuffers(int count, ComputeBufferID* ids)
{
    for (int i = 0; ids != nullptr && i < count; ++i)
    {
        if (ids[i] == 0)
            continue;
        const auto it = m_ComputeConstantBuffers.find(ids[i]);
        if (it != m_ComputeConstantBuffers.end())
        {
            it->second->Release();
            m_ComputeConstantBuffers.erase(it);
        }
        // The caller's id is zeroed even when it was not in the map, so a repeated call skips it.
        ids[i] = 0;
    }
}

void GfxDeviceGLES::UpdateComputeConstantBuffers(int count, const ComputeBufferID* ids, uint32_t dirtyMask,
                                                 const int32_t* bindIndices, const uint32_t* sizes, const uint32_t* offsets,
                                                 const uint8_t* data)
{
    if (ids == nullptr || bindIndices == nullptr || sizes == nullptr || offsets == nullptr)
        return;
    // The dirty mask has 32 bits, one for each buffer, and a shift by 32 or more would be
    // undefined.
    for (int i = 0; i < count && i < 32; ++i)
    {
        // A negative index means this kernel does not use the buffer, so it is neither uploaded
        // nor bound.
        if (bindIndices[i] < 0)
            continue;
        const auto it = m_ComputeConstantBuffers.find(ids[i]);
        if (it == m_ComputeConstantBuffers.end())
            continue;
        // A reference into the map, so that a replacement buffer acquired below is stored back in
        // the entry.
        DataBufferGLES*& buffer = it->second;
        if ((dirtyMask & (1u << i)) != 0 && data != nullptr)
        {
            // Storage that the GPU may still read is exchanged, not overwritten. Each buffer's
            // bytes start at its own offset within the shared data block.
            if (buffer->IsInUse() || buffer->GetSize() < sizes[i])
            {
                buffer->Release();
                buffer = GetBufferManager().Acquire(sizes[i], kBufferUsageConstant, false);
            }
            buffer->Upload(0, sizes[i], data + offsets[i]);
        }
        // Unchanged buffers are bound as well, since another kernel may have used the same binding
        // point.
        m_Api.BindUniformBuffer(bindIndices[i], buffer->GetBuffer());
    }
}

void GfxDeviceGLES::UpdateComputeResources(const ComputeResourceBindings& bindings)
{
    for (int i = 0; i < bindings.textureCount; ++i)
    {
        const ComputeTextureBinding& binding = bindings.textures[i];
        const GLESTexture* texture = binding.texture != kTextureIDNone ? FindTextureGLES(binding.texture) : nullptr;
        if (texture == nullptr)
            continue;
        // An earlier kernel may have written this texture as an image, and sampling needs its own
        // barrier to see the result.
        m_State.RequestBarrier(kBarrierTextureFetch, texture->lastWrite);
        BindTextureUnitGLES(m_Api, &m_State, texture->name, texture->dimension, binding.unit, binding.samplerKind);
    }
    for (int i = 0; i < bindings.bufferCount; ++i)
        BindComputeBuffer(bindings.buffers[i].buffer, static_cast<uint32_t>(bindings.buffers[i].binding), kNoCounterBinding,
                          true, false);
    for (int i = 0; i < bindings.randomWriteCount; ++i)
    {
        const ComputeRandomWriteBinding& target = bindings.randomWrites[i];
        // The sign bit marks a texture and the other 31 bits are its image unit: 0x80000003 is a
        // texture at unit 3. Without the bit the value is a buffer's storage binding.
        if (target.target < 0)
            BindImageTexture(target.id, target.target & 0x7FFFFFFF);
        else
            BindComputeBuffer(target.id, static_cast<uint32_t>(target.target), target.counterBinding, true, true);
    }
}

// --- dispatches and indirect draws ---

void GfxDeviceGLES::DispatchComputeProgram(ComputeProgram* program, int x, int y, int z)
{
    if (program == nullptr)
        return;
    BindComputeProgram(program);
    // The mask has to be set before the pending barriers are issued. The requests come from the
    // binds made earlier, for example by UpdateComputeResources.
    m_State.barrierMask = kBarrierMaskDispatch;
    m_State.IssuePendingBarriers();
    TAVIX_GL_CHECK(m_Api.glDispatchCompute(static_cast<GLuint>(x), static_cast<GLuint>(y), static_cast<GLuint>(z)));
}

// The group counts are read by the GPU from the args buffer at a byte offset. An unknown args id
// gives no GL name, and nothing is dispatched.
void GfxDeviceGLES::DispatchComputeProgramIndirect(ComputeProgram* program, ComputeBufferID args, uint32_t offset)
{
    const uint32_t storage = GetComputeBufferGLName(args);
    if (program == nullptr || storage == 0)
        return;
    BindComputeProgram(program);
    m_State.barrierMask = kBarrierMaskDispatch;
    m_State.IssuePendingBarriers();
    m_Api.DispatchComputeIndirect(storage, offset);
}

// Draws without vertex buffers, with the vertex and instance counts taken from the args buffer.
// The mask is set before BeforeDrawCall so that the preparation of the draw already works with it.
void GfxDeviceGLES::DrawNullGeometryIndirect(GfxPrimitiveType topology, ComputeBufferID args, uint32_t offset)
{
    const uint32_t storage = GetComputeBufferGLName(args);
    if (storage == 0)
        return;
    m_State.barrierMask = kBarrierMaskIndirectDraw;
    BeforeDrawCall();
    m_Api.DrawArraysIndirect(topology, storage, offset);
}

void GfxDeviceGLES::DrawIndexedNullGeometryIndirect(GfxPrimitiveType topology, GfxBuffer* indexBuffer, ComputeBufferID args,
                                                    uint32_t offset)
{
    const uint32_t storage = GetComputeBufferGLName(args);
    if (storage == 0 || indexBuffer == nullptr)
        return;
    m_State.barrierMask = kBarrierMaskIndirectDraw;
    BeforeDrawCall();
    // The cast is unchecked, so the index buffer must be one made by the GLES device.
    m_Api.BindElementArrayBuffer(static_cast<DrawBufferGLESBase*>(indexBuffer)->GetGLBuffer());
    m_Api.DrawElementsIndirect(topology, storage, offset);
}

void GfxDeviceGLES::ReleaseComputeResources()
{
    // DestroyComputeBuffer erases the entry it is given, which would invalidate a running
    // iterator, so the loop takes the first entry again until the map is empty.
    while (!m_ComputeBuffers.empty())
        DestroyComputeBuffer(m_ComputeBuffers.begin()->first);
    for (auto& entry : m_ComputeConstantBuffers)
        entry.second->Release();
    m_ComputeConstantBuffers.clear();
    if (m_AtomicCounterBuffer != nullptr)
        m_AtomicCounterBuffer->Release();
    // Set to null so that the next counter bind makes a new shared buffer. The slot table is
    // cleared with it, since the slots describe the contents of the old one.
    m_AtomicCounterBuffer = nullptr;
    std::fill(std::begin(m_CounterSlots), std::end(m_CounterSlots), nullptr);
}
