/*
 * Bridges the audio kit to the engine's allocators, file accessors and error log. Memory calls
 * turn the kit's type into a label before each allocation, resize or free. A file open hands a
 * FileAccessor to the kit as an opaque handle, which read and seek cast back and close deletes, so
 * a handle is valid from a successful open until its close.
 */
#include "Runtime/Audio/AudioKitCallbacks.h"

#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/Files/PathResolution.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
constexpr int kKitAlignment = 16;
constexpr unsigned kMemoryTypeMask = 0xFFFFu;
} // namespace

MemoryLabel AudioKitMemoryLabel(unsigned type)
{
    // Labels match whole values, not single bits: 0x10002 is masked to 2 and gives FMODStream,
    // while 3, with two bits set, falls to the default.
    switch (type & kMemoryTypeMask)
    {
        case 1:
        case 2: return MemoryLabel::FMODStream;
        case 4: return MemoryLabel::FMODSample;
        case 8: return MemoryLabel::FMODExtraDSP;
        default: return MemoryLabel::FMOD;
    }
}

void* FMODMemoryAlloc(unsigned size, unsigned type)
{
    return TAVIX_MALLOC_ALIGNED(AudioKitMemoryLabel(type), size, kKitAlignment);
}

void* FMODMemoryRealloc(void* pointer, unsigned size, unsigned type)
{
    return TAVIX_REALLOC(AudioKitMemoryLabel(type), pointer, size, kKitAlignment);
}

void FMODMemoryFree(void* pointer, unsigned type)
{
    TAVIX_FREE(AudioKitMemoryLabel(type), pointer);
}

int FMODFileOpen(const char* name, int /*unicode*/, unsigned* fileSize, void** handle, void** /*userData*/)
{
    FileAccessor* accessor = TAVIX_NEW(FileAccessor, MemoryLabel::Audio);
    if (accessor == nullptr)
        return AudioKit::kErrMemory;
    const core::string path = ResolveFileSystemPath(core::string(name != nullptr ? name : ""));
    const FileEntryData entry(path.c_str());
    if (!accessor->Open(entry, kFileOpenModeRead, 0))
    {
        // The accessor is deleted here because a failed open leaves *handle unwritten, so the kit
        // would have nothing to close.
        TAVIX_DELETE(accessor, MemoryLabel::Audio);
        return AudioKit::kErrFileNotFound;
    }
    if (fileSize != nullptr)
        *fileSize = static_cast<unsigned>(accessor->Size());
    *handle = accessor;
    return AudioKit::kOK;
}

int FMODFileClose(void* handle, void* /*userData*/)
{
    if (handle == nullptr)
        return AudioKit::kErrFileBad;
    FileAccessor* accessor = static_cast<FileAccessor*>(handle);
    const bool closed = accessor->Close();
    // Deleted even when Close fails, so the handle is dead after this call whatever the result.
    TAVIX_DELETE(accessor, MemoryLabel::Audio);
    return closed ? AudioKit::kOK : AudioKit::kErrFileBad;
}

int FMODFileRead(void* handle, void* buffer, unsigned size, unsigned* read, void* /*userData*/)
{
    if (handle == nullptr)
        return AudioKit::kErrInvalidFileHandle;
    uint64_t got = 0;
    if (!static_cast<FileAccessor*>(handle)->Read(size, buffer, &got))
        return AudioKit::kErrFileBad;
    // The count is stored before the end-of-file answer: for 4096 bytes asked and 1000 got, the
    // kit sees 1000 together with kErrFileEOF.
    if (read != nullptr)
        *read = static_cast<unsigned>(got);
    return got < size ? AudioKit::kErrFileEOF : AudioKit::kOK;
}

int FMODFileSeek(void* handle, unsigned position, void* /*userData*/)
{
    if (handle == nullptr)
        return AudioKit::kErrInvalidFileHandle;
    // Widening the unsigned position to 64 bits keeps offsets of 2 GB and more positive.
    return static_cast<FileAccessor*>(handle)->Seek(static_cast<int64_t>(position), kSeekBegin) ? AudioKit::kOK
                                                                                                 : AudioKit::kErrFileBad;
}

const char* AudioKitErrorText(int result)
{
    return result > AudioKit::kLastResultCode ? "Unknown error." : AudioKit::ResultText(result);
}

bool ReportAudioKitResult(int result, const char* file, int line, const char* callText)
{
    if (result == AudioKit::kOK)
        return true;
    ErrorString(Format("%s(%d) : Error executing %s (%s)", file, line, callText, AudioKitErrorText(result)));
    return false;
}
