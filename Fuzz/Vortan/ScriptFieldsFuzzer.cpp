// Script fields of a class with every field kind, read from arbitrary input. The first byte picks:
//   bits 3-4: the reader: 0 = stream or JSON (bit 0), 1 = the converting reader under the class's own
//             stored tree with node edits from the input (u8 count, then per edit u16 node, u8 field,
//             i32 value), 2 = the converting reader under a stored tree taken from the input (u16
//             length, then the tree in its stored form), 3 = the byte-swapped stream reader;
//   bit 0: reader 0: 0 = the stream reader over the bytes, 1 = the JSON reader over the text;
//          readers 1 and 2: the data is in the other byte order;
//   bit 1: 1 = the rest is XORed over a stored sample of a filled object (not JSON);
//   bit 2: 1 = read into a filled object (arrays of matching length are reused), 0 = a new one.
// Every read is followed by a write of the object, so whatever was read must be whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzTypeTreeEdits.h"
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
#include "Runtime/Serialization/SwappingStreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/VortanScriptCache.h"
#include "Runtime/Vortan/Serialization/ScriptFieldBackends.h"
#include "Runtime/Vortan/Serialization/ScriptFieldJson.h"
#include "Runtime/Vortan/Serialization/ScriptFieldStream.h"
// The tests' class with every field kind: one definition serves both.
#include "Tests/Runtime/Vortan/Serialization/ScriptFieldTestClasses.cpp"

namespace
{
VortanScriptCache* g_Cache = nullptr;
dynamic_array<uint8_t>* g_Sample = nullptr;
TypeTree* g_Tree = nullptr; // the stored tree of the filled sample
StyleModule g_StyleModule;

// Curves, gradients, offsets and styles, alone and in arrays (a null element among them).
Wrapped* MakeWrapped()
{
    Wrapped* w = VortanNew<Wrapped>();
    auto* keys = System::ArrayOf<TavixEngine::Keyframe>::New(2);
    keys->Data()[0] = {0, 1, 0, 0};
    keys->Data()[1] = {1, 2, 0.5f, 0.5f};
    w->m_Curve = TavixEngine::AnimationCurve::New(keys);
    w->m_Gradient = VortanNew<TavixEngine::Gradient>();
    w->m_Offset = VortanNew<TavixEngine::RectOffset>();
    w->m_Offset->set_left(3);
    w->m_Style = VortanNew<TavixEngine::GUIStyle>();
    w->m_Curves = System::ArrayOf<TavixEngine::AnimationCurve*>::New(2);
    w->m_Curves->Data()[0] = TavixEngine::AnimationCurve::New(keys);
    w->m_Gradients = System::Collections::Generic::List<TavixEngine::Gradient*>::New();
    w->m_Gradients->Add(VortanNew<TavixEngine::Gradient>());
    w->m_Offsets = System::ArrayOf<TavixEngine::RectOffset*>::New(1);
    w->m_Styles = System::ArrayOf<TavixEngine::GUIStyle*>::New(2);
    w->m_Styles->Data()[1] = VortanNew<TavixEngine::GUIStyle>();
    w->m_Key = {1, 2, 3, 4};
    return w;
}

Everything* MakeFilled()
{
    Everything* e = VortanNew<Everything>();
    e->m_Bool = true;
    e->m_SInt32 = 42;
    e->m_String = System::String::New("sample");
    e->m_Leaf = VortanNew<Leaf>();
    e->m_Ints = System::ArrayOf<int32_t>::New(3);
    e->m_Bools = System::ArrayOf<bool>::New(2);
    e->m_Bytes = System::ArrayOf<uint8_t>::New(5);
    e->m_Strings = System::ArrayOf<System::String*>::New(2);
    e->m_Strings->Data()[0] = System::String::New("x");
    e->m_Matrices = System::ArrayOf<TavixEngine::Matrix4x4>::New(1);
    e->m_Points = System::ArrayOf<TavixEngine::Vector3>::New(2);
    e->m_Floats = System::Collections::Generic::List<float>::New();
    e->m_Floats->Add(1.0f);
    e->m_Leaves = System::ArrayOf<Leaf*>::New(2);
    e->m_Spots = System::Collections::Generic::List<Spot>::New();
    e->m_Spots->Add({1.0f, 2});
    e->m_Objects = System::ArrayOf<TavixEngine::Object*>::New(1);
    e->m_Wrapped = MakeWrapped();
    return e;
}

dynamic_array<uint8_t> WriteStream(Everything* object)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    TransferScriptFields(writer, object, Everything::StaticClass(), g_Cache);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

// The rest of the input as data, or XORed over the stored sample.
dynamic_array<uint8_t> DataOf(const FuzzInput& input, bool overSample)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    if (!overSample)
    {
        bytes.assign(input.data, input.data + input.size);
        return bytes;
    }
    bytes = *g_Sample;
    for (size_t i = 0; i < input.size && i < bytes.size(); ++i)
        bytes[i] ^= input.data[i];
    return bytes;
}

void ReadConverted(const TypeTree& tree, const dynamic_array<uint8_t>& bytes, bool swapped, Everything* object)
{
    MemoryCacheReader source(bytes);
    ConvertingBinaryReader reader;
    reader.Init(tree.Root(), 0, bytes.size(), swapped ? kTransferSwapEndianess : 0, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    if (reader.BeginTransfer("Base", "Everything", nullptr, true) != ConvertingBinaryReader::kNotStored)
    {
        TransferScriptFields(reader, object, Everything::StaticClass(), g_Cache);
        reader.EndTransfer();
    }
    reader.GetCachedReader().End();
}

core::string WriteJson(Everything* object)
{
    JsonTransferWriter writer;
    TransferScriptFields(writer, object, Everything::StaticClass(), g_Cache);
    core::string text;
    writer.WriteToString(text);
    return text;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    LinkFieldTestClasses();
    if (GetTypeRegistry().GetNumberedTypeCount() == 0)
    {
        RegisterAllNativeClasses();
        GetTypeRegistry().InitializeAllTypes();
        GetTypeRegistry().CallInitializeCallbacks();
        InitManagerSlotTypes();
    }
    const char* const arguments[] = {"", nullptr};
    StartScriptingRuntime("Data/Managed", "Data/Managed", 1, arguments);
    VortanManager* manager = NewObject<VortanManager>();
    manager->GetAssemblyNames() = {"TavixEngine.dll", "FieldTests.dll"};
    manager->OnAfterLoad(0);
    RegisterJsonScriptFieldBuilders();
    SetIIMGUI(&g_StyleModule); // style fields are recognised through the GUI module
    g_Cache = new VortanScriptCache(Everything::StaticClass());
    Everything* sample = MakeFilled();
    g_Sample = new dynamic_array<uint8_t>(WriteStream(sample));
    g_Tree = new TypeTree(MemoryLabel::Test);
    {
        TypeTreeBuilder builder(0, *g_Tree, nullptr, 0);
        builder.BeginTransfer("Base", "Everything", nullptr, 0);
        TransferScriptFields(builder, sample, Everything::StaticClass(), g_Cache);
        builder.EndTransfer();
    }

    if (const char* folder = FuzzSeedFolder())
    {
        dynamic_array<uint8_t> seed(MemoryLabel::Test);
        seed.push_back(0);
        for (uint8_t byte : *g_Sample)
            seed.push_back(byte);
        WriteFuzzSeed(folder, "stream-filled", seed.data(), seed.size());
        const core::string json = WriteJson(MakeFilled());
        core::string jsonSeed("\x01");
        jsonSeed += json;
        WriteFuzzSeed(folder, "json-filled", jsonSeed.data(), jsonSeed.size());
        const char xorSeed[] = {2, 0, 0, 0, 0};
        WriteFuzzSeed(folder, "stream-xor", xorSeed, sizeof(xorSeed));
        const char convertedSeed[] = {(1 << 3) | 2, 0, 0, 0, 0};
        WriteFuzzSeed(folder, "converted-own-tree", convertedSeed, sizeof(convertedSeed));
        seed[0] = 3 << 3;
        WriteFuzzSeed(folder, "swapped-stream", seed.data(), seed.size());
        dynamic_array<uint8_t> stored(MemoryLabel::Test);
        WriteTypeTree(*g_Tree, stored, 17, false);
        dynamic_array<uint8_t> treeSeed(MemoryLabel::Test);
        treeSeed.push_back(2 << 3);
        const uint16_t length = static_cast<uint16_t>(stored.size());
        treeSeed.push_back(static_cast<uint8_t>(length & 0xFF));
        treeSeed.push_back(static_cast<uint8_t>(length >> 8));
        for (uint8_t byte : stored)
            treeSeed.push_back(byte);
        for (uint8_t byte : *g_Sample)
            treeSeed.push_back(byte);
        WriteFuzzSeed(folder, "converted-stored-tree", treeSeed.data(), treeSeed.size());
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
    Everything* object = (mode & 4) != 0 ? MakeFilled() : VortanNew<Everything>();
    const int kind = (mode >> 3) & 3;
    FuzzInput input{data, size};
    if (kind == 1)
    {
        TypeTree tree = *g_Tree;
        FuzzEditTypeTree(tree, input);
        ReadConverted(tree, DataOf(input, (mode & 2) != 0), (mode & 1) != 0, object);
    }
    else if (kind == 2)
    {
        uint16_t length = 0;
        if (!input.Take(&length, 2) || length > input.size)
            return 0;
        TypeTree tree(MemoryLabel::Test);
        const uint8_t* cursor = input.data;
        if (!ReadTypeTree(tree, cursor, input.data + length, 17, (mode & 1) != 0))
            return 0;
        input.data += length;
        input.size -= length;
        ReadConverted(tree, DataOf(input, (mode & 2) != 0), (mode & 1) != 0, object);
    }
    else if (kind == 3)
    {
        const dynamic_array<uint8_t> bytes = DataOf(input, (mode & 2) != 0);
        MemoryCacheReader source(bytes);
        SwappingStreamReader reader(0, MemoryLabel::Test);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        TransferScriptFields(reader, object, Everything::StaticClass());
        reader.GetCachedReader().End();
    }
    else if ((mode & 1) == 0)
    {
        dynamic_array<uint8_t> bytes(MemoryLabel::Test);
        if ((mode & 2) == 0)
            bytes.assign(data, data + size);
        else
        {
            bytes = *g_Sample;
            for (size_t i = 0; i < size && i < bytes.size(); ++i)
                bytes[i] ^= data[i];
        }
        MemoryCacheReader source(bytes);
        StreamReader reader(0, MemoryLabel::Test);
        reader.GetCachedReader().InitRead(source, 0, bytes.size());
        TransferScriptFields(reader, object, Everything::StaticClass(), g_Cache);
        reader.GetCachedReader().End();
    }
    else
    {
        core::string text(reinterpret_cast<const char*>(data), size);
        JsonTransferReader reader(text.c_str());
        TransferScriptFields(reader, object, Everything::StaticClass(), g_Cache);
    }
    volatile size_t written = WriteStream(object).size() + WriteJson(object).size();
    (void)written;
    return 0;
}
