#include "Runtime/Serialization/Persistence/TavixScene.h"

#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Transform.h"

TavixScene::TavixScene(int32_t handle, const core::string& path, const core::string& sharedAssetsPath, const Hash128& guid, int32_t buildIndex)
    : ThreadSharedObject(MemoryLabel::SceneManager),
      m_Handle(handle),
      m_Path(path),
      m_Name(RemovePathExtension(GetLastPathComponent(path))),
      m_SharedAssetsPath(sharedAssetsPath),
      m_GUID(guid),
      m_BuildIndex(buildIndex)
{
}

Object* TavixScene::GetManager(int managerSlot) const
{
    const int index = managerSlot - kFirstLevelManagerSlot;
    if (index < 0 || index >= kManagerCount || m_Managers[index] == 0)
        return nullptr;
    if (Object* object = FindRegisteredObject(m_Managers[index]))
        return object;
    return FindOrLoadPersistentObject(m_Managers[index]);
}

TavixScene::~TavixScene()
{
    while (m_First != nullptr)
        RemoveRootFromScene(*m_First->owner);
}

Transform* TavixScene::GetNextRoot(const Transform& root)
{
    const SceneRootLink* next = const_cast<Transform&>(root).GetSceneRootLink().next;
    return next != nullptr ? next->owner : nullptr;
}

bool TavixScene::HasRoot(const Transform* transform) const
{
    return transform != nullptr && const_cast<Transform*>(transform)->GetSceneRootLink().list == this;
}

void TavixScene::MoveRootsTo(TavixScene& destination)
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

void AddRootToScene(TavixScene& scene, Transform& transform)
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
    if (TavixScene* scene = link.list)
    {
        (link.prev != nullptr ? link.prev->next : scene->m_First) = link.next;
        (link.next != nullptr ? link.next->prev : scene->m_Last) = link.prev;
        link.prev = link.next = nullptr;
        link.list = nullptr;
        --scene->m_RootCount;
    }
    transform.SetSceneInternal(nullptr);
}
