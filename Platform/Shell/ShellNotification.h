#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Shell/PropertyList.h"

// A local notification as the shell keeps it: what the application sets before scheduling, and what a
// delivered one carries. Texts are UTF-8; absent optionals are the platform's nil.
struct ShellLocalNotification
{
    std::optional<double> fireDate; // seconds since 2001-01-01 00:00:00 UTC
    std::string timeZone;           // a zone name ("Europe/Paris"); empty: none (floating time)
    uint64_t repeatInterval = 0;    // calendar-unit bits; 0: no repeat
    std::string repeatCalendar;     // a calendar identifier; empty: none
    std::optional<std::string> alertBody;
    std::optional<std::string> alertAction;
    bool hasAction = true;
    std::optional<std::string> alertLaunchImage;
    int64_t applicationIconBadgeNumber = 0;
    std::optional<std::string> soundName;
    std::optional<PropertyListValue> userInfo; // a dictionary

    bool operator==(const ShellLocalNotification&) const = default;
};

// The sound name that asks for the system's default notification sound.
constexpr const char* kShellDefaultNotificationSoundName = "UILocalNotificationDefaultSoundName";

// The system's calendar identifiers.
namespace ShellCalendar
{
constexpr const char* kGregorian = "gregorian";
constexpr const char* kBuddhist = "buddhist";
constexpr const char* kChinese = "chinese";
constexpr const char* kHebrew = "hebrew";
constexpr const char* kIslamic = "islamic";
constexpr const char* kIslamicCivil = "islamic-civil";
constexpr const char* kJapanese = "japanese";
constexpr const char* kRepublicOfChina = "roc";
constexpr const char* kPersian = "persian";
constexpr const char* kIndian = "indian";
constexpr const char* kISO8601 = "iso8601";
} // namespace ShellCalendar

// The user's current calendar: the locale's "calendar=" keyword of LC_TIME / LANG when it names one
// of the identifiers above, else Gregorian.
std::string ShellCurrentCalendarIdentifier();

// Whether a time zone of that name exists in the system's zone database (names only, no paths out of
// it); what building a zone from a name succeeds for.
bool ShellTimeZoneExists(const std::string& name);
