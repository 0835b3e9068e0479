/*
 * Checks where the runtime puts the parts of its objects by reading raw bytes at fixed offsets and
 * comparing them with what the API functions report. It goes from the common 16-byte header to
 * strings, arrays and boxed values, so a change in one of these layouts fails here. The last two
 * tests cover the values and lifetime of GC handles and the conversion between UTF-8 and UTF-16.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Runtime/Foundation/Text/UtfConversion.h"
#include "Tests/Platform/ScriptRuntime/TestScriptClasses.h"

// The layout facts engine code reads at fixed offsets, checked on objects the runtime made.
namespace
{
// Copying the bytes allows a read at any offset, whatever its alignment, and avoids reading the
// object through an unrelated pointer type. T must be trivially copyable.
template <class T>
T ReadAt(const void* object, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const unsigned char*>(object) + offset, sizeof(T));
    return value;
}
} // namespace

TEST(ManagedLayout, ObjectsStartWithClassPointerAndMonitorWord)
{
    RuntimeTests::Counter* counter = VortanNew<RuntimeTests::Counter>();
    EXPECT_EQ(ReadAt<VortanClass*>(counter, 0), RuntimeTests::Counter::StaticClass());
    EXPECT_EQ(ReadAt<void*>(counter, 8), nullptr);
    EXPECT_EQ(VortanApiObjectGetClass(counter), RuntimeTests::Counter::StaticClass());
    // The engine keeps a wrapper's native pointer as its first field.
    VortanField* native = VortanApiClassGetFieldFromName(RuntimeTests::Counter::StaticClass(), "m_Native");
    ASSERT_NE(native, nullptr);
    // The first field follows the header: 8 bytes of class pointer and 8 bytes of monitor word.
    EXPECT_EQ(VortanApiFieldGetOffset(native), 16);
}

TEST(ManagedLayout, StringsHoldLengthAt16AndUnitsFrom20)
{
    System::String* text = VortanApiStringNew("h\xC3\xA9\xE2\x82\xAC!"); // h, é, €, !
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(ReadAt<int32_t>(text, 16), 4);
    // The last 0 is the terminator. It is stored after the units but not counted, so the length is
    // 4 while five units are read.
    const uint16_t expected[] = {0x68, 0xE9, 0x20AC, 0x21, 0};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(ReadAt<uint16_t>(text, 20 + 2 * i), expected[i]) << "unit " << i;
    EXPECT_EQ(VortanApiStringLength(text), 4);
    EXPECT_EQ(VortanApiStringChars(text), reinterpret_cast<const uint16_t*>(reinterpret_cast<char*>(text) + 20));
    EXPECT_EQ(VortanApiStringLength(nullptr), 0);
    EXPECT_EQ(VortanApiStringChars(nullptr), nullptr);
}

TEST(ManagedLayout, ArraysHoldLengthAt24AndElementsFrom32)
{
    struct Case
    {
        VortanClass* element;
        int32_t elementSize;
    };
    // Value types lie in the array itself, so Point takes 8 bytes for its two floats. Classes such
    // as Counter and String take 8 bytes for a pointer, whatever the size of their objects.
    const Case cases[] = {
        {VortanCorlib::Byte(), 1},
        {VortanCorlib::Int16(), 2},
        {VortanCorlib::Int32(), 4},
        {VortanCorlib::Double(), 8},
        {RuntimeTests::Point::StaticClass(), 8},
        {VortanEnumTraits<RuntimeTests::Mood>::StaticClass(), 4},
        {RuntimeTests::Counter::StaticClass(), 8},
        {System::String::StaticClass(), 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(VortanApiClassGetName(c.element));
        System::Array* array = VortanApiArrayNew(c.element, 5);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(ReadAt<void*>(array, 16), nullptr);
        EXPECT_EQ(ReadAt<uint64_t>(array, 24), 5u);
        EXPECT_EQ(VortanApiArrayLength(array), 5u);
        EXPECT_EQ(VortanApiClassArrayElementSize(c.element), c.elementSize);
        // Takes the array's class, while the call above takes the element's class; both must give
        // the same size.
        EXPECT_EQ(VortanApiArrayElementSize(VortanApiObjectGetClass(array)), c.elementSize);
        EXPECT_EQ(VortanApiArrayClassGet(c.element, 1), VortanApiObjectGetClass(array));
        for (int i = 0; i < 5 * c.elementSize; ++i)
            ASSERT_EQ(ReadAt<uint8_t>(array, 32 + i), 0) << "elements start zeroed";
    }

    System::ArrayOf<int32_t>* numbers = System::ArrayOf<int32_t>::New(3);
    (*numbers)[2] = 0x12345678;
    // Element 2 of 4-byte integers starts at 32 + 2 * 4 = 40.
    EXPECT_EQ(ReadAt<int32_t>(numbers, 32 + 8), 0x12345678);
    // A rank of 2 gives no class.
    EXPECT_EQ(VortanApiArrayClassGet(VortanCorlib::Int32(), 2), nullptr);
}

TEST(ManagedLayout, BoxedDataStartsAt16)
{
    const double value = 1.25;
    System::Object* box = VortanApiValueBox(VortanCorlib::Double(), &value);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(ReadAt<double>(box, 16), 1.25);
    EXPECT_EQ(VortanApiObjectUnbox(box), reinterpret_cast<char*>(box) + 16);
    EXPECT_EQ(VortanApiObjectGetClass(box), VortanCorlib::Double());

    RuntimeTests::Point point{3.0f, 4.0f};
    System::Object* boxedPoint = VortanBoxValue(point);
    // The second float of the point: 16 bytes of header and 4 bytes of x.
    EXPECT_EQ(ReadAt<float>(boxedPoint, 20), 4.0f);
    // The instance size counts the header, unlike the 8 bytes the same type takes as an array
    // element.
    EXPECT_EQ(VortanApiClassGetInstanceSize(RuntimeTests::Point::StaticClass()), 16 + 8);
    // A reference class has no box.
    EXPECT_EQ(VortanApiValueBox(RuntimeTests::Counter::StaticClass(), &point), nullptr);
}

TEST(ManagedLayout, HandlesAreNeverZero)
{
    System::Object* object = VortanNew<RuntimeTests::Counter>();
    const VortanGCHandle strong = VortanApiGCHandleNew(object, false);
    const VortanGCHandle pinned = VortanApiGCHandleNew(object, true);
    const VortanGCHandle weak = VortanApiGCHandleNewWeakRef(object);
    for (VortanGCHandle handle : {strong, pinned, weak})
    {
        EXPECT_NE(handle, 0u);
        // The handle value with all bits set is never given out either.
        EXPECT_NE(handle, 0xFFFFFFFFu);
        EXPECT_EQ(VortanApiGCHandleGetTarget(handle), object);
    }
    EXPECT_NE(strong, pinned);
    // Zero stands for no handle: a null object yields it, and looking it up gives null.
    EXPECT_EQ(VortanApiGCHandleNew(nullptr, false), 0u);
    EXPECT_EQ(VortanApiGCHandleGetTarget(0), nullptr);
    VortanApiGCHandleFree(0); // ignored
    // Taken while the three handles are alive and compared as a difference, so handles held
    // elsewhere do not matter. Freeing each one twice must lower the count by 3, not by 6.
    const int before = VortanApiGCHandleCount();
    for (VortanGCHandle handle : {strong, pinned, weak})
    {
        VortanApiGCHandleFree(handle);
        VortanApiGCHandleFree(handle); // a second free is ignored
        EXPECT_EQ(VortanApiGCHandleGetTarget(handle), nullptr);
    }
    EXPECT_EQ(VortanApiGCHandleCount(), before - 3);
}

TEST(ManagedLayout, Utf8DecodesToUtf16AndBack)
{
    struct Case
    {
        std::string utf8;
        std::vector<uint16_t> units;
        // Differs from the input where that is malformed, since the replacement character is what
        // gets encoded back.
        std::string backToUtf8;
    };
    // Replacement goes by malformed sequence: the two bytes C0 AF give two replacement characters,
    // while E2 82, the start of one unfinished character, gives a single one. Code point 1F600
    // becomes a pair: less 10000 it is F600, whose upper ten bits 3D give D83D and whose lower ten
    // bits 200 give DE00.
    const Case cases[] = {
        {"abc", {0x61, 0x62, 0x63}, "abc"},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"}, // beyond the basic plane: a pair
        {"\xC0\xAF", {0xFFFD, 0xFFFD}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong: each byte replaced
        {"a\xE2\x82", {0x61, 0xFFFD}, "a\xEF\xBF\xBD"},              // truncated at the end
        {"", {}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.backToUtf8);
        System::String* string = System::String::New(c.utf8.c_str(), c.utf8.size());
        ASSERT_EQ(string->Length(), static_cast<int32_t>(c.units.size()));
        for (size_t i = 0; i < c.units.size(); ++i)
            EXPECT_EQ(string->Chars()[i], c.units[i]);
        EXPECT_EQ(string->ToUtf8(), c.backToUtf8);
        // The caller owns this buffer and must return it through VortanApiFree, after the last
        // read of it.
        char* copy = VortanApiStringToUtf8(string);
        EXPECT_EQ(std::string(copy), c.backToUtf8);
        VortanApiFree(copy);
    }
    const uint16_t lone[] = {0xD83D, 0x61};
    // Half of a pair followed by an ordinary unit is replaced, and the unit after it is kept. The
    // literal is split because the letter a would otherwise be read as one more hex digit of the
    // escape.
    EXPECT_EQ(ConvertUtf16ToUtf8Replacing(lone, 2), "\xEF\xBF\xBD" "a");
    EXPECT_EQ(VortanApiStringNew(nullptr), nullptr);
    EXPECT_EQ(VortanApiStringToUtf8(nullptr), nullptr);
}
