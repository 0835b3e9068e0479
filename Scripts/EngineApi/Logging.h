#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Scripts/EngineApi/Color.h"
#include "Scripts/EngineApi/Object.h"
#include "Scripts/EngineApi/Vector3.h"

// Script logging: Debug -> the one ScriptLogger (enabled flag, type filter) -> its replaceable handler
// -> the engine's log. Scripts never reach the engine's log any other way.
namespace TavixEngine
{
// The numbers are fixed: the engine maps them to its mode flags.
enum class LogType : int32_t
{
    Error = 0,
    Assert = 1,
    Warning = 2,
    Log = 3,
    Exception = 4,
};
} // namespace TavixEngine
VORTAN_DECLARE_ENUM(TavixEngine::LogType)

namespace TavixEngine
{
// Slots: 0 Log (type, message), 1 Log (type, message, context).
class LoggerInterface : public System::Object
{
    VORTAN_CLASS(LoggerInterface, System::Object)
};

// Slots: 0 LogFormatted (type, context, format, arguments), 1 LogException (exception, context).
// Implementations are called through the interface, so a script class may replace the engine's.
class LogHandlerInterface : public System::Object
{
    VORTAN_CLASS(LogHandlerInterface, System::Object)

public:
    static void LogFormatted(System::Object* handler, LogType type, TavixEngine::Object* context, System::String* format,
                             System::ArrayOf<System::Object*>* arguments);
    static void LogException(System::Object* handler, System::Exception* exception, TavixEngine::Object* context);
};

// The engine's handler: formats and hands the text to the engine's log.
class DebugLogHandler : public System::Object
{
    VORTAN_CLASS(DebugLogHandler, System::Object)

public:
    static void Internal_Log(LogType type, System::String* message, TavixEngine::Object* context);
    static void Internal_LogException(System::Exception* exception, TavixEngine::Object* context);
    void LogFormatted(LogType type, TavixEngine::Object* context, System::String* format, System::ArrayOf<System::Object*>* arguments);
    void LogException(System::Exception* exception, TavixEngine::Object* context);
};

class ScriptLogger : public System::Object
{
    VORTAN_CLASS(ScriptLogger, System::Object)

public:
    ScriptLogger() = default;
    explicit ScriptLogger(System::Object* logHandler) : handler(logHandler) {}

    System::Object* get_logHandler() { return handler; }
    void set_logHandler(System::Object* value) { handler = value; }
    bool get_logEnabled() { return enabled; }
    void set_logEnabled(bool value) { enabled = value; }
    LogType get_filterLogType() { return filterType; }
    void set_filterLogType(LogType value) { filterType = value; }

    bool AllowsLogType(LogType type);
    static System::String* MessageText(System::Object* message);
    void Log(LogType type, System::Object* message);
    void LogWithContext(LogType type, System::Object* message, TavixEngine::Object* context);
    void LogFormatted(LogType type, TavixEngine::Object* context, System::String* format, System::ArrayOf<System::Object*>* arguments);
    void LogException(System::Exception* exception, TavixEngine::Object* context);

    System::Object* handler = nullptr; // a LogHandlerInterface
    bool enabled = true;
    LogType filterType = LogType::Log;
};

class Debug : public System::Object
{
    VORTAN_CLASS(Debug, System::Object)

public:
    static ScriptLogger* GetLogger();

    static void Log(System::Object* message);
    static void LogError(System::Object* message);
    static void LogErrorWithContext(System::Object* message, TavixEngine::Object* context);
    static void LogErrorFormatted(TavixEngine::Object* context, System::String* format, System::ArrayOf<System::Object*>* arguments);
    static void LogWarning(System::Object* message);
    static void LogWarningWithContext(System::Object* message, TavixEngine::Object* context);
    static void LogWarningFormatted(TavixEngine::Object* context, System::String* format, System::ArrayOf<System::Object*>* arguments);
    static void LogException(System::Exception* exception);
    static void LogExceptionWithContext(System::Exception* exception, TavixEngine::Object* context);
    static void DrawLine(Vector3 start, Vector3 end, Color color, float duration, bool depthTest);
    static void DrawRay(Vector3 start, Vector3 direction, Color color, float duration, bool depthTest);
    static void DrawRayDefault(Vector3 start, Vector3 direction, Color color);

    static ScriptLogger* s_Logger;
};

// The cursor lock state the screen manager keeps.
class Cursor : public System::Object
{
    VORTAN_CLASS(Cursor, System::Object)

public:
    static int32_t get_lockState();
};
} // namespace TavixEngine
