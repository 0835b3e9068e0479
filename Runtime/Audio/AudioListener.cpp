/*
 * Feeds one listener's place and motion to the audio kit and keeps its game object's script
 * filters on the listener effects group. Registration records the starting position, joins the
 * manager's list, places the filters and sends the first attributes. After that the manager's
 * frame and fixed updates both arrive here, and the velocity update mode lets just one of them
 * through to Update3DAttributes. Filters hold a pointer back to their listener, which cleanup
 * clears before the object goes.
 */
#include "Runtime/Audio/AudioListener.h"

#include <cmath>

#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Objects/EngineMessages.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageDispatchTable.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Vortan/VortanBehaviour.h"

TAVIX_IMPLEMENT_OBJECT(AudioListener, 81, .initialize = &AudioListener::InitializeClass)

#define LISTENER_CHECK(call) TAVIX_AUDIO_KIT_CHECK(AudioListener::kSourcePath, call)

namespace
{
constexpr float kSmallestAxisLength = 0.00001f;

// Lengths up to the threshold give a zero vector instead of a huge or undefined quotient: (0, 0,
// 2) becomes (0, 0, 1), but a length of 0.000005 becomes zero.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > kSmallestAxisLength ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}
} // namespace

AudioListener::AudioListener(MemoryLabel label, ObjectCreationMode mode) : AudioBehaviour(label, mode)
{
    // The matrix has no initializer in the class, so it is set here to be readable before the
    // first update.
    m_WorldToLocal.SetIdentity();
    m_Node.InitAsHead();
    m_Node.RemoveFromList();
}

AudioListener::~AudioListener()
{
    // A node still linked here would leave the manager's list pointing at freed memory.
    m_Node.RemoveFromList();
}

// Main thread (the destructor may run on the deletion thread).
void AudioListener::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    // Walks the custom filters at large, not just those on this game object, so that none keeps a
    // pointer to the dying listener.
    AudioCustomFilter::ForEach([this](AudioCustomFilter& filter) {
        if (filter.GetPlayingListener() == this)
            filter.SetPlayingListener(nullptr);
    });
}

void AudioListener::InitializeClass()
{
    if (EngineMessages::OnDidAddComponent.IsValid())
        RegisterMessageHandlers(GetMessageDispatchTable());
}

void AudioListener::RegisterMessageHandlers(MessageDispatchTable& table)
{
    table.AddMessageCallback(TypeOf<AudioListener>(), EngineMessages::OnDidAddComponent, &AudioListener::OnDidAddComponent,
                             TypeOf<Tavix::Component>());
}

void AudioListener::OnDidAddComponent(Tavix::Component* receiver, int /*messageId*/, MessageData* /*data*/)
{
    // Rescans the whole component list; filters already placed are taken off and put back, so a
    // repeat adds no duplicates.
    static_cast<AudioListener*>(receiver)->ApplyFilters();
}

void AudioListener::RegisterWithUpdateManager()
{
    // The first velocity is zero wherever the listener starts.
    if (const GameObject* gameObject = GetGameObjectPtr())
    {
        if (Transform* transform = gameObject->FindTransform())
            m_LastPosition = transform->GetPosition();
    }
    if (AudioManager* audio = GetAudioManagerPtr())
        audio->AddAudioListener(m_Node);
    ApplyFilters();
    Update3DAttributes();
}

void AudioListener::UnregisterFromUpdateManager()
{
    if (AudioManager* audio = GetAudioManagerPtr())
        audio->RemoveAudioListener(m_Node);
    m_Node.RemoveFromList();
}

void AudioListener::Update()
{
    // Mode 0 means undecided; the first update of either kind settles it, and the choice then
    // holds.
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = DecideVelocityUpdateMode(GetGameObjectPtr());
    if (m_VelocityUpdateMode == 2)
        Update3DAttributes();
}

void AudioListener::FixedUpdate()
{
    if (m_VelocityUpdateMode == 0)
        m_VelocityUpdateMode = DecideVelocityUpdateMode(GetGameObjectPtr());
    if (m_VelocityUpdateMode == 1)
        Update3DAttributes();
}

void AudioListener::Update3DAttributes()
{
    const GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->FindTransform() : nullptr;
    if (transform == nullptr)
        return;
    const Vector3f position = transform->GetPosition();
    m_WorldToLocal = transform->GetWorldToLocalMatrix();
    const TimeManager* time = GetTimeManager();
    // Displacement times the inverse step: moving from x 1.0 to 1.5 at an inverse step of 50 gives
    // 25 units per second.
    m_Velocity = (position - m_LastPosition) * (time != nullptr ? time->GetInvDeltaTime() : 0.0f);
    // A zero time step gives no usable velocity.
    if (!std::isfinite(m_Velocity.x) || !std::isfinite(m_Velocity.y) || !std::isfinite(m_Velocity.z))
        m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    // The axes come from the whole world matrix so that a scale of zero on an axis gives a zero
    // vector rather than a division by zero.
    const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrix();
    const Vector3f forward = NormalizedOrZero(localToWorld.MultiplyVector3(Vector3f(0.0f, 0.0f, 1.0f)));
    const Vector3f up = NormalizedOrZero(localToWorld.MultiplyVector3(Vector3f(0.0f, 1.0f, 0.0f)));
    // Without a kit system the position, velocity and matrix are still refreshed for the getters.
    AudioManager* audio = GetAudioManagerPtr();
    if (audio != nullptr && audio->GetFMODSystem() != nullptr)
    {
        const AudioKit::Vector kitPosition = {position.x, position.y, position.z};
        const AudioKit::Vector kitVelocity = {m_Velocity.x, m_Velocity.y, m_Velocity.z};
        const AudioKit::Vector kitForward = {forward.x, forward.y, forward.z};
        const AudioKit::Vector kitUp = {up.x, up.y, up.z};
        LISTENER_CHECK(audio->GetFMODSystem()->set3DListenerAttributes(0, &kitPosition, &kitVelocity, &kitForward, &kitUp));
    }
    // Stored last because the velocity above needs the previous position.
    m_LastPosition = position;
}

void AudioListener::ApplyFilters()
{
    const GameObject* gameObject = GetGameObjectPtr();
    AudioManager* audio = GetAudioManagerPtr();
    if (gameObject == nullptr || audio == nullptr || audio->GetChannelGroup_FX_IgnoreVolume() == nullptr)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        VortanBehaviour* behaviour = DynamicObjectCast<VortanBehaviour>(gameObject->GetComponentPtrAtIndex(i));
        if (behaviour == nullptr)
            continue;
        AudioKit::DSP* dsp = behaviour->GetOrCreateAudioFilterDSP();
        if (dsp == nullptr)
            continue;
        AudioCustomFilter* filter = AudioCustomFilter::FromDSP(dsp);
        // A filter already playing for a source stays with it.
        if (filter == nullptr || filter->GetPlayingSource() != nullptr)
            continue;
        filter->SetPlayingListener(this);
        // Removed first so that the DSP leaves its old place before joining the group. Each goes
        // in at index 0, so with filters A then B, B ends up ahead of A.
        LISTENER_CHECK(dsp->remove());
        LISTENER_CHECK(GetAudioManager().GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, 0));
    }
}

void AudioListener::ReleaseFilterDSPs()
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return;
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        VortanBehaviour* behaviour = DynamicObjectCast<VortanBehaviour>(gameObject->GetComponentPtrAtIndex(i));
        if (behaviour == nullptr)
            continue;
        // A behaviour without a filter is passed over. The filter's player is not checked, so one
        // playing for a source is cleaned up too.
        if (AudioCustomFilter* filter = behaviour->GetAudioCustomFilter())
            filter->Cleanup();
    }
}
