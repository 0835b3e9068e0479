// Stored listener groups of a float script event read from arbitrary input, then bound by reflection and
// invoked on a live target. The first byte picks:
//   bit 0: 0 = the stream reader over the rest, 1 = the converting reader under the event's own stored
//          tree with node edits from the input (u8 count, then per edit u16 node, u8 field, i32 value);
//   bit 1: 1 = the rest is XORed over a stored sample group (type names, modes, states, arguments).
// Every listener read is pointed at the target (references in the input resolve to nothing here), so
// the method names, modes, states, type names and arguments from the input all reach binding.
#include <cstdint>
#include <cstdlib>

#include "Fuzz/Common/FuzzEngine.h"
#include "Fuzz/Common/FuzzTypeTreeEdits.h"
#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingManager.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/TextAsset.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/Serialization/ScriptFieldBackends.h"
#include "Runtime/Vortan/Serialization/ScriptFieldStream.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Events/ScriptEventsGeneric.h"

using namespace TavixEngine::Events;

namespace
{
using FloatEvent = ScriptEventOf<float>;

TextAsset* g_Asset = nullptr;
TavixEngine::Object* g_Target = nullptr;
dynamic_array<uint8_t>* g_Sample = nullptr;
TypeTree* g_Tree = nullptr;

dynamic_array<uint8_t> WriteStream(FloatEvent* event)
{
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    MemoryCacheWriter sink(bytes);
    StreamWriter writer(0);
    writer.GetCachedWriter().InitWrite(sink);
    TransferScriptFields(writer, event, FloatEvent::StaticClass(), nullptr);
    writer.GetCachedWriter().CompleteWriting();
    return bytes;
}

StoredListener* AddListener(FloatEvent* event, const char* method, StoredListenerMode mode)
{
    StoredListener* listener = VortanNew<StoredListener>();
    listener->m_TargetObject = g_Target;
    listener->m_Method = System::String::New(method);
    listener->m_ListenerMode = mode;
    event->m_StoredListeners->m_StoredCalls->Add(listener);
    return listener;
}

// One listener of each mode and a few type names.
FloatEvent* MakeSample()
{
    FloatEvent* event = VortanNew<FloatEvent>();
    AddListener(event, "set_name", StoredListenerMode::WithString)->m_Args->m_StringArg = System::String::New("x");
    AddListener(event, "GetInstanceID", StoredListenerMode::WithoutArgument);
    StoredListener* object = AddListener(event, "Equals", StoredListenerMode::WithObject);
    object->m_Args->m_ObjectArgTypeName = System::String::New("System.Object, mscorlib, Version=2.0.0.0");
    object->m_Args->m_ObjectArg = g_Target;
    StoredListener* typed = AddListener(event, "set_name", StoredListenerMode::WithObject);
    typed->m_Args->m_ObjectArgTypeName = System::String::New("System.String");
    AddListener(event, "Pick", StoredListenerMode::WithInt)->m_Args->m_IntArg = 7;
    AddListener(event, "Pick", StoredListenerMode::WithFloat)->m_State = StoredListenerState::Off;
    AddListener(event, "Flag", StoredListenerMode::WithBool)->m_Args->m_BoolArg = true;
    AddListener(event, "Pick", StoredListenerMode::WithEventArguments);
    return event;
}

void ReadStream(const dynamic_array<uint8_t>& bytes, FloatEvent* event)
{
    MemoryCacheReader source(bytes);
    StreamReader reader(0, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    TransferScriptFields(reader, event, FloatEvent::StaticClass(), nullptr);
    reader.GetCachedReader().End();
}

void ReadConverted(const TypeTree& tree, const dynamic_array<uint8_t>& bytes, FloatEvent* event)
{
    MemoryCacheReader source(bytes);
    ConvertingBinaryReader reader;
    reader.Init(tree.Root(), 0, bytes.size(), 0, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    if (reader.BeginTransfer("Base", "Event", nullptr, true) != ConvertingBinaryReader::kNotStored)
    {
        TransferScriptFields(reader, event, FloatEvent::StaticClass(), nullptr);
        reader.EndTransfer();
    }
    reader.GetCachedReader().End();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    FuzzStartEngineScripts();
    GetScriptingManager()->SetClassForNativeType(TypeOf<TextAsset>(), TavixEngine::Object::StaticClass());
    g_Asset = NewObject<TextAsset>();
    g_Target = static_cast<TavixEngine::Object*>(GetScriptingObjectForNative(g_Asset));
    VortanApiGCHandleNew(g_Target, false);

    FloatEvent* sample = MakeSample();
    g_Sample = new dynamic_array<uint8_t>(WriteStream(sample));
    g_Tree = new TypeTree(MemoryLabel::Test);
    {
        TypeTreeBuilder builder(0, *g_Tree, nullptr, 0);
        builder.BeginTransfer("Base", "Event", nullptr, 0);
        TransferScriptFields(builder, sample, FloatEvent::StaticClass(), nullptr);
        builder.EndTransfer();
    }
    if (const char* folder = FuzzSeedFolder())
    {
        WriteFuzzSeedWithMode(folder, "stream-sample", 0, g_Sample->data(), g_Sample->size());
        const uint8_t none[] = {0, 0, 0, 0};
        WriteFuzzSeedWithMode(folder, "stream-xor", 2, none, sizeof(none));
        WriteFuzzSeedWithMode(folder, "converted-sample", 3, none, sizeof(none));
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    FuzzInput input{data + 1, size - 1};
    FloatEvent* event = VortanNew<FloatEvent>();
    TypeTree tree = *g_Tree;
    if ((mode & 1) != 0)
        FuzzEditTypeTree(tree, input);
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    if ((mode & 2) == 0)
        bytes.assign(input.data, input.data + input.size);
    else
    {
        bytes = *g_Sample;
        for (size_t i = 0; i < input.size && i < bytes.size(); ++i)
            bytes[i] ^= input.data[i];
    }
    if ((mode & 1) != 0)
        ReadConverted(tree, bytes, event);
    else
        ReadStream(bytes, event);

    if (auto* calls = event->m_StoredListeners != nullptr ? event->m_StoredListeners->m_StoredCalls : nullptr)
    {
        for (int32_t i = 0; i < calls->get_Count(); ++i)
        {
            if (StoredListener* listener = calls->get_Item(i))
                listener->m_TargetObject = g_Target;
        }
    }
    event->OnAfterDeserialize();
    try
    {
        event->Invoke(0.5f);
    }
    catch (const VortanManagedException&)
    {
        // A listener's or a stored method's own exception is script behaviour, not a fault.
    }
    return 0;
}
