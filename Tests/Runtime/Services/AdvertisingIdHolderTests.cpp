#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Shell/ShellDevice.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Services/AdvertisingIdHolder.h"
#include "Runtime/Services/ApplicationInfoCache.h"

namespace
{
class RecordingAdsListener : public IAdsIdListener
{
public:
    explicit RecordingAdsListener(std::vector<std::string>& calls, const char* name) : m_Calls(calls), m_Name(name) {}
    void OnAdsIdReceived(const core::string& identifier, bool trackingEnabled, const core::string& secondText) override
    {
        m_Calls.push_back(m_Name + ":" + identifier.c_str() + ":" + (trackingEnabled ? "on" : "off") + ":" + secondText.c_str());
    }

private:
    std::vector<std::string>& m_Calls;
    std::string m_Name;
};

// Engine initialisation made both objects; the test's own identity is taken back at the end.
class AdvertisingIdHolderTest : public testing::Test
{
protected:
    void SetUp() override { RunInitCallbacks(); }
    void TearDown() override { ShellSetAdvertisingIdentity(nullptr, false); }
};
} // namespace

TEST_F(AdvertisingIdHolderTest, EachRequestFetchesAgainAndTellsEachWaitingListenerOnce)
{
    AdvertisingIdHolder* holder = GetAdvertisingIdHolder();
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(GetApplicationInfoCache(), nullptr);
    std::vector<std::string> calls;
    RecordingAdsListener first(calls, "first");
    RecordingAdsListener second(calls, "second");

    // The shell's device has no advertising service.
    EXPECT_TRUE(holder->RequestAdvertisingId(&first));
    EXPECT_EQ(calls, (std::vector<std::string>{"first::off:"}));

    ShellSetAdvertisingIdentity("6D92078A-8246-4BA4-AE5B-76104861E7DC", true);
    EXPECT_TRUE(holder->RequestAdvertisingId(&second));
    EXPECT_TRUE(holder->RequestAdvertisingId(&first));
    EXPECT_EQ(calls, (std::vector<std::string>{"first::off:", "second:6D92078A-8246-4BA4-AE5B-76104861E7DC:on:",
                                               "first:6D92078A-8246-4BA4-AE5B-76104861E7DC:on:"}));
    EXPECT_TRUE(holder->IsTrackingEnabled());
}

// A listener that asks again from inside its callback (the mutex is recursive) is told once more by
// its own request, and the outer request's walk is not disturbed.
TEST_F(AdvertisingIdHolderTest, AListenerMayRequestAgainFromItsCallback)
{
    struct Again : IAdsIdListener
    {
        int calls = 0;
        void OnAdsIdReceived(const core::string&, bool, const core::string&) override
        {
            if (++calls == 1)
                GetAdvertisingIdHolder()->RequestAdvertisingId(this);
        }
    } again;
    EXPECT_TRUE(GetAdvertisingIdHolder()->RequestAdvertisingId(&again));
    EXPECT_EQ(again.calls, 2);
}

// Requests from two threads at once: every listener hears exactly once, with the whole identifier.
TEST_F(AdvertisingIdHolderTest, RequestsFromSeveralThreadsTellEveryListenerOnce)
{
    constexpr int kRequestsPerThread = 200;
    ShellSetAdvertisingIdentity("6D92078A-8246-4BA4-AE5B-76104861E7DC", false);
    struct Counting : IAdsIdListener
    {
        std::atomic<int> calls{0};
        std::atomic<int> wrong{0};
        void OnAdsIdReceived(const core::string& identifier, bool, const core::string&) override
        {
            ++calls;
            if (identifier != "6D92078A-8246-4BA4-AE5B-76104861E7DC")
                ++wrong;
        }
    } listeners[2];
    std::vector<std::thread> threads;
    for (Counting& listener : listeners)
        threads.emplace_back([&listener] {
            for (int i = 0; i < kRequestsPerThread; ++i)
                GetAdvertisingIdHolder()->RequestAdvertisingId(&listener);
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const Counting& listener : listeners)
    {
        EXPECT_EQ(listener.calls.load(), kRequestsPerThread);
        EXPECT_EQ(listener.wrong.load(), 0);
    }
}

TEST(ApplicationInfoCache, StartsEmpty)
{
    RunInitCallbacks();
    const ApplicationInfoCache* cache = GetApplicationInfoCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->bundleIdentifier, "");
    EXPECT_EQ(cache->version, "");
    EXPECT_EQ(cache->installStore, "");
    EXPECT_EQ(cache->distributionKind, 0);
}
