// Arbitrary bytes as a movie file: loaded by the video player, played to a texture for a few steps of
// its clock and unloaded. A file the media layer refuses must end in the player's error call; none may
// hang, crash or leave the reader thread running.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Classes/VideoPlayer.h"
#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/Media/MediaClipWriter.h"

namespace
{
constexpr int kClockSteps = 8;
constexpr int kLoadPasses = 4;

struct Delegate : VideoPlayerDelegate
{
    bool ready = false;
    bool failed = false;
    void onPlayerReady() override { ready = true; }
    void onPlayerDidFinishPlayingVideo() override {}
    void onPlayerError(const VideoPlayerError*) override { failed = true; }
};

void Step(ShellRunLoop& loop)
{
    loop.CreateDisplayLink([&loop] { loop.Stop(); }, 2);
    loop.Run();
    loop.DestroyDisplayLink();
}

std::string TempPath(const char* name)
{
    return std::string(FuzzTempFolder()) + "/" + name + "-" + std::to_string(getpid()) + ".mkv";
}

// Seeds: a lossless clip with sound, a compressed clip, and the lossless one cut in half.
void WriteSeeds(const char* folder)
{
    struct Seed
    {
        const char* name;
        MediaClipWriter::VideoCodec codec;
        int audioRate;
        bool cut;
    };
    const Seed seeds[] = {{"lossless-with-tone", MediaClipWriter::VideoCodec::Lossless, 8000, false},
                          {"compressed", MediaClipWriter::VideoCodec::Compressed, 0, false},
                          {"cut", MediaClipWriter::VideoCodec::Lossless, 0, true}};
    for (const Seed& seed : seeds)
    {
        const std::string path = TempPath("seed");
        MediaClipWriter writer;
        MediaClipWriter::Settings settings;
        settings.codec = seed.codec;
        settings.width = 8;
        settings.height = 8;
        settings.audioRate = seed.audioRate;
        std::string error;
        if (!writer.Open(path, settings, error))
            __builtin_trap();
        std::vector<uint8_t> picture(8 * 8 * 4, 0x80);
        for (int i = 0; i < 4; ++i)
        {
            picture[0] = static_cast<uint8_t>(i * 60);
            writer.WriteVideo(picture.data(), i * 100);
        }
        if (seed.audioRate > 0)
        {
            std::vector<int16_t> tone(800, 1000);
            writer.WriteAudio(tone.data(), tone.size());
        }
        writer.Close();
        std::ifstream file(path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        std::remove(path.c_str());
        WriteFuzzSeed(folder, seed.name, bytes.data(), seed.cut ? bytes.size() / 2 : bytes.size());
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = TempPath("movie");
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ShellRunLoop loop;
    loop.UseVirtualClock(true);
    Delegate delegate;
    {
        VideoPlayer player(loop);
        player.setDelegate(&delegate);
        if (!player.loadVideo(VideoFileURL(path)))
            __builtin_trap();
        for (int i = 0; i < kLoadPasses && !delegate.ready && !delegate.failed; ++i)
            Step(loop);
        if (!delegate.ready && !delegate.failed)
            __builtin_trap(); // a load that neither ends nor fails
        if (delegate.ready && player.playToTexture())
        {
            for (int i = 0; i < kClockSteps; ++i)
            {
                Step(loop);
                player.curFrameTexture();
            }
        }
        player.unloadPlayer();
    }
    return 0;
}
