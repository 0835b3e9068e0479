/*
 * Builds small canvas hierarchies and checks the list of draw elements that a canvas gathers from
 * the renderers below it. UpdateAllElements gathers the lists, after which a renderer's links give
 * its canvas, its slot in that canvas's list and its depth. Later changes collect as bits on the
 * renderer until SyncPendingRenderers copies them into the existing element. Changes to the list
 * itself, such as a dropped pop instruction or a new parent, raise RebuildElements instead and
 * wait for the next gather. Tests therefore check the bits or flags first, then update, then read
 * the element.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Materials/Material.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Tests/Runtime/UI/UITestSupport.h"

using UI::Canvas;
using UI::CanvasElement;
using UI::CanvasRenderer;

namespace
{
class CanvasElementListTest : public UIFixture
{
protected:
    // A renderer with a mesh of the given submesh vertex counts and one material per submesh.
    CanvasRenderer* MakeDrawing(const char* name, GameObject* parent, std::initializer_list<int> vertexCounts = {4})
    {
        CanvasRenderer* renderer = MakeRenderer(name, parent);
        renderer->SetMesh(MakeMesh(vertexCounts));
        // The count is set before the materials, so that each index i given below lies within it.
        renderer->SetMaterialCount(int(vertexCounts.size()));
        for (int i = 0; i < int(vertexCounts.size()); ++i)
            renderer->SetMaterial(MakeAsset<Material>(), i);
        return renderer;
    }

    // Which renderer each element comes from (null for a marker), through the renderers' links.
    static std::vector<const CanvasRenderer*> ElementOwners(const Canvas* canvas, std::initializer_list<const CanvasRenderer*> renderers)
    {
        // One slot per element, null until a link claims it, so a nested canvas's marker stays
        // null.
        std::vector<const CanvasRenderer*> owners(canvas->GetElements().size(), nullptr);
        for (const CanvasRenderer* renderer : renderers)
        {
            for (CanvasRenderer::WhichLink which : {CanvasRenderer::kMainLink, CanvasRenderer::kPopLink})
            {
                const UI::CanvasElementLink& link = renderer->GetLink(which);
                // Links into another canvas are skipped, so a test can pass the same renderers for
                // both a canvas and the one nested in it. The checked at() makes a stale or
                // negative element index throw instead of writing outside the vector.
                if (link.canvas == canvas)
                    owners.at(size_t(link.elementIndex)) = renderer;
            }
        }
        return owners;
    }
};
} // namespace

TEST_F(CanvasElementListTest, NestedCanvasIsOneMarkerAtItsFirstRendererAndDepthsFollowHierarchyOrder)
{
    Canvas* canvas = MakeCanvas("Canvas");
    CanvasRenderer* a = MakeDrawing("A", ObjectOf(canvas));
    Canvas* nested = MakeCanvas("Nested", ObjectOf(canvas));
    GameObject* group = MakeObject("Group", ObjectOf(nested), {"RectTransform"});
    CanvasRenderer* e = MakeDrawing("E", group);
    CanvasRenderer* f = MakeDrawing("F", ObjectOf(nested));
    CanvasRenderer* b = MakeDrawing("B", ObjectOf(canvas));
    UI::RectTransform* nestedRect = nested->GetRectTransform();
    nestedRect->SetSizeDelta(Vector2f(40.0f, 20.0f));
    nestedRect->SetAnchoredPosition(Vector2f(100.0f, 0.0f));
    UpdateAllElements();

    // Three elements for four renderers: A, the marker, B. E and F have links to the nested
    // canvas, so the parent's list shows them only as the null at index 1.
    ASSERT_EQ(canvas->GetElements().size(), 3u);
    EXPECT_EQ(ElementOwners(canvas, {a, b, e, f}), (std::vector<const CanvasRenderer*>{a, nullptr, b}));
    const CanvasElement& marker = canvas->GetElements()[1];
    EXPECT_TRUE(marker.childCanvasMarker);
    EXPECT_EQ(nested->GetOrderInParent(), 0.0f);
    // The nested rectangle (-20..20, -10..10 around its pivot) moved 100 along x, in root space.
    EXPECT_EQ(marker.canvasBounds.min, Vector3f(80.0f, -10.0f, 0.0f));
    EXPECT_EQ(marker.canvasBounds.max, Vector3f(120.0f, 10.0f, 0.0f));
    EXPECT_TRUE(marker.flat);
    EXPECT_EQ(ElementOwners(nested, {a, b, e, f}), (std::vector<const CanvasRenderer*>{e, f}));

    // Depth numbering runs on through the nested canvas: A 0, E 1, F 2, B 3. The marker takes no
    // number of its own, and E comes before F although it lies one level deeper, under the group.
    EXPECT_EQ(a->GetAbsoluteDepth(), 0);
    EXPECT_EQ(e->GetAbsoluteDepth(), 1);
    EXPECT_EQ(f->GetAbsoluteDepth(), 2);
    EXPECT_EQ(b->GetAbsoluteDepth(), 3);
    // The gather settles the element list but builds no batches, so that second flag has to stay
    // raised for whoever does.
    EXPECT_FALSE(canvas->IsDirty(Canvas::RebuildElements));
    EXPECT_TRUE(canvas->IsDirty(Canvas::RebuildBatches));

    // A nested canvas that sorts itself is neither a marker nor numbered with its former parent.
    nested->SetOverrideSorting(true);
    UpdateAllElements();
    EXPECT_EQ(ElementOwners(canvas, {a, b, e, f}), (std::vector<const CanvasRenderer*>{a, b}));
    // With the nested canvas out of the count, B drops from 3 to 1 and E starts again from 0 in
    // its own canvas.
    EXPECT_EQ(b->GetAbsoluteDepth(), 1);
    EXPECT_EQ(e->GetAbsoluteDepth(), 0);
}

TEST_F(CanvasElementListTest, RendererUnderADisabledNestedCanvasIsDrawnByNobody)
{
    Canvas* canvas = MakeCanvas("Canvas");
    Canvas* disabled = MakeCanvas("Disabled", ObjectOf(canvas));
    disabled->SetEnabled(false);
    CanvasRenderer* hidden = MakeDrawing("Hidden", ObjectOf(disabled));
    CanvasRenderer* shown = MakeDrawing("Shown", ObjectOf(canvas));
    UpdateAllElements();

    // The disabled canvas leaves no marker either: the list holds one element, not two.
    EXPECT_EQ(ElementOwners(canvas, {hidden, shown}), std::vector<const CanvasRenderer*>{shown});
    // Depth -1 means that no gather numbered the renderer, although it still names the disabled
    // canvas as its own.
    EXPECT_EQ(hidden->GetAbsoluteDepth(), -1);
    EXPECT_EQ(hidden->GetCanvas(), disabled);

    // Destroying the disabled canvas leaves the renderer with no canvas rather than a dangling one.
    DestroyObjectChecked(disabled, true);
    EXPECT_EQ(hidden->GetCanvas(), nullptr);
    // The colour is set while the renderer has no canvas to tell. It must survive on the renderer
    // until the gather below copies it into the new element.
    hidden->SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    UpdateAllElements();
    EXPECT_EQ(hidden->GetCanvas(), canvas) << "the next gather takes it in";
    EXPECT_EQ(ElementOwners(canvas, {hidden, shown}), (std::vector<const CanvasRenderer*>{hidden, shown}));
    EXPECT_EQ(canvas->GetElements()[0].color, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
}

TEST_F(CanvasElementListTest, PopInstructionFollowsTheSubtreeAndDoublesTheContribution)
{
    Canvas* canvas = MakeCanvas("Canvas");
    CanvasRenderer* mask = MakeDrawing("Mask", ObjectOf(canvas), {4, 6});
    CanvasRenderer* inside = MakeDrawing("Inside", ObjectOf(mask), {5});
    mask->SetHasPopInstruction(true);
    mask->SetPopMaterialCount(1);
    Material* popMaterial = MakeAsset<Material>();
    mask->SetPopMaterial(popMaterial, 0);
    UpdateAllElements();

    // The mask appears twice, around its subtree: the main element at 0, the inner renderer at 1,
    // the pop element at 2.
    ASSERT_EQ(ElementOwners(canvas, {mask, inside}), (std::vector<const CanvasRenderer*>{mask, inside, mask}));
    EXPECT_EQ(mask->GetLink(CanvasRenderer::kMainLink).elementIndex, 0);
    EXPECT_EQ(mask->GetLink(CanvasRenderer::kPopLink).elementIndex, 2);
    // Vertex counts 4 + 6 and 3 indices per submesh, twice; then the inner renderer's 5 and 3.
    EXPECT_EQ(mask->GetVertexContribution(), 20);
    EXPECT_EQ(mask->GetIndexContribution(), 12);
    EXPECT_EQ(canvas->GetVertexTotal(), 25);
    EXPECT_EQ(canvas->GetIndexTotal(), 15);

    const CanvasElement& main = canvas->GetElements()[0];
    const CanvasElement& pop = canvas->GetElements()[2];
    EXPECT_EQ(main.subMeshCount, 2);
    EXPECT_EQ(main.materials[0], mask->GetMaterials()[0]);
    EXPECT_EQ(pop.subMeshCount, 1) << "limited by the one pop material";
    EXPECT_EQ(pop.materials[0], popMaterial->GetInstanceID());
    EXPECT_EQ(pop.materials[1], 0);
    EXPECT_EQ(main.meshData, pop.meshData);
    EXPECT_EQ(main.meshData->GetRefCount(), 4) << "the mesh, the renderer and both elements";
    EXPECT_EQ(mask->GetAbsoluteDepth(), 0);
    // The pop element takes a depth of its own after the subtree, while GetAbsoluteDepth reports
    // the main link's.
    EXPECT_EQ(mask->GetLink(CanvasRenderer::kPopLink).absoluteDepth, 2);

    // Dropping the pop instruction re-gathers without the pop element.
    mask->SetHasPopInstruction(false);
    EXPECT_TRUE(canvas->IsDirty(Canvas::RebuildElements));
    UpdateAllElements();
    EXPECT_EQ(ElementOwners(canvas, {mask, inside}), (std::vector<const CanvasRenderer*>{mask, inside}));
    // Without the pop element the mask counts once: 4 + 6 + 5 = 15.
    EXPECT_EQ(canvas->GetVertexTotal(), 15);
    EXPECT_EQ(canvas->GetElements()[0].meshData->GetRefCount(), 3);
}

TEST_F(CanvasElementListTest, CulledRendererKeepsItsElementsButAddsNoGeometry)
{
    Canvas* canvas = MakeCanvas("Canvas");
    CanvasRenderer* renderer = MakeDrawing("R", ObjectOf(canvas), {7});
    UpdateAllElements();
    EXPECT_EQ(canvas->GetVertexTotal(), 7);

    renderer->SetCull(true);
    EXPECT_EQ(renderer->GetChangeBits(), 0xA00);
    UpdateAllElements();
    EXPECT_EQ(canvas->GetVertexTotal(), 0);
    EXPECT_EQ(canvas->GetIndexTotal(), 0);
    // Culling empties the totals but not the list, so the renderer's element index stays valid and
    // showing it again finds the same slot.
    ASSERT_EQ(canvas->GetElements().size(), 1u);
    EXPECT_TRUE(canvas->GetElements()[0].culled);

    renderer->SetCull(false);
    UpdateAllElements();
    EXPECT_EQ(canvas->GetVertexTotal(), 7);
    EXPECT_FALSE(canvas->GetElements()[0].culled);
}

TEST_F(CanvasElementListTest, SynchronisingCopiesEachChangedPartIntoTheElement)
{
    Canvas* canvas = MakeCanvas("Canvas");
    // The canvas itself is moved by 50 so that the matrix check below fails if the element's
    // position were taken in world space rather than relative to the canvas.
    TransformOf(canvas).SetLocalPositionNotify(Vector3f(50.0f, 0.0f, 0.0f));
    GameObject* faded = MakeObject("Faded", ObjectOf(canvas), {"RectTransform", "CanvasGroup"});
    faded->GetComponent<UI::CanvasGroup>()->SetAlpha(0.5f);
    CanvasRenderer* renderer = MakeDrawing("R", faded, {3, 3});
    TransformOf(renderer).SetLocalPositionNotify(Vector3f(1.0f, 2.0f, 0.0f));
    UpdateAllElements();
    EXPECT_FALSE(renderer->HasMoved());
    EXPECT_EQ(renderer->GetChangeBits(), 0);

    const CanvasElement& element = canvas->GetElements()[0];
    EXPECT_EQ(element.matrix.GetPosition(), Vector3f(1.0f, 2.0f, 0.0f)) << "relative to the root canvas";
    EXPECT_EQ(element.groupAlpha, 0.5f);
    EXPECT_EQ(element.subMeshCount, 2);
    EXPECT_EQ(element.localBounds.min, renderer->GetLocalBounds().min);
    // The renderer is only translated, so its bounds in canvas space are the local ones shifted by
    // (1, 2, 0).
    EXPECT_EQ(element.canvasBounds.min, renderer->GetLocalBounds().min + Vector3f(1.0f, 2.0f, 0.0f));

    // The rows run in order on one renderer and build on each other: "no clipping" needs the
    // rectangle that the row before it enabled, and "materials" cuts the two submeshes to one.
    // Each mask holds 0x800 plus bits for the change; a move gives 0x13 and so shares 0x10 with
    // clipping.
    const struct
    {
        const char* what;
        void (*change)(CanvasRenderer&);
        uint16_t bits;
        bool (*check)(const CanvasElement&);
    } cases[] = {
        {"colour", [](CanvasRenderer& r) { r.SetColor(ColorRGBAf(0.0f, 1.0f, 0.0f, 0.5f)); }, 0x840,
         [](const CanvasElement& e) { return e.color == ColorRGBAf(0.0f, 1.0f, 0.0f, 0.5f); }},
        {"clipping", [](CanvasRenderer& r) { r.EnableRectClipping(Rectf(1.0f, 2.0f, 3.0f, 4.0f)); }, 0x810,
         [](const CanvasElement& e) { return e.clipping && e.clipRect == Rectf(1.0f, 2.0f, 3.0f, 4.0f); }},
        {"no clipping", [](CanvasRenderer& r) { r.DisableRectClipping(); }, 0x810,
         [](const CanvasElement& e) { return !e.clipping; }},
        {"materials", [](CanvasRenderer& r) { r.SetMaterialCount(1); }, 0x808,
         [](const CanvasElement& e) { return e.subMeshCount == 1 && e.materials[1] == 0; }},
        {"moved", [](CanvasRenderer& r) { TransformOf(&r).SetLocalPositionNotify(Vector3f(4.0f, 0.0f, 0.0f)); }, 0x813,
         [](const CanvasElement& e) { return e.matrix.GetPosition() == Vector3f(4.0f, 0.0f, 0.0f); }},
    };
    for (const auto& c : cases)
    {
        // Lowered before each change, so that finding it raised after the sync shows that this
        // row, not an earlier one, asked for new batches.
        canvas->ClearDirty(Canvas::RebuildBatches);
        c.change(*renderer);
        EXPECT_EQ(renderer->GetChangeBits(), c.bits) << c.what;
        // No gather runs here: the change has to reach the element already in the list.
        canvas->SyncPendingRenderers();
        EXPECT_TRUE(c.check(canvas->GetElements()[0])) << c.what;
        EXPECT_TRUE(canvas->IsDirty(Canvas::RebuildBatches)) << c.what;
        EXPECT_EQ(renderer->GetChangeBits(), 0) << c.what;
    }

    // A group change reaches the element alpha.
    faded->GetComponent<UI::CanvasGroup>()->SetAlpha(0.25f);
    EXPECT_EQ(renderer->GetChangeBits(), 0x880);
    canvas->SyncPendingRenderers();
    EXPECT_EQ(canvas->GetElements()[0].groupAlpha, 0.25f);
}

TEST_F(CanvasElementListTest, InactiveRendererKeepsItsChangesExceptAClear)
{
    Canvas* canvas = MakeCanvas("Canvas");
    CanvasRenderer* renderer = MakeDrawing("R", ObjectOf(canvas));
    UpdateAllElements();
    // Deactivated after the gather, so the element is still in the list and can show what a sync
    // does or does not copy.
    ObjectOf(renderer)->SetActive(false);

    renderer->SetColor(ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f));
    canvas->SyncPendingRenderers();
    EXPECT_EQ(canvas->GetElements()[0].color, ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(renderer->GetChangeBits(), 0x840) << "kept for when it is active again";

    renderer->Clear();
    // Tests the one bit, since the colour change above was still pending when the clear came.
    EXPECT_NE(renderer->GetChangeBits() & 0x400, 0);
    canvas->SyncPendingRenderers();
    // The clear also uses up the colour bits that the earlier sync had kept.
    EXPECT_EQ(renderer->GetChangeBits(), 0);
    EXPECT_EQ(canvas->GetElements()[0].meshData, nullptr) << "a clear applies at once";
    EXPECT_EQ(canvas->GetElements()[0].subMeshCount, 0);
    EXPECT_EQ(canvas->GetVertexTotal(), 0);

    // An inactive renderer is not gathered at all.
    canvas->SetDirty(Canvas::RebuildElements);
    UpdateAllElements();
    EXPECT_TRUE(canvas->GetElements().empty());
    EXPECT_EQ(renderer->GetAbsoluteDepth(), -1);
    ObjectOf(renderer)->SetActive(true);
    // Raised by hand, so the gather runs whether or not the activation raised it.
    canvas->SetDirty(Canvas::RebuildElements);
    UpdateAllElements();
    // The renderer lost its mesh in the clear, yet it is gathered and numbered again: an element
    // does not need geometry.
    EXPECT_EQ(canvas->GetElements().size(), 1u);
    EXPECT_EQ(renderer->GetAbsoluteDepth(), 0);
}

TEST_F(CanvasElementListTest, ReparentedRendererMovesToItsNewCanvas)
{
    Canvas* first = MakeCanvas("First");
    Canvas* second = MakeCanvas("Second");
    CanvasRenderer* renderer = MakeDrawing("R", ObjectOf(first));
    UpdateAllElements();
    EXPECT_EQ(renderer->GetCanvas(), first);
    // Lowered so that the flag found on the old canvas below can be put down to the reparenting.
    first->ClearDirty(Canvas::RebuildElements);

    EXPECT_TRUE(TransformOf(renderer).SetParent(&TransformOf(second), 0));
    // The renderer names its new canvas at once, before any gather; the two lists follow at the
    // update.
    EXPECT_EQ(renderer->GetCanvas(), second);
    EXPECT_TRUE(first->IsDirty(Canvas::RebuildElements));
    EXPECT_TRUE(second->IsDirty(Canvas::RebuildElements));
    UpdateAllElements();
    EXPECT_TRUE(first->GetElements().empty());
    EXPECT_EQ(first->GetVertexTotal(), 0);
    EXPECT_EQ(ElementOwners(second, {renderer}), std::vector<const CanvasRenderer*>{renderer});
    EXPECT_EQ(second->GetVertexTotal(), 4);

    // Destroying the renderer empties its slot and asks for a new gather.
    const SharedMeshData* mesh = second->GetElements()[0].meshData;
    // Three holders: the mesh, the renderer and its one element.
    EXPECT_EQ(mesh->GetRefCount(), 3);
    DestroyObjectChecked(renderer, true);
    // The slot is emptied, not erased, so the other indices keep their meaning until the next
    // gather shortens the list. Code that walks the links between the two must expect null.
    EXPECT_EQ(second->GetLinks()[0], nullptr);
    EXPECT_EQ(second->GetElements()[0].meshData, nullptr);
    EXPECT_TRUE(second->IsDirty(Canvas::RebuildElements));
    UpdateAllElements();
    EXPECT_TRUE(second->GetElements().empty());
}
