// An audio source's 3D update: when it runs, the position and velocity of its voices, the distance
// attenuation (three rolloff modes and the kit's rolloff callback), spatial blend, spread and stereo
// pan, the reverb send, the doppler pitch factor and the spatializer's matrices.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Audio/AudioEffectPlugins.h"
#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundUserData.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Objects/TimeManager.h"

float SpatializerDistanceAttenuation(const AudioSpatializerData* data, AudioKit::DSP* dsp, float distance, float attenuation);

namespace
{
constexpr float kSmallestDistance = 0.000001f;
constexpr float kSpeedOfSound = 340.0f;
constexpr float kSmallestDopplerPitch = 0.000001f;
constexpr int kRoomSilent = -10000;
constexpr float kReverbZoneMixMax = 1.1f;
constexpr float kMillibelsPerUnit = 10000.0f;
constexpr float kMillibelsPerDecade = 2000.0f;

// Spatializer data: the source fields audio sources fill (blend, unused, spread, stereo pan).
enum SpatializerField : int
{
    kSpatialBlendField = 0,
    kSpreadField = 2,
    kStereoPanField = 3,
};

float ClampUnit(float value)
{
    return value >= 0.0f ? (value <= 1.0f ? value : 1.0f) : 0.0f;
}

AudioKit::Vector ToKit(const Vector3f& v)
{
    return AudioKit::Vector{v.x, v.y, v.z};
}

bool HasRigidbodyInParents(const GameObject* gameObject)
{
    const TypeRecord* rigidbody = TypeOf<Rigidbody>();
    if (gameObject == nullptr)
        return false;
    if (gameObject->FindComponentOfType(rigidbody) != nullptr)
        return true;
    Transform* transform = gameObject->FindTransform();
    for (Transform* parent = transform != nullptr ? transform->GetParent() : nullptr; parent != nullptr; parent = parent->GetParent())
    {
        const GameObject* owner = parent->GetGameObjectPtr();
        if (owner != nullptr && owner->FindComponentOfType(rigidbody) != nullptr)
            return true;
    }
    return false;
}

// The curve reading rule: evaluated at distance / maxDistance, or the first key's value for a curve of
// one key or without a maximum distance.
inline float ReadCurveAt(const AnimationCurve& curve, float distance, float maxDistance)
{
    const int keys = curve.GetKeyCount();
    if (keys == 0)
        return 0.0f;
    if (maxDistance > 0.0f && keys != 1)
        return curve.Evaluate(distance / maxDistance);
    return curve.GetKey(0).value;
}

const AudioListener* FirstListener()
{
    const AudioManager* audio = GetAudioManagerPtr();
    return audio != nullptr ? static_cast<const AudioListener*>(audio->GetAudioListener()) : nullptr;
}
} // namespace

int DecideVelocityUpdateMode(const GameObject* gameObject)
{
    return HasRigidbodyInParents(gameObject) ? AudioSource::kVelocityFixed : AudioSource::kVelocityDynamic;
}

void AudioSource::Update()
{
    UpdateChannelsIfDynamic(false);
}

void AudioSource::UpdateChannelsIfDynamic(bool frameUpdate)
{
    if (m_VelocityUpdateMode == kVelocityUndecided)
        m_VelocityUpdateMode = DecideVelocityUpdateMode(GetGameObjectPtr());
    if (m_VelocityUpdateMode == kVelocityDynamic && IsActiveAndEnabled())
        UpdateChannels(frameUpdate);
}

void AudioSource::FixedUpdate()
{
    if (m_VelocityUpdateMode == kVelocityUndecided)
        m_VelocityUpdateMode = DecideVelocityUpdateMode(GetGameObjectPtr());
    if (m_VelocityUpdateMode == kVelocityFixed)
        UpdateChannels();
}

// The physics layer hands no body velocity yet: the finite difference of positions stands for it. A
// zero time step gives no usable velocity: it counts as still.
Vector3f AudioSource::CurrentVelocity(const Vector3f& position) const
{
    const TimeManager* time = GetTimeManager();
    const float inverse = time != nullptr ? time->GetInvDeltaTime() : 0.0f;
    const Vector3f velocity = (position - m_LastPosition) * inverse;
    if (!std::isfinite(velocity.x) || !std::isfinite(velocity.y) || !std::isfinite(velocity.z))
        return Vector3f(0.0f, 0.0f, 0.0f);
    return velocity;
}

void AudioSource::UpdateChannels()
{
    UpdateChannels(false);
}

void AudioSource::UpdateChannels(bool frameUpdate)
{
    Transform* transform = GetOwnTransform();
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const Vector3f velocity = CurrentVelocity(position);
    bool updated = false;
    if (m_SpatializerDSP == nullptr && m_SpatializerData == nullptr)
    {
        // Every channel gets the same values: they are worked out once for the source.
        Source3DFrame frame = Make3DFrame(position, velocity, transform != nullptr, frameUpdate);
        bool skipped = false;
        const auto update = [&](const SoundChannel& channel) {
            if (SoundChannelInstance* instance = channel.GetInstance())
            {
                if (Update3DInOneCall(*instance, frame))
                    updated = true;
                else
                    skipped = true;
            }
        };
        for (ListElement* element = m_OneShots.next; element != &m_OneShots;)
        {
            ListElement* next = element->next;
            update(static_cast<OneShot*>(element)->channel);
            element = next;
        }
        update(m_Channel);
        // The frames carried every channel's volume; a channel left out gets it here.
        if (updated)
            ApplyVolumeAfter3DFrames(skipped);
    }
    else
    {
        for (ListElement* element = m_OneShots.next; element != &m_OneShots;)
        {
            ListElement* next = element->next;
            const SoundChannel& channel = static_cast<OneShot*>(element)->channel;
            if (channel.IsValid())
            {
                UpdateChannel3D(channel, position, velocity, transform != nullptr, frameUpdate);
                updated = true;
            }
            element = next;
        }
        if (m_Channel.IsValid())
        {
            UpdateChannel3D(m_Channel, position, velocity, transform != nullptr, frameUpdate);
            updated = true;
        }
    }
    if (updated)
        m_LastPosition = position;
}

void AudioSource::UpdateChannel3D(const SoundChannel& handle, const Vector3f& position, const Vector3f& velocity, bool placedAtTransform,
                                  bool frameUpdate)
{
    SoundChannelInstance* channel = handle.GetInstance();
    if (channel == nullptr)
        return;
    if (m_SpatializerDSP == nullptr && m_SpatializerData == nullptr)
    {
        Source3DFrame frame = Make3DFrame(position, velocity, placedAtTransform, frameUpdate);
        if (Update3DInOneCall(*channel, frame))
            ApplyVolumeAfter3DFrames(true);
        return;
    }
    bool playing = false;
    if (channel->isPlaying(&playing) == AudioKit::kErrInvalidHandle)
        return;
    UpdateChannel3DSeparately(*channel, position, velocity);
    SetVolume(m_Volume);
}

void AudioSource::UpdateChannel3DSeparately(SoundChannelInstance& channel, const Vector3f& position, const Vector3f& velocity)
{
    const AudioKit::Vector kitPosition = ToKit(position);
    const AudioKit::Vector kitVelocity = ToKit(velocity);
    channel.set3DAttributes(&kitPosition, &kitVelocity);
    const float distance = DistanceToListener(position);
    const float blend = UpdatePanLevels(channel, distance);
    UpdateReverbMix(channel, distance);
    UpdateDoppler(channel, position, velocity, blend);
    UpdateSpatializerMatrices();
}

// The same values as the separate path without a spatializer, in the same order of effects.
AudioSource::Source3DFrame AudioSource::Make3DFrame(const Vector3f& position, const Vector3f& velocity, bool placedAtTransform,
                                                    bool frameUpdate)
{
    // The manager once for the listener, the rolloff scale and the doppler factor.
    const AudioManager* audio = GetAudioManagerPtr();
    const AudioListener* listener = audio != nullptr ? static_cast<const AudioListener*>(audio->GetAudioListener()) : nullptr;
    const Vector3f relative = listener != nullptr ? position - listener->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
    const float distance = listener != nullptr ? Magnitude(relative) : 0.0f;
    const float blend = ClampUnit(ReadCurveAt(panLevelCustomCurve, distance, MaxDistance));
    const float spread = ClampUnit(ReadCurveAt(spreadCustomCurve, distance, MaxDistance));
    Source3DFrame result;
    AudioKit::Channel3DFrame& frame = result.kit;
    frame.position = ToKit(position);
    frame.velocity = ToKit(velocity);
    result.panLevel = blend;
    result.spread = spread * 360.0f;
    frame.pan = std::clamp(Pan2D, -1.0f, 1.0f);
    frame.reverbRoom = BypassReverbZones ? kRoomSilent : ReverbRoomAt(distance);
    frame.frequency = 0.0f;
    // What the rolloff callback would answer for a channel of this source: its attenuation at its
    // transform's distance.
    if (placedAtTransform)
    {
        result.attenuation = RolloffAttenuationAt(distance, audio != nullptr ? audio->GetRolloffScale() : 1.0f);
        result.attenuationHoldsUntilUpdate = frameUpdate;
    }
    result.dopplerPitch =
        listener != nullptr ? DopplerFactorFrom(*listener, relative, distance, velocity, blend, audio != nullptr ? audio->GetDopplerFactor() : 1.0f) : 1.0f;
    // What SetVolume gives every channel.
    m_Volume = ClampUnit(m_Volume);
    result.volume = m_Volume;
    return result;
}

bool AudioSource::Update3DInOneCall(SoundChannelInstance& channel, Source3DFrame& frame)
{
    // What the separate path reports for each step, beside the sound layer's own report.
    static const char* const kStepTexts[AudioKit::Channel3DFrame::kStepCount] = {
        nullptr,
        "channel.set3DPanLevel(spatialBlendLevel)",
        "channel.set3DSpread(spread * 360.0f)",
        "channel.setPan(stereoPan)",
        "channel.setReverbProperties(&props)",
        nullptr,
        nullptr,
    };
    // The kit's frame is changed by each channel's update: it is set again from the source's values.
    AudioKit::Channel3DFrame& kit = frame.kit;
    kit.panLevel = frame.panLevel;
    kit.spread = frame.spread;
    // The rolloff callback answers for channels this source owns only.
    const bool owned = channel.m_OwnerSource == this && frame.attenuation >= 0.0f;
    kit.attenuation = owned ? frame.attenuation : AudioKit::Channel3DFrame::kAskRolloffCallback;
    kit.attenuationHoldsUntilUpdate = owned && frame.attenuationHoldsUntilUpdate;
    return channel.Update3D(kit, frame.dopplerPitch, frame.volume, kSourcePath, kStepTexts) != AudioKit::kErrInvalidHandle;
}

// SetVolume's other effects once the frames gave each channel its volume (no spatializer acts): the dry
// group's audibility, and the volume of any channel the frames left out.
void AudioSource::ApplyVolumeAfter3DFrames(bool channelLeftOut)
{
    if (channelLeftOut)
    {
        SetVolume(m_Volume);
        return;
    }
    if (m_dryGroup != nullptr)
        TAVIX_AUDIO_KIT_CHECK(kSourcePath, m_dryGroup->setAudibilityFactor (1.0f));
}

float AudioSource::DistanceToListener(const Vector3f& position) const
{
    const AudioListener* listener = FirstListener();
    return listener != nullptr ? Magnitude(position - listener->GetPosition()) : 0.0f;
}

float AudioSource::ReadCurve(const AnimationCurve& curve, float distance) const
{
    return ReadCurveAt(curve, distance, MaxDistance);
}

float AudioSource::GetRolloffAttenuation(float distance) const
{
    const AudioManager* audio = GetAudioManagerPtr();
    return RolloffAttenuationAt(distance, audio != nullptr ? audio->GetRolloffScale() : 1.0f);
}

float AudioSource::RolloffAttenuationAt(float distance, float scale) const
{
    float attenuation = 1.0f;
    switch (rolloffMode)
    {
        case kRolloffLogarithmic:
        {
            if (scale != 1.0f && MinDistance < distance)
                distance = MinDistance + scale * (distance - MinDistance);
            attenuation = MinDistance / std::max(distance, kSmallestDistance);
            break;
        }
        case kRolloffLinear:
            if (MaxDistance - MinDistance > 0.0f)
                attenuation = (MaxDistance - distance) / (MaxDistance - MinDistance);
            break;
        case kRolloffCustom:
            if (MaxDistance > 0.0f)
                attenuation = rolloffCustomCurve.Evaluate(distance / MaxDistance);
            break;
        default:
            break;
    }
    return ClampUnit(attenuation);
}

float AudioSource::GetDistanceAttenuation() const
{
    Transform* transform = GetOwnTransform();
    const float distance = transform != nullptr ? DistanceToListener(transform->GetPosition()) : 0.0f;
    const float attenuation = GetRolloffAttenuation(distance);
    if (m_SpatializerDSP != nullptr && m_SpatializerData != nullptr)
        return SpatializerDistanceAttenuation(m_SpatializerData, m_SpatializerDSP, distance, attenuation);
    return attenuation;
}

// The kit's distance is not used: the source measures its own distance to its listener.
float AudioSource::AudioSourceRolloffCallback(AudioKit::Channel* channel, float /*distance*/)
{
    void* userData = nullptr;
    if (channel == nullptr || channel->getUserData(&userData) != AudioKit::kOK || userData == nullptr)
        return 1.0f;
    const SoundUserDataGeneric* record = static_cast<const SoundUserDataGeneric*>(userData);
    const SoundChannelInstance* instance =
        static_cast<const SoundChannelInstance*>(record->OwnerIfTagged(SoundChannelInstanceUserDataTag()));
    if (instance == nullptr || instance->m_OwnerSource == nullptr || instance->m_OwnerSource->m_SpatializerDSP != nullptr)
        return 1.0f;
    return instance->m_OwnerSource->GetDistanceAttenuation();
}

float AudioSource::UpdatePanLevels(SoundChannelInstance& channel, float distance)
{
    const float blend = ClampUnit(ReadCurve(panLevelCustomCurve, distance));
    const float spread = ClampUnit(ReadCurve(spreadCustomCurve, distance));
    const float stereoPan = std::clamp(Pan2D, -1.0f, 1.0f);
    const float spatialBlendLevel = blend;
    if (m_SpatializerDSP != nullptr)
    {
        TAVIX_AUDIO_KIT_CHECK(kSourcePath, channel.set3DPanLevel(0.0f));
        TAVIX_AUDIO_KIT_CHECK(kSourcePath, channel.set3DSpread(spread * 360.0f));
        TAVIX_AUDIO_KIT_CHECK(kSourcePath, channel.setPan(0.0f));
    }
    else
    {
        TAVIX_AUDIO_KIT_CHECK(kSourcePath, channel.set3DPanLevel(spatialBlendLevel));
        TAVIX_AUDIO_KIT_CHECK(kSourcePath, channel.set3DSpread(spread * 360.0f));
        TAVIX_AUDIO_KIT_CHECK(kSourcePath, channel.setPan(stereoPan));
    }
    if (m_SpatializerData != nullptr)
    {
        m_SpatializerData->sourceFields[kSpatialBlendField] = blend;
        m_SpatializerData->sourceFields[kSpreadField] = spread * 360.0f;
        m_SpatializerData->sourceFields[kStereoPanField] = stereoPan;
    }
    return blend;
}

// The reverb send in millibels: -10000 silent, 0 at a zone mix of 1, up to +1000 at 1.1.
int ReverbRoomFromZoneMix(float mix)
{
    if (mix > kReverbZoneMixMax)
        return static_cast<int>((kReverbZoneMixMax - 1.0f) * kMillibelsPerUnit);
    if (mix > 1.0f)
        return static_cast<int>((mix - 1.0f) * kMillibelsPerUnit);
    if (mix > 0.0f)
        return static_cast<int>(std::log10(mix) * kMillibelsPerDecade);
    return kRoomSilent;
}

void AudioSource::UpdateReverbMix(SoundChannelInstance& channel, float distance)
{
    AudioKit::ReverbChannelProperties props = {};
    TAVIX_AUDIO_KIT_CHECK(kSourcePath, channel.getReverbProperties (&props));
    props.room = m_SpatializerData == nullptr && !BypassReverbZones ? ReverbRoomAt(distance) : kRoomSilent;
    TAVIX_AUDIO_KIT_CHECK(kSourcePath, channel.setReverbProperties(&props));
}

// The room of the reverb-zone mix at the distance (silent for a negative mix).
int AudioSource::ReverbRoomAt(float distance) const
{
    const float mix = ReadCurveAt(reverbZoneMixCustomCurve, distance, MaxDistance);
    // The room of the last mix is kept: a source that keeps its distance skips the logarithm.
    if (!(mix == m_LastReverbMix))
    {
        m_LastReverbMix = mix;
        m_LastReverbRoom = mix >= 0.0f ? ReverbRoomFromZoneMix(mix) : kRoomSilent;
    }
    return m_LastReverbRoom;
}

// blend: the spatial blend at the channel's distance (UpdatePanLevels read it).
void AudioSource::UpdateDoppler(SoundChannelInstance& channel, const Vector3f& position, const Vector3f& velocity, float blend)
{
    channel.m_DopplerPitch = DopplerFactor(FirstListener(), position, velocity, blend);
    channel.UpdatePitch();
}

float AudioSource::DopplerFactor(const AudioListener* listener, const Vector3f& position, const Vector3f& velocity, float blend) const
{
    if (listener == nullptr || !(blend > 0.0f && DopplerLevel > 0.0f))
        return 1.0f;
    const AudioManager* audio = GetAudioManagerPtr();
    const Vector3f r = position - listener->GetPosition();
    return DopplerFactorFrom(*listener, r, Magnitude(r), velocity, blend, audio != nullptr ? audio->GetDopplerFactor() : 1.0f);
}

// r: from the listener to the source, length its magnitude.
float AudioSource::DopplerFactorFrom(const AudioListener& listener, const Vector3f& r, float length, const Vector3f& velocity, float blend,
                                     float dopplerFactor) const
{
    float factor = 1.0f;
    if (blend > 0.0f && DopplerLevel > 0.0f)
    {
        float relative = length > 0.0f ? Dot(velocity - listener.GetVelocity(), r) / length : 0.0f;
        // A velocity that is not finite (a zero time step) counts as still.
        if (!std::isfinite(relative))
            relative = 0.0f;
        const float pitch = std::max((kSpeedOfSound - dopplerFactor * DopplerLevel * relative) / kSpeedOfSound, kSmallestDopplerPitch);
        factor = (1.0f - blend) + blend * pitch;
    }
    return factor;
}

void AudioSource::UpdateSpatializerMatrices()
{
    if (m_SpatializerDSP == nullptr || m_SpatializerData == nullptr)
        return;
    Transform* transform = GetOwnTransform();
    if (transform == nullptr)
        return;
    const Matrix4x4f source = transform->GetLocalToWorldMatrix();
    std::memcpy(m_SpatializerData->sourceMatrix, source.GetPtr(), sizeof(m_SpatializerData->sourceMatrix));
    const AudioListener* listener = FirstListener();
    const Matrix4x4f listenerMatrix = listener != nullptr ? listener->GetWorldToLocalMatrix() : source;
    std::memcpy(m_SpatializerData->listenerMatrix, listenerMatrix.GetPtr(), sizeof(m_SpatializerData->listenerMatrix));
}

void AudioSource::RefreshConeOrientation()
{
    const auto refresh = [](SoundChannelInstance& channel) {
        AudioKit::Vector vec = {};
        TAVIX_AUDIO_KIT_CHECK(kCallbacksSourcePath, channel.get3DConeOrientation (&vec));
        TAVIX_AUDIO_KIT_CHECK(kCallbacksSourcePath, channel.set3DConeOrientation (&vec));
    };
    for (ListElement* element = m_OneShots.next; element != &m_OneShots; element = element->next)
    {
        if (SoundChannelInstance* instance = static_cast<OneShot*>(element)->channel.GetInstance())
            refresh(*instance);
    }
    if (SoundChannelInstance* main = m_Channel.GetInstance())
        refresh(*main);
}
