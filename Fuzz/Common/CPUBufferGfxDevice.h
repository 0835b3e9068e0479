#pragma once

// A recording device whose buffers are CPU blocks of exactly the size asked for, so that a write past
// what was asked for lands outside the allocation (the sanitizers see it). Mapped writes return the
// block; the transient store is a generic one over such buffers.
#include <cstring>
#include <map>
#include <memory>

#include "Runtime/GfxDevice/GenericDynamicVBO.h"
#include "Tests/Common/RecordingGfxDevice.h"

class CPUBufferDevice : public RecordingGfxDevice
{
public:
    static constexpr int kSharedBufferMode = 2;
    static constexpr size_t kMinimumStoreBytes = 1 << 16;

    void UpdateBuffer(GfxBuffer* buffer, int usageMode, int dataKind, size_t size, const void* data, int) override
    {
        buffer->SetUsageMode(usageMode);
        buffer->SetDataKind(dataKind);
        buffer->SetBufferSize(size);
        std::unique_ptr<uint8_t[]> block(new uint8_t[size > 0 ? size : 1]);
        if (data != nullptr)
            std::memcpy(block.get(), data, size);
        m_Blocks[buffer] = std::move(block);
    }
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override
    {
        auto it = m_Blocks.find(buffer);
        if (it == m_Blocks.end() || offset + size > buffer->GetBufferSize())
            return nullptr;
        return it->second.get() + offset;
    }
    void EndBufferWrite(GfxBuffer*, size_t) override {}
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        m_Blocks.erase(buffer);
        RecordingGfxDevice::DeleteBuffer(buffer);
    }
    DynamicVBO* CreateDynamicVBO() override
    {
        return TAVIX_NEW(GenericDynamicVBO, MemoryLabel::GfxDevice, *this, kSharedBufferMode, kMinimumStoreBytes, kMinimumStoreBytes);
    }

private:
    std::map<GfxBuffer*, std::unique_ptr<uint8_t[]>> m_Blocks;
};

