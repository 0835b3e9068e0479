/*
 * Checks the path of a managed object through VortanMarshalCall: an entry's toNative fills a
 * native record, a callback reads and edits it, fromNative copies the result back and cleanup
 * frees what the record owns. Small classes registered under one image cover a full entry, an
 * inherited one, a single-field value type, two refusals and a class with no entry. Callbacks
 * report through a NativeSide handed over as the context pointer. Clean-ups are counted in a
 * static that is not reset, so a test compares it with a reading taken before its own call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanMarshal.h"

namespace
{
constexpr const char* kImage = "ScriptRuntimeMarshalTests.dll";

// A handle and a name: the name crosses as a UTF-8 copy that the clean-up frees.
class Tagged : public System::Object
{
    VORTAN_CLASS(Tagged, System::Object)

public:
    void* m_Handle;
    System::String* m_Name;
    // Grows by one per clean-up across the whole process, whichever test caused it, so only the
    // difference between two readings means something.
    static inline int s_CleanUps = 0;
};

// Native layout of a Tagged. The record owns name from toNative until cleanup frees it, while
// handle crosses as a bare address that nobody here frees.
struct TaggedNative
{
    void* handle;
    char* name;
};

constexpr VortanMarshalFunctions kTaggedMarshalling{
    .nativeSize = sizeof(TaggedNative),
    .toNative =
        [](void* managed, void* native) {
            auto* tagged = static_cast<Tagged*>(managed);
            auto* record = static_cast<TaggedNative*>(native);
            record->handle = tagged->m_Handle;
            record->name = VortanApiStringToUtf8(tagged->m_Name);
        },
    .fromNative =
        [](const void* native, void* managed) {
            auto* tagged = static_cast<Tagged*>(managed);
            const auto* record = static_cast<const TaggedNative*>(native);
            tagged->m_Handle = record->handle;
            // Makes a new managed string from whatever the buffer holds now, so an edit by the
            // native side replaces m_Name. A null name is expected to give a null string.
            tagged->m_Name = VortanApiStringNew(record->name);
        },
    .cleanup =
        [](void* native) {
            auto* record = static_cast<TaggedNative*>(native);
            VortanApiFree(record->name);
            record->name = nullptr;
            ++Tagged::s_CleanUps;
        },
};

// No fields of its own: marshals as its base does.
class TaggedAlias : public Tagged
{
    VORTAN_CLASS(TaggedAlias, Tagged)
};

// A field of its own and no entry: the base's entry would drop the field.
class TaggedWithExtra : public Tagged
{
    VORTAN_CLASS(TaggedWithExtra, Tagged)

public:
    int32_t m_Extra;
};

struct Sample
{
    VORTAN_STRUCT(Sample)
    float value;
};

class Linked : public System::Object
{
    VORTAN_CLASS(Linked, System::Object)

public:
    Linked* m_Next;
};

class Batch : public System::Object
{
    VORTAN_CLASS(Batch, System::Object)

public:
    System::ArrayOf<Sample>* m_Items;
};

// The last member picks the wording: true adds the sentence about reference type fields after the
// type name, false ends the message there, as the two expected texts further down show.
constexpr VortanMarshalRefusalText kLinkedRefusal{"m_Next", "Linked", true};
constexpr VortanMarshalRefusalText kBatchRefusal{"m_Items", "Batch", false};
} // namespace

VORTAN_CLASS_BEGIN(Tagged, kImage, "MarshalTests", "Tagged", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Handle, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Name, kVortanFieldAttrPublic);
    // TaggedAlias registers no entry below and still resolves to this very table, which a later
    // test compares by address.
    VORTAN_MARSHALLING(kTaggedMarshalling);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TaggedAlias, kImage, "MarshalTests", "TaggedAlias", kVortanTypeAttrPublic)
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TaggedWithExtra, kImage, "MarshalTests", "TaggedWithExtra", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Extra, kVortanFieldAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Sample, kImage, "MarshalTests", "Sample", kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_FIELD(value, kVortanFieldAttrPublic);
    VORTAN_MARSHALLING(kVortanMarshalField<&ThisClass::value>);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Linked, kImage, "MarshalTests", "Linked", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Next, kVortanFieldAttrPublic);
    // A refusal is still an entry: the lookup gives a non-null table whose conversions raise. That
    // separates a field that cannot cross from a class without a table, which gets a different
    // exception.
    VORTAN_MARSHALLING(kVortanMarshalRefused<kLinkedRefusal>);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(Batch, kImage, "MarshalTests", "Batch", kVortanTypeAttrPublic)
    VORTAN_FIELD(m_Items, kVortanFieldAttrPublic);
    VORTAN_MARSHALLING(kVortanMarshalRefused<kBatchRefusal>);
VORTAN_CLASS_END()

namespace
{
// "Class: message" of the managed exception the call raised, "nothing" when it returned.
template <class F>
std::string Raised(F&& call)
{
    // Only managed exceptions are turned into text. Any other C++ exception leaves the helper and
    // fails the test.
    try
    {
        call();
    }
    catch (const VortanManagedException& e)
    {
        System::String* message = e.Object()->get_Message();
        return VortanClassFullName(VortanApiObjectGetClass(e.Object())) + ": " + (message ? message->ToUtf8() : "");
    }
    return "nothing";
}

// What the native side saw, and what it writes back.
struct NativeSide
{
    void* seenHandle = nullptr;
    std::string seenName;
    int calls = 0;
};

void ObserveNative(void* record, void* context)
{
    const auto* tagged = static_cast<const TaggedNative*>(record);
    auto* side = static_cast<NativeSide*>(context);
    ++side->calls;
    side->seenHandle = tagged->handle;
    // A std::string may not be built from a null pointer, so a null name is recorded as visible
    // text.
    side->seenName = tagged->name != nullptr ? tagged->name : "(null)";
}

void CountNative(void*, void* context)
{
    ++static_cast<NativeSide*>(context)->calls;
}
} // namespace

TEST(Marshalling, AnEntryCarriesTheObjectOutAndBackAndCleansUp)
{
    // Two addressable bytes: the handle goes out as &storage[0] and comes back as &storage[1]
    // without leaving the array.
    char storage[2] = {};
    // Both objects have the static type Tagged*, so the entry has to be found from the runtime
    // class.
    for (Tagged* tagged : {VortanNew<Tagged>(), static_cast<Tagged*>(VortanNew<TaggedAlias>())})
    {
        SCOPED_TRACE(VortanClassFullName(VortanApiObjectGetClass(tagged)));
        tagged->m_Handle = &storage[0];
        tagged->m_Name = System::String::New("torch");
        NativeSide side;
        const int cleanUps = Tagged::s_CleanUps;
        VortanMarshalCall(tagged, [](void* record, void* context) {
            auto* native = static_cast<TaggedNative*>(record);
            auto* seen = static_cast<NativeSide*>(context);
            ++seen->calls;
            seen->seenHandle = native->handle;
            // Copied before the edit below, so seenName keeps "torch" while the buffer becomes
            // "porch".
            seen->seenName = native->name;
            native->handle = static_cast<char*>(native->handle) + 1;
            native->name[0] = 'p'; // the native side edits the copy in place
        }, &side);
        EXPECT_EQ(side.calls, 1);
        EXPECT_EQ(side.seenHandle, &storage[0]);
        EXPECT_EQ(side.seenName, "torch");
        EXPECT_EQ(tagged->m_Handle, &storage[1]);
        EXPECT_EQ(tagged->m_Name->ToUtf8(), "porch");
        EXPECT_EQ(Tagged::s_CleanUps, cleanUps + 1);
    }

    // Null stays null through the string conversions.
    Tagged* unnamed = VortanNew<Tagged>();
    unnamed->m_Name = nullptr;
    NativeSide side;
    VortanMarshalCall(unnamed, &ObserveNative, &side);
    EXPECT_EQ(side.seenName, "(null)");
    EXPECT_EQ(unnamed->m_Name, nullptr);
}

TEST(Marshalling, AValueTypeCrossesAsTheDataInsideItsBox)
{
    Sample sample{2.5f};
    // The box is what crosses: 2.5 goes out, the callback writes 2.5 * 4, and 10.0 is read back
    // from the box, not from sample.
    System::Object* box = VortanApiValueBox(Sample::StaticClass(), &sample);
    NativeSide side;
    VortanMarshalCall(box, [](void* record, void* context) {
        float value;
        // memcpy moves the float without assuming the alignment or the type of the raw record.
        std::memcpy(&value, record, sizeof(value));
        ++static_cast<NativeSide*>(context)->calls;
        value *= 4.0f;
        std::memcpy(record, &value, sizeof(value));
    }, &side);
    EXPECT_EQ(side.calls, 1);
    EXPECT_EQ(static_cast<Sample*>(VortanApiObjectUnbox(box))->value, 10.0f);
    EXPECT_EQ(VortanMarshalFunctionsOf(Sample::StaticClass())->nativeSize, static_cast<int32_t>(sizeof(float)));
}

TEST(Marshalling, TheCleanUpRunsWhenTheNativeCallRaises)
{
    Tagged* tagged = VortanNew<Tagged>();
    tagged->m_Name = System::String::New("lamp");
    const int cleanUps = Tagged::s_CleanUps;
    EXPECT_EQ(Raised([&] {
                  // The exception passes through VortanMarshalCall, which must still run cleanup
                  // once on the way out, or the native copy of "lamp" would leak.
                  VortanMarshalCall(tagged, [](void*, void*) { VortanThrow<System::InvalidOperationException>("busy"); },
                                    nullptr);
              }),
              "System.InvalidOperationException: busy");
    EXPECT_EQ(Tagged::s_CleanUps, cleanUps + 1);
    EXPECT_EQ(tagged->m_Name->ToUtf8(), "lamp") << "nothing came back";
}

TEST(Marshalling, RefusalsRaiseTheMarshalDirectiveExceptionInBothDirections)
{
    struct Case
    {
        VortanClass* klass;
        const char* message;
    };
    const Case cases[] = {
        {Linked::StaticClass(), "Cannot marshal field 'm_Next' of type 'Linked': Reference type field marshaling is not supported."},
        {Batch::StaticClass(), "Cannot marshal field 'm_Items' of type 'Batch'."},
    };
    const std::string kClass = "System.Runtime.InteropServices.MarshalDirectiveException: ";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        NativeSide side;
        System::Object* object = VortanApiObjectNew(c.klass);
        EXPECT_EQ(Raised([&] { VortanMarshalCall(object, &CountNative, &side); }), kClass + c.message);
        EXPECT_EQ(side.calls, 0) << "native code never sees a refused type";

        const VortanMarshalFunctions* functions = VortanMarshalFunctionsOf(c.klass);
        ASSERT_NE(functions, nullptr);
        // Raw zeroed bytes for calling the functions directly. Both directions must give the same
        // message, and the cleanup of a refused type has to return quietly, since there is nothing
        // to free.
        unsigned char record[16] = {};
        EXPECT_EQ(Raised([&] { functions->fromNative(record, object); }), kClass + c.message);
        EXPECT_EQ(Raised([&] { functions->cleanup(record); }), "nothing");
    }
}

TEST(Marshalling, ClassesWithoutAnEntryAndNullObjectsAreRefused)
{
    EXPECT_EQ(VortanMarshalFunctionsOf(TaggedWithExtra::StaticClass()), nullptr);
    EXPECT_EQ(VortanMarshalFunctionsOf(TaggedAlias::StaticClass()), &kTaggedMarshalling);
    EXPECT_EQ(VortanMarshalFunctionsOf(VortanClassOf<System::Object*>()), nullptr);
    NativeSide side;
    // A missing entry and a null object are told apart by exception type. Both must fail before
    // the callback runs, so one counter serves both calls.
    EXPECT_EQ(Raised([&] { VortanMarshalCall(VortanNew<TaggedWithExtra>(), &CountNative, &side); }),
              "System.ArgumentException: Type 'MarshalTests.TaggedWithExtra' cannot be marshaled as a native record.");
    EXPECT_EQ(Raised([&] { VortanMarshalCall(nullptr, &CountNative, &side); }),
              "System.NullReferenceException: Object reference not set to an instance of an object");
    EXPECT_EQ(side.calls, 0);
}

TEST(Marshalling, TheMarshalDirectiveErrorIsACoreLibraryException)
{
    VortanImage* corlib = VortanApiGetCorlib();
    VortanClass* klass = VortanApiClassFromName(corlib, "System.Runtime.InteropServices", "MarshalDirectiveException");
    ASSERT_EQ(klass, System::Runtime::InteropServices::MarshalDirectiveException::StaticClass());
    EXPECT_TRUE(VortanApiClassIsSubclassOf(klass, System::SystemException::StaticClass(), false));

    // Building the error does not raise it, so its class and message can be checked first and the
    // same object raised afterwards.
    System::Exception* error = VortanMarshalDirectiveError("no way across");
    EXPECT_EQ(VortanApiObjectGetClass(error), klass);
    EXPECT_EQ(error->get_Message()->ToUtf8(), "no way across");
    EXPECT_EQ(Raised([&] { VortanApiRaiseException(error); }),
              "System.Runtime.InteropServices.MarshalDirectiveException: no way across");
}
