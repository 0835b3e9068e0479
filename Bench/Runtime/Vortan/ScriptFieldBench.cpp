// 100,000 script objects of 21 mixed fields (numbers, strings, engine values, arrays) written and read
// through the stream back-ends (read into fresh objects as a load makes them, and into the same warm
// ones), and read by the converting reader under a stored tree that differs from the class in one
// field's type; against the same record declared as a native engine class (the floor this path should
// approach) and a plain copy of the bytes; the same objects through the JSON back-ends against the
// JSON library's own DOM parse and print of the same text.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/VortanScriptCache.h"
#include "Runtime/Vortan/Serialization/ScriptFieldBackends.h"
#include "Runtime/Vortan/Serialization/ScriptFieldJson.h"
#include "Runtime/Vortan/Serialization/ScriptFieldStream.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Bench/Runtime/Vortan/BenchScriptClasses.h"
#include "Scripts/EngineApi/EngineValueTypes.h"

namespace
{
// Each row reports iterations times this count as its items, so rates compare per object. The read
// checks look at the last index, 99999.
constexpr int kObjectCount = 100000;

// The fields stand in the same order as the calls in NativeActor::Transfer. A field added here
// also needs a VORTAN_FIELD line, a NativeActor member with its Transfer call, and a value in
// World(), or the script and native rows no longer move the same record.
class BenchActor : public System::Object
{
    VORTAN_CLASS(BenchActor, System::Object)

public:
    int32_t m_Id;
    uint32_t m_Mask;
    float m_Speed;
    float m_Health;
    double m_Time;
    bool m_Alive;
    uint8_t m_Team;
    int16_t m_Level;
    int64_t m_Score;
    System::String* m_Name;
    System::String* m_Tag;
    TavixEngine::Vector3 m_Position;
    TavixEngine::Quaternion m_Rotation;
    TavixEngine::Vector2 m_Offset;
    TavixEngine::Color m_Tint;
    TavixEngine::Rect m_Area;
    TavixEngine::Bounds m_Bounds;
    TavixEngine::LayerMask m_Layers;
    System::ArrayOf<int32_t>* m_Items;
    System::ArrayOf<float>* m_Weights;
    System::ArrayOf<TavixEngine::Vector3>* m_Path;
};

// The same record as a native class transfers it.
struct NativeActor
{
    int32_t id = 0;
    uint32_t mask = 0;
    float speed = 0, health = 0;
    double time = 0;
    bool alive = false;
    uint8_t team = 0;
    int16_t level = 0;
    int64_t score = 0;
    core::string name, tag;
    // The engine value types are flattened to 3 + 4 + 2 + 4 + 4 + 6 = 23 floats, 92 bytes, one
    // float per component of the script field.
    float position[3] = {}, rotation[4] = {}, offset[2] = {}, tint[4] = {}, area[4] = {}, bounds[6] = {};
    uint32_t layers = 0;
    dynamic_array<int> items;
    dynamic_array<float> weights;
    dynamic_array<Vector3f> path;

    // One template serves both StreamWriter and StreamReader, so the order of the calls is the
    // layout of the record and cannot differ between writing and reading.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "m_Id");
        transfer.Transfer(mask, "m_Mask");
        transfer.Transfer(speed, "m_Speed");
        transfer.Transfer(health, "m_Health");
        transfer.Transfer(time, "m_Time");
        transfer.Transfer(alive, "m_Alive");
        // The bool, the byte and the short are each followed by their own Align, so they do not
        // share one padded slot. Dropping one of these calls would shift everything stored after
        // it.
        transfer.Align();
        transfer.Transfer(team, "m_Team");
        transfer.Align();
        transfer.Transfer(level, "m_Level");
        transfer.Align();
        transfer.Transfer(score, "m_Score");
        transfer.Transfer(name, "m_Name");
        // A string can end at any offset ("actor-name" has 10 characters, "enemy" has 5), so the
        // position is aligned again before the next field.
        transfer.Align();
        transfer.Transfer(tag, "m_Tag");
        transfer.Align();
        // All 23 floats go under the same name "v", so this method suits back-ends that go by
        // position; a lookup by name could not tell them apart.
        for (float& value : position)
            transfer.Transfer(value, "v");
        for (float& value : rotation)
            transfer.Transfer(value, "v");
        for (float& value : offset)
            transfer.Transfer(value, "v");
        for (float& value : tint)
            transfer.Transfer(value, "v");
        for (float& value : area)
            transfer.Transfer(value, "v");
        for (float& value : bounds)
            transfer.Transfer(value, "v");
        transfer.Transfer(layers, "m_Layers");
        transfer.Transfer(items, "m_Items");
        transfer.Transfer(weights, "m_Weights");
        transfer.Transfer(path, "m_Path");
    }
};
} // namespace

VORTAN_CLASS_BEGIN(BenchActor, "ScriptFieldBench.dll", "Bench", "BenchActor", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Id, kVortanFieldAttrPublic);
    // BM_ScriptFieldsConvertingRead finds this field by its name and expects its stored type to be
    // "unsigned int"; renaming or retyping it makes that row stop with an error.
    VORTAN_FIELD(m_Mask, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Speed, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Health, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Time, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Alive, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Team, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Level, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Score, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Name, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Tag, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Position, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Rotation, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Offset, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Tint, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Area, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Bounds, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Layers, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Items, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Weights, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Path, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

namespace
{
// The data shared by the rows: actors and natives hold matching records at the same index, and
// cache is the one passed to each script field transfer. The warm and JSON reads write into these
// objects, so a row must leave them with the contents it found.
struct ScriptWorld
{
    VortanScriptCache* cache = nullptr;
    System::ArrayOf<BenchActor*>* actors = nullptr; // collector memory keeps them alive
    std::vector<NativeActor> natives;
};

ScriptWorld& World()
{
    // Built on the first call, which the benchmarks make before their timed loops. The world is
    // allocated with new and never deleted, so no destructor for it runs at program exit.
    static ScriptWorld* s_World = [] {
        BehaviourBench::StartBenchScriptRuntime();
        VortanManager* manager = NewObject<VortanManager>();
        manager->GetAssemblyNames() = {"TavixEngine.dll", "ScriptFieldBench.dll"};
        manager->OnAfterLoad(0);
        RegisterJsonScriptFieldBuilders();

        auto* world = new ScriptWorld;
        world->cache = new VortanScriptCache(BenchActor::StaticClass());
        world->actors = System::ArrayOf<BenchActor*>::New(kObjectCount);
        // The handle is taken before the loop below allocates 100,000 objects, so the array stays
        // reachable through any collection on the way. Its value is not kept, because the array is
        // meant to last as long as the process.
        VortanApiGCHandleNew(world->actors, false);
        world->natives.resize(kObjectCount);
        for (int i = 0; i < kObjectCount; ++i)
        {
            BenchActor* actor = VortanNew<BenchActor>();
            NativeActor& native = world->natives[static_cast<size_t>(i)];
            actor->m_Id = native.id = i;
            // The mask differs for each object: index 0 gives 0xF0F0, index 1 gives 0xF0F1, and
            // the last, 99999 (0x1869F), gives 0x1766F. All indices are below 0x20000, so the
            // results are too, and they fit a signed int as well.
            actor->m_Mask = native.mask = 0xF0F0u ^ static_cast<uint32_t>(i);
            actor->m_Speed = native.speed = 1.5f * static_cast<float>(i % 17);
            actor->m_Health = native.health = 100.0f;
            actor->m_Time = native.time = 0.25 * i;
            actor->m_Alive = native.alive = (i & 1) != 0;
            actor->m_Team = native.team = static_cast<uint8_t>(i % 4);
            actor->m_Level = native.level = static_cast<int16_t>(i % 60);
            actor->m_Score = native.score = 1000LL * i;
            // The texts are the same for all objects on purpose: equal string and array lengths
            // make each object take the same number of bytes, which the converting read relies on
            // to find where an object starts.
            actor->m_Name = System::String::New("actor-name");
            native.name = "actor-name";
            actor->m_Tag = System::String::New("enemy");
            native.tag = "enemy";
            actor->m_Position = {1, 2, 3};
            actor->m_Rotation = {0, 0, 0, 1};
            actor->m_Offset = {0.5f, 0.5f};
            actor->m_Tint = {1, 1, 1, 1};
            actor->m_Area = {0, 0, 10, 10};
            actor->m_Bounds = {{0, 0, 0}, {1, 1, 1}};
            actor->m_Layers.m_Mask = 1;
            // Only some native components are set to match the script object. Floats have a fixed
            // size, so the other values do not change how many bytes are moved.
            native.position[2] = 3;
            native.rotation[3] = 1;
            actor->m_Items = System::ArrayOf<int32_t>::New(4);
            actor->m_Weights = System::ArrayOf<float>::New(4);
            actor->m_Path = System::ArrayOf<TavixEngine::Vector3>::New(3);
            // The lengths 4, 4 and 3 must equal those of the script arrays above, since they
            // decide the size of the record; the element values need not match.
            native.items.resize_initialized(4, 7);
            native.weights.resize_initialized(4, 0.5f);
            native.path.resize_initialized(3, Vector3f(1, 2, 3));
            world->actors->Data()[i] = actor;
        }
        return world;
    }();
    return *s_World;
}

// Serializes all script objects into one buffer. The sink refers to the local bytes, so the buffer
// is complete only after CompleteWriting has run on the cached writer.
dynamic_array<uint8_t> WriteScriptObjects(ScriptWorld& world)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    // Objects follow one another with no count or separator written here, so a reader must take
    // exactly kObjectCount objects in the same order, with the same class.
    for (int i = 0; i < kObjectCount; ++i)
        TransferScriptFields(writer, world.actors->Data()[i], BenchActor::StaticClass(), world.cache);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// Uses the same sink and writer set-up as WriteScriptObjects, so the difference between the two
// write rows comes from how the fields are transferred.
dynamic_array<uint8_t> WriteNativeObjects(ScriptWorld& world)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::TempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    for (NativeActor& native : world.natives)
        native.Transfer(writer);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

void BM_ScriptFieldsStreamWrite(benchmark::State& state)
{
    ScriptWorld& world = World();
    // Each pass starts with an empty buffer, so growing it is part of the time, here and in the
    // native write row alike.
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteScriptObjects(world).size());
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_ScriptFieldsStreamWrite)->Unit(benchmark::kMillisecond);

void BM_NativeClassStreamWrite(benchmark::State& state)
{
    ScriptWorld& world = World();
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteNativeObjects(world).size());
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_NativeClassStreamWrite)->Unit(benchmark::kMillisecond);

// Fresh script objects for each pass, as a load makes them: the last pass's objects are let go and
// collected untimed, the new ones made inside the timed read (their strings and arrays by the read).
class FreshActors
{
public:
    FreshActors() = default;
    // A copy would hold the same handle and free it a second time in its destructor, so copying is
    // ruled out.
    FreshActors(const FreshActors&) = delete;
    FreshActors& operator=(const FreshActors&) = delete;
    ~FreshActors() { Release(); }

    void Renew(benchmark::State& state)
    {
        state.PauseTiming();
        // Release has to come before the collection: while the handle is held, the last pass's
        // objects are still reachable and would not be reclaimed.
        Release();
        VortanApiGCCollect();
        state.ResumeTiming();
        m_Actors = System::ArrayOf<BenchActor*>::New(kObjectCount);
        // Taken before the loop, because the allocations below may start a collection while the
        // array is still being filled.
        m_Handle = VortanApiGCHandleNew(m_Actors, false);
        for (int i = 0; i < kObjectCount; ++i)
            m_Actors->Data()[i] = VortanNew<BenchActor>();
    }
    // Usable only after Renew; until then m_Actors is null.
    BenchActor* operator[](int i) const { return m_Actors->Data()[i]; }

private:
    // Does nothing when no array is held, so the first Renew and the destructor of an object that
    // was never renewed can both call it. Clearing the pointer keeps the handle from being freed
    // twice.
    void Release()
    {
        if (m_Actors != nullptr)
            VortanApiGCHandleFree(m_Handle);
        m_Actors = nullptr;
    }

    System::ArrayOf<BenchActor*>* m_Actors = nullptr;
    // Valid only while m_Actors is not null.
    VortanGCHandle m_Handle{};
};

// Looks only at the last object. In one continuous stream a wrong size in an earlier object would
// shift it, so it stands for the whole read. The expected values are id 99999, mask 0x1766F, a
// name, and a path of 3 elements. Call it after the timed loop, once Renew has run.
void CheckActors(benchmark::State& state, const FreshActors& actors)
{
    const BenchActor* last = actors[kObjectCount - 1];
    if (last->m_Id != kObjectCount - 1 || last->m_Mask != (0xF0F0u ^ static_cast<uint32_t>(kObjectCount - 1)) ||
        last->m_Name == nullptr || last->m_Path == nullptr || last->m_Path->Length() != 3)
        state.SkipWithError("objects were not read back");
}

void BM_ScriptFieldsStreamRead(benchmark::State& state)
{
    ScriptWorld& world = World();
    const dynamic_array<uint8_t> bytes = WriteScriptObjects(world);
    FreshActors actors;
    for (auto _ : state)
    {
        actors.Renew(state);
        // Source and reader are made anew for each pass, so reading starts again at offset 0 of
        // the same bytes.
        MemoryCacheReader source(bytes);
        StreamReader reader(0, MemoryLabel::TempAlloc);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        for (int i = 0; i < kObjectCount; ++i)
            TransferScriptFields(reader, actors[i], BenchActor::StaticClass(), world.cache);
        benchmark::DoNotOptimize(reader.GetCachedReader().End());
    }
    CheckActors(state, actors);
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_ScriptFieldsStreamRead)->Unit(benchmark::kMillisecond);

// The same read into the same objects every pass: their strings and arrays are replaced in place.
void BM_ScriptFieldsStreamReadWarm(benchmark::State& state)
{
    ScriptWorld& world = World();
    const dynamic_array<uint8_t> bytes = WriteScriptObjects(world);
    // The bytes were written from these same objects, so each pass puts back the values they
    // already have and the shared world stays fit for later rows. Nothing is paused here, so
    // collector work on the replaced strings and arrays counts as read time.
    for (auto _ : state)
    {
        MemoryCacheReader source(bytes);
        StreamReader reader(0, MemoryLabel::TempAlloc);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        for (int i = 0; i < kObjectCount; ++i)
            TransferScriptFields(reader, world.actors->Data()[i], BenchActor::StaticClass(), world.cache);
        benchmark::DoNotOptimize(reader.GetCachedReader().End());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_ScriptFieldsStreamReadWarm)->Unit(benchmark::kMillisecond);

// The same bytes read by the converting reader into fresh objects, each object as its own range under
// a stored tree where one field had another type ("m_Mask" stored as a signed int of the same bytes):
// the other fields are located through the tree, that one goes through its conversion.
void BM_ScriptFieldsConvertingRead(benchmark::State& state)
{
    ScriptWorld& world = World();
    const dynamic_array<uint8_t> bytes = WriteScriptObjects(world);
    const size_t objectBytes = bytes.size() / kObjectCount; // every object stores the same lengths
    TypeTree tree(MemoryLabel::TempAlloc);
    {
        // The tree is described from the script class itself, with object 0 as the sample. The
        // block ends the builder before the tree is searched and changed below.
        TypeTreeBuilder builder(0, tree, nullptr, 0);
        builder.BeginTransfer("Base", "BenchActor", nullptr, 0);
        TransferScriptFields(builder, world.actors->Data()[0], BenchActor::StaticClass(), world.cache);
        builder.EndTransfer();
    }
    const TypeTreeIterator retyped = tree.Root().FindChild("m_Mask");
    // If the field were missing or already had another type, the retyping below would not set up
    // the intended conversion, and the row would time something else; it reports an error instead.
    if (retyped.IsNull() || std::strcmp(retyped.Type(), "unsigned int") != 0)
    {
        state.SkipWithError("the stored tree has no unsigned field m_Mask");
        return;
    }
    // Only the type name changes; size and position stay, so the bytes still fit the tree. The
    // stored masks are all below 0x20000, so reading them as signed and converting back gives the
    // same values.
    tree.SetTypeName(retyped, "int");
    // Registered only when this conversion is not there yet, since other code in the same program
    // may have done it before.
    if (FindConversion("int", "unsigned int") == nullptr)
        RegisterDefaultConversions();
    FreshActors actors;
    for (auto _ : state)
    {
        actors.Renew(state);
        MemoryCacheReader source(bytes);
        for (int i = 0; i < kObjectCount; ++i)
        {
            // Object i begins at i times the size of one object, which holds only while all
            // objects are stored with equal length.
            const size_t start = static_cast<size_t>(i) * objectBytes;
            // A reader is set up for each object inside the timed loop, so this row includes that
            // cost 100,000 times per pass, where the plain stream read pays for one reader.
            ConvertingBinaryReader reader;
            reader.Init(tree.Root(), start, objectBytes, 0, MemoryLabel::TempAlloc);
            // The range given to the cached reader must be the one given to Init, as both describe
            // the same object.
            reader.GetCachedReader().InitRead(source, start, objectBytes);
            // The root is asked for under the name and type the builder stored. EndTransfer
            // belongs only to a begin that succeeded; if the root is not stored, the object stays
            // as it was made, and CheckActors reports that for the last one.
            if (reader.BeginTransfer("Base", "BenchActor", nullptr, true) != ConvertingBinaryReader::kNotStored)
            {
                TransferScriptFields(reader, actors[i], BenchActor::StaticClass(), world.cache);
                reader.EndTransfer();
            }
            benchmark::DoNotOptimize(reader.GetCachedReader().End());
        }
    }
    CheckActors(state, actors);
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_ScriptFieldsConvertingRead)->Unit(benchmark::kMillisecond);

// The native floor into fresh records, made inside the timed read as the script objects are.
void BM_NativeClassStreamRead(benchmark::State& state)
{
    ScriptWorld& world = World();
    const dynamic_array<uint8_t> bytes = WriteNativeObjects(world);
    std::vector<NativeActor> natives;
    for (auto _ : state)
    {
        state.PauseTiming();
        // Swapping with an empty vector gives back the storage along with the records' strings and
        // arrays, all untimed. A clear() would keep the vector's storage, and the next resize
        // would start with warm memory.
        std::vector<NativeActor>().swap(natives);
        state.ResumeTiming();
        natives.resize(kObjectCount);
        MemoryCacheReader source(bytes);
        StreamReader reader(0, MemoryLabel::TempAlloc);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        for (NativeActor& native : natives)
            native.Transfer(reader);
        benchmark::DoNotOptimize(reader.GetCachedReader().End());
    }
    // The same check as CheckActors makes for script objects: the last record's id must be 99999
    // and its path must have 3 elements.
    if (natives.back().id != kObjectCount - 1 || natives.back().path.size() != 3)
        state.SkipWithError("records were not read back");
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_NativeClassStreamRead)->Unit(benchmark::kMillisecond);

void BM_NativeClassStreamReadWarm(benchmark::State& state)
{
    ScriptWorld& world = World();
    const dynamic_array<uint8_t> bytes = WriteNativeObjects(world);
    // Reads into the records the bytes came from, so their values stay the same for later rows and
    // their strings and arrays already have the length needed.
    for (auto _ : state)
    {
        MemoryCacheReader source(bytes);
        StreamReader reader(0, MemoryLabel::TempAlloc);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        for (NativeActor& native : world.natives)
            native.Transfer(reader);
        benchmark::DoNotOptimize(reader.GetCachedReader().End());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_NativeClassStreamReadWarm)->Unit(benchmark::kMillisecond);

void BM_StreamBytesMemcpy(benchmark::State& state)
{
    ScriptWorld& world = World();
    const dynamic_array<uint8_t> bytes = WriteScriptObjects(world);
    // Allocated and zero-filled before the loop, so the passes time only the copy, into memory
    // that has already been touched.
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state)
    {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        // Makes the compiler treat the copied bytes as read, so the copy cannot be dropped as
        // unused.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_StreamBytesMemcpy)->Unit(benchmark::kMillisecond);

// JSON: {"objects": [...]}, one JSON object per script object.
struct JsonActor
{
    // Only points at an actor in the shared world and holds no data, so a JSON read through it
    // writes straight into that actor. An entry made by default has a null world and must be
    // filled before Transfer is called.
    ScriptWorld* world = nullptr;
    int index = 0;
    template <class Backend>
    void Transfer(Backend& transfer)
    {
        TransferScriptFields(transfer, world->actors->Data()[index], BenchActor::StaticClass(), world->cache);
    }
};

// Entry i refers to actor i, so the position in the "objects" array is what ties a JSON object to
// its actor.
std::vector<JsonActor> JsonActors(ScriptWorld& world)
{
    std::vector<JsonActor> actors(kObjectCount);
    for (int i = 0; i < kObjectCount; ++i)
        actors[static_cast<size_t>(i)] = {&world, i};
    return actors;
}

// Building the list of entries and copying the text into a std::string are part of this function,
// so the JSON write row times them as well.
std::string WriteScriptJson(ScriptWorld& world)
{
    std::vector<JsonActor> actors = JsonActors(world);
    JsonTransferWriter writer;
    writer.Transfer(actors, "objects");
    core::string text;
    writer.WriteToString(text);
    return std::string(text.c_str(), text.size());
}

void BM_ScriptFieldsJsonWrite(benchmark::State& state)
{
    ScriptWorld& world = World();
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteScriptJson(world).size());
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_ScriptFieldsJsonWrite)->Unit(benchmark::kMillisecond);

void BM_ScriptFieldsJsonRead(benchmark::State& state)
{
    ScriptWorld& world = World();
    const std::string text = WriteScriptJson(world);
    // The list is made once, outside the timing. The text came from the same actors, so each pass
    // restores the values they already have; like the warm stream read, this one makes no fresh
    // objects.
    std::vector<JsonActor> actors = JsonActors(world);
    for (auto _ : state)
    {
        JsonTransferReader reader(text.c_str());
        reader.Transfer(actors, "objects");
        benchmark::DoNotOptimize(actors.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_ScriptFieldsJsonRead)->Unit(benchmark::kMillisecond);

void BM_JsonLibraryDomParse(benchmark::State& state)
{
    // Parses the very text the script JSON read uses, so the two rows differ in the work done on
    // it and not in the input.
    const std::string text = WriteScriptJson(World());
    for (auto _ : state)
    {
        // A new document per pass means that allocating and freeing its nodes is timed along with
        // the parsing.
        rapidjson::Document document;
        document.Parse(text.c_str());
        benchmark::DoNotOptimize(document.IsObject());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_JsonLibraryDomParse)->Unit(benchmark::kMillisecond);

void BM_JsonLibraryDomPrint(benchmark::State& state)
{
    const std::string text = WriteScriptJson(World());
    // Parsed once before the loop, so the passes time only the walk over the finished document and
    // the printing.
    rapidjson::Document document;
    document.Parse(text.c_str());
    for (auto _ : state)
    {
        // The buffer starts empty in each pass, so its growth counts as printing time.
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetSize());
    }
    state.SetItemsProcessed(state.iterations() * kObjectCount);
}
BENCHMARK(BM_JsonLibraryDomPrint)->Unit(benchmark::kMillisecond);
} // namespace
