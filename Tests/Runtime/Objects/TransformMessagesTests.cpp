/*
 * Checks which transforms hear of a pose change, with which flags and in which order, and how
 * TransformChangeDispatch records the same changes for registered systems. A notifying setter
 * delivers at once to the transform and its subtree, while a deferred one leaves pending flags in
 * the store until SendPendingChanges runs. Independently of messages, a change sets bits in
 * changeMasks, and a hierarchy with changes for a queued system waits in the dispatch's list until
 * that system reads them. The process shares one dispatch, so tests that use it compare against
 * its earlier state or unregister what they added.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Objects/TransformTestFixture.h"

namespace
{
using Changes = std::vector<std::pair<std::string, int>>;

// Walks from entry 0, so it covers the whole tree whichever transform is given. A flag left behind
// would be delivered with a later, unrelated change.
bool NoPendingFlags(Transform& anyInTree)
{
    const TransformHierarchy& h = *anyInTree.GetTransformAccess().hierarchy;
    for (int32_t i = 0; i != -1; i = h.nextIndices[i])
    {
        if (h.pendingMessageFlags[i] != 0)
            return false;
    }
    return true;
}
} // namespace

using TransformMessagesTest = TransformTest;

// Changes C and not P, so a message to P would show that a change had travelled upwards. G gets
// the flags with 0x10 added, and turning or scaling C also gives it 0x01, since either can move a
// child.
TEST_F(TransformMessagesTest, NotifyingSettersReachTheSubtreeOnceWithTheirFlags)
{
    Transform* p = Make("P");
    Transform* c = Make("C", p);
    Make("G", c);
    TakeMessages();

    struct Case
    {
        const char* what;
        void (*change)(Transform&);
        Changes expected;
    };
    // The cases build on each other, so their order matters. The second repeats the position set
    // by the first and must stay silent. The fifth sets the scale that the fourth already set, so
    // only position and rotation are reported: 0x01 | 0x02 = 0x03.
    const Case cases[] = {
        {"position", [](Transform& t) { t.SetLocalPositionNotify(Vector3f(1, 0, 0)); }, {{"C", 0x01}, {"G", 0x11}}},
        {"same position", [](Transform& t) { t.SetLocalPositionNotify(Vector3f(1, 0, 0)); }, {}},
        {"rotation", [](Transform& t) { t.SetLocalRotationNotify(Quaternionf(0, 1, 0, 0)); }, {{"C", 0x02}, {"G", 0x13}}},
        {"scale", [](Transform& t) { t.SetLocalScaleNotify(Vector3f(2, 2, 2)); }, {{"C", 0x0B}, {"G", 0x1B}}},
        {"all three", [](Transform& t) { t.SetLocalPositionRotationScale(Vector3f(0, 1, 0), Quaternionf::identity, Vector3f(2, 2, 2)); },
         {{"C", 0x03}, {"G", 0x13}}},
        {"world position", [](Transform& t) { t.SetPosition(Vector3f(5, 5, 5)); }, {{"C", 0x01}, {"G", 0x11}}},
        {"without notification", [](Transform& t) { t.SetPositionWithoutNotification(Vector3f(7, 7, 7)); }, {}},
    };
    for (const Case& c2 : cases)
    {
        c2.change(*c);
        EXPECT_EQ(TakeChanges(), c2.expected) << c2.what;
        EXPECT_TRUE(NoPendingFlags(*p)) << c2.what;
    }
}

// Changes made one by one are merged per transform and sent in a single depth-first pass. P has no
// change of its own and therefore gets no message.
TEST_F(TransformMessagesTest, DeferredSettersWaitForSendPendingChanges)
{
    Transform* p = Make("P");
    Transform* a = Make("A", p);
    Transform* a1 = Make("A1", a);
    Transform* b = Make("B", p);
    TakeMessages();

    a->SetLocalRotation(Quaternionf(0, 0, 1, 0));
    a1->SetLocalPosition(Vector3f(1, 0, 0));
    b->SetLocalScale(Vector3f(3, 3, 3));
    EXPECT_TRUE(TakeChanges().empty());

    p->SendPendingChanges();
    // A1 had a change of its own, so it does not keep "through parent".
    const Changes expected = {{"A", 0x02}, {"A1", 0x03}, {"B", 0x08}};
    EXPECT_EQ(TakeChanges(), expected);
    EXPECT_TRUE(NoPendingFlags(*p));
}

// Moved and its 199 children make 200 messages. Checking the first and the last shows that a long
// list is neither cut short nor reordered.
TEST_F(TransformMessagesTest, LargeSubtreesReportEveryTransform)
{
    Transform* root = Make("Root");
    Transform* moved = Make("Moved", root);
    for (int i = 0; i < 199; ++i)
        Make(("M" + std::to_string(i)).c_str(), moved);
    Transform* other = Make("Other");
    TakeMessages();
    ASSERT_TRUE(moved->SetParent(other));
    const Changes changes = TakeChanges();
    ASSERT_EQ(changes.size(), 200u);
    EXPECT_EQ(changes.front(), (std::pair<std::string, int>{"Moved", 0x4B}));
    EXPECT_EQ(changes.back(), (std::pair<std::string, int>{"M198", 0x5B}));
}

// Subtree walks step over runs of consecutive indices. Moves leave the chain out of index order;
// a change must still reach exactly the subtree, in depth-first order, and nothing past its end.
TEST_F(TransformMessagesTest, ChangesReachExactlyTheSubtreeWhenTheChainIsOutOfIndexOrder)
{
    Transform* r = Make("R");
    std::vector<Transform*> heads;
    for (const char* name : {"A", "B", "C"})
    {
        heads.push_back(Make(name, r));
        for (int i = 0; i < 20; ++i)
            Make((std::string(name) + std::to_string(i)).c_str(), heads.back());
    }
    Transform* a = heads[0];
    // C goes to the front and B5 goes below A3, so the chain jumps between index ranges both among
    // the children of R and inside the subtree of A.
    heads[2]->SetSiblingIndex(0);
    ASSERT_TRUE(heads[1]->GetChild(5)->SetParent(a->GetChild(3), Transform::kLocalPositionStays));
    ASSERT_TRUE(HierarchyIsConsistent(*r));
    TransformHierarchy& h = *r->GetHierarchyInternal();

    // Every subtree, run by run, is its walk along next.
    bool outOfOrder = false;
    for (int32_t i = 0; i != -1; i = h.nextIndices[i])
    {
        std::vector<int32_t> walked, byRuns;
        int32_t e = i;
        // Counts entries instead of looking for -1, because the subtree usually ends before the
        // chain does.
        for (uint32_t n = h.deepChildCount[i]; n > 0; --n, e = h.nextIndices[e])
            walked.push_back(e);
        // Both ends of a run are inclusive, so a run of one entry has first equal to last.
        h.ForEachSubtreeRun(i, [&](int32_t first, int32_t last) {
            for (int32_t k = first; k <= last; ++k)
                byRuns.push_back(k);
        });
        EXPECT_EQ(byRuns, walked) << h.transforms[i]->GetName();
        for (size_t k = 1; k < walked.size(); ++k)
            outOfOrder |= walked[k] != walked[k - 1] + 1;
    }
    // Guards the test itself: with consecutive indices throughout, each subtree would be a single
    // run and the comparison above would prove little.
    ASSERT_TRUE(outOfOrder) << "the moves should have broken the index order";

    // Sparse wanting bits: one word has none from index 20 on, so the walk skips to the next word
    // in the middle of a run, whose first entry wants the message.
    for (int32_t i = 0; i != -1; i = h.nextIndices[i])
    {
        ASSERT_TRUE(h.WantsMessage(i));
        // With 32 bits to a word, the first word has wanting bits at 1, 4 and so on up to 19 and
        // none from 20 to 31, while 32 is the first bit of the second word. A walk that gave up at
        // the empty rest of a word would miss entry 32.
        h.SetWantsMessage(i, i == 32 || (i % 3 == 1 && (i < 20 || i > 32)));
    }

    struct Case
    {
        Transform* moved;
        Vector3f position;
    };
    for (const Case& move : {Case{a, Vector3f(0, 4, 0)}, Case{r, Vector3f(2, 0, 1)}})
    {
        const std::string what = move.moved->GetName();
        for (int32_t i = 0; i != -1; i = h.nextIndices[i])
        {
            // The masks are cleared for each move, so any bit found afterwards was set by that
            // move.
            h.changeMasks[i] = 0;
            h.transforms[i]->GetPosition(); // cached now, so the move must mark it stale
        }
        TakeMessages();

        move.moved->SetLocalPositionNotify(move.position);
        Changes expected;
        // Computes the expected order from the child links alone, independently of the chain under
        // test.
        std::vector<Transform*> pending{move.moved};
        while (!pending.empty())
        {
            Transform* t = pending.back();
            pending.pop_back();
            if (h.WantsMessage(t->GetTransformAccess().index))
                expected.emplace_back(t->GetName(), t == move.moved ? 0x01 : 0x11);
            // Children are pushed last to first, so that the first child is popped next and the
            // walk is depth-first.
            for (size_t k = t->GetChildrenCount(); k-- > 0;)
                pending.push_back(t->GetChild(k));
        }
        EXPECT_EQ(TakeChanges(), expected) << what;
        EXPECT_TRUE(NoPendingFlags(*r)) << what;
        for (int32_t i = 0; i != -1; i = h.nextIndices[i])
        {
            Transform& t = *h.transforms[i];
            // Masks are set for the whole moved subtree, whether or not a transform wants
            // messages. IsChildOf includes the moved transform itself. Moving A must leave C
            // unmarked; moving R must mark everything.
            EXPECT_EQ((h.changeMasks[i] & GetBuiltInSystemMask()) != 0, t.IsChildOf(*move.moved)) << what << " " << t.GetName();
            const Vector3f expectedPosition = t.GetLocalToWorldMatrix().GetPosition();
            const Vector3f position = t.GetPosition();
            EXPECT_NEAR(position.x, expectedPosition.x, 1e-4f) << what << " " << t.GetName();
            EXPECT_NEAR(position.y, expectedPosition.y, 1e-4f) << what << " " << t.GetName();
            EXPECT_NEAR(position.z, expectedPosition.z, 1e-4f) << what << " " << t.GetName();
        }
    }
}

// Writing the serialized pose alone does not change the live one; OnAfterLoad copies it over and
// reports it with 0x80 added to the position, rotation and scale bits: 0x80 | 0x0B = 0x8B.
TEST_F(TransformMessagesTest, LoadingPushesTheSerializedPoseAndNotifies)
{
    Transform* t = Make("T");
    TakeMessages();
    t->SetLocalPoseSerialized(Quaternionf::identity, Vector3f(4, 5, 6), Vector3f(1, 1, 1));
    t->OnAfterLoad(0);
    EXPECT_EQ(t->GetLocalPosition(), Vector3f(4, 5, 6));
    EXPECT_EQ(TakeChanges(), (Changes{{"T", 0x8B}}));
    // Woken by activation (mode 8): the live pose stays.
    t->SetLocalPositionNotify(Vector3f(1, 1, 1));
    TakeMessages();
    t->OnAfterLoad(8);
    EXPECT_EQ(t->GetLocalPosition(), Vector3f(1, 1, 1));
    EXPECT_TRUE(TakeChanges().empty());
}

using TransformChangeDispatchTest = TransformTest;

// The built-in system owns bit 0 and is interested in all three kinds that the mask 0x7 asks for.
// It reads its bits from changeMasks, so its changes must not put a hierarchy on the list.
TEST_F(TransformChangeDispatchTest, BuiltInSystemSeesEveryPoseChangeWithoutQueueing)
{
    TransformChangeDispatch* dispatch = TransformChangeDispatch::Get();
    ASSERT_NE(dispatch, nullptr);
    EXPECT_EQ(GetBuiltInSystemMask(), 1u);
    EXPECT_EQ(dispatch->GetUnqueuedSystems(), 1u);
    EXPECT_EQ(dispatch->GetInterest(0x7), 1u);

    Transform* p = Make("P");
    Transform* c = Make("C", p);
    Transform* other = Make("Other");
    TransformHierarchy& h = *p->GetHierarchyInternal();
    for (int32_t i = 0; i != -1; i = h.nextIndices[i])
        h.changeMasks[i] = 0;
    other->GetHierarchyInternal()->changeMasks[0] = 0;
    // The list belongs to the process and may already hold other hierarchies, so its size is
    // compared and not assumed to be 0.
    const size_t queued = dispatch->GetChangedHierarchies().size();

    p->SetLocalPositionNotify(Vector3f(1, 0, 0));
    EXPECT_EQ(h.changeMasks[p->GetHierarchyIndexInternal()], 1u);
    EXPECT_EQ(h.changeMasks[c->GetHierarchyIndexInternal()], 1u);
    EXPECT_EQ(other->GetHierarchyInternal()->changeMasks[0], 0u);
    EXPECT_EQ(dispatch->GetChangedHierarchies().size(), queued);
}

// Uses a dispatch of its own, so filling all the slots does not disturb the shared one.
TEST_F(TransformChangeDispatchTest, RegistersUpToThirtyTwoSystems)
{
    TransformChangeDispatch dispatch;
    for (int i = 0; i < TransformChangeDispatch::kMaxSystems; ++i)
        EXPECT_EQ(dispatch.RegisterSystem(1u << (i % 6)), i);
    LogCapture log;
    EXPECT_EQ(dispatch.RegisterSystem(1), -1);
    EXPECT_EQ(log.CountContaining("Only up to 32 subystems are supported in TransformChangeDispatch", kLogTypeError), 1u);
    // Interest is returned as one bit per system. Kind 0 went to every sixth system, 0, 6, 12, 18,
    // 24 and 30, whose bits add up to 0x41041041.
    EXPECT_EQ(dispatch.GetInterest(1u << 0), 0x41041041u);

    // A freed bit is the next one handed out, without its old interest.
    dispatch.UnregisterSystem(6);
    // Releasing a free bit again, or an index outside 0 to 31, must change nothing.
    dispatch.UnregisterSystem(6);
    dispatch.UnregisterSystem(-1);
    dispatch.UnregisterSystem(TransformChangeDispatch::kMaxSystems);
    EXPECT_EQ(dispatch.GetRegisteredSystems(), ~(1u << 6));
    EXPECT_EQ(dispatch.GetInterest(1u << 0), 0x41041001u);
    EXPECT_EQ(dispatch.RegisterSystem(1u << 1), 6);
    EXPECT_EQ(dispatch.GetInterest(1u << 0), 0x41041001u);
    EXPECT_EQ(dispatch.GetInterest(1u << 1), 0x82082082u | (1u << 6));
}

// A registered system that watches some transforms receives exactly those that changed, each once,
// and the list of changed hierarchies empties as it reads.
TEST_F(TransformChangeDispatchTest, SystemReceivesExactlyTheChangedTransforms)
{
    TransformChangeDispatch* dispatch = TransformChangeDispatch::Get();
    ASSERT_NE(dispatch, nullptr);
    // The dispatch is the process's: the system leaves again however the test ends, so that the
    // suite can run repeatedly in one process.
    const int system = dispatch->RegisterSystem(1u << kTransformKindPosition);
    ASSERT_GE(system, 0);
    struct Unregister
    {
        TransformChangeDispatch* dispatch;
        int system;
        // The test also unregisters the system itself at its end. This second call then meets a
        // free bit and has no effect.
        ~Unregister() { dispatch->UnregisterSystem(system); }
    } unregister{dispatch, system};

    // Interest is fixed in a hierarchy when it is created: build the trees now.
    Transform* a = Make("A");
    Transform* a1 = Make("A1", a);
    Transform* a2 = Make("A2", a);
    Transform* b = Make("B");
    for (Transform* t : {a, a1, a2, b})
    {
        const TransformAccess access = t->GetTransformAccess();
        SetTransformSystemInterest(*access.hierarchy, access.index, system, true);
    }
    dynamic_array<Transform*> changed(MemoryLabel::TempAlloc);
    // Reads off whatever building the trees recorded, so that the next read returns only the
    // changes made below.
    dispatch->GetAndClearChangedTransforms(system, changed);
    changed.clear();

    a1->SetLocalPositionNotify(Vector3f(1, 0, 0));
    b->SetLocalPositionNotify(Vector3f(2, 0, 0));
    a1->SetLocalPositionNotify(Vector3f(3, 0, 0));
    a2->SetLocalRotationNotify(Quaternionf(0, 1, 0, 0)); // a turn records the position kind too
    dispatch->GetAndClearChangedTransforms(system, changed);
    // Sorted because the order in which changed transforms arrive is not part of what is checked.
    // A1 moved twice but must appear once.
    std::vector<Transform*> got(changed.begin(), changed.end());
    std::sort(got.begin(), got.end());
    std::vector<Transform*> expected{a1, a2, b}; // not A: only its children moved
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);

    changed.clear();
    dispatch->GetAndClearChangedTransforms(system, changed);
    EXPECT_TRUE(changed.empty());
    for (TransformHierarchy* queued : dispatch->GetChangedHierarchies())
        EXPECT_NE(queued, a->GetHierarchyInternal());

    // Unseen changes go with the system, and so does the queue entry they kept.
    b->SetLocalPositionNotify(Vector3f(4, 0, 0));
    ASSERT_GE(b->GetHierarchyInternal()->queueIndex, 0);
    dispatch->UnregisterSystem(system);
    EXPECT_EQ(b->GetHierarchyInternal()->queueIndex, -1);
    EXPECT_EQ(b->GetHierarchyInternal()->changeMasks[0] & (1u << system), 0u);
    EXPECT_EQ(dispatch->GetRegisteredSystems(), GetBuiltInSystemMask());
    EXPECT_EQ(dispatch->GetInterest(1u << kTransformKindPosition), GetBuiltInSystemMask());
}

// The list is kept dense: the last element fills the gap, so h0, h1, h2 without h0 becomes h2, h1.
// The moved hierarchy needs its queueIndex updated to 0, or a later removal would hit the wrong
// slot.
TEST_F(TransformChangeDispatchTest, DestroyingAQueuedHierarchyMovesTheLastIntoItsPlace)
{
    TransformChangeDispatch dispatch;
    TransformHierarchy* hierarchies[3];
    for (TransformHierarchy*& h : hierarchies)
    {
        h = TransformHierarchy::Create(1);
        ASSERT_NE(h, nullptr);
        h->changedSystems = 2; // a queued system's change
        dispatch.QueueHierarchy(*h);
    }
    dispatch.RemoveHierarchy(*hierarchies[0]);
    ASSERT_EQ(dispatch.GetChangedHierarchies().size(), 2u);
    EXPECT_EQ(dispatch.GetChangedHierarchies()[0], hierarchies[2]);
    EXPECT_EQ(hierarchies[2]->queueIndex, 0);
    EXPECT_EQ(hierarchies[0]->queueIndex, -1);
    for (TransformHierarchy* h : hierarchies)
    {
        // The first hierarchy is already off the list, so removing one with queueIndex -1 has to
        // be harmless. The others have to leave before Destroy, or the list would keep dangling
        // pointers.
        dispatch.RemoveHierarchy(*h);
        TransformHierarchy::Destroy(h);
    }
}
