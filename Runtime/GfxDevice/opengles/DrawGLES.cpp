/*
 * Carries out the device's geometry work: filling vertex and index buffers, pointing vertex
 * attributes at them and issuing the draws. Buffer writes go through EnsureBuffer, which swaps the
 * GL buffer when it is too small or still in use, so a GL name read earlier can go stale after a
 * write. The draw methods call BeforeDrawCall before their first GL draw; it applies the pending
 * framebuffer, sends changed matrices, and then binds constant buffers and random write targets.
 * The matrix setters feed it through the dirty bits in m_State. After its draws, DrawBuffers
 * records the use of the buffers it read, for the in-use test of later writes.
 */
#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/BuffersGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramsGLES.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace
{
// Unsynchronized mapping means GL does not wait for draws that still read the buffer, so the
// caller of Map has to avoid such memory. With explicit flushing, just the ranges passed to the
// flush are guaranteed to reach the buffer.
constexpr GLbitfield kMapDynamic = GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT |
                                   GL_MAP_UNSYNCHRONIZED_BIT; // 0x3A
// Without the invalidate bit the bytes written earlier survive, which a stream buffer filled piece
// by piece depends on.
constexpr GLbitfield kMapStream = GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT; // 0x32
constexpr uint32_t kOrphanedUsage = 3;

DrawBufferGLESBase* AsGLES(GfxBuffer* buffer)
{
    return static_cast<DrawBufferGLESBase*>(buffer);
}

uint32_t MapUsageOf(const GfxBuffer& buffer, int usageMode)
{
    return buffer.GetTarget() == kGfxBufferTargetIndex ? IndexBufferUsageMapperGLES::Map(usageMode)
                                                       : VertexBufferUsageMapperGLES::Map(usageMode);
}
} // namespace

// --- buffers ---

DrawBufferGLESBase::DrawBufferGLESBase(GfxBufferTarget target, uint32_t usage)
    : GfxBuffer(target), m_Usage(usage), m_CPUCopy(MemoryLabel::DynamicArray)
{
}

DrawBufferGLESBase::~DrawBufferGLESBase()
{
    if (m_Buffer != nullptr)
        m_Buffer->Release();
}

uint32_t DrawBufferGLESBase::GetGLBuffer() const
{
    return m_Buffer != nullptr ? m_Buffer->GetBuffer() : 0;
}

// Leaves m_Buffer with room for size bytes and free of pending GPU reads, or null if none could be
// acquired. The old contents are not carried over when the buffer is swapped, so callers write
// what they need afterwards.
void DrawBufferGLESBase::EnsureBuffer(size_t size)
{
    const uint32_t bytes = static_cast<uint32_t>(size);
    if (m_Buffer != nullptr && (m_Buffer->GetSize() < bytes || m_Buffer->IsInUse()))
    {
        // Never rewrite a buffer the GPU may still read: hand it back and take another.
        m_Buffer->Release();
        m_Buffer = nullptr;
    }
    // Reached with a buffer just when the present one is large enough and idle. For kOrphanedUsage
    // it is then allocated again without data; for other usages it is kept as it is.
    if (m_Buffer == nullptr)
        m_Buffer = GetBufferManager().Acquire(bytes, m_Usage, false);
    else if (m_Usage == kOrphanedUsage)
        m_Buffer->Allocate(bytes, nullptr);
}

void DrawBufferGLESBase::Update(int usageMode, uint32_t usage, int dataKind, size_t size, const void* data)
{
    SetDataKind(dataKind);
    // Buffers are acquired for one particular usage, so a change of mode gives the old one back
    // and lets EnsureBuffer acquire one with the new m_Usage.
    if (usageMode != GetUsageMode())
    {
        SetUsageMode(usageMode);
        m_Usage = usage;
        if (m_Buffer != nullptr)
            m_Buffer->Release();
        m_Buffer = nullptr;
    }
    SetBufferSize(size);
    EnsureBuffer(size);
    // Null data is allowed: the buffer then gets its size and storage, and the contents are left
    // for a later write.
    if (m_Buffer != nullptr && data != nullptr && size != 0)
        m_Buffer->Upload(0, static_cast<uint32_t>(size), data);
}

// Returns memory for the caller to fill, either a mapping of the GL buffer or a place in
// m_CPUCopy. EndWrite must follow to make the bytes reach GL. A null result leaves the write
// closed, and EndWrite then does nothing.
void* DrawBufferGLESBase::BeginWrite(size_t offset, size_t size)
{
    // Size 0 asks for the rest of the buffer: with 1000 bytes and offset 400 it becomes 600, and
    // with an offset at or past the end it stays 0.
    if (size == 0)
        size = GetBufferSize() > offset ? GetBufferSize() - offset : 0;
    m_WriteOpen = 0;
    m_WriteOffset = offset;
    if (GetGraphicsCaps().gles.hasMapBufferRange)
    {
        // Mode 1 maps with the invalidate bit, so each write discards the former contents and may
        // start on a fresh buffer whatever the offset is.
        if (GetUsageMode() == 1)
            EnsureBuffer(offset + size);
        else if (GetUsageMode() == 2)
        {
            // Just a write at offset 0 may swap the stream buffer. A later offset continues in the
            // same one, since a swap there would lose the parts already written. As the mapping is
            // unsynchronized, such a write must stay clear of ranges that earlier draws read.
            if (offset == 0)
                EnsureBuffer(GetBufferSize());
        }
        else
            return nullptr; // static buffers are written with UpdateBuffer
        void* mapping = m_Buffer != nullptr ? m_Buffer->Map(static_cast<uint32_t>(offset), static_cast<uint32_t>(size),
                                                            GetUsageMode() == 1 ? kMapDynamic : kMapStream)
                                            : nullptr;
        m_Mapped = mapping != nullptr ? 1 : 0;
        m_WriteOpen = m_Mapped;
        return mapping;
    }
    // Without range mapping the caller writes into ordinary memory and EndWrite uploads it. This
    // path also accepts mode 0, which the mapped path refuses.
    m_CPUCopy.resize_uninitialized(std::max(GetBufferSize(), offset + size));
    m_WriteOpen = 1;
    return m_CPUCopy.data() + offset;
}

void DrawBufferGLESBase::EndWrite(size_t bytesWritten)
{
    if (m_WriteOpen == 0)
        return; // the write never began (nothing was mapped)
    m_WriteOpen = 0;
    if (m_Mapped != 0)
    {
        // GL counts flush offsets from the start of the mapped range, not of the buffer, so 0 is
        // right for any write offset. After BeginWrite(256, 128), EndWrite(64) flushes buffer
        // bytes 256 to 319.
        m_Buffer->FlushMappedRange(0, static_cast<uint32_t>(bytesWritten));
        m_Buffer->Unmap();
        m_Mapped = 0;
        return;
    }
    EnsureBuffer(m_WriteOffset + bytesWritten);
    if (m_Buffer != nullptr && bytesWritten != 0)
        m_Buffer->Upload(static_cast<uint32_t>(m_WriteOffset), static_cast<uint32_t>(bytesWritten), m_CPUCopy.data() + m_WriteOffset);
    // Mode 0 buffers are not expected to be rewritten often, so their copy is freed at once; the
    // other modes keep the memory for the next write.
    if (GetUsageMode() == 0)
        m_CPUCopy.clear_dealloc();
}

void DrawBufferGLESBase::RecordRender()
{
    if (m_Buffer != nullptr)
        m_Buffer->RecordRender();
}

VertexDeclarationCacheGLES::~VertexDeclarationCacheGLES()
{
    // Clearing has to happen in this destructor: once the base destructor runs, a virtual call no
    // longer reaches this class's DestroyVertexDeclaration.
    Clear();
}

VertexDeclaration* VertexDeclarationCacheGLES::CreateVertexDeclaration(const VertexChannelLayout& layout)
{
    return TAVIX_NEW(VertexDeclarationGLES, MemoryLabel::GfxDevice, layout);
}

void VertexDeclarationCacheGLES::DestroyVertexDeclaration(VertexDeclaration* declaration)
{
    TAVIX_DELETE(declaration, MemoryLabel::GfxDevice);
}

// --- device: transforms ---

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& world)
{
    GfxDevice::SetWorldMatrix(world);
    m_State.dirtyMatrices |= kWorldMatrixDirty;
}

void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& view)
{
    GfxDevice::SetViewMatrix(view);
    // A new view marks the world bit too, so BeforeDrawCall sends the world slots again along with
    // the view-dependent ones.
    m_State.dirtyMatrices |= kWorldMatrixDirty | kViewMatrixDirty;
}

void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& projection)
{
    GfxDevice::SetProjectionMatrix(projection);
    m_State.dirtyMatrices |= kProjectionMatrixDirty;
}

// --- device: buffers ---

GfxBuffer* GfxDeviceGLES::CreateIndexBuffer()
{
    GfxBuffer* buffer = TAVIX_NEW(IndexBufferGLES, MemoryLabel::GfxDevice, kGfxBufferTargetIndex);
    LinkBuffer(buffer);
    return buffer;
}

GfxBuffer* GfxDeviceGLES::CreateVertexBuffer()
{
    GfxBuffer* buffer = TAVIX_NEW(VertexBufferGLES, MemoryLabel::GfxDevice, kGfxBufferTargetVertex);
    LinkBuffer(buffer);
    return buffer;
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, int usageMode, int dataKind, size_t size, const void* data, int)
{
    if (buffer != nullptr)
        AsGLES(buffer)->Update(usageMode, MapUsageOf(*buffer, usageMode), dataKind, size, data);
}

void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    return buffer != nullptr ? AsGLES(buffer)->BeginWrite(offset, size) : nullptr;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (buffer != nullptr)
        AsGLES(buffer)->EndWrite(bytesWritten);
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    // Unlinking comes first, while the object still exists; the destructor then releases the GL
    // buffer.
    UnlinkBuffer(buffer);
    DrawBufferGLESBase* gles = AsGLES(buffer);
    TAVIX_DELETE(gles, MemoryLabel::GfxDevice);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (buffer == nullptr || name == nullptr)
        return;
    // A buffer that has not been given storage yet has GL name 0 and nothing to label. The label
    // goes to the GL object held at this moment.
    const uint32_t gl = AsGLES(buffer)->GetGLBuffer();
    if (gl != 0)
        SetObjectLabel(m_Api, 0, gl, -1, name);
}

NativeHandle GfxDeviceGLES::GetNativeVertexBufferPointer(GfxBuffer* buffer)
{
    // The handle is the GL buffer name widened to pointer size, not an address to read from. It
    // can change with the next write, when EnsureBuffer swaps the buffer.
    return buffer != nullptr ? reinterpret_cast<NativeHandle>(static_cast<uintptr_t>(AsGLES(buffer)->GetGLBuffer())) : nullptr;
}

NativeHandle GfxDeviceGLES::GetNativeIndexBufferPointer(GfxBuffer* buffer)
{
    return GetNativeVertexBufferPointer(buffer);
}

VertexDeclaration* GfxDeviceGLES::GetVertexDeclaration(const VertexChannelLayout& layout)
{
    if (m_VertexDeclarations == nullptr)
        m_VertexDeclarations = TAVIX_NEW(VertexDeclarationCacheGLES, MemoryLabel::GfxDevice);
    return m_VertexDeclarations->GetVertexDeclaration(layout);
}

BlitProgramGLES& GfxDeviceGLES::GetBlitProgram()
{
    if (m_BlitProgram == nullptr)
        m_BlitProgram = TAVIX_NEW(BlitProgramGLES, MemoryLabel::GfxDevice);
    return *m_BlitProgram;
}

void GfxDeviceGLES::ReleaseProgramsAndDraws()
{
    if (m_BlitProgram != nullptr)
    {
        // The blit program needs the device to let go of its GL objects, so Release runs before
        // the delete. Both pointers end up null, and the getters create the objects anew if asked
        // again.
        m_BlitProgram->Release(*this);
        TAVIX_DELETE(m_BlitProgram, MemoryLabel::GfxDevice);
        m_BlitProgram = nullptr;
    }
    TAVIX_DELETE(m_VertexDeclarations, MemoryLabel::GfxDevice);
    m_VertexDeclarations = nullptr;
}

// --- device: draws ---

void GfxDeviceGLES::BindVertexAttributes(uint32_t channelMask, const VertexDeclarationGLES& declaration,
                                         const VertexStreamSource* streams, int streamCount, int baseVertex,
                                         uint32_t highestVertexCount)
{
    const int maxAttribs = GetGraphicsCaps().maxVertexAttribs;
    uint32_t used = 0;
    int location = 0;
    for (int channel = 0; channel < kVertexChannelCount && (channelMask >> channel) != 0; ++channel)
    {
        if ((channelMask & (1u << channel)) == 0)
            continue;
        // Locations are handed out in channel order to the channels in the mask: mask 0b1011 puts
        // channels 0, 1 and 3 at locations 0, 1 and 2. The location is used up even if the channel
        // is skipped below, so the following channels keep the places the program expects.
        const int at = location++;
        const ChannelInfo& info = declaration.channels.channels[channel];
        // A stream index equal to streamCount stands for the default channel buffer, which is
        // sized by vertex count and so cannot be used when that count is 0. Higher indices have no
        // source, and dimension 0 means the layout lacks the channel.
        if (info.dimension == 0 || info.stream > streamCount || (highestVertexCount == 0 && info.stream == streamCount))
            continue;
        GfxBuffer* buffer = nullptr;
        uint32_t stride = 0;
        if (info.stream == streamCount)
        {
            const DefaultChannelBufferKind kind = channel == 1 || channel == 7 ? kDefaultChannelKind1 : kDefaultChannelKind0;
            buffer = GetDefaultChannelBuffer(kind, highestVertexCount);
            stride = kDefaultChannelStride;
        }
        else
        {
            buffer = streams[info.stream].buffer;
            stride = streams[info.stream].stride;
        }
        const uint32_t glBuffer = buffer != nullptr ? AsGLES(buffer)->GetGLBuffer() : 0;
        if (glBuffer == 0)
            continue;
        if (at >= maxAttribs)
        {
            ConsolePrintf("OpenGL warning: Trying to bind too many vertex attributes (got %i max is %i).\n", at, maxAttribs);
            continue;
        }
        const int kind = info.format == 4 ? 2 : info.format == 2 ? 1 : 0;
        const int components = info.format == 2 ? 4 : info.dimension;
        // The base vertex is folded into the byte offset: offset 12, stride 32 and base vertex 100
        // give 3212. Callers whose draw call takes a base vertex itself pass 0 here.
        m_Api.VertexAttribPointer(at, glBuffer, kind, components, info.format, static_cast<int>(stride),
                                  info.offset + static_cast<uintptr_t>(baseVertex) * stride);
        used |= 1u << at;
    }
    // Location 0 stays enabled: GL gives it special meaning on some drivers.
    uint32_t stale = m_Api.enabledVertexAttribs & ~used & ~1u;
    // Switches off arrays left enabled by earlier draws, lowest bit first. With 0b10111 enabled
    // and 0b00011 used, stale is 0b10100, so locations 2 and 4 are disabled.
    while (stale != 0)
    {
        const int i = __builtin_ctz(stale);
        stale &= stale - 1;
        if (i < maxAttribs)
            m_Api.DisableVertexAttrib(i);
    }
}

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indexBuffer, const VertexStreamSource* streams, int streamCount,
                                const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration,
                                const ChannelAssigns& channels)
{
    if (declaration == nullptr || rangeCount <= 0)
        return;
    const VertexDeclarationGLES& layout = *static_cast<const VertexDeclarationGLES*>(declaration);
    uint32_t highestVertexCount = 0;
    // The default channel buffer is shared by the whole call, so it is sized for the largest
    // range.
    for (int i = 0; i < rangeCount; ++i)
        highestVertexCount = std::max(highestVertexCount, ranges[i].vertexCount);
    const bool baseVertexDraws = GetGraphicsCaps().gles.hasBaseVertex;
    if (baseVertexDraws)
        BindVertexAttributes(channels.channelMask, layout, streams, streamCount, 0, highestVertexCount);
    BeforeDrawCall();
    // -1 marks that no attributes are bound yet, which makes the first range bind them. Without
    // base vertex support, ranges with base vertices 0, 0 and 500 bind at the first and the third.
    int64_t boundBaseVertex = baseVertexDraws ? 0 : -1;
    DrawBufferGLESBase* indices = indexBuffer != nullptr ? AsGLES(indexBuffer) : nullptr;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawBuffersRange& range = ranges[i];
        int baseVertex = static_cast<int>(range.baseVertex);
        if (!baseVertexDraws)
        {
            if (boundBaseVertex != range.baseVertex)
            {
                BindVertexAttributes(channels.channelMask, layout, streams, streamCount, baseVertex, highestVertexCount);
                boundBaseVertex = range.baseVertex;
            }
            // The attribute pointers already include the base vertex, so passing it on to the draw
            // would add it twice.
            baseVertex = 0;
        }
        const GlslGpuProgramGLES* program = GetCurrentProgram();
        // A mismatch is just logged; the draw is still issued.
        if (program != nullptr && program->HasStage(3) && program->GetGeometryInputTopology() != static_cast<int>(range.topology))
        {
            LogMessageOnce("The given primitive topology does not match with the topology expected by the geometry shader",
                           kLogModeError, 0);
        }
        const bool pointSize = GetGraphicsCaps().gles.needsProgramPointSize && range.topology == kPrimitivePoints;
        if (pointSize)
            m_Api.Enable(kGLCapProgramPointSize);
        const int instances = static_cast<int>(range.instanceCount);
        if (indices == nullptr)
            m_Api.DrawArrays(static_cast<int>(range.topology), static_cast<int>(range.firstVertex),
                             static_cast<int>(range.vertexCount), instances);
        else
        {
            // The index buffer is bound before each indexed draw, and firstIndexByte is an offset
            // into it in bytes, not a count of indices.
            m_Api.BindElementArrayBuffer(indices->GetGLBuffer());
            m_Api.DrawElements(static_cast<int>(range.topology), range.firstIndexByte, static_cast<int>(range.indexCount),
                               baseVertex, instances);
        }
        if (pointSize)
            m_Api.Disable(kGLCapProgramPointSize);
    }
    m_Stats.AddDrawBuffers(ranges, rangeCount, indices != nullptr);
    // Use is recorded after the draws have been issued, so that the record covers them and a later
    // EnsureBuffer does not reuse memory they still read.
    if (indices != nullptr)
        indices->RecordRender();
    m_State.constantBuffers.RecordRender();
    for (int i = 0; i < streamCount; ++i)
    {
        if (streams[i].buffer != nullptr)
            AsGLES(streams[i].buffer)->RecordRender();
    }
}

void GfxDeviceGLES::BeforeDrawCall()
{
    if (FramebufferStateGLES* framebuffers = GetContextRecord())
        framebuffers->ApplyPendingBind();
    const Matrix4x4f& worldView = GetWorldViewMatrix(); // refreshes world-view when world or view changed
    const uint32_t dirty = m_State.dirtyMatrices;
    const GpuProgramParamLayout* layout = m_State.currentParams;
    if (layout != nullptr && GetCurrentProgram() != nullptr && (dirty & 7u) != 0)
    {
        const bool worldOrView = (dirty & (kWorldMatrixDirty | kViewMatrixDirty)) != 0;
        const bool world = (dirty & kWorldMatrixDirty) != 0;
        // Which slots changed: the MVP with any matrix, the view-dependent ones with world or view, the
        // world ones with the world.
        const bool send[kBuiltinMatrixSlotCount] = {true, worldOrView, world, world, worldOrView, worldOrView};
        for (int i = 0; i < kBuiltinMatrixSlotCount; ++i)
        {
            // A negative index means the program does not use this matrix. After a change of
            // projection alone, just slot 0 passes this test.
            const BuiltinMatrixSlot& slot = layout->m_BuiltinMatrices[i];
            if (!send[i] || slot.index < 0)
                continue;
            Matrix4x4f value;
            // Slots 0 to 5 hold the model-view-projection, the model-view, the world matrix, its
            // inverse, the transposed model-view and the inverse transposed model-view. Inverses
            // assume an affine matrix, so a projective world or view matrix would give wrong
            // results.
            switch (i)
            {
            case 0: value = m_BuiltinMatrices[kBuiltinMatrixProjection] * worldView; break;
            case 1: value = worldView; break;
            case 2: value = m_WorldMatrix; break;
            case 3: Matrix4x4f::InvertAffine(m_WorldMatrix, value); break;
            case 4: value = worldView; value.Transpose(); break;
            default: Matrix4x4f::InvertAffine(worldView, value); value.Transpose(); break;
            }
            const float* data = value.GetPtr();
            // A nonzero reference means the matrix lives in a constant buffer and slot.index is a
            // byte offset there; otherwise slot.index is a uniform location. The plain uniform is
            // sent as four vec4 or as one mat4, the same 16 floats either way.
            if (slot.constantBufferRef != 0)
            {
                for (const ConstantBufferParameter& cb : layout->m_ConstantBuffers)
                {
                    // The key packs the low 16 bits of the name ID below the low 16 bits of the
                    // size: name ID 5 with size 256 gives 0x01000005. It has to be built just as
                    // the reference in the slot was.
                    const uint32_t key = (static_cast<uint32_t>(cb.nameID) & 0xFFFFu) | ((static_cast<uint32_t>(cb.size) & 0xFFFFu) << 16);
                    if (key != slot.constantBufferRef)
                        continue;
                    const int entry = m_State.constantBuffers.FindAndSetBind(cb.nameID, cb.bindIndex, static_cast<uint32_t>(cb.size));
                    if (entry >= 0)
                        m_State.constantBuffers.SetBytes(entry, static_cast<uint32_t>(slot.index), data, 64);
                    break;
                }
            }
            else if (slot.isVec4Array != 0)
                TAVIX_GL_CHECK(m_Api.glUniform4fv(slot.index, 4, data));
            else
                TAVIX_GL_CHECK(m_Api.glUniformMatrix4fv(slot.index, 1, GL_FALSE, data));
        }
    }
    m_State.dirtyMatrices &= ~7u;
    // Has to follow the matrix loop, because SetBytes above may have changed buffer contents that
    // this draw reads.
    m_State.constantBuffers.UpdateAndBind();
    ApplyRandomWriteTargets();
}

void GfxDeviceGLES::DrawNullGeometry(GfxPrimitiveType topology, int vertexCount, int instanceCount)
{
    BeforeDrawCall();
    // No vertex data is supplied, so arrays left over from earlier draws are switched off, or GL
    // could read from their old buffers. The loop starts at 1 because location 0 stays enabled, as
    // in BindVertexAttributes.
    for (int i = 1; i < kGLMaxVertexAttribs; ++i)
    {
        if ((m_Api.enabledVertexAttribs & (1u << i)) != 0)
            m_Api.DisableVertexAttrib(i);
    }
    m_Api.DrawArrays(topology, 0, vertexCount, instanceCount);
}

void GfxDeviceGLES::DrawIndexedNullGeometry(GfxPrimitiveType topology, GfxBuffer* indexBuffer, int indexCount,
                                            int instanceCount, int firstIndex)
{
    if (indexBuffer == nullptr)
        return;
    BeforeDrawCall();
    m_Api.BindElementArrayBuffer(AsGLES(indexBuffer)->GetGLBuffer());
    // Indices are taken as 16-bit, so a first index of 6 becomes byte offset 12.
    m_Api.DrawElements(topology, static_cast<uintptr_t>(2) * static_cast<uintptr_t>(firstIndex), indexCount, 0, instanceCount);
}
