#include "Runtime/FileSystem/FileAccessor.h"

#include "Runtime/FileSystem/FileEntryData.h"

FileAccessor::~FileAccessor()
{
    Close();
}

bool FileAccessor::Open(const FileEntryData& entry, int mode, int flags)
{
    Close();
    FileAccessorHandler* handler = entry.GetAccessorHandler();
    if (handler == nullptr)
        return false;
    FileAccessorHandler::Handle handle = FileAccessorHandler::kInvalidHandle;
    if (!handler->Open(entry, mode, flags, handle))
        return false;
    m_Handler = handler;
    m_Handle = handle;
    return true;
}

bool FileAccessor::Close()
{
    if (m_Handler == nullptr)
        return true;
    const bool closed = m_Handler->Close(m_Handle);
    m_Handler = nullptr;
    m_Handle = FileAccessorHandler::kInvalidHandle;
    return closed;
}

bool FileAccessor::Read(uint64_t size, void* destination, uint64_t& outActual)
{
    outActual = 0;
    return m_Handler != nullptr && m_Handler->Read(m_Handle, size, destination, outActual);
}

bool FileAccessor::ReadAt(uint64_t position, uint64_t size, void* destination, uint64_t& outActual)
{
    outActual = 0;
    return m_Handler != nullptr && m_Handler->ReadAt(m_Handle, position, size, destination, outActual);
}

bool FileAccessor::Write(uint64_t size, const void* source, uint64_t& outActual)
{
    outActual = 0;
    return m_Handler != nullptr && m_Handler->Write(m_Handle, size, source, outActual);
}

bool FileAccessor::Lock(const FileEntryData& entry, int mode)
{
    if (m_Handler == nullptr || entry.GetAccessorHandler() != m_Handler)
        return false;
    return m_Handler->Lock(m_Handle, mode);
}
