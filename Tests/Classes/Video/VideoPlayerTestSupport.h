#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Classes/VideoPlayer.h"
#include "Tests/Classes/DisplaySurfaceTestSupport.h"
#include "Tests/Common/MovieClips.h"

// What a delegate was told, in order.
struct RecordingVideoDelegate : VideoPlayerDelegate
{
    std::vector<std::string> calls;
    std::function<void()> onReady;
    void onPlayerReady() override
    {
        calls.push_back("ready");
        if (onReady)
            onReady();
    }
    void onPlayerDidFinishPlayingVideo() override { calls.push_back("finished"); }
    void onPlayerError(const VideoPlayerError* error) override { calls.push_back(error != nullptr ? "error" : "error(none)"); }
    size_t Count(const std::string& call) const { return static_cast<size_t>(std::count(calls.begin(), calls.end(), call)); }
};

// The GLES device and main display with a run loop on the virtual clock at 30 ticks a second, and the
// clips the tests write.
class VideoPlayerTest : public DisplayTest
{
protected:
    static constexpr int kFrameInterval = 2; // 30 Hz on the 60 Hz link
    static constexpr double kTick = kFrameInterval / ShellRunLoop::kRefreshRate;

    void SetUp() override
    {
        DisplayTest::SetUp();
        m_Loop.UseVirtualClock(true);
    }
    void TearDown() override
    {
        VideoPlayer::ForgetAudioRouteChangeForTests();
        DisplayTest::TearDown();
    }

    // Runs the loop for ticks link ticks (posted work and timers between them), calling perTick after
    // each. With 0 ticks, one pass runs the posted work.
    void RunTicks(int ticks, const std::function<void()>& perTick = nullptr)
    {
        int fired = 0;
        if (ticks == 0)
        {
            m_Loop.CreateDisplayLink([this] { m_Loop.Stop(); }, kFrameInterval);
            m_Loop.Run();
            m_Loop.DestroyDisplayLink();
            return;
        }
        m_Loop.CreateDisplayLink(
            [&] {
                if (perTick)
                    perTick();
                if (++fired >= ticks)
                    m_Loop.Stop();
            },
            kFrameInterval);
        m_Loop.Run();
        m_Loop.DestroyDisplayLink();
    }

    // Runs ticks until the condition holds (at most a second); answers whether it did.
    bool RunUntil(const std::function<bool()>& condition)
    {
        for (int i = 0; i < 30 && !condition(); ++i)
            RunTicks(1);
        return condition();
    }

    // Loads a clip and runs passes until the delegate hears of readiness or an error (at most a second).
    void Load(VideoPlayer& player, const std::string& url)
    {
        ASSERT_TRUE(player.loadVideo(url));
        for (int i = 0; i < 30 && m_Delegate.calls.empty(); ++i)
            RunTicks(0);
    }

    std::string Clip(const std::string& name, const MovieClips::ClipSpec& spec)
    {
        const std::string path = m_Folder.File(name);
        EXPECT_EQ(MovieClips::Write(path, spec), "");
        return path;
    }

    // The BGRA colour of a GL texture's first pixel, read back through a framebuffer of its own.
    std::array<uint8_t, 4> TextureColour(uintptr_t texture)
    {
        GLuint framebuffer = 0;
        Api().glGenFramebuffers(1, &framebuffer);
        PlayerBindFramebufferGLES(1, framebuffer);
        Api().glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, static_cast<GLuint>(texture), 0);
        Pixel rgba{};
        Api().glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        PlayerBindFramebufferGLES(1, 0);
        Api().glDeleteFramebuffers(1, &framebuffer);
        return {rgba[2], rgba[1], rgba[0], rgba[3]};
    }

    ShellRunLoop m_Loop;
    RecordingVideoDelegate m_Delegate;
    MovieClips::ScratchFolder m_Folder{"video-player"};
};
