#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Objects/ScriptingGCHandle.h"
#include "Runtime/Serialization/TransferBackendDefinitions.h"
#include "Tests/Runtime/Objects/ObjectTestClasses.h"

namespace
{
// The virtual-table slot a pointer to a virtual member function names (Itanium C++ ABI: an odd
// pointer word holds 1 + the byte offset into the table).
template <class MemberFunction>
long VirtualSlot(MemberFunction member)
{
    struct Representation
    {
        uintptr_t pointer;
        ptrdiff_t adjustment;
    };
    static_assert(sizeof(MemberFunction) == sizeof(Representation));
    Representation representation;
    std::memcpy(&representation, &member, sizeof(representation));
    if ((representation.pointer & 1u) == 0)
        return -1;
    return static_cast<long>((representation.pointer - 1) / sizeof(void*));
}

template <class Backend>
long TransferSlot()
{
    return VirtualSlot(static_cast<void (Object::*)(Backend&)>(&Object::VirtualTransfer));
}

template <class T>
T ReadAt(const Object* object, size_t offset)
{
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(object) + offset, sizeof(T));
    return value;
}
} // namespace

TEST(Object, VirtualOperationsKeepTheirSlots)
{
    EXPECT_EQ(VirtualSlot(&Object::CleanupBeforeDestroy), 2);
    EXPECT_EQ(VirtualSlot(&Object::OnAfterLoad), 3);
    EXPECT_EQ(VirtualSlot(&Object::OnAfterLoadThreaded), 4);
    EXPECT_EQ(VirtualSlot(&Object::CheckConsistency), 5);
    EXPECT_EQ(VirtualSlot(&Object::Reset), 6);
    EXPECT_EQ(VirtualSlot(&Object::ApplyCreationDefaults), 7);
    EXPECT_EQ(VirtualSlot(&Object::GetType), 8);
    EXPECT_EQ(VirtualSlot(&Object::GetName), 9);
    EXPECT_EQ(VirtualSlot(&Object::SetName), 10);
    EXPECT_EQ(VirtualSlot(&Object::IgnoresDependencyTracking), 11);
    EXPECT_EQ(VirtualSlot(&Object::SetHideFlags), 12);
    EXPECT_EQ(VirtualSlot(&Object::GetRuntimeMemoryBytes), 13);
    EXPECT_EQ(VirtualSlot(&Object::AttachScriptWrapper), 14);
    EXPECT_EQ(VirtualSlot(&Object::IsScriptInstance), 15);
    EXPECT_EQ(TransferSlot<StreamWriter>(), 16);
    EXPECT_EQ(TransferSlot<StreamReader>(), 17);
    EXPECT_EQ(TransferSlot<PPtrRemapper>(), 18);
    EXPECT_EQ(TransferSlot<TypeTreeBuilder>(), 19);
    EXPECT_EQ(TransferSlot<SwappingStreamReader>(), 20);
    EXPECT_EQ(TransferSlot<ConvertingBinaryReader>(), 21);
    EXPECT_EQ(VirtualSlot(&Object::OnAfterTransferHook), 22);
}

TEST(Object, InstanceIDAndBitsWordSitAtTheirFixedOffsets)
{
    ExampleLamp* lamp = NewObject<ExampleLamp>(MemoryLabel::Renderer);
    ASSERT_NE(lamp, nullptr);
    EXPECT_EQ(Object::GetInstanceIDOffset(), 8);
    EXPECT_EQ(ReadAt<int32_t>(lamp, 8), lamp->GetInstanceID());

    lamp->SetHideFlags(0xFF); // only 7 bits are kept
    lamp->SetIsPersistent(true);
    const uint32_t bits = ReadAt<uint32_t>(lamp, 12);
    EXPECT_EQ(bits, lamp->GetBits());
    EXPECT_EQ(bits & 0x7FFu, static_cast<uint32_t>(MemoryLabel::Renderer));
    EXPECT_EQ((bits >> 11) & 3u, 0u);
    EXPECT_EQ((bits >> 13) & 0x7Fu, 0x7Fu);
    EXPECT_EQ((bits >> 20) & 1u, 1u);
    EXPECT_EQ(bits >> 21, static_cast<uint32_t>(TypeOf<ExampleLamp>()->runtimeTypeIndex));

    lamp->SetHideFlags(61);
    lamp->SetIsPersistent(false);
    EXPECT_EQ(lamp->GetHideFlags(), 61u);
    EXPECT_FALSE(lamp->IsPersistent());
    EXPECT_EQ(lamp->GetMemoryLabel(), MemoryLabel::Renderer);
    EXPECT_TRUE(lamp->Is<Behaviour>());
    DestroyAndFreeObject(lamp);
}

TEST(Object, ConstructedObjectIsUntypedAndUnregistered)
{
    alignas(16) unsigned char storage[sizeof(TestLifecycleProbe)];
    TestLifecycleProbe* probe = new (storage) TestLifecycleProbe(static_cast<MemoryLabel>(0xFFF), kCreateObjectDefault);
    EXPECT_EQ(probe->GetInstanceID(), 0);
    EXPECT_EQ(probe->GetBits(), 0xFFE007FFu); // the label is cut to 11 bits, every type bit set
    EXPECT_EQ(probe->GetEventListHead(), nullptr);
    EXPECT_EQ(probe->GetScriptHandle(), 0u);
    EXPECT_EQ(probe->GetCachedScriptingObject(), nullptr);
    EXPECT_STREQ(probe->GetName(), "");
    probe->~TestLifecycleProbe();
    TestLifecycleProbe::s_Steps.clear();
}

TEST(Object, ScriptWrapperIsHeldByAHandleAndReleasedOnDetach)
{
    // Stand-ins for managed wrappers: a header, then the native pointer.
    alignas(16) unsigned char first[32] = {};
    alignas(16) unsigned char second[32] = {};
    ScriptingObjectPtr firstWrapper = reinterpret_cast<ScriptingObjectPtr>(first);
    ScriptingObjectPtr secondWrapper = reinterpret_cast<ScriptingObjectPtr>(second);
    ExampleLamp* lamp = NewObject<ExampleLamp>();
    const int handlesBefore = ScriptingGCHandleCount();

    SetCachedNativePointer(firstWrapper, lamp);
    lamp->AttachScriptWrapper(firstWrapper);
    EXPECT_EQ(lamp->GetCachedScriptingObject(), firstWrapper);
    EXPECT_EQ(ScriptingGCHandleGetTarget(static_cast<uint32_t>(lamp->GetScriptHandle())), firstWrapper);
    EXPECT_EQ(ScriptingGCHandleCount(), handlesBefore + 1);

    // A second wrapper replaces the first, which lets go of the object and of its handle.
    SetCachedNativePointer(secondWrapper, lamp);
    lamp->AttachScriptWrapper(secondWrapper);
    EXPECT_EQ(GetCachedNativePointer(firstWrapper), nullptr);
    EXPECT_EQ(lamp->GetCachedScriptingObject(), secondWrapper);
    EXPECT_EQ(ScriptingGCHandleCount(), handlesBefore + 1);

    lamp->AttachScriptWrapper(nullptr);
    EXPECT_EQ(GetCachedNativePointer(secondWrapper), nullptr);
    EXPECT_EQ(lamp->GetCachedScriptingObject(), nullptr);
    EXPECT_EQ(lamp->GetScriptHandle(), 0u);
    EXPECT_EQ(ScriptingGCHandleCount(), handlesBefore);

    // Destruction detaches a wrapper still attached.
    SetCachedNativePointer(firstWrapper, lamp);
    lamp->AttachScriptWrapper(firstWrapper);
    DestroyAndFreeObject(lamp);
    EXPECT_EQ(GetCachedNativePointer(firstWrapper), nullptr);
    EXPECT_EQ(ScriptingGCHandleCount(), handlesBefore);
}

TEST(Object, LookupsByClassIDAndName)
{
    EXPECT_EQ(Object::TypeRecordForClassID(1), TypeOf<GameObject>());
    EXPECT_EQ(Object::TypeRecordForClassID(7), nullptr);
    EXPECT_EQ(Object::TypeRecordForClassID(-1), nullptr);
    EXPECT_STREQ(Object::ClassNameForClassID(224), "RectTransform");
    EXPECT_STREQ(Object::ClassNameForClassID(7), "");
    EXPECT_EQ(Object::ClassIDForName("Camera"), 20);
    EXPECT_EQ(Object::ClassIDForName("camera"), -1);
    EXPECT_EQ(Object::ClassIDForName("NoSuchClass"), -1);
    EXPECT_EQ(Object::ClassIDForName(nullptr), -1);

    const TypeRegistry& registry = GetTypeRegistry();
    EXPECT_EQ(registry.TypeRecordForName("gameobject", true), TypeOf<GameObject>());
    EXPECT_EQ(registry.TypeRecordForName("gameobject", false), nullptr);
    EXPECT_EQ(registry.TypeRecordForName("GAMEOBJECT", true), TypeOf<GameObject>());
    EXPECT_EQ(registry.TypeRecordForName("GameObjects", true), nullptr);
    EXPECT_STREQ(Object::GetTypeName(nullptr), "");
}
