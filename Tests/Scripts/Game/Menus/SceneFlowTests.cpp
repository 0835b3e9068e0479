#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Audio/AudioManager.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/Rendering/SendMouseEvents.h"
#include "Scripts/Game/Menus/SceneFlow.h"
#include "Tests/Scripts/Game/Mechanics/MechanicsFixtures.h"
#include "Tests/Scripts/Game/Menus/MenuScene.h"

using namespace MenuTests;
using Game::LevelButton;
using Game::StartupLoader;

namespace
{
class SceneFlowTest : public PreferencesScene
{
public:
    void TearDown() override
    {
        PreferencesScene::TearDown();
        for (::Material* material : m_Materials)
            DestroyAndFreeObject(material);
    }
    // A level button with three painted children (grey in the scene).
    LevelButton* Button(int32_t sceneIndex)
    {
        Api::GameObject* host = Object("Level Button");
        for (int c = 0; c < 3; ++c)
        {
            Api::GameObject* child = Object("Part", {}, Vector3f(2.0f * c, 0.0f, 0.0f));
            m_Materials.push_back(TapToMoveTests::Paint(child, kGrey));
            child->get_transform()->SetParentKeepWorld(host->get_transform());
        }
        auto* button = host->AddComponentOfType<LevelButton>();
        button->sceneIndex = sceneIndex;
        return button;
    }
    static ColorRGBAf ColourOfChild(LevelButton* button, int child)
    {
        auto* object = static_cast<GameObject*>(ScriptingObjectToNative(button->get_transform()->GetChild(child)->get_gameObject()));
        return object->GetComponent<MeshRenderer>()->GetMaterial(0)->GetColor(ShaderPropertyID(Texts::kMainColourProperty));
    }

    static constexpr ColorRGBAf kGrey{0.5f, 0.5f, 0.5f, 1.0f};
    std::vector<::Material*> m_Materials;
};
} // namespace

// The first scene's decision from the stored current level, one second after the start, once; the
// sound setting's default written only when none is stored.
TEST_F(SceneFlowTest, TheStartupLoaderSendsAFreshPlayerIntoTheFirstLevelAndOthersToTheMenu)
{
    const struct
    {
        int32_t current; // -1: missing
        int scene;
    } cases[] = {{-1, 2}, {0, 2}, {3, 1}, {39, 1}, {-2, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.current);
        UserDefaults::Standard().RemoveAll();
        if (c.current != -1)
            Store(Texts::kCurrentLevelKey, c.current);
        Store(Texts::kLevelFinishedKey, 1);
        // A stored "sound off" is kept; without one the default, on, is written.
        const bool soundStored = c.current != -1;
        if (soundStored)
            Store(Texts::kSoundPreferenceKey, 0);
        const size_t before = LoadsOf(c.scene);
        auto* loader = Object("Loader")->AddComponentOfType<StartupLoader>();
        FramesFor(0.95);
        EXPECT_EQ(LoadsOf(c.scene), before) << "not before a second";
        FramesFor(0.1);
        EXPECT_EQ(LoadsOf(c.scene), before + 1);
        EXPECT_FALSE(loader->armed);
        EXPECT_EQ(Stored(Texts::kLevelFinishedKey), 0);
        EXPECT_EQ(Stored(Texts::kSoundPreferenceKey), soundStored ? 0 : 1);
        loader->LoadNext();
        EXPECT_EQ(LoadsOf(c.scene), before + 1) << "a second call does nothing";
    }
}

// The engine's audio follows the stored sound choice from the start on, whatever its pause was: a
// stored "sound off" silences the first scene as it does after the switch.
TEST_F(SceneFlowTest, TheStartupLoaderPausesTheAudioExactlyWhenTheStoredChoiceIsOff)
{
    AudioManager* audio = NewObject<AudioManager>();
    SetManagerBySlot(kAudioManagerSlot, audio);
    const struct
    {
        int32_t key; // -1: missing
        bool pausedBefore;
        bool pausedAfter;
    } cases[] = {{-1, true, false}, {0, false, true}, {0, true, true}, {1, true, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "key " << c.key << ", paused before " << c.pausedBefore);
        UserDefaults::Standard().RemoveAll();
        if (c.key >= 0)
            Store(Texts::kSoundPreferenceKey, c.key);
        Api::AudioListener::set_pause(c.pausedBefore);
        Object("Loader")->AddComponentOfType<StartupLoader>()->LoadNext();
        EXPECT_EQ(Api::AudioListener::get_pause(), c.pausedAfter);
    }
    SetManagerBySlot(kAudioManagerSlot, nullptr);
    DestroyAndFreeObject(audio);
}

TEST_F(SceneFlowTest, TheSplashLogsAndLoadsTheMenuOnceAfterSixSeconds)
{
    Object("Splash")->AddComponentOfType<Game::SplashTimer>();
    FramesFor(5.9);
    EXPECT_EQ(Loads(), 0u);
    FramesFor(0.2);
    EXPECT_EQ(m_Log.CountContaining(Texts::kSplashDoneText), 1u);
    EXPECT_EQ(LoadsOf(1), 1u);
    FramesFor(7.0);
    EXPECT_EQ(LoadsOf(1), 1u);
}

// A button is coloured cyan through each child's own material once the reached scene is at least its
// own; a locked one keeps the scene's colours. Child 0 turns one degree a second about the world up
// axis through its own place; a click loads the button's scene.
TEST_F(SceneFlowTest, LevelButtonsShowTheirUnlockSpinAndOpen)
{
    const struct
    {
        int32_t reached; // -1: missing
        int32_t sceneIndex;
        bool coloured;
    } cases[] = {{5, 5, true}, {9, 5, true}, {4, 5, false}, {-1, 0, true}, {-1, 1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reached);
        UserDefaults::Standard().RemoveAll();
        if (c.reached != -1)
            Store(Texts::kReachedSceneKey, c.reached);
        LevelButton* button = Button(c.sceneIndex);
        Frame();
        for (int child = 0; child < 3; ++child)
        {
            const ColorRGBAf colour = ColourOfChild(button, child);
            EXPECT_EQ(colour.r == 0.0f && colour.g == 1.0f && colour.b == 1.0f && colour.a == 1.0f, c.coloured) << child;
            EXPECT_EQ(colour.r == kGrey.r, !c.coloured) << child;
        }
    }
    LevelButton* button = Button(7);
    Frame();
    Api::Transform* spinner = button->get_transform()->GetChild(0);
    const Api::Vector3 place = spinner->get_position();
    const float before = spinner->GetEulerDegrees().y;
    FramesFor(2.0);
    const float turned = spinner->GetEulerDegrees().y - before;
    EXPECT_NEAR(turned, 2.0f, 0.05f) << "one degree a second";
    EXPECT_LT(Api::Vector3::Distance(spinner->get_position(), place), 1e-4f) << "about its own place";
    button->get_gameObject()->SendMessage(Text(Api::SendMouseEvents::kClickMessage), nullptr, Api::SendMessageOptions::RequireReceiver);
    EXPECT_EQ(LoadsOf(7), 1u);
}
