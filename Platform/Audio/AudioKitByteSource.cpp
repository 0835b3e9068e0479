/*
 * Gives the decoders one way to read bytes at an offset, whether they come from memory, from a
 * slice of another source or from a file reached through callbacks, and recognises what kind of
 * sound those bytes hold. The sources share a convention: a read at or past the end succeeds with
 * a count of 0, and a read across the end is shortened, so callers have to look at the count as
 * well as the result. ParseWAV and DetectSoundType are built on that convention and work with any
 * source.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Platform/Audio/AudioKitDecoder.h"
#include "Platform/Audio/AudioKitMemory.h"

namespace AudioKit
{
unsigned PCMFormatBytes(int format)
{
    // An unknown format gives 0 instead of an error, so a caller has to rule out 0 before dividing
    // by a frame size made from it.
    switch (format)
    {
        case kPCMFormat8: return 1;
        case kPCMFormat16: return 2;
        case kPCMFormat24: return 3;
        case kPCMFormat32:
        case kPCMFormatFloat: return 4;
        default: return 0;
    }
}

bool LayoutIsValid(int channels, int rate)
{
    // The channel's interpolating renderer copies a frame into an array of kMaxSoundChannels
    // floats, so the upper channel bound matters beyond this check.
    return channels >= 1 && channels <= kMaxSoundChannels && rate >= kMinSoundRate && rate <= kMaxSoundRate;
}

int MemorySource::ReadAt(uint64_t offset, void* buffer, size_t size, size_t* got)
{
    *got = 0;
    if (offset >= m_Size)
        return kOK;
    // offset is below m_Size here, so the subtraction cannot wrap.
    const size_t take = static_cast<size_t>(std::min<uint64_t>(size, m_Size - offset));
    std::memcpy(buffer, m_Data + offset, take);
    *got = take;
    return kOK;
}

int SliceSource::ReadAt(uint64_t offset, void* buffer, size_t size, size_t* got)
{
    *got = 0;
    if (offset >= m_Size)
        return kOK;
    const size_t take = static_cast<size_t>(std::min<uint64_t>(size, m_Size - offset));
    // The slice has its own offsets: with m_Offset 1000 and m_Size 100, a read of 20 bytes at 90
    // asks the parent for 10 bytes at 1090.
    return m_Parent->ReadAt(m_Offset + offset, buffer, take, got);
}

namespace
{
int StdioOpen(const char* name, int /*unicode*/, unsigned* fileSize, void** handle, void** /*userData*/)
{
    std::FILE* file = name != nullptr ? std::fopen(name, "rb") : nullptr;
    if (file == nullptr)
        return kErrFileNotFound;
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    // The size is reported through an unsigned, so a file that does not fit 32 bits is refused
    // instead of being cut short. A negative size is a failed ftell.
    if (size < 0 || static_cast<unsigned long>(size) > UINT32_MAX)
    {
        std::fclose(file);
        return kErrFileBad;
    }
    *fileSize = static_cast<unsigned>(size);
    *handle = file;
    return kOK;
}

int StdioClose(void* handle, void* /*userData*/)
{
    if (handle == nullptr)
        return kErrInvalidFileHandle;
    std::fclose(static_cast<std::FILE*>(handle));
    return kOK;
}

int StdioRead(void* handle, void* buffer, unsigned size, unsigned* read, void* /*userData*/)
{
    if (handle == nullptr)
        return kErrInvalidFileHandle;
    const size_t got = std::fread(buffer, 1, size, static_cast<std::FILE*>(handle));
    *read = static_cast<unsigned>(got);
    // A short read is reported as the end of the file together with the bytes it did get;
    // FileSource::ReadAt uses both.
    return got < size ? kErrFileEOF : kOK;
}

int StdioSeek(void* handle, unsigned position, void* /*userData*/)
{
    if (handle == nullptr)
        return kErrInvalidFileHandle;
    return std::fseek(static_cast<std::FILE*>(handle), static_cast<long>(position), SEEK_SET) == 0 ? kOK
                                                                                                  : kErrFileCouldNotSeek;
}
} // namespace

const FileCallbacks& StdioFileCallbacks()
{
    static const FileCallbacks callbacks{&StdioOpen, &StdioClose, &StdioRead, &StdioSeek, nullptr};
    return callbacks;
}

int FileSource::Open(const FileCallbacks& callbacks, const char* name, uint64_t base, uint64_t size, FileSource** source)
{
    *source = nullptr;
    unsigned fileSize = 0;
    void* handle = nullptr;
    // Starts as the callbacks' own user data, so an open that leaves it alone makes the later
    // calls receive that pointer.
    void* handleUserData = callbacks.userData;
    const int result = callbacks.open(name, 0, &fileSize, &handle, &handleUserData);
    if (result != kOK)
        return result;
    // A size of 0 means everything from base on. In a file of 1000 bytes with base 200, size 0
    // gives 800 bytes and size 900 is refused. The handle is open by now, so the failures from
    // here on close it.
    if (base > fileSize || (size != 0 && size > fileSize - base))
    {
        callbacks.close(handle, handleUserData);
        return kErrFileBad;
    }
    FileSource* made = KitNew<FileSource>();
    if (made == nullptr)
    {
        callbacks.close(handle, handleUserData);
        return kErrMemory;
    }
    // From here the new source owns the handle, and its destructor closes it.
    made->m_Callbacks = callbacks;
    made->m_Handle = handle;
    made->m_HandleUserData = handleUserData;
    made->m_Base = base;
    made->m_Size = size != 0 ? size : fileSize - base;
    *source = made;
    return kOK;
}

FileSource::~FileSource()
{
    if (m_Handle != nullptr)
        m_Callbacks.close(m_Handle, m_HandleUserData);
}

int FileSource::ReadAt(uint64_t offset, void* buffer, size_t size, size_t* got)
{
    *got = 0;
    if (offset >= m_Size)
        return kOK;
    // The read callback counts in unsigned, hence the third limit. m_Base + offset fits 32 bits
    // too, since Open kept the range inside the file size.
    const unsigned take = static_cast<unsigned>(std::min<uint64_t>({static_cast<uint64_t>(size), m_Size - offset, UINT32_MAX}));
    // Seek and read share one handle and m_Cursor, so they have to run as a pair; a second reader
    // in between would move the handle.
    std::lock_guard<std::mutex> lock(m_Lock);
    // Reading on from where the last read stopped needs no seek.
    if (m_Cursor != offset)
    {
        const int seek = m_Callbacks.seek(m_Handle, static_cast<unsigned>(m_Base + offset), m_HandleUserData);
        if (seek != kOK)
        {
            // The handle's place is unknown after a failed seek. No offset below m_Size equals
            // this value, so the next read seeks again.
            m_Cursor = UINT64_MAX;
            // Inside the declared size a refused seek means the bytes have not arrived (a download).
            return seek == kErrNotReady || seek == kErrFileCouldNotSeek ? kErrNotReady : kErrFileBad;
        }
    }
    unsigned read = 0;
    const int result = m_Callbacks.read(m_Handle, buffer, take, &read, m_HandleUserData);
    // A callback that reports more than it was asked for must not push the cursor past the
    // buffer's end.
    read = std::min(read, take);
    m_Cursor = offset + read;
    *got = read;
    // Fewer bytes than the declared size holds: the rest has not arrived yet (a growing download).
    if (result == kErrFileEOF && read < take)
        return kErrNotReady;
    if (result == kOK || result == kErrFileEOF)
        return kOK;
    return result == kErrNotReady ? kErrNotReady : kErrFileBad;
}

namespace
{
uint32_t ReadLE32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
uint16_t ReadLE16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

constexpr uint16_t kWaveFormatPCM = 1;
constexpr uint16_t kWaveFormatFloat = 3;
constexpr uint16_t kWaveFormatExtensible = 0xFFFE;
constexpr size_t kWaveFmtMinimum = 16;
constexpr size_t kWaveFmtExtensibleMinimum = 26; // up to the sub-format's first two bytes
constexpr size_t kWaveSubFormatOffset = 24;
// A WAV file has a handful of chunks; a file claiming more is corrupt (and must not hang the reader).
constexpr int kMaxWaveChunks = 4096;

// Turns the shortened reads that sources report as success into a failure.
bool ReadExact(ByteSource* source, uint64_t offset, void* buffer, size_t size)
{
    size_t got = 0;
    return source->ReadAt(offset, buffer, size, &got) == kOK && got == size;
}
} // namespace

int ParseWAV(ByteSource* source, PCMLayout* layout, uint64_t* dataOffset, uint64_t* dataSize)
{
    uint8_t header[12];
    if (!ReadExact(source, 0, header, sizeof(header)) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return kErrFormat;
    const uint64_t end = source->Size();
    uint64_t position = sizeof(header);
    bool haveFormat = false;
    // The bound leaves room for a chunk header, so body is at most end and the sizes taken from it
    // further down cannot wrap.
    for (int chunk = 0; chunk < kMaxWaveChunks && position + 8 <= end; ++chunk)
    {
        uint8_t chunkHeader[8];
        if (!ReadExact(source, position, chunkHeader, sizeof(chunkHeader)))
            return kErrFileBad;
        const uint64_t chunkSize = ReadLE32(chunkHeader + 4);
        const uint64_t body = position + 8;
        if (std::memcmp(chunkHeader, "fmt ", 4) == 0)
        {
            uint8_t fmt[40] = {};
            if (chunkSize < kWaveFmtMinimum || body + chunkSize > end)
                return kErrFileBad;
            // Longer chunks are cut to the buffer, and what a shorter one does not supply stays
            // zero.
            if (!ReadExact(source, body, fmt, static_cast<size_t>(std::min<uint64_t>(chunkSize, sizeof(fmt)))))
                return kErrFileBad;
            uint16_t tag = ReadLE16(fmt);
            // The extensible form keeps the real format tag in the first two bytes of its
            // sub-format.
            if (tag == kWaveFormatExtensible && chunkSize >= kWaveFmtExtensibleMinimum)
                tag = ReadLE16(fmt + kWaveSubFormatOffset);
            layout->channels = ReadLE16(fmt + 2);
            layout->rate = static_cast<int>(ReadLE32(fmt + 4));
            const int bits = ReadLE16(fmt + 14);
            if (tag == kWaveFormatFloat && bits == 32)
                layout->format = kPCMFormatFloat;
            else if (tag == kWaveFormatPCM && bits == 8)
                layout->format = kPCMFormat8;
            else if (tag == kWaveFormatPCM && bits == 16)
                layout->format = kPCMFormat16;
            else if (tag == kWaveFormatPCM && bits == 24)
                layout->format = kPCMFormat24;
            else if (tag == kWaveFormatPCM && bits == 32)
                layout->format = kPCMFormat32;
            else
                return kErrFormat;
            if (!LayoutIsValid(layout->channels, layout->rate))
                return kErrFormat;
            haveFormat = true;
        }
        else if (std::memcmp(chunkHeader, "data", 4) == 0)
        {
            if (!haveFormat)
                return kErrFormat;
            // Writers that stream leave the size open: the data then runs to the end of the file.
            const uint64_t available = end - body;
            *dataOffset = body;
            *dataSize = std::min(chunkSize, available);
            // LayoutIsValid and the format choice have passed, so frameBytes is not 0. A cut-off
            // last frame is dropped: 1003 bytes of 16-bit stereo become 1000.
            const uint64_t frameBytes = PCMFormatBytes(layout->format) * static_cast<uint64_t>(layout->channels);
            *dataSize -= *dataSize % frameBytes;
            return kOK;
        }
        // Chunks are padded to an even length: one of 5 bytes with its body at 20 puts the next
        // header at 26.
        position = body + chunkSize + (chunkSize & 1);
    }
    // With a format but no data the file is a damaged WAV; without either it is not taken for one.
    return haveFormat ? kErrFileBad : kErrFormat;
}

int DetectSoundType(ByteSource* source)
{
    uint8_t head[12] = {};
    size_t got = 0;
    if (source->ReadAt(0, head, sizeof(head), &got) != kOK || got < 4)
        return kSoundTypeUnknown;
    if (std::memcmp(head, "TVXB", 4) == 0)
        return kSoundTypeBank;
    if (std::memcmp(head, "OggS", 4) == 0)
        return kSoundTypeOggVorbis;
    if (got >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return kSoundTypeWAV;
    // An ID3 tag, or an MPEG audio frame sync (11 set bits) with a valid layer.
    if (std::memcmp(head, "ID3", 3) == 0)
        return kSoundTypeMPEG;
    // For example FF FB passes: FB & E0 is E0 and FB & 06 is 02.
    if (head[0] == 0xFF && (head[1] & 0xE0) == 0xE0 && (head[1] & 0x06) != 0)
        return kSoundTypeMPEG;
    return kSoundTypeUnknown;
}
} // namespace AudioKit
