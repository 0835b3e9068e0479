/*
 * Writes short clips into a scratch folder and checks what probing, the video reader and the audio
 * reader make of them. Clips in the default codec must give back exact times and colours, while
 * compressed ones are compared with a tolerance. Sound is judged by its length, its count of sign
 * changes and its peak. Unusable files must fail with a reason, and a file cut short must simply
 * end early.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>

#include "Platform/Media/MediaAsset.h"
#include "Platform/Media/MediaAudioReader.h"
#include "Platform/Media/MediaVideoReader.h"
#include "Tests/Common/MovieClips.h"

namespace
{
using MovieClips::ClipSpec;

class MediaReaderTest : public ::testing::Test
{
protected:
    MovieClips::ScratchFolder folder{"media-reader"};
};

TEST_F(MediaReaderTest, ProbeReportsTracksSizeAndDuration)
{
    const std::string both = folder.File("both.mkv");
    const std::string silent = folder.File("silent.mkv");
    const std::string audioOnly = folder.File("audio.mkv");
    // Five pictures 200 ms apart start at 0 to 0.8 s, and the second of sound brings the duration
    // to 1.0.
    ASSERT_EQ(MovieClips::Write(both, {MovieClips::EvenStamps(5, 200), 1.0}), "");
    ASSERT_EQ(MovieClips::Write(silent, {MovieClips::EvenStamps(3, 100)}), "");
    // No stamps means no video track, just as leaving out the sound length in the clip above means
    // no audio track.
    ASSERT_EQ(MovieClips::Write(audioOnly, {{}, 0.5}), "");

    MediaAssetInfo info;
    std::string error;
    ASSERT_TRUE(MediaProbeFile(both, info, error)) << error;
    EXPECT_TRUE(info.hasVideo && info.hasAudio && info.playable);
    EXPECT_EQ(info.videoWidth, MovieClips::kWidth);
    EXPECT_EQ(info.videoHeight, MovieClips::kHeight);
    EXPECT_NEAR(info.duration, 1.0, 0.05);

    ASSERT_TRUE(MediaProbeFile(silent, info, error)) << error;
    EXPECT_TRUE(info.hasVideo);
    EXPECT_FALSE(info.hasAudio);

    ASSERT_TRUE(MediaProbeFile(audioOnly, info, error)) << error;
    EXPECT_FALSE(info.hasVideo);
    // The same info held a real width from the earlier probes, so this also shows that probing
    // clears old values.
    EXPECT_EQ(info.videoWidth, 0);
    EXPECT_TRUE(info.playable);
    // A file can be playable and still be refused here: the video reader needs a video track and
    // says so in the error.
    EXPECT_EQ(MediaVideoReader::Open(audioOnly, error), nullptr);
    EXPECT_NE(error.find("no video track"), std::string::npos) << error;
}

TEST_F(MediaReaderTest, PicturesComeBackExactlyWithTheirStampsAndSeekGoesBack)
{
    const std::string path = folder.File("colours.mkv");
    ASSERT_EQ(MovieClips::Write(path, {MovieClips::EvenStamps(6, 250)}), "");
    std::string error;
    std::unique_ptr<MediaVideoReader> reader = MediaVideoReader::Open(path, error);
    ASSERT_NE(reader, nullptr) << error;
    MediaPicture picture;
    for (size_t i = 0; i < 6; ++i)
    {
        ASSERT_TRUE(reader->ReadNext(picture)) << i;
        // Quarter seconds are exact in binary, so the times can be compared without a tolerance.
        EXPECT_DOUBLE_EQ(picture.time, 0.25 * static_cast<double>(i));
        ASSERT_EQ(picture.width, MovieClips::kWidth);
        ASSERT_EQ(picture.bgra.size(), static_cast<size_t>(MovieClips::kWidth * MovieClips::kHeight * 4));
        const auto colour = MovieClips::ColorOf(i);
        // The last four bytes are the bottom right pixel, so a picture filled only in part would
        // fail.
        EXPECT_TRUE(std::equal(colour.begin(), colour.end(), picture.bgra.end() - 4)) << i;
    }
    EXPECT_FALSE(reader->ReadNext(picture));

    // A seek lands at or before the time; reading on reaches it.
    ASSERT_TRUE(reader->Seek(0.5));
    ASSERT_TRUE(reader->ReadNext(picture));
    EXPECT_LE(picture.time, 0.5);
    // The time is tested before each read, so the loop stops on the picture at 0.5 and does not
    // run past it.
    while (picture.time < 0.5 && reader->ReadNext(picture))
    {
    }
    EXPECT_DOUBLE_EQ(picture.time, 0.5);
}

TEST_F(MediaReaderTest, BadFilesFailWithAReasonOrEndEarly)
{
    const std::string garbage = folder.File("garbage.mkv");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // probe opens the file.
    std::ofstream(garbage) << "not a movie at all, just words";
    MediaAssetInfo info;
    std::string error;
    EXPECT_FALSE(MediaProbeFile(garbage, info, error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(MediaProbeFile(folder.File("missing.mkv"), info, error));
    // The text must name the failure to open, which also shows that the garbage file's error was
    // replaced.
    EXPECT_NE(error.find("cannot open"), std::string::npos) << error;

    // A file cut short gives the pictures before the cut and then ends, never more than written.
    const std::string cut = folder.File("cut.mkv");
    ASSERT_EQ(MovieClips::Write(cut, {MovieClips::EvenStamps(20, 100), 0.0, MediaClipWriter::VideoCodec::Compressed, 64, 64}), "");
    MovieClips::Truncate(cut, std::filesystem::file_size(cut) / 2);
    std::unique_ptr<MediaVideoReader> reader = MediaVideoReader::Open(cut, error);
    ASSERT_NE(reader, nullptr) << error;
    MediaPicture picture;
    size_t read = 0;
    while (reader->ReadNext(picture))
        ++read;
    EXPECT_GT(read, 0u);
    EXPECT_LT(read, 20u);
}

TEST_F(MediaReaderTest, ToneIsResampledToTheMovieRateAtItsPitch)
{
    const std::string path = folder.File("tone.mkv");
    ASSERT_EQ(MovieClips::Write(path, {MovieClips::EvenStamps(2, 500), 1.0}), "");
    constexpr int kRate = 22050;
    std::string error;
    std::unique_ptr<MediaAudioReader> reader = MediaAudioReader::Open(path, kRate, error);
    ASSERT_NE(reader, nullptr) << error;
    std::vector<int16_t> samples;
    // Read appends to the vector and returns 0 at the end, so the loop collects the whole track.
    while (reader->Read(samples, 4096) != 0)
    {
    }
    // One second of sound at the requested rate gives about 22050 samples, within 220 either way.
    EXPECT_NEAR(static_cast<double>(samples.size()), kRate, kRate * 0.01);
    // 440 Hz: 880 sign changes a second, at half scale.
    int crossings = 0;
    int16_t peak = 0;
    for (size_t i = 1; i < samples.size(); ++i)
    {
        // Zero counts as positive, so a sample that lands exactly on zero does not add a second
        // crossing.
        crossings += (samples[i - 1] < 0) != (samples[i] < 0) ? 1 : 0;
        peak = std::max<int16_t>(peak, samples[i]);
    }
    EXPECT_NEAR(crossings, 880, 4);
    // Half of the 16-bit full scale of 32768 is 16384.
    EXPECT_NEAR(peak, 16384, 200);

    const std::string silent = folder.File("silent.mkv");
    ASSERT_EQ(MovieClips::Write(silent, {MovieClips::EvenStamps(2, 100)}), "");
    EXPECT_EQ(MediaAudioReader::Open(silent, kRate, error), nullptr);
}
} // namespace

namespace
{
// Sizes whose rows are no multiple of the scaler's vector width: the conversion must stay inside the
// picture (the sanitizer builds catch a write past it) and keep the colour.
TEST_F(MediaReaderTest, CompressedPicturesOfOddSizesConvertInsideThePicture)
{
    const int sizes[][2] = {{30, 18}, {18, 30}, {66, 2}, {2, 66}};
    for (const auto& size : sizes)
    {
        SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
        // Every size reuses this name. The reader is local to the loop body, so it is closed
        // before the file is written again.
        const std::string path = folder.File("odd.mkv");
        ASSERT_EQ(MovieClips::Write(path, {MovieClips::EvenStamps(2, 100), 0.0, MediaClipWriter::VideoCodec::Compressed, size[0], size[1]}), "");
        std::string error;
        std::unique_ptr<MediaVideoReader> reader = MediaVideoReader::Open(path, error);
        ASSERT_NE(reader, nullptr) << error;
        MediaPicture picture;
        ASSERT_TRUE(reader->ReadNext(picture));
        // The rows are packed without padding: 30 x 18 gives exactly 2160 bytes.
        ASSERT_EQ(picture.bgra.size(), static_cast<size_t>(size[0] * size[1] * 4));
        const auto expected = MovieClips::ColorOf(0);
        // Byte offset of the centre pixel: for 30 x 18 it is (9 * 30 + 15) * 4 = 1140.
        const size_t middle = (static_cast<size_t>(size[1] / 2) * size[0] + size[0] / 2) * 4;
        // Blue, green and red are compared and alpha is left out; the tolerance of 24 allows for
        // lossy compression.
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(picture.bgra[middle + c], expected[c], 24) << c;
    }
}
} // namespace
