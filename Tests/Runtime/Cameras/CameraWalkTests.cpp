/*
 * Renders frames over a handful of cameras and checks which of them cull, in what order, and how
 * the registry copes when a cull adds, disables or destroys a camera. A static callback registered
 * for one renderer type is called during a cull; it finds the running test through a static
 * pointer, notes the camera and then runs the test's hook. Tests of the order therefore make their
 * cameras and hook first, run a frame and compare the noted list. Others count destroyed renderers
 * instead, and the last test works on the render object listeners without the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "Runtime/Cameras/CameraRegistry.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GfxDevice/GfxDeviceCallbackLists.h"
#include "Runtime/Objects/RenderObjectListeners.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"
#include "Tests/Runtime/GI/GITestSupport.h"

namespace
{
// Every cull of the walk reaches the renderer-type callback of one visible test renderer with its
// camera: the callback records the order and may run "script" work in the middle of a cull.
class CameraWalkTest : public CameraFixture
{
protected:
    static constexpr int kRendererType = 9;

    void SetUp() override
    {
        // A scene that already exists is shared and left in place; m_MadeScene marks one made
        // here, which TearDown has to destroy.
        if (GetRendererScene() == nullptr)
        {
            CreateRendererScene();
            m_MadeScene = true;
        }
        m_Renderer = std::make_unique<TestRenderer>(kRendererType, BoxAt(0, 0, 10), 0);
        m_Renderer->SetSceneHandle(GetRendererScene()->AddRenderer(*m_Renderer));
        // Set before the callback is registered, because Record follows s_Test without a null
        // check.
        s_Test = this;
        GetRendererTypeCallbacks(kRendererType)->Register(&Record, nullptr, nullptr);
    }
    void TearDown() override
    {
        GetRendererTypeCallbacks(kRendererType)->Unregister(&Record, nullptr);
        s_Test = nullptr;
        // A negative handle means the renderer is not in the scene. It has to leave before
        // m_Renderer frees it, which happens when the fixture object is destroyed after TearDown.
        if (m_Renderer->GetSceneHandle() >= 0)
            GetRendererScene()->RemoveRenderer(m_Renderer->GetSceneHandle());
        CameraFixture::TearDown();
        if (m_MadeScene)
            DestroyRendererScene();
    }

    Camera* Make(float depth)
    {
        Camera* camera = MakeCameraOnTarget(640, 480);
        camera->SetDepth(depth);
        return camera;
    }
    static void Record(BaseRenderer* const*, int, Camera* camera, const Matrix4x4f*)
    {
        // Noted before the hook runs, so a camera that the hook destroys still counts as culled.
        s_Test->culled.push_back(camera);
        if (s_Test->duringCull)
            s_Test->duringCull(camera);
    }
    void Frame()
    {
        CameraRegistry& registry = *GetCameraRegistry();
        registry.RenderTextureCameras();
        for (int display = 0; display < kMaxDisplayCount; ++display)
        {
            if (IsDisplayActive(display))
                registry.RenderDisplayCameras(display);
        }
    }

    std::vector<Camera*> culled;
    std::function<void(Camera*)> duringCull;
    std::unique_ptr<TestRenderer> m_Renderer;
    bool m_MadeScene = false;
    static CameraWalkTest* s_Test;
};
CameraWalkTest* CameraWalkTest::s_Test = nullptr;
} // namespace

TEST_F(CameraWalkTest, TextureCamerasFirstThenDisplayCamerasByDepth)
{
    // By depth the cameras of display 0 run -1, 0, 0, and the two equal ones keep the order they
    // were made in. The texture camera has the highest depth, 10, and still comes first.
    Camera* first = Make(0.0f);
    Camera* lowest = Make(-1.0f);
    Camera* second = Make(0.0f);
    Camera* otherDisplay = Make(-5.0f);
    otherDisplay->SetTargetDisplay(1);
    Camera* texture = Make(10.0f);
    RenderTexture* target = NewObject<RenderTexture>();
    texture->SetTargetTexture(target);
    ASSERT_EQ(GetCameraRegistry()->GetTextureCameras().size(), 1u);

    Frame();
    EXPECT_EQ(culled, (std::vector<Camera*>{texture, lowest, first, second})) << "display 1 is never active";
    EXPECT_EQ(GetCameraRegistry()->GetCurrentCamera(), second);
    EXPECT_FALSE(GetCameraRegistry()->IsRendering());
    // The camera lets go of the texture before it is destroyed, as the camera itself lives on.
    texture->SetTargetTexture(nullptr);
    DestroyAndFreeObject(target);
}

TEST_F(CameraWalkTest, ChangesMadeDuringTheWalkTakeEffectAfterIt)
{
    Camera* a = Make(0.0f);
    Camera* b = Make(1.0f);
    Camera* c = Make(2.0f);
    Camera* joining = nullptr;
    duringCull = [&](Camera* camera) {
        // a has the lowest depth, so b and c are still to come when the hook acts.
        if (camera != a)
            return;
        b->SetEnabled(false);
        joining = Make(-1.0f);
        duringCull = nullptr;
    };
    Frame();
    EXPECT_EQ(culled, (std::vector<Camera*>{a, c})) << "the disabled camera is skipped, the new one waits";
    const CameraRegistry::CameraList& display = GetCameraRegistry()->GetDisplayCameras();
    // b has left and the new camera has joined: a, c and joining make three, and depth -1 puts
    // joining at the front.
    ASSERT_EQ(display.size(), 3u);
    EXPECT_EQ(static_cast<Camera*>(display[0]), joining);

    culled.clear();
    Frame();
    EXPECT_EQ(culled, (std::vector<Camera*>{joining, a, c}));
}

TEST_F(CameraWalkTest, ACameraDestroyedDuringItsOwnCullIsNotUsedAfterwards)
{
    Camera* doomed = Make(0.0f);
    Camera* next = Make(1.0f);
    const int32_t doomedObject = doomed->GetGameObjectPtr()->GetInstanceID();
    const int32_t doomedCamera = doomed->GetInstanceID();
    duringCull = [&](Camera* camera) {
        if (camera->GetInstanceID() != doomedCamera)
            return;
        // The fixture's list must forget the object here, or it would keep the ID of one that is
        // gone.
        m_GameObjects.erase(std::remove(m_GameObjects.begin(), m_GameObjects.end(), doomedObject), m_GameObjects.end());
        DestroyObjectChecked(FindRegisteredObject(doomedObject), true);
        duringCull = nullptr;
    };
    Frame();
    // culled[0] is now a dangling pointer, so only the length and the second entry are checked.
    ASSERT_EQ(culled.size(), 2u);
    EXPECT_EQ(culled[1], next);
    EXPECT_EQ(GetCameraRegistry()->GetDisplayCameras().size(), 1u);
}

TEST_F(CameraWalkTest, WalksAndBatchModeUpkeepDropTheCamerasOwnRenderers)
{
    Camera* camera = Make(0.0f);
    int destroyed = 0;
    auto addIntermediate = [&] {
        // The test never deletes the renderer itself; it is handed to the camera, and the counter
        // shows when it is dropped.
        TestRenderer* renderer = new TestRenderer();
        renderer->destroyed = &destroyed;
        camera->AddIntermediateRenderer(renderer, BoxAt(0, 0, 5));
    };
    addIntermediate();
    Frame();
    EXPECT_EQ(destroyed, 1);
    addIntermediate();
    // No frame runs between the two checks, so the upkeep alone raises the count from 1 to 2.
    GetCameraRegistry()->BatchModeUpkeep();
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(camera->GetIntermediateRenderers().IsEmpty());
}

// The registry's entry in the device's frame-data list empties the renderer scene's intermediate
// renderers and every camera's own, texture cameras included.
TEST_F(CameraWalkTest, TheDevicesFrameDataListDropsEveryIntermediateRenderer)
{
    Camera* display = Make(0.0f);
    Camera* texture = Make(1.0f);
    RenderTexture* target = NewObject<RenderTexture>();
    texture->SetTargetTexture(target);
    int destroyed = 0;
    auto make = [&] {
        TestRenderer* renderer = new TestRenderer();
        renderer->destroyed = &destroyed;
        return renderer;
    };
    display->AddIntermediateRenderer(make(), BoxAt(0, 0, 5));
    texture->AddIntermediateRenderer(make(), BoxAt(0, 0, 5));
    GetRendererScene()->AddIntermediateRenderer(make(), BoxAt(0, 0, 5));

    GetGfxDeviceCallbackLists().lists[GfxDeviceCallbackLists::kReleaseFrameData].Invoke();
    EXPECT_EQ(destroyed, 3);
    EXPECT_TRUE(display->GetIntermediateRenderers().IsEmpty());
    EXPECT_TRUE(texture->GetIntermediateRenderers().IsEmpty());
    texture->SetTargetTexture(nullptr);
    DestroyAndFreeObject(target);
}

TEST(RenderObjectCallbacks, EveryListenerOnceInOrderAndUnlinkedOnesAreSkipped)
{
    struct Listener : RenderObjectListener
    {
        std::vector<int>* calls = nullptr;
        int id = 0;
        Listener* unlinks = nullptr;
    };
    std::vector<int> calls;
    Listener listeners[3];
    for (int i = 0; i < 3; ++i)
    {
        listeners[i].calls = &calls;
        listeners[i].id = i;
        listeners[i].owner = &listeners[i];
        listeners[i].invoke = [](void* owner) {
            Listener& self = *static_cast<Listener*>(owner);
            self.calls->push_back(self.id);
            if (self.unlinks != nullptr)
                self.unlinks->RemoveFromList();
        };
        GetRenderObjectListeners().PushBack(listeners[i]);
    }
    // Listener 0 notes itself and unlinks 1 before its turn, then 2 runs, giving 0, 2.
    listeners[0].unlinks = &listeners[1];
    CameraRegistry registry;
    registry.InvokeRenderObjectCallbacks();
    EXPECT_EQ(calls, (std::vector<int>{0, 2}));
    // The visited ones are back in the list, in their order.
    calls.clear();
    listeners[0].unlinks = nullptr;
    registry.InvokeRenderObjectCallbacks();
    EXPECT_EQ(calls, (std::vector<int>{0, 2}));
    // The listeners live on this stack frame while the list is global, so they must be out of it
    // before the test returns.
    for (Listener& listener : listeners)
        listener.RemoveFromList();
    EXPECT_TRUE(GetRenderObjectListeners().IsEmptyHead());
}
