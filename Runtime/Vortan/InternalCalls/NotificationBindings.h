/*
 * Declares the entry points through which scripts work with iOS local and remote notifications.
 * Each declaration ties a tag to the full managed method name, parameter types included, and to
 * the native function type that serves it; there are no bodies here. The local half offers reading
 * and writing plus InitWrapper and Destroy, while the remote half offers getters and Destroy, so a
 * script can read a received notification but not change it through these calls. Instance calls
 * take the script wrapper as their first argument, and text and user info cross as script objects.
 * Two short-lived macros supply the class prefixes and are undefined after use.
 */
#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Local and remote notifications for scripts. A LocalNotification keeps its handle cell, a
// RemoteNotification its parsed record, in the wrapper's native pointer field.
#define TAVIX_LOCAL_NOTIFICATION_CALL(Tag, Name, Signature) \
    VORTAN_DECLARE_INTERNAL_CALL(Tag, "TavixEngine.iOS.LocalNotification::" Name, Signature)
// Name must be a string literal, because the macro relies on adjacent literals being joined: this
// line gives "TavixEngine.iOS.LocalNotification::InitWrapper()". The quoted parameter list uses
// managed type names, while Signature uses native ones, so both have to change together when a
// parameter changes. Enumerations show the difference: set_repeatInterval names
// TavixEngine.iOS.CalendarUnit in its text but takes an int32_t natively. An instance method has
// self in Signature and no trace of it in the text; get_defaultSoundName has no self in either,
// since it needs no notification. Commas inside a Signature are fine because its parentheses keep
// it one macro argument.
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_InitWrapper, "InitWrapper()", void(ScriptingObject* self))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_Destroy, "Destroy()", void(ScriptingObject* self))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_GetFireDate, "GetFireDate()", double(ScriptingObject* self))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_SetFireDate, "SetFireDate(System.Double)", void(ScriptingObject* self, double seconds))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_get_timeZone, "get_timeZone()", ScriptingString*(ScriptingObject* self))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_set_timeZone, "set_timeZone(System.String)", void(ScriptingObject* self, ScriptingString* name))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_get_repeatInterval, "get_repeatInterval()", int32_t(ScriptingObject* self))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_set_repeatInterval, "set_repeatInterval(TavixEngine.iOS.CalendarUnit)", void(ScriptingObject* self, int32_t units))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_get_repeatCalendar, "get_repeatCalendar()", int32_t(ScriptingObject* self))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_set_repeatCalendar, "set_repeatCalendar(TavixEngine.iOS.CalendarIdentifier)", void(ScriptingObject* self, int32_t calendar))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_get_alertBody, "get_alertBody()", ScriptingString*(ScriptingObject* self))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_set_alertBody, "set_alertBody(System.String)", void(ScriptingObject* self, ScriptingString* text))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_get_alertAction, "get_alertAction()", ScriptingString*(ScriptingObject* self))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_set_alertAction, "set_alertAction(System.String)", void(ScriptingObject* self, ScriptingString* text))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_get_hasAction, "get_hasAction()", bool(ScriptingObject* self))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_set_hasAction, "set_hasAction(System.Boolean)", void(ScriptingObject* self, bool hasAction))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_get_alertLaunchImage, "get_alertLaunchImage()", ScriptingString*(ScriptingObject* self))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_set_alertLaunchImage, "set_alertLaunchImage(System.String)", void(ScriptingObject* self, ScriptingString* text))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_get_applicationIconBadgeNumber, "get_applicationIconBadgeNumber()", int32_t(ScriptingObject* self))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_set_applicationIconBadgeNumber, "set_applicationIconBadgeNumber(System.Int32)", void(ScriptingObject* self, int32_t number))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_get_soundName, "get_soundName()", ScriptingString*(ScriptingObject* self))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_set_soundName, "set_soundName(System.String)", void(ScriptingObject* self, ScriptingString* text))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_get_defaultSoundName, "get_defaultSoundName()", ScriptingString*())
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_get_userInfo, "get_userInfo()", ScriptingObject*(ScriptingObject* self))
TAVIX_LOCAL_NOTIFICATION_CALL(LocalNotification_set_userInfo, "set_userInfo(System.Collections.IDictionary)", void(ScriptingObject* self, ScriptingObject* dictionary))
#undef TAVIX_LOCAL_NOTIFICATION_CALL

#define TAVIX_REMOTE_NOTIFICATION_CALL(Tag, Name, Signature) \
    VORTAN_DECLARE_INTERNAL_CALL(Tag, "TavixEngine.iOS.RemoteNotification::" Name, Signature)
TAVIX_REMOTE_NOTIFICATION_CALL(RemoteNotification_get_alertBody, "get_alertBody()", ScriptingString*(ScriptingObject* self))
TAVIX_REMOTE_NOTIFICATION_CALL(RemoteNotification_get_hasAction, "get_hasAction()", int32_t(ScriptingObject* self))
TAVIX_REMOTE_NOTIFICATION_CALL(RemoteNotification_get_applicationIconBadgeNumber, "get_applicationIconBadgeNumber()", int32_t(ScriptingObject* self))
TAVIX_REMOTE_NOTIFICATION_CALL(RemoteNotification_get_soundName, "get_soundName()", ScriptingString*(ScriptingObject* self))
TAVIX_REMOTE_NOTIFICATION_CALL(RemoteNotification_get_userInfo, "get_userInfo()", ScriptingObject*(ScriptingObject* self))
TAVIX_REMOTE_NOTIFICATION_CALL(RemoteNotification_Destroy, "Destroy()", void(ScriptingObject* self))
#undef TAVIX_REMOTE_NOTIFICATION_CALL
