/*
 * Runs the same checks over three audio delegate types: invocation order, native function targets,
 * asynchronous calls and exceptions. A row type supplies the delegate, its argument type, a sample
 * value and a native target, and the typed fixture builds the delegates from it. The targets
 * append a tag and a description of their argument to one shared string, which the tests compare
 * with the expected text. That string has no lock, so after an asynchronous call it may be read
 * only once EndInvoke has returned.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Scripts/EngineApi/Audio.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

namespace Api = TavixEngine;
using EngineApiTests::Raised;

namespace AudioDelegateTests
{
// What the last targets saw, in call order ("a:0.25,0.5 b:0.25,0.5 ").
std::string s_Seen;
// Every note overwrites this flag, so after a chain has run it describes the last target only.
bool s_RanOnAnotherThread = false;
std::thread::id s_TestThread;

std::string Describe(System::ArrayOf<float>* data)
{
    // Null gets its own word because an empty array already describes itself as empty text.
    if (data == nullptr)
        return "null";
    std::string text;
    // std::to_string writes six decimals and four characters are kept, so 0.25 and 0.5 become
    // "0.25,0.50".
    for (float sample : *data)
        text += (text.empty() ? "" : ",") + std::to_string(sample).substr(0, 4);
    return text;
}
std::string Describe(int32_t position)
{
    return std::to_string(position);
}
// A separate overload for bool keeps the flag from being converted to int32_t and described as a
// number.
std::string Describe(bool deviceWasChanged)
{
    return deviceWasChanged ? "true" : "false";
}

void Note(char tag, const std::string& value)
{
    s_Seen += std::string(1, tag) + ":" + value + " ";
    // Compared with the thread stored by SetUp; a test outside that fixture cannot rely on the
    // result.
    s_RanOnAnotherThread = std::this_thread::get_id() != s_TestThread;
}
} // namespace AudioDelegateTests

// Native targets as a plugin would export them.
extern "C" void AudioDelegateTestsReader(float* data)
{
    // The value is noted before the write below, so the text shows what the caller passed: 0.25
    // for the sample array, not 1.
    AudioDelegateTests::Note('n', data == nullptr ? "null" : std::to_string(data[0]).substr(0, 4));
    if (data != nullptr)
        data[0] = 1.0f; // the native side writes into the managed array itself
}
extern "C" void AudioDelegateTestsSetPosition(int32_t position)
{
    AudioDelegateTests::Note('n', AudioDelegateTests::Describe(position));
}
extern "C" void AudioDelegateTestsConfigurationChanged(bool deviceWasChanged)
{
    AudioDelegateTests::Note('n', AudioDelegateTests::Describe(deviceWasChanged));
}

namespace
{
using namespace AudioDelegateTests;

// One row per delegate type: its argument, a sample value and its native target.
struct ReaderRow
{
    using Delegate = Api::AudioClip::PCMReaderHandler;
    using Argument = System::ArrayOf<float>*;
    // Each call makes a new array. That matters because the native reader changes its first
    // element, and a shared array would carry the change into the next test.
    static Argument Sample()
    {
        Argument data = System::ArrayOf<float>::New(2);
        data->Data()[0] = 0.25f;
        data->Data()[1] = 0.5f;
        return data;
    }
    static constexpr void (*kNative)(float*) = AudioDelegateTestsReader;
    // Just the first sample appears, since the native function gets an address and no length.
    static constexpr const char* kNativeSaw = "n:0.25 ";
};
struct SetPositionRow
{
    using Delegate = Api::AudioClip::PCMSetPositionHandler;
    using Argument = int32_t;
    static Argument Sample() { return 44100; }
    static constexpr void (*kNative)(int32_t) = AudioDelegateTestsSetPosition;
    static constexpr const char* kNativeSaw = "n:44100 ";
};
struct ConfigurationRow
{
    using Delegate = Api::AudioSettings::ConfigurationChangeHandler;
    using Argument = bool;
    static Argument Sample() { return true; }
    static constexpr void (*kNative)(bool) = AudioDelegateTestsConfigurationChanged;
    static constexpr const char* kNativeSaw = "n:true ";
};

template <class Row>
class AudioDelegates : public testing::Test
{
protected:
    using D = typename Row::Delegate;
    using A = typename Row::Argument;

    void SetUp() override
    {
        // The notes are globals shared by all rows, so they are reset before each test, and the
        // current thread is stored as the one to compare with.
        s_Seen.clear();
        s_RanOnAnotherThread = false;
        s_TestThread = std::this_thread::get_id();
    }
    template <char Tag>
    static D* Noting()
    {
        // The tag is a template argument, so the lambda needs no capture to know it. Describe is
        // chosen by the argument type A.
        return VortanDelegateForCallable<D, void, A>([](A value) { Note(Tag, Describe(value)); });
    }
    static D* Combined(D* a, D* b) { return static_cast<D*>(System::Delegate::Combine(a, b)); }
    // Describes the value as it is at the time of this call, so an array changed by a target gives
    // the changed text.
    static std::string Expected(char tag, A value) { return std::string(1, tag) + ":" + Describe(value) + " "; }
};

using Rows = testing::Types<ReaderRow, SetPositionRow, ConfigurationRow>;
TYPED_TEST_SUITE(AudioDelegates, Rows);

TYPED_TEST(AudioDelegates, InvokeRunsTheEarlierDelegatesFirst)
{
    using Fixture = AudioDelegates<TypeParam>;
    auto value = TypeParam::Sample();
    // The nesting builds a chain onto which a third delegate is added, so order is checked for
    // appending to a chain as well as for joining two single delegates.
    auto* chain = Fixture::Combined(Fixture::Combined(Fixture::template Noting<'a'>(), Fixture::template Noting<'b'>()),
                                    Fixture::template Noting<'c'>());
    chain->Invoke(value);
    EXPECT_EQ(s_Seen, Fixture::Expected('a', value) + Fixture::Expected('b', value) + Fixture::Expected('c', value));
}

TYPED_TEST(AudioDelegates, ANativeFunctionGetsTheArgumentThroughTheWrapper)
{
    using Fixture = AudioDelegates<TypeParam>;
    using D = typename TypeParam::Delegate;
    auto* native = VortanDelegateForFunctionPointer<D>(reinterpret_cast<void*>(TypeParam::kNative));
    auto value = TypeParam::Sample();
    Fixture::Combined(native, Fixture::template Noting<'m'>())->Invoke(value);
    // For the reader row the expected text is built after the call, when the native target has
    // already set the first sample to 1. The managed target must therefore have noted "m:1.00,0.50
    // ", which shows that it ran second and on the same array.
    EXPECT_EQ(s_Seen, TypeParam::kNativeSaw + Fixture::Expected('m', value)) << "in chain order, managed after native";
    // The delegate removed is a second object made from the same function. Removal leaves null, an
    // empty chain, so the two compare equal by their target.
    EXPECT_EQ(System::Delegate::Remove(
                  native, VortanDelegateForFunctionPointer<D>(reinterpret_cast<void*>(TypeParam::kNative))),
              nullptr)
        << "delegates over one function are one entry";
    EXPECT_EQ(Raised([] { VortanDelegateForFunctionPointer<D>(nullptr); }), "System.ArgumentNullException: Value cannot be null.");
}

TYPED_TEST(AudioDelegates, BeginInvokeRunsTheChainOnAWorkerAndEndInvokeWaitsForIt)
{
    using Fixture = AudioDelegates<TypeParam>;
    using D = typename TypeParam::Delegate;
    // The three members do not take the same number of arguments, so the lookup passes -1 in place
    // of a count.
    for (const char* member : {"BeginInvoke", "EndInvoke", "Invoke"})
        EXPECT_NE(VortanApiClassGetMethodFromName(D::StaticClass(), member, -1), nullptr) << member;
    auto value = TypeParam::Sample();
    D* chain = Fixture::Combined(Fixture::template Noting<'a'>(), Fixture::template Noting<'b'>());
    System::Object* state = System::String::New("state");
    System::IAsyncResult* result = chain->BeginInvoke(value, nullptr, state);
    // Waiting here is what guarantees that both targets have finished before the notes are read.
    chain->EndInvoke(result);
    EXPECT_EQ(s_Seen, Fixture::Expected('a', value) + Fixture::Expected('b', value));
    EXPECT_TRUE(s_RanOnAnotherThread);
    EXPECT_EQ(VortanAs<System::Runtime::Remoting::Messaging::AsyncResult>(result)->get_AsyncState(), state);
    // The result belongs to the chain, so another delegate is refused, and its own target does not
    // run.
    EXPECT_EQ(Raised([&] { Fixture::template Noting<'x'>()->EndInvoke(result); }),
              "System.ArgumentException: The IAsyncResult object provided does not match this delegate.");
}

TYPED_TEST(AudioDelegates, WhatTheTargetRaisesComesBackFromEndInvoke)
{
    using D = typename TypeParam::Delegate;
    using A = typename TypeParam::Argument;
    D* failing = VortanDelegateForCallable<D, void, A>(
        [](A) { VortanThrow<System::ArgumentException>("the handler refused"); });
    // BeginInvoke itself returns normally: the exception is raised on the worker, kept with the
    // result, and comes out in the thread that calls EndInvoke.
    System::IAsyncResult* result = failing->BeginInvoke(TypeParam::Sample(), nullptr, nullptr);
    EXPECT_EQ(Raised([&] { failing->EndInvoke(result); }), "System.ArgumentException: the handler refused");
}
} // namespace

TEST(AudioReaderDelegate, ANullArrayReachesTheTargetsAsNull)
{
    // This test does not use the typed fixture, so it clears the shared notes itself.
    s_Seen.clear();
    auto* native =
        VortanDelegateForFunctionPointer<Api::AudioClip::PCMReaderHandler>(reinterpret_cast<void*>(AudioDelegateTestsReader));
    native->Invoke(nullptr);
    EXPECT_EQ(s_Seen, "n:null ") << "no address for no array";

    s_Seen.clear();
    native->EndInvoke(native->BeginInvoke(nullptr, nullptr, nullptr));
    EXPECT_EQ(s_Seen, "n:null ") << "through the worker as well";

    System::ArrayOf<float>* data = ReaderRow::Sample();
    native->Invoke(data);
    EXPECT_EQ(data->Data()[0], 1.0f) << "the native side wrote through the first element's address";
}
