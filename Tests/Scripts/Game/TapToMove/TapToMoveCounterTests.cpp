/*
 * Posts step messages to the hub and checks that a counter component shows the next child of its
 * display each time, one stage delay later. Reaching the last child logs a text, sends the fail
 * message and, after a further delay, asks for a scene reload, the latter two just while the
 * counter is armed. Failing and reloading are observed through captured log lines.
 */
#include <gtest/gtest.h>

#include <string>

#include "Scripts/Game/TapToMove/TapToMoveCounter.h"
#include "Scripts/Game/TapToMove/TapToMoveMarkers.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Scripts/Game/TapToMove/TapToMoveScene.h"

using namespace TapToMoveTests;
using Game::TapToMove::MoveCounter;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
// A display of four stages, child 0 shown, beside the tap level; each Step posts the step message.
class TapToMoveCounterTest : public TapToMoveLevel
{
public:
    static constexpr int kStages = 4;

    void SetUp() override
    {
        TapToMoveLevel::SetUp();
        m_Player->AddComponentOfType<Game::PlayerReaction>();
        Api::GameObject* display = Object("Display", {"AudioSource"});
        for (int i = 0; i < kStages; ++i)
        {
            Api::GameObject* stage = Object(("Stage " + std::to_string(i)).c_str());
            stage->get_transform()->SetParentKeepWorld(display->get_transform());
            stage->SetActive(i == 0);
        }
        m_Display = display;
        m_Counter2 = display->AddComponentOfType<MoveCounter>();
        Frame(); // Start
    }
    void Step()
    {
        Game::MessageHub::GetInstance()->Post(nullptr, System::String::New(Texts::kStepMessage));
        FramesFor(MoveCounter::kStageSeconds + kSettleSeconds);
    }
    // Gives the index of the one active child, -1 when none is active and -2 from the second
    // active one on; -2 then sticks, since only -1 is replaced by an index.
    int ShownStage() const
    {
        int shown = -1;
        for (int i = 0; i < kStages; ++i)
            if (m_Display->get_transform()->GetChild(i)->get_gameObject()->get_activeSelf())
                shown = shown == -1 ? i : -2; // two shown is a fault
        return shown;
    }
    // The test has no active scene: the reload of its build index (-1) is refused with a log.
    size_t ReloadsAsked() const { return m_Log.CountContaining("Cannot load scene"); }
    // The hub logs its no-observers text followed by the message name, so this count holds as long
    // as nothing in the level observes the fail message.
    size_t FailMessagesSeen() const { return m_Log.CountContaining(std::string(Texts::kHubNoObserversText) + Texts::kFailMessage); }

    Api::GameObject* m_Display = nullptr;
    MoveCounter* m_Counter2 = nullptr;
    LogCapture m_Log;
};
} // namespace

TEST_F(TapToMoveCounterTest, EachStepShowsTheNextStageAndTheLastFailsTheLevel)
{
    // The next stage shows a quarter second after the step, not at once.
    Game::MessageHub::GetInstance()->Post(nullptr, System::String::New(Texts::kStepMessage));
    Frames(2);
    EXPECT_EQ(ShownStage(), 0);
    FramesFor(MoveCounter::kStageSeconds);
    EXPECT_EQ(ShownStage(), 1);
    Step();
    EXPECT_EQ(ShownStage(), 2);
    EXPECT_EQ(m_Log.CountContaining(Texts::kLastStageText), 0u);
    Step();
    EXPECT_EQ(ShownStage(), 3);
    // The field stays one behind the display here: three steps have brought up child 3 while stage
    // reads 2.
    EXPECT_EQ(m_Counter2->stage, 2);
    EXPECT_EQ(m_Log.CountContaining(Texts::kLastStageText), 1u);
    EXPECT_EQ(FailMessagesSeen(), 1u);
    EXPECT_EQ(ReloadsAsked(), 0u);
    FramesFor(MoveCounter::kReloadSeconds);
    EXPECT_EQ(ReloadsAsked(), 1u);
}

TEST_F(TapToMoveCounterTest, ADisarmedCounterAdvancesButNeverFails)
{
    // Three steps still reach the last child and log its text; the switch holds back just the fail
    // message and the reload.
    m_Counter2->armed = false;
    for (int i = 0; i < 3; ++i)
        Step();
    EXPECT_EQ(ShownStage(), 3);
    EXPECT_EQ(m_Log.CountContaining(Texts::kLastStageText), 1u);
    EXPECT_EQ(FailMessagesSeen(), 0u);
    FramesFor(MoveCounter::kReloadSeconds);
    EXPECT_EQ(ReloadsAsked(), 0u);
}
