#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "Platform/Audio/AudioKitSoundTypes.h"

// Encoded bytes and the decoders that turn them into interleaved float frames. A decoder reads its
// bytes through a ByteSource (memory, or a file through file callbacks) and owns only its own state,
// so one block of compressed bytes feeds any number of decoders (one per playing channel).
namespace AudioKit
{
// Bytes at offsets from the source's start. ReadAt answers kOK with fewer bytes at the end, or
// kErrNotReady when the bytes exist but have not arrived yet (a download that grows).
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    virtual int ReadAt(uint64_t offset, void* buffer, size_t size, size_t* got) = 0;
    virtual uint64_t Size() const = 0;
};

// A window of another source (which must outlive it).
class SliceSource final : public ByteSource
{
public:
    SliceSource(ByteSource* parent, uint64_t offset, uint64_t size) : m_Parent(parent), m_Offset(offset), m_Size(size) {}
    int ReadAt(uint64_t offset, void* buffer, size_t size, size_t* got) override;
    uint64_t Size() const override { return m_Size; }

private:
    ByteSource* m_Parent;
    uint64_t m_Offset;
    uint64_t m_Size;
};

// Bytes in memory, not owned.
class MemorySource final : public ByteSource
{
public:
    MemorySource(const uint8_t* data, uint64_t size) : m_Data(data), m_Size(size) {}
    int ReadAt(uint64_t offset, void* buffer, size_t size, size_t* got) override;
    uint64_t Size() const override { return m_Size; }
    const uint8_t* Data() const { return m_Data; }

private:
    const uint8_t* m_Data;
    uint64_t m_Size;
};

// The file callbacks a file source reads through.
struct FileCallbacks
{
    FileOpenCallback open;
    FileCloseCallback close;
    FileReadCallback read;
    FileSeekCallback seek;
    void* userData; // handed to open
};
// The C library's file functions as kit file callbacks.
const FileCallbacks& StdioFileCallbacks();

// An open file (from base, size bytes) read through callbacks; reads are serialised by a lock, so the
// sub-sounds of one bank share it.
class FileSource final : public ByteSource
{
public:
    // Opens name; kErrFileBad when base + size lies beyond the file (size 0: the rest of the file).
    static int Open(const FileCallbacks& callbacks, const char* name, uint64_t base, uint64_t size, FileSource** source);
    ~FileSource() override;
    int ReadAt(uint64_t offset, void* buffer, size_t size, size_t* got) override;
    uint64_t Size() const override { return m_Size; }

private:
    template <class T, class... Args>
    friend T* KitNew(Args&&... arguments);
    FileSource() = default;
    FileCallbacks m_Callbacks = {};
    void* m_Handle = nullptr;
    void* m_HandleUserData = nullptr;
    uint64_t m_Base = 0;
    uint64_t m_Size = 0;
    uint64_t m_Cursor = UINT64_MAX;
    std::mutex m_Lock;
};

// Where a sound's encoded data comes from and how to read it.
enum Codec : int
{
    kCodecPCM = 0,
    kCodecVorbis = 1,
    kCodecMPEG = 2,
    kCodecUser = 3,
};

// The layout of PCM data: samples little-endian, interleaved; 8-bit is unsigned.
struct PCMLayout
{
    int format = kPCMFormat16;
    int channels = 0;
    int rate = 0;
};

// 16-bit PCM decodes as sample / kPCM16FullScale; whoever writes 16-bit samples scales by the same.
constexpr float kPCM16FullScale = 32768.0f;

// Longest sound a decoder accepts, and the limits of its layout.
constexpr int kMaxSoundChannels = 32;
constexpr int kMinSoundRate = 1000;
constexpr int kMaxSoundRate = 384000;
bool LayoutIsValid(int channels, int rate);

class Decoder
{
public:
    virtual ~Decoder() = default;
    // Up to frames interleaved frames; *got < frames only at the end of the data. kErrNotReady when
    // the source is starving (got holds what came), kErrFileBad for corrupt data.
    virtual int Read(float* out, unsigned frames, unsigned* got) = 0;
    virtual int Seek(uint64_t frame) = 0;
    int Channels() const { return m_Channels; }
    int Rate() const { return m_Rate; }
    // Frames of the whole sound (0 when the decoder cannot tell).
    uint64_t LengthFrames() const { return m_Length; }

protected:
    int m_Channels = 0;
    int m_Rate = 0;
    uint64_t m_Length = 0;
};

// Opens a decoder over source (not owned; it must outlive the decoder). layout is used by kCodecPCM.
int OpenPCMDecoder(ByteSource* source, const PCMLayout& layout, Decoder** decoder);
int OpenVorbisDecoder(ByteSource* source, Decoder** decoder);
// scanLength reads the whole source once for the exact length (else the length is estimated).
int OpenMPEGDecoder(ByteSource* source, Decoder** decoder, bool scanLength = true);
// A decoder over a user sound's PCM callbacks, for length bytes of layout.
int OpenUserDecoder(Sound* sound, SoundPCMReadCallback read, SoundPCMSetPositionCallback setPosition,
                    const PCMLayout& layout, uint64_t lengthBytes, Decoder** decoder);
void CloseDecoder(Decoder* decoder);

// A WAV file's PCM data: the layout and the byte range of its samples. kErrFormat when it is not
// a WAV file the kit reads; kErrFileBad when its chunks lie beyond the source.
int ParseWAV(ByteSource* source, PCMLayout* layout, uint64_t* dataOffset, uint64_t* dataSize);

// The sound type the first bytes of a source say (kSoundTypeUnknown when none the kit reads).
int DetectSoundType(ByteSource* source);
} // namespace AudioKit
