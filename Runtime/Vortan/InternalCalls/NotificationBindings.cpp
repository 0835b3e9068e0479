#include "Runtime/Vortan/InternalCalls/NotificationBindings.h"

#include <cstring>
#include <optional>
#include <string>

#include "Platform/Shell/ShellNotification.h"
#include "Runtime/Platform/iOS/Notifications.h"
#include "Runtime/Vortan/InternalCallRegistry.h"
#include "Runtime/Vortan/InternalCalls/PropertyListScripting.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Objects/ScriptingObject.h"

namespace
{
void* ReadNativeField(ScriptingObject* self)
{
    void* pointer = nullptr;
    if (self != nullptr)
        std::memcpy(&pointer, reinterpret_cast<const char*>(self) + kScriptingWrapperNativePointerOffset, sizeof(pointer));
    return pointer;
}

void WriteNativeField(ScriptingObject* self, void* pointer)
{
    std::memcpy(reinterpret_cast<char*>(self) + kScriptingWrapperNativePointerOffset, &pointer, sizeof(pointer));
}

// The notification behind the wrapper; null for a missing cell or notification (getters then answer
// 0, false or null and setters do nothing).
ShellLocalNotification* Local(ScriptingObject* self)
{
    LocalNotificationCell* cell = static_cast<LocalNotificationCell*>(ReadNativeField(self));
    return cell != nullptr ? cell->notification : nullptr;
}

RemoteNotificationData* Remote(ScriptingObject* self)
{
    return static_cast<RemoteNotificationData*>(ReadNativeField(self));
}

ScriptingString* NewString(const std::string& text)
{
    return ScriptingStringNewLen(text.data(), static_cast<uint32_t>(text.size()));
}

ScriptingString* OptionalText(const std::optional<std::string>& text)
{
    return text ? NewString(*text) : nullptr;
}

std::optional<std::string> TextArgument(ScriptingString* text)
{
    if (text == nullptr)
        return std::nullopt;
    return core::ToStd(ScriptingStringToUtf8(text));
}

void LocalNotification_InitWrapper_Impl(ScriptingObject* self)
{
    if (self != nullptr)
        WriteNativeField(self, NewLocalNotificationCell());
}

void LocalNotification_Destroy_Impl(ScriptingObject* self)
{
    if (self == nullptr)
        return;
    DeleteLocalNotificationCell(static_cast<LocalNotificationCell*>(ReadNativeField(self)));
    WriteNativeField(self, nullptr);
}

double LocalNotification_GetFireDate_Impl(ScriptingObject* self)
{
    ShellLocalNotification* notification = Local(self);
    return notification != nullptr && notification->fireDate ? *notification->fireDate : 0.0;
}

void LocalNotification_SetFireDate_Impl(ScriptingObject* self, double seconds)
{
    if (ShellLocalNotification* notification = Local(self))
        notification->fireDate = seconds;
}

ScriptingString* LocalNotification_get_timeZone_Impl(ScriptingObject* self)
{
    ShellLocalNotification* notification = Local(self);
    return notification != nullptr && !notification->timeZone.empty() ? NewString(notification->timeZone) : nullptr;
}

void LocalNotification_set_timeZone_Impl(ScriptingObject* self, ScriptingString* name)
{
    ShellLocalNotification* notification = Local(self);
    if (notification == nullptr)
        return;
    // A zone that cannot be built from the name is no zone.
    const std::optional<std::string> zone = TextArgument(name);
    notification->timeZone = zone && ShellTimeZoneExists(*zone) ? *zone : std::string();
}

int32_t LocalNotification_get_repeatInterval_Impl(ScriptingObject* self)
{
    ShellLocalNotification* notification = Local(self);
    return notification != nullptr ? static_cast<int32_t>(notification->repeatInterval) : 0;
}

void LocalNotification_set_repeatInterval_Impl(ScriptingObject* self, int32_t units)
{
    if (ShellLocalNotification* notification = Local(self))
        notification->repeatInterval = static_cast<uint32_t>(units);
}

int32_t LocalNotification_get_repeatCalendar_Impl(ScriptingObject* self)
{
    return GetRepeatCalendarValue(static_cast<LocalNotificationCell*>(ReadNativeField(self)));
}

void LocalNotification_set_repeatCalendar_Impl(ScriptingObject* self, int32_t calendar)
{
    SetRepeatCalendarValue(static_cast<LocalNotificationCell*>(ReadNativeField(self)), calendar);
}

#define TAVIX_LOCAL_TEXT_PROPERTY(property)                                                      \
    ScriptingString* LocalNotification_get_##property##_Impl(ScriptingObject* self)              \
    {                                                                                            \
        ShellLocalNotification* notification = Local(self);                                      \
        return notification != nullptr ? OptionalText(notification->property) : nullptr;        \
    }                                                                                            \
    void LocalNotification_set_##property##_Impl(ScriptingObject* self, ScriptingString* text)   \
    {                                                                                            \
        if (ShellLocalNotification* notification = Local(self))                                  \
            notification->property = TextArgument(text);                                         \
    }
TAVIX_LOCAL_TEXT_PROPERTY(alertBody)
TAVIX_LOCAL_TEXT_PROPERTY(alertAction)
TAVIX_LOCAL_TEXT_PROPERTY(alertLaunchImage)
TAVIX_LOCAL_TEXT_PROPERTY(soundName)
#undef TAVIX_LOCAL_TEXT_PROPERTY

bool LocalNotification_get_hasAction_Impl(ScriptingObject* self)
{
    ShellLocalNotification* notification = Local(self);
    return notification != nullptr && notification->hasAction;
}

void LocalNotification_set_hasAction_Impl(ScriptingObject* self, bool hasAction)
{
    if (ShellLocalNotification* notification = Local(self))
        notification->hasAction = hasAction;
}

int32_t LocalNotification_get_applicationIconBadgeNumber_Impl(ScriptingObject* self)
{
    ShellLocalNotification* notification = Local(self);
    return notification != nullptr ? static_cast<int32_t>(notification->applicationIconBadgeNumber) : 0;
}

void LocalNotification_set_applicationIconBadgeNumber_Impl(ScriptingObject* self, int32_t number)
{
    if (ShellLocalNotification* notification = Local(self))
        notification->applicationIconBadgeNumber = number;
}

ScriptingString* LocalNotification_get_defaultSoundName_Impl()
{
    return ScriptingStringNew(kShellDefaultNotificationSoundName);
}

ScriptingObject* LocalNotification_get_userInfo_Impl(ScriptingObject* self)
{
    ShellLocalNotification* notification = Local(self);
    if (notification == nullptr || !notification->userInfo)
        return nullptr;
    return PropertyListDictionaryToScript(*notification->userInfo);
}

void LocalNotification_set_userInfo_Impl(ScriptingObject* self, ScriptingObject* dictionary)
{
    ShellLocalNotification* notification = Local(self);
    if (notification == nullptr)
        return;
    if (dictionary == nullptr)
    {
        notification->userInfo.reset();
        return;
    }
    // Converted whole before it is set: a bad key or value leaves the old userInfo.
    notification->userInfo = ScriptDictionaryToPropertyList(dictionary);
}

ScriptingString* RemoteNotification_get_alertBody_Impl(ScriptingObject* self)
{
    RemoteNotificationData* data = Remote(self);
    // An absent text is kept empty in the record and reads as none.
    return data != nullptr && !data->alertBody.empty() ? ScriptingStringNew(data->alertBody.c_str()) : nullptr;
}

int32_t RemoteNotification_get_hasAction_Impl(ScriptingObject* self)
{
    RemoteNotificationData* data = Remote(self);
    return data != nullptr ? data->hasAction : 0;
}

int32_t RemoteNotification_get_applicationIconBadgeNumber_Impl(ScriptingObject* self)
{
    RemoteNotificationData* data = Remote(self);
    return data != nullptr ? data->applicationIconBadgeNumber : 0;
}

ScriptingString* RemoteNotification_get_soundName_Impl(ScriptingObject* self)
{
    RemoteNotificationData* data = Remote(self);
    return data != nullptr && !data->soundName.empty() ? ScriptingStringNew(data->soundName.c_str()) : nullptr;
}

ScriptingObject* RemoteNotification_get_userInfo_Impl(ScriptingObject* self)
{
    RemoteNotificationData* data = Remote(self);
    if (data == nullptr)
        return nullptr;
    return PropertyListDictionaryToScript(data->userInfo != nullptr ? *data->userInfo : PropertyListValue::Dictionary());
}

void RemoteNotification_Destroy_Impl(ScriptingObject* self)
{
    if (self == nullptr)
        return;
    DeleteRemoteNotificationData(Remote(self));
    WriteNativeField(self, nullptr);
}
} // namespace

void RegisterNotificationBindings()
{
    RegisterInternalCall<LocalNotification_InitWrapper>(&LocalNotification_InitWrapper_Impl);
    RegisterInternalCall<LocalNotification_Destroy>(&LocalNotification_Destroy_Impl);
    RegisterInternalCall<LocalNotification_GetFireDate>(&LocalNotification_GetFireDate_Impl);
    RegisterInternalCall<LocalNotification_SetFireDate>(&LocalNotification_SetFireDate_Impl);
    RegisterInternalCall<LocalNotification_get_timeZone>(&LocalNotification_get_timeZone_Impl);
    RegisterInternalCall<LocalNotification_set_timeZone>(&LocalNotification_set_timeZone_Impl);
    RegisterInternalCall<LocalNotification_get_repeatInterval>(&LocalNotification_get_repeatInterval_Impl);
    RegisterInternalCall<LocalNotification_set_repeatInterval>(&LocalNotification_set_repeatInterval_Impl);
    RegisterInternalCall<LocalNotification_get_repeatCalendar>(&LocalNotification_get_repeatCalendar_Impl);
    RegisterInternalCall<LocalNotification_set_repeatCalendar>(&LocalNotification_set_repeatCalendar_Impl);
    RegisterInternalCall<LocalNotification_get_alertBody>(&LocalNotification_get_alertBody_Impl);
    RegisterInternalCall<LocalNotification_set_alertBody>(&LocalNotification_set_alertBody_Impl);
    RegisterInternalCall<LocalNotification_get_alertAction>(&LocalNotification_get_alertAction_Impl);
    RegisterInternalCall<LocalNotification_set_alertAction>(&LocalNotification_set_alertAction_Impl);
    RegisterInternalCall<LocalNotification_get_hasAction>(&LocalNotification_get_hasAction_Impl);
    RegisterInternalCall<LocalNotification_set_hasAction>(&LocalNotification_set_hasAction_Impl);
    RegisterInternalCall<LocalNotification_get_alertLaunchImage>(&LocalNotification_get_alertLaunchImage_Impl);
    RegisterInternalCall<LocalNotification_set_alertLaunchImage>(&LocalNotification_set_alertLaunchImage_Impl);
    RegisterInternalCall<LocalNotification_get_applicationIconBadgeNumber>(&LocalNotification_get_applicationIconBadgeNumber_Impl);
    RegisterInternalCall<LocalNotification_set_applicationIconBadgeNumber>(&LocalNotification_set_applicationIconBadgeNumber_Impl);
    RegisterInternalCall<LocalNotification_get_soundName>(&LocalNotification_get_soundName_Impl);
    RegisterInternalCall<LocalNotification_set_soundName>(&LocalNotification_set_soundName_Impl);
    RegisterInternalCall<LocalNotification_get_defaultSoundName>(&LocalNotification_get_defaultSoundName_Impl);
    RegisterInternalCall<LocalNotification_get_userInfo>(&LocalNotification_get_userInfo_Impl);
    RegisterInternalCall<LocalNotification_set_userInfo>(&LocalNotification_set_userInfo_Impl);
    RegisterInternalCall<RemoteNotification_get_alertBody>(&RemoteNotification_get_alertBody_Impl);
    RegisterInternalCall<RemoteNotification_get_hasAction>(&RemoteNotification_get_hasAction_Impl);
    RegisterInternalCall<RemoteNotification_get_applicationIconBadgeNumber>(&RemoteNotification_get_applicationIconBadgeNumber_Impl);
    RegisterInternalCall<RemoteNotification_get_soundName>(&RemoteNotification_get_soundName_Impl);
    RegisterInternalCall<RemoteNotification_get_userInfo>(&RemoteNotification_get_userInfo_Impl);
    RegisterInternalCall<RemoteNotification_Destroy>(&RemoteNotification_Destroy_Impl);
}
