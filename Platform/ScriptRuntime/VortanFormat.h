#pragma once

#include <string>

#include "Platform/ScriptRuntime/ManagedObjects.h"

// Text forms of values in the invariant culture: the core library's composite formatting
// (System.String.Format) and the default text of boxed primitives and enums.
//
// Numeric format strings: G[n] (general, the default), F[n] (fixed, 2 decimals by default), E[n]
// (scientific, 6 decimals), R (shortest text that reads back the same value), and for integers D[n]
// and X[n]. A float carries 7 significant digits and a double 15 before any rounding to the
// requested decimals, which rounds half away from zero. NaN, "Infinity" and "-Infinity" ignore the
// format. An unknown specifier raises System.FormatException.

// The value's text as a format item "{0:spec}" would give it.
std::string VortanFormatSingle(float value, const std::string& spec);
std::string VortanFormatDouble(double value, const std::string& spec);
std::string VortanFormatInt64(int64_t value, const std::string& spec, int byteSize = 8);
std::string VortanFormatUInt64(uint64_t value, const std::string& spec, int byteSize);

// The text of one format item's argument: null gives an empty text; boxed primitives and enums use the
// specifier; other objects their managed ToString (dispatched on their class, with the unboxed data
// for value types), whose null result also gives an empty text.
std::u16string VortanFormatArgument(System::Object* argument, const std::u16string& spec);

// System.Object.ToString of a box of a primitive or an enum (the value's general text, an enum's
// member name); other objects give their class's full name.
System::String* VortanDefaultText(System::Object* object);
