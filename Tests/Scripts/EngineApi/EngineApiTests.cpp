#include <gtest/gtest.h>

#include <string>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/ClassRegistrationList.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingLogException.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/ScriptEngineEnvironment.h"

namespace
{
class EngineApiEnvironment : public ScriptEngineEnvironment
{
public:
    EngineApiEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll"}) {}
    void SetUp() override
    {
        TavixEngine::LinkEngineApi();
        VortanCorlib::LinkCoreLibrary();
        ScriptEngineEnvironment::SetUp();
    }
};
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new EngineApiEnvironment);

// A script method that logs a warning, so the log asks for the script stack of the call.
class Logger : public System::Object
{
    VORTAN_CLASS(Logger, System::Object)
public:
    static void WarnFromScript() { LogString("from a script"); }
    float m_Pace = 0.0f;
};
} // namespace

VORTAN_CLASS_BEGIN(Logger, "EngineApiTests.dll", "Game", "Logger", kVortanTypeAttrPublic)
    VORTAN_CLASS_ATTRIBUTE(TavixEngine::DefaultExecutionOrder, -50);
    VORTAN_FIELD(m_Pace, kVortanFieldAttrPrivate, TavixEngine::SerializeField);
    VORTAN_FIELD_ATTRIBUTE(m_Pace, TavixEngine::Serialization::FormerlySerializedAsAttribute, "m_Speed");
    VORTAN_METHOD(WarnFromScript, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

TEST(EngineApi, TheUtilityMethodsTheBridgeLooksUpExist)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    EXPECT_EQ(core.object, TavixEngine::Object::StaticClass());
    EXPECT_NE(core.stackTraceUtilityExtractStackTrace, nullptr);
    EXPECT_NE(core.stackTraceUtilityPostprocessStacktrace, nullptr);
    EXPECT_NE(core.stackTraceUtilityExtractStringFromExceptionInternal, nullptr);
    EXPECT_NE(core.stackTraceUtilitySetProjectFolder, nullptr);
    EXPECT_NE(core.unhandledExceptionHandlerRegisterUECatcher, nullptr);
    EXPECT_EQ(core.serializeField, TavixEngine::SerializeField::StaticClass());
    EXPECT_EQ(core.serializePrivateVariables, TavixEngine::SerializePrivateVariables::StaticClass());
    EXPECT_EQ(core.formerlySerializedAsAttribute, TavixEngine::Serialization::FormerlySerializedAsAttribute::StaticClass());
    EXPECT_EQ(core.defaultExecutionOrder, TavixEngine::DefaultExecutionOrder::StaticClass());
}

TEST(EngineApi, ALogFromScriptCodeCarriesTheScriptStack)
{
    const int previousMode = GetStackTraceMode(kLogTypeLog);
    SetStackTraceMode(kLogTypeLog, kStackTraceScriptOnly);
    LogCapture log;
    System::Exception* exception = nullptr;
    VortanApiRuntimeInvoke(VortanApiClassGetMethodFromName(Logger::StaticClass(), "WarnFromScript", 0), nullptr,
                           nullptr, &exception);
    SetStackTraceMode(kLogTypeLog, previousMode);
    ASSERT_EQ(exception, nullptr);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_NE(entries[0].stackTrace.find("Game.Logger.WarnFromScript"), std::string::npos) << entries[0].stackTrace;
    EXPECT_EQ(entries[0].stackTrace.find("StackTraceUtility"), std::string::npos) << "the utility's own frames are cut";
}

TEST(EngineApi, CaughtAndUnhandledExceptionsReachTheLog)
{
    LogCapture log;
    System::Exception* argument = VortanNewException<System::ArgumentException>("speed must be positive");
    ScriptingLogException(argument, 0, nullptr);
    ScriptingLogException(VortanNewException<System::InvalidOperationException>(""), 0, nullptr);
    // The catcher the manager's load registered logs through the engine's internal call.
    VortanApiUnhandledException(VortanNewException<System::ArgumentException>("nobody caught this"));
    EXPECT_EQ(log.CountContaining("System.ArgumentException: speed must be positive", kLogTypeException), 1u);
    EXPECT_EQ(log.CountContaining("System.InvalidOperationException", kLogTypeException), 1u);
    EXPECT_EQ(log.CountContaining("System.ArgumentException: nobody caught this", kLogTypeException), 1u);
}

TEST(EngineApi, AttributeValuesAreReadFromTheClassAndItsFields)
{
    const ScriptingAttributeArgument* arguments = nullptr;
    int count = 0;
    ASSERT_EQ(ScriptingClassGetAttribute(Logger::StaticClass(), 0, &arguments, &count), GetCoreScriptingClasses().defaultExecutionOrder);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(arguments[0].integer, -50);

    ScriptingField* pace = ScriptingClassGetFieldByName(Logger::StaticClass(), "m_Pace");
    EXPECT_EQ(ScriptingFieldGetAttribute(pace, 0, &arguments, &count), GetCoreScriptingClasses().serializeField);
    ASSERT_EQ(ScriptingFieldGetAttribute(pace, 1, &arguments, &count), GetCoreScriptingClasses().formerlySerializedAsAttribute);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(arguments[0].string, "m_Speed");
}
