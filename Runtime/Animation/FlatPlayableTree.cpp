#include "Runtime/Animation/FlatPlayableTree.h"

#include <algorithm>
#include <bit>

#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Animation/PlayableGraphEdits.h"
#include "Runtime/Objects/HierarchyPrefetch.h"

namespace
{
constexpr uint32_t kPrefetchDistance = 4;
}

// The lines a visit reads: the playable's first fields (its virtual table, play state and callback
// index) and the weight of the input it is reached through.
inline void FlatPlayableTree::PrefetchEntry(const Entry& entry)
{
    PrefetchBytes(entry.playable, reinterpret_cast<const char*>(entry.playable) + kPlayableHotBytes);
    if (entry.slot != nullptr)
        PrefetchBytes(entry.slot, entry.slot + 1);
}

bool FlatPlayableTree::Append(Playable* playable, uint32_t parent, int inputIndex, const PlayableConnection* slot, uint64_t term)
{
    if (m_Entries.size() >= kMaxEntries)
        return false;
    const auto index = static_cast<uint32_t>(m_Entries.size());
    m_Entries.push_back(Entry{playable, slot, term, parent, 0, inputIndex});
    if (!playable->NeverRunsScripts())
        m_AskedEntries.push_back(index);
    // Only its parent may lead to a playable (the root: nothing), or another tree reaches it too.
    int connectedOutputs = 0;
    for (int i = 0; i < playable->GetOutputCount(); ++i)
        connectedOutputs += playable->GetOutput(i) != nullptr ? 1 : 0;
    if (connectedOutputs > (slot == nullptr ? 0 : 1))
        m_SharesPlayables = true;
    const PlayableConnection* inputs = playable->GetInputConnections();
    const int count = playable->GetInputCount();
    for (int i = 0; i < count; ++i)
    {
        Playable* input = inputs[i].playable;
        // An empty port hashes 0 and is never walked.
        if (input == nullptr)
            continue;
        const uint64_t bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(input));
        if (!Append(input, index, i, inputs + i, std::rotl(bits * kPlayableTopologyHashMultiplier, i + 1)))
            return false;
    }
    m_Entries[index].end = static_cast<uint32_t>(m_Entries.size());
    return true;
}

bool FlatPlayableTree::Build(Playable* root)
{
    m_Entries.clear();
    m_AskedEntries.clear();
    m_SharesPlayables = false;
    if (!Append(root, 0, -1, nullptr, 0))
    {
        m_Entries.clear();
        m_AskedEntries.clear();
        return false;
    }
    m_Weights.resize_uninitialized(m_Entries.size());
    return true;
}

bool FlatPlayableTree::Ready(Playable* root)
{
    const uint64_t edits = PlayableGraphEdits();
    if (m_Built && edits == m_BuiltAt && root == m_Root)
    {
        m_BuiltUnused = false;
        m_BuildDelay = 0;
        return true;
    }
    if (m_BuiltUnused)
    {
        m_BuildDelay = std::min(std::max(2 * m_BuildDelay, 1u), kMaxBuildDelay);
        m_WalksToWait = m_BuildDelay;
        m_BuiltUnused = false;
    }
    if (m_WalksToWait > 0)
    {
        --m_WalksToWait;
        m_Built = false;
        return false;
    }
    m_Built = Build(root);
    m_BuiltAt = edits;
    m_Root = root;
    m_BuiltUnused = m_Built;
    return m_Built;
}

bool FlatPlayableTree::PreparesWithoutScripts(const Playable* root) const
{
    if (!m_Built || root == nullptr || root != m_Root || PlayableGraphEdits() != m_BuiltAt || m_SharesPlayables)
        return false;
    // The others answer yes for as long as they live, and the shape count says they all still do.
    for (uint32_t index : m_AskedEntries)
        if (!m_Entries[index].playable->PreparesWithoutScripts())
            return false;
    return true;
}

void FlatPlayableTree::Walk(PlayableTreeVisitor& visitor, const DirectorFrameData& frameData, Playable* root, DirectorPlayer* player,
                            int port, void* extra, float weight)
{
    m_WalkedFlat = root != nullptr && Ready(root);
    if (!m_WalkedFlat)
    {
        VisitPlayableTree(visitor, frameData, root, nullptr, player, port, extra, weight);
        return;
    }
    visitor.topologyHash = 0;
    visitor.allThreadSafe = 1;
    const Entry* entries = m_Entries.data();
    float* weights = m_Weights.data();
    const auto count = static_cast<uint32_t>(m_Entries.size());
    const uint64_t edits = m_BuiltAt;
    for (uint32_t i = 0; i < kPrefetchDistance && i < count; ++i)
        PrefetchEntry(entries[i]);
    for (uint32_t i = 0; i < count;)
    {
        // The playables and their parents' input entries lie scattered; the order says which come next.
        if (i + kPrefetchDistance < count)
            PrefetchEntry(entries[i + kPrefetchDistance]);
        const Entry& entry = entries[i];
        float reached = weight;
        if (i != 0)
        {
            visitor.topologyHash ^= entry.term;
            const float inputWeight = entry.slot->weight;
            // A weighted input is walked whatever its play state: the state is asked only at weight 0.
            if (!(inputWeight > 0.0f || (visitor.followPlayingAtZeroWeight == 1 && entry.playable->GetPlayState() == kPlayStatePlaying)))
            {
                i = entry.end;
                continue;
            }
            reached = inputWeight * weights[entry.parent];
        }
        weights[i] = reached;
        if (visitor.allThreadSafe == 1)
            visitor.allThreadSafe = entry.playable->CanRunInJob() ? 1 : 0;
        if (reached > 0.0f && visitor.function != nullptr)
        {
            visitor.function(frameData, entry.playable, i == 0 ? nullptr : entries[entry.parent].playable, player, port, extra);
            // The function reshaped a tree: the kept order may no longer be this one's.
            if (PlayableGraphEdits() != edits)
            {
                ContinueOnNodes(visitor, frameData, i, player, port, extra);
                return;
            }
        }
        ++i;
    }
}

void FlatPlayableTree::ContinueOnNodes(PlayableTreeVisitor& visitor, const DirectorFrameData& frameData, uint32_t entry,
                                       DirectorPlayer* player, int port, void* extra)
{
    const Entry* entries = m_Entries.data();
    VisitPlayableInputs(visitor, frameData, entries[entry].playable, player, port, extra, m_Weights[entry], 0);
    for (uint32_t i = entry; i != 0; i = entries[i].parent)
    {
        const uint32_t parent = entries[i].parent;
        VisitPlayableInputs(visitor, frameData, entries[parent].playable, player, port, extra, m_Weights[parent], entries[i].inputIndex + 1);
    }
}
