/*
 * Checks the AssetBundle object by itself, with no archive file involved. The fixture fills the
 * preload table and the container by hand, and the tests then read back the path order, the
 * preload range found through an asset's instance ID, and a copy made by writing and reading the
 * object. A separate test feeds bytes in an older stored layout through the converting reader to
 * see which fields are filled and which stay empty. The last test covers ToLowerASCII at the
 * borders of the letter ranges.
 */
#include <gtest/gtest.h>

#include "Runtime/FileSystem/AssetBundles/AssetBundle.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Tests/Runtime/Serialization/ConvertingReaderTestSupport.h"

namespace
{
AssetInfo Info(int32_t index, int32_t size, int32_t asset)
{
    AssetInfo info;
    info.preloadIndex = index;
    info.preloadSize = size;
    info.asset = PPtr<Object>(asset);
    return info;
}

// Returns the instance IDs appended for one asset. The found flag is kept apart from the list
// because an asset with an empty range and an unknown asset both give an empty list.
dynamic_array<int32_t> Preload(const AssetBundle& bundle, int32_t id, bool* found)
{
    dynamic_array<int32_t> out(MemoryLabel::Test);
    *found = bundle.AppendPreloadEntries(id, out);
    return out;
}

std::vector<int32_t> ToVector(const dynamic_array<int32_t>& ids)
{
    return std::vector<int32_t>(ids.begin(), ids.end());
}

class AssetBundleObject : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Bundle = NewObject<AssetBundle>();
        // Positions matter here, since the ranges below index this table: 0 is 100, 1 is 102, 2 is
        // 104 and 3 is 106.
        for (int32_t id : {100, 102, 104, 106})
            m_Bundle->GetPreloadTable().push_back(PPtr<Object>(id));
        // Inserted out of order; "b" twice with two assets, asset 20 under two paths.
        m_Bundle->AddContainerEntry("b", Info(0, 2, 20));
        m_Bundle->AddContainerEntry("a", Info(2, 1, 20));
        m_Bundle->AddContainerEntry("b", Info(3, 0, 22));
        // Starting at 1 with a size of 10 would end at 11, but the table has 4 entries, so 102,
        // 104 and 106 are what is left.
        m_Bundle->AddContainerEntry("ab", Info(1, 10, 24)); // runs past the table
        // Asset 30 gets no container entry, so a lookup that wrongly took in the main asset would
        // return the whole table for it.
        m_Bundle->GetMainAsset() = Info(0, 4, 30);
    }
    void TearDown() override { DestroyAndFreeObject(m_Bundle); }
    AssetBundle* m_Bundle = nullptr;
};
} // namespace

TEST_F(AssetBundleObject, ContainerIsSortedByPathAndKeepsInsertionOrderForEqualPaths)
{
    std::vector<std::string> paths;
    std::vector<int32_t> assets;
    for (const auto& entry : m_Bundle->GetContainer())
    {
        paths.push_back(entry.first.c_str());
        assets.push_back(entry.second.asset.GetInstanceID());
    }
    // The prefix "a" sorts before "ab". The two "b" entries compare equal, so 20 must stay ahead
    // of 22 as they were added.
    EXPECT_EQ(paths, (std::vector<std::string>{"a", "ab", "b", "b"}));
    EXPECT_EQ(assets, (std::vector<int32_t>{20, 24, 20, 22}));
}

TEST_F(AssetBundleObject, PreloadEntriesComeFromTheFirstEntryOfAnAssetAndStayInsideTheTable)
{
    bool found = false;
    // Asset 20 is bound to "a" (sorts first), not to the first inserted "b".
    EXPECT_EQ(ToVector(Preload(*m_Bundle, 20, &found)), (std::vector<int32_t>{104}));
    EXPECT_TRUE(found);
    EXPECT_TRUE(Preload(*m_Bundle, 22, &found).empty());
    EXPECT_TRUE(found) << "an empty range is still the asset's";
    EXPECT_EQ(ToVector(Preload(*m_Bundle, 24, &found)), (std::vector<int32_t>{102, 104, 106})) << "a damaged range is cut at the table's end";
    EXPECT_TRUE(Preload(*m_Bundle, 30, &found).empty());
    EXPECT_FALSE(found) << "the main asset is not in the lookup";
}

TEST_F(AssetBundleObject, StreamRoundTripKeepsEveryFieldAndRebuildsTheLookup)
{
    m_Bundle->SetAssetBundleName("levels");
    m_Bundle->GetDependencies() = {"shared", "textures"};
    m_Bundle->SetRuntimeCompatibility(7);
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    WriteObjectToBuffer(*m_Bundle, bytes, 0);
    AssetBundle* copy = NewObject<AssetBundle>();
    ReadObjectFromBuffer(*copy, bytes, 0);
    EXPECT_STREQ(copy->GetAssetBundleName(), "levels");
    EXPECT_EQ(copy->GetDependencies(), (std::vector<core::string>{"shared", "textures"}));
    EXPECT_EQ(copy->GetRuntimeCompatibility(), 7u);
    EXPECT_EQ(copy->GetMainAsset().asset.GetInstanceID(), 30);
    ASSERT_EQ(copy->GetContainer().size(), 4u);
    // Index 3 is the second "b", so the order of equal paths has to survive the round trip as
    // well.
    EXPECT_EQ(copy->GetContainer()[3].second.asset.GetInstanceID(), 22);
    bool found = false;
    // The copy answers by asset ID although the test added nothing to it by hand, so reading must
    // have rebuilt the lookup from the container.
    EXPECT_EQ(ToVector(Preload(*copy, 20, &found)), (std::vector<int32_t>{104}));
    DestroyAndFreeObject(copy);
}

// The stored tree has a name, a map from path to plain reference and a main asset, but no preload
// table, compatibility number or bundle name. Each row starts with its nesting depth; the
// reference size of 12 is 4 bytes of file ID plus 8 of path ID.
TEST(AssetBundleStoredForms, Version1OffersPlainReferencesWithEmptyPreloadRanges)
{
    const TypeTree tree = MakeStoredTree({
        {0, "AssetBundle", "Base", -1},
        {1, "string", "m_Name", -1},
        {2, "Array", "Array", -1, 0, true},
        {3, "int", "size", 4},
        {3, "char", "data", 1},
        {1, "map", "m_Container", -1},
        {2, "Array", "Array", -1, 0, true},
        {3, "int", "size", 4},
        {3, "pair", "data", -1},
        {4, "string", "first", -1},
        {5, "Array", "Array", -1, 0, true},
        {6, "int", "size", 4},
        {6, "char", "data", 1},
        {4, "PPtr<Object>", "second", 12},
        {5, "int", "m_FileID", 4},
        {5, "SInt64", "m_PathID", 8},
        {1, "PPtr<Object>", "m_MainAsset", 12},
        {2, "int", "m_FileID", 4},
        {2, "SInt64", "m_PathID", 8},
    });
    // The values must follow the tree's order exactly: the name, a pair count of 2, each pair as
    // text, file ID and path ID, then the main asset. "x" is stored before "a" so that the read
    // has something to sort.
    StoredBytes bytes;
    bytes.AddText("old").Add<int32_t>(2);
    bytes.AddText("x").Add<int32_t>(40).Add<int64_t>(0);
    bytes.AddText("a").Add<int32_t>(42).Add<int64_t>(0);
    bytes.Add<int32_t>(44).Add<int64_t>(0);

    AssetBundle* bundle = NewObject<AssetBundle>();
    // A new object starts at 1, so the 0 expected after the read comes from the conversion and not
    // from the default.
    EXPECT_EQ(bundle->GetRuntimeCompatibility(), 1u);
    EXPECT_TRUE(ReadConverted(tree, bytes.Bytes(), *bundle, "AssetBundle"));
    EXPECT_STREQ(bundle->GetName(), "old");
    EXPECT_EQ(bundle->GetRuntimeCompatibility(), 0u) << "data of this age is not known to fit";
    ASSERT_EQ(bundle->GetContainer().size(), 2u);
    EXPECT_EQ(bundle->GetContainer()[0].first, "a");
    EXPECT_EQ(bundle->GetContainer()[0].second.asset.GetInstanceID(), 42);
    EXPECT_EQ(bundle->GetContainer()[1].second.asset.GetInstanceID(), 40);
    EXPECT_EQ(bundle->GetMainAsset().asset.GetInstanceID(), 44);
    EXPECT_TRUE(bundle->GetPreloadTable().empty());
    EXPECT_STREQ(bundle->GetAssetBundleName(), "");
    bool found = false;
    // Asset 40 has a container entry with an empty range: nothing is appended, yet it counts as
    // found.
    EXPECT_TRUE(Preload(*bundle, 40, &found).empty());
    EXPECT_TRUE(found);
    DestroyAndFreeObject(bundle);
}

TEST(ToLowerASCII, LowersOnlyASCIILetters)
{
    EXPECT_EQ(ToLowerASCII("MiXeD Case 09-_/Z"), "mixed case 09-_/z");
    // The bytes from 0x80 up must pass unchanged, and so must '@', '[', '`' and '{', the direct
    // neighbours of A, Z, a and z, which catch a range check that is off by one.
    const core::string high("\xC3\x84\x80\xFF@[`{", 8);
    EXPECT_EQ(ToLowerASCII(high), high);
}
