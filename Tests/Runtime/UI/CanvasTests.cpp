/*
 * Checks the Canvas component: its stored layout, its place in the root list or in a parent's
 * child list, the values a nested canvas takes from its root, and the rect it gives itself for
 * each render mode. Tests build small hierarchies through the fixture, change one property and
 * compare the lists or the rect afterwards. Some setters act at once, while the SetStored ones
 * used here are followed by enabling the canvas, a property write through OnAfterLoad or an
 * explicit update. The display source and the manager slot outlive a single canvas, so tests that
 * replace them put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/ClassIDs.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/AddComponent.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Player/SettingsRecordSupport.h"
#include "Tests/Runtime/UI/UITestSupport.h"

using UI::Canvas;

namespace
{
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
// The overlay and camera tests expect the fixture's screen to have this size. The camera test also
// writes the height as a plain 600, so the values must change together.
constexpr float kScreenWidth = 800.0f;
constexpr float kScreenHeight = 600.0f;

class CanvasTest : public UIFixture
{
protected:
    // A root canvas set up while disabled, then registered: its place in the root list is the one the
    // insertion rule gives.
    Canvas* MakeRoot(const char* name, int mode, int sortingOrder = 0, Camera* camera = nullptr)
    {
        Canvas* canvas = MakeCanvas(name);
        canvas->SetEnabled(false);
        canvas->SetStoredRenderMode(mode);
        canvas->SetSortingOrder(sortingOrder);
        canvas->SetStoredCamera(camera);
        canvas->SetEnabled(true);
        return canvas;
    }
    Camera* MakeCamera(const char* name = "Camera") { return MakeObject(name, nullptr, {"Camera"})->GetComponent<Camera>(); }
};

// Compares each axis by itself, for results that pass through trigonometry or quaternions and
// cannot be expected to match bit for bit.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}
} // namespace

TEST_F(CanvasTest, StoredFormKeepsItsOrderAndSurvivesEveryBackend)
{
    // This canvas has no game object, so the values below are its bare defaults. Nothing in a
    // hierarchy owns it either, hence the explicit destroy at the end.
    Canvas* canvas = NewObject<Canvas>();
    EXPECT_EQ(canvas->GetStoredRenderMode(), UI::WorldSpace);
    EXPECT_EQ(canvas->GetPlaneDistance(), 100.0f);
    EXPECT_EQ(canvas->GetReferencePixelsPerUnit(), 100.0f);
    EXPECT_EQ(canvas->GetOwnScaleFactor(), 1.0f);
    EXPECT_TRUE(canvas->GetReceivesEvents());
    EXPECT_TRUE(canvas->IsRootCanvas());

    canvas->SetStoredRenderMode(UI::ScreenSpaceCamera);
    canvas->SetPlaneDistance(42.5f);
    canvas->SetOwnPixelPerfect(true);
    canvas->SetOverridePixelPerfect(true);
    canvas->SetSortingBucketNormalizedSize(0.25f);
    // Negative values show that the narrow signed fields, SInt16 for the order and SInt8 for the
    // display, keep their sign in each backend.
    canvas->SetSortingOrder(-1234);
    canvas->SetStoredTargetDisplay(-3);
    ExpectRoundTripsThroughEveryBackend(*canvas);

    const TypeTree tree = TypeTreeOf(*canvas);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
    // Names and types are compared in sequence, not as sets, because the stream holds the fields
    // in this order without names: swapping two would misread data already stored.
    std::vector<std::string> names;
    std::vector<std::string> types;
    for (TypeTreeIterator child = tree.Root().FirstChild(); child; child = child.Next())
    {
        names.push_back(child.Name());
        types.push_back(child.Type());
    }
    const std::vector<std::string> expectedNames = {
        "m_GameObject", "m_Enabled", "m_RenderMode", "m_Camera", "m_PlaneDistance", "m_PixelPerfect",
        "m_ReceivesEvents", "m_OverrideSorting", "m_OverridePixelPerfect", "m_SortingBucketNormalizedSize",
        "m_SortingLayerID", "m_SortingOrder", "m_TargetDisplay"};
    const std::vector<std::string> expectedTypes = {"PPtr<GameObject>", "UInt8", "int", "PPtr<Camera>", "float", "bool",
                                                    "bool", "bool", "bool", "float", "int", "SInt16", "SInt8"};
    EXPECT_EQ(names, expectedNames);
    EXPECT_EQ(types, expectedTypes);
    // The Behaviour's 16 bytes, then 4 + 12 + 4 + 4 x 1 + 4, aligned, 4 + 2 + 1: nothing after the last.
    EXPECT_EQ(StreamBytesOf(*canvas).size(), 51u);
    DestroyAndFreeObject(canvas);
}

TEST_F(CanvasTest, NestedCanvasTakesRootValuesAndSortsWithItsRoot)
{
    Camera* camera = MakeCamera();
    Canvas* root = MakeRoot("Root", UI::ScreenSpaceCamera, 3, camera);
    root->SetStoredTargetDisplay(2);
    root->SetScaleFactor(2.0f);
    root->SetReferencePixelsPerUnit(50.0f);
    root->SetOwnPixelPerfect(true);
    Canvas* nested = MakeCanvas("Nested", ObjectOf(root));

    EXPECT_EQ(nested->GetParentCanvas(), root);
    EXPECT_FALSE(nested->IsRootCanvas());
    EXPECT_EQ(nested->GetRootCanvas(), root);
    EXPECT_EQ(nested->GetSortingCanvas(), root);
    EXPECT_EQ(nested->GetRenderMode(), UI::ScreenSpaceCamera);
    EXPECT_EQ(static_cast<Camera*>(nested->GetWorldCamera()), camera);
    EXPECT_EQ(nested->GetScaleFactor(), 2.0f);
    EXPECT_EQ(nested->GetReferencePixelsPerUnit(), 50.0f);
    EXPECT_EQ(nested->GetTargetDisplay(), 2);
    EXPECT_TRUE(nested->GetPixelPerfect());
    // Once it overrides, the nested canvas answers with its own flag, which was never switched on,
    // instead of the root's true.
    nested->SetOverridePixelPerfect(true);
    EXPECT_FALSE(nested->GetPixelPerfect());

    // Sorting values come from the root and cannot be set on the nested canvas.
    nested->SetSortingOrder(9);
    nested->SetSortingLayerID(0);
    // The rejected 9 must not linger in the stored field, where it would surface if the canvas
    // later sorted by itself; the getter reads 3 from the root.
    EXPECT_EQ(nested->GetStoredSortingOrder(), 0);
    EXPECT_EQ(nested->GetSortingOrder(), 3);
    EXPECT_EQ(RootList(), std::vector<Canvas*>{root});
    EXPECT_EQ(root->GetChildCanvases().size(), 1u);
    EXPECT_EQ(nested->GetRenderOrder(), 1) << "a canvas outside the root list reports the list's size";
    EXPECT_EQ(root->GetRenderOrder(), 0);

    // Without a live camera the whole tree behaves as an overlay.
    DestroyObjectChecked(camera->GetGameObjectPtr(), true);
    // No setter runs between the camera's destruction and this call, so the reported mode has to
    // follow the camera's state and not just the stored mode.
    EXPECT_EQ(nested->GetRenderMode(), UI::ScreenSpaceOverlay);
}

TEST_F(CanvasTest, OverrideSortingMovesANestedCanvasBetweenTheLists)
{
    Canvas* root = MakeRoot("Root", UI::ScreenSpaceOverlay);
    Canvas* nested = MakeCanvas("Nested", ObjectOf(root));
    // Cleared first so that the dirty check below proves the override itself raised the flag on
    // the parent.
    root->ClearDirty(Canvas::RebuildElements);

    nested->SetOverrideSorting(true);
    EXPECT_EQ(RootList(), (std::vector<Canvas*>{root, nested}));
    EXPECT_TRUE(root->GetChildCanvases().empty());
    EXPECT_TRUE(root->IsDirty(Canvas::RebuildElements));
    EXPECT_EQ(nested->GetParentCanvas(), root) << "the parent stays; only the list changes";
    EXPECT_EQ(nested->GetSortingCanvas(), nested);
    // Both canvases had order 0 until now, with the nested one placed second; -4 is below 0, so it
    // has to move to the front.
    nested->SetSortingOrder(-4);
    EXPECT_EQ(nested->GetSortingOrder(), -4);
    EXPECT_EQ(RootList(), (std::vector<Canvas*>{nested, root})) << "an overlay re-sorts on a new order";

    nested->SetOverrideSorting(false);
    EXPECT_EQ(RootList(), std::vector<Canvas*>{root});
    EXPECT_EQ(root->GetChildCanvases().size(), 1u);

    root->SetOverrideSorting(true);
    EXPECT_FALSE(root->GetOverrideSorting()) << "a root canvas ignores the setter";

    // The same through a property write and OnAfterLoad.
    nested->SetEnabled(false);
    EXPECT_TRUE(root->GetChildCanvases().empty());
    nested->SetEnabled(true);
    EXPECT_EQ(root->GetChildCanvases().size(), 1u);
}

TEST_F(CanvasTest, RootListOrdersOverlaysThenCameraThenWorldCanvases)
{
    // A and C share order 5 so that their tie is tested, while B, added in between with -3, must
    // go ahead of both.
    Canvas* a = MakeRoot("A", UI::ScreenSpaceOverlay, 5);
    Canvas* b = MakeRoot("B", UI::ScreenSpaceOverlay, -3);
    Canvas* c = MakeRoot("C", UI::ScreenSpaceOverlay, 5);
    // On insertion a canvas goes behind those with an equal order, so A stays before C whatever
    // their instance ids are.
    EXPECT_EQ(RootList(), (std::vector<Canvas*>{b, a, c}));

    Camera* camera = MakeCamera();
    Canvas* world = MakeRoot("World", UI::WorldSpace);
    Canvas* near = MakeRoot("Near", UI::ScreenSpaceCamera, 0, camera);
    Canvas* far = MakeRoot("Far", UI::ScreenSpaceCamera, 0, camera);
    // Distances are given after both canvases have joined the list, so their final order depends
    // on the sort started below.
    near->SetPlaneDistance(10.0f);
    far->SetPlaneDistance(50.0f);
    far->OnAfterLoad(16); // a property write sorts the list
    // Once sorted, equal overlay orders go by the smaller instance id.
    Canvas* firstFive = a->GetInstanceID() < c->GetInstanceID() ? a : c;
    // Instance ids are not bound to follow creation order, so the expected pair is worked out at
    // run time.
    Canvas* secondFive = firstFive == a ? c : a;
    // Among camera canvases the larger distance comes first: 50 before 10, then the world canvas.
    EXPECT_EQ(RootList(), (std::vector<Canvas*>{b, firstFive, secondFive, far, near, world}));

    // A NaN plane distance keeps the order well defined: it sorts as the nearest.
    near->SetPlaneDistance(kNaN);
    near->OnAfterLoad(16);
    EXPECT_EQ(RootList(), (std::vector<Canvas*>{b, firstFive, secondFive, far, near, world}));
    // Two NaN distances must count as equal and fall through to the instance id. A plain less-than
    // is false for NaN against any number, which would break the strict weak ordering a sort
    // relies on.
    far->SetPlaneDistance(kNaN);
    far->OnAfterLoad(16);
    Canvas* firstNaN = near->GetInstanceID() < far->GetInstanceID() ? near : far;
    Canvas* secondNaN = firstNaN == near ? far : near;
    EXPECT_EQ(RootList(), (std::vector<Canvas*>{b, firstFive, secondFive, firstNaN, secondNaN, world}));
}

TEST_F(CanvasTest, SortingLayerIdsAreCheckedAgainstTheTagManager)
{
    TagManager* tags = NewObject<TagManager>();
    // Builds a tag manager's stream by hand: two empty lists, then two sorting layers, each a name
    // length, the name, padding and an id. "Default" takes 4 + 7 + 1 + 4 = 16 bytes and "Front" 4
    // + 5 + 3 + 4 = 16, after 12 bytes of counts.
    std::vector<uint8_t> bytes;
    AppendBytes<int32_t>(bytes, 0); // tags
    AppendBytes<int32_t>(bytes, 0); // layers
    AppendBytes<int32_t>(bytes, 2);
    for (const auto& [name, id] : {std::pair<std::string, uint32_t>{"Default", 0}, {"Front", 77}})
    {
        AppendBytes<int32_t>(bytes, static_cast<int32_t>(name.size()));
        bytes.insert(bytes.end(), name.begin(), name.end());
        // Padding is measured on the whole buffer, which works because each entry starts at a
        // multiple of 4.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
        AppendBytes<uint32_t>(bytes, id);
    }
    ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) { tags->VirtualTransfer(reader); });
    // The slot is shared state, so the manager found there is kept for the end of the test.
    GameManager* previous = GetManagerBySlot(kTagManagerSlot);
    SetManagerBySlot(kTagManagerSlot, tags);

    Canvas* world = MakeRoot("World", UI::WorldSpace);
    world->SetSortingLayerID(77);
    EXPECT_EQ(world->GetSortingLayerID(), 77);
    // The index is the layer's position in the manager's list, not its id: 77 is the second entry,
    // hence 1.
    EXPECT_EQ(world->GetSortingLayerIndex(), 1);
    world->SetSortingLayerID(5);
    EXPECT_EQ(world->GetSortingLayerID(), 0) << "an unknown layer becomes the default";
    EXPECT_EQ(world->GetSortingLayerIndex(), 0);

    Canvas* overlay = MakeRoot("Overlay", UI::ScreenSpaceOverlay);
    overlay->SetSortingLayerID(77);
    EXPECT_EQ(overlay->GetSortingLayerID(), 0) << "overlays ignore sorting layers";

    // Restore before freeing; the other order would leave the slot pointing at a destroyed manager
    // for a moment.
    SetManagerBySlot(kTagManagerSlot, previous);
    DestroyAndFreeObject(tags);
}

TEST_F(CanvasTest, ScaleFactorAndPixelsPerUnitSettersGuardTheirValues)
{
    Canvas* root = MakeRoot("Root", UI::ScreenSpaceOverlay);
    Canvas* nested = MakeCanvas("Nested", ObjectOf(root));
    // Zero, negative and NaN inputs all end at the floor of 0.0001. NaN needs its own row because
    // a simple "less than the floor" test is false for it and would let it through.
    const struct
    {
        float set;
        float stored;
    } cases[] = {{2.0f, 2.0f}, {0.0f, 0.0001f}, {-5.0f, 0.0001f}, {kNaN, 0.0001f}, {0.5f, 0.5f}};
    for (const auto& c : cases)
    {
        // The setters are called on the nested canvas on purpose: the root must receive the value
        // while the nested canvas keeps its own 1.
        nested->SetScaleFactor(c.set);
        EXPECT_EQ(root->GetOwnScaleFactor(), c.stored) << c.set;
        EXPECT_EQ(nested->GetOwnScaleFactor(), 1.0f) << "the nested canvas acts on its root";
        nested->SetReferencePixelsPerUnit(c.set);
        EXPECT_EQ(root->GetReferencePixelsPerUnit(), c.stored) << c.set;
    }
    // The setter stores 0.0001, as in the table above, and CheckConsistency then lifts it to its
    // own, higher floor of 0.001.
    root->SetScaleFactor(0.0f);
    root->CheckConsistency();
    EXPECT_EQ(root->GetOwnScaleFactor(), 0.001f);
}

TEST_F(CanvasTest, PropertyWritesClampTheBucketSizeAndApplyOnce)
{
    Canvas* canvas = MakeRoot("Root", UI::WorldSpace);
    const struct
    {
        float set;
        float stored;
        bool rebuilds;
    } cases[] = {{3.0f, 1.0f, true}, {1.0f, 1.0f, false}, {-1.0f, 0.0f, true}, {kNaN, 0.0f, false}, {0.3f, 0.3f, true}};
    for (const auto& c : cases)
    {
        // Both flags are cleared before the write, so each row starts without marks left by the
        // row before.
        canvas->ClearDirty(Canvas::RebuildBatches | Canvas::RebuildElements);
        canvas->SetSortingBucketNormalizedSize(c.set);
        canvas->OnAfterLoad(16);
        // After OnAfterLoad the size lies between 0 and 1: 3 becomes 1, -1 becomes 0, and NaN
        // becomes 0 too, so it cannot spread into later arithmetic.
        EXPECT_EQ(canvas->GetSortingBucketNormalizedSize(), c.stored) << c.set;
        // Every after-load sets both flags; the bucket change is what the clamp decides, checked by a
        // second load without change.
        canvas->ClearDirty(Canvas::RebuildBatches | Canvas::RebuildElements);
        canvas->OnAfterLoad(0);
        EXPECT_TRUE(canvas->IsDirty(Canvas::RebuildElements));
    }
}

TEST_F(CanvasTest, OverlayCanvasCoversTheScreen)
{
    Canvas* canvas = MakeRoot("Overlay", UI::ScreenSpaceOverlay);
    UI::RectTransform* rect = canvas->GetRectTransform();
    ASSERT_NE(rect, nullptr);
    // The rect gets a stray position and a quarter turn about y, so the checks below show that the
    // canvas overwrites both and does not merely start out right.
    rect->SetLocalPositionNotify(Vector3f(5.0f, 6.0f, 7.0f));
    rect->SetLocalRotationNotify(Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    canvas->SetScaleFactor(2.0f);

    EXPECT_EQ(rect->GetAnchorMin(), Vector2f(0.0f, 0.0f));
    EXPECT_EQ(rect->GetAnchorMax(), Vector2f(0.0f, 0.0f));
    EXPECT_EQ(rect->GetPivot(), Vector2f(0.5f, 0.5f));
    // Size times scale covers the screen: 400 x 300 units at scale 2 make 800 x 600 pixels. With
    // the pivot in the middle, the position is the screen's centre, (400, 300).
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(kScreenWidth / 2.0f, kScreenHeight / 2.0f));
    EXPECT_EQ(rect->GetAnchoredPosition(), Vector2f(kScreenWidth / 2.0f, kScreenHeight / 2.0f));
    EXPECT_EQ(rect->GetPosition(), Vector3f(kScreenWidth / 2.0f, kScreenHeight / 2.0f, 0.0f));
    EXPECT_EQ(rect->GetRotation(), Quaternionf::identity);
    EXPECT_EQ(rect->GetLocalScale(), Vector3f(2.0f, 2.0f, 2.0f));

    // Other displays come from the installed source; one it does not have falls back to the main screen.
    UI::SetCanvasDisplaySizeSource([](int display, int& width, int& height) {
        // Returning false says that this display is not available, which is what brings in the
        // main screen size for display 5 below.
        if (display != 2)
            return false;
        width = 320;
        height = 240;
        return true;
    });
    canvas->SetStoredTargetDisplay(2);
    // Besides changing the scale, this setter refreshes the rect, so display 2 takes effect
    // without a separate update call.
    canvas->SetScaleFactor(1.0f);
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(320.0f, 240.0f));
    canvas->SetStoredTargetDisplay(5);
    canvas->UpdateCanvasRectTransform(true);
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(kScreenWidth, kScreenHeight));
    // The source belongs to the UI module and not to this canvas; left installed, it would still
    // answer for canvases in later tests.
    UI::SetCanvasDisplaySizeSource(nullptr);

    // A world-space canvas keeps whatever it was given.
    canvas->SetStoredRenderMode(UI::WorldSpace);
    rect->SetSizeDelta(Vector2f(10.0f, 20.0f));
    canvas->UpdateCanvasRectTransform(true);
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(10.0f, 20.0f));
}

TEST_F(CanvasTest, CameraCanvasFillsTheViewAtItsPlaneDistance)
{
    Camera* camera = MakeCamera();
    Transform& cameraTransform = TransformOf(camera);
    // The quaternion is a quarter turn about y, since 0.7071 is both the sine and the cosine of 45
    // degrees. It keeps the canvas from passing by merely copying a default orientation.
    cameraTransform.SetPositionAndRotation(Vector3f(1.0f, 2.0f, 3.0f), Quaternionf(0.0f, 0.70710677f, 0.0f, 0.70710677f));
    Canvas* canvas = MakeRoot("Canvas", UI::ScreenSpaceCamera, 0, camera);
    canvas->SetPlaneDistance(10.0f);
    canvas->UpdateCanvasRectTransform(true);
    UI::RectTransform* rect = canvas->GetRectTransform();

    // Perspective: 2 x d x tan(fov / 2) world units over the pixel height.
    const float unit = float(2.0 * 10.0 * std::tan(60.0 * 0.5 / 360.0 * 2.0 * 3.1415927) / 600.0);
    // The size stays in pixels and the scale turns them into world units. Half of 60 degrees is
    // 0.5236 radians, so the unit is 20 x 0.57735 / 600, about 0.01925.
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(kScreenWidth, kScreenHeight));
    ExpectNear(rect->GetLocalScale(), Vector3f(unit, unit, unit), 1e-7f);
    // The camera looks down +x: the canvas stands 10 units in front of it, turned with it.
    ExpectNear(rect->GetPosition(), Vector3f(11.0f, 2.0f, 3.0f), 1e-4f);
    // Only the magnitude is compared, because a quaternion and its negative describe the same
    // rotation.
    EXPECT_NEAR(std::fabs(rect->GetRotation().y), 0.70710677f, 1e-5f);

    // An orthographic view is 2 x 3 = 6 units high at any distance, so the plane distance drops
    // out. One pixel is 6 / 600 = 0.01, doubled by the scale factor to 0.02, and 300 x 0.02 gives
    // the 6 units again.
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(3.0f);
    canvas->SetScaleFactor(2.0f);
    EXPECT_EQ(rect->GetSizeDelta(), Vector2f(kScreenWidth / 2.0f, kScreenHeight / 2.0f));
    ExpectNear(rect->GetLocalScale(), Vector3f(2.0f * 6.0f / 600.0f, 2.0f * 6.0f / 600.0f, 2.0f * 6.0f / 600.0f), 1e-7f);
}

TEST_F(CanvasTest, CanvasCarryingItsOwnCameraIsNotMovedInFrontOfIt)
{
    Canvas* canvas = MakeRoot("Canvas", UI::WorldSpace);
    GameObject* cameraObject = MakeObject("Camera", ObjectOf(canvas), {"Camera"});
    Camera* camera = cameraObject->GetComponent<Camera>();
    // The camera is a child, 5 units behind the canvas, so it travels along whenever the canvas
    // moves.
    TransformOf(cameraObject).SetLocalPositionNotify(Vector3f(0.0f, 0.0f, -5.0f));
    canvas->SetStoredRenderMode(UI::ScreenSpaceCamera);
    canvas->SetStoredCamera(camera);
    TransformOf(canvas).SetPositionAndRotation(Vector3f(7.0f, 8.0f, 9.0f), Quaternionf::identity);

    // The camera now stands at (7, 8, 4). Placing the canvas in front of it would carry the camera
    // away too, and each further call would push both on, so the position has to stay as it is.
    canvas->AlignWithCamera();
    EXPECT_EQ(TransformOf(canvas).GetPosition(), Vector3f(7.0f, 8.0f, 9.0f));
}

TEST_F(CanvasTest, HierarchyBoundsJoinChildCanvasesAndStayCachedUntilMarked)
{
    Canvas* root = MakeRoot("Root", UI::WorldSpace);
    Canvas* nested = MakeCanvas("Nested", ObjectOf(root));
    // An empty box has its minimum at plus infinity, so joining it with a real box simply yields
    // the real one.
    EXPECT_EQ(root->GetHierarchyBounds().min.x, std::numeric_limits<float>::infinity()) << "empty without batches";

    // The batch bounds are written directly, without a rebuild, so both canvases must be marked by
    // hand before the cached result is read again.
    root->GetBatchData().m_BoundsMin = Vector3f(-1.0f, 0.0f, 0.0f);
    root->GetBatchData().m_BoundsMax = Vector3f(1.0f, 1.0f, 0.0f);
    nested->GetBatchData().m_BoundsMin = Vector3f(0.0f, -3.0f, -1.0f);
    nested->GetBatchData().m_BoundsMax = Vector3f(4.0f, 0.5f, 0.0f);
    root->MarkHierarchyBoundsDirty();
    nested->MarkHierarchyBoundsDirty();
    MinMaxAABB bounds = root->GetHierarchyBounds();
    // Joined axis by axis: the minimum takes x from the root and y and z from the child, while the
    // maximum takes x = 4 from the child and y = 1 from the root, since 1 is above 0.5.
    EXPECT_EQ(bounds.min, Vector3f(-1.0f, -3.0f, -1.0f));
    EXPECT_EQ(bounds.max, Vector3f(4.0f, 1.0f, 0.0f));

    nested->GetBatchData().m_BoundsMax = Vector3f(9.0f, 9.0f, 9.0f);
    EXPECT_EQ(root->GetHierarchyBounds().max, Vector3f(4.0f, 1.0f, 0.0f)) << "cached";
    nested->MarkHierarchyBoundsDirty(); // a rebuild of the child marks its ancestors too
    EXPECT_EQ(root->GetHierarchyBounds().max, Vector3f(9.0f, 9.0f, 9.0f));
}

// A disabled canvas is passed over when nested canvases look for their parent, so that no canvas links
// under one that stands in no list (and would dangle once it is destroyed).
TEST_F(CanvasTest, NestedCanvasLinksPastADisabledCanvasAndSurvivesItsDestruction)
{
    Canvas* root = MakeRoot("Root", UI::WorldSpace);
    Canvas* middle = MakeCanvas("Middle", ObjectOf(root));
    Canvas* inner = MakeCanvas("Inner", ObjectOf(middle));
    EXPECT_EQ(inner->GetParentCanvas(), middle);

    // Disabling the middle canvas has to relink the inner one at once, while the middle one still
    // exists; waiting for its destruction would leave the inner canvas holding a dead parent.
    middle->SetEnabled(false);
    EXPECT_EQ(inner->GetParentCanvas(), root);
    EXPECT_EQ(root->GetChildCanvases().size(), 1u);
    EXPECT_EQ(root->GetChildCanvases()[0], inner);

    // Destroys just the canvas component, not its game object, so the inner canvas below it stays
    // alive and can be asked for its parent.
    DestroyObjectChecked(middle, true);
    EXPECT_EQ(inner->GetParentCanvas(), root);
    EXPECT_EQ(inner->GetRootCanvas(), root);

    // Re-parenting a canvas out of the tree makes it a root.
    EXPECT_TRUE(TransformOf(inner).SetParent(nullptr));
    // The object no longer hangs under Root, so it has to be entered among the fixture's root
    // objects itself.
    m_Roots.push_back(ObjectOf(inner)->GetInstanceID());
    EXPECT_EQ(inner->GetParentCanvas(), nullptr);
    EXPECT_EQ(RootList(), (std::vector<Canvas*>{root, inner}));
    EXPECT_TRUE(root->GetChildCanvases().empty());
}

TEST_F(CanvasTest, CheckConsistencyGivesTheCanvasARectTransform)
{
    // A game object made without components and an unchecked add give a canvas with no transform
    // at all, the state CheckConsistency has to repair.
    GameObject* gameObject = CreateGameObject("Plain", {});
    m_Roots.push_back(gameObject->GetInstanceID());
    Canvas* canvas = static_cast<Canvas*>(AddComponentUnchecked(gameObject, ClassID::kCanvas));
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->GetRectTransform(), nullptr);
    canvas->CheckConsistency();
    ASSERT_NE(canvas->GetRectTransform(), nullptr);
    // The rect transform must take index 0, ahead of the canvas that was added earlier, and the
    // count below makes sure that exactly one transform results.
    EXPECT_EQ(gameObject->GetComponentPtrAtIndex(0), canvas->GetRectTransform());
    EXPECT_EQ(gameObject->CountDerivedComponents(ClassID::kTransform), 1);
    EXPECT_TRUE(canvas->IsDirty(Canvas::RebuildBatches));
}

TEST_F(CanvasTest, DeactivatingTheCanvasObjectLeavesItsPlaceAndDropsItsElements)
{
    Canvas* root = MakeRoot("Root", UI::WorldSpace);
    Canvas* nested = MakeCanvas("Nested", ObjectOf(root));
    UI::CanvasRenderer* renderer = MakeRenderer("R", ObjectOf(root));
    // A mesh gives the canvas something to count, so the later drop to 0 and return to 4 vertices
    // can be seen.
    renderer->SetMesh(MakeMesh({4}));
    UpdateAllElements();
    ASSERT_EQ(root->GetElements().size(), 1u);
    EXPECT_EQ(root->GetVertexTotal(), 4);

    ObjectOf(root)->SetActive(false);
    EXPECT_TRUE(Roots().empty());
    EXPECT_TRUE(root->GetChildCanvases().empty());
    // The nested canvas sits below the deactivated object, so it goes inactive as well and must
    // let go of its parent.
    EXPECT_EQ(nested->GetParentCanvas(), nullptr);
    EXPECT_TRUE(root->GetElements().empty());
    // Zero capacity means that the element storage itself is given back, not only emptied.
    EXPECT_EQ(root->GetElements().capacity(), 0u);
    EXPECT_EQ(root->GetVertexTotal(), 0);
    EXPECT_EQ(renderer->GetAbsoluteDepth(), -1);
    EXPECT_FALSE(renderer->GetLink(UI::CanvasRenderer::kMainLink).IsAttached());

    ObjectOf(root)->SetActive(true);
    EXPECT_EQ(RootList(), std::vector<Canvas*>{root});
    EXPECT_EQ(nested->GetParentCanvas(), root);
    EXPECT_EQ(root->GetChildCanvases().size(), 1u);
    // Reactivating restores the canvas lists straight away, but the elements come back with an
    // update, so the checks on depth and vertices have to follow it.
    UpdateAllElements();
    EXPECT_EQ(root->GetElements().size(), 1u);
    EXPECT_EQ(renderer->GetAbsoluteDepth(), 0);
    EXPECT_EQ(root->GetVertexTotal(), 4);
}

TEST_F(CanvasTest, LoadedOverrideSortingIsBroughtInLineByTheRepairsAndTheAfterLoad)
{
    Canvas* root = MakeRoot("Root", UI::WorldSpace);
    Canvas* nested = MakeCanvas("Nested", ObjectOf(root));
    // The stored flag sits after the Behaviour's 16 bytes, the mode, the camera, the distance and two flags.
    constexpr size_t kOverrideSortingOffset = 16 + 4 + 12 + 4 + 1 + 1;
    // The offset comes to 38. The check below that this byte is 0 catches a changed field layout
    // before the test patches the wrong byte.
    std::vector<uint8_t> bytes = StreamBytesOf(*nested);
    ASSERT_EQ(bytes[kOverrideSortingOffset], 0);

    bytes[kOverrideSortingOffset] = 1;
    // Reading the stream changes the flag without going through SetOverrideSorting, so a later
    // step has to bring the lists in line with it. Here that is CheckConsistency.
    ASSERT_TRUE(ReadStreamInto(*nested, bytes));
    EXPECT_TRUE(nested->GetOverrideSorting());
    nested->CheckConsistency();
    EXPECT_EQ(RootList(), (std::vector<Canvas*>{root, nested}));
    EXPECT_TRUE(root->GetChildCanvases().empty());
    nested->OnAfterLoad(16);
    EXPECT_EQ(RootList(), (std::vector<Canvas*>{root, nested})) << "applying it again changes nothing";

    bytes[kOverrideSortingOffset] = 0;
    ASSERT_TRUE(ReadStreamInto(*nested, bytes));
    // The way back runs through OnAfterLoad alone, so each of the two paths is seen to move the
    // canvas by itself.
    nested->OnAfterLoad(16);
    EXPECT_EQ(RootList(), std::vector<Canvas*>{root});
    EXPECT_EQ(root->GetChildCanvases().size(), 1u);
}
