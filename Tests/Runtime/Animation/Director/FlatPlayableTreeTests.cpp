#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/FlatPlayableTree.h"
#include "Runtime/Animation/PlayableGraphEdits.h"

// The kept walk order against the walk through the nodes: the same tree walked both ways, with its
// shape changed between walks and from inside a visited function, must give the same visits (who, from
// which parent, in which order), the same topology hash and the same thread-safety answer.
namespace
{
class Node : public Playable
{
public:
    Node() : Playable(nullptr, nullptr, kKindAnimation) {}
    bool CanRunInJob() const override { return jobSafe; }
    bool NeverRunsScripts() const override { return neverRunsScripts; }
    bool jobSafe = true;
    bool neverRunsScripts = false; // set before a walk keeps the node, never changed after
};

struct Visit
{
    const Playable* playable;
    const Playable* parent;
    bool operator==(const Visit&) const = default;
};

struct WalkResult
{
    std::vector<Visit> visits;
    uint64_t hash = 0;
    uint8_t allThreadSafe = 0;
};

// What the visited function does: records the visit, then runs the action once on reaching its playable.
struct Recorder
{
    std::vector<Visit> visits;
    const Playable* actAt = nullptr;
    std::function<void()> action;
};

void RecordVisit(const DirectorFrameData&, Playable* playable, Playable* parent, DirectorPlayer*, int, void* extra)
{
    auto& recorder = *static_cast<Recorder*>(extra);
    recorder.visits.push_back(Visit{playable, parent});
    if (playable == recorder.actAt && recorder.action)
        recorder.action();
}

// Public: the case tables' functions take the fixture.
class FlatPlayableTreeTest : public testing::Test
{
public:
    Node* Make()
    {
        m_Nodes.push_back(std::make_unique<Node>());
        return m_Nodes.back().get();
    }
    Node* Add(Node* parent, float weight)
    {
        Node* child = Make();
        Playable::Connect(child, parent, 0, -1);
        Playable::SetInputWeight(parent, parent->GetInputCount() - 1, weight);
        return child;
    }

    // root: a (1) with three inputs, b (0.5) over a playable that may not run in a job, c (0, playing),
    // d (0, paused), an empty port, e (0.25), and a chain of tiny weights whose product is 0 in floats
    // (walked, not called).
    void BuildTree()
    {
        root = Make();
        a = Add(root, 1.0f);
        a1 = Add(a, 0.7f);
        a2 = Add(a, 0.0f);
        a21 = Add(a2, 1.0f);
        Add(a, 0.3f);
        b = Add(root, 0.5f);
        b1 = Add(b, 1.0f);
        b1->jobSafe = false;
        c = Add(root, 0.0f);
        Add(c, 1.0f);
        d = Add(root, 0.0f);
        d->SetPlayState(kPlayStatePaused);
        Node* unwalked = Add(d, 1.0f);
        unwalked->jobSafe = false;
        Node* empty = Add(root, 1.0f);
        Playable::DisconnectInput(root, root->GetInputCount() - 1);
        (void)empty;
        e = Add(root, 0.25f);
        e1 = Add(e, 1.0f);
        Node* tiny = Add(root, 1e-30f);
        Add(tiny, 1e-30f);
        // Not in the tree: actions connect it.
        spare = Make();
        Add(spare, 1.0f)->jobSafe = false;
    }

    WalkResult Walk(FlatPlayableTree* flat, uint8_t follow, const Playable* actAt = nullptr, std::function<void()> action = {})
    {
        Recorder recorder;
        recorder.actAt = actAt;
        recorder.action = std::move(action);
        PlayableTreeVisitor visitor;
        visitor.function = &RecordVisit;
        visitor.followPlayingAtZeroWeight = follow;
        // A hash and an answer the walk must overwrite.
        visitor.topologyHash = 0xDEAD;
        visitor.allThreadSafe = 7;
        DirectorFrameData frame;
        if (flat != nullptr)
            flat->Walk(visitor, frame, root, nullptr, 0, &recorder, 1.0f);
        else
            VisitPlayableTree(visitor, frame, root, nullptr, nullptr, 0, &recorder, 1.0f);
        return WalkResult{recorder.visits, visitor.topologyHash, visitor.allThreadSafe};
    }

    static void ExpectSame(const WalkResult& nodes, const WalkResult& flat)
    {
        EXPECT_EQ(flat.visits, nodes.visits);
        EXPECT_EQ(flat.hash, nodes.hash);
        EXPECT_EQ(flat.allThreadSafe, nodes.allThreadSafe);
    }

    std::vector<std::unique_ptr<Node>> m_Nodes;
    Node* root = nullptr;
    Node *a = nullptr, *a1 = nullptr, *a2 = nullptr, *a21 = nullptr, *b = nullptr, *b1 = nullptr, *c = nullptr, *d = nullptr,
         *e = nullptr, *e1 = nullptr, *spare = nullptr;
};

TEST_F(FlatPlayableTreeTest, ShapeChangedBetweenWalksIsWalkedAsTheNodesAre)
{
    struct Case
    {
        const char* name;
        std::function<void(FlatPlayableTreeTest&)> edit;
    };
    const Case cases[] = {
        {"nothing", [](FlatPlayableTreeTest&) {}},
        {"weights and play states only",
         [](FlatPlayableTreeTest& t) {
             Playable::SetInputWeight(t.root, 0, 0.0f);
             Playable::SetInputWeight(t.root, 2, 0.6f);
             t.d->SetPlayState(kPlayStatePlaying);
             t.a->SetPlayState(kPlayStatePaused);
         }},
        // a holds three inputs: a fourth moves its node (stale input entries would be read).
        {"an input appended", [](FlatPlayableTreeTest& t) { t.Add(t.a, 0.4f); }},
        {"an input disconnected", [](FlatPlayableTreeTest& t) { Playable::DisconnectInput(t.a, 0); }},
        {"an input replaced",
         [](FlatPlayableTreeTest& t) {
             Node* replacement = t.Make();
             t.Add(replacement, 1.0f)->jobSafe = false;
             Playable::DisconnectInput(t.root, 1);
             Playable::Connect(replacement, t.root, 0, 1);
         }},
        {"two inputs swapped",
         [](FlatPlayableTreeTest& t) {
             Playable::DisconnectInput(t.root, 0);
             Playable::DisconnectInput(t.root, 1);
             Playable::Connect(t.b, t.root, 0, 0);
             Playable::Connect(t.a, t.root, 0, 1);
         }},
        {"a subtree deleted",
         [](FlatPlayableTreeTest& t) {
             Playable::DisconnectInput(t.e, 0);
             Playable::DisconnectInput(t.root, 5);
             for (auto& node : t.m_Nodes)
                 if (node.get() == t.e1 || node.get() == t.e)
                     node.reset();
         }},
    };
    for (uint8_t follow : {uint8_t(0), uint8_t(1)})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << ", follow playing " << int(follow));
            m_Nodes.clear();
            BuildTree();
            FlatPlayableTree flat;
            // Built, then reused: the order is kept.
            ExpectSame(Walk(nullptr, follow), Walk(&flat, follow));
            ExpectSame(Walk(nullptr, follow), Walk(&flat, follow));
            EXPECT_TRUE(flat.WalkedFlat());
            c.edit(*this);
            const WalkResult nodes = Walk(nullptr, follow);
            ExpectSame(nodes, Walk(&flat, follow));
            EXPECT_TRUE(flat.WalkedFlat());
            ExpectSame(nodes, Walk(&flat, follow));
        }
}

// Each action runs inside the visit of its playable, once on the node walk and once on the kept
// order, and is undone after each: both walks start from the same tree and must see the change at
// the same moment.
TEST_F(FlatPlayableTreeTest, ShapeChangedFromAVisitedFunctionIsSeenFromThatVisitOn)
{
    struct Case
    {
        const char* name;
        Node* FlatPlayableTreeTest::*at;
        std::function<std::function<void()>(FlatPlayableTreeTest&)> action; // returns the undo
    };
    const Case cases[] = {
        {"a later sibling disconnected", &FlatPlayableTreeTest::a,
         [](FlatPlayableTreeTest& t) {
             Playable::DisconnectInput(t.root, 1);
             return std::function<void()>([&t] { Playable::Connect(t.b, t.root, 0, 1); });
         }},
        {"its own input disconnected", &FlatPlayableTreeTest::a,
         [](FlatPlayableTreeTest& t) {
             Playable::DisconnectInput(t.a, 0);
             return std::function<void()>([&t] { Playable::Connect(t.a1, t.a, 0, 0); });
         }},
        {"a grandparent's later input replaced", &FlatPlayableTreeTest::a1,
         [](FlatPlayableTreeTest& t) {
             Playable::DisconnectInput(t.root, 5);
             Playable::Connect(t.spare, t.root, 0, 5);
             return std::function<void()>([&t] {
                 Playable::DisconnectInput(t.root, 5);
                 Playable::Connect(t.e, t.root, 0, 5);
             });
         }},
        // Walked (hashed, its thread safety asked) only when playing inputs of weight 0 are followed.
        {"an input appended below a later zero-weight input", &FlatPlayableTreeTest::a1,
         [](FlatPlayableTreeTest& t) {
             Playable::Connect(t.spare, t.a21, 0, t.a21->GetInputCount() == 0 ? -1 : 0);
             return std::function<void()>([&t] { Playable::DisconnectInput(t.a21, 0); });
         }},
        {"the root's first input disconnected at the root", &FlatPlayableTreeTest::root,
         [](FlatPlayableTreeTest& t) {
             Playable::DisconnectInput(t.root, 0);
             return std::function<void()>([&t] { Playable::Connect(t.a, t.root, 0, 0); });
         }},
        {"the last visit disconnects what it came through", &FlatPlayableTreeTest::e1,
         [](FlatPlayableTreeTest& t) {
             Playable::DisconnectInput(t.e, 0);
             return std::function<void()>([&t] { Playable::Connect(t.e1, t.e, 0, 0); });
         }},
        // Not shape: the kept order goes on and must read the values as they are now.
        {"a later sibling's weight and play state", &FlatPlayableTreeTest::a1,
         [](FlatPlayableTreeTest& t) {
             Playable::SetInputWeight(t.root, 1, 0.0f);
             t.b->SetPlayState(kPlayStatePaused);
             Playable::SetInputWeight(t.root, 2, 0.8f);
             return std::function<void()>([&t] {
                 Playable::SetInputWeight(t.root, 1, 0.5f);
                 t.b->SetPlayState(kPlayStatePlaying);
                 Playable::SetInputWeight(t.root, 2, 0.0f);
             });
         }},
    };
    for (uint8_t follow : {uint8_t(0), uint8_t(1)})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.name << ", follow playing " << int(follow));
            m_Nodes.clear();
            BuildTree();
            FlatPlayableTree flat;
            Walk(&flat, follow);
            Walk(&flat, follow);
            std::function<void()> undo;
            const auto act = [&] { undo = c.action(*this); };
            const WalkResult nodes = Walk(nullptr, follow, this->*c.at, act);
            if (undo)
                undo();
            undo = {};
            const WalkResult kept = Walk(&flat, follow, this->*c.at, act);
            EXPECT_TRUE(flat.WalkedFlat());
            if (undo)
                undo();
            ExpectSame(nodes, kept);
            // Back to the first shape: both walks agree again.
            ExpectSame(Walk(nullptr, follow), Walk(&flat, follow));
        }
}

// A tree reshaped before every walk puts its builds off and walks its nodes; the results never differ.
TEST_F(FlatPlayableTreeTest, TreeReshapedEveryWalkKeepsToItsNodes)
{
    BuildTree();
    FlatPlayableTree flat;
    bool walkedNodes = false;
    for (int frame = 0; frame < 12; ++frame)
    {
        SCOPED_TRACE(frame);
        Playable::DisconnectInput(root, 0);
        Playable::Connect(a, root, 0, 0);
        ExpectSame(Walk(nullptr, 1), Walk(&flat, 1));
        walkedNodes = walkedNodes || !flat.WalkedFlat();
    }
    EXPECT_TRUE(walkedNodes);
    // Left alone, it takes the kept order again.
    ExpectSame(Walk(nullptr, 1), Walk(&flat, 1));
    for (uint32_t walk = 0; walk <= FlatPlayableTree::kMaxBuildDelay && !flat.WalkedFlat(); ++walk)
        ExpectSame(Walk(nullptr, 1), Walk(&flat, 1));
    ExpectSame(Walk(nullptr, 1), Walk(&flat, 1));
    EXPECT_TRUE(flat.WalkedFlat());
}

TEST_F(FlatPlayableTreeTest, EveryShapeChangeMovesTheCount)
{
    BuildTree();
    Node* loose = Make();
    const struct
    {
        const char* name;
        std::function<void()> change;
    } changes[] = {
        {"connect appending", [&] { Playable::Connect(loose, b, 0, -1); }},
        {"disconnect", [&] { Playable::DisconnectInput(b, 1); }},
        {"connect into a port", [&] { Playable::Connect(loose, b, 0, 1); }},
        {"replace through ConnectInput", [&] { b->ConnectInput(a21, 1); }},
        {"clear an output", [&] { loose->SetOutput(nullptr, 0); }},
        {"delete", [&] {
             for (auto& node : m_Nodes)
                 if (node.get() == loose)
                     node.reset();
         }},
    };
    for (const auto& change : changes)
    {
        SCOPED_TRACE(change.name);
        const uint64_t before = PlayableGraphEdits();
        change.change();
        EXPECT_NE(PlayableGraphEdits(), before);
    }
    const uint64_t before = PlayableGraphEdits();
    Playable::SetInputWeight(root, 0, 0.2f);
    root->SetPlayState(kPlayStatePaused);
    EXPECT_EQ(PlayableGraphEdits(), before);
}
} // namespace

namespace
{
// What the kept answer must equal: every playable below root through non-empty ports, weights aside.
bool TreePreparesWithoutScripts(const Playable* playable)
{
    if (!playable->PreparesWithoutScripts())
        return false;
    for (int i = 0; i < playable->GetInputCount(); ++i)
        if (const Playable* input = playable->GetInput(i); input != nullptr && !TreePreparesWithoutScripts(input))
            return false;
    return true;
}
} // namespace

// The answer covers the whole kept shape (a playable under a paused input of weight 0 too) and is
// given only while the kept order stands for the tree; each input changed between two asks.
TEST_F(FlatPlayableTreeTest, PreparesWithoutScriptsCoversTheWholeShapeWhileTheOrderHolds)
{
    BuildTree();
    auto* unwalked = static_cast<Node*>(d->GetInput(0));
    unwalked->jobSafe = true;
    // Never asked again while the shape holds: it answers yes for its whole life.
    b1->neverRunsScripts = true;
    FlatPlayableTree flat;
    // Twice: a kept order used once is rebuilt at the next shape change without a delay.
    auto keep = [&] {
        Walk(&flat, 1);
        Walk(&flat, 1);
        ASSERT_TRUE(flat.WalkedFlat());
    };
    EXPECT_FALSE(flat.PreparesWithoutScripts(root)); // nothing kept yet
    keep();
    EXPECT_TRUE(TreePreparesWithoutScripts(root));
    EXPECT_TRUE(flat.PreparesWithoutScripts(root));
    EXPECT_FALSE(flat.PreparesWithoutScripts(a)); // another root

    // The playable under the paused input of weight 0 is never walked, yet counts.
    unwalked->jobSafe = false;
    EXPECT_EQ(flat.PreparesWithoutScripts(root), TreePreparesWithoutScripts(root));
    EXPECT_FALSE(flat.PreparesWithoutScripts(root));
    unwalked->jobSafe = true;
    EXPECT_TRUE(flat.PreparesWithoutScripts(root));

    // A shape change: no answer until a walk keeps the new order, then the new tree's.
    Playable::Connect(spare, e1, 0, -1);
    EXPECT_FALSE(flat.PreparesWithoutScripts(root));
    keep();
    EXPECT_EQ(flat.PreparesWithoutScripts(root), TreePreparesWithoutScripts(root));
    EXPECT_FALSE(flat.PreparesWithoutScripts(root)); // the spare's input may not run in a job
    Playable::DisconnectInput(e1, 0);
    keep();
    EXPECT_EQ(flat.PreparesWithoutScripts(root), TreePreparesWithoutScripts(root));
    EXPECT_TRUE(flat.PreparesWithoutScripts(root));
}
