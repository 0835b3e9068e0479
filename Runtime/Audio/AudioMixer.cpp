/*
 * Turns a mixer's stored bytes into a running mixer and connects it to the audio kit. The bytes
 * are copied to aligned memory and validated before first use, and EnsureRuntime builds the
 * runtime from that copy on demand. Once built, the mixer joins the audio manager's list, which
 * drives its frame update. Mixers can feed groups of other mixers, so routing and waking walk the
 * whole output chain. The runtime reads the aligned copy for as long as it lives and must be
 * released before the bytes are replaced.
 */
#include "Runtime/Audio/AudioMixer.h"

#include <cstring>

#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/mixer/AudioMixerMath.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Serialization/EngineValueStoredForms.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(AudioMixerGroup, 1021)
TAVIX_IMPLEMENT_OBJECT(AudioMixer, 1020)

namespace
{
constexpr float kDecibelsPerPowerDecade = 10.0f;
constexpr const char* kNotInitialized = "Mixer is not initialized";

// The context argument is unused. Memory is taken under the same label that MixerFree gives it
// back to, and the two must stay in step.
void* MixerAllocate(void*, size_t size, size_t alignment)
{
    return TAVIX_MALLOC_ALIGNED(MemoryLabel::Audio, size, static_cast<int>(alignment));
}

void MixerFree(void*, void* pointer)
{
    TAVIX_FREE(MemoryLabel::Audio, pointer);
}

// Gives null both without a manager and with audio disabled. A result does not promise a kit
// system, so EnsureRuntime tests for that separately.
AudioManager* RunningAudio()
{
    AudioManager* audio = GetAudioManagerPtr();
    return audio != nullptr && !audio->IsAudioDisabled() ? audio : nullptr;
}
} // namespace

// --- AudioMixerGroup -----------------------------------------------------------------------------

template <class TransferFunction>
void AudioMixerGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AudioMixer, "m_AudioMixer");
    // The id is stored as four separately named words, and these names are part of the stored
    // format.
    for (int i = 0; i < 4; ++i)
    {
        static const char* const kNames[] = {"m_GroupID.data[0]", "m_GroupID.data[1]", "m_GroupID.data[2]", "m_GroupID.data[3]"};
        transfer.Transfer(m_GroupID[i], kNames[i]);
    }
}

TAVIX_IMPLEMENT_TRANSFER(AudioMixerGroup)
TAVIX_IMPLEMENT_JSON_TRANSFER(AudioMixerGroup)

AudioMixer* AudioMixerGroup::GetAudioMixer() const
{
    return m_AudioMixer;
}

void AudioMixerGroup::SetAudioMixer(AudioMixer* mixer)
{
    m_AudioMixer = mixer;
}

void AudioMixerGroup::SetGroupID(const uint32_t id[4])
{
    std::memcpy(m_GroupID, id, sizeof(m_GroupID));
}

// --- AudioMixer ----------------------------------------------------------------------------------

AudioMixer::AudioMixer(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_Allocator{&MixerAllocate, &MixerFree, nullptr}
{
    // The node starts outside any list; EnsureRuntime links it once a runtime exists.
    m_Node.InitAsHead();
    m_Node.RemoveFromList();
}

AudioMixer::~AudioMixer()
{
    m_Node.RemoveFromList();
}

void AudioMixer::CleanupBeforeDestroy()
{
    ReleaseRuntime();
    Super::CleanupBeforeDestroy();
}

template <class TransferFunction>
void AudioMixer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_OutputGroup, "m_OutputGroup");
    transfer.Transfer(m_SuspendThreshold, "m_SuspendThreshold");
    transfer.Transfer(m_EnableSuspend, "m_EnableSuspend");
    TransferAlign(transfer);
    transfer.Transfer(m_UpdateMode, "m_UpdateMode");
    transfer.Transfer(m_StartSnapshot, "m_StartSnapshot");
    transfer.Transfer(m_MixerConstant, "m_MixerConstant");
    TransferAlign(transfer);
    m_ConstantChecked = false; // read or not, the bytes are checked again before use
}

TAVIX_IMPLEMENT_TRANSFER(AudioMixer)
TAVIX_IMPLEMENT_JSON_TRANSFER(AudioMixer)

void AudioMixer::SetMixerConstant(const uint8_t* bytes, size_t size)
{
    // The old runtime must go first: it still reads the aligned copy, and GetMixerConstant returns
    // that old constant while a runtime lives.
    ReleaseRuntime();
    m_MixerConstant.assign(bytes, bytes + size);
    m_ConstantChecked = false;
}

const MixerConstant* AudioMixer::GetMixerConstant()
{
    // A live runtime keeps reading the copy it was made from.
    if (m_Runtime != nullptr)
        return m_Runtime->constant;
    if (m_MixerConstant.empty())
        return nullptr;
    if (!m_ConstantChecked)
    {
        // Storage in 64-bit words gives the record the alignment that the cast below needs. The
        // extra word covers a remainder: 20 bytes give 20 / 8 + 1 = 3 words, or 24 bytes, with the
        // rest zero.
        m_AlignedConstant.resize_initialized(m_MixerConstant.size() / sizeof(uint64_t) + 1, 0);
        std::memcpy(m_AlignedConstant.data(), m_MixerConstant.data(), m_MixerConstant.size());
        // The stored bytes are outside input: every reference in them is checked once, here.
        const char* failure = ValidateMixerConstant(m_AlignedConstant.data(), m_MixerConstant.size());
        // A failure is remembered like a success, so bad bytes are reported once and then give
        // null until they are replaced or read again.
        m_ConstantValid = failure == nullptr;
        m_ConstantChecked = true;
        if (failure != nullptr)
            ErrorStringObject(Format("The audio mixer %s has a bad mixer constant: %s.", GetName(), failure), GetInstanceID());
    }
    return m_ConstantValid ? reinterpret_cast<const MixerConstant*>(m_AlignedConstant.data()) : nullptr;
}

// Builds the runtime on first need and is cheap to call again. A failure leaves m_Runtime null, so
// a later call tries once more.
bool AudioMixer::EnsureRuntime()
{
    AudioManager* audio = RunningAudio();
    if (audio == nullptr || audio->GetFMODSystem() == nullptr)
        return false;
    if (m_Runtime != nullptr)
        return true;
    const MixerConstant* constant = GetMixerConstant();
    if (constant == nullptr)
        return false;
    m_Runtime = MixerRuntime::Create(*constant, audio->GetFMODSystem(), m_Allocator, GetStartSnapshotIndex(), m_EnableSuspend);
    if (m_Runtime == nullptr)
        return false;
    // m_Runtime is already set here, which matters for UpdateMuteSolo: it leads to RouteOutput on
    // this same mixer, which then finds the runtime and does not start a second one.
    audio->AddAudioMixer(m_Node);
    OnRuntimeCreated();
    UpdateMuteSolo();
    MixerRuntime::RefreshBypass(*constant, *m_Runtime);
    return true;
}

void AudioMixer::Update(float deltaTime)
{
    if (RunningAudio() == nullptr)
        return;
    if (m_Runtime == nullptr)
    {
        ErrorString(kNotInitialized);
        return;
    }
    // Converts decibels to a power ratio: -80 dB becomes ten to the power -8. With suspending
    // turned off, the threshold is 0.
    const float threshold = m_EnableSuspend ? mixer::FastPow10(m_SuspendThreshold / kDecibelsPerPowerDecade) : 0.0f;
    MixerRuntime::Update(*m_Runtime->constant, *m_Runtime, GetAudioManager().GetFMODSystem(), deltaTime, threshold);
}

void AudioMixer::AudioUpdate()
{
    const TimeManager* time = GetTimeManager();
    float delta = 0.0f;
    // A nonzero update mode uses unscaled time, so transitions go on while the game's time scale
    // is 0. Without a time manager the step is 0.
    if (time != nullptr)
        delta = m_UpdateMode != 0 ? static_cast<float>(time->GetUnscaledDeltaTime()) : time->GetDeltaTime();
    Update(delta);
}

// Works out which groups are silent and then refreshes the routing. A single solo anywhere makes
// the mute flags irrelevant.
void AudioMixer::UpdateMuteSolo()
{
    if (m_Runtime == nullptr)
        return;
    const MixerConstant& constant = *m_Runtime->constant;
    const MixerGroupRecord* groups = MixerGroups(constant);
    bool anySolo = false;
    for (uint32_t g = 0; g < constant.groupCount; ++g)
        anySolo = anySolo || groups[g].solo != 0;
    // Parents come before their children (validated), so one pass down the list sees each ancestor's
    // answer first.
    dynamic_array<uint8_t> reached(MemoryLabel::TempAlloc);
    reached.resize_initialized(constant.groupCount, 0);
    for (uint32_t g = 0; g < constant.groupCount; ++g)
    {
        const bool own = anySolo ? groups[g].solo != 0 : groups[g].mute != 0;
        // A flag passes down to all descendants. Take groups 0, 1 under 0, and 2 under 1: marking
        // group 1 gives reached 0, 1, 1. As a mute this silences groups 1 and 2; as a solo it
        // silences only group 0.
        reached[g] = own || (groups[g].parent >= 0 && reached[groups[g].parent] != 0);
        const bool silenced = anySolo ? reached[g] == 0 : reached[g] != 0;
        MixerRuntime::SetGroupSilenced(constant, *m_Runtime, g, silenced);
    }
    UpdateOutputChain();
}

// Lists this mixer and those its output passes through, nearest first. False means a loop or a
// chain that is too long, but the entries collected up to then remain valid, and both callers use
// them.
bool AudioMixer::CollectOutputChain(AudioMixer** chain, int* count)
{
    *count = 0;
    for (AudioMixer* mixer = this; mixer != nullptr;)
    {
        for (int i = 0; i < *count; ++i)
        {
            if (chain[i] == mixer)
            {
                ErrorStringObject(Format("The output of the audio mixer %s leads back to the audio mixer %s: the chain stops "
                                         "there.",
                                         GetName(), mixer->GetName()),
                                  GetInstanceID());
                return false;
            }
        }
        if (*count == kMaxOutputChainLength)
            return false;
        chain[(*count)++] = mixer;
        AudioMixerGroup* output = mixer->m_OutputGroup;
        mixer = output != nullptr ? output->GetAudioMixer() : nullptr;
    }
    return true;
}

void AudioMixer::UpdateOutputChain()
{
    AudioMixer* chain[kMaxOutputChainLength];
    int count = 0;
    CollectOutputChain(chain, &count);
    // The mixers further down the chain route first, so each one's target group exists.
    for (int i = count - 1; i >= 0; --i)
        chain[i]->RouteOutput();
}

void AudioMixer::RouteOutput()
{
    AudioManager* audio = RunningAudio();
    if (audio == nullptr)
        return;
    if (m_Runtime == nullptr && !EnsureRuntime())
    {
        ErrorString(kNotInitialized);
        return;
    }
    // The device path is the default: it applies with no output group, with a group that has no
    // mixer or belongs to this mixer, and when the group lookup fails.
    AudioKit::ChannelGroup* target = audio->GetChannelGroup_FX_UseVolume();
    AudioMixerGroup* output = m_OutputGroup;
    AudioMixer* outputMixer = output != nullptr ? output->GetAudioMixer() : nullptr;
    if (outputMixer != nullptr && outputMixer != this)
    {
        AudioKit::ChannelGroup* group = outputMixer->GetGroupOutput(output->GetGroupID());
        if (group != nullptr)
            target = group;
        else
            ErrorString(Format("Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.", GetName()));
    }
    MixerRuntime::SetOutput(*m_Runtime->constant, *m_Runtime, target);
    // Sources that play into this mixer have to follow its new output.
    audio->ReapplySourceRouting(this);
}

// The lookup starts this mixer's runtime if needed, so routing one mixer can bring up the one it
// feeds.
AudioKit::ChannelGroup* AudioMixer::GetGroupOutput(const uint32_t groupID[4])
{
    if (RunningAudio() == nullptr)
        return nullptr;
    if (!EnsureRuntime())
    {
        ErrorString(kNotInitialized);
        return nullptr;
    }
    return MixerRuntime::GetGroupOutput(*m_Runtime->constant, *m_Runtime, groupID);
}

void AudioMixer::WakeOutputChain()
{
    if (RunningAudio() == nullptr)
        return;
    if (!EnsureRuntime())
    {
        ErrorString(kNotInitialized);
        return;
    }
    AudioMixer* chain[kMaxOutputChainLength];
    int count = 0;
    CollectOutputChain(chain, &count);
    // Sound from this mixer passes through each mixer in the chain, so one that is still suspended
    // would hold it back. A mixer that cannot start is skipped.
    for (int i = 0; i < count; ++i)
    {
        if (chain[i]->EnsureRuntime())
            MixerRuntime::SetSuspended(*chain[i]->m_Runtime, false);
    }
}

// May be called repeatedly, with or without a runtime. Unlinking comes first, so the manager no
// longer updates a mixer whose runtime is going away. CloseFMOD calls this while the kit system
// still exists.
void AudioMixer::ReleaseRuntime()
{
    m_Node.RemoveFromList();
    if (m_Runtime == nullptr)
        return;
    AudioManager* audio = GetAudioManagerPtr();
    MixerRuntime::Destroy(m_Runtime, *m_Runtime->constant, audio != nullptr ? audio->GetFMODSystem() : nullptr, m_Allocator);
    m_Runtime = nullptr;
}
