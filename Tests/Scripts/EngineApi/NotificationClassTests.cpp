/*
 * Drives the notification classes through their own methods, the way a script would, rather than
 * through the internal calls alone. A fire date travels from DateTime to seconds in a double and
 * back, and the tests follow it across kinds, a fixed time zone and the limits of the date range.
 * The other tests set properties, destroy the object and check that the emptied handle still
 * answers. ScopedZone changes TZ for the whole process, so it must outlive the conversions that
 * depend on it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "Platform/Shell/PropertyList.h"
#include "Runtime/Platform/iOS/Notifications.h"
#include "Runtime/Vortan/InternalCalls/NotificationBindings.h"
#include "Scripts/EngineApi/iOS/Notifications.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

using TavixEngine::iOS::CalendarIdentifier;
using TavixEngine::iOS::LocalNotification;
using TavixEngine::iOS::RemoteNotification;

namespace
{
// The process's time zone for one test: dates without a kind are taken as local time.
class ScopedZone
{
public:
    explicit ScopedZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        // Remembers whether TZ existed at all, so that the destructor can tell an absent variable
        // from an empty one.
        m_Had = old != nullptr;
        if (m_Had)
            m_Old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedZone()
    {
        if (m_Had)
            setenv("TZ", m_Old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    // A copy would restore the old zone when it died, while the first object still relies on its
    // own.
    ScopedZone(const ScopedZone&) = delete;
    ScopedZone& operator=(const ScopedZone&) = delete;

private:
    bool m_Had = false;
    std::string m_Old;
};

// 36,000,000,000 ticks, too many for 32 bits.
constexpr int64_t kHour = 3600 * kTicksPerSecond;

System::DateTime Date(int64_t ticks, int32_t kind)
{
    return System::DateTime::FromTicks(ticks, kind);
}
} // namespace

TEST(LocalNotificationClass, FireDatesRoundTripByKindAndClampAtTheLimits)
{
    // Five hours west of UTC, no summer time: a local or unspecified date moves five hours forward.
    ScopedZone zone("XST5");
    auto* notification = VortanNew<LocalNotification>();
    // A new notification holds 0 seconds, which reads as the reference date and not as tick 0.
    System::DateTime unset = notification->get_fireDate();
    EXPECT_EQ(unset.get_Ticks(), kReferenceDateTicks);
    EXPECT_EQ(unset.get_Kind(), System::DateTime::kKindUnspecified);

    struct Case
    {
        int64_t ticks;
        int32_t kind;
        int64_t readTicks;
    };
    // 9000 days past the reference date plus 0.1234567 s, so the fraction of a second is tested
    // too.
    const int64_t someDay = kReferenceDateTicks + 9000 * 86400 * kTicksPerSecond + 1234567;
    // UTC dates keep their ticks. The other two kinds count as local time and gain 5 * kHour, or
    // 180,000,000,000 ticks. The last three go before the reference date and to both ends of the
    // range, where the seconds are negative or very large.
    const Case cases[] = {
        {someDay, System::DateTime::kKindUtc, someDay},
        {someDay, System::DateTime::kKindUnspecified, someDay + 5 * kHour},
        {someDay, System::DateTime::kKindLocal, someDay + 5 * kHour},
        {kReferenceDateTicks - 86400 * kTicksPerSecond, System::DateTime::kKindUtc, kReferenceDateTicks - 86400 * kTicksPerSecond},
        {0, System::DateTime::kKindUtc, 0},
        {System::DateTime::kMaxTicks, System::DateTime::kKindUtc, System::DateTime::kMaxTicks},
    };
    for (const Case& c : cases)
    {
        notification->set_fireDate(Date(c.ticks, c.kind));
        System::DateTime read = notification->get_fireDate();
        // Seconds in a double keep about a microsecond near these dates: compare to that.
        EXPECT_NEAR(static_cast<double>(read.get_Ticks()), static_cast<double>(c.readTicks), 20.0) << c.ticks << " kind " << c.kind;
        // The kind is not stored: whatever went in, an unspecified date comes out. Setting it
        // again unchanged would therefore move it by the zone's offset.
        EXPECT_EQ(read.get_Kind(), System::DateTime::kKindUnspecified);
    }

    // The engine's seconds: fractions below 100 ns go toward zero on both sides of 2001; values beyond
    // the date range clamp to its ends.
    struct Seconds
    {
        double seconds;
        int64_t ticks;
    };
    // 1.5e-7 s is 1.5 ticks and gives 1; -1.5 gives -1 and -0.5 gives 0, where rounding down would
    // give -2 and -1. NaN reads as tick 0.
    const Seconds seconds[] = {
        {1.5e-7, kReferenceDateTicks + 1},
        {-1.5e-7, kReferenceDateTicks - 1},
        {-0.5e-7, kReferenceDateTicks},
        {1e300, System::DateTime::kMaxTicks},
        {-1e300, 0},
        {std::numeric_limits<double>::infinity(), System::DateTime::kMaxTicks},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Seconds& s : seconds)
    {
        // Uses the internal call because set_fireDate takes a DateTime, which cannot express NaN,
        // infinity or 1e300.
        VortanCallInternal<LocalNotification_SetFireDate>(notification, s.seconds);
        EXPECT_EQ(notification->get_fireDate().get_Ticks(), s.ticks) << s.seconds;
    }
    notification->Destroy();
}

TEST(LocalNotificationClass, PropertiesPassThroughAndAnEmptyHandleAnswersNothing)
{
    auto* notification = VortanNew<LocalNotification>();
    notification->set_alertBody(System::String::New("Your daily puzzle"));
    notification->set_applicationIconBadgeNumber(4);
    notification->set_hasAction(true);
    notification->set_timeZone(System::String::New("UTC"));
    // Null replaces the zone set just before.
    notification->set_timeZone(nullptr);
    notification->set_repeatCalendar(CalendarIdentifier::HebrewCalendar);
    // Neither 11 nor -1 names a calendar, so both calls leave the Hebrew one in place.
    notification->set_repeatCalendar(static_cast<CalendarIdentifier>(11));
    notification->set_repeatCalendar(static_cast<CalendarIdentifier>(-1));
    EXPECT_EQ(notification->get_alertBody()->ToUtf8(), "Your daily puzzle");
    EXPECT_EQ(notification->get_applicationIconBadgeNumber(), 4);
    EXPECT_TRUE(notification->get_hasAction());
    EXPECT_EQ(notification->get_timeZone(), nullptr); // floating time
    EXPECT_EQ(notification->get_repeatCalendar(), CalendarIdentifier::HebrewCalendar);
    EXPECT_EQ(notification->get_soundName(), nullptr);

    notification->Destroy();
    // Destroy may be called twice: the first call leaves the handle null and the second finds
    // nothing to do.
    notification->Destroy();
    EXPECT_EQ(notification->notificationWrapper, nullptr);
    EXPECT_EQ(VortanCallInternal<LocalNotification_GetFireDate>(notification), 0.0);
    EXPECT_EQ(notification->get_alertBody(), nullptr);
    EXPECT_FALSE(notification->get_hasAction());
    // A setter on the emptied handle is dropped without raising, so the body still reads as null.
    notification->set_alertBody(System::String::New("ignored"));
    EXPECT_EQ(notification->get_alertBody(), nullptr);

    // A received notification without a sound reads none; one the engine never filled reads nothing.
    PropertyListValue payload;
    std::string error;
    const std::string json = R"({"aps": {"alert": "Solved", "badge": 1}})";
    ASSERT_TRUE(ParsePropertyListJson(json.c_str(), json.size(), payload, error)) << error;
    auto* remote = VortanNew<RemoteNotification>();
    remote->notificationWrapper = NewRemoteNotificationData(payload);
    EXPECT_EQ(remote->get_alertBody()->ToUtf8(), "Solved");
    EXPECT_EQ(remote->get_applicationIconBadgeNumber(), 1);
    // The native record keeps a missing sound as an empty string; scripts get null for it.
    EXPECT_EQ(remote->get_soundName(), nullptr);
    remote->Destroy();
    EXPECT_EQ(remote->notificationWrapper, nullptr);
    EXPECT_EQ(remote->get_alertBody(), nullptr);
    // Without "show-view" the live record would answer true, so false comes from the empty handle.
    EXPECT_FALSE(remote->get_hasAction());
}
