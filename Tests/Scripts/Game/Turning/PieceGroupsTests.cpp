/*
 * Checks two small components on a pivot, holder and target hierarchy. PivotHomeOffset keeps a
 * home position that has to follow the pivot's yaw when the turn-released message comes through
 * the hub, so a case sets a yaw, lets a frame start the component, changes the yaw and posts the
 * message. ParentCache has to remember the parent it was added under, wherever the target moves
 * later.
 */
#include <gtest/gtest.h>

#include "Scripts/EngineApi/Mathf.h"
#include "Scripts/Game/Core/GameTexts.h"
#include "Scripts/Game/Core/MessageHub.h"
#include "Scripts/Game/Turning/PieceGroups.h"
#include "Tests/Common/ScriptFrames.h"

using Game::ParentCache;
using Game::PivotHomeOffset;
namespace Api = TavixEngine;

namespace
{
// A spread target under a holder under a pivot, its home two units along x.
class PieceGroupsTest : public ScriptFrames
{
public:
    void SetUp() override
    {
        ScriptFrames::SetUp();
        m_Pivot = Host("Pivot");
        Api::GameObject* holder = Host("Holder");
        holder->get_transform()->SetParentKeepWorld(m_Pivot->get_transform());
        m_Target = Host("Target");
        m_Target->get_transform()->set_position(Api::Vector3(2.0f, 0.0f, 0.0f));
        m_Target->get_transform()->SetParentKeepWorld(holder->get_transform());
    }
    void TearDown() override
    {
        // The hub is held in a static field and would outlive the fixture, so it goes here, before
        // the base teardown; the check covers a test that left no live hub.
        if (Api::Object::IsAlive(Game::MessageHub::instance))
            Api::Object::DestroyImmediate(Game::MessageHub::instance->get_gameObject(), false);
        ScriptFrames::TearDown();
    }
    static void Released() { Game::MessageHub::GetInstance()->Post(nullptr, System::String::New(Game::Texts::kTurnReleasedMessage)); }

    Api::GameObject* m_Pivot = nullptr;
    Api::GameObject* m_Target = nullptr;
};
} // namespace

// The home turns with the pivot's yaw on each released turn, by the whole-degree difference; across
// 0 degrees the difference is the turn less a full turn, which lands the same. No turn changes nothing.
TEST_F(PieceGroupsTest, TheHomeTurnsWithThePivotOnEachReleasedTurn)
{
    struct Case
    {
        float startYaw, endYaw;
        Api::Vector3 expectedHome;
    };
    // From 350 to 80 the difference is -270, the same as +90, so (2, 0, 0) lands on (0, 0, -2) as
    // in the first row.
    const Case cases[] = {
        {0.0f, 90.0f, Api::Vector3(0.0f, 0.0f, -2.0f)},
        {350.0f, 80.0f, Api::Vector3(0.0f, 0.0f, -2.0f)},
        {0.0f, 180.0f, Api::Vector3(-2.0f, 0.0f, 0.0f)},
        {30.0f, 30.0f, Api::Vector3(2.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.startYaw << " to " << c.endYaw);
        // gtest has already run SetUp once, so each case first clears the standing scene; the last
        // one is left to gtest's own TearDown.
        TearDown();
        SetUp();
        m_Pivot->get_transform()->SetEulerDegrees(Api::Vector3(0.0f, c.startYaw, 0.0f));
        // Turning the pivot swung the target with it; setting the world position again gives each
        // case the same first home.
        m_Target->get_transform()->set_position(Api::Vector3(2.0f, 0.0f, 0.0f));
        auto* home = m_Target->AddComponentOfType<PivotHomeOffset>();
        Frame();
        const float factor = home->randomFactor;
        EXPECT_GE(factor, PivotHomeOffset::kFactorMin);
        EXPECT_LE(factor, PivotHomeOffset::kFactorMax);
        m_Pivot->get_transform()->SetEulerDegrees(Api::Vector3(0.0f, c.endYaw, 0.0f));
        Released();
        EXPECT_NEAR(Api::Vector3::Magnitude(home->homeOffset - c.expectedHome), 0.0f, 1e-4f);
        // Without a turn the random factor must also stay as drawn; the turned cases make no claim
        // about it.
        if (c.startYaw == c.endYaw)
        {
            EXPECT_EQ(home->randomFactor, factor);
        }
    }
}

TEST_F(PieceGroupsTest, AParentCacheKeepsTheParentOfTheStart)
{
    // The parent is read before a frame has run, so it must be taken while the component is being
    // added. The frame after the reparenting gives a later start or update the chance to overwrite
    // it.
    auto* cache = m_Target->AddComponentOfType<ParentCache>();
    Api::Transform* holder = m_Target->get_transform()->GetParent();
    EXPECT_EQ(cache->cachedParent, holder);
    m_Target->get_transform()->SetParentKeepWorld(m_Pivot->get_transform());
    Frame();
    EXPECT_EQ(cache->cachedParent, holder);
}
