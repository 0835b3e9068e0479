/*
 * Checks the tables that tie tag ids, layer indices and sorting layers to names, and how they are
 * filled by registration and by reading stored data. The fixture gives each test its own manager
 * holding the built-in entries, and the helpers build stored bytes by hand to feed the readers or
 * to compare with what the manager writes. Reading starts again from the defaults, numbers user
 * tags from 20000 by their position, and leaves the first eight layers alone. Plain, byte-swapping
 * and type-tree readers are covered, as is data whose count is far too large.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Objects/TagManager.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

namespace
{
LabeledString Name(const char* text)
{
    return LabeledString(text, MemoryLabel::String);
}

// Stored form helpers: an int32 count, then each string as length, characters, padding to 4.
void AppendString(std::vector<uint8_t>& bytes, const std::string& text)
{
    AppendBytes<int32_t>(bytes, static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
    // Padding is worked out from the size of the whole buffer, not of this string, so it is right
    // only while everything appended earlier ends on a multiple of 4. "Enemy" takes 4 + 5 bytes
    // and three zeros, 12 in all.
    while (bytes.size() % 4 != 0)
        bytes.push_back(0);
}
void AppendStrings(std::vector<uint8_t>& bytes, const std::vector<std::string>& texts)
{
    AppendBytes<int32_t>(bytes, static_cast<int32_t>(texts.size()));
    for (const std::string& text : texts)
        AppendString(bytes, text);
}
struct StoredSortingLayer
{
    std::string name;
    uint32_t uniqueID;
};
// Tags come first, then layers, then sorting layers, each list led by its own count. The same
// bytes serve as input for the reading tests and as the expected output of the writing test, so a
// change of order here affects both.
std::vector<uint8_t> StoredTagManager(const std::vector<std::string>& tags, const std::vector<std::string>& layers,
                                      const std::vector<StoredSortingLayer>& sortingLayers)
{
    std::vector<uint8_t> bytes;
    AppendStrings(bytes, tags);
    AppendStrings(bytes, layers);
    AppendBytes<int32_t>(bytes, static_cast<int32_t>(sortingLayers.size()));
    for (const StoredSortingLayer& layer : sortingLayers)
    {
        AppendString(bytes, layer.name);
        AppendBytes<uint32_t>(bytes, layer.uniqueID);
    }
    return bytes;
}

class TagManagerTest : public testing::Test
{
protected:
    void SetUp() override { m_Manager = NewObject<TagManager>(); }
    void TearDown() override { DestroyAndFreeObject(m_Manager); }

    void Read(const std::vector<uint8_t>& bytes)
    {
        const size_t end = ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { m_Manager->VirtualTransfer(reader); });
        // Every byte must be consumed, so a list that is skipped or misread fails here even if the
        // names look right. Tests with incomplete data call ReadWithOptions directly instead.
        EXPECT_EQ(end, bytes.size());
    }

    TagManager* m_Manager = nullptr;
};

TEST_F(TagManagerTest, DefaultsHoldTheBuiltInTagsLayersAndSortingLayer)
{
    const std::pair<int, const char*> tags[] = {{0, "Untagged"},   {1, "Respawn"}, {2, "Finish"},        {3, "EditorOnly"},
                                                {5, "MainCamera"}, {6, "Player"},  {7, "GameController"}};
    for (const auto& [id, name] : tags)
    {
        EXPECT_STREQ(m_Manager->TagToString(id).c_str(), name);
        EXPECT_EQ(m_Manager->StringToTag(Name(name)), id);
    }
    // Id 4 is a gap among the built-in tags. An unknown id gives an empty name, whereas an unknown
    // name gives -1, since 0 is the valid id of "Untagged".
    EXPECT_TRUE(m_Manager->TagToString(4).empty());
    EXPECT_TRUE(m_Manager->TagToString(20000).empty());
    EXPECT_EQ(m_Manager->StringToTag(Name("Enemy")), -1);

    const char* const layers[8] = {"Default", "TransparentFX", "Ignore Raycast", "", "Water", "UI", "", ""};
    for (int layer = 0; layer < 8; ++layer)
        EXPECT_STREQ(m_Manager->LayerToName(layer).c_str(), layers[layer]);
    EXPECT_TRUE(m_Manager->LayerToName(31).empty());

    ASSERT_EQ(m_Manager->GetSortingLayers().size(), 1u);
    EXPECT_STREQ(m_Manager->GetSortingLayers()[0].name.c_str(), "Default");
    EXPECT_EQ(m_Manager->GetSortingLayers()[0].uniqueID, 0u);
    EXPECT_EQ(m_Manager->GetDefaultSortingLayerIndex(), 0);
}

TEST_F(TagManagerTest, FirstRegistrationWinsAndRepeatsAreLogged)
{
    LogCapture log;
    // The two directions are kept separately: "Player" still maps to 6, yet the free id 20000
    // takes the name. A repeated name and a repeated id have different messages, the latter
    // containing "for name".
    m_Manager->RegisterTag(20000, Name("Player"));
    EXPECT_EQ(log.CountContaining("Default GameObject Tag: Player already registered", kLogTypeLog), 1u);
    EXPECT_EQ(m_Manager->StringToTag(Name("Player")), 6);
    EXPECT_STREQ(m_Manager->TagToString(20000).c_str(), "Player");

    m_Manager->RegisterTag(1, Name("Enemy"));
    EXPECT_EQ(log.CountContaining("Default GameObject Tag for name: Enemy already registered", kLogTypeLog), 1u);
    EXPECT_STREQ(m_Manager->TagToString(1).c_str(), "Respawn");

    // An empty name is never reported as a duplicate name, but a taken id still is.
    log.Clear();
    m_Manager->RegisterTag(20001, Name(""));
    m_Manager->RegisterTag(20002, Name(""));
    m_Manager->RegisterTag(20002, Name(""));
    EXPECT_EQ(log.CountContaining("Default GameObject Tag: "), 0u);
    // Only the third call repeats an id, hence one message. The two spaces in the expected text
    // surround the empty name.
    EXPECT_EQ(log.CountContaining("Default GameObject Tag for name:  already registered"), 1u);

    log.Clear();
    // Index 8 is free but "Water" already belongs to layer 4, so the name is reported. The next
    // call has a new name on a taken index, and the index keeps "Default".
    m_Manager->RegisterLayerName(8, Name("Water"));
    EXPECT_EQ(log.CountContaining("Default GameObject BitMask: Water already registered", kLogTypeLog), 1u);
    m_Manager->RegisterLayerName(0, Name("Ground"));
    EXPECT_EQ(log.CountContaining("Default GameObject BitMask for name: Ground already registered", kLogTypeLog), 1u);
    EXPECT_STREQ(m_Manager->LayerToName(0).c_str(), "Default");
}

TEST_F(TagManagerTest, OutOfRangeLayersAreReportedAndUnnamed)
{
    LogCapture log;
    for (int layer : {32, -1})
        EXPECT_TRUE(m_Manager->LayerToName(layer).empty());
    m_Manager->RegisterLayerName(40, Name("Far"));
    // Valid layers run from 0 to 31. The two lookups and the registration of layer 40 each log one
    // error, which makes three.
    EXPECT_EQ(log.CountContaining("Layer index out of bounds", kLogTypeError), 3u);
}

TEST_F(TagManagerTest, NamesOrderByUnsignedBytesThenLength)
{
    LabeledStringLess less;
    EXPECT_TRUE(less(Name("Ab"), Name("Abc")));
    EXPECT_FALSE(less(Name("Abc"), Name("Ab")));
    // The first byte is 0xC3, or 195 unsigned, against 122 for "z". Compared as signed characters
    // it would be -61 and sort first.
    EXPECT_TRUE(less(Name("z"), Name("\xC3\xA9"))); // bytes above 0x7F sort after ASCII
    EXPECT_FALSE(less(Name("A"), Name("A")));
}

TEST_F(TagManagerTest, ReadingAddsUserTagsFrom20000AndKeepsBuiltIns)
{
    LogCapture log;
    // Ids follow list position, so the third entry is 20002 even though its name is already a
    // built-in tag. Looking up "Player" by name still gives 6, and only the id-to-name direction
    // gains an entry.
    Read(StoredTagManager({"Enemy", "Pickup", "Player"}, {}, {{"Default", 0}}));
    EXPECT_EQ(m_Manager->StringToTag(Name("Enemy")), 20000);
    EXPECT_STREQ(m_Manager->TagToString(20001).c_str(), "Pickup");
    EXPECT_EQ(m_Manager->StringToTag(Name("Player")), 6);
    EXPECT_STREQ(m_Manager->TagToString(20002).c_str(), "Player");
    EXPECT_EQ(log.CountContaining("Default GameObject Tag: Player already registered"), 1u);
}

TEST_F(TagManagerTest, ReadingNamesOnlyUserLayers)
{
    // The list position is the layer index. "A" to "H" fall on 0 to 7 and are ignored, even where
    // the built-in name is empty, as at index 3; "Ground" lands on 8.
    std::vector<std::string> layers = {"A", "B", "C", "D", "E", "F", "G", "H", "Ground", "Enemies"};
    Read(StoredTagManager({}, layers, {{"Default", 0}}));
    EXPECT_STREQ(m_Manager->LayerToName(0).c_str(), "Default");
    EXPECT_TRUE(m_Manager->LayerToName(3).empty());
    EXPECT_STREQ(m_Manager->LayerToName(8).c_str(), "Ground");
    EXPECT_STREQ(m_Manager->LayerToName(9).c_str(), "Enemies");
    EXPECT_TRUE(m_Manager->LayerToName(10).empty());
}

TEST_F(TagManagerTest, EveryReadStartsFromTheDefaults)
{
    Read(StoredTagManager({"Enemy"}, {}, {{"Default", 0}}));
    // "Pickup" must receive 20000 again. If the first read left its tags behind, "Enemy" would
    // still be found and the numbers could clash.
    Read(StoredTagManager({"Pickup"}, {}, {{"Default", 0}}));
    EXPECT_EQ(m_Manager->StringToTag(Name("Enemy")), -1);
    EXPECT_EQ(m_Manager->StringToTag(Name("Pickup")), 20000);
    m_Manager->Reset();
    EXPECT_EQ(m_Manager->StringToTag(Name("Pickup")), -1);
    EXPECT_EQ(m_Manager->StringToTag(Name("Untagged")), 0);
}

TEST_F(TagManagerTest, SortingValuesAreRelativeToDefault)
{
    // A sorting value is the list index minus the index of "Default", here 1: "Background" is 0 -
    // 1 = -1 and "Foreground" is 2 - 1 = 1. The unknown id 7 also gives 0, the value of "Default"
    // itself, so only the validity check tells the two apart.
    Read(StoredTagManager({}, {}, {{"Background", 1234}, {"Default", 0}, {"Foreground", 99}}));
    EXPECT_EQ(m_Manager->GetDefaultSortingLayerIndex(), 1);
    const struct
    {
        int uniqueID;
        int value;
        bool valid;
    } cases[] = {{1234, -1, true}, {0, 0, true}, {99, 1, true}, {7, 0, false}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(m_Manager->SortingLayerIndexForUniqueID(c.uniqueID), c.value) << c.uniqueID;
        EXPECT_EQ(m_Manager->IsValidSortingLayerUniqueID(c.uniqueID), c.valid) << c.uniqueID;
    }
}

TEST_F(TagManagerTest, SortingLayersWithoutDefaultGetItInFront)
{
    // Inserting "Default" at index 0 moves the stored layers up by one, so id 99 goes from index 1
    // to 2 and its value is 2 - 0 = 2.
    Read(StoredTagManager({}, {}, {{"Background", 1234}, {"Foreground", 99}}));
    ASSERT_EQ(m_Manager->GetSortingLayers().size(), 3u);
    EXPECT_STREQ(m_Manager->GetSortingLayers()[0].name.c_str(), "Default");
    EXPECT_EQ(m_Manager->GetDefaultSortingLayerIndex(), 0);
    EXPECT_EQ(m_Manager->SortingLayerIndexForUniqueID(99), 2);
}

TEST_F(TagManagerTest, SwappingReaderSwapsCountsAndUniqueIDs)
{
    std::vector<uint8_t> bytes;
    // In order: one tag of length 5 with three padding bytes, no layers, then one sorting layer of
    // length 2 with two padding bytes and its id. There is no "Default" in the data, so one is
    // added in front and id 99 gets the value 1.
    AppendReversedBytes<int32_t>(bytes, 1);
    AppendReversedBytes<int32_t>(bytes, 5);
    bytes.insert(bytes.end(), {'E', 'n', 'e', 'm', 'y', 0, 0, 0});
    AppendReversedBytes<int32_t>(bytes, 0);
    AppendReversedBytes<int32_t>(bytes, 1);
    AppendReversedBytes<int32_t>(bytes, 2);
    bytes.insert(bytes.end(), {'F', 'G', 0, 0});
    AppendReversedBytes<uint32_t>(bytes, 99);
    ReadWithOptions<SwappingStreamReader>(bytes, 0, [&](SwappingStreamReader& reader) { m_Manager->VirtualTransfer(reader); });
    EXPECT_EQ(m_Manager->StringToTag(Name("Enemy")), 20000);
    EXPECT_TRUE(m_Manager->IsValidSortingLayerUniqueID(99));
    EXPECT_EQ(m_Manager->SortingLayerIndexForUniqueID(99), 1);
}

TEST_F(TagManagerTest, WritingKeepsUserTagsAndDropsEmptyOnesForFiles)
{
    m_Manager->RegisterTag(20000, Name("Enemy"));
    m_Manager->RegisterTag(20001, Name(""));
    m_Manager->RegisterTag(20002, Name("Pickup"));
    // Id 30001 lies outside the range of user tags that is written, so this name appears in
    // neither expected result.
    m_Manager->RegisterTag(30001, Name("OutOfRange"));
    m_Manager->RegisterLayerName(8, Name("Ground"));

    // All 32 layer names are written, built-in and empty ones included, unlike the tags, of which
    // only user tags are stored.
    std::vector<std::string> layers(32);
    layers[0] = "Default";
    layers[1] = "TransparentFX";
    layers[2] = "Ignore Raycast";
    layers[4] = "Water";
    layers[5] = "UI";
    layers[8] = "Ground";
    // Dropping the empty tag closes the gap: "Pickup" has id 20002 now but, being second in the
    // list, would be read back as 20001. The in-memory form keeps the empty entry and with it the
    // positions.
    const std::vector<uint8_t> forFile = WriteWithOptions(1, [&](StreamWriter& writer) { m_Manager->VirtualTransfer(writer); });
    EXPECT_EQ(forFile, StoredTagManager({"Enemy", "Pickup"}, layers, {{"Default", 0}}));
    const std::vector<uint8_t> inMemory = WriteWithOptions(0, [&](StreamWriter& writer) { m_Manager->VirtualTransfer(writer); });
    EXPECT_EQ(inMemory, StoredTagManager({"Enemy", "", "Pickup"}, layers, {{"Default", 0}}));
}

TEST_F(TagManagerTest, CorruptCountsLeaveTheDefaults)
{
    std::vector<uint8_t> bytes;
    AppendBytes<int32_t>(bytes, 1000000); // far more tags than the data holds
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { m_Manager->VirtualTransfer(reader); });
    EXPECT_EQ(m_Manager->StringToTag(Name("Player")), 6);
    EXPECT_TRUE(m_Manager->TagToString(20000).empty());
    EXPECT_EQ(m_Manager->GetSortingLayers().size(), 1u);
}
} // namespace

TEST_F(TagManagerTest, ConvertingReaderReadsTheStoredFormThroughItsTypeTree)
{
    // Names of every length, so that the padding after each string counts.
    const std::vector<uint8_t> bytes = StoredTagManager({"Enemy", "Pickups", "abcd"}, {"A", "B", "C", "D", "E", "F", "G", "H", "Ground"},
                                                        {{"Back", 1234}, {"Default", 0}});
    // The tree describes the layout and comes from one manager, while the values are read into
    // another, so what is found in the target can only have come from the bytes. The three tags
    // need 3, 1 and 0 padding bytes.
    TypeTree tree;
    GenerateTypeTree(*m_Manager, tree, 0);
    TagManager* target = NewObject<TagManager>();
    EXPECT_TRUE(ReadConverted(tree, bytes, *target, "TagManager"));
    EXPECT_EQ(target->StringToTag(Name("Enemy")), 20000);
    EXPECT_EQ(target->StringToTag(Name("Pickups")), 20001);
    EXPECT_EQ(target->StringToTag(Name("abcd")), 20002);
    EXPECT_STREQ(target->LayerToName(8).c_str(), "Ground");
    ASSERT_EQ(target->GetSortingLayers().size(), 2u);
    EXPECT_STREQ(target->GetSortingLayers()[0].name.c_str(), "Back");
    EXPECT_EQ(target->GetSortingLayers()[0].uniqueID, 1234u);
    EXPECT_EQ(target->GetDefaultSortingLayerIndex(), 1);
    DestroyAndFreeObject(target);
}
