/*
 * Checks the class records the engine looks up at load and the table that links native types to
 * script classes. LoadedManager supplies a manager that is either left empty or given its assembly
 * names and loaded. The tests then read the records or ask the manager for mappings. The core
 * record outlives a single manager, so the first test resets it before building one without
 * assemblies.
 */
#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Runtime/Objects/MessageArgumentTypes.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/TextAsset.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"
#include "Tests/Runtime/Vortan/BridgeTestEnvironment.h"

using namespace BridgeTests;

namespace CacheTests
{
// Named like a native type, but no engine object class: never in the table.
class ApiTextAsset : public System::Object
{
    VORTAN_CLASS(ApiTextAsset, System::Object)
};
} // namespace CacheTests

// Registers the class in the engine image as TavixEngine.TextAsset, so a search by the native
// type's name can reach it. Its base is System::Object, which is what disqualifies it.
VORTAN_CLASS_BEGIN(CacheTests::ApiTextAsset, kEngineImage, "TavixEngine", "TextAsset", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

namespace
{
// A manager of its own, loaded like the environment's.
class LoadedManager
{
public:
    // Passing false leaves the manager without assembly names or images, which is the state before
    // a load.
    explicit LoadedManager(bool load)
    {
        if (!load)
            return;
        // The names must be in place before OnAfterLoad, which opens the assemblies and builds the
        // records from them.
        m_Manager->GetAssemblyNames() = {"BridgeTests.dll", "TavixEngine.dll"};
        m_Manager->OnAfterLoad(0);
    }
    VortanManager& operator*() { return *m_Manager; }
    VortanManager* operator->() { return &*m_Manager; }

private:
    // Holding the scoped manager as a member ties its time as the current manager to this object's
    // scope.
    ScopedVortanManager m_Manager;
};
} // namespace

TEST(ScriptingClassCaches, RecordsBuiltBeforeTheLoadAreRebuiltByIt)
{
    // Drops any record an earlier test left behind, so that the first read below builds one while
    // no assembly is loaded.
    ResetScriptingClassCaches();
    {
        LoadedManager unloaded(false);
        LogCapture log;
        // Building without the engine assembly leaves the entries null. A missing required class
        // logs one error, while a missing optional one, such as Camera, logs nothing.
        const CoreScriptingClasses& early = GetCoreScriptingClasses();
        EXPECT_EQ(early.stackTraceUtilityExtractStackTrace, nullptr);
        EXPECT_EQ(early.object, nullptr);
        EXPECT_EQ(log.CountContaining("Unable to find type [TavixEngine.dll]TavixEngine.AnimationCurve", kLogTypeError), 1u);
        EXPECT_EQ(log.CountContaining("Unable to find type [TavixEngine.dll]TavixEngine.Camera"), 0u) << "optional";
    }
    LoadedManager loaded(true);
    // The record is fetched again after the load, which must have replaced the null entries with
    // the real classes.
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    EXPECT_EQ(core.object, ApiObject::StaticClass());
    EXPECT_EQ(core.stackTraceUtilityExtractStackTrace,
              VortanApiClassGetMethodFromName(Engine::StackTraceUtility::StaticClass(), "ExtractStackTrace", 0));
    EXPECT_NE(core.unhandledExceptionHandlerRegisterUECatcher, nullptr);
    EXPECT_EQ(GetCoreScriptingClasses().object, core.object) << "one record until the next load";
}

TEST(ScriptingClassCaches, CommonClassesComeFromTheCoreLibraryWithoutMisses)
{
    // The capture starts before the manager, because the misses to be counted would be logged
    // during the load.
    LogCapture log;
    LoadedManager manager(true);
    // Miss messages carry the assembly name in brackets, so a count of zero means no core library
    // class was reported missing.
    EXPECT_EQ(log.CountContaining("[mscorlib.dll]"), 0u);
    const CommonScriptingClasses& common = manager->GetCommonClasses();
    EXPECT_EQ(common.engineImage, VortanApiClassGetImage(ApiObject::StaticClass()));
    EXPECT_EQ(common.hashtable, System::Collections::Hashtable::StaticClass());
    EXPECT_EQ(common.arrayList, System::Collections::ArrayList::StaticClass());
    EXPECT_EQ(common.iList, System::Collections::IList::StaticClass());
    EXPECT_EQ(common.iDictionary, System::Collections::IDictionary::StaticClass());
    EXPECT_EQ(common.dateTime, System::DateTime::StaticClass());
    EXPECT_EQ(common.int32, VortanCorlib::Int32());
    // The cached array class must be the very object the runtime gives for a one-dimensional float
    // array, since classes are compared by pointer.
    EXPECT_EQ(common.floatSingleArray, ScriptingArrayClassGet(VortanCorlib::Single(), 1));
    EXPECT_NE(common.iEnumeratorMoveNext, nullptr);
    EXPECT_NE(common.iEnumeratorGetCurrent, nullptr);
    EXPECT_NE(common.iDisposableDispose, nullptr);
    EXPECT_NE(common.multicastDelegate, nullptr);
}

TEST(ScriptingClassCaches, NativeTypesMapToTheNearestEngineClass)
{
    LoadedManager manager(true);
    // The table is indexed by the native type's runtime index, so the helper turns a type record
    // into that index first.
    auto classOf = [&](const TypeRecord* type)
    { return manager->GetClassForRuntimeTypeIndex(static_cast<uint32_t>(type->runtimeTypeIndex)); };
    // Object and Component have classes of their own. Transform has none here and takes
    // Component's. TextAsset gets null rather than Object's class, so a caller must handle a
    // native type without a script class.
    EXPECT_EQ(classOf(TypeOf<Object>()), ApiObject::StaticClass());
    EXPECT_EQ(classOf(TypeOf<Tavix::Component>()), ApiComponent::StaticClass());
    EXPECT_EQ(classOf(TypeOf<Transform>()), ApiComponent::StaticClass()) << "the ancestor's class";
    EXPECT_EQ(classOf(TypeOf<TextAsset>()), nullptr)
        << "a same-named class that is no engine object does not count, and the walk stops before Object";

    // The reverse direction also covers primitives, which map to message argument types instead of
    // object types. A class outside the table and a null class both give null.
    EXPECT_EQ(manager->NativeTypeForScriptingClass(ApiComponent::StaticClass()), TypeOf<Tavix::Component>());
    EXPECT_EQ(manager->NativeTypeForScriptingClass(VortanCorlib::Int32()), MessageArgumentType(kMessageArgumentInt));
    EXPECT_EQ(manager->NativeTypeForScriptingClass(VortanCorlib::Boolean()), MessageArgumentType(kMessageArgumentBool));
    EXPECT_EQ(manager->NativeTypeForScriptingClass(VortanCorlib::Single()), MessageArgumentType(kMessageArgumentFloat));
    EXPECT_EQ(manager->NativeTypeForScriptingClass(CacheTests::ApiTextAsset::StaticClass()), nullptr);
    EXPECT_EQ(manager->NativeTypeForScriptingClass(nullptr), nullptr);
}

TEST(ScriptingClassCaches, ScriptCacheRegistrationKeepsTheFirst)
{
    LoadedManager manager(false);
    // The two addresses are just distinguishable values; the test compares them and never reads
    // through them.
    auto* first = reinterpret_cast<VortanScriptCache*>(0x10);
    auto* second = reinterpret_cast<VortanScriptCache*>(0x20);
    ScriptingClass* klass = ApiObject::StaticClass();
    EXPECT_EQ(manager->FindScriptCache(klass), nullptr);
    manager->RegisterScriptCache(klass, first);
    // The second registration for the same class is ignored: the lookup still gives 0x10, not
    // 0x20. A caller that loses a race can look up the surviving entry.
    manager->RegisterScriptCache(klass, second);
    EXPECT_EQ(manager->FindScriptCache(klass), first);
}
