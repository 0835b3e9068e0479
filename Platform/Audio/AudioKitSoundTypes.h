#pragma once

#include <cstdint>

#include "Platform/Audio/AudioKitTypes.h"

// The kit's sound and channel types: creation mode bits, time units, sound types, open states, the
// creation description, channel callbacks and delays.
namespace AudioKit
{
class Sound;
class Channel;

// Creation mode bits (System::createSound). One of the three storage bits chooses how the data is kept.
enum ModeBits : unsigned
{
    kModeLoopOff = 0x1,
    kModeLoopNormal = 0x2,
    kModeLoopBidi = 0x4,
    kMode2D = 0x8,
    kMode3D = 0x10,
    kModeHardware = 0x20,
    kModeSoftware = 0x40,
    kModeCreateStream = 0x80,     // decoded while it plays, from the file; one channel at a time
    kModeCreateSample = 0x100,    // decoded whole into memory when opened
    kModeCreateCompressed = 0x200, // the encoded bytes kept in memory, decoded per channel
    kModeOpenUser = 0x400,        // no file: the description's PCM read callback makes the data
    kModeOpenMemory = 0x800,      // the name is a pointer to the data, of the description's length
    kModeOpenRaw = 0x1000,        // raw PCM in the description's format, channels and rate
    kModeOpenOnly = 0x2000,
    kModeAccurateTime = 0x4000,
    kModeNonBlocking = 0x10000,   // opened on the kit's loader thread; follow getOpenState
    kModeIgnoreTags = 0x2000000,
};
constexpr unsigned kModeLoopBits = kModeLoopOff | kModeLoopNormal | kModeLoopBidi;

enum TimeUnit : unsigned
{
    kTimeUnitMS = 0x1,
    kTimeUnitPCM = 0x2,
    kTimeUnitPCMBytes = 0x4,
};

// Sound types: the suggested type of a creation description and what getFormat answers.
enum SoundType : int
{
    kSoundTypeUnknown = 0,
    kSoundTypeBank = 8, // our clip container (AudioKitBank.h)
    kSoundTypeIT = 10,
    kSoundTypeMOD = 12,
    kSoundTypeMPEG = 13,
    kSoundTypeOggVorbis = 14,
    kSoundTypeRaw = 16,
    kSoundTypeS3M = 17,
    kSoundTypeUser = 19,
    kSoundTypeWAV = 20,
    kSoundTypeXM = 21,
};

// Sample formats of raw and user data (the mixer itself runs float).
enum PCMFormat : int
{
    kPCMFormatNone = 0,
    kPCMFormat8 = 1,
    kPCMFormat16 = 2,
    kPCMFormat24 = 3,
    kPCMFormat32 = 4,
    kPCMFormatFloat = 5,
};
// Bytes of one sample of a format; 0 for none or an unknown value.
unsigned PCMFormatBytes(int format);

enum OpenState : int
{
    kOpenStateReady = 0,
    kOpenStateLoading = 1,
    kOpenStateError = 2,
};

// PCM callbacks of a user sound; they run on the thread that reads the sound (the loader thread,
// the creating thread or the mixer thread).
using SoundPCMReadCallback = int (*)(Sound* sound, void* data, unsigned length);
using SoundPCMSetPositionCallback = int (*)(Sound* sound, int subSound, unsigned position, unsigned unit);

// The creation description. size must be 216 (the structure's size); zero what you do not set.
struct CreateSoundExInfo
{
    int size;
    unsigned length;              // bytes of data: in memory, of a user or raw sound, or of the file from fileOffset (0: the rest)
    unsigned fileOffset;
    int numChannels;              // user and raw sounds
    int defaultFrequency;         // user and raw sounds
    int format;                   // PCMFormat of user and raw sounds
    unsigned decodeBufferSize;    // frames a stream decodes at once (0: the kit's choice)
    int initialSubSound;
    int numSubSounds;
    int suggestedSoundType;       // SoundType; the kit checks the data and answers kErrFormat when it differs
    SoundPCMReadCallback pcmReadCallback;
    SoundPCMSetPositionCallback pcmSetPositionCallback;
    FileOpenCallback userOpen;    // file callbacks of this sound alone (all four or none)
    FileCloseCallback userClose;
    FileReadCallback userRead;
    FileSeekCallback userSeek;
    void* userData;               // the sound's user data, and the handle's user data of the user file callbacks
    char reserved[120];
};
static_assert(sizeof(CreateSoundExInfo) == 216, "the creation description keeps its published size");
constexpr int kCreateSoundExInfoSize = 216;

struct Vector
{
    float x;
    float y;
    float z;
};

struct ReverbChannelProperties
{
    int direct;
    int room;
    unsigned flags;
    void* connectionPoint;
};

enum ChannelCallbackType : int
{
    kChannelCallbackEnd = 0,     // the channel ended (its sound ended, or stop); the channel is gone afterwards
    kChannelCallbackVirtual = 1, // the channel became virtual or real again (data1: nonzero when virtual)
};
// Runs on the main thread: from System::update, or inside Channel::stop for the end of a stopped channel.
using ChannelCallback = int (*)(Channel* channel, int type, void* data1, void* data2);

enum DelayType : int
{
    kDelayTypeEndMS = 0,        // stored only
    kDelayTypeDSPClockStart = 1, // the channel sounds from this output sample on
    kDelayTypeDSPClockEnd = 2,   // the channel ends at this output sample
    kDelayTypeDSPClockPause = 3, // the channel pauses at this output sample
    kDelayTypeCount = 4,
};
} // namespace AudioKit
