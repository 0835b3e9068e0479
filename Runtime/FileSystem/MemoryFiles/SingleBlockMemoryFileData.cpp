#include "Runtime/FileSystem/MemoryFiles/SingleBlockMemoryFileData.h"

#include <cstring>

SingleBlockMemoryFileData::SingleBlockMemoryFileData(MemoryLabel label, void* bytes, uint64_t size, bool takeOwnership)
    : MemoryFileData(label)
{
    if (bytes != nullptr && size != 0)
    {
        m_Data = static_cast<uint8_t*>(bytes);
        m_Size = size;
        m_Capacity = size;
        m_Owned = takeOwnership;
    }
    else if (size != 0)
    {
        Reallocate(size);
    }
}

SingleBlockMemoryFileData::~SingleBlockMemoryFileData()
{
    if (m_Owned && m_Data != nullptr)
        MemFree(m_Data, GetLabel());
}

bool SingleBlockMemoryFileData::Reallocate(uint64_t capacity)
{
    void* fresh;
    if (m_Owned)
    {
        fresh = MemRealloc(m_Data, capacity, 16, GetLabel(), kAllocateOptionNone, "", __LINE__);
    }
    else
    {
        fresh = MemAlloc(capacity, 16, GetLabel(), kAllocateOptionNone, "", __LINE__);
        if (fresh != nullptr && m_Size != 0)
            std::memcpy(fresh, m_Data, m_Size);
    }
    if (fresh == nullptr)
        return false;
    // Bytes nobody wrote read as zeros rather than stale heap contents.
    std::memset(static_cast<uint8_t*>(fresh) + m_Size, 0, capacity - m_Size);
    m_Data = static_cast<uint8_t*>(fresh);
    m_Capacity = capacity;
    m_Owned = true;
    return true;
}

bool SingleBlockMemoryFileData::Lock(void** contents)
{
    m_Mutex.Lock();
    *contents = m_Size != 0 ? m_Data : nullptr;
    return true;
}

void SingleBlockMemoryFileData::Unlock(void*)
{
    m_Mutex.Unlock();
}

uint64_t SingleBlockMemoryFileData::Read(uint64_t position, uint64_t size, void* destination)
{
    Mutex::AutoLock lock(m_Mutex);
    if (position >= m_Size)
        return 0;
    const uint64_t count = size < m_Size - position ? size : m_Size - position;
    std::memcpy(destination, m_Data + position, count);
    return count;
}

uint64_t SingleBlockMemoryFileData::Write(uint64_t position, uint64_t size, const void* source)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size > UINT64_MAX - position)
        return 0;
    if (!m_Owned && position + size > m_Capacity)
    {
        if (position >= m_Capacity)
            return 0;
        size = m_Capacity - position;
    }
    if (size == 0)
        return 0;
    const uint64_t end = position + size;
    if (end > m_Capacity)
    {
        const uint64_t doubled = m_Capacity * 2;
        if (!Reallocate(doubled > end ? doubled : end))
            return 0;
    }
    if (end > m_Size)
        m_Size = end;
    std::memcpy(m_Data + position, source, size);
    return size;
}

void SingleBlockMemoryFileData::SetSize(uint64_t size)
{
    Mutex::AutoLock lock(m_Mutex);
    if (size > m_Capacity && !Reallocate(size))
        return;
    m_Size = size;
}

uint64_t SingleBlockMemoryFileData::GetSize()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Size;
}

uint64_t SingleBlockMemoryFileData::GetCapacity()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Capacity;
}

MemoryFileData* SingleBlockMemoryFileData::Clone()
{
    Mutex::AutoLock lock(m_Mutex);
    SingleBlockMemoryFileData* copy = TAVIX_NEW(SingleBlockMemoryFileData, MemoryLabel::File, MemoryLabel::File, nullptr, m_Size, false);
    if (copy == nullptr)
        return nullptr;
    if (m_Size != 0)
        copy->Write(0, m_Size, m_Data);
    return copy;
}
