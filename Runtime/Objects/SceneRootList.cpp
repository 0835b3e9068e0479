#include "Runtime/Objects/SceneRootList.h"

#include "Runtime/Objects/Transform.h"

namespace
{
SceneForNewRootsSource s_SceneForNewRootsSource = nullptr;
}

SceneRootList::~SceneRootList()
{
    while (m_First != nullptr)
        RemoveRootFromScene(*m_First->owner);
}

Transform* SceneRootList::GetNextRoot(const Transform& root)
{
    const SceneRootLink* next = const_cast<Transform&>(root).GetSceneRootLink().next;
    return next != nullptr ? next->owner : nullptr;
}

bool SceneRootList::HasRoot(const Transform* transform) const
{
    return transform != nullptr && const_cast<Transform*>(transform)->GetSceneRootLink().list == this;
}

void SceneRootList::MoveRootsTo(SceneRootList& destination)
{
    if (&destination == this || m_First == nullptr)
        return;
    for (SceneRootLink* link = m_First; link != nullptr; link = link->next)
    {
        link->list = &destination;
        link->owner->SetSceneInternal(&destination);
    }
    m_First->prev = destination.m_Last;
    if (destination.m_Last != nullptr)
        destination.m_Last->next = m_First;
    else
        destination.m_First = m_First;
    destination.m_Last = m_Last;
    destination.m_RootCount += m_RootCount;
    m_First = m_Last = nullptr;
    m_RootCount = 0;
}

void AddRootToScene(SceneRootList& scene, Transform& transform)
{
    SceneRootLink& link = transform.GetSceneRootLink();
    if (!link.IsLinked())
    {
        link.prev = scene.m_Last;
        link.next = nullptr;
        if (scene.m_Last != nullptr)
            scene.m_Last->next = &link;
        else
            scene.m_First = &link;
        scene.m_Last = &link;
        link.list = &scene;
        ++scene.m_RootCount;
    }
    transform.SetSceneInternal(&scene);
}

void RemoveRootFromScene(Transform& transform)
{
    SceneRootLink& link = transform.GetSceneRootLink();
    if (SceneRootList* scene = link.list)
    {
        (link.prev != nullptr ? link.prev->next : scene->m_First) = link.next;
        (link.next != nullptr ? link.next->prev : scene->m_Last) = link.prev;
        link.prev = link.next = nullptr;
        link.list = nullptr;
        --scene->m_RootCount;
    }
    transform.SetSceneInternal(nullptr);
}

void SetSceneForNewRootsSource(SceneForNewRootsSource source)
{
    s_SceneForNewRootsSource = source;
}

SceneRootList* GetSceneForNewRoots()
{
    return s_SceneForNewRootsSource != nullptr ? s_SceneForNewRootsSource() : nullptr;
}
