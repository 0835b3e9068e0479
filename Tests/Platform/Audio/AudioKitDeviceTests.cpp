/*
 * Plays a constant 0.25 signal through a real SDL output and reads it back from the file that
 * output writes. The test sets SDL's environment, creates and starts a system, and hangs its own
 * DSP unit on the master group's head. It waits on the DSP clock, releases the system and then
 * searches the file for the constant.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Audio/AudioKitSystem.h"

using namespace AudioKit;

namespace
{
int Constant(DSPState*, float*, float* out, unsigned length, int, int outChannels)
{
    for (unsigned i = 0; i < length * static_cast<unsigned>(outChannels); ++i)
        out[i] = 0.25f;
    return kOK;
}
} // namespace

// SDL2's file-writing playback driver stands in for a sound card: the kit sees it as a device, opens
// it as its output and SDL's audio thread pulls the mixed blocks, which land in the file as floats.
TEST(AudioKitDevice, PlaysThroughAnSDLPlaybackDevice)
{
    const std::string file = testing::TempDir() + "audio-kit-device.raw";
    // SDL's driver and file name are set before the system is created, so they are in place when
    // drivers are counted.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    SetDeviceOutputEnabled(true);
    System* system = nullptr;
    ASSERT_EQ(SystemCreate(&system), kOK);
    int drivers = 0;
    system->getNumDrivers(&drivers);
    if (drivers == 0)
    {
        system->release();
        SetDeviceOutputEnabled(false);
        GTEST_SKIP() << "SDL2 offers no file-writing playback device here";
    }
    system->setDSPBufferSize(512, 4);
    ASSERT_EQ(system->init(16, 0, nullptr), kOK);
    std::vector<float> out(64);
    EXPECT_EQ(system->mixManual(out.data(), 32), kErrUnsupported) << "a device mixes on its own thread";
    ChannelGroup* master = nullptr;
    system->getMasterChannelGroup(&master);
    DSPDescription description = {};
    description.read = &Constant;
    DSP* source = nullptr;
    ASSERT_EQ(system->createDSP(&description, &source), kOK);
    source->setActive(true);
    DSP* head = nullptr;
    master->getDSPHead(&head);
    head->addInput(source, nullptr);
    unsigned low = 0;
    // Waits for 4096 frames, eight blocks of 512, giving up after 3000 sleeps of a millisecond.
    for (int i = 0; i < 3000 && low < 4096; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        system->getDSPClock(nullptr, &low);
    }
    EXPECT_GE(low, 4096u);
    // The release comes before the file is read, so the check does not run beside playback.
    system->release();
    SetDeviceOutputEnabled(false);

    FILE* written = std::fopen(file.c_str(), "rb");
    ASSERT_NE(written, nullptr);
    std::vector<float> samples(4096);
    const size_t got = std::fread(samples.data(), sizeof(float), samples.size(), written);
    std::fclose(written);
    std::remove(file.c_str());
    ASSERT_GT(got, 0u);
    size_t constants = 0;
    // Silence before the constant is allowed; 0.25 is exact in a float, so equality works.
    for (size_t i = 0; i < got; ++i)
        constants += samples[i] == 0.25f ? 1 : 0;
    EXPECT_GT(constants, 0u) << "the mixed samples reached the device";
}
