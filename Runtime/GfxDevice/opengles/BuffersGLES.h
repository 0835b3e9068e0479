#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/VertexDeclaration.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

class DataBufferGLES;

// Usage modes (0 static, 1 dynamic, 2 stream, 3 orphaned on every write) to data-buffer usages.
struct IndexBufferUsageMapperGLES
{
    static uint32_t Map(int usageMode) { return usageMode == 0 ? 4u : usageMode == 2 ? 6u : 5u; }
};
struct VertexBufferUsageMapperGLES
{
    static uint32_t Map(int usageMode) { return usageMode >= 0 && usageMode <= 3 ? static_cast<uint32_t>(usageMode) : 1u; }
};

// A vertex or index buffer of the GLES device: a pooled GL buffer, plus CPU staging for writes when
// the context cannot map buffers.
class DrawBufferGLESBase : public GfxBuffer
{
public:
    DrawBufferGLESBase(GfxBufferTarget target, uint32_t usage);
    ~DrawBufferGLESBase() override;

    DataBufferGLES* GetDataBuffer() const { return m_Buffer; }
    uint32_t GetGLBuffer() const;
    uint32_t GetUsage() const { return m_Usage; }

    void Update(int usageMode, uint32_t usage, int dataKind, size_t size, const void* data);
    void* BeginWrite(size_t offset, size_t size);
    void EndWrite(size_t bytesWritten);
    void RecordRender();
    // A GL buffer of at least size bytes that the GPU no longer reads.
    void EnsureBuffer(size_t size);

private:

    DataBufferGLES* m_Buffer = nullptr;
    uint32_t m_Usage;
    dynamic_array<uint8_t> m_CPUCopy;
    uint8_t m_Mapped = 0;
    uint8_t m_WriteOpen = 0;
    uint64_t m_WriteOffset = 0;
};

template <class UsageMapper>
class DrawBufferGLES : public DrawBufferGLESBase
{
public:
    explicit DrawBufferGLES(GfxBufferTarget target) : DrawBufferGLESBase(target, UsageMapper::Map(0)) {}
    static uint32_t MapUsage(int usageMode) { return UsageMapper::Map(usageMode); }
};
using IndexBufferGLES = DrawBufferGLES<IndexBufferUsageMapperGLES>;
using VertexBufferGLES = DrawBufferGLES<VertexBufferUsageMapperGLES>;

class VertexDeclarationGLES : public VertexDeclaration
{
public:
    explicit VertexDeclarationGLES(const VertexChannelLayout& layout) : channels(layout) {}
    VertexChannelLayout channels;
};

class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override;

protected:
    VertexDeclaration* CreateVertexDeclaration(const VertexChannelLayout& layout) override;
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override;
};
