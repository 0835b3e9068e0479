/*
 * Declares the tags that tie the managed analytics methods to their native functions. Each tag
 * carries the text by which the runtime finds the call and the exact C++ signature an
 * implementation must have. The bindings source passes every tag to RegisterInternalCall inside
 * RegisterAnalyticsBindings, which has to run before scripts make these calls. The two helper
 * macros only supply the managed class prefix and are undefined after their block, so they do not
 * reach files that include this header.
 */
#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Runtime/Objects/ScriptingTypes.h"

// Custom analytics events from scripts: the managed event data holds a native UserCustomEvent in its
// first field, the managed handler a counted reference to the engine's analytics handler. The adds
// answer false when the key was added before; the sends answer the handler's result code (1 without
// a handler).
#define TAVIX_EVENT_CALL(Tag, Name, Signature) \
    VORTAN_DECLARE_INTERNAL_CALL(Tag, "TavixEngine.Analytics.CustomEventData::" Name, Signature)
// Adjacent string literals join, so the prefix and this name give
// "TavixEngine.Analytics.CustomEventData::InternalCreate(System.String)". The text must match the
// managed method letter for letter, parameter types included, because the compiler checks only the
// C++ signature and not its agreement with the text. The receiver appears in the signature alone,
// as the leading self. Each value parameter has the width and sign of its managed type, such as
// char16_t for System.Char and int8_t for System.SByte; change both halves of a declaration
// together.
TAVIX_EVENT_CALL(CustomEventData_InternalCreate, "InternalCreate(System.String)", void(ScriptingObject* self, ScriptingString* name))
TAVIX_EVENT_CALL(CustomEventData_InternalDestroy, "InternalDestroy()", void(ScriptingObject* self))
TAVIX_EVENT_CALL(CustomEventData_AddString, "AddString(System.String,System.String)",
                 bool(ScriptingObject* self, ScriptingString* key, ScriptingString* value))
TAVIX_EVENT_CALL(CustomEventData_AddBool, "AddBool(System.String,System.Boolean)", bool(ScriptingObject* self, ScriptingString* key, bool value))
TAVIX_EVENT_CALL(CustomEventData_AddChar, "AddChar(System.String,System.Char)", bool(ScriptingObject* self, ScriptingString* key, char16_t value))
TAVIX_EVENT_CALL(CustomEventData_AddByte, "AddByte(System.String,System.Byte)", bool(ScriptingObject* self, ScriptingString* key, uint8_t value))
TAVIX_EVENT_CALL(CustomEventData_AddSByte, "AddSByte(System.String,System.SByte)", bool(ScriptingObject* self, ScriptingString* key, int8_t value))
TAVIX_EVENT_CALL(CustomEventData_AddInt16, "AddInt16(System.String,System.Int16)", bool(ScriptingObject* self, ScriptingString* key, int16_t value))
TAVIX_EVENT_CALL(CustomEventData_AddUInt16, "AddUInt16(System.String,System.UInt16)",
                 bool(ScriptingObject* self, ScriptingString* key, uint16_t value))
TAVIX_EVENT_CALL(CustomEventData_AddInt32, "AddInt32(System.String,System.Int32)", bool(ScriptingObject* self, ScriptingString* key, int32_t value))
TAVIX_EVENT_CALL(CustomEventData_AddUInt32, "AddUInt32(System.String,System.UInt32)",
                 bool(ScriptingObject* self, ScriptingString* key, uint32_t value))
TAVIX_EVENT_CALL(CustomEventData_AddInt64, "AddInt64(System.String,System.Int64)", bool(ScriptingObject* self, ScriptingString* key, int64_t value))
TAVIX_EVENT_CALL(CustomEventData_AddUInt64, "AddUInt64(System.String,System.UInt64)",
                 bool(ScriptingObject* self, ScriptingString* key, uint64_t value))
TAVIX_EVENT_CALL(CustomEventData_AddDouble, "AddDouble(System.String,System.Double)", bool(ScriptingObject* self, ScriptingString* key, double value))
#undef TAVIX_EVENT_CALL

#define TAVIX_HANDLER_CALL(Tag, Name, Signature) \
    VORTAN_DECLARE_INTERNAL_CALL(Tag, "TavixEngine.Analytics.TavixAnalyticsHandler::" Name, Signature)
TAVIX_HANDLER_CALL(TavixAnalyticsHandler_InternalCreate, "InternalCreate()", void(ScriptingObject* self))
TAVIX_HANDLER_CALL(TavixAnalyticsHandler_InternalDestroy, "InternalDestroy()", void(ScriptingObject* self))
TAVIX_HANDLER_CALL(TavixAnalyticsHandler_SendCustomEventName, "SendCustomEventName(System.String)",
                   int32_t(ScriptingObject* self, ScriptingString* customEventName))
TAVIX_HANDLER_CALL(TavixAnalyticsHandler_SendCustomEvent, "SendCustomEvent(TavixEngine.Analytics.CustomEventData)",
                   int32_t(ScriptingObject* self, ScriptingObject* eventData))
#undef TAVIX_HANDLER_CALL

void RegisterAnalyticsBindings();
