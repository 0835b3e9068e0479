/*
 * Tests how behaviours join, leave and run in the update managers. A probe holds one list node per
 * phase and logs its calls in a static list; UpdatePass clears that list, runs one pass of the
 * main manager and returns the log, so expectations compare the exact order of calls. A hook
 * called from the probe's Update changes the lists in the middle of a pass. Added nodes wait in a
 * pending list and are integrated at the start of a pass, so whatever is enabled during a pass
 * first runs in the next one.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Runtime/Objects/GameObjectTestClasses.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"

namespace
{
// A behaviour in all three phases that records its calls ("name:U", "name:F", "name:L") and can act
// from inside its Update. Not registered as a class of its own: it reports Behaviour's type.
class PhaseProbe : public Behaviour
{
public:
    PhaseProbe(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}

    // The call is recorded before the hook runs, because the hook may destroy the probe.
    void Update() override { Record("U"); if (m_OnUpdate) m_OnUpdate(*this); }
    void FixedUpdate() override { Record("F"); }
    void LateUpdate() override { Record("L"); }

    // Joins all three phases with the same order. The counter shows how often registration was
    // asked for, which a look at the lists alone would not reveal.
    void RegisterWithUpdateManager() override
    {
        ++m_Registrations;
        GetBehaviourManager().AddBehaviour(m_UpdateNode, m_ExecutionOrder);
        GetFixedBehaviourManager().AddBehaviour(m_FixedNode, m_ExecutionOrder);
        GetLateBehaviourManager().AddBehaviour(m_LateNode, m_ExecutionOrder);
    }
    // Must take out each node that registration added, or a manager would keep a node of a
    // destroyed probe.
    void UnregisterFromUpdateManager() override
    {
        ++m_Unregistrations;
        GetBehaviourManager().RemoveBehaviour(m_UpdateNode);
        GetFixedBehaviourManager().RemoveBehaviour(m_FixedNode);
        GetLateBehaviourManager().RemoveBehaviour(m_LateNode);
    }

    void Record(const char* phase) { s_Calls.push_back(m_Name + ":" + phase); }

    std::string m_Name;
    int m_ExecutionOrder = 0;
    int m_Registrations = 0;
    int m_Unregistrations = 0;
    std::function<void(PhaseProbe&)> m_OnUpdate;
    // Each node points back to the probe so that a manager can get from the list to the behaviour.
    // A node sits in one list at a time, hence one per phase.
    ListNode m_UpdateNode{this};
    ListNode m_FixedNode{this};
    ListNode m_LateNode{this};

    static std::vector<std::string> s_Calls;
};

std::vector<std::string> PhaseProbe::s_Calls;

class BehaviourTest : public GameObjectTest
{
protected:
    void TearDown() override
    {
        // The base tear-down comes first, so calls recorded during it are cleared too and don't
        // reach the next test.
        GameObjectTest::TearDown();
        PhaseProbe::s_Calls.clear();
    }

    GameObject* MakeActiveGameObject(const char* name)
    {
        GameObject* gameObject = MakeGameObjectWithTransform(name);
        gameObject->SetActive(true);
        return gameObject;
    }

    // Builds a probe by hand, since it has no registered class. With an owner it is attached and
    // taken through after-load; without one it stays detached, and the test does those steps
    // itself if it needs them.
    PhaseProbe* MakeProbe(const char* name, GameObject* owner, int executionOrder = 0)
    {
        PhaseProbe* probe = static_cast<PhaseProbe*>(ProduceObject<PhaseProbe>(MemoryLabel::BaseObject, kCreateObjectDefault));
        Object::AssignRuntimeInstanceID(probe);
        Track(probe);
        probe->m_Name = name;
        // Set before the probe is attached, because registration reads it; set later, the probe
        // would already sit in bucket 0.
        probe->m_ExecutionOrder = executionOrder;
        if (owner != nullptr)
        {
            owner->AttachComponent(probe);
            probe->OnAfterLoad(0); // creation's after-load step
        }
        return probe;
    }

    static std::vector<std::string> UpdatePass()
    {
        // Drops what other phases or earlier passes have logged, so the result holds this pass
        // alone.
        PhaseProbe::s_Calls.clear();
        GetBehaviourManager().Update();
        return std::exchange(PhaseProbe::s_Calls, {});
    }
};

using Calls = std::vector<std::string>;

TEST_F(BehaviourTest, EnabledStateDrivesMembershipOnlyOnChange)
{
    GameObject* gameObject = MakeActiveGameObject("Owner");
    PhaseProbe* probe = MakeProbe("a", gameObject);
    EXPECT_TRUE(probe->GetEnabled());
    EXPECT_TRUE(probe->HasEnabledState());
    EXPECT_TRUE(probe->IsAddedToManager());

    probe->SetEnabled(true); // unchanged: no registration again
    // Still 1: attaching and after-load together registered the probe once, and enabling an
    // enabled probe adds nothing.
    EXPECT_EQ(probe->m_Registrations, 1);
    probe->SetEnabled(false);
    // The second call changes nothing, so the count of removals stays at 1.
    probe->SetEnabled(false);
    EXPECT_FALSE(probe->GetEnabled());
    EXPECT_FALSE(probe->IsAddedToManager());
    EXPECT_EQ(probe->m_Unregistrations, 1);
    EXPECT_EQ(UpdatePass(), Calls{});

    probe->SetEnabled(true);
    EXPECT_EQ(probe->m_Registrations, 2);
    EXPECT_EQ(UpdatePass(), Calls{"a:U"});
}

TEST_F(BehaviourTest, InactiveOwnerOrNoOwnerKeepsBehaviourOutUntilActivation)
{
    PhaseProbe* detached = MakeProbe("detached", nullptr);
    // Toggled so that the enabling is a real change: even then a probe without an owner must not
    // register.
    detached->SetEnabled(false);
    detached->SetEnabled(true);
    EXPECT_TRUE(detached->GetEnabled());
    EXPECT_FALSE(detached->IsAddedToManager());

    GameObject* gameObject = MakeGameObjectWithTransform("Sleeper"); // inactive
    PhaseProbe* probe = MakeProbe("b", gameObject);
    probe->SetEnabled(false);
    probe->SetEnabled(true);
    EXPECT_FALSE(probe->IsAddedToManager());
    EXPECT_EQ(UpdatePass(), Calls{});

    // Activating the owner is enough to register the enabled probe; SetEnabled is not called
    // again.
    gameObject->SetActive(true);
    EXPECT_TRUE(probe->IsAddedToManager());
    EXPECT_EQ(UpdatePass(), Calls{"b:U"});

    gameObject->SetActive(false); // deactivation leaves the managers but keeps the enabled state
    EXPECT_FALSE(probe->IsAddedToManager());
    EXPECT_TRUE(probe->GetEnabled());
    EXPECT_EQ(UpdatePass(), Calls{});
}

TEST_F(BehaviourTest, EnabledFlagRoundTripsAndDecidesMembershipAfterLoad)
{
    for (const bool enabled : {false, true})
    {
        SCOPED_TRACE(enabled);
        PhaseProbe* source = MakeProbe("source", nullptr);
        source->SetEnabled(enabled);
        // The owner links are skipped, so the enabled flag is all that the stream holds.
        const std::vector<uint8_t> bytes =
            WriteWithOptions(kTransferSkipOwnerLinks, [&](StreamWriter& writer) { source->VirtualTransfer(writer); });
        EXPECT_EQ(bytes, (std::vector<uint8_t>{static_cast<uint8_t>(enabled), 0, 0, 0})); // one byte, padded to 4

        GameObject* gameObject = MakeActiveGameObject("Loaded");
        // Created detached so that the stored flag is read before the probe is attached. With an
        // owner, MakeProbe would register it by its default state first.
        PhaseProbe* loaded = MakeProbe("loaded", nullptr);
        EXPECT_EQ(ReadWithOptions<StreamReader>(bytes, kTransferSkipOwnerLinks,
                                                [&](StreamReader& reader) { loaded->VirtualTransfer(reader); }),
                  4u);
        gameObject->AttachComponent(loaded);
        loaded->OnAfterLoad(0);
        EXPECT_EQ(loaded->GetEnabled(), enabled);
        EXPECT_EQ(loaded->IsAddedToManager(), enabled);
        // Takes the probe out of the managers so that it does not stay listed in the next round.
        loaded->SetEnabled(false);
    }
}

TEST_F(BehaviourTest, PassesRunBucketsInAscendingOrderAndKeepIntegrationOrder)
{
    GameObject* gameObject = MakeActiveGameObject("Owner");
    // Created out of order on purpose: -1 must run before 0 and 100 last, while the two probes of
    // order 0 keep the order in which they were added.
    MakeProbe("zero", gameObject, 0);
    MakeProbe("minus", gameObject, -1);
    MakeProbe("zero2", gameObject, 0);
    MakeProbe("big", gameObject, 100);
    const Calls expected{"minus:U", "zero:U", "zero2:U", "big:U"};
    EXPECT_EQ(UpdatePass(), expected);
    // The first pass also integrates the pending nodes; the second finds none and must give the
    // same order.
    EXPECT_EQ(UpdatePass(), expected);
}

TEST_F(BehaviourTest, ThreePhasesCallTheirOwnMethod)
{
    GameObject* gameObject = MakeActiveGameObject("Owner");
    MakeProbe("a", gameObject);
    GetFixedBehaviourManager().Update();
    GetBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    GetUpdateManager().Update(); // nobody adds itself to it
    // Reads the log directly, since UpdatePass would run only one manager. It starts empty because
    // TearDown clears it.
    EXPECT_EQ(PhaseProbe::s_Calls, (Calls{"a:F", "a:U", "a:L"}));
}

TEST_F(BehaviourTest, DisablingALaterBehaviourDuringThePassSkipsIt)
{
    GameObject* gameObject = MakeActiveGameObject("Owner");
    MakeProbe("first", gameObject);
    PhaseProbe* second = MakeProbe("second", gameObject);
    PhaseProbe* third = MakeProbe("third", gameObject);
    // The third probe is listed when the pass begins and leaves before its turn, so the walk has
    // to follow the live list and not a copy taken at the start.
    second->m_OnUpdate = [third](PhaseProbe&) { third->SetEnabled(false); };
    EXPECT_EQ(UpdatePass(), (Calls{"first:U", "second:U"}));
}

TEST_F(BehaviourTest, ReenablingItselfDuringThePassMovesToTheEndOfTheNextPass)
{
    GameObject* gameObject = MakeActiveGameObject("Owner");
    MakeProbe("first", gameObject);
    PhaseProbe* second = MakeProbe("second", gameObject);
    MakeProbe("third", gameObject);
    // Leaving and rejoining moves the node to the pending list. The running pass must neither call
    // it twice nor lose its way to the third probe, and the next pass finds it behind the third.
    second->m_OnUpdate = [](PhaseProbe& self)
    {
        self.m_OnUpdate = nullptr;
        self.SetEnabled(false);
        self.SetEnabled(true);
    };
    EXPECT_EQ(UpdatePass(), (Calls{"first:U", "second:U", "third:U"}));
    EXPECT_EQ(UpdatePass(), (Calls{"first:U", "third:U", "second:U"}));
}

TEST_F(BehaviourTest, BehaviourEnabledDuringThePassWaitsForTheNextEvenInALaterBucket)
{
    GameObject* gameObject = MakeActiveGameObject("Owner");
    PhaseProbe* early = MakeProbe("early", gameObject, -5);
    PhaseProbe* later = MakeProbe("later", gameObject, 7); // a bucket first created during the pass
    later->SetEnabled(false);
    // Order 7 comes after -5, so a walk that took in new nodes at once would reach the later probe
    // in this same pass.
    early->m_OnUpdate = [later](PhaseProbe& self)
    {
        self.m_OnUpdate = nullptr;
        later->SetEnabled(true);
    };
    EXPECT_EQ(UpdatePass(), (Calls{"early:U"}));
    EXPECT_EQ(UpdatePass(), (Calls{"early:U", "later:U"}));
}

TEST_F(BehaviourTest, BehaviourDestroyingItselfDuringItsCallLeavesThePassIntact)
{
    GameObject* gameObject = MakeActiveGameObject("Owner");
    MakeProbe("first", gameObject);
    PhaseProbe* doomed = MakeProbe("doomed", gameObject);
    MakeProbe("last", gameObject);
    doomed->m_OnUpdate = [gameObject](PhaseProbe& self)
    {
        // Detached first so that the game object keeps no pointer to the freed probe. The
        // destruction comes last because the hook itself is stored in the probe.
        gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(&self));
        DestroyAndFreeObject(&self); // still listed: destruction takes it out
    };
    EXPECT_EQ(UpdatePass(), (Calls{"first:U", "doomed:U", "last:U"}));
    EXPECT_EQ(UpdatePass(), (Calls{"first:U", "last:U"}));
}

// A pass remembers where the previous one found each node; that memory goes stale when behaviours go,
// leave during a pass or rejoin, and the next pass must still follow the list alone.
TEST_F(BehaviourTest, LongBucketStaysInListOrderAfterRemovalsAndDestruction)
{
    GameObject* gameObject = MakeActiveGameObject("Owner");
    std::vector<PhaseProbe*> probes;
    for (int i = 0; i < 40; ++i)
        probes.push_back(MakeProbe(std::to_string(i).c_str(), gameObject));
    // Integrates all 40 nodes and gives the manager a first walk whose positions the changes below
    // make stale.
    UpdatePass();

    gameObject->RemoveComponentAtIndex(gameObject->GetComponentIndex(probes[3]));
    DestroyAndFreeObject(probes[3]);
    probes[10]->SetEnabled(false);
    probes[0]->m_OnUpdate = [&probes](PhaseProbe& self)
    {
        self.m_OnUpdate = nullptr;
        probes[30]->SetEnabled(false); // before its turn: skipped at once
        self.SetEnabled(false);
        self.SetEnabled(true); // to the end, next pass
    };
    // Probes 3 and 10 are gone before the pass and 30 goes during it, which leaves 37 calls. Probe
    // 0 still leads, since it was called before it moved itself.
    Calls expected;
    for (int i = 0; i < 40; ++i)
        if (i != 3 && i != 10 && i != 30)
            expected.push_back(std::to_string(i) + ":U");
    EXPECT_EQ(UpdatePass(), expected);

    // Enabled after probe 0 has rejoined, so it queues behind it: the list becomes 1, 2, 4 and so
    // on, then 0, then 30, 38 calls in all.
    probes[30]->SetEnabled(true);
    expected.erase(expected.begin());
    expected.push_back("0:U");
    expected.push_back("30:U");
    EXPECT_EQ(UpdatePass(), expected);
}

// A phase method may run another manager's pass; removals made there reach the outer pass too.
TEST_F(BehaviourTest, PassRunFromInsideAPassKeepsBothWalksConsistent)
{
    GameObject* gameObject = MakeActiveGameObject("Owner");
    PhaseProbe* first = MakeProbe("first", gameObject);
    PhaseProbe* second = MakeProbe("second", gameObject);
    PhaseProbe* third = MakeProbe("third", gameObject);
    first->m_OnUpdate = [second, third](PhaseProbe& self)
    {
        self.m_OnUpdate = nullptr;
        // Disabling takes the second probe out of all three managers, so the late pass below logs
        // just the first and the third.
        second->SetEnabled(false); // the outer walk's next node, while the inner walk is at the start
        GetLateBehaviourManager().Update();
        third->SetEnabled(false); // the outer walk's last node
    };
    // The third probe still ran in the inner pass but was disabled before the outer walk could
    // reach it.
    EXPECT_EQ(UpdatePass(), (Calls{"first:U", "first:L", "third:L"}));
    EXPECT_EQ(UpdatePass(), (Calls{"first:U"}));
}

// A direct call stands in for the probe's Update: it records "name:D" and runs the probe's hook.
void DirectUpdate(void* target, void* data, int32_t ownerInstanceID)
{
    auto* probe = static_cast<PhaseProbe*>(target);
    EXPECT_EQ(ownerInstanceID, probe->GetInstanceID());
    EXPECT_EQ(data, &PhaseProbe::s_Calls);
    probe->Record("D");
    if (probe->m_OnUpdate)
        probe->m_OnUpdate(*probe);
}

BehaviourDirectCall DirectCallOf(PhaseProbe* probe)
{
    return {&DirectUpdate, probe, &PhaseProbe::s_Calls, probe->GetInstanceID()};
}

TEST_F(BehaviourTest, DirectCallsStandInForThePhaseMethodUntilTheNodeLeavesItsList)
{
    GameObject* gameObject = MakeActiveGameObject("Owner");
    PhaseProbe* first = MakeProbe("first", gameObject);
    PhaseProbe* second = MakeProbe("second", gameObject);
    // Moves both nodes out of the pending list, so the direct call below is set on a node already
    // in an active list.
    UpdatePass();
    // Set on the update node alone; the nodes of the other phases are not touched.
    BaseBehaviourManager::SetDirectCall(first->m_UpdateNode, DirectCallOf(first));
    EXPECT_EQ(UpdatePass(), (Calls{"first:D", "second:U"}));

    // Removals made by a direct call reach the walk at once; a node that leaves loses its direct call.
    first->m_OnUpdate = [second](PhaseProbe& self)
    {
        self.m_OnUpdate = nullptr;
        second->SetEnabled(false);
        self.SetEnabled(false);
        self.SetEnabled(true);
    };
    EXPECT_EQ(UpdatePass(), (Calls{"first:D"}));
    // The first probe rejoined during the last pass, so the second now queues behind it and the
    // order stays first, second. The first is back to its phase method.
    second->SetEnabled(true);
    EXPECT_EQ(UpdatePass(), (Calls{"first:U", "second:U"}));

    // Given while the node waits in the pending list, it holds from the node's first pass.
    second->SetEnabled(false);
    second->SetEnabled(true);
    BaseBehaviourManager::SetDirectCall(second->m_UpdateNode, DirectCallOf(second));
    EXPECT_EQ(UpdatePass(), (Calls{"first:U", "second:D"}));

    // A call without a function or a target puts the phase method back.
    BehaviourDirectCall withoutTarget = DirectCallOf(second);
    // The function is still set here: a null target alone is enough to drop the direct call.
    withoutTarget.target = nullptr;
    BaseBehaviourManager::SetDirectCall(second->m_UpdateNode, withoutTarget);
    BaseBehaviourManager::SetDirectCall(first->m_UpdateNode, DirectCallOf(first));
    EXPECT_EQ(UpdatePass(), (Calls{"first:D", "second:U"}));
    // A default call has neither function nor target and so clears the one set just before.
    BaseBehaviourManager::SetDirectCall(first->m_UpdateNode, BehaviourDirectCall());
    BaseBehaviourManager::SetDirectCall(second->m_UpdateNode, DirectCallOf(second));
    EXPECT_EQ(UpdatePass(), (Calls{"first:U", "second:D"}));

    ListNode loose(nullptr);
    // The two probes keep their calls as they were, as the pass below shows.
    BaseBehaviourManager::SetDirectCall(loose, DirectCallOf(first)); // in no list: nothing
    EXPECT_FALSE(loose.IsInList());
    EXPECT_EQ(UpdatePass(), (Calls{"first:U", "second:D"}));
}

TEST(BehaviourManagerLists, AddMovesAListedNodeAndRemoveOfAnUnlistedNodeIsHarmless)
{
    BehaviourManager manager;
    ListNode node(nullptr);
    manager.RemoveBehaviour(node); // in no list
    EXPECT_FALSE(node.IsInList());
    manager.AddBehaviour(node, 3);
    // Moves the node into the active list without running a pass. The node has no behaviour to
    // call, so it is removed again before Update runs.
    manager.IntegratePendingLists();
    manager.AddBehaviour(node, -3); // moved from the active list of 3 to the pending list of -3
    EXPECT_TRUE(node.IsInList());
    manager.RemoveBehaviour(node);
    // One removal is enough after the move, so the node was not left behind in the list of order
    // 3.
    EXPECT_FALSE(node.IsInList());
    manager.Update(); // empty buckets stay and are walked without calls
}
} // namespace
