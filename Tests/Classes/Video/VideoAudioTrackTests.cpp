#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "Classes/VideoAudioTrack.h"
#include "Classes/VideoPlayer.h"
#include "Tests/Common/MovieClips.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Tests/Runtime/Audio/AudioTestSupport.h"

// A movie's audio track reaches the mixer through the movie-fed clip, at the volume the player sets;
// a paused player and a file without sound are silent.

namespace
{
class VideoAudioTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        m_Manager->SetSampleRate(VideoAudioTrack::kMovieRate);
        m_Manager->OnAfterLoad(0);
        ASSERT_NE(m_Manager->GetSoundManager(), nullptr);
        m_Loop.UseVirtualClock(true);
    }

    void RunTicks(int ticks)
    {
        int fired = 0;
        m_Loop.CreateDisplayLink(
            [&] {
                if (++fired >= ticks)
                    m_Loop.Stop();
            },
            2);
        m_Loop.Run();
        m_Loop.DestroyDisplayLink();
    }

    // Loads and plays the file; false when it never became ready.
    bool Play(VideoPlayer& player, const std::string& path)
    {
        if (!player.loadVideo(VideoFileURL(path)))
            return false;
        for (int i = 0; i < 10 && !player.readyToPlay(); ++i)
            RunTicks(1);
        return player.playVideoPlayer();
    }

    // The loudest sample of a mixed block of a tenth of a second.
    float Peak()
    {
        m_Manager->Update();
        m_Manager->GetSoundManager()->Update();
        const std::vector<float> block = Mix(static_cast<unsigned>(Rate() / 10));
        float peak = 0.0f;
        for (float sample : block)
            peak = std::max(peak, std::fabs(sample));
        return peak;
    }

    ShellRunLoop m_Loop;
    MovieClips::ScratchFolder m_Folder{"video-audio"};
};
} // namespace

TEST_F(VideoAudioTest, TheToneReachesTheMixerAtTheSetVolumeAndStopsWithThePause)
{
    const std::string path = m_Folder.File("tone.mkv");
    ASSERT_EQ(MovieClips::Write(path, {MovieClips::EvenStamps(4, 500), 2.0}), "");
    VideoPlayer player(m_Loop);
    ASSERT_TRUE(Play(player, path));
    RunTicks(3);
    ASSERT_NE(player.player()->AudioTrack(), nullptr);
    EXPECT_GE(player.player()->AudioTrack()->SamplesQueued(), static_cast<size_t>(VideoAudioTrack::kFeedLead * VideoAudioTrack::kMovieRate));
    EXPECT_GT(Peak(), 0.2f) << "the tone plays at half scale";

    ASSERT_TRUE(player.setAudioVolume(0.0f));
    RunTicks(4); // the next feed applies the item's volume
    Peak();      // what the channel had mixed ahead at the old volume
    EXPECT_LT(Peak(), 0.01f);

    ASSERT_TRUE(player.setAudioVolume(1.0f));
    player.pause();
    RunTicks(4);
    Peak();
    EXPECT_LT(Peak(), 0.01f);
}

TEST_F(VideoAudioTest, AFileWithoutSoundPlaysSilent)
{
    const std::string path = m_Folder.File("silent.mkv");
    ASSERT_EQ(MovieClips::Write(path, {MovieClips::EvenStamps(4, 250)}), "");
    VideoPlayer player(m_Loop);
    ASSERT_TRUE(Play(player, path));
    RunTicks(3);
    EXPECT_EQ(player.player()->AudioTrack(), nullptr);
    EXPECT_LT(Peak(), 1e-6f);
}
