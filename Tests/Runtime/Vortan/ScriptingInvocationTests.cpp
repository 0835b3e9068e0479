/*
 * Checks the record that carries a call from engine code into a script method. A test names the
 * method, adds arguments in parameter order, invokes and reads the result and the exception slot.
 * Target and method can be given directly or looked up by name, and a failed lookup shows as a
 * null method. Further cases cover calls on boxed values, mismatched argument counts and unboxing
 * of object arguments.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"

using namespace BridgeTests;

namespace
{
// Allocates the object without calling ScriptingObjectInit, so a test sees it as the allocator
// left it.
Calculator* NewCalculator()
{
    return static_cast<Calculator*>(ScriptingObjectNew(Calculator::StaticClass()));
}
} // namespace

TEST(ScriptingInvocation, PassesEveryArgumentKind)
{
    Calculator* calculator = NewCalculator();
    System::ArrayOf<int32_t>* numbers = System::ArrayOf<int32_t>::New(3);
    Point point{};
    point.x = 1.5f;
    point.y = 2.0f;
    int32_t result = 0;

    ScriptingInvocation invocation(calculator, "Describe");
    ASSERT_NE(invocation.method, nullptr);
    invocation.AddBoolean(true);
    invocation.AddInt(7);
    invocation.AddFloat(2.5f);
    ScriptingString* text = invocation.AddString("text");
    invocation.AddObject(calculator);
    invocation.AddStruct(&point);
    invocation.AddArray(numbers);
    invocation.AddEnum(static_cast<int32_t>(Mood::Angry));
    invocation.AddInt64(123456789012LL);
    invocation.AddIntPtr(-42);
    // The callee writes through this address, so the variable must stay alive until the call
    // returns.
    invocation.AddOutPointer(&result);
    EXPECT_EQ(invocation.Count(), 11);
    EXPECT_EQ(ScriptingStringToUtf8(text), "text");

    // Scalars are passed by the address of their slot inside the record.
    EXPECT_EQ(invocation.arguments[1], static_cast<void*>(&invocation.values[1]));
    // A struct is passed by the caller's own address and is not copied into the record, so it too
    // must outlive the call.
    EXPECT_EQ(invocation.arguments[5], static_cast<void*>(&point));
    // The codes follow the order of the Add calls. They are not consecutive: no argument added
    // here has code 3 or 11.
    const int32_t expectedTypes[] = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 12};
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(invocation.types[i], expectedTypes[i]) << i;

    ScriptingException* exception = nullptr;
    ScriptingObject* described = invocation.Invoke(&exception);
    ASSERT_EQ(exception, nullptr);
    // The array shows up as its length 3 and the enum as its number 7. The eleventh argument is
    // not in the text, as it is the out pointer checked next.
    EXPECT_EQ(ScriptingStringToUtf8(static_cast<ScriptingString*>(described)),
              "true 7 2.50 text object 1.5,2.0 3 7 123456789012 -42");
    EXPECT_EQ(result, 8);
}

TEST(ScriptingInvocation, TypedResultsAndStaticCalls)
{
    Calculator* calculator = NewCalculator();
    ScriptingException* exception = nullptr;

    // This test names methods in three ways: by method pointer, by class and name, and by image,
    // namespace, class and name.
    ScriptingInvocation add(calculator, ScriptingFindMethod(Calculator::StaticClass(), "Add", 2));
    add.AddInt(2);
    add.AddInt(3);
    EXPECT_EQ(add.InvokeInt(&exception), 5);
    EXPECT_EQ(calculator->m_Total, 5);

    // A static method takes no target, so the class stands where the object would be.
    ScriptingInvocation positive(Calculator::StaticClass(), "IsPositive");
    positive.AddFloat(0.5f);
    EXPECT_TRUE(positive.InvokeBool(&exception));
    ScriptingInvocation negative(kImage, "BridgeTests", "Calculator", "IsPositive");
    negative.AddFloat(-0.5f);
    EXPECT_FALSE(negative.InvokeBool(&exception));
    // All three calls share this slot, so it shows that none of them threw.
    EXPECT_EQ(exception, nullptr);

    // A failed lookup still gives a usable record with a null method, which callers can check
    // before they invoke.
    ScriptingInvocation missing(kImage, "BridgeTests", "Nowhere", "IsPositive");
    EXPECT_EQ(missing.method, nullptr);
}

TEST(ScriptingInvocation, ExceptionsComeBackThroughTheOutSlot)
{
    Calculator* calculator = NewCalculator();
    {
        LogCapture log;
        ConsoleCapture console;
        ScriptingInvocation failing(calculator, "FailBool");
        ScriptingException* exception = nullptr;
        // A throwing method gives a null result, which a method may also return normally; the slot
        // tells the two apart.
        EXPECT_EQ(failing.Invoke(&exception), nullptr);
        ASSERT_NE(exception, nullptr);
        EXPECT_EQ(ScriptingObjectGetClass(exception), System::ArgumentException::StaticClass());
        // Logging is on by default and writes the exception once, in addition to handing it back.
        EXPECT_EQ(log.CountContaining("bad argument", kLogTypeException), 1u);
    }
    {
        // Not logged, and still false.
        LogCapture log;
        ScriptingInvocation failing(calculator, "FailBool");
        // Turning logging off silences the log but still fills the slot.
        failing.logException = false;
        ScriptingException* exception = nullptr;
        EXPECT_FALSE(failing.InvokeBool(&exception));
        EXPECT_NE(exception, nullptr);
        EXPECT_EQ(log.Count(), 0u);
    }
}

TEST(ScriptingInvocation, ValueTypeTargetChangesTheBox)
{
    Point point{};
    point.x = 1.0f;
    point.y = 2.0f;
    // Boxing copies the value, so later changes have to be read from the box and not from the
    // local point.
    ScriptingObject* box = ScriptingValueBox(Point::StaticClass(), &point);
    ASSERT_TRUE(ScriptingClassIsValueType(ScriptingObjectGetClass(box)));

    // The target is the address of the value inside the box. Growing by 0.5 therefore turns the
    // boxed 1.0 and 2.0 into 1.5 and 2.5.
    ScriptingInvocation grow(ScriptingObjectUnbox(box), ScriptingFindMethod(Point::StaticClass(), "Grow", 1));
    grow.AddFloat(0.5f);
    ScriptingException* exception = nullptr;
    grow.Invoke(&exception);
    ASSERT_EQ(exception, nullptr);
    const Point* inBox = static_cast<const Point*>(ScriptingObjectUnbox(box));
    EXPECT_FLOAT_EQ(inBox->x, 1.5f);
    EXPECT_FLOAT_EQ(inBox->y, 2.5f);
}

TEST(ScriptingInvocation, CheckedInvokeAndArgumentCount)
{
    Calculator* calculator = NewCalculator();
    ScriptingMethod* pickOne = ScriptingFindMethod(Calculator::StaticClass(), "Pick", 1);

    ScriptingInvocation tooMany(calculator, pickOne);
    tooMany.AddInt(4);
    tooMany.AddInt(5);
    // The calculator's address serves as a recognisable non-null value that shows whether the slot
    // was written. It is compared but never used as an exception.
    ScriptingException* sentinel = reinterpret_cast<ScriptingException*>(calculator);
    ScriptingException* exception = sentinel;
    // Two arguments for a one-parameter method make the checked call decline: it returns null and
    // leaves the slot alone, so callers must set the slot beforehand.
    EXPECT_EQ(tooMany.InvokeChecked(&exception), nullptr);
    EXPECT_EQ(exception, sentinel); // nothing was called

    // Surplus arguments are dropped from the end, so the count goes from 2 to 1 and the 4 added
    // first remains. The return value is the method's parameter count.
    EXPECT_EQ(tooMany.AdjustArgumentCount(), 1);
    EXPECT_EQ(tooMany.Count(), 1);
    ScriptingObject* picked = tooMany.InvokeChecked(nullptr);
    ASSERT_NE(picked, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(ScriptingObjectUnbox(picked)), 4);

    ScriptingInvocation tooFew(calculator, ScriptingFindMethod(Calculator::StaticClass(), "Add", 2));
    tooFew.AddInt(1);
    // Missing arguments are not made up: the method wants 2 and the record still holds 1.
    // Comparing the two numbers reveals the shortfall.
    EXPECT_EQ(tooFew.AdjustArgumentCount(), 2);
    EXPECT_EQ(tooFew.Count(), 1);
}

TEST(ScriptingInvocation, ConvertedArgumentsUnboxValues)
{
    Calculator* calculator = NewCalculator();
    ScriptingInvocation add(calculator, ScriptingFindMethod(Calculator::StaticClass(), "Add", 2));
    const int32_t two = 2;
    const int32_t five = 5;
    // Add takes plain ints, but these arguments are boxed objects. Passing true to InvokeInt has
    // them unboxed first, giving 2 + 5 = 7.
    add.AddObject(ScriptingValueBox(VortanCorlib::Int32(), &two));
    add.AddObject(ScriptingValueBox(VortanCorlib::Int32(), &five));
    ScriptingException* exception = nullptr;
    EXPECT_EQ(add.InvokeInt(&exception, true), 7);
    EXPECT_EQ(exception, nullptr);
}
