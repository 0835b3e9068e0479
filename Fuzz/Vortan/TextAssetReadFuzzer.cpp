// Text assets, script assets and the script manager read from arbitrary bytes. The first byte picks the
// object and the reader:
//   bits 0-1: 0 = stream reader, 1 = byte-swapping reader, 2 and 3 = converting reader over the
//             class's own type tree (3: the data in the other byte order);
//   bits 2-3: 0 = TextAsset, 1 = VortanScript (a text asset with a class name), 2 and 3 = VortanManager;
//   bit 4:    0 = the rest of the input is the data; 1 = a stored sample with the rest XORed over it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzObjectReads.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/SwappingStreamReader.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Vortan/TextAsset.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/VortanScript.h"

namespace
{
struct Sample
{
    TypeTree* tree;
    dynamic_array<uint8_t>* bytes;
};

void Fill(TextAsset& asset)
{
    asset.SetName("sample");
    asset.SetScriptText(core::string("line one\0line two", 17));
}

void Fill(VortanManager& manager)
{
    manager.GetAssemblyNames() = {"TavixEngine.dll", "", "Game.dll"};
}

// The class's tree and one stored object (a zero byte inside a text's contents), made once.
template <class T>
Sample MakeSample()
{
    T* object = NewObject<T>();
    Fill(*object);
    Sample sample{new TypeTree(MemoryLabel::Test), new dynamic_array<uint8_t>(MemoryLabel::Test)};
    GenerateTypeTree(*object, *sample.tree, 0);
    WriteObjectToBuffer(*object, *sample.bytes, 0);
    DestroyAndFreeObject(object);
    return sample;
}

Sample g_Samples[3];
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    RegisterDefaultConversions();
    g_Samples[0] = MakeSample<TextAsset>();
    g_Samples[1] = MakeSample<VortanScript>();
    g_Samples[2] = MakeSample<VortanManager>();
    if (const char* folder = FuzzSeedFolder())
    {
        // Each stored sample for the stream reader, and the sample-XOR mode with nothing XORed.
        const char* const names[3] = {"text-asset", "script", "manager"};
        for (unsigned char kind = 0; kind < 3; ++kind)
        {
            const dynamic_array<uint8_t>& bytes = *g_Samples[kind].bytes;
            WriteFuzzSeedWithMode(folder, names[kind], static_cast<unsigned char>(kind << 2), bytes.data(), bytes.size());
            WriteFuzzSeedWithMode(folder, (std::string(names[kind]) + "-xor").c_str(),
                                  static_cast<unsigned char>(16 | kind << 2), "", 0);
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
    const int kind = (mode >> 2) & 3;
    const Sample& sample = g_Samples[kind < 2 ? kind : 2];

    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    if ((mode & 16) == 0)
        bytes.assign(data, data + size);
    else
    {
        bytes = *sample.bytes;
        for (size_t i = 0; i < size && i < bytes.size(); ++i)
            bytes[i] ^= data[i];
    }

    Object* object = kind == 0 ? static_cast<Object*>(NewObject<TextAsset>())
                     : kind == 1 ? static_cast<Object*>(NewObject<VortanScript>())
                                 : static_cast<Object*>(NewObject<VortanManager>());
    switch (mode & 3)
    {
        case 0: FuzzReadStream<StreamReader>(*object, bytes); break;
        case 1: FuzzReadStream<SwappingStreamReader>(*object, bytes); break;
        default: FuzzReadConverting(*object, *sample.tree, bytes, (mode & 3) == 3); break;
    }
    // What was read stays usable, whatever the bytes.
    if (object->Is<TextAsset>())
    {
        volatile size_t length = static_cast<TextAsset*>(object)->GetScriptText().size();
        (void)length;
    }
    DestroyAndFreeObject(object);
    return 0;
}
