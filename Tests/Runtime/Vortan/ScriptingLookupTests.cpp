/*
 * Checks how classes and methods are found by name. The tests compare the lookup layer's answers
 * with classes and method pointers obtained directly from the runtime. They cover nested paths,
 * logging and silent forms, filter flags, the walk through base classes, overloads and the order
 * of engine namespaces. A failed lookup gives null, so the forms differ in whether they log, not
 * in what they return.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"

using namespace BridgeTests;

namespace
{
// Asks the runtime directly, so the expected pointers do not depend on the lookup code being
// checked. The tests pass the class that declares the method.
ScriptingMethod* OwnMethod(ScriptingClass* klass, const char* name, int parameterCount)
{
    return VortanApiClassGetMethodFromName(klass, name, parameterCount);
}
} // namespace

TEST(ScriptingLookup, NestedClassPaths)
{
    EXPECT_EQ(LookupScriptingClass(kImage, "BridgeTests", "Outer/Inner"), Outer::Inner::StaticClass());
    // Empty parts of the path are skipped, so doubled and trailing slashes lead to the same class.
    EXPECT_EQ(LookupScriptingClass(kImage, "BridgeTests", "Outer//Inner/"), Outer::Inner::StaticClass());
    // A miss at either level gives null; the lookup does not fall back to the outer class it has
    // already found.
    EXPECT_EQ(LookupScriptingClass(kImage, "BridgeTests", "Outer/Missing"), nullptr);
    EXPECT_EQ(LookupScriptingClass(kImage, "BridgeTests", "Missing/Inner"), nullptr);
    EXPECT_EQ(LookupScriptingClass(kImage, "BridgeTests", "Outer"), Outer::StaticClass());
}

TEST(ScriptingLookup, RequiredFormsLogOneErrorPerMiss)
{
    LogCapture log;
    EXPECT_EQ(RequireScriptingClass(kImage, "BridgeTests", "Nowhere"), nullptr);
    EXPECT_EQ(RequireScriptingMethod(kImage, "BridgeTests", "Calculator", "Nothing"), nullptr);
    // When the class is missing, the method form reports just the method. That is why the three
    // misses make three entries and not four.
    EXPECT_EQ(RequireScriptingMethod(kImage, "BridgeTests", "Nowhere", "Add"), nullptr);
    EXPECT_NE(RequireScriptingMethod(kImage, "BridgeTests", "Calculator", "Add"), nullptr);
    const std::vector<LogCapture::Entry> entries = log.Entries();
    // The size is asserted first, because the checks below index into the list.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, "Unable to find type [BridgeTests.dll]BridgeTests.Nowhere");
    EXPECT_EQ(entries[0].logType, kLogTypeError);
    EXPECT_EQ(entries[1].message, "Unable to find method Nothing in [BridgeTests.dll]BridgeTests.Calculator");
    EXPECT_EQ(entries[2].message, "Unable to find method Add in [BridgeTests.dll]BridgeTests.Nowhere");

    // The plain forms stay silent.
    log.Clear();
    EXPECT_EQ(LookupScriptingClass(kImage, "BridgeTests", "Nowhere"), nullptr);
    EXPECT_EQ(LookupMethodByClassName(kImage, "BridgeTests", "Calculator", "Nothing"), nullptr);
    EXPECT_EQ(log.Count(), 0u);
}

TEST(ScriptingLookup, FilterFlagsAndBaseSearch)
{
    ScriptingClass* derived = Derived::StaticClass();
    // Derived has a static Ping that hides the instance Ping of Base, so the flags decide which of
    // the two is found.
    ScriptingMethod* staticPing = OwnMethod(derived, "Ping", 0);
    ScriptingMethod* instancePing = OwnMethod(Base::StaticClass(), "Ping", 0);
    ASSERT_NE(staticPing, nullptr);
    ASSERT_NE(instancePing, nullptr);

    struct Case
    {
        int flags;
        ScriptingMethod* expected;
    };
    // Adding the this-class flag to the instance flag gives null: the static method in Derived is
    // rejected and Base is not visited. Static-only and no-parameters both accept the first match
    // in Derived.
    const Case cases[] = {
        {0, staticPing},
        {kScriptingMethodInstanceOnly, instancePing}, // the static one is skipped, the base searched
        {kScriptingMethodInstanceOnly | kScriptingMethodThisClassOnly, nullptr},
        {kScriptingMethodStaticOnly, staticPing},
        {kScriptingMethodNoParameters, staticPing},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        // Both search functions must treat the flags alike, so each case runs through both.
        EXPECT_EQ(ScriptingFindMethodFiltered(derived, "Ping", kScriptingAnyParameterCount, c.flags), c.expected);
        EXPECT_EQ(FindMethodInHierarchy(derived, "Ping", c.flags), c.expected);
    }
    // Without flags the search also climbs to the base: Make is declared in Base and found from
    // Derived.
    EXPECT_EQ(ScriptingFindMethod(derived, "Make", 0), OwnMethod(Base::StaticClass(), "Make", 0));
    EXPECT_EQ(ScriptingFindMethod(derived, "ping", kScriptingAnyParameterCount), nullptr); // case-sensitive
    // A null class is accepted and gives null, so a failed class lookup can be passed straight on.
    EXPECT_EQ(FindMethodInHierarchy(nullptr, "Ping", 0), nullptr);
}

TEST(ScriptingLookup, ParameterCountSelectsOverloads)
{
    ScriptingClass* calculator = Calculator::StaticClass();
    // The two overloads of Pick differ just in their parameter count, so the count is what selects
    // one.
    ScriptingMethod* withValue = ScriptingFindMethod(calculator, "Pick", 1);
    ScriptingMethod* withoutValue = ScriptingFindMethod(calculator, "Pick", 0);
    ASSERT_NE(withValue, nullptr);
    ASSERT_NE(withoutValue, nullptr);
    EXPECT_EQ(ScriptingMethodGetParamCount(withValue), 1);
    EXPECT_EQ(ScriptingMethodGetParamCount(withoutValue), 0);
    // With any count allowed, the first overload met wins, here the one with a parameter. Code
    // that needs a particular overload must give its count.
    EXPECT_EQ(ScriptingFindMethod(calculator, "Pick", kScriptingAnyParameterCount), withValue); // iterator order
    EXPECT_EQ(ScriptingFindMethod(calculator, "Pick", 2), nullptr);
    // The no-parameters flag passes over that first overload and goes on to the second.
    EXPECT_EQ(ScriptingFindMethodFiltered(calculator, "Pick", kScriptingAnyParameterCount, kScriptingMethodNoParameters),
              withoutValue);
    EXPECT_EQ(FindMethodInClassOrNull(nullptr, "Pick"), nullptr);
    EXPECT_EQ(LookupScriptingMethod(kImage, "BridgeTests", "Calculator", "Pick"), withValue);
}

TEST(ScriptingLookup, FindMethodBelowClassFindsOnlyOverrides)
{
    // The search runs upwards from Leaf and stops before the limit class. With Derived as the
    // limit just Leaf is examined, and it has no Hook; with Base as the limit the Hook in Derived
    // is found.
    EXPECT_EQ(FindMethodBelowClass("Hook", Leaf::StaticClass(), Derived::StaticClass()), nullptr);
    EXPECT_EQ(FindMethodBelowClass("Hook", Leaf::StaticClass(), Base::StaticClass()),
              OwnMethod(Derived::StaticClass(), "Hook", 0));
    // A null limit lets the search run through Base as well. With Base as the limit, the same
    // method counts as not overridden.
    EXPECT_EQ(FindMethodBelowClass("Make", Leaf::StaticClass(), nullptr), OwnMethod(Base::StaticClass(), "Make", 0));
    EXPECT_EQ(FindMethodBelowClass("Make", Leaf::StaticClass(), Base::StaticClass()), nullptr);
}

TEST(ScriptingLookup, EngineClassesByNamespaceOrder)
{
    // The short name exists in more than one engine namespace, so the result depends on the order
    // in which they are tried.
    ScriptingClass* probe = GetEngineClassByName("BridgeProbe");
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe, Engine::ProfilingProbe::StaticClass()); // "TavixEngine.Profiling" comes before "TavixEngine.VR"
    EXPECT_EQ(GetEngineClassByName("UnhandledExceptionHandler"), Engine::UnhandledExceptionHandler::StaticClass());
    EXPECT_EQ(GetEngineClassByName("Calculator"), nullptr); // not in the engine assembly
}

TEST(ScriptingLookup, ReflectionRecognisers)
{
    EXPECT_FALSE(IsGenericListClass(Calculator::StaticClass()));
    EXPECT_FALSE(IsGenericDictionaryClass(Calculator::StaticClass()));
    EXPECT_EQ(GetListItemsField(Calculator::StaticClass()), nullptr);
    // The message is built from the field's type, name and class. It does not check that the field
    // is an enum: x is a float.
    EXPECT_EQ(UnsupportedEnumFieldMessage(ScriptingClassGetFieldByName(Point::StaticClass(), "x")),
              "Unsupported enum type 'System.Single' used for field 'x' in class 'Point'");
    EXPECT_TRUE(IsPublicFieldFlags(kVortanFieldAttrPublic | kVortanFieldAttrStatic));
    EXPECT_FALSE(IsPublicFieldFlags(kVortanFieldAttrPrivate));
    // A static public field passes, but public combined with 0x8 does not, so testing for the
    // public flag alone would not be enough.
    EXPECT_FALSE(IsPublicFieldFlags(kVortanFieldAttrPublic | 0x8));
}
