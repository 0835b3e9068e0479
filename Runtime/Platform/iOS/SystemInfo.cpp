/*
 * Answers questions about the machine from the shell, uname, sysconf and the kernel's memory file.
 * System memory is measured in MiB, from the page count if sysconf gives one and otherwise from
 * the file, and then kept; the video memory estimate is derived from that figure.
 */
#include "Runtime/Platform/iOS/SystemInfo.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellLanguage.h"

namespace
{
constexpr uint64_t kBytesPerMiB = uint64_t(1) << 20;
constexpr uint64_t kKiBPerMiB = 1024;
constexpr int kVideoMemoryShareDivisor = 4;
constexpr size_t kMeminfoReadSize = 4096;

// Zero means not yet known, so a failed measurement is tried again on the next call.
int g_SystemMemory = 0;

int MemoryFromMeminfoFile()
{
    std::FILE* file = std::fopen("/proc/meminfo", "rb");
    if (file == nullptr)
        return 0;
    // The extra byte leaves room for the terminator when the read fills all 4096 bytes; the
    // parser's strstr relies on it.
    char text[kMeminfoReadSize + 1] = {};
    const size_t got = std::fread(text, 1, kMeminfoReadSize, file);
    std::fclose(file);
    text[got] = '\0';
    return SystemMemoryFromMeminfo(text);
}
} // namespace

core::string GetOperatingSystemText()
{
    const char* name = ShellSystemName();
    const char* version = ShellSystemVersion();
    if (name == nullptr)
        return core::string("Unknown");
    core::string text(name);
    if (version != nullptr)
    {
        text += " ";
        text += version;
    }
    return text;
}

core::string GetProcessorTypeName()
{
    utsname names{};
    if (uname(&names) != 0 || names.machine[0] == '\0')
        return core::string("UNKNOWN");
    return core::string(names.machine);
}

int GetProcessorFrequencyMHz()
{
    return 0;
}

int SystemMemoryFromMeminfo(const char* text)
{
    const char* line = text != nullptr ? std::strstr(text, "MemTotal:") : nullptr;
    if (line == nullptr)
        return 0;
    // strtoull skips the blanks after the label and stops at the unit, so "MemTotal: 2048000 kB"
    // gives 2048000 / 1024 = 2000.
    const unsigned long long kib = std::strtoull(line + std::strlen("MemTotal:"), nullptr, 10);
    return static_cast<int>(kib / kKiBPerMiB);
}

int GetSystemMemoryInfo()
{
    if (g_SystemMemory != 0)
        return g_SystemMemory;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    int megabytes = 0;
    // Multiplied in 64 bits because the byte count can pass 32: 1048576 pages of 4096 bytes give
    // 4096 MiB.
    if (pages > 0 && pageSize > 0)
        megabytes = static_cast<int>(static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) / kBytesPerMiB);
    else
        megabytes = MemoryFromMeminfoFile();
    g_SystemMemory = megabytes;
    return megabytes;
}

int VideoMemoryEstimateForSystemMemory(int megabytes)
{
    if (megabytes <= 0)
        return 0;
    // Rounds up to a power of two before taking a quarter: 3900 becomes 4096 and gives 1024, while
    // an exact 2048 stays and gives 512.
    uint64_t power = 1;
    while (power < static_cast<uint64_t>(megabytes))
        power <<= 1;
    return static_cast<int>(power / kVideoMemoryShareDivisor);
}

int GetVideoMemoryEstimate()
{
    return VideoMemoryEstimateForSystemMemory(GetSystemMemoryInfo());
}

int GetSystemLanguage()
{
    return ShellSystemLanguage();
}

bool IsIPhoneDevice()
{
    return ShellIsIPhone();
}

bool GetAdvertisingIdentifier(AdvertisingIdentifierRecord& record)
{
    const char* identifier = ShellAdvertisingIdentifier();
    // A null identifier becomes an empty text and the call still answers true, so a caller learns
    // of its absence from the record alone.
    record.identifier = identifier != nullptr ? identifier : "";
    record.trackingEnabled = ShellAdvertisingTrackingEnabled();
    return true;
}
