#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Runtime/Textures/Sprite.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/EngineApi/CanvasRenderer.h"
#include "Scripts/EngineApi/PlayerPrefs.h"
#include "Scripts/Game/Menus/ChapterMenu.h"
#include "Scripts/Game/Menus/LevelSelectMenu.h"
#include "Scripts/UI/Core/Image.h"
#include "Scripts/UI/Core/Text.h"
#include "Tests/Common/ScreenSizeScope.h"
#include "Tests/Scripts/Game/Menus/PreferencesScene.h"

// The menu scene in the engine on the 60 Hz clock with real input, a 640 x 1136 screen and the
// preferences in a file of the test's own (PreferencesScene.h): the carousel (five picture items 200 pixels apart around
// the screen centre, its chapter menu and drag sound), three stars, four labels, and the level-select
// menu with its step sound. Nothing has started until the first frame.
namespace MenuTests
{
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

constexpr int kWidth = 640;
constexpr int kHeight = 1136;
constexpr float kCentreX = kWidth * 0.5f;
constexpr float kItemSpacing = 200.0f;
constexpr float kStarRestY = 900.0f;
constexpr int32_t kLevels = 40;

inline System::String* Text(const char* text)
{
    return System::String::New(text);
}

inline int32_t Stored(const char* key)
{
    return Api::PlayerPrefs::GetIntOrZero(Text(key));
}

inline void Store(const char* key, int32_t value)
{
    Api::PlayerPrefs::SetIntOrThrow(Text(key), value);
}

using TapToMoveTests::PreferencesScene;

class MenuScene : public PreferencesScene
{
public:
    // Children of the carousel by their place: previous, next, second previous, second next, centre.
    static constexpr float kItemOffsets[5] = {-kItemSpacing, kItemSpacing, -2.0f * kItemSpacing, 2.0f * kItemSpacing, 0.0f};

    void SetUp() override
    {
        PreferencesScene::SetUp();
        m_Screen = std::make_unique<ScreenSizeScope>(kWidth, kHeight);
        for (int i = 0; i < kLevels + 2; ++i)
            m_Pictures.push_back(NewSprite());
    }
    void TearDown() override
    {
        PreferencesScene::TearDown();
        m_Screen.reset();
        for (::Sprite* sprite : m_Sprites)
            DestroyAndFreeObject(sprite);
    }

    // A UI object at (x, y): its transform is a rect transform.
    Api::GameObject* UiObject(const char* name, float x, float y, Api::Transform* parent = nullptr)
    {
        GameObject* native = CreateGameObject(name, {"RectTransform", "CanvasRenderer"});
        m_GameObjects.push_back(native->GetInstanceID());
        auto* object = static_cast<Api::GameObject*>(GetScriptingObjectForNative(native));
        if (parent != nullptr)
            object->get_transform()->SetParentKeepWorld(parent);
        object->get_transform()->set_position(Api::Vector3(x, y, 0.0f));
        return object;
    }
    Api::Sprite* NewSprite()
    {
        ::Sprite* sprite = NewObject<::Sprite>();
        m_Sprites.push_back(sprite);
        return static_cast<Api::Sprite*>(GetScriptingObjectForNative(sprite));
    }
    Api::UI::Text* Label(const char* name) { return UiObject(name, 0.0f, 0.0f)->AddComponentOfType<Api::UI::Text>(); }

    // The whole menu: the carousel first (its chapter menu), then the level-select menu.
    void BuildMenu(int32_t pictures = kLevels + 1)
    {
        m_CarouselObject = UiObject("Carousel", kCentreX, kHeight * 0.5f);
        m_CarouselObject->AddComponentOfType<Api::UI::Image>()->SetBaseSprite(m_Pictures.back());
        m_CarouselObject->AddComponentOfType<Api::AudioSource>();
        for (int c = 0; c < 5; ++c)
        {
            Api::GameObject* item = UiObject(("Item " + std::to_string(c)).c_str(), kCentreX + kItemOffsets[c], kHeight * 0.5f,
                                             m_CarouselObject->get_transform());
            m_Items.push_back(item->AddComponentOfType<Api::UI::Image>());
        }
        m_Chapter = m_CarouselObject->AddComponentOfType<Game::ChapterMenu>();
        m_Chapter->parMoves = System::ArrayOf<int32_t>::New(kLevels);
        for (int32_t i = 0; i < kLevels; ++i)
            (*m_Chapter->parMoves)[i] = 3 + i / 8;
        Api::UI::Image* stars[3];
        for (int s = 0; s < 3; ++s)
            stars[s] = UiObject(("Star " + std::to_string(s)).c_str(), 200.0f + 100.0f * s, kStarRestY)->AddComponentOfType<Api::UI::Image>();
        m_Chapter->parStar = stars[0];
        m_Chapter->nearParStar = stars[1];
        m_Chapter->finishStar = stars[2];
        m_Overlay = UiObject("Advance Overlay", 0.0f, 0.0f);
        m_Chapter->advanceOverlay = m_Overlay;

        m_MenuObject = UiObject("Level Menu", 0.0f, 0.0f);
        m_MenuObject->AddComponentOfType<Api::AudioSource>();
        m_Menu = m_MenuObject->AddComponentOfType<Game::LevelSelectMenu>();
        m_Chapter->levelMenuObject = m_MenuObject;
        m_Menu->carousel = m_Chapter;
        m_Menu->chapterMenu = m_Chapter;
        m_Menu->levelImages = System::ArrayOf<Api::Sprite*>::New(pictures);
        for (int32_t i = 0; i < pictures; ++i)
            (*m_Menu->levelImages)[i] = m_Pictures[i];
        m_Menu->levelTitles = System::ArrayOf<System::String*>::New(pictures);
        for (int32_t i = 0; i < pictures; ++i)
            (*m_Menu->levelTitles)[i] = Text(("Title " + std::to_string(i)).c_str());
        m_Menu->currentNumberLabel = Label("Current Number");
        m_Menu->nextNumberLabel = Label("Next Number");
        m_Menu->previousNumberLabel = Label("Previous Number");
        m_Menu->titleLabel = Label("Title");
    }

    // A frame whose fixed steps catch up with it afterwards, as in the player: calls scheduled between
    // frames count their delays from the fixed time.
    void PlayerFrame()
    {
        Frame();
        while (m_Clock.time->StepFixedTime())
        {
        }
    }
    void PlayerFrames(int count)
    {
        for (int i = 0; i < count; ++i)
            PlayerFrame();
    }

    float Alpha(int child) const { return m_Items[child]->GetVertexColor().a; }
    float CarouselX() const { return m_CarouselObject->get_transform()->get_position().x; }
    static float Y(Api::UI::Graphic* graphic) { return graphic->get_transform()->get_position().y; }
    Api::Sprite* PictureOf(int child) const { return m_Items[child]->GetBaseSprite(); }
    void Pointer(float x, float y) { m_Input->SetMousePosition(Vector2f(x, y)); }

    std::unique_ptr<ScreenSizeScope> m_Screen;
    std::vector<::Sprite*> m_Sprites;
    std::vector<Api::Sprite*> m_Pictures;
    Api::GameObject* m_CarouselObject = nullptr;
    std::vector<Api::UI::Image*> m_Items;
    Api::GameObject* m_Overlay = nullptr;
    Api::GameObject* m_MenuObject = nullptr;
    Game::ChapterMenu* m_Chapter = nullptr;
    Game::LevelSelectMenu* m_Menu = nullptr;
};
} // namespace MenuTests
