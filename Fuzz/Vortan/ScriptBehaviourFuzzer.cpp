// Script assets and script behaviours read from arbitrary bytes. The first byte picks the object and
// the reader:
//   bits 0-1: 0 = stream reader, 1 = byte-swapping reader, 2 and 3 = converting reader over the
//             class's own type tree (3: the data in the other byte order);
//   bit 2:    0 = VortanScript, 1 = VortanBehaviour (its script a listed script asset, or none);
//   bit 3:    0 = the rest of the input is the data; 1 = a stored sample with the rest XORed over it.
// A behaviour read is then loaded, enabled, disabled and destroyed as the engine would.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/ObjectSerialization.h"
#include "Runtime/Serialization/SwappingStreamReader.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanScript.h"

namespace
{
struct Sample
{
    TypeTree* tree;
    dynamic_array<uint8_t>* bytes;
};

VortanScript* g_Script = nullptr; // a script asset a stored behaviour may name
Sample g_Samples[2];

template <class T>
Sample MakeSample(T& object)
{
    Sample sample{new TypeTree(MemoryLabel::Test), new dynamic_array<uint8_t>(MemoryLabel::Test)};
    GenerateTypeTree(object, *sample.tree, 0);
    WriteObjectToBuffer(object, *sample.bytes, 0);
    return sample;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    RegisterDefaultConversions();
    g_Script = NewObject<VortanScript>();
    g_Script->Init("Mover", "Game", "Assembly - Game.dll", false);
    g_Samples[0] = MakeSample(*g_Script);
    VortanBehaviour* behaviour = NewObject<VortanBehaviour>();
    behaviour->SetScript(g_Script);
    behaviour->SetName("sample");
    g_Samples[1] = MakeSample(*behaviour);
    DestroyAndFreeObject(behaviour);
    if (const char* folder = FuzzSeedFolder())
    {
        const uint8_t modes[] = {0, 2, 4, 6};
        for (uint8_t mode : modes)
        {
            const dynamic_array<uint8_t>& bytes = *g_Samples[(mode >> 2) & 1].bytes;
            dynamic_array<uint8_t> seed(MemoryLabel::Test);
            seed.push_back(mode);
            for (uint8_t byte : bytes)
                seed.push_back(byte);
            WriteFuzzSeed(folder, (mode & 4) != 0 ? ((mode & 2) != 0 ? "behaviour-converting" : "behaviour-stream")
                                                  : ((mode & 2) != 0 ? "script-converting" : "script-stream"),
                          seed.data(), seed.size());
        }
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    const bool isBehaviour = (mode & 4) != 0;
    const Sample& sample = g_Samples[isBehaviour ? 1 : 0];

    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    if ((mode & 8) == 0)
        bytes.assign(data, data + size);
    else
    {
        bytes = *sample.bytes;
        for (size_t i = 0; i < size && i < bytes.size(); ++i)
            bytes[i] ^= data[i];
    }

    Object* object = isBehaviour ? static_cast<Object*>(NewObject<VortanBehaviour>())
                                 : static_cast<Object*>(NewObject<VortanScript>());
    const int32_t id = object->GetInstanceID();
    switch (mode & 3)
    {
        case 0: FuzzReadStream<StreamReader>(*object, bytes); break;
        case 1: FuzzReadStream<SwappingStreamReader>(*object, bytes); break;
        default: FuzzReadConverting(*object, *sample.tree, bytes, (mode & 3) == 3); break;
    }
    // What was read stays usable, whatever the bytes.
    if (auto* behaviour = DynamicObjectCast<VortanBehaviour>(object))
    {
        volatile size_t length = behaviour->GetScriptFullClassName().size() + std::strlen(behaviour->GetName());
        (void)length;
        behaviour->OnAfterLoad(0);
        behaviour->SetEnabled(!behaviour->GetEnabled());
        behaviour->NotifyDestroy();
        behaviour->QueryNotificationMask();
    }
    else if (auto* script = DynamicObjectCast<VortanScript>(object))
    {
        script->OnAfterLoad(0);
        volatile size_t length = script->GetScriptFullClassName().size() + script->GetPathName().size();
        (void)length;
    }
    if (FindRegisteredObject(id) == object)
        DestroyAndFreeObject(object);
    return 0;
}
