/*
 * Tests how threads attach to the scripting runtime through a fixed number of slots, with nested
 * attaches counted per thread. Each attach needs its own detach, made by hand or by
 * ScriptingThreadAttachScope, and the last one removes the thread from the runtime. The slot tests
 * run on short-lived threads, since the main thread takes no slot.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingThreadAttach.h"

TEST(ScriptingThreadAttach, NestedAttachesShareOneSlotAndOneRuntimeAttachment)
{
    bool attachedThroughout = true;
    bool detachedAtTheEnd = false;
    bool sameThreadObject = true;
    std::thread([&] {
        ScriptingThread* first = ScriptingAttachCurrentThread(ScriptingDomainGet());
        // Two more attaches on top of the first make three, so three detaches are needed below.
        for (int i = 0; i < 2; ++i)
            sameThreadObject = sameThreadObject && ScriptingAttachCurrentThread(ScriptingDomainGet()) == first;
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_TRUE(ScriptingDetachCurrentThread());
            attachedThroughout = attachedThroughout && ScriptingThreadCurrent() == first;
        }
        EXPECT_TRUE(ScriptingDetachCurrentThread());
        detachedAtTheEnd = ScriptingThreadCurrent() == nullptr;
        EXPECT_FALSE(ScriptingDetachCurrentThread()) << "no slot left";
    }).join();
    EXPECT_TRUE(sameThreadObject);
    EXPECT_TRUE(attachedThroughout) << "an inner detach must not detach the outer user";
    EXPECT_TRUE(detachedAtTheEnd);
}

TEST(ScriptingThreadAttach, AFifthThreadIsRefusedAndItsScopeSkipsTheCall)
{
    std::mutex mutex;
    std::condition_variable changed;
    // Guarded by mutex, like release; both are conditions waited for on changed.
    int holding = 0;
    bool release = false;
    std::vector<std::thread> holders;
    for (int i = 0; i < kScriptingAttachSlotCount; ++i)
    {
        holders.emplace_back([&] {
            ScriptingThreadAttachScope scope;
            std::unique_lock<std::mutex> lock(mutex);
            holding += scope.IsAttached() ? 1 : 0;
            changed.notify_all();
            // The wait gives up the mutex while it sleeps, so the other holders can count
            // themselves; scope keeps its slot until release is set.
            changed.wait(lock, [&] { return release; });
        });
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The extra thread may start only when every slot is taken, otherwise it could get one.
        changed.wait(lock, [&] { return holding == kScriptingAttachSlotCount; });
    }
    bool fifthAttached = true;
    bool fifthKnownToRuntime = true;
    std::thread([&] {
        ScriptingThreadAttachScope scope;
        fifthAttached = scope.IsAttached();
        fifthKnownToRuntime = ScriptingThreadCurrent() != nullptr;
    }).join();
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex, so no holder can test the condition and fall asleep between the
        // change and the notification.
        release = true;
    }
    changed.notify_all();
    for (std::thread& holder : holders)
        holder.join();
    EXPECT_FALSE(fifthAttached);
    EXPECT_FALSE(fifthKnownToRuntime);

    // The slots are free again.
    bool attachedLater = false;
    std::thread([&] {
        ScriptingThreadAttachScope scope;
        attachedLater = scope.IsAttached() && ScriptingThreadCurrent() != nullptr;
    }).join();
    EXPECT_TRUE(attachedLater);
}

TEST(ScriptingThreadAttach, TheMainThreadNeverTakesASlot)
{
    // The scope reports success here but must leave the current thread object as it was, with
    // nothing to detach afterwards.
    ScriptingThread* before = ScriptingThreadCurrent();
    {
        ScriptingThreadAttachScope scope;
        EXPECT_TRUE(scope.IsAttached());
    }
    EXPECT_EQ(ScriptingThreadCurrent(), before);
    EXPECT_FALSE(ScriptingDetachCurrentThread());
}
