/*
 * Builds a settings object, changes its fields and checks what is stored, what is repaired and
 * what comes back. Most storage tests turn the object into stream bytes, then compare or patch
 * them and read them into a fresh object, while one builds an old type tree by hand for the
 * converting reader. A field's place in the stream is found by comparing two streams that differ
 * in that field, so no offsets are written down. Repairs are checked where they happen: in
 * CheckConsistency, in OnAfterLoad and inside the transfer itself. The last tests put the object
 * in its manager slot and read it through the global accessors.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Curves/ActiveColorSpace.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/PlayerSettingsQueries.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/ManagerSlotScope.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"

namespace
{
// Each test gets newly constructed settings, so a field it does not set holds its default.
class PlayerSettingsTest : public testing::Test
{
protected:
    void SetUp() override { m_Settings = NewObject<PlayerSettings>(); }
    void TearDown() override { DestroyAndFreeObject(m_Settings); }

    // Writes the record, patches it and reads it into a fresh record.
    PlayerSettings* ReadBack(const std::vector<uint8_t>& bytes)
    {
        // The caller owns the returned object and must destroy it. The check below is an EXPECT
        // because gtest's ASSERT macros return without a value and cannot be used in a function
        // that returns one.
        PlayerSettings* read = NewObject<PlayerSettings>();
        EXPECT_TRUE(ReadStreamInto(*read, bytes));
        return read;
    }

    PlayerSettings* m_Settings = nullptr;
};

// The first byte at which the stream forms of two records differ.
size_t FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    // If one stream is the beginning of the other, the result is the shorter length; for equal
    // streams it is their full size. The result is the start of a field only if the two values
    // differ in its first byte.
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}
} // namespace

TEST_F(PlayerSettingsTest, ConstructionGivesTheDefaults)
{
    EXPECT_EQ(m_Settings->defaultScreenOrientation, 4);
    EXPECT_EQ(m_Settings->accelerometerFrequency, 60);
    // There are six stack trace modes, and each starts as 1.
    EXPECT_EQ(m_Settings->m_StackTraceTypes.size(), 6u);
    for (int mode : m_Settings->m_StackTraceTypes)
        EXPECT_EQ(mode, 1);
    EXPECT_EQ(m_Settings->bundleIdentifier, "com.Company.ProductName");
    EXPECT_EQ(m_Settings->bundleVersion, "1.0");
    EXPECT_EQ(m_Settings->macFullscreenMode, 2);
    EXPECT_TRUE(m_Settings->m_SplashScreen.GetShowSplashScreen());
    // 0.17254902 is 44/255 as a float, so the comparison allows for rounding in the last digits.
    EXPECT_FLOAT_EQ(m_Settings->m_SplashScreen.m_SplashScreenBackgroundColor.g, 0.17254902f);
    EXPECT_EQ(m_Settings->m_SplashScreen.m_SplashScreenBackgroundLandscapeUvs.width, 1.0f);
    EXPECT_TRUE(m_Settings->GetSubmitAnalytics());
    for (bool ratio : m_Settings->m_SupportedAspectRatios.ratios)
        EXPECT_TRUE(ratio);
}

// Reset is not the same as construction: company name, stack trace modes and aspect ratios stay,
// while the accelerometer frequency and bundle identifier return to their defaults. Each field is
// first given a value other than its default, so keeping and resetting can be told apart.
TEST_F(PlayerSettingsTest, ResetKeepsIdentityAndExistingStackTraceModes)
{
    m_Settings->companyName = "Studio";
    AssignInts(m_Settings->m_StackTraceTypes, {2, 2, 2, 2, 2, 2});
    m_Settings->m_SupportedAspectRatios.ratios[2] = false;
    m_Settings->accelerometerFrequency = 0;
    m_Settings->bundleIdentifier = "org.example";
    m_Settings->Reset();
    EXPECT_EQ(m_Settings->companyName, "Studio");
    EXPECT_EQ(m_Settings->m_StackTraceTypes.size(), 6u);
    for (int mode : m_Settings->m_StackTraceTypes)
        EXPECT_EQ(mode, 2);
    EXPECT_FALSE(m_Settings->m_SupportedAspectRatios.ratios[2]);
    EXPECT_EQ(m_Settings->accelerometerFrequency, 60);
    EXPECT_EQ(m_Settings->bundleIdentifier, "com.Company.ProductName");
}

TEST_F(PlayerSettingsTest, CheckConsistencyRepairsColorSpaceAndStackTraceLength)
{
    // The color space is brought into the range 0 to 1, so 5 becomes 1 and -3 becomes 0. The mode
    // array is made six long: eight entries lose the last two, and {2, 0} is filled up with 1 to
    // {2, 0, 1, 1, 1, 1}. Entries already present keep their values.
    const struct
    {
        int colorSpace;
        std::vector<int> stackTraces;
        int repairedColorSpace;
        std::vector<int> repairedStackTraces;
    } cases[] = {
        {5, {0, 1, 2, 0, 1, 2, 2, 2}, 1, {0, 1, 2, 0, 1, 2}},
        {-3, {}, 0, {1, 1, 1, 1, 1, 1}},
        {1, {2, 0}, 1, {2, 0, 1, 1, 1, 1}},
    };
    for (const auto& c : cases)
    {
        m_Settings->m_ActiveColorSpace = c.colorSpace;
        AssignInts(m_Settings->m_StackTraceTypes, c.stackTraces);
        m_Settings->CheckConsistency();
        EXPECT_EQ(m_Settings->GetColorSpaceSetting(), c.repairedColorSpace);
        EXPECT_EQ(std::vector<int>(m_Settings->m_StackTraceTypes.begin(), m_Settings->m_StackTraceTypes.end()),
                  c.repairedStackTraces);
    }
}

// A short stored stack-trace array is repaired before its six modes are applied (the load path
// calls only OnAfterLoad).
TEST_F(PlayerSettingsTest, OnAfterLoadAppliesSixModesEvenFromAShortArray)
{
    // Loading writes the modes to process-wide state, so the old ones are kept and put back at the
    // end.
    int saved[6];
    for (int i = 0; i < 6; ++i)
        saved[i] = GetStackTraceMode(i);
    AssignInts(m_Settings->m_StackTraceTypes, {2, 0});
    // An out-of-range color space shows that loading performs the other repair as well: 7 becomes
    // 1.
    m_Settings->m_ActiveColorSpace = 7;
    // The outcome must be the same for each of these load modes.
    for (unsigned mode : {0u, 1u, 4u})
    {
        m_Settings->OnAfterLoad(mode);
        const int expected[6] = {2, 0, 1, 1, 1, 1};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(GetStackTraceMode(i), expected[i]) << i;
        EXPECT_EQ(m_Settings->m_ActiveColorSpace, 1);
    }
    for (int i = 0; i < 6; ++i)
        SetStackTraceMode(i, saved[i]);
}

TEST_F(PlayerSettingsTest, AutorotationPerOrientation)
{
    // Only these two are switched off: orientation 1 follows the first and 3 the second, while 0
    // and 2 keep their default of allowed.
    m_Settings->allowedAutorotateToPortraitUpsideDown = false;
    m_Settings->allowedAutorotateToLandscapeLeft = false;
    LogCapture log;
    EXPECT_TRUE(m_Settings->IsAutorotationAllowed(0));
    EXPECT_FALSE(m_Settings->IsAutorotationAllowed(1));
    EXPECT_TRUE(m_Settings->IsAutorotationAllowed(2));
    EXPECT_FALSE(m_Settings->IsAutorotationAllowed(3));
    EXPECT_EQ(log.Count(), 0u);
    // Values outside 0 to 3 are answered with false and log one error each, which makes the two
    // counted below. The valid queries above log nothing.
    EXPECT_FALSE(m_Settings->IsAutorotationAllowed(4));
    EXPECT_FALSE(m_Settings->IsAutorotationAllowed(-1));
    EXPECT_EQ(log.CountContaining("orientation out of range", kLogTypeError), 2u);
}

TEST_F(PlayerSettingsTest, FixesRunInsideEveryTransfer)
{
    // Two streams that differ only in this field give its offset. 0x7F and 3 already differ in the
    // lowest byte, which comes first in the stream, and neither is 0, the value that the transfer
    // replaces.
    m_Settings->macFullscreenMode = 0x7F;
    const std::vector<uint8_t> marked = StreamBytesOf(*m_Settings);
    m_Settings->macFullscreenMode = 3;
    const size_t macMode = FirstDifference(marked, StreamBytesOf(*m_Settings));

    // Written: the stored value as it is, the fix after it.
    m_Settings->macFullscreenMode = 0;
    m_Settings->m_SplashScreen.m_SplashScreenBackgroundLandscapeAspect = -0.5f;
    m_Settings->m_SplashScreen.m_SplashScreenBackgroundPortraitAspect = 0.25f;
    // Writing changes the object too: after this call the mode is 1 and the negative landscape
    // aspect is 0, while the valid 0.25 stays. The bytes still hold the mode as it was before the
    // repair.
    std::vector<uint8_t> bytes = StreamBytesOf(*m_Settings);
    int32_t written = -1;
    // The field is copied out because a byte offset into the stream need not be aligned for an
    // int.
    std::memcpy(&written, bytes.data() + macMode, sizeof(written));
    EXPECT_EQ(written, 0);
    EXPECT_EQ(m_Settings->macFullscreenMode, 1);
    EXPECT_EQ(m_Settings->m_SplashScreen.m_SplashScreenBackgroundLandscapeAspect, 0.0f);
    EXPECT_EQ(m_Settings->m_SplashScreen.m_SplashScreenBackgroundPortraitAspect, 0.25f);

    // Read: 0 becomes 1, 3 stays 3.
    for (int stored : {0, 3})
    {
        // Only these four bytes are patched, so the rest of the stream stays valid for the read.
        std::memcpy(bytes.data() + macMode, &stored, sizeof(stored));
        PlayerSettings* read = ReadBack(bytes);
        EXPECT_EQ(read->macFullscreenMode, stored == 0 ? 1 : stored);
        DestroyAndFreeObject(read);
    }
}

TEST_F(PlayerSettingsTest, AspectRatiosAndTheLastFieldLayout)
{
    const TypeTree tree = TypeTreeOf(*m_Settings);
    // The order in the stream is not the order in the array: index 0, \"Others\", is stored last,
    // and the entry at index 1 comes first.
    const TypeTreeIterator ratios = tree.Root().FindChild("m_SupportedAspectRatios");
    ASSERT_FALSE(ratios.IsNull());
    std::vector<std::string> names;
    for (TypeTreeIterator child = ratios.FirstChild(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"4:3", "5:4", "16:10", "16:9", "Others"}));
    // Five flags of one byte each; the bytes that follow them up to the next field are not counted
    // in the node.
    EXPECT_EQ(ratios.GetNode().m_ByteSize, 5);

    m_Settings->m_SupportedAspectRatios.ratios[1] = false; // "4:3", the first
    const std::vector<uint8_t> marked = StreamBytesOf(*m_Settings);
    m_Settings->m_SupportedAspectRatios.ratios[1] = true;
    m_Settings->m_SupportedAspectRatios.ratios[0] = false; // "Others"
    m_Settings->cloudEnabled = true;
    const std::vector<uint8_t> bytes = StreamBytesOf(*m_Settings);
    // The streams first differ at \"4:3\", which is 0 in one and 1 in the other, so this is where
    // the block starts. From there come four flags of 1, the 0 of \"Others\" and three more zero
    // bytes, eight in all.
    const size_t at = FirstDifference(marked, bytes);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(at), bytes.begin() + static_cast<ptrdiff_t>(at) + 8),
              (std::vector<uint8_t>{1, 1, 1, 1, 0, 0, 0, 0}));
    EXPECT_EQ(bytes.back(), 1); // cloudEnabled, with no padding after it
    // A stream padded to four bytes at the end would have a size divisible by 4.
    EXPECT_NE(bytes.size() % 4, 0u);
    // Masking limits the check to this one bit, so other flags on the node do not matter.
    EXPECT_EQ(tree.Root().FindChild("cursorHotspot").GetNode().m_MetaFlags & 0x200000u, 0x200000u);
    EXPECT_EQ(tree.Root().FindChild("m_SplashScreenBackgroundColor").GetNode().m_MetaFlags & 0x200000u, 0x200000u);
}

TEST_F(PlayerSettingsTest, FormerFieldNamesAreReadByTheConvertingReader)
{
    // Describes a record saved under the old names. The first number in each row is the depth, so
    // the string contains an array made of a size and its characters, and the two plain fields
    // follow it.
    const TypeTree tree = MakeStoredTree({
        {0, "PlayerSettings", "Base", -1},
        {1, "string", "iPhoneBundleIdentifier", -1, 0x4000},
        {2, "Array", "Array", -1, 0, true},
        {3, "int", "size", 4},
        {3, "char", "data", 1},
        {1, "int", "defaultWebScreenWidth", 4},
        {1, "bool", "enableHWStatistics", 1},
    });
    StoredBytes stored;
    // The bytes must follow the tree's order exactly: text, alignment, width, flag. The flag is
    // stored as 0 because submitting analytics is on by default, so a field that was not matched
    // would stay true.
    stored.AddText("org.example.game").AlignTo4().Add<int32_t>(1280).Add<uint8_t>(0);
    PlayerSettings* read = NewObject<PlayerSettings>();
    EXPECT_TRUE(ReadConvertedInto(*read, tree, stored.Bytes()));
    EXPECT_EQ(read->bundleIdentifier, "org.example.game");
    EXPECT_EQ(read->defaultScreenWidthWeb, 1280);
    EXPECT_FALSE(read->submitAnalytics);
    EXPECT_EQ(read->defaultScreenHeightWeb, 600); // not stored: unchanged
    DestroyAndFreeObject(read);
}

// The fields get values other than their defaults where possible, so one that a backend drops or
// swaps shows up as a difference.
TEST_F(PlayerSettingsTest, EveryFieldRoundTripsThroughEveryBackend)
{
    m_Settings->productGUID.data[2] = 0xDEADBEEF;
    m_Settings->companyName = "Studio";
    m_Settings->productName = "Turns";
    m_Settings->cursorHotspot = Vector2f(3, 4);
    m_Settings->defaultCursor = PPtr<Texture2D>(42);
    m_Settings->m_SplashScreen.m_SplashScreenAnimation = SplashScreenSettings::kAnimationCustomZoom;
    m_Settings->m_SplashScreen.m_SplashScreenBackgroundPortraitUvs = Rectf(0.25f, 0.5f, 0.5f, 0.25f);
    m_Settings->m_SplashScreen.m_SplashScreenLogos.push_back(SplashScreenLogo{PPtr<Sprite>(7), 2.5f});
    AssignInts(m_Settings->m_StackTraceTypes, {0, 1, 2, 0, 1, 2});
    // Not 0, because the transfer itself would turn that into 1 and the round trip would no longer
    // compare equal.
    m_Settings->macFullscreenMode = 3;
    m_Settings->xboxSpeechDB = 0xFFFFFFFFu;
    m_Settings->wiiUControllerCount = 4;
    m_Settings->m_SupportedAspectRatios.ratios[3] = false;
    m_Settings->preloadedAssets.push_back(PPtr<Object>(11));
    // A negative id checks that the sign survives storage.
    m_Settings->preloadedAssets.push_back(PPtr<Object>(-4));
    m_Settings->cloudProjectId = "cloud";
    m_Settings->organizationId = "org";
    m_Settings->cloudEnabled = true;
    ExpectRoundTripsThroughEveryBackend(*m_Settings);
    // data[2] is the third of four 32-bit words, so its eight hex digits follow sixteen zeros.
    EXPECT_EQ(m_Settings->productGUID.ToString(), "0000000000000000deadbeef00000000");
}

TEST_F(PlayerSettingsTest, ReferencesAreVisitedInTheirOrder)
{
    // Notes each id it is asked about and answers with a new one 1000 higher, which shows both the
    // order of the visits and whether the answer was written back.
    struct Recorder : GenerateIDFunctor
    {
        std::vector<int32_t> ids;
        int32_t GenerateInstanceID(int32_t id, TransferMetaFlags) override
        {
            ids.push_back(id);
            return id + 1000;
        }
    } recorder;
    // The ids are numbered in the expected order of visits, not in the order of assignment here,
    // so a correct walk records 1 to 7.
    m_Settings->defaultCursor = PPtr<Texture2D>(1);
    m_Settings->m_SplashScreen.m_SplashScreenLogos.push_back(SplashScreenLogo{PPtr<Sprite>(2), 1.0f});
    m_Settings->m_SplashScreen.m_SplashScreenBackgroundLandscape = PPtr<Texture2D>(3);
    m_Settings->m_SplashScreen.m_SplashScreenBackgroundPortrait = PPtr<Texture2D>(4);
    m_Settings->m_SplashScreen.m_VirtualRealitySplashScreen = PPtr<Texture2D>(5);
    m_Settings->m_HolographicTrackingLossScreen = PPtr<Texture2D>(6);
    m_Settings->preloadedAssets.push_back(PPtr<Object>(7));
    PPtrRemapper remapper(0, 1);
    remapper.SetGenerateIDFunctor(&recorder);
    m_Settings->VirtualTransfer(remapper);
    EXPECT_EQ(recorder.ids, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
    // The remapper changes the references in place: 7 becomes 1007 in the list and 1 becomes 1001
    // in the single field.
    EXPECT_EQ(m_Settings->preloadedAssets[0].GetInstanceID(), 1007);
    EXPECT_EQ(m_Settings->defaultCursor.GetInstanceID(), 1001);
}

TEST_F(PlayerSettingsTest, SlotAccessorsAndTheColorSpace)
{
    m_Settings->m_ActiveColorSpace = 1;
    // The scope ends with the test body, before TearDown destroys the settings placed in the slot.
    ManagerSlotScope slot(kPlayerSettingsSlot, m_Settings);
    EXPECT_EQ(GetPlayerSettings(), m_Settings);
    EXPECT_EQ(GetPlayerSettingsFromSlotTable(), m_Settings);
    EXPECT_EQ(GetActiveColorSpace(), 1);
    // The color space is read from the settings at each call, so a change shows without putting
    // the object in the slot again.
    m_Settings->m_ActiveColorSpace = 0;
    EXPECT_EQ(GetActiveColorSpace(), 0);
    slot.Set(nullptr);
    EXPECT_EQ(GetActiveColorSpace(), kNoColorSpace);
}

TEST_F(PlayerSettingsTest, TheLowerLayersReadTheSettingsOfSlotZero)
{
    const PlayerSettingsQueries* queries = GetPlayerSettingsQueries();
    ASSERT_NE(queries, nullptr); // installed by the first settings made
    // Starts with an empty slot. m_Settings exists but must not be found, because the queries go
    // through the slot and not to the newest object.
    ManagerSlotScope slot(kPlayerSettingsSlot, nullptr);
    PlayerSettingsQueries::Autorotation allowed;
    // Set beforehand, so that a query which cleared its output on failure would be noticed.
    allowed.landscapeLeft = true;
    EXPECT_FALSE(queries->GetAutorotation(allowed));
    EXPECT_TRUE(allowed.landscapeLeft); // untouched without settings
    EXPECT_FALSE(queries->GetAudioSession().prepareForRecording);
    EXPECT_FALSE(queries->GetAudioSession().muteOtherAudioSources);
    queries->EnableGraphicsJobs(); // nothing to change
    EXPECT_FALSE(m_Settings->graphicsJobs);

    m_Settings->prepareIOSForRecording = true;
    m_Settings->muteOtherAudioSources = true;
    m_Settings->allowedAutorotateToPortraitUpsideDown = false;
    m_Settings->allowedAutorotateToLandscapeLeft = false;
    slot.Set(m_Settings);
    EXPECT_TRUE(queries->GetAudioSession().prepareForRecording);
    EXPECT_TRUE(queries->GetAudioSession().muteOtherAudioSources);
    // The same structure is now filled in: landscapeLeft goes from true to false, following the
    // settings.
    ASSERT_TRUE(queries->GetAutorotation(allowed));
    EXPECT_TRUE(allowed.portrait);
    EXPECT_FALSE(allowed.portraitUpsideDown);
    EXPECT_TRUE(allowed.landscapeRight);
    EXPECT_FALSE(allowed.landscapeLeft);
    queries->EnableGraphicsJobs();
    EXPECT_TRUE(m_Settings->graphicsJobs);
}
