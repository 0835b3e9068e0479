/*
 * Keeps a CPU copy of each constant buffer and sends it to GL only after it changed. Update makes
 * an entry, FindAndSetBind gives its index and stores its bind point, SetBytes edits the copy, and
 * UpdateAndBind uploads and binds. RecordRender then stamps the bound buffers with the current
 * frame, which is how a later UpdateAndBind knows to swap a buffer instead of overwriting it.
 * m_Keys and m_Entries grow and empty together, so one index means the same entry in both.
 */
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"

#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"

namespace
{
uint32_t MakeKey(int nameID, uint32_t size)
{
    // Name id 5 with size 64 gives 0x00400005; the same name with size 128 gives 0x00800005 and so
    // has an entry of its own.
    return static_cast<uint32_t>(nameID) | (size << 16);
}
} // namespace

ConstantBufferSetGLES::~ConstantBufferSetGLES()
{
    Clear();
}

void ConstantBufferSetGLES::Clear()
{
    for (Entry& entry : m_Entries)
    {
        TAVIX_FREE(MemoryLabel::GfxDevice, entry.data);
        if (entry.buffer != nullptr)
            entry.buffer->Release();
    }
    m_Entries.clear();
    m_Keys.clear();
}

void ConstantBufferSetGLES::Update(int nameID, uint32_t size, const void* data)
{
    const uint32_t key = MakeKey(nameID, size);
    for (size_t i = 0; i < m_Keys.size(); ++i)
    {
        if (m_Keys[i] != key)
            continue;
        // Null data leaves a known entry's copy and dirty flag as they are; only a new entry is
        // zero-filled for it.
        if (data != nullptr)
        {
            std::memcpy(m_Entries[i].data, data, size);
            m_Entries[i].dirty = true;
        }
        return;
    }
    Entry entry;
    entry.size = size;
    entry.data = static_cast<uint8_t*>(TAVIX_MALLOC(MemoryLabel::GfxDevice, size > 0 ? size : 1));
    if (data != nullptr)
        std::memcpy(entry.data, data, size);
    else
        std::memset(entry.data, 0, size);
    // A pooled buffer may be larger than asked for and hold old bytes, so the entry starts dirty
    // and the first UpdateAndBind fills it.
    entry.buffer = GetBufferManager().Acquire(size, kBufferUsageConstant, false);
    entry.bindIndex = -1;
    entry.dirty = true;
    m_Entries.push_back(entry);
    m_Keys.push_back(key);
}

int ConstantBufferSetGLES::FindAndSetBind(int nameID, int bindIndex, uint32_t size)
{
    const uint32_t key = MakeKey(nameID, size);
    for (size_t i = 0; i < m_Keys.size(); ++i)
    {
        if (m_Keys[i] != key)
            continue;
        if (bindIndex >= 0)
            m_Entries[i].bindIndex = static_cast<int16_t>(bindIndex);
        return static_cast<int>(i);
    }
    return -1;
}

void ConstantBufferSetGLES::ResetBinds()
{
    for (Entry& entry : m_Entries)
        entry.bindIndex = -1;
}

void ConstantBufferSetGLES::SetBytes(int entryIndex, uint32_t offset, const void* data, uint32_t length)
{
    if (entryIndex < 0 || static_cast<size_t>(entryIndex) >= m_Entries.size())
        return;
    Entry& entry = m_Entries[static_cast<size_t>(entryIndex)];
    // Testing the offset first keeps the subtraction from wrapping. With size 64 and offset 60, a
    // length of 8 exceeds the 4 bytes left and the whole write is dropped.
    if (offset > entry.size || length > entry.size - offset)
        return;
    uint8_t* destination = entry.data + offset;
    if (length == 4)
    {
        uint32_t current, incoming;
        std::memcpy(&current, destination, 4);
        std::memcpy(&incoming, data, 4);
        if (current == incoming)
            return;
        std::memcpy(destination, &incoming, 4);
        entry.dirty = true;
        return;
    }
    if (std::memcmp(destination, data, length) == 0)
        return;
    std::memcpy(destination, data, length);
    entry.dirty = true;
}

void ConstantBufferSetGLES::UpdateAndBind()
{
    for (Entry& entry : m_Entries)
    {
        if (entry.dirty)
        {
            // Release parks the old buffer until the GPU has finished its frame, so draws already
            // issued keep their values.
            if (entry.buffer->IsInUse())
            {
                entry.buffer->Release();
                entry.buffer = GetBufferManager().Acquire(entry.size, kBufferUsageConstant, false);
            }
            entry.buffer->Upload(0, entry.size, entry.data);
            entry.dirty = false;
        }
        // Clean entries are bound too, since their bind index may have changed after the last
        // upload.
        if (entry.bindIndex >= 0)
            gGLESApi->BindUniformBuffer(entry.bindIndex, entry.buffer->GetBuffer());
    }
}

void ConstantBufferSetGLES::RecordRender()
{
    for (Entry& entry : m_Entries)
    {
        if (entry.bindIndex >= 0)
            entry.buffer->RecordRender();
    }
}
