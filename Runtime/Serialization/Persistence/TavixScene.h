#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Hash/Hash128.h"
#include "Runtime/Foundation/Utilities/WeakPtr.h"
#include "Runtime/Objects/SceneRootList.h"

class Object;

// A scene of the running player: its files, build index, load state, per-scene managers and the
// list of its root transforms (SceneRootList, which unlinks the roots still listed when the scene
// goes). Reference-counted because a scene load holds it on the loading
// thread (it reads the shared-assets path there); everything else is main thread. The runtime scene
// manager creates, lists and releases scenes.
class TavixScene : public ThreadSharedObject, public SceneRootList
{
public:
    enum LoadState : int32_t
    {
        kNotLoaded = 0,
        kLoading = 1,
        kLoaded = 2,
        kUnloading = 3,
    };
    static constexpr int kManagerCount = 4;

    TavixScene() : ThreadSharedObject(MemoryLabel::SceneManager), SceneRootList(this) {}
    // handle: a fresh runtime instance id. The name is the path's last component without extension.
    TavixScene(int32_t handle, const core::string& path, const core::string& sharedAssetsPath, const Hash128& guid, int32_t buildIndex);

    int32_t GetHandle() const { return m_Handle; }
    const core::string& GetPath() const { return m_Path; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    const Hash128& GetGUID() const { return m_GUID; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    int32_t GetLoadState() const { return m_LoadState; }
    void SetLoadState(int32_t state) { m_LoadState = state; }
    // Instance ids of the managers of slots 24..27 (0: none).
    int32_t GetManagerID(int index) const { return m_Managers[index]; }
    void SetManagerID(int index, int32_t instanceID) { m_Managers[index] = instanceID; }
    // The manager of slot 24..27 when its id resolves; null otherwise.
    Object* GetManager(int managerSlot) const;

private:
    int32_t m_Handle = 0;
    core::string m_Path;
    core::string m_Name;
    core::string m_SharedAssetsPath;
    Hash128 m_GUID{};
    int32_t m_BuildIndex = -1;
    int32_t m_LoadState = kNotLoaded;
    int32_t m_Managers[kManagerCount] = {0, 0, 0, 0};
};
