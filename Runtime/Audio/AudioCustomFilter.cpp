/*
 * Runs a script's audio filter method inside the mixer as a kit DSP unit. CreateDSP makes the unit
 * on the main thread and gathers the script object, method and sample array under the cache's
 * filter mutex. ReadCallback takes the same mutex on the mixer thread, copies a block into the
 * array, invokes the script and copies the result out. The live filters are linked in one list,
 * which FromDSP searches to map a unit back to its filter. Around an audio reset, SaveBypassState
 * has to run while the old unit exists and RestoreAfterReset once the new system is up.
 */
#include "Runtime/Audio/AudioCustomFilter.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Audio/AudioKitCallbacks.h"
#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/ScriptAudioBufferCache.h"
#include "Runtime/Foundation/Threads/ThreadId.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Objects/ScriptingGCHandle.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingThreadAttach.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanManager.h"

#define FILTER_CHECK(call) TAVIX_AUDIO_KIT_CHECK(AudioCustomFilter::kSourcePath, call)

namespace
{
bool AudioIsOn()
{
    const AudioManager* audio = GetAudioManagerPtr();
    // The kit system is tested too, because CreateDSP calls straight into it.
    return audio != nullptr && !audio->IsAudioDisabled() && audio->GetFMODSystem() != nullptr;
}
} // namespace

ListElement& AudioCustomFilter::Filters()
{
    // Main thread: the list of live filters, made a head in place on first use.
    static ListElement s_Head;
    // The static initializer runs InitAsHead a single time; the comma expression merely gives it a
    // value to store.
    static const bool s_Ready = (s_Head.InitAsHead(), true);
    (void)s_Ready;
    return s_Head;
}

AudioCustomFilter::AudioCustomFilter(VortanBehaviour* behaviour) : m_Behaviour(behaviour)
{
    // The back pointer is set before linking, since a walk over the list goes from link to filter.
    // With audio off no unit is made here, and GetOrCreateDSP can make it later.
    m_Link.filter = this;
    Filters().PushBack(m_Link);
    CreateDSP();
}

AudioCustomFilter::~AudioCustomFilter()
{
    // The unit goes first: its user data is this object and its callback uses the array, so both
    // must outlive it.
    Cleanup();
    if (m_ArrayHandle != 0)
        ScriptingGCHandleFree(m_ArrayHandle);
    m_Link.RemoveFromList();
}

void AudioCustomFilter::CreateDSP()
{
    if (!AudioIsOn())
        return;
    AudioManager& audio = GetAudioManager();
    // With a unit already present this block is skipped, and a repeated call just refreshes the
    // script object, the method and the array.
    if (m_DSP == nullptr)
    {
        AudioKit::DSPDescription dspdesc = {};
        dspdesc.read = &AudioCustomFilter::ReadCallback;
        // ReadCallback and FromDSP get the filter back from this pointer, so the filter must not
        // move while the unit lives.
        dspdesc.userData = this;
        if (FILTER_CHECK(GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)) != AudioKit::kOK)
            m_DSP = nullptr;
        // Bypassed until the behaviour is enabled; a unit made again after a release follows the
        // state the behaviour last applied.
        if (m_DSP != nullptr)
            m_DSP->setBypass(!IsBehaviourEnabled());
    }
    m_Domain = ScriptingDomainGet();
    if (audio.GetScriptBufferCache() == nullptr)
        audio.RefreshScriptBuffers();
    ScriptAudioBufferCache* cache = audio.GetScriptBufferCache();
    if (cache == nullptr)
        return;
    // What the mixer thread uses is gathered here, on the main thread, under the filter mutex the
    // read callback holds: the script object and method, and an array of the block's size so a
    // block allocates nothing managed.
    Mutex::AutoLock lock(cache->GetFilterMutex());
    if (m_Behaviour != nullptr)
    {
        m_Target = m_Behaviour->GetInstance();
        m_Method = m_Behaviour->GetAudioFilterReadMethod();
        m_InstanceID = m_Behaviour->GetInstanceID();
    }
    unsigned blockLength = 0;
    audio.GetFMODSystem()->getDSPBufferSize(&blockLength, nullptr);
    int channels = 0;
    audio.GetFMODSystem()->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, nullptr);
    // Length is in floats over all channels: a block of 1024 frames in stereo needs 2048.
    const uint64_t length = static_cast<uint64_t>(blockLength) * static_cast<uint64_t>(channels);
    VortanManager* scripts = GetVortanManager();
    // The array is replaced just when the size changes. If it cannot be made, the old one stays
    // and ReadCallback sees the length mismatch and takes an array from the cache.
    if (length != m_ArrayLength && scripts != nullptr && scripts->GetCommonClasses().floatSingle != nullptr)
    {
        ScriptingArray* array = ScriptingArrayNew(scripts->GetCommonClasses().floatSingle, sizeof(float), static_cast<uintptr_t>(length));
        if (array != nullptr)
        {
            if (m_ArrayHandle != 0)
                ScriptingGCHandleFree(m_ArrayHandle);
            // The handle keeps the managed array from being collected, as otherwise nothing but
            // the native pointer m_Array would refer to it. The old handle is freed only after the
            // new array exists.
            m_ArrayHandle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(array));
            m_Array = array;
            m_ArrayLength = length;
        }
    }
}

AudioKit::DSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        CreateDSP();
    // Still null when audio is off or the kit refused to make the unit, so callers have to check.
    return m_DSP;
}

void AudioCustomFilter::Cleanup()
{
    // A second call finds no unit and returns, which lets the destructor call this after an
    // earlier cleanup.
    if (m_DSP == nullptr)
        return;
    if (m_PlayingSource != nullptr)
    {
        AudioSource* source = m_PlayingSource;
        // The member is cleared before Stop, so code reached from Stop would not find the source
        // here and stop it again. The source is stopped while the unit still exists.
        m_PlayingSource = nullptr;
        source->Stop(true);
    }
    m_PlayingListener = nullptr;
    FILTER_CHECK(m_DSP->release());
    m_DSP = nullptr;
}

int AudioCustomFilter::SetBypass(bool bypass)
{
    // The wanted state is kept even without a unit, when the call returns an invalid handle error,
    // and CreateDSP applies it to the next unit it makes.
    m_BehaviourEnabled.store(!bypass, std::memory_order_release);
    return m_DSP != nullptr ? m_DSP->setBypass(bypass) : AudioKit::kErrInvalidHandle;
}

void AudioCustomFilter::SaveBypassState()
{
    // Without a unit the state saved earlier stays in place.
    if (m_DSP != nullptr)
        m_DSP->getBypass(&m_SavedBypassState);
}

void AudioCustomFilter::RestoreAfterReset()
{
    // CreateDSP sets bypass from the behaviour's enabled flag, so the saved state must be applied
    // after it to have the last word. The old unit must have been cleaned up before, or no new one
    // is made.
    CreateDSP();
    if (m_DSP != nullptr)
        FILTER_CHECK(m_DSP->setBypass(m_SavedBypassState));
}

AudioCustomFilter* AudioCustomFilter::FromDSP(AudioKit::DSP* dsp)
{
    if (dsp == nullptr)
        return nullptr;
    void* userData = nullptr;
    if (dsp->getUserData(&userData) != AudioKit::kOK || userData == nullptr)
        return nullptr;
    // Only a unit one of the live filters made: other units keep other records as user data.
    AudioCustomFilter* found = nullptr;
    ForEach([&](AudioCustomFilter& filter) {
        // The user data is compared as an address and not dereferenced, so a record of some other
        // type does no harm. The second test also requires the unit to be the filter's present
        // one.
        if (&filter == userData && filter.m_DSP == dsp)
            found = &filter;
    });
    return found;
}

// The mixer thread. The channel counts are equal (the kit calls every unit with its mix layout); the
// copies still never exceed the output block.
int AudioCustomFilter::ReadCallback(AudioKit::DSPState* state, float* in, float* out, unsigned length, int inChannels,
                                    int outChannels)
{
    void* userData = nullptr;
    state->instance->getUserData(&userData);
    AudioCustomFilter* filter = static_cast<AudioCustomFilter*>(userData);
    // Counted in floats, not frames: 512 frames in 2 channels are 1024. A negative channel count
    // is taken as 0 before the unsigned conversion.
    const size_t outCount = static_cast<size_t>(length) * static_cast<size_t>(std::max(outChannels, 0));
    if (filter == nullptr || !filter->IsBehaviourEnabled())
        return AudioKit::kOK;
    // Without a script to run the block passes through.
    std::memcpy(out, in, outCount * sizeof(float));
    // Raised while the script may run. No guard object lowers it, so the early return below does
    // so itself, and any new return must too.
    filter->m_InCallback.store(true, std::memory_order_relaxed);
    {
        ScriptingThreadAttachScope attached;
        AudioManager* audio = GetAudioManagerPtr();
        ScriptAudioBufferCache* cache = audio != nullptr ? audio->GetScriptBufferCache() : nullptr;
        if ((CurrentThreadIsMainThread() || attached.IsAttached()) && cache != nullptr)
        {
            // Holding the mutex across the invocation makes CreateDSP wait, so target, method and
            // array cannot be swapped in the middle of a block.
            Mutex::AutoLock lock(cache->GetFilterMutex());
            if (filter->m_Target == nullptr || filter->m_Method == nullptr)
            {
                filter->m_InCallback.store(false, std::memory_order_relaxed);
                return AudioKit::kOK;
            }
            const uint64_t count = static_cast<uint64_t>(length) * static_cast<uint64_t>(std::max(inChannels, 0));
            // The filter's own array is used when it fits exactly. If it holds 2048 floats and the
            // block has 1024, the cache supplies one of 1024 instead.
            ScriptingArray* array = filter->m_ArrayLength == count ? filter->m_Array : cache->GetFilterReadArray(count);
            if (array != nullptr)
            {
                float* elements = static_cast<float*>(ScriptingArrayElementPtr(array, 0, sizeof(float)));
                std::memcpy(elements, in, static_cast<size_t>(count) * sizeof(float));
                ScriptingInvocation invocation(filter->m_Target, filter->m_Method);
                invocation.objectInstanceIDContextForException = filter->m_InstanceID;
                invocation.AddArray(array);
                invocation.AddInt(inChannels);
                ScriptingException* exception = nullptr;
                invocation.Invoke(&exception);
                // After an exception the block stays as the kit gave it.
                if (exception == nullptr)
                    std::memcpy(out, elements, static_cast<size_t>(std::min<uint64_t>(count, outCount)) * sizeof(float));
            }
        }
    }
    filter->m_InCallback.store(false, std::memory_order_relaxed);
    return AudioKit::kOK;
}
