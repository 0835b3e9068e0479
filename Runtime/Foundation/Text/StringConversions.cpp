/*
 * Turns numbers into text through one snprintf template, and text into numbers through strtol,
 * strtoull or a small hand-written float parser. FormatBytes stands apart: it picks a unit by size
 * and builds its text with Format. No function keeps state between calls.
 */
#include "Runtime/Foundation/Text/StringConversions.h"

#include <cstdio>
#include <cstdlib>

#include "Runtime/Foundation/Text/Format.h"

namespace
{
constexpr int kNumberBufferSize = 255;

template <class T>
core::string NumberToString(const char* format, T value)
{
    char buffer[kNumberBufferSize];
    const int written = snprintf(buffer, sizeof(buffer), format, value);
    if (written < 0)
        return core::string();
    // snprintf reports the length the whole text needed, so 255 or more means it was cut and only
    // the 254 characters before the terminator are copied. "%f" of 1e300 needs 308.
    return core::string(buffer, written < kNumberBufferSize ? static_cast<size_t>(written) : kNumberBufferSize - 1);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
}

core::string IntToString(int value)
{
    return NumberToString("%i", value);
}

core::string UnsignedIntToString(uint32_t value)
{
    return NumberToString("%u", value);
}

core::string Int64ToString(int64_t value)
{
    return NumberToString("%lli", static_cast<long long>(value));
}

core::string UInt64ToString(uint64_t value)
{
    return NumberToString("%llu", static_cast<unsigned long long>(value));
}

core::string FloatToString(double value)
{
    return NumberToString("%f", value);
}

long StringToInt(const char* text)
{
    return text != nullptr ? std::strtol(text, nullptr, 10) : 0;
}

uint64_t StringToUInt64(const char* text)
{
    return text != nullptr ? static_cast<uint64_t>(std::strtoull(text, nullptr, 10)) : 0;
}

// For "-12.5x" the digits build 12, the fraction adds 5 * 0.1, and the result is -12.5 with 5
// bytes consumed. A null text skips each step and gives 0 with 0 consumed.
float SimpleStringToFloat(const char* text, int* consumed)
{
    // 1. optional sign; 2. integer digits; 3. '.' and fraction digits, each one tenth of the last;
    // 4. sign applied, bytes read reported.
    const char* cursor = text;
    double sign = 1.0;
    if (cursor != nullptr && (*cursor == '+' || *cursor == '-'))
    {
        if (*cursor == '-')
            sign = -1.0;
        ++cursor;
    }

    double value = 0.0;
    while (cursor != nullptr && IsDigit(*cursor))
        value = value * 10.0 + (*cursor++ - '0');

    if (cursor != nullptr && *cursor == '.')
    {
        ++cursor;
        double factor = 0.1;
        while (IsDigit(*cursor))
        {
            value += (*cursor++ - '0') * factor;
            factor *= 0.1;
        }
    }

    if (consumed != nullptr)
        *consumed = static_cast<int>(cursor - text);
    return static_cast<float>(sign * value);
}

LabeledString FormatBytes(int64_t bytes)
{
    constexpr int64_t kHalfKilobyte = 512;
    constexpr int64_t kHalfMegabyte = 512 * 1024;
    constexpr int64_t kHalfGigabyte = 512 * 1024 * 1024;

    if (bytes < 0)
        return LabeledString("Unknown", MemoryLabel::String);

    // The tests run from small to large, so the first match picks the unit: 524288 bytes is no
    // longer below kHalfMegabyte and gives 512 / 1024.0, "0.5 MB". The MB and GB branches divide
    // as integers first, dropping the remainder below one KB or one MB.
    core::string text;
    if (bytes < kHalfKilobyte)
        text = Format("%lld B", static_cast<long long>(bytes));
    else if (bytes < kHalfMegabyte)
        text = Format("%01.1f KB", bytes / 1024.0);
    else if (bytes < kHalfGigabyte)
        text = Format("%01.1f MB", (bytes / 1024) / 1024.0);
    else
        text = Format("%01.2f GB", (bytes / (1024 * 1024)) / 1024.0);
    return LabeledString(text, MemoryLabel::TempAlloc);
}
