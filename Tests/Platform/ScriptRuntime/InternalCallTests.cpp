/*
 * Registers native functions under managed method names and checks which function a lookup or a
 * call stub reaches. A lookup asks the registry anew, while a stub keeps the first function it
 * resolves and calls that one from then on. A miss is not kept: the stub raises, and tries again
 * on its next call. Each test uses names of its own, and the order of registering, calling and
 * registering again inside a test is what it checks.
 */
#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Tests/Platform/ScriptRuntime/TestScriptClasses.h"

namespace
{
// First and Second differ only in what they add, so a result tells which one ran: for 1, First
// gives 2 and Second gives 3.
int32_t First(int32_t value)
{
    return value + 1;
}

int32_t Second(int32_t value)
{
    return value + 2;
}

VORTAN_DECLARE_INTERNAL_CALL(RuntimeTests_Expected, "RuntimeTests.Expecting::Expected(System.Int32)", int32_t(int32_t))
VORTAN_DECLARE_INTERNAL_CALL(RuntimeTests_Replaced, "RuntimeTests.Expecting::Replaced(System.Int32)", int32_t(int32_t))
VORTAN_DECLARE_INTERNAL_CALL(RuntimeTests_Late, "RuntimeTests.Expecting::Late(System.Int32)", int32_t(int32_t))

template <class F>
VortanInternalCallFunction AsEntry(F* function)
{
    // The cast drops the signature. The pointer may only be called after a cast back to the
    // function's real type, which is why the stubs state int32_t(int32_t) again.
    return reinterpret_cast<VortanInternalCallFunction>(function);
}
} // namespace

TEST(InternalCalls, ResolveByExactTextThenByTheNameBeforeTheParameterList)
{
    VortanApiAddInternalCall("RuntimeTests.Calls::Plain", AsEntry(&First));
    VortanApiAddInternalCall("RuntimeTests.Calls::Typed(System.Int32)", AsEntry(&Second));
    struct Case
    {
        const char* text;
        VortanInternalCallFunction expected;
    };
    // The parameter list is cut from the text asked for, not from the registered name.
    // Plain(System.Int32) therefore falls back to Plain, but Typed does not find
    // Typed(System.Int32), and Typed(System.Single) falls back to Typed, which is not registered.
    // Part of a name, such as Plai, matches nothing.
    const Case cases[] = {
        {"RuntimeTests.Calls::Plain", AsEntry(&First)},
        {"RuntimeTests.Calls::Plain(System.Int32)", AsEntry(&First)},
        {"RuntimeTests.Calls::Typed(System.Int32)", AsEntry(&Second)},
        {"RuntimeTests.Calls::Typed", nullptr},
        {"RuntimeTests.Calls::Typed(System.Single)", nullptr},
        {"RuntimeTests.Calls::Plai", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VortanApiResolveInternalCall(c.text), c.expected) << c.text;
    EXPECT_EQ(VortanApiResolveInternalCall(nullptr), nullptr);

    // A name added again replaces its function.
    VortanApiAddInternalCall("RuntimeTests.Calls::Plain", AsEntry(&Second));
    // An empty parameter list is cut in the same way.
    EXPECT_EQ(VortanApiResolveInternalCall("RuntimeTests.Calls::Plain()"), AsEntry(&Second));
}

TEST(InternalCalls, StubsResolveOnceAndRaiseMissingMethodOnAMiss)
{
    VortanApiAddInternalCall("RuntimeTests.Stubs::Bump", AsEntry(&First));
    // The registration has no parameter list, so this stub resolves through the fallback to the
    // bare name.
    static VortanInternalCall<int32_t(int32_t)> s_Bump("RuntimeTests.Stubs::Bump(System.Int32)");
    EXPECT_EQ(s_Bump(1), 2);
    // Cached: replacing the registration later does not change a resolved stub.
    VortanApiAddInternalCall("RuntimeTests.Stubs::Bump", AsEntry(&Second));
    EXPECT_EQ(s_Bump(1), 2);

    static VortanInternalCall<int32_t(int32_t)> s_Missing("RuntimeTests.Stubs::Missing(System.Int32)");
    // The second attempt shows that a miss is not remembered as an answer: it raises again with
    // the same class and message.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        try
        {
            s_Missing(1);
            // Reached only if the call returns. FAIL records the failure and leaves the test
            // function; it does not go through the catch below.
            FAIL() << "a missing internal call raises";
        }
        catch (const VortanManagedException& caught)
        {
            EXPECT_EQ(VortanApiObjectGetClass(caught.Object()), System::MissingMethodException::StaticClass());
            // The message carries the whole text the stub asked for, parameter list included.
            EXPECT_EQ(caught.Object()->get_Message()->ToUtf8(), "RuntimeTests.Stubs::Missing(System.Int32)");
        }
    }
    // Registered late, it is found on the next call.
    VortanApiAddInternalCall("RuntimeTests.Stubs::Missing", AsEntry(&First));
    EXPECT_EQ(s_Missing(4), 5);
}

TEST(InternalCalls, AStubNamingItsEngineFunctionCallsWhatTheNameIsRegisteredWith)
{
    VortanApiAddInternalCall("RuntimeTests.Expecting::Expected", AsEntry(&First));
    VortanApiAddInternalCall("RuntimeTests.Expecting::Replaced", AsEntry(&Second));
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((VortanCallInternalExpecting<RuntimeTests_Expected, &First>(1)), 2);
    // The template names First, but the registry holds Second for this name, so the result is 1 +
    // 2 = 3.
    EXPECT_EQ((VortanCallInternalExpecting<RuntimeTests_Replaced, &First>(1)), 3) << "another function under the name is called";
    // One slot per call, whichever form calls it: both keep what resolved first.
    VortanApiAddInternalCall("RuntimeTests.Expecting::Replaced", AsEntry(&First));
    // Still 3 after the new registration: the slot was filled with Second by the call above.
    EXPECT_EQ(VortanCallInternal<RuntimeTests_Replaced>(1), 3);
    EXPECT_EQ((VortanCallInternalExpecting<RuntimeTests_Replaced, &First>(1)), 3);
    // Asked ahead of a call, a slot holds the named function only once it resolved to it.
    EXPECT_TRUE((VortanInternalCallHolds<RuntimeTests_Expected, &First>()));
    // The slot holds Second, so the answer is false even though the name is now registered with
    // First.
    EXPECT_FALSE((VortanInternalCallHolds<RuntimeTests_Replaced, &First>()));
    EXPECT_FALSE((VortanInternalCallHolds<RuntimeTests_Late, &First>())) << "not resolved yet";

    // Unregistered, the named function is not called: the miss raises on every call.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        // Naming First in the template is no fallback for a missing registration.
        try
        {
            VortanCallInternalExpecting<RuntimeTests_Late, &First>(1);
            FAIL() << "a missing internal call raises";
        }
        catch (const VortanManagedException& caught)
        {
            EXPECT_EQ(caught.Object()->get_Message()->ToUtf8(), "RuntimeTests.Expecting::Late(System.Int32)");
        }
    }
    VortanApiAddInternalCall("RuntimeTests.Expecting::Late", AsEntry(&First));
    // Asking does not resolve the slot; only the call below fills it, after which the same
    // question answers true.
    EXPECT_FALSE((VortanInternalCallHolds<RuntimeTests_Late, &First>())) << "registered, not yet resolved";
    EXPECT_EQ((VortanCallInternalExpecting<RuntimeTests_Late, &First>(4)), 5);
    EXPECT_TRUE((VortanInternalCallHolds<RuntimeTests_Late, &First>()));
}
