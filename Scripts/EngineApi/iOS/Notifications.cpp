/*
 * Exposes iOS local and remote notifications to scripts by registering their enums and classes and
 * forwarding each property to an engine binding. A local notification gets its native wrapper in
 * the constructor, before any property is used, and can be read and changed; a remote one has only
 * getters here. Both are released by Destroy or by the finalizer, which differ in how they treat
 * exceptions. Most values pass straight through, while dates are converted between script ticks
 * and engine seconds, and enums are cast to and from integers.
 */
#include "Scripts/EngineApi/iOS/Notifications.h"

#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Runtime/Platform/iOS/Notifications.h"
#include "Runtime/Vortan/InternalCalls/NotificationBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

using namespace TavixEngine::iOS;

namespace
{
constexpr const char* kNamespace = "TavixEngine.iOS";
// For property accessors that take no instance; the static flag is added to the usual property
// flags.
constexpr uint32_t kStaticProperty = kVortanMethodProperty | kVortanMethodAttrStatic;
} // namespace

// Registration gives the runtime the enumerators by name; the accessors below exchange the same
// values with the engine as plain integers.
VORTAN_ENUM_BEGIN(CalendarUnit, TavixEngine::kImage, kNamespace, "CalendarUnit", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Era);
    VORTAN_ENUM_VALUE(Year);
    VORTAN_ENUM_VALUE(Month);
    VORTAN_ENUM_VALUE(Day);
    VORTAN_ENUM_VALUE(Hour);
    VORTAN_ENUM_VALUE(Minute);
    VORTAN_ENUM_VALUE(Second);
    VORTAN_ENUM_VALUE(Week);
    VORTAN_ENUM_VALUE(Weekday);
    VORTAN_ENUM_VALUE(WeekdayOrdinal);
    VORTAN_ENUM_VALUE(Quarter);
VORTAN_ENUM_END()

VORTAN_ENUM_BEGIN(CalendarIdentifier, TavixEngine::kImage, kNamespace, "CalendarIdentifier", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(GregorianCalendar);
    VORTAN_ENUM_VALUE(BuddhistCalendar);
    VORTAN_ENUM_VALUE(ChineseCalendar);
    VORTAN_ENUM_VALUE(HebrewCalendar);
    VORTAN_ENUM_VALUE(IslamicCalendar);
    VORTAN_ENUM_VALUE(IslamicCivilCalendar);
    VORTAN_ENUM_VALUE(JapaneseCalendar);
    VORTAN_ENUM_VALUE(RepublicOfChinaCalendar);
    VORTAN_ENUM_VALUE(PersianCalendar);
    VORTAN_ENUM_VALUE(IndianCalendar);
    VORTAN_ENUM_VALUE(ISO8601Calendar);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(LocalNotification, TavixEngine::kImage, kNamespace, "LocalNotification", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(notificationWrapper, kVortanFieldAttrPrivate);
    // Belongs to the class, not to an instance; its starting value, kReferenceDateTicks, is given
    // in the definition below.
    VORTAN_STATIC_FIELD(m_NSReferenceDateTicks, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_fireDate, kVortanMethodProperty);
    VORTAN_METHOD(set_fireDate, kVortanMethodProperty);
    VORTAN_METHOD(get_timeZone, kVortanMethodProperty);
    VORTAN_METHOD(set_timeZone, kVortanMethodProperty);
    VORTAN_METHOD(get_repeatInterval, kVortanMethodProperty);
    VORTAN_METHOD(set_repeatInterval, kVortanMethodProperty);
    VORTAN_METHOD(get_repeatCalendar, kVortanMethodProperty);
    VORTAN_METHOD(set_repeatCalendar, kVortanMethodProperty);
    VORTAN_METHOD(get_alertBody, kVortanMethodProperty);
    VORTAN_METHOD(set_alertBody, kVortanMethodProperty);
    VORTAN_METHOD(get_alertAction, kVortanMethodProperty);
    VORTAN_METHOD(set_alertAction, kVortanMethodProperty);
    VORTAN_METHOD(get_hasAction, kVortanMethodProperty);
    VORTAN_METHOD(set_hasAction, kVortanMethodProperty);
    VORTAN_METHOD(get_alertLaunchImage, kVortanMethodProperty);
    VORTAN_METHOD(set_alertLaunchImage, kVortanMethodProperty);
    VORTAN_METHOD(get_applicationIconBadgeNumber, kVortanMethodProperty);
    VORTAN_METHOD(set_applicationIconBadgeNumber, kVortanMethodProperty);
    VORTAN_METHOD(get_soundName, kVortanMethodProperty);
    VORTAN_METHOD(set_soundName, kVortanMethodProperty);
    VORTAN_METHOD(get_defaultSoundName, kStaticProperty);
    VORTAN_METHOD(get_userInfo, kVortanMethodProperty);
    VORTAN_METHOD(set_userInfo, kVortanMethodProperty);
    // Registered as private, so ordinary script code does not call it directly.
    VORTAN_METHOD(Destroy, kVortanMethodAttrPrivate);
    // Makes the runtime call Finalize on collected objects, which releases the native side when
    // Destroy was not called.
    VORTAN_FINALIZER();
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(RemoteNotification, TavixEngine::kImage, kNamespace, "RemoteNotification", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(notificationWrapper, kVortanFieldAttrPrivate);
    // No setter is registered for this class, so scripts can read a received notification but not
    // alter it.
    VORTAN_METHOD(get_alertBody, kVortanMethodProperty);
    VORTAN_METHOD(get_hasAction, kVortanMethodProperty);
    VORTAN_METHOD(get_applicationIconBadgeNumber, kVortanMethodProperty);
    VORTAN_METHOD(get_soundName, kVortanMethodProperty);
    VORTAN_METHOD(get_userInfo, kVortanMethodProperty);
    VORTAN_METHOD(Destroy, kVortanMethodAttrPrivate);
    VORTAN_FINALIZER();
VORTAN_CLASS_END()

int64_t LocalNotification::m_NSReferenceDateTicks = kReferenceDateTicks;

namespace
{
// Gives the engine's object the dictionary interface type the script property returns. The pointer
// is unchanged, so null stays null, and no type check is made: the binding must return something
// that is a dictionary.
System::Collections::IDictionary* AsDictionary(ScriptingObject* object)
{
    return reinterpret_cast<System::Collections::IDictionary*>(object);
}

// Shared by both finalizers. Call picks the internal call to make, and the arguments are passed on
// to it unchanged.
template <class Call, class... Args>
void DestroyQuietly(Args... args)
{
    // The base finalizer runs regardless of what the release raised.
    try
    {
        // Only managed exceptions are caught below; any other C++ exception still leaves this
        // function.
        VortanCallInternal<Call>(args...);
    }
    catch (const VortanManagedException&)
    {
    }
}
} // namespace

// --- LocalNotification ------------------------------------------------------------------------------
LocalNotification::LocalNotification()
{
    // Passes the object itself, so the engine can attach the native notification that the later
    // property calls work on.
    VortanCallInternal<LocalNotification_InitWrapper>(this);
}

void LocalNotification::Finalize()
{
    // Makes the same internal call as Destroy, but drops a managed exception, because a finalizer
    // has no caller that could handle it.
    DestroyQuietly<LocalNotification_Destroy>(this);
}

// Reads the engine's seconds and turns them into ticks. The result is marked as unspecified and is
// not converted to local time, although the setter stores universal time: noon set in a zone two
// hours ahead of UTC reads back as 10:00.
System::DateTime LocalNotification::get_fireDate()
{
    // Truncated toward zero and clamped to the date range as the engine converts its dates.
    return System::DateTime::FromTicks(DateTicksFromSeconds(VortanCallInternal<LocalNotification_GetFireDate>(this)),
                                       System::DateTime::kKindUnspecified);
}

void LocalNotification::set_fireDate(System::DateTime date)
{
    // The conversion to universal time has to come before the ticks are taken, as ticks alone
    // carry no time zone and a local date would be stored as the wrong instant.
    VortanCallInternal<LocalNotification_SetFireDate>(this, SecondsFromDateTicks(date.ToUniversalTime().get_Ticks()));
}

System::String* LocalNotification::get_timeZone()
{
    return VortanCallInternal<LocalNotification_get_timeZone>(this);
}
void LocalNotification::set_timeZone(System::String* name)
{
    // The name is handed on as given, null included; it is not checked against known time zones at
    // this point.
    VortanCallInternal<LocalNotification_set_timeZone>(this, name);
}
CalendarUnit LocalNotification::get_repeatInterval()
{
    // The cast does not check the number, so a value that matches no single enumerator, such as a
    // combination of units, comes back as it is.
    return static_cast<CalendarUnit>(VortanCallInternal<LocalNotification_get_repeatInterval>(this));
}
void LocalNotification::set_repeatInterval(CalendarUnit units)
{
    // The engine side takes a 32-bit integer, so the enum is passed as its number and no range
    // check is made.
    VortanCallInternal<LocalNotification_set_repeatInterval>(this, static_cast<int32_t>(units));
}
CalendarIdentifier LocalNotification::get_repeatCalendar()
{
    return static_cast<CalendarIdentifier>(VortanCallInternal<LocalNotification_get_repeatCalendar>(this));
}
void LocalNotification::set_repeatCalendar(CalendarIdentifier calendar)
{
    // Passed as its number, so the enumerators must keep the values that the engine's side
    // expects.
    VortanCallInternal<LocalNotification_set_repeatCalendar>(this, static_cast<int32_t>(calendar));
}
System::String* LocalNotification::get_alertBody()
{
    return VortanCallInternal<LocalNotification_get_alertBody>(this);
}
void LocalNotification::set_alertBody(System::String* text)
{
    // Text properties are forwarded unchanged, so what null or an empty string means is decided by
    // the binding.
    VortanCallInternal<LocalNotification_set_alertBody>(this, text);
}
System::String* LocalNotification::get_alertAction()
{
    return VortanCallInternal<LocalNotification_get_alertAction>(this);
}
void LocalNotification::set_alertAction(System::String* text)
{
    VortanCallInternal<LocalNotification_set_alertAction>(this, text);
}
bool LocalNotification::get_hasAction()
{
    return VortanCallInternal<LocalNotification_get_hasAction>(this);
}
void LocalNotification::set_hasAction(bool hasAction)
{
    VortanCallInternal<LocalNotification_set_hasAction>(this, hasAction);
}
System::String* LocalNotification::get_alertLaunchImage()
{
    return VortanCallInternal<LocalNotification_get_alertLaunchImage>(this);
}
void LocalNotification::set_alertLaunchImage(System::String* text)
{
    VortanCallInternal<LocalNotification_set_alertLaunchImage>(this, text);
}
int32_t LocalNotification::get_applicationIconBadgeNumber()
{
    return VortanCallInternal<LocalNotification_get_applicationIconBadgeNumber>(this);
}
void LocalNotification::set_applicationIconBadgeNumber(int32_t number)
{
    // No range check here; zero and negative numbers reach the binding too.
    VortanCallInternal<LocalNotification_set_applicationIconBadgeNumber>(this, number);
}
System::String* LocalNotification::get_soundName()
{
    return VortanCallInternal<LocalNotification_get_soundName>(this);
}
void LocalNotification::set_soundName(System::String* text)
{
    VortanCallInternal<LocalNotification_set_soundName>(this, text);
}
System::String* LocalNotification::get_defaultSoundName()
{
    // The only accessor here called without an object, since the default sound name does not
    // depend on a notification.
    return VortanCallInternal<LocalNotification_get_defaultSoundName>();
}
System::Collections::IDictionary* LocalNotification::get_userInfo()
{
    // The binding returns a general script object, which AsDictionary retypes for the property.
    return AsDictionary(VortanCallInternal<LocalNotification_get_userInfo>(this));
}
void LocalNotification::set_userInfo(System::Collections::IDictionary* dictionary)
{
    // No cast is needed in this direction, and the contents of the dictionary are not inspected
    // before the call.
    VortanCallInternal<LocalNotification_set_userInfo>(this, dictionary);
}
void LocalNotification::Destroy()
{
    // Unlike Finalize, lets a managed exception from the release reach the caller.
    VortanCallInternal<LocalNotification_Destroy>(this);
}

// --- RemoteNotification -----------------------------------------------------------------------------
void RemoteNotification::Finalize()
{
    // Uses the remote release call; the two classes have separate bindings, so their calls must
    // not be swapped.
    DestroyQuietly<RemoteNotification_Destroy>(this);
}
System::String* RemoteNotification::get_alertBody()
{
    return VortanCallInternal<RemoteNotification_get_alertBody>(this);
}
bool RemoteNotification::get_hasAction()
{
    // This binding's result is compared with zero to get a bool, so any nonzero value counts as
    // true.
    return VortanCallInternal<RemoteNotification_get_hasAction>(this) != 0;
}
int32_t RemoteNotification::get_applicationIconBadgeNumber()
{
    return VortanCallInternal<RemoteNotification_get_applicationIconBadgeNumber>(this);
}
System::String* RemoteNotification::get_soundName()
{
    return VortanCallInternal<RemoteNotification_get_soundName>(this);
}
System::Collections::IDictionary* RemoteNotification::get_userInfo()
{
    // Same unchecked retyping as for local notifications, so a null result stays null.
    return AsDictionary(VortanCallInternal<RemoteNotification_get_userInfo>(this));
}
void RemoteNotification::Destroy()
{
    // Explicit release, with exceptions passed on; the finalizer makes the same call but swallows
    // managed ones.
    VortanCallInternal<RemoteNotification_Destroy>(this);
}
