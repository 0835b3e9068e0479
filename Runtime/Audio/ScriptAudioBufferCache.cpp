/*
 * Keeps two managed float arrays alive through GC handles and lends them out when the requested
 * length matches exactly. Refresh sizes them from the kit's buffer and channel settings; until it
 * has found a running kit system, the kept arrays are null and a request makes a new array.
 */
#include "Runtime/Audio/ScriptAudioBufferCache.h"

#include <algorithm>

#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Objects/ScriptingGCHandle.h"
#include "Runtime/Vortan/ScriptingManager.h"
#include "Runtime/Vortan/VortanManager.h"

namespace
{
ScriptingClass* FloatClass()
{
    VortanManager* scripts = GetVortanManager();
    return scripts != nullptr ? scripts->GetCommonClasses().floatSingle : nullptr;
}

ScriptingArray* NewFloatArray(uint64_t length)
{
    ScriptingClass* floatClass = FloatClass();
    return floatClass != nullptr ? ScriptingArrayNew(floatClass, sizeof(float), static_cast<uintptr_t>(length)) : nullptr;
}

// Replaces array (and its handle) with a new one of length floats; the old handle is released.
void Replace(ScriptingArray*& array, uint32_t& handle, uint64_t& length, uint64_t newLength)
{
    // The new array is made first: when that fails, the old array, its handle and its length stay
    // as they were.
    ScriptingArray* made = NewFloatArray(newLength);
    if (made == nullptr)
        return;
    if (handle != 0)
        ScriptingGCHandleFree(handle);
    array = made;
    handle = ScriptingGCHandleNew(reinterpret_cast<ScriptingObjectPtr>(made));
    length = newLength;
}

ScriptingArray* KeptOrNew(ScriptingArray* kept, uint64_t length)
{
    // With a kept length of 4096, a request for 4096 gets the kept array and one for 2048 a new
    // array that has no handle here.
    if (kept != nullptr && ScriptingArrayLengthSafe(kept) == length)
        return kept;
    return NewFloatArray(length);
}
} // namespace

ScriptAudioBufferCache::ScriptAudioBufferCache()
{
    Refresh();
}

ScriptAudioBufferCache::~ScriptAudioBufferCache()
{
    ScriptingGCHandleFree(m_PCMHandle);
    ScriptingGCHandleFree(m_FilterHandle);
}

void ScriptAudioBufferCache::Refresh()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled() || manager->GetFMODSystem() == nullptr)
        return;
    // Filter mutex before PCM mutex: code that needs both has to take them in this order or risk a
    // deadlock.
    Mutex::AutoLock filterLock(m_FilterMutex);
    Mutex::AutoLock pcmLock(m_PCMMutex);
    unsigned bufferLength = 0;
    manager->GetFMODSystem()->getDSPBufferSize(&bufferLength, nullptr);
    int outputChannels = 0;
    int maxInputChannels = 0;
    manager->GetFMODSystem()->getSoftwareFormat(nullptr, nullptr, &outputChannels, &maxInputChannels, nullptr, nullptr);
    Replace(m_PCMArray, m_PCMHandle, m_PCMLength, kPCMArrayLength);
    // A buffer length of 1024 with 2 output and 6 input channels gives 1024 * 6 = 6144 floats,
    // enough for the wider side.
    Replace(m_FilterArray, m_FilterHandle, m_FilterLength,
            static_cast<uint64_t>(bufferLength) * static_cast<uint64_t>(std::max(outputChannels, maxInputChannels)));
}

ScriptingArray* ScriptAudioBufferCache::GetPCMReadArray(uint64_t length)
{
    return KeptOrNew(m_PCMArray, length);
}

ScriptingArray* ScriptAudioBufferCache::GetFilterReadArray(uint64_t length)
{
    return KeptOrNew(m_FilterArray, length);
}
