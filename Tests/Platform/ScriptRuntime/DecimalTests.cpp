/*
 * Pins the conversion from float to Decimal and back to double: a table checks the text and the
 * exact double of values in range, and a second test checks the values that must throw.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "Platform/ScriptRuntime/VortanDecimal.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"

using System::Decimal;

// A float becomes the decimal of its 7 significant digits, trailing zeros dropped; back to double
// that is the nearest double of the decimal text.
TEST(Decimal, FromFloatThroughSevenDigitsAndToDouble)
{
    struct Case
    {
        float value;
        const char* text;
        double back;
    };
    // 16777216 has eight digits, so it rounds to 1677722 followed by a zero. Decimal keeps at most
    // 28 places, so 1.23456e-25 has room for four digits and rounds to 1.235e-25, while 1e-30
    // becomes 0.
    const Case cases[] = {
        {0.1f, "0.1", 0.1},
        {-1.5f, "-1.5", -1.5},
        {0.0f, "0", 0.0},
        {-0.0f, "0", 0.0},
        {16777216.0f, "16777220", 16777220.0},
        {1.0f / 3.0f, "0.3333333", 0.3333333},
        {123456789.0f, "123456800", 123456800.0},
        {1e-30f, "0", 0.0},
        {1.23456e-25f, "0.0000000000000000000000001235", 1.235e-25},
        {7.9e28f, "79000000000000000000000000000", 7.9e28},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        Decimal value = Decimal::op_Explicit(c.value);
        EXPECT_EQ(value.ToString()->ToUtf8(), c.text);
        EXPECT_EQ(Decimal::ToDouble(value), c.back);
    }
}

TEST(Decimal, NaNInfinitiesAndTooLargeOverflow)
{
    // The largest Decimal is about 7.92e28, so 8e28 is just too large while 7.9e28 in the table
    // above still converts.
    for (float value : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                        -std::numeric_limits<float>::infinity(), 8e28f, -3.4e38f})
    {
        SCOPED_TRACE(value);
        EXPECT_THROW(Decimal::op_Explicit(value), VortanManagedException);
    }
}
