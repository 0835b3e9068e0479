#include "Runtime/Serialization/Persistence/TavixScene.h"

#include "Runtime/Objects/Transform.h"

TavixScene::~TavixScene()
{
    while (m_Roots != nullptr)
        RemoveRootFromScene(*m_Roots->owner);
}

size_t TavixScene::GetRootCount() const
{
    size_t count = 0;
    for (const SceneRootLink* link = m_Roots; link != nullptr; link = link->next)
        ++count;
    return count;
}

bool TavixScene::HasRoot(const Transform* transform) const
{
    for (const SceneRootLink* link = m_Roots; link != nullptr; link = link->next)
    {
        if (link->owner == transform)
            return true;
    }
    return false;
}

void AddRootToScene(TavixScene& scene, Transform& transform)
{
    SceneRootLink& link = transform.GetSceneRootLink();
    if (link.IsLinked())
        return;
    link.next = scene.m_Roots;
    if (link.next != nullptr)
        link.next->backLink = &link.next;
    link.backLink = &scene.m_Roots;
    scene.m_Roots = &link;
    transform.SetSceneInternal(&scene);
}

void RemoveRootFromScene(Transform& transform)
{
    SceneRootLink& link = transform.GetSceneRootLink();
    if (link.IsLinked())
    {
        *link.backLink = link.next;
        if (link.next != nullptr)
            link.next->backLink = link.backLink;
        link.next = nullptr;
        link.backLink = nullptr;
    }
    transform.SetSceneInternal(nullptr);
}
