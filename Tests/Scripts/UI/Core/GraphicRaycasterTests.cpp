/*
 * Checks which graphics GraphicRaycaster reports under a screen point, in what order and at what
 * distance. The fixture builds on GraphicSuite's canvas and adds a raycaster, a pointer record and
 * a result list. A graphic must go through DrawFrame before it can be hit, so tests create their
 * graphics, draw a frame and then call HitsAt, which returns the names of the hit objects. The
 * screen manager and the physics query cache are shared beyond one test, so changes made there are
 * undone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/UI/CanvasRegistry.h"
#include "Scripts/EngineApi/Quaternion.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/UI/Core/GraphicRaycaster.h"
#include "Scripts/UI/PhysicsQueryCache.h"
#include "Tests/Scripts/UI/Core/DrawingTestSupport.h"

using namespace DrawingTests;
using TavixEngine::EventSystems::HitList;
using TavixEngine::EventSystems::PointerEventRecord;
using TavixEngine::EventSystems::RaycastResult;

namespace
{
constexpr int kScreenWidth = 200;
constexpr int kScreenHeight = 100;

std::string NameOf(TavixEngine::GameObject* object)
{
    return object != nullptr ? object->get_name()->ToUtf8() : std::string("(none)");
}

// An overlay canvas of the screen's size with a graphic raycaster; graphics are numbered by the
// canvas only once it has drawn them.
class GraphicRaycasterSuite : public GraphicSuite
{
protected:
    void SetUp() override
    {
        // Creates a screen manager if none exists and remembers that, so TearDown removes just
        // what this fixture made. The size is set before the base SetUp, which creates the canvas
        // and runs its first frame.
        m_OwnsScreen = GetScreenManagerPtr() == nullptr;
        if (m_OwnsScreen)
            InitScreenManager();
        ScreenManagerIPhone::SetScreenSize(kScreenWidth, kScreenHeight);
        GraphicSuite::SetUp();
        m_Raycaster = m_CanvasObject->AddComponentOfType<GraphicRaycaster>();
        m_Record = VortanNew<PointerEventRecord>(nullptr);
        m_Results = HitList::New();
    }
    void TearDown() override
    {
        // The base goes first because it still runs a frame, which then finds the screen in place.
        GraphicSuite::TearDown();
        ScreenManagerIPhone::SetScreenSize(0, 0);
        if (m_OwnsScreen)
            CleanupScreenManager();
    }
    void DrawFrame()
    {
        // Frame rebuilds the meshes; the two registry calls then let the canvas draw them, which
        // gives the graphics their numbers.
        Frame();
        ::UI::CanvasRegistry::UpdateRects();
        ::UI::CanvasRegistry::WillRenderCanvases();
    }
    // The names of the objects hit at a screen point, in result order.
    Strings HitsAt(Vector2 point)
    {
        // CastPointer appends to the list, so hits of an earlier call would otherwise be returned
        // again.
        m_Results->Clear();
        m_Record->screenPoint = point;
        m_Raycaster->CastPointer(m_Record, m_Results);
        Strings names;
        for (int32_t i = 0; i < m_Results->get_Count(); ++i)
            names.push_back(NameOf(m_Results->get_Item(i).m_GameObject));
        return names;
    }
    static Vector2 Centre() { return Vector2(kScreenWidth / 2.0f, kScreenHeight / 2.0f); }

    bool m_OwnsScreen = false;
    GraphicRaycaster* m_Raycaster = nullptr;
    PointerEventRecord* m_Record = nullptr;
    HitList* m_Results = nullptr;
};
} // namespace

TEST_F(GraphicRaycasterSuite, DrawnGraphicsUnderThePointComeTopmostFirstWithZeroDistance)
{
    // Around the centre at x = 100, "back" covers 70 to 130, "front" 90 to 150 and "aside" 20 to
    // 40. "deaf" lies under the point too but does not accept raycasts.
    NewGraphic("back", Vector2(0.0f, 0.0f), Vector2(60.0f, 60.0f));
    NewGraphic("front", Vector2(20.0f, 0.0f), Vector2(60.0f, 60.0f));
    NewGraphic("deaf", Vector2(0.0f, 0.0f), Vector2(60.0f, 60.0f))->SetAcceptsRaycasts(false);
    NewGraphic("aside", Vector2(-70.0f, 0.0f), Vector2(20.0f, 20.0f));
    Frame(); // rebuilt, but not yet numbered by the canvas
    EXPECT_TRUE(HitsAt(Centre()).empty()) << "undrawn graphics are never hit";

    DrawFrame();
    m_Results->Clear();
    // Takes index 0, which is why the hits below are read from 1 and 2 and carry those numbers as
    // hitIndex.
    m_Results->Add(RaycastResult{}); // another raycaster's hit before ours
    m_Record->screenPoint = Centre();
    m_Raycaster->CastPointer(m_Record, m_Results);
    ASSERT_EQ(m_Results->get_Count(), 3);
    const RaycastResult front = m_Results->get_Item(1);
    const RaycastResult back = m_Results->get_Item(2);
    EXPECT_EQ(NameOf(front.m_GameObject), "front");
    EXPECT_EQ(NameOf(back.m_GameObject), "back");
    EXPECT_GT(front.drawDepth, back.drawDepth);
    EXPECT_EQ(front.hitIndex, 1.0f);
    EXPECT_EQ(back.hitIndex, 2.0f);
    EXPECT_EQ(front.hitDistance, 0.0f);
    EXPECT_EQ(front.raycaster, m_Raycaster);
    EXPECT_EQ(front.screenPoint.x, Centre().x);

    // x = 75 is inside "back" and short of "front", which starts at 90; x = 30 falls in "aside"
    // alone.
    EXPECT_EQ(HitsAt(Vector2(Centre().x - 25.0f, Centre().y)), (Strings{"back"})) << "left of the front graphic";
    EXPECT_EQ(HitsAt(Vector2(Centre().x - 70.0f, Centre().y)), (Strings{"aside"}));
    EXPECT_TRUE(HitsAt(Vector2(-1.0f, Centre().y)).empty()) << "off the screen";
    EXPECT_TRUE(HitsAt(Vector2(Centre().x, kScreenHeight + 1.0f)).empty());
}

TEST_F(GraphicRaycasterSuite, AGraphicFacingAwayIsSkippedUnlessReversedGraphicsCount)
{
    PlainGraphic* turned = NewGraphic("turned", Vector2(0.0f, 0.0f), Vector2(60.0f, 60.0f));
    // Half a turn about y keeps the quad over the centre and points its face away, so the facing
    // test alone decides.
    turned->get_transform()->SetLocalEulerDegrees(Vector3(0.0f, 180.0f, 0.0f));
    DrawFrame();
    EXPECT_TRUE(HitsAt(Centre()).empty());
    m_Raycaster->set_ignoreReversedGraphics(false);
    EXPECT_EQ(HitsAt(Centre()), (Strings{"turned"}));
}

TEST_F(GraphicRaycasterSuite, AScreenWithoutSizeHasNoHits)
{
    NewGraphic("quad", Vector2(0.0f, 0.0f), Vector2(60.0f, 60.0f));
    DrawFrame();
    // Shows that the quad can be hit, so the empty results below come from the screen size.
    ASSERT_EQ(HitsAt(Centre()), (Strings{"quad"}));
    ScreenManagerIPhone::SetScreenSize(0, 0);
    EXPECT_TRUE(HitsAt(Centre()).empty());
    EXPECT_TRUE(HitsAt(Vector2(0.0f, 0.0f)).empty());
}

TEST_F(GraphicRaycasterSuite, AnOverlayCanvasRanksByItsSortingOrderAndCastsWithoutCamera)
{
    m_Canvas->set_sortingOrder(7);
    EXPECT_EQ(TavixEngine::EventSystems::UiRaycasterBase::SortOrderPriorityOf(m_Raycaster), 7);
    EXPECT_EQ(TavixEngine::EventSystems::UiRaycasterBase::CastCameraOf(m_Raycaster), nullptr);
}

namespace
{
// BlockerAhead is installed by address with a fixed signature, so the distance reaches it through
// this variable.
float s_BlockerDistance = 0.0f;

bool BlockerAhead(TavixEngine::Ray, TavixEngine::RaycastHit& hit, float, int32_t)
{
    hit.m_Distance = s_BlockerDistance;
    return true;
}
} // namespace

TEST_F(GraphicRaycasterSuite, OnAWorldCanvasHitsLieAlongTheCameraRayAndAPhysicsObjectInFrontHidesThem)
{
    Node* eye = m_Objects.Object("eye");
    auto* camera = eye->AddComponentOfType<TavixEngine::Camera>();
    // The board stays at z = 0, so the eye is 10 units from it; a near plane at 0.3, say, makes
    // the hit distance 9.7.
    eye->get_transform()->set_position(Vector3(0.0f, 0.0f, -10.0f));
    auto* canvas = NativeOf<::UI::Canvas>(m_Canvas);
    canvas->SetStoredRenderMode(::UI::WorldSpace);
    canvas->SetStoredCamera(static_cast<::Camera*>(ScriptingObjectToNative(camera)));
    VortanAs<TavixEngine::RectTransform>(m_CanvasObject->get_transform())->set_sizeDelta(Vector2(40.0f, 40.0f));
    NewGraphic("board", Vector2(0.0f, 0.0f), Vector2(40.0f, 40.0f));
    DrawFrame();
    ASSERT_EQ(TavixEngine::EventSystems::UiRaycasterBase::CastCameraOf(m_Raycaster), camera);

    ASSERT_EQ(HitsAt(Centre()), (Strings{"board"}));
    // The ray starts on the near plane.
    EXPECT_NEAR(m_Results->get_Item(0).hitDistance, 10.0f - camera->get_nearClipPlane(), 1e-3f);

    PhysicsQueryCache* physics = PhysicsQueryCache::Instance();
    // The cache instance is shared, so the real query is kept and restored at the end. The checks
    // in between are EXPECT, which do not leave the test early and so cannot skip the restore.
    const PhysicsQueryCache::FirstHit3DCall real = physics->FirstHit3D;
    physics->FirstHit3D = &BlockerAhead;
    m_Raycaster->set_blockingObjects(BlockerKind::BlockPhysics3D);
    // The graphic is less than 10 away along the ray: a blocker at 5 is nearer and hides it, one
    // at 15 is farther and does not.
    s_BlockerDistance = 5.0f;
    EXPECT_TRUE(HitsAt(Centre()).empty()) << "a collider between the camera and the graphic";
    s_BlockerDistance = 15.0f;
    EXPECT_EQ(HitsAt(Centre()), (Strings{"board"})) << "a collider behind the graphic";
    physics->FirstHit3D = real;
}
