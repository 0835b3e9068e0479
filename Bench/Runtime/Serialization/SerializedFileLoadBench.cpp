// Loading a written serialized file of 50,000 game objects with transforms (100,000 objects)
// completely through the persistent manager, against a floor that reads the file's bytes into
// memory and runs the plain stream reader over every object into fresh objects (and, as a second
// row, into the same objects every pass).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/FileSystem/Files/FileContents.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectCreation.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TypeRecord.h"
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

// What both floors share: the file's bytes (read once here to size the buffer) and its object table.
struct FloorFile
{
    dynamic_array<uint8_t> bytes{MemoryLabel::TempAlloc};
    std::vector<SerializedObjectEntry> entries;
    std::vector<const TypeRecord*> types;
};

const FloorFile& GetFloorFile()
{
    static FloorFile floor;
    if (!floor.entries.empty())
        return floor;
    const std::string& path = BenchFile();
    FILE* in = std::fopen(path.c_str(), "rb");
    std::fseek(in, 0, SEEK_END);
    floor.bytes.resize_uninitialized(static_cast<size_t>(std::ftell(in)));
    std::fclose(in);
    if (!ReadFileRange(path.c_str(), floor.bytes.data(), 0, floor.bytes.size()))
        std::abort();
    SerializedFile* file = CreateSerializedFile();
    if (file->OpenFromReader(TAVIX_NEW(MemoryCacheReader, MemoryLabel::File, floor.bytes), 0) != 0)
        std::abort();
    floor.entries.assign(file->GetObjects().begin(), file->GetObjects().end());
    for (const SerializedObjectEntry& entry : floor.entries)
        floor.types.push_back(file->GetTypeRecord(entry.localID));
    file->Release();
    return floor;
}

// Every object's bytes through the plain reader, straight from the buffer (no lookup, no
// integration, no after-load step).
void ReadObjectsPlainly(dynamic_array<uint8_t>& bytes, const FloorFile& floor, const std::vector<Object*>& targets)
{
    MemoryCacheReader source(bytes);
    for (size_t i = 0; i < floor.entries.size(); ++i)
    {
        StreamReader reader(kTransferSerializedFileObject, MemoryLabel::BaseObject);
        reader.GetCachedReader().InitRead(source, floor.entries[i].byteStart, floor.entries[i].byteSize);
        targets[i]->VirtualTransfer(reader);
        reader.GetCachedReader().End();
    }
}

// The floor: the file's bytes into memory with one read, then every object's bytes through the
// plain reader into fresh objects of the stored classes, made just before as a load makes them
// (unregistered, with the ids a load would give) and freed outside the timing.
void BM_SerializedFileLoadFloor(benchmark::State& state)
{
    const std::string& path = BenchFile();
    const FloorFile& floor = GetFloorFile();
    dynamic_array<uint8_t> bytes(floor.bytes);
    std::vector<Object*> targets(floor.entries.size(), nullptr);
    for (auto _ : state)
    {
        if (!ReadFileRange(path.c_str(), bytes.data(), 0, bytes.size()))
            state.SkipWithError("read failed");
        for (size_t i = 0; i < floor.entries.size(); ++i)
            targets[i] = Object::CreateFromTypeRecord(floor.types[i], static_cast<int32_t>(2 * floor.entries[i].localID),
                                                      MemoryLabel::BaseObject, kCreateObjectUnregistered);
        ReadObjectsPlainly(bytes, floor, targets);
        benchmark::DoNotOptimize(targets.data());
        state.PauseTiming();
        for (Object*& target : targets)
        {
            DeleteUnregisteredObject(target);
            target = nullptr;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}

// The same reads into the same objects every pass: after the first, their arrays and names already
// have room and their memory is warm, which no load has.
void BM_SerializedFileLoadFloorReusedObjects(benchmark::State& state)
{
    const std::string& path = BenchFile();
    const FloorFile& floor = GetFloorFile();
    dynamic_array<uint8_t> bytes(floor.bytes);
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
        ReadObjectsPlainly(bytes, floor, targets);
        benchmark::DoNotOptimize(targets.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
    DestroyByID(created);
}

BENCHMARK(BM_SerializedFileLoadCompletely)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializedFileLoadFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SerializedFileLoadFloorReusedObjects)->Unit(benchmark::kMillisecond);
} // namespace
