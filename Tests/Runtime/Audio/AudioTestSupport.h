/*
 * Gives each test a fresh AudioManager and a kit whose output advances only when the test calls
 * Mix. SetUp chooses the output before the manager exists, and derived fixtures then set rate and
 * block size and start the sound system with OnAfterLoad. TearDown undoes this and clears the
 * manual drivers for the next test.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Platform/Audio/AudioKitSystem.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"

// An AudioManager in slot 3 with its defaults, on the manual no-sound output (no device is used):
// the test mixes by asking for frames.
class AudioManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        AudioKit::SetDeviceOutputEnabled(false);
        AudioKit::SetNoSoundOutputMode(AudioKit::NoSoundOutputMode::kManual);
        m_Manager = NewObject<AudioManager>();
        m_Manager->Reset();
        SetManagerBySlot(kAudioManagerSlot, m_Manager);
    }
    void TearDown() override
    {
        DestroyAndFreeObject(m_Manager);
        SetManagerBySlot(kAudioManagerSlot, nullptr);
        AudioKit::ClearManualDrivers();
    }

    // Mixes frames on the manual output; the samples of the last block.
    std::vector<float> Mix(unsigned frames)
    {
        int channels = 0;
        m_Manager->GetFMODSystem()->getSoftwareFormat(nullptr, nullptr, &channels, nullptr, nullptr, nullptr);
        // Interleaved: one sample per channel for each frame, so stereo doubles the size.
        std::vector<float> out(static_cast<size_t>(frames) * static_cast<size_t>(channels));
        EXPECT_EQ(m_Manager->GetFMODSystem()->mixManual(out.data(), frames), AudioKit::kOK);
        return out;
    }

    static AudioKit::ManualDriver Driver(const char* name, uint32_t id, int speakerMode = AudioKit::kSpeakerModeStereo,
                                        int rate = 48000, bool refusesStart = false)
    {
        AudioKit::ManualDriver driver = {};
        // The struct is zeroed and the last byte is left out of the copy, so a long name is cut
        // but still terminated.
        std::strncpy(driver.name, name, sizeof(driver.name) - 1);
        driver.guid = {id, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
        driver.speakerMode = speakerMode;
        driver.rate = rate;
        driver.refusesStart = refusesStart;
        return driver;
    }

    int Rate() const
    {
        int rate = 0;
        m_Manager->GetFMODSystem()->getSoftwareFormat(&rate, nullptr, nullptr, nullptr, nullptr, nullptr);
        return rate;
    }

    AudioManager* m_Manager = nullptr;
};
