#pragma once

// A written serialized file of 50,000 game objects with transforms (100,000 objects), shared by the
// load benchmarks so that each compares against the same bytes.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <unistd.h>

#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/SerializedFileWriter.h"

namespace GameObjectBenchFile
{
constexpr int kGameObjectCount = 50000;
constexpr int kObjectCount = 2 * kGameObjectCount;

inline void EnsureObjectModel()
{
    if (TransformChangeDispatch::Get() != nullptr)
        return;
    RegisterAllNativeClasses();
    GetTypeRegistry().InitializeAllTypes();
    GetTypeRegistry().CallInitializeCallbacks();
}

inline void DestroyByID(const std::vector<int32_t>& ids)
{
    for (int32_t id : ids)
    {
        if (Object* object = FindRegisteredObject(id))
            DestroyAndFreeObject(object);
    }
}

// Written once per run: game object i at local id 2i + 1, its transform at 2i + 2.
// Removed when the run ends.
struct TemporaryFile
{
    std::string path;
    ~TemporaryFile()
    {
        if (!path.empty())
            std::remove(path.c_str());
    }
};

inline const std::string& BenchFile()
{
    static TemporaryFile file;
    std::string& path = file.path;
    if (!path.empty())
        return path;
    EnsureObjectModel();
    path = "/tmp/tavix-bench-serialized-" + std::to_string(getpid());
    // References between the written objects are stored through the installed persistent manager:
    // without one every transform would be stored without its game object.
    const bool ownManager = GetPathNamePersistentManager() == nullptr;
    if (ownManager)
        CreatePersistentManager();
    SerializedFileWriter writer;
    std::vector<int32_t> created;
    for (int i = 0; i < kGameObjectCount; ++i)
    {
        GameObject* gameObject = CreateGameObjectWithTransform("Bench");
        Object* transform = gameObject->GetComponentPtrAtIndex(0);
        static_cast<Transform*>(transform)->SetLocalPositionNotify(Vector3f(static_cast<float>(i), 1, 2));
        writer.AddObject(*gameObject, 2 * i + 1);
        writer.AddObject(*transform, 2 * i + 2);
        created.push_back(gameObject->GetInstanceID());
        created.push_back(transform->GetInstanceID());
    }
    if (!writer.WriteToFile(path.c_str()))
        std::abort();
    DestroyByID(created);
    if (ownManager)
        DestroyPersistentManager();
    return path;
}

} // namespace GameObjectBenchFile
