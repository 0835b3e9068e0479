#pragma once

#include <cstdint>

// The audio kit's published types: results, output and speaker modes, driver identifiers, the DSP
// description a caller hands to System::createDSP, and the callbacks the kit calls back into.
namespace AudioKit
{
class System;
class ChannelGroup;
class DSP;
class DSPConnection;

// Result codes. Every kit operation answers one; ResultText gives its text.
enum Result : int
{
    kOK = 0,
    kErrChannelAlloc = 10,      // no free channel: every virtual voice is in use
    kErrDSPConnection = 11,     // the connection would make a loop, or joins a unit to itself
    kErrFileBad = 19,           // a file callback failed, or the data is corrupt or out of range
    kErrFileCouldNotSeek = 20,
    kErrFileEOF = 22,
    kErrFileNotFound = 23,
    kErrFormat = 25,            // a file or sample format the kit does not read or run
    kErrInvalidFileHandle = 33, // a file callback got a null handle
    kErrInitialized = 34,       // allowed only before System::init
    kErrInvalidFloat = 35,      // a gain, mix or parameter that is NaN or infinite
    kErrInvalidHandle = 36,
    kErrInvalidParam = 37,
    kErrInvalidPosition = 38,   // a position beyond the sound
    kErrMemory = 43,
    kErrNeedsSoftware = 47,     // a sound that is still opening, or failed to open, cannot play
    kErrNotReady = 54,          // the sound's data (a stream, a growing download) is not ready yet
    kErrUninitialized = 79,     // needs System::init first
    kErrOutputInit = 60,        // the output device could not start
    kErrUnsupported = 80,
};

// The highest code the kit itself answers; texts above it belong to the caller.
constexpr int kLastResultCode = 95;

// Text of a result code; "Unknown error." for a code the kit does not answer.
const char* ResultText(int result);

// Output types for System::setOutput.
enum OutputType : int
{
    kOutputAutoDetect = 0, // the selected driver (a device or a manual driver)
    kOutputNoSound = 2,    // mixes without a device: manual or timed, as SetNoSoundOutputMode says
};

// Speaker modes: a value is handed through unchanged; the channel count follows from it.
enum SpeakerMode : int
{
    kSpeakerModeRaw = 0,
    kSpeakerModeMono = 1,
    kSpeakerModeStereo = 2,
    kSpeakerModeQuad = 3,
    kSpeakerModeSurround = 4,
    kSpeakerMode5Point1 = 5,
    kSpeakerMode7Point1 = 6,
    kSpeakerModeEncodedStereo = 7, // surround encoded into two channels; any stereo device plays it
    kSpeakerModeCount = 8,
};
// Output channels of a speaker mode (2 for a value out of range).
int SpeakerModeChannels(int speakerMode);

// Sample formats; the mixer runs 32-bit float only.
enum SoundFormat : int
{
    kSoundFormatNone = 0,
    kSoundFormatPCM16 = 2,
    kSoundFormatPCMFloat = 5,
};

// Kit memory types (low 16 bits of the type word handed to the memory callbacks).
enum MemoryType : unsigned
{
    kMemoryStreamFile = 1,
    kMemoryStreamDecode = 2,
    kMemoryNormal = 3,
    kMemorySampleData = 4,
    kMemoryDSPBuffer = 8,
    kMemoryAll = 0xFFFFFFFFu,
};

// A driver's 16-byte identifier.
struct Guid
{
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
static_assert(sizeof(Guid) == 16, "driver identifiers are 16 bytes");

// Driver capability bits (System::getDriverCaps).
enum DriverCaps : unsigned
{
    kCapsHardware = 0x1,
    kCapsOutputMultichannel = 0x2,
    kCapsOutputFormatPCMFloat = 0x4,
};

using MemoryAllocCallback = void* (*)(unsigned size, unsigned type);
using MemoryReallocCallback = void* (*)(void* pointer, unsigned size, unsigned type);
using MemoryFreeCallback = void (*)(void* pointer, unsigned type);

using FileOpenCallback = int (*)(const char* name, int unicode, unsigned* fileSize, void** handle, void** userData);
using FileCloseCallback = int (*)(void* handle, void* userData);
using FileReadCallback = int (*)(void* handle, void* buffer, unsigned size, unsigned* read, void* userData);
using FileSeekCallback = int (*)(void* handle, unsigned position, void* userData);

// System callback types.
enum SystemCallbackType : int
{
    kSystemCallbackDeviceListChanged = 0,
    kSystemCallbackThreadCreated = 7, // data1: the thread's name; data2: nonzero when it cannot be attached
};
using SystemCallback = int (*)(System* system, int type, void* data1, void* data2);

// Asked for the attenuation of a 3D channel at a distance.
class Channel;
using Rolloff3DCallback = float (*)(Channel* channel, float distance);

// What a DSP callback receives: the unit and a slot the unit's owner may use.
struct DSPState
{
    DSP* instance;
    void* pluginData;
};

using DSPCreateCallback = int (*)(DSPState* state);
using DSPReleaseCallback = int (*)(DSPState* state);
using DSPResetCallback = int (*)(DSPState* state);
// Interleaved float blocks of length frames; in holds the sum of the unit's inputs.
using DSPReadCallback = int (*)(DSPState* state, float* in, float* out, unsigned length, int inChannels, int outChannels);
using DSPSetPositionCallback = int (*)(DSPState* state, unsigned position);
using DSPSetParameterCallback = int (*)(DSPState* state, int index, float value);
using DSPGetParameterCallback = int (*)(DSPState* state, int index, float* value, char* valueText);

struct DSPParameterDescription
{
    float min;
    float max;
    float defaultValue;
    char name[16];
    char label[16];
    const char* description;
};

// Copied by System::createDSP (the parameter array too); userData becomes the unit's user data.
struct DSPDescription
{
    char name[32];
    unsigned version;
    int channels;
    DSPCreateCallback create;
    DSPReleaseCallback release;
    DSPResetCallback reset;
    DSPReadCallback read;
    DSPSetPositionCallback setPosition;
    int numParameters;
    DSPParameterDescription* parameterDescriptions;
    DSPSetParameterCallback setParameter;
    DSPGetParameterCallback getParameter;
    void* userData;
};
} // namespace AudioKit
