// Compute buffers through the device interface: what reaches the device for creation, uploads,
// counters, count copies and random-write binding, and what a refused buffer leaves alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Materials/ComputeBuffer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace
{
// Records each compute call with its arguments as text.
class ComputeRecordingDevice : public RecordingGfxDevice
{
public:
    // Entries sit in call order, so comparing the whole vector checks the order and also proves
    // that no other compute call was made.
    std::vector<std::string> compute;

    void CreateComputeBuffer(ComputeBufferID id, int count, int stride, uint32_t flags) override
    {
        Add("Create", id, std::to_string(count) + " " + std::to_string(stride) + " " + std::to_string(flags));
    }
    void DestroyComputeBuffer(ComputeBufferID id) override { Add("Destroy", id, ""); }
    void FreeComputeBufferID(ComputeBufferID id) override { Add("FreeID", id, ""); }
    // The pointer is dropped and only the byte count is kept, so the tests check how much is
    // uploaded, not the contents.
    void SetComputeBufferData(ComputeBufferID id, const void*, size_t size) override { Add("SetData", id, std::to_string(size)); }
    void SetComputeBufferCounter(ComputeBufferID id, uint32_t value) override { Add("SetCounter", id, std::to_string(value)); }
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t offset) override
    {
        // Add writes the source id first, so an entry reads "CopyCount source destination offset".
        Add("CopyCount", source, std::to_string(destination) + " " + std::to_string(offset));
    }
    // The id comes before the index here, the reverse of the parameter order: binding buffer 7 to
    // slot 1 gives "SetRandomWrite 7 1".
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID id) override { Add("SetRandomWrite", id, std::to_string(index)); }

private:
    void Add(const char* what, ComputeBufferID id, const std::string& rest)
    {
        // An empty rest adds no trailing space, so the expected strings can end right after the
        // id, as in "Destroy 7".
        compute.push_back(std::string(what) + " " + std::to_string(id) + (rest.empty() ? "" : " " + rest));
    }
};

class ComputeBufferTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        // The caps record is shared by the whole process. The old limit is saved here and put back
        // in TearDown, or the 4 set for these tests would leak into others.
        m_SavedTargets = GetGraphicsCaps().maxRandomWriteTargets;
        GetGraphicsCaps().maxRandomWriteTargets = 4;
    }
    void TearDown() override
    {
        GetGraphicsCaps().maxRandomWriteTargets = m_SavedTargets;
        // The device is a member of the fixture, so the global pointer has to be cleared before
        // the fixture is destroyed.
        SetGfxDevice(nullptr);
    }
    std::string Id(const ComputeBuffer& buffer) const { return std::to_string(buffer.GetBufferID()); }

    ComputeRecordingDevice m_Device;
    int m_SavedTargets = 0;
};
} // namespace

TEST_F(ComputeBufferTest, CreationUploadsClampedToWholeElementsAndRelease)
{
    const uint8_t data[1000] = {};
    // The id is kept outside the block because the buffer no longer exists when the expected
    // entries are built.
    std::string id;
    {
        // The inner block ends the buffer's life before the comparison, so the entries from its
        // destructor are part of the expected list.
        ComputeBuffer buffer(10, 16, 0);
        ASSERT_NE(buffer.GetBufferID(), 0u);
        id = Id(buffer);
        const struct
        {
            const void* data;
            size_t bytes;
        } uploads[] = {
            {data, 100},  // 96: six whole elements
            {data, 1000}, // 160: the whole buffer
            {data, 15},   // less than one element: nothing
            {nullptr, 100},
            {data, 0},
        };
        for (const auto& upload : uploads)
            buffer.SetData(upload.data, upload.bytes);
    }
    // The last three uploads leave no entry. The destructor gives two: the buffer is destroyed
    // first, then its id is freed.
    const std::vector<std::string> expected = {"Create " + id + " 10 16 0", "SetData " + id + " 96", "SetData " + id + " 160",
                                               "Destroy " + id, "FreeID " + id};
    EXPECT_EQ(m_Device.compute, expected);
}

TEST_F(ComputeBufferTest, ZeroCountOrStrideIsRefusedAndLeavesTheIdZero)
{
    const uint8_t data[64] = {};
    // The third pair asks for 2^40 elements, more than the int count of CreateComputeBuffer can
    // hold.
    for (const auto& [count, stride] : {std::pair<uint64_t, uint64_t>{0, 16}, {10, 0}, {uint64_t(1) << 40, 4}})
    {
        LogCapture log;
        // Type 2 accepts counter values, as the next test shows, so the silence of SetCounterValue
        // below comes from the refusal and not from the type.
        ComputeBuffer buffer(count, stride, 2);
        EXPECT_EQ(buffer.GetBufferID(), 0u);
        EXPECT_EQ(log.Count(), 1u) << count << " x " << stride;
        buffer.SetData(data, sizeof(data));
        buffer.SetCounterValue(3);
    }
    // Neither creation, upload, counter nor destruction of a refused buffer reaches the device.
    EXPECT_TRUE(m_Device.compute.empty());
}

TEST_F(ComputeBufferTest, CountersOnlyForCounterTypes)
{
    // Of the four flag values, 2 and 4 accept a counter, while 0 and 1 | 8 do not.
    ComputeBuffer plain(4, 4, 0);
    ComputeBuffer append(4, 4, 2);
    ComputeBuffer counter(4, 4, 4);
    ComputeBuffer other(4, 4, 1 | 8);
    // Drops the four Create entries so that only counter calls remain to be compared.
    m_Device.compute.clear();

    plain.SetCounterValue(5);
    other.SetCounterValue(5);
    append.SetCounterValue(6);
    counter.SetCounterValue(7);
    ComputeBuffer::CopyCount(&plain, &append, 0); // the source has no counter
    ComputeBuffer::CopyCount(&append, nullptr, 0);
    ComputeBuffer::CopyCount(nullptr, &append, 0);
    // Only the source needs a counter: plain has none and still receives the count at byte offset
    // 12.
    ComputeBuffer::CopyCount(&counter, &plain, 12);
    const std::vector<std::string> expected = {"SetCounter " + Id(append) + " 6", "SetCounter " + Id(counter) + " 7",
                                               "CopyCount " + Id(counter) + " " + Id(plain) + " 12"};
    EXPECT_EQ(m_Device.compute, expected);

    // A released buffer keeps its type but ignores counter operations.
    counter.Release();
    // Drops what Release recorded, leaving only what the calls after it might add.
    m_Device.compute.clear();
    counter.SetCounterValue(1);
    ComputeBuffer::CopyCount(&counter, &plain, 0);
    EXPECT_TRUE(m_Device.compute.empty());
}

TEST_F(ComputeBufferTest, RandomWriteTargetChecksTheIndexAndResetsTheCounterUnlessKept)
{
    ComputeBuffer buffer(8, 4, 2);
    m_Device.compute.clear();
    core::string error;

    EXPECT_FALSE(SetRandomWriteTargetBuffer(-1, &buffer, false, error));
    EXPECT_EQ(error, "index must be positive");
    // Slots run from 0 to 3 under the limit of 4, so an index equal to the limit is the first one
    // refused.
    EXPECT_FALSE(SetRandomWriteTargetBuffer(4, &buffer, false, error));
    EXPECT_EQ(error, "index (4) must be less than the number of random write targets (4)");
    // The index is checked before anything else happens, so a refused call resets no counter.
    EXPECT_TRUE(m_Device.compute.empty());

    // With false the counter is set to 0 before the buffer is bound. With true in the next call
    // only the binding is recorded. A null buffer binds id 0 and has no counter to reset.
    EXPECT_TRUE(SetRandomWriteTargetBuffer(1, &buffer, false, error));
    EXPECT_TRUE(SetRandomWriteTargetBuffer(3, &buffer, true, error));
    EXPECT_TRUE(SetRandomWriteTargetBuffer(0, nullptr, false, error));
    const std::vector<std::string> expected = {"SetCounter " + Id(buffer) + " 0", "SetRandomWrite " + Id(buffer) + " 1",
                                               "SetRandomWrite " + Id(buffer) + " 3", "SetRandomWrite 0 0"};
    EXPECT_EQ(m_Device.compute, expected);
}
