#pragma once

#include <atomic>

#include "Platform/Audio/AudioKitDSP.h"
#include "Runtime/Objects/ListNode.h"
#include "Runtime/Objects/ScriptingTypes.h"

class AudioListener;
class AudioSource;
class VortanBehaviour;

// A script behaviour whose class has "OnAudioFilterRead" as an audio effect: a kit unit whose read
// callback, on the kit's mixer thread, hands every block to that script method and takes the
// processed samples back. The unit is bypassed until the behaviour's enabled state is applied
// (IAudio::SetDSPBypass). An audio source or the listener of the same game object places the unit;
// the first to take it keeps it. Main thread except ReadCallback.
class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(VortanBehaviour* behaviour);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    static constexpr const char* kSourcePath = "Runtime/Audio/AudioCustomFilter";

    // Makes the unit (bypassed) when audio is on and there is none; takes the script domain.
    void CreateDSP();
    AudioKit::DSP* GetOrCreateDSP();
    AudioKit::DSP* GetDSP() const { return m_DSP; }
    // Stops the source playing the filter, releases the unit.
    void Cleanup();

    // The bypass of the unit, and the enabled state the mixer thread reads.
    int SetBypass(bool bypass);
    bool IsBehaviourEnabled() const { return m_BehaviourEnabled.load(std::memory_order_acquire); }
    // Around a kit close and restart.
    void SaveBypassState();
    void RestoreAfterReset();

    AudioSource* GetPlayingSource() const { return m_PlayingSource; }
    void SetPlayingSource(AudioSource* source) { m_PlayingSource = source; }
    AudioListener* GetPlayingListener() const { return m_PlayingListener; }
    void SetPlayingListener(AudioListener* listener) { m_PlayingListener = listener; }
    VortanBehaviour* GetBehaviour() const { return m_Behaviour; }
    bool IsInCallback() const { return m_InCallback.load(std::memory_order_relaxed); }

    // The filter behind a unit, or null when the unit is not a live custom filter's.
    static AudioCustomFilter* FromDSP(AudioKit::DSP* dsp);
    template <class Step>
    static void ForEach(Step step)
    {
        ListElement& head = Filters();
        for (ListElement* element = head.next; element != &head;)
        {
            ListElement* next = element->next;
            step(*static_cast<Link*>(element)->filter);
            element = next;
        }
    }

    static int ReadCallback(AudioKit::DSPState* state, float* in, float* out, unsigned length, int inChannels, int outChannels);

private:
    struct Link : ListElement
    {
        AudioCustomFilter* filter = nullptr;
    };
    static ListElement& Filters();

    ScriptingDomain* m_Domain = nullptr;
    AudioKit::DSP* m_DSP = nullptr;
    VortanBehaviour* m_Behaviour = nullptr;
    std::atomic<bool> m_InCallback{false};
    bool m_SavedBypassState = true;
    AudioSource* m_PlayingSource = nullptr;
    AudioListener* m_PlayingListener = nullptr;
    // What the mixer thread uses, set on the main thread before the unit can run.
    std::atomic<bool> m_BehaviourEnabled{false};
    ScriptingObject* m_Target = nullptr;
    ScriptingMethod* m_Method = nullptr;
    int32_t m_InstanceID = 0;
    ScriptingArray* m_Array = nullptr; // one block of the mix layout, held by m_ArrayHandle
    uint32_t m_ArrayHandle = 0;
    uint64_t m_ArrayLength = 0;
    Link m_Link;
};
