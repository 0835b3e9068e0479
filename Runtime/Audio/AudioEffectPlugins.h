#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Platform/Audio/AudioKitSystem.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

// Audio effects from native plug-ins: a plug-in's effect definition (laid out as plug-ins build it)
// becomes a kit DSP description kept in a shared holder; the manager's plug-in list keeps one entry
// per known definition; DSPs made from an entry run the plug-in's callbacks through seven bridges that
// hand it an effect state with the DSP clock, the sample rate and the buffer length.

struct AudioEffectState;

using AudioEffectCallback = int (*)(AudioEffectState* state);
using AudioEffectProcessCallback = int (*)(AudioEffectState* state, float* in, float* out, unsigned length,
                                           int inChannels, int outChannels);
using AudioEffectSetPositionCallback = int (*)(AudioEffectState* state, unsigned position);
using AudioEffectSetFloatParameterCallback = int (*)(AudioEffectState* state, int index, float value);
using AudioEffectGetFloatParameterCallback = int (*)(AudioEffectState* state, int index, float* value, char* valueText);
using AudioEffectGetFloatBufferCallback = int (*)(AudioEffectState* state, const char* name, float* buffer, int samples);

// 64 bytes each.
struct AudioEffectParameterDefinition
{
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultValue;
    uint8_t unread[12];
};
static_assert(sizeof(AudioEffectParameterDefinition) == 64, "parameter definitions are 64 bytes");

enum AudioEffectDefinitionFlags : uint64_t
{
    kAudioEffectIsSideChainTarget = 1u << 0,
    kAudioEffectIsSpatializer = 1u << 1,
};

// 136 bytes, as plug-ins lay it out.
struct AudioEffectDefinition
{
    uint32_t structSize;
    uint32_t parameterStructSize;
    uint32_t apiVersion;
    uint32_t pluginVersion;
    uint32_t channels;
    uint32_t numParameters;
    uint64_t flags;
    char name[32];
    AudioEffectCallback create;
    AudioEffectCallback release;
    AudioEffectCallback reset;
    AudioEffectProcessCallback process;
    AudioEffectSetPositionCallback setPosition;
    AudioEffectParameterDefinition* parameterDefinitions;
    AudioEffectSetFloatParameterCallback setFloatParameter;
    AudioEffectGetFloatParameterCallback getFloatParameter;
    AudioEffectGetFloatBufferCallback getFloatBuffer;
};
static_assert(sizeof(AudioEffectDefinition) == 136, "effect definitions are 136 bytes");
static_assert(offsetof(AudioEffectDefinition, name) == 32 && offsetof(AudioEffectDefinition, create) == 64 &&
                  offsetof(AudioEffectDefinition, parameterDefinitions) == 104,
              "the definition's field offsets are the plug-ins'");
constexpr uint32_t kAudioEffectDefinitionSize = 136;
constexpr uint32_t kAudioEffectParameterDefinitionSize = 64;
constexpr uint32_t kAudioEffectHostAPIVersion = 0x10300;

// What a created DSP hands its plug-in. The first 80 bytes are the plug-in's view.
enum AudioEffectStateFlags : uint32_t
{
    kAudioEffectStateUpdated = 1u << 0,      // copied from DSPClockInfo
    kAudioEffectStatePlayerPaused = 1u << 1, // copied from DSPClockInfo
    kAudioEffectStateMuted = 1u << 2,        // the effect's mixer group is silenced
    kAudioEffectStateSideChainTarget = 1u << 3,
};

class AudioPluginHolder;

struct AudioEffectState
{
    uint32_t structSize;
    uint32_t sampleRate;
    uint64_t currentDSPTick;
    uint64_t previousDSPTick;
    float* sideChainBuffer;
    void* effectData;
    uint32_t flags;
    uint32_t reserved0;
    void* hostData; // the DSPClockInfo record
    void* spatializerData;
    uint32_t dspBufferSize;
    uint32_t hostAPIVersion;
    uint64_t reserved1;
    // The engine's part.
    AudioPluginHolder* holder;
    AudioKit::DSP* dsp;
};
static_assert(offsetof(AudioEffectState, hostData) == 48 && offsetof(AudioEffectState, dspBufferSize) == 64 &&
                  offsetof(AudioEffectState, holder) == 80,
              "the plug-in's view of the state is its first 80 bytes");
constexpr uint32_t kAudioEffectStatePublicSize = 80;

// Made for spatializer definitions: the listener matrix, then the source matrix (both identity),
// then what audio sources fill.
struct AudioSpatializerData
{
    float listenerMatrix[16];
    float sourceMatrix[16];
    float sourceFields[16];
};

// A definition's kit description and private copies; shared by entries and DSP states.
class AudioPluginHolder
{
public:
    AudioKit::DSPDescription description;
    AudioEffectDefinition definition;
    AudioEffectParameterDefinition* parameters = nullptr;
    AudioKit::DSPParameterDescription* kitParameters = nullptr;
    std::atomic<int> referenceCount{0};

    void Retain() { referenceCount.fetch_add(1, std::memory_order_relaxed); }
    // The last reference frees the holder (label "Audio").
    void Release();
};

class AudioPluginEntry
{
public:
    // Builds a holder from definition. A definition that cannot be read safely (record smaller than
    // 136 bytes, parameters counted without a table, a name not terminated within 32 bytes) is refused
    // with an error: the entry's failure flag is set and it has no holder.
    explicit AudioPluginEntry(const AudioEffectDefinition* definition);
    // Drops the holder reference.
    void Release();

    // A DSP made from the definition, or null. effectData and sideChainBuffer are handed to the state;
    // spatializerData receives the spatializer data the create bridge made (when asked).
    AudioKit::DSP* CreateDSP(AudioKit::System* system, void* effectData, float* sideChainBuffer,
                             AudioSpatializerData** spatializerData);

    const AudioEffectDefinition* GetDefinition() const { return m_Holder != nullptr ? &m_Holder->definition : nullptr; }
    AudioPluginHolder* GetHolder() const { return m_Holder; }

    bool m_Failed = false;
    bool m_Seen = true;
    int m_KitDSPType = 0; // nonzero: stands for one of the kit's own unit types

private:
    AudioPluginHolder* m_Holder = nullptr;
};

// The manager's list refreshed against the native plug-ins (registry order); the storage or null, and
// the count. Null with count 0 while audio is disabled or there is no manager.
AudioPluginEntry** GetAudioPluginEntries(int* count);
// The entries whose definitions are spatializers (a temporary list).
void GetSpatializerEntries(dynamic_array<AudioPluginEntry*>& entries);
// Releases and frees every entry of a list, and its storage.
void DestroyAudioPluginEntries(dynamic_array<AudioPluginEntry*>& entries);

// The manager's "MasterDSP": passes its input through and counts the DSP clock in DSPClockInfo.
AudioKit::DSP* CreateMasterDSP(AudioKit::System* system);
