/*
 * Answers questions about the device and system, and holds the screen sleep setting and an
 * advertising identity. The device answers build on each other: the model string comes from uname
 * or ShellSetDeviceModel, the model and family tables turn it into a generation, and the density
 * table turns that into a DPI value. These stages are cached in globals on first use, so a new
 * model has to clear the later ones. The screen sleep setting is remembered here and passed on to
 * SDL while its video subsystem is up.
 */
#include "Platform/Shell/ShellDevice.h"

#include "Runtime/Foundation/Threads/ProcessorCount.h"

#include <SDL2/SDL.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string.h>

bool g_ShellGyroscopeAndMotionEnabled = false;
bool g_ShellStylusPrecisionEnabled = false;

namespace
{
// Marks a density that has not been looked up yet. It differs from 0, the result of a lookup that
// found no row, so a miss in the table is cached as well.
constexpr float kDensityUnknown = -1.0f;

// Strings handed out stay valid for the process: each is made once with strdup and never freed.
const char* g_DeviceModel = nullptr;
int g_DeviceGeneration = kDeviceGenerationUnknown;
float g_ScreenDPI = kDensityUnknown;
const char* g_SystemName = nullptr;
const char* g_SystemVersion = nullptr;
bool g_ScreenSleepAllowed = true;
// The advertising identity a run poses with; none by default.
std::optional<std::string> s_AdvertisingIdentifier;
bool s_AdvertisingTrackingEnabled = false;

// How a family row turns the number after its prefix into a generation; -1 falls to the family's
// unknown member.
using GenerationRule = int (*)(int n);

struct ModelRow
{
    const char* model;
    bool exact;          // the whole model, else a prefix followed by a decimal number
    int generation;      // when rule is null
    GenerationRule rule; // the number after the prefix decides
};

// The first matching row wins, and a prefix row compares only the leading text. A new row whose
// prefix also begins a longer entry must therefore come after that entry.
const ModelRow kModelRows[] = {
    {"iPhone2,1", true, 3, nullptr},
    {"iPhone3,", false, 8, nullptr},
    {"iPhone4,", false, 11, nullptr},
    {"iPhone5,", false, 0, [](int n) { return n > 2 ? 17 : 13; }},
    {"iPhone6,", false, 18, nullptr},
    {"iPhone7,2", false, 21, nullptr},
    {"iPhone7,1", false, 22, nullptr},
    {"iPhone8,1", false, 25, nullptr},
    {"iPhone8,2", false, 26, nullptr},
    {"iPhone8,4", false, 29, nullptr},
    {"iPhone9,1", false, 31, nullptr},
    {"iPhone9,3", false, 31, nullptr},
    {"iPhone9,2", false, 32, nullptr},
    {"iPhone9,4", false, 32, nullptr},
    {"iPod4,1", true, 9, nullptr},
    {"iPod5,", false, 14, nullptr},
    {"iPad2,", false, 0, [](int n) { return n > 4 ? 15 : 10; }},
    {"iPad3,", false, 0, [](int n) { return n > 3 ? 16 : 12; }},
    {"iPad4,", false, 0, [](int n) { return n >= 7 ? 23 : n >= 4 ? 20 : 19; }},
    {"iPad5,", false, 0, [](int n) { return n == 1 || n == 2 ? 28 : n >= 3 ? 24 : -1; }},
    {"iPad6,", false, 0, [](int n) { return n == 7 || n == 8 ? 27 : n == 3 || n == 4 ? 30 : -1; }},
};

struct FamilyRow
{
    const char* prefix;
    int generation;
};

const FamilyRow kFamilyRows[] = {
    {"iPhone", kDeviceGenerationIPhoneUnknown},
    {"iPad", kDeviceGenerationIPadUnknown},
    {"iPod", kDeviceGenerationIPodUnknown},
};

struct DensityRow
{
    float dpi;
    // Unused places are 0, and the lookup skips them so that generation 0 does not match the
    // padding. The 326 row fills all 16 places; another generation there needs a larger array.
    int generations[16];
};

const DensityRow kDensityRows[] = {
    {163.0f, {3, 15}},
    {326.0f, {8, 9, 11, 13, 14, 17, 18, 20, 21, 23, 25, 28, 29, 31, kDeviceGenerationIPhoneUnknown, kDeviceGenerationIPodUnknown}},
    {132.0f, {10}},
    {264.0f, {12, 16, 19, 24, 27, 30, kDeviceGenerationIPadUnknown}},
    {401.0f, {22, 26, 32}},
};

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The decimal number at text (0 when none, as the platform's integer conversion gives).
int NumberAt(const char* text)
{
    return static_cast<int>(std::strtol(text, nullptr, 10));
}

int FamilyGeneration(const char* model)
{
    for (const FamilyRow& row : kFamilyRows)
    {
        if (StartsWith(model, row.prefix))
            return row.generation;
    }
    return kDeviceGenerationUnknown;
}

// Returns a fresh copy, because names lives on the stack, or null when uname fails.
const char* MachineName()
{
    utsname names{};
    if (uname(&names) != 0)
        return nullptr;
    return strdup(names.machine);
}

bool VideoIsUp()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}
} // namespace

// "iPad5,3" matches the "iPad5," row, whose rule turns 3 into generation 24. "iPad6,11" matches
// "iPad6,", but its rule answers -1 for 11, so the search stops and the family table gives
// kDeviceGenerationIPadUnknown. A model that matches no row goes to the family table too.
int DeviceGenerationForModel(const char* model)
{
    if (model == nullptr)
        return kDeviceGenerationUnknown;
    for (const ModelRow& row : kModelRows)
    {
        if (row.exact ? std::strcmp(model, row.model) != 0 : !StartsWith(model, row.model))
            continue;
        if (row.rule == nullptr)
            return row.generation;
        const int generation = row.rule(NumberAt(model + std::strlen(row.model)));
        if (generation >= 0)
            return generation;
        break;
    }
    return FamilyGeneration(model);
}

float ScreenDPIForGeneration(int generation)
{
    for (const DensityRow& row : kDensityRows)
    {
        for (int known : row.generations)
        {
            if (known != 0 && known == generation)
                return row.dpi;
        }
    }
    return 0.0f;
}

const char* ShellDeviceModel()
{
    // Null doubles as "not fetched yet", so after a failed uname the next call tries again.
    if (g_DeviceModel == nullptr)
        g_DeviceModel = MachineName();
    return g_DeviceModel;
}

void ShellSetDeviceModel(const char* model)
{
    // The previous string may still be held by a caller: it is left, not freed.
    g_DeviceModel = model != nullptr ? strdup(model) : MachineName();
    // Both values derive from the model, so they are cleared together and worked out again on the
    // next request.
    g_DeviceGeneration = kDeviceGenerationUnknown;
    g_ScreenDPI = kDensityUnknown;
}

int ShellDeviceGeneration()
{
    if (g_DeviceGeneration == kDeviceGenerationUnknown)
        g_DeviceGeneration = DeviceGenerationForModel(ShellDeviceModel());
    return g_DeviceGeneration;
}

float ShellScreenDPI()
{
    if (g_ScreenDPI == kDensityUnknown)
        g_ScreenDPI = ScreenDPIForGeneration(ShellDeviceGeneration());
    if (g_ScreenDPI > 0.0f)
        return g_ScreenDPI;
    // A model of no known phone: the main display answers, asked each time (displays come and go);
    // headless nothing does.
    float diagonal = 0.0f;
    if (VideoIsUp() && SDL_GetDisplayDPI(0, &diagonal, nullptr, nullptr) == 0 && diagonal > 0.0f)
        return diagonal;
    return 0.0f;
}

bool ShellDeviceSupportsStylus()
{
    const int generation = ShellDeviceGeneration();
    // The model table gives 27 for "iPad6,7" and "iPad6,8", and 30 for "iPad6,3" and "iPad6,4".
    return generation == 27 || generation == 30;
}

bool ShellIsIPhone()
{
    const char* model = ShellDeviceModel();
    return model != nullptr && StartsWith(model, "iPhone");
}

int ShellDeviceCPUCount()
{
    return GetProcessorCount();
}

const char* ShellSystemName()
{
    if (g_SystemName == nullptr)
    {
        utsname names{};
        if (uname(&names) == 0)
            g_SystemName = strdup(names.sysname);
    }
    return g_SystemName;
}

const char* ShellSystemVersion()
{
    if (g_SystemVersion == nullptr)
    {
        utsname names{};
        if (uname(&names) == 0)
            g_SystemVersion = strdup(names.release);
    }
    return g_SystemVersion;
}

bool ShellIsScreenSleepAllowed()
{
    // While video is up SDL's current state answers, so a change made directly through SDL shows
    // here. Otherwise the remembered setting does.
    return VideoIsUp() ? SDL_IsScreenSaverEnabled() == SDL_TRUE : g_ScreenSleepAllowed;
}

void ShellSetScreenSleepAllowed(bool allowed)
{
    // Kept even while video is down, when the call below does nothing. ShellApplyScreenSleep has
    // to run again once video is up for the setting to reach SDL.
    g_ScreenSleepAllowed = allowed;
    ShellApplyScreenSleep();
}

void ShellApplyScreenSleep()
{
    if (!VideoIsUp())
        return;
    if (g_ScreenSleepAllowed)
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}

// The pointer refers to the stored string and holds only until ShellSetAdvertisingIdentity changes
// it, unlike the model and system strings, which are not freed.
const char* ShellAdvertisingIdentifier()
{
    return s_AdvertisingIdentifier ? s_AdvertisingIdentifier->c_str() : nullptr;
}

bool ShellAdvertisingTrackingEnabled()
{
    return s_AdvertisingIdentifier && s_AdvertisingTrackingEnabled;
}

void ShellSetAdvertisingIdentity(const char* identifier, bool trackingEnabled)
{
    // The new string is built before the old one is replaced, so passing in the pointer from
    // ShellAdvertisingIdentifier works.
    if (identifier != nullptr)
        s_AdvertisingIdentifier = std::string(identifier);
    else
        s_AdvertisingIdentifier.reset();
    // Tracking cannot be on without an identifier; a null one stores false whatever was asked.
    s_AdvertisingTrackingEnabled = identifier != nullptr && trackingEnabled;
}

// Puts both switches back to their starting value and leaves the cached device data, the sleep
// setting and the advertising identity as they are.
void ShellResetFeatureSwitches()
{
    g_ShellGyroscopeAndMotionEnabled = false;
    g_ShellStylusPrecisionEnabled = false;
}
