#pragma once

#include <cstdint>

#include "Platform/ScriptRuntime/ManagedObjects.h"

// The pool of interned strings: one string per text, never collected, so a pooled string's address
// stands for its text for good. Null gives null. Any thread.

// The pooled string of the text, pooling text itself when there is none.
System::String* VortanStringIntern(System::String* text);
// The pooled string of the text, or null.
System::String* VortanStringIsInterned(System::String* text);
// The pooled string of a UTF-8 text, made on first use, as a script's literal is.
System::String* VortanStringLiteral(const char* utf8);
// Changes whenever a string joins the pool: an answer of VortanStringIsInterned holds while it stays.
uint32_t VortanStringPoolVersion();
