/*
 * Carries log calls from the static Debug functions to a ScriptLogger, which filters them by type
 * and turns messages into text, and on to a log handler. A DebugLogHandler is called directly and
 * passes the entry to the engine; a handler of another class is reached by looking up its method
 * at run time. Debug shares one logger, created on first use, so a change to its filter or handler
 * affects the Debug log calls that follow. The drawing functions and Cursor bypass the logger and
 * call the engine.
 */
#include "Scripts/EngineApi/Logging.h"

#include <bit>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Vortan/InternalCalls/DebugBindings.h"
#include "Runtime/Vortan/InternalCalls/InputBindings.h"
#include "Scripts/EngineApi/EngineApi.h"

using namespace TavixEngine;

VORTAN_ENUM_BEGIN(TavixEngine::LogType, kImage, "TavixEngine", "LogType", kVortanTypeAttrPublic)
    VORTAN_ENUM_VALUE(Error);
    VORTAN_ENUM_VALUE(Assert);
    VORTAN_ENUM_VALUE(Warning);
    VORTAN_ENUM_VALUE(Log);
    VORTAN_ENUM_VALUE(Exception);
VORTAN_ENUM_END()

VORTAN_CLASS_BEGIN(TavixEngine::LoggerInterface, kImage, "TavixEngine", "LoggerInterface",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(Log, void(LogType, System::Object*), kVortanMethodAttrPublic);
    // Shares its name with the two-parameter Log above, so the signature tells them apart;
    // ScriptLogger provides this one as LogWithContext.
    VORTAN_ABSTRACT_METHOD(Log, void(LogType, System::Object*, TavixEngine::Object*), kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::LogHandlerInterface, kImage, "TavixEngine", "LogHandlerInterface",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(LogFormatted, void(LogType, TavixEngine::Object*, System::String*, System::ArrayOf<System::Object*>*),
                           kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(LogException, void(System::Exception*, TavixEngine::Object*), kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::DebugLogHandler, kImage, "TavixEngine", "DebugLogHandler", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(TavixEngine::LogHandlerInterface);
    VORTAN_METHOD(Internal_Log, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Internal_LogException, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LogFormatted, kVortanMethodSlot);
    VORTAN_METHOD(LogException, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::ScriptLogger, kImage, "TavixEngine", "ScriptLogger", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(TavixEngine::LoggerInterface);
    // Being a handler as well, a logger can stand behind another logger, and a message then has to
    // pass both filters.
    VORTAN_IMPLEMENTS(TavixEngine::LogHandlerInterface);
    VORTAN_FIELD(handler, kVortanFieldAttrPrivate);
    VORTAN_FIELD(enabled, kVortanFieldAttrPrivate);
    VORTAN_FIELD(filterType, kVortanFieldAttrPrivate);
    VORTAN_METHOD(get_logHandler, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_logHandler, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_logEnabled, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_logEnabled, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(get_filterLogType, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(set_filterLogType, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
    VORTAN_METHOD(AllowsLogType, kVortanMethodAttrPublic);
    VORTAN_METHOD(MessageText, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Log, kVortanMethodSlot);
    // The C++ name differs from the interface's, so the script name is given explicitly to match
    // the three-parameter Log.
    VORTAN_METHOD_NAMED(LogWithContext, "Log", kVortanMethodSlot);
    VORTAN_METHOD(LogFormatted, kVortanMethodSlot);
    VORTAN_METHOD(LogException, kVortanMethodSlot);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Debug, kImage, "TavixEngine", "Debug", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_STATIC_FIELD(s_Logger, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetLogger, kVortanMethodAttrPublic);
    VORTAN_METHOD(Log, kVortanMethodAttrPublic);
    VORTAN_METHOD(LogError, kVortanMethodAttrPublic);
    // The WithContext functions have their own C++ names but are registered under the plain ones,
    // so scripts see overloads that differ by the added context parameter.
    VORTAN_METHOD_NAMED(LogErrorWithContext, "LogError", kVortanMethodAttrPublic);
    VORTAN_METHOD(LogErrorFormatted, kVortanMethodAttrPublic);
    VORTAN_METHOD(LogWarning, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(LogWarningWithContext, "LogWarning", kVortanMethodAttrPublic);
    VORTAN_METHOD(LogWarningFormatted, kVortanMethodAttrPublic);
    VORTAN_METHOD(LogException, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(LogExceptionWithContext, "LogException", kVortanMethodAttrPublic);
    VORTAN_METHOD(DrawLine, kVortanMethodAttrPublic);
    VORTAN_METHOD(DrawRay, kVortanMethodAttrPublic);
    VORTAN_METHOD_NAMED(DrawRayDefault, "DrawRay", kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Cursor, kImage, "TavixEngine", "Cursor", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_METHOD(get_lockState, kVortanMethodAttrPublic | kVortanMethodAttrSpecialName);
VORTAN_CLASS_END()

ScriptLogger* Debug::s_Logger = nullptr;

namespace
{
constexpr const char* kNullMessageText = "Null";
constexpr const char* kSingleItemFormat = "{0}";

// The implementation the handler's class gives for an interface method (by name and parameter count).
VortanMethod* HandlerMethod(System::Object* handler, const char* name, int parameterCount)
{
    VortanNotNull(handler);
    // Name and count must agree with the abstract methods registered above: LogFormatted with 4
    // parameters, LogException with 2.
    VortanMethod* declared = VortanApiClassGetMethodFromName(LogHandlerInterface::StaticClass(), name, parameterCount);
    VortanMethod* implementation = VortanApiObjectGetVirtualMethod(handler, declared);
    // Getting nothing back, or the interface's own abstract method, means the handler's class
    // gives no implementation. That is raised as an invalid cast, since the abstract method is not
    // something to call.
    if (implementation == nullptr || implementation == declared)
        VortanRaiseInvalidCast(handler->m_VortanClass, LogHandlerInterface::StaticClass());
    return implementation;
}
} // namespace

// --- LogHandlerInterface: calls through the interface ---------------------------------------------------
void LogHandlerInterface::LogFormatted(System::Object* handler, LogType type, TavixEngine::Object* context, System::String* format,
                                       System::ArrayOf<System::Object*>* arguments)
{
    // Comes first because the next line already reads the handler's class.
    VortanNotNull(handler);
    // The class must match exactly. An object of a class derived from DebugLogHandler fails the
    // test and takes the lookup below, so its own LogFormatted is found.
    if (handler->m_VortanClass == DebugLogHandler::StaticClass()) // the engine's own: no dispatch needed
        return static_cast<DebugLogHandler*>(handler)->LogFormatted(type, context, format, arguments);
    VortanMethod* method = HandlerMethod(handler, "LogFormatted", 4);
    // A VortanMethod pointer carries no C++ signature, so the compiler can't compare this tuple
    // with the method. Its types and order have to be kept equal to the abstract registration by
    // hand.
    VortanCallMethod<void, std::tuple<LogType, TavixEngine::Object*, System::String*, System::ArrayOf<System::Object*>*>>(
        method, VortanReceiverFor(method, handler), type, context, format, arguments);
}

void LogHandlerInterface::LogException(System::Object* handler, System::Exception* exception, TavixEngine::Object* context)
{
    VortanNotNull(handler);
    if (handler->m_VortanClass == DebugLogHandler::StaticClass())
        return static_cast<DebugLogHandler*>(handler)->LogException(exception, context);
    // The 2 counts exception and context; the handler is the receiver and not a parameter.
    VortanMethod* method = HandlerMethod(handler, "LogException", 2);
    VortanCallMethod<void, std::tuple<System::Exception*, TavixEngine::Object*>>(method, VortanReceiverFor(method, handler),
                                                                    exception, context);
}

// --- DebugLogHandler ------------------------------------------------------------------------------------
void DebugLogHandler::Internal_Log(LogType type, System::String* message, TavixEngine::Object* context)
{
    // The engine call takes the type as a plain 32-bit number. Note the order: the message comes
    // before the context here, while LogFormatted takes the context before the format.
    VortanCallInternal<DebugLogHandler_Internal_Log>(static_cast<int32_t>(type), message, context);
}

void DebugLogHandler::Internal_LogException(System::Exception* exception, TavixEngine::Object* context)
{
    VortanCallInternal<DebugLogHandler_Internal_LogException>(exception, context);
}

void DebugLogHandler::LogFormatted(LogType type, TavixEngine::Object* context, System::String* format,
                                   System::ArrayOf<System::Object*>* arguments)
{
    // Formatting happens only here, at the last step, so an entry that the logger filtered out
    // never pays for it.
    Internal_Log(type, System::String::Format(format, arguments), context);
}

void DebugLogHandler::LogException(System::Exception* exception, TavixEngine::Object* context)
{
    Internal_LogException(exception, context);
}

// --- ScriptLogger ---------------------------------------------------------------------------------------
bool ScriptLogger::AllowsLogType(LogType type)
{
    // Turning enabled off stops everything, exceptions included. Otherwise types are compared by
    // their enum numbers and Exception is exempt: with filterType at Warning, a type numbered
    // above Warning is dropped, but Exception passes. Reordering LogType would therefore change
    // what gets logged.
    return enabled && (type <= filterType || type == LogType::Exception);
}

System::String* ScriptLogger::MessageText(System::Object* message)
{
    // Tested before the class is read below, so logging a null object gives the text "Null".
    if (message == nullptr)
        return System::String::New(kNullMessageText);
    if (message->m_VortanClass == System::String::StaticClass()) // a string's text is itself
        return static_cast<System::String*>(message);
    // May run a script's own ToString, with whatever cost or side effects that has.
    return VortanCallVirtual<&System::Object::ToString>(message);
}

void ScriptLogger::Log(LogType type, System::Object* message)
{
    // Leads to the same path as a call with a context, so filtering and text conversion exist
    // once.
    LogWithContext(type, message, nullptr);
}

void ScriptLogger::LogWithContext(LogType type, System::Object* message, TavixEngine::Object* context)
{
    // The filter has to come before MessageText: a rejected message then runs no ToString and
    // allocates nothing.
    if (!AllowsLogType(type))
        return;
    System::String* text = MessageText(message);
    // The engine's handler would format "{0}" with the text alone: the text itself.
    if (handler != nullptr && handler->m_VortanClass == DebugLogHandler::StaticClass())
        return DebugLogHandler::Internal_Log(type, text, context);
    // Other handlers receive the message as an argument and not as the format. A text such as "{1}
    // left" is thus inserted as it is, instead of being read as a placeholder with no matching
    // argument.
    auto* arguments = System::ArrayOf<System::Object*>::New(1);
    (*arguments)[0] = text;
    // A null handler skips the shortcut above and ends here, where the interface function's
    // VortanNotNull meets it.
    LogHandlerInterface::LogFormatted(handler, type, context, System::String::New(kSingleItemFormat), arguments);
}

void ScriptLogger::LogFormatted(LogType type, TavixEngine::Object* context, System::String* format,
                                System::ArrayOf<System::Object*>* arguments)
{
    if (AllowsLogType(type))
        LogHandlerInterface::LogFormatted(handler, type, context, format, arguments);
}

void ScriptLogger::LogException(System::Exception* exception, TavixEngine::Object* context)
{
    // Only enabled is consulted, not filterType, in line with AllowsLogType, which lets Exception
    // through at any filter setting.
    if (enabled)
        LogHandlerInterface::LogException(handler, exception, context);
}

// --- Debug ----------------------------------------------------------------------------------------------
ScriptLogger* Debug::GetLogger()
{
    // The class's static constructor: one logger over the engine's handler for the whole process.
    static ScriptLogger* const s_Created = s_Logger = VortanNew<ScriptLogger>(VortanNew<DebugLogHandler>());
    (void)s_Created;
    // Returns the field and not s_Created, so a value stored in s_Logger later is the one used.
    // The local static is initialised once, even when several threads arrive first together;
    // before that the field is null.
    return s_Logger;
}

void Debug::Log(System::Object* message)
{
    // Calling GetLogger each time, instead of reading s_Logger, is what lets the first log call
    // work without any setup.
    VortanNotNull(GetLogger())->Log(LogType::Log, message);
}

void Debug::LogError(System::Object* message)
{
    VortanNotNull(GetLogger())->Log(LogType::Error, message);
}

void Debug::LogErrorWithContext(System::Object* message, TavixEngine::Object* context)
{
    VortanNotNull(GetLogger())->LogWithContext(LogType::Error, message, context);
}

void Debug::LogErrorFormatted(TavixEngine::Object* context, System::String* format, System::ArrayOf<System::Object*>* arguments)
{
    // Format and arguments travel on unformatted, so the logger can drop the entry before any text
    // is built.
    VortanNotNull(GetLogger())->LogFormatted(LogType::Error, context, format, arguments);
}

void Debug::LogWarning(System::Object* message)
{
    VortanNotNull(GetLogger())->Log(LogType::Warning, message);
}

void Debug::LogWarningWithContext(System::Object* message, TavixEngine::Object* context)
{
    VortanNotNull(GetLogger())->LogWithContext(LogType::Warning, message, context);
}

void Debug::LogWarningFormatted(TavixEngine::Object* context, System::String* format, System::ArrayOf<System::Object*>* arguments)
{
    VortanNotNull(GetLogger())->LogFormatted(LogType::Warning, context, format, arguments);
}

void Debug::LogException(System::Exception* exception)
{
    // Takes no LogType, because the logger has a separate route for exceptions; the null says that
    // no object is attached.
    VortanNotNull(GetLogger())->LogException(exception, nullptr);
}

void Debug::LogExceptionWithContext(System::Exception* exception, TavixEngine::Object* context)
{
    VortanNotNull(GetLogger())->LogException(exception, context);
}

void Debug::DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest)
{
    Vector3f from = start.ToEngine();
    Vector3f to = end.ToEngine();
    // Copies the bits without converting anything, so both colour types need the same component
    // order. Differing sizes would fail to compile.
    ColorRGBAf colour = std::bit_cast<ColorRGBAf>(color);
    VortanCallInternal<Debug_INTERNAL_CALL_DrawLine>(from, to, colour, duration, depthTest);
}

void Debug::DrawRay(Vector3 start, Vector3 direction, Color color, float duration, bool depthTest)
{
    // The direction is an offset and its length counts: a start of (1, 0, 0) with direction (0, 2,
    // 0) draws to (1, 2, 0). A unit vector gives a line of length 1.
    DrawLine(start, start + direction, color, duration, depthTest);
}

void Debug::DrawRayDefault(Vector3 start, Vector3 direction, Color color)
{
    // Fills in the two values the short form leaves out: a duration of 0 and depth testing on.
    DrawRay(start, direction, color, 0.0f, true);
}

int32_t Cursor::get_lockState()
{
    // The state is handed on as the engine's plain number, with no enum conversion or range check.
    return VortanCallInternal<Cursor_get_lockState>();
}
