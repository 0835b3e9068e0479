#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Animation/Playable.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"

struct PlayableTreeVisitor;

// One binding's tree in walk order, built when the trees' shape count moves and reused while it
// holds: a frame's weighted walk reads one array in order instead of recursing through every
// playable's node. Only shape is kept; weights and play states are read where they live, at the
// moment the walk reaches them. Used by one thread at a time, as its graph is.
class FlatPlayableTree
{
public:
    // Larger trees are walked through their nodes (a playable feeding two ports counts twice).
    static constexpr uint32_t kMaxEntries = 4096;
    // A build that the next shape change made useless puts the next one off for twice as many walks
    // as the last, up to this many: trees reshaped every frame keep to their nodes.
    static constexpr uint32_t kMaxBuildDelay = 64;

    // The same as VisitPlayableTree(visitor, frameData, root, nullptr, player, port, extra, weight):
    // the same calls in the same order, the same hash and thread-safety answer. When a visited
    // function changes any tree's shape, the rest of the walk goes through the nodes from there.
    void Walk(PlayableTreeVisitor& visitor, const DirectorFrameData& frameData, Playable* root, DirectorPlayer* player, int port,
              void* extra, float weight);

    // Whether the last Walk read the kept order (to the end or up to a change of shape).
    bool WalkedFlat() const { return m_WalkedFlat; }

    // Whether the kept order stands for root's tree as it is now, no other tree can reach a playable
    // of it, and every playable of it, whatever its weight or play state, answers
    // PreparesWithoutScripts. False when no order is kept for it.
    // Builds nothing and leaves the build delay alone.
    bool PreparesWithoutScripts(const Playable* root) const;

private:
    struct Entry
    {
        Playable* playable;
        const PlayableConnection* slot; // the parent's input entry; null for the root
        uint64_t term;                  // its share of the topology hash
        uint32_t parent;
        uint32_t end; // one past its subtree
        int inputIndex;
    };

    // The bytes at the start of a playable that a visit reads.
    static constexpr size_t kPlayableHotBytes = 48;
    [[gnu::always_inline]] static void PrefetchEntry(const Entry& entry);
    // Whether the kept order stands for root now, rebuilt if the build delay allows.
    bool Ready(Playable* root);
    bool Build(Playable* root);
    bool Append(Playable* playable, uint32_t parent, int inputIndex, const PlayableConnection* slot, uint64_t term);
    // What the node walk does after visiting entry's playable: its inputs, then each ancestor's
    // inputs after the one it came through.
    void ContinueOnNodes(PlayableTreeVisitor& visitor, const DirectorFrameData& frameData, uint32_t entry, DirectorPlayer* player,
                         int port, void* extra);

    dynamic_array<Entry> m_Entries{MemoryLabel::Director};
    dynamic_array<float> m_Weights{MemoryLabel::Director};
    // The entries whose PreparesWithoutScripts may change while the shape holds (not NeverRunsScripts).
    dynamic_array<uint32_t> m_AskedEntries{MemoryLabel::Director};
    Playable* m_Root = nullptr;
    uint64_t m_BuiltAt = 0;
    uint32_t m_BuildDelay = 0;
    uint32_t m_WalksToWait = 0;
    bool m_Built = false;
    bool m_BuiltUnused = false;
    // A playable of the tree has an output to a playable outside it.
    bool m_SharesPlayables = false;
    bool m_WalkedFlat = false;
};
