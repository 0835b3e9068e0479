/*
 * Checks a DropTrigger that lowers listed objects by tweens when a character enters or leaves its
 * volume, and holds the player's taps off meanwhile. Entering uses the first list and leaving uses
 * the second, with different delays by height. The first frame must run before a contact, because
 * the start finds the character whose controller is switched. Behaviour over time is measured by
 * stepping frames and noting when heights and flags change, so timings are compared with a
 * tolerance of a few frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Scripts/Game/Mechanics/DropTriggers.h"
#include "Scripts/Support/Tween/Tweener.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/Game/Mechanics/LevelTriggerProbes.h"
#include "Tests/Scripts/Game/Mechanics/MechanicsFixtures.h"

using namespace TapToMoveTests;
using EngineApiTests::Raised;
using Game::DropTrigger;
namespace Api = TavixEngine;
namespace Texts = Game::Texts;

namespace
{
// The tap level with a drop trigger; each case gives it the dropped objects of its lists.
class DropTriggerTest : public TapToMoveLevel
{
public:
    void SetUp() override
    {
        TapToMoveLevel::SetUp();
        MakeToucher(m_Player);
        m_Volume = Object("Drop Volume", {"BoxCollider"}, Vector3f(0.0f, 0.0f, 5.0f));
        MakeTrigger(m_Volume);
        m_Trigger = m_Volume->AddComponentOfType<DropTrigger>();
        // Empty lists rather than null ones: a contact reads its list, and a null list raises, as
        // the last test shows.
        m_Trigger->firstDropList = List({});
        m_Trigger->secondDropList = List({});
    }
    System::ArrayOf<Api::Transform*>* List(std::initializer_list<Api::GameObject*> objects)
    {
        auto* list = System::ArrayOf<Api::Transform*>::New(static_cast<int32_t>(objects.size()));
        int32_t at = 0;
        for (Api::GameObject* object : objects)
            list->Data()[at++] = object->get_transform();
        return list;
    }
    Api::GameObject* Dropped(const char* name, float y) { return Object(name, {}, Vector3f(3.0f, y, 0.0f)); }
    Api::GameObject* Toucher(const char* name, const char* tag) { return TaggedToucher(*this, name, tag); }
    // Reads the native collider, which shows that a change made through the script side has
    // reached the engine.
    bool TriggerOn() { return NativeCollider(m_Volume)->GetEnabled(); }
    // A drop adds one Tweener component to the object, so this tells whether a drop was started
    // without waiting for any movement.
    static int32_t TweenCount(Api::GameObject* object) { return object->GetComponentsOfType<Support::Tweener>()->Length(); }
    static float Height(Api::GameObject* object) { return object->get_transform()->get_position().y; }

    Api::GameObject* m_Volume = nullptr;
    DropTrigger* m_Trigger = nullptr;
};
} // namespace

TEST_F(DropTriggerTest, EitherCharacterTagDropsAndOnlyTheSecondHandlerSwitchesTheTriggerOff)
{
    struct Case
    {
        const char* tag;
        bool second; // trigger exit, the second handler
        bool drops;
        bool triggerOn;
    };
    // Tag and handler are crossed. The last row is the telling one: a tile leaving drops nothing,
    // yet the trigger still goes off, so the second handler switches it off whatever the tag.
    const Case cases[] = {
        {Texts::kCharacterTag, false, true, true},        {Texts::kSecondCharacterTag, false, true, true},
        {Texts::kTileTag, false, false, true},            {Texts::kCharacterTag, true, true, false},
        {Texts::kSecondCharacterTag, true, true, false}, {Texts::kTileTag, true, false, false},
    };
    Frame(); // Start finds the character
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.tag) + (c.second ? " leaving" : " entering"));
        // An earlier case may have left the trigger and the taps off; all three are switched on
        // again so that the case shows its own effect.
        m_Volume->GetComponentOfType<Api::Collider>()->set_enabled(true);
        m_Controller->inputEnabled = true;
        m_Controller->ready = true;
        Api::GameObject* dropped = Dropped("Dropped", 0.0f);
        (c.second ? m_Trigger->secondDropList : m_Trigger->firstDropList) = List({dropped});
        Api::GameObject* toucher = Toucher("Toucher", c.tag);
        // The contact message is sent directly, so no object has to be moved into or out of the
        // volume.
        SendContact(c.second ? Texts::kTriggerExitMessage : Texts::kTriggerEnterMessage, toucher, m_Volume);
        EXPECT_EQ(TweenCount(dropped), c.drops ? 1 : 0);
        EXPECT_EQ(m_Controller->inputEnabled, !c.drops);
        EXPECT_EQ(m_Controller->ready, !c.drops);
        EXPECT_EQ(TriggerOn(), c.triggerOn);
        // The dropped object goes before its tween ends; the next case makes a fresh one with a
        // tween count of 0.
        Api::Object::DestroyImmediate(dropped, false);
        Api::Object::DestroyImmediate(toucher, false);
    }
}

TEST_F(DropTriggerTest, HigherObjectsStartLaterAndEachEndsTenLowerTwoSecondsAfterItsStart)
{
    struct Case
    {
        float y;
        bool second;
        double earliest; // the height's part of the delay; the random part adds up to half a second
    };
    // The first list waits a third of a second per unit of height and the second a sixth: 3 / 3 =
    // 1, 6 / 6 = 1 and 6 / 3 = 2 seconds.
    const Case cases[] = {{0.0f, false, 0.0}, {3.0f, false, 1.0}, {6.0f, true, 1.0}, {6.0f, false, 2.0}};
    std::vector<Api::GameObject*> first, second, all;
    for (const Case& c : cases)
    {
        Api::GameObject* dropped = Dropped("Dropped", c.y);
        (c.second ? second : first).push_back(dropped);
        all.push_back(dropped);
    }
    // The lists are built at run time here, which the fixture's List cannot take, as it needs an
    // initializer list.
    auto toList = [&](const std::vector<Api::GameObject*>& objects) {
        auto* list = System::ArrayOf<Api::Transform*>::New(static_cast<int32_t>(objects.size()));
        for (size_t i = 0; i < objects.size(); ++i)
            list->Data()[i] = objects[i]->get_transform();
        return list;
    };
    m_Trigger->firstDropList = toList(first);
    m_Trigger->secondDropList = toList(second);
    Frame();
    // Entering and leaving follow each other before the clock starts, so both lists are timed from
    // the same moment.
    Touch(m_Player, m_Volume);
    Leave(m_Player, m_Volume);

    std::vector<double> started(all.size(), -1.0), ended(all.size(), -1.0);
    // The longest height delay in the table is 2 s; the random part, the fall itself and half a
    // second of slack come on top.
    const double horizon = 2.0 + DropTrigger::kMaxRandomDelay + DropTrigger::kDropSeconds + 0.5;
    for (double t = kFrameTime; t < horizon; t += kFrameTime)
    {
        Frame();
        for (size_t i = 0; i < all.size(); ++i)
        {
            const float drop = cases[i].y - Height(all[i]);
            // Keeps the first frame in which the object has visibly moved; -1 means not yet, and a
            // start that never comes fails the lower bound below.
            if (started[i] < 0.0 && drop > kEpsilon)
                started[i] = t;
            if (ended[i] < 0.0 && drop > DropTrigger::kDropDepth - kEpsilon)
                ended[i] = t;
        }
    }
    for (size_t i = 0; i < all.size(); ++i)
    {
        SCOPED_TRACE(i);
        // A tween starts the frame after it is made and moves in the frame after its delay ends.
        EXPECT_GE(started[i], cases[i].earliest);
        EXPECT_LE(started[i], cases[i].earliest + DropTrigger::kMaxRandomDelay + 3 * kFrameTime);
        // Both times are read at whole frames, so their difference can be off by a frame at either
        // end.
        EXPECT_NEAR(ended[i] - started[i], DropTrigger::kDropSeconds, 2 * kFrameTime);
        EXPECT_NEAR(Height(all[i]), cases[i].y - DropTrigger::kDropDepth, kEpsilon);
    }
}

TEST_F(DropTriggerTest, TheTapsStayOffWhileObjectsFallAndComeBackAFifthOfASecondAfterTheLastLands)
{
    Api::GameObject* dropped = Dropped("Dropped", 0.0f);
    m_Trigger->firstDropList = List({dropped});
    Frame();
    Touch(m_Player, m_Volume);
    EXPECT_FALSE(m_Trigger->holdInput); // until the tween starts after its delay
    // At height 0 only the random delay applies, at most half a second, so one second is a
    // sufficient limit. The loop ends as soon as the object has moved.
    for (double t = 0.0; t < 1.0 && Height(dropped) > -kEpsilon; t += kFrameTime)
        Frame();
    EXPECT_TRUE(m_Trigger->holdInput); // the start callback holds the input
    // Whatever switches the taps on in between, the hold switches them off again each frame.
    m_Controller->inputEnabled = true;
    m_Controller->ready = true;
    Frame();
    EXPECT_FALSE(m_Controller->inputEnabled);
    EXPECT_FALSE(m_Controller->ready);

    // Both times come from the same loop clock, so only their difference matters. The loop ends at
    // the first frame that finds the taps on.
    double landed = -1.0;
    double released = -1.0;
    for (double t = 0.0; t < DropTrigger::kMaxRandomDelay + DropTrigger::kDropSeconds + 1.0 && released < 0.0; t += kFrameTime)
    {
        Frame();
        if (landed < 0.0 && Height(dropped) < -DropTrigger::kDropDepth + kEpsilon)
            landed = t;
        if (m_Controller->inputEnabled)
            released = t;
    }
    // Without this a landing that was never seen would leave -1 and make the difference below
    // meaningless.
    ASSERT_GE(landed, 0.0);
    EXPECT_NEAR(released - landed, DropTrigger::kReleaseDelay, 2 * kFrameTime);
    EXPECT_TRUE(m_Controller->ready);
    EXPECT_FALSE(m_Trigger->holdInput);
}

TEST_F(DropTriggerTest, AMissingCharacterOrListFailsWithTheNullReferenceError)
{
    Api::Collider* contact = m_Player->GetComponentOfType<Api::Collider>();
    Api::GameObject* dropped = Dropped("Dropped", 0.0f);
    m_Trigger->firstDropList = List({dropped});
    // No object carried the character tag at start: nothing drops.
    EXPECT_EQ(Raised([&] { m_Trigger->OnFirstContact(contact); }), kNullReference);
    EXPECT_EQ(TweenCount(dropped), 0);
    // Runs the start, which now finds the character, so the next call gets as far as the list.
    Frame();
    m_Trigger->firstDropList = nullptr; // the taps go off before the list is read
    EXPECT_EQ(Raised([&] { m_Trigger->OnFirstContact(contact); }), kNullReference);
    EXPECT_FALSE(m_Controller->inputEnabled);
    EXPECT_FALSE(m_Controller->ready);
}
