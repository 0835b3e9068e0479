// The script Camera over engine cameras: forwarding calls and struct wrappers, the main camera and
// the camera list, CopyFrom, the three render hooks and the picking raycasts on the real physics kit.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

#include "Runtime/GI/RendererScene.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Vortan/InternalCalls/CameraBindings.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/EngineApiTestSupport.h"

using namespace EngineApiTests;
namespace Api = TavixEngine;

namespace
{
// Tag given to game objects in the main camera test. Camera::get_main answers a camera there only
// once its game object carries this number.
constexpr uint16_t kMainCameraTag = 5;
constexpr uint32_t kIgnoreRaycastLayer = 2;

// A ray as stored, without the constructor's normalisation.
Api::Ray RawRay(Api::Vector3 origin, Api::Vector3 direction)
{
    // The members are written one by one, so the (0, 0, 7) and (0, 0, 0) directions of the raycast
    // cases reach RaycastTry with exactly those lengths.
    Api::Ray ray;
    ray.m_Origin = origin;
    ray.m_Direction = direction;
    return ray;
}

bool SameMatrix(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Compares bytes, not values, so both sides must come from the same computation: 0.0 against
    // -0.0 would already count as different. Results that may differ by rounding go through
    // ExpectNear instead.
    return std::memcmp(&a, &b, sizeof(Matrix4x4f)) == 0;
}

// The cast is unchecked, so the wrapper of the given object has to be a script camera. The tests
// compare the results by pointer and so rely on a native camera keeping one wrapper across calls.
Api::Camera* Script(Camera* camera)
{
    return static_cast<Api::Camera*>(GetScriptingObjectForNative(camera));
}

class CameraApiTest : public CameraFixture
{
protected:
    void TearDown() override
    {
        // The callbacks are static and outlive a test. The handlers capture a local vector by
        // reference, so a delegate left behind would write into a vector that no longer exists
        // when a later test renders. They are cleared before the base teardown, so nothing done
        // there can fire them.
        Api::Camera::preCullCallback = nullptr;
        Api::Camera::preRenderCallback = nullptr;
        Api::Camera::postRenderCallback = nullptr;
        CameraFixture::TearDown();
    }
};

// A physics manager in its slot and box colliders on game objects, destroyed after the test.
class CameraRaycastTest : public CameraApiTest
{
protected:
    void SetUp() override
    {
        // The fixture owns the manager; the slot is how the engine finds it during the test.
        m_Physics = NewObject<PhysicsManager>();
        SetManagerBySlot(kPhysicsManagerSlot, m_Physics);
    }
    void TearDown() override
    {
        // The base teardown runs first, while the manager is still in its slot. The slot is
        // emptied before the manager is freed, so it holds no dangling pointer in between.
        CameraApiTest::TearDown();
        SetManagerBySlot(kPhysicsManagerSlot, nullptr);
        DestroyAndFreeObject(m_Physics);
    }
    // The name matters, since the raycast tests identify the object they hit by it. Position and
    // layer are set before the collider is added, so the collider starts out with both. The object
    // is recorded by instance ID for destruction, and callers need not free it.
    GameObject* Box(const char* name, const Vector3f& position, uint32_t layer = 0)
    {
        GameObject* gameObject = CreateGameObject(name, {"Transform"});
        m_GameObjects.push_back(gameObject->GetInstanceID());
        gameObject->FindTransform()->SetPosition(position);
        gameObject->SetLayer(layer);
        AddComponentByName(gameObject, "BoxCollider", nullptr);
        return gameObject;
    }

    PhysicsManager* m_Physics = nullptr;
};
} // namespace

TEST_F(CameraApiTest, PropertiesForwardToTheEngineCamera)
{
    // A target of 64 x 32 gives the aspect of 2 and the pixel rectangle expected further down.
    Camera* native = MakeCameraOnTarget(64, 32);
    Api::Camera* camera = Script(native);
    ASSERT_NE(camera, nullptr);

    // Written through the script and read from the engine, then the other way round. The values
    // have exact binary forms, so the floats can be compared with EXPECT_EQ.
    camera->set_fieldOfView(45.0f);
    camera->set_orthographicSize(3.0f);
    camera->set_depth(2.0f);
    camera->set_cullingMask(0x13);
    camera->set_backgroundColor(Api::Color(0.25f, 0.5f, 0.75f, 1.0f));
    camera->set_clearFlags(Api::CameraClearFlags::Depth);
    camera->set_depthTextureMode(Api::DepthTextureMode::DepthNormals);
    EXPECT_EQ(native->GetFieldOfView(), 45.0f);
    EXPECT_EQ(native->GetOrthographicSize(), 3.0f);
    EXPECT_EQ(native->GetDepth(), 2.0f);
    EXPECT_EQ(native->GetCullingMask(), 0x13u);
    EXPECT_EQ(native->GetBackgroundColor(), ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f));
    // The two enums are separate types, so equality here shows that script Depth has the same
    // number as the engine's kClearDepthOnly.
    EXPECT_EQ(native->GetClearFlags(), static_cast<unsigned>(Camera::kClearDepthOnly));
    EXPECT_EQ(native->GetDepthTextureMode(), Camera::kDepthTextureDepthNormals);

    EXPECT_EQ(camera->get_fieldOfView(), 45.0f);
    EXPECT_EQ(camera->get_nearClipPlane(), native->GetNear());
    EXPECT_EQ(camera->get_farClipPlane(), native->GetFar());
    EXPECT_EQ(camera->get_aspect(), 2.0f);
    // The script mask is a signed integer. The cast keeps the bits, so an engine mask with 32 bits
    // set would read as -1.
    EXPECT_EQ(camera->get_eventMask(), static_cast<int32_t>(native->GetEventMask()));
    EXPECT_EQ(camera->get_clearFlags(), Api::CameraClearFlags::Depth);
    const Api::Rect rect = camera->get_pixelRect();
    // bit_cast compiles only if both rectangle types have the same size and can be copied as
    // bytes. Equal values then show that the fields lie in the same order too.
    EXPECT_EQ(std::bit_cast<Rectf>(rect), Rectf(0.0f, 0.0f, 64.0f, 32.0f));
    EXPECT_EQ(camera->get_targetTexture(), nullptr);

    // Off the origin, so that the camera's position has to show in the view matrix and in the
    // points projected below.
    TransformOf(*native).SetPosition(Vector3f(1.0f, 2.0f, -5.0f));
    EXPECT_TRUE(SameMatrix(camera->get_worldToCameraMatrix().ToEngine(), native->GetWorldToCameraMatrix()));
    EXPECT_TRUE(SameMatrix(camera->get_projectionMatrix().ToEngine(), native->GetProjectionMatrix()));
    const Vector3f world(1.5f, 2.5f, 3.0f);
    ExpectNear(camera->WorldToScreenPoint(Api::Vector3::FromEngine(world)).ToEngine(), native->WorldToScreenPoint(world));
    ExpectNear(camera->WorldToViewportPoint(Api::Vector3::FromEngine(world)).ToEngine(), native->WorldToViewportPoint(world));
    // Worked by hand instead of asking the engine: 32 / 64 = 0.5, 8 / 32 = 0.25, and z passes
    // through unchanged.
    ExpectNear(camera->ScreenToViewportPoint(Api::Vector3(32.0f, 8.0f, 1.0f)).ToEngine(), Vector3f(0.5f, 0.25f, 1.0f));
    // The ray uses x and y only: z of the position changes nothing.
    const Api::Ray ray = camera->ScreenPointToRay(Api::Vector3(16.0f, 8.0f, 99.0f));
    const ::Ray expected = native->ScreenPointToRay(Vector2f(16.0f, 8.0f));
    ExpectNear(ray.GetOrigin().ToEngine(), expected.origin);
    ExpectNear(ray.GetDirection().ToEngine(), expected.direction);

    // The internal call is made directly, because a member call on a null camera would be
    // undefined in C++. The message after the colon is empty.
    EXPECT_EQ(Raised([] { VortanCallInternal<Camera_get_fieldOfView>(nullptr); }), "System.NullReferenceException: ");
}

TEST_F(CameraApiTest, MainIsTheFirstEnabledCameraTaggedAsMain)
{
    EXPECT_EQ(Api::Camera::get_main(), nullptr);
    Camera* untagged = MakeCamera("Untagged");
    Camera* tagged = MakeCamera("Tagged");
    EXPECT_EQ(Api::Camera::get_main(), nullptr);
    tagged->GetGameObjectPtr()->SetTag(kMainCameraTag);
    EXPECT_EQ(Api::Camera::get_main(), Script(tagged));
    // The tagged camera drops out once disabled, and tagging the other one afterwards makes that
    // the main camera. The answer therefore follows the current tags and enabled states and is not
    // held over from the call before.
    tagged->SetEnabled(false);
    EXPECT_EQ(Api::Camera::get_main(), nullptr);
    untagged->GetGameObjectPtr()->SetTag(kMainCameraTag);
    EXPECT_EQ(Api::Camera::get_main(), Script(untagged));
}

TEST_F(CameraApiTest, GetAllCamerasFillsTheDisplayCamerasThenTheTextureCamerasAndNullsTheRest)
{
    Camera* back = MakeCamera("Back");
    Camera* front = MakeCamera("Front");
    // The lower depth comes first: Back at -1 is expected at index 0 and Front at 1 at index 1.
    back->SetDepth(-1.0f);
    front->SetDepth(1.0f);
    const int32_t count = Api::Camera::get_allCamerasCount();
    ASSERT_EQ(count, 2);

    // Exactly as long as the count, the shortest array that is accepted; one entry fewer throws
    // below.
    System::ArrayOf<Api::Camera*>* exact = System::ArrayOf<Api::Camera*>::New(count);
    EXPECT_EQ(Api::Camera::GetAllCameras(exact), 2);
    EXPECT_EQ((*exact)[0], Script(back));
    EXPECT_EQ((*exact)[1], Script(front));

    System::ArrayOf<Api::Camera*>* all = Api::Camera::get_allCameras();
    ASSERT_EQ(all->Length(), 2);
    EXPECT_EQ((*all)[0], Script(back));
    EXPECT_EQ((*all)[1], Script(front));

    System::ArrayOf<Api::Camera*>* longer = System::ArrayOf<Api::Camera*>::New(4);
    (*longer)[3] = Script(back);
    // Index 3 held a camera before the call, so the null found there must have been written by the
    // call. The result stays 2, the number of cameras, not the length of 4.
    EXPECT_EQ(Api::Camera::GetAllCameras(longer), 2);
    EXPECT_EQ((*longer)[2], nullptr);
    EXPECT_EQ((*longer)[3], nullptr);

    EXPECT_EQ(Raised([] { Api::Camera::GetAllCameras(System::ArrayOf<Api::Camera*>::New(1)); }),
              "System.ArgumentException: Passed in array to fill with cameras is to small to hold the number of cameras. Use "
              "Camera.allCamerasCount to get the needed size.");
    // The array's null check carries the text "(null)", unlike the empty message for a null camera
    // in the binding.
    EXPECT_EQ(Raised([] { Api::Camera::GetAllCameras(nullptr); }), "System.NullReferenceException: (null)");
}

TEST_F(CameraApiTest, CopyFromNullLogsAndCopiesNothing)
{
    Camera* source = MakeCamera("Source");
    Camera* target = MakeCamera("Target");
    source->SetFieldOfView(30.0f);
    LogCapture log;
    Script(target)->CopyFrom(nullptr);
    EXPECT_EQ(log.CountContaining("Camera to copy from must not be null", kLogTypeError), 1u);
    // The target's field of view was not set before, so finding the default here shows that the
    // source's 30 did not get across.
    EXPECT_EQ(target->GetFieldOfView(), Camera::kDefaultFieldOfView);
    Script(target)->CopyFrom(Script(source));
    EXPECT_EQ(target->GetFieldOfView(), 30.0f);
}

// The copied scale reaches what hangs below the camera even when the position and rotation stay.
TEST_F(CameraApiTest, CopyFromRescalesTheRendererBelowTheCamera)
{
    // A scene is made only when there is none, and only such a scene is destroyed at the end. One
    // that was set up elsewhere survives the test.
    const bool madeScene = GetRendererScene() == nullptr;
    if (madeScene)
        CreateRendererScene();
    Camera* source = MakeCamera("Source");
    Camera* target = MakeCamera("Target");
    TransformOf(*source).SetLocalScaleNotify(Vector3f(3.0f, 3.0f, 3.0f));
    GameObject* child = CreateGameObjectWithComponents("Below", {"Transform", "MeshRenderer"});
    child->Activate();
    child->FindTransform()->SetParent(&TransformOf(*target), 0);
    child->FindTransform()->SetLocalPositionNotify(Vector3f(1.0f, 0.0f, 0.0f));
    auto* renderer = child->GetComponent<MeshRenderer>();
    // The renderer joins the scene while pending updates are processed, and the assertion below
    // needs it there.
    Renderer::ProcessPendingSceneUpdates(true);
    ASSERT_TRUE(renderer->IsInScene());
    // Brings the matrix up to date before the copy, so that a change seen after the second call
    // comes from CopyFrom.
    GetRendererScene()->RecalculateDirtyBounds();

    Script(target)->CopyFrom(Script(source));
    GetRendererScene()->RecalculateDirtyBounds();
    // The child has no scale of its own, so the camera's 3 appears on the diagonal. Its local x of
    // 1 becomes 1 * 3 = 3 in the translation, as the target camera stands at x = 0.
    EXPECT_FLOAT_EQ(renderer->GetRendererData().m_WorldMatrix.Get(0, 0), 3.0f);
    EXPECT_FLOAT_EQ(renderer->GetRendererData().m_WorldMatrix.Get(0, 3), 3.0f);

    // The child is not recorded with the fixture, so it is destroyed here. The updates are
    // processed once more so that the scene has let go of the renderer before the scene itself may
    // be destroyed.
    DestroyGameObjectHierarchy(*child);
    Renderer::ProcessPendingSceneUpdates(true);
    if (madeScene)
        DestroyRendererScene();
}

TEST_F(CameraApiTest, HooksInvokeTheirCallbacksInTheOrderTheyWereCombined)
{
    Api::Camera* camera = Script(MakeCamera());
    // No subscriber: nothing happens.
    Api::Camera::FireOnPreCull(camera);
    Api::Camera::FireOnPreRender(camera);
    Api::Camera::FireOnPostRender(camera);

    std::vector<std::string> calls;
    // The name is captured by value because the parameter ends with this call. The vector is
    // captured by reference, so the delegates may be fired only while the test body runs. A null
    // camera would show in the recorded text.
    auto handler = [&calls](const char* name) {
        return VortanDelegateForCallable<Api::Camera::RenderEventCallback, void, Api::Camera*>([&calls, name](Api::Camera* seen) {
            calls.push_back(std::string(name) + (seen != nullptr ? "" : " without camera"));
        });
    };
    Api::Camera::preCullCallback =
        static_cast<Api::Camera::RenderEventCallback*>(System::Delegate::Combine(handler("first"), handler("second")));
    Api::Camera::postRenderCallback = handler("post");
    Api::Camera::FireOnPreCull(camera);
    // No pre-render callback is set yet, so this call adds nothing between "second" and "post".
    Api::Camera::FireOnPreRender(camera);
    Api::Camera::FireOnPostRender(camera);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "post"}));

    // A handler's exception leaves the hook.
    Api::Camera::preRenderCallback = VortanDelegateForCallable<Api::Camera::RenderEventCallback, void, Api::Camera*>(
        [](Api::Camera*) { VortanThrow<System::InvalidOperationException>("from the handler"); });
    EXPECT_EQ(Raised([&] { Api::Camera::FireOnPreRender(camera); }), "System.InvalidOperationException: from the handler");
}

TEST_F(CameraRaycastTest, RaycastTryAnswersTheGameObjectHitThroughTheCameraMasks)
{
    Camera* native = MakeCameraOnTarget(64, 64);
    Api::Camera* camera = Script(native);
    // Both boxes stand on the z axis. A ray from the origin along +z meets Near first and reaches
    // Far only if Near is left out.
    GameObject* near = Box("Near", Vector3f(0.0f, 0.0f, 5.0f));
    Box("Far", Vector3f(0.0f, 0.0f, 9.0f));
    m_Physics->Simulate();
    const Api::Ray forward(Api::Vector3(0.0f, 0.0f, 0.0f), Api::Vector3(0.0f, 0.0f, 1.0f));

    struct Case
    {
        const char* what;
        Api::Ray ray;
        float distance;
        const char* expected;
    };
    // Near is centred at z = 5, so a length of 2 ends in front of it. 2^-23 is about 1.19e-7, so
    // 1e-8 lies below it and finds nothing, just like zero. The last ray starts at y = 5 and runs
    // parallel to the line of boxes.
    const Case cases[] = {
        {"straight ahead", forward, 100.0f, "Near"},
        {"unnormalised direction", RawRay(Api::Vector3(0, 0, 0), Api::Vector3(0, 0, 7)), 100.0f, "Near"},
        {"too short", forward, 2.0f, nullptr},
        {"zero distance", forward, 0.0f, nullptr},
        {"below 2^-23", forward, 1e-8f, nullptr},
        {"zero direction", RawRay(Api::Vector3(0, 0, 0), Api::Vector3(0, 0, 0)), 100.0f, nullptr},
        {"missing everything", Api::Ray(Api::Vector3(0.0f, 5.0f, 0.0f), Api::Vector3(0.0f, 0.0f, 1.0f)), 100.0f, nullptr},
    };
    for (const Case& c : cases)
    {
        // The mask argument is 0 in these cases although some of them expect a hit; a cast that
        // used the argument would find nothing.
        Api::GameObject* hit = camera->RaycastTry(c.ray, c.distance, 0);
        if (c.expected == nullptr)
            EXPECT_EQ(hit, nullptr) << c.what;
        else
            EXPECT_EQ(hit != nullptr ? hit->get_name()->ToUtf8() : std::string("null"), c.expected) << c.what;
    }

    // The camera's masks decide, not the argument: without the near box's layer the far one is hit;
    // the ignore-raycast layer is never hit.
    near->SetLayer(kIgnoreRaycastLayer);
    // A second step after the layer change, before the next ray is cast.
    m_Physics->Simulate();
    Api::GameObject* behind = camera->RaycastTry(forward, 100.0f, 0);
    EXPECT_EQ(behind != nullptr ? behind->get_name()->ToUtf8() : std::string("null"), "Far");
    // An event mask of 0 shuts out the layers altogether, so even the argument -1, with its bits
    // all set, brings no hit.
    native->SetEventMask(0);
    EXPECT_EQ(camera->RaycastTry(forward, 100.0f, -1), nullptr);
    // No 2D colliders: the 2D ray finds nothing.
    native->SetEventMask(~0u);
    // The event mask was opened again just before, so a null answer here does not come from the
    // mask.
    EXPECT_EQ(camera->RaycastTry2D(forward, 100.0f, -1), nullptr);
}
