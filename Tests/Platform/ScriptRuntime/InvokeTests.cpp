/*
 * Invokes managed methods the way engine code does: by method handle, with a target and an array
 * of argument slots, and with an address where a raised exception is stored. The tests follow a
 * call from argument passing and result boxing to the exceptions that end at the boundary, or
 * reach the unhandled hook when no address is given. Others cover virtual and interface dispatch,
 * allocation without a constructor, and exceptions made by class name. Most work on a fresh
 * RuntimeTests::Counter, whose m_Count shows whether a method really ran.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Tests/Platform/ScriptRuntime/TestScriptClasses.h"

// Calls from engine code into managed methods, and the exceptions that stop at the invoke boundary.
namespace
{
// A parameter count of -1 accepts any count, so the lookup goes by name alone. The check is EXPECT
// because ASSERT needs a function returning void; a null method is therefore still returned to the
// caller.
VortanMethod* MethodOf(VortanClass* klass, const char* name)
{
    VortanMethod* method = VortanApiClassGetMethodFromName(klass, name, -1);
    EXPECT_NE(method, nullptr) << name;
    return method;
}

// A null string becomes a visible text, so a comparison fails with a message instead of reading
// through null.
std::string Utf8(System::String* string)
{
    return string != nullptr ? string->ToUtf8() : std::string("(null)");
}
} // namespace

TEST(Invoke, PassesArgumentsAndBoxesResults)
{
    RuntimeTests::Counter* counter = VortanNew<RuntimeTests::Counter>();
    counter->m_Count = 5;
    System::Exception* exception = reinterpret_cast<System::Exception*>(counter); // must be cleared
    int32_t amount = 3;
    // A value argument is passed as the address of its value, one slot for each parameter. Here 5
    // + 3 gives 8, both as the boxed result and in m_Count.
    void* addArguments[] = {&amount};
    System::Object* sum = VortanApiRuntimeInvoke(MethodOf(counter->GetVortanClass(), "Add"), counter, addArguments,
                                                 &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(VortanUnbox<int32_t>(sum), 8);
    EXPECT_EQ(counter->m_Count, 8);

    // A bool argument is true for any non-zero byte; 64-bit and double slots pass whole.
    unsigned char flag = 2;
    // Bit 40 lies beyond 32 bits, so a slot cut down to 32 bits would arrive as zero.
    int64_t when = int64_t(1) << 40;
    double scale = 0.5;
    void* chooseArguments[] = {&flag, &when, &scale};
    System::Object* chosen =
        VortanApiRuntimeInvoke(MethodOf(counter->GetVortanClass(), "Choose"), counter, chooseArguments, &exception);
    EXPECT_TRUE(VortanUnbox<bool>(chosen));

    // Static methods take no target; by-reference parameters write through the slots.
    int32_t value = 21;
    void* twiceArguments[] = {&value};
    EXPECT_EQ(VortanUnbox<int32_t>(VortanApiRuntimeInvoke(MethodOf(counter->GetVortanClass(), "Twice"), nullptr,
                                                          twiceArguments, &exception)),
              42);
    int32_t a = 1;
    int32_t b = 2;
    void* swapArguments[] = {&a, &b};
    // A method without a result gives a null object, so success shows in the cleared exception and
    // in the swapped variables.
    EXPECT_EQ(VortanApiRuntimeInvoke(MethodOf(counter->GetVortanClass(), "Swap"), nullptr, swapArguments, &exception),
              nullptr);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);

    // A string result is an object already and comes back as it is, so it needs a cast and no
    // unboxing. The 8 was left by Add above.
    EXPECT_EQ(Utf8(static_cast<System::String*>(VortanApiRuntimeInvoke(MethodOf(counter->GetVortanClass(), "Describe"),
                                                                       counter, nullptr, &exception))),
              "counter 8");
}

TEST(Invoke, ValueTypeMethodsWorkOnTheDataInsideTheBox)
{
    RuntimeTests::Point point{3.0f, 4.0f};
    System::Object* box = VortanBoxValue(point);
    System::Exception* exception = nullptr;
    float factor = 2.0f;
    void* arguments[] = {&factor};
    // The target is the address of the data, not the box itself. Scale writes there, so the box
    // changes from (3, 4) to (6, 8) while the local point stays as it was.
    VortanApiRuntimeInvoke(MethodOf(RuntimeTests::Point::StaticClass(), "Scale"), VortanApiObjectUnbox(box), arguments,
                           &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(VortanUnbox<RuntimeTests::Point>(box).x, 6.0f);
    System::Object* length2 = VortanApiRuntimeInvoke(MethodOf(RuntimeTests::Point::StaticClass(), "Length2"),
                                                     VortanApiObjectUnbox(box), nullptr, &exception);
    // 6 * 6 + 8 * 8 = 100, read from the scaled data.
    EXPECT_EQ(VortanUnbox<float>(length2), 100.0f);
}

TEST(Invoke, ManagedExceptionsStopAtTheBoundaryWithTheirStackTrace)
{
    RuntimeTests::Counter* counter = VortanNew<RuntimeTests::Counter>();
    System::Exception* exception = nullptr;
    // A reference argument goes into its slot as the object pointer itself, unlike a value
    // argument, which goes in by address.
    void* arguments[] = {System::String::New("broken")};
    EXPECT_EQ(VortanApiRuntimeInvoke(MethodOf(counter->GetVortanClass(), "Fail"), counter, arguments, &exception),
              nullptr);
    // ASSERT, because the lines below read through the exception.
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(VortanApiObjectGetClass(exception), System::InvalidOperationException::StaticClass());
    EXPECT_EQ(Utf8(exception->get_Message()), "broken");
    // One line for each managed frame, with the full class name, the method and its parameter
    // types. ToString leaves the trace out and gives only the class and the message.
    EXPECT_EQ(Utf8(exception->get_StackTrace()), "  at RuntimeTests.Counter.Fail (System.String)\n");
    EXPECT_EQ(Utf8(exception->ToString()), "System.InvalidOperationException: broken");
    EXPECT_EQ(Utf8(VortanApiStackTraceCurrent()), "") << "the frame is gone after the call";

    // Bad calls become exceptions too, never crashes.
    struct Case
    {
        VortanMethod* method;
        void* target;
        VortanClass* expected;
    };
    // An instance method without a target raises NullReferenceException. MoveNext is an interface
    // method that Counter does not implement, so there is no body to run and
    // MissingMethodException is raised.
    const Case cases[] = {
        {MethodOf(counter->GetVortanClass(), "Add"), nullptr, System::NullReferenceException::StaticClass()},
        {MethodOf(System::Collections::IEnumerator::StaticClass(), "MoveNext"), counter,
         System::MissingMethodException::StaticClass()},
    };
    int32_t amount = 1;
    void* addArguments[] = {&amount};
    for (const Case& c : cases)
    {
        // The slot still holds an exception from before, so it is the expected class, different in
        // each case, that shows a new one was stored.
        VortanApiRuntimeInvoke(c.method, c.target, addArguments, &exception);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(VortanApiObjectGetClass(exception), c.expected);
    }
}

TEST(Invoke, ExceptionWithoutSlotIsReportedAsUnhandled)
{
    // Static, because the hook is a lambda without captures and can only reach variables of static
    // storage.
    static System::Exception* s_Reported = nullptr;
    VortanApiSetUnhandledExceptionHook([](System::Exception* exception) { s_Reported = exception; });
    RuntimeTests::Counter* counter = VortanNew<RuntimeTests::Counter>();
    void* arguments[] = {System::String::New("nobody listens")};
    EXPECT_EQ(VortanApiRuntimeInvoke(MethodOf(counter->GetVortanClass(), "Fail"), counter, arguments, nullptr),
              nullptr);
    // Removed before the checks: a failing ASSERT leaves the test at once and would otherwise keep
    // the hook installed for later tests.
    VortanApiSetUnhandledExceptionHook(nullptr);
    ASSERT_NE(s_Reported, nullptr);
    EXPECT_EQ(Utf8(s_Reported->get_Message()), "nobody listens");
}

TEST(Invoke, ConvertedArgumentsUnboxAndCountMismatchRaises)
{
    RuntimeTests::Counter* counter = VortanNew<RuntimeTests::Counter>();
    System::Exception* exception = nullptr;
    // The slot holds a box where a plain invoke expects the address of the value; the converting
    // call unboxes it first. The new counter starts at 0, so the result is 4.
    void* boxed[] = {VortanBoxValue<int32_t>(4)};
    System::Object* result =
        VortanApiRuntimeInvokeConvertArgs(MethodOf(counter->GetVortanClass(), "Add"), counter, boxed, 1, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(VortanUnbox<int32_t>(result), 4);

    int32_t plain = 5; // a pointer to a value, not a box, passes unchanged
    void* unboxed[] = {&plain};
    VortanApiRuntimeInvokeConvertArgs(MethodOf(counter->GetVortanClass(), "Add"), counter, unboxed, 1, &exception);
    // 4 from the boxed call and 5 from the plain one.
    EXPECT_EQ(counter->m_Count, 9);

    // Add takes one argument, so a count of 2 is refused before the method runs, and m_Count stays
    // 9.
    EXPECT_EQ(VortanApiRuntimeInvokeConvertArgs(MethodOf(counter->GetVortanClass(), "Add"), counter, boxed, 2,
                                                &exception),
              nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(VortanApiObjectGetClass(exception), System::ArgumentException::StaticClass());
    EXPECT_EQ(counter->m_Count, 9);
}

TEST(Invoke, VirtualMethodsDispatchToTheOverride)
{
    RuntimeTests::LoudCounter* loud = VortanNew<RuntimeTests::LoudCounter>();
    loud->m_Count = 2;
    loud->m_Volume = 10;
    VortanMethod* declared = MethodOf(RuntimeTests::Counter::StaticClass(), "Describe");
    // Takes the base class's method and the receiver, and gives the method of the receiver's own
    // class.
    VortanMethod* override = VortanApiObjectGetVirtualMethod(loud, declared);
    EXPECT_EQ(override, MethodOf(RuntimeTests::LoudCounter::StaticClass(), "Describe"));
    EXPECT_EQ(VortanApiObjectGetVirtualMethod(VortanNew<RuntimeTests::Counter>(), declared), declared);
    VortanMethod* add = MethodOf(RuntimeTests::Counter::StaticClass(), "Add");
    EXPECT_EQ(VortanApiObjectGetVirtualMethod(loud, add), add) << "a non-virtual method is its own target";

    // From C++, the same dispatch through the base class's member.
    RuntimeTests::Counter* asBase = loud;
    // The variable's type is Counter, yet the LoudCounter object decides: 2 * 10 gives "LOUD 20".
    EXPECT_EQ(Utf8(VortanCallVirtual<&RuntimeTests::Counter::Describe>(asBase)), "LOUD 20");
    EXPECT_EQ(Utf8(VortanCallVirtual<&RuntimeTests::Counter::Describe>(VortanNew<RuntimeTests::Counter>())),
              "counter 0");

    // Interface methods find their implementation.
    RuntimeTests::Countdown* countdown = VortanNew<RuntimeTests::Countdown>();
    countdown->m_Left = 2;
    std::string seen;
    // Current is valid only after MoveNext has returned true. From 2 the loop sees 2, then 1, and
    // then stops.
    while (System::Collections::IEnumerator::MoveNext(countdown))
        seen += std::to_string(VortanUnbox<int32_t>(System::Collections::IEnumerator::Current(countdown)));
    EXPECT_EQ(seen, "21");
    // Called directly and not through an invoke, so the exception reaches C++ as a throw.
    EXPECT_THROW(System::Collections::IEnumerator::MoveNext(VortanNew<RuntimeTests::Counter>()),
                 VortanManagedException);
}

TEST(Invoke, ObjectsAllocateWithoutConstructorAndInitLater)
{
    // Engine code allocates a wrapper, binds its native pointer, then runs the constructor: field
    // initialisers run and the header and the native pointer stay.
    auto* counter = static_cast<RuntimeTests::Counter*>(VortanApiObjectNew(RuntimeTests::Counter::StaticClass()));
    ASSERT_NE(counter, nullptr);
    // Fields read as zero until the constructor runs; the initialiser then sets 2.5.
    EXPECT_EQ(counter->m_Speed, 0.0f) << "no constructor yet";
    int native = 0;
    // Set before the constructor runs, so the check below shows that initialising leaves it alone.
    counter->m_Native = &native;
    System::Exception* exception = reinterpret_cast<System::Exception*>(counter);
    VortanApiRuntimeObjectInit(counter, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(counter->m_Speed, 2.5f);
    EXPECT_EQ(counter->m_Native, &native);
    EXPECT_EQ(counter->GetVortanClass(), RuntimeTests::Counter::StaticClass());
    // A null object is accepted, even with no place for an exception.
    VortanApiRuntimeObjectInit(nullptr, nullptr);

    // None of these can be made from the class alone: an interface has no instances, strings and
    // arrays need a length for their size, and Delegate is only a base. Each gives null and raises
    // nothing.
    for (VortanClass* impossible : {System::Collections::IEnumerator::StaticClass(), System::String::StaticClass(),
                                    VortanApiArrayClassGet(VortanCorlib::Int32(), 1),
                                    System::Delegate::StaticClass()})
        EXPECT_EQ(VortanApiObjectNew(impossible), nullptr) << VortanApiClassGetName(impossible);
    EXPECT_EQ(VortanApiObjectNew(nullptr), nullptr);
}

TEST(Invoke, ExceptionsAreMadeByName)
{
    System::Exception* made =
        VortanApiExceptionFromNameMsg(VortanApiGetCorlib(), "System", "IndexOutOfRangeException", "index 9");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(VortanApiObjectGetClass(made), System::IndexOutOfRangeException::StaticClass());
    EXPECT_EQ(Utf8(made->get_Message()), "index 9");
    // String exists but is no exception class, and Missing does not exist; both give null.
    EXPECT_EQ(VortanApiExceptionFromNameMsg(VortanApiGetCorlib(), "System", "String", "no"), nullptr);
    EXPECT_EQ(VortanApiExceptionFromNameMsg(VortanApiGetCorlib(), "System", "Missing", "no"), nullptr);

    System::Exception* argumentNull = VortanApiGetExceptionArgumentNull("key");
    EXPECT_EQ(VortanApiObjectGetClass(argumentNull), System::ArgumentNullException::StaticClass());
    // The cast to ArgumentException is valid because ArgumentNullException derives from it.
    EXPECT_EQ(Utf8(static_cast<System::ArgumentException*>(argumentNull)->_paramName), "key");

    // Raised from C++, caught as C++ by script code.
    try
    {
        VortanApiRaiseException(made);
        FAIL() << "raising returns no more";
    }
    catch (const VortanManagedException& caught)
    {
        // The C++ exception carries the very object that was raised, not a copy.
        EXPECT_EQ(caught.Object(), made);
    }
}
