/*
 * Formats boxed managed values through System::String::Format and compares the UTF-8 text with the
 * expected one. Format packs its arguments into a managed object array and makes the call;
 * RaisedClass wraps it and turns a raised managed exception into its class name, so malformed
 * input can be checked by plain text comparison. Tally, a value type registered with its own
 * ToString and Equals, serves the last test, where the same overrides are reached through
 * formatting, virtual calls and a runtime invoke.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanFormat.h"
#include "Tests/Platform/ScriptRuntime/TestScriptClasses.h"

namespace
{
// A value type whose ToString and Equals read its own fields: called on the box's header they would
// read the class pointer instead.
struct Tally
{
    VORTAN_STRUCT(Tally)

    System::String* ToString() { return System::String::New(("tally " + std::to_string(count)).c_str()); }
    // The null and class checks must come before the unboxing, which reads the other object's data
    // as a Tally. Only count is compared, so {5, 0} equals {5, 9} while {6, 0} does not.
    bool EqualsObject(System::Object* other)
    {
        return other != nullptr && other->m_VortanClass == StaticClass() && VortanUnbox<Tally>(other).count == count;
    }

    int32_t count;
    // Takes no part in equality. Two boxes that differ only here still compare equal, which shows
    // that the override ran and not a comparison of the whole data.
    int32_t spare;
};
} // namespace

VORTAN_CLASS_BEGIN(Tally, "FormatTests.dll", "RuntimeTests", "Tally", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(count, kVortanFieldAttrPublic);
    VORTAN_FIELD(spare, kVortanFieldAttrPublic);
    VORTAN_METHOD(ToString, kVortanMethodSlot);
    // The registered name is what ties this method to System::Object's Equals; the C++ member
    // keeps a different name.
    VORTAN_METHOD_NAMED(EqualsObject, "Equals", kVortanMethodSlot);
VORTAN_CLASS_END()

namespace
{
std::string Format(const char* format, std::initializer_list<System::Object*> arguments)
{
    // Sized from the list and filled in order, so item {n} in the format reads the nth argument. A
    // nullptr argument is stored as a null element.
    auto* array = System::ArrayOf<System::Object*>::New(static_cast<int64_t>(arguments.size()));
    int64_t i = 0;
    for (System::Object* argument : arguments)
        array->Data()[i++] = argument;
    return System::String::Format(System::String::New(format), array)->ToUtf8();
}

// Gives "nothing" when the format succeeds, so a missing exception fails as a readable text
// mismatch. Only managed exceptions are caught here.
std::string RaisedClass(const char* format, std::initializer_list<System::Object*> arguments)
{
    try
    {
        Format(format, arguments);
    }
    catch (const VortanManagedException& e)
    {
        return VortanClassFullName(e.Object()->m_VortanClass);
    }
    return "nothing";
}
} // namespace

TEST(Format, FloatsInTheGeneralFormatKeepSevenDigits)
{
    // NaN and the infinities print as words, with a minus sign for negative infinity.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Seven significant digits are kept: 1/3 gives 0.3333333, and 12345678 has eight, so it is
    // rounded and moves to exponent form as 1.234568E+07. Small values switch between 0.0001,
    // still written plainly, and 1E-05.
    const struct
    {
        float value;
        const char* expected;
    } cases[] = {
        {1.5f, "1.5"},     {0.1f, "0.1"},         {-2.0f, "-2"},          {1.0f / 3.0f, "0.3333333"},
        {1234567.0f, "1234567"}, {12345678.0f, "1.234568E+07"}, {1e-5f, "1E-05"},  {0.0001f, "0.0001"},
        {0.0f, "0"},       {nan, "NaN"},          {infinity, "Infinity"}, {-infinity, "-Infinity"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format("{0}", {VortanBoxValue(c.value)}), c.expected) << c.value;
}

TEST(Format, SpecifiersRoundHalfAwayFromZeroOnTheDecimalDigits)
{
    // Halves go away from zero, so 2.5 with F0 gives 3 where rounding to even would give 2. A
    // carry may lengthen the whole part (999.9996 with F3 becomes 1000.000), and a negative value
    // that rounds to zero loses its sign (-0.04 with F1 is 0.0).
    const struct
    {
        const char* format;
        float value;
        const char* expected;
    } cases[] = {
        {"{0:F2}", 1.005f, "1.01"},   // 1.00499999523 carries the digits 1.005000
        {"{0:F2}", 2.0f, "2.00"},     {"{0:F0}", 2.5f, "3"},       {"{0:F1}", -0.04f, "0.0"},
        {"{0:F3}", 999.9996f, "1000.000"}, {"{0:F2}", 0.1f, "0.10"}, {"{0:E2}", 1234.5f, "1.23E+003"},
        {"{0:G3}", 3.14159f, "3.14"}, {"{0:R}", 0.1f, "0.1"},      {"{0:F2}", -1.5f, "-1.50"},
        // The longest precisions: more digits than the value carries (found by fuzzing).
        {"{0:G62}", 1234.5f, "1234.5"}, {"{0:G99}", -2.0f, "-2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Format(c.format, {VortanBoxValue(c.value)}), c.expected) << c.format << " " << c.value;

    // D4 pads with zeros to four digits, X shows a negative int32 as its 32-bit two's complement,
    // and x2 gives lower-case digits. The smallest int64 has no positive counterpart in its type,
    // so it cannot be printed by negating it first.
    EXPECT_EQ(Format("{0:D4}|{1:X}|{2}|{3:x2}", {VortanBoxValue(int32_t{42}), VortanBoxValue(int32_t{-1}),
                                                  VortanBoxValue(std::numeric_limits<int64_t>::min()),
                                                  VortanBoxValue(uint8_t{10})}),
              "0042|FFFFFFFF|-9223372036854775808|0a");
    // A double literal, unlike the float cases above.
    EXPECT_EQ(Format("{0}", {VortanBoxValue(0.1)}), "0.1");
}

TEST(Format, CompositeItemsBracesAndAlignment)
{
    // Doubled braces print one brace, so {{{0}}} is a literal brace, the item and a literal brace.
    // A positive width aligns to the right and a negative one to the left.
    EXPECT_EQ(Format("{{{0}}} [{1,4}] [{1,-4}] {0}", {System::String::New("a"), VortanBoxValue(uint8_t{7})}),
              "{a} [   7] [7   ] a");
    // A null argument adds no text and raises nothing.
    EXPECT_EQ(Format("{0}{1}", {nullptr, VortanBoxValue(true)}), "True");
    EXPECT_EQ(Format("{0}", {VortanBoxValue(RuntimeTests::Mood::Angry)}), "Angry");
}

TEST(Format, MalformedFormatsAndMissingArgumentsRaise)
{
    // Only argument 0 is supplied, so {1} is out of range. The others fail in the parsing: an
    // unclosed item, a lone closing brace, an index that is no number, an unknown specifier, an
    // empty width and an opening brace at the end.
    const char* const formatErrors[] = {"{1}", "{0", "}", "{a}", "{0:Z}", "{0,}", "x{"};
    for (const char* format : formatErrors)
        EXPECT_EQ(RaisedClass(format, {VortanBoxValue(1.0f)}), "System.FormatException") << format;

    EXPECT_THROW(System::String::Format(nullptr, System::ArrayOf<System::Object*>::New(0)), VortanManagedException);
    EXPECT_THROW(System::String::Format(System::String::New("{0}"), nullptr), VortanManagedException);
}

TEST(Format, ValueTypeOverridesRunOnTheUnboxedData)
{
    System::Object* box = VortanBoxValue(Tally{5, 0});
    EXPECT_EQ(Format("<{0}>", {box}), "<tally 5>");
    EXPECT_EQ(VortanCallVirtual<&System::Object::ToString>(box)->ToUtf8(), "tally 5");
    EXPECT_TRUE(VortanCallVirtual<&System::Object::Equals>(box, VortanBoxValue(Tally{5, 9})));
    EXPECT_FALSE(VortanCallVirtual<&System::Object::Equals>(box, VortanBoxValue(Tally{6, 0})));

    // Engine code invokes with the box as the receiver.
    VortanMethod* toString = VortanApiClassGetMethodFromName(Tally::StaticClass(), "ToString", 0);
    // Passed by address so that a raised exception would come back in it; null afterwards means
    // the call completed.
    System::Exception* exception = nullptr;
    System::Object* text = VortanApiRuntimeInvoke(toString, box, nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(static_cast<System::String*>(text)->ToUtf8(), "tally 5");

    // A boxed primitive's object text is its value.
    EXPECT_EQ(VortanCallVirtual<&System::Object::ToString>(VortanBoxValue(2.5f))->ToUtf8(), "2.5");
}
