/*
 * Runs the engine's side of the audio kit's system: the settings, the lists of sources, listeners,
 * mixers and reverb zones, pausing, output devices and configuration changes. Components join by
 * having their nodes linked into the manager's lists, and Update walks those lists, then runs the
 * kit's own update. Work raised in the middle of other work is left as flags, a requested reset or
 * a changed configuration, which the end of Update picks up. Ticks of the DSP clock are the common
 * time base: pauses are totalled in them and scheduled starts are converted to them.
 */
#include "Runtime/Audio/AudioManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Audio/AudioEffectPlugins.h"
#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/DSPClockInfo.h"
#include "Runtime/Audio/ScriptAudioBufferCache.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/PlayerFrameState.h"
#include "Runtime/Serialization/RecordTransfers.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"

TAVIX_IMPLEMENT_OBJECT(AudioManager, 11)

namespace
{
// Settings ranges (CheckConsistency).
constexpr float kMaxVolume = 1.0f;
constexpr float kMaxRolloffScale = 10.0f;
constexpr float kMaxDopplerFactor = 10.0f;
constexpr int kMinSpeakerMode = 1;
constexpr int kMaxSpeakerMode = 7;
constexpr int kMaxSampleRate = 96000;
constexpr int kMaxDSPBufferSize = 8192;
constexpr int kMaxVirtualVoiceCount = 4095;
constexpr int kMaxRealVoiceCount = 255;
constexpr int kDeviceNameLength = 64;
// The configuration-change dispatch refuses nesting deeper than this.
constexpr int kMaxConfigurationChangeDepth = 2;

FixedCallbackList s_AudioConfigurationChangedCallbacks;

// NaN has no place in a range: it becomes fallback.
float ClampFinite(float value, float low, float high, float fallback)
{
    // std::clamp would hand NaN straight back because both its comparisons are false; infinities
    // need no such case and land on low or high.
    return std::isnan(value) ? fallback : std::clamp(value, low, high);
}

int ClampCount(int value, int lowest, int highest)
{
    // With limits 1 and 4095, 0 and -3 become 1, 5000 becomes 4095 and 512 stays.
    return value <= 0 ? lowest : (value > highest ? highest : value);
}

bool IsZeroIdentifier(const AudioKit::Guid* identifier)
{
    static const AudioKit::Guid kZero = {};
    return identifier == nullptr || std::memcmp(identifier, &kZero, sizeof(kZero)) == 0;
}

// Identifiers compare as four 32-bit words.
bool SameIdentifier(const AudioKit::Guid& a, const AudioKit::Guid& b)
{
    uint32_t wordsA[4];
    uint32_t wordsB[4];
    std::memcpy(wordsA, &a, sizeof(wordsA));
    std::memcpy(wordsB, &b, sizeof(wordsB));
    return wordsA[0] == wordsB[0] && wordsA[1] == wordsB[1] && wordsA[2] == wordsB[2] && wordsA[3] == wordsB[3];
}

void PushFront(ListElement& head, ListElement& element)
{
    // Unlinking first lets an element move from another list or within this one. head.next must be
    // read after it: with A at the front, pushing A again would otherwise link A to itself.
    element.RemoveFromList();
    element.prev = &head;
    element.next = head.next;
    head.next->prev = &element;
    head.next = &element;
}

// Calls step on the component of every node; the next node is read first, so a component may leave.
template <class Step>
void ForEachComponent(ListElement& head, Step step)
{
    for (ListElement* element = head.next; element != &head;)
    {
        ListElement* next = element->next;
        // Each step's loads wait on the component's own: the next one is fetched meanwhile.
        if (next != &head)
            __builtin_prefetch(static_cast<AudioListNode*>(next)->component);
        step(*static_cast<AudioListNode*>(element)->component);
        element = next;
    }
}

void UnlinkAll(ListElement& head)
{
    while (!head.IsEmptyHead())
        head.next->RemoveFromList();
}
} // namespace

// Seconds of DSP time to output samples: negative, NaN and values past the clock's range give 0 or
// the clock's end instead of an undefined conversion.
uint64_t AudioSecondsToTicks(double seconds, int rate)
{
    const double ticks = seconds * static_cast<double>(rate);
    // Written as a negated comparison so that NaN, for which the test with > is false, also ends
    // here.
    if (!(ticks > 0.0))
        return 0;
    // The literal rounds to 2^64 as a double, one past the largest uint64_t, so whatever reaches
    // the cast below fits.
    if (ticks >= 18446744073709551615.0)
        return UINT64_MAX;
    return static_cast<uint64_t>(ticks);
}

FixedCallbackList& GetAudioConfigurationChangedCallbacks()
{
    return s_AudioConfigurationChangedCallbacks;
}

AudioManager* GetAudioManagerPtr()
{
    return DynamicObjectCast<AudioManager>(GetManagerBySlot(kAudioManagerSlot));
}

// The manager must exist, since the pointer is dereferenced unchecked; where it may be absent,
// GetAudioManagerPtr is the one to call.
AudioManager& GetAudioManager()
{
    return *GetAudioManagerPtr();
}

AudioManager::AudioManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_PluginEntries(MemoryLabel::DynamicArray)
{
    m_ActiveSources.InitAsHead();
    m_ScheduledSources.InitAsHead();
    m_Listeners.InitAsHead();
    m_ReverbZones.InitAsHead();
    m_Mixers.InitAsHead();
    // The registration holds this, so the destructor must undo it with the same function and
    // pointer.
    EngineCallbackTable::Instance().scriptMethodCacheResetCallbacks().Register(nullptr, &AudioManager::RefreshScriptBuffersCallback, this);
}

AudioManager::~AudioManager()
{
    EngineCallbackTable::Instance().scriptMethodCacheResetCallbacks().Unregister(&AudioManager::RefreshScriptBuffersCallback, this);
}

template <class TransferFunction>
void AudioManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The names go to the transfer as data, and some differ from their members, such as "Rolloff
    // Scale", so a renamed member should keep its string.
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_RolloffScale, "Rolloff Scale");
    transfer.Transfer(m_DopplerFactor, "Doppler Factor");
    transfer.Transfer(m_DefaultSpeakerMode, "Default Speaker Mode");
    transfer.Transfer(m_SampleRate, "m_SampleRate");
    transfer.Transfer(m_DSPBufferSize, "m_DSPBufferSize");
    transfer.Transfer(m_VirtualVoiceCount, "m_VirtualVoiceCount");
    transfer.Transfer(m_RealVoiceCount, "m_RealVoiceCount");
    transfer.Transfer(m_SpatializerPlugin, "m_SpatializerPlugin");
    TransferAlign(transfer);
    transfer.Transfer(m_DisableAudio, "m_DisableAudio");
    transfer.Transfer(m_VirtualizeEffects, "m_VirtualizeEffects");
    TransferAlign(transfer);
}

TAVIX_IMPLEMENT_TRANSFER(AudioManager)
TAVIX_IMPLEMENT_JSON_TRANSFER(AudioManager)

void AudioManager::Reset()
{
    Super::Reset();
    m_Volume = 1.0f;
    m_RolloffScale = 1.0f;
    m_DopplerFactor = 1.0f;
    m_DefaultSpeakerMode = 2;
    // Zero for rate and buffer size is a legal setting that CheckConsistency keeps, unlike the
    // voice counts, which it raises to at least 1.
    m_SampleRate = 0;
    m_DSPBufferSize = 0;
    m_VirtualVoiceCount = 512;
    m_RealVoiceCount = 32;
    m_SpatializerPlugin.clear();
    m_DisableAudio = false;
    m_VirtualizeEffects = true;
}

void AudioManager::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = ClampFinite(m_Volume, 0.0f, kMaxVolume, 1.0f);
    m_RolloffScale = ClampFinite(m_RolloffScale, 0.0f, kMaxRolloffScale, 1.0f);
    m_DopplerFactor = ClampFinite(m_DopplerFactor, 0.0f, kMaxDopplerFactor, 1.0f);
    if (m_DefaultSpeakerMode <= 0)
        m_DefaultSpeakerMode = kMinSpeakerMode;
    else if (m_DefaultSpeakerMode >= kMaxSpeakerMode + 1)
        m_DefaultSpeakerMode = kMaxSpeakerMode;
    m_SampleRate = std::clamp(m_SampleRate, 0, kMaxSampleRate);
    m_DSPBufferSize = std::clamp(m_DSPBufferSize, 0, kMaxDSPBufferSize);
    m_VirtualVoiceCount = ClampCount(m_VirtualVoiceCount, 1, kMaxVirtualVoiceCount);
    m_RealVoiceCount = ClampCount(m_RealVoiceCount, 1, kMaxRealVoiceCount);
}

void AudioManager::CleanupBeforeDestroy()
{
    // The nodes belong to components that may outlive the manager, so they are unlinked before the
    // list heads go away.
    UnlinkAll(m_ReverbZones);
    UnlinkAll(m_ActiveSources);
    UnlinkAll(m_Listeners);
    UnlinkAll(m_ScheduledSources);
    UnlinkAll(m_Mixers);
    if (m_FMODSystem != nullptr)
    {
        // CloseFMOD comes first while the system still exists, and the pointer is cleared after
        // the release so that the null checks in the other methods hold.
        CloseFMOD();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
    }
    if (m_ScriptBufferCache != nullptr)
    {
        TAVIX_DELETE(m_ScriptBufferCache, MemoryLabel::NewDelete);
        m_ScriptBufferCache = nullptr;
    }
    DestroyAudioPluginEntries(m_PluginEntries);
    Super::CleanupBeforeDestroy();
}

bool AudioManager::CheckFMODResult(int result, const char* message)
{
    if (result == AudioKit::kOK)
        return true;
    // The text and code of the last failure stay until the next one; a success does not clear
    // them.
    m_LastErrorString = AudioKitErrorText(result);
    m_LastFMODResult = result;
    ErrorString(Format("%s%s", message, m_LastErrorString.c_str()));
    return false;
}

void AudioManager::Update()
{
    if (m_FMODSystem == nullptr)
        return;
    ForEachComponent(m_Mixers, [](AudioManagedComponent& component) { component.AudioUpdate(); });
    // Scheduled sources are taken in before the active list is walked, so a source starting this
    // frame also gets its AudioUpdate this frame.
    ProcessScheduledSources();
    ForEachComponent(m_Listeners, [](AudioManagedComponent& component) { component.AudioUpdate(); });
    ForEachComponent(m_ActiveSources, [](AudioManagedComponent& component) { component.AudioUpdate(); });
    ForEachComponent(m_ReverbZones, [](AudioManagedComponent& component) { component.AudioUpdate(); });

    DSPClockInfo& clock = GetDSPClockInfo();
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    clock.sampleRate.store(static_cast<uint32_t>(rate), std::memory_order_relaxed);
    // The updated bit is set and stays, the paused bit follows the player state on each update,
    // and other bits are carried over.
    uint32_t flags = clock.flags.load(std::memory_order_relaxed) | DSPClockInfo::kUpdated;
    flags = GetPlayerPauseState() != kPlayerRunning ? (flags | DSPClockInfo::kPlayerPaused) : (flags & ~DSPClockInfo::kPlayerPaused);
    clock.flags.store(flags, std::memory_order_relaxed);

    // Runs after the components have had their updates, so the kit works on this frame's values.
    m_FMODSystem->update();
    if (m_ResetRequested)
    {
        // The device callback just leaves a request, so the system is not reset while the kit is
        // still inside its own call. The flag drops before the reset, so a request made during it
        // is not wiped out here.
        m_ResetRequested = false;
        ResetSoundSystem();
    }
    ProcessConfigurationChange();
}

void AudioManager::FixedUpdate()
{
    if (m_FMODSystem == nullptr)
        return;
    ForEachComponent(m_Listeners, [](AudioManagedComponent& component) { component.AudioFixedUpdate(); });
    ForEachComponent(m_ActiveSources, [](AudioManagedComponent& component) { component.AudioFixedUpdate(); });
}

void AudioManager::ProcessScheduledSources()
{
    const uint64_t now = GetDSPClock();
    for (ListElement* element = m_ScheduledSources.next; element != &m_ScheduledSources; element = element->next)
    {
        AudioListNode& node = *static_cast<AudioListNode*>(element);
        // A start time of 0 sets no tick at all; the source is simply activated.
        if (node.startTime != 0.0)
        {
            int rate = 0;
            if (m_FMODSystem != nullptr)
                m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
            // A positive time is a point on the DSP clock in seconds and a negative one a delay
            // from now. At 48000 Hz, 2.0 gives tick 96000 plus the ticks spent in pauses, and -0.5
            // gives now plus 24000.
            const uint64_t tick = node.startTime > 0.0 ? AudioSecondsToTicks(node.startTime, rate) + m_PausedDSPTotal
                                                       : now + AudioSecondsToTicks(-node.startTime, rate);
            node.component->SetScheduledStartTick(tick);
        }
        if (node.activeSibling != nullptr)
            PushFront(m_ActiveSources, *node.activeSibling);
        node.component->ApplyScheduledState();
    }
    // Emptied only after the walk, which reads each node's next link once its component has run.
    UnlinkAll(m_ScheduledSources);
}

void AudioManager::SetPause(bool pause)
{
    if (m_ListenerPause == pause)
        return;
    m_ListenerPause = pause;
    ApplyPauseState();
}

void AudioManager::SetPlayerPause(bool pause)
{
    if (m_PlayerPause == pause)
        return;
    m_PlayerPause = pause;
    ApplyPauseState();
}

void AudioManager::ApplyPauseState()
{
    if (m_FMODSystem == nullptr)
        return;
    const uint64_t now = GetDSPClock();
    // Listener and player pauses that overlap count as one interval: if the first starts at tick
    // 1000 and the last ends at 5000, the total grows by 4000 once.
    const bool paused = m_ListenerPause || m_PlayerPause;
    if (paused && !m_PauseActive)
    {
        m_PauseStart = now;
        m_PauseActive = true;
    }
    else if (!paused && m_PauseActive)
    {
        m_PausedDSPTotal += now - m_PauseStart;
        m_PauseStart = 0;
        m_PauseActive = false;
    }
    ForEachComponent(m_ActiveSources, [](AudioManagedComponent& component) { component.ApplyPauseState(); });
}

uint64_t AudioManager::GetDSPClock() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    unsigned high = 0;
    unsigned low = 0;
    m_FMODSystem->getDSPClock(&high, &low);
    // The cast must precede the shift, since shifting a 32-bit value by 32 is undefined. High 1
    // and low 5 give 4294967301.
    return (static_cast<uint64_t>(high) << 32) | low;
}

int AudioManager::GetNumOutputDrivers() const
{
    if (m_FMODSystem == nullptr)
        return 0;
    int numDrivers = 0;
    TAVIX_AUDIO_KIT_CHECK(kAudioManagerSourcePath, m_FMODSystem->getNumDrivers (&numDrivers));
    return numDrivers;
}

bool AudioManager::SelectOutputDriver(const AudioKit::Guid* identifier)
{
    if (m_FMODSystem == nullptr)
        return false;
    if (IsZeroIdentifier(identifier))
    {
        // Clears the stored choice, so a later change of the device list selects driver 0 again.
        m_SelectedDevice = {};
        return m_FMODSystem->setDriver(0) == AudioKit::kOK;
    }
    int count = 0;
    int current = 0;
    if (m_FMODSystem->getNumDrivers(&count) != AudioKit::kOK || m_FMODSystem->getDriver(&current) != AudioKit::kOK)
        return false;
    char name[kDeviceNameLength];
    AudioKit::Guid guid = {};
    if (m_FMODSystem->getDriverInfo(current, name, kDeviceNameLength, &guid) == AudioKit::kOK && SameIdentifier(guid, *identifier))
        return true;
    for (int driver = 0; driver < count; ++driver)
    {
        if (m_FMODSystem->getDriverInfo(driver, name, kDeviceNameLength, &guid) != AudioKit::kOK || !SameIdentifier(guid, *identifier))
            continue;
        const int result = m_FMODSystem->setDriver(driver);
        if (result == AudioKit::kOK)
        {
            SetConfigurationChanged(true);
            m_SelectedDevice = *identifier;
            return true;
        }
        // A driver whose output cannot be initialized puts the earlier one back and ends the
        // search; other errors let the loop go on to a later match.
        if (result == AudioKit::kErrOutputInit)
        {
            m_FMODSystem->setDriver(current);
            return false;
        }
    }
    return false;
}

void AudioManager::SetRequestedOutputDevice(const AudioKit::Guid* identifier)
{
    // Only records the wish; null clears it.
    m_RequestedDevice = identifier != nullptr ? *identifier : AudioKit::Guid{};
}

int AudioManager::SystemCallback(AudioKit::System* system, int type, void* /*data1*/, void* data2)
{
    if (type == AudioKit::kSystemCallbackDeviceListChanged)
    {
        int count = 0;
        const int result = system->getNumDrivers(&count);
        // With no driver left there is nothing to select, so the current choice is kept.
        if (result != AudioKit::kOK || count == 0)
            return result;
        AudioManager* manager = GetAudioManagerPtr();
        if (manager == nullptr)
            return AudioKit::kOK;
        // Copied because SelectOutputDriver writes m_SelectedDevice while it works from the
        // pointer it is given.
        const AudioKit::Guid selected = manager->m_SelectedDevice;
        if (!manager->SelectOutputDriver(&selected))
        {
            WarningString(Format("Default audio device was changed, but the audio system failed to initialize it (%s). "
                                 "Attempting to reset sound system.",
                                 AudioKitErrorText(result)));
            manager->m_ResetRequested = true;
        }
        return AudioKit::kOK;
    }
    if (type == AudioKit::kSystemCallbackThreadCreated)
        return data2 != nullptr ? AudioKit::kErrInvalidParam : AudioKit::kOK;
    return AudioKit::kOK;
}

void AudioManager::ProcessConfigurationChange()
{
    if (!m_ConfigurationChanged)
        return;
    // Both flags are cleared before the callbacks run, so a change made by a callback is kept for
    // a later pass instead of being lost.
    m_ConfigurationChanged = false;
    const bool deviceWasChanged = m_DeviceChanged;
    m_DeviceChanged = false;
    // The depth is compared before it grows: the outer call sees 0 and one nested call sees 1, and
    // both dispatch; a third sees 2 and logs the error. The decrement at the end runs on both
    // paths.
    if (m_ConfigurationChangeDepth++ >= kMaxConfigurationChangeDepth)
    {
        ErrorString("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls have "
                    "been aborted after two recursions. Use the deviceWasChanged argument to only call "
                    "AudioSettings.SetConfiguration in response to device changes.");
    }
    else
    {
        s_AudioConfigurationChangedCallbacks.Invoke();
        if (ScriptingMethod* method = GetAudioScriptingClasses().audioSettingsInvokeOnAudioConfigurationChanged)
        {
            ScriptingInvocation invocation(method);
            invocation.AddBoolean(deviceWasChanged);
            ScriptingException* exception = nullptr;
            invocation.Invoke(&exception);
        }
    }
    --m_ConfigurationChangeDepth;
}

void AudioManager::AddAudioSource(AudioListNode& activeNode)
{
    PushFront(m_ActiveSources, activeNode);
}

void AudioManager::RemoveAudioSource(AudioListNode& activeNode, AudioListNode& scheduledNode)
{
    // Both nodes leave together; a scheduled node left behind would put the source back on the
    // active list through activeSibling.
    activeNode.RemoveFromList();
    scheduledNode.RemoveFromList();
}

void AudioManager::ScheduleSource(AudioListNode& activeNode, AudioListNode& scheduledNode, double startTime)
{
    // Scheduling again replaces the earlier start time and moves the source to the back, so starts
    // are handled in the order of their latest request.
    scheduledNode.RemoveFromList();
    scheduledNode.startTime = startTime;
    scheduledNode.activeSibling = &activeNode;
    m_ScheduledSources.PushBack(scheduledNode);
}

void AudioManager::UnscheduleSource(AudioListNode& scheduledNode)
{
    scheduledNode.RemoveFromList();
}

// The listener registered last is the one the manager's queries use.
void AudioManager::AddAudioListener(AudioListNode& node)
{
    PushFront(m_Listeners, node);
}

void AudioManager::RemoveAudioListener(AudioListNode& node)
{
    node.RemoveFromList();
}

void AudioManager::AddAudioMixer(AudioListNode& node)
{
    // A mixer already listed keeps its place, whereas a listener added again moves to the front.
    if (!node.IsInList())
        PushFront(m_Mixers, node);
}

void AudioManager::AddReverbZone(AudioListNode& node)
{
    if (!node.IsInList())
        PushFront(m_ReverbZones, node);
}

void AudioManager::ReapplySourceRouting(const AudioMixer* mixer)
{
    ForEachComponent(m_ActiveSources, [mixer](AudioManagedComponent& component) { component.ReapplyRouting(mixer); });
}

AudioManagedComponent* AudioManager::GetAudioListener() const
{
    return m_Listeners.IsEmptyHead() ? nullptr : static_cast<AudioListNode*>(m_Listeners.next)->component;
}

AudioPluginEntry* AudioManager::GetSpatializerDefinition()
{
    if (m_SpatializerPlugin.empty())
        return nullptr;
    dynamic_array<AudioPluginEntry*> spatializers(MemoryLabel::TempAlloc);
    GetSpatializerEntries(spatializers);
    for (AudioPluginEntry* entry : spatializers)
    {
        // Names must match exactly, case included; the first match wins, and no match gives null,
        // as does an unset name.
        if (std::strcmp(entry->GetDefinition()->name, m_SpatializerPlugin.c_str()) == 0)
            return entry;
    }
    return nullptr;
}

void AudioManager::RefreshScriptBuffersCallback(void* manager)
{
    static_cast<AudioManager*>(manager)->RefreshScriptBuffers();
}

void AudioManager::RefreshScriptBuffers()
{
    // The cache is made at the first refresh and deleted in CleanupBeforeDestroy.
    if (m_ScriptBufferCache == nullptr)
        m_ScriptBufferCache = TAVIX_NEW(ScriptAudioBufferCache, MemoryLabel::NewDelete); // refreshes itself
    else
        m_ScriptBufferCache->Refresh();
}
