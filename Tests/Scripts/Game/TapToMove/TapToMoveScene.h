#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Player/Input/KeyNames.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/Transform.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/Game/TapToMove/TapRaycastController.h"
#include "Tests/Common/ManualFrameClock.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"
#include "Tests/Scripts/Game/TapToMove/TapToMoveProbes.h"

// A small tap-to-move level in the engine: a top-down orthographic main camera over a row of unit
// box tiles on the tile layer, the game's tags, real input, physics and a manual 60 Hz clock whose
// frames run in the engine's order (Update, the frame's coroutines and delayed calls, LateUpdate).
namespace TapToMoveTests
{
class TapToMoveScene : public CameraFixture
{
public:
    static constexpr double kFrameTime = 1.0 / 60.0;
    static constexpr int kTargetPixels = 64;
    static constexpr float kHalfView = 3.0f; // world units from the view's centre to its edge
    static constexpr uint16_t kMainCameraTag = 5;

    void SetUp() override
    {
        m_Tags = NewObject<TagManager>();
        int id = TagManager::kFirstUserTagID;
        for (const char* tag : Game::Texts::kTags)
            m_Tags->RegisterTag(id++, LabeledString(tag, MemoryLabel::BaseObject));
        SetManagerBySlot(kTagManagerSlot, m_Tags);
        m_Input = NewObject<InputManager>();
        m_Input->Reset();
        SetManagerBySlot(kInputManagerSlot, m_Input);
        m_Physics = NewObject<PhysicsManager>();
        SetManagerBySlot(kPhysicsManagerSlot, m_Physics);
        m_Clock.Install(kFrameTime);
        m_Calls = m_Clock.calls;

        Camera* camera = MakeCameraOnTarget(kTargetPixels, kTargetPixels, "Main Camera");
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(kHalfView);
        camera->GetGameObjectPtr()->SetTag(kMainCameraTag);
        auto* eye = static_cast<TavixEngine::GameObject*>(GetScriptingObjectForNative(camera->GetGameObjectPtr()))->get_transform();
        eye->set_position(TavixEngine::Vector3(0.0f, 10.0f, 0.0f));
        eye->SetEulerDegrees(TavixEngine::Vector3(90.0f, 0.0f, 0.0f));
    }
    void TearDown() override
    {
        // A hub made on first access lives on an object of its own that no test tracks.
        if (TavixEngine::Object::IsAlive(Game::MessageHub::instance))
            TavixEngine::Object::DestroyImmediate(Game::MessageHub::instance->get_gameObject(), false);
        CameraFixture::TearDown();
        Frame(); // what was destroyed goes
        m_Clock.Remove();
        SetManagerBySlot(kPhysicsManagerSlot, nullptr);
        DestroyAndFreeObject(m_Physics);
        SetManagerBySlot(kInputManagerSlot, nullptr);
        DestroyAndFreeObject(m_Input);
        SetManagerBySlot(kTagManagerSlot, nullptr);
        DestroyAndFreeObject(m_Tags);
    }

    // A game object of the scene, destroyed with the fixture; its script face.
    TavixEngine::GameObject* Object(const char* name, std::initializer_list<const char*> components = {},
                                    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f))
    {
        GameObject* native = CreateGameObject(name, {"Transform"});
        m_GameObjects.push_back(native->GetInstanceID());
        native->FindTransform()->SetPosition(position); // colliders take their place when they are made
        for (const char* component : components)
            AddComponentByName(native, component, nullptr);
        return static_cast<TavixEngine::GameObject*>(GetScriptingObjectForNative(native));
    }
    // A unit box tile on the tile layer at (x, y, z).
    TavixEngine::GameObject* Tile(const char* name, float x, float y, float z)
    {
        TavixEngine::GameObject* tile = Object(name, {"BoxCollider"}, Vector3f(x, y, z));
        tile->set_layer(Game::Texts::kTileLayer);
        tile->set_tag(System::String::New(Game::Texts::kTileTag));
        return tile;
    }
    // The pixel over the world point (x, z) seen from above.
    static Vector2f PixelOver(float x, float z)
    {
        const float perUnit = static_cast<float>(kTargetPixels) / (2.0f * kHalfView);
        return Vector2f(kTargetPixels / 2.0f + x * perUnit, kTargetPixels / 2.0f + z * perUnit);
    }

    void Frame(double seconds = kFrameTime)
    {
        m_Clock.Advance(seconds);
        m_Calls->Update(FrameStartPass);
        m_Input->ProcessInput(static_cast<float>(seconds));
        GetBehaviourManager().Update();
        m_Calls->Update(FramePass);
        GetLateBehaviourManager().Update();
        m_Calls->Update(FramePass);
        m_Calls->Update(EndOfFramePass);
        m_Input->InputEndFrame();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Frame();
    }
    void FramesFor(double seconds) { Frames(static_cast<int>(seconds / kFrameTime) + 1); }
    // A press and a release of the primary button over the world point (x, z): the release frame is
    // the second.
    void Tap(float x, float z)
    {
        m_Physics->Simulate();
        m_Input->SetMousePosition(PixelOver(x, z));
        m_Input->SetKeyState(kMouseButtonKeyCode, true);
        Frame();
        m_Input->SetKeyState(kMouseButtonKeyCode, false);
        Frame();
    }

    ManualFrameClock m_Clock;
    TagManager* m_Tags = nullptr;
    InputManager* m_Input = nullptr;
    PhysicsManager* m_Physics = nullptr;
    DelayedCallManager* m_Calls = nullptr;
};
constexpr float kEpsilon = 1e-4f;
// Tweens start the frame after they are made; a few frames more than their length see them done.
constexpr double kSettleSeconds = 0.1;

// The level: four tiles around the start tile (0, 0, 0) and one two away; the player stands on the
// start tile, its sound object carries an audio source, a tally counts the hub's messages. Start runs
// in the first frame.
class TapToMoveLevel : public TapToMoveScene
{
public:
    void SetUp() override
    {
        TapToMoveScene::SetUp();
        m_Start = Tile("Start", 0.0f, 0.0f, 0.0f);
        Tile("Right", 1.0f, 0.0f, 0.0f);
        Tile("Left", -1.0f, 0.0f, 0.0f);
        Tile("Ahead", 0.0f, 0.0f, 1.0f);
        Tile("Far", 2.0f, 0.0f, 0.0f);
        m_Player = Object("Player");
        m_Player->set_tag(System::String::New(Game::Texts::kPlayerTag));
        m_Player->get_transform()->SetParentKeepWorld(m_Start->get_transform());
        m_Controller = m_Player->AddComponentOfType<Game::TapRaycastController>();
        m_Controller->soundObject = Object("Step Sound", {"AudioSource"});
        m_Controller->animationControl = false;
        m_Counter = Object("Counter")->AddComponentOfType<HubTally>();
    }

    std::string ParentName() const { return m_Player->get_transform()->GetParent()->get_gameObject()->get_name()->ToUtf8(); }
    TavixEngine::GameObject* Find(const char* name) const { return TavixEngine::GameObject::Find(System::String::New(name)); }

    TavixEngine::GameObject* m_Start = nullptr;
    TavixEngine::GameObject* m_Player = nullptr;
    Game::TapRaycastController* m_Controller = nullptr;
    HubTally* m_Counter = nullptr;
};
} // namespace TapToMoveTests
