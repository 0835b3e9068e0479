/*
 * Lets an entry use an existing IFile: Open hands the file over, and Close ends the adapter's own
 * life.
 */
#include "Runtime/FileSystem/MemoryFiles/FileAdapter.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"

bool IFileAdapter::Open(FileEntryData& entry, FileOpenMode, uint32_t)
{
    entry.SetFile(m_File);
    return true;
}

bool IFileAdapter::Close(FileEntryData& entry)
{
    bool result = true;
    // Copied because the member is gone once this object is deleted.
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

bool IFileAdapter::Truncate(FileEntryData& entry, uint64_t size)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr && file->Truncate(size);
}

// Falls back to the adapter's file, so the size is known before Open.
uint64_t IFileAdapter::Size(FileEntryData& entry)
{
    IFile* file = OpenFileOf(entry);
    return file != nullptr ? file->Size() : m_File->Size();
}

FileEntryData MakeAdapterEntry(MemoryLabel label, IFile* file, bool ownsFile)
{
    FileEntryData entry;
    // The adapter is freed by its Close, not by this function's caller.
    entry.SetAccessorHandler(TAVIX_NEW(IFileAdapter, label, file, label, ownsFile));
    return entry;
}
