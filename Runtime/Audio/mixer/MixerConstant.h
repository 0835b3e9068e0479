#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Memory/LabelAllocator.h"

// A mixer's compiled constant: one position-independent blob (every reference a signed 64-bit offset
// counted from the offset field's own address; counts and indices 32-bit) describing the groups, the
// effect chain of each group, the parameters and the snapshots. It comes from stored data, so it is
// validated once (ValidateMixerConstant) before anything reads it; after that the accessors trust it.

struct MixerGroupRecord
{
    int32_t parent; // -1 for group 0, the master group
    uint32_t volumeParameter;
    uint32_t pitchParameter;
    uint8_t mute;
    uint8_t solo;
    uint8_t bypassEffects;
    uint8_t unused;
};
static_assert(sizeof(MixerGroupRecord) == 16, "group records are 16 bytes");

struct MixerEffectConstant
{
    int32_t type;
    uint32_t group;
    int32_t sendTarget;    // effect index, -1 none
    int32_t wetParameter;  // -1 none
    int32_t partner;       // effect index, -1 none
    uint8_t bypass;
    uint8_t unused[3];
    uint32_t parameterCount;
    uint32_t unused2;
    int64_t parameters; // offset to parameterCount parameter indices
};
static_assert(sizeof(MixerEffectConstant) == 40, "effect records are 40 bytes");

struct MixerSnapshotConstant
{
    uint32_t unused;
    uint32_t valueCount;
    int64_t values;
    int32_t transitionType;
    uint32_t overrideCount;
    int64_t overrideTypes;
    int64_t overrideParameters;
};
static_assert(sizeof(MixerSnapshotConstant) == 40, "snapshot records are 40 bytes");

struct MixerConstant
{
    uint32_t groupCount;
    uint32_t unused0;
    int64_t groups;
    int64_t groupGUIDs;
    uint32_t effectCount;
    uint32_t unused1;
    int64_t effects;
    int64_t unused2;
    uint32_t sideChainBufferCount;
    uint32_t unused7;
    uint32_t snapshotCount;
    uint32_t unused8;
    int64_t snapshots;
    int64_t unused3[2];
    int64_t groupNames;
    int64_t unused4[3];
    int64_t effectNames;
    uint32_t exposedParameterCount;
    uint32_t unused5;
    int64_t unused6;
    int64_t exposedParameters;

    // The group index whose four GUID words all match, or -1.
    static int FindGroup(const MixerConstant& constant, const uint32_t guid[4]);
};
static_assert(sizeof(MixerConstant) == 152 && offsetof(MixerConstant, effects) == 32 &&
                  offsetof(MixerConstant, snapshots) == 64 && offsetof(MixerConstant, groupNames) == 88 &&
                  offsetof(MixerConstant, effectNames) == 120 && offsetof(MixerConstant, exposedParameters) == 144,
              "the constant's header fields sit at their offsets");

// The target of an offset field (null for offset 0).
template <class T>
const T* MixerOffset(const int64_t& field)
{
    return field == 0 ? nullptr : reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(&field) + field);
}

const MixerGroupRecord* MixerGroups(const MixerConstant& constant);
const uint32_t* MixerGroupGUID(const MixerConstant& constant, uint32_t group); // four words
const MixerEffectConstant* MixerEffects(const MixerConstant& constant);
const MixerSnapshotConstant* MixerSnapshots(const MixerConstant& constant);
const uint32_t* MixerExposedParameters(const MixerConstant& constant);
// The parameter count: snapshot 0's value count.
uint32_t MixerParameterCount(const MixerConstant& constant);
// The name of a group, or of the native effect that a type of 1000 and above names.
const char* MixerGroupName(const MixerConstant& constant, uint32_t group);
const char* MixerEffectName(const MixerConstant& constant, int32_t type);
constexpr int32_t kMixerNativeEffectTypeBase = 1000;
constexpr int32_t kMixerKitEffectTypeLast = 999;
// Whether a type stands for a side-chain target among the mixer's own effects.
bool IsMixerSideChainTarget(int32_t type);

// Whether size bytes at data hold a constant every reference of which stays inside them, every index
// below its count, and enough side-chain buffers for the effects that take one; null when they do,
// else the reason. data must be 8-byte aligned.
const char* ValidateMixerConstant(const void* data, size_t size);

// A standard allocator under the audio label, for the description's lists.
template <class T>
struct MixerDescriptionAllocator : LabelAllocator<T>
{
    template <class U>
    struct rebind
    {
        using other = MixerDescriptionAllocator<U>;
    };
    MixerDescriptionAllocator() noexcept : LabelAllocator<T>(MemoryLabel::Audio) {}
    template <class U>
    MixerDescriptionAllocator(const MixerDescriptionAllocator<U>&) noexcept : LabelAllocator<T>(MemoryLabel::Audio)
    {
    }
};
template <class T>
using MixerDescriptionList = std::vector<T, MixerDescriptionAllocator<T>>;

// What the content builder and tests describe a mixer with; BuildMixerConstant lays it out.
struct MixerDescription
{
    struct Group
    {
        core::string name;
        int32_t parent = -1;
        uint32_t guid[4] = {};
        uint32_t volumeParameter = 0;
        uint32_t pitchParameter = 0;
        bool mute = false;
        bool solo = false;
        bool bypassEffects = false;
    };
    struct Effect
    {
        int32_t type = 0;
        uint32_t group = 0;
        int32_t sendTarget = -1;
        int32_t wetParameter = -1;
        int32_t partner = -1;
        bool bypass = false;
        dynamic_array<uint32_t> parameters; // parameter indices, in the effect's parameter order
    };
    struct Snapshot
    {
        dynamic_array<float> values;
        int32_t transitionType = 0;
        dynamic_array<int32_t> overrideTypes;
        dynamic_array<uint32_t> overrideParameters;
    };
    MixerDescriptionList<Group> groups;
    MixerDescriptionList<Effect> effects;
    MixerDescriptionList<Snapshot> snapshots;
    MixerDescriptionList<core::string> effectNames; // native effects: type 1000 + n names entry n
    dynamic_array<uint32_t> exposedParameters;
    uint32_t sideChainBufferCount = 0; // 0: counted from the mixer's own side-chained effects
};

// The blob (8-byte aligned storage is the caller's: the bytes are position-independent).
dynamic_array<uint8_t> BuildMixerConstant(const MixerDescription& description);
