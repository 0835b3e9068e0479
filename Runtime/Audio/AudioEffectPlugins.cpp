/*
 * Turns plug-in effect definitions into kit DSP units and keeps the manager's list of them
 * current. GetAudioPluginEntries checks the definitions, has them copied into reference-counted
 * holders and drops entries that are no longer offered. CreateDSP pairs a holder with a fresh
 * AudioEffectState passed as the unit's user data, and the bridges find that state again through
 * StateOf. Entry and state each hold their own reference, so a unit outlives its entry until
 * BridgeRelease frees the state. CreateMasterDSP takes the same path for a built-in effect that
 * advances the clock RefreshState reads.
 */
#include "Runtime/Audio/AudioEffectPlugins.h"

#include <cstring>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/DSPClockInfo.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Player/NativePluginCallbacks.h"

namespace
{
constexpr size_t kPluginListReserve = 1024;
constexpr size_t kNameLength = sizeof(AudioEffectDefinition::name);

// The reason a definition cannot be read safely, or null.
const char* RefusalOf(const AudioEffectDefinition& definition)
{
    // Must stay the first test, since the later ones read fields that exist only in a full record.
    // A larger record passes: with 160 bytes, the first 136 are used and the rest is ignored.
    if (definition.structSize < kAudioEffectDefinitionSize)
        return "its record is smaller than 136 bytes";
    if (definition.numParameters != 0 && definition.parameterDefinitions == nullptr)
        return "it counts parameters but has no parameter table";
    // The search is bounded to the 32-byte field, so the longest accepted name has 31 characters
    // plus its terminator.
    if (std::memchr(definition.name, '\0', kNameLength) == nullptr)
        return "its name is not terminated within 32 bytes";
    return nullptr;
}

// Null text becomes an empty string, so the result is an owned block either way and
// AudioPluginHolder::Release can free it without a special case.
char* CopyText(const char* text)
{
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    char* copy = static_cast<char*>(TAVIX_MALLOC(MemoryLabel::Audio, length + 1));
    if (length != 0)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Gets the state that CreateDSP attached as user data. A unit without one yields
// kErrInvalidHandle, so a bridge that sees null can return the result as it stands.
AudioEffectState* StateOf(AudioKit::DSPState* kitState, int* result)
{
    void* userData = nullptr;
    *result = kitState->instance->getUserData(&userData);
    if (*result == AudioKit::kOK && userData == nullptr)
        *result = AudioKit::kErrInvalidHandle;
    return static_cast<AudioEffectState*>(userData);
}

// Zero is success for a plug-in; any other value becomes kErrUnsupported, so the plug-in's own
// code does not reach the kit.
int KitResultOf(int pluginResult)
{
    return pluginResult != 0 ? AudioKit::kErrUnsupported : AudioKit::kOK;
}

// Copies the shared clock record into the plug-in's view. Only BridgeCreate and BridgeRead call
// it, so the other callbacks see the values of the last create or read.
void RefreshState(AudioEffectState& state)
{
    const DSPClockInfo& clock = GetDSPClockInfo();
    const uint32_t clockFlags = clock.flags.load(std::memory_order_relaxed) & (kAudioEffectStateUpdated | kAudioEffectStatePlayerPaused);
    // Only the two clock bits are replaced; the muted and side-chain bits belong to this state and
    // must survive. With state flags 9 (side chain and updated) and clock flags 2 (paused), the
    // result is 8 | 2 = 10.
    state.flags = (state.flags & ~static_cast<uint32_t>(kAudioEffectStateUpdated | kAudioEffectStatePlayerPaused)) | clockFlags;
    // The acquire load pairs with the acq_rel add in MasterDSPProcess.
    state.currentDSPTick = clock.dspClock.load(std::memory_order_acquire);
    state.sampleRate = clock.sampleRate.load(std::memory_order_relaxed);
    state.dspBufferSize = clock.bufferLength.load(std::memory_order_relaxed);
}

const AudioEffectDefinition& DefinitionOf(const AudioEffectState& state)
{
    return state.holder->definition;
}

AudioSpatializerData* NewSpatializerData()
{
    AudioSpatializerData* data = TAVIX_NEW(AudioSpatializerData, MemoryLabel::Audio); // value-initialised: zeros
    // Steps of 5 walk the diagonal of a 4x4 matrix: elements 0, 5, 10 and 15.
    for (int i = 0; i < 4; ++i)
    {
        data->listenerMatrix[i * 5] = 1.0f;
        data->sourceMatrix[i * 5] = 1.0f;
    }
    return data;
}

// --- The bridges: the kit's DSP callbacks in front of the plug-in's. ---------------------------------
int BridgeCreate(AudioKit::DSPState* kitState)
{
    int result = 0;
    AudioEffectState* state = StateOf(kitState, &result);
    if (state == nullptr)
        return result;
    // The clock fields and the spatializer data are filled in before the plug-in's create runs, so
    // that callback can already use them.
    RefreshState(*state);
    if ((DefinitionOf(*state).flags & kAudioEffectIsSpatializer) != 0)
        state->spatializerData = NewSpatializerData();
    kitState->pluginData = state;
    const AudioEffectCallback create = DefinitionOf(*state).create;
    return create != nullptr ? KitResultOf(create(state)) : AudioKit::kOK;
}

// Ends the life of the state made by CreateDSP. The order matters: the plug-in's release still
// needs the state, its spatializer data and the holder that contains the callback pointer.
int BridgeRelease(AudioKit::DSPState* kitState)
{
    int result = 0;
    AudioEffectState* state = StateOf(kitState, &result);
    if (state == nullptr)
        return result;
    // Detached first, so a later StateOf on this unit reports an invalid handle instead of
    // returning the state freed below.
    kitState->instance->setUserData(nullptr);
    const AudioEffectCallback release = DefinitionOf(*state).release;
    const int pluginResult = release != nullptr ? release(state) : 0;
    if (state->spatializerData != nullptr)
        TAVIX_DELETE(static_cast<AudioSpatializerData*>(state->spatializerData), MemoryLabel::Audio);
    // May free the holder, and with it the definition, when the entry is already gone; nothing
    // after this may call DefinitionOf.
    state->holder->Release();
    TAVIX_DELETE(state, MemoryLabel::Audio);
    return KitResultOf(pluginResult);
}

// As with the other optional callbacks, a definition that leaves reset null counts as success.
int BridgeReset(AudioKit::DSPState* kitState)
{
    int result = 0;
    AudioEffectState* state = StateOf(kitState, &result);
    if (state == nullptr)
        return result;
    const AudioEffectCallback reset = DefinitionOf(*state).reset;
    return reset != nullptr ? KitResultOf(reset(state)) : AudioKit::kOK;
}

// Runs one block through the plug-in. Both the side-chain clearing and the tick bookkeeping depend
// on RefreshState having stored this block's start tick first.
int BridgeRead(AudioKit::DSPState* kitState, float* in, float* out, unsigned length, int inChannels, int outChannels)
{
    int result = 0;
    AudioEffectState* state = StateOf(kitState, &result);
    if (state == nullptr)
        return result;
    RefreshState(*state);
    const bool sideChain = state->sideChainBuffer != nullptr && (state->flags & kAudioEffectStateSideChainTarget) != 0;
    const size_t sideChainBytes = sizeof(float) * length * static_cast<size_t>(inChannels);
    // A block that does not follow on from the last one finds a cleared side-chain buffer.
    const bool skipped = state->currentDSPTick - state->previousDSPTick != length;
    // With a length of 1024 and a previous tick of 4096, a current tick of 5120 follows on, while
    // 6144 is a gap. After a gap the buffer holds stale samples, so it is cleared before the
    // plug-in reads it.
    if (sideChain && skipped)
        std::memset(state->sideChainBuffer, 0, sideChainBytes);
    const AudioEffectProcessCallback process = DefinitionOf(*state).process;
    int pluginResult = 0;
    if (process != nullptr)
        pluginResult = process(state, in, out, length, inChannels, outChannels);
    else
        std::memcpy(out, in, sizeof(float) * length * static_cast<size_t>(outChannels)); // nothing to do: pass through
    // On a contiguous block the clearing waits until process has read the samples, so they are not
    // heard again in the next block.
    if (sideChain && !skipped)
        std::memset(state->sideChainBuffer, 0, sideChainBytes);
    state->previousDSPTick = state->currentDSPTick;
    return KitResultOf(pluginResult);
}

int BridgeSetPosition(AudioKit::DSPState* kitState, unsigned position)
{
    int result = 0;
    AudioEffectState* state = StateOf(kitState, &result);
    if (state == nullptr)
        return result;
    const AudioEffectSetPositionCallback setPosition = DefinitionOf(*state).setPosition;
    return setPosition != nullptr ? KitResultOf(setPosition(state, position)) : AudioKit::kOK;
}

int BridgeSetParameter(AudioKit::DSPState* kitState, int index, float value)
{
    int result = 0;
    AudioEffectState* state = StateOf(kitState, &result);
    if (state == nullptr)
        return result;
    const AudioEffectSetFloatParameterCallback setParameter = DefinitionOf(*state).setFloatParameter;
    return setParameter != nullptr ? KitResultOf(setParameter(state, index, value)) : AudioKit::kOK;
}

int BridgeGetParameter(AudioKit::DSPState* kitState, int index, float* value, char* valueText)
{
    int result = 0;
    AudioEffectState* state = StateOf(kitState, &result);
    if (state == nullptr)
        return result;
    const AudioEffectGetFloatParameterCallback getParameter = DefinitionOf(*state).getFloatParameter;
    return getParameter != nullptr ? KitResultOf(getParameter(state, index, value, valueText)) : AudioKit::kOK;
}

// Clears the kit description, copies the definition and its parameters, fills the kit parameters.
void BuildDSPDescription(AudioPluginHolder& holder, const AudioEffectDefinition& definition)
{
    std::memset(&holder.description, 0, sizeof(holder.description));
    holder.definition = definition;
    std::memcpy(holder.description.name, definition.name, kNameLength);
    const uint32_t count = definition.numParameters;
    holder.description.numParameters = static_cast<int>(count);
    holder.description.create = &BridgeCreate;
    holder.description.release = &BridgeRelease;
    holder.description.reset = &BridgeReset;
    holder.description.read = &BridgeRead;
    holder.description.setPosition = &BridgeSetPosition;
    holder.description.setParameter = &BridgeSetParameter;
    holder.description.getParameter = &BridgeGetParameter;
    if (count == 0)
    {
        // The definition was copied whole, so a table pointer that came with a zero count is
        // dropped here rather than kept pointing into the plug-in.
        holder.definition.parameterDefinitions = nullptr;
        return;
    }
    holder.kitParameters = static_cast<AudioKit::DSPParameterDescription*>(
        TAVIX_MALLOC(MemoryLabel::Audio, sizeof(AudioKit::DSPParameterDescription) * count));
    std::memset(holder.kitParameters, 0, sizeof(AudioKit::DSPParameterDescription) * count);
    holder.parameters = static_cast<AudioEffectParameterDefinition*>(
        TAVIX_MALLOC(MemoryLabel::Audio, sizeof(AudioEffectParameterDefinition) * count));
    std::memcpy(holder.parameters, definition.parameterDefinitions, sizeof(AudioEffectParameterDefinition) * count);
    // Redirects the copied definition to the holder's own table, so reading parameters no longer
    // depends on the plug-in's array.
    holder.definition.parameterDefinitions = holder.parameters;
    holder.description.parameterDescriptions = holder.kitParameters;
    for (uint32_t i = 0; i < count; ++i)
    {
        const AudioEffectParameterDefinition& parameter = holder.parameters[i];
        AudioKit::DSPParameterDescription& kit = holder.kitParameters[i];
        kit.defaultValue = parameter.defaultValue;
        // Each kit parameter owns its description text; AudioPluginHolder::Release frees these one
        // by one before the array.
        kit.description = CopyText(parameter.description);
        std::memcpy(kit.label, parameter.unit, sizeof(kit.label));
        kit.min = parameter.min;
        kit.max = parameter.max;
        std::memcpy(kit.name, parameter.name, sizeof(kit.name));
    }
}

// Compares the full 32 bytes, including those after the terminator, so name must point at a whole
// name field and not at a shorter string. Entries without a holder have no definition and are
// passed over.
AudioPluginEntry* FindEntryByName(dynamic_array<AudioPluginEntry*>& entries, const char* name)
{
    for (AudioPluginEntry* entry : entries)
    {
        const AudioEffectDefinition* definition = entry->GetDefinition();
        if (definition != nullptr && std::memcmp(definition->name, name, kNameLength) == 0)
            return entry;
    }
    return nullptr;
}

void DestroyEntry(AudioPluginEntry* entry)
{
    entry->Release();
    TAVIX_DELETE(entry, MemoryLabel::Audio);
}

// "MasterDSP": counts the clock, passes the input through.
int MasterDSPProcess(AudioEffectState*, float* in, float* out, unsigned length, int inChannels, int /*outChannels*/)
{
    // Counts sample frames, not samples times channels, which is what the gap test in BridgeRead
    // compares with. At clock 4096, a block of 1024 moves it to 5120, while this unit's own state
    // still shows 4096 because it was refreshed before the call.
    GetDSPClockInfo().dspClock.fetch_add(length, std::memory_order_acq_rel);
    std::memcpy(out, in, sizeof(float) * length * static_cast<size_t>(inChannels));
    return 0;
}
} // namespace

void AudioPluginHolder::Release()
{
    // fetch_sub returns the count before the subtraction. With an entry and one unit, the first
    // release sees 2 and returns; the second sees 1 and frees everything.
    if (referenceCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    // The count lives in the kit description; a holder without parameters has a null array and
    // skips the loop.
    for (int i = 0; i < description.numParameters && kitParameters != nullptr; ++i)
        TAVIX_FREE(MemoryLabel::Audio, const_cast<char*>(kitParameters[i].description));
    TAVIX_FREE(MemoryLabel::Audio, kitParameters);
    TAVIX_FREE(MemoryLabel::Audio, parameters);
    TAVIX_DELETE(this, MemoryLabel::Audio);
}

// Copies what it needs, so the definition may be a temporary, as in CreateMasterDSP. After a
// refusal the holder stays null, and CreateDSP then returns null.
AudioPluginEntry::AudioPluginEntry(const AudioEffectDefinition* definition)
{
    const char* refusal = definition != nullptr ? RefusalOf(*definition) : "it is null";
    if (refusal != nullptr)
    {
        ErrorString(Format("The audio effect plug-in definition was refused: %s.", refusal));
        m_Failed = true;
        return;
    }
    m_Holder = TAVIX_NEW(AudioPluginHolder, MemoryLabel::Audio);
    BuildDSPDescription(*m_Holder, *definition);
    // A new holder starts at a count of 0; this is the entry's own reference.
    m_Holder->Retain();
}

// Clearing the pointer makes a second call do nothing. Units already created keep the holder
// through their own references.
void AudioPluginEntry::Release()
{
    if (m_Holder != nullptr)
        m_Holder->Release();
    m_Holder = nullptr;
}

AudioKit::DSP* AudioPluginEntry::CreateDSP(AudioKit::System* system, void* effectData, float* sideChainBuffer,
                                           AudioSpatializerData** spatializerData)
{
    // Entries for the kit's own unit types come with the mixer runtime; the kit has none yet.
    if (m_KitDSPType != 0 || m_Holder == nullptr || system == nullptr)
        return nullptr;
    AudioEffectState* state = TAVIX_NEW(AudioEffectState, MemoryLabel::Audio); // value-initialised: zeros
    // Reports the 80 bytes of the plug-in's view, not the full struct, whose tail holds engine
    // pointers.
    state->structSize = kAudioEffectStatePublicSize;
    state->effectData = effectData;
    state->sideChainBuffer = sideChainBuffer;
    state->hostData = &GetDSPClockInfo();
    state->hostAPIVersion = kAudioEffectHostAPIVersion;
    if ((m_Holder->definition.flags & kAudioEffectIsSideChainTarget) != 0)
        state->flags |= kAudioEffectStateSideChainTarget;
    state->holder = m_Holder;
    // This reference belongs to the state; BridgeRelease gives it back, or the failure branch
    // below does.
    m_Holder->Retain();
    // The description is shared by all units of this holder, so it carries the state only for the
    // duration of createDSP, where BridgeCreate needs it. Two creations from one holder must
    // therefore not overlap.
    m_Holder->description.userData = state;
    const int result = system->createDSP(&m_Holder->description, &state->dsp);
    m_Holder->description.userData = nullptr;
    if (result != AudioKit::kOK || state->dsp == nullptr)
    {
        // BridgeCreate makes the spatializer data before calling the plug-in, so it can exist even
        // though creation failed.
        if (state->spatializerData != nullptr)
            TAVIX_DELETE(static_cast<AudioSpatializerData*>(state->spatializerData), MemoryLabel::Audio);
        m_Holder->Release();
        TAVIX_DELETE(state, MemoryLabel::Audio);
        return nullptr;
    }
    // The caller only borrows this pointer; the state owns the data and BridgeRelease deletes it
    // with the unit.
    if (spatializerData != nullptr)
        *spatializerData = static_cast<AudioSpatializerData*>(state->spatializerData);
    return state->dsp;
}

AudioPluginEntry** GetAudioPluginEntries(int* count)
{
    *count = 0;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return nullptr;
    dynamic_array<AudioPluginEntry*>& entries = manager->GetPluginEntryList();
    if (entries.capacity() == 0)
        entries.reserve(kPluginListReserve);
    // Start of a mark and sweep: entries are unmarked, then marked again when a plug-in still
    // offers them. Entries for kit unit types have no plug-in to match them, so they start marked.
    for (AudioPluginEntry* entry : entries)
        entry->m_Seen = entry->m_KitDSPType != 0;
    for (int plugin = 0; plugin < GetNativePluginCount(); ++plugin)
    {
        void** definitions = nullptr;
        const int definitionCount = GetNativePluginAudioEffectDefinitions(plugin, &definitions);
        for (int i = 0; i < definitionCount && definitions != nullptr; ++i)
        {
            const AudioEffectDefinition* definition = static_cast<const AudioEffectDefinition*>(definitions[i]);
            // The name is compared only once the definition is known to be readable.
            if (definition != nullptr && RefusalOf(*definition) == nullptr)
            {
                if (AudioPluginEntry* found = FindEntryByName(entries, definition->name))
                {
                    // An entry is matched by name alone and keeps the copy it made first. A second
                    // definition with the same name is therefore folded into the earlier entry.
                    found->m_Seen = true;
                    continue;
                }
            }
            // Null and refused definitions come here too, because the constructor is what logs the
            // reason; the failed entry is then destroyed. A good entry starts with m_Seen true and
            // so survives the sweep below.
            AudioPluginEntry* entry = TAVIX_NEW(AudioPluginEntry, MemoryLabel::Audio, definition);
            if (entry->m_Failed)
                DestroyEntry(entry);
            else
                entries.push_back(entry);
        }
    }
    // Walking backwards lets the last entry fill the hole, since it has already been checked. With
    // A, B, C and B unmarked, C is kept, B is destroyed and C moves to slot 1, then A is checked.
    // The order of the list can change.
    for (size_t i = entries.size(); i-- > 0;)
    {
        if (entries[i]->m_Seen)
            continue;
        DestroyEntry(entries[i]);
        entries[i] = entries.back();
        entries.pop_back();
    }
    *count = static_cast<int>(entries.size());
    // Points into the manager's own list, so the result holds only until that list next changes.
    return entries.empty() ? nullptr : entries.data();
}

// Refreshes the manager's list first, then appends to the given list without clearing it. The
// pointers are borrowed and can dangle once a later refresh drops their entries.
void GetSpatializerEntries(dynamic_array<AudioPluginEntry*>& spatializers)
{
    int count = 0;
    AudioPluginEntry** entries = GetAudioPluginEntries(&count);
    for (int i = 0; i < count; ++i)
    {
        const AudioEffectDefinition* definition = entries[i]->GetDefinition();
        if (definition != nullptr && (definition->flags & kAudioEffectIsSpatializer) != 0)
            spatializers.push_back(entries[i]);
    }
}

void DestroyAudioPluginEntries(dynamic_array<AudioPluginEntry*>& entries)
{
    for (AudioPluginEntry* entry : entries)
        DestroyEntry(entry);
    entries.clear_dealloc();
}

AudioKit::DSP* CreateMasterDSP(AudioKit::System* system)
{
    // Zeroing leaves the callbacks other than process null and the flags empty, so the bridges
    // report success for them and no spatializer data is made.
    AudioEffectDefinition definition = {};
    definition.structSize = kAudioEffectDefinitionSize;
    definition.parameterStructSize = kAudioEffectParameterDefinitionSize;
    std::strcpy(definition.name, "MasterDSP");
    definition.process = &MasterDSPProcess;
    AudioPluginEntry entry(&definition);
    AudioKit::DSP* dsp = entry.CreateDSP(system, nullptr, nullptr, nullptr);
    // On success the count goes from 2 to 1 and the unit's state keeps the holder; if no unit was
    // made, it goes from 1 to 0 and the holder is freed here.
    entry.Release(); // the DSP's state keeps the holder
    return dsp;
}
