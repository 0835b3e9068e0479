#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Shell/PropertyList.h"
#include "Platform/Shell/ShellNotification.h"
#include "Runtime/Foundation/Containers/String.h"

// The engine side of local and remote notifications: the controller's entry points, the received
// lists, the remote record parsed from a payload, the local notification's handle cell, the calendar
// identifier table and the date conversions. Main thread.

// A parsed remote payload. userInfo holds every top-level key outside "aps"; null until there is one.
struct RemoteNotificationData
{
    core::string alertBody;
    int32_t hasAction = 1;
    int32_t applicationIconBadgeNumber = 0;
    core::string soundName;
    PropertyListValue* userInfo = nullptr;
};

// What a script LocalNotification holds: the shell's notification, null when the system has none.
struct LocalNotificationCell
{
    ShellLocalNotification* notification = nullptr;
};

// A new record of the payload (keys in their order: "aps" gives the alert, badge and sound; others go
// to userInfo). A payload that is not a dictionary gives the defaults.
RemoteNotificationData* NewRemoteNotificationData(const PropertyListValue& payload);
void DeleteRemoteNotificationData(RemoteNotificationData* data);

LocalNotificationCell* NewLocalNotificationCell();
void DeleteLocalNotificationCell(LocalNotificationCell* cell);

// Entry points of the application controller.
void PlayerSendLocalNotification(const ShellLocalNotification& notification);
void PlayerSendRemoteNotification(const PropertyListValue& payload);
void PlayerSendDeviceToken(const std::vector<uint8_t>& token);
// description null: the error had none ("unknown error").
void PlayerSendRemoteNotificationError(const char* description);

// The received lists (nothing in the engine reads them; kept until process exit).
size_t GetReceivedLocalNotificationCount();
const ShellLocalNotification* GetReceivedLocalNotification(size_t index);
size_t GetReceivedRemoteNotificationCount();
const RemoteNotificationData* GetReceivedRemoteNotification(size_t index);
const std::vector<uint8_t>& GetRemoteNotificationDeviceToken();
const core::string& GetRemoteNotificationError();

// The calendar table: script values 0 .. count - 1 and the system's identifiers. Values from 7 on
// exist only when the system version is at least "4.0" (compared numerically, read once).
int GetCalendarIdentifierCount();
// Null outside the table.
const char* CalendarIdentifierForValue(int value);
// 0 for an identifier not in the table.
int CalendarValueForIdentifier(const std::string& identifier);
// The notification's repeat calendar (or the current calendar) as a script value.
int GetRepeatCalendarValue(const LocalNotificationCell* cell);
// Values at or past the table's end (and negative ones) change nothing.
void SetRepeatCalendarValue(LocalNotificationCell* cell, int value);

// Dates: ticks of 100 ns since 0001-01-01 against seconds since 2001-01-01.
constexpr int64_t kReferenceDateTicks = 631139040000000000LL;
constexpr int64_t kTicksPerSecond = 10000000LL;
constexpr int64_t kMaxDateTimeTicks = 3155378975999999999LL;
// Truncated toward zero; a non-finite or out-of-range date takes the nearest end of the range
// (NaN the start).
int64_t DateTicksFromSeconds(double secondsSinceReferenceDate);
double SecondsFromDateTicks(int64_t ticks);

// Conversions shared with the web and keyboard code.
core::string NSStringToUtf8String(const PropertyListValue* string); // "" unless a string
PropertyListValue NewMutableDictionary(size_t capacity);
void SetDictionaryString(PropertyListValue& dictionary, const core::string& key, const core::string& value);
