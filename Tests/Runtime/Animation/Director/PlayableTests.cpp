/*
 * Exercises playables as nodes of a connection graph: how their storage grows, which connections
 * are refused, and how handles, script callbacks, deferred destruction and casts behave. Playables
 * mostly come from the fixture's Make, which records them so that TearDown can destroy them and
 * run one phase to carry the deletions out. A test that has deletions carried out itself must drop
 * those playables from the record before TearDown. The manager, the node pool and the call
 * counters are shared by the tests, so counts are compared with values taken beforehand or reset
 * in SetUp.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanMetadata.h"
#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/Playable.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Animation/Director/DirectorTestScripts.h"

namespace
{
using namespace DirectorTests;

// Keeps raw pointers to what Make created. Each must still be alive when TearDown hands it to the
// manager; one that merely waits for deletion may be requested again without effect.
class PlayableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Manager = GetDirectorManager();
        // A fatal failure here leaves SetUp and keeps the test body from running.
        ASSERT_NE(m_Manager, nullptr);
        // The script classes count into one shared record, so it starts fresh to keep out earlier
        // calls, such as the destroy callbacks set off by the previous TearDown.
        Calls() = ScriptCalls{};
    }
    void TearDown() override
    {
        // The list may hold a consumer and its inputs. Destroying the consumer already requests
        // the inputs, and their own later request changes nothing.
        for (Playable* playable : m_Made)
            m_Manager->DestroyPlayable(playable);
        // DestroyPlayable only requests. Without this phase the playables would live on into the
        // next test and hold their pool nodes there.
        FlushDeletions();
    }

    // Creates a playable and records it for TearDown. The default class Plain resolves no script
    // callbacks, so a test that names no class looks at the graph alone.
    Playable* Make(ScriptingClass* klass = Plain::StaticClass(), int kind = Playable::kKindAnimation)
    {
        Playable* playable = TAVIX_NEW(Playable, MemoryLabel::Director, klass, nullptr, kind);
        m_Made.push_back(playable);
        return playable;
    }
    // Deletions happen at a phase start; a phase without graphs does nothing else.
    void FlushDeletions() { m_Manager->ProcessPhase(kDirectorDefaultPhase); }
    // Takes a playable off the record after the test destroyed it, so that TearDown does not pass
    // on a dangling pointer. A pointer that is not listed is ignored.
    void Forget(Playable* playable) { std::erase(m_Made, playable); }

    DirectorManager* m_Manager = nullptr;
    std::vector<Playable*> m_Made;
};

// The single output port exists from the start and is merely empty, which is why later tests can
// connect a new playable to a consumer without adding a port.
TEST_F(PlayableTest, NewPlayableHasOneEmptyOutputNoInputsAndPlays)
{
    Playable* playable = Make(Plain::StaticClass(), Playable::kKindGenericMixer);
    EXPECT_EQ(playable->GetInputCount(), 0);
    EXPECT_EQ(playable->GetOutputCount(), 1);
    EXPECT_EQ(playable->GetOutput(0), nullptr);
    EXPECT_EQ(playable->GetPlayState(), kPlayStatePlaying);
    EXPECT_EQ(playable->GetKind(), Playable::kKindGenericMixer);
    EXPECT_EQ(playable->GetLockFlags(), 0);
    EXPECT_NE(playable->GetWrapper(), nullptr);
}

// Appending inputs moves the connections up the size classes, weights and order kept; class 4 grows
// in place. The playable's own output entry shares the node's storage block with the inputs and
// must come through every growth.
TEST_F(PlayableTest, AppendsReachTheirSizeClassWithWeightsAndOrderKept)
{
    struct Case
    {
        int appends;
        int capacity;
        int sizeClass;
    };
    // The node has already grown once an append fills it, not only when the next one needs room:
    // three inputs leave class 0 with 4 entries, the fourth leaves class 1 with 8. By the same
    // doubling class 4 starts at 64, so 64 inputs bring it to 128 with the class unchanged, and a
    // 65th alters nothing.
    const Case cases[] = {{1, 4, 0}, {2, 4, 0}, {3, 4, 0}, {4, 8, 1}, {8, 16, 2}, {64, 128, 4}, {65, 128, 4}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.appends);
        Playable* mixer = Make();
        Playable* consumer = Make();
        // Filling the output entry before any growth gives the later checks something that a
        // faulty move of the block would lose.
        ASSERT_TRUE(Playable::Connect(mixer, consumer, -1, -1));
        std::vector<Playable*> inputs;
        for (int i = 0; i < c.appends; ++i)
        {
            inputs.push_back(Make());
            ASSERT_TRUE(Playable::Connect(inputs.back(), mixer, -1, -1));
            // Set right after its append, each weight has to survive all later growths. Multiples
            // of 0.25 are exact in float, so the check can use plain equality: input 3 holds 0.75.
            Playable::SetInputWeight(mixer, i, 0.25f * static_cast<float>(i));
        }
        EXPECT_EQ(static_cast<int>(mixer->GetNode().inputs.capacity()), c.capacity);
        EXPECT_EQ(mixer->GetNode().sizeClass, c.sizeClass);
        ASSERT_EQ(mixer->GetInputCount(), c.appends);
        for (int i = 0; i < c.appends; ++i)
        {
            EXPECT_EQ(mixer->GetInput(i), inputs[i]);
            EXPECT_EQ(Playable::GetInputWeight(mixer, i), 0.25f * static_cast<float>(i));
            EXPECT_EQ(inputs[i]->GetOutput(0), mixer);
        }
        EXPECT_EQ(mixer->GetOutputCount(), 1);
        EXPECT_EQ(mixer->GetOutput(0), consumer);
        EXPECT_EQ(consumer->GetInput(0), mixer);
    }
}

TEST_F(PlayableTest, NodeLeftByGrowthIsReusedAndDestructionReturnsNodes)
{
    PlayableNodePool& pool = GetPlayableNodePool();
    // Four appends take a node from class 0 to class 1, so these two classes cover all the nodes
    // the test touches.
    const int inUseBefore = pool.GetInUseCount(0) + pool.GetInUseCount(1);
    Playable* mixer = Make();
    // Only the address is kept for comparison; the mixer gives this node up when it grows.
    const PlayableNode* classZeroNode = &mixer->GetNode();
    // Null sources append empty inputs. Real ones would be playables that take class 0 nodes
    // themselves and disturb the free list the test is about to look at.
    for (int i = 0; i < 4; ++i)
        Playable::Connect(nullptr, mixer, -1, -1);
    ASSERT_EQ(mixer->GetNode().sizeClass, 1);
    // The free list is last in, first out: the next playable gets the node the mixer left.
    Playable* next = Make();
    EXPECT_EQ(&next->GetNode(), classZeroNode);

    // Destroyed here rather than in TearDown, because the nodes return only when the deletion is
    // carried out and the count is checked inside the test.
    for (Playable* playable : {mixer, next})
    {
        m_Manager->DestroyPlayable(playable);
        Forget(playable);
    }
    FlushDeletions();
    EXPECT_EQ(pool.GetInUseCount(0) + pool.GetInUseCount(1), inUseBefore);
}

TEST_F(PlayableTest, RefillDoublesAClassThatRanDry)
{
    PlayableNodePool& pool = GetPlayableNodePool();
    constexpr int kClass = 3;
    std::vector<PlayableNode*> taken;
    const int createdBefore = pool.GetCreatedCount(kClass);
    // The loop ends with the acquire that found no free node and had a new one created. A fixed
    // number of acquires would depend on how many free nodes earlier tests left.
    while (pool.GetCreatedCount(kClass) == createdBefore)
        taken.push_back(pool.Acquire(kClass));
    EXPECT_TRUE(pool.RanDry());
    // Class 0 holds 4 entries and each class doubles that, so class 3 holds 4 * 2 * 2 * 2 = 32.
    EXPECT_EQ(taken.back()->inputs.capacity(), 32u);
    const int created = pool.GetCreatedCount(kClass);
    const int inUse = pool.GetInUseCount(kClass);

    pool.Refill();
    EXPECT_FALSE(pool.RanDry());
    EXPECT_EQ(pool.GetCreatedCount(kClass), 2 * created);
    // The added nodes are free ones, so the created count moves and the in-use count does not.
    EXPECT_EQ(pool.GetInUseCount(kClass), inUse);
    // A class with free nodes is left as it is.
    pool.Refill();
    EXPECT_EQ(pool.GetCreatedCount(kClass), 2 * created);
    // These nodes belong to no playable, so nothing else would return them.
    for (PlayableNode* node : taken)
        pool.Release(node);
}

// Each case builds fresh playables, runs one operation and checks its answer, the error it logs and
// what it leaves.
TEST_F(PlayableTest, ConnectionRulesAndTheirMessages)
{
    struct Case
    {
        const char* name;
        // The row's answer is what this returns. Connections made here as preparation are inside
        // the log capture too, so they must not log anything themselves.
        std::function<bool(PlayableTest&, Playable* a, Playable* b, Playable* c)> run;
        bool expected;
        const char* message; // null: nothing logged
        // May be empty when the answer and the log already say everything.
        std::function<void(Playable* a, Playable* b, Playable* c)> check;
    };
    // Connect takes the source, the target, the source's output port and the target's input port.
    // Output port -1 means port 0 here and is refused when that is occupied; input port -1 appends
    // a new input, while an index from 0 up must name an input that exists.
    const Case cases[] = {
        {"output -1 fills port 0", [](PlayableTest&, Playable* a, Playable* b, Playable*) { return a->SetOutput(b, -1); },
         true, nullptr, [](Playable* a, Playable* b, Playable*) { EXPECT_EQ(a->GetOutput(0), b); }},
        {"occupied output",
         [](PlayableTest&, Playable* a, Playable* b, Playable* c) { return a->SetOutput(b, -1) && a->SetOutput(c, -1); },
         false,
         "Cannot connect output 0, it is already connected, the tree topology will be invalid. Disconnect it first",
         [](Playable* a, Playable* b, Playable*) { EXPECT_EQ(a->GetOutput(0), b); }},
        {"missing output port", [](PlayableTest&, Playable* a, Playable* b, Playable*) { return a->SetOutput(b, 1); },
         false, "attempting to explicitely set an output connection to a non-existing port",
         [](Playable* a, Playable*, Playable*) { EXPECT_EQ(a->GetOutput(0), nullptr); }},
        {"null source appends an empty input",
         [](PlayableTest&, Playable*, Playable* b, Playable*) { return Playable::Connect(nullptr, b, -1, -1); }, true,
         nullptr,
         [](Playable*, Playable* b, Playable*) {
             // The port exists although nothing feeds it, and its weight starts at 1.0.
             ASSERT_EQ(b->GetInputCount(), 1);
             EXPECT_EQ(b->GetInput(0), nullptr);
             EXPECT_EQ(Playable::GetInputWeight(b, 0), 1.0f);
         }},
        {"null target changes nothing",
         [](PlayableTest&, Playable* a, Playable*, Playable*) { return Playable::Connect(a, nullptr, -1, -1); }, true,
         nullptr, [](Playable* a, Playable*, Playable*) { EXPECT_EQ(a->GetOutput(0), nullptr); }},
        {"bad input index is undone on the source",
         [](PlayableTest&, Playable* a, Playable* b, Playable*) { return Playable::Connect(a, b, -1, 5); }, false, nullptr,
         [](Playable* a, Playable* b, Playable*) {
             // Neither side may keep a trace. An output left set on a would point to a consumer
             // that does not list it, and would count as occupied at the next connection.
             EXPECT_EQ(a->GetOutput(0), nullptr);
             EXPECT_EQ(b->GetInputCount(), 0);
         }},
        {"existing input index is overwritten, weight kept",
         [](PlayableTest&, Playable* a, Playable* b, Playable* c) {
             Playable::Connect(a, b, -1, -1);
             Playable::SetInputWeight(b, 0, 0.5f);
             // Disconnecting empties the port but does not remove it, so index 0 still exists for
             // c. The weight belongs to the port, not to the playable that fed it: the 0.5 set
             // while a was connected applies to c.
             Playable::DisconnectInput(b, 0);
             return Playable::Connect(c, b, -1, 0);
         },
         true, nullptr,
         [](Playable* a, Playable* b, Playable* c) {
             EXPECT_EQ(b->GetInput(0), c);
             EXPECT_EQ(Playable::GetInputWeight(b, 0), 0.5f);
             EXPECT_EQ(a->GetOutput(0), nullptr);
         }},
        {"an occupied input overwritten lets the old input go",
         [](PlayableTest&, Playable* a, Playable* b, Playable* c) {
             Playable::Connect(a, b, -1, -1);
             // Unlike an occupied output, an occupied input is not refused. The playable it held
             // must have its own output cleared, or it would still point to b.
             return Playable::Connect(c, b, -1, 0);
         },
         true, nullptr,
         [](Playable* a, Playable* b, Playable* c) {
             EXPECT_EQ(b->GetInput(0), c);
             EXPECT_EQ(a->GetOutput(0), nullptr);
         }},
        {"a playable waiting for deletion takes no connection",
         [](PlayableTest&, Playable* a, Playable* b, Playable*) {
             // This only marks b. The object exists until a phase runs, which is why the checks
             // may still read it.
             GetDirectorManager()->DestroyPlayable(b);
             return Playable::Connect(a, b, -1, -1);
         },
         false, nullptr,
         [](Playable* a, Playable* b, Playable*) {
             EXPECT_EQ(a->GetOutput(0), nullptr);
             EXPECT_EQ(b->GetInputCount(), 0);
         }},
        {"disconnect -1", [](PlayableTest&, Playable*, Playable* b, Playable*) {
             // The row supplies the answer itself, as the message is the point here.
             Playable::DisconnectInput(b, -1);
             return true;
         },
         true, "Attempt to disconnect invalid input (-1)", nullptr},
        {"negative weight and far index", [](PlayableTest&, Playable* a, Playable* b, Playable* c) {
             Playable::Connect(a, b, -1, -1);
             Playable::Connect(c, b, -1, -1);
             // A negative weight is ignored rather than clamped to 0, so the initial 1.0 stays.
             // Index 99 lies past the two inputs: writing to it does nothing and reading it
             // answers -1.0.
             Playable::SetInputWeight(b, 0, -0.5f);
             Playable::SetInputWeight(b, 99, 0.5f);
             return Playable::GetInputWeight(b, 99) == -1.0f;
         },
         true, nullptr, [](Playable*, Playable* b, Playable*) { EXPECT_EQ(Playable::GetInputWeight(b, 0), 1.0f); }},
        {"a playable feeding itself",
         [](PlayableTest&, Playable* a, Playable*, Playable*) { return Playable::Connect(a, a, -1, -1); }, false,
         "would close a cycle",
         [](Playable* a, Playable*, Playable*) {
             EXPECT_EQ(a->GetInputCount(), 0);
             EXPECT_EQ(a->GetOutput(0), nullptr);
         }},
        {"two playables feeding each other",
         [](PlayableTest&, Playable* a, Playable* b, Playable*) {
             Playable::Connect(a, b, -1, -1);
             // With a already feeding b, this would make each an input of the other, and work that
             // follows the inputs down a tree could go round without end.
             return Playable::Connect(b, a, -1, -1);
         },
         false, "would close a cycle",
         [](Playable* a, Playable* b, Playable*) {
             EXPECT_EQ(a->GetInputCount(), 0);
             EXPECT_EQ(b->GetOutput(0), nullptr);
         }},
        {"a cycle two levels deep",
         [](PlayableTest&, Playable* a, Playable* b, Playable* c) {
             Playable::Connect(a, b, -1, -1);
             Playable::Connect(b, c, -1, -1);
             // The check has to look past direct neighbours: a feeds b and b feeds c, so c reaches
             // a only through b.
             return Playable::Connect(c, a, -1, -1);
         },
         false, "would close a cycle", [](Playable* a, Playable*, Playable*) { EXPECT_EQ(a->GetInputCount(), 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Playable* a = Make();
        Playable* b = Make();
        Playable* third = Make();
        // Starts after the playables are made, so that only messages from the row's own operation
        // are counted.
        LogCapture log;
        EXPECT_EQ(c.run(*this, a, b, third), c.expected);
        if (c.message != nullptr)
            EXPECT_EQ(log.CountContaining(c.message), 1u);
        else
            EXPECT_EQ(log.Count(), 0u);
        if (c.check)
            c.check(a, b, third);
    }
}

TEST_F(PlayableTest, DisconnectClearsBothSidesAndKeepsTheWeight)
{
    Playable* mixer = Make();
    Playable* input = Make();
    Playable::Connect(input, mixer, -1, -1);
    Playable::SetInputWeight(mixer, 0, 0.75f);
    Playable::DisconnectInput(mixer, 0);
    EXPECT_EQ(mixer->GetInput(0), nullptr);
    EXPECT_EQ(input->GetOutput(0), nullptr);
    EXPECT_EQ(Playable::GetInputWeight(mixer, 0), 0.75f);
    // The input is free again.
    EXPECT_TRUE(Playable::Connect(input, mixer, -1, 0));
}

// A handle is a node plus the version it was made with, and it is valid while the node still
// carries that version. Destruction raises the node's version by one, which invalidates all copies
// at once without having to find them.
TEST_F(PlayableTest, HandlesBecomeInvalidWhenTheirPlayableIsDestroyed)
{
    Playable* root = Make();
    Playable* child = Make();
    Playable::Connect(child, root, -1, -1);
    const PlayableHandle rootHandle = Playable::GetHandle(root);
    const PlayableHandle childHandle = Playable::GetHandle(child);
    const PlayableHandle copy = rootHandle;
    EXPECT_TRUE(rootHandle.IsValid());
    EXPECT_EQ(rootHandle.GetTarget(), root);
    EXPECT_EQ(Playable::GetHandle(root).node, rootHandle.node); // one node per playable

    // Validity ends with the request, not with the deletion: the next checks run while both
    // playables still exist.
    m_Manager->DestroyPlayable(root);
    // The subtree goes too, and so does every copy of its handles.
    EXPECT_FALSE(copy.IsValid());
    EXPECT_FALSE(childHandle.IsValid());
    EXPECT_EQ(rootHandle.node->version, rootHandle.version + 1);
    FlushDeletions();
    // The flush deleted both playables, so TearDown must not see them again.
    m_Made.clear();
    // The node outlives the playable: testing the handle stays safe.
    EXPECT_FALSE(rootHandle.IsValid());
    EXPECT_EQ(rootHandle.GetTarget(), nullptr);

    EXPECT_FALSE(PlayableHandle::Null().IsValid());
    // The null handle carries an ordinary version, so the version alone does not make a handle
    // valid.
    EXPECT_EQ(PlayableHandle::Null().version, 10);

    // An owner that deletes its playables itself leaves no valid handle behind either.
    Playable* owned = TAVIX_NEW(Playable, MemoryLabel::Director, Plain::StaticClass(), nullptr, Playable::kKindAnimation);
    const PlayableHandle ownedHandle = Playable::GetHandle(owned);
    // Deleted without the manager or a phase, which is why this playable does not come from Make:
    // TearDown would destroy it a second time. The script object is released while the playable
    // still exists.
    owned->ReleaseScriptObject();
    TAVIX_DELETE(owned, MemoryLabel::Director);
    EXPECT_FALSE(ownedHandle.IsValid());
}

TEST_F(PlayableTest, StartupHandleNodesCarryVersion11AndLaterOnes10)
{
    // Handle nodes never return to the free list, so taking handles drains the start-up nodes.
    std::vector<int> versions;
    // One handle more than there are start-up nodes is enough to reach a later node, even when
    // none has been taken yet. If earlier tests used some up, the loop stops sooner.
    for (int i = 0; i <= PlayableHandleNode::kStartupNodeCount; ++i)
    {
        versions.push_back(Playable::GetHandle(Make()).version);
        if (versions.back() == PlayableHandleNode::kFirstVersion)
            break;
    }
    ASSERT_EQ(versions.back(), 10);
    // Covers all but the last version. It runs zero times if the very first handle already came
    // from a later node.
    for (size_t i = 0; i + 1 < versions.size(); ++i)
        EXPECT_EQ(versions[i], 11);
    EXPECT_EQ(Playable::GetHandle(Make()).version, 10);
}

TEST_F(PlayableTest, CallbacksAreResolvedOncePerClass)
{
    Playable* plain = Make(Plain::StaticClass());
    Playable* onlyOnDestroy = Make(OnlyOnDestroy::StaticClass());
    Playable* allFive = Make(AllFive::StaticClass());
    Playable* allFiveAgain = Make(AllFive::StaticClass());

    // The index has three meanings: -1 says the class was resolved and has no callbacks, 0 that
    // nothing was resolved, and a positive value names an entry in the manager's table. Only -1
    // lets a playable run in a job.
    EXPECT_EQ(plain->GetCallbackIndex(), -1);
    EXPECT_TRUE(plain->CanRunInJob());
    EXPECT_GT(onlyOnDestroy->GetCallbackIndex(), 0);
    EXPECT_FALSE(onlyOnDestroy->CanRunInJob());
    EXPECT_GT(allFive->GetCallbackIndex(), 0);
    EXPECT_NE(allFive->GetCallbackIndex(), onlyOnDestroy->GetCallbackIndex());
    EXPECT_EQ(allFiveAgain->GetCallbackIndex(), allFive->GetCallbackIndex());

    const PlayableScriptCallbacks* callbacks = m_Manager->GetScriptCallbacks(onlyOnDestroy->GetCallbackIndex());
    ASSERT_NE(callbacks, nullptr);
    // An entry has a slot for each callback; a null method marks one the class does not implement.
    EXPECT_EQ(callbacks->slots[kPlayableCallbackPrepareFrame].method, nullptr);
    EXPECT_NE(callbacks->slots[kPlayableCallbackOnDestroy].method, nullptr);

    // A generic definition resolves as the first non-generic class of its base chain.
    GenericOfAllFive::StaticClass()->genericDefinition = true;
    EXPECT_EQ(m_Manager->ResolveScriptCallbacks(GenericOfAllFive::StaticClass()), allFive->GetCallbackIndex());
    // The flag sits on the shared class object, so it is put back for whatever resolves this class
    // later.
    GenericOfAllFive::StaticClass()->genericDefinition = false;
    // Without a wrapper or class nothing is resolved; such a playable stays on the main thread.
    Playable* bare = TAVIX_NEW(Playable, MemoryLabel::Director, nullptr, nullptr, Playable::kKindAnimation);
    m_Made.push_back(bare);
    EXPECT_EQ(bare->GetCallbackIndex(), 0);
    EXPECT_FALSE(bare->CanRunInJob());
    // A generic playable's preparation may run scripts wherever CanRunInJob says so.
    for (const Playable* playable : {plain, onlyOnDestroy, allFive, bare})
        EXPECT_EQ(playable->PreparesWithoutScripts(), playable->CanRunInJob());
}

TEST_F(PlayableTest, ScriptMethodsRunForTheirRolesAndInputsFollow)
{
    Playable* root = Make(AllFive::StaticClass());
    Playable* child = Make(AllFive::StaticClass());
    Playable* plainChild = Make(Plain::StaticClass());
    Playable::Connect(child, root, -1, -1);
    Playable::Connect(plainChild, root, -1, -1);

    root->SetTime(2.5);
    // The time reaches all three playables, but only root and child have the script method, hence
    // two calls.
    EXPECT_EQ(Calls().setTimes, 2);
    EXPECT_FLOAT_EQ(Calls().lastTime, 2.5f);
    root->SetPlayState(kPlayStatePaused);
    EXPECT_EQ(Calls().setPlayStates, 2);
    EXPECT_EQ(Calls().lastPlayState, 0);
    // A class without callbacks still takes the state over from its consumer.
    EXPECT_EQ(plainChild->GetPlayState(), kPlayStatePaused);

    DirectorFrameData frame;
    frame.updateId = 7;
    // Unlike time and play state, preparing and processing the root do not run the child's script:
    // each count stays at 1.
    root->PrepareFrame(frame);
    EXPECT_EQ(Calls().prepareFrames, 1);
    EXPECT_EQ(Calls().lastUpdateId, 7);
    root->ProcessFrame(0, frame, nullptr);
    EXPECT_EQ(Calls().processFrames, 1);

    m_Manager->DestroyPlayable(root);
    EXPECT_EQ(Calls().destroys, 0); // deferred
    FlushDeletions();
    // The root's request covered both inputs. Two calls come from root and child, as the plain one
    // has no callback.
    EXPECT_EQ(Calls().destroys, 2);
    m_Made.clear();
}

TEST_F(PlayableTest, DestroyingARootRequestsItsWholeSubtreeOnce)
{
    Playable* root = Make(OnlyOnDestroy::StaticClass());
    Playable* left = Make(OnlyOnDestroy::StaticClass());
    Playable* right = Make(OnlyOnDestroy::StaticClass());
    Playable* below = Make(OnlyOnDestroy::StaticClass());
    Playable::Connect(left, root, -1, -1);
    Playable::Connect(right, root, -1, -1);
    // Sits two levels under the root, so the request must go on past direct inputs.
    Playable::Connect(below, left, -1, -1);

    m_Manager->DestroyPlayable(root);
    for (Playable* playable : {root, left, right, below})
        EXPECT_TRUE(playable->IsDestructionRequested());
    m_Manager->DestroyPlayable(left); // already requested: no effect
    FlushDeletions();
    // Four playables give four calls; the repeated request for left must not run its callback or
    // that of below again.
    EXPECT_EQ(Calls().destroys, 4);
    m_Made.clear();
}

TEST_F(PlayableTest, DestroyingAnInnerPlayableLeavesNoPointerInItsConsumer)
{
    Playable* root = Make();
    Playable* inner = Make();
    Playable::Connect(inner, root, -1, -1);
    m_Manager->DestroyPlayable(inner);
    Forget(inner);
    // Destruction goes down to the inputs, not up to the consumer. The port stays, already empty
    // before the deletion is carried out.
    EXPECT_EQ(root->GetInputCount(), 1);
    EXPECT_EQ(root->GetInput(0), nullptr);
    FlushDeletions();
}

TEST_F(PlayableTest, PlayableOutlivingAScriptStateResetResolvesAgain)
{
    Playable* playable = Make(AllFive::StaticClass());
    ASSERT_GT(playable->GetCallbackIndex(), 0);
    m_Manager->ResetScriptState();
    // The emptied table fills again in another order: the old index would name another class's entry.
    const int16_t onlyOnDestroyIndex = m_Manager->ResolveScriptCallbacks(OnlyOnDestroy::StaticClass());
    // The first entry of an emptied table gets index 1, since 0 stands for nothing resolved.
    EXPECT_EQ(onlyOnDestroyIndex, 1);
    // This call must notice that the table was emptied after the index was stored, and resolve the
    // class again before it looks up the method. The index is compared afterwards because the call
    // renews it.
    playable->SetTime(1.0);
    EXPECT_EQ(Calls().setTimes, 1);
    EXPECT_EQ(playable->GetCallbackIndex(), m_Manager->ResolveScriptCallbacks(AllFive::StaticClass()));
}

TEST_F(PlayableTest, CastToMakesANewObjectPerCallWithItsHandle)
{
    Playable* plain = Make(Plain::StaticClass());
    // A class that the playable's script object does not fit gives null.
    EXPECT_EQ(Playable::CastTo(plain, AllFive::StaticClass()), nullptr);
    ScriptingObject* first = Playable::CastTo(plain, Plain::StaticClass());
    ScriptingObject* second = Playable::CastTo(plain, Plain::StaticClass());
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    // The result is a separate object beside the wrapper, not the wrapper itself.
    EXPECT_NE(first, plain->GetWrapper());

    Playable* held = Make(HandleHolder::StaticClass());
    // The static cast relies on CastTo making an object of the class asked for.
    auto* holder = static_cast<HandleHolder*>(Playable::CastTo(held, HandleHolder::StaticClass()));
    ASSERT_NE(holder, nullptr);
    const PlayableHandle handle = Playable::GetHandle(held);
    EXPECT_EQ(holder->m_Version, handle.version);
    EXPECT_EQ(holder->m_Node, handle.node);
    EXPECT_FALSE(holder->m_ConstructedBeforeHandle); // "SetHandle" first, then the constructor
    EXPECT_TRUE(holder->m_Constructed);

    ScriptingObject* box = ScriptingObjectNew(HandleValue::StaticClass());
    // Writes the node and version into the boxed value and hands the same box back, which the
    // unboxed fields then show.
    EXPECT_EQ(Playable::SetScriptHandle(box, handle), box);
    auto* value = static_cast<HandleValue*>(ScriptingObjectUnbox(box));
    EXPECT_EQ(value->m_Node, handle.node);
    EXPECT_EQ(value->m_Version, handle.version);
    // With no object to write to, null simply comes back.
    EXPECT_EQ(Playable::SetScriptHandle(nullptr, handle), nullptr);
}
} // namespace
