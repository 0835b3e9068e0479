#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

#include <condition_variable>
#include <deque>
#include <thread>

#include "Platform/Audio/AudioKitChannel.h"
#include "Platform/Audio/AudioKitChannelGroup.h"
#include "Platform/Audio/AudioKitDSP.h"
#include "Platform/Audio/AudioKitDecoder.h"
#include "Platform/Audio/AudioKitDrivers.h"
#include "Platform/Audio/AudioKitReverb.h"
#include "Platform/Audio/AudioKitSound.h"
#include "Platform/Audio/AudioKitTypes.h"

// The audio kit's system object: drivers, output, software format and the mixing graph (a root unit
// fed by the master group's head). Configure before init; init starts the output (and with it the
// mixer); close stops it and frees every group and unit still alive; release frees the system.
// All operations run on the main thread except pullFrames (the output's thread) and mixManual (the
// caller's thread).
namespace AudioKit
{
// Debug output level (process-wide). Bit 0 prints every failed kit call to the standard error.
int GetDebugLevel(unsigned* level);
int SetDebugLevel(unsigned level);
constexpr unsigned kDebugLevelErrors = 0x1;

// The kit's version word.
constexpr unsigned kKitVersion = 0x00010000;

int SystemCreate(System** system);

class System
{
public:
    int release();

    int getVersion(unsigned* version) const;
    int setFileSystem(FileOpenCallback open, FileCloseCallback close, FileReadCallback read, FileSeekCallback seek,
                      void* asyncRead, void* asyncCancel, int blockAlign);
    // Opens name through the file callbacks (the C library when none are set) and reads it whole
    // into memory from the kit's heap (kMemoryStreamFile); free it with KitFree.
    int readFile(const char* name, void** data, unsigned* length);
    int setStreamBufferSize(unsigned size, unsigned unit);
    int getStreamBufferSize(unsigned* size, unsigned* unit) const;
    int setCallback(SystemCallback callback);
    int set3DRolloffCallback(Rolloff3DCallback callback);

    int getNumDrivers(int* count);
    int getDriverInfo(int id, char* name, int nameLength, Guid* guid);
    // caps and speakerMode of the driver, or of the no-sound output when that is the output type.
    int getDriverCaps(int id, unsigned* caps, int* controlPanelOutputRate, int* speakerMode);
    int getDriver(int* driver) const;
    // Before init: the driver init will open. After: reopens the output on it; kErrOutputInit when it
    // cannot start (the system then has no output until a driver starts).
    int setDriver(int driver);
    int setOutput(int output);
    int getOutput(int* output) const;

    int setSpeakerMode(int speakerMode);
    int getSpeakerMode(int* speakerMode) const;
    int setDSPBufferSize(unsigned length, int numBuffers);
    int getDSPBufferSize(unsigned* length, int* numBuffers) const;
    // rate 8000-192000 (and no more than a manual driver's rate), float format only, outputChannels 0
    // (from the speaker mode) or 1-8, maxInputChannels 0-32.
    int setSoftwareFormat(int rate, int format, int outputChannels, int maxInputChannels, int resampler);
    int getSoftwareFormat(int* rate, int* format, int* outputChannels, int* maxInputChannels, int* resampler,
                          int* bits) const;
    int setSoftwareChannels(int count);
    int getSoftwareChannels(int* count) const;
    // The doppler scale is kept for the caller: the kit applies no doppler of its own.
    int set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale);
    int get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale) const;
    // Listener 0 only (kErrInvalidParam for another); any pointer may be null. Forward and up are
    // used as given (the caller normalises them); every 3D voice is panned and attenuated again.
    struct Listener
    {
        Vector position = {};
        Vector velocity = {};
        Vector forward = {0.0f, 0.0f, 1.0f};
        Vector up = {0.0f, 1.0f, 0.0f};
    };
    int set3DListenerAttributes(int listener, const Vector* position, const Vector* velocity, const Vector* forward,
                                const Vector* up);
    int get3DListenerAttributes(int listener, Vector* position, Vector* velocity, Vector* forward, Vector* up) const;

    // maxChannels: the virtual voices (1-4095).
    int init(int maxChannels, unsigned flags, void* extraDriverData);
    int close();
    // Per frame, main thread: delivers the end callbacks of channels that ended, chooses the real and
    // virtual voices (their callbacks), notices driver list changes (looked at every 250 ms) and
    // tells the system callback.
    int update();

    // Sounds (AudioKitSystemSounds.cpp). nameOrData is a path, or the data with kModeOpenMemory, or
    // unused with kModeOpenUser; info may be null except for those two. With kModeNonBlocking the
    // sound is returned at once in the loading open state.
    int createSound(const char* nameOrData, unsigned mode, CreateSoundExInfo* info, Sound** sound);
    int createStream(const char* nameOrData, unsigned mode, CreateSoundExInfo* info, Sound** sound);
    // channelIndex -1: any free channel. kErrNotReady while the sound is opening, kErrChannelAlloc
    // when every virtual voice plays; a stream already playing is stopped first.
    int playSound(int channelIndex, Sound* sound, bool paused, Channel** channel);
    // Plays a unit as a generator on a channel of its own: the unit leaves wherever it was
    // connected and is activated; the channel's gains and 3D state apply to its blocks. The unit
    // stays the caller's: the channel's end only disconnects it. Same failures as playSound.
    int playDSP(int channelIndex, DSP* dsp, bool paused, Channel** channel);
    int getChannelsPlaying(int* channels) const;
    // Channels mixed as real voices since the last update.
    int getRealChannelsPlaying(int* channels) const;

    int getMasterChannelGroup(ChannelGroup** group);
    int createChannelGroup(const char* name, ChannelGroup** group);
    int createDSP(const DSPDescription* description, DSP** dsp);
    // One of the kit's own unit types (AudioKitDSPTypes.h); kErrUnsupported for a number it has none for.
    int createDSPByType(int type, DSP** dsp);
    // A 3D reverb (AudioKitReverb.h); the first one makes the "SFX Reverb" unit under the root unit.
    int createReverb(Reverb** reverb);
    // Output samples mixed since init.
    int getDSPClock(unsigned* high, unsigned* low) const;

    // Mixes frames into out (interleaved, the software format's channels) when the output is manual;
    // kErrUnsupported on any other output, kErrUninitialized before init.
    int mixManual(float* out, unsigned frames);

    // Output side: fills frames of the output format, mixing blocks as needed.
    void pullFrames(float* out, unsigned frames);
    // Blocks in which a unit's non-finite samples were replaced by silence.
    uint64_t getSilencedBlockCount() const { return m_SilencedBlocks.load(std::memory_order_relaxed); }
    // Time spent mixing blocks since init, on whichever thread mixed them.
    uint64_t getMixNanoseconds() const { return m_MixNanoseconds.load(std::memory_order_relaxed); }
    int getVirtualChannelCount() const { return m_MaxChannels; }
    int MixRate() const { return m_MixRate; }
    int MixChannels() const { return m_MixChannels; }
    // The first output sample of the block being mixed (the mixer side).
    uint64_t BlockClock() const { return m_DSPClock.load(std::memory_order_acquire); }
    // The file callbacks set with setFileSystem; false when none are.
    bool GetFileCallbacks(FileCallbacks* callbacks) const;
    bool isInitialized() const { return m_Initialized; }

private:
    friend class DSP;
    friend class ChannelGroup;
    friend class Sound;
    friend class Channel;
    friend class Reverb;
    template <class T, class... Args>
    friend T* KitNew(Args&&... arguments);
    template <class T>
    friend void KitDelete(T* object);

    System();
    ~System();

    bool AllocateBuffers(DSP* dsp);
    void FreeBuffers(DSP* dsp);
    DSP* NewUnit(const DSPDescription& description, ChannelGroup* group);
    void ForgetUnit(DSP* dsp);
    void ForgetGroup(ChannelGroup* group);
    int OpenOutput();
    void CloseOutput();
    void MixBlock(float* out);
    const float* ProcessUnit(DSP* unit);
    const float* ProcessAndSumInputs(DSP* unit, float* sum, float unitGain, size_t count);
    bool RenderVoiceIntoSum(const DSPConnection& connection, float* sum, float unitGain, size_t count, bool first);
    // Writes the blocks of the channels owing frames this block (before any of them is read).
    void WriteOwedBlocks();
    int Fail(int result, const char* call) const;
    int ReleaseSound(Sound* sound);
    int EndChannel(Channel* channel);
    int RouteChannel(Channel* channel, ChannelGroup* group);
    void MoveChannelsToMaster(ChannelGroup* group);
    void ChooseVirtualVoices();
    void DeliverEndedChannels();
    void StopLoader();
    void LoaderMain();
    void CancelLoad(Sound* sound);
    const DriverInfo* CurrentDriver() const;
    int ReleaseReverb(Reverb* reverb);
    // The channel's send into the SFX Reverb unit follows its reverb Room value.
    void UpdateReverbSend(Channel* channel);
    // The SFX Reverb unit takes the properties of the reverb that weighs most at listener 0.
    void UpdateReverbProperties();

    // Configuration.
    int m_Output = kOutputAutoDetect;
    int m_Driver = 0;
    int m_SpeakerMode = kSpeakerModeStereo;
    int m_Rate = 0; // 0: the device rate
    int m_OutputChannels = 0;
    int m_MaxInputChannels = 6;
    int m_Resampler = 1;
    unsigned m_BlockLength = 1024;
    int m_NumBuffers = 4;
    int m_SoftwareChannels = 64;
    int m_MaxChannels = 0;
    unsigned m_StreamBufferSize = 16384;
    unsigned m_StreamBufferUnit = 2;
    float m_DopplerScale = 1.0f;
    float m_DistanceFactor = 1.0f;
    float m_RolloffScale = 1.0f;
    Listener m_Listener;
    // Listener 0's right axis (up x forward) and its length, kept with it: every 3D voice's pan needs them.
    Vector m_ListenerRight = {1.0f, 0.0f, 0.0f};
    float m_ListenerRightLength = 1.0f;
    FileOpenCallback m_FileOpen = nullptr;
    FileCloseCallback m_FileClose = nullptr;
    FileReadCallback m_FileRead = nullptr;
    FileSeekCallback m_FileSeek = nullptr;
    SystemCallback m_Callback = nullptr;
    Rolloff3DCallback m_RolloffCallback = nullptr;
    DriverList m_Drivers;
    std::chrono::steady_clock::time_point m_DriversChecked;
    bool m_DriversCheckedOnce = false;

    // Running state.
    bool m_Initialized = false;
    int m_MixChannels = 2;
    int m_MixRate = 48000;
    class Output* m_OutputObject = nullptr;
    DSP* m_Root = nullptr;
    ChannelGroup* m_Master = nullptr;
    std::vector<ChannelGroup*, KitAllocator<ChannelGroup*>> m_Groups;
    std::vector<DSP*, KitAllocator<DSP*>> m_Units;
    std::vector<Reverb*, KitAllocator<Reverb*>> m_Reverbs;
    DSP* m_SFXReverb = nullptr;

    // Sounds and channels (main thread), and the loader thread's queue.
    std::vector<Sound*, KitAllocator<Sound*>> m_Sounds;
    std::vector<Channel*, KitAllocator<Channel*>> m_Channels;
    uint64_t m_PlayOrder = 0;
    int m_RealChannels = 0;
    std::mutex m_LoaderLock;
    std::condition_variable m_LoaderWake;
    std::condition_variable m_LoaderDone;
    std::deque<Sound*, KitAllocator<Sound*>> m_LoaderQueue;
    Sound* m_LoaderCurrent = nullptr;
    std::thread m_Loader;
    bool m_LoaderStop = false;

    // Mixer side. The graph lock is held by every graph edit and by the mixer for one block.
    mutable std::recursive_mutex m_GraphLock;
    std::mutex m_PullLock;
    uint64_t m_BlockStamp = 0;
    Channel* m_OwingChannels = nullptr; // rendered into their sums this block, their own blocks not yet written
    float* m_Pending = nullptr; // one mixed block, m_PendingOffset frames of it already delivered
    unsigned m_PendingOffset = 0;
    std::atomic<uint64_t> m_DSPClock{0};
    std::atomic<uint64_t> m_SilencedBlocks{0};
    std::atomic<uint64_t> m_MixNanoseconds{0};
};
} // namespace AudioKit
