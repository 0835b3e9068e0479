// Script fields of a class with every field kind, read from arbitrary input. The first byte picks:
//   bit 0: 0 = the stream reader over the bytes, 1 = the JSON reader over the text;
//   bit 1: 1 = the rest is XORed over a stored sample of a filled object (stream reader only);
//   bit 2: 1 = read into a filled object (arrays of matching length are reused), 0 = a new one.
// Every read is followed by a write of the object, so whatever was read must be whole.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Objects/ClassRegistrationList.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/VortanScriptCache.h"
#include "Runtime/Vortan/Serialization/ScriptFieldJson.h"
#include "Runtime/Vortan/Serialization/ScriptFieldStream.h"
// The tests' class with every field kind: one definition serves both.
#include "Tests/Runtime/Vortan/Serialization/ScriptFieldTestClasses.cpp"

namespace
{
VortanScriptCache* g_Cache = nullptr;
dynamic_array<uint8_t>* g_Sample = nullptr;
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
    TavixEngine::LinkEngineApi();
    VortanCorlib::LinkCoreLibrary();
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
    g_Sample = new dynamic_array<uint8_t>(WriteStream(MakeFilled()));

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
    if ((mode & 1) == 0)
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
