/*
 * Checks that listeners stored in a script event survive being written, read back and invoked.
 * Owner holds a ValueEvent, and the Old classes mirror the same nesting under former field names,
 * so their bytes and type tree can be read into an Owner. The tests share one path: fill an
 * object, write its script fields, read them into a fresh Owner and invoke the loaded event.
 * Success shows in the name of the native TextAsset, which the stored listener sets through the
 * target's set_name. The fixture must therefore map the asset's type to a scripting class before
 * it asks for a wrapper.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingManager.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/TextAsset.h"
#include "Runtime/Vortan/Serialization/ScriptFieldBackends.h"
#include "Runtime/Vortan/Serialization/ScriptFieldJson.h"
#include "Runtime/Vortan/Serialization/ScriptFieldStream.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Events/ScriptEventsGeneric.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"

using namespace TavixEngine::Events;

namespace EventStorageTests
{
constexpr const char* kImage = "FieldTests.dll"; // an assembly the test environment serializes

// Stored events are fields of a concrete event class, as the UI's controls declare them.
class ValueEvent : public ScriptEventOf<float>
{
    VORTAN_CLASS(ValueEvent, ScriptEventOf<float>)
};

class Owner : public System::Object
{
    VORTAN_CLASS(Owner, System::Object)

public:
    // Created with the owner, so it is never null for MakeOwner, which adds a listener to it, or
    // for the stream test, which invokes it before anything is loaded.
    ValueEvent* m_OnValue = VortanNew<ValueEvent>();
};

// The same data under the records' former field names.
class OldArguments : public System::Object
{
    // Innermost of the former records. Its fields line up with the m_Args of a StoredListener: the
    // old-data test fills stringArgument here and expects the loaded listener to pass that text.
    VORTAN_CLASS(OldArguments, System::Object)

public:
    TavixEngine::Object* objectArgument = nullptr;
    System::String* objectArgumentAssemblyTypeName = nullptr;
    int32_t intArgument = 0;
    float floatArgument = 0.0f;
    System::String* stringArgument = nullptr;
};

class OldListener : public System::Object
{
    VORTAN_CLASS(OldListener, System::Object)

public:
    TavixEngine::Object* instance = nullptr;
    System::String* methodName = nullptr;
    int32_t mode = 0;
    OldArguments* arguments = VortanNew<OldArguments>();
    // A plain int here, while the current record holds a StoredListenerState. The old-data test
    // stores 1 and expects Active back.
    int32_t m_Enabled = 0;
};

class OldGroup : public System::Object
{
    VORTAN_CLASS(OldGroup, System::Object)

public:
    // The list, like the nested records around it, is made in the initializer, so a test can add a
    // listener to a new OldOwner without building the levels between.
    System::Collections::Generic::List<OldListener*>* m_Listeners = System::Collections::Generic::List<OldListener*>::New();
};

class OldEvent : public System::Object
{
    VORTAN_CLASS(OldEvent, System::Object)

public:
    OldGroup* m_PersistentListeners = VortanNew<OldGroup>();
};

class OldOwner : public System::Object
{
    VORTAN_CLASS(OldOwner, System::Object)

public:
    OldEvent* m_OnValue = VortanNew<OldEvent>();
};
} // namespace EventStorageTests

using namespace EventStorageTests;

// The namespace and name given here form the text "Storage.ValueEvent", which the stream test
// expects in m_EventTypeName after loading.
VORTAN_CLASS_BEGIN(ValueEvent, kImage, "Storage", "ValueEvent", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Owner, kImage, "Storage", "Owner", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_OnValue, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(OldArguments, kImage, "Storage", "OldArguments", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(objectArgument, kVortanFieldAttrPublic);
    VORTAN_FIELD(objectArgumentAssemblyTypeName, kVortanFieldAttrPublic);
    VORTAN_FIELD(intArgument, kVortanFieldAttrPublic);
    VORTAN_FIELD(floatArgument, kVortanFieldAttrPublic);
    VORTAN_FIELD(stringArgument, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(OldListener, kImage, "Storage", "OldListener", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(instance, kVortanFieldAttrPublic);
    VORTAN_FIELD(methodName, kVortanFieldAttrPublic);
    VORTAN_FIELD(mode, kVortanFieldAttrPublic);
    VORTAN_FIELD(arguments, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Enabled, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(OldGroup, kImage, "Storage", "OldGroup", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_Listeners, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(OldEvent, kImage, "Storage", "OldEvent", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_PersistentListeners, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(OldOwner, kImage, "Storage", "OldOwner", kVortanTypeAttrPublic | kVortanTypeAttrSerializable)
    VORTAN_FIELD(m_OnValue, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

namespace
{
// The class comes from the instance itself, so one helper writes both Owner and OldOwner.
std::vector<uint8_t> WriteFields(System::Object* instance)
{
    return WriteWithOptions(0, [&](StreamWriter& writer) {
        TransferScriptFields(writer, instance, ScriptingObjectGetClass(instance), nullptr);
    });
}

// Builds the tree from the class alone, with a null instance. The "Base" root of type "Script" is
// the same one ReadConverted opens; the two calls must agree for the fields below to be found.
TypeTree BuildTree(ScriptingClass* klass)
{
    TypeTree tree(MemoryLabel::Test);
    TypeTreeBuilder builder(0, tree, nullptr, 0);
    builder.BeginTransfer("Base", "Script", nullptr, 0);
    TransferScriptFields(builder, nullptr, klass, nullptr);
    builder.EndTransfer();
    return tree;
}

// Reads bytes laid out as the tree describes into an instance whose class may have other field
// names. Returns false when the reader ran past the end of the data.
bool ReadConverted(const TypeTree& tree, const std::vector<uint8_t>& bytes, System::Object* instance)
{
    dynamic_array<uint8_t> storage(MemoryLabel::Test);
    storage.assign(bytes.data(), bytes.data() + bytes.size());
    MemoryCacheReader source(storage);
    ConvertingBinaryReader reader;
    reader.Init(tree.Root(), 0, storage.size(), 0, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, 0, storage.size());
    // EndTransfer pairs only with a BeginTransfer that found the node, so both it and the field
    // transfer are skipped when the root is not stored. The instance then keeps its values.
    if (reader.BeginTransfer("Base", "Script", nullptr, true) != ConvertingBinaryReader::kNotStored)
    {
        TransferScriptFields(reader, instance, ScriptingObjectGetClass(instance), nullptr);
        reader.EndTransfer();
    }
    // Asked before End, which finishes the read on the cached reader.
    const bool inBounds = !reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return inBounds;
}

class ScriptEventStorage : public testing::Test
{
protected:
    void SetUp() override
    {
        // Gives TextAsset a scripting class, so that the asset can have a wrapper to serve as the
        // listener's target. It has to come before GetScriptingObjectForNative below.
        GetScriptingManager()->SetClassForNativeType(TypeOf<TextAsset>(), TavixEngine::Object::StaticClass());
        m_Asset = NewObject<TextAsset>();
        m_Asset->SetName("original");
        m_Target = static_cast<TavixEngine::Object*>(GetScriptingObjectForNative(m_Asset));
        ASSERT_NE(m_Target, nullptr);
    }
    void TearDown() override
    {
        DestroyAndFreeObject(m_Asset);
        // The scripting manager is shared beyond this fixture, so the mapping is taken back and
        // later tests do not inherit it.
        GetScriptingManager()->SetClassForNativeType(TypeOf<TextAsset>(), nullptr);
    }
    // The stored listener renames the target through its name setter with a fixed text.
    Owner* MakeOwner(const char* text)
    {
        Owner* owner = VortanNew<Owner>();
        StoredListener* listener = VortanNew<StoredListener>();
        listener->m_TargetObject = m_Target;
        listener->m_Method = System::String::New("set_name");
        listener->m_ListenerMode = StoredListenerMode::WithString;
        listener->m_Args->m_StringArg = System::String::New(text);
        // The full assembly-qualified name goes in on purpose: the stream test expects writing to
        // cut it after the assembly, dropping version, culture and key token.
        listener->m_Args->m_ObjectArgTypeName =
            System::String::New("TavixEngine.Object, TavixEngine, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null");
        owner->m_OnValue->m_StoredListeners->m_StoredCalls->Add(listener);
        return owner;
    }
    std::string TargetName() const { return std::string(m_Asset->GetName()); }

    TextAsset* m_Asset = nullptr;
    TavixEngine::Object* m_Target = nullptr;
};
} // namespace

TEST_F(ScriptEventStorage, AStoredEventRoundTripsThroughTheStreamAndBindsAfterLoading)
{
    Owner* source = MakeOwner("from stream");
    const std::vector<uint8_t> bytes = WriteFields(source);
    // Written with the type name trimmed to type and assembly.
    StoredListener* written = source->m_OnValue->m_StoredListeners->m_StoredCalls->get_Item(0);
    // Looks at the source object, not the loaded one: writing changes the listener's own string.
    EXPECT_EQ(written->m_Args->m_ObjectArgTypeName->ToUtf8(), "TavixEngine.Object, TavixEngine");

    Owner* loaded = VortanNew<Owner>();
    loaded->m_OnValue->Invoke(1.0f); // bound with the empty group before loading
    const size_t reached = ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) {
        TransferScriptFields(reader, loaded, Owner::StaticClass(), nullptr);
    });
    // The reader must end exactly at the last byte; a smaller number would mean that fields were
    // skipped.
    EXPECT_EQ(reached, bytes.size());
    ASSERT_EQ(loaded->m_OnValue->m_StoredListeners->m_StoredCalls->get_Count(), 1);
    // Loading alone must not call the listener, so the asset still has its first name.
    EXPECT_EQ(TargetName(), "original");
    // The 0.5 does not reach the setter. In WithString mode the listener passes its stored text,
    // which becomes the new name.
    loaded->m_OnValue->Invoke(0.5f);
    EXPECT_EQ(TargetName(), "from stream");
    EXPECT_EQ(loaded->m_OnValue->m_EventTypeName->ToUtf8(), "Storage.ValueEvent");
}

TEST_F(ScriptEventStorage, AStoredEventRoundTripsThroughJson)
{
    Owner* source = MakeOwner("from json");
    JsonTransferWriter writer;
    TransferScriptFields(writer, source, Owner::StaticClass(), nullptr);
    core::string text;
    writer.WriteToString(text);
    const std::string json(text.c_str());
    // The JSON carries the current field name, not the former m_PersistentListeners.
    EXPECT_NE(json.find("\"m_StoredListeners\""), std::string::npos) << json;

    Owner* loaded = VortanNew<Owner>();
    JsonTransferReader reader(json.c_str());
    TransferScriptFields(reader, loaded, Owner::StaticClass(), nullptr);
    ASSERT_EQ(loaded->m_OnValue->m_StoredListeners->m_StoredCalls->get_Count(), 1) << json;
    loaded->m_OnValue->Invoke(0.5f);
    EXPECT_EQ(TargetName(), "from json");
}

TEST_F(ScriptEventStorage, DataStoredUnderTheFormerNamesReadsThroughTheConvertingReader)
{
    OldOwner* old = VortanNew<OldOwner>();
    OldListener* listener = VortanNew<OldListener>();
    listener->instance = m_Target;
    listener->methodName = System::String::New("set_name");
    listener->mode = static_cast<int32_t>(StoredListenerMode::WithString);
    listener->arguments->stringArgument = System::String::New("from old data");
    listener->m_Enabled = 1;
    old->m_OnValue->m_PersistentListeners->m_Listeners->Add(listener);
    // The tree describes the old layout, so the converting reader has to match each former name to
    // a current field, at every level from m_PersistentListeners down to stringArgument.
    const TypeTree tree = BuildTree(OldOwner::StaticClass());

    Owner* loaded = VortanNew<Owner>();
    ASSERT_TRUE(ReadConverted(tree, WriteFields(old), loaded));
    ASSERT_EQ(loaded->m_OnValue->m_StoredListeners->m_StoredCalls->get_Count(), 1);
    StoredListener* read = loaded->m_OnValue->m_StoredListeners->m_StoredCalls->get_Item(0);
    // Stored as the integer 1 under m_Enabled.
    EXPECT_EQ(read->m_State, StoredListenerState::Active);
    EXPECT_EQ(read->m_ListenerMode, StoredListenerMode::WithString);
    loaded->m_OnValue->Invoke(0.5f);
    EXPECT_EQ(TargetName(), "from old data");
}


