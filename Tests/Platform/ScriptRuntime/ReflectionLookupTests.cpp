/*
 * Checks finding methods and types by name at run time, and a few library classes: the generic
 * stack, the string builder and the compare-and-exchange call. Shape and its subclass Circle,
 * registered in an image of their own, supply overloads, a static method and members of differing
 * access. Method lookups go through Types and Find, which turn classes into a Type array, ask
 * GetMethod and unwrap the result. What counts for access is the flag given at registration, since
 * the C++ methods are public throughout.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Platform/ScriptRuntime/VortanReflection.h"
#include "Platform/ScriptRuntime/VortanStringBuilder.h"
#include "Tests/Platform/ScriptRuntime/TestScriptClasses.h"

namespace LookupTests
{
constexpr const char* kImage = "LookupTests.dll";

class Shape : public System::Object
{
    VORTAN_CLASS(Shape, System::Object)

public:
    void Resize(float) {}
    void Resize(int32_t) {}
    void Hidden(System::String*) {}
    static void Make(int32_t) {}
};

class Circle : public Shape
{
    VORTAN_CLASS(Circle, Shape)

public:
    void Tint(System::String*) {}
};
} // namespace LookupTests

using namespace LookupTests;
using System::Reflection::kBindingInstance;
using System::Reflection::kBindingNonPublic;
using System::Reflection::kBindingPublic;
using System::Reflection::kBindingStatic;

VORTAN_CLASS_BEGIN(Shape, kImage, "Lookup.Shapes", "Shape", kVortanTypeAttrPublic)
    VORTAN_METHOD_OVERLOAD(Resize, void (ThisClass::*)(float), kVortanMethodAttrPublic);
    // Naming the pointer type picks the overload; &ThisClass::Resize alone would be ambiguous with
    // two of them.
    VORTAN_METHOD_OVERLOAD(Resize, void (ThisClass::*)(int32_t), kVortanMethodAttrPublic);
    VORTAN_METHOD(Hidden, kVortanMethodAttrPrivate);
    VORTAN_METHOD(Make, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Circle, kImage, "Lookup.Shapes", "Circle", kVortanTypeAttrPublic)
    VORTAN_METHOD(Tint, kVortanMethodAttrFamily);
VORTAN_CLASS_END()

namespace
{
System::ArrayOf<System::Type*>* Types(std::initializer_list<VortanClass*> classes)
{
    // An empty list gives an array of length 0, which asks for a method without parameters, not
    // for any signature.
    System::ArrayOf<System::Type*>* types = System::ArrayOf<System::Type*>::New(static_cast<int64_t>(classes.size()));
    int32_t i = 0;
    for (VortanClass* klass : classes)
        types->Data()[i++] = VortanApiClassGetSystemType(klass);
    return types;
}

VortanMethod* Find(VortanClass* klass, const char* name, int32_t flags, std::initializer_list<VortanClass*> classes)
{
    System::Reflection::MethodInfo* info =
        VortanApiClassGetSystemType(klass)->GetMethod(System::String::New(name), flags, Types(classes));
    return info != nullptr ? info->m_Method : nullptr;
}
} // namespace

TEST(ReflectionLookup, MethodsByExactParameterTypesAndBindingFlags)
{
    // Covers public and non-public instance methods. Static ones need kBindingStatic, which is why
    // Make is missed with this set.
    constexpr int32_t kInstanceAny = kBindingInstance | kBindingPublic | kBindingNonPublic;
    VortanMethod* byFloat = Find(Shape::StaticClass(), "Resize", kInstanceAny, {VortanCorlib::Single()});
    VortanMethod* byInt = Find(Shape::StaticClass(), "Resize", kInstanceAny, {VortanCorlib::Int32()});
    ASSERT_NE(byFloat, nullptr);
    ASSERT_NE(byInt, nullptr);
    EXPECT_NE(byFloat, byInt);
    EXPECT_EQ(byInt->parameters[0], &VortanCorlib::Int32()->byvalType);
    // No conversion is tried: a Double does not settle for the float overload.
    EXPECT_EQ(Find(Shape::StaticClass(), "Resize", kInstanceAny, {VortanCorlib::Double()}), nullptr);
    EXPECT_EQ(Find(Shape::StaticClass(), "Resize", kInstanceAny, {}), nullptr);

    // Access and static-ness follow the flags; a static method is not an instance method.
    EXPECT_EQ(Find(Shape::StaticClass(), "Hidden", kBindingInstance | kBindingPublic, {System::String::StaticClass()}), nullptr);
    EXPECT_NE(Find(Shape::StaticClass(), "Hidden", kInstanceAny, {System::String::StaticClass()}), nullptr);
    EXPECT_EQ(Find(Shape::StaticClass(), "Make", kInstanceAny, {VortanCorlib::Int32()}), nullptr);
    EXPECT_NE(Find(Shape::StaticClass(), "Make", kBindingStatic | kBindingPublic, {VortanCorlib::Int32()}), nullptr);

    // Inherited methods are found from a derived class, except the base's private ones.
    EXPECT_EQ(Find(Circle::StaticClass(), "Resize", kInstanceAny, {VortanCorlib::Int32()}), byInt);
    EXPECT_EQ(Find(Circle::StaticClass(), "Hidden", kInstanceAny, {System::String::StaticClass()}), nullptr);
    // The same query as the one that found Resize through Circle; the added flag alone keeps the
    // search from reaching Shape.
    EXPECT_EQ(Find(Circle::StaticClass(), "Resize", kInstanceAny | System::Reflection::kBindingDeclaredOnly,
                   {VortanCorlib::Int32()}),
              nullptr);
}

TEST(ReflectionLookup, ParameterListsAndThePrimitiveTest)
{
    // Tint is registered with family access, which the non-public flag covers, so the public flag
    // is not needed here.
    System::Reflection::MethodInfo* info = System::Reflection::MethodInfo::For(
        VortanFindMethodExact(Circle::StaticClass(), "Tint", kBindingInstance | kBindingNonPublic, {System::String::StaticClass()}));
    ASSERT_NE(info, nullptr);
    System::ArrayOf<System::Reflection::ParameterInfo*>* parameters = info->GetParameters();
    ASSERT_EQ(parameters->Length(), 1);
    EXPECT_EQ(parameters->Data()[0]->get_ParameterType()->m_Class, System::String::StaticClass());
    EXPECT_EQ(parameters->Data()[0]->get_Position(), 0);

    EXPECT_TRUE(VortanApiClassGetSystemType(VortanCorlib::Int32())->get_IsPrimitive());
    EXPECT_TRUE(VortanApiClassGetSystemType(VortanCorlib::Boolean())->get_IsPrimitive());
    EXPECT_FALSE(VortanApiClassGetSystemType(System::String::StaticClass())->get_IsPrimitive());
    EXPECT_FALSE(VortanApiClassGetSystemType(Shape::StaticClass())->get_IsPrimitive());
}

TEST(ReflectionLookup, TypesByNameAreOnlyLookedUp)
{
    struct Case
    {
        const char* name;
        VortanClass* expected;
    };
    // The text after the first comma names the assembly. Spaces around both parts and a .dll
    // ending do no harm, and further parts such as Version do not change the result. A name that
    // cannot be resolved gives null.
    const Case cases[] = {
        {"System.Int32", VortanCorlib::Int32()},
        {"Lookup.Shapes.Circle, LookupTests", Circle::StaticClass()},
        {"Lookup.Shapes.Circle, LookupTests, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null", Circle::StaticClass()},
        {" Lookup.Shapes.Shape , LookupTests.dll", Shape::StaticClass()},
        {"Lookup.Shapes.Circle", nullptr},          // no assembly part: the core library only
        {"Lookup.Shapes.Circle, NoSuchAssembly", nullptr},
        {"Lookup.Shapes.Missing, LookupTests", nullptr},
        {"List`1[[System.Int32]]", nullptr},          // generic instances are not parsed
        {"..Bad, LookupTests", nullptr},
        {"", nullptr},
        {", LookupTests", nullptr},
    };
    for (const Case& c : cases)
    {
        // With false a miss returns null; the call further down passes true and expects a
        // TypeLoadException for the same kind of miss.
        System::Type* type = System::Type::GetType(System::String::New(c.name), false);
        EXPECT_EQ(type != nullptr ? type->m_Class : nullptr, c.expected) << c.name;
    }
    EXPECT_TRUE(VortanTypeNameLacksAssembly("A.B+C"));
    EXPECT_FALSE(VortanTypeNameLacksAssembly("A.B, Asm"));
    // The bracketed name has no assembly part either, yet the answer is false: a name with
    // brackets does not qualify.
    EXPECT_FALSE(VortanTypeNameLacksAssembly("A[]"));

    bool raised = false;
    try
    {
        System::Type::GetType(System::String::New("Nope.Nothing, LookupTests"), true);
    }
    catch (const VortanManagedException& e)
    {
        raised = VortanClassFullName(e.Object()->m_VortanClass) == "System.TypeLoadException";
    }
    EXPECT_TRUE(raised);
}

TEST(ReflectionLookup, NestedTypeNamesUseThePlusSign)
{
    // Nesting is spelled with a plus here, while VortanApiClassFromName expects a slash for the
    // same class.
    const std::string name = std::string("RuntimeTests.Outer+Inner, ") + RuntimeTests::kImage;
    System::Type* type = System::Type::GetType(System::String::New(name.c_str()), false);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->m_Class, RuntimeTests::Outer::Inner::StaticClass());
}

TEST(GenericStack, PushPopPeekAndEmptyErrors)
{
    auto* stack = System::Collections::Generic::Stack<System::String*>::New();
    EXPECT_EQ(VortanClassFullName(stack->m_VortanClass), "System.Collections.Generic.Stack`1[System.String]");
    for (int i = 0; i < 9; ++i) // past the first growth
        stack->Push(System::String::New(std::to_string(i).c_str()));
    EXPECT_EQ(stack->get_Count(), 9);
    // Peek leaves the element in place: the first Pop below returns 8 again.
    EXPECT_EQ(stack->Peek()->ToUtf8(), "8");
    EXPECT_TRUE(stack->Contains(System::String::New("3")));
    for (int i = 8; i >= 0; --i)
        EXPECT_EQ(stack->Pop()->ToUtf8(), std::to_string(i));
    // Slot 0 held the last string popped. A leftover reference there would keep the string
    // reachable through the array.
    EXPECT_EQ(stack->_array->Data()[0], nullptr); // popped slots hold no reference
    auto raisedBy = [](auto call) {
        try
        {
            call();
        }
        catch (const VortanManagedException& e)
        {
            return VortanClassFullName(e.Object()->m_VortanClass);
        }
        // Both returns must have one type for the lambda's result to be deduced, so the literal is
        // wrapped.
        return std::string("nothing");
    };
    EXPECT_EQ(raisedBy([&] { stack->Pop(); }), "System.InvalidOperationException");
    EXPECT_EQ(raisedBy([&] { stack->Peek(); }), "System.InvalidOperationException");
}

TEST(StringBuilder, AppendsPiecesIntoOneString)
{
    System::Text::StringBuilder* text = System::Text::StringBuilder::New();
    EXPECT_EQ(text->ToString()->Length(), 0);
    // Each append returns the builder, so the calls can be chained. Null adds nothing, as the
    // expected text shows.
    text->Append(System::String::New("gr\xC3\xBC\xC3\x9F"))->AppendChar(u' ')->AppendInt(-42)->Append(nullptr);
    for (int i = 0; i < 20; ++i) // past the first growth
        text->AppendChar(u'x');
    EXPECT_EQ(text->ToString()->ToUtf8(), "gr\xC3\xBC\xC3\x9F -42xxxxxxxxxxxxxxxxxxxx");
    // Counted in UTF-16 units: 4 + 1 + 3 + 20 = 28. The UTF-8 text has 30 bytes, because two of
    // its letters take two bytes each.
    EXPECT_EQ(text->get_Length(), 28);
    EXPECT_EQ(text->Clear()->ToString()->Length(), 0);
}

TEST(Interlocked, CompareExchangeStoresOnlyOverTheExpectedReference)
{
    System::String* first = System::String::New("first");
    System::String* second = System::String::New("second");
    System::String* slot = first;
    // The last argument is the expected value. The slot holds first, not second, so nothing is
    // stored. The old value comes back either way, and the caller knows the exchange happened only
    // when it equals the expected one.
    EXPECT_EQ(System::Threading::Interlocked::CompareExchange(&slot, second, second), first); // lost: unchanged
    EXPECT_EQ(slot, first);
    EXPECT_EQ(System::Threading::Interlocked::CompareExchange(&slot, second, first), first);
    EXPECT_EQ(slot, second);
}
