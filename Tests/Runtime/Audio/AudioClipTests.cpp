/*
 * Checks a clip from its stored form to the samples it plays. Most tests work on the fixture's
 * m_Clip: they set its fields, start the manager with OnAfterLoad where a running kit is needed,
 * and then query the clip. Others drive the download path, where bytes appended to a
 * BufferedAudioDataStream are read by the kit through the StreamFile callbacks or turned into a
 * new clip by AudioModule. Refused input is checked by both the return value and the captured log
 * text.
 */
#include <cstring>
#include <string>

#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioDataStream.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Platform/Audio/AudioFixtures.h"
#include "Tests/Runtime/Audio/AudioTestSupport.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"

using namespace AudioKit;

namespace
{
class AudioClipTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes up before the clip is made and goes down after the clip is freed,
        // so the clip never outlives the manager it works with.
        AudioManagerTest::SetUp();
        m_Clip = NewObject<AudioClip>();
    }
    void TearDown() override
    {
        DestroyAndFreeObject(m_Clip);
        AudioManagerTest::TearDown();
    }
    AudioClip* m_Clip = nullptr;
};
} // namespace

TEST_F(AudioClipTest, StoredFormRoundTripsThroughEveryBackendInItsOrder)
{
    m_Clip->SetName("Beep");
    StreamedResource resource;
    resource.m_Source = "sharedassets0.resource";
    // 0x100000000 + 7 is 4294967303, which needs 33 bits. An offset cut to 32 bits anywhere on the
    // way would come back as 7, and the JSON check below would miss its number.
    resource.m_Offset = 0x100000000ull + 7;
    resource.m_Size = 12345;
    m_Clip->SetResource(resource);
    m_Clip->SetFormat(44100, 2, 16, 1.5f, SampleClip::kCompressionVorbis);
    m_Clip->SetLoadType(SampleClip::kStreaming);
    m_Clip->SetSubsoundIndex(3);
    m_Clip->SetPreloadAudioData(false);
    m_Clip->SetLoadInBackground(true);
    ExpectRoundTripsThroughEveryBackend(*m_Clip);

    const TypeTree tree = TypeTreeOf(*m_Clip);
    std::string names;
    for (size_t i = 0; i < tree.GetNodeCount(); ++i)
    {
        const TypeTreeNode& node = tree.GetNode(i);
        // Depth 1 holds the clip's direct fields; the members inside m_Resource lie deeper and are
        // left out. The order of the names is part of the stored form, so moving a field in the
        // transfer code fails here. Each name adds a trailing space, hence the one that ends the
        // expected text.
        if (node.m_Depth == 1)
            names += std::string(tree.GetString(node.m_NameOffset)) + " ";
    }
    EXPECT_EQ(names, "m_Name m_LoadType m_Channels m_Frequency m_BitsPerSample m_Length m_IsTrackerFormat m_SubsoundIndex "
                     "m_PreloadAudioData m_LoadInBackground m_Legacy3D m_Resource m_CompressionFormat ");
    const std::string json = JsonOf(*m_Clip);
    EXPECT_NE(json.find("\"m_Offset\":4294967303"), std::string::npos) << json;
}

TEST_F(AudioClipTest, CreationModeAndHandleFlags)
{
    struct Case
    {
        int channels;
        float length;
        int loadType;
        int compression;
        bool tracker;
        bool background;
        // The expected mode is written as a base, 0x52 or 0x32, with the bits that load type,
        // tracker and background loading add. The 0.3 s and 0.6 s rows differ only in length: the
        // first gives 0x252 and no handle flag, the second 0xD2 and flag 2.
        unsigned wantMode;
        unsigned wantFlags;
    };
    const Case cases[] = {
        {2, 0.3f, 2, 1, false, false, 0x52 | 0x200, 0},               // a short stream stays in memory, compressed
        {2, 0.6f, 2, 1, false, false, 0x52 | 0x80, 2},                // a stream
        {6, 1.0f, 1, 1, false, false, 0x52 | 0x80, 2},                // surround compressed audio streams
        {6, 1.0f, 1, 0, false, false, 0x52 | 0x200, 0},               // ... unless it is PCM
        {1, 1.0f, 0, 6, false, false, 0x52 | 0x100, 0},
        {1, 1.0f, 0, 5, false, false, 0x32 | 0x100, 0},               // the hardware base
        {1, 1.0f, 0, 0, false, true, 0x52 | 0x100 | 0x10000, 0},      // background loading
        {1, 1.0f, 1, 0, true, true, 0x52 | 0x4000 | 0x200, 2},        // a tracker never loads in the background
        {1, 1.0f, 7, 0, false, false, 0x52, 0},                       // an unknown load type adds nothing
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        // All cases share one clip, so each of them sets every input again; otherwise a tracker or
        // background flag would leak into the next row.
        m_Clip->SetFormat(22050, c.channels, 16, c.length, c.compression);
        m_Clip->SetLoadType(c.loadType);
        m_Clip->SetTrackerFormat(c.tracker);
        m_Clip->SetLoadInBackground(c.background);
        EXPECT_EQ(m_Clip->CalculateFMODMode(), c.wantMode) << c.channels << " " << c.length << " " << c.loadType;
        EXPECT_EQ(m_Clip->GetSoundHandleFlags(), c.wantFlags);
        // Two messages are expected over the whole case when both flags are set. Background
        // loading without a tracker, as in the 0x10000 row, logs none.
        EXPECT_EQ(log.CountContaining("At present background loading of tracked music files is not supported"),
                  c.tracker && c.background ? 2u : 0u);
    }
}

TEST_F(AudioClipTest, WithAudioDisabledNothingReachesTheKit)
{
    // The switch has to be set before OnAfterLoad, since that call is what starts the kit.
    m_Manager->SetDisableAudio(true);
    m_Manager->OnAfterLoad(0);
    StreamedResource resource;
    resource.m_Source = "/nonexistent";
    // The resource has a source and a nonzero size, so the clip is not turned away for having an
    // empty one.
    resource.m_Size = 10;
    m_Clip->SetResource(resource);
    EXPECT_FALSE(m_Clip->CreateChannel(false).IsValid());
    EXPECT_EQ(m_Clip->GetLoadState(), 0);
    EXPECT_FALSE(m_Clip->ReloadSound());
}

TEST_F(AudioClipTest, ANonPreloadingClipIsRegisteredAsModifiedWhenItLoads)
{
    m_Manager->OnAfterLoad(0);
    SoundManager* manager = m_Manager->GetSoundManager();
    m_Clip->SetPreloadAudioData(false);
    m_Clip->OnAfterLoad(0);
    EXPECT_FALSE(m_Clip->GetSoundHandle().IsValid()) << "no sound at load";
    m_Clip->LoadAudioData();
    // The list runs through links embedded in the clips, so comparing addresses shows that this
    // very clip is first. It has no resource here: registration does not wait for data to be
    // found.
    EXPECT_EQ(manager->GetModifiedClipList().next, &m_Clip->GetModifiedClipLink());
    manager->OnExitPlayMode();
    EXPECT_FALSE(m_Clip->GetModifiedClipLink().IsInList()) << "the unload unlinks a clip that does not preload";
}

TEST_F(AudioClipTest, QueuedDataIsTakenOnlyWhole)
{
    m_Manager->OnAfterLoad(0);
    LogCapture log;
    uint8_t buffer[8] = {};
    void* destination = buffer;
    // Nothing has been queued yet, so the clip still counts as non-legacy and the call logs an
    // error. QueueAudioData below is what gives it the legacy data read later.
    EXPECT_FALSE(m_Clip->GetQueuedAudioData(&destination, 4));
    EXPECT_EQ(log.CountContaining("Trying to call bool AudioClip::GetQueuedAudioData(void **, unsigned int) on non-legacy AudioClip!"), 1u);
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    m_Clip->QueueAudioData(bytes, 6);
    EXPECT_FALSE(m_Clip->GetQueuedAudioData(&destination, 8));
    EXPECT_EQ(m_Clip->GetLegacyData()->queuedData.size(), 6u) << "a short queue is left as it is";
    // Four of the six bytes are taken from the front, leaving 5 and 6 in the queue. The size is
    // asserted before the first element is read.
    EXPECT_TRUE(m_Clip->GetQueuedAudioData(&destination, 4));
    EXPECT_EQ(std::memcmp(buffer, bytes, 4), 0);
    ASSERT_EQ(m_Clip->GetLegacyData()->queuedData.size(), 2u);
    EXPECT_EQ(m_Clip->GetLegacyData()->queuedData[0], 5);
}

TEST_F(AudioClipTest, AudioTypesFromURLsAndStreamRefusals)
{
    struct TypeCase
    {
        const char* text;
        int type;
        bool supported;
    };
    // The functions take a bare extension in either case, so "a.mp3" is unknown. Being recognised
    // is not being supported: "ogg" has type 14 but is refused.
    for (const TypeCase& c : {TypeCase{"mp3", 13, true}, TypeCase{"MP3", 13, true}, TypeCase{"ogg", 14, false},
                              TypeCase{"wav", 20, true}, TypeCase{"xm", 21, true}, TypeCase{"s3m", 17, true},
                              TypeCase{"a.mp3", 0, false}, TypeCase{"", 0, false}})
    {
        EXPECT_EQ(AudioTypeFromExtension(c.text), c.type) << c.text;
        EXPECT_EQ(IsSupportedAudioExtension(c.text), c.supported) << c.text;
    }
    m_Manager->OnAfterLoad(0);
    struct StreamCase
    {
        const char* url;
        bool streamed;
        const char* error;
    };
    // In the first URL the only dot after the host belongs to a directory, so it gives no
    // extension. The second is a supported type, refused because streaming was asked for.
    const StreamCase cases[] = {
        {"http://host/path.d/sound", false, "Unable to determine the audio type from the URL (http://host/path.d/sound) . Please specify the type."},
        {"http://host/song.XM", true, "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can play."},
        {"http://host/a.ogg", false, "Streaming of 'ogg' on this platform is not supported"},
    };
    for (const StreamCase& c : cases)
    {
        LogCapture log;
        AudioModule module;
        EXPECT_EQ(module.CreateAudioClipFromStream(TAVIX_NEW(BufferedAudioDataStream, MemoryLabel::Audio, 10), c.url, c.streamed, false, 0),
                  nullptr);
        EXPECT_EQ(log.CountContaining(c.error), 1u) << c.url;
    }
}

TEST_F(AudioClipTest, StreamFileCallbacksFollowTheDownload)
{
    BufferedAudioDataStream stream(10);
    unsigned size = 0;
    void* handle = nullptr;
    void* cursor = nullptr;
    // The kit hands its open callback a file name; here that pointer carries the address of the
    // stream itself, not text.
    const char* name = reinterpret_cast<const char*>(&stream);
    EXPECT_EQ(StreamFileOpen(nullptr, 0, &size, &handle, &cursor), kErrInvalidParam);
    EXPECT_EQ(StreamFileOpen(name, 0, &size, &handle, &cursor), kErrNotReady) << "no data yet";
    const uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    stream.Append(bytes, 4);
    ASSERT_EQ(StreamFileOpen(name, 0, &size, &handle, &cursor), kOK);
    // The size reported is the full length given to the constructor, although only 4 bytes have
    // arrived.
    EXPECT_EQ(size, 10u);
    uint8_t out[8] = {};
    unsigned read = 0;
    EXPECT_EQ(StreamFileRead(handle, out, 3, &read, cursor), kOK);
    EXPECT_EQ(read, 3u);
    // Three of the four bytes are gone, so this read gets the one left, value 3. End of file here
    // means the end of what has arrived, not of the download.
    EXPECT_EQ(StreamFileRead(handle, out, 3, &read, cursor), kErrFileEOF);
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(out[0], 3);
    EXPECT_EQ(StreamFileSeek(handle, 6, cursor), kErrFileCouldNotSeek) << "beyond the downloaded bytes";
    stream.Append(bytes + 4, 6);
    EXPECT_EQ(StreamFileSeek(handle, 6, cursor), kOK);
    // Seeks are absolute: from 6 the read gets bytes 6 to 9 and stops short of the 8 asked for.
    EXPECT_EQ(StreamFileRead(handle, out, 8, &read, cursor), kErrFileEOF);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(out[3], 9);
    EXPECT_EQ(StreamFileSeek(handle, 11, cursor), kErrFileCouldNotSeek);
    EXPECT_EQ(StreamFileRead(nullptr, out, 1, &read, cursor), kErrInvalidParam);
    EXPECT_EQ(StreamFileClose(handle, cursor), kOK);
}

TEST_F(AudioClipTest, AClipFedByADownloadPlaysWhatHasArrived)
{
    // The mixer runs at the file's own rate, so no resampling comes between the decoded samples
    // and the output, and they can be compared to within 1e-6.
    m_Manager->SetSampleRate(22050);
    m_Manager->OnAfterLoad(0);
    const std::vector<uint8_t> mp3 = AudioFixtures::ReadFile(std::string(TAVIX_AUDIO_FIXTURES) + "/tone-mono.mp3");
    const std::vector<float> reference = AudioFixtures::DecodeMPEGReference(mp3);
    BufferedAudioDataStream* stream = TAVIX_NEW(BufferedAudioDataStream, MemoryLabel::Audio, mp3.size());
    stream->Append(mp3.data(), mp3.size());
    AudioModule module;
    AudioClip* clip = module.CreateAudioClipFromStream(stream, "http://host/tone.MP3", false, false, 0);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(clip->GetFrequency(), 22050);
    EXPECT_NEAR(clip->GetLength(), reference.size() / 22050.0f, 0.002f);
    SoundChannel channel = clip->CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    const std::vector<float> mixed = Mix(static_cast<unsigned>(reference.size()));
    size_t bad = 0;
    // The mix is interleaved stereo, so frame i has its left sample at 2 * i. Counting mismatches
    // gives one failure instead of one per sample.
    for (size_t i = 0; i < reference.size(); ++i)
        bad += std::fabs(mixed[2 * i] - reference[i]) > 1e-6f ? 1 : 0;
    EXPECT_EQ(bad, 0u);
    DestroyAndFreeObject(clip);
}

TEST_F(AudioClipTest, AScriptFedClipLongerThanThirtyTwoBitsIsRefused)
{
    m_Manager->OnAfterLoad(0);
    LogCapture log;
    // 0x40000000 frames of 2 channels are 0x80000000 samples. At two bytes each that is
    // 0x100000000 bytes, which would wrap to 0 in 32 bits.
    EXPECT_FALSE(m_Clip->InitScriptSource(0x40000000, 2, 48000, true, nullptr, nullptr));
    EXPECT_EQ(log.CountContaining("do not make a sound the audio system can play"), 1u);
    EXPECT_FALSE(m_Clip->GetSoundHandle().IsValid());
}
