/*
 * Checks how a CanvasRenderer records what changed about it and how its canvas later consumes
 * those records. A setter on the renderer raises bits readable through GetChangeBits and makes the
 * renderer pending in the canvas registry; SyncPendingRenderers then copies the new state into the
 * canvas elements and clears the bits. Most tests therefore alternate one change, one exact bit
 * pattern and one sync. The fixture starts from a settled renderer, so a leftover bit from an
 * earlier step would spoil the next comparison.
 */
#include <gtest/gtest.h>

#include "Runtime/Materials/Material.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/UI/UITestSupport.h"

using UI::Canvas;
using UI::CanvasRenderer;

namespace
{
class CanvasRendererTest : public UIFixture
{
protected:
    // UpdateAllElements must come last: it gives the renderer its element and leaves no change
    // bits, which is why tests can compare with 0 or an exact mask straight away.
    void SetUp() override
    {
        m_Canvas = MakeCanvas("Canvas");
        m_Renderer = MakeRenderer("R", ObjectOf(m_Canvas));
        UpdateAllElements();
    }

    bool IsPending() const
    {
        return UI::GetCanvasRegistry()->IsRendererPending(m_Canvas, m_Renderer);
    }

    Texture2D* MakeTexture(int size, TextureFormat format)
    {
        Texture2D* texture = MakeAsset<Texture2D>();
        EXPECT_TRUE(texture->Resize(size, size, format, false));
        return texture;
    }

    Canvas* m_Canvas = nullptr;
    CanvasRenderer* m_Renderer = nullptr;
};
} // namespace

TEST_F(CanvasRendererTest, AttachingMarksEverythingAndTheNextUpdateSettlesIt)
{
    CanvasRenderer* lone = MakeRenderer("Lone", nullptr);
    EXPECT_EQ(lone->GetAbsoluteDepth(), -1) << "no canvas draws it";
    EXPECT_FALSE(lone->HasMoved());

    CanvasRenderer* fresh = MakeRenderer("Fresh", ObjectOf(m_Canvas));
    // Rebuilding the list gives the new renderer a place but leaves its change bits standing; only
    // the sync below clears HasMoved.
    m_Canvas->RebuildElementList();
    EXPECT_EQ(fresh->GetChangeBits(), 0xBFF);
    EXPECT_TRUE(fresh->HasMoved());
    m_Canvas->SyncPendingRenderers();
    EXPECT_FALSE(fresh->HasMoved());
    // Depth counts from 0 in the canvas, and the fixture's renderer was there first, so the second
    // one gets 1.
    EXPECT_EQ(fresh->GetAbsoluteDepth(), 1);
}

TEST_F(CanvasRendererTest, SetColorMarksEvenWhenUnchanged)
{
    // The second pass sets the colour already stored, and it has to mark the renderer just like
    // the first.
    for (int i = 0; i < 2; ++i)
    {
        m_Renderer->SetColor(ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f));
        EXPECT_EQ(m_Renderer->GetChangeBits(), 0x840);
        EXPECT_TRUE(IsPending());
        m_Canvas->SyncPendingRenderers();
        EXPECT_FALSE(IsPending());
    }
}

TEST_F(CanvasRendererTest, TextureChangesMarkOnlyForANewIdOrAlphaOnlyState)
{
    // Without a device every texture has id 0: only the alpha-only state tells them apart.
    Texture2D* colour = MakeTexture(4, kTexFormatRGBA32);
    Texture2D* alpha = MakeTexture(4, kTexFormatAlpha8);
    m_Renderer->SetTexture(colour);
    EXPECT_EQ(m_Renderer->GetChangeBits(), 0) << "same id, not alpha only: as before";
    // A 4 x 4 texture gives 1 / 4 = 0.25 twice, followed by the size itself twice.
    EXPECT_EQ(m_Renderer->GetTexelSize(), Vector4f(0.25f, 0.25f, 4.0f, 4.0f));

    m_Renderer->SetTexture(alpha);
    EXPECT_EQ(m_Renderer->GetChangeBits(), 0x808);
    m_Canvas->SyncPendingRenderers();
    EXPECT_TRUE(m_Canvas->GetElements()[0].sampleAdd);

    // Resizing in place keeps both the id and the alpha-only state, so nothing is marked, yet
    // SetTexture still has to refresh the texel size: 1 / 8 = 0.125.
    EXPECT_TRUE(alpha->Resize(8, 8, kTexFormatAlpha8, false));
    m_Renderer->SetTexture(alpha);
    EXPECT_EQ(m_Renderer->GetChangeBits(), 0) << "a new size alone does not mark";
    EXPECT_EQ(m_Renderer->GetTexelSize(), Vector4f(0.125f, 0.125f, 8.0f, 8.0f));

    // Null also counts as id 0, so the mark comes from leaving the alpha-only state.
    m_Renderer->SetTexture(nullptr);
    EXPECT_EQ(m_Renderer->GetChangeBits(), 0x808);
    EXPECT_EQ(m_Renderer->GetTexelSize(), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
}

TEST_F(CanvasRendererTest, MaterialIndicesAreCheckedAndUnchangedMaterialsDoNotMark)
{
    Material* material = MakeAsset<Material>();
    m_Renderer->SetMaterialCount(2);
    EXPECT_EQ(m_Renderer->GetChangeBits(), 0x808);
    m_Canvas->SyncPendingRenderers();
    m_Renderer->SetMaterialCount(2);
    EXPECT_EQ(m_Renderer->GetChangeBits(), 0);

    LogCapture log;
    // With two materials the valid indices are 0 and 1, so 2 tests the upper edge and -1 the
    // lower. The pop list has its own count, still 0 here, which makes its index 0 the third
    // error.
    for (int index : {2, -1})
        m_Renderer->SetMaterial(material, index);
    m_Renderer->SetPopMaterial(material, 0);
    EXPECT_EQ(log.CountContaining("Failed setting material. Index is out of bounds.", kLogTypeError), 3u);
    EXPECT_EQ(m_Renderer->GetChangeBits(), 0);

    m_Renderer->SetMaterial(material, 1);
    EXPECT_EQ(m_Renderer->GetMaterials()[1], material->GetInstanceID());
    EXPECT_EQ(m_Renderer->GetChangeBits(), 0x808);
    m_Canvas->SyncPendingRenderers();
    m_Renderer->SetMaterial(material, 1);
    EXPECT_EQ(m_Renderer->GetChangeBits(), 0) << "the material already stored there";
    // Null is a legal material: it is stored as instance id 0 and counts as a change.
    m_Renderer->SetMaterial(nullptr, 1);
    EXPECT_EQ(m_Renderer->GetMaterials()[1], 0);
    EXPECT_EQ(m_Renderer->GetChangeBits(), 0x808);
}

TEST_F(CanvasRendererTest, ClearKeepsPopMaterialsClippingCullAndThePopFlag)
{
    Material* material = MakeAsset<Material>();
    // Values are moved away from what Clear would leave, so a kept value can be told from a reset
    // one.
    m_Renderer->SetMesh(MakeMesh({3}));
    m_Renderer->SetMaterialCount(1);
    m_Renderer->SetMaterial(material, 0);
    m_Renderer->SetPopMaterialCount(1);
    m_Renderer->SetPopMaterial(material, 0);
    m_Renderer->EnableRectClipping(Rectf(0.0f, 0.0f, 5.0f, 5.0f));
    m_Renderer->SetCull(true);
    m_Renderer->SetHasPopInstruction(true);
    m_Renderer->SetColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 0.0f));
    UpdateAllElements();

    m_Renderer->Clear();
    // 0xC6D joins the masks seen elsewhere in these tests for a mesh (0x825), a colour (0x840) and
    // a texture or material change (0x808), which make 0x86D, and adds 0x400.
    EXPECT_EQ(m_Renderer->GetChangeBits(), 0xC6D);
    EXPECT_EQ(m_Renderer->GetMeshData(), nullptr);
    EXPECT_TRUE(m_Renderer->GetSubMeshes().empty());
    EXPECT_EQ(m_Renderer->GetMaterialCount(), 0);
    EXPECT_EQ(m_Renderer->GetColor(), ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(m_Renderer->GetPopMaterialCount(), 1);
    EXPECT_TRUE(m_Renderer->GetClipping());
    EXPECT_EQ(m_Renderer->GetClipRect(), Rectf(0.0f, 0.0f, 5.0f, 5.0f));
    EXPECT_TRUE(m_Renderer->GetCull());
    EXPECT_TRUE(m_Renderer->GetHasPopInstruction());
}

TEST_F(CanvasRendererTest, MeshWithTooManySubmeshesWarnsAndOnlyEightReachTheElement)
{
    // The ninth submesh has 5 vertices instead of 3, so counting it by mistake would give 29
    // rather than 8 x 3 = 24.
    Mesh* mesh = MakeMesh({3, 3, 3, 3, 3, 3, 3, 3, 5});
    mesh->SetName("Busy");
    LogCapture log;
    m_Renderer->SetMesh(mesh);
    EXPECT_EQ(log.CountContaining("Mesh 'Busy' has more than the 8 submeshes. Extra submeshes will be ignored.",
                                  kLogTypeWarning),
              1u);
    EXPECT_EQ(m_Renderer->GetSubMeshes().size(), 9u);
    EXPECT_EQ(m_Renderer->GetChangeBits(), 0x825);
    // Twelve materials and nine submeshes both exceed the limit, so the 8 below can come from
    // neither count.
    m_Renderer->SetMaterialCount(12);
    m_Canvas->SyncPendingRenderers();
    EXPECT_EQ(m_Canvas->GetElements()[0].subMeshCount, 8);
    EXPECT_EQ(m_Canvas->GetVertexTotal(), 24) << "the ninth submesh adds nothing";
    EXPECT_EQ(m_Canvas->GetIndexTotal(), 24);
}

TEST_F(CanvasRendererTest, TransformChangesMarkAccordingToWhatMoved)
{
    // The renderer itself moves: its bounds, transform and clipping, rebuilding batches.
    TransformOf(m_Renderer).SetLocalPositionNotify(Vector3f(3.0f, 0.0f, 0.0f));
    EXPECT_EQ(m_Renderer->GetChangeBits(), 0x813);
    m_Canvas->SyncPendingRenderers();

    // The whole canvas moves: the element stays where it is relative to the canvas.
    TransformOf(m_Canvas).SetLocalPositionNotify(Vector3f(0.0f, 9.0f, 0.0f));
    // Same mask as for the renderer's own move, less 0x800.
    EXPECT_EQ(m_Renderer->GetChangeBits(), 0x13);
    m_Canvas->SyncPendingRenderers();

    // A pixel-perfect screen canvas also tells the renderer's game object its dimensions changed.
    m_Canvas->SetStoredRenderMode(UI::ScreenSpaceOverlay);
    m_Canvas->SetOwnPixelPerfect(true);
    TransformOf(m_Canvas).SetLocalPositionNotify(Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_EQ(m_Renderer->GetChangeBits(), 0x813);
}
