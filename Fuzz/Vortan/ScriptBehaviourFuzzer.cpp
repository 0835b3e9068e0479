// Script assets and script behaviours read from arbitrary bytes. The first byte picks the object and
// the reader:
//   bits 0-1: 0 = stream reader, 1 = byte-swapping reader, 2 and 3 = converting reader over the
//             class's own type tree (3: the data in the other byte order);
//   bit 2:    0 = VortanScript, 1 = VortanBehaviour (its script a listed script asset, or none);
//   bit 3:    0 = the rest of the input is the data; 1 = a stored sample with the rest XORed over it.
//   bit 4:    the data is JSON text read over the object (bits 0-1 and 3 unused);
//   bit 5:    a script read by the converting reader under the old tree (version 1, the assembly
//             stored as "m_AssemblyIdentifier").
// A behaviour read is then loaded, enabled, disabled and destroyed as the engine would.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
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
TypeTree* g_OldScriptTree = nullptr;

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
    g_OldScriptTree = new TypeTree(*g_Samples[0].tree);
    g_OldScriptTree->GetMutableNode(g_OldScriptTree->Root()).m_Version = 1;
    if (TypeTreeIterator assembly = g_OldScriptTree->Root().FindChild("m_AssemblyName"))
        g_OldScriptTree->SetName(assembly, "m_AssemblyIdentifier");
    std::string jsonSeeds[2];
    for (int i = 0; i < 2; ++i)
    {
        JsonTransferWriter writer;
        if (i == 0)
            g_Script->Transfer(writer);
        else
            behaviour->Transfer(writer);
        core::string text;
        writer.WriteToString(text);
        jsonSeeds[i] = text.c_str();
    }
    DestroyAndFreeObject(behaviour);
    if (const char* folder = FuzzSeedFolder())
    {
        const uint8_t modes[] = {0, 2, 4, 6};
        for (uint8_t mode : modes)
        {
            const dynamic_array<uint8_t>& bytes = *g_Samples[(mode >> 2) & 1].bytes;
            WriteFuzzSeedWithMode(folder,
                                  (mode & 4) != 0 ? ((mode & 2) != 0 ? "behaviour-converting" : "behaviour-stream")
                                                  : ((mode & 2) != 0 ? "script-converting" : "script-stream"),
                                  mode, bytes.data(), bytes.size());
        }
        // A script stored before assemblies were named by file: the old tree over a version-1 sample
        // whose identifier is the game's.
        {
            VortanScript* old = NewObject<VortanScript>();
            old->Init("Mover", "Game", "Game", false);
            dynamic_array<uint8_t> bytes(MemoryLabel::Test);
            WriteObjectToBuffer(*old, bytes, 0);
            WriteFuzzSeedWithMode(folder, "script-old-identifier", 2 | 32, bytes.data(), bytes.size());
            DestroyAndFreeObject(old);
        }
        for (int i = 0; i < 2; ++i)
        {
            WriteFuzzSeedWithMode(folder, i == 0 ? "script-json" : "behaviour-json", static_cast<uint8_t>(16 | (i << 2)),
                                  jsonSeeds[i].data(), jsonSeeds[i].size());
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
    if ((mode & 16) != 0)
    {
        // The text as given, zero-terminated: JSON of any shape over the object.
        std::string text(reinterpret_cast<const char*>(data), size);
        JsonTransferReader reader(text.c_str());
        if (isBehaviour)
            static_cast<VortanBehaviour*>(object)->Transfer(reader);
        else
            static_cast<VortanScript*>(object)->Transfer(reader);
    }
    else
    {
        const TypeTree& tree = (mode & 32) != 0 && !isBehaviour ? *g_OldScriptTree : *sample.tree;
        switch (mode & 3)
        {
            case 0: FuzzReadStream<StreamReader>(*object, bytes); break;
            case 1: FuzzReadStream<SwappingStreamReader>(*object, bytes); break;
            default: FuzzReadConverting(*object, tree, bytes, (mode & 3) == 3); break;
        }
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
