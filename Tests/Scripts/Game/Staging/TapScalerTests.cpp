#include <gtest/gtest.h>

#include <string>

#include "Runtime/Materials/Material.h"
#include "Scripts/EngineApi/Rendering/Renderer.h"
#include "Scripts/Game/Core/GameTweens.h"
#include "Scripts/Game/Menus/LevelSelectMenu.h"
#include "Scripts/Game/Staging/TapScaler.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/Mechanics/LevelTriggerProbes.h"
#include "Tests/Scripts/Game/Mechanics/MechanicsFixtures.h"

using namespace TapToMoveTests;
using EngineApiTests::Raised;
namespace Api = TavixEngine;
using Game::TapScaler;

namespace
{
const ColorRGBAf kUnlit(0.1f, 0.1f, 0.1f, 1.0f);

// A menu holder with the level-select menu (switched off: only its current level is read), a
// highlight object with the colour target over a material of its own, and a scaler for 3..5.
class TapScalerTest : public TapToMoveScene
{
public:
    void SetUp() override
    {
        TapToMoveScene::SetUp();
        m_Menu = Object("Menu")->AddComponentOfType<Game::LevelSelectMenu>();
        m_Menu->set_enabled(false);
        m_Highlight = Object("Highlight");
        Paint(m_Highlight, kUnlit);
        m_Highlight->AddComponentOfType<Game::HighlightColorTarget>();
    }
    TapScaler* Scaler(Api::Vector3 sceneScale, int32_t level)
    {
        Api::GameObject* object = Object("Level Button");
        object->get_transform()->set_localScale(sceneScale);
        auto* scaler = object->AddComponentOfType<TapScaler>();
        scaler->levelMenuObject = m_Menu->get_gameObject();
        scaler->highlightObject = m_Highlight;
        scaler->highlightColour = Api::Color(1.0f, 0.5f, 0.0f, 1.0f);
        scaler->minIndex = 3;
        scaler->maxIndex = 5;
        m_Menu->currentLevel = level;
        return scaler;
    }
    void Release()
    {
        m_Input->SetKeyState(kMouseButtonKeyCode, true);
        Frame();
        m_Input->SetKeyState(kMouseButtonKeyCode, false);
        Frame();
    }
    static Api::Vector3 Scale(TapScaler* scaler) { return scaler->get_transform()->get_localScale(); }
    // The colour the highlight's renderer draws with (its own instance once the target wrote it).
    ::Material* Drawn() const
    {
        return static_cast<MeshRenderer*>(ScriptingObjectToNative(m_Highlight->GetComponentOfType<Api::Renderer>()))->GetMaterial(0);
    }
    ColorRGBAf Highlight() const { return Drawn()->GetColor(ShaderPropertyID(Game::Texts::kMainColourProperty)); }
    bool Lit() const { return Highlight().g == 0.5f; }
    static void ExpectScale(Api::Vector3 actual, float expected)
    {
        EXPECT_NEAR(actual.x, expected, 1e-4f);
        EXPECT_NEAR(actual.y, expected, 1e-4f);
        EXPECT_NEAR(actual.z, expected, 1e-4f);
    }

    Game::LevelSelectMenu* m_Menu = nullptr;
    Api::GameObject* m_Highlight = nullptr;
};
} // namespace

// The check right after start grows or shrinks but never colours; a release inside the range
// colours and grows to 1.7 x normal, outside shrinks to 0.7 x the scene scale.
TEST_F(TapScalerTest, TheRangeWithItsBoundsSelectsAndTheSizesFollowTheSceneScale)
{
    const struct
    {
        int32_t level;
        float sceneScale;
        bool selected;
    } cases[] = {{3, 1.0f, true}, {5, 1.0f, true}, {4, 2.0f, true}, {2, 1.0f, false}, {6, 1.0f, false}, {-1, 0.5f, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.level) + " at scale " + std::to_string(c.sceneScale));
        Drawn()->SetColor(ShaderPropertyID(Game::Texts::kMainColourProperty), kUnlit);
        TapScaler* scaler = Scaler(Api::Vector3(c.sceneScale, c.sceneScale, c.sceneScale), c.level);
        Frame(); // start; the check at the frame's end
        ExpectScale(scaler->normalScale, c.sceneScale * TapScaler::kNormalFactor);
        const float expected = c.sceneScale * TapScaler::kNormalFactor * (c.selected ? TapScaler::kSelectedFactor : 1.0f);
        FramesFor(TapScaler::kScaleSeconds + kSettleSeconds);
        ExpectScale(Scale(scaler), expected);
        EXPECT_FALSE(Lit()) << "the start-up check leaves the colour";
        Release();
        FramesFor(TapScaler::kScaleSeconds + kSettleSeconds);
        ExpectScale(Scale(scaler), expected);
        EXPECT_EQ(Lit(), c.selected);
        Api::Object::DestroyImmediate(scaler->get_gameObject(), false);
    }
}

TEST_F(TapScalerTest, ReleasesFollowTheMenusLevelAndADeselectingOneStopsTheObjectsOtherTweens)
{
    TapScaler* scaler = Scaler(Api::Vector3(1, 1, 1), 4);
    FramesFor(TapScaler::kScaleSeconds + kSettleSeconds);
    ExpectScale(Scale(scaler), 1.19f);

    // A slow flight of the object's own goes on through a selecting release...
    using namespace Support;
    Game::Tween::MoveTo(scaler->get_gameObject()).Y(10.0f).Seconds(20.0f).Start();
    Frames(3);
    Release();
    Frames(3);
    const float risen = scaler->get_transform()->get_position().y;
    EXPECT_GT(risen, 0.0f);
    // ...and stops at the first release with the level outside the range.
    m_Menu->currentLevel = 7;
    Release();
    FramesFor(TapScaler::kScaleSeconds + kSettleSeconds);
    ExpectScale(Scale(scaler), 0.7f);
    const float stopped = scaler->get_transform()->get_position().y;
    Frames(10);
    EXPECT_EQ(scaler->get_transform()->get_position().y, stopped);

    // Back in range: grows again; the menu is only read.
    m_Menu->currentLevel = 3;
    Release();
    FramesFor(TapScaler::kScaleSeconds + kSettleSeconds);
    ExpectScale(Scale(scaler), 1.19f);
    EXPECT_EQ(m_Menu->currentLevel, 3);
}

TEST_F(TapScalerTest, AReleaseBeforeTheMenuIsFoundOrWithoutAColourTargetFails)
{
    TapScaler* scaler = Scaler(Api::Vector3(1, 1, 1), 4);
    EXPECT_EQ(Raised([&] { scaler->CheckSelection(true); }), kNullReference);
    Frame();
    Api::Object::DestroyImmediate(m_Highlight->GetComponentOfType<Game::HighlightColorTarget>(), false);
    EXPECT_EQ(Raised([&] { scaler->CheckSelection(true); }), kNullReference);
    m_Menu->currentLevel = 9;
    EXPECT_EQ(Raised([&] { scaler->CheckSelection(true); }), "nothing") << "outside the range no colour is needed";
}
