/*
 * Checks the cache behind GetTextMeshGenerator: which requests share a generator, what mesh one
 * builds, when entries are dropped, and how cursor indices and points map to each other. Requests
 * go through the fixture's Get, which leaves the varying arguments to the test and fixes the rest.
 * The cache is shared by the whole process and its entries are stamped with the time manager's
 * frame, so the fixture installs its own manager before a test and flushes the cache after it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Foundation/Containers/EngineCallbackTable.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Text/TextLayout.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Text/TextTestSupport.h"

using namespace TextRendering;

namespace
{
class TextMeshGenerators : public testing::Test
{
protected:
    // The time manager goes into its slot before a test makes a request, because a request records
    // the current frame.
    void SetUp() override
    {
        m_Time = NewObject<TimeManager>();
        SetManagerBySlot(kTimeManagerSlot, m_Time);
        m_Font = MakeMetricFont();
    }
    void TearDown() override
    {
        // The flush comes first, while the font and the time manager still exist, so no cached
        // generator outlasts the font it was built with or leaks into the next test's counts.
        FlushTextMeshGenerators();
        DestroyAndFreeObject(m_Font);
        // The slot is cleared before the manager is freed, so it does not point at a dead object
        // in between.
        SetManagerBySlot(kTimeManagerSlot, nullptr);
        DestroyAndFreeObject(m_Time);
    }

    // Arguments not listed here are the same in each call, so two requests differ just by what the
    // test passes. The default alignment follows the anchor: anchor 8 also aligns right.
    TextMeshGenerator* Get(const std::string& text, Font* font, int anchor = 0, ColorRGBA32 color = ColorRGBA32::white,
                           int fontSize = 0, int style = 0, int alignment = kTextAlignFromAnchor)
    {
        const std::vector<uint16_t> units = Units(text);
        return GetTextMeshGenerator(units.data(), int(units.size()), font, anchor, alignment, false, true, color, fontSize, 0.0f,
                                    4.0f, 1.0f, 1.0f, style);
    }

    TimeManager* m_Time = nullptr;
    Font* m_Font = nullptr;
};
} // namespace

TEST_F(TextMeshGenerators, EqualRequestsShareOneGeneratorAndItsMesh)
{
    TextMeshGenerator* first = Get("cd e", m_Font);
    ASSERT_NE(first->GetMesh(), nullptr);
    EXPECT_EQ(Get("cd e", m_Font), first);
    EXPECT_EQ(Get("cd e", m_Font, kTextAnchorAny), first) << "anchor 9 matches any anchor";
    EXPECT_NE(Get("cd e", m_Font, 0, ColorRGBA32(255, 255, 255, 254)), first) << "the alpha byte counts";
    EXPECT_NE(Get("cd f", m_Font), first);
    EXPECT_NE(Get("cd e", m_Font, 4), first);
    // The four are the first request, the one with alpha 254, "cd f" and anchor 4. The repeated
    // request and the one for any anchor added nothing.
    EXPECT_EQ(GetTextMeshGeneratorCount(), 4);

    // Four vertices per character plus the line feed's; triangles for the glyphs only.
    const Mesh& mesh = *first->GetMesh();
    EXPECT_EQ(mesh.GetVertexCount(), 20u);
    ASSERT_EQ(mesh.GetSubMeshCount(), 1);
    dynamic_array<int32_t> triangles;
    ASSERT_TRUE(mesh.GetTriangles(0, triangles));
    // Two triangles per quad, (1, 2, 0) and (2, 3, 0) plus four times the character index.
    // Vertices 8 to 11 belong to the space and 16 to 19 to the line feed, so no triangle names
    // them.
    const std::vector<int32_t> expected = {1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4, 13, 14, 12, 14, 15, 12};
    EXPECT_EQ(std::vector<int32_t>(triangles.begin(), triangles.end()), expected);
    std::vector<Vector3f> positions(mesh.GetVertexCount());
    mesh.ExtractVertexArray(positions.data());
    EXPECT_EQ(positions[4], Vector3f(6.0f, 0.0f, 0.0f)) << "y down, as laid out";
    EXPECT_EQ(first->GetRect(), Rectf(0, 0, 22, 10));
    EXPECT_EQ(mesh.GetHideFlags(), 61u);
    EXPECT_EQ(mesh.GetAvailableChannels(), GetTextVertexFormat().channelMask);
    // 13 is 1 + 4 + 8, one bit for each of the three channels.
    EXPECT_EQ(GetTextVertexFormat().channelMask, 13u) << "position, colour, first texture coordinate";

    // A static font keeps no size or style: the request is served at its own, with a warning once built.
    LogCapture log;
    TextMeshGenerator* sized = Get("cd e", m_Font, 0, ColorRGBA32::white, 20, 1);
    // Size and style are dropped before the lookup, otherwise this request would miss the entry
    // made without them.
    EXPECT_EQ(sized, first);
    EXPECT_EQ(log.CountContaining("Font size and style overrides are only supported for dynamic fonts."), 0u) << "a hit builds nothing";
    TextMeshGenerator* built = Get("new", m_Font, 0, ColorRGBA32::white, 20, 1);
    EXPECT_EQ(built->GetFontSize(), 0);
    EXPECT_EQ(built->GetStyle(), 0);
    EXPECT_EQ(log.CountContaining("Font size and style overrides are only supported for dynamic fonts."), 1u);
}

TEST_F(TextMeshGenerators, UnusedGeneratorsGoAfterFiveFramesAndFontRebuildsFlushAll)
{
    Get("old", m_Font);
    m_Time->SetFrameCount(3);
    Get("new", m_Font);
    m_Time->SetFrameCount(5);
    // "old" carries frame 0 and "new" frame 3. At frame 5 the older is exactly five behind and
    // stays; at frame 6 it is six behind and goes, while "new" is three behind.
    ReleaseUnusedTextMeshGenerators();
    EXPECT_EQ(GetTextMeshGeneratorCount(), 2) << "five frames behind is still in use";
    m_Time->SetFrameCount(6);
    InstallTextMeshGeneratorHooks();
    // Calls the entry as the player loop would. It is filled by the install call above and null
    // again after the uninstall.
    GetPlayerLoopCallbacks().entries[kHookTextMeshUpkeep]();
    EXPECT_EQ(GetTextMeshGeneratorCount(), 1) << "the player-loop entry drops the old one";
    EXPECT_EQ(Get("new", m_Font)->GetLastUsedFrame(), 6) << "a hit stamps the frame";

    // The remaining generator was stamped with the current frame just above, so this shows that
    // the flush pays no heed to age.
    EngineCallbackTable::Instance().gfxDeviceEventCallbacks().Invoke(1);
    EXPECT_EQ(GetTextMeshGeneratorCount(), 0) << "device events flush";
    UninstallTextMeshGeneratorHooks();
    EXPECT_EQ(GetPlayerLoopCallbacks().entries[kHookTextMeshUpkeep], nullptr);

    Font* dynamic = MakeDynamicFont(16);
    Get("glyphs", dynamic);
    Get("more", dynamic);
    EXPECT_EQ(GetTextMeshGeneratorCount(), 2);
    // The hooks are already uninstalled here, so the flush on a font rebuild does not depend on
    // them.
    RebuildAllFontTextures();
    EXPECT_EQ(GetTextMeshGeneratorCount(), 0) << "glyphs moved: every cached mesh is stale";
    DestroyFont(dynamic);
}

TEST_F(TextMeshGenerators, WithoutAnyFontTheGeneratorHasNoMesh)
{
    TextMeshGenerator* none = Get("text", nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->GetMesh(), nullptr);
    // The caller still gets a generator to query, but it does not count as a cache entry.
    EXPECT_EQ(GetTextMeshGeneratorCount(), 0);
    EXPECT_EQ(none->GetCursorIndex(Rectf(0, 0, 10, 10), Vector2f(3.0f, 3.0f)), 0);
    EXPECT_EQ(none->GetCursorPosition(Rectf(0, 0, 10, 10), 2), Vector2f(0.0f, 0.0f));
}

TEST_F(TextMeshGenerators, CursorPositionsAndIndicesFollowTheLines)
{
    const Rectf rect(0.0f, 0.0f, 100.0f, 100.0f);
    // The indices are c 0, d 1, the line feed 2, e 3, f 4 and the end 5.
    TextMeshGenerator* g = Get("cd\nef", m_Font);
    struct PositionCase
    {
        int index;
        Vector2f position;
    };
    // Indices outside the text are clamped: -1 answers the first position and 99 the last, (12,
    // 12).
    for (const PositionCase& c : {PositionCase{-1, {0, 0}}, PositionCase{1, {6, 0}}, PositionCase{4, {6, 12}},
                                  PositionCase{99, {12, 12}}})
        EXPECT_EQ(g->GetCursorPosition(rect, c.index), c.position) << c.index;
    struct IndexCase
    {
        Vector2f point;
        int index;
    };
    // The point's y picks the line and its x the nearest pen: 4 is closer to 6 than to 0 and gives
    // index 1. Right of the first line the answer is 2, before the line feed, not 3 on the next
    // line. Below the text the last line is used.
    for (const IndexCase& c : {IndexCase{{-5, 5}, 0}, IndexCase{{50, 5}, 2}, IndexCase{{7, 15}, 4}, IndexCase{{2, 15}, 3},
                               IndexCase{{4, 5}, 1}, IndexCase{{50, 90}, 5}})
        EXPECT_EQ(g->GetCursorIndex(rect, c.point), c.index) << c.point.x << "," << c.point.y;

    // Lower right: right-aligned about the rectangle's right edge, bottom on its bottom.
    TextMeshGenerator* corner = Get("cd", m_Font, 8);
    // The text is 10 high, so its top is at 100 - 10 = 90. The lines end at x = 100, which puts
    // the first pen of "cd" at 100 - 12 = 88.
    EXPECT_EQ(TextOrigin(*corner, rect), Vector2f(100.0f, 90.0f));
    EXPECT_EQ(corner->GetCursorPosition(rect, 0), Vector2f(88.0f, 90.0f));
}

TEST_F(TextMeshGenerators, TextsBeyond16382CharactersAreCutToFitSixteenBitIndices)
{
    LogCapture log;
    TextMeshGenerator* g = Get(std::string(16400, 'c'), m_Font);
    EXPECT_EQ(log.CountContaining("String too long for TextMeshGenerator. Cutting off characters."), 1u);
    ASSERT_NE(g->GetMesh(), nullptr);
    // 16382 characters and the line feed make 16383 quads, 65532 vertices, so the highest index is
    // 65531 and fits in 16 bits.
    EXPECT_EQ(g->GetMesh()->GetVertexCount(), 65532u);
    EXPECT_EQ(g->GetCursorPositions().size(), 16383u);
    // 16399 is the last character's index in the uncut string, so callers may go on using indices
    // of their own text.
    EXPECT_EQ(g->GetCursorPosition(Rectf(0, 0, 10, 10), 16399), g->GetCursorPositions()[16382])
        << "indices past the cut answer the last position";
}
