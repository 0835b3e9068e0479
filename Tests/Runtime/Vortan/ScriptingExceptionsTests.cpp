/*
 * Checks that native code raising script exceptions produces the right class and message.
 * CallRaiser invokes Raise with a kind and a text and collects the exception and the integer
 * result; the tests then compare class, message or length. The cases cover formatted texts, null
 * checks that raise or pass, and messages longer than the buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingExceptions.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"

using namespace BridgeTests;

namespace
{
// The result says something only when the exception is null, because a raise ends the call before
// it can return a value.
struct RaiseOutcome
{
    ScriptingException* exception = nullptr;
    int32_t result = 0;
};

// Calls the raising method the way script code reaches an internal call.
RaiseOutcome CallRaiser(Raiser::Kind kind, const std::string& text)
{
    // The arguments are added in the order Raise takes them: first the kind, then the text.
    ScriptingInvocation invocation(Raiser::StaticClass(), "Raise");
    invocation.logException = false;
    invocation.AddInt(kind);
    invocation.AddString(text.c_str());
    RaiseOutcome outcome;
    outcome.result = invocation.InvokeInt(&outcome.exception);
    return outcome;
}

// Reads through the exception, so callers assert that it is not null first.
std::string MessageOf(ScriptingException* exception)
{
    return ScriptingStringToUtf8(exception->get_Message()).c_str();
}
} // namespace

TEST(ScriptingExceptions, RaisersThrowTheirClassWithTheFormattedMessage)
{
    struct Case
    {
        Raiser::Kind kind;
        const char* text;
        ScriptingClass* expectedClass;
        const char* expectedMessage;
    };
    // Some rows do not echo their text: kNullObject drops it, kNullIfNull reports "(null)" and
    // kLiteralFormat has a fixed message. A null expected message means that just the class is
    // compared.
    const Case cases[] = {
        {Raiser::kOutOfRange, "index 5", System::IndexOutOfRangeException::StaticClass(), "index 5"},
        {Raiser::kNull, "GetRef", System::NullReferenceException::StaticClass(), "GetRef"},
        {Raiser::kArgument, "bad", System::ArgumentException::StaticClass(), "bad"},
        {Raiser::kInvalidOperation, "no", System::InvalidOperationException::StaticClass(), "no"},
        {Raiser::kInvalidCast, "cast", System::InvalidCastException::StaticClass(), "cast"},
        {Raiser::kEngine, "Transform child out of bounds", TavixException::StaticClass(),
         "Transform child out of bounds"},
        {Raiser::kNullObject, "ignored", System::NullReferenceException::StaticClass(), ""},
        {Raiser::kNullIfNull, "", System::NullReferenceException::StaticClass(), "(null)"},
        {Raiser::kLiteralFormat, "", System::InvalidOperationException::StaticClass(), "Type cannot be null."},
        {Raiser::kArgumentNull, "target", System::ArgumentNullException::StaticClass(), nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        const RaiseOutcome outcome = CallRaiser(c.kind, c.text);
        ASSERT_NE(outcome.exception, nullptr);
        EXPECT_EQ(ScriptingObjectGetClass(outcome.exception), c.expectedClass);
        if (c.expectedMessage != nullptr)
        {
            EXPECT_EQ(MessageOf(outcome.exception), c.expectedMessage);
        }
    }
    // The argument's name is kept in its own field, so it is checked there and not through the
    // message. The cast works because ArgumentNullException derives from ArgumentException.
    const RaiseOutcome argumentNull = CallRaiser(Raiser::kArgumentNull, "target");
    EXPECT_EQ(ScriptingStringToUtf8(static_cast<System::ArgumentException*>(argumentNull.exception)->_paramName),
              "target");
}

TEST(ScriptingExceptions, NonNullPointerPassesThrough)
{
    // This kind passes a valid pointer to the null check, so nothing is raised and the method goes
    // on to return 1.
    const RaiseOutcome outcome = CallRaiser(Raiser::kNotNullIfNull, "");
    EXPECT_EQ(outcome.exception, nullptr);
    EXPECT_EQ(outcome.result, 1);
}

TEST(ScriptingExceptions, LongMessagesAreCutToTheBuffer)
{
    // The text must be longer than the buffer for the cut to happen.
    const std::string text(6000, 'x');
    for (Raiser::Kind kind : {Raiser::kArgument, Raiser::kEngine})
    {
        const RaiseOutcome outcome = CallRaiser(kind, text);
        ASSERT_NE(outcome.exception, nullptr);
        const std::string message = MessageOf(outcome.exception);
        // One place goes to the terminating zero, so size minus one characters remain. The second
        // check shows that the start of the text is kept and not its end.
        EXPECT_EQ(message.size(), static_cast<size_t>(kScriptingExceptionMessageBufferSize - 1));
        EXPECT_EQ(message, text.substr(0, kScriptingExceptionMessageBufferSize - 1));
    }
}
