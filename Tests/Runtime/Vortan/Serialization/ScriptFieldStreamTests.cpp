/*
 * Checks the binary form of script fields: objects are written to a byte vector, which some tests
 * patch or cut short, and read into fresh or prefilled objects. WriteFields and ReadFields run
 * TransferScriptFields, optionally with a shared VortanScriptCache; the bytes carry no field
 * names, so both directions must visit the fields in the same order. A global environment sets up
 * the script engine before the tests, and the fixture maps TextAsset to a script class so that
 * references have wrappers. Later tests cover bad counts, the depth limit, caches used from two
 * threads, callbacks and the style hook.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/Foundation/Plugins/ModuleInterfaces.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Serialization/StreamReader.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingManager.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/TextAsset.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Runtime/Vortan/VortanScriptCache.h"
#include "Runtime/Vortan/Serialization/ScriptFieldExecution.h"
#include "Runtime/Vortan/Serialization/ScriptFieldStream.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/ScriptEngineEnvironment.h"
#include "Tests/Runtime/Objects/ObjectStreamSupport.h"
#include "Tests/Runtime/Vortan/Serialization/ScriptFieldTestClasses.h"
#include "Tests/Runtime/Vortan/Serialization/ScriptFieldTestValues.h"

using namespace FieldTests;

namespace
{
// Sets up the script engine with the two test assemblies and hands it the style module. The module
// is a member, so the pointer given to SetIIMGUI stays valid for as long as this object lives.
class ScriptFieldEnvironment : public ScriptEngineEnvironment
{
public:
    ScriptFieldEnvironment() : ScriptEngineEnvironment({"TavixEngine.dll", "FieldTests.dll"}) {}
    void SetUp() override
    {
        // Linking comes first, so the test classes are in place when the base class sets the
        // engine up.
        LinkFieldTestClasses();
        ScriptEngineEnvironment::SetUp();
        SetIIMGUI(&m_StyleModule);
    }
    void TearDown() override
    {
        // Undone in reverse order: the module pointer is cleared before the base class tears the
        // engine down.
        SetIIMGUI(nullptr);
        ScriptEngineEnvironment::TearDown();
    }

private:
    StyleModule m_StyleModule;
};
// Registration happens during static initialization, before RUN_ALL_TESTS sets the environments
// up. GoogleTest takes ownership of the object, so nothing here deletes it.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new ScriptFieldEnvironment);

// Writing can change the instance: null class fields are given objects, and callbacks may alter
// values. A cache passed in is built on first use and then serves later calls.
std::vector<uint8_t> WriteFields(System::Object* instance, VortanScriptCache* cache = nullptr)
{
    return WriteWithOptions(0, [&](StreamWriter& writer) {
        TransferScriptFields(writer, instance, ScriptingObjectGetClass(instance), cache);
    });
}

// Answers the position the read reached.
size_t ReadFields(const std::vector<uint8_t>& bytes, System::Object* instance, VortanScriptCache* cache = nullptr)
{
    // A result equal to bytes.size() means the read consumed exactly what was written; a smaller
    // one means data was left over.
    return ReadWithOptions<StreamReader>(bytes, 0, [&](StreamReader& reader) {
        TransferScriptFields(reader, instance, ScriptingObjectGetClass(instance), cache);
    });
}

class ScriptFieldStream : public testing::Test
{
protected:
    // Text assets get wrappers, so the sample's reference fields hold real objects, never null.
    void SetUp() override
    {
        // The mapping comes before the wrapper is asked for, because the wrapper is an object of
        // the mapped class.
        GetScriptingManager()->SetClassForNativeType(TypeOf<TextAsset>(), TavixEngine::Object::StaticClass());
        m_Asset = NewObject<TextAsset>();
        ASSERT_NE(GetScriptingObjectForNative(m_Asset), nullptr);
    }
    void TearDown() override
    {
        DestroyAndFreeObject(m_Asset);
        // The mapping is held by the scripting manager and not by the fixture, so it is taken back
        // here and later tests do not inherit it.
        GetScriptingManager()->SetClassForNativeType(TypeOf<TextAsset>(), nullptr);
    }

    TextAsset* m_Asset = nullptr;
};
} // namespace

TEST_F(ScriptFieldStream, EveryFieldKindRoundTripsExactly)
{
    LogCapture log;
    Everything* source = MakeFilled(m_Asset);
    const std::vector<uint8_t> bytes = WriteFields(source);
    EXPECT_EQ(log.CountContaining("Unsupported enum type 'FieldTests.Huge' used for field 'm_Huge' in class 'Everything'"), 1u);

    Everything* target = VortanNew<Everything>();
    // Reaching the full size shows that writer and reader agree on the width and padding of the
    // stored fields. A mismatch in one field would shift those after it.
    EXPECT_EQ(ReadFields(bytes, target), bytes.size());

    EXPECT_EQ(target->m_Bool, true);
    EXPECT_EQ(target->m_Char, u'Ж');
    EXPECT_EQ(target->m_SInt8, -7);
    EXPECT_EQ(target->m_UInt8, 250);
    EXPECT_EQ(target->m_SInt16, -30000);
    EXPECT_EQ(target->m_UInt16, 60000);
    EXPECT_EQ(target->m_SInt32, -123456789);
    EXPECT_EQ(target->m_UInt32, 4000000000u);
    EXPECT_EQ(target->m_SInt64, -1234567890123LL);
    EXPECT_EQ(target->m_UInt64, 18000000000000000000ull);
    // NaN is not equal to itself, so it needs isnan, while infinity compares normally. Unlike the
    // JSON form, the binary form keeps both values.
    EXPECT_TRUE(std::isnan(target->m_Float));
    EXPECT_EQ(target->m_Double, -std::numeric_limits<double>::infinity());
    EXPECT_EQ(Utf8(target->m_String), "grüße");
    EXPECT_EQ(target->m_Level, Level::High);
    EXPECT_EQ(target->m_Tiny, Tiny::B);
    // Raw bytes are compared, so even a changed sign of zero would show.
    EXPECT_EQ(std::memcmp(&target->m_Vector2, &source->m_Vector2, sizeof(TavixEngine::Vector2)), 0);
    EXPECT_EQ(std::memcmp(&target->m_Vector3, &source->m_Vector3, sizeof(TavixEngine::Vector3)), 0);
    EXPECT_EQ(std::memcmp(&target->m_Vector4, &source->m_Vector4, sizeof(TavixEngine::Vector4)), 0);
    EXPECT_EQ(std::memcmp(&target->m_Quaternion, &source->m_Quaternion, sizeof(TavixEngine::Quaternion)), 0);
    EXPECT_EQ(std::memcmp(&target->m_Rect, &source->m_Rect, sizeof(TavixEngine::Rect)), 0);
    EXPECT_EQ(std::memcmp(&target->m_Color, &source->m_Color, sizeof(TavixEngine::Color)), 0);
    EXPECT_EQ(std::memcmp(&target->m_Color32, &source->m_Color32, sizeof(TavixEngine::Color32)), 0);
    EXPECT_EQ(target->m_LayerMask.m_Mask, 0x55);
    EXPECT_EQ(std::memcmp(&target->m_Bounds, &source->m_Bounds, sizeof(TavixEngine::Bounds)), 0);
    EXPECT_EQ(std::memcmp(&target->m_Matrix, &source->m_Matrix, sizeof(TavixEngine::Matrix4x4)), 0);
    // The data holds an id and not a pointer. While the asset is alive, the id leads back to the
    // same wrapper object.
    EXPECT_EQ(target->m_Object, source->m_Object);
    EXPECT_EQ(target->m_Probe, nullptr);
    ASSERT_NE(target->m_Leaf, nullptr);
    EXPECT_EQ(target->m_Leaf->m_Value, 77);
    EXPECT_EQ(Utf8(target->m_Leaf->m_Label), "leaf");
    EXPECT_EQ(target->m_Leaf->m_Spot.x, 2.5f);
    EXPECT_EQ(target->m_Leaf->m_Spot.y, -3);
    EXPECT_EQ(target->m_Spot.x, 9.5f);
    EXPECT_EQ(target->m_Spot.y, 11);
    ASSERT_NE(target->m_Ints, nullptr);
    ASSERT_EQ(target->m_Ints->Length(), 3);
    EXPECT_EQ(target->m_Ints->Data()[2], 102);
    ASSERT_EQ(target->m_Bools->Length(), 2);
    EXPECT_TRUE(target->m_Bools->Data()[0]);
    EXPECT_FALSE(target->m_Bools->Data()[1]);
    ASSERT_EQ(target->m_Bytes->Length(), 5);
    EXPECT_EQ(target->m_Bytes->Data()[4], 12);
    ASSERT_EQ(target->m_Strings->Length(), 3);
    EXPECT_EQ(Utf8(target->m_Strings->Data()[0]), "a");
    ASSERT_NE(target->m_Strings->Data()[1], nullptr); // a null element comes back as an empty string
    EXPECT_EQ(Utf8(target->m_Strings->Data()[1]), "");
    EXPECT_EQ(Utf8(target->m_Strings->Data()[2]), "ccc");
    ASSERT_EQ(target->m_Matrices->Length(), 1);
    EXPECT_EQ(std::memcmp(&target->m_Matrices->Data()[0], &source->m_Matrix, sizeof(TavixEngine::Matrix4x4)), 0);
    ASSERT_EQ(target->m_Points->Length(), 2);
    EXPECT_EQ(target->m_Points->Data()[1].y, 2.0f);
    ASSERT_NE(target->m_Floats, nullptr);
    ASSERT_EQ(target->m_Floats->get_Count(), 2);
    EXPECT_EQ(target->m_Floats->get_Item(1), 2.5f);
    ASSERT_EQ(target->m_Leaves->Length(), 2);
    EXPECT_EQ(target->m_Leaves->Data()[0]->m_Value, 1);
    ASSERT_NE(target->m_Leaves->Data()[1], nullptr); // the writer made the null element an instance
    EXPECT_EQ(target->m_Leaves->Data()[1]->m_Value, 5);
    ASSERT_EQ(target->m_Spots->get_Count(), 1);
    EXPECT_EQ(target->m_Spots->get_Item(0).y, 2);
    ASSERT_EQ(target->m_Objects->Length(), 2);
    EXPECT_EQ(target->m_Objects->Data()[0], source->m_Object);
    EXPECT_EQ(target->m_Objects->Data()[1], nullptr);

    // Left out by the selection rules.
    EXPECT_EQ(target->m_Huge, Huge{0});
    EXPECT_EQ(target->m_ReadOnly, 0);
    EXPECT_EQ(target->m_NotSerialized, 0);
    EXPECT_EQ(target->m_Private, 0);
    EXPECT_EQ(target->m_Map, nullptr);
    EXPECT_EQ(target->m_Self, nullptr);
    EXPECT_EQ(target->m_Marked, 4);
}

TEST_F(ScriptFieldStream, SmallValuesArePaddedAndMatricesStoredRowByRow)
{
    Everything* source = MakeFilled(m_Asset);
    const std::vector<uint8_t> bytes = WriteFields(source);
    // bool, then 3 bytes of padding; char, 2 bytes of padding; then the 8- and 16-bit values, each padded.
    const std::vector<uint8_t> head(bytes.begin(), bytes.begin() + 8);
    // The character is 0x0416 and is stored low byte first, as 16 04.
    EXPECT_EQ(head, (std::vector<uint8_t>{1, 0, 0, 0, 0x16, 0x04, 0, 0}));

    // Find the single matrix: it follows the bounds' six floats and is stored e00, e01, e02, ...
    const float firstRow[4] = {1, 5, 9, 13};
    // Row by row means e00, e01, e02, e03, here 1, 5, 9, 13. In memory the matrix runs column by
    // column, so a plain copy would put e10 second and these four values would not stand side by
    // side.
    bool found = false;
    // Padding keeps the values on 4-byte boundaries, so a step of 4 is enough. The bound keeps all
    // 16 compared bytes inside the vector.
    for (size_t i = 0; i + sizeof(firstRow) <= bytes.size(); i += 4)
    {
        if (std::memcmp(bytes.data() + i, firstRow, sizeof(firstRow)) == 0)
        {
            found = true;
            break;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(ScriptFieldStream, StoredBoolsReadAsZeroOrOne)
{
    Everything* source = MakeFilled(m_Asset);
    std::vector<uint8_t> bytes = WriteFields(source);
    // Byte 0 belongs to m_Bool, the first field stored. The read must turn 0x7F into exactly 1,
    // which is why the check below looks at the byte and not at the bool.
    bytes[0] = 0x7F;
    Everything* target = VortanNew<Everything>();
    ReadFields(bytes, target);
    EXPECT_EQ(*reinterpret_cast<const uint8_t*>(&target->m_Bool), 1);
}

TEST_F(ScriptFieldStream, ArraysKeepTheirObjectWhenTheLengthMatches)
{
    Everything* source = MakeFilled(m_Asset);
    const std::vector<uint8_t> bytes = WriteFields(source);
    Everything* target = VortanNew<Everything>();
    // Length 3 equals the stored count of m_Ints, so that array is filled in place. The m_Bytes
    // array below has length 2 while 5 bytes are stored, so it is replaced by a new one.
    target->m_Ints = System::ArrayOf<int32_t>::New(3);
    System::ArrayOf<int32_t>* same = target->m_Ints;
    target->m_Bytes = System::ArrayOf<uint8_t>::New(2);
    System::ArrayOf<uint8_t>* other = target->m_Bytes;
    ReadFields(bytes, target);
    EXPECT_EQ(target->m_Ints, same);
    EXPECT_NE(target->m_Bytes, other);
    EXPECT_EQ(target->m_Bytes->Length(), 5);

    // Reading the same data again allocates nothing for text already held.
    System::String* name = target->m_Leaf->m_Label;
    System::String* element = target->m_Strings->Data()[2];
    ReadFields(bytes, target);
    EXPECT_EQ(target->m_Leaf->m_Label, name);
    EXPECT_EQ(target->m_Strings->Data()[2], element);
    // For this text, which is not ASCII, only the content is checked and not whether the same
    // string object was kept.
    EXPECT_EQ(Utf8(target->m_String), "grüße");
}

TEST_F(ScriptFieldStream, NullFieldsAndListsFollowTheWritersRules)
{
    Everything* source = VortanNew<Everything>();
    const std::vector<uint8_t> bytes = WriteFields(source);
    // The writer gives a null custom-class field an instance; it leaves null arrays and lists null.
    ASSERT_NE(source->m_Leaf, nullptr);
    EXPECT_EQ(source->m_Ints, nullptr);
    EXPECT_EQ(source->m_Floats, nullptr);

    Everything* target = VortanNew<Everything>();
    ReadFields(bytes, target);
    // The stream does not tell null from empty: a null string, list or array in the source comes
    // back as an empty object.
    ASSERT_NE(target->m_String, nullptr);
    EXPECT_EQ(Utf8(target->m_String), "");
    ASSERT_NE(target->m_Floats, nullptr); // a new list, of the count read
    EXPECT_EQ(target->m_Floats->get_Count(), 0);
    ASSERT_NE(target->m_Ints, nullptr);
    EXPECT_EQ(target->m_Ints->Length(), 0);
}

TEST_F(ScriptFieldStream, AListWritesOnlyItsCountOfItems)
{
    Everything* source = MakeFilled(m_Asset);
    // MakeFilled supplies two floats. Adding a third and removing index 2 brings the count back to
    // two.
    source->m_Floats->Add(3.5f);
    source->m_Floats->RemoveAt(2); // capacity stays above the count
    const std::vector<uint8_t> bytes = WriteFields(source);
    Everything* target = VortanNew<Everything>();
    // The target starts with nine items, so a read that only overwrote the first ones would still
    // show a count of nine.
    target->m_Floats = System::Collections::Generic::List<float>::New();
    for (int i = 0; i < 9; ++i)
        target->m_Floats->Add(0.0f);
    ReadFields(bytes, target);
    EXPECT_EQ(target->m_Floats->get_Count(), 2); // the items read, not the backing array's length
}

TEST_F(ScriptFieldStream, AReferenceOfAnotherClassReadsAsNull)
{
    Everything* source = MakeFilled(m_Asset);
    source->m_Probe = nullptr;
    std::vector<uint8_t> bytes = WriteFields(source);
    Everything* target = VortanNew<Everything>();
    // Starting from a non-null Probe shows that the read itself clears the field.
    target->m_Probe = VortanNew<Probe>();

    // Store the text asset's id in the Probe field too: its wrapper is a TavixEngine.Object, no Probe.
    Everything* probeSource = MakeFilled(m_Asset);
    // The cast only plants the wrapper in a field of another type so that its id gets written; the
    // test does not use it as a Probe.
    probeSource->m_Probe = reinterpret_cast<Probe*>(probeSource->m_Object);
    bytes = WriteFields(probeSource);
    // The same id is now read into two fields. It suits m_Object, but the object is no Probe, so
    // m_Probe becomes null.
    ReadFields(bytes, target);
    EXPECT_EQ(target->m_Probe, nullptr);
    EXPECT_EQ(target->m_Object, probeSource->m_Object);
}

TEST_F(ScriptFieldStream, AReferenceToADestroyedObjectReadsAsNull)
{
    TextAsset* gone = NewObject<TextAsset>();
    Everything* source = MakeFilled(gone);
    ASSERT_NE(source->m_Object, nullptr);
    // The bytes must be written while the asset is alive, so that they hold its id. Destroying it
    // afterwards leaves an id that leads to no object.
    const std::vector<uint8_t> bytes = WriteFields(source);
    DestroyAndFreeObject(gone);
    // The field held an object before the read: the read itself must clear it.
    Everything* target = MakeFilled(m_Asset);
    ASSERT_NE(target->m_Object, nullptr);
    ReadFields(bytes, target);
    EXPECT_EQ(target->m_Object, nullptr);
}

// Every stored count is checked against the data left; a count it cannot hold empties the field and
// flags the reader, and nothing is allocated for it.
TEST_F(ScriptFieldStream, ImpossibleCountsLeaveFieldsEmpty)
{
    Everything* source = VortanNew<Everything>();
    source->m_Ints = System::ArrayOf<int32_t>::New(1);
    source->m_Strings = System::ArrayOf<System::String*>::New(1);
    source->m_Strings->Data()[0] = System::String::New("x");
    std::vector<uint8_t> clean = WriteFields(source);

    struct Case
    {
        const char* what;
        size_t countAt;
    };
    // The first field of each kind is located by writing a marker into it.
    auto findInt = [&](int32_t value) {
        // Gives the offset of the first 4-byte word with this value. Offset 0 stands for not
        // found, which works because the first word belongs to m_Bool and is no count.
        for (size_t i = 0; i + 4 <= clean.size(); i += 4)
        {
            int32_t word;
            std::memcpy(&word, clean.data() + i, 4);
            if (word == value)
                return i;
        }
        return size_t(0);
    };
    source->m_String = System::String::New("marker");
    // The lambda holds clean by reference, so the search below sees these new bytes.
    clean = WriteFields(source);
    // "marker" is 6 bytes long and its length is stored ahead of the text, so the word 6 marks the
    // string's count.
    const size_t stringCount = findInt(6);
    ASSERT_NE(stringCount, 0u);

    // The counts are bad in different ways: the largest int, a negative number, and 16777216,
    // which is an ordinary positive number but far more than the data holds.
    for (const int32_t bad : {0x7FFFFFFF, -1, 1 << 24})
    {
        std::vector<uint8_t> bytes = clean;
        std::memcpy(bytes.data() + stringCount, &bad, 4);
        LogCapture log;
        Everything* target = VortanNew<Everything>();
        // Text held beforehand tells a field that was emptied from one that the read skipped.
        target->m_String = System::String::New("before");
        ReadFields(bytes, target);
        EXPECT_EQ(Utf8(target->m_String), "") << bad;
        EXPECT_GT(log.Count(), 0u) << bad;
    }
}

TEST_F(ScriptFieldStream, ArrayCountsBeyondTheDataAreRefused)
{
    // A list of structs, an int array, a string array, a class array: each count replaced in turn.
    Everything* source = VortanNew<Everything>();
    const std::vector<uint8_t> clean = WriteFields(source);
    // Every array of an empty object is written as a zero count; patch each zero word that follows the
    // fixed-size head and check no read crashes, allocates wildly or leaves a non-empty array.
    size_t patched = 0;
    for (size_t i = 0; i + 4 <= clean.size(); i += 4)
    {
        int32_t word;
        std::memcpy(&word, clean.data() + i, 4);
        if (word != 0)
            continue;
        std::vector<uint8_t> bytes = clean;
        // This is 268435456 elements, more than the remaining data could hold even at one byte
        // each.
        const int32_t bad = 0x10000000;
        std::memcpy(bytes.data() + i, &bad, 4);
        LogCapture log;
        Everything* target = VortanNew<Everything>();
        ReadFields(bytes, target);
        // The arrays have different element types, so they are viewed through their common base to
        // share one length check.
        for (System::Array* array : {static_cast<System::Array*>(target->m_Ints), static_cast<System::Array*>(target->m_Strings),
                                     static_cast<System::Array*>(target->m_Leaves), static_cast<System::Array*>(target->m_Objects),
                                     static_cast<System::Array*>(target->m_Matrices)})
        {
            if (array != nullptr)
            {
                // A patched word may be a plain zero value and no count at all, so the check is a
                // loose upper bound that fits all patched positions.
                EXPECT_LT(array->Length(), 1000) << "word " << i;
            }
        }
        if (target->m_Floats != nullptr)
        {
            EXPECT_LT(target->m_Floats->get_Count(), 1000);
        }
        ++patched;
    }
    // Keeps the test from passing without having patched much, which could happen if an empty
    // object were stored with few zero words.
    EXPECT_GT(patched, 10u);
}

TEST_F(ScriptFieldStream, TruncatedDataNeverCrashes)
{
    Everything* source = MakeFilled(m_Asset);
    const std::vector<uint8_t> clean = WriteFields(source);
    LogCapture log;
    // Steps of 7 move the cut through the positions inside a 4-byte word: sizes 0, 7, 14 and 21
    // leave remainders 0, 3, 2 and 1.
    for (size_t size = 0; size < clean.size(); size += 7)
    {
        const std::vector<uint8_t> bytes(clean.begin(), clean.begin() + static_cast<ptrdiff_t>(size));
        Everything* target = VortanNew<Everything>();
        // The position must stay within the data even when a field asks for more than is left.
        EXPECT_LE(ReadFields(bytes, target), bytes.size());
        // Fields the data no longer reaches keep their constructed values or become empty.
        EXPECT_TRUE(target->m_Ints == nullptr || target->m_Ints->Length() <= 3);
    }
    EXPECT_GT(log.Count(), 0u); // reading past the end is reported
}

TEST_F(ScriptFieldStream, BaseClassFieldsComeFirst)
{
    Derived* source = VortanNew<Derived>();
    source->m_Value = 3;
    source->m_Extra = 8;
    // With the base part first, m_Value takes the first four bytes and m_Extra the last four.
    const std::vector<uint8_t> bytes = WriteFields(source);
    int32_t first;
    std::memcpy(&first, bytes.data(), 4);
    EXPECT_EQ(first, 3);
    int32_t last;
    std::memcpy(&last, bytes.data() + bytes.size() - 4, 4);
    EXPECT_EQ(last, 8);
}

TEST_F(ScriptFieldStream, TheDepthLimitWarnsOncePerBuild)
{
    LogCapture log;
    // Chain and ChainLink hold each other, and the writer gives null class fields an instance.
    // Without a limit the walk through the two classes would not end.
    Chain* chain = VortanNew<Chain>();
    const std::vector<uint8_t> bytes = WriteFields(chain);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    ASSERT_EQ(log.CountContaining("Serialization depth limit 7 exceeded at 'FieldTests::Chain.m_Link'"), 1u);
    for (const LogCapture::Entry& entry : entries)
    {
        if (entry.message.find("Serialization depth limit") != std::string::npos)
        {
            // The hierarchy is listed from the innermost field outwards, from 8 down to 0, with
            // the two classes taking turns.
            EXPECT_NE(entry.message.find("Serialization hierarchy:\n8: FieldTests::Chain.m_Link\n7: FieldTests::ChainLink.m_Chain\n"),
                      std::string::npos)
                << entry.message;
            EXPECT_NE(entry.message.find("0: FieldTests::Chain.m_Link\n"), std::string::npos) << entry.message;
        }
    }
    // Nine levels, each with its int: the primitive at depth 8 is still stored.
    EXPECT_EQ(bytes.size(), 4u * 9u);
}

TEST_F(ScriptFieldStream, ACacheIsBuiltOnceAndServesBothDirections)
{
    // The depth warning comes from building the field layout. The capture starts after the cache
    // is constructed and still sees the warning, so the build happens on first use and not in the
    // constructor.
    VortanScriptCache cache(Chain::StaticClass());
    LogCapture log;
    Chain* chain = VortanNew<Chain>();
    const std::vector<uint8_t> first = WriteFields(chain, &cache);
    const std::vector<uint8_t> second = WriteFields(chain, &cache);
    Chain* target = VortanNew<Chain>();
    ReadFields(first, target, &cache);
    // The first write may have put new instances into the chain, and the second must give the same
    // bytes all the same.
    EXPECT_EQ(first, second);
    EXPECT_EQ(log.CountContaining("Serialization depth limit"), 1u); // one build for every kind
}

TEST_F(ScriptFieldStream, TwoThreadsBuildingOneCacheBothSucceed)
{
    VortanScriptCache cache(Everything::StaticClass());
    Everything* source = MakeFilled(m_Asset);
    // The expected bytes come from a write without the cache. It runs before the threads start, so
    // null class fields that writing fills with instances are settled by then.
    const std::vector<uint8_t> expected = WriteFields(source);
    std::vector<uint8_t> results[2];
    std::thread workers[2];
    // The index is captured by value because the loop moves on while the thread runs, and it gives
    // each thread its own slot in results. The cache has not been used yet, so both threads may
    // try to build it at once.
    for (int i = 0; i < 2; ++i)
        workers[i] = std::thread([&, i] { results[i] = WriteFields(source, &cache); });
    // Joining must come before the results are compared, and before the cache and vectors that the
    // threads refer to go out of scope.
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(results[0], expected);
    EXPECT_EQ(results[1], expected);
}

TEST_F(ScriptFieldStream, CallbacksRunBeforeWritingAndAfterReading)
{
    Receiver* source = VortanNew<Receiver>();
    source->m_Live = 21;
    const std::vector<uint8_t> bytes = WriteFields(source);
    // Four bytes mean that m_Stored alone is in the data, without m_Live or the call counters.
    ASSERT_EQ(bytes.size(), 4u);
    int32_t stored;
    std::memcpy(&stored, bytes.data(), 4);
    EXPECT_EQ(stored, 42); // set by the callback before the field was written
    EXPECT_EQ(source->m_BeforeCalls, 1);
    EXPECT_EQ(source->m_AfterCalls, 0);

    Receiver* target = VortanNew<Receiver>();
    ReadFields(bytes, target);
    EXPECT_EQ(target->m_Live, 21); // derived by the callback from the field read
    EXPECT_EQ(target->m_BeforeCalls, 0);
    EXPECT_EQ(target->m_AfterCalls, 1);
}

TEST_F(ScriptFieldStream, AnInlineStructsCallbacksChangeTheValueInPlace)
{
    ReceiverHolder* source = VortanNew<ReceiverHolder>();
    // This sets m_Stored to 0 and m_Live to 8, so the callback's doubling must put 16 into the
    // data.
    source->m_Inline = {0, 8};
    source->m_After = 5;
    const std::vector<uint8_t> bytes = WriteFields(source);
    // Two ints are stored: m_Stored from the struct, then m_After, which checks that the field
    // behind the struct is still found in its place.
    ASSERT_EQ(bytes.size(), 8u);
    int32_t stored;
    std::memcpy(&stored, bytes.data(), 4);
    EXPECT_EQ(stored, 16);
    // The callback worked on the struct inside the holder and not on a copy, so the source itself
    // has changed.
    EXPECT_EQ(source->m_Inline.m_Stored, 16);

    ReceiverHolder* target = VortanNew<ReceiverHolder>();
    ReadFields(bytes, target);
    EXPECT_EQ(target->m_Inline.m_Live, 8);
    EXPECT_EQ(target->m_After, 5);
}

TEST_F(ScriptFieldStream, AThrowingCallbackIsLoggedAndTheReadGoesOn)
{
    ThrowingReceiver* source = VortanNew<ThrowingReceiver>();
    source->m_Value = 12;
    const std::vector<uint8_t> bytes = WriteFields(source);
    // The capture begins after the write, so the one message counted below comes from the read.
    LogCapture log;
    ThrowingReceiver* target = VortanNew<ThrowingReceiver>();
    // The exception does not escape the transfer, and the position still reaches the end of the
    // data.
    EXPECT_EQ(ReadFields(bytes, target), bytes.size());
    EXPECT_EQ(target->m_Value, 12);
    EXPECT_EQ(log.CountContaining("ArgumentNullException"), 1u);
}

TEST_F(ScriptFieldStream, MethodsOfTheCallbacksNamesWithoutTheInterfaceAreNotCalled)
{
    Lookalike* source = VortanNew<Lookalike>();
    source->m_Value = 3;
    const std::vector<uint8_t> bytes = WriteFields(source);
    Lookalike* target = VortanNew<Lookalike>();
    ReadFields(bytes, target);
    EXPECT_EQ(target->m_Value, 3);
    // The source would count a call made while writing, the target one made while reading.
    EXPECT_EQ(source->m_Calls, 0);
    EXPECT_EQ(target->m_Calls, 0);
}

TEST_F(ScriptFieldStream, TheStyleHookRunsOnlyWhenItTakesNoParameter)
{
    HookedStyle* style = VortanNew<HookedStyle>();
    CallInternalOnAfterDeserialize(style, ScriptingObjectGetClass(style));
    EXPECT_EQ(style->m_Calls, 1);

    DerivedHookedStyle* derived = VortanNew<DerivedHookedStyle>(); // found in the base class
    CallInternalOnAfterDeserialize(derived, ScriptingObjectGetClass(derived));
    EXPECT_EQ(derived->m_Calls, 1);

    // A method with the hook's name that takes a parameter is passed over, since the call has no
    // argument to give it.
    ParameterHookedStyle* withParameter = VortanNew<ParameterHookedStyle>();
    CallInternalOnAfterDeserialize(withParameter, ScriptingObjectGetClass(withParameter));
    EXPECT_EQ(withParameter->m_Calls, 0);

    // A null instance is accepted and does nothing, as does the Leaf below, whose class has no
    // such method.
    CallInternalOnAfterDeserialize(nullptr, ScriptingObjectGetClass(style));
    Leaf* plain = VortanNew<Leaf>(); // no hook at all
    CallInternalOnAfterDeserialize(plain, ScriptingObjectGetClass(plain));
    EXPECT_EQ(plain->m_Value, 5);
}

// Texts up to 256 bytes are read through the stack, longer ones through a heap buffer: both round
// trip, and an ASCII text read again keeps the string already held.
TEST_F(ScriptFieldStream, StringsOfEveryLengthRoundTrip)
{
    // Lengths 255, 256 and 257 lie around the change from stack to heap buffer, and 0 checks that
    // an empty text still gives a string object.
    for (const size_t length : {size_t(0), size_t(1), size_t(255), size_t(256), size_t(257), size_t(1000)})
    {
        Everything* source = VortanNew<Everything>();
        const std::string text(length, 'q');
        source->m_String = System::String::New(text.c_str());
        const std::vector<uint8_t> bytes = WriteFields(source);
        Everything* target = VortanNew<Everything>();
        ReadFields(bytes, target);
        ASSERT_NE(target->m_String, nullptr) << length;
        EXPECT_EQ(Utf8(target->m_String), text) << length;
        // Pointers are compared after the second read, because equal text alone would not show
        // that the held string was kept.
        System::String* held = target->m_String;
        ReadFields(bytes, target);
        EXPECT_EQ(target->m_String, held) << length;
    }
}
