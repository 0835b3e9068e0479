#pragma once

#include "Runtime/FileSystem/FileEntryData.h"
#include "Runtime/FileSystem/MemoryFiles/IFile.h"
#include "Runtime/FileSystem/MemoryFiles/IFileForwardingHandler.h"

// The accessor handler of an entry over an existing IFile (typically a memory file). It serves one
// open-close cycle and deletes itself on Close (with the file when it owns it); an entry whose
// adapter was closed must not be opened again.
class IFileAdapter final : public IFileForwardingHandler<FileAccessorHandler>
{
public:
    IFileAdapter(IFile* file, MemoryLabel label, bool ownsFile) : m_File(file), m_Label(label), m_OwnsFile(ownsFile) {}

    // Sets the entry's file; mode and flags are not looked at.
    bool Open(FileEntryData& entry, FileOpenMode mode, uint32_t flags) override;
    // Closes and frees the file when owned (its Close result is the answer), then frees the adapter
    // and clears the entry's file and accessor handler.
    bool Close(FileEntryData& entry) override;
    bool Truncate(FileEntryData& entry, uint64_t size) override;
    uint64_t Size(FileEntryData& entry) override;

private:
    IFile* m_File;
    MemoryLabel m_Label;
    bool m_OwnsFile;
};

// An entry with an empty path, no handler and a new adapter (label, alignment 16) as its accessor
// handler.
FileEntryData MakeAdapterEntry(MemoryLabel label, IFile* file, bool ownsFile);
