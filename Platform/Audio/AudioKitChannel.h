#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "Platform/Audio/AudioKitSoundTypes.h"

// A channel: one playback (voice) of a sound, routed into a channel group through a unit of its own.
// System::playSound makes it; it lives until it ends (its sound ended, its end clock came, or stop),
// when its end callback runs and it is freed: inside stop for a stop, else in System::update.
// Resampling for pitch and frequency is linear interpolation between neighbouring frames.
// When more channels play than the system has real voices, the least audible (by priority, then
// volume times group audibility) become virtual: silent, their position still advancing.
// A 3D channel (mode bit kMode3D) is a 3D voice: panned against listener 0 and attenuated by the
// rolloff callback (the kit's own inverse rolloff without one), both in the measure of its 3D pan
// level, which blends them with the 2D pan. The attenuation is asked on the main thread whenever
// the voice, its distances or the listener move, and at every System::update. The kit applies no
// doppler of its own: its owner sets the frequency. A channel made by System::playDSP plays a unit
// (a generator) instead of a sound.
// Setters and getters run on the main thread; the mixer reads the atomics.
namespace AudioKit
{
class System;
class Sound;
class Decoder;
class ChannelGroup;
class DSP;

// A frame's 3D update of a voice in one call: what set3DAttributes, set3DPanLevel, set3DSpread, setPan,
// setReverbProperties (the room only; the other properties stay), setFrequency and setVolume would set,
// applied in that order with the same checks. A step that fails leaves its value as it was; the later
// steps run.
struct Channel3DFrame
{
    enum Step : int
    {
        kAttributes,
        kPanLevel,
        kSpread,
        kPan,
        kReverb,
        kFrequency,
        kVolume,
        kStepCount,
    };
    Vector position;
    Vector velocity;
    float panLevel;
    float spread;
    float pan;
    int reverbRoom;
    float frequency;
    float volume = 1.0f;
    // The rolloff callback's answer for this voice when the caller already knows it, negative when not:
    // the frame's refreshes then take it instead of asking the callback.
    float attenuation = kAskRolloffCallback;
    // The answer stays the callback's until the system's next update, which then need not ask again.
    bool attenuationHoldsUntilUpdate = false;

    static constexpr float kAskRolloffCallback = -1.0f;
};

class Channel
{
public:
    int stop();
    int setPaused(bool paused);
    int getPaused(bool* paused) const;
    int setVolume(float volume);
    int getVolume(float* volume) const;
    int setFrequency(float frequency); // Hz; a negative frequency plays the sound backwards
    int getFrequency(float* frequency) const;
    int setPan(float pan); // -1 left .. 1 right
    int getPan(float* pan) const;
    int setMute(bool mute);
    int getMute(bool* mute) const;
    int setPriority(int priority); // 0 most important .. 256 least
    int getPriority(int* priority) const;
    // kErrNotReady when a stream's data at that position has not arrived yet.
    int setPosition(unsigned position, unsigned unit);
    int getPosition(unsigned* position, unsigned unit) const;
    int setMode(unsigned mode); // the loop bits and the 2D / 3D bits (at least one of them)
    int getMode(unsigned* mode) const;
    int setLoopCount(int count); // -1 for ever, 0 once, n: n more times
    int getLoopCount(int* count) const;
    int setDelay(int delayType, unsigned high, unsigned low);
    int getDelay(int delayType, unsigned* high, unsigned* low) const;
    int setChannelGroup(ChannelGroup* group);
    int getChannelGroup(ChannelGroup** group) const;
    int getCurrentSound(Sound** sound) const;
    // Inline: every 3D update of a voice asks it first.
    int isPlaying(bool* playing) const
    {
        if (playing == nullptr)
            return kErrInvalidParam;
        *playing = !m_Ended.load(std::memory_order_acquire);
        return kOK;
    }
    int isVirtual(bool* isVirtual) const;
    int getAudibility(float* audibility) const;
    int setUserData(void* userData);
    int getUserData(void** userData) const;
    int setCallback(ChannelCallback callback);
    int getSystemObject(System** system) const;

    // 3D state. Cone orientation, doppler level and reverb properties are kept for the caller.
    int set3DAttributes(const Vector* position, const Vector* velocity);
    int get3DAttributes(Vector* position, Vector* velocity) const;
    int set3DConeOrientation(const Vector* orientation);
    int get3DConeOrientation(Vector* orientation) const;
    int set3DDopplerLevel(float level);
    int get3DDopplerLevel(float* level) const;
    int set3DMinMaxDistance(float minDistance, float maxDistance);
    int get3DMinMaxDistance(float* minDistance, float* maxDistance) const;
    int set3DPanLevel(float level);
    int get3DPanLevel(float* level) const;
    int set3DSpread(float angle);
    int get3DSpread(float* angle) const;
    int setReverbProperties(const ReverbChannelProperties* properties);
    int getReverbProperties(ReverbChannelProperties* properties) const;
    // What the mixer applies to a 3D voice: the rolloff attenuation and the pan from listener 0
    // (-1 left .. 1 right, spread applied); 1 and 0 for a 2D channel.
    int get3DMix(float* attenuation, float* pan) const;
    // kOK when every step succeeded; else the first failure, and results (kStepCount entries) gets each
    // step's result. reverb (when not null) gets the reverb properties after the update.
    int update3DFrame(const Channel3DFrame& frame, int* results, ReverbChannelProperties* reverb);

private:
    friend class System;
    friend class ChannelGroup;
    template <class T, class... Args>
    friend T* KitNew(Args&&... arguments);
    template <class T>
    friend void KitDelete(T* object);

    // Frames a decoding channel keeps decoded ahead.
    static constexpr unsigned kWindowFrames = 4096;

    Channel(System* system, Sound* sound);
    ~Channel();

    // Mixer side: renders length frames into out (outChannels interleaved), from the block whose
    // first output sample is clock; every sample of out is written (silence where nothing sounds).
    // in: the unit's input block (what a playDSP channel plays).
    // sum (when not null): the block of the unit this channel feeds at a mix of exactly 1, which gets
    // the rendered frames too (stored when sumFirst, else added), as the mixer would from out. Returns
    // how many frames from the first went into sum; the mixer adds the rest. Frames a sum got from the
    // sound's samples in memory may be owed to out instead (m_OwedRuns; WriteOwedFrames writes them).
    unsigned Render(float* out, unsigned length, int outChannels, uint64_t clock, const float* in, float* sum = nullptr,
                    bool sumFirst = false);
    void Advance(unsigned length, uint64_t clock);
    // The frames [first, last) of a block the voice sounds in, and whether its end or pause clock
    // falls in the block.
    struct BlockSpan
    {
        unsigned first;
        unsigned last;
        bool endsHere;
        bool pausesHere;
    };
    // False when the whole block is silence with nothing else to do (ended, not started yet, paused).
    bool SpanInBlock(uint64_t clock, unsigned length, BlockSpan* span) const;
    // Under m_Lock, a sound's frames of the span; returns what Render does.
    unsigned RenderSound(float* out, unsigned length, int outChannels, const BlockSpan& span, float* sum, bool sumFirst);
    // Frames [from, last) read at the voice's step, each interpolated from two decoded frames and
    // added into out.
    void RenderInterpolated(float* out, unsigned from, unsigned last, int outChannels, const float* gains, double step, bool loops,
                            uint64_t loopStart, uint64_t loopEnd);
    // What a rendered frame also does to the sum of the unit fed: nothing, stored or added.
    enum class SumMode
    {
        kNone,
        kStore,
        kAdd,
    };
    // Stereo frames [first, last) at step 1 from a whole frame, stored (kStore; frames past an end
    // are cleared) or added into out; returns where the general path goes on. With a sum mode the
    // frames go into sum as well, and summed ends after the last of them.
    template <bool kStore, SumMode kSum = SumMode::kNone>
    unsigned RenderUnresampled(float* out, unsigned first, unsigned last, const float* gains, bool loops, uint64_t loopStart,
                               uint64_t loopEnd, float* sum = nullptr, unsigned* summed = nullptr);
    // One run of frames (mono or stereo samples, gains left and right) into target and, with a sum
    // mode, into sumTarget; without kOwnBlock target is left alone.
    template <bool kStore, SumMode kSum, bool kOwnBlock>
    static void RenderRun(float* target, float* sumTarget, const float* source, unsigned run, int channels, float left, float right);
    // Writes the owed frames into the block they were left out of (the mixer, before that block is read).
    void WriteOwedFrames();
    bool Fetch(uint64_t frame, const float** samples);
    bool FillWindow(uint64_t frame);
    static int UnitRead(DSPState* state, float* in, float* out, unsigned length, int inChannels, int outChannels);
    bool LoopsNow() const;
    float Step() const;
    void StartBackwards(double step);
    // Main thread: the attenuation and 3D pan from the voice's position and listener 0.
    void Refresh3D();
    // update3DFrame step by step, each setter with its own checks and refreshes.
    int Update3DFrameSteps(const Channel3DFrame& frame, int* results);
    // Every value of the frame is the one the voice holds (as its setters would store it).
    bool HoldsFrame(const Channel3DFrame& frame) const;
    void SetReverbRoom(int room);
    // The left and right gains (stereo output), or gains[0] for every channel of other layouts.
    void MixGains(float* gains) const;
    // A playDSP channel: its unit's input (the played unit) scaled into out.
    void RenderInput(const float* in, float* out, unsigned first, unsigned last, int outChannels) const;

    System* m_System;
    Sound* m_Sound;   // null for a playDSP channel
    DSP* m_Played = nullptr; // the unit a playDSP channel plays
    ChannelGroup* m_Group = nullptr;
    DSP* m_Unit = nullptr;
    Decoder* m_Decoder = nullptr; // owned unless the sound is a stream
    bool m_OwnsDecoder = false;

    // Under m_Lock: the play position and the decode window (mixer and setPosition).
    mutable std::mutex m_Lock;
    double m_Position = 0.0;          // frames of the sound
    float* m_Window = nullptr;        // decoded frames [m_WindowStart, m_WindowStart + m_WindowFrames)
    uint64_t m_WindowStart = 0;
    unsigned m_WindowFrames = 0;
    uint64_t m_DecoderFrame = 0;      // where the decoder would read next
    bool m_DecoderEnded = false;
    bool m_Starving = false;
    int m_LoopsLeft = -1;
    bool m_Started = false; // frames have been played (or skipped while virtual)

    std::atomic<bool> m_Paused{false};
    std::atomic<bool> m_Mute{false};
    std::atomic<bool> m_Ended{false};
    std::atomic<bool> m_Virtual{false};
    std::atomic<float> m_Volume{1.0f};
    std::atomic<float> m_Frequency{0.0f};
    std::atomic<float> m_Pan{0.0f};
    std::atomic<unsigned> m_LoopMode{kModeLoopOff};
    std::atomic<uint64_t> m_Delay[kDelayTypeCount] = {};
    int m_Priority = 128;
    bool m_NotifiedVirtual = false;
    void* m_UserData = nullptr;
    ChannelCallback m_Callback = nullptr;

    Vector m_Position3D = {};
    Vector m_Velocity3D = {};
    Vector m_ConeOrientation = {0.0f, 0.0f, 1.0f};
    float m_DopplerLevel = 1.0f;
    float m_MinDistance = 1.0f;
    float m_MaxDistance = 10000.0f;
    std::atomic<bool> m_Is3D{false};
    std::atomic<float> m_PanLevel3D{1.0f};
    std::atomic<float> m_Attenuation{1.0f};
    std::atomic<float> m_Pan3D{0.0f};
    float m_Spread = 0.0f;
    // During a frame update: the caller's rolloff answer, or negative to ask the callback.
    float m_GivenAttenuation = Channel3DFrame::kAskRolloffCallback;
    // Refreshed from a given answer that holds until the system's next update.
    bool m_RefreshedForUpdate = false;
    // The last refresh took a caller's rolloff answer; any change of the voice's position, spread, mode or
    // of the listener refreshes again, so the mix stays what that answer gives until then.
    bool m_MixFromGivenAttenuation = false;
    ReverbChannelProperties m_Reverb = {};
    DSPConnection* m_ReverbSend = nullptr; // the unit's connection into the SFX Reverb unit, or null
    bool m_ReverbSendFollowsRoom = false;  // the send was updated since m_Reverb.room last changed
    uint64_t m_Order = 0; // play order, to keep the virtual choice stable among equals

    // Mixer side: frames rendered into a sum straight from the sound's samples but not yet into the
    // channel's block (m_OwedBlock), each run with the samples it read; the render's gains and layout.
    struct OwedRun
    {
        const float* samples;
        unsigned first;
        unsigned count;
    };
    static constexpr unsigned kMaxOwedRuns = 4;
    OwedRun m_Owed[kMaxOwedRuns] = {};
    unsigned m_OwedRuns = 0;
    float* m_OwedBlock = nullptr;
    float m_OwedGains[2] = {};
    int m_OwedChannels = 0;
    Channel* m_NextOwing = nullptr; // the system's list of channels owing frames this block
};
} // namespace AudioKit
