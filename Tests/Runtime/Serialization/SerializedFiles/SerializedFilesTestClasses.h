#pragma once

#include <string>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

constexpr int kLoadProbeClassID = 9201;
constexpr int kSceneProbeManagerClassID = 9202;

// Records how it was loaded; when asked to, it dereferences its target while its own data is read.
class LoadProbe : public NamedObject
{
    TAVIX_DECLARE_OBJECT(LoadProbe, NamedObject)
    TAVIX_DECLARE_TRANSFER(LoadProbe)

public:
    LoadProbe(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    void OnAfterLoad(unsigned modeFlags) override
    {
        ++m_AfterLoadCalls;
        m_LastAfterLoadMode = static_cast<int>(modeFlags);
    }

    bool m_DereferenceOnRead = false;
    PPtr<Object> m_Target;
    // Not stored.
    bool m_TargetFoundOnRead = false;
    int m_AfterLoadCalls = 0;
    int m_LastAfterLoadMode = -1;
};

// A per-scene manager that records its after-load steps.
class SceneProbeManager : public LevelGameManager
{
    TAVIX_DECLARE_OBJECT(SceneProbeManager, LevelGameManager)
    TAVIX_DECLARE_TRANSFER(SceneProbeManager)

public:
    SceneProbeManager(MemoryLabel label, ObjectCreationMode mode) : LevelGameManager(label, mode) {}
    void OnAfterLoad(unsigned modeFlags) override { m_AfterLoadModes.push_back(static_cast<int>(modeFlags)); }
    void SetName(const char* name) override { m_Name = name; }

    int m_Value = 0;
    // Not stored.
    std::vector<int> m_AfterLoadModes;
    std::string m_Name;
};

void RegisterSerializedFilesTestClasses();
