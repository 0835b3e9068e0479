// Loading a written serialized file of 50,000 game objects with transforms (100,000 objects)
// completely through the persistent manager, against a floor that reads the file's bytes into
// memory and runs the plain stream reader over every object into objects made beforehand.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Foundation/Files/FileContents.h"
#include "Runtime/Objects/ClassRegistrationList.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/Persistence/PersistentManagerImpl.h"
#include "Runtime/Serialization/Persistence/SerializedFile.h"
#include "Runtime/Serialization/Persistence/SerializedFileWriter.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Bench/Runtime/Serialization/GameObjectBenchFile.h"

namespace
{
using namespace GameObjectBenchFile;

void BM_SerializedFileLoadCompletely(benchmark::State& state)
{
    const std::string& path = BenchFile();
    for (auto _ : state)
    {
        CreatePersistentManager();
        PathNamePersistentManager& manager = *GetPathNamePersistentManager();
        if (manager.LoadFileCompletely(path.c_str()))
            state.SkipWithError("load failed");
        state.PauseTiming();
        std::vector<int32_t> loaded;
        for (int64_t localID = 1; localID <= kObjectCount; ++localID)
            loaded.push_back(manager.InstanceIDForPathAndLocalID(path.c_str(), localID));
        DestroyByID(loaded);
        DestroyPersistentManager();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

// The floor: the file's bytes into memory, then every object's bytes through the plain reader into
// objects that already exist (no lookup, no creation, no integration).
void BM_SerializedFileLoadFloor(benchmark::State& state)
{
    const std::string& path = BenchFile();
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    std::vector<SerializedObjectEntry> entries;
    {
        FILE* in = std::fopen(path.c_str(), "rb");
        std::fseek(in, 0, SEEK_END);
        bytes.resize_uninitialized(static_cast<size_t>(std::ftell(in)));
        std::fclose(in);
        if (!ReadFileRange(path.c_str(), bytes.data(), 0, bytes.size()))
            std::abort();
        SerializedFile* file = CreateSerializedFile();
        if (file->OpenFromReader(TAVIX_NEW(MemoryCacheReader, MemoryLabel::File, bytes), 0) != 0)
            std::abort();
        entries.assign(file->GetObjects().begin(), file->GetObjects().end());
        file->Release();
    }
    std::vector<Object*> targets;
    std::vector<int32_t> created;
    for (int i = 0; i < kGameObjectCount; ++i)
    {
        GameObject* gameObject = CreateGameObjectWithTransform("Floor");
        targets.push_back(gameObject);
        targets.push_back(gameObject->GetComponentPtrAtIndex(0));
        created.push_back(gameObject->GetInstanceID());
        created.push_back(targets.back()->GetInstanceID());
    }
    for (auto _ : state)
    {
        if (!ReadFileRange(path.c_str(), bytes.data(), 0, bytes.size()))
            state.SkipWithError("read failed");
        MemoryCacheReader source(bytes);
        for (size_t i = 0; i < entries.size(); ++i)
        {
            StreamReader reader(kTransferSerializedFileObject, MemoryLabel::BaseObject);
            reader.GetCachedReader().InitRead(source, entries[i].byteStart, entries[i].byteSize);
            targets[i]->VirtualTransfer(reader);
            reader.GetCachedReader().End();
        }
        benchmark::DoNotOptimize(targets.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    DestroyByID(created);
}

BENCHMARK(BM_SerializedFileLoadCompletely)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializedFileLoadFloor)->Unit(benchmark::kMillisecond);
} // namespace
