/*
 * Sends managed objects through VortanMarshalCall and checks both what the native side receives
 * and what comes back. Wrappers and handles cross as one pointer, waits cross as their fields, and
 * a bone crosses as a native record with C strings. A callback plays the native side: it gets the
 * record and a context pointer, through which it reports to the test. Once it returns, its changes
 * to the record are copied into the managed object, and the wait and bone tests rely on that.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Scripts/EngineApi/Application.h"
#include "Scripts/EngineApi/Core/ApiMarkerAttributes.h"
#include "Scripts/EngineApi/Coroutines.h"
#include "Scripts/EngineApi/NativeTrackedReference.h"
#include "Scripts/EngineApi/ValueWrappers.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"
#include "Tests/Scripts/EngineApi/MarshalTestSupport.h"

using EngineApiTests::ExpectPointerRoundTrip;
using EngineApiTests::ScriptGameObject;

TEST(CoreMarshalling, EngineObjectWrappersCrossAsTheirNativePointer)
{
    ScriptGameObject lamp("Lamp");
    // A null pointer would make the round trip prove little, so the test stops here if the
    // constructor made no engine object.
    ASSERT_NE(lamp->nativePtr, nullptr);
    ExpectPointerRoundTrip(lamp.Get(), lamp->nativePtr);
    EXPECT_EQ(lamp->get_name()->ToUtf8(), "Lamp") << "the wrapper still reaches its engine object";

    // Field-less derived classes marshal as the wrapper does.
    auto* asset = static_cast<TavixEngine::Object*>(VortanApiObjectNew(TavixEngine::ScriptableObject::StaticClass()));
    ExpectPointerRoundTrip(asset, asset->nativePtr);
}

TEST(CoreMarshalling, HandlesCrossAsTheirSinglePointer)
{
    // VortanApiObjectNew runs no constructor, so the expected pointer is read from the field and
    // not assumed to be set.
    auto* coroutine = static_cast<TavixEngine::Coroutine*>(VortanApiObjectNew(TavixEngine::Coroutine::StaticClass()));
    ExpectPointerRoundTrip(coroutine, coroutine->nativePtr);

    TavixEngine::Gradient* gradient = VortanNew<TavixEngine::Gradient>();
    ASSERT_NE(gradient->nativePtr, nullptr);
    ExpectPointerRoundTrip(gradient, gradient->nativePtr);

    TavixEngine::AnimationCurve* curve = VortanNew<TavixEngine::AnimationCurve>();
    ASSERT_NE(curve->nativePtr, nullptr);
    ExpectPointerRoundTrip(curve, curve->nativePtr);

    // Made by the engine without a constructor; a zero operation still crosses.
    auto* operation = static_cast<TavixEngine::AsyncOperation*>(
        VortanApiObjectNew(TavixEngine::AsyncOperation::StaticClass()));
    ExpectPointerRoundTrip(operation, operation->nativePtr);

    auto* tracked = static_cast<TavixEngine::NativeTrackedReference*>(
        VortanApiObjectNew(TavixEngine::NativeTrackedReference::StaticClass()));
    ExpectPointerRoundTrip(tracked, tracked->m_Ptr);
}

TEST(CoreMarshalling, WaitsCrossAsTheirFields)
{
    TavixEngine::WaitForSeconds* wait = VortanNew<TavixEngine::WaitForSeconds>(0.5f);
    float seen = 0.0f;
    // The lambda captures nothing and reaches the test's variable through the context. It must
    // read the record before overwriting it: 0.5 goes out through seen, then 2.0 goes back into
    // the managed field.
    VortanMarshalCall(wait, [](void* record, void* context) {
        std::memcpy(context, record, sizeof(float));
        const float answer = 2.0f;
        std::memcpy(record, &answer, sizeof(float));
    }, &seen);
    EXPECT_EQ(seen, 0.5f);
    EXPECT_EQ(wait->seconds, 2.0f);

    // The field-less base and the field-less waits carry nothing, but the call still happens.
    for (System::Object* empty : {static_cast<System::Object*>(VortanNew<TavixEngine::WaitInstruction>()),
                                  static_cast<System::Object*>(VortanNew<TavixEngine::WaitForFixedUpdate>()),
                                  static_cast<System::Object*>(VortanNew<TavixEngine::WaitForEndOfFrame>())})
    {
        int calls = 0;
        VortanMarshalCall(empty, [](void*, void* context) { ++*static_cast<int*>(context); }, &calls);
        EXPECT_EQ(calls, 1);
        // A native size of 0 means there is no record to read or write, so a callback for these
        // classes must leave its first argument alone.
        EXPECT_EQ(VortanMarshalFunctionsOf(VortanApiObjectGetClass(empty))->nativeSize, 0);
    }
}

TEST(CoreMarshalling, AResourceRequestIsRefusedForItsTypeReference)
{
    // Made as the engine makes its operations, without a constructor.
    auto* request = reinterpret_cast<TavixEngine::ResourceRequest*>(VortanApiObjectNew(TavixEngine::ResourceRequest::StaticClass()));
    // Comparing the whole message pins that the refusal names the offending field and its class,
    // not just the exception type.
    EXPECT_EQ(EngineApiTests::Raised([&] { VortanMarshalCall(request, [](void*, void*) {}, nullptr); }),
              "System.Runtime.InteropServices.MarshalDirectiveException: Cannot marshal field 'm_Type' of type 'ResourceRequest': "
              "Reference type field marshaling is not supported.");
}

TEST(CoreMarshalling, AHumanBoneCrossesWithItsNamesAndLimit)
{
    using namespace TavixEngine;
    HumanBone bone{};
    bone.set_boneName(System::String::New("rig:Spine"));
    bone.set_humanName(System::String::New("Spine"));
    // Filling every byte with a nonzero value makes lost or cleared bytes of the limit visible on
    // the native side.
    std::memset(&bone.limit, 0x5A, sizeof(bone.limit));
    // Boxing copies the struct, so names and limit must be complete by now; later changes reach
    // the box and not the local bone.
    System::Object* box = VortanApiValueBox(HumanBone::StaticClass(), &bone);

    struct Seen
    {
        std::string boneName;
        bool limitKept = false;
    } seen;
    VortanMarshalCall(box, [](void* record, void* context) {
        auto* native = static_cast<HumanBoneNative*>(record);
        auto* out = static_cast<Seen*>(context);
        // The text is copied into a std::string during the call, so the check afterwards does not
        // depend on the native buffer's lifetime.
        out->boneName = native->boneName;
        unsigned char expected[sizeof(native->limit)];
        std::memset(expected, 0x5A, sizeof(expected));
        out->limitKept = std::memcmp(native->limit, expected, sizeof(expected)) == 0;
        // Overwriting one character keeps the length, so the existing buffer is large enough, and
        // "Spine" comes back as "Zpine".
        native->humanName[0] = 'Z'; // the engine renames in place
    }, &seen);
    EXPECT_EQ(seen.boneName, "rig:Spine");
    EXPECT_TRUE(seen.limitKept);
    // Unboxing gives a pointer into the box, which is where the copied-back names are found.
    const auto* back = static_cast<HumanBone*>(VortanApiObjectUnbox(box));
    EXPECT_EQ(back->m_BoneName->ToUtf8(), "rig:Spine");
    EXPECT_EQ(back->m_HumanName->ToUtf8(), "Zpine");
}
