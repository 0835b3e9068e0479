/*
 * Connects an SDL2 playback device to a System. CreateDeviceOutput builds the object, Start opens
 * the device and sets it running, and SDL's audio thread then calls Pull, which has the System
 * write straight into SDL's buffer. The System and this object must therefore outlive the device,
 * which Stop closes.
 */
#include <SDL2/SDL.h>

#include <cstring>

#include "Platform/Audio/AudioKitOutput.h"
#include "Platform/Audio/AudioKitSystem.h"

// An SDL2 playback device: 32-bit float in the mixer's rate and channel count (SDL converts when the
// device runs another format); SDL's audio thread pulls mixed frames through the callback.
namespace AudioKit
{
namespace
{
class DeviceOutput final : public Output
{
public:
    DeviceOutput(System* system, const char* deviceName, const OutputFormat& format)
        : m_System(system), m_Format(format)
    {
        // Copies at most 255 characters into a zero-filled array, so a longer name is cut but
        // stays terminated.
        std::strncpy(m_DeviceName, deviceName != nullptr ? deviceName : "", sizeof(m_DeviceName) - 1);
    }
    ~DeviceOutput() override { Stop(); }

    bool Start() override
    {
        SDL_AudioSpec wanted = {};
        wanted.freq = m_Format.rate;
        wanted.format = AUDIO_F32SYS;
        wanted.channels = static_cast<Uint8>(m_Format.channels);
        wanted.samples = static_cast<Uint16>(m_Format.blockLength);
        wanted.callback = &DeviceOutput::Pull;
        wanted.userdata = this;
        SDL_AudioSpec obtained = {};
        m_Device = SDL_OpenAudioDevice(m_DeviceName[0] != '\0' ? m_DeviceName : nullptr, 0, &wanted, &obtained, 0);
        if (m_Device == 0)
            return false;
        // SDL opens a device paused; the callback begins with this call, after m_Device is set.
        SDL_PauseAudioDevice(m_Device, 0);
        return true;
    }

    void Stop() override
    {
        // Id 0 means nothing is open, so the destructor can call Stop again after an explicit one.
        if (m_Device != 0)
        {
            SDL_CloseAudioDevice(m_Device); // waits for a running callback
            m_Device = 0;
        }
    }

    bool IsManual() const override { return false; }

private:
    static void Pull(void* userData, Uint8* stream, int bytes)
    {
        DeviceOutput* self = static_cast<DeviceOutput*>(userData);
        // A stereo frame of floats takes 8 bytes, so a request for 8192 bytes is 1024 frames.
        const unsigned frames = static_cast<unsigned>(bytes) / (sizeof(float) * static_cast<unsigned>(self->m_Format.channels));
        self->m_System->pullFrames(reinterpret_cast<float*>(stream), frames);
    }

    System* m_System;
    char m_DeviceName[256] = {};
    OutputFormat m_Format;
    SDL_AudioDeviceID m_Device = 0;
};
} // namespace

Output* CreateDeviceOutput(System* system, const char* deviceName, const OutputFormat& format)
{
    // Checks the subsystem without starting it; EnumerateDrivers is what brings it up.
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0)
        return nullptr;
    return KitNew<DeviceOutput>(system, deviceName, format);
}
} // namespace AudioKit
