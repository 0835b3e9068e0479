// The menu's carousel: one drag frame (the level read from the level-select menu, the three stars'
// tweens stopped and lifted, the carousel moved, the drag sound checked, the five items scaled and
// faded by their distance, the neighbour fixes) against the same transform and colour writes made
// directly from C++ on held pointers; and the level numbers 0 to 39 in Roman numerals, whose pair
// table is built at every call, against a lookup in a table built once (each side makes its string).
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/GameObjectUtility.h"
#include "Runtime/Player/Input/InputManager.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/Audio.h"
#include "Scripts/Game/Menus/ChapterMenu.h"
#include "Scripts/Game/Core/ScriptImage.h"
#include "Scripts/Game/Menus/LevelSelectMenu.h"
#include "Scripts/UI/Core/Image.h"
#include "Scripts/UI/ScriptImage.h"
#include "Tests/Common/ManualFrameClock.h"
#include "Tests/Common/ScreenSizeScope.h"

namespace
{
namespace Api = TavixEngine;

constexpr int kItems = 5;
constexpr int kStars = 3;
constexpr float kWidth = 640.0f;
// Offsets from the middle of the screen at rest: with a width of 640 the items stand at x = 120,
// 520, -80, 720 and 320.
constexpr float kItemOffsets[kItems] = {-200.0f, 200.0f, -400.0f, 400.0f, 0.0f};
constexpr float kPressX = 400.0f;
constexpr float kPointerX = 350.0f; // a drag of 50 pixels towards the next level
constexpr float kStarRestY = 900.0f;

// The script side needs only the chapter. The other pointers lead to the same objects and are
// borrowed; they stay valid because the scene is never taken down.
struct Carousel
{
    Game::ChapterMenu* chapter = nullptr;
    // The same objects as the direct side holds them.
    Transform* carousel = nullptr;
    Transform* items[kItems] = {};
    Api::UI::Image* images[kItems] = {};
    Transform* stars[kStars] = {};
    Api::AudioSource* sound = nullptr;
};

// The position is set after the parent, so x is a world coordinate for children too. The height
// 568 is half of the 1136 pixel screen.
Api::GameObject* UiObject(const char* name, float x, Transform* parent)
{
    GameObject* native = CreateGameObject(name, {"RectTransform", "CanvasRenderer"});
    Transform* transform = native->FindTransform();
    if (parent != nullptr)
        transform->SetParent(parent);
    transform->SetPosition(Vector3f(x, 568.0f, 0.0f));
    return static_cast<Api::GameObject*>(GetScriptingObjectForNative(native));
}

// Returns the engine's transform of the object, not its game object, because the direct side
// writes only positions and scales through it.
Transform* Native(Api::GameObject* object)
{
    return static_cast<Transform*>(object->get_transform()->GetNativePointer());
}

// Built on the first call and shared by both drag benchmarks. It can be reused freely because each
// frame writes values worked out from fixed inputs, so a thousand frames leave the objects where
// one does.
Carousel& Scene()
{
    static Carousel s_Carousel = [] {
        BehaviourBench::StartBenchScriptRuntime();
        // Another benchmark in the same process may already have set up the manager; a second one
        // is not created then.
        if (GetVortanManager() == nullptr)
        {
            VortanManager* manager = NewObject<VortanManager>();
            manager->GetAssemblyNames() = {"TavixEngine.dll", Api::UI::kImage, Game::kImage};
            manager->OnAfterLoad(0);
        }
        // The clock and the screen size are static so that they outlive this lambda, as the scene
        // built here does.
        static ManualFrameClock s_Clock;
        s_Clock.Install(1.0 / 30.0);
        static ScreenSizeScope s_Screen(static_cast<int>(kWidth), 1136);
        InputManager* input = NewObject<InputManager>();
        input->Reset();
        // The pointer stays at this place for the whole run, so every HandleDrag call sees the
        // same drag.
        input->SetMousePosition(Vector2f(kPointerX, 568.0f));
        SetManagerBySlot(kInputManagerSlot, input);

        Carousel scene;
        Api::GameObject* carousel = UiObject("Carousel", kWidth * 0.5f, nullptr);
        carousel->AddComponentOfType<Api::UI::Image>();
        scene.sound = carousel->AddComponentOfType<Api::AudioSource>();
        scene.carousel = Native(carousel);
        for (int c = 0; c < kItems; ++c)
        {
            Api::GameObject* item = UiObject("Item", kWidth * 0.5f + kItemOffsets[c], scene.carousel);
            scene.images[c] = item->AddComponentOfType<Api::UI::Image>();
            scene.items[c] = Native(item);
        }
        Game::ChapterMenu* chapter = carousel->AddComponentOfType<Game::ChapterMenu>();
        chapter->set_enabled(false); // driven by hand
        Api::UI::Image* stars[kStars];
        for (int s = 0; s < kStars; ++s)
        {
            Api::GameObject* star = UiObject("Star", 200.0f + 100.0f * s, nullptr);
            // UiObject placed the star at height 568; this moves it to its rest height. The stars
            // have no parent, so moving the carousel does not carry them along.
            star->get_transform()->set_position(Api::Vector3(200.0f + 100.0f * s, kStarRestY, 0.0f));
            stars[s] = star->AddComponentOfType<Api::UI::Image>();
            scene.stars[s] = Native(star);
        }
        chapter->parStar = stars[0];
        chapter->nearParStar = stars[1];
        chapter->finishStar = stars[2];
        chapter->parStarRestY = chapter->nearParStarRestY = chapter->finishStarRestY = kStarRestY;
        // 900 * 1.5 gives 1350.
        chapter->starHiddenY = static_cast<int32_t>(kStarRestY * 1.5f);
        chapter->homeX = kWidth * 0.5f;
        // The scale of an item 200 pixels from the middle: 1 - 200 / 640 * 1.5 = 0.53125. Items
        // further out are held at this size.
        chapter->minItemScale = 1.0f - 200.0f / kWidth * 1.5f;
        chapter->unlockedLevelIndex = 10;
        // 320 - 400 = -80. The loop calls HandleDrag with no press before it, so the state of a
        // press is written by hand.
        chapter->pressOffset = kWidth * 0.5f - kPressX;
        Api::GameObject* menuObject = UiObject("Level Menu", 0.0f, nullptr);
        Game::LevelSelectMenu* menu = menuObject->AddComponentOfType<Game::LevelSelectMenu>();
        menu->set_enabled(false);
        menu->currentLevel = 5;
        chapter->levelMenuObject = menuObject;
        scene.chapter = chapter;
        return scene;
    }();
    return s_Carousel;
}

void BM_CarouselDragFrameScript(benchmark::State& state)
{
    Carousel& scene = Scene();
    for (auto _ : state)
        scene.chapter->HandleDrag();
}
BENCHMARK(BM_CarouselDragFrameScript);

// The same writes on held pointers: three star heights, the carousel's x, the sound check, five
// scales and alphas by distance, the two fixes of level 5 with 10 unlocked (none apply).
void BM_CarouselDragFrameDirect(benchmark::State& state)
{
    Carousel& scene = Scene();
    const float minScale = scene.chapter->minItemScale;
    for (auto _ : state)
    {
        // 350 - 400 = -50; the negative sign means a drag to the left.
        const float m = kPointerX - kPressX;
        for (Transform* star : scene.stars)
        {
            Vector3f at = star->GetPosition();
            // Counted from the rest height and not from the current one, so repeated frames do not
            // lift the star further: 900 + 75 = 975 each time.
            at.y = kStarRestY + std::fabs(m * 1.5f);
            star->SetPosition(at);
        }
        Vector3f at = scene.carousel->GetPosition();
        // The carousel follows the pointer at 0.8 of its way: 320 - 40 = 280.
        at.x = kWidth * 0.5f + m * 0.8f;
        scene.carousel->SetPosition(at);
        // Playback starts only when the sound is silent; while it plays, a frame costs just the
        // check.
        if (!scene.sound->get_isPlaying())
            scene.sound->PlayNoDelay();
        for (int c = 0; c < kItems; ++c)
        {
            // The items are children of the carousel, so this has to come after its move. The item
            // with offset -200 now stands at 80, which gives d = 240 and s = 1 - 0.5625 = 0.4375.
            const float d = kWidth * 0.5f - scene.items[c]->GetPosition().x;
            float s = 1.0f - std::fabs(d / kWidth * 1.5f);
            // Alpha is taken before the scale is limited, so an item goes on fading after it has
            // stopped shrinking: the item at 80 gets alpha 0.4375 but scale 0.53125.
            const float alpha = s;
            if (s < minScale)
                s = minScale;
            scene.items[c]->SetLocalScale(Vector3f(s, s, s));
            Api::Color colour = scene.images[c]->GetVertexColor();
            colour.a = alpha;
            scene.images[c]->SetVertexColor(colour);
        }
    }
}
BENCHMARK(BM_CarouselDragFrameDirect);

void BM_LevelNumberTextScript(benchmark::State& state)
{
    for (auto _ : state)
        for (int32_t level = 0; level < Game::Texts::kLevelCount; ++level)
            benchmark::DoNotOptimize(Game::LevelSelectMenu::LevelNumberText(level));
    // One iteration makes the texts of all levels, so the item rate counts single strings and can
    // be compared directly with the table version.
    state.SetItemsProcessed(state.iterations() * Game::Texts::kLevelCount);
}
BENCHMARK(BM_LevelNumberTextScript);

void BM_LevelNumberTextTable(benchmark::State& state)
{
    // The runtime has to be up before the table is filled, because LevelNumberText returns a
    // script string.
    BehaviourBench::StartBenchScriptRuntime();
    std::vector<std::string> table;
    // Filled by the script function itself, so both sides give the same texts, and in level order,
    // so the level is the index. The copies are plain C++ strings, which need nothing to keep them
    // reachable for the collector.
    for (int32_t level = 0; level < Game::Texts::kLevelCount; ++level)
        table.push_back(Game::LevelSelectMenu::LevelNumberText(level)->ToUtf8());
    for (auto _ : state)
        for (int32_t level = 0; level < Game::Texts::kLevelCount; ++level)
            benchmark::DoNotOptimize(System::String::New(table[level].c_str()));
    state.SetItemsProcessed(state.iterations() * Game::Texts::kLevelCount);
}
BENCHMARK(BM_LevelNumberTextTable);
} // namespace
