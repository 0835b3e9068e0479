/*
 * Checks what the runtime's metadata calls report about assemblies, classes, fields, methods and
 * type names. Lookups go from the domain to an assembly, its image, a class by namespace and name,
 * and then to members by name or by iterator. Classes are compared by pointer with the C++
 * StaticClass accessors, so both routes must end at one class object. Several tests index into
 * declaration order, so adding or moving a member in the shared test classes shifts their
 * expectations. A lookup that finds nothing is expected to give null, not to raise.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Tests/Platform/ScriptRuntime/TestScriptClasses.h"

using RuntimeTests::kImage;

namespace
{
VortanImage* TestImage()
{
    return VortanApiAssemblyGetImage(VortanApiDomainAssemblyOpen(VortanApiDomainGet(), kImage));
}

// Starts from a null iterator, which the call advances until it returns null. The order is kept
// and static fields are included, so callers can index by declaration position.
std::vector<VortanField*> FieldsOf(VortanClass* klass)
{
    std::vector<VortanField*> fields;
    void* iterator = nullptr;
    while (VortanField* field = VortanApiClassGetFields(klass, &iterator))
        fields.push_back(field);
    return fields;
}

// The name comes back in a buffer the caller must release, so it is copied before VortanApiFree.
// Handing the buffer on would leave the freeing to each caller.
std::string TypeName(VortanType* type)
{
    char* name = VortanApiTypeGetName(type);
    std::string copy = name;
    VortanApiFree(name);
    return copy;
}
} // namespace

TEST(Metadata, AssembliesOpenByNameWithOrWithoutExtension)
{
    VortanDomain* domain = VortanApiDomainGet();
    EXPECT_EQ(domain, VortanApiDomainGet());
    EXPECT_STREQ(VortanApiDomainGetFriendlyName(domain), "VORTAN Root Domain");
    // An ending of .dll or .exe makes no difference, so three spellings reach one assembly. The
    // assembly name has no extension, while the image reports .dll even when opened as .exe.
    for (const char* name : {"ScriptRuntimeTests.dll", "ScriptRuntimeTests", "ScriptRuntimeTests.exe"})
    {
        VortanAssembly* assembly = VortanApiDomainAssemblyOpen(domain, name);
        ASSERT_NE(assembly, nullptr) << name;
        EXPECT_STREQ(VortanApiAssemblyGetName(assembly), "ScriptRuntimeTests");
        EXPECT_STREQ(VortanApiImageGetName(VortanApiAssemblyGetImage(assembly)), "ScriptRuntimeTests.dll");
    }
    EXPECT_EQ(VortanApiDomainAssemblyOpen(domain, "Missing.dll"), nullptr);
    // The ending ".dl" is not a known extension, so it is not ignored and nothing matches.
    EXPECT_EQ(VortanApiDomainAssemblyOpen(domain, "ScriptRuntimeTests.dl"), nullptr);
    EXPECT_STREQ(VortanApiImageGetName(VortanApiGetCorlib()), "mscorlib.dll");
    EXPECT_EQ(VortanApiAssemblyGetImage(VortanApiDomainAssemblyOpen(domain, "mscorlib")), VortanApiGetCorlib());
}

TEST(Metadata, ClassesAreFoundByNamespaceAndName)
{
    VortanImage* corlib = VortanApiGetCorlib();
    struct Case
    {
        VortanImage* image;
        const char* namespaze;
        const char* name;
        VortanClass* expected;
    };
    // A slash leads from an outer class into a nested one. The rows that expect null each spoil
    // one part of the key: the nested name, its outer prefix, the namespace or the image.
    const Case cases[] = {
        {corlib, "System", "Object", VortanCorlib::Object()},
        {corlib, "System", "String", System::String::StaticClass()},
        {corlib, "System", "Int32", VortanCorlib::Int32()},
        {corlib, "System", "NullReferenceException", System::NullReferenceException::StaticClass()},
        {corlib, "System", "MissingMethodException", System::MissingMethodException::StaticClass()},
        {corlib, "System.Collections", "IEnumerator", System::Collections::IEnumerator::StaticClass()},
        {corlib, "System", "MulticastDelegate", System::MulticastDelegate::StaticClass()},
        {corlib, "System", "Type", System::Type::StaticClass()},
        {TestImage(), "RuntimeTests", "Counter", RuntimeTests::Counter::StaticClass()},
        {TestImage(), "RuntimeTests", "Outer/Inner", RuntimeTests::Outer::Inner::StaticClass()},
        {TestImage(), "RuntimeTests", "Outer/Missing", nullptr},
        {TestImage(), "RuntimeTests", "Inner", nullptr}, // nested classes only through their outer class
        {TestImage(), "Other", "Counter", nullptr},
        {corlib, "RuntimeTests", "Counter", nullptr}, // another image
    };
    for (const Case& c : cases)
        EXPECT_EQ(VortanApiClassFromName(c.image, c.namespaze, c.name), c.expected) << c.namespaze << "." << c.name;

    VortanClass* inner = RuntimeTests::Outer::Inner::StaticClass();
    EXPECT_EQ(VortanApiClassGetDeclaringType(inner), RuntimeTests::Outer::StaticClass());
    // A nested class answers with the namespace of its outer class, though a lookup by name needs
    // the outer prefix.
    EXPECT_STREQ(VortanApiClassGetNamespace(inner), "RuntimeTests");
    EXPECT_EQ(VortanApiClassGetImage(inner), TestImage());
    void* iterator = nullptr;
    EXPECT_EQ(VortanApiClassGetNestedTypes(RuntimeTests::Outer::StaticClass(), &iterator), inner);
    EXPECT_EQ(VortanApiClassGetNestedTypes(RuntimeTests::Outer::StaticClass(), &iterator), nullptr);
}

TEST(Metadata, ClassRelationsAndKinds)
{
    VortanClass* counter = RuntimeTests::Counter::StaticClass();
    VortanClass* loud = RuntimeTests::LoudCounter::StaticClass();
    VortanClass* enumerator = System::Collections::IEnumerator::StaticClass();
    VortanClass* countdown = RuntimeTests::Countdown::StaticClass();
    VortanClass* mood = VortanEnumTraits<RuntimeTests::Mood>::StaticClass();

    EXPECT_EQ(VortanApiClassGetParent(loud), counter);
    EXPECT_EQ(VortanApiClassGetParent(counter), VortanCorlib::Object());
    EXPECT_EQ(VortanApiClassGetParent(VortanCorlib::Object()), nullptr);
    EXPECT_TRUE(VortanApiClassIsSubclassOf(loud, counter, false));
    EXPECT_TRUE(VortanApiClassIsSubclassOf(loud, loud, false));
    EXPECT_FALSE(VortanApiClassIsSubclassOf(counter, loud, false));
    EXPECT_TRUE(VortanApiClassIsSubclassOf(countdown, enumerator, true));
    EXPECT_FALSE(VortanApiClassIsSubclassOf(countdown, enumerator, false)) << "interfaces count only when asked";
    EXPECT_TRUE(VortanApiClassIsSubclassOf(System::ArgumentNullException::StaticClass(),
                                           System::Exception::StaticClass(), false));
    // Arrays follow their elements in one direction: LoudCounter[] passes as Counter[] because
    // LoudCounter derives from Counter, but not the reverse.
    EXPECT_TRUE(VortanApiClassIsSubclassOf(VortanApiArrayClassGet(loud, 1), VortanApiArrayClassGet(counter, 1), false));
    EXPECT_FALSE(VortanApiClassIsSubclassOf(VortanApiArrayClassGet(counter, 1), VortanApiArrayClassGet(loud, 1), false));

    EXPECT_TRUE(VortanApiClassIsInterface(enumerator));
    EXPECT_TRUE(VortanApiClassIsValueType(RuntimeTests::Point::StaticClass()));
    EXPECT_TRUE(VortanApiClassIsValueType(mood));
    EXPECT_TRUE(VortanApiClassIsEnum(mood));
    EXPECT_FALSE(VortanApiClassIsValueType(counter));
    // An enum's class is a value type whose underlying type is reported apart: I4 for Mood, and
    // null for a class that is no enum.
    EXPECT_EQ(VortanApiTypeGetTypeCode(VortanApiClassGetEnumBaseType(mood)), kVortanTypeI4);
    EXPECT_EQ(VortanApiClassGetEnumBaseType(counter), nullptr);
    EXPECT_TRUE(VortanApiClassIsAbstract(System::Delegate::StaticClass()));
    EXPECT_TRUE(VortanApiClassHasAttribute(counter, RuntimeTests::TagAttribute::StaticClass()));
    // LoudCounter derives from Counter yet has no tag: the question is answered for the class
    // itself, not for its bases.
    EXPECT_FALSE(VortanApiClassHasAttribute(loud, RuntimeTests::TagAttribute::StaticClass()));
    // Attribute values as the class declared them, in declaration order.
    const VortanAttributeArgument* arguments = nullptr;
    // Starts at -1 so that the 0 checked below can only come from the call.
    int argumentCount = -1;
    // Counter carries the same attribute class twice. Index 0 has no arguments and gives a null
    // list with count 0, index 1 has five, and index 2 is past the end and returns null, which is
    // how a caller walking the attributes knows when to stop.
    EXPECT_EQ(VortanApiClassGetAttribute(counter, 0, &arguments, &argumentCount), RuntimeTests::TagAttribute::StaticClass());
    EXPECT_EQ(argumentCount, 0);
    EXPECT_EQ(arguments, nullptr);
    ASSERT_EQ(VortanApiClassGetAttribute(counter, 1, &arguments, &argumentCount), RuntimeTests::TagAttribute::StaticClass());
    ASSERT_EQ(argumentCount, 5);
    EXPECT_EQ(arguments[0].kind, VortanAttributeArgument::kInteger);
    EXPECT_EQ(arguments[0].integer, -100);
    EXPECT_EQ(arguments[1].kind, VortanAttributeArgument::kFloat);
    EXPECT_DOUBLE_EQ(arguments[1].floating, 2.5);
    EXPECT_EQ(arguments[2].kind, VortanAttributeArgument::kString);
    EXPECT_STREQ(arguments[2].string, "display");
    EXPECT_EQ(arguments[3].kind, VortanAttributeArgument::kClass);
    EXPECT_EQ(arguments[3].klass, loud);
    EXPECT_EQ(arguments[4].integer, 1);
    EXPECT_EQ(VortanApiClassGetAttribute(counter, 2, &arguments, &argumentCount), nullptr);
    EXPECT_EQ(VortanApiClassGetAttribute(loud, 0, &arguments, &argumentCount), nullptr);
    EXPECT_NE(VortanApiClassGetFlags(counter) & kVortanTypeAttrSerializable, 0u);
    // Instance fields start at offset 16, after the object header, so the total is 16 + 24 = 40
    // bytes. Changing Counter's instance fields can change this sum.
    EXPECT_EQ(VortanApiClassGetInstanceSize(counter), 16 + 8 + 4 + 4 + 8);

    // One reflection object per class, and back.
    System::Type* type = VortanApiClassGetSystemType(counter);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(VortanApiClassGetSystemType(counter), type);
    EXPECT_EQ(VortanApiClassFromSystemType(type), counter);
    EXPECT_EQ(VortanApiClassFromSystemType(nullptr), nullptr);
    EXPECT_EQ(VortanNew<RuntimeTests::Counter>()->GetType(), type);
}

TEST(Metadata, FieldsCarryTypeCodesOffsetsAndFlags)
{
    struct Case
    {
        const char* name;
        int32_t typeCode;
        // For an array this is the element class, not the array class: m_Counters expects Counter.
        // The other rows give the field type's own class.
        VortanClass* klass;
    };
    VortanClass* counter = RuntimeTests::Counter::StaticClass();
    const Case cases[] = {
        {"m_Flag", kVortanTypeBoolean, VortanCorlib::Boolean()},
        {"m_Letter", kVortanTypeChar, VortanCorlib::Char()},
        {"m_Tiny", kVortanTypeI1, VortanCorlib::SByte()},
        {"m_Byte", kVortanTypeU1, VortanCorlib::Byte()},
        {"m_Short", kVortanTypeI2, VortanCorlib::Int16()},
        {"m_UShort", kVortanTypeU2, VortanCorlib::UInt16()},
        {"m_Int", kVortanTypeI4, VortanCorlib::Int32()},
        {"m_UInt", kVortanTypeU4, VortanCorlib::UInt32()},
        {"m_Long", kVortanTypeI8, VortanCorlib::Int64()},
        {"m_ULong", kVortanTypeU8, VortanCorlib::UInt64()},
        {"m_Float", kVortanTypeR4, VortanCorlib::Single()},
        {"m_Double", kVortanTypeR8, VortanCorlib::Double()},
        {"m_Text", kVortanTypeString, System::String::StaticClass()},
        {"m_Point", kVortanTypeValueType, RuntimeTests::Point::StaticClass()},
        {"m_Mood", kVortanTypeValueType, VortanEnumTraits<RuntimeTests::Mood>::StaticClass()},
        {"m_Counter", kVortanTypeClass, counter},
        {"m_Anything", kVortanTypeObject, VortanCorlib::Object()},
        {"m_Numbers", kVortanTypeSZArray, VortanCorlib::Int32()},
        {"m_Counters", kVortanTypeSZArray, counter},
        {"m_List", kVortanTypeGenericInst, System::Collections::Generic::List<RuntimeTests::Counter*>::StaticClass()},
        {"m_Handle", kVortanTypeI, VortanCorlib::IntPtr()},
    };
    const std::vector<VortanField*> fields = FieldsOf(RuntimeTests::Holder::StaticClass());
    // 23 fields: the 21 in the table, m_Table at index 20 and a static field at index 22. The loop
    // reaches index 21 and later checks use 22, so a wrong size has to stop the test here.
    ASSERT_EQ(fields.size(), 23u);
    // One below 16, the first offset after the header, so the first field passes the greater-than
    // check and an offset inside the header does not.
    int32_t previousOffset = 15;
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        VortanField* field = fields[i < 20 ? i : i + 1]; // declaration order; m_Table sits before m_Handle
        EXPECT_STREQ(VortanApiFieldGetName(field), c.name);
        EXPECT_EQ(VortanApiTypeGetTypeCode(VortanApiFieldGetType(field)), c.typeCode);
        EXPECT_EQ(VortanApiTypeGetClassOrElementClass(VortanApiFieldGetType(field)), c.klass);
        EXPECT_GT(VortanApiFieldGetOffset(field), previousOffset) << "offsets grow in declaration order";
        previousOffset = VortanApiFieldGetOffset(field);
        EXPECT_EQ(VortanApiFieldGetParent(field), RuntimeTests::Holder::StaticClass());
    }
    EXPECT_EQ(VortanApiFieldGetOffset(fields[0]), 16);
    // Index 20 is m_Table, the one the loop stepped over. Under this mask its flags must come down
    // to the not-serialized flag alone.
    EXPECT_EQ(VortanApiFieldGetFlags(fields[20]) & 0xB0u, kVortanFieldAttrNotSerialized);
    EXPECT_EQ(VortanApiFieldGetFlags(fields[22]) & kVortanFieldAttrStatic, kVortanFieldAttrStatic);
    // A static field has no place inside an instance; -1 says so and must not be used as an
    // offset.
    EXPECT_EQ(VortanApiFieldGetOffset(fields[22]), -1);

    // Value-type field offsets count the box header; fields of bases are found by name.
    EXPECT_EQ(VortanApiFieldGetOffset(VortanApiClassGetFieldFromName(RuntimeTests::Point::StaticClass(), "y")), 20);
    VortanField* label = VortanApiClassGetFieldFromName(RuntimeTests::LoudCounter::StaticClass(), "m_Label");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(VortanApiFieldGetParent(label), counter);
    EXPECT_TRUE(VortanApiFieldHasAttribute(label, RuntimeTests::TagAttribute::StaticClass()));
    // A field attribute keeps its constructor arguments too (a former field name, for example).
    const VortanAttributeArgument* arguments = nullptr;
    int argumentCount = -1;
    EXPECT_EQ(VortanApiFieldGetAttribute(label, 0, &arguments, &argumentCount), RuntimeTests::TagAttribute::StaticClass());
    EXPECT_EQ(argumentCount, 0);
    // As with classes, the index runs over the field's attributes in order: 0 is the bare tag, 1
    // the tag with one argument, 2 the end.
    ASSERT_EQ(VortanApiFieldGetAttribute(label, 1, &arguments, &argumentCount), RuntimeTests::TagAttribute::StaticClass());
    ASSERT_EQ(argumentCount, 1);
    EXPECT_STREQ(arguments[0].string, "formerLabel");
    EXPECT_EQ(VortanApiFieldGetAttribute(label, 2, &arguments, &argumentCount), nullptr);
    EXPECT_FALSE(VortanApiFieldHasAttribute(VortanApiClassGetFieldFromName(counter, "m_Count"),
                                            RuntimeTests::TagAttribute::StaticClass()));
    EXPECT_EQ(VortanApiClassGetFieldFromName(counter, "m_Volume"), nullptr) << "derived fields are not the base's";
}

TEST(Metadata, StaticAndLiteralFieldsHoldTheirValues)
{
    VortanField* made = VortanApiClassGetFieldFromName(RuntimeTests::Counter::StaticClass(), "s_Made");
    ASSERT_NE(made, nullptr);
    const int32_t value = 41;
    // Takes the address of the value, not the value. The write lands in the C++ static itself,
    // which the direct read of s_Made proves.
    VortanApiFieldStaticSetValue(made, &value);
    EXPECT_EQ(RuntimeTests::Counter::s_Made, 41);
    int32_t read = 0;
    VortanApiFieldStaticGetValue(made, &read);
    EXPECT_EQ(read, 41);

    VortanField* angry = VortanApiClassGetFieldFromName(VortanEnumTraits<RuntimeTests::Mood>::StaticClass(), "Angry");
    ASSERT_NE(angry, nullptr);
    EXPECT_NE(VortanApiFieldGetFlags(angry) & kVortanFieldAttrLiteral, 0u);
    // A literal is read through the same call as a static field. The variable still holds 41 here,
    // so 7 cannot be left over from the earlier read.
    VortanApiFieldStaticGetValue(angry, &read);
    EXPECT_EQ(read, 7);
}

TEST(Metadata, ListKeepsItsStaticFieldFirstThenItemsCountAndVersion)
{
    VortanClass* list = System::Collections::Generic::List<int32_t>::StaticClass();
    // int32_t and int name one C++ type here, so both spellings have to give one instantiation and
    // one class.
    EXPECT_EQ(list, System::Collections::Generic::List<int>::StaticClass());
    EXPECT_STREQ(VortanApiClassGetName(list), "List`1");
    EXPECT_EQ(VortanApiClassGetImage(list), VortanApiGetCorlib());
    // The list of integers is an instance of a generic class, while the lookup by name below finds
    // the definition. Both are called List`1, with the 1 for one type parameter, but the instance
    // is inflated and the definition is generic.
    EXPECT_TRUE(VortanApiClassIsInflated(list));
    EXPECT_FALSE(VortanApiClassIsGeneric(list));
    VortanClass* definition = VortanApiClassFromName(VortanApiGetCorlib(), "System.Collections.Generic", "List`1");
    ASSERT_NE(definition, nullptr);
    EXPECT_TRUE(VortanApiClassIsGeneric(definition));
    EXPECT_NE(VortanApiClassFromName(VortanApiGetCorlib(), "System.Collections.Generic", "Dictionary`2"), nullptr);

    const std::vector<VortanField*> fields = FieldsOf(list);
    // At least four, because only the first four are fixed. Index 0 is static and takes no
    // instance space, so _items starts at 16; as an 8-byte reference it puts the next field at 24,
    // and that 4-byte integer puts the last at 28. Code that reads a list by offset depends on
    // this order.
    ASSERT_GE(fields.size(), 4u);
    EXPECT_NE(VortanApiFieldGetFlags(fields[0]) & kVortanFieldAttrStatic, 0u);
    EXPECT_STREQ(VortanApiFieldGetName(fields[1]), "_items");
    EXPECT_EQ(VortanApiFieldGetOffset(fields[1]), 16);
    EXPECT_EQ(VortanApiTypeGetTypeCode(VortanApiFieldGetType(fields[1])), kVortanTypeSZArray);
    EXPECT_EQ(VortanApiTypeGetClassOrElementClass(VortanApiFieldGetType(fields[1])), VortanCorlib::Int32());
    EXPECT_EQ(VortanApiFieldGetOffset(fields[2]), 24);
    EXPECT_EQ(VortanApiTypeGetTypeCode(VortanApiFieldGetType(fields[2])), kVortanTypeI4);
    EXPECT_EQ(VortanApiFieldGetOffset(fields[3]), 28);
}

TEST(Metadata, MethodsCarrySignaturesAndAttributes)
{
    VortanClass* counter = RuntimeTests::Counter::StaticClass();
    // Passing -1 accepts any parameter count. A real count must match, which is why Swap is found
    // with 2 and not with 1.
    VortanMethod* choose = VortanApiClassGetMethodFromName(counter, "Choose", -1);
    ASSERT_NE(choose, nullptr);
    EXPECT_EQ(VortanApiMethodGetClass(choose), counter);
    EXPECT_TRUE(VortanApiMethodIsInstance(choose));
    EXPECT_EQ(VortanApiMethodGetParamCount(choose), 3);
    EXPECT_EQ(VortanApiTypeGetTypeCode(VortanApiMethodGetParamType(choose, 0)), kVortanTypeBoolean);
    EXPECT_EQ(VortanApiTypeGetTypeCode(VortanApiMethodGetParamType(choose, 1)), kVortanTypeI8);
    EXPECT_EQ(VortanApiTypeGetTypeCode(VortanApiMethodGetParamType(choose, 2)), kVortanTypeR8);
    // One past the last parameter gives null, not an error.
    EXPECT_EQ(VortanApiMethodGetParamType(choose, 3), nullptr);
    EXPECT_EQ(VortanApiTypeGetTypeCode(VortanApiMethodGetReturnType(choose)), kVortanTypeBoolean);

    VortanMethod* swap = VortanApiClassGetMethodFromName(counter, "Swap", 2);
    ASSERT_NE(swap, nullptr);
    EXPECT_FALSE(VortanApiMethodIsInstance(swap));
    EXPECT_TRUE(VortanApiTypeIsByRef(VortanApiMethodGetParamType(swap, 0)));
    // A by-ref parameter keeps the name of the type it refers to and adds an ampersand.
    EXPECT_EQ(TypeName(VortanApiMethodGetParamType(swap, 0)), "System.Int32&");
    EXPECT_EQ(VortanApiClassGetMethodFromName(counter, "Swap", 1), nullptr);
    EXPECT_EQ(VortanApiClassGetMethodFromName(counter, "Missing", -1), nullptr);
    EXPECT_EQ(VortanApiTypeGetTypeCode(VortanApiMethodGetReturnType(swap)), kVortanTypeVoid);

    EXPECT_TRUE(VortanApiMethodHasAttribute(VortanApiClassGetMethodFromName(counter, "Describe", 0),
                                            RuntimeTests::TagAttribute::StaticClass()));
    // The C++ default constructor is the managed parameterless constructor.
    EXPECT_NE(VortanApiClassGetMethodFromName(counter, ".ctor", 0), nullptr);
    EXPECT_EQ(VortanApiClassGetMethodFromName(System::String::StaticClass(), ".ctor", 0), nullptr);

    std::vector<std::string> names;
    void* iterator = nullptr;
    while (VortanMethod* method = VortanApiClassGetMethods(counter, &iterator))
        names.push_back(VortanApiMethodGetName(method));
    // The constructor comes first, then the methods in declaration order, so a method added to
    // Counter has to be added here too.
    EXPECT_EQ(names, (std::vector<std::string>{".ctor", "Add", "Describe", "Fail", "Choose", "Twice", "Swap"}));
}

TEST(Metadata, TypeNamesSpellArraysNestingAndGenericArguments)
{
    struct Case
    {
        VortanClass* klass;
        const char* name;
    };
    // Full names put [] after an array's element, a slash before a nested class and the arguments
    // of a generic class in brackets.
    const Case cases[] = {
        {VortanCorlib::Int32(), "System.Int32"},
        {VortanApiArrayClassGet(RuntimeTests::Counter::StaticClass(), 1), "RuntimeTests.Counter[]"},
        {RuntimeTests::Outer::Inner::StaticClass(), "RuntimeTests.Outer/Inner"},
        {System::Collections::Generic::List<System::String*>::StaticClass(),
         "System.Collections.Generic.List`1[System.String]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TypeName(VortanApiClassGetType(c.klass)), c.name);
    EXPECT_STREQ(VortanApiClassGetName(VortanApiArrayClassGet(VortanCorlib::Int32(), 1)), "Int32[]");
}
