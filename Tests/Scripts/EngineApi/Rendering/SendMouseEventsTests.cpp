// The mouse-event dispatch over engine cameras and real physics colliders: scripted pointer positions
// and button states, one or two cameras, and the messages that reach a probe behaviour on each box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Cameras/GUIElementSet.h"
#include "Runtime/Cameras/GUILayer.h"
#include "Runtime/Objects/PlayerFrameState.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/KeyNames.h"
#include "Scripts/EngineApi/Rendering/Graphics.h"
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Common/InputManagerSlot.h"
#include "Tests/Common/ManagerSlotScope.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

using namespace EngineApiTests;
namespace Api = TavixEngine;
using Messages = std::vector<std::string>;

namespace
{
constexpr const char* kTestImage = "RenderingApiTests.dll";
constexpr uint32_t kBoxBLayer = 8;

Messages s_Received;

// Records every pointer message with its game object's name.
class MouseProbe : public Api::VortanBehaviour
{
    VORTAN_CLASS(MouseProbe, Api::VortanBehaviour)
public:
    void Record(const char* message) { s_Received.push_back(get_gameObject()->get_name()->ToUtf8() + ":" + message); }
    void OnMouseDown() { Record("Down"); }
    void OnMouseDrag() { Record("Drag"); }
    void OnMouseUpAsButton() { Record("Click"); }
    void OnMouseUp() { Record("Up"); }
    void OnMouseEnter() { Record("Enter"); }
    void OnMouseOver() { Record("Over"); }
    void OnMouseExit() { Record("Exit"); }
};
} // namespace

VORTAN_CLASS_BEGIN(MouseProbe, kTestImage, "Game", "MouseProbe", kVortanTypeAttrPublic)
    VORTAN_METHOD(OnMouseDown, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnMouseDrag, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnMouseUpAsButton, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnMouseUp, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnMouseEnter, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnMouseOver, kVortanMethodAttrPrivate);
    VORTAN_METHOD(OnMouseExit, kVortanMethodAttrPrivate);
VORTAN_CLASS_END()

namespace
{
// Pixel positions over the two boxes of the orthographic cameras (64 x 64, world x -2..2).
constexpr float kOverA[2] = {32.0f, 32.0f};
constexpr float kOverB[2] = {48.0f, 32.0f};
constexpr float kOverNothing[2] = {8.0f, 56.0f};
constexpr float kOutside[2] = {100.0f, 100.0f};

class SendMouseEventsTest : public CameraFixture
{
protected:
    void SetUp() override
    {
        s_Received.clear();
        ResetDispatch();
        m_First = Orthographic("First", 0.0f);
        Box("A", Vector3f(0.0f, 0.0f, 5.0f), 0);
        Box("B", Vector3f(1.0f, 0.0f, 5.0f), kBoxBLayer);
        m_Physics->Simulate();
    }
    void TearDown() override
    {
        CameraFixture::TearDown();
        ResetDispatch();
    }
    // The dispatch's statics as at the start of a run.
    static void ResetDispatch()
    {
        Api::SendMouseEvents::mouseUsed = false;
        Api::SendMouseEvents::lastHit = nullptr;
        Api::SendMouseEvents::mouseDownHit = nullptr;
        Api::SendMouseEvents::currentHit = nullptr;
        Api::SendMouseEvents::cameras = nullptr;
    }

    Camera* Orthographic(const char* name, float depth)
    {
        Camera* camera = MakeCameraOnTarget(64, 64, name);
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(2.0f);
        camera->SetDepth(depth);
        camera->SetClearFlags(Camera::kClearSolidColor);
        return camera;
    }
    void Box(const char* name, const Vector3f& position, uint32_t layer)
    {
        GameObject* gameObject = CreateGameObject(name, {"Transform"});
        m_GameObjects.push_back(gameObject->GetInstanceID());
        gameObject->FindTransform()->SetPosition(position);
        gameObject->SetLayer(layer);
        AddComponentByName(gameObject, "BoxCollider", nullptr);
        static_cast<Api::GameObject*>(GetScriptingObjectForNative(gameObject))->AddComponentOfType<MouseProbe>();
    }

    // One frame: the pointer at position with button 0 held or not, the dispatch, the input's frame end.
    Messages Frame(const float (&position)[2], bool held)
    {
        s_Received.clear();
        m_Input->SetMousePosition(Vector2f(position[0], position[1]));
        m_Input->SetKeyState(kMouseButtonKeyCode, held);
        Api::SendMouseEvents::DoSendMouseEvents(1);
        m_Input->InputEndFrame();
        return s_Received;
    }

    InputManagerSlot m_Input;
    NewManagerInSlot<PhysicsManager> m_Physics{kPhysicsManagerSlot};
    Camera* m_First = nullptr;
};
} // namespace

TEST_F(SendMouseEventsTest, PressAndReleaseOverOneObjectClicksIt)
{
    EXPECT_EQ(Frame(kOverA, false), (Messages{"A:Enter", "A:Over"}));
    EXPECT_EQ(Frame(kOverA, true), (Messages{"A:Down", "A:Over"}));
    EXPECT_EQ(Frame(kOverA, true), (Messages{"A:Drag", "A:Over"}));
    EXPECT_EQ(Frame(kOverA, false), (Messages{"A:Click", "A:Up", "A:Over"}));
    EXPECT_EQ(Frame(kOverNothing, false), (Messages{"A:Exit"}));
    EXPECT_EQ(Frame(kOverNothing, false), (Messages{}));
}

TEST_F(SendMouseEventsTest, ADragEndsAtThePressedObjectWithoutAClick)
{
    EXPECT_EQ(Frame(kOverA, true), (Messages{"A:Down", "A:Enter", "A:Over"}));
    EXPECT_EQ(Frame(kOverB, true), (Messages{"A:Drag", "A:Exit", "B:Enter", "B:Over"}));
    EXPECT_EQ(Frame(kOverNothing, true), (Messages{"A:Drag", "B:Exit"}));
    EXPECT_EQ(Frame(kOverB, false), (Messages{"A:Up", "B:Enter", "B:Over"}));
    // A pointer outside every camera: the last hit exits, a pressed object is released.
    EXPECT_EQ(Frame(kOverB, true), (Messages{"B:Down", "B:Over"}));
    EXPECT_EQ(Frame(kOutside, false), (Messages{"B:Up", "B:Exit"}));
}

TEST_F(SendMouseEventsTest, ALaterCameraOverridesOnlyWhenItHitsOrClears)
{
    // The second camera sees only B's layer: over A it hits nothing.
    Camera* second = Orthographic("Second", 1.0f);
    second->SetCullingMask(1u << kBoxBLayer);
    second->SetClearFlags(Camera::kClearDepthOnly);
    EXPECT_EQ(Frame(kOverA, false), (Messages{"A:Enter", "A:Over"}));
    EXPECT_EQ(Frame(kOverA, false), (Messages{"A:Over"}));
    // Clearing with a solid colour, its empty hit replaces the first camera's.
    second->SetClearFlags(Camera::kClearSolidColor);
    EXPECT_EQ(Frame(kOverA, false), (Messages{"A:Exit"}));
    // Over B both cameras hit it; the later camera's hit is another (target, camera) pair than the
    // first's, so moving the first away changes nothing for B.
    EXPECT_EQ(Frame(kOverB, false), (Messages{"B:Enter", "B:Over"}));
    second->SetEventMask(0);
    EXPECT_EQ(Frame(kOverB, false), (Messages{"B:Exit", "B:Enter", "B:Over"}));
}

TEST_F(SendMouseEventsTest, AfterSetMouseMovedNoHitTestsRunForOneFrame)
{
    EXPECT_EQ(Frame(kOverA, false), (Messages{"A:Enter", "A:Over"}));
    Api::SendMouseEvents::SetMouseMoved();
    EXPECT_EQ(Frame(kOverA, false), (Messages{"A:Exit"}));
    EXPECT_FALSE(Api::SendMouseEvents::mouseUsed);
    EXPECT_EQ(Frame(kOverA, false), (Messages{"A:Enter", "A:Over"}));

    // A camera without events takes part in no raycasts; a destroyed target is no longer a hit.
    m_First->SetEventMask(0);
    EXPECT_EQ(Frame(kOverA, false), (Messages{"A:Exit"}));
    m_First->SetEventMask(~0u);
    EXPECT_EQ(Frame(kOverA, false), (Messages{"A:Enter", "A:Over"}));
    DestroyObjectChecked(FindRegisteredObject(m_GameObjects[1]), true);
    EXPECT_EQ(Frame(kOverNothing, false), (Messages{}));
}

// Slot 0: the GUI element under the pointer, found by the camera's GUI layer, also for a camera that
// takes part in no raycasts; an object can be hit through two slots in one frame.
TEST_F(SendMouseEventsTest, GuiElementsReachTheirGameObjectsThroughTheGuiSlot)
{
    const bool ownsScreen = GetScreenManagerPtr() == nullptr;
    if (ownsScreen)
        InitScreenManager();
    ScreenManagerIPhone::SetScreenSize(64, 64);
    AddComponentByName(m_First->GetGameObjectPtr(), "GUILayer", nullptr);
    GameObject* panel = CreateGameObject("Panel", {"Transform"});
    m_GameObjects.push_back(panel->GetInstanceID());
    panel->FindTransform()->SetLocalPositionNotify(Vector3f(0.25f, 0.25f, 0.0f));
    panel->FindTransform()->SetLocalScale(Vector3f(0.5f, 0.5f, 1.0f));
    AddComponentByName(panel, "GUITexture", nullptr);
    static_cast<Api::GameObject*>(GetScriptingObjectForNative(panel))->AddComponentOfType<MouseProbe>();
    GetGUIElementSet()->ApplyPendingChanges();

    const float overPanel[2] = {10.0f, 10.0f};
    EXPECT_EQ(Frame(overPanel, true), (Messages{"Panel:Down", "Panel:Enter", "Panel:Over"}));
    m_First->SetEventMask(0);
    EXPECT_EQ(Frame(overPanel, false), (Messages{"Panel:Click", "Panel:Up", "Panel:Over"}));
    EXPECT_EQ(Frame(kOverA, false), (Messages{"Panel:Exit"}));

    DestroyObjectChecked(FindRegisteredObject(m_GameObjects.back()), true);
    m_GameObjects.pop_back();
    GetGUIElementSet()->ApplyPendingChanges();
    ScreenManagerIPhone::SetScreenSize(0, 0);
    if (ownsScreen)
        CleanupScreenManager();
}

TEST_F(SendMouseEventsTest, CamerasRenderingIntoTexturesAreSkipped)
{
    RenderTexture* texture = NewObject<RenderTexture>();
    texture->Reset();
    texture->SetWidth(64);
    texture->SetHeight(64);
    m_First->SetTargetTexture(texture);
    EXPECT_EQ(Frame(kOverA, false), (Messages{}));
    // The engine passes 1; with 0 the texture camera takes part.
    s_Received.clear();
    Api::SendMouseEvents::DoSendMouseEvents(0);
    EXPECT_EQ(s_Received, (Messages{"A:Enter", "A:Over"}));
    m_First->SetTargetTexture(nullptr);
    DestroyAndFreeObject(texture);
}

TEST_F(SendMouseEventsTest, TheCameraBufferFollowsTheCameraCount)
{
    Frame(kOverNothing, false);
    ASSERT_NE(Api::SendMouseEvents::cameras, nullptr);
    System::ArrayOf<Api::Camera*>* first = Api::SendMouseEvents::cameras;
    EXPECT_EQ(first->Length(), 1);
    Frame(kOverNothing, false);
    EXPECT_EQ(Api::SendMouseEvents::cameras, first);
    Orthographic("Second", 1.0f);
    Frame(kOverNothing, false);
    EXPECT_EQ(Api::SendMouseEvents::cameras->Length(), 2);
}

// The player loop's slot runs the dispatch by name while playing, and only when the build settings
// ask for mouse events.
TEST_F(SendMouseEventsTest, ThePlayerLoopSlotDispatchesWhenTheBuildSettingsAsk)
{
    InstallPlayerLoopCallbacks();
    const PlayerLoopCallback slot = GetPlayerLoopCallbacks().entries[kLoopSendMouseEvents];
    ASSERT_NE(slot, nullptr);
    CapturePlayStateAtFrameStart();
    ASSERT_TRUE(GetPlayStateAtFrameStart());
    NewManagerInSlot<BuildSettings> settings(kBuildSettingsSlot);
    m_Input->SetMousePosition(Vector2f(kOverA[0], kOverA[1]));

    settings->usesOnMouseEvents = false;
    s_Received.clear();
    slot();
    EXPECT_EQ(s_Received, (Messages{}));
    settings->usesOnMouseEvents = true;
    slot();
    EXPECT_EQ(s_Received, (Messages{"A:Enter", "A:Over"}));

    UninstallPlayerLoopCallbacks();
}

// Both records hold references and never cross to native code by value.
TEST(RenderingRecords, HitInfoAndDrawTextureArgumentsRefuseMarshalling)
{
    const std::string kClass = "System.Runtime.InteropServices.MarshalDirectiveException: ";
    struct Case
    {
        System::Object* box;
        const char* message;
    };
    const Case cases[] = {
        {VortanBoxValue(Api::SendMouseEvents::HitInfo{}),
         "Cannot marshal field 'target' of type 'HitInfo': Reference type field marshaling is not supported."},
        {VortanBoxValue(Api::InternalDrawTextureArguments{}),
         "Cannot marshal field 'texture' of type 'InternalDrawTextureArguments': Reference type field marshaling is not supported."},
    };
    for (const Case& c : cases)
    {
        int calls = 0;
        EXPECT_EQ(Raised([&] { VortanMarshalCall(c.box, [](void*, void* context) { ++*static_cast<int*>(context); }, &calls); }),
                  kClass + c.message);
        EXPECT_EQ(calls, 0);
        const VortanMarshalFunctions* functions = VortanMarshalFunctionsOf(VortanApiObjectGetClass(c.box));
        ASSERT_NE(functions, nullptr);
        void* record[16] = {};
        EXPECT_EQ(Raised([&] { functions->fromNative(record, c.box); }), kClass + c.message);
        EXPECT_EQ(Raised([&] { functions->cleanup(record); }), "nothing");
    }
}
