#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"

// What the engine's platform-independent code asks about the machine, over the shell's device queries
// and the system's own calls. Main thread.

// "<system name> <system version>"; the name alone without a version, "Unknown" without either.
core::string GetOperatingSystemText();
// The processor architecture's name ("x86_64"), "UNKNOWN" when the system gives none.
core::string GetProcessorTypeName();
// The processor clock is not available: always 0.
int GetProcessorFrequencyMHz();
// Physical memory in MiB (rounded down), cached once it is not 0: the page count times the page size,
// else "MemTotal" of /proc/meminfo; 0 when neither answers.
int GetSystemMemoryInfo();
// The smallest power of two at least the system memory, divided by 4 (0 for none).
int GetVideoMemoryEstimate();
int VideoMemoryEstimateForSystemMemory(int megabytes);
// "MemTotal" of a /proc/meminfo text in MiB; 0 when it has none.
int SystemMemoryFromMeminfo(const char* text);
// The shell's system-language value.
int GetSystemLanguage();
// The device model begins with "iPhone" (the hardware report's sensor bit 32).
bool IsIPhoneDevice();

struct AdvertisingIdentifierRecord
{
    core::string identifier;
    bool trackingEnabled = false;
};
// Fills the record from the shell (empty identifier when there is none); always true.
bool GetAdvertisingIdentifier(AdvertisingIdentifierRecord& record);
