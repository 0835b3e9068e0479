// Text assets and script assets read from arbitrary bytes. The first byte picks the object and the
// reader:
//   bits 0-1: 0 = stream reader, 1 = byte-swapping reader, 2 and 3 = converting reader over the
//             class's own type tree (3: the data in the other byte order);
//   bit 2:    0 = TextAsset, 1 = VortanScript (a text asset with a class name);
//   bit 3:    0 = the rest of the input is the data; 1 = a stored sample with the rest XORed over it.
#include <cstdint>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/ObjectSerialization.h"
#include "Runtime/Serialization/SwappingStreamReader.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Vortan/TextAsset.h"
#include "Runtime/Vortan/VortanScript.h"

namespace
{
struct Sample
{
    TypeTree* tree;
    dynamic_array<uint8_t>* bytes;
};

// The class's tree and one stored object with a zero byte inside its text, made once.
template <class T>
Sample MakeSample()
{
    T* object = NewObject<T>();
    object->SetName("sample");
    object->SetScriptText(core::string("line one\0line two", 17));
    Sample sample{new TypeTree(MemoryLabel::Test), new dynamic_array<uint8_t>(MemoryLabel::Test)};
    GenerateTypeTree(*object, *sample.tree, 0);
    WriteObjectToBuffer(*object, *sample.bytes, 0);
    DestroyAndFreeObject(object);
    return sample;
}

Sample g_Samples[2];

template <class Reader>
void ReadStream(Object& object, const dynamic_array<uint8_t>& bytes)
{
    MemoryCacheReader source(bytes);
    Reader reader(0, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    object.VirtualTransfer(reader);
    reader.GetCachedReader().End();
}

void ReadConverting(Object& object, const TypeTree& tree, const dynamic_array<uint8_t>& bytes, bool swapped)
{
    MemoryCacheReader source(bytes);
    ConvertingBinaryReader reader;
    reader.Init(tree.Root(), 0, bytes.size(), swapped ? kTransferSwapEndianess : 0, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    reader.TransferRoot(object, object.GetType()->className);
    reader.GetCachedReader().End();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    RegisterDefaultConversions();
    g_Samples[0] = MakeSample<TextAsset>();
    g_Samples[1] = MakeSample<VortanScript>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    const Sample& sample = g_Samples[(mode >> 2) & 1];

    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    if ((mode & 8) == 0)
        bytes.assign(data, data + size);
    else
    {
        bytes = *sample.bytes;
        for (size_t i = 0; i < size && i < bytes.size(); ++i)
            bytes[i] ^= data[i];
    }

    TextAsset* object = (mode & 4) == 0 ? NewObject<TextAsset>() : NewObject<VortanScript>();
    switch (mode & 3)
    {
        case 0: ReadStream<StreamReader>(*object, bytes); break;
        case 1: ReadStream<SwappingStreamReader>(*object, bytes); break;
        default: ReadConverting(*object, *sample.tree, bytes, (mode & 3) == 3); break;
    }
    // What was read stays usable: its length is the stored one, whatever the bytes.
    volatile size_t length = object->GetScriptText().size();
    (void)length;
    DestroyAndFreeObject(object);
    return 0;
}
