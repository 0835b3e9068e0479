#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/Sprite.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"

namespace
{
// Sprite stands in for any concrete asset; the calls below name NamedObject's own transfer so the
// asset's later fields do not enter these bytes.
class NamedObjectTest : public testing::Test
{
protected:
    void SetUp() override { m_Object = NewObject<Sprite>(); }
    void TearDown() override { DestroyAndFreeObject(m_Object); }

    NamedObject* m_Object = nullptr;
};

TEST_F(NamedObjectTest, StartsUnnamedAndTakesAName)
{
    EXPECT_STREQ(m_Object->GetName(), "");
    m_Object->SetName("Hero Texture");
    EXPECT_STREQ(m_Object->GetName(), "Hero Texture");
}

TEST_F(NamedObjectTest, SettingTheSameNameKeepsTheInternedCopy)
{
    m_Object->SetName("An uncommon asset name");
    const char* before = m_Object->GetName();
    m_Object->SetName(std::string("An uncommon asset name").c_str());
    EXPECT_EQ(m_Object->GetName(), before);
}

TEST_F(NamedObjectTest, NullNameIsRefusedAndKeepsTheName)
{
    m_Object->SetName("Kept");
    LogCapture log;
    m_Object->SetName(nullptr);
    EXPECT_STREQ(m_Object->GetName(), "Kept");
    EXPECT_EQ(log.Count(), 1u);
}

TEST_F(NamedObjectTest, NameRoundTripsAsALengthPrefixedPaddedString)
{
    m_Object->SetName("Rock");
    const std::vector<uint8_t> four = WriteWithOptions(0, [&](StreamWriter& writer) { m_Object->NamedObject::VirtualTransfer(writer); });
    EXPECT_EQ(four, (std::vector<uint8_t>{4, 0, 0, 0, 'R', 'o', 'c', 'k'}));

    m_Object->SetName("Stone");
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& writer) { m_Object->NamedObject::VirtualTransfer(writer); });
    EXPECT_EQ(bytes, (std::vector<uint8_t>{5, 0, 0, 0, 'S', 't', 'o', 'n', 'e', 0, 0, 0}));

    Sprite* copy = NewObject<Sprite>();
    const size_t end = ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { copy->NamedObject::VirtualTransfer(reader); });
    EXPECT_EQ(end, bytes.size());
    EXPECT_STREQ(copy->GetName(), "Stone");

    copy->SetName("x");
    std::vector<uint8_t> swapped;
    AppendReversedBytes<int32_t>(swapped, 5);
    swapped.insert(swapped.end(), bytes.begin() + 4, bytes.end());
    ReadWithOptions<SwappingStreamReader>(swapped, 0, [&](SwappingStreamReader& reader) { copy->NamedObject::VirtualTransfer(reader); });
    EXPECT_STREQ(copy->GetName(), "Stone");
    DestroyAndFreeObject(copy);
}
} // namespace
