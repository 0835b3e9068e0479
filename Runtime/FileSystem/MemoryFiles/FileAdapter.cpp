#include "Runtime/FileSystem/MemoryFiles/FileAdapter.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

namespace
{
// Forwarding is valid only between Open and Close; a never-opened entry has no file.
IFile* OpenFileOf(FileEntryData& entry)
{
    return static_cast<IFile*>(entry.GetFile());
}
} // namespace

bool IFileAdapter::Open(FileEntryData& entry, FileOpenMode, uint32_t)
{
    entry.SetFile(m_File);
    return true;
}

bool IFileAdapter::ReadAt(FileEntryData& entry, uint64_t position, uint64_t size, void* destination, uint64_t* read)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->ReadAt(position, size, destination, read);
}

bool IFileAdapter::Read(FileEntryData& entry, uint64_t size, void* destination, uint64_t* read)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Read(size, destination, read);
}

bool IFileAdapter::WriteAt(FileEntryData& entry, uint64_t position, uint64_t size, const void* source, uint64_t* written)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->WriteAt(position, size, source, written);
}

bool IFileAdapter::Write(FileEntryData& entry, uint64_t size, const void* source, uint64_t* written)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Write(size, source, written);
}

bool IFileAdapter::Close(FileEntryData& entry)
{
    bool result = true;
    const MemoryLabel label = m_Label;
    if (m_OwnsFile)
    {
        result = m_File->Close();
        TAVIX_DELETE(m_File, label);
    }
    // The entry may live inside the caller's accessor: clear it before this object is gone.
    entry.SetFile(nullptr);
    entry.SetAccessorHandler(nullptr);
    TAVIX_DELETE(this, label);
    return result;
}

bool IFileAdapter::Seek(FileEntryData& entry, int64_t offset, SeekOrigin origin)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Seek(offset, origin);
}

uint64_t IFileAdapter::Position(FileEntryData& entry)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr ? file->Position() : 0;
}

bool IFileAdapter::Truncate(FileEntryData& entry, uint64_t size)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Truncate(size);
}

uint64_t IFileAdapter::Size(FileEntryData& entry)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr ? file->Size() : m_File->Size();
}

FileEntryData MakeAdapterEntry(MemoryLabel label, IFile* file, bool ownsFile)
{
    FileEntryData entry;
    entry.SetAccessorHandler(TAVIX_NEW(IFileAdapter, label, file, label, ownsFile));
    return entry;
}
