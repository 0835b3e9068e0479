/*
 * Plays one main sound, from a clip or a custom filter, plus any number of overlapping one-shots,
 * and keeps their channels in step with the source's settings. Stored data comes in through
 * Transfer, is brought into range by CheckConsistency and reaches the channels through
 * ApplyParameters, whose setters walk the main channel and the one-shot list. Play and PlayOneShot
 * prepare the groups first, then the channel and its settings, and hand the source to the audio
 * manager after that. Stop takes channels, filter units and list entries away again, while
 * OnChannelEnded drops the record of a single channel that has ended.
 */
#include "Runtime/Audio/AudioSource.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioEffectPlugins.h"
#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Serialization/AfterLoadMode.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/EngineValueStoredForms.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"

TAVIX_IMPLEMENT_OBJECT(AudioSource, 82, .initialize = &AudioSource::InitializeClass)

#define SOURCE_CHECK(call) TAVIX_AUDIO_KIT_CHECK(AudioSource::kSourcePath, call)

namespace
{
constexpr float kMaxPitch = 3.0f;
constexpr int kMaxPriority = 256;
constexpr float kMaxDopplerLevel = 5.0f;
constexpr float kMinDistanceGap = 0.000001f;
constexpr float kMaxReverbZoneMix = 1.1f;
// The deprecated delayed play counts its delay in samples of this rate.
constexpr double kDeprecatedDelayRate = 44100.0;
// Used when a source without a clip plays a custom filter: Play sets this mode on the channel that
// playDSP returns.
constexpr unsigned kGeneratorChannelMode = AudioKit::kModeLoopNormal | AudioKit::kMode3D | AudioKit::kModeSoftware;

float ClampFloat(float value, float low, float high)
{
    // NaN never survives a clamp: it becomes the low end.
    return value >= low ? (value <= high ? value : high) : low;
}

void ResetCurve(AnimationCurve& curve)
{
    curve.RemoveKeys(0, curve.GetKeyCount());
}

// A curve with a single key is a constant, so the time of 0 has no effect on its value. Any shape
// the curve had before is lost.
void SetSingleKey(AnimationCurve& curve, float value)
{
    ResetCurve(curve);
    curve.AddKey(Keyframe(0.0f, value));
}

void FillEmptyCurve(AnimationCurve& curve, float value)
{
    if (curve.GetKeyCount() == 0)
        curve.AddKey(Keyframe(0.0f, value));
}

// Only constants are limited. A curve with several keys keeps its values as they are, even those
// outside the range.
void ClampSingleKey(AnimationCurve& curve, float high)
{
    if (curve.GetKeyCount() != 1)
        return;
    Keyframe& key = curve.GetKeyArray()[0];
    key.value = ClampFloat(key.value, 0.0f, high);
    // The key was written directly in the key array, past the curve's own methods, so the curve
    // has to be told that its cached values are stale.
    curve.InvalidateCache();
}

AudioManager* AudioOrNull()
{
    return GetAudioManagerPtr();
}

} // namespace

AudioSource::AudioSource(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode)
{
    // The one-shot head stays linked to itself, which is the empty ring that the list walks
    // expect: they end when they meet the head again. The other two are nodes for the manager's
    // lists, so they are taken out at once and begin unlisted.
    m_OneShots.InitAsHead();
    m_ActiveNode.InitAsHead();
    m_ScheduledNode.InitAsHead();
    m_ActiveNode.RemoveFromList();
    m_ScheduledNode.RemoveFromList();
    panLevelCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    reverbZoneMixCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
    spreadCustomCurve.AddKey(Keyframe(0.0f, 0.0f));
}

// Objects may be freed on the deletion thread: what touches other objects happens in
// CleanupBeforeDestroy, on the main thread, and the source leaves here with nothing listed.
AudioSource::~AudioSource()
{
    m_ScheduledNode.RemoveFromList();
    m_ActiveNode.RemoveFromList();
    m_Channel.Release();
    while (HasOneShots())
        FreeOneShot(static_cast<OneShot*>(m_OneShots.next));
}

void AudioSource::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    // A source destroyed while disabled has no channels left; one still listed was stopped above.
    Stop(true);
    // Stop only clears the link of the filter behind m_PlayingDSP. This walk finds any other
    // filter that still names the source, which would otherwise go on pointing at a destroyed
    // object.
    AudioCustomFilter::ForEach([this](AudioCustomFilter& filter) {
        if (filter.GetPlayingSource() == this)
            filter.SetPlayingSource(nullptr);
    });
}

void AudioSource::InitializeClass()
{
    // The handler is added only if the message itself is valid at this point; otherwise added
    // components are not announced to sources.
    if (EngineMessages::OnDidAddComponent.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
}

void AudioSource::RegisterMessageHandlers(MessageDispatchTable& table)
{
    table.AddMessageCallback(TypeOf<AudioSource>(), EngineMessages::OnDidAddComponent, &AudioSource::OnDidAddComponent,
                             TypeOf<Tavix::Component>());
}

// A component added next to a source may be a filter: it joins the wet group at once.
void AudioSource::OnDidAddComponent(Tavix::Component* receiver, int /*messageId*/, MessageData* /*data*/)
{
    static_cast<AudioSource*>(receiver)->AttachFilterDSPs();
}

// --- Stored form ---------------------------------------------------------------------------------

template <class TransferFunction>
void AudioSource::TransferCurrent(TransferFunction& transfer)
{
    // Names, order and align calls together form the stored layout, so a change here needs a new
    // class version and a branch in Transfer for the old one. Each align call closes a run of
    // bools before wider values follow. The flag exemptFromListenerPause is not among the fields,
    // so it is not saved here.
    TransferStoredReference(transfer, OutputAudioMixerGroup, "OutputAudioMixerGroup", "PPtr<AudioMixerGroup>");
    transfer.Transfer(m_audioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    TransferAlign(transfer);
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(Loop, "Loop");
    transfer.Transfer(Mute, "Mute");
    transfer.Transfer(Spatialize, "Spatialize");
    transfer.Transfer(SpatializePostEffects, "SpatializePostEffects");
    TransferAlign(transfer);
    transfer.Transfer(Priority, "Priority");
    transfer.Transfer(DopplerLevel, "DopplerLevel");
    transfer.Transfer(MinDistance, "MinDistance");
    transfer.Transfer(MaxDistance, "MaxDistance");
    transfer.Transfer(Pan2D, "Pan2D");
    transfer.Transfer(rolloffMode, "rolloffMode");
    transfer.Transfer(BypassEffects, "BypassEffects");
    transfer.Transfer(BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(BypassReverbZones, "BypassReverbZones");
    TransferAlign(transfer);
    StoredAnimationCurve rolloff{rolloffCustomCurve};
    transfer.Transfer(rolloff, "rolloffCustomCurve");
    StoredAnimationCurve panLevel{panLevelCustomCurve};
    transfer.Transfer(panLevel, "panLevelCustomCurve");
    StoredAnimationCurve spread{spreadCustomCurve};
    transfer.Transfer(spread, "spreadCustomCurve");
    StoredAnimationCurve reverbZoneMix{reverbZoneMixCustomCurve};
    transfer.Transfer(reverbZoneMix, "reverbZoneMixCustomCurve");
}

template <class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    if constexpr (requires { transfer.SetVersion(kClassVersion); })
        transfer.SetVersion(kClassVersion);
    Super::Transfer(transfer);
    if constexpr (std::is_same_v<TransferFunction, ConvertingBinaryReader>)
    {
        // Remembered for CheckConsistency, which adjusts constant curves of older data once the
        // clip can be asked about its kind.
        m_ConvertedFromOlderData = !transfer.StoredVersionEquals(kClassVersion);
        if (transfer.StoredVersionEquals(1))
        {
            // These defaults stand when the old data lacks a field. The three values have no
            // members of their own any more: they live on only in the curve built from them.
            float minVolume = 0.0f;
            float maxVolume = 1.0f;
            float rolloffFactor = 0.1f;
            transfer.Transfer(m_audioClip, "m_audioClip");
            transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
            transfer.Transfer(m_Volume, "m_Volume");
            transfer.Transfer(m_Pitch, "m_Pitch");
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
            transfer.Transfer(Loop, "Loop");
            // Must follow the transfer of m_Volume, which the curve builder reads from the member.
            // MaxDistance is not read in this branch, so the builder uses the value the object
            // already has.
            BuildLegacyRolloffCurve(rolloffFactor, minVolume, maxVolume);
            rolloffMode = kRolloffCustom;
            return;
        }
        TransferCurrent(transfer);
        if (transfer.StoredVersionEquals(2))
        {
            // Version 2 keyed the curves by world distance; now they run over the fraction of
            // MaxDistance. A maximum whose inverse is no normal number (0, or an infinite distance
            // held as the largest float) keeps the curves as stored instead of crushing their keys
            // into denormals.
            const float factor = 1.0f / MaxDistance;
            if (std::isnormal(factor) && factor > 0.0f)
            {
                // With a MaxDistance of 500 the factor is 0.002, so a key stored at distance 250
                // moves to 0.5.
                rolloffCustomCurve.ScaleTime(factor);
                panLevelCustomCurve.ScaleTime(factor);
                spreadCustomCurve.ScaleTime(factor);
            }
        }
    }
    else
    {
        TransferCurrent(transfer);
    }
}

TAVIX_IMPLEMENT_TRANSFER(AudioSource)
TAVIX_IMPLEMENT_JSON_TRANSFER(AudioSource)

// The version-1 volume rolloff as a custom curve over world distance up to MaxDistance.
void AudioSource::BuildLegacyRolloffCurve(float rolloffFactor, float minVolume, float maxVolume)
{
    const float volume = m_Volume;
    const float maxDistance = MaxDistance;
    const auto limit = [minVolume, maxVolume](float value) { return std::max(std::min(value, maxVolume), minVolume); };
    // Volume divided by 1 + (distance - 1) * factor, then limited. With volume 1 and factor 0.1,
    // distance 11 gives a denominator of 2 and a gain of 0.5. A denominator of zero or less would
    // give an infinite or negative gain, so the plain volume is used there. If the two limits
    // cross, the minimum wins.
    const auto clamped = [&](float distance) {
        const float denominator = (distance - 1.0f) * rolloffFactor + 1.0f;
        return limit(denominator > 0.0f ? volume * (1.0f / denominator) : volume);
    };
    ResetCurve(rolloffCustomCurve);
    // The same formula at distance 0. With volume 1 and factor 0.1 it gives about 1.11, which the
    // default maximum of 1 cuts back to 1.
    const float atZero = 1.0f - rolloffFactor > 0.0f ? volume * (1.0f / (1.0f - rolloffFactor)) : volume;
    rolloffCustomCurve.AddKey(Keyframe(0.0f, limit(atZero)));
    // Doubling from 0.1: at most a few hundred steps even for the largest finite distance.
    for (float distance = 0.1f; distance < maxDistance && std::isfinite(distance); distance *= 2.0f)
    {
        // The slopes are measured over a tenth of the distance on either side of the key. Taking
        // them separately lets a key sit on the corner where a volume limit begins to act.
        const float step = distance / 10.0f;
        Keyframe key(distance, clamped(distance));
        key.inSlope = (clamped(distance) - clamped(distance - step)) / step;
        key.outSlope = (clamped(distance + step) - clamped(distance)) / step;
        rolloffCustomCurve.AddKey(key);
    }
    // An infinite maximum gets no closing key, since a key needs a finite time.
    if (std::isfinite(maxDistance))
        rolloffCustomCurve.AddKey(Keyframe(maxDistance, clamped(maxDistance)));
}

void AudioSource::Reset()
{
    Super::Reset();
    m_Volume = 1.0f;
    m_Pitch = 1.0f;
    Priority = 128;
    DopplerLevel = 1.0f;
    MinDistance = 1.0f;
    MaxDistance = 500.0f;
    Pan2D = 0.0f;
    rolloffMode = kRolloffLogarithmic;
    Loop = Mute = Spatialize = SpatializePostEffects = BypassEffects = BypassListenerEffects = BypassReverbZones = false;
    exemptFromListenerPause = false;
    m_PlayOnAwake = true;
    // The curves are only emptied here. CheckConsistency then fills them with defaults: rolloff
    // from 1 down to 0, pan level and spread 0, reverb zone mix 1. The pan level thus differs from
    // the 1 that the constructor sets.
    ResetCurve(rolloffCustomCurve);
    ResetCurve(panLevelCustomCurve);
    ResetCurve(spreadCustomCurve);
    ResetCurve(reverbZoneMixCustomCurve);
    CheckConsistency();
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = ClampFloat(m_Volume, 0.0f, 1.0f);
    Priority = std::clamp(Priority, 0, kMaxPriority);
    m_Pitch = ClampFloat(m_Pitch, -kMaxPitch, kMaxPitch);
    DopplerLevel = ClampFloat(DopplerLevel, 0.0f, kMaxDopplerLevel);
    MinDistance = ClampFloat(MinDistance, 0.0f, std::numeric_limits<float>::max());
    // Infinity and NaN leave no usable fraction of the maximum distance.
    MaxDistance = ClampFloat(MaxDistance, MinDistance + kMinDistanceGap, std::numeric_limits<float>::max());
    // ClampFloat would turn NaN into its low end, which is hard to one side, so a value that is
    // not finite goes to the centre instead. The limit to -1 and 1 is applied later, in
    // ApplyParameters.
    if (!std::isfinite(Pan2D))
        Pan2D = 0.0f;
    // Curves read from data keep only finite keys: a NaN key would reach every gain.
    for (AnimationCurve* curve : {&rolloffCustomCurve, &panLevelCustomCurve, &spreadCustomCurve, &reverbZoneMixCustomCurve})
        curve->DropNonFiniteKeys();
    // The empty test has to come after the non-finite keys are dropped, because that may remove
    // the last key. The default falls from full volume at the source to silence at the maximum
    // distance, with time as a fraction of that distance.
    if (rolloffCustomCurve.GetKeyCount() == 0)
    {
        rolloffCustomCurve.AddKey(Keyframe(0.0f, 1.0f));
        rolloffCustomCurve.AddKey(Keyframe(1.0f, 0.0f));
    }
    FillEmptyCurve(panLevelCustomCurve, 0.0f);
    FillEmptyCurve(spreadCustomCurve, 0.0f);
    FillEmptyCurve(reverbZoneMixCustomCurve, 1.0f);
    ClampSingleKey(rolloffCustomCurve, 1.0f);
    ClampSingleKey(panLevelCustomCurve, 1.0f);
    ClampSingleKey(spreadCustomCurve, 1.0f);
    ClampSingleKey(reverbZoneMixCustomCurve, kMaxReverbZoneMix);
    // In older data a constant pan level says nothing of a clip that is not 3D, so for such a clip
    // it becomes 0. Curves with several keys are left alone, and so are sources without a clip.
    if (m_ConvertedFromOlderData && panLevelCustomCurve.GetKeyCount() == 1)
    {
        const AudioClip* clip = m_audioClip;
        if (clip != nullptr && !clip->IsLegacy3D())
        {
            SetSingleKey(panLevelCustomCurve, 0.0f);
            if (reverbZoneMixCustomCurve.GetKeyCount() == 1)
                SetSingleKey(reverbZoneMixCustomCurve, 0.0f);
        }
    }
}

void AudioSource::OnAfterLoad(unsigned modeFlags)
{
    constexpr unsigned kPositionModes = kAfterLoadFromDisk | kAfterLoadCreated | kAfterLoadActivated;
    if (IsActiveAndEnabled())
    {
        ApplyParameters();
        if ((modeFlags & kPositionModes) != 0)
        {
            // Takes the present position as the last one, so that a load or activation does not
            // count as movement from wherever the source was before.
            if (Transform* transform = GetOwnTransform())
                m_LastPosition = transform->GetPosition();
        }
    }
    Super::OnAfterLoad(modeFlags);
}

bool AudioSource::IsActiveAndEnabled() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return GetEnabled() && gameObject != nullptr && gameObject->IsActiveInHierarchy();
}

Transform* AudioSource::GetOwnTransform() const
{
    const GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->FindTransform() : nullptr;
}

void AudioSource::RegisterWithUpdateManager()
{
    // Both conditions are needed: with the play state flag off, enabling a source stays silent
    // even when it is set to play on awake.
    if (m_PlayOnAwake && GetGlobalPlayStateFlag())
        Play(0.0);
}

void AudioSource::UnregisterFromUpdateManager()
{
    // Stopping comes first, because Stop still detaches the filter units and ends the channels
    // that play into the source's groups.
    Stop(true);
    ReleaseKitObjects();
}

// --- Parameters ----------------------------------------------------------------------------------

template <class Step>
void AudioSource::ForEachChannelInstance(Step step)
{
    // The step's second argument is true for the main channel and false for one-shots. The next
    // element is read before the step runs, so a step may free the record it is given, but not the
    // one after it.
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        step(*main, true);
    for (ListElement* element = m_OneShots.next; element != &m_OneShots;)
    {
        ListElement* next = element->next;
        if (SoundChannelInstance* instance = static_cast<OneShot*>(element)->channel.GetInstance())
            step(*instance, false);
        element = next;
    }
}

size_t AudioSource::GetOneShotCount() const
{
    size_t count = 0;
    for (const ListElement* element = m_OneShots.next; element != &m_OneShots; element = element->next)
        ++count;
    return count;
}

AudioClip* AudioSource::GetClip() const
{
    return m_audioClip;
}

void AudioSource::ApplyParameters()
{
    // Each stored value goes through its own setter, which limits it again and passes it to the
    // channels that exist now. Routing comes first. The minimum distance goes before the maximum,
    // because SetMaxDistance raises the maximum to at least the current minimum.
    ApplyRouting();
    SetDopplerLevel(DopplerLevel);
    SetPitch(m_Pitch);
    SetPriority(Priority);
    SetMinDistance(MinDistance);
    SetMaxDistance(MaxDistance);
    Pan2D = ClampFloat(Pan2D, -1.0f, 1.0f);
    UpdateChannels();
    SetVolume(m_Volume);
    SetLoop(Loop);
    SetMute(Mute);
    SetSpatialize(Spatialize);
}

void AudioSource::SetVolume(float volume)
{
    m_Volume = ClampFloat(volume, 0.0f, 1.0f);
    float channelVolume = m_Volume;
    float gain = 1.0f;
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr)
    {
        const float attenuation = GetDistanceAttenuation();
        float blend = 0.0f;
        std::memcpy(&blend, &m_SpatializerData->sourceFields[0], sizeof(blend));
        // Blends from no attenuation to the full one: with attenuation 0.25 and blend 0.5 the gain
        // is 0.625. The blend is copied bytewise because the spatializer's field holds the bits of
        // a float.
        gain = (attenuation - 1.0f) * blend + 1.0f;
        // Before the effects, the gain is folded into the channel volume: 0.8 with gain 0.625
        // becomes 0.5, and the gain passed on returns to 1 so that it is not applied twice. After
        // the effects, the channel keeps its volume and the gain goes to the spatializer's input
        // mix.
        if (!SpatializePostEffects || BypassEffects)
        {
            channelVolume *= gain;
            gain = 1.0f;
        }
        SetSpatializerInputMix(gain);
    }
    // When the gain is not part of the channel volume, the group has to be told of it separately.
    // In the other cases this resets the factor to 1.
    if (m_dryGroup != nullptr)
        SOURCE_CHECK(m_dryGroup->setAudibilityFactor (gain));
    ForEachChannelInstance([channelVolume](SoundChannelInstance& channel, bool) {
        channel.m_Volume = channelVolume;
        channel.UpdateVolume();
    });
}

void AudioSource::SetPitch(float pitch)
{
    if (!std::isfinite(pitch))
    {
        WarningStringObject(std::isinf(pitch) ? "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"
                                              : "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!",
                            GetInstanceID());
        return;
    }
    if (const AudioClip* clip = m_audioClip)
    {
        // A negative pitch plays backwards, which needs samples that can be read in any order. It
        // is refused only if both format and load type are nonzero; the old pitch then stays in
        // the member and on the channels.
        if (pitch < 0.0f && clip->GetCompressionFormat() != 0 && clip->GetLoadType() != 0)
        {
            WarningStringObject("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only "
                                "supported for AudioClips which are stored in an uncompressed format or will be "
                                "decompressed at load time.",
                                GetInstanceID());
            return;
        }
    }
    m_Pitch = pitch;
    ForEachChannelInstance([pitch](SoundChannelInstance& channel, bool) {
        channel.m_Pitch = pitch;
        channel.UpdatePitch();
    });
}

bool AudioSource::RefuseScriptPitch(float pitch, int32_t instanceID)
{
    if (std::isinf(pitch))
    {
        WarningStringObject("Attempt to set pitch to infinite value from script ignored!", instanceID);
        return true;
    }
    if (std::isnan(pitch))
    {
        WarningStringObject("Attempt to set pitch to NaN value from script ignored!", instanceID);
        return true;
    }
    return false;
}

void AudioSource::SetPitchFromScript(float pitch)
{
    // The check comes first, so a bad value logs the script warning alone and not the one from
    // SetPitch as well.
    if (!RefuseScriptPitch(pitch, GetInstanceID()))
        SetPitch(pitch);
}

void AudioSource::SetPriority(int priority)
{
    Priority = std::clamp(priority, 0, kMaxPriority);
    const int value = Priority;
    ForEachChannelInstance([value](SoundChannelInstance& channel, bool) { channel.setPriority(value); });
}

void AudioSource::SetDopplerLevel(float level)
{
    DopplerLevel = ClampFloat(level, 0.0f, kMaxDopplerLevel);
    const float value = DopplerLevel;
    ForEachChannelInstance([value](SoundChannelInstance& channel, bool) { channel.set3DDopplerLevel(value); });
}

void AudioSource::SetMinDistance(float distance)
{
    // A negative distance or NaN fails the comparison and becomes 0; infinity becomes the largest
    // float.
    MinDistance = distance > 0.0f ? std::min(distance, std::numeric_limits<float>::max()) : 0.0f;
    const float low = MinDistance;
    const float high = MaxDistance;
    ForEachChannelInstance([low, high](SoundChannelInstance& channel, bool) { channel.set3DMinMaxDistance(low, high); });
}

void AudioSource::SetMaxDistance(float distance)
{
    // NaN and values below the minimum become the minimum. For a minimum of 10, a request for 4
    // gives 10.
    MaxDistance = distance >= MinDistance ? std::min(distance, std::numeric_limits<float>::max()) : MinDistance;
    const float low = MinDistance;
    const float high = MaxDistance;
    ForEachChannelInstance([low, high](SoundChannelInstance& channel, bool) { channel.set3DMinMaxDistance(low, high); });
}

void AudioSource::SetLoop(bool loop)
{
    Loop = loop;
    // Only the main channel may loop. A looping one-shot would never end, so its record would stay
    // until the source is stopped.
    ForEachChannelInstance([loop](SoundChannelInstance& channel, bool main) { channel.SetLoop(main && loop); });
}

void AudioSource::SetMute(bool mute)
{
    Mute = mute;
    ForEachChannelInstance([mute](SoundChannelInstance& channel, bool) { channel.setMute(mute); });
}

void AudioSource::SetSpatialize(bool spatialize)
{
    const bool changed = Spatialize != spatialize;
    Spatialize = spatialize;
    // The groups are rebuilt only when they exist and the spatializer unit does not match the
    // request. Without a dry group the flag is just stored, and SetupGroups in the next Play can
    // act on it.
    const bool needsSetup = spatialize != (m_SpatializerDSP != nullptr) && m_dryGroup != nullptr;
    if (needsSetup)
        SetupGroups();
    if (!changed && !needsSetup)
        return;
    RefreshConeOrientation();
}

void AudioSource::SetSpatialBlend(float blend)
{
    // Replaces the whole pan level curve with a constant, so a curve drawn over distance is lost.
    SetSingleKey(panLevelCustomCurve, ClampFloat(blend, 0.0f, 1.0f));
    UpdateChannels();
}

void AudioSource::SetClip(AudioClip* clip)
{
    // Comparing instance IDs answers the question without resolving the stored reference. Setting
    // the same clip again returns here and does not interrupt playback; another clip stops the
    // one-shots as well.
    const int32_t id = clip != nullptr ? clip->GetInstanceID() : 0;
    if (id == m_audioClip.GetInstanceID())
        return;
    Stop(true);
    m_audioClip.SetInstanceID(id);
}

// A time past the clip's end, negative or not finite clamps into the clip instead of reaching an
// undefined float-to-unsigned conversion.
void AudioSource::SetTime(float seconds)
{
    const AudioClip* clip = m_audioClip;
    if (clip == nullptr)
    {
        m_StartSample = 0;
        return;
    }
    const double frequency = clip->GetFrequency();
    // The work is done in double, which holds every 32-bit sample index exactly. For a clip of 2
    // seconds at 44100 Hz the last sample is 88199, so a request for 3 seconds, sample 132300,
    // ends up there.
    double samples = frequency * static_cast<double>(seconds);
    const double length = std::max(0.0, static_cast<double>(clip->GetLength()) * frequency);
    const double last = length >= 1.0 ? std::floor(length) - 1.0 : 0.0;
    samples = samples > 0.0 ? std::min(samples, std::min(last, 4294967295.0)) : 0.0;
    const uint32_t position = static_cast<uint32_t>(samples);
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        main->SetPositionPCM(position);
    // Kept even without a channel, because Play seeks a new channel to this sample.
    m_StartSample = position;
}

float AudioSource::GetTime() const
{
    if (const SoundChannelInstance* main = m_Channel.GetInstance())
    {
        // With a channel the time has a resolution of one millisecond. Without one it is the start
        // position: sample 22050 at 44100 Hz reads as 0.5 seconds.
        unsigned milliseconds = 0;
        if (main->GetPositionMS(&milliseconds) != AudioKit::kOK)
            return 0.0f;
        return static_cast<float>(milliseconds) * 0.001f;
    }
    const AudioClip* clip = m_audioClip;
    if (clip != nullptr && clip->GetFrequency() != 0)
        return static_cast<float>(m_StartSample) / static_cast<float>(clip->GetFrequency());
    return 0.0f;
}

// --- Playback ------------------------------------------------------------------------------------

// A suspended mixer chain that the source plays into runs again.
void AudioSource::WakeOutputMixers()
{
    const AudioMixerGroup* group = OutputMixerGroup();
    if (AudioMixer* mixer = group != nullptr ? group->GetAudioMixer() : nullptr)
        mixer->WakeOutputChain();
}

void AudioSource::LoadClipData(AudioClip* clip)
{
    // Only load state 0 starts a load, so repeated plays do not ask again once the state has
    // changed.
    if (clip != nullptr && clip->GetLoadState() == 0)
        clip->LoadAudioData();
}

void AudioSource::PlayWithSampleDelay(uint64_t delaySamples)
{
    if (delaySamples != 0)
        WarningStringObject("Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!",
                            GetInstanceID());
    // The delay is handed on as a negative start time in seconds: 22050 samples become -0.5.
    Play(-(static_cast<double>(delaySamples) / kDeprecatedDelayRate));
}

void AudioSource::Play(double startTime)
{
    AudioManager* audio = AudioOrNull();
    if (audio == nullptr || audio->IsAudioDisabled())
        return;
    if (!IsActiveAndEnabled())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    // The groups must be in place before a channel is made, since the channel is assigned to the
    // dry group below.
    SetupGroups();
    WakeOutputMixers();
    AudioClip* clip = m_audioClip;
    LoadClipData(clip);
    if (SoundChannelInstance* main = m_Channel.GetInstance())
    {
        main->setChannelGroup(m_dryGroup);
        // A paused main channel is resumed where it stands. It is neither sought nor scheduled
        // again, so startTime has no effect in this case.
        if (main->m_Paused)
        {
            ApplyParameters();
            m_Paused = false;
            ApplyPauseState();
            return;
        }
        // The running sound is replaced, while one-shots already started play on.
        Stop(false);
    }
    if (clip != nullptr)
    {
        m_Channel = clip->CreateChannel(true);
        SoundChannelInstance* instance = m_Channel.GetInstance();
        if (instance == nullptr)
            return;
        clip->IncrementStartedChannels();
        instance->m_OwnerSource = this;
    }
    else
    {
        dynamic_array<AudioKit::DSP*> dsps(MemoryLabel::TempAlloc);
        if (!CollectFilterDSPs(dsps, true))
            return;
        void* userData = nullptr;
        TAVIX_AUDIO_KIT_CHECK(kSourcePath, dsps[0]->getUserData(&userData));
        AudioCustomFilter* filter = AudioCustomFilter::FromDSP(dsps[0]);
        if (filter == nullptr)
        {
            const GameObject* gameObject = GetGameObjectPtr();
            WarningString(Format("Only custom filters can be played. Please add a custom filter or an audioclip to the "
                                 "audiosource (%s).",
                                 gameObject != nullptr ? gameObject->GetName() : ""));
            return;
        }
        // A custom filter has one unit, which can be played by a source or serve a listener, but
        // not both at once.
        if (filter->GetPlayingListener() != nullptr)
        {
            WarningStringObject("GameObject has both an AudioSource and an AudioListener attached. While built-in filters "
                                "like lowpass are instantiated separately, the custom script DSP filter components may only "
                                "be used by either the AudioSource or AudioListener at a time. In this case it was attached "
                                "to the AudioListener first, so it remains connected to this.",
                                GetInstanceID());
            return;
        }
        filter->SetPlayingSource(this);
        m_PlayingDSP = dsps[0];
        // The unit is taken out of the chain it may be in before playDSP makes it the head of a
        // channel. It is started paused, so that mode, rate, group and parameters are set before
        // it is heard.
        SOURCE_CHECK(m_PlayingDSP->remove());
        AudioKit::Channel* kitChannel = nullptr;
        const int result = audio->GetFMODSystem()->playDSP(-1, m_PlayingDSP, true, &kitChannel);
        if (result == AudioKit::kErrChannelAlloc)
        {
            WarningStringObject("Ran out of virtual channels. Sound will not be played.", GetInstanceID());
            return;
        }
        if (result != AudioKit::kOK)
        {
            ErrorStringObject(Format("Sound could not be played. FMOD Error: %s", AudioKitErrorText(result)), GetInstanceID());
            return;
        }
        AudioKit::Channel* fmodChannel = kitChannel;
        const unsigned mode = kGeneratorChannelMode;
        SOURCE_CHECK(fmodChannel->setMode (mode));
        int samplerate = 0;
        SOURCE_CHECK(GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL));
        // A generator has no sample rate of its own. Running it at the mixer's output rate plays
        // its samples one to one, without resampling.
        SOURCE_CHECK(fmodChannel->setFrequency(samplerate));
        SoundChannelInstance* instance = TAVIX_NEW(SoundChannelInstance, MemoryLabel::Audio, SoundHandle(), true);
        m_Channel = SoundChannel(instance);
        instance->SetFMODChannel(fmodChannel);
        instance->m_OwnerSource = this;
    }
    SoundChannelInstance* main = m_Channel.GetInstance();
    if (main == nullptr)
        return;
    // Clip and filter meet here. The filter units are attached and the parameters applied before
    // the source is scheduled. A new channel does not get its pause state in this method;
    // ApplyScheduledState does that.
    main->setChannelGroup(m_dryGroup);
    AttachFilterDSPs();
    ApplyParameters();
    m_Paused = false;
    main->SetPositionPCM(m_StartSample);
    m_ScheduledStartTime = startTime;
    audio->ScheduleSource(m_ActiveNode, m_ScheduledNode, startTime);
}

void AudioSource::SetScheduledStartTick(uint64_t tick)
{
    SoundChannelInstance* main = m_Channel.GetInstance();
    if (main == nullptr)
        return;
    // The kit takes a 64-bit clock value as two 32-bit halves: tick 0x100000005 is passed as 1 and
    // 5. The pending flag lets ApplyPauseState move the start if a global pause intervenes.
    main->setDelay(AudioKit::kDelayTypeDSPClockStart, static_cast<unsigned>(tick >> 32), static_cast<unsigned>(tick & 0xFFFFFFFFu));
    m_StartPending = true;
}

void AudioSource::ApplyScheduledState()
{
    UpdateChannels();
    ApplyPauseState();
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale)
{
    AudioManager* audio = AudioOrNull();
    if (audio == nullptr || audio->IsAudioDisabled() || clip == nullptr)
        return;
    if (!IsActiveAndEnabled())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    SetupGroups();
    WakeOutputMixers();
    LoadClipData(clip);
    OneShot* oneShot = TAVIX_NEW(OneShot, MemoryLabel::Audio);
    oneShot->channel = clip->CreateChannel(true);
    SoundChannelInstance* instance = oneShot->channel.GetInstance();
    if (instance == nullptr)
    {
        // The record is not linked into the list yet, so it can be deleted directly instead of
        // going through FreeOneShot.
        TAVIX_DELETE(oneShot, MemoryLabel::Audio);
        return;
    }
    clip->IncrementStartedChannels();
    // The scale lives on the instance and is marked by the flag, so later changes to the source's
    // volume leave it as it was given.
    instance->m_Flags |= SoundChannelInstance::kFlagOneShotScale;
    instance->m_OneShotVolumeScale = volumeScale;
    instance->UpdateVolume();
    instance->SetLoop(false);
    instance->m_OwnerSource = this;
    AttachFilterDSPs();
    if (m_dryGroup != nullptr)
        instance->setChannelGroup(m_dryGroup);
    Vector3f position(0.0f, 0.0f, 0.0f);
    if (Transform* transform = GetOwnTransform())
        position = transform->GetPosition();
    const AudioKit::Vector kitPosition = {position.x, position.y, position.z};
    instance->set3DAttributes(&kitPosition, nullptr);

    // The record goes in right behind the head, so the newest one-shot is walked first. It has to
    // be linked before ApplyParameters, which reaches one-shot channels only through this list.
    oneShot->prev = &m_OneShots;
    oneShot->next = m_OneShots.next;
    m_OneShots.next->prev = oneShot;
    m_OneShots.next = oneShot;
    ApplyParameters();
    // Must run before m_LastPosition is overwritten, while that member still holds the earlier
    // position.
    const Vector3f velocity = CurrentVelocity(position);
    UpdateChannel3D(oneShot->channel, position, velocity);
    m_LastPosition = position;
    audio->AddAudioSource(m_ActiveNode);
    // Starting a one-shot also lifts the source's own pause, and the new state is applied to all
    // its channels, so a paused main channel runs on too.
    m_Paused = false;
    ApplyPauseState();
}

void AudioSource::FreeOneShot(OneShot* oneShot)
{
    // The owner is cleared first, so the instance no longer names this source when the handle is
    // released and the record deleted.
    if (SoundChannelInstance* instance = oneShot->channel.GetInstance())
        instance->m_OwnerSource = nullptr;
    oneShot->RemoveFromList();
    oneShot->channel.Release();
    TAVIX_DELETE(oneShot, MemoryLabel::Audio);
}

void AudioSource::Stop(bool stopOneShots)
{
    m_StartPending = false;
    m_EndPending = false;
    if (SoundChannelInstance* main = m_Channel.GetInstance())
    {
        // The copied handle shows after the call whether the instance survived its own stop; a
        // direct use of the pointer could reach freed memory. The owner is cleared beforehand
        // because the main channel is released here and not through OnChannelEnded.
        SoundChannel handle = m_Channel;
        main->m_OwnerSource = nullptr;
        main->Stop();
        // The stopped instance is gone or ends with its sound: the handle no longer reaches it.
        if (SoundChannelInstance* still = handle.GetInstance())
            still->m_OwnerSource = nullptr;
        m_Channel.Release();
        AudioManager* audio = AudioOrNull();
        if (audio != nullptr)
            audio->UnscheduleSource(m_ScheduledNode);
    }
    if (stopOneShots && HasOneShots())
    {
        // Each stop ends its record through OnChannelEnded: the handles are copied first.
        // Stopping one channel ends that channel's instance only, so the others stay valid.
        dynamic_array<SoundChannelInstance*> stopList(MemoryLabel::TempAlloc);
        // One-shot instances keep their owner here, unlike the main channel, because the callback
        // to this source is what removes their records. The search keeps an instance from being
        // stopped twice.
        for (ListElement* element = m_OneShots.next; element != &m_OneShots; element = element->next)
        {
            SoundChannelInstance* instance = static_cast<OneShot*>(element)->channel.GetInstance();
            if (instance != nullptr && std::find(stopList.begin(), stopList.end(), instance) == stopList.end())
                stopList.push_back(instance);
        }
        for (SoundChannelInstance* instance : stopList)
            instance->Stop();
        // Channels that never had a kit channel end with their sound: their records go now.
        while (HasOneShots())
            FreeOneShot(static_cast<OneShot*>(m_OneShots.next));
    }
    if (m_PlayingDSP != nullptr)
    {
        SOURCE_CHECK(m_PlayingDSP->remove());
        void* userData = nullptr;
        SOURCE_CHECK(m_PlayingDSP->getUserData(&userData));
        AudioCustomFilter* filter = AudioCustomFilter::FromDSP(m_PlayingDSP);
        // The filter is given up only if it still names this source, after which a listener or
        // another source can take it.
        if (filter != nullptr && filter->GetPlayingSource() == this)
            filter->SetPlayingSource(nullptr);
        m_PlayingDSP = nullptr;
    }
    // Remaining one-shots still run through the filter units and need the manager's updates. The
    // units are detached and the source unlisted only when none are left.
    if (!HasOneShots())
    {
        dynamic_array<AudioKit::DSP*> dsps(MemoryLabel::TempAlloc);
        CollectFilterDSPs(dsps, false);
        for (AudioKit::DSP* dsp : dsps)
            SOURCE_CHECK(dsp->remove());
        if (AudioManager* audio = AudioOrNull())
            audio->RemoveAudioSource(m_ActiveNode, m_ScheduledNode);
    }
}

void AudioSource::OnChannelEnded(WeakPtrSharedData* channel)
{
    // Identity is tested through the shared weak-pointer data. A match on the main channel
    // unschedules the source but leaves it in the active list.
    if (SoundChannelInstance* main = m_Channel.GetInstance(); main != nullptr && main->GetSharedData() == channel)
    {
        m_Channel.Release();
        m_StartPending = false;
        if (AudioManager* audio = AudioOrNull())
            audio->UnscheduleSource(m_ScheduledNode);
        return;
    }
    for (ListElement* element = m_OneShots.next; element != &m_OneShots;)
    {
        ListElement* next = element->next;
        OneShot* oneShot = static_cast<OneShot*>(element);
        SoundChannelInstance* instance = oneShot->channel.GetInstance();
        if (instance != nullptr && instance->GetSharedData() == channel)
            FreeOneShot(oneShot);
        element = next;
    }
}

void AudioSource::Pause()
{
    m_Paused = true;
    ApplyPauseState();
}

void AudioSource::ApplyPauseState()
{
    AudioManager* audio = AudioOrNull();
    const bool globalPaused = audio != nullptr && audio->IsSourcePaused(exemptFromListenerPause);
    const uint64_t now = audio != nullptr ? audio->GetDSPClock() : 0;
    // A pause may begin at DSP clock 0: its own flag says whether one is running.
    if (globalPaused && !m_GlobalPauseActive)
    {
        m_PauseStartClock = now;
        m_GlobalPauseActive = true;
    }
    else if (!globalPaused && m_GlobalPauseActive)
    {
        // The kit's clock runs on during a global pause, so a start that is still pending moves by
        // the length of the pause. With a start at 96000 and a pause from 48000 to 60000, it moves
        // by 12000 to 108000.
        if (m_StartPending)
            ShiftScheduledTimes(now - m_PauseStartClock);
        m_PauseStartClock = 0;
        m_GlobalPauseActive = false;
    }
    // Either cause is enough, and the source's own flag is not touched by the global pause. A
    // source paused by hand therefore stays paused when the global pause ends.
    const bool paused = globalPaused || m_Paused;
    ForEachChannelInstance([paused](SoundChannelInstance& channel, bool) {
        channel.m_Paused = paused;
        channel.UpdatePauseState();
    });
    UpdateEffectsActivity(false);
}

void AudioSource::ShiftScheduledTimes(uint64_t ticks)
{
    SoundChannelInstance* main = m_Channel.GetInstance();
    if (main == nullptr)
        return;
    const auto shift = [main, ticks](int type) {
        unsigned high = 0;
        unsigned low = 0;
        main->getDelay(type, &high, &low);
        // The halves are joined before adding, so a carry out of the low one reaches the high one:
        // high 0 and low 0xFFFFFFFF plus 1 tick gives 1 and 0.
        const uint64_t value = ((static_cast<uint64_t>(high) << 32) | low) + ticks;
        main->setDelay(type, static_cast<unsigned>(value >> 32), static_cast<unsigned>(value & 0xFFFFFFFFu));
    };
    if (m_StartPending)
        shift(AudioKit::kDelayTypeDSPClockStart);
    if (m_EndPending)
        shift(AudioKit::kDelayTypeDSPClockEnd);
}

bool AudioSource::IsPlaying() const
{
    // A source waiting for its start counts as playing before anything is heard. Only the source's
    // own pause is tested here, so a global pause does not change this answer.
    if ((m_ScheduledNode.IsInList() || HasOneShots()) && !m_Paused)
        return true;
    const SoundChannelInstance* main = m_Channel.GetInstance();
    if (main == nullptr)
        return false;
    bool playing = false;
    // If the kit cannot answer, the channel counts as playing only while its start is still
    // pending.
    if (main->isPlaying(&playing) != AudioKit::kOK)
        return main->IsPendingStart();
    return playing && !main->m_Paused;
}

bool AudioSource::AllChannelsVirtual() const
{
    // Starts as true and stays so without channels, so a silent source reports all virtual. A
    // one-shot whose instance is gone counts as virtual too, and one audible channel is enough to
    // make the result false.
    bool allVirtual = true;
    if (const SoundChannelInstance* main = m_Channel.GetInstance())
        main->isVirtual(&allVirtual);
    for (const ListElement* element = m_OneShots.next; element != &m_OneShots; element = element->next)
    {
        bool isVirtual = true;
        if (const SoundChannelInstance* instance = static_cast<const OneShot*>(element)->channel.GetInstance())
            instance->isVirtual(&isVirtual);
        allVirtual = allVirtual && isVirtual;
    }
    return allVirtual;
}
