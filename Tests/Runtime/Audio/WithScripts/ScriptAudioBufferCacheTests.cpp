/*
 * Checks which script arrays the audio manager's buffer cache keeps and which it makes per
 * request, by comparing array addresses and counting GC handles. The cache appears on the first
 * refresh, which comes from the script method cache reset callback or from RefreshScriptBuffers.
 */
#include "Runtime/Audio/ScriptAudioBufferCache.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Objects/ScriptingGCHandle.h"
#include "Tests/Runtime/Audio/AudioTestSupport.h"

TEST_F(AudioManagerTest, TheBufferCacheKeepsArraysOfTheUsualSizes)
{
    m_Manager->OnAfterLoad(0);
    ASSERT_EQ(m_Manager->GetScriptBufferCache(), nullptr) << "made on first need";
    const int handlesBefore = ScriptingGCHandleCount();
    // Loading the manager alone makes no cache; this callback does.
    EngineCallbackTable::Instance().scriptMethodCacheResetCallbacks().Invoke();
    ScriptAudioBufferCache* cache = m_Manager->GetScriptBufferCache();
    ASSERT_NE(cache, nullptr);
    // One handle for the PCM array and one for the filter array.
    EXPECT_EQ(ScriptingGCHandleCount(), handlesBefore + 2);

    ScriptingArray* pcm = nullptr;
    {
        // Users hold the mutex while they use the array; a refresh takes both mutexes, filter first.
        Mutex::AutoLock lock(cache->GetPCMMutex());
        pcm = cache->GetPCMReadArray(4096);
        ASSERT_NE(pcm, nullptr);
        EXPECT_EQ(cache->GetPCMReadArray(4096), pcm) << "the usual size: the same array every time";
        ScriptingArray* other = cache->GetPCMReadArray(2048);
        EXPECT_EQ(ScriptingArrayLengthSafe(other), 2048u);
        EXPECT_NE(cache->GetPCMReadArray(2048), other) << "any other size: a new array each time";
    }
    {
        Mutex::AutoLock lock(cache->GetFilterMutex());
        // The filter array: buffer length x max(output channels, maximum input channels) = 1024 x 8.
        ScriptingArray* filter = cache->GetFilterReadArray(1024 * 8);
        EXPECT_EQ(cache->GetFilterReadArray(1024 * 8), filter);
    }

    // A refresh replaces the arrays and gives the old handles back.
    EngineCallbackTable::Instance().scriptMethodCacheResetCallbacks().Invoke();
    // Two handles freed and two made leave the count level; a refresh that kept the old ones would
    // show handlesBefore + 4.
    EXPECT_EQ(ScriptingGCHandleCount(), handlesBefore + 2);
    // The old pointer is only compared, not read, since its handle is gone.
    EXPECT_NE(cache->GetPCMReadArray(4096), pcm);
}

TEST_F(AudioManagerTest, WithAudioDisabledTheCacheKeepsNoArrays)
{
    m_Manager->SetDisableAudio(true);
    // The cache object is still made, but it holds no array, so even the usual size 4096 gets a
    // new one per request.
    m_Manager->RefreshScriptBuffers();
    ScriptAudioBufferCache* cache = m_Manager->GetScriptBufferCache();
    ASSERT_NE(cache, nullptr);
    ScriptingArray* first = cache->GetPCMReadArray(4096);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(cache->GetPCMReadArray(4096), first);
    EXPECT_EQ(ScriptingArrayLengthSafe(cache->GetFilterReadArray(16)), 16u);
}
