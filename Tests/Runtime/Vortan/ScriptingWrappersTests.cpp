/*
 * Covers the link between native engine objects and their managed wrappers, in both directions. A
 * wrapper is made on the first request, of the class registered for the nearest native base type,
 * and later requests return the same one. The native object holds it through a GC handle and the
 * wrapper points back through m_CachedPtr, so destroying the native object has to undo both sides.
 * The fixture replaces the manager's type table with two entries of its own.
 */
#include <gtest/gtest.h>

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/EditorExtension.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Vortan/TextAsset.h"
#include "Runtime/Vortan/VortanBehaviour.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Tests/Runtime/Vortan/BridgeTestClasses.h"
#include "Tests/Runtime/Vortan/BridgeTestEnvironment.h"

using namespace BridgeTests;

namespace
{
// Engine-API classes for two native types; everything below them takes the nearest one.
class ScriptingWrappers : public testing::Test
{
protected:
    void SetUp() override
    {
        TestManager().ClearNativeTypeClasses(); // only these two entries, whatever the load filled in
        TestManager().SetClassForNativeType(TypeOf<EditorExtension>(), EngineObject::StaticClass());
        TestManager().SetClassForNativeType(TypeOf<Tavix::Component>(), EngineComponent::StaticClass());
    }
    // The table belongs to a shared manager, so entries left behind could give wrappers to objects
    // of later tests.
    void TearDown() override { TestManager().ClearNativeTypeClasses(); }
};

EngineObject* AsEngineObject(ScriptingObject* wrapper)
{
    // The cast checks nothing: the caller must know that the wrapper's class is EngineObject or
    // derived from it.
    return static_cast<EngineObject*>(wrapper);
}
} // namespace

TEST_F(ScriptingWrappers, OneWrapperPerObjectOfTheNearestClass)
{
    TextAsset* asset = NewObject<TextAsset>();
    ScriptingObject* wrapper = GetScriptingObjectForNative(asset);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(wrapper), EngineObject::StaticClass()); // from EditorExtension
    EXPECT_EQ(GetScriptingObjectForNative(asset), wrapper);
    EXPECT_EQ(ScriptingObjectToNative(wrapper), asset);
    EXPECT_EQ(AsEngineObject(wrapper)->m_CachedPtr, static_cast<void*>(asset));
    EXPECT_EQ(GetInstanceIDFromScriptingObject(wrapper), asset->GetInstanceID());
    EXPECT_EQ(ScriptingObjectForInstanceID(asset->GetInstanceID()), wrapper);
    // The engine object holds its wrapper through a strong handle.
    EXPECT_EQ(ScriptingGCHandleGetTarget(static_cast<uint32_t>(asset->GetScriptHandle())), wrapper);
    DestroyAndFreeObject(asset);
}

TEST_F(ScriptingWrappers, ClassChoiceWalksTowardsObject)
{
    // Transform has no entry of its own, so the lookup goes up to Component. TextAsset goes up to
    // EditorExtension in the same way, while the exact lookup makes no such walk and gives null
    // for it.
    EXPECT_EQ(ScriptingClassForNativeType(TypeOf<Transform>()), EngineComponent::StaticClass());
    EXPECT_EQ(ScriptingClassForNativeType(TypeOf<TextAsset>()), EngineObject::StaticClass());
    EXPECT_EQ(ScriptingClassForNativeTypeExact(TypeOf<TextAsset>()), nullptr);
    EXPECT_EQ(ScriptingClassForNativeTypeExact(TypeOf<Tavix::Component>()), EngineComponent::StaticClass());

    // Object's own entry is only read when the walk starts there.
    TestManager().ClearNativeTypeClasses();
    TestManager().SetClassForNativeType(TypeOf<Object>(), EngineObject::StaticClass());
    EXPECT_EQ(ScriptingClassForNativeType(TypeOf<Object>()), EngineObject::StaticClass());
    EXPECT_EQ(ScriptingClassForNativeType(TypeOf<TextAsset>()), nullptr);

    TextAsset* asset = NewObject<TextAsset>();
    EXPECT_EQ(GetScriptingObjectForNative(asset), nullptr); // no class: no wrapper, no message
    // The failed request must leave nothing cached on the asset.
    EXPECT_EQ(asset->GetCachedScriptingObject(), nullptr);
    DestroyAndFreeObject(asset);
}

TEST_F(ScriptingWrappers, BehavioursAndNullGetNoWrapper)
{
    // Missing objects map to each other in each direction: null pointer, ID 0, null wrapper.
    EXPECT_EQ(GetScriptingObjectForNative(nullptr), nullptr);
    EXPECT_EQ(ScriptingObjectForInstanceID(0), nullptr);
    EXPECT_EQ(GetInstanceIDFromScriptingObject(nullptr), 0);
    EXPECT_EQ(ScriptingObjectToNative(nullptr), nullptr);
    // No script is set, so there is no managed instance to return, and no plain wrapper may be
    // made in its place.
    VortanBehaviour* behaviour = NewObject<VortanBehaviour>();
    EXPECT_EQ(GetScriptingObjectForNative(behaviour), nullptr);
    DestroyAndFreeObject(behaviour);
}

TEST_F(ScriptingWrappers, DestroyedObjectUnbindsItsWrapper)
{
    TextAsset* asset = NewObject<TextAsset>();
    // Read before the destruction, since asset cannot be used afterwards.
    const int32_t id = asset->GetInstanceID();
    ScriptingObject* wrapper = GetScriptingObjectForNative(asset);
    // Counted after the wrapper exists, so its strong handle is included.
    const int handlesBefore = ScriptingGCHandleCount();

    ScriptingInvocation getID(wrapper, "GetInstanceID");
    ScriptingException* exception = nullptr;
    // A call while the object is alive shows that the method works, so the later failure must come
    // from the destruction.
    EXPECT_EQ(getID.InvokeInt(&exception), id);

    DestroyAndFreeObject(asset);
    EXPECT_EQ(ScriptingGCHandleCount(), handlesBefore - 1); // the strong handle is released
    // The managed object is still there, but it leads nowhere: null pointer, ID 0, and the old ID
    // finds no wrapper.
    EXPECT_EQ(ScriptingObjectToNative(wrapper), nullptr);
    EXPECT_EQ(GetInstanceIDFromScriptingObject(wrapper), 0);
    EXPECT_EQ(ScriptingObjectForInstanceID(id), nullptr);

    // Script code calling into the engine on it meets a NullReferenceException with an empty message.
    ScriptingInvocation again(wrapper, "GetInstanceID");
    // The exception is expected and handed back through the pointer, so it is not logged.
    again.logException = false;
    EXPECT_EQ(again.InvokeInt(&exception), 0);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(exception), System::NullReferenceException::StaticClass());
    EXPECT_EQ(ScriptingStringToUtf8(exception->get_Message()), "");
}

TEST_F(ScriptingWrappers, BindKeepsTheFirstWrapper)
{
    TextAsset* asset = NewObject<TextAsset>();
    ScriptingObject* first = GetScriptingObjectForNative(asset);
    // Created without a native object, so nothing ties it to asset before the bind.
    ScriptingObject* second = ScriptingObjectNew(EngineObject::StaticClass());
    // The result is the wrapper that counts, not necessarily the one passed in, so callers must go
    // on with the returned pointer.
    EXPECT_EQ(BindScriptingWrapper(second, asset), first);
    EXPECT_EQ(ScriptingObjectToNative(second), nullptr); // the loser stays unbound
    EXPECT_EQ(ScriptingObjectToNative(first), asset);
    DestroyAndFreeObject(asset);
}

TEST_F(ScriptingWrappers, WithInitRunsTheConstructorAfterBinding)
{
    TextAsset* asset = NewObject<TextAsset>();
    ScriptingException* exception = nullptr;
    // The native pointer is bound before the constructor runs, so a constructor that reset it
    // would leave a wrapper without its object.
    ScriptingObject* wrapper =
        ScriptingWrapperNewForNativeWithInit(EngineObject::StaticClass(), asset, &exception);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(AsEngineObject(wrapper)->m_Constructed, 7);
    EXPECT_EQ(ScriptingObjectToNative(wrapper), asset); // the constructor leaves the native pointer
    DestroyAndFreeObject(asset);

    TextAsset* other = NewObject<TextAsset>();
    // This constructor throws. The wrapper is returned all the same, and because the binding came
    // first, it remains the one for this object.
    ScriptingObject* fragile = ScriptingWrapperNewForNativeWithInit(FragileObject::StaticClass(), other, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ScriptingObjectGetClass(exception), System::InvalidOperationException::StaticClass());
    EXPECT_EQ(GetScriptingObjectForNative(other), fragile); // still bound
    DestroyAndFreeObject(other);
}

TEST_F(ScriptingWrappers, HandleHolderKeepsOneManagedObject)
{
    // Stands for native data that is no engine object: the GC handle of its managed object is kept
    // in the handle field, and zero means that none was made yet.
    struct Holder
    {
        uint32_t handle;
        int32_t payload;
    };
    Holder holder{0, 5};
    ScriptingObject* first = GetScriptingObjectWithHandle(&holder, EngineObject::StaticClass());
    ASSERT_NE(first, nullptr);
    EXPECT_NE(holder.handle, 0u);
    EXPECT_EQ(GetScriptingObjectWithHandle(&holder, EngineObject::StaticClass()), first);
    // The back pointer is the address of the struct, so the struct must stay where it is while the
    // managed object is in use.
    EXPECT_EQ(AsEngineObject(first)->m_CachedPtr, static_cast<void*>(&holder));
    EXPECT_EQ(GetScriptingObjectWithHandle(nullptr, EngineObject::StaticClass()), nullptr);

    // A handle that no longer holds anything is replaced.
    ScriptingGCHandleFree(holder.handle);
    // The number left in handle is stale and has no target, so a new object is made and its handle
    // overwrites the old one.
    ScriptingObject* second = GetScriptingObjectWithHandle(&holder, EngineObject::StaticClass());
    EXPECT_NE(second, first);
    EXPECT_EQ(ScriptingGCHandleGetTarget(holder.handle), second);
    // The struct has no destructor, so the last handle has to be freed by hand.
    ScriptingGCHandleFree(holder.handle);
}
