// An audio source's kit groups: the dry group of its channels, the wet group with the filter units of
// its game object, the routing into the manager's groups, the spatializer unit, effect activity under
// virtualised effects, and the release of all of it.
#include <cstring>

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEffectPlugins.h"
#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Vortan/VortanBehaviour.h"

// Builds and tears down the sound path of one audio source. SetupGroups creates the dry and wet
// groups, creates or drops the spatializer unit, then has ApplyRouting link the groups and
// UpdateChannels refresh the voices' 3D values. Sound normally runs from dry group to wet group to
// a mixer or manager group; with BypassEffects the dry group goes straight to that output.
// ApplyRouting also reattaches the script filters and the spatializer, so it can be called again
// after a setting changes. ReleaseKitObjects undoes it all and nulls the pointers, which lets
// SetupGroups start afresh.
#define SOURCE_CHECK(call) TAVIX_AUDIO_KIT_CHECK(AudioSource::kSourcePath, call)

namespace
{
// The spatializer's distance-attenuation callback sits after the four floats audio sources fill.
constexpr size_t kSpatializerCallbackOffset = 4 * sizeof(float);
} // namespace

// Can be called repeatedly: groups and a spatializer unit that already exist are kept. Without an
// audio manager or its sound system it does nothing. A spatializer that can't be made only logs a
// warning, and the source is still routed, without one.
void AudioSource::SetupGroups()
{
    AudioManager* audio = GetAudioManagerPtr();
    if (audio == nullptr || audio->GetFMODSystem() == nullptr)
        return;
    if (m_dryGroup == nullptr)
        SOURCE_CHECK(GetAudioManager().GetFMODSystem()->createChannelGroup("ASrcDryGroup", &m_dryGroup));
    if (m_wetGroup == nullptr)
        SOURCE_CHECK(GetAudioManager().GetFMODSystem()->createChannelGroup("ASrcWetGroup", &m_wetGroup));
    if (!Spatialize)
    {
        // The data pointer came from CreateDSP together with the unit, so both are cleared
        // together. UpdateChannels takes its one-call path only when both are null.
        m_SpatializerData = nullptr;
        if (m_SpatializerDSP != nullptr)
        {
            m_SpatializerDSP->release();
            m_SpatializerDSP = nullptr;
        }
    }
    else if (m_SpatializerDSP == nullptr && audio->IsSpatializerSelected())
    {
        AudioPluginEntry* entry = audio->GetSpatializerDefinition();
        if (entry == nullptr)
        {
            WarningStringObject("Audio source failed to initialize audio spatializer. An audio spatializer is specified in "
                                "the audio project settings, but the associated plugin was not found or initialized "
                                "properly. Please make sure that the selected spatializer is compatible with the target.",
                                GetInstanceID());
        }
        else
        {
            m_SpatializerDSP = entry->CreateDSP(audio->GetFMODSystem(), nullptr, nullptr, &m_SpatializerData);
            if (m_SpatializerDSP != nullptr)
            {
                // ApplyRouting returns before its own attach step when it finds no output group,
                // so the new unit is attached here first.
                AttachFilterDSPs();
                ApplyRouting();
                UpdateChannels();
                return;
            }
            m_SpatializerData = nullptr;
            WarningStringObject("Audio source failed to initialize audio spatializer. Please check that the project audio "
                                "settings and make sure that the selected spatializer is compatible with the target.",
                                GetInstanceID());
        }
    }
    ApplyRouting();
    UpdateChannels();
}

void AudioSource::ApplyRouting()
{
    if (m_dryGroup == nullptr || m_wetGroup == nullptr)
        return;
    AudioManager& audio = GetAudioManager();
    // A mixer group takes the output when it resolves; else the manager's groups do.
    AudioKit::ChannelGroup* newParentGroup = nullptr;
    AudioMixerGroup* mixerGroup = OutputMixerGroup();
    AudioMixer* mixer = mixerGroup != nullptr ? mixerGroup->GetAudioMixer() : nullptr;
    // This may still yield null, in which case the choice below falls back to the manager's
    // groups. For example, BypassListenerEffects off with exemptFromListenerVolume on picks the
    // FX_IgnoreVolume group.
    if (mixer != nullptr)
        newParentGroup = mixer->GetGroupOutput(mixerGroup->GetGroupID());
    if (newParentGroup == nullptr && !BypassListenerEffects)
        newParentGroup = exemptFromListenerVolume ? audio.GetChannelGroup_FX_IgnoreVolume() : audio.GetChannelGroup_FX_UseVolume();
    else if (newParentGroup == nullptr)
        newParentGroup = exemptFromListenerVolume ? audio.GetChannelGroup_NoFX_IgnoreVolume() : audio.GetChannelGroup_NoFX_UseVolume();
    if (newParentGroup == nullptr)
        return;
    AudioKit::ChannelGroup* parentGroup = nullptr;
    SOURCE_CHECK(m_dryGroup->getParentGroup(&parentGroup));
    // The present parent is compared first, so a group already in place is not added again. The
    // wet group is linked to the output below even when bypassed, so clearing BypassEffects only
    // has to move the dry group back under it.
    if (BypassEffects)
    {
        if (parentGroup != newParentGroup)
            SOURCE_CHECK(newParentGroup->addGroup(m_dryGroup));
    }
    else if (parentGroup != m_wetGroup)
    {
        SOURCE_CHECK(m_wetGroup->addGroup(m_dryGroup));
    }
    parentGroup = nullptr;
    SOURCE_CHECK(m_wetGroup->getParentGroup(&parentGroup));
    if (parentGroup != newParentGroup)
        SOURCE_CHECK(newParentGroup->addGroup(m_wetGroup));
    AttachFilterDSPs();
    UpdateEffectsActivity(false);
}

AudioMixerGroup* AudioSource::OutputMixerGroup() const
{
    return OutputAudioMixerGroup != 0 ? DynamicObjectCast<AudioMixerGroup>(InstanceIDToObject(OutputAudioMixerGroup)) : nullptr;
}

// A null mixer reroutes the source unconditionally; otherwise only a source whose output group
// belongs to that mixer is rerouted.
void AudioSource::ReapplyRouting(const AudioMixer* mixer)
{
    const AudioMixerGroup* group = OutputMixerGroup();
    if (mixer == nullptr || (group != nullptr && group->GetAudioMixer() == mixer))
        ApplyRouting();
}

// No built-in filter component class exists in this engine: only script filters contribute.
bool AudioSource::CollectFilterDSPs(dynamic_array<AudioKit::DSP*>& dsps, bool create) const
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        VortanBehaviour* behaviour = DynamicObjectCast<VortanBehaviour>(gameObject->GetComponentPtrAtIndex(i));
        if (behaviour == nullptr)
            continue;
        // With create set, a behaviour may make its unit on demand; without it, only units that
        // already exist are gathered.
        AudioKit::DSP* dsp = create ? behaviour->GetOrCreateAudioFilterDSP() : behaviour->GetAudioFilterDSP();
        if (dsp != nullptr)
            dsps.push_back(dsp);
    }
    return !dsps.empty();
}

// Runs on each successful ApplyRouting, so every unit is removed from its old place before it is
// added again.
void AudioSource::AttachFilterDSPs()
{
    if (m_wetGroup == nullptr)
        return;
    dynamic_array<AudioKit::DSP*> dsps(MemoryLabel::TempAlloc);
    CollectFilterDSPs(dsps, true);
    for (AudioKit::DSP* dsp : dsps)
    {
        if (dsp == m_PlayingDSP)
            continue;
        // A filter a listener took stays with the listener.
        AudioCustomFilter* filter = AudioCustomFilter::FromDSP(dsp);
        if (filter != nullptr && filter->GetPlayingListener() != nullptr)
            continue;
        if (filter != nullptr)
            filter->SetPlayingSource(this);
        SOURCE_CHECK(dsp->remove());
        SOURCE_CHECK(m_wetGroup->addDSP(dsp, 0));
    }
    if (m_SpatializerDSP != nullptr)
    {
        SOURCE_CHECK(m_SpatializerDSP->remove());
        // The dry group feeds the wet one, so a unit on the dry group spatializes before the
        // filters act. Under BypassEffects the dry group skips the wet group, and a spatializer
        // left there would no longer process the voices.
        if (BypassEffects || !SpatializePostEffects)
            SOURCE_CHECK(m_dryGroup->addDSP (m_SpatializerDSP, NULL));
        else
            SOURCE_CHECK(m_wetGroup->addDSP (m_SpatializerDSP, NULL));
    }
}

// With virtualised effects on, the spatializer sleeps while all channels are virtual. With them
// off, only a forced call does anything: it sets the unit active, waking one put to sleep earlier.
void AudioSource::UpdateEffectsActivity(bool force)
{
    const AudioManager* audio = GetAudioManagerPtr();
    const bool virtualize = audio != nullptr && audio->GetVirtualizeEffects();
    if (!virtualize && !force)
        return;
    const bool active = !virtualize || !AllChannelsVirtual();
    if (m_SpatializerDSP != nullptr)
        SOURCE_CHECK(m_SpatializerDSP->setActive (active));
}

void AudioSource::SetSpatializerInputMix(float gain)
{
    if (m_SpatializerDSP == nullptr)
        return;
    // Stays null when the unit has no first input to report, and the gain is then dropped.
    AudioKit::DSPConnection* dspCon = nullptr;
    SOURCE_CHECK(m_SpatializerDSP->getInput (0, NULL, &dspCon));
    if (dspCon != nullptr)
        SOURCE_CHECK(dspCon->setMix (gain));
}

// Channels are stopped before the filters, spatializer and groups they play through are released.
// Filters taken by a listener are left alone.
void AudioSource::ReleaseKitObjects()
{
    Stop(true);
    if (const GameObject* gameObject = GetGameObjectPtr())
    {
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            VortanBehaviour* behaviour = DynamicObjectCast<VortanBehaviour>(gameObject->GetComponentPtrAtIndex(i));
            if (behaviour == nullptr)
                continue;
            AudioCustomFilter* filter = behaviour->GetAudioCustomFilter();
            if (filter != nullptr && filter->GetPlayingListener() == nullptr)
                filter->Cleanup();
        }
    }
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP != nullptr)
        m_SpatializerDSP->release();
    m_SpatializerDSP = nullptr;
    if (m_dryGroup != nullptr)
        SOURCE_CHECK(m_dryGroup->release());
    if (m_wetGroup != nullptr)
        SOURCE_CHECK(m_wetGroup->release());
    m_dryGroup = nullptr;
    m_wetGroup = nullptr;
}

// The spatializer's own distance attenuation, when the plug-in gave one: it may replace the source's.
float SpatializerDistanceAttenuation(const AudioSpatializerData* data, AudioKit::DSP* dsp, float distance, float attenuation)
{
    using Callback = int (*)(void* state, float* out, float distance, float sourceAttenuation);
    // The pointer is copied out bytewise, since it lies in storage typed as floats; with 4-byte
    // floats it starts at byte 16. Callers must pass non-null data and dsp, as
    // GetDistanceAttenuation checks.
    Callback callback = nullptr;
    std::memcpy(&callback, reinterpret_cast<const unsigned char*>(data->sourceFields) + kSpatializerCallbackOffset,
                sizeof(callback));
    if (callback == nullptr)
        return attenuation;
    void* state = nullptr;
    if (dsp->getUserData(&state) != AudioKit::kOK || state == nullptr)
        return attenuation;
    // Starts at the source's own value, so a callback that returns 0 without writing changes
    // nothing. A nonzero return discards whatever it wrote: with 0.5 passed in, 0.5 comes back.
    float result = attenuation;
    return callback(state, &result, distance, attenuation) == 0 ? result : attenuation;
}
