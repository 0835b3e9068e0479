/*
 * Keeps what the application controller reports about notifications and converts between the
 * shell's values and those scripts use. Reports go through the PlayerSend functions into one
 * process-wide store, made on first use, which also fixes how many calendars scripts may name.
 * Remote payloads are parsed into records on arrival, while local notifications are stored as they
 * come. The calendar and date functions translate script values to the system's identifiers and
 * seconds, and back.
 */
#include "Runtime/Platform/iOS/Notifications.h"

#include <cmath>
#include <utility>

#include "Platform/Shell/ShellDevice.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/Version.h"

namespace
{
constexpr const char* kApsKey = "aps";
constexpr const char* kUnknownError = "unknown error";
constexpr const char* kNewCalendarsVersion = "4.0";
// The first seven entries of the table below, Gregorian to Japanese, are values 0 to 6.
constexpr int kCalendarsBeforeNewOnes = 7;

// A position in this table is the script's value for the calendar, so reordering entries would
// change the meaning of values scripts hold.
const char* const kCalendarIdentifiers[] = {
    ShellCalendar::kGregorian, ShellCalendar::kBuddhist,         ShellCalendar::kChinese, ShellCalendar::kHebrew,
    ShellCalendar::kIslamic,   ShellCalendar::kIslamicCivil,     ShellCalendar::kJapanese,
    ShellCalendar::kRepublicOfChina, ShellCalendar::kPersian,    ShellCalendar::kIndian,  ShellCalendar::kISO8601,
};
constexpr int kCalendarTableSize = static_cast<int>(sizeof(kCalendarIdentifiers) / sizeof(kCalendarIdentifiers[0]));

// Built once; lives to process exit as the platform's static lists do.
struct ReceivedNotifications
{
    std::vector<ShellLocalNotification> local;
    // Held by pointer, so a record keeps its address as the list grows. Elements of local are held
    // by value and can move when another one arrives.
    std::vector<RemoteNotificationData*> remote;
    std::vector<uint8_t> deviceToken;
    core::string registrationError;
    int calendarCount = 0;
};

ReceivedNotifications& Received()
{
    static ReceivedNotifications* const s_Received = [] {
        ReceivedNotifications* received = TAVIX_NEW(ReceivedNotifications, MemoryLabel::Utility);
        const char* version = ShellSystemVersion();
        // An unknown version gives the shorter table. The comparison is numeric because as text
        // "10.0" would sort before "4.0".
        const bool newCalendars = version != nullptr && !NumericVersionLess(version, kNewCalendarsVersion);
        received->calendarCount = newCalendars ? kCalendarTableSize : kCalendarsBeforeNewOnes;
        return received;
    }();
    return *s_Received;
}

// A value of another kind gives an empty text, so callers need not check the payload's types
// first.
core::string TextOf(const PropertyListValue& value)
{
    return value.GetKind() == PropertyListValue::Kind::kString ? core::ToCore(value.GetString()) : core::string();
}
}

// The caller owns the record and frees it with DeleteRemoteNotificationData. For example, {aps:
// {alert: "Hi", badge: 3}, id: "7"} gives alertBody "Hi", badge number 3, hasAction still 1 and a
// userInfo holding only id.
RemoteNotificationData* NewRemoteNotificationData(const PropertyListValue& payload)
{
    RemoteNotificationData* data = TAVIX_NEW(RemoteNotificationData, MemoryLabel::Utility);
    for (const PropertyListEntry& entry : payload.Entries())
    {
        if (entry.key != kApsKey)
        {
            // Made at the first key outside "aps", so a null userInfo means that the payload had
            // no such key.
            if (data->userInfo == nullptr)
                data->userInfo = TAVIX_NEW(PropertyListValue, MemoryLabel::Utility, PropertyListValue::Dictionary());
            data->userInfo->Set(entry.key, entry.value);
            continue;
        }
        const PropertyListValue& aps = entry.value;
        if (const PropertyListValue* alert = aps.Find("alert"))
        {
            // The alert is either a dictionary with its own keys or the body text itself.
            if (alert->IsDictionary())
            {
                if (const PropertyListValue* body = alert->Find("body"))
                    data->alertBody = TextOf(*body);
                // When the key is absent hasAction keeps its default of 1; a present value that is
                // not a number counts as 0.
                if (const PropertyListValue* showView = alert->Find("show-view"))
                    data->hasAction = showView->GetKind() == PropertyListValue::Kind::kNumber && showView->BoolValue() ? 1 : 0;
            }
            else
            {
                data->alertBody = TextOf(*alert);
            }
        }
        if (const PropertyListValue* badge = aps.Find("badge"))
            data->applicationIconBadgeNumber = badge->GetKind() == PropertyListValue::Kind::kNumber ? badge->IntValue() : 0;
        if (const PropertyListValue* sound = aps.Find("sound"))
            data->soundName = TextOf(*sound);
    }
    return data;
}

void DeleteRemoteNotificationData(RemoteNotificationData* data)
{
    if (data == nullptr)
        return;
    // The record owns userInfo, so a pointer taken from it is invalid after this call.
    TAVIX_DELETE(data->userInfo, MemoryLabel::Utility);
    TAVIX_DELETE(data, MemoryLabel::Utility);
}

LocalNotificationCell* NewLocalNotificationCell()
{
    LocalNotificationCell* cell = TAVIX_NEW(LocalNotificationCell, MemoryLabel::Utility);
    // The cell owns its notification; both use the Utility label, which the matching delete must
    // name again.
    cell->notification = TAVIX_NEW(ShellLocalNotification, MemoryLabel::Utility);
    return cell;
}

void DeleteLocalNotificationCell(LocalNotificationCell* cell)
{
    if (cell == nullptr)
        return;
    TAVIX_DELETE(cell->notification, MemoryLabel::Utility);
    TAVIX_DELETE(cell, MemoryLabel::Utility);
}

void PlayerSendLocalNotification(const ShellLocalNotification& notification)
{
    Received().local.push_back(notification);
}

void PlayerSendRemoteNotification(const PropertyListValue& payload)
{
    Received().remote.push_back(NewRemoteNotificationData(payload));
}

void PlayerSendDeviceToken(const std::vector<uint8_t>& token)
{
    // Only the latest token is kept, and a stored registration error is not cleared by it.
    Received().deviceToken = token;
}

void PlayerSendRemoteNotificationError(const char* description)
{
    Received().registrationError = description != nullptr ? description : kUnknownError;
}

size_t GetReceivedLocalNotificationCount()
{
    return Received().local.size();
}

const ShellLocalNotification* GetReceivedLocalNotification(size_t index)
{
    // The pointer is good only until the next local notification arrives, since the list may then
    // move its elements.
    return index < Received().local.size() ? &Received().local[index] : nullptr;
}

size_t GetReceivedRemoteNotificationCount()
{
    return Received().remote.size();
}

const RemoteNotificationData* GetReceivedRemoteNotification(size_t index)
{
    return index < Received().remote.size() ? Received().remote[index] : nullptr;
}

const std::vector<uint8_t>& GetRemoteNotificationDeviceToken()
{
    return Received().deviceToken;
}

const core::string& GetRemoteNotificationError()
{
    return Received().registrationError;
}

int GetCalendarIdentifierCount()
{
    return Received().calendarCount;
}

const char* CalendarIdentifierForValue(int value)
{
    // The bound is the count for this system, not the table's size: with the shorter table, value
    // 7 gives null although the array has an entry there.
    return value >= 0 && value < GetCalendarIdentifierCount() ? kCalendarIdentifiers[value] : nullptr;
}

int CalendarValueForIdentifier(const std::string& identifier)
{
    for (int value = 0; value < GetCalendarIdentifierCount(); ++value)
    {
        if (identifier == kCalendarIdentifiers[value])
            return value;
    }
    // The same value as Gregorian, so a caller cannot tell an unknown identifier from that
    // calendar. Calendars beyond this system's count also end here.
    return 0;
}

int GetRepeatCalendarValue(const LocalNotificationCell* cell)
{
    const ShellLocalNotification* notification = cell != nullptr ? cell->notification : nullptr;
    // An empty repeatCalendar means none was set; that case, a null cell and a null notification
    // all fall back to the system's current calendar.
    if (notification != nullptr && !notification->repeatCalendar.empty())
        return CalendarValueForIdentifier(notification->repeatCalendar);
    return CalendarValueForIdentifier(ShellCurrentCalendarIdentifier());
}

void SetRepeatCalendarValue(LocalNotificationCell* cell, int value)
{
    if (cell == nullptr || cell->notification == nullptr)
        return;
    if (const char* identifier = CalendarIdentifierForValue(value))
        cell->notification->repeatCalendar = identifier;
}

int64_t DateTicksFromSeconds(double secondsSinceReferenceDate)
{
    // Tested first because NaN fails every comparison below and would reach the integer cast.
    if (std::isnan(secondsSinceReferenceDate))
        return 0;
    // 1.5 seconds become 15000000 ticks, and the result is 631139040015000000.
    const double ticks = std::trunc(secondsSinceReferenceDate * static_cast<double>(kTicksPerSecond));
    const double lowest = -static_cast<double>(kReferenceDateTicks);
    const double highest = static_cast<double>(kMaxDateTimeTicks - kReferenceDateTicks);
    // The range is checked while the value is still a double, since casting one that does not fit
    // int64_t is undefined. Infinities are caught here too.
    if (ticks <= lowest)
        return 0;
    // As a double the upper limit rounds up by one tick, to 2524239936000000000; the >= sends that
    // value to the maximum instead of one past it.
    if (ticks >= highest)
        return kMaxDateTimeTicks;
    return static_cast<int64_t>(ticks) + kReferenceDateTicks;
}

double SecondsFromDateTicks(int64_t ticks)
{
    // The subtraction is done in integers, so a date near the reference keeps every tick:
    // 631139040015000000 leaves 15000000, which gives 1.5. Ticks before the reference date give
    // negative seconds.
    return static_cast<double>(ticks - kReferenceDateTicks) / static_cast<double>(kTicksPerSecond);
}

core::string NSStringToUtf8String(const PropertyListValue* string)
{
    return string != nullptr ? TextOf(*string) : core::string();
}

PropertyListValue NewMutableDictionary(size_t)
{
    // The dictionary grows as keys come; the capacity is only a hint.
    return PropertyListValue::Dictionary();
}

void SetDictionaryString(PropertyListValue& dictionary, const core::string& key, const core::string& value)
{
    // Any other kind of value is left unchanged.
    if (dictionary.IsDictionary())
        dictionary.Set(core::ToStd(key), PropertyListValue::String(core::ToStd(value)));
}
