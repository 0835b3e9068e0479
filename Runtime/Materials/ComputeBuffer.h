#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

// A GPU buffer of a fixed element count and stride that compute shaders, procedural draws and
// random-write targets use. It owns one device compute buffer id (0 when there is none: creation was
// refused, or the buffer is released) and forwards uploads and counter operations to the device.
// Main thread, with a device present.
class ComputeBuffer
{
public:
    // Type bits of buffers that carry a hidden counter.
    static constexpr uint32_t kCounterTypeMask = 2 | 4;

    // Creates the device buffer. A count or stride of 0, or a size the device cannot address, is
    // refused with an error and leaves the id 0.
    ComputeBuffer(uint64_t count, uint64_t stride, uint32_t type);
    ~ComputeBuffer();
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    // Uploads min(count x stride, byteCount) rounded down to whole elements; nothing for null data,
    // 0 bytes or a buffer without id.
    void SetData(const void* data, size_t byteCount);
    // Only for buffers whose type carries a counter.
    void SetCounterValue(uint32_t value);
    // Copies the source's counter into the destination at offset bytes; only when both exist, both
    // have ids and the source carries a counter.
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset);
    // Destroys the device buffer now (the script wrapper's release); the id becomes 0.
    void Release();

    uint64_t GetCount() const { return m_Count; }
    uint64_t GetStride() const { return m_Stride; }
    uint32_t GetType() const { return m_Type; }
    ComputeBufferID GetBufferID() const { return m_BufferID; }
    bool HasCounter() const { return (m_Type & kCounterTypeMask) != 0; }

private:
    uint64_t m_Count;
    uint64_t m_Stride;
    uint32_t m_Type;
    ComputeBufferID m_BufferID = 0;
};

// Binds a buffer (null: id 0) as random-write target index; unless keepCounter, its counter is reset
// to 0 first. False with the message in error (for the script layer to raise) when the index is
// negative or not below the device's random-write target count.
bool SetRandomWriteTargetBuffer(int index, ComputeBuffer* buffer, bool keepCounter, core::string& error);
