#pragma once

#include "Platform/Audio/AudioKitDrivers.h"

// Where mixed blocks go. An output pulls frames from its system (System::pullFrames) on its own thread
// (the timed null output's mixer thread, SDL2's audio callback thread) or, for the manual outputs,
// on the thread that calls System::mixManual.
namespace AudioKit
{
class Output
{
public:
    virtual ~Output() = default;
    // Starts delivery; false when the device cannot start.
    virtual bool Start() = 0;
    // Stops delivery; after it returns no pull is running or will run.
    virtual void Stop() = 0;
    // Mixes only through System::mixManual.
    virtual bool IsManual() const = 0;
};

struct OutputFormat
{
    int rate;
    int channels;
    unsigned blockLength;
};

Output* CreateManualOutput();
Output* CreateTimedNullOutput(System* system, const OutputFormat& format);
// An SDL2 playback device by name (null: the default device), float samples, the callback pulling
// mixed frames. Null when SDL's audio subsystem cannot start.
Output* CreateDeviceOutput(System* system, const char* deviceName, const OutputFormat& format);
void DestroyOutput(Output* output);
} // namespace AudioKit
