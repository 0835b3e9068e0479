/*
 * Checks the build settings record: its defaults, scene look-up, refusal of old versions, hash
 * look-up and stored layout. Several tests write one object to bytes, read them into a second and
 * inspect what arrived. A refused version goes through the exit function, so the fixture installs
 * one that records the status and returns, which lets the read run to its end. The recorded
 * statuses are shared by the whole file and are cleared before each fixture test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TypeRecord.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Objects/TimeManager.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"

namespace
{
// Kept at file scope because the exit function is a plain pointer that receives nothing but the
// status.
std::vector<int> s_ExitStatuses;
void RecordExit(int status)
{
    s_ExitStatuses.push_back(status);
}

class BuildSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        s_ExitStatuses.clear();
        // Has to be in place before a record is read, since reading can call it; TearDown puts the
        // previous function back.
        m_PreviousExit = SetBuildSettingsExitFunction(&RecordExit);
        m_Settings = NewObject<BuildSettings>();
    }
    void TearDown() override
    {
        DestroyAndFreeObject(m_Settings);
        SetBuildSettingsExitFunction(m_PreviousExit);
    }

    BuildSettings* m_Settings = nullptr;
    ProcessExitFunction m_PreviousExit = nullptr;
};

Hash128 MakeHash(uint64_t low, uint64_t high)
{
    Hash128 hash;
    hash.u64[0] = low;
    hash.u64[1] = high;
    return hash;
}
} // namespace

TEST_F(BuildSettingsTest, ConstructionGivesTheDefaults)
{
    // This default is itself older than 5, so a record whose version was never set is refused when
    // it is read.
    EXPECT_EQ(m_Settings->m_Version, "1.6.0");
    EXPECT_TRUE(m_Settings->hasShadows);
    EXPECT_TRUE(m_Settings->enableDynamicBatching);
    EXPECT_TRUE(m_Settings->usesOnMouseEvents);
    EXPECT_FALSE(m_Settings->hasClusterRendering);
    EXPECT_TRUE(m_Settings->scenes.empty());
    EXPECT_TRUE(m_Settings->m_GraphicsAPIs.empty());
}

TEST_F(BuildSettingsTest, SceneIndexByNameOrPath)
{
    // Both scenes are called Menu, so the bare name answers the first one, 0, and it takes a
    // folder to reach 1. A query matches as the full stored path, as the path without "Assets/"
    // and extension, or as the bare name. Forms in between, such as "Assets/Scenes/Menu" or
    // "Menu.tavix", answer -1.
    m_Settings->scenes = {"Assets/Scenes/Menu.tavix", "Assets/Levels/Menu.tavix"};
    const struct
    {
        const char* query;
        int index;
    } cases[] = {
        {"Menu", 0},        {"menu", 0}, {"Assets/Scenes/Menu.tavix", 0}, {"Scenes/Menu", 0}, {"scenes/MENU", 0},
        {"Levels/Menu", 1}, {"Assets/Scenes/Menu", -1}, {"Menu.tavix", -1}, {"", -1}, {"Scenes/Menu/", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m_Settings->GetSceneIndex(c.query), c.index) << c.query;
}

TEST_F(BuildSettingsTest, LevelNamesFollowTheScenes)
{
    m_Settings->scenes = {"Assets/A.tavix", "Assets/B.tavix", "Assets/C.tavix"};
    // The level names are derived here, one per scene and numbered by its position. With three
    // scenes the valid indices are 0 to 2, and an index on either side answers an empty string.
    m_Settings->OnAfterLoad(0);
    EXPECT_EQ(m_Settings->levels, (std::vector<core::string>{"level0", "level1", "level2"}));
    EXPECT_EQ(m_Settings->GetLevelName(2), "level2");
    EXPECT_EQ(m_Settings->GetLevelName(-1), "");
    EXPECT_EQ(m_Settings->GetLevelName(3), "");
}

TEST(BuildSettingsPaths, SceneAndPrefixHelpers)
{
    // Only the missing part is added: "Scenes/Menu" gets folder and extension, "Menu.tavix" just
    // the folder. Both parts are recognised in any letter case, so "assets/Menu.TAVIX" comes back
    // unchanged.
    EXPECT_EQ(ToFullScenePath("Scenes/Menu"), "Assets/Scenes/Menu.tavix");
    EXPECT_EQ(ToFullScenePath("assets/Menu.TAVIX"), "assets/Menu.TAVIX");
    EXPECT_EQ(ToFullScenePath("Menu.tavix"), "Assets/Menu.tavix");
    // A prefix has to end at a folder boundary: "Assetsfoo/x" starts with the right letters but
    // goes on with "f" where a slash or the end is needed. An empty prefix matches any path.
    EXPECT_FALSE(StartsWithPathIgnoringCase("Assetsfoo/x", "Assets"));
    EXPECT_TRUE(StartsWithPathIgnoringCase("Assets", "Assets"));
    EXPECT_TRUE(StartsWithPathIgnoringCase("assets/x", "Assets"));
    EXPECT_TRUE(StartsWithPathIgnoringCase("anything", ""));
    EXPECT_FALSE(StartsWithPathIgnoringCase("Ass", "Assets"));
    EXPECT_EQ(StripAssetsFolderAndExtension("Assets/Scenes/Menu.tavix"), "Scenes/Menu");
    // The extension is removed even when the path does not lie under Assets.
    EXPECT_EQ(StripAssetsFolderAndExtension("Other/Menu.tavix"), "Other/Menu");
}

// The version check runs inside every reader, before the hashes; a refused record leaves through
// the exit function (here one that returns, so the read goes on and loses nothing).
TEST_F(BuildSettingsTest, VersionsOlderThanFiveAreRefused)
{
    // The leading number decides, so an alpha of 5.0.0 passes and 4.7.2f1 does not. An odd or
    // absent suffix does no harm after a readable 5.0, while text without a number counts as
    // older.
    const struct
    {
        const char* version;
        bool refused;
    } cases[] = {{"5.0.0a1", false}, {"5.0.0b1", false}, {"5.5.0z2", false}, {"5.0", false}, {"5.0.0x", false},
                 {"4.7.2f1", true},  {"1.6.0", true},    {"", true},        {"abc", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.version);
        m_Settings->m_Version = c.version;
        m_Settings->scenes = {"Assets/A.tavix"};
        // The graphics APIs are stored behind the version, so finding both after a refusal shows
        // that the read went on past it.
        AssignInts(m_Settings->m_GraphicsAPIs, {16, 8});
        const std::vector<uint8_t> bytes = StreamBytesOf(*m_Settings);
        BuildSettings* read = NewObject<BuildSettings>();
        // Statuses pile up from read to read, so each case starts with an empty list and expects
        // either a single 1 or nothing.
        s_ExitStatuses.clear();
        LogCapture log;
        EXPECT_TRUE(ReadStreamInto(*read, bytes));
        EXPECT_EQ(log.CountContaining("Incompatible build settings."), c.refused ? 1u : 0u);
        EXPECT_EQ(s_ExitStatuses, c.refused ? std::vector<int>{1} : std::vector<int>{});
        EXPECT_EQ(read->m_GraphicsAPIs.size(), 2u); // the rest of the record is still read
        DestroyAndFreeObject(read);
    }
}

TEST_F(BuildSettingsTest, InvalidVersionTextIsReportedByTheParserFirst)
{
    m_Settings->m_Version = "abc";
    const std::vector<uint8_t> bytes = StreamBytesOf(*m_Settings);
    BuildSettings* read = NewObject<BuildSettings>();
    LogCapture log;
    ReadStreamInto(*read, bytes);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_NE(entries[0].message.find("Invalid version provided"), std::string::npos);
    // Position 0 means that the message starts with this text, whereas the parser's words may
    // stand anywhere in its own message.
    EXPECT_EQ(entries[1].message.find("Incompatible build settings."), 0u);
    DestroyAndFreeObject(read);
}

TEST_F(BuildSettingsTest, TypeHashesAreFoundWhateverTheStoredOrder)
{
    // A version of 5 or later keeps this read away from the refusal.
    m_Settings->m_Version = "5.5.0f1";
    const TypeRecord* time = TypeOf<TimeManager>();
    const TypeRecord* build = TypeOf<BuildSettings>();
    m_Settings->runtimeClassHashes = {{build, MakeHash(9, 9)}, {time, MakeHash(5, 0)}, {time, MakeHash(2, 0)}};
    // keyA and keyB sort differently by word and by byte: keyA's first word is the larger number,
    // yet in little-endian memory its first byte is 0 and keyB's is 2. keyB and keyC differ in the
    // second word alone. Sorting by one order and searching by another could miss an entry.
    const Hash128 keyA = MakeHash(0x0100000000000000ull, 0), keyB = MakeHash(2, 0), keyC = MakeHash(2, 1);
    m_Settings->scriptHashes = {{keyA, MakeHash(1, 1)}, {keyC, MakeHash(3, 3)}, {keyB, MakeHash(2, 2)}}; // out of order

    const std::vector<uint8_t> bytes = StreamBytesOf(*m_Settings);
    BuildSettings* read = NewObject<BuildSettings>();
    ASSERT_TRUE(ReadStreamInto(*read, bytes));
    EXPECT_EQ(read->GetRuntimeClassHash(time), MakeHash(2, 0)); // two entries: the smaller hash
    EXPECT_EQ(read->GetRuntimeClassHash(build), MakeHash(9, 9));
    // A type or key without an entry answers the default hash.
    EXPECT_EQ(read->GetRuntimeClassHash(TypeOf<Object>()), Hash128());
    EXPECT_EQ(read->GetScriptHash(keyA), MakeHash(1, 1));
    EXPECT_EQ(read->GetScriptHash(keyB), MakeHash(2, 2));
    EXPECT_EQ(read->GetScriptHash(keyC), MakeHash(3, 3));
    EXPECT_EQ(read->GetScriptHash(MakeHash(7, 7)), Hash128());
    DestroyAndFreeObject(read);
}

TEST_F(BuildSettingsTest, UnregisteredClassIDsKeepAPlaceholder)
{
    // Written by hand, because the class IDs used here have no registered type to store. The order
    // is three empty lists, the flags, version, token, class hashes, script hashes and graphics
    // APIs.
    std::vector<uint8_t> bytes;
    for (int i = 0; i < 3; ++i)
        AppendBytes(bytes, int32_t{0}); // no scenes, plugins or devices
    for (int i = 0; i < 14; ++i)
        bytes.push_back(1);
    // Three counts and 14 flags make 26 bytes; two zeros bring the record to 28, a multiple of 4,
    // where the version's length begins.
    bytes.resize(bytes.size() + 2, 0);
    const char version[] = "5.6.1f1";
    AppendBytes(bytes, int32_t{7});
    // Copies the seven characters without the terminator. They end at byte 39, and the single zero
    // after them pads to 40.
    bytes.insert(bytes.end(), version, version + 7);
    bytes.push_back(0);
    AppendBytes(bytes, int32_t{0}); // no auth token
    AppendBytes(bytes, int32_t{2}); // two class hashes
    // A class hash entry is a four-byte class ID followed by a 16-byte hash.
    AppendBytes(bytes, int32_t{987654});
    bytes.resize(bytes.size() + 16, 0xAB);
    AppendBytes(bytes, int32_t{-1});
    bytes.resize(bytes.size() + 16, 0xCD);
    AppendBytes(bytes, int32_t{0}); // no script hashes
    AppendBytes(bytes, int32_t{1});
    AppendBytes(bytes, int32_t{11});

    BuildSettings* read = NewObject<BuildSettings>();
    ASSERT_TRUE(ReadStreamInto(*read, bytes));
    EXPECT_EQ(read->m_Version, "5.6.1f1");
    EXPECT_TRUE(read->isDebugBuild && read->buildFlag13 && read->hasClusterRendering);
    ASSERT_EQ(read->runtimeClassHashes.size(), 2u);
    int placeholders = 0;
    // Looks through the whole list, so the order after reading does not matter, and tests the type
    // for null before reading its class ID.
    for (const RuntimeClassHashEntry& entry : read->runtimeClassHashes)
        placeholders += entry.type != nullptr && entry.type->classID == 987654 ? 1 : 0;
    EXPECT_EQ(placeholders, 1);
    EXPECT_EQ(read->m_GraphicsAPIs.size(), 1u);
    // Both unknown entries are written out again at full size, so the record has its 100 bytes
    // once more.
    EXPECT_EQ(StreamBytesOf(*read).size(), bytes.size());
    DestroyAndFreeObject(read);
}

TEST_F(BuildSettingsTest, EveryFieldRoundTripsThroughEveryBackend)
{
    // The empty scene name, and the null type further down, put the edge cases through each
    // backend too.
    m_Settings->scenes = {"Assets/A.tavix", "Assets/Levels/Bb.tavix", ""};
    m_Settings->preloadedPlugins = {"plug"};
    m_Settings->enabledVRDevices = {"None", "Cardboard"};
    m_Settings->buildFlag5 = true;
    m_Settings->isDebugBuild = false;
    m_Settings->m_Version = "5.5.0f3";
    m_Settings->m_AuthToken = "token";
    m_Settings->runtimeClassHashes = {{nullptr, MakeHash(3, 4)}, {TypeOf<TimeManager>(), MakeHash(1, 2)}}; // stored sorted
    m_Settings->scriptHashes = {{MakeHash(1, 0), MakeHash(5, 6)}};
    AssignInts(m_Settings->m_GraphicsAPIs, {16, 11, 8});
    ExpectRoundTripsThroughEveryBackend(*m_Settings);
    EXPECT_TRUE(s_ExitStatuses.empty());

    // Scene strings are padded to 4 after their characters: "Assets/A.tavix" is 14 characters.
    const std::vector<uint8_t> bytes = StreamBytesOf(*m_Settings);
    // Bytes 0 to 3 hold the scene count and 4 to 7 the first length, of which this is the low
    // byte. The 14 characters fill bytes 8 to 21, two zeros follow, and the next length stands at
    // 24.
    EXPECT_EQ(bytes[4], 14);
    EXPECT_EQ(bytes[4 + 4 + 14], 0);
    EXPECT_EQ(bytes[4 + 4 + 16], 22); // the next string's length follows the padding
}

TEST_F(BuildSettingsTest, ConvertingReaderWithoutAVersionRefusesTheRecord)
{
    // Stored data that lacks m_Version compares as the constructor's "1.6.0".
    const TypeTree tree = MakeStoredTree({{0, "BuildSettings", "Base", -1}, {1, "bool", "isDebugBuild", 1}});
    BuildSettings* read = NewObject<BuildSettings>();
    LogCapture log;
    // A refusal does not make the read fail: the call answers true, and the refusal shows in the
    // recorded status 1.
    EXPECT_TRUE(ReadConvertedInto(*read, tree, {0, 0, 0, 0}));
    EXPECT_FALSE(read->isDebugBuild);
    EXPECT_EQ(s_ExitStatuses, std::vector<int>{1});
    DestroyAndFreeObject(read);
}

TEST_F(BuildSettingsTest, SlotAccessors)
{
    BuildSettings* previous = GetBuildSettings();
    SetManagerBySlot(kBuildSettingsSlot, m_Settings);
    EXPECT_EQ(GetBuildSettings(), m_Settings);
    EXPECT_EQ(GetBuildSettingsFromSlotTable(), m_Settings);
    // Put back before TearDown destroys m_Settings, or the slot would keep the address of a freed
    // object.
    SetManagerBySlot(kBuildSettingsSlot, previous);
}
