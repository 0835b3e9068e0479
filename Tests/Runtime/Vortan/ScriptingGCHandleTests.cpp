/*
 * Checks the handle table, from creation through lookup to repeated frees, and the place of the
 * native pointer inside a script wrapper. Plain aligned byte buffers serve as objects, so no
 * script runtime is needed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "Runtime/Objects/ScriptingGCHandle.h"

TEST(ScriptingGCHandle, HandlesHoldTheirObjectUntilFreed)
{
    alignas(16) unsigned char first[32] = {};
    alignas(16) unsigned char second[32] = {};
    ScriptingObjectPtr firstObject = reinterpret_cast<ScriptingObjectPtr>(first);
    ScriptingObjectPtr secondObject = reinterpret_cast<ScriptingObjectPtr>(second);
    // Other code may already hold handles, so the counts are compared with this starting value.
    const int before = ScriptingGCHandleCount();

    // A null object gets the none value and takes no entry; the count below rises by two, not
    // three.
    EXPECT_EQ(ScriptingGCHandleNew(nullptr), kScriptingGCHandleNone);
    const uint32_t a = ScriptingGCHandleNew(firstObject);
    const uint32_t b = ScriptingGCHandleNew(secondObject);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_EQ(ScriptingGCHandleGetTarget(a), firstObject);
    EXPECT_EQ(ScriptingGCHandleGetTarget(b), secondObject);
    EXPECT_EQ(ScriptingGCHandleCount(), before + 2);

    ScriptingGCHandleFree(a);
    ScriptingGCHandleFree(a); // twice: the second is ignored
    EXPECT_EQ(ScriptingGCHandleGetTarget(a), nullptr);
    EXPECT_EQ(ScriptingGCHandleGetTarget(b), secondObject);
    EXPECT_EQ(ScriptingGCHandleCount(), before + 1);

    // Values that name no live handle are ignored by free and give a null target.
    for (uint32_t invalid : {0u, kScriptingGCHandleNone, 0x7FFFFFFFu})
    {
        ScriptingGCHandleFree(invalid);
        EXPECT_EQ(ScriptingGCHandleGetTarget(invalid), nullptr);
    }
    ScriptingGCHandleFree(b);
    EXPECT_EQ(ScriptingGCHandleCount(), before);
}

TEST(ScriptingGCHandle, WrapperNativePointerSitsAfterTheHeader)
{
    alignas(16) unsigned char wrapper[32] = {};
    ScriptingObjectPtr object = reinterpret_cast<ScriptingObjectPtr>(wrapper);
    Object* native = reinterpret_cast<Object*>(uintptr_t(0x1234560));
    SetCachedNativePointer(object, native);
    EXPECT_EQ(GetCachedNativePointer(object), native);
    uintptr_t stored;
    // Reading the raw bytes pins the layout: the pointer starts 16 bytes into the object. The
    // getter and setter alone would agree on any offset.
    std::memcpy(&stored, wrapper + 16, sizeof(stored));
    EXPECT_EQ(stored, uintptr_t(0x1234560));
    SetCachedNativePointer(object, nullptr);
    EXPECT_EQ(GetCachedNativePointer(object), nullptr);
}
