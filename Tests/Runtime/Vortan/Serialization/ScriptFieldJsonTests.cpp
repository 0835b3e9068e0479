/*
 * Writes script objects to JSON text and reads JSON text back into script objects, checking how
 * their fields behave on the way. WriteJson and ReadJson both go through TransferScriptFields with
 * the instance's class and no cache, so one field walk serves both directions. MakeJsonSample
 * fills an Everything object that the tests write, or use as a target with known old values. The
 * fixture holds the native text asset the sample refers to for the length of one test. The tests
 * cover exact member text, round trips, missing and null members, wrong JSON types and the order
 * of the serialization callbacks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Serialization/Json/JsonTransferReader.h"
#include "Runtime/Serialization/Json/JsonTransferWriter.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Runtime/Vortan/TextAsset.h"
#include "Runtime/Vortan/Serialization/ScriptFieldJson.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Vortan/Serialization/ScriptFieldTestClasses.h"

using namespace FieldTests;

namespace
{
// Copies the text into a std::string, so the result outlives the writer and the tests can search
// it with find and rfind.
std::string WriteJson(System::Object* instance)
{
    JsonTransferWriter writer;
    TransferScriptFields(writer, instance, ScriptingObjectGetClass(instance), nullptr);
    core::string text;
    writer.WriteToString(text);
    return std::string(text.c_str());
}

// Reads into an object that already exists instead of making one. What the instance holds
// beforehand matters, since members absent from the text can leave fields as they are.
void ReadJson(const char* text, System::Object* instance)
{
    JsonTransferReader reader(text);
    TransferScriptFields(reader, instance, ScriptingObjectGetClass(instance), nullptr);
}

// Script strings are compared by their UTF-8 text, since two string objects with equal text can
// still differ as pointers.
std::string Utf8(System::String* string)
{
    return std::string(ScriptingStringToUtf8(string).c_str());
}

// The values show up width and sign errors: 250, 60000 and 4000000000 do not fit the signed type
// of the same size, and 18000000000000000000 is above the signed 64-bit maximum. The fractions are
// exact in binary, so a round trip can be compared with plain equality.
Everything* MakeJsonSample(TextAsset* asset)
{
    Everything* e = VortanNew<Everything>();
    e->m_Bool = true;
    e->m_Char = u'A';
    e->m_SInt8 = -7;
    e->m_UInt8 = 250;
    e->m_SInt16 = -300;
    e->m_UInt16 = 60000;
    e->m_SInt32 = -123456789;
    e->m_UInt32 = 4000000000u;
    e->m_SInt64 = -1234567890123LL;
    e->m_UInt64 = 18000000000000000000ull;
    e->m_Float = 1.5f;
    e->m_Double = 0.25;
    e->m_String = System::String::New("hello");
    e->m_Level = Level::High;
    e->m_Tiny = Tiny::B;
    e->m_Huge = Huge::Big;
    e->m_Vector3 = {1, 2, 3};
    e->m_Rect = {1, 2, 3, 4};
    e->m_Color32 = {1, 2, 3, 4};
    e->m_LayerMask.m_Mask = 6;
    e->m_Bounds = {{1, 2, 3}, {4, 5, 6}};
    // The matrix is filled as 16 floats in memory order, which runs column by column: element 4 is
    // e01, so the JSON begins with e00 as 0.0 and e01 as 4.0.
    float* matrix = &e->m_Matrix.m00;
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i);
    e->m_Object = static_cast<TavixEngine::Object*>(GetScriptingObjectForNative(asset));
    e->m_Leaf = VortanNew<Leaf>();
    e->m_Leaf->m_Value = 77;
    e->m_Spot = {9.5f, 11};
    e->m_Ints = System::ArrayOf<int32_t>::New(2);
    e->m_Ints->Data()[0] = 4;
    e->m_Ints->Data()[1] = 5;
    e->m_Bools = System::ArrayOf<bool>::New(1);
    e->m_Bools->Data()[0] = true;
    // Element 1 stays null and is expected in the JSON as an empty string.
    e->m_Strings = System::ArrayOf<System::String*>::New(2);
    e->m_Strings->Data()[0] = System::String::New("a");
    e->m_Points = System::ArrayOf<TavixEngine::Vector3>::New(1);
    e->m_Points->Data()[0] = {7, 8, 9};
    e->m_Floats = System::Collections::Generic::List<float>::New();
    e->m_Floats->Add(2.5f);
    // Both elements stay null here; the round-trip test expects an instance in the second one.
    e->m_Leaves = System::ArrayOf<Leaf*>::New(2);
    e->m_Spots = System::Collections::Generic::List<Spot>::New();
    e->m_Spots->Add({1.0f, 2});
    e->m_Objects = System::ArrayOf<TavixEngine::Object*>::New(1);
    e->m_Objects->Data()[0] = e->m_Object;
    e->m_Marked = 4;
    return e;
}

class ScriptFieldJson : public testing::Test
{
protected:
    void SetUp() override { m_Asset = NewObject<TextAsset>(); }
    void TearDown() override { DestroyAndFreeObject(m_Asset); }

    TextAsset* m_Asset = nullptr;
};
} // namespace

TEST_F(ScriptFieldJson, FieldsAreMembersInDeclarationOrder)
{
    // Capturing must begin before the write, because the message about the enum type is logged
    // while the fields are transferred.
    LogCapture log;
    const std::string json = WriteJson(MakeJsonSample(m_Asset));
    // rfind with position 0 can match only at the very start, so this is a starts-with check. The
    // character is written as its code, 65 for 'A'.
    EXPECT_EQ(json.rfind("{\"m_Bool\":true,\"m_Char\":65,\"m_SInt8\":-7,\"m_UInt8\":250,", 0), 0u) << json;
    // Enums are written as numbers and floats keep a decimal point, so 1.0 and the integer 2 in
    // m_Spots can be told apart. The pieces are searched for one by one, so order is checked only
    // inside a piece, such as m_Level before m_Tiny before m_Vector2.
    for (const char* member :
         {"\"m_String\":\"hello\"", "\"m_Level\":9,\"m_Tiny\":200,\"m_Vector2\"", "\"m_Vector3\":{\"x\":1.0,\"y\":2.0,\"z\":3.0}",
          "\"m_Ints\":[4,5]", "\"m_Bools\":[true]", "\"m_Strings\":[\"a\",\"\"]", "\"m_Floats\":[2.5]",
          "\"m_Spots\":[{\"x\":1.0,\"y\":2}]", "\"m_Leaf\":{\"m_Value\":77,\"m_Label\":\"\",\"m_Spot\":{\"x\":0.0,\"y\":0}}",
          "\"m_Marked\":4", "\"m_Matrix\":{\"e00\":0.0,\"e01\":4.0,"})
    {
        EXPECT_NE(json.find(member), std::string::npos) << member << " in " << json;
    }
    // The sample does set m_Huge, yet its enum type is refused: the member is left out and one
    // message is logged.
    EXPECT_EQ(json.find("m_Huge"), std::string::npos);
    EXPECT_EQ(json.find("m_Private"), std::string::npos);
    EXPECT_EQ(log.CountContaining("Unsupported enum type"), 1u);
}

TEST_F(ScriptFieldJson, EveryFieldKindRoundTrips)
{
    Everything* source = MakeJsonSample(m_Asset);
    const std::string json = WriteJson(source);
    Everything* target = VortanNew<Everything>();
    ReadJson(json.c_str(), target);

    EXPECT_EQ(target->m_Bool, true);
    EXPECT_EQ(target->m_Char, u'A');
    EXPECT_EQ(target->m_SInt8, -7);
    EXPECT_EQ(target->m_UInt8, 250);
    EXPECT_EQ(target->m_SInt16, -300);
    EXPECT_EQ(target->m_UInt16, 60000);
    EXPECT_EQ(target->m_SInt32, -123456789);
    EXPECT_EQ(target->m_UInt32, 4000000000u);
    EXPECT_EQ(target->m_SInt64, -1234567890123LL);
    EXPECT_EQ(target->m_UInt64, 18000000000000000000ull);
    EXPECT_EQ(target->m_Float, 1.5f);
    EXPECT_EQ(target->m_Double, 0.25);
    EXPECT_EQ(Utf8(target->m_String), "hello");
    EXPECT_EQ(target->m_Level, Level::High);
    EXPECT_EQ(target->m_Tiny, Tiny::B);
    // Comparing the raw bytes covers all components of a struct at once.
    EXPECT_EQ(std::memcmp(&target->m_Rect, &source->m_Rect, sizeof(TavixEngine::Rect)), 0);
    EXPECT_EQ(std::memcmp(&target->m_Color32, &source->m_Color32, sizeof(TavixEngine::Color32)), 0);
    EXPECT_EQ(target->m_LayerMask.m_Mask, 6);
    EXPECT_EQ(std::memcmp(&target->m_Bounds, &source->m_Bounds, sizeof(TavixEngine::Bounds)), 0);
    EXPECT_EQ(std::memcmp(&target->m_Matrix, &source->m_Matrix, sizeof(TavixEngine::Matrix4x4)), 0);
    EXPECT_EQ(target->m_Object, source->m_Object);
    ASSERT_NE(target->m_Leaf, nullptr);
    EXPECT_EQ(target->m_Leaf->m_Value, 77);
    EXPECT_EQ(target->m_Spot.y, 11);
    ASSERT_EQ(target->m_Ints->Length(), 2);
    EXPECT_EQ(target->m_Ints->Data()[1], 5);
    ASSERT_EQ(target->m_Strings->Length(), 2);
    EXPECT_EQ(Utf8(target->m_Strings->Data()[1]), "");
    ASSERT_EQ(target->m_Points->Length(), 1);
    EXPECT_EQ(target->m_Points->Data()[0].z, 9.0f);
    ASSERT_EQ(target->m_Floats->get_Count(), 1);
    EXPECT_EQ(target->m_Floats->get_Item(0), 2.5f);
    ASSERT_EQ(target->m_Leaves->Length(), 2);
    // The source element was null. It comes back as an instance, and 5 is the m_Value a newly
    // constructed Leaf has.
    ASSERT_NE(target->m_Leaves->Data()[1], nullptr);
    EXPECT_EQ(target->m_Leaves->Data()[1]->m_Value, 5);
    ASSERT_EQ(target->m_Spots->get_Count(), 1);
    EXPECT_EQ(target->m_Spots->get_Item(0).y, 2);
    ASSERT_EQ(target->m_Objects->Length(), 1);
    EXPECT_EQ(target->m_Objects->Data()[0], source->m_Object);
    EXPECT_EQ(target->m_Marked, 4);
}

// The target is filled first, so a kept value can be told from a constructed one. Numbers, strings
// and structs keep their values and the string array stays the same object, but the int array is
// emptied.
TEST_F(ScriptFieldJson, MissingMembersLeaveFieldsButValueArraysEmpty)
{
    Everything* target = MakeJsonSample(m_Asset);
    System::ArrayOf<System::String*>* strings = target->m_Strings;
    ReadJson("{}", target);
    EXPECT_EQ(target->m_SInt32, -123456789);
    EXPECT_EQ(Utf8(target->m_String), "hello");
    EXPECT_EQ(target->m_Vector3.z, 3.0f);
    EXPECT_EQ(target->m_Ints->Length(), 0);
    EXPECT_EQ(target->m_Strings, strings);
    EXPECT_EQ(target->m_Objects->Length(), 1);

    // For the string an explicit null differs from an absent member: "hello" survived the empty
    // object, while null replaces it with an empty string and not with a null reference.
    ReadJson("{\"m_Ints\":null,\"m_String\":null}", target);
    EXPECT_EQ(target->m_Ints->Length(), 0);
    ASSERT_NE(target->m_String, nullptr);
    EXPECT_EQ(Utf8(target->m_String), "");
}

TEST_F(ScriptFieldJson, BoolsReadFromNumbersAndNeverFromStrings)
{
    struct Case
    {
        const char* json;
        bool expected;
    };
    for (const Case& c : {Case{"{\"m_Bool\":1}", true}, Case{"{\"m_Bool\":true}", true}, Case{"{\"m_Bool\":\"yes\"}", false},
                          Case{"{\"m_Bool\":\"true\"}", false}, Case{"{\"m_Bool\":0}", false}, Case{"{\"m_Bool\":7}", true}})
    {
        Everything* target = VortanNew<Everything>();
        // Starting from the opposite value makes the check fail if the read leaves the field
        // alone.
        target->m_Bool = !c.expected;
        ReadJson(c.json, target);
        // The raw byte is compared because the number 7 must be stored as exactly 1, which a plain
        // truth test would not show.
        EXPECT_EQ(*reinterpret_cast<const uint8_t*>(&target->m_Bool), c.expected ? 1 : 0) << c.json;
    }
}

TEST_F(ScriptFieldJson, NonFiniteFloatsAreWrittenAsNull)
{
    Everything* source = VortanNew<Everything>();
    // JSON has no notation for NaN or infinity, so null keeps the text valid.
    source->m_Float = std::numeric_limits<float>::quiet_NaN();
    source->m_Double = std::numeric_limits<double>::infinity();
    const std::string json = WriteJson(source);
    EXPECT_NE(json.find("\"m_Float\":null,\"m_Double\":null"), std::string::npos) << json;
}

TEST_F(ScriptFieldJson, ClassArraysFollowTheJsonArray)
{
    Everything* target = VortanNew<Everything>();
    target->m_Leaves = System::ArrayOf<Leaf*>::New(1);
    Leaf* old = VortanNew<Leaf>();
    target->m_Leaves->Data()[0] = old;
    // The JSON array sets the length, so one old element gives way to two new ones. The empty
    // object still yields an instance, with the constructed m_Value of 5.
    ReadJson("{\"m_Leaves\":[{\"m_Value\":1},{}]}", target);
    ASSERT_EQ(target->m_Leaves->Length(), 2);
    EXPECT_NE(target->m_Leaves->Data()[0], old); // a new array: old elements are not carried over
    EXPECT_EQ(target->m_Leaves->Data()[0]->m_Value, 1);
    EXPECT_EQ(target->m_Leaves->Data()[1]->m_Value, 5);

    LogCapture log;
    System::ArrayOf<Leaf*>* kept = target->m_Leaves;
    // A value that is neither an array nor null keeps the array object and logs once, whereas the
    // null read further down empties the field.
    ReadJson("{\"m_Leaves\":7}", target);
    EXPECT_EQ(target->m_Leaves, kept);
    EXPECT_EQ(log.CountContaining("Unexpected node type."), 1u);

    ReadJson("{\"m_Leaves\":null}", target);
    EXPECT_EQ(target->m_Leaves->Length(), 0);
}

TEST_F(ScriptFieldJson, ANullNestedFieldGetsAnInstanceEvenWhenAbsent)
{
    Everything* target = VortanNew<Everything>();
    // The nested object is made although the text has no members at all, and it holds Leaf's
    // constructed values.
    ReadJson("{}", target);
    ASSERT_NE(target->m_Leaf, nullptr);
    EXPECT_EQ(target->m_Leaf->m_Value, 5);
}

TEST_F(ScriptFieldJson, WrongJsonTypesNeverCrash)
{
    LogCapture log;
    // The inputs mix wrong root types, wrong member types inside a valid root, and text that does
    // not parse.
    for (const char* json : {"[]", "7", "null", "{\"m_Leaf\":[1,2]}", "{\"m_Ints\":{\"a\":1}}", "{\"m_Spots\":\"x\"}",
                             "{\"m_Object\":5}", "{\"m_Strings\":[1,null,{}]}", "{\"m_Matrix\":[]}", "not json"})
    {
        Everything* target = VortanNew<Everything>();
        target->m_SInt32 = 3;
        ReadJson(json, target);
        EXPECT_EQ(target->m_SInt32, 3) << json;
        // Null and empty are both accepted here, since either leaves no elements behind.
        EXPECT_TRUE(target->m_Ints == nullptr || target->m_Ints->Length() == 0) << json;
    }
    EXPECT_GT(log.CountContaining("Unexpected node type."), 0u);
}

TEST_F(ScriptFieldJson, CallbacksRunBeforeWritingAndAfterReading)
{
    Receiver* source = VortanNew<Receiver>();
    // The callback doubles m_Live into m_Stored, 21 to 42, before the field is written. The exact
    // match also shows that m_Live and the call counters are not stored.
    source->m_Live = 21;
    EXPECT_EQ(WriteJson(source), "{\"m_Stored\":42}");
    EXPECT_EQ(source->m_BeforeCalls, 1);
    EXPECT_EQ(source->m_AfterCalls, 0);

    Receiver* target = VortanNew<Receiver>();
    // Reading halves m_Stored into m_Live, 10 to 5, so the callback has to run after the field has
    // been filled.
    ReadJson("{\"m_Stored\":10}", target);
    EXPECT_EQ(target->m_Live, 5);
    EXPECT_EQ(target->m_BeforeCalls, 0);
    EXPECT_EQ(target->m_AfterCalls, 1);
}
