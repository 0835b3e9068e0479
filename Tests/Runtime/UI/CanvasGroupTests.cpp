#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "Runtime/Objects/AddComponent.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"
#include "Tests/Runtime/UI/UITestSupport.h"

using UI::Canvas;
using UI::CanvasGroup;
using UI::CanvasRenderer;

namespace
{
// A group above the canvas, one on the canvas's game object, one between the canvas and the renderer;
// a nested canvas with a group of its own below that, holding a second renderer.
class CanvasGroupTest : public UIFixture
{
protected:
    void SetUp() override
    {
        m_Top = MakeObject("Top", nullptr, {"RectTransform", "CanvasGroup"});
        m_Canvas = MakeCanvas("Canvas", m_Top);
        m_Middle = MakeObject("Middle", ObjectOf(m_Canvas), {"RectTransform", "CanvasGroup"});
        m_Renderer = MakeRenderer("R", m_Middle);
        m_Nested = MakeCanvas("Nested", m_Middle);
        m_Inner = MakeRenderer("Inner", ObjectOf(m_Nested));
    }

    static CanvasGroup* GroupOf(GameObject* gameObject) { return gameObject->GetComponent<CanvasGroup>(); }

    float ElementAlpha(CanvasRenderer* renderer)
    {
        return UI::AccumulateGroupAlpha(&TransformOf(renderer), &TransformOf(renderer->GetCanvas()), 1.0f);
    }

    GameObject* m_Top = nullptr;
    Canvas* m_Canvas = nullptr;
    GameObject* m_Middle = nullptr;
    CanvasRenderer* m_Renderer = nullptr;
    Canvas* m_Nested = nullptr;
    CanvasRenderer* m_Inner = nullptr;
};
} // namespace

TEST_F(CanvasGroupTest, AlphaSplitsBetweenTheCanvasAndTheElement)
{
    GroupOf(m_Top)->SetAlpha(0.5f);
    GroupOf(m_Middle)->SetAlpha(0.5f);
    EXPECT_EQ(m_Canvas->GetGroupAlpha(), 0.5f);
    EXPECT_EQ(ElementAlpha(m_Renderer), 0.5f);
    EXPECT_EQ(m_Canvas->GetGroupAlpha() * ElementAlpha(m_Renderer), 0.25f);
    // The nested canvas's alpha takes in every group above it, its parent's included.
    EXPECT_EQ(m_Nested->GetGroupAlpha(), 0.25f);
    EXPECT_EQ(ElementAlpha(m_Inner), 1.0f);

    GroupOf(m_Middle)->SetEnabled(false);
    EXPECT_EQ(ElementAlpha(m_Renderer), 1.0f) << "a disabled group has no effect";
    EXPECT_EQ(m_Nested->GetGroupAlpha(), 0.5f);
}

TEST_F(CanvasGroupTest, IgnoringParentGroupsCutsAtItsLevel)
{
    GroupOf(m_Top)->SetAlpha(0.5f);
    GroupOf(m_Middle)->SetAlpha(0.5f);
    GameObject* inside = MakeObject("Inside", m_Middle, {"RectTransform", "CanvasGroup"});
    CanvasRenderer* deep = MakeRenderer("Deep", inside);
    GroupOf(inside)->SetAlpha(0.8f);
    GroupOf(inside)->SetIgnoreParentGroups(true);
    // Below the canvas: the groups between it and the canvas are ignored, the canvas alpha is not.
    EXPECT_EQ(ElementAlpha(deep), 0.8f);
    EXPECT_EQ(m_Canvas->GetGroupAlpha(), 0.5f);

    // At the nested canvas: everything above it goes, the parent canvas's groups included.
    CanvasGroup* own = static_cast<CanvasGroup*>(AddComponentByName(ObjectOf(m_Nested), "CanvasGroup", nullptr));
    ASSERT_NE(own, nullptr);
    own->SetAlpha(0.75f);
    own->SetIgnoreParentGroups(true);
    EXPECT_EQ(m_Nested->GetGroupAlpha(), 0.75f);
}

TEST_F(CanvasGroupTest, SetAlphaClampsAndOnlyAnEnabledGroupTellsItsSubtree)
{
    CanvasGroup* group = GroupOf(m_Middle);
    const struct
    {
        float set;
        float stored;
    } cases[] = {{1.7f, 1.0f}, {-2.0f, 0.0f}, {0.3f, 0.3f}, {std::numeric_limits<float>::quiet_NaN(), 0.3f}};
    for (const auto& c : cases)
    {
        group->SetAlpha(c.set);
        EXPECT_EQ(group->GetAlpha(), c.stored) << c.set;
    }

    UpdateAllElements();
    group->SetAlpha(0.6f);
    EXPECT_EQ(m_Renderer->GetChangeBits(), 0x880);
    EXPECT_EQ(m_Inner->GetChangeBits(), 0x880);
    m_Canvas->SyncPendingRenderers();
    EXPECT_EQ(m_Canvas->GetElements()[0].groupAlpha, 0.6f);

    group->SetEnabled(false); // leaving the managers tells the subtree once
    m_Canvas->SyncPendingRenderers();
    m_Nested->SyncPendingRenderers();
    group->SetAlpha(0.9f);
    EXPECT_EQ(group->GetAlpha(), 0.9f);
    EXPECT_EQ(m_Renderer->GetChangeBits(), 0) << "a disabled group does not notify";

    // A zero group on the canvas's own game object gives the canvas no alpha at all.
    GroupOf(m_Top)->SetAlpha(-2.0f);
    EXPECT_EQ(m_Canvas->GetGroupAlpha(), 0.0f);
}

TEST_F(CanvasGroupTest, StoredFormAndRepairs)
{
    CanvasGroup* group = NewObject<CanvasGroup>();
    EXPECT_EQ(group->GetAlpha(), 1.0f);
    EXPECT_TRUE(group->GetInteractable());
    EXPECT_TRUE(group->GetBlocksRaycasts());
    EXPECT_FALSE(group->GetIgnoreParentGroups());
    group->SetAlpha(0.4f);
    group->SetInteractable(false);
    group->SetIgnoreParentGroups(true);
    ExpectRoundTripsThroughEveryBackend(*group);
    // Behaviour's 16 bytes, then the float and three flags aligned to 4.
    EXPECT_EQ(StreamBytesOf(*group).size(), 24u);
    const TypeTree tree = TypeTreeOf(*group);
    EXPECT_STREQ(tree.Root().FindChild("m_BlocksRaycasts").Type(), "bool");

    // Loaded values outside [0, 1] are clamped; NaN takes the default.
    std::vector<uint8_t> bytes = StreamBytesOf(*group);
    const float stored[] = {4.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()};
    const float repaired[] = {1.0f, 0.0f, 1.0f};
    for (int i = 0; i < 3; ++i)
    {
        std::memcpy(bytes.data() + 16, &stored[i], sizeof(float));
        CanvasGroup* loaded = NewObject<CanvasGroup>();
        EXPECT_TRUE(ReadStreamInto(*loaded, bytes));
        loaded->CheckConsistency();
        EXPECT_EQ(loaded->GetAlpha(), repaired[i]);
        DestroyAndFreeObject(loaded);
    }
    DestroyAndFreeObject(group);
}
