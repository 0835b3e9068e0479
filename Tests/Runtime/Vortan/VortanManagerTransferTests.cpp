/*
 * Saves a manager with three assembly names and loads it back in two ways, directly from the byte
 * stream and through a converting reader guided by the type tree of the source. FillSample and
 * ExpectSample share the same three names, one of them empty, so both loads are held to the same
 * result. The second test damages the stored element count and expects the load to end with an
 * empty list.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Tests/Runtime/Vortan/BridgeTestEnvironment.h"

using namespace BridgeTests;

namespace
{
void FillSample(VortanManager& manager)
{
    manager.GetAssemblyNames() = {"TavixEngine.dll", "", "Game.dll"};
}

// The size is asserted before any element is indexed. A failed ASSERT leaves only this helper, so
// the calling test still goes on to free its object.
void ExpectSample(VortanManager& manager)
{
    const std::vector<core::string>& names = manager.GetAssemblyNames();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "TavixEngine.dll");
    EXPECT_EQ(names[1], "");
    EXPECT_EQ(names[2], "Game.dll");
}
} // namespace

TEST(VortanManagerTransfer, StoredFormRoundTripsThroughTheStreamAndConvertingReaders)
{
    ScopedVortanManager source;
    FillSample(*source);

    TypeTree tree(MemoryLabel::Test);
    GenerateTypeTree(*source, tree, 0);
    const TypeTreeIterator scripts = tree.Root().FindChild("m_Scripts");
    const TypeTreeIterator names = tree.Root().FindChild("m_AssemblyNames");
    ASSERT_TRUE(scripts && names);
    EXPECT_STREQ(scripts.Type(), "set");
    EXPECT_STREQ(names.Type(), "vector");
    EXPECT_STREQ(names.FindChild("Array.data").Type(), "string");

    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    WriteObjectToBuffer(*source, bytes, 0);
    // After the empty script set: 3 names, "TavixEngine.dll" padded from 15 to 16 bytes.
    const std::string stored(bytes.begin(), bytes.end());
    // The 24 bytes are 4 for the count, 4 for the length 15, 15 characters and 1 of padding. The
    // explicit length is needed because the literal contains zero bytes, where a plain string
    // constructor would stop.
    EXPECT_NE(stored.find(std::string("\x03\0\0\0\x0F\0\0\0TavixEngine.dll\0", 24)), std::string::npos);

    VortanManager* streamed = NewObject<VortanManager>();
    ReadObjectFromBuffer(*streamed, bytes, 0);
    ExpectSample(*streamed);
    DestroyAndFreeObject(streamed);

    VortanManager* converted = NewObject<VortanManager>();
    MemoryCacheReader cache(bytes);
    ConvertingBinaryReader reader;
    // The reader gets the stored layout first, then its byte source; both must be in place before
    // TransferRoot.
    reader.Init(tree.Root(), 0, bytes.size(), 0, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(cache, 0, bytes.size());
    reader.TransferRoot(*converted, "VortanManager");
    reader.GetCachedReader().End();
    ExpectSample(*converted);
    DestroyAndFreeObject(converted);
}

TEST(VortanManagerTransfer, ACountBeyondTheDataLeavesNoNames)
{
    ScopedVortanManager manager;
    FillSample(*manager);
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    WriteObjectToBuffer(*manager, bytes, 0);
    const std::string stored(bytes.begin(), bytes.end());
    const size_t count = stored.find(std::string("\x03\0\0\0\x0F", 5));
    ASSERT_NE(count, std::string::npos);
    // The count is stored low byte first, so offset 3 is its highest byte: 3 becomes 0x7F000003,
    // or 2130706435, which is still positive as a signed 32-bit number.
    bytes[count + 3] = 0x7F; // 2 billion names in a few bytes
    VortanManager* loaded = NewObject<VortanManager>();
    ReadObjectFromBuffer(*loaded, bytes, 0);
    EXPECT_TRUE(loaded->GetAssemblyNames().empty());
    DestroyAndFreeObject(loaded);
}
