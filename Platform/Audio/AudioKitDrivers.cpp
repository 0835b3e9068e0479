/*
 * Builds the list of playback drivers from two sources and holds the process-wide settings that
 * shape it. EnumerateDrivers starts SDL audio on first need, turns its devices into DriverInfo
 * entries, then appends copies of the registered manual drivers. The no-sound mode and the device
 * switch are atomics, while the SDL flags and the manual list have no lock and rely on main-thread
 * use.
 */
#include "Platform/Audio/AudioKitDrivers.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cstring>
#include <vector>

namespace AudioKit
{
namespace
{
std::atomic<NoSoundOutputMode> s_NoSoundMode{NoSoundOutputMode::kTimed};
std::atomic<bool> s_DeviceOutput{true};
bool s_SDLAudioTried = false;
bool s_SDLAudioUp = false;

// The rate the kit asks SDL2 devices for; SDL converts when the device runs another.
constexpr int kDeviceRate = 48000;

// 16 bytes from a device name: two 64-bit FNV-1a hashes with different offsets.
Guid GuidFromName(const char* name)
{
    // The same name gives the same GUID, whatever index SDL lists the device at.
    uint64_t a = 0xcbf29ce484222325ull;
    uint64_t b = 0x84222325cbf29ce4ull;
    for (const char* c = name; *c != '\0'; ++c)
    {
        a = (a ^ static_cast<uint8_t>(*c)) * 0x100000001b3ull;
        b = (b ^ static_cast<uint8_t>(*c)) * 0x100000001b3ull;
    }
    Guid guid;
    std::memcpy(&guid, &a, 8);
    std::memcpy(reinterpret_cast<uint8_t*>(&guid) + 8, &b, 8);
    return guid;
}

// Registered before any system exists, so kept on the process heap rather than the kit's.
std::vector<DriverInfo>& ManualDrivers()
{
    static std::vector<DriverInfo> drivers;
    return drivers;
}

bool StartSDLAudio()
{
    // SDL is asked once per process; a failure is remembered, so later enumerations list no
    // devices.
    if (!s_SDLAudioTried)
    {
        s_SDLAudioTried = true;
        s_SDLAudioUp = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    }
    return s_SDLAudioUp;
}
} // namespace

void SetNoSoundOutputMode(NoSoundOutputMode mode)
{
    s_NoSoundMode.store(mode);
}

NoSoundOutputMode GetNoSoundOutputMode()
{
    return s_NoSoundMode.load();
}

void SetDeviceOutputEnabled(bool enabled)
{
    s_DeviceOutput.store(enabled);
}

bool IsDeviceOutputEnabled()
{
    return s_DeviceOutput.load();
}

void AddManualDriver(const ManualDriver& driver)
{
    DriverInfo info = {};
    std::strncpy(info.name, driver.name, sizeof(info.name) - 1);
    info.guid = driver.guid;
    info.speakerMode = driver.speakerMode;
    info.rate = driver.rate;
    info.manual = true;
    info.refusesStart = driver.refusesStart;
    ManualDrivers().push_back(info);
}

void ClearManualDrivers()
{
    ManualDrivers().clear();
}

void EnumerateDrivers(DriverList& drivers)
{
    drivers.clear();
    if (s_DeviceOutput.load() && StartSDLAudio())
    {
        // SDL may answer -1 when it cannot count the devices; the loop then runs zero times.
        const int count = SDL_GetNumAudioDevices(0);
        for (int i = 0; i < count; ++i)
        {
            const char* name = SDL_GetAudioDeviceName(i, 0);
            // A skipped device leaves no gap, so a position in the list can differ from SDL's
            // index.
            if (name == nullptr)
                continue;
            DriverInfo info = {};
            std::strncpy(info.name, name, sizeof(info.name) - 1);
            // Hashed from the full name, not from the copy cut to 255 characters.
            info.guid = GuidFromName(name);
            info.speakerMode = kSpeakerModeStereo;
            info.rate = kDeviceRate;
            drivers.push_back(info);
        }
    }
    drivers.insert(drivers.end(), ManualDrivers().begin(), ManualDrivers().end());
}
} // namespace AudioKit
