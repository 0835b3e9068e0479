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

void ParticleLightList::PushBack(ParticleLightNode& node)
{
    node.previous = m_Last;
    node.next = nullptr;
    if (m_Last != nullptr)
        m_Last->next = &node;
    else
        m_First = &node;
    m_Last = &node;
    ++m_Count;
}

ParticleLightNode* ParticleLightList::PopBack()
{
    ParticleLightNode* node = m_Last;
    if (node == nullptr)
        return nullptr;
    m_Last = node->previous;
    if (m_Last != nullptr)
        m_Last->next = nullptr;
    else
        m_First = nullptr;
    node->previous = node->next = nullptr;
    --m_Count;
    return node;
}

void ParticleLightList::MoveAllTo(ParticleLightList& target)
{
    if (m_First == nullptr || &target == this)
        return;
    m_First->previous = target.m_Last;
    if (target.m_Last != nullptr)
        target.m_Last->next = m_First;
    else
        target.m_First = m_First;
    target.m_Last = m_Last;
    target.m_Count += m_Count;
    m_First = m_Last = nullptr;
    m_Count = 0;
}
