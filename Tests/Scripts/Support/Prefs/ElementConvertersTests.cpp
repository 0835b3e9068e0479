/*
 * Runs the per-element converters of PrefsExtensions through script delegates instead of calling
 * them directly. Each test looks a converter up by name, wraps it in a delegate and lets it pack
 * or unpack through the one static cursor that PrefsExtensions shares between calls. ResetCursor
 * must therefore come before each pass over a buffer, while a delegate chain relies on the cursor
 * carrying on from one member to the next.
 */
#include "Tests/Scripts/Support/Prefs/PrefsFixture.h"

using namespace PrefsTests;
using Support::StoredBytes;

namespace
{
// The argument count is part of the lookup, so it has to match the converter's signature: 3 for an
// emitter (values, bytes, index), 2 for an appender (list, bytes).
VortanMethod* Converter(const char* name, int arguments)
{
    return VortanApiClassGetMethodFromName(PrefsExtensions::StaticClass(), name, arguments);
}
} // namespace

TEST(ElementConverters, AnEmitterPacksTheLastElementAndRefusesThePastTheEndIndexBeforeWriting)
{
    auto* values = ArrayOf<Api::Vector3>({Api::Vector3(1, 2, 3), Api::Vector3(4, 5, 6)});
    auto* emitter = Support::Vector3EmitterAdaptor::Adapt(
        VortanDelegateForMethod<Support::Vector3Emitter>(nullptr, Converter("EmitVector3s", 3)));
    // One leading byte, which the cursor skips, then three four-byte floats.
    StoredBytes* bytes = StoredBytes::New(1 + 12);
    PrefsExtensions::ResetCursor();
    emitter->Invoke(values, bytes, 1);
    // Packing left the cursor at the end of the buffer, so it is rewound before the same bytes are
    // unpacked.
    PrefsExtensions::ResetCursor();
    EXPECT_EQ(PrefsExtensions::UnpackFloat(bytes), 4.0f);
    EXPECT_EQ(PrefsExtensions::UnpackFloat(bytes), 5.0f);
    EXPECT_EQ(PrefsExtensions::UnpackFloat(bytes), 6.0f);

    StoredBytes* untouched = StoredBytes::New(1 + 12);
    PrefsExtensions::ResetCursor();
    // Index 2 equals the length of the two-element array, the first index that is out of range.
    EXPECT_EQ(RaisedBy([&] { emitter->Invoke(values, untouched, 2); }), System::IndexOutOfRangeException::StaticClass());
    for (uint8_t byte : *untouched)
        EXPECT_EQ(byte, 0);
    EXPECT_EQ(PrefsExtensions::cursor, 1) << "no component was packed";
}

TEST(ElementConverters, AdaptorsCastTheListAndCallTheWrappedCallable)
{
    auto* appender = Support::IntAppenderAdaptor::Adapt(
        VortanDelegateForMethod<Support::IntAppender>(nullptr, Converter("AppendInts", 2)));
    StoredBytes* bytes = StoredBytes::New(1 + 4);
    PrefsExtensions::ResetCursor();
    PrefsExtensions::PackInt32(-7, bytes);

    auto* list = System::Collections::Generic::List<int32_t>::New();
    PrefsExtensions::ResetCursor();
    appender->Invoke(list, bytes);
    ASSERT_EQ(list->get_Count(), 1);
    EXPECT_EQ(list->get_Item(0), -7);
    // A list of another element type is the invalid cast; null passes on (and the converter meets it).
    EXPECT_EQ(RaisedBy([&] { appender->Invoke(System::Collections::Generic::List<float>::New(), bytes); }),
              System::InvalidCastException::StaticClass());
    EXPECT_EQ(RaisedBy([&] { appender->Invoke(nullptr, bytes); }), System::NullReferenceException::StaticClass());
    // An adaptor over no callable is the null reference.
    auto* empty = Support::IntAppenderAdaptor::Adapt(nullptr);
    EXPECT_EQ(RaisedBy([&] { empty->Invoke(list, bytes); }), System::NullReferenceException::StaticClass());
}

TEST(ElementConverters, AChainInvokesItsMembersInOrder)
{
    // Two emitters of one list chained: the second packs after the first at the shared cursor.
    auto* first = VortanDelegateForMethod<Support::IntEmitter>(nullptr, Converter("EmitInts", 3));
    auto* second = VortanDelegateForMethod<Support::IntEmitter>(nullptr, Converter("EmitInts", 3));
    auto* chain = static_cast<Support::IntEmitter*>(System::Delegate::Combine(first, second));
    // 258 is 2 + 1 * 256, so its low bytes are 2 and 1. The first emitter fills bytes 1 to 4, the
    // second 5 to 8, which leaves the cursor at 9.
    auto* values = ArrayOf<int32_t>({258});
    StoredBytes* bytes = StoredBytes::New(1 + 8);
    PrefsExtensions::ResetCursor();
    chain->Invoke(values, bytes, 0);
    EXPECT_EQ(PrefsExtensions::cursor, 9);
    EXPECT_EQ((*bytes)[1], 2);
    EXPECT_EQ((*bytes)[2], 1);
    EXPECT_EQ((*bytes)[5], 2);
    EXPECT_EQ((*bytes)[6], 1);
}
