/*
 * Checks that script calls on canvases, canvas groups and canvas renderers reach the native
 * objects behind them, and that native changes show on the script side. Most tests build native
 * objects through the fixture, fetch their script counterparts with ScriptOf, then write on one
 * side and read on the other. The render event is static state shared by all tests, so the fixture
 * clears it after each one. The last test needs no canvas: it splits vertices into component lists
 * and assembles them again by index.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Runtime/Materials/Material.h"
#include "Scripts/EngineApi/Canvas.h"
#include "Scripts/EngineApi/CanvasRenderer.h"
#include "Scripts/EngineApi/Material.h"
#include "Scripts/EngineApi/Mesh.h"
#include "Scripts/EngineApi/Texture.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/UI/UITestSupport.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

using namespace EngineApiTests;
namespace Api = TavixEngine;
template <class T>
using List = System::Collections::Generic::List<T>;

namespace
{
// The cast is unchecked: Script has to name the script class that belongs to the native object.
template <class Script, class Native>
Script* ScriptOf(Native* native)
{
    return static_cast<Script*>(GetScriptingObjectForNative(native));
}

class CanvasComponentsApi : public testing::Test, protected UIObjects
{
protected:
    void TearDown() override
    {
        // The handler chain is static and outlives the test; handlers left in it would run in the
        // next test that fires the event.
        Api::Canvas::willRenderCanvases = nullptr;
        DestroyUIObjects();
    }
};

Api::UIVertex Vertex(float i)
{
    // Every field set here depends on i, so a swapped stream or a wrong index shows up. Vertex(3)
    // has position (3, 4, 5), normal (0, 3, -1), uv0 (3, 0.5) and uv1 (0.25, 3). i has to lie in 0
    // to 255 because it is cast to a byte for the red channel.
    Api::UIVertex v = Api::UIVertex::simpleVertex;
    v.position = Api::Vector3(i, i + 1.0f, i + 2.0f);
    v.normal = Api::Vector3(0.0f, i, -1.0f);
    v.color = Api::Color32(uint8_t(i), 2, 3, 255);
    v.uv0 = Api::Vector2(i, 0.5f);
    v.uv1 = Api::Vector2(0.25f, i);
    v.tangent = Api::Vector4(1.0f, 0.0f, i, -1.0f);
    return v;
}

bool SameVertex(const Api::UIVertex& a, const Api::UIVertex& b)
{
    // A byte comparison is stricter than comparing fields: 0.0f and -0.0f count as different. It
    // fits here because the assembled vertices have to be exact copies.
    return std::memcmp(&a, &b, sizeof(Api::UIVertex)) == 0;
}

// Filled by the handlers, which capture nothing and so need a place outside the test body. It is
// cleared before each run whose calls are checked.
std::vector<int> s_Calls;
} // namespace

TEST_F(CanvasComponentsApi, CanvasValuesComeFromTheRootOrTheSortingOwner)
{
    UI::Canvas* root = MakeCanvas("Root");
    UI::Canvas* nested = MakeCanvas("Nested", ObjectOf(root));
    auto* rootApi = ScriptOf<Api::Canvas>(root);
    auto* nestedApi = ScriptOf<Api::Canvas>(nested);
    ASSERT_NE(nestedApi, nullptr);

    EXPECT_TRUE(rootApi->get_isRootCanvas());
    EXPECT_FALSE(nestedApi->get_isRootCanvas());
    EXPECT_EQ(nestedApi->get_rootCanvas(), rootApi);
    EXPECT_EQ(rootApi->get_rootCanvas(), rootApi);
    root->SetStoredRenderMode(UI::ScreenSpaceOverlay);
    EXPECT_EQ(nestedApi->get_renderMode(), int32_t(UI::ScreenSpaceOverlay)) << "the root's mode";
    EXPECT_EQ(rootApi->get_worldCamera(), nullptr);
    EXPECT_EQ(rootApi->get_renderOrder(), 0);
    EXPECT_EQ(nestedApi->get_targetDisplay(), 0);

    nestedApi->set_scaleFactor(0.0f);
    EXPECT_FLOAT_EQ(rootApi->get_scaleFactor(), 0.0001f) << "written to the root, at least 0.0001";
    EXPECT_FLOAT_EQ(nestedApi->get_scaleFactor(), 0.0001f);
    nestedApi->set_referencePixelsPerUnit(50.0f);
    EXPECT_FLOAT_EQ(rootApi->get_referencePixelsPerUnit(), 50.0f);

    // 70000 - 65536 = 4464: the order wraps at 16 bits without raising.
    rootApi->set_sortingOrder(70000);
    EXPECT_EQ(rootApi->get_sortingOrder(), 4464) << "the low 16 bits, signed";
    nestedApi->set_sortingOrder(5);
    EXPECT_EQ(nestedApi->get_sortingOrder(), 4464) << "a nested canvas without override follows the root";
    nestedApi->set_overrideSorting(true);
    EXPECT_TRUE(nestedApi->get_overrideSorting());
    // The order is written again once the override is on, so nothing here depends on what became
    // of the 5 written earlier.
    nestedApi->set_sortingOrder(5);
    EXPECT_EQ(nestedApi->get_sortingOrder(), 5);
    rootApi->set_overrideSorting(true);
    EXPECT_FALSE(rootApi->get_overrideSorting()) << "no effect on a root";

    Api::Material* material = Api::Canvas::GetDefaultCanvasMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(Api::Canvas::GetDefaultCanvasMaterial(), material) << "made once";
    EXPECT_NE(Api::Canvas::GetETC1SupportedCanvasMaterial(), material);
    Api::Object::DestroyImmediate(rootApi, false);
    // The script object is still there after its native object is destroyed, and a getter on it
    // raises.
    EXPECT_EQ(Raised([&] { rootApi->get_scaleFactor(); }), "System.NullReferenceException: ");
}

TEST_F(CanvasComponentsApi, WillRenderCanvasesRunsHandlersInOrderAndStopsAtARaise)
{
    s_Calls.clear();
    Api::Canvas::SendWillRenderCanvases();
    using Handler = Api::WillRenderCanvases;
    Handler* first = VortanDelegateForCallable<Handler, void>([]() { s_Calls.push_back(1); });
    Handler* second = VortanDelegateForCallable<Handler, void>([]() { s_Calls.push_back(2); });
    Api::Canvas::add_willRenderCanvases(first);
    Api::Canvas::add_willRenderCanvases(second);
    Api::Canvas::ForceCanvasUpdate();
    EXPECT_EQ(s_Calls, (std::vector<int>{1, 2}));

    Handler* before = Api::Canvas::willRenderCanvases;
    // A new delegate around another lambda equals none of the registered ones, so the chain must
    // remain the very same object.
    Api::Canvas::remove_willRenderCanvases(VortanDelegateForCallable<Handler, void>([]() {}));
    EXPECT_EQ(Api::Canvas::willRenderCanvases, before) << "removing a stranger changes nothing";

    // Taking second out and adding it after the raising handler makes the order 1, 3, 2. The 2
    // missing from the result then proves that the raise ended the run, and the exception reaches
    // the caller of SendWillRenderCanvases.
    Api::Canvas::remove_willRenderCanvases(second);
    Api::Canvas::add_willRenderCanvases(VortanDelegateForCallable<Handler, void>([]() {
        s_Calls.push_back(3);
        VortanThrow<System::InvalidOperationException>("rebuild failed");
    }));
    Api::Canvas::add_willRenderCanvases(second);
    s_Calls.clear();
    EXPECT_EQ(Raised([] { Api::Canvas::SendWillRenderCanvases(); }), "System.InvalidOperationException: rebuild failed");
    EXPECT_EQ(s_Calls, (std::vector<int>{1, 3})) << "the handler after the raise does not run";
}

TEST_F(CanvasComponentsApi, CanvasGroupsClampAlphaAndAnswerRaycastsWithTheirFlag)
{
    UI::Canvas* canvas = MakeCanvas("Canvas");
    UI::CanvasGroup* group = MakeObject("Group", ObjectOf(canvas), {"RectTransform", "CanvasGroup"})->GetComponent<UI::CanvasGroup>();
    auto* api = ScriptOf<Api::CanvasGroup>(group);
    api->set_alpha(2.0f);
    EXPECT_FLOAT_EQ(api->get_alpha(), 1.0f);
    api->set_alpha(0.25f);
    EXPECT_FLOAT_EQ(group->GetAlpha(), 0.25f);
    EXPECT_TRUE(api->get_interactable());
    EXPECT_FALSE(api->get_ignoreParentGroups());
    for (bool blocks : {true, false})
    {
        // Written on the native side and read through the script object; both values are tried, so
        // a constant answer would fail.
        group->SetBlocksRaycasts(blocks);
        EXPECT_EQ(api->get_blocksRaycasts(), blocks);
        EXPECT_EQ(api->AcceptsRaycastAt(Api::Vector2(0.0f, 0.0f), nullptr), blocks);
        EXPECT_EQ(api->AcceptsRaycastAt(Api::Vector2(-1e6f, 3e7f), nullptr), blocks) << "the point is not consulted";
    }
}

TEST_F(CanvasComponentsApi, RendererCallsReachTheElementAndTheTwoArgumentMaterialSetterKeepsSlots)
{
    UI::Canvas* canvas = MakeCanvas("Canvas");
    UI::CanvasRenderer* inside = MakeRenderer("Inside", ObjectOf(canvas));
    UI::CanvasRenderer* outside = MakeRenderer("Outside", nullptr);
    auto* api = ScriptOf<Api::CanvasRenderer>(inside);

    api->SetColor(Api::Color(0.5f, 0.25f, 1.0f, 0.75f));
    EXPECT_FLOAT_EQ(api->GetColor().g, 0.25f);
    EXPECT_FLOAT_EQ(inside->GetColor().a, 0.75f);
    api->EnableRectClipping(Api::Rect(1.0f, 2.0f, 30.0f, 40.0f));
    EXPECT_TRUE(inside->GetClipping());
    EXPECT_FLOAT_EQ(inside->GetClipRect().width, 30.0f);
    api->DisableRectClipping();
    EXPECT_FALSE(inside->GetClipping());
    api->set_cull(true);
    EXPECT_TRUE(api->get_cull());
    api->set_hasPopInstruction(true);
    EXPECT_TRUE(inside->GetHasPopInstruction());
    EXPECT_EQ(ScriptOf<Api::CanvasRenderer>(outside)->get_absoluteDepth(), -1) << "not under a canvas";

    Material* first = MakeAsset<Material>();
    Material* second = MakeAsset<Material>();
    // Two texels wide and one high, so the 2 expected in the texel size's z cannot be the height.
    Texture2D* texture = MakeTexture(2, 1, {ColorRGBAf(1, 1, 1, 1), ColorRGBAf(1, 1, 1, 1)});
    EXPECT_EQ(api->get_materialCount(), 0);
    api->SetMaterialAndTexture(ScriptOf<Api::Material>(first), ScriptOf<Api::Texture>(texture));
    EXPECT_EQ(api->get_materialCount(), 1) << "at least one slot";
    EXPECT_EQ(inside->GetMaterials()[0], first->GetInstanceID());
    EXPECT_FLOAT_EQ(inside->GetTexelSize().z, 2.0f) << "the texture's width reached the renderer";
    api->set_materialCount(3);
    // Slot 2 is the last of three. The next call writes slot 0 and must neither shrink the count
    // to one nor touch this entry.
    api->SetMaterial(ScriptOf<Api::Material>(first), 2);
    api->SetMaterialAndTexture(ScriptOf<Api::Material>(second), nullptr);
    EXPECT_EQ(api->get_materialCount(), 3) << "three slots stay three";
    EXPECT_EQ(inside->GetMaterials()[0], second->GetInstanceID());
    EXPECT_EQ(inside->GetMaterials()[2], first->GetInstanceID()) << "only slot 0 changes";

    LogCapture log;
    // Index 3 is one past the last of three slots: the call logs an error and raises nothing, and
    // slot 2 stays as it was. The pop materials have their own count, so index 0 is valid there
    // after set_popMaterialCount(1).
    api->SetMaterial(ScriptOf<Api::Material>(second), 3);
    api->set_popMaterialCount(1);
    api->SetPopMaterial(ScriptOf<Api::Material>(second), 0);
    EXPECT_EQ(inside->GetPopMaterials()[0], second->GetInstanceID());
    EXPECT_EQ(log.CountContaining("Failed setting material. Index is out of bounds.", kLogTypeError), 1u);
    EXPECT_EQ(inside->GetMaterials()[2], first->GetInstanceID());

    api->SetMesh(ScriptOf<Api::Mesh>(MakeCanvasQuad(0, 0, 10, 10)));
    EXPECT_NE(inside->GetMeshData(), nullptr);
    api->Clear();
    EXPECT_EQ(inside->GetMeshData(), nullptr);
    auto* gone = ScriptOf<Api::CanvasRenderer>(outside);
    Api::Object::DestroyImmediate(gone, false);
    EXPECT_EQ(Raised([&] { gone->get_cull(); }), "System.NullReferenceException: ");
}

TEST_F(CanvasComponentsApi, VertexStreamsSplitAndAssembleUIVerticesInPlace)
{
    auto* verts = List<Api::UIVertex>::New();
    for (int i = 0; i < 4; ++i)
        verts->Add(Vertex(float(i)));
    auto* positions = List<Api::Vector3>::New();
    auto* colors = List<Api::Color32>::New();
    auto* uv0S = List<Api::Vector2>::New();
    auto* uv1S = List<Api::Vector2>::New();
    auto* normals = List<Api::Vector3>::New();
    auto* tangents = List<Api::Vector4>::New();
    auto* indices = List<int32_t>::New();
    Api::CanvasRenderer::SplitUIVertexStreams(verts, positions, colors, uv0S, uv1S, normals, tangents, indices);
    ASSERT_EQ(indices->get_Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(indices->get_Item(i), i);
    ASSERT_EQ(positions->get_Count(), 4);
    EXPECT_FLOAT_EQ(positions->get_Item(3).z, 5.0f);
    EXPECT_FLOAT_EQ(normals->get_Item(2).y, 2.0f);
    EXPECT_EQ(colors->get_Item(3).r, 3);
    EXPECT_FLOAT_EQ(uv0S->get_Item(1).x, 1.0f);
    EXPECT_FLOAT_EQ(uv1S->get_Item(2).y, 2.0f);
    EXPECT_FLOAT_EQ(tangents->get_Item(3).z, 3.0f);

    auto* quad = List<int32_t>::New();
    for (int index : {0, 1, 2, 2, 3, 0})
        quad->Add(index);
    auto* assembled = List<Api::UIVertex>::New();
    // Taken before the call: the version has to grow when the list is filled, so that an
    // enumerator already running over it can notice the change.
    const int32_t version = assembled->_version;
    Api::CanvasRenderer::CreateUIVertexStream(assembled, positions, colors, uv0S, uv1S, normals, tangents, quad);
    ASSERT_EQ(assembled->get_Count(), 6);
    EXPECT_GT(assembled->_version, version);
    // Places 2 and 3 of the quad both hold index 2, so they must be equal copies; place 4 holds
    // index 3 and place 5 index 0.
    EXPECT_TRUE(SameVertex(assembled->get_Item(2), assembled->get_Item(3)));
    EXPECT_TRUE(SameVertex(assembled->get_Item(4), verts->get_Item(3)));
    EXPECT_TRUE(SameVertex(assembled->get_Item(5), verts->get_Item(0)));

    // An empty vertex list empties the index list and still counts as a change.
    auto* none = List<Api::UIVertex>::New();
    const int32_t indexVersion = indices->_version;
    Api::CanvasRenderer::SplitUIVertexStreams(none, positions, colors, uv0S, uv1S, normals, tangents, indices);
    EXPECT_EQ(indices->get_Count(), 0);
    EXPECT_EQ(positions->get_Count(), 0);
    EXPECT_GT(indices->_version, indexVersion);

    // An index past the component lists raises and leaves the vertex list as it was.
    quad->Add(9);
    // positions was emptied by the split above, so already the first index in quad lies past it;
    // the 9 would be out of range for four vertices as well. The six vertices still there are
    // those of the first assembly.
    EXPECT_EQ(Raised([&] { Api::CanvasRenderer::CreateUIVertexStream(assembled, positions, colors, uv0S, uv1S, normals, tangents, quad); })
                  .rfind("System.IndexOutOfRangeException", 0),
              0u);
    EXPECT_EQ(assembled->get_Count(), 6);
}
