#pragma once

#include <cstdint>

#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Managed float arrays of the usual sizes for the two script audio callbacks (a clip's PCM reader,
// a custom filter's read), so the kit's threads do not make a new array for every buffer. Each array
// is used only under its mutex; the caller keeps the mutex while it uses the array it got. Refresh
// runs on the main thread and holds both mutexes while it replaces the arrays.
class ScriptAudioBufferCache
{
public:
    // The PCM reader's usual request.
    static constexpr uint64_t kPCMArrayLength = 4096;

    ScriptAudioBufferCache();
    ~ScriptAudioBufferCache();
    ScriptAudioBufferCache(const ScriptAudioBufferCache&) = delete;
    ScriptAudioBufferCache& operator=(const ScriptAudioBufferCache&) = delete;

    // New arrays for the kit's current format (nothing while audio is disabled or without a kit
    // system); the handles of the arrays they replace are released.
    void Refresh();

    // The kept array when its length is the one asked for, else a new array that is not kept.
    ScriptingArray* GetPCMReadArray(uint64_t length);
    ScriptingArray* GetFilterReadArray(uint64_t length);

    Mutex& GetPCMMutex() { return m_PCMMutex; }
    Mutex& GetFilterMutex() { return m_FilterMutex; }

private:
    ScriptingArray* m_PCMArray = nullptr;
    uint32_t m_PCMHandle = 0;
    uint64_t m_PCMLength = 0;
    ScriptingArray* m_FilterArray = nullptr;
    uint32_t m_FilterHandle = 0;
    uint64_t m_FilterLength = 0;
    Mutex m_FilterMutex;
    Mutex m_PCMMutex;
};
