#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/LabeledString.h"
#include "Runtime/Foundation/Containers/String.h"

// Numbers to text in the C locale's printf forms ("%i", "%u", "%lli", "%llu", "%f").
core::string IntToString(int value);
core::string UnsignedIntToString(uint32_t value);
core::string Int64ToString(int64_t value);
core::string UInt64ToString(uint64_t value);
core::string FloatToString(double value); // six decimals

// Standard decimal conversions: leading blanks, an optional sign, digits; 0 when there are none
// (and for a null text).
long StringToInt(const char* text);
uint64_t StringToUInt64(const char* text);

// Sign, digits, optionally '.' and more digits; no exponent, blanks, "inf" or "nan". Stores the
// number of bytes read in *consumed when consumed is not null (the sign and a '.' count).
float SimpleStringToFloat(const char* text, int* consumed = nullptr);

// Human-readable size in powers of 1024 that switches unit at half of the next one
// ("511 B", "0.5 KB", "512.0 KB", "0.5 MB", "0.50 GB"); "Unknown" for a negative count.
LabeledString FormatBytes(int64_t bytes);
