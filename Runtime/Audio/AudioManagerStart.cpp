// The audio manager's kit life cycle: start (the output device with its fall-backs, the master unit,
// the group tree), close, reset, after-load and the reverb reroute.
#include <cstring>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioCustomFilter.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/AudioDataStream.h"
#include "Runtime/Audio/AudioEffectPlugins.h"
#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioMixer.h"
#include "Runtime/Audio/ReverbZone.h"
#include "Runtime/Audio/DSPClockInfo.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/PlayerSettingsQueries.h"
#include "Runtime/Serialization/AfterLoadMode.h"

namespace
{
// The kit debug level the manager asks for (set at static initialisation).
unsigned s_DesiredKitDebugLevel = 0x9000000;

constexpr unsigned kStreamBufferSize = 64000;
constexpr unsigned kStreamBufferUnit = 8;
constexpr int kMaxInputChannels = 8;
// A project speaker mode equal to this value is passed to the kit even when the device reports a
// lower one.
constexpr int kSpeakerModeNeverLowered = 7;
constexpr int kNoFileBlockAlignment = -1;
constexpr size_t kReverbNameCompareLength = 11; // "SFX Reverb" with its terminator

// The phone's driver data for the kit's start: audio category, a zero byte, mix-with-others, two zeros.
struct KitDriverData
{
    // init receives this struct as raw memory, so the order and widths of the fields are a
    // contract with the kit: four bytes of category, then four single bytes, eight in total.
    uint32_t audioCategory;
    uint8_t zero0;
    uint8_t mixWithOthers;
    uint8_t zero1;
    uint8_t zero2;
};
enum AudioCategory : uint32_t
{
    kAudioCategoryAmbient = 1,
    kAudioCategorySolo = 2,
    kAudioCategoryPlayAndRecord = 4,
};

// Without a settings object the default AudioSession decides. The result lives on the caller's
// stack, and the same copy serves both init attempts in InitOutputDevice.
KitDriverData MakeDriverData()
{
    const PlayerSettingsQueries* settings = GetPlayerSettingsQueries();
    const PlayerSettingsQueries::AudioSession session =
        settings != nullptr ? settings->GetAudioSession() : PlayerSettingsQueries::AudioSession{};
    const bool record = session.prepareForRecording;
    const bool muteOthers = session.muteOtherAudioSources;
    KitDriverData data = {};
    // Recording wins over muting for the category, while the mix flag follows muting alone.
    // Recording without muting gives category 4 with mixWithOthers 1; muting without recording
    // gives category 2 with mixWithOthers 0; neither gives category 1 with mixWithOthers 1.
    data.audioCategory = record ? kAudioCategoryPlayAndRecord : (muteOthers ? kAudioCategorySolo : kAudioCategoryAmbient);
    data.mixWithOthers = muteOthers ? 0 : 1;
    return data;
}

// Sets the level only when the kit reports a different one. A failed read ends the attempt
// quietly, and an unsupported level is logged but does not stop the start.
void SetUpKitDebugOutput()
{
    unsigned level = 0;
    if (AudioKit::GetDebugLevel(&level) != AudioKit::kOK || level == s_DesiredKitDebugLevel)
        return;
    if (AudioKit::SetDebugLevel(s_DesiredKitDebugLevel) == AudioKit::kErrUnsupported)
        ErrorString("This version of FMOD does not support debug output. Please rebuild Tavix with the Debug (-D postfixed) "
                    "version of the FMOD libraries, or turn off the FMOD logging switches.");
}
} // namespace

// Starts the kit, on a new system object or on one that CloseFMOD closed and kept. Creation,
// memory callbacks and file callbacks belong to the first case only; every step after them runs on
// each start. The order is fixed: the output device must be running before the master group, the
// clock and the group tree are set up.
bool AudioManager::InitFMOD()
{
    if (m_DisableAudio)
        return false;
    SetUpKitDebugOutput();
    if (m_FMODSystem == nullptr)
    {
        // The kit accepts its memory functions only before the first system exists, so this must
        // stay ahead of SystemCreate.
        AudioKit::MemoryInitialize(nullptr, 0, &FMODMemoryAlloc, &FMODMemoryRealloc, &FMODMemoryFree, AudioKit::kMemoryAll);
        if (!CheckFMODResult(AudioKit::SystemCreate(&m_FMODSystem), "FMOD failed to initialize ... "))
        {
            // Null makes the next call begin again with the creation of the system.
            m_FMODSystem = nullptr;
            return false;
        }
        m_FMODSystem->setFileSystem(&FMODFileOpen, &FMODFileClose, &FMODFileRead, &FMODFileSeek, nullptr, nullptr,
                                    kNoFileBlockAlignment);
    }
    unsigned version = 0;
    TAVIX_AUDIO_KIT_CHECK(kAudioManagerSourcePath, m_FMODSystem->getVersion(&version));
    if (!CheckFMODResult(m_FMODSystem->setStreamBufferSize(kStreamBufferSize, kStreamBufferUnit), "FMOD failed to initialize ... "))
        return false;
    if (!CheckFMODResult(m_FMODSystem->setCallback(&AudioManager::SystemCallback), "FMOD failed to setup system callbacks ... "))
        return false;
    if (!CheckFMODResult(m_FMODSystem->set3DRolloffCallback(&AudioSource::AudioSourceRolloffCallback),
                         "FMOD failed to setup channel callbacks ... "))
        return false;

    // InitOutputDevice has its own fall-backs, so a false result means that even those did not
    // help. CloseFMOD still needs the system and leaves the pointer set, so release comes after
    // it. Setting m_DisableAudio makes later calls of InitFMOD and OnAfterLoad return at once, and
    // mixers then treat audio as not running.
    if (!InitOutputDevice())
    {
        CloseFMOD();
        m_FMODSystem->release();
        m_FMODSystem = nullptr;
        m_DisableAudio = true;
        return false;
    }
    if (!CheckFMODResult(m_FMODSystem->getMasterChannelGroup(&m_ChannelGroup_FMODMaster), "FMOD failed to setup channel groups ... "))
        return false;

    DSPClockInfo& clock = GetDSPClockInfo();
    int rate = 0;
    m_FMODSystem->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
    unsigned bufferLength = 0;
    m_FMODSystem->getDSPBufferSize(&bufferLength, nullptr);
    clock.sampleRate.store(static_cast<uint32_t>(rate), std::memory_order_relaxed);
    clock.bufferLength.store(bufferLength, std::memory_order_relaxed);
    // The clock is stored last and with release order: a thread that reads this value with acquire
    // order also sees the sample rate and buffer length stored before it.
    clock.dspClock.store(GetDSPClock(), std::memory_order_release);

    m_MasterDSP = CreateMasterDSP(m_FMODSystem);
    TAVIX_AUDIO_KIT_CHECK(kAudioManagerSourcePath, m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL));

    const char* const kGroupFailure = "FMOD failed to setup channel groups ... ";
    if (!CheckFMODResult(m_FMODSystem->createChannelGroup("FX_IgnoreVol", &m_ChannelGroup_FX_IgnoreVolume), kGroupFailure) ||
        !CheckFMODResult(m_FMODSystem->createChannelGroup("FX_UseVol", &m_ChannelGroup_FX_UseVolume), kGroupFailure) ||
        !CheckFMODResult(m_FMODSystem->createChannelGroup("NoFX_IgnoreVol", &m_ChannelGroup_NoFX_IgnoreVolume), kGroupFailure) ||
        !CheckFMODResult(m_FMODSystem->createChannelGroup("NoFX_UseVol", &m_ChannelGroup_NoFX_UseVolume), kGroupFailure))
        return false;
    // Builds two branches under the master group, each with the UseVol group inside the IgnoreVol
    // group. OnAfterLoad sets m_Volume on the UseVol groups only, and group volumes multiply down
    // the tree. With m_Volume at 0.5, a channel in FX_UseVol is halved while one directly in
    // FX_IgnoreVol keeps its level.
    if (!CheckFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_FX_IgnoreVolume), kGroupFailure) ||
        !CheckFMODResult(m_ChannelGroup_FX_IgnoreVolume->addGroup(m_ChannelGroup_FX_UseVolume), kGroupFailure) ||
        !CheckFMODResult(m_ChannelGroup_FMODMaster->addGroup(m_ChannelGroup_NoFX_IgnoreVolume), kGroupFailure) ||
        !CheckFMODResult(m_ChannelGroup_NoFX_IgnoreVolume->addGroup(m_ChannelGroup_NoFX_UseVolume), kGroupFailure))
        return false;

    RerouteSFXReverb();
    // The casts are unchecked, so each node in this list must belong to a ReverbZone. The loop
    // makes the zones' reverbs again after a restart, since CloseFMOD released them.
    for (ListElement* element = m_ReverbZones.next; element != &m_ReverbZones; element = element->next)
        static_cast<ReverbZone*>(static_cast<AudioListNode*>(element)->component)->CreateKitReverb();

    // Records the settings as requested, which replaces a speaker mode that InitOutputDevice
    // lowered for the device. OnAfterLoad compares these values with the settings; if the lowered
    // mode stayed here, each later load would look like a change and restart the kit.
    m_Applied.speakerMode = m_DefaultSpeakerMode;
    m_Applied.sampleRate = m_SampleRate;
    m_Applied.dspBufferSize = m_DSPBufferSize;
    m_Applied.virtualVoiceCount = m_VirtualVoiceCount;
    m_Applied.realVoiceCount = m_RealVoiceCount;
    m_Applied.virtualizeEffects = m_VirtualizeEffects;
    // After CloseFMOD this is already null; the test covers a start that had no close before it.
    if (m_SoundManager != nullptr)
        TAVIX_DELETE(m_SoundManager, MemoryLabel::Audio);
    m_SoundManager = TAVIX_NEW(SoundManager, MemoryLabel::Audio);
    return true;
}

// Configures the closed system and then initialises it. Speaker mode, buffer size, software format
// and software channel count must be set before init, which is why init comes last. Several steps
// have a fall-back of their own: no driver leads to the no-sound output, a refused speaker mode to
// stereo, a refused sample rate to the kit's rate, and a failed init to the no-sound output.
bool AudioManager::InitOutputDevice()
{
    CheckConsistency();
    int numDrivers = 0;
    // A failed query counts as having no driver, so the start goes on with the no-sound output.
    if (!CheckFMODResult(m_FMODSystem->getNumDrivers(&numDrivers), "FMOD failed to get number of drivers ... "))
        numDrivers = 0;
    if (numDrivers == 0 || m_DisableAudio)
    {
        if (!CheckFMODResult(m_FMODSystem->setOutput(AudioKit::kOutputNoSound), "FMOD failed to initialize nosound device ... "))
            return false;
    }
    int driver = 0;
    m_FMODSystem->getDriver(&driver);
    if (!CheckFMODResult(m_FMODSystem->getDriverCaps(driver, &m_DeviceCaps, nullptr, &m_DeviceSpeakerMode),
                         "FMOD failed to get driver capabilities ... "))
        return false;

    m_Applied.speakerMode = m_DefaultSpeakerMode;
    m_Applied.sampleRate = m_SampleRate;
    m_Applied.dspBufferSize = m_DSPBufferSize;
    m_Applied.virtualVoiceCount = m_VirtualVoiceCount;
    m_Applied.realVoiceCount = m_RealVoiceCount;
    m_Applied.virtualizeEffects = m_VirtualizeEffects;
    // Lowers the mode to what the device reports, but does not raise it. Project mode 5 on a
    // device with mode 2 gives 2, project mode 2 on a device with mode 5 stays 2, and project mode
    // 7 stays 7.
    if (m_DeviceSpeakerMode < m_DefaultSpeakerMode && m_DefaultSpeakerMode != kSpeakerModeNeverLowered)
        m_Applied.speakerMode = m_DeviceSpeakerMode;

    KitDriverData driverData = MakeDriverData();

    if (m_FMODSystem->setSpeakerMode(m_Applied.speakerMode) != AudioKit::kOK)
    {
        WarningString("FMOD could not set speaker mode to the one specified in the project settings. Falling back to stereo.");
        if (!CheckFMODResult(m_FMODSystem->setSpeakerMode(AudioKit::kSpeakerModeStereo), "FMOD failed to set speaker mode ... "))
            return false;
    }

    // The kit's own length is read once, before setDSPBufferSize below first replaces it. A
    // project value of 0 can then return to it: if the kit reports 1024 and the project goes from
    // 256 back to 0, the length becomes 1024 again, not 256.
    if (m_DefaultDSPBufferSize == 0)
    {
        unsigned length = 0;
        m_FMODSystem->getDSPBufferSize(&length, nullptr);
        m_DefaultDSPBufferSize = static_cast<int>(length);
    }
    unsigned currentLength = 0;
    int numBuffers = 0;
    // The number of buffers is read only to be passed back unchanged; the project chooses just the
    // length.
    if (!CheckFMODResult(m_FMODSystem->getDSPBufferSize(&currentLength, &numBuffers), "FMOD failed to get number of DSP buffers"))
        return false;
    const int bufferLength = m_DSPBufferSize != 0 ? m_DSPBufferSize : m_DefaultDSPBufferSize;
    if (!CheckFMODResult(m_FMODSystem->setDSPBufferSize(static_cast<unsigned>(bufferLength), numBuffers),
                         "FMOD failed to set DSP Buffer size ... "))
        return false;

    int rate = 0;
    int format = 0;
    int resampler = 0;
    if (!CheckFMODResult(m_FMODSystem->getSoftwareFormat(&rate, &format, nullptr, nullptr, &resampler, nullptr),
                         "FMOD failed to get driver capabilities ... "))
        return false;
    // A project rate of 0 keeps the rate the kit reports, and format and resampler go back as they
    // were read. When the kit rejects the parameters, the second call repeats them with its own
    // rate; other errors go straight to the check below.
    int result = m_FMODSystem->setSoftwareFormat(m_Applied.sampleRate != 0 ? m_Applied.sampleRate : rate, format, 0,
                                                 kMaxInputChannels, resampler);
    if (result == AudioKit::kErrInvalidParam)
        result = m_FMODSystem->setSoftwareFormat(rate, format, 0, kMaxInputChannels, resampler);
    if (!CheckFMODResult(result, "FMOD failed to get driver capabilities ... "))
        return false;

    // Real voices are the channels the software mixer mixes, and virtual voices are the channels
    // init makes available. With 32 and 512, up to 512 channels can be playing while at most 32 of
    // them are mixed.
    if (!CheckFMODResult(m_FMODSystem->setSoftwareChannels(m_RealVoiceCount), "FMOD failed to set software channel count ... "))
        return false;

    // The first failure is not final: a machine whose device cannot be opened still gets a running
    // kit without sound. The result of setOutput is not looked at, because the second init
    // decides.
    if (m_FMODSystem->init(m_VirtualVoiceCount, 0, &driverData) != AudioKit::kOK)
    {
        ErrorString("FMOD failed to initialize the output device, attempting to initialize the null output.");
        m_FMODSystem->setOutput(AudioKit::kOutputNoSound);
        if (!CheckFMODResult(m_FMODSystem->init(m_VirtualVoiceCount, 0, &driverData), "FMOD failed to initialize ... "))
            return false;
    }
    return true;
}

// Moves the kit's reverb units from the inputs of the master head's parent to a unit two inputs
// below the head, so that their output passes through the head as well. It needs a master group,
// and it returns without a change when the head, its parent or the target is absent.
void AudioManager::RerouteSFXReverb()
{
    if (m_FMODSystem == nullptr || m_ChannelGroup_FMODMaster == nullptr)
        return;
    m_FMODSystem->update();
    AudioKit::DSP* dspMaster = nullptr;
    TAVIX_AUDIO_KIT_CHECK(kAudioManagerSourcePath, m_ChannelGroup_FMODMaster->getDSPHead(&dspMaster));
    if (dspMaster == nullptr)
        return;
    AudioKit::DSP* dspMasterParent = nullptr;
    AudioKit::DSP* dspTarget = nullptr;
    TAVIX_AUDIO_KIT_CHECK(kAudioManagerSourcePath, dspMaster->getOutput(0, &dspMasterParent, NULL));
    TAVIX_AUDIO_KIT_CHECK(kAudioManagerSourcePath, dspMaster->getInput(0, &dspTarget, NULL));
    // The target is found by following input 0 twice from the head. If the head has no input, the
    // pointer stays null and the function returns below.
    if (dspTarget != nullptr)
        TAVIX_AUDIO_KIT_CHECK(kAudioManagerSourcePath, dspTarget->getInput(0, &dspTarget, NULL));
    if (dspMasterParent == nullptr || dspTarget == nullptr)
        return;
    int numInputs = 0;
    TAVIX_AUDIO_KIT_CHECK(kAudioManagerSourcePath, dspMasterParent->getNumInputs(&numInputs));
    for (int n = 0; n < numInputs; ++n)
    {
        AudioKit::DSP* dspToBeRerouted = nullptr;
        if (TAVIX_AUDIO_KIT_CHECK(kAudioManagerSourcePath, dspMasterParent->getInput(n, &dspToBeRerouted, NULL)) != AudioKit::kOK)
            continue;
        char namebuf[32] = {};
        TAVIX_AUDIO_KIT_CHECK(kAudioManagerSourcePath, dspToBeRerouted->getInfo(namebuf, NULL, NULL, NULL, NULL));
        // Comparing the terminator too makes this an exact match: a longer name that starts with
        // the same ten characters is passed over. The zero-filled buffer is larger than the eleven
        // bytes compared.
        if (std::memcmp(namebuf, "SFX Reverb", kReverbNameCompareLength) != 0)
            continue;
        // Cuts the outputs only, so whatever feeds the reverb unit stays connected while it gets
        // its new place.
        TAVIX_AUDIO_KIT_CHECK(kAudioManagerSourcePath, dspToBeRerouted->disconnectAll(false, true));
        TAVIX_AUDIO_KIT_CHECK(kAudioManagerSourcePath, dspTarget->addInput(dspToBeRerouted, NULL));
        // The unit left the parent's inputs: the next one now has this index.
        --n;
        // With three inputs and the reverb at index 1, n goes back to 0 and the count to 2; the
        // next turn then reads the former input 2 at index 1.
        --numInputs;
    }
}

// Releases everything built on the kit before closing it, but keeps the system object for the next
// InitFMOD. It must also work after a start that stopped early, hence the null tests on the sound
// manager, the groups and the master unit.
void AudioManager::CloseFMOD()
{
    if (m_FMODSystem == nullptr)
        return;
    // Custom filters keep their bypass for the restart; sources and listeners release their kit
    // objects. Every clip lets its sound go, then the sound manager destroys them all.
    AudioCustomFilter::ForEach([](AudioCustomFilter& filter) { filter.SaveBypassState(); });
    {
        // Objects are found by type and not through the manager's lists, so being in a list makes
        // no difference here.
        dynamic_array<Object*> sources(MemoryLabel::Audio);
        Object::FindObjectsOfType(TypeOf<AudioSource>(), sources, false);
        for (Object* source : sources)
            static_cast<AudioSource*>(source)->ReleaseKitObjects();
        dynamic_array<Object*> listeners(MemoryLabel::Audio);
        Object::FindObjectsOfType(TypeOf<AudioListener>(), listeners, false);
        for (Object* listener : listeners)
            static_cast<AudioListener*>(listener)->ReleaseFilterDSPs();
        AudioCustomFilter::ForEach([](AudioCustomFilter& filter) { filter.Cleanup(); });
        dynamic_array<Object*> mixers(MemoryLabel::Audio);
        Object::FindObjectsOfType(TypeOf<AudioMixer>(), mixers, false);
        for (Object* mixer : mixers)
            static_cast<AudioMixer*>(mixer)->ReleaseRuntime();
        dynamic_array<Object*> zones(MemoryLabel::Audio);
        Object::FindObjectsOfType(TypeOf<ReverbZone>(), zones, false);
        for (Object* zone : zones)
            static_cast<ReverbZone*>(zone)->ReleaseKitReverb();
    }
    if (m_SoundManager != nullptr)
    {
        dynamic_array<Object*> clips(MemoryLabel::Audio);
        Object::FindObjectsOfType(TypeOf<AudioClip>(), clips, false);
        for (Object* clip : clips)
            static_cast<AudioClip*>(clip)->ReleaseSound();
        TAVIX_DELETE(m_SoundManager, MemoryLabel::Audio);
        m_SoundManager = nullptr;
    }
    // The array holds the addresses of the members, so the loop can both release each group and
    // clear the manager's pointer to it.
    AudioKit::ChannelGroup** const groups[] = {&m_ChannelGroup_FX_IgnoreVolume, &m_ChannelGroup_NoFX_IgnoreVolume,
                                               &m_ChannelGroup_FX_UseVolume, &m_ChannelGroup_NoFX_UseVolume};
    for (AudioKit::ChannelGroup** group : groups)
    {
        if (*group != nullptr)
            (*group)->release();
        *group = nullptr;
    }
    if (m_MasterDSP != nullptr)
        m_MasterDSP->release();
    m_MasterDSP = nullptr;
    // The master group came from the system and is not released here. Clearing the pointer also
    // makes RerouteSFXReverb return early until the next start.
    m_ChannelGroup_FMODMaster = nullptr;
    m_FMODSystem->close();
}

// Restarts the kit and then rebuilds what CloseFMOD took down. Clips reload before the sources
// that play them run their after-load step again. The restart may end without a system, so callers
// must test m_FMODSystem afterwards, as OnAfterLoad does.
void AudioManager::ResetSoundSystem()
{
    if (m_FMODSystem == nullptr)
        return;
    CloseFMOD();
    InitFMOD();
    dynamic_array<Object*> clips(MemoryLabel::Audio);
    Object::FindObjectsOfType(TypeOf<AudioClip>(), clips, false);
    for (Object* clip : clips)
        static_cast<AudioClip*>(clip)->ReloadFromDisk();
    AudioCustomFilter::ForEach([](AudioCustomFilter& filter) { filter.RestoreAfterReset(); });
    dynamic_array<Object*> sources(MemoryLabel::Audio);
    Object::FindObjectsOfType(TypeOf<AudioSource>(), sources, false);
    for (Object* source : sources)
        static_cast<AudioSource*>(source)->OnAfterLoad(kAfterLoadFromCopy);
    for (ListElement* element = m_Listeners.next; element != &m_Listeners; element = element->next)
        static_cast<AudioListener*>(static_cast<AudioListNode*>(element)->component)->ApplyFilters();
    // Only the pending flag is raised; a device change recorded earlier through
    // SetConfigurationChanged stays recorded. The direct call handles the change now and not at a
    // later update.
    m_ConfigurationChanged = true;
    ProcessConfigurationChange();
}

// Brings the kit in line with the loaded settings by the smallest step: a first start, a full
// restart, or an update of the active sources. Volume and rolloff scale need no restart and are
// set each time the function gets to its end.
void AudioManager::OnAfterLoad(unsigned /*modeFlags*/)
{
    if (m_DisableAudio)
        return;
    if (m_FMODSystem == nullptr)
    {
        InitFMOD();
        m_ListenerPause = false;
        if (m_FMODSystem == nullptr)
            return;
    }
    // These settings are fixed when the kit is initialised, so a difference in one of them needs a
    // restart. Changing the sample rate from 0 to 48000 restarts the kit; changing the volume does
    // not.
    const bool restart = m_Applied.sampleRate != m_SampleRate || m_Applied.dspBufferSize != m_DSPBufferSize ||
                         m_Applied.speakerMode != m_DefaultSpeakerMode ||
                         m_Applied.virtualVoiceCount != m_VirtualVoiceCount || m_Applied.realVoiceCount != m_RealVoiceCount;
    if (restart)
    {
        ResetSoundSystem();
        if (m_FMODSystem == nullptr)
            return;
    }
    else if (m_Applied.virtualizeEffects != m_VirtualizeEffects)
    {
        // Effect virtualisation can change while the kit runs, so the new value is recorded and
        // only the active sources are told. The casts need each node in this list to belong to an
        // AudioSource.
        m_Applied.virtualizeEffects = m_VirtualizeEffects;
        for (ListElement* element = m_ActiveSources.next; element != &m_ActiveSources; element = element->next)
            static_cast<AudioSource*>(static_cast<AudioListNode*>(element)->component)->UpdateEffectsActivity(true);
    }
    m_AppliedVolume = m_Volume;
    if (m_ChannelGroup_FX_UseVolume != nullptr)
        TAVIX_AUDIO_KIT_CHECK(kAudioManagerSourcePath, m_ChannelGroup_FX_UseVolume->setVolume(m_Volume));
    if (m_ChannelGroup_NoFX_UseVolume != nullptr)
        TAVIX_AUDIO_KIT_CHECK(kAudioManagerSourcePath, m_ChannelGroup_NoFX_UseVolume->setVolume(m_Volume));
    // The arguments are Doppler scale, distance factor and rolloff scale. The kit's own Doppler is
    // set to zero, and m_DopplerFactor is not passed here.
    TAVIX_AUDIO_KIT_CHECK(kAudioManagerSourcePath, m_FMODSystem->set3DSettings(0.0f, 1.0f, m_RolloffScale));
}

// Opens a sound whose bytes come from the stream through the four user file callbacks. The stream
// must therefore outlive the kit's use of the sound.
SoundHandle::Instance* AudioManager::CreateStreamSound(AudioDataStream* stream, int audioType, int sampleFormat, int frequency,
                                                       int channels, bool streamed, bool compressed, AudioClip* clip)
{
    if (m_FMODSystem == nullptr)
        return nullptr;
    constexpr unsigned kDecodeBufferSize = 0x4000;
    AudioKit::CreateSoundExInfo exinfo = {};
    exinfo.size = AudioKit::kCreateSoundExInfoSize;
    exinfo.format = sampleFormat;
    exinfo.decodeBufferSize = kDecodeBufferSize;
    exinfo.suggestedSoundType = audioType;
    exinfo.numChannels = channels;
    exinfo.defaultFrequency = frequency;
    exinfo.userData = stream;
    exinfo.userOpen = &StreamFileOpen;
    exinfo.userClose = &StreamFileClose;
    exinfo.userRead = &StreamFileRead;
    exinfo.userSeek = &StreamFileSeek;
    unsigned mode = audioType == AudioKit::kSoundTypeMPEG ? 0x8051u : 0x2000051u;
    // Streaming takes precedence: with both flags set the sound is a stream, and with neither it
    // is loaded as a decoded sample.
    mode |= streamed ? AudioKit::kModeCreateStream : (compressed ? AudioKit::kModeCreateCompressed : AudioKit::kModeCreateSample);
    // Raw data has no header, so the kit relies on the format, channel count and frequency given
    // above.
    if (audioType == AudioKit::kSoundTypeRaw)
        mode |= AudioKit::kModeOpenRaw;
    SoundHandle::Instance* instance = nullptr;
    // The name argument carries the stream's address and not text; StreamFileOpen stands in for
    // the kit's normal file opening.
    const int result = CreateFMODSound(reinterpret_cast<const char*>(stream), mode, clip, 0, 0, &exinfo, &instance);
    if (result != AudioKit::kOK)
    {
        // The error is stored for the caller to query but not logged, unlike a failure that goes
        // through CheckFMODResult.
        m_LastErrorString = AudioKitErrorText(result);
        m_LastFMODResult = result;
        return nullptr;
    }
    return instance;
}

// Makes a sound with no file behind it: the kit asks moviepcmread for samples, with the clip as
// its user data.
SoundHandle::Instance* AudioManager::CreateMovieSound(AudioClip* clip)
{
    if (m_FMODSystem == nullptr)
        return nullptr;
    constexpr unsigned kMovieLength = 0xFFFFFFFFu;
    constexpr int kMovieFrequency = 22050;
    constexpr unsigned kMovieDecodeBufferSize = 0x1000;
    constexpr unsigned kMovieMode = 0x20004D1u;
    AudioKit::CreateSoundExInfo exinfo = {};
    exinfo.size = AudioKit::kCreateSoundExInfoSize;
    // The length is in bytes and only has to exceed any real playing time. Mono 16-bit at 22050 Hz
    // uses 44100 bytes a second, so this lasts about 27 hours.
    exinfo.length = kMovieLength;
    exinfo.numChannels = 1;
    exinfo.defaultFrequency = kMovieFrequency;
    exinfo.format = AudioKit::kPCMFormat16;
    exinfo.decodeBufferSize = kMovieDecodeBufferSize;
    exinfo.pcmReadCallback = &AudioClip::moviepcmread;
    exinfo.userData = clip;
    SoundHandle::Instance* instance = nullptr;
    const int result = CreateFMODSound(nullptr, kMovieMode, clip, 0, 0, &exinfo, &instance);
    if (result != AudioKit::kOK)
    {
        m_LastErrorString = AudioKitErrorText(result);
        m_LastFMODResult = result;
        return nullptr;
    }
    return instance;
}
