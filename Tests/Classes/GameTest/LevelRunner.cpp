// The game test's script image, linked into the game test's player and content builder: a level
// runner written as a game writes one. It survives the level change, loads the next level in a
// coroutine, reports every touch it reads and keeps the player's progress in the preferences.
#include <cstdint>

#include "Platform/ScriptRuntime/VortanCoroutine.h"
#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/GameObject.h"
#include "Scripts/EngineApi/InputApi.h"
#include "Scripts/EngineApi/Logging.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Classes/GameTest/GameTestLog.h"

namespace Game
{
using namespace TavixEngine;

class LevelRunner : public VortanBehaviour
{
    VORTAN_CLASS(LevelRunner, VortanBehaviour)

public:
    void Awake() { Object::DontDestroyOnLoad(get_gameObject()); }

    void Start() { StartCoroutineByName(System::String::New("LoadNextLevel")); }

    VortanCoroutine LoadNextLevel()
    {
        Say("loading level {0} at frame {1}, time {2:F3}", m_NextLevel, Time::get_frameCount(), Time::get_time());
        AsyncOperation* loading = SceneManagement::SceneManager::LoadSceneAsyncByIndex(m_NextLevel);
        co_yield loading;
        SceneManagement::Scene level = SceneManagement::SceneManager::GetActiveScene();
        PlayerPrefs::SetIntOrThrow(System::String::New("level"), level.get_buildIndex());
        Say("level {0} loaded (done {1}) at frame {2}", level.get_buildIndex(), loading->get_isDone(), Time::get_frameCount());
        // The new level's objects are there and the first level's are gone; this one survived.
        GameObject* board = GameObject::Find(System::String::New("Level 1 Board"));
        const bool titleGone = !Object::IsAlive(GameObject::Find(System::String::New("Title")));
        Say("board {0}, title gone {1}", Object::IsAlive(board) ? board->get_name() : System::String::New("missing"), titleGone);
    }

    void Update()
    {
        const int32_t count = Input::get_touchCount();
        for (int32_t i = 0; i < count; ++i)
        {
            const Touch touch = Input::GetTouch(i);
            Say("touch {0} {1} at {2},{3} frame {4} dt {5:F3}", touch.GetFingerId(), static_cast<int32_t>(touch.GetPhase()),
                touch.GetPosition().x, touch.GetPosition().y, Time::get_frameCount(), Time::get_deltaTime());
            if (touch.GetPhase() == TouchPhase::Ended)
            {
                ++m_Taps;
                PlayerPrefs::SetIntOrThrow(System::String::New("taps"), m_Taps);
                Say("progress saved: taps {0}, level {1}", PlayerPrefs::GetIntOrZero(System::String::New("taps")),
                    PlayerPrefs::GetInt(System::String::New("level"), -1));
            }
        }
    }

    int32_t m_NextLevel = 1;
    int32_t m_Taps = 0;
};
} // namespace Game

VORTAN_CLASS_BEGIN(Game::LevelRunner, "GameTest.dll", "Game", "LevelRunner", kVortanTypeAttrPublic)
    VORTAN_METHOD(Awake, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Start, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Update, kVortanMethodAttrPrivate);
    VORTAN_METHOD(LoadNextLevel, kVortanMethodAttrPrivate);
    VORTAN_FIELD(m_NextLevel, kVortanFieldAttrPublic);
VORTAN_CLASS_END()
