/*
 * Holds the parts of a sound's life that come after opening: answering queries, changing defaults,
 * loop points and mode, handing decoders to channels, and freeing the data. Queries that depend on
 * the opened data first test IsReady and give kErrNotReady until the open has finished, while
 * mode, user data, name and open state can be read earlier. Lengths and loop points are kept in
 * frames and converted to the caller's unit at the edge. A container deletes its sub-sounds before
 * its own data, because they read through its source.
 */
#include "Platform/Audio/AudioKitSound.h"

#include <algorithm>
#include <cstring>

#include "Platform/Audio/AudioKitSystem.h"

// The sound's queries and setters; opening is in AudioKitSoundOpen.cpp.
namespace AudioKit
{
namespace
{
constexpr uint64_t kMillisecondsPerSecond = 1000;
} // namespace

// m_Mode keeps the caller's bits as given, so getMode can report several storage bits, or none,
// while m_Flags is narrowed to exactly one. IsStream tests m_Flags, not the mode.
Sound::Sound(System* system, Sound* parent, unsigned mode) : m_System(system), m_Parent(parent), m_Mode(mode)
{
    m_Flags = mode & (kModeCreateStream | kModeCreateSample | kModeCreateCompressed);
    // Without a storage bit a sound is decoded into memory.
    if (m_Flags == 0)
        m_Flags = kModeCreateSample;
    // A stream wins over the other two; compressed over sample.
    if ((m_Flags & kModeCreateStream) != 0)
        m_Flags = kModeCreateStream;
    else if ((m_Flags & kModeCreateCompressed) != 0)
        m_Flags = kModeCreateCompressed;
}

// Sub-sounds go first: their slices are windows on this container's source, which FreeData
// destroys.
Sound::~Sound()
{
    for (Sound* sub : m_SubSounds)
        KitDelete(sub);
    FreeData();
}

// Frees from the reader down to what it reads: the stream decoder, then the slice, then the
// source, and last the bytes a memory source points into. Another order would leave a live object
// over freed data. The pointers are cleared so that nothing stale remains in the sound afterwards.
void Sound::FreeData()
{
    if (m_StreamDecoder != nullptr)
        CloseDecoder(m_StreamDecoder);
    m_StreamDecoder = nullptr;
    KitDelete(m_Slice);
    m_Slice = nullptr;
    KitDelete(m_Source);
    m_Source = nullptr;
    KitFree(m_Bytes, kMemorySampleData);
    m_Bytes = nullptr;
    KitFree(m_Samples, kMemorySampleData);
    m_Samples = nullptr;
}

int Sound::release()
{
    if (m_Parent != nullptr)
        return kErrInvalidParam;
    // The system frees this object, so no member may be touched after the call.
    return m_System->ReleaseSound(this);
}

int Sound::getLength(unsigned* length, unsigned unit) const
{
    if (length == nullptr)
        return kErrInvalidParam;
    if (!IsReady())
        return kErrNotReady;
    // The sums are done in 64 bits and the result is capped at UINT32_MAX rather than wrapping.
    // For 88200 frames of 16-bit stereo at 44100 Hz, the answers are 2000 ms, 88200 PCM frames or
    // 352800 PCM bytes. The byte count follows the source's bit depth, not the decoded float size.
    uint64_t value = 0;
    switch (unit)
    {
        case kTimeUnitMS: value = m_Rate > 0 ? m_Length * kMillisecondsPerSecond / static_cast<uint64_t>(m_Rate) : 0; break;
        case kTimeUnitPCM: value = m_Length; break;
        case kTimeUnitPCMBytes: value = m_Length * static_cast<uint64_t>(m_Channels) * static_cast<uint64_t>(m_SourceBits / 8); break;
        default: return kErrInvalidParam;
    }
    *length = static_cast<unsigned>(std::min<uint64_t>(value, UINT32_MAX));
    return kOK;
}

// Each output is optional; a null pointer skips that value.
int Sound::getDefaults(float* frequency, float* volume, float* pan, int* priority) const
{
    if (!IsReady())
        return kErrNotReady;
    if (frequency != nullptr)
        *frequency = m_DefaultFrequency;
    if (volume != nullptr)
        *volume = m_DefaultVolume;
    if (pan != nullptr)
        *pan = m_DefaultPan;
    if (priority != nullptr)
        *priority = m_DefaultPriority;
    return kOK;
}

int Sound::setDefaults(float frequency, float volume, float pan, int priority)
{
    // Checked before anything is stored, so a refused call leaves all four defaults as they were.
    // Both pan ends and both priority ends, 0 and 256, are accepted.
    if (frequency <= 0.0f || volume < 0.0f || pan < -1.0f || pan > 1.0f || priority < 0 || priority > 256)
        return kErrInvalidParam;
    m_DefaultFrequency = frequency;
    m_DefaultVolume = volume;
    m_DefaultPan = pan;
    m_DefaultPriority = priority;
    return kOK;
}

int Sound::getFormat(int* type, int* format, int* channels, int* bits) const
{
    if (!IsReady())
        return kErrNotReady;
    if (type != nullptr)
        *type = m_Type;
    if (format != nullptr)
        *format = kPCMFormatFloat;
    if (channels != nullptr)
        *channels = m_Channels;
    if (bits != nullptr)
        *bits = m_SourceBits;
    return kOK;
}

int Sound::getNumSubSounds(int* count) const
{
    if (count == nullptr)
        return kErrInvalidParam;
    if (!IsReady())
        return kErrNotReady;
    *count = static_cast<int>(m_SubSounds.size());
    return kOK;
}

// The output is nulled before the readiness and range checks, so a failed call never leaves an old
// pointer in it.
int Sound::getSubSound(int index, Sound** subSound) const
{
    if (subSound == nullptr)
        return kErrInvalidParam;
    *subSound = nullptr;
    if (!IsReady())
        return kErrNotReady;
    if (index < 0 || static_cast<size_t>(index) >= m_SubSounds.size())
        return kErrInvalidParam;
    *subSound = m_SubSounds[static_cast<size_t>(index)];
    return kOK;
}

// Needs no ready sound, as its purpose is to follow an open in progress. The percentage is only
// ever 0 or 100.
int Sound::getOpenState(int* state, unsigned* percentBuffered, bool* starving) const
{
    if (state == nullptr)
        return kErrInvalidParam;
    *state = m_OpenState.load(std::memory_order_acquire);
    if (percentBuffered != nullptr)
        *percentBuffered = *state == kOpenStateReady ? 100 : 0;
    if (starving != nullptr)
        *starving = false;
    return kOK;
}

int Sound::setUserData(void* userData)
{
    // The release store pairs with the acquire load in getUserData: a thread that reads the
    // pointer also sees what was written behind it beforehand. The sound never frees it.
    m_UserData.store(userData, std::memory_order_release);
    return kOK;
}

int Sound::getUserData(void** userData) const
{
    if (userData == nullptr)
        return kErrInvalidParam;
    *userData = m_UserData.load(std::memory_order_acquire);
    return kOK;
}

// Milliseconds round down to whole frames: 1 ms at 22050 Hz is 22 frames. Other units return false
// and leave the output untouched.
static bool ToFrames(unsigned value, unsigned unit, int rate, uint64_t* frames)
{
    if (unit == kTimeUnitPCM)
        *frames = value;
    else if (unit == kTimeUnitMS)
        *frames = static_cast<uint64_t>(value) * static_cast<uint64_t>(rate) / kMillisecondsPerSecond;
    else
        return false;
    return true;
}

int Sound::setLoopPoints(unsigned start, unsigned startUnit, unsigned end, unsigned endUnit)
{
    if (!IsReady())
        return kErrNotReady;
    uint64_t first = 0;
    uint64_t last = 0;
    if (!ToFrames(start, startUnit, m_Rate, &first) || !ToFrames(end, endUnit, m_Rate, &last))
        return kErrInvalidParam;
    // The end is the last frame inside the loop, so it must be below the length: with 1000 frames,
    // 999 is the highest end. Equal points are allowed, and a length of 0 skips the upper check.
    if (first > last || (m_Length != 0 && last >= m_Length))
        return kErrInvalidParam;
    m_LoopEnd.store(static_cast<uint32_t>(last), std::memory_order_relaxed);
    m_LoopStart.store(static_cast<uint32_t>(first), std::memory_order_relaxed);
    return kOK;
}

int Sound::getLoopPoints(unsigned* start, unsigned startUnit, unsigned* end, unsigned endUnit) const
{
    // Rounds down again, so milliseconds may not survive a round trip: 1 ms at 22050 Hz is stored
    // as 22 frames and read back as 0. Any unit other than milliseconds yields frames instead of
    // an error.
    const auto convert = [this](uint32_t frames, unsigned unit) -> unsigned {
        return unit == kTimeUnitMS && m_Rate > 0
                   ? static_cast<unsigned>(static_cast<uint64_t>(frames) * kMillisecondsPerSecond / static_cast<uint64_t>(m_Rate))
                   : frames;
    };
    if (start != nullptr)
        *start = convert(LoopStart(), startUnit);
    if (end != nullptr)
        *end = convert(LoopEnd(), endUnit);
    return kOK;
}

int Sound::setMode(unsigned mode)
{
    // Bits outside the loop group are ignored, and a mode with no loop bit is refused, so the
    // stored loop bits are replaced but never emptied.
    const unsigned loop = mode & kModeLoopBits;
    if (loop == 0)
        return kErrInvalidParam;
    m_Mode.store((Mode() & ~kModeLoopBits) | loop, std::memory_order_relaxed);
    return kOK;
}

int Sound::getMode(unsigned* mode) const
{
    if (mode == nullptr)
        return kErrInvalidParam;
    *mode = Mode();
    return kOK;
}

int Sound::getName(char* name, int nameLength) const
{
    if (name == nullptr || nameLength <= 0)
        return kErrInvalidParam;
    // One byte is held back for the terminator, so a long name is cut: a buffer of 5 gets at most
    // 4 characters.
    const size_t length = std::min(m_Name.size(), static_cast<size_t>(nameLength) - 1);
    std::memcpy(name, m_Name.data(), length);
    name[length] = '\0';
    return kOK;
}

int Sound::getSystemObject(System** system) const
{
    if (system == nullptr)
        return kErrInvalidParam;
    *system = m_System;
    return kOK;
}

// A stream hands out its single decoder, which the sound itself closes in FreeData; otherwise each
// call opens another decoder over the same data. OwnsChannelDecoders tells the caller which case
// applies.
int Sound::OpenChannelDecoder(Decoder** decoder)
{
    *decoder = nullptr;
    if (IsStream())
    {
        *decoder = m_StreamDecoder;
        return m_StreamDecoder != nullptr ? kOK : kErrNeedsSoftware;
    }
    // The slice comes first because it limits a sub-sound to its own part of the container's data.
    ByteSource* source = m_Slice != nullptr ? m_Slice : m_Source;
    if (source == nullptr)
        return kErrNeedsSoftware;
    switch (m_Codec)
    {
        case kCodecPCM: return OpenPCMDecoder(source, m_Layout, decoder);
        case kCodecVorbis: return OpenVorbisDecoder(source, decoder);
        case kCodecMPEG: return OpenMPEGDecoder(source, decoder, false);
        default: return kErrFormat;
    }
}
} // namespace AudioKit
