/*
 * Turns a configured Sound into one that can play, recording the outcome in its open state and
 * result. Open picks the user-callback path or the byte-source path, and both fill in the same
 * fields: type, codec, layout, channels, rate, length and loop range. Configure is the shared step
 * for a plain file, raw data and each entry of a bank, while DecodeWhole produces the samples for
 * sounds kept decoded. The steps return on the first error and leave partly built members in
 * place, because Open calls FreeData for any result but kOK. Other threads should read those
 * fields after the open state says ready.
 */
#include <algorithm>
#include <cstring>

#include "Platform/Audio/AudioKitBank.h"
#include "Platform/Audio/AudioKitSound.h"
#include "Platform/Audio/AudioKitSystem.h"

// Opening a sound, on the creating thread or the kit's loader thread:
//  1. the bytes: the user's PCM callbacks, the caller's memory (copied), or a file through the
//     sound's own file callbacks, the system's, or the C library's;
//  2. sounds kept in memory read the file whole; streams keep it open;
//  3. the type from the first bytes (a suggested type must agree), then a bank's table or the one
//     sound's decoder, which says channels, rate and length;
//  4. sample sounds decode everything now, checking for a cancel between chunks.
namespace AudioKit
{
namespace
{
constexpr unsigned kReadChunkBytes = 1u << 20;
constexpr unsigned kDecodeChunkFrames = 16384;
// A sound in memory holds at most this many samples (8 GiB of floats): larger claims are corrupt data.
constexpr uint64_t kMaxDecodedSamples = uint64_t(1) << 31;
// Longest encoded file the kit reads into memory.
constexpr uint64_t kMaxInMemoryBytes = uint64_t(1) << 31;

bool IsTrackerType(int type)
{
    return type == kSoundTypeIT || type == kSoundTypeMOD || type == kSoundTypeS3M || type == kSoundTypeXM;
}
} // namespace

// A cancel that arrives after the work succeeded still turns the result into kErrFileBad, while an
// earlier error keeps its own code.
int Sound::Open()
{
    const int result = (m_Mode.load() & kModeOpenUser) != 0 ? OpenUser() : OpenFromSource();
    const int final = Cancelled() && result == kOK ? kErrFileBad : result;
    if (final != kOK)
        FreeData();
    // Sub-sounds get their state before the parent, so whoever sees the parent ready finds them
    // ready too. They share the parent's outcome: one bad entry puts the whole bank in the error
    // state.
    for (Sound* sub : m_SubSounds)
        sub->m_OpenState.store(final == kOK ? kOpenStateReady : kOpenStateError, std::memory_order_release);
    // The result is stored before the release store of the state. A thread that loads the state
    // with acquire and sees ready or error therefore also sees this result and the fields written
    // above; swapping the two stores would lose that.
    m_OpenResult.store(final, std::memory_order_relaxed);
    m_OpenState.store(final == kOK ? kOpenStateReady : kOpenStateError, std::memory_order_release);
    return final;
}

// The description is the sole source of the layout here, since callbacks deliver bare PCM with no
// header to read it from. A missing callback or a length of zero is refused before a decoder is
// made.
int Sound::OpenUser()
{
    PCMLayout layout;
    layout.channels = m_Info.numChannels;
    layout.rate = m_Info.defaultFrequency;
    layout.format = m_Info.format;
    if (!m_HasInfo || m_Info.pcmReadCallback == nullptr || m_Info.length == 0)
        return kErrInvalidParam;
    Decoder* decoder = nullptr;
    int result = OpenUserDecoder(this, m_Info.pcmReadCallback, m_Info.pcmSetPositionCallback, layout, m_Info.length, &decoder);
    if (result != kOK)
        return result;
    m_Type = kSoundTypeUser;
    m_Codec = kCodecUser;
    m_Layout = layout;
    m_SourceBits = static_cast<int>(PCMFormatBytes(layout.format) * 8);
    m_Channels = layout.channels;
    m_Rate = layout.rate;
    m_Length = decoder->LengthFrames();
    m_DefaultFrequency = static_cast<float>(m_Rate);
    // A length given in bytes can be nonzero and still hold no whole frame. This test also keeps
    // the subtraction below from wrapping around.
    if (m_Length == 0)
    {
        CloseDecoder(decoder);
        return kErrInvalidParam;
    }
    // The loop end is the last frame itself, not one past it: 48000 frames give 47999. Lengths
    // beyond 32 bits are clamped.
    m_LoopEnd.store(static_cast<uint32_t>(std::min<uint64_t>(m_Length - 1, UINT32_MAX)));
    if (IsStream())
    {
        // The stream keeps the decoder from here on, so this path must not close it.
        m_StreamDecoder = decoder;
        return kOK;
    }
    // A compressed user sound has nothing to keep compressed: it is read whole, as a sample.
    result = DecodeWhole(decoder);
    // DecodeWhole leaves its decoder open whether it succeeds or fails, so each caller closes it.
    CloseDecoder(decoder);
    return result;
}

// Ends with m_Source set in every mode, so that the type detection and the decoders below need not
// know where the bytes came from.
int Sound::OpenFromSource()
{
    const unsigned mode = m_Mode.load();
    if ((mode & kModeOpenMemory) != 0)
    {
        if (m_Info.length == 0 || m_Bytes == nullptr)
            return kErrInvalidParam;
        m_Source = KitNew<MemorySource>(m_Bytes, m_ByteCount);
    }
    else
    {
        // The sound's own callbacks win over the system's; the C library's are the starting value.
        FileCallbacks callbacks = StdioFileCallbacks();
        if (m_HasInfo && m_Info.userOpen != nullptr)
            callbacks = {m_Info.userOpen, m_Info.userClose, m_Info.userRead, m_Info.userSeek, m_Info.userData};
        else
            m_System->GetFileCallbacks(&callbacks);
        FileSource* file = nullptr;
        // A private copy gets the terminator, which leaves m_Name itself unchanged and makes
        // data() usable as a C string.
        std::vector<char, KitAllocator<char>> name(m_Name);
        name.push_back('\0');
        // The sound's own callbacks get the name as the caller gave it: it may stand for an object.
        const char* opened = m_HasInfo && m_Info.userOpen != nullptr ? m_RawName : name.data();
        int result = FileSource::Open(callbacks, opened, m_Info.fileOffset, m_Info.length, &file);
        if (result != kOK)
            return result;
        if (IsStream())
        {
            m_Source = file;
        }
        else
        {
            // Kept in memory: the file is read whole now and closed.
            const uint64_t size = file->Size();
            if (size > kMaxInMemoryBytes)
            {
                KitDelete(file);
                return kErrMemory;
            }
            // At least one byte is requested, so an empty file does not depend on what a
            // zero-sized allocation returns.
            m_Bytes = static_cast<uint8_t*>(KitAlloc(static_cast<size_t>(std::max<uint64_t>(size, 1)), kMemorySampleData));
            if (m_Bytes == nullptr)
            {
                KitDelete(file);
                return kErrMemory;
            }
            m_ByteCount = size;
            uint64_t done = 0;
            while (done < size && result == kOK && !Cancelled())
            {
                size_t got = 0;
                // The last request is cut to what remains, so the reads cannot run past the
                // buffer. A successful read of zero bytes before the end counts as a bad file;
                // without that test the loop would spin forever on a file that got shorter.
                result = file->ReadAt(done, m_Bytes + done, static_cast<size_t>(std::min<uint64_t>(kReadChunkBytes, size - done)), &got);
                if (result == kOK && got == 0)
                    result = kErrFileBad;
                done += got;
            }
            KitDelete(file);
            if (result != kOK)
                return result;
            if (Cancelled())
                return kErrFileBad;
            m_Source = KitNew<MemorySource>(m_Bytes, m_ByteCount);
        }
    }
    if (m_Source == nullptr)
        return kErrMemory;

    // Raw data has no signature to recognise, so it skips type detection and takes its layout from
    // the description.
    if ((mode & kModeOpenRaw) != 0)
    {
        PCMLayout layout;
        layout.channels = m_Info.numChannels;
        layout.rate = m_Info.defaultFrequency;
        layout.format = m_Info.format;
        return Configure(kCodecPCM, layout, m_Source, kSoundTypeRaw);
    }
    const int detected = DetectSoundType(m_Source);
    const int suggested = m_HasInfo ? m_Info.suggestedSoundType : kSoundTypeUnknown;
    // Tracker types are refused as a suggestion before the data is compared. Any other suggestion
    // must match exactly: suggesting WAV for data detected as Ogg Vorbis gives kErrFormat, while
    // unknown accepts what was detected.
    if (IsTrackerType(suggested) || (suggested != kSoundTypeUnknown && suggested != detected))
        return kErrFormat;
    if (detected == kSoundTypeBank)
        return OpenBank();
    if (detected == kSoundTypeUnknown)
        return kErrFormat;
    return OpenSingle(detected);
}

int Sound::OpenSingle(int type)
{
    switch (type)
    {
        case kSoundTypeWAV:
        {
            PCMLayout layout;
            uint64_t offset = 0;
            uint64_t size = 0;
            const int result = ParseWAV(m_Source, &layout, &offset, &size);
            if (result != kOK)
                return result;
            // The slice limits the decoder to the sample data that ParseWAV located, so header and
            // trailing chunks are not played as sound. It reads through m_Source, which has to
            // outlive it.
            m_Slice = KitNew<SliceSource>(m_Source, offset, size);
            if (m_Slice == nullptr)
                return kErrMemory;
            return Configure(kCodecPCM, layout, m_Slice, type);
        }
        // Vorbis and MPEG streams describe themselves, so they get an empty layout and Configure
        // takes channels and rate from the decoder.
        case kSoundTypeOggVorbis: return Configure(kCodecVorbis, PCMLayout{}, m_Source, type);
        case kSoundTypeMPEG: return Configure(kCodecMPEG, PCMLayout{}, m_Source, type);
        default: return kErrFormat;
    }
}

// Makes one sub-sound per table entry, each reading its own slice of the parent's m_Source. The
// parent's source must therefore stay alive as long as the sub-sounds read from it.
int Sound::OpenBank()
{
    BankEntries entries;
    int result = ReadBank(m_Source, &entries);
    if (result != kOK)
        return result;
    m_Type = kSoundTypeBank;
    for (const BankEntry& entry : entries)
    {
        if (Cancelled())
            return kErrFileBad;
        Sound* sub = KitNew<Sound>(m_System, this, m_Mode.load());
        if (sub == nullptr)
            return kErrMemory;
        // The sub-sound joins the list before it is configured, so a failure further down leaves
        // it reachable from the parent rather than leaked.
        m_SubSounds.push_back(sub);
        sub->m_Slice = KitNew<SliceSource>(m_Source, entry.offset, entry.size);
        if (sub->m_Slice == nullptr)
            return kErrMemory;
        PCMLayout layout;
        layout.channels = entry.channels;
        layout.rate = entry.rate;
        layout.format = entry.format;
        result = sub->Configure(entry.codec, layout, sub->m_Slice,
                                entry.codec == kCodecVorbis ? kSoundTypeOggVorbis
                                                            : (entry.codec == kCodecMPEG ? kSoundTypeMPEG : kSoundTypeRaw));
        if (result != kOK)
            return result;
        // The table's layout must be what the payload holds.
        if (sub->m_Channels != entry.channels || sub->m_Rate != entry.rate)
            return kErrFileBad;
        // This follows Configure, which resets the loop to the whole sound. An end of zero, or one
        // past the last frame, keeps that default: with 48000 frames an end of 47999 is taken and
        // 48000 is ignored.
        if (entry.loopEnd != 0 && entry.loopEnd < sub->m_Length)
        {
            sub->m_LoopStart.store(entry.loopStart);
            sub->m_LoopEnd.store(entry.loopEnd);
        }
    }
    // The container itself plays its first sub-sound's data description.
    const Sound* first = m_SubSounds.front();
    m_Channels = first->m_Channels;
    m_Rate = first->m_Rate;
    m_Length = first->m_Length;
    m_SourceBits = first->m_SourceBits;
    m_DefaultFrequency = first->m_DefaultFrequency;
    return kOK;
}

// Opening the decoder both validates the data and measures it, whatever the storage mode.
// Afterwards a sample decodes everything and closes the decoder, a stream keeps it, and a
// compressed sound closes it because each channel decodes for itself.
int Sound::Configure(int codec, const PCMLayout& layout, ByteSource* source, int type)
{
    m_Codec = codec;
    m_Layout = layout;
    m_Type = type;
    Decoder* decoder = nullptr;
    int result = kErrFormat;
    switch (codec)
    {
        case kCodecPCM: result = OpenPCMDecoder(source, layout, &decoder); break;
        case kCodecVorbis: result = OpenVorbisDecoder(source, &decoder); break;
        case kCodecMPEG: result = OpenMPEGDecoder(source, &decoder, true); break;
        default: break;
    }
    // Not-ready and out-of-memory keep their meaning for the caller; every other failure to open a
    // decoder is reported as a format error.
    if (result != kOK)
        return result == kErrNotReady ? kErrNotReady : (result == kErrMemory ? kErrMemory : kErrFormat);
    m_Channels = decoder->Channels();
    m_Rate = decoder->Rate();
    m_Length = decoder->LengthFrames();
    // Encoded formats have no stored sample width, so 16 is reported for them.
    m_SourceBits = codec == kCodecPCM ? static_cast<int>(PCMFormatBytes(layout.format) * 8) : 16;
    m_DefaultFrequency = static_cast<float>(m_Rate);
    if ((m_Flags & kModeCreateSample) != 0)
    {
        result = DecodeWhole(decoder);
        CloseDecoder(decoder);
    }
    else if (IsStream())
    {
        m_StreamDecoder = decoder;
    }
    else
    {
        CloseDecoder(decoder);
    }
    if (result != kOK)
        return result;
    if (m_Length == 0)
        return kErrFileBad; // nothing to play: a sound without a single frame is corrupt data
    // The loop range is set after DecodeWhole because that replaces the announced length with the
    // number of frames really decoded.
    m_LoopStart.store(0);
    m_LoopEnd.store(static_cast<uint32_t>(std::min<uint64_t>(m_Length - 1, UINT32_MAX)));
    return kOK;
}

// Reads until a chunk comes back short, using the announced length merely as a first guess for the
// buffer. On success the buffer passes to m_Samples; every other exit frees it.
int Sound::DecodeWhole(Decoder* decoder)
{
    const size_t channels = static_cast<size_t>(decoder->Channels());
    uint64_t capacity = std::max<uint64_t>(decoder->LengthFrames(), kDecodeChunkFrames);
    capacity = std::min<uint64_t>(capacity, kMaxDecodedSamples / channels);
    float* samples = static_cast<float*>(KitAlloc(static_cast<size_t>(capacity) * channels * sizeof(float), kMemorySampleData));
    if (samples == nullptr)
        return kErrMemory;
    uint64_t frames = 0;
    for (;;)
    {
        if (Cancelled())
        {
            KitFree(samples, kMemorySampleData);
            return kErrFileBad;
        }
        // Room for a full chunk is required before each read, even near the end. With 40000 stereo
        // frames announced, two chunks reach 32768, a third could reach 49152, so capacity doubles
        // to 80000; that read returns 7232 and ends the loop.
        if (frames + kDecodeChunkFrames > capacity)
        {
            const uint64_t grown = std::min<uint64_t>(capacity * 2, kMaxDecodedSamples / channels);
            // Doubling is enough for one more chunk unless the sample cap cuts it, so this branch
            // means the sound has reached the cap, which is 2^30 frames for stereo.
            if (grown < frames + kDecodeChunkFrames)
            {
                KitFree(samples, kMemorySampleData);
                return kErrMemory;
            }
            float* larger = static_cast<float*>(KitAlloc(static_cast<size_t>(grown) * channels * sizeof(float), kMemorySampleData));
            if (larger == nullptr)
            {
                KitFree(samples, kMemorySampleData);
                return kErrMemory;
            }
            std::memcpy(larger, samples, static_cast<size_t>(frames) * channels * sizeof(float));
            KitFree(samples, kMemorySampleData);
            samples = larger;
            capacity = grown;
        }
        unsigned got = 0;
        const int result = decoder->Read(samples + frames * channels, kDecodeChunkFrames, &got);
        // The offset into the buffer counts samples, hence frames times channels, while got counts
        // frames.
        frames += got;
        if (result != kOK)
        {
            KitFree(samples, kMemorySampleData);
            return result == kErrNotReady ? kErrNotReady : kErrFileBad;
        }
        // A length that is an exact multiple of the chunk takes one more read, which returns zero
        // frames and stops here.
        if (got < kDecodeChunkFrames)
            break;
    }
    m_Samples = samples;
    m_Length = frames;
    return kOK;
}
} // namespace AudioKit
