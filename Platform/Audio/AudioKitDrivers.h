#pragma once

#include <vector>

#include "Platform/Audio/AudioKitMemory.h"
#include "Platform/Audio/AudioKitTypes.h"

// The kit's drivers: the playback devices SDL2 reports (when device output is enabled), then the
// manual drivers registered by the process. A manual driver mixes only when asked
// (System::mixManual); tests and tools use it in place of a device with the limits they give it.
namespace AudioKit
{
struct ManualDriver
{
    char name[64];
    Guid guid;
    int speakerMode = kSpeakerModeStereo;
    int rate = 48000;        // the device rate, and the highest software rate it runs
    bool refusesStart = false; // System::init on it answers kErrOutputInit
};

struct DriverInfo
{
    char name[256];
    Guid guid;
    int speakerMode;
    int rate;
    bool manual;
    bool refusesStart;
};
using DriverList = std::vector<DriverInfo, KitAllocator<DriverInfo>>;

// How the no-sound output mixes: on a timer at the output rate (samples dropped), or only when
// System::mixManual asks. Process-wide; read by System::init.
enum class NoSoundOutputMode
{
    kTimed,
    kManual,
};
void SetNoSoundOutputMode(NoSoundOutputMode mode);
NoSoundOutputMode GetNoSoundOutputMode();

// Whether SDL2 playback devices count as drivers (false: only manual drivers). Process-wide.
void SetDeviceOutputEnabled(bool enabled);
bool IsDeviceOutputEnabled();

// Manual drivers, in registration order after the devices. Process-wide, main thread.
void AddManualDriver(const ManualDriver& driver);
void ClearManualDrivers();

// The current list (devices first). Main thread.
void EnumerateDrivers(DriverList& drivers);
} // namespace AudioKit
