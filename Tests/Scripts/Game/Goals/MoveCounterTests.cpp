/*
 * Posts move messages to the shared MessageHub and checks how a MoveCounter answers with its two
 * stars and its label. The fixture wires the stars and then runs one frame, so that the counter's
 * start registers it with the hub; from then on a posted move reaches the counter through the hub
 * and updates the count, the label and the stars. Tests write par and moveCount straight into the
 * counter to set up a case.
 */
#include <gtest/gtest.h>

#include <string>

#include "Scripts/EngineApi/Application.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/Game/Goals/MoveCounter.h"
#include "Scripts/UI/Core/Text.h"
#include "Tests/Scripts/Game/Goals/GoalScene.h"

using namespace GoalTests;
using Game::MoveCounter;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
// A move display on a UI object with its label and two stars. The test's active scene is no level,
// so the start stops at the par lookup after registering: par stays 0 and the label its scene text.
class MoveCounterTest : public GoalScene
{
public:
    void SetUp() override
    {
        GoalScene::SetUp();
        GameObject* native = CreateGameObject("Moves", {"RectTransform", "CanvasRenderer"});
        m_GameObjects.push_back(native->GetInstanceID());
        auto* object = static_cast<Api::GameObject*>(GetScriptingObjectForNative(native));
        // The text sits on the counter's own object and nothing here assigns the counter's label;
        // the first test expects the start to have found it.
        m_Label = object->AddComponentOfType<Api::UI::Text>();
        m_Label->SetContent(Text("scene text"));
        m_Counter = object->AddComponentOfType<MoveCounter>();
        m_Counter->firstStar = Object("First Star");
        m_Counter->secondStar = Object("Second Star");
        Frame();
    }
    void Move() { Game::MessageHub::GetInstance()->Post(m_Counter, Text(Texts::kMoveMadeMessage)); }
    std::string Label() const { return m_Label->GetContent()->ToUtf8(); }
    bool FirstStar() const { return m_Counter->firstStar->get_activeSelf(); }
    bool SecondStar() const { return m_Counter->secondStar->get_activeSelf(); }

    Api::UI::Text* m_Label = nullptr;
    MoveCounter* m_Counter = nullptr;
};
} // namespace

TEST_F(MoveCounterTest, OutsideTheParTableTheStartStopsAfterRegisteringAndCountsAgainstParZero)
{
    // The expected index error rests on this: with a scene index below 2 the par index is
    // negative.
    ASSERT_LT(Api::Application::GetActiveSceneIndex() - 2, 0);
    EXPECT_EQ(m_Log.CountContaining("System.IndexOutOfRangeException"), 1u);
    EXPECT_EQ(m_Counter->label, m_Label);
    EXPECT_EQ(m_Counter->par, 0);
    EXPECT_EQ(Label(), "scene text");

    // With par 0, move 1 is already past par and takes the first star; moves 1 and 2 are within
    // par + 2, and move 3 passes it and takes the second.
    const struct
    {
        bool first, second;
    } afterMove[] = {{false, true}, {false, true}, {false, false}};
    for (int move = 1; move <= 3; ++move)
    {
        SCOPED_TRACE(move);
        Move();
        EXPECT_EQ(FirstStar(), afterMove[move - 1].first);
        EXPECT_EQ(SecondStar(), afterMove[move - 1].second);
    }
    EXPECT_EQ(Label(), std::string(Texts::kMoveLabelPrefix) + "3" + Texts::kMoveLabelSeparator + "0");
}

TEST_F(MoveCounterTest, StarsGoPastParAndParPlusTwo)
{
    // For par 5 the first star goes at move 6; the second holds through move 7 (5 + 2) and goes at
    // move 8.
    const struct
    {
        int par, moves;
        bool first, second;
    } cases[] = {{5, 5, true, true}, {5, 6, false, true}, {5, 7, false, true}, {5, 8, false, false}, {0, 1, false, true}, {3, 0, true, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.par) + " par, " + std::to_string(c.moves) + " moves");
        // Stars and count carry over from the case before, so they are restored first.
        m_Counter->firstStar->SetActive(true);
        m_Counter->secondStar->SetActive(true);
        m_Counter->moveCount = 0;
        m_Counter->par = c.par;
        for (int i = 0; i < c.moves; ++i)
            Move();
        EXPECT_EQ(FirstStar(), c.first);
        EXPECT_EQ(SecondStar(), c.second);
        // Without a move nothing rewrites the label, which still shows the previous case's text.
        if (c.moves > 0)
        {
            EXPECT_EQ(Label(), std::string(Texts::kMoveLabelPrefix) + std::to_string(c.moves) + Texts::kMoveLabelSeparator + std::to_string(c.par));
        }
    }
}

TEST_F(MoveCounterTest, TheStartTextTakesItsOwnPrefixAndTheSceneMayStoreEveryLevelsPar)
{
    // The start stopped before it wrote the label, so the text is asked for directly, with count
    // and par both still 0.
    const std::string start = m_Counter->LabelText(Texts::kMoveLabelStartPrefix)->ToUtf8();
    EXPECT_EQ(start, std::string(Texts::kMoveLabelStartPrefix) + "0" + Texts::kMoveLabelSeparator + "0");
    EXPECT_NE(std::string(Texts::kMoveLabelStartPrefix), Texts::kMoveLabelPrefix);
    EXPECT_EQ(m_Counter->parTable->Length(), MoveCounter::kDefaultLevels);
    m_Counter->firstStar = nullptr;
    m_Counter->par = 0;
    Move(); // past par without its star: the label is written before the error
    EXPECT_EQ(Label(), std::string(Texts::kMoveLabelPrefix) + "1" + Texts::kMoveLabelSeparator + "0");
    EXPECT_EQ(m_Log.CountContaining("System.NullReferenceException"), 1u);
}
