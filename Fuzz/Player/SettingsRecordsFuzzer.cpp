// Arbitrary bytes read as one of the five stored settings records, then the record's after-load step
// and lookups. The first byte picks the record (value % 5) and the reader (bits 4-5): 0 the stream
// reader, 1 the swapping stream reader, 2 and 3 the converting reader over the record's own type tree
// (3 with the data in the other byte order). The rest of the input is the stored data.
#include <cstddef>
#include <cstdint>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/Persistence/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
// A refused build settings record must not end the fuzzer.
void IgnoreExit(int)
{
}

// Time that FuzzClock hands to the engine. Exercise sets it before each Update, so the frame times
// are the same on every run whatever the real clock says.
double s_Clock = 0.0;
double FuzzClock()
{
    return s_Clock;
}

// The walk without touching the object world.
class NullLoader : public ResourceDependencyLoader
{
public:
    // The ids come from the input. This loader reports no type and loads nothing for them, so a
    // walk only follows the stored tables.
    const TypeRecord* StoredTypeOf(int32_t) override { return nullptr; }
    void Load(int32_t) override {}
};

// Reads the bytes directly in the order the object's own transfer asks for them, with no type tree
// to describe the layout.
template <class Reader>
void ReadStream(Object& object, const uint8_t* data, size_t size)
{
    // Declared before the source and the reader, so it is destroyed after both of them.
    dynamic_array<uint8_t> storage(MemoryLabel::TempAlloc);
    storage.assign(data, data + size);
    MemoryCacheReader source(storage);
    Reader reader(0, MemoryLabel::TempAlloc);
    reader.GetCachedReader().InitRead(source, 0, size);
    object.VirtualTransfer(reader);
    reader.GetCachedReader().End();
}

// The tree is generated from the object itself, so the stored layout it describes is the record's
// present one; only the byte order can differ.
void ReadConverted(Object& object, const uint8_t* data, size_t size, bool swapped)
{
    TypeTree tree(MemoryLabel::TempAlloc);
    GenerateTypeTree(object, tree, 0);
    dynamic_array<uint8_t> storage(MemoryLabel::TempAlloc);
    storage.assign(data, data + size);
    MemoryCacheReader source(storage);
    ConvertingBinaryReader reader;
    reader.Init(tree.Root(), 0, size, swapped ? kTransferSwapEndianess : 0, MemoryLabel::TempAlloc);
    reader.GetCachedReader().InitRead(source, 0, size);
    reader.TransferRoot(object, object.GetType()->className);
    reader.GetCachedReader().End();
}

// OnAfterLoad comes first for all five records, so the lookups see the state it leaves. The
// object's type then picks the branch.
void Exercise(Object& object)
{
    object.OnAfterLoad(0);
    if (TimeManager* time = DynamicObjectCast<TimeManager>(&object))
    {
        // An earlier time record leaves the clock at 1.0. Without the rewind ResetTime would run
        // at 1.0 and the first frame, at 0.0, would step back.
        s_Clock = 0.0;
        time->ResetTime(true);
        // The repeated 0.5 gives a frame in which no time passes.
        for (double now : {0.0, 0.25, 0.5, 0.5, 1.0})
        {
            s_Clock = now;
            time->Update();
            // Counted anew for each frame. 10 * 100 / 0.0001 is 10,000,000 steps; the check lets
            // one more through and traps on step 10,000,002.
            int steps = 0;
            while (time->StepFixedTime())
            {
                if (++steps > 10000001) // at most 10 s * 100 / 0.0001 per frame
                    __builtin_trap(); // the fixed-step loop must end
            }
        }
    }
    else if (BuildSettings* build = DynamicObjectCast<BuildSettings>(&object))
    {
        (void)build->GetSceneIndex("Menu");
        (void)build->GetSceneIndex("Scenes/Menu");
        (void)build->GetLevelName(0);
        (void)build->GetRuntimeClassHash(TypeOf<TimeManager>());
        (void)build->GetScriptHash(Hash128());
        // Besides the fixed names above, each stored scene is looked up by its own text, so names
        // from the input reach the search too.
        for (const core::string& scene : build->scenes)
            (void)build->GetSceneIndex(scene);
    }
    else if (PlayerSettings* player = DynamicObjectCast<PlayerSettings>(&object))
    {
        // Starts at -1 so that a negative orientation is asked about as well.
        for (int orientation = -1; orientation <= 4; ++orientation)
            (void)player->IsAutorotationAllowed(orientation);
        (void)player->productGUID.ToString();
    }
    else if (ResourceManager* resources = DynamicObjectCast<ResourceManager>(&object))
    {
        // A bounded number of walks: each may cover the whole table.
        NullLoader loader;
        int looked = 0;
        for (const auto& entry : resources->GetContainer())
        {
            if (++looked > 64)
                break;
            (void)resources->GetEntriesForPath(entry.first);
            resources->PreloadDependencies(entry.second.GetInstanceID(), loader);
        }
        // Counted apart from the entries above, so one input makes at most 64 + 64 = 128 preload
        // walks.
        int visited = 0;
        for (const ResourceManager_Dependency& record : resources->GetDependentAssets())
        {
            if (++visited > 64)
                break;
            resources->PreloadDependencies(record.m_Object.GetInstanceID(), loader);
        }
    }
    else if (RuntimeInitializeOnLoadManager* methods = DynamicObjectCast<RuntimeInitializeOnLoadManager>(&object))
    {
        methods->ExecuteMethods(true);
        methods->ExecuteMethods(false);
    }
}
} // namespace

// Each input gets a fresh object that is destroyed at the end; the hooks and the clock value stay
// for the whole process.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzEngineInitialize();
    static bool s_Hooked = false;
    if (!s_Hooked)
    {
        s_Hooked = true;
        SetBuildSettingsExitFunction(&IgnoreExit);
        SetTimeSinceStartupSource(&FuzzClock);
        RegisterDefaultConversions();
    }
    if (size < 1)
        return 0;

    // Example: 0x37 is 55, so 55 % 5 = 0 picks PlayerSettings and (55 >> 4) & 3 = 3 picks the
    // converting reader with swapped data.
    const uint8_t selector = data[0];
    Object* object = nullptr;
    switch (selector % 5)
    {
    case 0: object = NewObject<PlayerSettings>(); break;
    case 1: object = NewObject<BuildSettings>(); break;
    case 2: object = NewObject<TimeManager>(); break;
    case 3: object = NewObject<ResourceManager>(); break;
    default: object = NewObject<RuntimeInitializeOnLoadManager>(); break;
    }
    // With a one-byte input this points just past the end and the size is 0, so the record is read
    // from no data at all.
    const uint8_t* stored = data + 1;
    const size_t storedSize = size - 1;
    switch ((selector >> 4) & 3)
    {
    case 0: ReadStream<StreamReader>(*object, stored, storedSize); break;
    case 1: ReadStream<SwappingStreamReader>(*object, stored, storedSize); break;
    default: ReadConverted(*object, stored, storedSize, ((selector >> 4) & 3) == 3); break;
    }
    // The readers return no result, so a record that was filled only in part is exercised like a
    // complete one.
    Exercise(*object);
    DestroyAndFreeObject(object);
    return 0;
}
