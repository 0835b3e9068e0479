/*
 * Checks how the content builder turns WAV files into sound banks, from the stored bytes up to the
 * mixed output. One test builds the content folder, loads the level's clip, plays it through the
 * sound manager and compares the mix with samples read straight from the source file. The others
 * call the sound builder directly, with sources it must refuse and with a generated 16-bit file
 * whose data must come back unchanged. The playing test relies on its fixture for the manager and
 * for a folder that is removed after it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "Platform/Audio/AudioKitBank.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/FileSystem/Files/PathResolution.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Tests/Platform/Audio/AudioFixtures.h"
#include "Tests/Runtime/Audio/AudioTestSupport.h"
#include "Tools/ContentBuilder/ContentAudio.h"
#include "Tools/ContentBuilder/ContentDataFolder.h"

namespace
{
namespace fs = std::filesystem;

// The bundled beep's 16-bit samples, as the builder stores them.
std::vector<float> BeepSamples()
{
    std::ifstream in(std::string(TAVIX_CONTENT_DIR) + "/Sounds/beep.wav", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A plain PCM WAV has 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk header
    // before its samples. The source has to keep that layout for the comparison to line up.
    constexpr size_t kHeader = 44;
    std::vector<float> samples;
    // Samples are little-endian pairs: bytes 0x00 0x40 give 16384, so 0.5, and 0x00 0x80 give
    // -32768, so -1.0. The bound on i + 1 drops an odd last byte instead of reading past the end.
    for (size_t i = kHeader; i + 1 < bytes.size(); i += 2)
        samples.push_back(static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)) / 32768.0f);
    return samples;
}

// Adds a folder per process to the audio manager's fixture. GoogleTest runs TearDown after a
// failed assertion too, so the folder goes in that case as well.
class ContentAudioTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        m_Folder = fs::temp_directory_path() / ("tavix-content-audio-" + std::to_string(getpid()));
        fs::remove_all(m_Folder);
    }
    void TearDown() override
    {
        // The base fixture is taken down first, so the files are still there while it shuts down.
        AudioManagerTest::TearDown();
        fs::remove_all(m_Folder);
    }
    fs::path m_Folder;
};
} // namespace

// The bundled level's clip: built into a bank in "level0.resource", loaded with the level, played on a
// manager group and heard as the source's samples.
TEST_F(ContentAudioTest, TheLevelsClipPlaysItsSourceFromTheResourceFile)
{
    std::string error;
    ASSERT_TRUE(BuildContentDataFolder(TAVIX_CONTENT_DIR, (m_Folder / "Out").string(), true, error)) << error;
    ASSERT_TRUE(fs::exists(m_Folder / "Out" / "level0.resource"));

    // The manager runs at the clip's own rate, so the mix needs no rate conversion and can be
    // compared sample for sample.
    m_Manager->SetSampleRate(22050);
    m_Manager->OnAfterLoad(0);
    SetCurrentDirectory(core::ToCore((m_Folder / "Out").string()));
    CreatePersistentManager();
    PathNamePersistentManager& persistence = *GetPathNamePersistentManager();
    auto* clip = DynamicObjectCast<AudioClip>(InstanceIDToObject(persistence.InstanceIDForPathAndLocalID("level0", 10)));
    ASSERT_NE(clip, nullptr);
    EXPECT_STREQ(clip->GetName(), "Beep");
    EXPECT_EQ(clip->GetResource().m_Source, "level0.resource");
    EXPECT_EQ(clip->GetFrequency(), 22050);
    EXPECT_EQ(clip->GetChannels(), 1);
    EXPECT_EQ(clip->GetCompressionFormat(), SampleClip::kCompressionPCM);
    const std::vector<float> beep = BeepSamples();
    // The clip is mono, so its samples are its frames: 11025 of them at 22050 Hz last 0.5 seconds.
    EXPECT_FLOAT_EQ(clip->GetLength(), beep.size() / 22050.0f);

    clip->LoadAudioData();
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    SoundChannel channel = clip->CreateChannel(true);
    ASSERT_TRUE(channel.IsValid());
    // The channel gets its group before it is unpaused, so it is routed by the time the mix below
    // runs.
    channel->setChannelGroup(m_Manager->GetChannelGroup_NoFX_UseVolume());
    channel->m_Paused = false;
    channel->UpdatePauseState();
    const std::vector<float> mixed = Mix(static_cast<unsigned>(beep.size()));
    // Mismatches are counted, so a wrong mix gives one failure with a total and not one for each
    // sample. The mix interleaves two values per frame: frame 3 of the source is compared with
    // mixed[6].
    size_t bad = 0;
    for (size_t i = 0; i < beep.size(); ++i)
        bad += mixed[2 * i] != beep[i] ? 1 : 0;
    EXPECT_EQ(bad, 0u);
    channel->Stop();
    // Loaded objects go with the persistence that numbered them.
    DestroyAndFreeObject(clip);
    DestroyPersistentManager();
    ResetCurrentDirectory();
}

// A missing file must fail with some message; a file that exists but is no sound must fail with
// the message that says so.
TEST(ContentAudio, SourcesTheBuilderCannotTakeStopTheBuild)
{
    ContentSound sound;
    std::string error;
    EXPECT_FALSE(BuildContentSound("/nonexistent/beep.wav", sound, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(BuildContentSound(std::string(TAVIX_CONTENT_DIR) + "/README.md", sound, error));
    EXPECT_NE(error.find("not a sound the builder takes"), std::string::npos) << error;
}

// 16-bit sources are stored sample for sample, the loudest ones included.
TEST(ContentAudio, SixteenBitSourcesRoundTripExactly)
{
    // The values show up a scale mismatch. Dividing by 32768 and multiplying by 32767 turns 32767
    // into about 32766.00003, and 16385 into about 16384.49997, which rounds to 16384. Both ends
    // of the range, the smallest steps and zero are covered too.
    const std::vector<int16_t> samples = {32767, -32768, 32766, -32767, 16385, -16385, 1, -1, 0, 12345};
    std::vector<uint8_t> data;
    for (int16_t sample : samples)
        AudioFixtures::Put16(data, static_cast<uint16_t>(sample));
    const std::string path = testing::TempDir() + "/full-scale-" + std::to_string(getpid()) + ".wav";
    AudioFixtures::WriteFile(path, AudioFixtures::MakeWAV(data, 1, 22050, 16));
    ContentSound sound;
    std::string error;
    ASSERT_TRUE(BuildContentSound(path, sound, error)) << error;
    // The built bank is held in memory, so the source file can go before the bank is read.
    std::remove(path.c_str());
    AudioKit::MemorySource source(sound.bank.data(), sound.bank.size());
    AudioKit::BankEntries entries;
    ASSERT_EQ(AudioKit::ReadBank(&source, &entries), AudioKit::kOK);
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_EQ(entries[0].format, AudioKit::kPCMFormat16);
    // Sizes are in bytes: ten samples make 20. This is asserted before the entry's range is cut
    // out of the bank, where offsets count from the bank's first byte.
    ASSERT_EQ(entries[0].size, data.size());
    const std::vector<uint8_t> stored(sound.bank.begin() + static_cast<std::ptrdiff_t>(entries[0].offset),
                                      sound.bank.begin() + static_cast<std::ptrdiff_t>(entries[0].offset + entries[0].size));
    EXPECT_EQ(stored, data);
}
