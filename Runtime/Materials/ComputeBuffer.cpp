/*
 * Validates and forwards operations on one device buffer, using a non-zero id as the sign that the
 * device side exists. The constructor sets that id only after the size checks pass, Release sets
 * it back to 0, and uploads and counter calls do nothing while it is 0. Ids are taken from and
 * returned to the real device, whereas buffer commands go through GetGfxDevice.
 */
#include "Runtime/Materials/ComputeBuffer.h"

#include <limits>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

ComputeBuffer::ComputeBuffer(uint64_t count, uint64_t stride, uint32_t type) : m_Count(count), m_Stride(stride), m_Type(type)
{
    // The device takes int counts and strides and sizes in size_t.
    constexpr uint64_t kMaxDeviceValue = static_cast<uint64_t>(std::numeric_limits<int>::max());
    if (count == 0 || stride == 0)
    {
        ErrorString(Format("ComputeBuffer: count (%llu) and stride (%llu) must both be greater than 0", static_cast<unsigned long long>(count),
                           static_cast<unsigned long long>(stride)));
        return;
    }
    // The stride is known to be non-zero here, so the division is valid and tests the product
    // without overflowing. With a 32-bit size_t, 65536 elements of 65536 bytes are refused,
    // because 4294967295 / 65536 is 65535.
    if (count > kMaxDeviceValue || stride > kMaxDeviceValue || count > std::numeric_limits<size_t>::max() / stride)
    {
        ErrorString(Format("ComputeBuffer: %llu elements of %llu bytes are more than the device can hold",
                           static_cast<unsigned long long>(count), static_cast<unsigned long long>(stride)));
        return;
    }
    m_BufferID = GetRealGfxDevice().CreateComputeBufferID();
    GetGfxDevice().CreateComputeBuffer(m_BufferID, static_cast<int>(count), static_cast<int>(stride), type);
}

ComputeBuffer::~ComputeBuffer()
{
    Release();
}

void ComputeBuffer::Release()
{
    if (m_BufferID == 0)
        return;
    // The buffer is destroyed while its id is still reserved; with the id freed first, a new
    // buffer could be given it too early.
    GetGfxDevice().DestroyComputeBuffer(m_BufferID);
    GetRealGfxDevice().FreeComputeBufferID(m_BufferID);
    m_BufferID = 0;
}

void ComputeBuffer::SetData(const void* data, size_t byteCount)
{
    if (data == nullptr || byteCount == 0 || m_BufferID == 0)
        return;
    // The constructor refused sizes that do not fit size_t.
    const size_t capacity = static_cast<size_t>(m_Count * m_Stride);
    size_t bytes = byteCount < capacity ? byteCount : capacity;
    // For 10 elements of 16 bytes, 100 bytes become 96, 500 become 160, and 15 become 0 and upload
    // nothing.
    bytes -= bytes % static_cast<size_t>(m_Stride);
    if (bytes == 0)
        return;
    GetGfxDevice().SetComputeBufferData(m_BufferID, data, bytes);
}

void ComputeBuffer::SetCounterValue(uint32_t value)
{
    if (m_BufferID == 0 || !HasCounter())
        return;
    GetGfxDevice().SetComputeBufferCounter(m_BufferID, value);
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t destinationOffset)
{
    // Only the source needs a counter; the destination just receives the value.
    if (source == nullptr || destination == nullptr || source->m_BufferID == 0 || destination->m_BufferID == 0 || !source->HasCounter())
        return;
    GetGfxDevice().CopyComputeBufferCount(source->m_BufferID, destination->m_BufferID, destinationOffset);
}

bool SetRandomWriteTargetBuffer(int index, ComputeBuffer* buffer, bool keepCounter, core::string& error)
{
    if (index < 0)
    {
        error = "index must be positive";
        return false;
    }
    const int targets = GetGraphicsCaps().maxRandomWriteTargets;
    if (index >= targets)
    {
        error = Format("index (%d) must be less than the number of random write targets (%d)", index, targets);
        return false;
    }
    // The type needs no test here, since SetCounterValue ignores a buffer without a counter or an
    // id.
    if (buffer != nullptr && !keepCounter)
        buffer->SetCounterValue(0);
    GetGfxDevice().SetRandomWriteTargetBuffer(index, buffer != nullptr ? buffer->GetBufferID() : 0);
    return true;
}
