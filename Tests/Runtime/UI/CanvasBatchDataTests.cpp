/*
 * Checks how CanvasBatchData gives up what it owns: the geometry job ends first, then sheets and
 * buffers go. Counting sheets and buffers and a recording device append to one shared event list,
 * so the order of release can be compared, while a live count exposes leaks. Fill puts the same
 * populated record in place for explicit release, release without a device, plain destruction and
 * destruction through a Canvas. Each test must release m_Stale itself, or the live count checked
 * in TearDown does not return to zero.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasBatchData.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace
{
// Global because destructors and the device write to it without knowing the running test; SetUp
// clears it.
std::vector<std::string> g_Events;
// Live sheets and buffers of the test. Counted here rather than by label totals, which other
// threads of the process may move while a test runs.
int g_Live;

// Logs from its destructor, so an event marks the loss of the last reference, not each Release.
class CountedSheet : public ShaderPropertySheet
{
public:
    explicit CountedSheet(const char* name) : ShaderPropertySheet(MemoryLabel::Shader), m_Name(name) { ++g_Live; }
    ~CountedSheet() override
    {
        --g_Live;
        g_Events.push_back(std::string("sheet ") + m_Name);
    }

private:
    // Borrowed, not copied, and read in the destructor, so the text must outlive the object.
    // String literals do.
    const char* m_Name;
};

class CountedBuffer : public SharedGfxBuffer
{
public:
    explicit CountedBuffer(const char* name) : SharedGfxBuffer(MemoryLabel::Geometry), m_Name(name) { ++g_Live; }
    ~CountedBuffer() override
    {
        --g_Live;
        g_Events.push_back(std::string(m_Name) + " buffer");
    }

private:
    const char* m_Name;
};

// Logs the fence it is given, which places the end of the job in the same sequence as the
// destructions.
class RecordingDevice : public RecordingGfxDevice
{
public:
    void EndGeometryJob(uint32_t fence) override { g_Events.push_back("end job " + std::to_string(fence)); }
};

// Any non-zero value would do, as long as it differs from the 0 expected after release.
constexpr uint32_t kFence = 0x02000007u;
// Only its address is used, as a non-null declaration pointer; nothing may read through it.
int g_DeclarationStandIn;

class CanvasBatchDataRelease : public testing::Test
{
protected:
    void SetUp() override
    {
        g_Events.clear();
        g_Live = 0;
    }
    void TearDown() override
    {
        // The device is a local of the test body, so the global pointer must not outlast the test.
        SetGfxDevice(nullptr);
        EXPECT_EQ(g_Live, 0);
    }

    // Two pooled sheets, each also held by one of the two draw entries in use; a third entry left
    // over from an earlier build names a sheet only the test holds.
    void Fill(CanvasBatchData& data)
    {
        ShaderPropertySheet* a = TAVIX_NEW(CountedSheet, MemoryLabel::Shader, "A");
        ShaderPropertySheet* b = TAVIX_NEW(CountedSheet, MemoryLabel::Shader, "B");
        m_Stale = TAVIX_NEW(CountedSheet, MemoryLabel::Shader, "stale");
        data.m_SheetPool.push_back(a);
        data.m_SheetPool.push_back(b);
        // The pool takes over the creation reference and this adds the draw entry's. Each sheet
        // therefore has two and dies only when both are released.
        a->Retain();
        b->Retain();
        data.m_DrawEntries.push_back(CanvasDrawEntry{a, {}});
        data.m_DrawEntries.push_back(CanvasDrawEntry{b, {}});
        data.m_DrawEntries.push_back(CanvasDrawEntry{m_Stale, {}});
        // Two of the three entries count as in use. The third was added without a Retain, so
        // releasing it would take away the test's own reference.
        data.m_UsedDrawEntryCount = 2;
        data.m_Batches.push_back(CanvasBatch{0, 41, 0, 1});
        data.m_Batches.push_back(CanvasBatch{0, 42, 1, 1});
        data.m_VertexBuffer = TAVIX_NEW(CountedBuffer, MemoryLabel::Geometry, "vertex");
        data.m_IndexBuffer = TAVIX_NEW(CountedBuffer, MemoryLabel::Geometry, "index");
        data.m_VertexStride = 60;
        data.m_VertexDeclaration = reinterpret_cast<VertexDeclaration*>(&g_DeclarationStandIn);
        data.m_BoundsMin = Vector3f(-1.0f, -2.0f, -3.0f);
        data.m_BoundsMax = Vector3f(4.0f, 5.0f, 6.0f);
        data.m_JobTicket = JobTicket(nullptr, 6);
        data.m_GeometryFence = kFence;
    }

    ShaderPropertySheet* m_Stale = nullptr;
};
} // namespace

TEST_F(CanvasBatchDataRelease, EndsTheJobThenReleasesSheetsAndBuffersAndEmptiesTheRecord)
{
    // Declared before the record so that it is destroyed after it, and is still there if the
    // record's destructor needs it.
    RecordingDevice device;
    SetGfxDevice(&device);
    CanvasBatchData data;
    Fill(data);

    data.ReleaseResources();
    // The job comes first so that nothing is freed while it may still be in use. Each sheet
    // appears once although it had two holders.
    const std::vector<std::string> expected = {"end job " + std::to_string(kFence), "sheet A", "sheet B", "vertex buffer",
                                               "index buffer"};
    EXPECT_EQ(g_Events, expected);
    EXPECT_EQ(m_Stale->GetRefCount(), 1) << "entries beyond those in use are not released";

    // Capacity, not size, is checked: clear() alone would keep the memory.
    EXPECT_EQ(data.m_Batches.capacity(), 0u);
    EXPECT_EQ(data.m_DrawEntries.capacity(), 0u);
    EXPECT_EQ(data.m_SheetPool.capacity(), 0u);
    EXPECT_EQ(data.m_UsedDrawEntryCount, 0);
    EXPECT_EQ(data.m_VertexBuffer, nullptr);
    EXPECT_EQ(data.m_IndexBuffer, nullptr);
    EXPECT_EQ(data.m_VertexDeclaration, nullptr);
    EXPECT_EQ(data.m_GeometryFence, 0u);
    // What the next build reuses stays.
    EXPECT_EQ(data.m_VertexStride, 60u);
    EXPECT_EQ(data.m_BoundsMin, Vector3f(-1.0f, -2.0f, -3.0f));
    EXPECT_EQ(data.m_BoundsMax, Vector3f(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(data.m_JobTicket.tag, 6u);

    // Releasing an empty record again only asks the device about the zero fence.
    g_Events.clear();
    data.ReleaseResources();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"end job 0"}));
    // Drops the last reference, which brings the live count back to zero for TearDown.
    m_Stale->Release();
}

TEST_F(CanvasBatchDataRelease, WithoutADeviceStillReleasesEverything)
{
    // No device is set here and TearDown leaves none behind, so the expected events lack the end
    // of the job.
    CanvasBatchData data;
    Fill(data);
    data.ReleaseResources();
    EXPECT_EQ(g_Events, (std::vector<std::string>{"sheet A", "sheet B", "vertex buffer", "index buffer"}));
    m_Stale->Release();
}

TEST_F(CanvasBatchDataRelease, BatchDataDroppedWithoutReleaseStillLetsGo)
{
    {
        // The inner scope makes the destructor run before the events are counted.
        CanvasBatchData data;
        Fill(data);
    }
    // Two sheets and two buffers; without a device there is no job event.
    EXPECT_EQ(g_Events.size(), 4u);
    m_Stale->Release();
}

TEST_F(CanvasBatchDataRelease, CanvasReleasesItsBatchDataWhenDestroyed)
{
    RecordingDevice device;
    SetGfxDevice(&device);
    UI::Canvas canvas(MemoryLabel::Test, kCreateObjectDefault);
    Fill(canvas.GetBatchData());
    canvas.CleanupBeforeDestroy();
    // The job, two sheets and two buffers make five. They are counted while the canvas still
    // exists, so the cleanup call must have released them, not the destructor.
    EXPECT_EQ(g_Events.size(), 5u);
    EXPECT_EQ(g_Events.front(), "end job " + std::to_string(kFence));
    EXPECT_TRUE(canvas.GetBatchData().m_SheetPool.empty());
    m_Stale->Release();
}
