/*
 * Stores script behaviours in serialized files or JSON text and reads them back, checking the
 * managed fields, references to other objects and the script that names the class. Write builds a
 * small set of objects, saves it in one of three forms and destroys the originals; Load brings
 * objects back through the persistent manager. The script asset decides the class of the instance,
 * so the tests load it before the behaviour, except for the level test, which reverses the order.
 * SavedV1 and SavedV2 are two versions of one class and show how stored data survives changed
 * fields.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/ObjectSerialization.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingManager.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/TextAsset.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/VortanScript.h"
#include "Scripts/EngineApi/ScriptComponents.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Serialization/SerializedFiles/SerializedFileTestSupport.h"
#include "Tests/Runtime/Serialization/StoredByteSwapper.h"
#include "Tests/Runtime/Vortan/Serialization/ScriptFieldTestClasses.h"
#include "Tests/Runtime/Vortan/Serialization/ScriptFieldTestValues.h"

// Script behaviours stored by the serialized-file writer and loaded back by the persistent manager.
namespace FileTests
{
using CoreBehaviour = TavixEngine::VortanBehaviour;

namespace SavedV1
{
// The class as it was when the file was written.
class Mover : public CoreBehaviour
{
    VORTAN_CLASS(Mover, CoreBehaviour)

public:
    // Against SavedV2 below, m_Speed turns from int to float, m_Steps from 16-bit to 32-bit
    // elements, m_Gone is dropped and m_New is added. m_Label and m_Target stay the same in both.
    int32_t m_Speed = 0;
    System::String* m_Label = nullptr;
    TavixEngine::Object* m_Target = nullptr;
    int32_t m_Gone = 0;
    System::ArrayOf<int16_t>* m_Steps = nullptr;
};
} // namespace SavedV1

namespace SavedV2
{
// The same class (its namespace is patched in the file) after its fields changed.
class Mover : public CoreBehaviour
{
    VORTAN_CLASS(Mover, CoreBehaviour)

public:
    float m_Speed = 0.0f;
    System::String* m_Label = nullptr;
    TavixEngine::Object* m_Target = nullptr;
    // A nonzero default, so a field the reader leaves alone differs from one it cleared.
    int32_t m_New = 42;
    System::ArrayOf<int32_t>* m_Steps = nullptr;
};
} // namespace SavedV2
} // namespace FileTests

using namespace FileTests;
using FieldTests::Utf8;

VORTAN_CLASS_BEGIN(SavedV1::Mover, FieldTests::kImage, "SavedV1", "Mover", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Speed, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Label, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Target, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Gone, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Steps, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(SavedV2::Mover, FieldTests::kImage, "SavedV2", "Mover", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Speed, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Label, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Target, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_New, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Steps, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

namespace
{
// Write keeps its objects in a map sorted by these local IDs, so the script is added to the file
// first.
constexpr int64_t kScriptID = 1;
constexpr int64_t kTargetID = 2;
constexpr int64_t kBehaviourID = 3;
constexpr int64_t kOtherID = 4;

// Little-endian file of the writer (no type trees) rewritten in the other byte order: the metadata
// re-emitted field by field, each object's data reversed along its own tree.
class BigEndianRewriter
{
public:
    // Keeps references only, so the file bytes and the trees must outlive the rewriter. The map
    // needs a tree for the local ID of each object in the file.
    BigEndianRewriter(const dynamic_array<uint8_t>& file, const std::map<int64_t, TypeTree*>& trees)
        : m_File(file), m_Trees(trees)
    {
    }

    // Walks the metadata once from front to back and writes each value again as it is read, so the
    // order of the calls is the order of the fields in the file.
    std::vector<uint8_t> Rewrite()
    {
        // These header values are big-endian even in a little-endian file, unlike the metadata
        // that Take reads.
        const uint32_t metadataSize = ReadBig(0);
        const uint32_t dataOffset = ReadBig(12);
        m_Position = kSerializedFileHeaderSize;
        m_MetadataStart = m_Position;
        StoredFileBuilder out(17, true);
        out.Text(Text());
        out.Put(Take<int32_t>());
        EXPECT_EQ(Take<uint8_t>(), 0) << "written with type trees";
        out.Put<uint8_t>(0);
        const int32_t typeCount = Take<int32_t>();
        out.Put(typeCount);
        for (int32_t i = 0; i < typeCount; ++i)
        {
            const int32_t classID = Take<int32_t>();
            // Since C++17 a chain of member calls evaluates its arguments from left to right, so
            // the byte is read before the 16-bit value. Two reads inside one argument list would
            // have no fixed order.
            out.Put(classID).Put(Take<uint8_t>()).Put(Take<int16_t>());
            // Entries with class ID 114 or -1 carry 32 hash bytes, the others 16. The hashes are
            // not copied: zeros of the same length take their place, so each entry keeps its size.
            const size_t hashes = classID == 114 || classID == -1 ? 32 : 16;
            m_Position += hashes;
            out.Zeros(hashes);
        }
        const int32_t objectCount = Take<int32_t>();
        out.Put(objectCount);
        // A copy of the data section alone, since an object's start counts from dataOffset and not
        // from the beginning of the file.
        std::vector<uint8_t> data(m_File.begin() + dataOffset, m_File.end());
        for (int32_t i = 0; i < objectCount; ++i)
        {
            // Object entries start at a multiple of four, counted from the start of the metadata:
            // at 53 bytes, three bytes of padding are skipped.
            while ((m_Position - m_MetadataStart) % 4 != 0)
                ++m_Position;
            out.AlignMetadata();
            const int64_t localID = Take<int64_t>();
            const uint32_t start = Take<uint32_t>();
            const uint32_t size = Take<uint32_t>();
            out.Put(localID).Put(start).Put(size).Put(Take<uint32_t>());
            std::vector<uint8_t> bytes(data.begin() + start, data.begin() + start + size);
            // The tree gives the width of each value, which the bytes alone do not show. Swapping
            // reorders bytes inside values and keeps their number, so start and size remain valid.
            bytes = StoredByteSwapper(bytes).Swap(m_Trees.at(localID)->Root());
            std::memcpy(data.data() + start, bytes.data(), size);
        }
        out.Put(Take<int32_t>()).Put(Take<int32_t>()).Text(Text());
        // The walk ends exactly here if each field was read with the right width; one wrong size
        // above would shift it.
        EXPECT_EQ(m_Position, kSerializedFileHeaderSize + metadataSize);
        // Objects keep the alignment the writer gave them: aligned reads count from the file's start.
        while ((kSerializedFileHeaderSize + out.MetadataSize()) % 16 != 0)
            out.Zeros(1);
        return out.Data(data).Build();
    }

private:
    // Reads at a fixed place without moving m_Position. The bytes 00 00 01 20 give 256 + 32 = 288
    // on a machine of either byte order.
    uint32_t ReadBig(size_t at) const
    {
        return (uint32_t(m_File[at]) << 24) | (uint32_t(m_File[at + 1]) << 16) | (uint32_t(m_File[at + 2]) << 8) |
               uint32_t(m_File[at + 3]);
    }
    // Takes the bytes in the machine's own order, which fits the file on a little-endian host.
    // Going through memcpy allows positions not aligned for T, such as a 16-bit value after a
    // single byte.
    template <class T>
    T Take()
    {
        T value;
        std::memcpy(&value, m_File.data() + m_Position, sizeof(T));
        m_Position += sizeof(T);
        return value;
    }
    std::string Text()
    {
        const char* begin = reinterpret_cast<const char*>(m_File.data() + m_Position);
        const std::string text(begin);
        // The extra 1 steps over the terminating zero.
        m_Position += text.size() + 1;
        return text;
    }

    const dynamic_array<uint8_t>& m_File;
    const std::map<int64_t, TypeTree*>& m_Trees;
    size_t m_Position = 0;
    size_t m_MetadataStart = 0;
};

class ScriptBehaviourFiles : public PersistentManagerFixture
{
protected:
    // Text assets get wrappers: the reference field can hold one.
    void SetUp() override
    {
        // The base class is set up first and torn down last, so the class table is changed only
        // while the base fixture's environment stands.
        PersistentManagerFixture::SetUp();
        GetScriptingManager()->SetClassForNativeType(TypeOf<TextAsset>(), TavixEngine::Object::StaticClass());
    }
    void TearDown() override
    {
        GetScriptingManager()->SetClassForNativeType(TypeOf<TextAsset>(), nullptr);
        PersistentManagerFixture::TearDown();
    }

    // TypeTrees stores the layout beside the data, NoTypeTrees leaves it out, and BigEndian is the
    // second form with its byte order reversed.
    enum class Form
    {
        TypeTrees,
        NoTypeTrees,
        BigEndian,
    };

    // A behaviour of SavedV1.Mover with its script asset and the asset its field refers to, and one
    // more asset for the remapper to point at.
    core::string Write(const std::string& name, Form form)
    {
        VortanScript* script = CreateVortanScriptForClass(SavedV1::Mover::StaticClass());
        TextAsset* target = NewObject<TextAsset>();
        TextAsset* other = NewObject<TextAsset>();
        VortanBehaviour* behaviour = NewObject<VortanBehaviour>();
        behaviour->SetScript(script);
        auto* mover = reinterpret_cast<SavedV1::Mover*>(behaviour->GetInstance());
        EXPECT_NE(mover, nullptr);
        mover->m_Speed = 12;
        mover->m_Label = System::String::New("north");
        // The field holds a managed wrapper, which the target can have only because SetUp
        // registered a class for TextAsset.
        mover->m_Target = static_cast<TavixEngine::Object*>(GetScriptingObjectForNative(target));
        EXPECT_NE(mover->m_Target, nullptr);
        mover->m_Gone = 99;
        mover->m_Steps = System::ArrayOf<int16_t>::New(3);
        // The values are chosen to show errors: -2 needs its sign kept, and 300 needs both bytes
        // of a 16-bit element.
        mover->m_Steps->Data()[0] = -2;
        mover->m_Steps->Data()[1] = 300;
        mover->m_Steps->Data()[2] = 5;

        SerializedFileWriter writer;
        writer.SetWriteTypeTrees(form == Form::TypeTrees);
        const std::map<int64_t, Object*> objects = {
            {kScriptID, script}, {kTargetID, target}, {kBehaviourID, behaviour}, {kOtherID, other}};
        std::vector<TypeTree> trees;
        // treeOf keeps pointers into this vector. Without the reserve, emplace_back could move the
        // trees and leave those pointers dangling.
        trees.reserve(objects.size());
        std::map<int64_t, TypeTree*> treeOf;
        for (const auto& [localID, object] : objects)
        {
            writer.AddObject(*object, localID);
            trees.emplace_back(MemoryLabel::Test);
            GenerateTypeTree(*object, trees.back(), 0);
            treeOf[localID] = &trees.back();
        }
        dynamic_array<uint8_t> bytes(MemoryLabel::Test);
        EXPECT_TRUE(writer.Write(bytes));
        // The originals go before anything is read back, so the values checked later must come
        // from the file.
        for (const auto& [localID, object] : objects)
            DestroyAndFreeObject(object);

        const core::string path = CoreAt(name);
        std::vector<uint8_t> stored(bytes.begin(), bytes.end());
        // Type trees were switched off for this form too, since the rewriter can only walk a type
        // table without them; it takes the layouts from treeOf instead.
        if (form == Form::BigEndian)
            stored = BigEndianRewriter(bytes, treeOf).Rewrite();
        WriteFile(name, std::string(stored.begin(), stored.end()));
        return path;
    }

    Object* Load(const core::string& path, int64_t localID)
    {
        // Path and local ID become an instance ID, and asking for that object loads it. Null is
        // returned for the caller to check.
        Object* object = InstanceIDToObject(Manager().InstanceIDForPathAndLocalID(path.c_str(), localID));
        if (object != nullptr)
            Track(object);
        return object;
    }

    // The script asset first: a behaviour takes its class from it while it is read.
    VortanBehaviour* LoadBehaviour(const core::string& path)
    {
        EXPECT_NE(Load(path, kScriptID), nullptr);
        return dynamic_cast<VortanBehaviour*>(Load(path, kBehaviourID));
    }
};

TEST_F(ScriptBehaviourFiles, FieldsReadBackThroughTheConvertingStreamAndSwappedPaths)
{
    for (const Form form : {Form::TypeTrees, Form::NoTypeTrees, Form::BigEndian})
    {
        SCOPED_TRACE(static_cast<int>(form));
        LogCapture log;
        // The form's number goes into the name, movers0.assets to movers2.assets, so each round
        // reads its own file.
        const core::string path = Write("movers" + std::to_string(static_cast<int>(form)) + ".assets", form);
        VortanBehaviour* behaviour = LoadBehaviour(path);
        ASSERT_NE(behaviour, nullptr);
        ASSERT_EQ(behaviour->GetScriptClass(), SavedV1::Mover::StaticClass());
        auto* mover = reinterpret_cast<SavedV1::Mover*>(behaviour->GetInstance());
        ASSERT_NE(mover, nullptr);
        // A value left in the wrong byte order would be far off: 12 would read as 201326592, and
        // the 300 below as 11265.
        EXPECT_EQ(mover->m_Speed, 12);
        EXPECT_EQ(Utf8(mover->m_Label), "north");
        EXPECT_EQ(mover->m_Gone, 99);
        ASSERT_NE(mover->m_Steps, nullptr);
        ASSERT_EQ(mover->m_Steps->Length(), 3);
        EXPECT_EQ(mover->m_Steps->Data()[1], 300);
        // An object has one wrapper, so equal pointers mean that the field refers to this very
        // asset, although it is asked for after the behaviour.
        Object* target = Load(path, kTargetID);
        ASSERT_NE(target, nullptr);
        ASSERT_NE(GetScriptingObjectForNative(target), nullptr);
        EXPECT_EQ(reinterpret_cast<ScriptingObject*>(mover->m_Target), GetScriptingObjectForNative(target));
        EXPECT_EQ(log.CountContaining("different serialization layout"), 0u);
        EXPECT_EQ(log.CountContaining("is missing"), 0u);
    }
}

TEST_F(ScriptBehaviourFiles, AClassWhoseFieldsChangedReadsWhatStillMatches)
{
    const core::string written = Write("v1.assets", Form::TypeTrees);
    // The script asset now names SavedV2.Mover.
    std::string bytes = ReadFile("v1.assets");
    size_t at = 0;
    int patched = 0;
    // Each search resumes at the place just patched, which no longer matches, so the loop moves
    // on.
    while ((at = bytes.find("SavedV1", at)) != std::string::npos)
    {
        // Index 6 is the digit in SavedV1. One character replaces one, so no length or offset in
        // the file changes.
        bytes[at + 6] = '2';
        ++patched;
    }
    // A single hit means that just the class name in the script asset was changed; the behaviour's
    // data and stored layout are still those of SavedV1.
    ASSERT_EQ(patched, 1);
    WriteFile("v2.assets", bytes);

    LogCapture log;
    VortanBehaviour* behaviour = LoadBehaviour(CoreAt("v2.assets"));
    ASSERT_NE(behaviour, nullptr);
    ASSERT_EQ(behaviour->GetScriptClass(), SavedV2::Mover::StaticClass());
    auto* mover = reinterpret_cast<SavedV2::Mover*>(behaviour->GetInstance());
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->m_Speed, 12.0f); // stored as an int
    EXPECT_EQ(Utf8(mover->m_Label), "north");
    EXPECT_EQ(mover->m_New, 42); // not stored: keeps its value
    ASSERT_NE(mover->m_Steps, nullptr);
    ASSERT_EQ(mover->m_Steps->Length(), 3);
    // The sign must survive the widening: taken as unsigned, the same 16 bits would give 65534.
    EXPECT_EQ(mover->m_Steps->Data()[0], -2); // widened
    Object* target = Load(CoreAt("v2.assets"), kTargetID);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(reinterpret_cast<ScriptingObject*>(mover->m_Target), GetScriptingObjectForNative(target));
    EXPECT_EQ(log.CountContaining("different serialization layout"), 0u);
}

// Swaps one instance ID for another and passes the rest through, noting each ID it is asked about,
// so a test can see which references were reached.
class ReplaceID : public GenerateIDFunctor
{
public:
    ReplaceID(int32_t from, int32_t to) : m_From(from), m_To(to) {}
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags) override
    {
        seen.push_back(instanceID);
        return instanceID == m_From ? m_To : instanceID;
    }
    std::vector<int32_t> seen;

private:
    int32_t m_From;
    int32_t m_To;
};

TEST_F(ScriptBehaviourFiles, TheRemapperReachesTheScriptAndItsFieldsAndTheTreeHoldsTheFields)
{
    const core::string path = Write("remap.assets", Form::TypeTrees);
    VortanBehaviour* behaviour = LoadBehaviour(path);
    ASSERT_NE(behaviour, nullptr);
    Object* target = Load(path, kTargetID);
    Object* other = Load(path, kOtherID);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(other, nullptr);

    TypeTree tree(MemoryLabel::Test);
    GenerateTypeTree(*behaviour, tree, 0);
    const TypeTreeIterator name = tree.Root().FindChild("m_Name");
    ASSERT_TRUE(name);
    // The script's fields follow directly after the behaviour's own m_Name.
    EXPECT_STREQ(name.Next().Name(), "m_Speed");
    EXPECT_STREQ(tree.Root().FindChild("m_Target").Type(), "PPtr<$Object>");

    const int32_t scriptID = behaviour->GetScript().GetInstanceID();
    ReplaceID functor(target->GetInstanceID(), other->GetInstanceID());
    PPtrRemapper remapper(0, 1);
    remapper.SetGenerateIDFunctor(&functor);
    // Runs the behaviour's transfer with the remapper in place of a reader or writer. It asks
    // functor for each reference it meets, so target's ID comes back as other's, and the managed
    // field must then hold other's wrapper.
    behaviour->VirtualTransfer(remapper);
    EXPECT_NE(std::find(functor.seen.begin(), functor.seen.end(), scriptID), functor.seen.end());
    EXPECT_NE(std::find(functor.seen.begin(), functor.seen.end(), target->GetInstanceID()), functor.seen.end());
    auto* mover = reinterpret_cast<SavedV1::Mover*>(behaviour->GetInstance());
    ASSERT_NE(mover, nullptr); // the same script: the instance is kept
    EXPECT_EQ(reinterpret_cast<ScriptingObject*>(mover->m_Target), GetScriptingObjectForNative(other));
    EXPECT_EQ(mover->m_Speed, 12);
}

// The writer keeps one type per class ID, except for script behaviours: each script class has its own
// fields, so each layout gets its own type tree.
TEST_F(ScriptBehaviourFiles, BehavioursOfTwoClassesInOneFileKeepTheirOwnLayouts)
{
    VortanScript* first = CreateVortanScriptForClass(SavedV1::Mover::StaticClass());
    VortanScript* second = CreateVortanScriptForClass(SavedV2::Mover::StaticClass());
    VortanBehaviour* a = NewObject<VortanBehaviour>();
    VortanBehaviour* b = NewObject<VortanBehaviour>();
    a->SetScript(first);
    b->SetScript(second);
    // m_Gone exists only in SavedV1 and m_New only in SavedV2, so each value can come back only
    // through the layout of its own class.
    reinterpret_cast<SavedV1::Mover*>(a->GetInstance())->m_Gone = 7;
    reinterpret_cast<SavedV2::Mover*>(b->GetInstance())->m_New = 8;
    reinterpret_cast<SavedV2::Mover*>(b->GetInstance())->m_Label = System::String::New("b");
    SerializedFileWriter writer;
    writer.AddObject(*first, 1);
    writer.AddObject(*second, 2);
    writer.AddObject(*a, 3);
    writer.AddObject(*b, 4);
    const core::string path = CoreAt("two.assets");
    ASSERT_TRUE(writer.WriteToFile(path));
    // The list type is spelled out because the pointers have two different types, from which none
    // could be deduced. Behaviours go before the scripts they use.
    for (Object* object : std::initializer_list<Object*>{a, b, first, second})
        DestroyAndFreeObject(object);

    LogCapture log;
    ASSERT_NE(Load(path, 1), nullptr);
    ASSERT_NE(Load(path, 2), nullptr);
    auto* readA = dynamic_cast<VortanBehaviour*>(Load(path, 3));
    auto* readB = dynamic_cast<VortanBehaviour*>(Load(path, 4));
    ASSERT_NE(readA, nullptr);
    ASSERT_NE(readB, nullptr);
    ASSERT_NE(readA->GetInstance(), nullptr);
    ASSERT_NE(readB->GetInstance(), nullptr);
    EXPECT_EQ(reinterpret_cast<SavedV1::Mover*>(readA->GetInstance())->m_Gone, 7);
    EXPECT_EQ(reinterpret_cast<SavedV2::Mover*>(readB->GetInstance())->m_New, 8);
    EXPECT_EQ(Utf8(reinterpret_cast<SavedV2::Mover*>(readB->GetInstance())->m_Label), "b");
    EXPECT_EQ(log.CountContaining("different serialization layout"), 0u);
}

// A level read whole: a behaviour stored before its script asset still gets its class and fields.
TEST_F(ScriptBehaviourFiles, ALevelWhoseBehaviourComesBeforeItsScriptLoadsBoth)
{
    VortanScript* script = CreateVortanScriptForClass(SavedV1::Mover::StaticClass());
    VortanBehaviour* behaviour = NewObject<VortanBehaviour>();
    behaviour->SetScript(script);
    reinterpret_cast<SavedV1::Mover*>(behaviour->GetInstance())->m_Gone = 5;
    SerializedFileWriter writer;
    writer.AddObject(*behaviour, 1);
    writer.AddObject(*script, 2);
    const core::string path = CoreAt("level0");
    ASSERT_TRUE(writer.WriteToFile(path));
    DestroyAndFreeObject(behaviour);
    DestroyAndFreeObject(script);

    LogCapture log;
    const int64_t localIDs[] = {1, 2};
    int32_t ids[] = {0, 0};
    LoadProgress progress;
    // The test goes on only with a false result. ids is filled in step with localIDs, so ids[0] is
    // the behaviour, and the objects are looked up after IntegrateAll has run.
    ASSERT_FALSE(Manager().LoadFileObjects(path.c_str(), localIDs, ids, 2, 1, progress));
    Manager().IntegrateAll();
    for (int32_t id : ids)
    {
        ASSERT_NE(FindRegisteredObject(id), nullptr);
        Track(FindRegisteredObject(id));
    }
    auto* read = dynamic_cast<VortanBehaviour*>(FindRegisteredObject(ids[0]));
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->GetScriptClass(), SavedV1::Mover::StaticClass());
    ASSERT_NE(read->GetInstance(), nullptr);
    EXPECT_EQ(reinterpret_cast<SavedV1::Mover*>(read->GetInstance())->m_Gone, 5);
    EXPECT_EQ(log.CountContaining("Recursive Serialization"), 0u);
    EXPECT_EQ(log.CountContaining("is missing"), 0u);
}

template <class T>
std::string ToJson(T& object)
{
    JsonTransferWriter writer;
    // The same member reads and writes, depending on the object passed in, which is why the
    // parameter is not const.
    object.Transfer(writer);
    core::string text;
    writer.WriteToString(text);
    return std::string(text.c_str());
}

// JSON text overwrites what it names: the behaviour's own fields and its script's fields; members
// it lacks, wrong types and text that does not parse leave the rest as it was.
TEST(ScriptBehaviourJson, ScriptsAndBehavioursReadBackWhatTheTextNames)
{
    VortanScript* script = CreateVortanScriptForClass(SavedV1::Mover::StaticClass());
    script->SetExecutionOrder(-5);
    const std::string scriptText = ToJson(*script);
    EXPECT_NE(scriptText.find("\"m_ClassName\":\"Mover\""), std::string::npos) << scriptText;
    // Has no class of its own yet, so the names checked below must come from the text.
    VortanScript* scriptCopy = NewObject<VortanScript>();
    JsonTransferReader scriptReader(scriptText.c_str());
    scriptCopy->Transfer(scriptReader);
    EXPECT_EQ(std::string(scriptCopy->GetScriptFullClassName().c_str()), "SavedV1.Mover");
    EXPECT_EQ(scriptCopy->GetExecutionOrder(), -5);
    EXPECT_EQ(scriptCopy->GetAssemblyName(), script->GetAssemblyName());

    VortanBehaviour* behaviour = NewObject<VortanBehaviour>();
    behaviour->SetScript(script);
    auto* mover = reinterpret_cast<SavedV1::Mover*>(behaviour->GetInstance());
    ASSERT_NE(mover, nullptr);
    mover->m_Speed = 3;
    mover->m_Label = System::String::New("east");
    const std::string text = ToJson(*behaviour);
    EXPECT_NE(text.find("\"m_Speed\":3"), std::string::npos) << text;
    EXPECT_EQ(text.find("m_GameObject"), std::string::npos) << text;

    VortanBehaviour* copy = NewObject<VortanBehaviour>();
    // Gives the copy an instance of the same class before the text is read into it.
    copy->SetScript(script);
    {
        JsonTransferReader reader(text.c_str());
        copy->Transfer(reader);
    }
    auto* copied = reinterpret_cast<SavedV1::Mover*>(copy->GetInstance());
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->m_Speed, 3);
    EXPECT_EQ(Utf8(copied->m_Label), "east");

    LogCapture log;
    // In order: wrong types for two named members, an object cut off after the colon, and an array
    // and a null where an object is expected.
    const char* const untouched[] = {"{\"m_Speed\":\"fast\",\"m_Enabled\":[]}", "{\"m_Speed\":", "[1,2]", "null"};
    for (const char* json : untouched)
    {
        SCOPED_TRACE(json);
        // Set again for each text. None of them names m_Gone or m_Label, so both must keep their
        // values even where the reader gives up.
        copied->m_Gone = 11;
        JsonTransferReader reader(json);
        copy->Transfer(reader);
        ASSERT_EQ(copy->GetInstance(), reinterpret_cast<ScriptingObject*>(copied)); // the same script: kept
        EXPECT_EQ(copied->m_Gone, 11);
        EXPECT_EQ(Utf8(copied->m_Label), "east");
        EXPECT_EQ(copy->GetScript().GetInstanceID(), script->GetInstanceID());
    }
    // There is no fixture here to clean up, so the test destroys its objects itself, with the
    // script last because both behaviours use it.
    for (Object* object : std::initializer_list<Object*>{copy, behaviour, scriptCopy, script})
        DestroyAndFreeObject(object);
}
} // namespace
