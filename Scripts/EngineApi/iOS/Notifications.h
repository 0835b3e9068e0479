#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"

// The platform's notification objects for scripts: every property is the engine's; only the fire
// date's conversion between the platform clock (seconds since 2001-01-01 UTC) and dates lives here.
namespace TavixEngine::iOS
{
// The platform's calendar-unit values, passed through as the repeat interval.
enum class CalendarUnit : int32_t
{
    Era = 2,
    Year = 4,
    Month = 8,
    Day = 16,
    Hour = 32,
    Minute = 64,
    Second = 128,
    Week = 256,
    Weekday = 512,
    WeekdayOrdinal = 1024,
    Quarter = 2048,
};

// Indices into the engine's calendar table.
enum class CalendarIdentifier : int32_t
{
    GregorianCalendar = 0,
    BuddhistCalendar = 1,
    ChineseCalendar = 2,
    HebrewCalendar = 3,
    IslamicCalendar = 4,
    IslamicCivilCalendar = 5,
    JapaneseCalendar = 6,
    RepublicOfChinaCalendar = 7,
    PersianCalendar = 8,
    IndianCalendar = 9,
    ISO8601Calendar = 10,
};
} // namespace TavixEngine::iOS

VORTAN_DECLARE_ENUM(TavixEngine::iOS::CalendarUnit)
VORTAN_DECLARE_ENUM(TavixEngine::iOS::CalendarIdentifier)

namespace TavixEngine::iOS
{
class LocalNotification : public System::Object
{
    VORTAN_CLASS(LocalNotification, System::Object)

public:
    LocalNotification();
    void Finalize();

    // The fire date reads as an unspecified-kind clock time in UTC; a set date is taken to universal
    // time first (local and unspecified kinds as local time).
    System::DateTime get_fireDate();
    void set_fireDate(System::DateTime date);

    System::String* get_timeZone();
    void set_timeZone(System::String* name);
    CalendarUnit get_repeatInterval();
    void set_repeatInterval(CalendarUnit units);
    CalendarIdentifier get_repeatCalendar();
    void set_repeatCalendar(CalendarIdentifier calendar);
    System::String* get_alertBody();
    void set_alertBody(System::String* text);
    System::String* get_alertAction();
    void set_alertAction(System::String* text);
    bool get_hasAction();
    void set_hasAction(bool hasAction);
    System::String* get_alertLaunchImage();
    void set_alertLaunchImage(System::String* text);
    int32_t get_applicationIconBadgeNumber();
    void set_applicationIconBadgeNumber(int32_t number);
    System::String* get_soundName();
    void set_soundName(System::String* text);
    static System::String* get_defaultSoundName();
    System::Collections::IDictionary* get_userInfo();
    void set_userInfo(System::Collections::IDictionary* dictionary);
    void Destroy();

    // The engine's notification cell; empty after Destroy.
    void* notificationWrapper = nullptr;
    static int64_t m_NSReferenceDateTicks;
};

// A received push notification the engine parsed; it fills the record pointer when it makes the object.
class RemoteNotification : public System::Object
{
    VORTAN_CLASS(RemoteNotification, System::Object)

public:
    void Finalize();
    System::String* get_alertBody();
    bool get_hasAction();
    int32_t get_applicationIconBadgeNumber();
    System::String* get_soundName();
    System::Collections::IDictionary* get_userInfo();
    void Destroy();

    void* notificationWrapper = nullptr;
};
} // namespace TavixEngine::iOS
