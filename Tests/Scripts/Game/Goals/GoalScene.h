#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

#include "Platform/Shell/UserDefaults.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Physics/Collider.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/Game/Goals/GradientBackground.h"
#include "Scripts/Game/Menus/LoadingScreen.h"
#include "Scripts/UI/Core/Image.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Game/TapToMove/TapToMoveScene.h"

// A level's end in the engine: the tap-to-move scene with a character carrying its tap controller and
// a collider, and the loading screen on its overlay under the object name the goals look for; the
// preferences live in a file of the test's own. The test's build has no scenes, so a finish stores
// the progress and then answers no load.
namespace GoalTests
{
using TapToMoveTests::kEpsilon;

class GoalScene : public TapToMoveTests::TapToMoveScene
{
public:
    static constexpr const char* kNullReference = "System.NullReferenceException";

    void SetUp() override
    {
        TapToMoveScene::SetUp();
        m_Preferences = std::filesystem::temp_directory_path() / ("tavix-goals-" + std::to_string(getpid()) + ".json");
        std::string error;
        ASSERT_TRUE(UserDefaults::Standard().SetStorageFile(m_Preferences.string(), error)) << error;
        UserDefaults::Standard().RemoveAll();

        GameObject* native = CreateGameObject(Game::Texts::kLoadingScreenObjectName, {"RectTransform", "CanvasRenderer"});
        m_GameObjects.push_back(native->GetInstanceID());
        auto* overlay = static_cast<TavixEngine::GameObject*>(GetScriptingObjectForNative(native));
        overlay->AddComponentOfType<TavixEngine::UI::Image>();
        m_Screen = overlay->AddComponentOfType<Game::LoadingScreen>();

        m_Start = Tile("Start", 0.0f, 0.0f, 0.0f);
        m_Character = Walker("Character", Game::Texts::kCharacterTag);
        m_Controller = m_Character->GetComponentOfType<Game::TapRaycastController>();
        m_Controller->dropEnabled = true;
    }
    // A tagged object on the start tile with its tap controller and a collider, as the character enters.
    TavixEngine::GameObject* Walker(const char* name, const char* tag)
    {
        TavixEngine::GameObject* walker = Tagged(name, tag);
        walker->get_transform()->SetParentKeepWorld(m_Start->get_transform());
        auto* controller = walker->AddComponentOfType<Game::TapRaycastController>();
        controller->soundObject = Object("Step Sound", {"AudioSource"});
        controller->animationControl = false;
        return walker;
    }
    void TearDown() override
    {
        DestroyBuilt();
        UserDefaults::Standard().RemoveAll();
        std::filesystem::remove(m_Preferences);
        TapToMoveScene::TearDown();
        if (m_Shader != nullptr)
            DestroyAndFreeObject(m_Shader);
    }

    // A shader for the quad's material (what it computes plays no part here).
    TavixEngine::Shader* QuadShader()
    {
        if (m_Shader == nullptr)
            m_Shader = NewObject<::Shader>();
        return static_cast<TavixEngine::Shader*>(GetScriptingObjectForNative(m_Shader));
    }
    // A level's background: an owner whose first child carries a camera and the CameraSetup, built in
    // the frame this runs (top blue, bottom white).
    TavixEngine::GameObject* BackgroundOwner()
    {
        TavixEngine::GameObject* owner = Object("Background Owner");
        TavixEngine::GameObject* holder = Object("Background", {"Camera"});
        holder->get_transform()->SetParentKeepWorld(owner->get_transform());
        m_Background = holder->AddComponentOfType<Game::CameraSetup>();
        m_Background->quadShader = QuadShader();
        Frame();
        return owner;
    }
    TavixEngine::Color QuadColour(int32_t vertex) const { return (*m_Background->quadMesh->GetColors())[vertex]; }
    static void ExpectColour(TavixEngine::Color actual, TavixEngine::Color expected, float tolerance = kEpsilon)
    {
        EXPECT_NEAR(actual.r, expected.r, tolerance);
        EXPECT_NEAR(actual.g, expected.g, tolerance);
        EXPECT_NEAR(actual.b, expected.b, tolerance);
        EXPECT_NEAR(actual.a, expected.a, tolerance);
    }
    static TavixEngine::GameObject* Find(const char* name) { return TavixEngine::GameObject::Find(Text(name)); }
    // What a background build made at run time; the fixture does not track it.
    static void DestroyBuilt()
    {
        for (const char* name : {Game::Texts::kBackgroundCameraName, Game::Texts::kGradientQuadName})
            while (TavixEngine::GameObject* made = Find(name))
                TavixEngine::Object::DestroyImmediate(made, false);
    }

    static System::String* Text(const char* text) { return System::String::New(text); }
    // A tagged object with a collider, as it enters a trigger.
    TavixEngine::GameObject* Tagged(const char* name, const char* tag)
    {
        TavixEngine::GameObject* object = Object(name, {"BoxCollider"});
        object->set_tag(Text(tag));
        return object;
    }
    static void Send(TavixEngine::Component* target, const char* message, TavixEngine::GameObject* who)
    {
        target->get_gameObject()->SendMessage(Text(message), who->GetComponentOfType<TavixEngine::Collider>(),
                                              TavixEngine::SendMessageOptions::DontRequireReceiver);
    }
    static void Enter(TavixEngine::Component* goal, TavixEngine::GameObject* who) { Send(goal, "OnTriggerEnter", who); }
    static bool ColliderEnabled(TavixEngine::Component* owner)
    {
        return static_cast<::Collider*>(ScriptingObjectToNative(owner->GetComponentOfType<TavixEngine::Collider>()))->GetEnabled();
    }
    bool Frozen() const { return !m_Controller->dropEnabled && !m_Controller->inputEnabled && !m_Controller->ready; }
    // The loading screen's finish ran: it fades out and stored the offset of 1.
    bool Finished() const { return m_Screen->fadingOut && m_Screen->levelOffset == 1; }
    static float MainCameraSize() { return TavixEngine::Camera::get_main()->get_orthographicSize(); }

    ::Shader* m_Shader = nullptr;
    Game::CameraSetup* m_Background = nullptr;
    std::filesystem::path m_Preferences;
    Game::LoadingScreen* m_Screen = nullptr;
    TavixEngine::GameObject* m_Start = nullptr;
    TavixEngine::GameObject* m_Character = nullptr;
    Game::TapRaycastController* m_Controller = nullptr;
    LogCapture m_Log;
};
} // namespace GoalTests
