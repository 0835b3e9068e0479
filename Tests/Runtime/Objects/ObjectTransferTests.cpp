/*
 * Checks the exact bytes a lamp's fields are stored as, and that both readers turn such bytes back
 * into the same fields. The fixture fills a source lamp and leaves the target at its defaults; a
 * transfer called through an Object reference then writes the one or fills the other. The expected
 * bytes are built by hand, so a layout error shared by writer and reader still shows.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Objects/ObjectTestClasses.h"

namespace
{
class ObjectTransfer : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Camera = NewObject<Camera>();
        m_Source = NewObject<ExampleLamp>();
        // Differs from the 1.0 a new lamp starts with, so a target whose intensity was skipped
        // cannot match.
        m_Source->m_Intensity = 2.5f;
        m_Source->m_CastShadows = true;
        m_Source->m_Range = -7;
        m_Source->m_Camera = m_Camera;
        m_Target = NewObject<ExampleLamp>();
    }
    void TearDown() override
    {
        DestroyAndFreeObject(m_Target);
        DestroyAndFreeObject(m_Source);
        DestroyAndFreeObject(m_Camera);
    }

    void ExpectTargetMatchesSource() const
    {
        EXPECT_FLOAT_EQ(m_Target->m_Intensity, 2.5f);
        EXPECT_TRUE(m_Target->m_CastShadows);
        EXPECT_EQ(m_Target->m_Range, -7);
        // The bytes carry just the camera's instance id, so this pointer match needs the camera to
        // be still registered.
        EXPECT_EQ(static_cast<Camera*>(m_Target->m_Camera), m_Camera);
    }

    Camera* m_Camera = nullptr;
    ExampleLamp* m_Source = nullptr;
    ExampleLamp* m_Target = nullptr;
};
} // namespace

// Through Object's transfer slots, as the persistence layer and cloning reach a class.
TEST_F(ObjectTransfer, FieldsRoundTripThroughTheVirtualTransfers)
{
    Object& source = *m_Source;
    const std::vector<uint8_t> bytes = WriteWithOptions(0, [&](StreamWriter& writer) { source.VirtualTransfer(writer); });

    std::vector<uint8_t> expected;
    expected.insert(expected.end(), 12, 0); // Component's m_GameObject: none
    expected.push_back(1);                  // Behaviour's m_Enabled
    expected.insert(expected.end(), 3, 0);  // Align after it
    AppendBytes(expected, 2.5f);
    expected.push_back(1);
    expected.insert(expected.end(), 3, 0); // Align after the bool
    AppendBytes(expected, int32_t(-7));
    // A reference takes 12 bytes here: the instance id in four, then a zero 8-byte path id. That
    // brings the total to 16 + 4 + 4 + 4 + 12 = 40.
    AppendBytes(expected, m_Camera->GetInstanceID());
    AppendBytes(expected, int64_t(0));
    EXPECT_EQ(bytes, expected);

    Object& target = *m_Target;
    const size_t end = ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { target.VirtualTransfer(reader); });
    EXPECT_EQ(end, bytes.size());
    ExpectTargetMatchesSource();
}

TEST_F(ObjectTransfer, SwappingReaderReadsTheOtherByteOrder)
{
    std::vector<uint8_t> bytes;
    // Zeros and single bytes read alike in either order, so only the multi-byte values below are
    // reversed.
    bytes.insert(bytes.end(), 12, 0); // Component's m_GameObject: none
    bytes.push_back(1);                // Behaviour's m_Enabled
    bytes.insert(bytes.end(), 3, 0);
    AppendReversedBytes(bytes, 2.5f);
    bytes.push_back(1);
    bytes.insert(bytes.end(), 3, 0);
    AppendReversedBytes(bytes, int32_t(-7));
    AppendReversedBytes(bytes, m_Camera->GetInstanceID());
    AppendReversedBytes(bytes, int64_t(0));

    Object& target = *m_Target;
    ReadWithOptions<SwappingStreamReader>(bytes, 0, [&](SwappingStreamReader& reader) { target.VirtualTransfer(reader); });
    ExpectTargetMatchesSource();
}

TEST_F(ObjectTransfer, ClassesWithoutStoredFieldsTransferNothing)
{
    TestLifecycleProbe* probe = NewObject<TestLifecycleProbe>();
    Object& object = *probe;
    EXPECT_TRUE(WriteWithOptions(0, [&](StreamWriter& writer) { object.VirtualTransfer(writer); }).empty());
    DestroyAndFreeObject(probe);
}
