/*
 * Sets up a scene from its paths and ids, and resolves its per-scene managers from stored instance
 * ids on request.
 */
#include "Runtime/Serialization/Persistence/TavixScene.h"

#include "Runtime/FileSystem/Files/PathText.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"

TavixScene::TavixScene(int32_t handle, const core::string& path, const core::string& sharedAssetsPath, const Hash128& guid, int32_t buildIndex)
    : ThreadSharedObject(MemoryLabel::SceneManager),
      SceneRootList(this),
      m_Handle(handle),
      m_Path(path),
      m_Name(RemovePathExtension(GetLastPathComponent(path))),
      m_SharedAssetsPath(sharedAssetsPath),
      m_GUID(guid),
      m_BuildIndex(buildIndex)
{
}

// Slot 25 reads index 1; a slot outside the range or an id of 0 gives null.
Object* TavixScene::GetManager(int managerSlot) const
{
    const int index = managerSlot - kFirstLevelManagerSlot;
    if (index < 0 || index >= kManagerCount || m_Managers[index] == 0)
        return nullptr;
    // An object already registered is returned directly; the loading lookup runs only when that
    // fails.
    if (Object* object = FindRegisteredObject(m_Managers[index]))
        return object;
    return FindOrLoadPersistentObject(m_Managers[index]);
}
