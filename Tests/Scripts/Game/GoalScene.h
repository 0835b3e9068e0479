#pragma once

#include <filesystem>
#include <string>

#include <unistd.h>

#include "Platform/Shell/UserDefaults.h"
#include "Runtime/Physics/Collider.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/Rendering/Camera.h"
#include "Scripts/Game/LoadingScreen.h"
#include "Scripts/UI/Core/Image.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Game/TapToMoveScene.h"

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
        UserDefaults::Standard().RemoveAll();
        std::filesystem::remove(m_Preferences);
        TapToMoveScene::TearDown();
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

    std::filesystem::path m_Preferences;
    Game::LoadingScreen* m_Screen = nullptr;
    TavixEngine::GameObject* m_Start = nullptr;
    TavixEngine::GameObject* m_Character = nullptr;
    Game::TapRaycastController* m_Controller = nullptr;
    LogCapture m_Log;
};
} // namespace GoalTests
