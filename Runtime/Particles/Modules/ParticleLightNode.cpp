/*
 * Creates per-particle light nodes and moves them between intrusive lists. Each list is a ring
 * through an embedded head, with a separate count that every operation must keep in step.
 */
#include "Runtime/Particles/Modules/ParticleLightNode.h"

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"

ParticleLightNode* ParticleLightNode::Create(const SharedLightData& source)
{
    ParticleLightNode* node = TAVIX_NEW(ParticleLightNode, MemoryLabel::Particles, MemoryLabel::Particles);
    node->CopyParametersFrom(source);
    // Nodes are made on update workers; the id counter is guarded by the creation lock.
    Mutex::AutoLock lock(GetObjectCreationMutex());
    node->m_OwnerInstanceID = NextRuntimeInstanceID();
    return node;
}

ParticleLightNode* ParticleLightList::NodeOf(const ListElement* element) const
{
    // The head is a bare ListElement, so it marks the end and must not be cast to a node.
    if (element == &m_Head)
        return nullptr;
    return static_cast<ParticleLightNode*>(const_cast<ListElement*>(element));
}

void ParticleLightList::PushBack(ParticleLightNode& node)
{
    m_Head.PushBack(node);
    ++m_Count;
}

ParticleLightNode* ParticleLightList::PopBack()
{
    ParticleLightNode* node = Last();
    if (node == nullptr)
        return nullptr;
    node->RemoveFromList();
    --m_Count;
    return node;
}

void ParticleLightList::MoveAllTo(ParticleLightList& target)
{
    // Without this check, a move onto itself would zero the count while the nodes stayed linked.
    if (&target == this)
        return;
    target.m_Head.SpliceBack(m_Head);
    target.m_Count += m_Count;
    m_Count = 0;
}
