// The layer's buffer operations: every call binds through the cache first, so the cached bindings stay
// true and a buffer is never left bound under a name GL has forgotten.
#include <cstring>
#include "Runtime/GfxDevice/opengles/GLErrorCheck.h"

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GLEnumTranslator.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

// The id comes back already holding storage of the given size. Null data is allowed: GL then
// allocates the bytes but leaves their contents undefined. BindBuffer turns targetKind into the GL
// target, which the upload has to use because GL addresses the buffer through its binding.
uint32_t GLESApiLayer::CreateBuffer(int targetKind, size_t size, const void* data, GLenum usage)
{
    GLuint buffer = 0;
    TAVIX_GL_CHECK(glGenBuffers(1, &buffer));
    const GLenum target = BindBuffer(buffer, targetKind);
    TAVIX_GL_CHECK(glBufferData(target, static_cast<GLsizeiptr>(size), data, usage));
    return buffer;
}

// Clears each cached slot that holds this buffer before the name goes back to GL. glGenBuffers may
// hand the same number out again, and a slot still showing it would make a later bind look
// redundant and be skipped. The caller's id becomes kGLInvalidBinding, so a second call returns at
// once.
void GLESApiLayer::DeleteBuffer(uint32_t& buffer)
{
    if (buffer == 0 || buffer == kGLInvalidBinding)
        return;
    const GraphicsCaps& caps = GetGraphicsCaps();
    const GraphicsCapsGLES& g = caps.gles;
    const auto unbind = [&](int kind, GLenum target) {
        if (boundBuffers[kind] != buffer)
            return;
        boundBuffers[kind] = 0;
        TAVIX_GL_CHECK(glBindBuffer(target, 0));
    };
    unbind(1, GL_ARRAY_BUFFER);
    unbind(0, GL_ELEMENT_ARRAY_BUFFER); // vertex input is re-sent by the next draw's declaration
    // These targets exist only where the caps report them; naming one elsewhere would raise a GL
    // error.
    if (g.hasCopyBufferTargets)
    {
        unbind(3, GL_COPY_READ_BUFFER);
        unbind(2, GL_COPY_WRITE_BUFFER);
    }
    if (caps.hasComputeShaders)
        unbind(4, GL_DISPATCH_INDIRECT_BUFFER);
    if (caps.hasDrawIndirect)
        unbind(5, GL_DRAW_INDIRECT_BUFFER);
    // Indexed targets keep one cached slot per binding point, laid out from base. If buffer 7 sits
    // at uniform point 2, slot kGLUniformBindingBase + 2 goes to 0 and point 2 is unbound. The
    // loop does not stop at the first hit, since one buffer can sit at several points.
    const auto unbindIndexed = [&](int base, int count, GLenum target) {
        for (int i = 0; i < count; ++i)
        {
            if (boundBuffers[base + i] != buffer)
                continue;
            boundBuffers[base + i] = 0;
            TAVIX_GL_CHECK(glBindBufferBase(target, static_cast<GLuint>(i), 0));
        }
    };
    if (glBindBufferBase != nullptr)
    {
        unbindIndexed(kGLUniformBindingBase, kGLMaxUniformBindings, GL_UNIFORM_BUFFER);
        unbindIndexed(kGLTransformFeedbackBindingBase, kGLMaxTransformFeedbackBindings, GL_TRANSFORM_FEEDBACK_BUFFER);
        unbindIndexed(kGLStorageBindingBase, kGLMaxStorageBindings, GL_SHADER_STORAGE_BUFFER);
        unbindIndexed(kGLAtomicBindingBase, kGLMaxAtomicBindings, GL_ATOMIC_COUNTER_BUFFER);
    }
    TAVIX_GL_CHECK(glDeleteBuffers(1, &buffer));
    buffer = kGLInvalidBinding;
}

void GLESApiLayer::BufferData(uint32_t buffer, int targetKind, size_t size, const void* data, GLenum usage)
{
    const GLenum target = BindBuffer(buffer, targetKind);
    TAVIX_GL_CHECK(glBufferData(target, static_cast<GLsizeiptr>(size), data, usage));
}

// Writes into storage that already exists, so offset + size must stay within what CreateBuffer or
// BufferData allocated.
void GLESApiLayer::BufferSubData(uint32_t buffer, int targetKind, size_t offset, size_t size, const void* data)
{
    const GLenum target = BindBuffer(buffer, targetKind);
    TAVIX_GL_CHECK(glBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data));
}

// Returns null when the entry point is absent or GL refuses the mapping, so callers must test the
// result. The pointer addresses the byte at offset, not the start of the buffer.
void* GLESApiLayer::MapBufferRange(uint32_t buffer, int targetKind, size_t offset, size_t length, GLbitfield access)
{
    const GLenum target = BindBuffer(buffer, targetKind);
    if (glMapBufferRange == nullptr)
        return nullptr;
    return TAVIX_GL_CHECK(glMapBufferRange(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length), access));
}

void GLESApiLayer::UnmapBuffer(uint32_t buffer, int targetKind)
{
    const GLenum target = BindBuffer(buffer, targetKind);
    if (glUnmapBuffer != nullptr)
        TAVIX_GL_CHECK(glUnmapBuffer(target));
}

// GL counts offset from the start of the mapped range, not of the buffer, and accepts the call
// only for a mapping made with GL_MAP_FLUSH_EXPLICIT_BIT.
void GLESApiLayer::FlushMappedBufferRange(uint32_t buffer, int targetKind, size_t offset, size_t length)
{
    const GLenum target = BindBuffer(buffer, targetKind);
    if (glFlushMappedBufferRange != nullptr)
        TAVIX_GL_CHECK(glFlushMappedBufferRange(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(length)));
}

void GLESApiLayer::CopyBufferSubData(uint32_t source, uint32_t destination, size_t sourceOffset,
                                     size_t destinationOffset, size_t size)
{
    BindBuffer(destination, 2);
    // The read side keeps its own slot, 3, beside the write side's 2, so a copy leaves the vertex
    // and index bindings alone. An invalid cache forces the bind even when the names match.
    if (!stateCacheValid || boundBuffers[3] != source)
    {
        boundBuffers[3] = source;
        TAVIX_GL_CHECK(glBindBuffer(GL_COPY_READ_BUFFER, source));
    }
    TAVIX_GL_CHECK(glCopyBufferSubData(GL_COPY_READ_BUFFER, GL_COPY_WRITE_BUFFER, static_cast<GLintptr>(sourceOffset),
                        static_cast<GLintptr>(destinationOffset), static_cast<GLsizeiptr>(size)));
}

// The invalidate flag covers the whole buffer, so bytes outside the mapped range are undefined
// afterwards too.
void GLESApiLayer::ClearBuffer(uint32_t buffer, int targetKind, size_t offset, size_t length)
{
    void* mapped = MapBufferRange(buffer, targetKind, offset, length, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
    if (mapped != nullptr && length > offset && length - offset > 3)
        std::memset(mapped, 0, (length - offset) & ~static_cast<size_t>(3));
    UnmapBuffer(buffer, targetKind);
}
