/*
 * Builds a mixer's live graph of kit groups and units from a constant description, then drives it
 * from parameter values on each Update. Create runs fixed stages that depend on each other:
 * groups, side-chain buffers, effects, VU faders, dry paths, parameters, then a first Update.
 * Update blends the start values towards a snapshot or a blend target, lays exposed overrides on
 * top and sends only what differs from the last applied values. Levels, gains and flags reach the
 * fader and send units through atomics in the shared records. Those records must therefore outlive
 * the units, and Destroy releases units before it frees memory.
 */
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "Platform/Audio/AudioKitSystem.h"
#include "Runtime/Audio/AudioEffectPlugins.h"
#include "Runtime/Audio/mixer/AudioMixerMath.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"

namespace
{
// Marks "no value" in two arrays. As a last applied value it differs from every finite value, so
// the first Update sends everything; as an exposed override it means that the parameter follows
// the snapshot.
constexpr float kUnset = -std::numeric_limits<float>::infinity();
constexpr int kDefaultSampleRate = 48000;
constexpr int kDefaultOutputChannels = 8;
// 1/20, the factor from decibels to the power of ten of an amplitude: -20 dB gives 10^-1.
constexpr float kDecibelsToAmplitude = 0.05f;
constexpr float kInstantTransition = 1e-9f;

// The numbers are read straight from the snapshot data (transitionType and overrideTypes), so they
// must keep their values.
enum TransitionType : int32_t
{
    kTransitionLinear = 0,
    kTransitionSmooth = 1,
    kTransitionSquared = 2,
    kTransitionSquareRoot = 3,
    kTransitionBrickwallStart = 4,
    kTransitionBrickwallEnd = 5,
};

// Kit failures are printed, not logged, with the line the call stands for; work goes on.
int Check(int result, int line)
{
    if (result != AudioKit::kOK)
        ConsolePrintf("FMOD error in %s line %d: code=%s (%d)\n", kMixerRuntimeSourcePath, line, AudioKit::ResultText(result),
                      result);
    // Handed back so that a caller can still branch on the failure, as the format queries do.
    return result;
}

// Gives zeroed memory with value-initialized elements. A count of 0 still asks for room for one
// element, so null means that the allocation failed and not that the array is empty. The caller
// owns the array and returns it with FreeArray through the same allocator.
template <class T>
T* AllocateArray(const MixerAllocator& allocator, size_t count)
{
    const size_t alignment = alignof(T) < 4 ? 4 : alignof(T);
    void* memory = allocator.allocate(allocator.user, sizeof(T) * std::max<size_t>(count, 1), alignment);
    if (memory == nullptr)
        return nullptr;
    std::memset(memory, 0, sizeof(T) * std::max<size_t>(count, 1));
    T* array = static_cast<T*>(memory);
    for (size_t i = 0; i < count; ++i)
        new (&array[i]) T();
    return array;
}

// Runs no destructors, so it fits only element types that need none, as all those used here. Null
// is accepted, which lets Destroy pass on arrays that were not allocated.
template <class T>
void FreeArray(const MixerAllocator& allocator, T* array)
{
    if (array != nullptr)
        allocator.free(allocator.user, array);
}

// At or below the silent limit the result is exactly 0, not merely small; ApplyBypass relies on
// this when it compares a level with 0. Above the limit, 0 dB gives exactly 1 and -20 dB becomes
// FastPow10(-1), about 0.1005 with the fast approximation.
float DecibelsToGain(float decibels)
{
    return decibels <= kMixerSilentDecibels ? 0.0f : mixer::FastPow10(decibels * kDecibelsToAmplitude);
}

// The value between a and b at progress t. From 0 to 8 at t = 0.25, linear gives 2, smooth 1.25,
// squared 0.5 and square root 4. Only the smooth curve uses the clamped c; the others take t as it
// comes, and Update keeps it at 1 or below.
float Transition(int32_t type, float a, float b, float t)
{
    const float c = std::clamp(t, 0.0f, 1.0f);
    switch (type)
    {
    case kTransitionLinear:
        return a + t * (b - a);
    case kTransitionSmooth:
        return a + (3.0f * c * c - 2.0f * c * c * c) * (b - a);
    case kTransitionSquared:
        return a + t * t * (b - a);
    case kTransitionSquareRoot:
        return a + std::sqrt(t) * (b - a);
    // Jumps to b as soon as any real progress is made, while the other brickwall type holds a
    // until t reaches 1.
    case kTransitionBrickwallStart:
        return t > kInstantTransition ? b : a;
    case kTransitionBrickwallEnd:
        return t >= 1.0f ? b : a;
    // An unknown type gives 0, not a or b.
    default:
        return 0.0f;
    }
}

const float* SnapshotValues(const MixerConstant& constant, int32_t snapshot)
{
    return MixerOffset<float>(MixerSnapshots(constant)[snapshot].values);
}

// The adapter's state of a unit made through it, or null.
AudioEffectState* EffectStateOf(AudioKit::DSP* dsp)
{
    void* userData = nullptr;
    dsp->getUserData(&userData);
    return static_cast<AudioEffectState*>(userData);
}

// Searches by exact name; the first match wins, and entries without a definition are passed over.
// Null when no plug-in has the name.
AudioPluginEntry* FindNativeEffect(const char* name)
{
    int count = 0;
    AudioPluginEntry** entries = GetAudioPluginEntries(&count);
    for (int i = 0; i < count; ++i)
    {
        const AudioEffectDefinition* definition = entries[i]->GetDefinition();
        if (definition != nullptr && std::strcmp(definition->name, name) == 0)
            return entries[i];
    }
    return nullptr;
}

// Type 0 counts as native although it has no plug-in behind it, so that CreateNativeEffectUnit
// reports it as missing. Types from 1 up to the native base belong to the kit.
bool IsNativeType(int32_t type)
{
    return type == 0 || type >= kMixerNativeEffectTypeBase;
}

// Works out whether a unit should be bypassed and tells the kit only when that differs from the
// present state. The level must be current before the call, since a level of exactly 0 is one of
// the reasons to bypass.
void ApplyBypass(const MixerConstant& constant, const MixerRuntime& runtime, uint32_t e, int lineGet, int lineSet)
{
    const MixerEffectConstant& effect = MixerEffects(constant)[e];
    const MixerEffectRecord& record = runtime.effects[e];
    if (record.dsp == nullptr)
        return;
    const float level = record.level.load(std::memory_order_relaxed);
    // Sends are eligible only at level 0, so the bypass flags of the effect or its group do not
    // stop a send at level 0.5. Duck Volume, Receive and the embedded fader are never eligible and
    // come out as not bypassed.
    const bool eligible = effect.type >= 0 || (effect.type == kMixerEffectSend && level == 0.0f);
    const bool bypass = eligible && (level == 0.0f || MixerGroups(constant)[effect.group].bypassEffects != 0 || effect.bypass != 0);
    bool current = false;
    Check(record.dsp->getBypass(&current), lineGet);
    if (current != bypass)
        Check(record.dsp->setBypass(bypass), lineSet);
}

// Looks through the group's own channels, then depth first through its child groups, and stops at
// the first playing channel. A channel or child that the kit cannot return counts as not playing.
bool AnyChannelPlaying(AudioKit::ChannelGroup* group)
{
    int channels = 0;
    group->getNumChannels(&channels);
    for (int i = 0; i < channels; ++i)
    {
        AudioKit::Channel* channel = nullptr;
        bool playing = false;
        if (group->getChannel(i, &channel) == AudioKit::kOK && channel != nullptr && channel->isPlaying(&playing) == AudioKit::kOK &&
            playing)
            return true;
    }
    int children = 0;
    group->getNumGroups(&children);
    for (int i = 0; i < children; ++i)
    {
        AudioKit::ChannelGroup* child = nullptr;
        if (group->getGroup(i, &child) == AudioKit::kOK && child != nullptr && AnyChannelPlaying(child))
            return true;
    }
    return false;
}

// Bypasses the unit before it enters the chain, so that it does no work while the graph is still
// being built; StartUnits lifts the bypass. The mixer's own effects and the VU faders come through
// here, while native and kit units are added directly.
void AddEffectDSP(AudioKit::DSP* dsp, AudioKit::ChannelGroup* group, int lineBypass, int lineAdd)
{
    Check(dsp->setBypass(true), lineBypass);
    Check(group->addDSP(dsp, nullptr), lineAdd);
}
} // namespace

namespace
{
// What the kit's software format gives the faders and side-chain buffers.
struct OutputFormat
{
    float rate;
    int channels;
    unsigned blockLength;
};

// The creation stages, in the order Create runs them.

void AllocateArrays(MixerRuntime& runtime, const MixerConstant& constant, const MixerAllocator& allocator)
{
    const uint32_t groupCount = constant.groupCount;
    const uint32_t parameterCount = MixerParameterCount(constant);
    runtime.groups = AllocateArray<AudioKit::ChannelGroup*>(allocator, groupCount);
    runtime.vuFaderUnits = AllocateArray<AudioKit::DSP*>(allocator, groupCount);
    runtime.embeddedFaders = AllocateArray<FaderState>(allocator, groupCount);
    runtime.vuFaders = AllocateArray<FaderState>(allocator, groupCount);
    runtime.effects = AllocateArray<MixerEffectRecord>(allocator, constant.effectCount);
    runtime.silenced = AllocateArray<uint8_t>(allocator, groupCount);
    // Kept in the runtime so that Update need not work it out from the constant again.
    runtime.parameterCount = parameterCount;
    runtime.startValues = AllocateArray<float>(allocator, parameterCount);
    runtime.currentValues = AllocateArray<float>(allocator, parameterCount);
    runtime.lastAppliedValues = AllocateArray<float>(allocator, parameterCount);
    runtime.blendTargets = AllocateArray<float>(allocator, parameterCount);
    runtime.changed = AllocateArray<uint8_t>(allocator, parameterCount);
    runtime.exposedOverrides = AllocateArray<float>(allocator, constant.exposedParameterCount);
}

// The parking group, then the output format (the defaults where the kit cannot say).
OutputFormat CreateMuteGroupAndReadFormat(MixerRuntime& runtime, AudioKit::System* system)
{
    Check(system->createChannelGroup("MuteGroup", &runtime.muteGroup), 189);
    if (runtime.muteGroup != nullptr)
        Check(runtime.muteGroup->setMute(true), 190);
    int sampleRate = kDefaultSampleRate;
    int outputChannels = kDefaultOutputChannels;
    if (Check(system->getSoftwareFormat(&sampleRate, nullptr, &outputChannels, nullptr, nullptr, nullptr), 194) != AudioKit::kOK)
    {
        // Both are set again because a failed call may have written to one of them.
        sampleRate = kDefaultSampleRate;
        outputChannels = kDefaultOutputChannels;
    }
    unsigned blockLength = 0;
    if (Check(system->getDSPBufferSize(&blockLength, nullptr), 197) != AudioKit::kOK)
        blockLength = 0;
    return OutputFormat{static_cast<float>(sampleRate), outputChannels, blockLength};
}

// Creates all groups first and links them afterwards, with group 0 as the root of the tree. On
// return each group's gain belongs to its VU fader; an embedded fader takes it over later if the
// group has one.
void CreateGroups(MixerRuntime& runtime, const MixerConstant& constant, AudioKit::System* system, float rate)
{
    const MixerGroupRecord* groups = MixerGroups(constant);
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        // Only the root's VU fader meters: its level and hold decide about auto-suspend in Update.
        if (g == 0)
        {
            InitializeFader(runtime.vuFaders[0], rate);
            runtime.vuFaders[0].flags.fetch_or(kFaderMetering, std::memory_order_relaxed);
        }
        runtime.vuFaders[g].flags.fetch_or(kFaderApplyGain, std::memory_order_relaxed);
        // Target and current gain both start at 1, so there is nothing to ramp until the first
        // Update stores the real target.
        runtime.vuFaders[g].targetGain.store(1.0f, std::memory_order_relaxed);
        runtime.vuFaders[g].currentGain.store(1.0f, std::memory_order_relaxed);
        runtime.embeddedFaders[g].targetGain.store(1.0f, std::memory_order_relaxed);
        runtime.embeddedFaders[g].currentGain.store(1.0f, std::memory_order_relaxed);
        Check(system->createChannelGroup(MixerGroupName(constant, g), &runtime.groups[g]), 216);
    }
    // A second pass, because a group's parent is given by index and may come later in the table.
    // Group 0 hangs under the muted group, so the mixer stays silent until SetOutput attaches it
    // elsewhere.
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        AudioKit::ChannelGroup* parent = g == 0 ? runtime.muteGroup : runtime.groups[groups[g].parent];
        if (parent != nullptr && runtime.groups[g] != nullptr)
            Check(parent->addGroup(runtime.groups[g]), g == 0 ? 222 : 228);
    }
}

// One buffer per effect that takes one, while the constant's count lasts. Returns each effect's
// native plug-in entry (null for the others), found once for this stage and the next.
dynamic_array<AudioPluginEntry*> AssignSideChainBuffers(MixerRuntime& runtime, const MixerConstant& constant,
                                                        const MixerAllocator& allocator, const OutputFormat& format)
{
    const MixerEffectConstant* effects = MixerEffects(constant);
    // Floats in one side-chain buffer: a block of 1024 samples on 8 channels takes 8192.
    const size_t bufferFloats = static_cast<size_t>(format.blockLength) * static_cast<size_t>(format.channels);
    // One allocation holds all the buffers. The effect records only point into it, so the block is
    // freed once, in Destroy, and never through a record.
    runtime.sideChainBlock = AllocateArray<float>(allocator, bufferFloats * constant.sideChainBufferCount);
    dynamic_array<AudioPluginEntry*> natives(MemoryLabel::TempAlloc);
    natives.resize_initialized(constant.effectCount, nullptr);
    uint32_t nextBuffer = 0;
    for (uint32_t e = 0; e < constant.effectCount; ++e)
    {
        const int32_t type = effects[e].type;
        bool takesBuffer = IsMixerSideChainTarget(type);
        // Whether a native effect takes a buffer is known only from its plug-in's flags, so the
        // plug-in must be found at this stage. One that is not found gets no buffer.
        if (type >= kMixerNativeEffectTypeBase)
        {
            natives[e] = FindNativeEffect(MixerEffectName(constant, type));
            const AudioEffectDefinition* definition = natives[e] != nullptr ? natives[e]->GetDefinition() : nullptr;
            takesBuffer = definition != nullptr && (definition->flags & kAudioEffectIsSideChainTarget) != 0;
        }
        // Buffers are handed out in effect order: with 8192 floats each, the first starts at 0,
        // the second at 8192. When they run out, the remaining effects keep a null buffer, and
        // sends aimed at those get no unit.
        if (takesBuffer && nextBuffer < constant.sideChainBufferCount && runtime.sideChainBlock != nullptr)
            runtime.effects[e].sideChainBuffer = runtime.sideChainBlock + bufferFloats * nextBuffer++;
    }
    return natives;
}

// What one effect's unit was made as: the type its failure names, or no report at all (an effect
// skipped, or one whose own failure was already said).
struct EffectMade
{
    bool report;
    // The number printed on failure, which may differ from the constant's: native effects give 0,
    // and kit effects give the type really asked for.
    int reportedType;
};

void ReportMissingNativeEffect(const char* name)
{
    ErrorString(Format("Audio effect %s could not be found. Check that the project contains the correct native "
                       "audio plugin libraries and that the importer settings are set up correctly.",
                       name));
}

// Makes a unit for one of the four own types. Duck Volume, Receive and Send get the record itself
// as effect data and a fader gets its FaderState, so neither array may move or be freed while the
// units live.
EffectMade CreateOwnEffectUnit(MixerRuntime& runtime, const MixerEffectConstant& effect, MixerEffectRecord& record,
                               AudioKit::System* system, AudioKit::ChannelGroup* group, float rate)
{
    if (effect.type == kMixerEffectDuckVolume || effect.type == kMixerEffectReceive)
    {
        const bool duck = effect.type == kMixerEffectDuckVolume;
        record.dsp = CreateMixerEffectDSP(system, duck ? DuckVolumeDefinition() : ReceiveDefinition(), &record, record.sideChainBuffer);
        if (record.dsp != nullptr && group != nullptr)
            AddEffectDSP(record.dsp, group, duck ? 347 : 305, duck ? 349 : 307);
        return {true, effect.type};
    }
    if (effect.type == kMixerEffectSend)
    {
        // A send without a target, or whose target got no buffer, is skipped silently: it has no
        // unit and its level stays at 0. Buffers are assigned for all effects beforehand, so a
        // send may stand before its target in the table.
        if (effect.sendTarget == -1 || runtime.effects[effect.sendTarget].sideChainBuffer == nullptr)
            return {false, effect.type};
        // The send shares its target's buffer: what it writes there is what the target reads.
        record.sideChainBuffer = runtime.effects[effect.sendTarget].sideChainBuffer;
        record.dsp = CreateMixerEffectDSP(system, SendDefinition(), &record, record.sideChainBuffer);
        if (record.dsp != nullptr && group != nullptr)
            AddEffectDSP(record.dsp, group, 281, 283);
        return {true, effect.type};
    }
    // The embedded fader takes over its group's gain from the VU fader.
    FaderState& fader = runtime.embeddedFaders[effect.group];
    InitializeFader(fader, rate);
    fader.flags.fetch_or(kFaderApplyGain, std::memory_order_relaxed);
    // Exactly one of the group's two faders may apply the gain, or it would count twice. A VU
    // fader left with neither gain nor metering gets no unit in CreateVUFaders.
    runtime.vuFaders[effect.group].flags.fetch_and(~kFaderApplyGain, std::memory_order_relaxed);
    record.dsp = CreateMixerEffectDSP(system, EmbeddedFaderDefinition(), &fader, nullptr);
    if (record.dsp != nullptr && group != nullptr)
        AddEffectDSP(record.dsp, group, 372, 374);
    return {true, effect.type};
}

// Makes a unit from the plug-in entry found by AssignSideChainBuffers. With no entry the failure
// is reported here and the general message is held back; if the entry exists but makes no unit,
// both messages appear.
EffectMade CreateNativeEffectUnit(const MixerConstant& constant, const MixerEffectConstant& effect, MixerEffectRecord& record,
                                  AudioKit::System* system, AudioKit::ChannelGroup* group, AudioPluginEntry* native)
{
    AudioPluginEntry* entry = effect.type == 0 ? nullptr : native;
    if (entry == nullptr)
    {
        ReportMissingNativeEffect(effect.type == 0 ? "" : MixerEffectName(constant, effect.type));
        return {false, 0};
    }
    record.dsp = entry->CreateDSP(system, nullptr, record.sideChainBuffer, nullptr);
    if (record.dsp == nullptr)
        ReportMissingNativeEffect(entry->GetDefinition()->name);
    else if (group != nullptr)
        Check(group->addDSP(record.dsp, nullptr), 388);
    return {true, 0};
}

EffectMade CreateKitEffectUnit(const MixerEffectConstant& effect, MixerEffectRecord& record, AudioKit::System* system,
                               AudioKit::ChannelGroup* group)
{
    // Types 1 to 999 are the kit's own; any other negative stands for type 1.
    const int type = effect.type > 0 ? effect.type : 1;
    if (system->createDSPByType(type, &record.dsp) != AudioKit::kOK || record.dsp == nullptr)
    {
        // Cleared so that the later stages, which take a non-null pointer for a working unit,
        // leave this effect alone.
        record.dsp = nullptr;
        ErrorString("Could not initialise internal audio effect");
    }
    else if (group != nullptr)
    {
        Check(group->addDSP(record.dsp, nullptr), 398);
    }
    return {true, type};
}

// Any other negative type is not the mixer's own and ends up in CreateKitEffectUnit as type 1.
bool IsOwnEffectType(int32_t type)
{
    return type == kMixerEffectDuckVolume || type == kMixerEffectReceive || type == kMixerEffectSend || type == kMixerEffectEmbeddedFader;
}

// Walks the effects in table order, so units join their group's chain in that order. Needs the
// groups and the side-chain buffers to be ready.
void CreateEffects(MixerRuntime& runtime, const MixerConstant& constant, AudioKit::System* system,
                   const dynamic_array<AudioPluginEntry*>& natives, float rate)
{
    const MixerEffectConstant* effects = MixerEffects(constant);
    for (uint32_t e = 0; e < constant.effectCount; ++e)
    {
        const MixerEffectConstant& effect = effects[e];
        MixerEffectRecord& record = runtime.effects[e];
        AudioKit::ChannelGroup* group = runtime.groups[effect.group];
        record.wetConnection = nullptr;
        record.dryConnection = nullptr;
        EffectMade made{};
        if (IsOwnEffectType(effect.type))
            made = CreateOwnEffectUnit(runtime, effect, record, system, group, rate);
        else if (IsNativeType(effect.type))
            made = CreateNativeEffectUnit(constant, effect, record, system, group, natives[e]);
        else
            made = CreateKitEffectUnit(effect, record, system, group);
        if (!made.report)
            continue;
        if (record.dsp == nullptr)
            ErrorString(Format("AudioMixer: Instantiation of DSP effect of type %d failed. The target platform does not seem "
                               "to support it.\n",
                               made.reportedType));
        // Full level for a unit that was made. An effect without a wet parameter keeps this 1 for
        // good, since Update changes the level only through that parameter. Effects skipped above
        // keep the 0 of the zeroed array.
        record.level.store(record.dsp != nullptr ? 1.0f : 0.0f, std::memory_order_relaxed);
    }
}

// After every effect of their group.
void CreateVUFaders(MixerRuntime& runtime, const MixerConstant& constant, AudioKit::System* system)
{
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        FaderState& fader = runtime.vuFaders[g];
        // True for a group whose embedded fader took over the gain, except for the root, which
        // still meters.
        if ((fader.flags.load(std::memory_order_relaxed) & (kFaderApplyGain | kFaderMetering)) == 0)
            continue;
        runtime.vuFaderUnits[g] = CreateMixerEffectDSP(system, VUFaderDefinition(), &fader, nullptr);
        if (runtime.vuFaderUnits[g] != nullptr && runtime.groups[g] != nullptr)
            AddEffectDSP(runtime.vuFaderUnits[g], runtime.groups[g], 431, 433);
    }
}

// A dry path beside each effect that has a wet level.
void ConnectWetAndDryPaths(MixerRuntime& runtime, const MixerConstant& constant)
{
    const MixerEffectConstant* effects = MixerEffects(constant);
    for (uint32_t e = 0; e < constant.effectCount; ++e)
    {
        const MixerEffectConstant& effect = effects[e];
        MixerEffectRecord& record = runtime.effects[e];
        // For a send the wet level is the amount sent, and Duck Volume and Receive get no dry path
        // either, so these keep null connections and Update sets no mix on them.
        if (record.dsp == nullptr || effect.type == kMixerEffectDuckVolume || effect.type == kMixerEffectReceive ||
            effect.type == kMixerEffectSend || effect.wetParameter == -1)
            continue;
        // Finds the unit before and the unit after this one in the chain and joins them directly,
        // so the dry signal runs around the effect. All effects and VU faders must be in place by
        // now, because a unit inserted later would change these neighbours. With either neighbour
        // missing, the dry connection stays null.
        AudioKit::DSP* feeding = nullptr;
        AudioKit::DSP* fed = nullptr;
        Check(record.dsp->getInput(0, &feeding, nullptr), 455);
        Check(record.dsp->getOutput(0, &fed, &record.wetConnection), 456);
        if (feeding != nullptr && fed != nullptr)
            Check(fed->addInput(feeding, &record.dryConnection), 457);
    }
}

void InitializeParameters(MixerRuntime& runtime, const MixerConstant& constant, int startSnapshot)
{
    for (uint32_t i = 0; i < runtime.parameterCount; ++i)
        runtime.lastAppliedValues[i] = kUnset;
    for (uint32_t i = 0; i < constant.exposedParameterCount; ++i)
        runtime.exposedOverrides[i] = kUnset;
    // A finished transition: the first Update goes straight to the target snapshot instead of
    // fading in.
    runtime.transitionProgress = 1.0f;
    runtime.transitionDuration = 0.0f;
    runtime.blendMode = false;
    // With 3 snapshots, -1 becomes 0 and 7 becomes 2. The constant must hold at least one
    // snapshot, as snapshot 0 also gives the start values below.
    runtime.targetSnapshot = std::clamp(startSnapshot, 0, static_cast<int>(constant.snapshotCount) - 1);
    if (runtime.parameterCount != 0)
        std::memcpy(runtime.startValues, SnapshotValues(constant, 0), sizeof(float) * runtime.parameterCount);
}

// Every unit was added bypassed: all run from here on.
void StartUnits(MixerRuntime& runtime, const MixerConstant& constant, bool autoSuspend)
{
    for (uint32_t e = 0; e < constant.effectCount; ++e)
    {
        if (runtime.effects[e].dsp != nullptr)
            Check(runtime.effects[e].dsp->setBypass(false), 487);
    }
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        if (runtime.vuFaderUnits[g] != nullptr)
            Check(runtime.vuFaderUnits[g]->setBypass(false), 491);
    }
    // Only the root's fader carries this flag, and only that one is tested in Update.
    if (autoSuspend)
        runtime.vuFaders[0].flags.fetch_or(kFaderAutoSuspend, std::memory_order_relaxed);
}
} // namespace

// Returns null without a system or without memory for the runtime. The constant is kept by pointer
// and must outlive the runtime. The allocator is not kept, so Destroy must be given the same one.
MixerRuntime* MixerRuntime::Create(const MixerConstant& constant, AudioKit::System* system, const MixerAllocator& allocator,
                                   int startSnapshot, bool autoSuspend)
{
    void* memory = allocator.allocate(allocator.user, sizeof(MixerRuntime), alignof(MixerRuntime));
    if (memory == nullptr || system == nullptr)
    {
        if (memory != nullptr)
            allocator.free(allocator.user, memory);
        return nullptr;
    }
    std::memset(memory, 0, sizeof(MixerRuntime));
    MixerRuntime& runtime = *static_cast<MixerRuntime*>(memory);
    runtime.constant = &constant;
    AllocateArrays(runtime, constant, allocator);
    const OutputFormat format = CreateMuteGroupAndReadFormat(runtime, system);
    CreateGroups(runtime, constant, system, format.rate);
    const dynamic_array<AudioPluginEntry*> natives = AssignSideChainBuffers(runtime, constant, allocator, format);
    CreateEffects(runtime, constant, system, natives, format.rate);
    CreateVUFaders(runtime, constant, system);
    ConnectWetAndDryPaths(runtime, constant);
    InitializeParameters(runtime, constant, startSnapshot);
    StartUnits(runtime, constant, autoSuspend);
    // No time passes, but since every last applied value is still unset, this sends all volumes,
    // wet levels and effect parameters to the new units.
    Update(constant, runtime, system, 0.0f, kMixerCreationThreshold);
    return &runtime;
}

// Called repeatedly with the time since the last call. Each numbered step works on the result of
// the one before, so their order matters. The threshold is the root level below which a mixer with
// nothing playing may be suspended.
void MixerRuntime::Update(const MixerConstant& constant, MixerRuntime& runtime, AudioKit::System*, float deltaTime, float threshold)
{
    const uint32_t parameterCount = runtime.parameterCount;
    // 1. Transition progress.
    if (runtime.transitionDuration <= 0.0f)
        runtime.transitionProgress = 1.0f;
    else
        runtime.transitionProgress = std::min(runtime.transitionProgress + deltaTime / runtime.transitionDuration, 1.0f);
    // From 0, with a duration of 2 s and 0.5 s per call, t goes 0.25, 0.5, 0.75, 1 and then stays
    // at 1.
    const float t = runtime.transitionProgress;

    // 2. Current values.
    if (runtime.blendMode)
    {
        // A blend between snapshots is always linear; the curve types of the target snapshot play
        // no part.
        for (uint32_t i = 0; i < parameterCount; ++i)
        {
            const float a = runtime.startValues[i];
            const float b = runtime.blendTargets[i];
            runtime.currentValues[i] = a == b ? b : a + t * (b - a);
        }
    }
    else
    {
        const MixerSnapshotConstant& snapshot = MixerSnapshots(constant)[runtime.targetSnapshot];
        const float* target = MixerOffset<float>(snapshot.values);
        for (uint32_t i = 0; i < parameterCount; ++i)
        {
            const float a = runtime.startValues[i];
            const float b = target[i];
            // Equal ends skip the curve, so a parameter that does not move keeps its exact value
            // and is not marked as changed by rounding, nor set to 0 by an unknown type.
            runtime.currentValues[i] = a == b ? b : Transition(snapshot.transitionType, a, b, t);
        }
        const int32_t* types = MixerOffset<int32_t>(snapshot.overrideTypes);
        const uint32_t* overridden = MixerOffset<uint32_t>(snapshot.overrideParameters);
        // Parameters with a curve of their own are worked out again and overwrite the result of
        // the snapshot's common curve, so this loop must come second.
        for (uint32_t o = 0; o < snapshot.overrideCount; ++o)
        {
            const uint32_t i = overridden[o];
            const float a = runtime.startValues[i];
            const float b = target[i];
            runtime.currentValues[i] = a == b ? b : Transition(types[o], a, b, t);
        }
    }

    // 3. Exposed overrides.
    const uint32_t* exposed = MixerExposedParameters(constant);
    // An override replaces the blended value outright, whatever the transition is doing. Once it
    // is unset again, the parameter returns to the blended value at the next Update.
    for (uint32_t x = 0; x < constant.exposedParameterCount; ++x)
    {
        if (runtime.exposedOverrides[x] != kUnset)
            runtime.currentValues[exposed[x]] = runtime.exposedOverrides[x];
    }

    // 4. What changed.
    for (uint32_t i = 0; i < parameterCount; ++i)
        runtime.changed[i] = runtime.currentValues[i] != runtime.lastAppliedValues[i] ? 1 : 0;

    // 5. Group volumes and pitches.
    const MixerGroupRecord* groups = MixerGroups(constant);
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        AudioKit::ChannelGroup* group = runtime.groups[g];
        if (runtime.changed[groups[g].volumeParameter] != 0)
        {
            const float gain = DecibelsToGain(runtime.currentValues[groups[g].volumeParameter]);
            // Both faders are tried, but only the one with kFaderApplyGain takes the gain. The
            // gain is applied inside the fader unit, so the group is told of it separately as its
            // audibility factor.
            FaderState* const faders[] = {&runtime.vuFaders[g], &runtime.embeddedFaders[g]};
            const int lines[] = {685, 692};
            for (int f = 0; f < 2; ++f)
            {
                if ((faders[f]->flags.load(std::memory_order_relaxed) & kFaderApplyGain) == 0)
                    continue;
                faders[f]->targetGain.store(gain, std::memory_order_relaxed);
                if (group != nullptr)
                    Check(group->setAudibilityFactor(gain), lines[f]);
            }
        }
        if (runtime.changed[groups[g].pitchParameter] != 0 && group != nullptr)
            group->setPitch(runtime.currentValues[groups[g].pitchParameter]);
    }

    // 6. Wet levels and effect parameters.
    const MixerEffectConstant* effects = MixerEffects(constant);
    for (uint32_t e = 0; e < constant.effectCount; ++e)
    {
        const MixerEffectConstant& effect = effects[e];
        MixerEffectRecord& record = runtime.effects[e];
        if (effect.wetParameter != -1 && runtime.changed[effect.wetParameter] != 0 && record.dsp != nullptr)
        {
            const float level = DecibelsToGain(runtime.currentValues[effect.wetParameter]);
            record.level.store(level, std::memory_order_relaxed);
            if (record.wetConnection != nullptr)
                record.wetConnection->setMix(level);
            if (record.dryConnection != nullptr)
            {
                // A partner that has its own dry path shares the dry signal: this one passes what
                // the partner's wet level leaves.
                float share = 1.0f;
                if (effect.partner != -1 && runtime.effects[effect.partner].dryConnection != nullptr)
                    share = 1.0f - runtime.effects[effect.partner].level.load(std::memory_order_relaxed);
                // Wet and dry add up to 1 when there is no partner. With a level of 0.75 and a
                // partner at 0.5, the dry path gets 0.25 x 0.5 = 0.125.
                record.dryConnection->setMix((1.0f - level) * share);
            }
            // Must follow the store of the new level, which ApplyBypass reads back from the
            // record.
            ApplyBypass(constant, runtime, e, 751, 753);
        }
        if (record.dsp == nullptr)
            continue;
        const uint32_t* parameters = MixerOffset<uint32_t>(effect.parameters);
        for (uint32_t j = 0; j < effect.parameterCount; ++j)
        {
            if (runtime.changed[parameters[j]] == 0)
                continue;
            // The place in the effect's parameter list is the unit's own parameter number; the
            // entry at that place is the index into the mixer's values.
            const int result = record.dsp->setParameter(static_cast<int>(j), runtime.currentValues[parameters[j]]);
            // A value rejected as an invalid float passes without a message; other failures are
            // printed, and the loop goes on either way.
            if (result != AudioKit::kErrInvalidFloat)
                Check(result, 763);
        }
    }

    // Copied only after the groups and units have been given the values; step 4 of the next call
    // compares against these.
    if (parameterCount != 0)
        std::memcpy(runtime.lastAppliedValues, runtime.currentValues, sizeof(float) * parameterCount);

    // 8. Auto-suspend.
    if (runtime.groups[0] != nullptr && AnyChannelPlaying(runtime.groups[0]))
    {
        // Called on every update while something plays, not only on waking: each call on a running
        // mixer also starts the hold again.
        SetSuspended(runtime, false);
    }
    else
    {
        FaderState& master = runtime.vuFaders[0];
        // Suspends only when allowed, quieter than the threshold and with the hold run down to
        // exactly 0. While suspended the hold is -1, so this does not fire again.
        if ((master.flags.load(std::memory_order_relaxed) & kFaderAutoSuspend) != 0 &&
            threshold > master.level.load(std::memory_order_relaxed) && master.holdOff.load(std::memory_order_relaxed) == 0)
        {
            master.holdOff.store(-1, std::memory_order_relaxed);
            SetSuspended(runtime, true);
        }
    }
}

// Units and groups are released first and the kit is updated once before any memory goes, because
// the units point into the effect records, the faders and the side-chain block. The constant must
// be the one given to Create, as its counts bound the loops. Null arrays and units are skipped.
void MixerRuntime::Destroy(MixerRuntime* runtime, const MixerConstant& constant, AudioKit::System* system,
                           const MixerAllocator& allocator)
{
    if (runtime == nullptr)
        return;
    for (uint32_t e = 0; e < constant.effectCount && runtime->effects != nullptr; ++e)
    {
        if (runtime->effects[e].dsp != nullptr)
            Check(runtime->effects[e].dsp->release(), 508);
    }
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        if (runtime->vuFaderUnits != nullptr && runtime->vuFaderUnits[g] != nullptr)
            Check(runtime->vuFaderUnits[g]->release(), 513);
        if (runtime->groups != nullptr && runtime->groups[g] != nullptr)
            Check(runtime->groups[g]->release(), 514);
    }
    if (runtime->muteGroup != nullptr)
        Check(runtime->muteGroup->release(), 517);
    if (system != nullptr)
        Check(system->update(), 519);
    FreeArray(allocator, runtime->silenced);
    FreeArray(allocator, runtime->vuFaders);
    FreeArray(allocator, runtime->embeddedFaders);
    FreeArray(allocator, runtime->groups);
    FreeArray(allocator, runtime->vuFaderUnits);
    FreeArray(allocator, runtime->effects);
    FreeArray(allocator, runtime->startValues);
    FreeArray(allocator, runtime->currentValues);
    FreeArray(allocator, runtime->lastAppliedValues);
    FreeArray(allocator, runtime->changed);
    FreeArray(allocator, runtime->blendTargets);
    FreeArray(allocator, runtime->exposedOverrides);
    FreeArray(allocator, runtime->sideChainBlock);
    // Last, since all the array pointers above are read from it.
    allocator.free(allocator.user, runtime);
}

// Attaches the root, which CreateGroups placed under the muted group, to an audible output. A null
// output leaves it where it is.
void MixerRuntime::SetOutput(const MixerConstant&, MixerRuntime& runtime, AudioKit::ChannelGroup* output)
{
    if (output != nullptr && runtime.groups[0] != nullptr)
        Check(output->addGroup(runtime.groups[0]), 1034);
}

// The group that a sound should play into: the muted group while the wanted one is silenced, null
// for an unknown guid. The silenced flag is read at each call, so a change shows only when the
// output is asked for again.
AudioKit::ChannelGroup* MixerRuntime::GetGroupOutput(const MixerConstant& constant, const MixerRuntime& runtime,
                                                     const uint32_t guid[4])
{
    const int group = MixerConstant::FindGroup(constant, guid);
    if (group < 0)
        return nullptr;
    return runtime.silenced[group] != 0 ? runtime.muteGroup : runtime.groups[group];
}

// Records the flag for GetGroupOutput and marks the group's plug-in effects as muted through their
// adapter state. The mixer's own effects (negative types) are left out, and units without such a
// state are skipped. A group index out of range does nothing.
void MixerRuntime::SetGroupSilenced(const MixerConstant& constant, MixerRuntime& runtime, uint32_t group, bool silenced)
{
    if (group >= constant.groupCount)
        return;
    runtime.silenced[group] = silenced ? 1 : 0;
    const MixerEffectConstant* effects = MixerEffects(constant);
    for (uint32_t e = 0; e < constant.effectCount; ++e)
    {
        if (effects[e].group != group || effects[e].type < 0 || runtime.effects[e].dsp == nullptr)
            continue;
        AudioEffectState* state = EffectStateOf(runtime.effects[e].dsp);
        if (state == nullptr)
            continue;
        if (silenced)
            state->flags |= kAudioEffectStateMuted;
        else
            state->flags &= ~static_cast<uint32_t>(kAudioEffectStateMuted);
    }
}

// For when a bypass flag has changed: Update looks at the bypass again only for an effect whose
// wet level changed.
void MixerRuntime::RefreshBypass(const MixerConstant& constant, MixerRuntime& runtime)
{
    for (uint32_t e = 0; e < constant.effectCount; ++e)
        ApplyBypass(constant, runtime, e, 1116, 1118);
}

// Stops or restarts processing at the head of the root group's chain. Without a root group or a
// head it does nothing.
void MixerRuntime::SetSuspended(MixerRuntime& runtime, bool suspend)
{
    AudioKit::DSP* head = nullptr;
    if (runtime.groups[0] == nullptr)
        return;
    runtime.groups[0]->getDSPHead(&head);
    if (head == nullptr)
        return;
    bool active = false;
    head->getActive(&active);
    // Restarts the hold only if the head was already active. On waking, the first call just
    // activates the head and leaves the hold at -1; the next call finds it active and sets the
    // hold.
    if (active && !suspend)
    {
        AudioKit::System* system = nullptr;
        int rate = 0;
        if (head->getSystemObject(&system) == AudioKit::kOK && system != nullptr)
            system->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        // The rate in samples is one second of hold: 48000 at 48 kHz. If the rate cannot be read,
        // the hold is 0.
        runtime.vuFaders[0].holdOff.store(rate, std::memory_order_relaxed);
    }
    head->setActive(!suspend);
}
