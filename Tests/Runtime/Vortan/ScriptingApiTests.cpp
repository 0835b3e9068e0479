/*
 * Checks the scripting API's string, array, handle and class calls with small hand-made inputs,
 * along with the converters between UTF-8 and UTF-16. The tests share no fixture and can run in
 * any order. Expected text is spelled out as raw bytes or code units, so results do not depend on
 * the encoding of the source. Much of the coverage is edge input: null, empty, malformed or
 * cut-off text, and buffers that are too small.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Foundation/Text/UtfConversion.h"
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"

using namespace BridgeTests;

namespace
{
// Takes the units through a scripting string and back out as UTF-8. The length is passed
// explicitly, but the result is read as a C string, so a zero unit in the input would cut it
// short.
std::string Utf8Of(const std::vector<uint16_t>& units)
{
    ScriptingString* string = VortanApiStringNewUtf16(units.data(), static_cast<int32_t>(units.size()));
    return ScriptingStringToUtf8(string).c_str();
}

// Takes ints because byte values above 0x7F would be narrowing errors in a braced list of signed
// chars.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string text;
    for (int byte : bytes)
        text.push_back(static_cast<char>(byte));
    return text;
}
} // namespace

TEST(ScriptingApi, StringToUtf8)
{
    // One character for each encoded length: 0x68 stays one byte, 0xE9 becomes two and 0x20AC
    // three (E2 82 AC).
    EXPECT_EQ(Utf8Of({0x0068, 0x00E9, 0x20AC}), Bytes({0x68, 0xC3, 0xA9, 0xE2, 0x82, 0xAC}));
    EXPECT_EQ(Utf8Of({0xD83D, 0x0061}), Bytes({0xED, 0xA0, 0xBD, 0x61})); // a lone surrogate as its own value
    EXPECT_EQ(Utf8Of({0xD83D, 0xDE00}), Bytes({0xF0, 0x9F, 0x98, 0x80}));  // a pair is one character
    EXPECT_EQ(Utf8Of({}), "");
    EXPECT_EQ(ScriptingStringToUtf8(nullptr), "");

    // Either side of the stack scratch limit, with multi-byte characters filling the scratch.
    for (size_t length : {499u, 500u, 1200u})
    {
        SCOPED_TRACE(length);
        // Each unit grows to three bytes, so 499, 500 and 1200 units must give 1497, 1500 and 3600
        // bytes.
        const std::vector<uint16_t> units(length, 0x20AC);
        std::string expected;
        for (size_t i = 0; i < length; ++i)
            expected += Bytes({0xE2, 0x82, 0xAC});
        EXPECT_EQ(Utf8Of(units), expected);
    }
}

TEST(ScriptingApi, StringVariables)
{
    ScriptingString* text = ScriptingStringNew("abc");
    ScriptingString* none = nullptr;
    // These calls take the address of a string variable, so null here means a variable holding
    // null, not a null argument.
    EXPECT_EQ(ScriptingStringVarToUtf8(&text), "abc");
    EXPECT_EQ(ScriptingStringVarToUtf8(&none), "");
    EXPECT_FALSE(ScriptingStringVarIsNull(&text));
    EXPECT_TRUE(ScriptingStringVarIsNull(&none));
    EXPECT_EQ(ScriptingStringChars(&text)[2], u'c');
    EXPECT_EQ(ScriptingStringToUtf8(ScriptingStringNewLen("abcdef", 2)), "ab");
}

TEST(ScriptingApi, Utf8ToUtf16)
{
    // A false result goes with an empty expected list, because the reported length must then be 0.
    // A sequence cut off at the end is no error and keeps the text before it.
    struct Case
    {
        std::string input;
        bool ok;
        std::vector<uint16_t> expected;
    };
    const Case cases[] = {
        {"h\xC3\xA9", true, {0x68, 0xE9}},
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), true, {0xFFFD}}, // beyond the basic plane: one replacement unit
        {Bytes({0xC0, 0xAF}), false, {}},                  // overlong: illegal
        {Bytes({0xED, 0xA0, 0x80}), false, {}},            // an encoded surrogate
        {Bytes({0xF4, 0x90, 0x80, 0x80}), false, {}},      // above U+10FFFF
        {Bytes({0x61, 0xE2, 0x82}), true, {0x61}},         // truncated last sequence: what came before
        {"", true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.input);
        // One unit per input byte is always enough, and the extra one keeps the buffer non-empty
        // for empty input. The fill value and the length of -1 reveal output that was never
        // written.
        std::vector<uint16_t> out(c.input.size() + 1, 0xAAAA);
        int length = -1;
        EXPECT_EQ(ConvertUtf8ToUtf16(c.input.data(), c.input.size(), out.data(), &length), c.ok);
        // This has to stop the test on a mismatch, since the next line uses the length as an
        // iterator offset.
        ASSERT_EQ(length, static_cast<int>(c.expected.size()));
        EXPECT_EQ(std::vector<uint16_t>(out.begin(), out.begin() + length), c.expected);
    }
}

TEST(ScriptingApi, StrictUtf16ConversionRefusesLoneSurrogates)
{
    const uint16_t units[] = {0x61, 0xDC00};
    const uint16_t* source = units;
    uint8_t buffer[8];
    uint8_t* target = buffer;
    EXPECT_EQ(ConvertUtf16ToUtf8(&source, units + 2, &target, buffer + sizeof(buffer), true), kUtfSourceIllegal);
    // In strict mode the source pointer stops on the offending unit, and the output keeps the one
    // byte already written for 0x61.
    EXPECT_EQ(source, units + 1);
    EXPECT_EQ(target, buffer + 1);

    // The converter advanced both pointers, so they are rewound before the second run.
    source = units;
    target = buffer;
    EXPECT_EQ(ConvertUtf16ToUtf8(&source, units + 2, &target, buffer + 2, false), kUtfTargetExhausted);
    EXPECT_EQ(target, buffer + 1); // the surrogate's three bytes do not fit
}

TEST(ScriptingApi, ArraysAreReadInPlace)
{
    ScriptingArray* numbers = ScriptingArrayNew(VortanCorlib::Int32(), 4, 3);
    ASSERT_NE(numbers, nullptr);
    EXPECT_EQ(ScriptingArrayLength(numbers), 3u);
    EXPECT_EQ(ScriptingArrayLengthSafe(numbers), 3u);
    EXPECT_EQ(ScriptingArrayLengthSafe(nullptr), 0u);
    // Elements start 32 bytes into the array object. Index 2 with 4-byte elements is therefore at
    // 32 + 8 = 40, which the typed view below must read back as 9.
    EXPECT_EQ(ScriptingArrayElementPtr(numbers, 0, 4), reinterpret_cast<unsigned char*>(numbers) + 32);
    *static_cast<int32_t*>(ScriptingArrayElementPtr(numbers, 2, 4)) = 9;
    EXPECT_EQ((*static_cast<System::ArrayOf<int32_t>*>(numbers))[2], 9);

    ScriptingArray* objects = ScriptingArrayNew(Calculator::StaticClass(), 8, 2);
    ScriptingObject* calculator = ScriptingObjectNew(Calculator::StaticClass());
    ScriptingArraySetRef(objects, 1, calculator);
    EXPECT_EQ(ScriptingArrayGetRef(objects, 1), calculator);
    // Slots of a new reference array start out null.
    EXPECT_EQ(ScriptingArrayGetRef(objects, 0), nullptr);
    EXPECT_EQ(ScriptingArrayElementRefPtr(objects, 1), ScriptingArrayElementPtr(objects, 1, 8));
    EXPECT_EQ(ScriptingArrayElementSize(ScriptingObjectGetClass(numbers)), 4);
}

TEST(ScriptingApi, NullHandlesAndNullClasses)
{
    // The count is compared with its earlier value, not with zero, since handles may exist before
    // this test starts.
    const int before = ScriptingGCHandleCount();
    EXPECT_EQ(ScriptingGCHandleNew(nullptr), kScriptingGCHandleNone);
    ScriptingGCHandleFree(kScriptingGCHandleNone);
    EXPECT_EQ(ScriptingGCHandleGetTarget(kScriptingGCHandleNone), nullptr);
    EXPECT_EQ(ScriptingGCHandleCount(), before);

    EXPECT_EQ(ScriptingClassGetSystemType(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassFromSystemType(nullptr), nullptr);
    EXPECT_EQ(ScriptingObjectNewOrNull(nullptr), nullptr);
    ScriptingSystemType* type = ScriptingClassGetSystemType(Calculator::StaticClass());
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(ScriptingClassFromSystemType(type), Calculator::StaticClass());
    EXPECT_EQ(ScriptingGCQueryZero(), 0);
}

TEST(ScriptingApi, ClassQueries)
{
    ScriptingClass* enumerator = CoroutineEnumerator::StaticClass();
    ScriptingClass* enumerable = System::Collections::IEnumerator::StaticClass();
    EXPECT_TRUE(ScriptingClassIsSubclassOf(enumerator, enumerable)); // interfaces count
    EXPECT_FALSE(ScriptingClassHasParent(enumerator, enumerable));   // base chain only
    EXPECT_TRUE(ScriptingClassHasParent(Leaf::StaticClass(), Base::StaticClass()));
    EXPECT_STREQ(ScriptingClassGetAssemblyName(Calculator::StaticClass()), "BridgeTests");

    dynamic_array<ScriptingMethod*> methods(MemoryLabel::Vortan);
    ScriptingClassGetMethods(Derived::StaticClass(), methods);
    // Only a minimum is required and names are searched for, so neither extra methods nor their
    // order matter.
    ASSERT_GE(methods.size(), 2u);
    std::vector<std::string> names;
    for (ScriptingMethod* method : methods)
        names.push_back(ScriptingMethodGetName(method));
    EXPECT_NE(std::find(names.begin(), names.end(), "Ping"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "Hook"), names.end());

    dynamic_array<ScriptingClass*> nested(MemoryLabel::Vortan);
    ScriptingClassGetNestedTypes(Outer::StaticClass(), nested);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0], Outer::Inner::StaticClass());

    // Looking up Base's Hook on a Leaf object must give Derived's override, which shows that the
    // object's own class decides and not the class the method was taken from.
    ScriptingObject* leaf = ScriptingObjectNew(Leaf::StaticClass());
    ScriptingMethod* baseHook = VortanApiClassGetMethodFromName(Base::StaticClass(), "Hook", 0);
    EXPECT_EQ(ScriptingObjectGetVirtualMethod(leaf, baseHook),
              VortanApiClassGetMethodFromName(Derived::StaticClass(), "Hook", 0));
}
