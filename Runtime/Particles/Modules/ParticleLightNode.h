#pragma once

// One particle's light: a private copy of the template light's shared data, linked into one of the
// lights module's two lists (active or free).

#include <cstddef>

#include "Runtime/GI/SharedLightData.h"

class ParticleLightNode : public SharedLightData
{
public:
    // A copy of every parameter of the template (event buffers shared, one reference each) under the
    // particles label, with a light id of its own.
    static ParticleLightNode* Create(const SharedLightData& source);

    explicit ParticleLightNode(MemoryLabel label) : SharedLightData(label) {}
    ~ParticleLightNode() override { m_LightEvents.ClearAll(); }

    ParticleLightNode* previous = nullptr;
    ParticleLightNode* next = nullptr;
};

// An intrusive list of nodes; a node is in at most one list. Owns no node.
class ParticleLightList
{
public:
    ParticleLightList() = default;
    ParticleLightList(const ParticleLightList&) = delete;
    ParticleLightList& operator=(const ParticleLightList&) = delete;

    bool empty() const { return m_First == nullptr; }
    size_t size() const { return m_Count; }
    ParticleLightNode* First() const { return m_First; }
    ParticleLightNode* Last() const { return m_Last; }

    void PushBack(ParticleLightNode& node);
    // The last node, unlinked; null when empty.
    ParticleLightNode* PopBack();
    // Moves every node, in order, to the end of `target`.
    void MoveAllTo(ParticleLightList& target);

private:
    ParticleLightNode* m_First = nullptr;
    ParticleLightNode* m_Last = nullptr;
    size_t m_Count = 0;
};
