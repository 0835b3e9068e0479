/*
 * Measures two ways of getting each picture of one clip into a GL texture. Both benchmarks take
 * the clip from ClipPath, which encodes it on the first call, ahead of the timed loops, and both
 * make a GLES device of their own through DisplayScope. The first moves a run loop on by one clip
 * frame and asks the player for its texture; the second pulls packets, decodes, converts to RGBA
 * and uploads on the calling thread. Either one goes back to the start when the clip runs out, so
 * the iteration count is not bound to the clip's length.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include "Bench/Classes/DisplayBenchSupport.h"
#include "Classes/VideoPlayer.h"
#include "Platform/Media/MediaClipWriter.h"

// The texture of the current frame of a 640 x 360 clip at its 30 frames a second: the video player's
// curFrameTexture, one clock step per iteration (reader thread, texture cache), against decoding the
// same file with libavcodec and uploading each picture with glTexSubImage2D. Both wait for the GPU.
namespace
{
constexpr int kClipWidth = 640;
constexpr int kClipHeight = 360;
// Three seconds of video at 30 frames a second.
constexpr int kClipFrames = 90;
constexpr int kClipFps = 30;

const std::string& ClipPath()
{
    // The static's initialiser runs once per process, so both benchmarks read the same file; the
    // process id in the name keeps parallel runs from writing over each other.
    static const std::string path = [] {
        const std::string file = (std::filesystem::temp_directory_path() / ("tavix-bench-clip-" + std::to_string(getpid()) + ".mkv")).string();
        MediaClipWriter writer;
        MediaClipWriter::Settings settings;
        settings.codec = MediaClipWriter::VideoCodec::Compressed;
        settings.width = kClipWidth;
        settings.height = kClipHeight;
        // With one time unit per frame, the loop index below serves as the timestamp: picture 45
        // lies at 1.5 seconds.
        settings.timeBase = kClipFps;
        std::string error;
        writer.Open(file, settings, error);
        std::vector<uint8_t> picture(static_cast<size_t>(kClipWidth * kClipHeight * 4));
        for (int frame = 0; frame < kClipFrames; ++frame)
        {
            // A moving gradient, so every picture differs.
            for (int y = 0; y < kClipHeight; ++y)
                for (int x = 0; x < kClipWidth; ++x)
                {
                    uint8_t* p = &picture[(static_cast<size_t>(y) * kClipWidth + x) * 4];
                    // The casts wrap at 256, so red repeats after 64 frames but green only after
                    // 128: frame 64 has the red of frame 0 with green 128 further on, and no two
                    // of the 90 pictures match.
                    p[0] = static_cast<uint8_t>(x + frame * 4);
                    p[1] = static_cast<uint8_t>(y + frame * 2);
                    p[2] = static_cast<uint8_t>(x + y);
                    p[3] = 255;
                }
            writer.WriteVideo(picture.data(), frame);
        }
        writer.Close();
        return file;
    }();
    return path;
}

void BM_VideoCurFrameTexture(benchmark::State& state)
{
    const std::string& clip = ClipPath();
    display_bench::DisplayScope scope(0, -1, -1);
    if (scope.device == nullptr)
    {
        state.SkipWithError("no GLES device");
        return;
    }
    ShellRunLoop loop;
    loop.UseVirtualClock(true);
    // One link tick of the clip's frame period per step.
    const int interval = static_cast<int>(ShellRunLoop::kRefreshRate / kClipFps);
    // Run returns when the link's callback stops the loop, so a step is a single tick; the link is
    // removed again because the next step creates its own.
    auto step = [&loop, interval] {
        loop.CreateDisplayLink([&loop] { loop.Stop(); }, interval);
        loop.Run();
        loop.DestroyDisplayLink();
    };
    // Declared after the scope and the loop, so it is destroyed before either of them.
    VideoPlayer player(loop);
    player.loadVideo(VideoFileURL(clip));
    // The player gets ready while the loop runs; the limit of ten steps makes a clip that never
    // does end in the error below instead of a hang.
    for (int i = 0; i < 10 && !player.readyToPlay(); ++i)
        step();
    if (!player.playToTexture())
    {
        state.SkipWithError("the clip does not play to a texture");
        return;
    }
    GLESApiLayer& api = scope.device->GetApi();
    for (auto _ : state)
    {
        step();
        uintptr_t texture = player.curFrameTexture();
        if (texture == 0)
        {
            // The end: from the start again (not timed as a frame of its own).
            player.rewind();
            // The restart stays inside the iteration, which then holds two steps yet counts as
            // one.
            player.resume();
            step();
            texture = player.curFrameTexture();
        }
        // Waits until the GL work is complete, so its cost falls in the iteration that caused it.
        api.glFinish();
        benchmark::DoNotOptimize(texture);
    }
}
BENCHMARK(BM_VideoCurFrameTexture)->Unit(benchmark::kMicrosecond);

void BM_RawDecodeAndTexSubImage(benchmark::State& state)
{
    const std::string& clip = ClipPath();
    display_bench::DisplayScope scope(0, -1, -1);
    if (scope.device == nullptr)
    {
        state.SkipWithError("no GLES device");
        return;
    }
    AVFormatContext* format = nullptr;
    avformat_open_input(&format, clip.c_str(), nullptr, nullptr);
    avformat_find_stream_info(format, nullptr);
    const AVCodec* decoder = nullptr;
    const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    AVCodecContext* codec = avcodec_alloc_context3(decoder);
    avcodec_parameters_to_context(codec, format->streams[stream]->codecpar);
    // Keeps decoding on this thread; it has to be set before avcodec_open2, which sets the
    // threading up.
    codec->thread_count = 1;
    avcodec_open2(codec, decoder, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* scaler = nullptr;
    std::vector<uint8_t> rgba(static_cast<size_t>(kClipWidth * kClipHeight * 4));
    GLESApiLayer& api = scope.device->GetApi();
    GLuint texture = 0;
    api.glGenTextures(1, &texture);
    api.glBindTexture(GL_TEXTURE_2D, texture);
    // Only allocates the storage; the loop then replaces its contents without allocating again.
    api.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kClipWidth, kClipHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Asks the decoder first, since a packet may give no picture or several, and feeds it further
    // packets until one comes out. False means the file has ended.
    auto nextFrame = [&]() -> bool {
        for (;;)
        {
            if (avcodec_receive_frame(codec, frame) == 0)
                return true;
            if (av_read_frame(format, packet) < 0)
                return false;
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet);
            // Each packet read holds a reference, those of other streams included, so it is
            // released whether or not it was sent.
            av_packet_unref(packet);
        }
    };
    for (auto _ : state)
    {
        if (!nextFrame())
        {
            // After the seek the decoder still holds state from the old position, which the flush
            // drops before packets from the start go in.
            av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD);
            avcodec_flush_buffers(codec);
            nextFrame();
        }
        // Hands back the same context while sizes and formats stay the same, so the setup is paid
        // on the first picture only.
        scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), kClipWidth, kClipHeight,
                                      AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        uint8_t* planes[1] = {rgba.data()};
        const int strides[1] = {kClipWidth * 4};
        sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, strides);
        api.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, kClipWidth, kClipHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        api.glFinish();
    }
    // Needs the device, which lives until scope is destroyed at the end of the function.
    api.glDeleteTextures(1, &texture);
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    avformat_close_input(&format);
}
BENCHMARK(BM_RawDecodeAndTexSubImage)->Unit(benchmark::kMicrosecond);
} // namespace
