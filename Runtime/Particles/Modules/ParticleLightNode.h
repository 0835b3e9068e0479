#pragma once

// One particle's light: a private copy of the template light's shared data, linked into one of the
// lights module's two lists (active or free).

#include <cstddef>

#include "Runtime/GI/SharedLightData.h"
#include "Runtime/Objects/ListNode.h"

class ParticleLightNode : public SharedLightData, private ListElement
{
public:
    // A copy of every parameter of the template (event buffers shared, one reference each) under the
    // particles label, with a light id of its own.
    static ParticleLightNode* Create(const SharedLightData& source);

    explicit ParticleLightNode(MemoryLabel label) : SharedLightData(label) {}
    ~ParticleLightNode() override { m_LightEvents.ClearAll(); }

private:
    friend class ParticleLightList;
};

// An intrusive list of nodes; a node is in at most one list. Owns no node.
// One thread at a time: the module's update job or the main thread.
class ParticleLightList
{
public:
    ParticleLightList() { m_Head.InitAsHead(); }
    ParticleLightList(const ParticleLightList&) = delete;
    ParticleLightList& operator=(const ParticleLightList&) = delete;

    bool empty() const { return m_Head.IsEmptyHead(); }
    size_t size() const { return m_Count; }
    ParticleLightNode* First() const { return NodeOf(m_Head.next); }
    ParticleLightNode* Last() const { return NodeOf(m_Head.prev); }
    // The node after `node` in this list; null after the last.
    ParticleLightNode* Next(const ParticleLightNode& node) const { return NodeOf(node.next); }

    void PushBack(ParticleLightNode& node);
    // The last node, unlinked; null when empty.
    ParticleLightNode* PopBack();
    // Moves every node, in order, to the end of `target`.
    void MoveAllTo(ParticleLightList& target);

private:
    ParticleLightNode* NodeOf(const ListElement* element) const;

    ListElement m_Head;
    size_t m_Count = 0;
};
