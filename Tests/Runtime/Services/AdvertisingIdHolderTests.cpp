#include <gtest/gtest.h>

#include <string>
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
