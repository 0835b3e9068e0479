#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Platform/ScriptRuntime/VortanDelegates.h"
#include "Tests/Platform/ScriptRuntime/TestScriptClasses.h"

using System::Collections::Generic::Dictionary;
using System::Collections::Generic::List;
using RuntimeTests::RaisedBy;

namespace
{
std::vector<int32_t> Items(List<int32_t>* list)
{
    return std::vector<int32_t>(list->begin(), list->end());
}
} // namespace

TEST(Collections, ListGrowsInsertsAndRemovesInPlace)
{
    List<int32_t>* list = List<int32_t>::New();
    EXPECT_NE(list->_items, nullptr) << "a new list holds the shared empty array";
    EXPECT_EQ(list->get_Capacity(), 0);
    for (int32_t i = 0; i < 5; ++i)
        list->Add(i * 10);
    EXPECT_EQ(list->get_Count(), 5);
    EXPECT_EQ(list->get_Capacity(), 8);
    list->Insert(0, -1);
    list->Insert(6, 99);
    list->RemoveAt(3);
    EXPECT_TRUE(list->Remove(40));
    EXPECT_FALSE(list->Remove(12345));
    EXPECT_EQ(Items(list), (std::vector<int32_t>{-1, 0, 10, 30, 99}));
    EXPECT_EQ(list->IndexOf(30), 3);
    EXPECT_EQ(list->_items->Data()[5], 0) << "freed slots are cleared";
    const int32_t version = list->_version;
    list->set_Item(1, 7);
    EXPECT_GT(list->_version, version);

    System::ArrayOf<int32_t>* copy = list->ToArray();
    EXPECT_EQ(copy->Length(), 5);
    EXPECT_EQ((*copy)[4], 99);
    list->Clear();
    EXPECT_EQ(list->get_Count(), 0);
    EXPECT_EQ(list->get_Capacity(), 8);
}

TEST(Collections, ListAndArrayAccessOutsideTheirBoundsRaises)
{
    List<int32_t>* list = List<int32_t>::New();
    list->Add(1);
    System::ArrayOf<int32_t>* array = System::ArrayOf<int32_t>::New(2);
    struct Case
    {
        const char* what;
        VortanClass* raised;
        VortanClass* expected;
    };
    const Case cases[] = {
        {"get_Item(1)", RaisedBy([&] { list->get_Item(1); }), System::ArgumentOutOfRangeException::StaticClass()},
        {"get_Item(-1)", RaisedBy([&] { list->get_Item(-1); }), System::ArgumentOutOfRangeException::StaticClass()},
        {"Insert(3)", RaisedBy([&] { list->Insert(3, 0); }), System::ArgumentOutOfRangeException::StaticClass()},
        {"RemoveAt(1)", RaisedBy([&] { list->RemoveAt(1); }), System::ArgumentOutOfRangeException::StaticClass()},
        {"array[2]", RaisedBy([&] { (*array)[2] = 1; }), System::IndexOutOfRangeException::StaticClass()},
        {"array[-1]", RaisedBy([&] { (*array)[-1] = 1; }), System::IndexOutOfRangeException::StaticClass()},
        {"new int[-1]", RaisedBy([] { System::ArrayOf<int32_t>::New(-1); }), System::OverflowException::StaticClass()},
        {"null receiver", RaisedBy([] { VortanNotNull<List<int32_t>>(nullptr); }),
         System::NullReferenceException::StaticClass()},
        {"bad cast", RaisedBy([&] { VortanCast<RuntimeTests::Counter>(list); }),
         System::InvalidCastException::StaticClass()},
        {"in range", RaisedBy([&] { list->get_Item(0); }), nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.raised, c.expected) << c.what;
    EXPECT_EQ(VortanAs<RuntimeTests::Counter>(list), nullptr);
    EXPECT_EQ(list->get_Count(), 1);
}

TEST(Collections, ListsOfReferencesAreReachedThroughMetadata)
{
    List<RuntimeTests::Counter*>* list = List<RuntimeTests::Counter*>::New();
    RuntimeTests::Counter* counter = VortanNew<RuntimeTests::Counter>();
    System::Exception* exception = nullptr;
    void* arguments[] = {counter};
    VortanApiRuntimeInvoke(VortanApiClassGetMethodFromName(list->GetVortanClass(), "Add", 1), list, arguments,
                           &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(list->get_Item(0), counter);
    System::Object* count = VortanApiRuntimeInvoke(
        VortanApiClassGetMethodFromName(list->GetVortanClass(), "get_Count", 0), list, nullptr, &exception);
    EXPECT_EQ(VortanUnbox<int32_t>(count), 1);
    int32_t index = 4;
    void* outOfRange[] = {&index};
    VortanApiRuntimeInvoke(VortanApiClassGetMethodFromName(list->GetVortanClass(), "get_Item", 1), list, outOfRange,
                           &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(VortanApiObjectGetClass(exception), System::ArgumentOutOfRangeException::StaticClass());
}

TEST(Collections, DictionaryAddsFindsReplacesAndRemoves)
{
    Dictionary<int32_t, int32_t>* table = Dictionary<int32_t, int32_t>::New();
    for (int32_t i = 0; i < 100; ++i)
        table->Add(i * 7, i);
    EXPECT_EQ(table->get_Count(), 100);
    for (int32_t i = 0; i < 100; i += 3)
        EXPECT_TRUE(table->Remove(i * 7));
    EXPECT_FALSE(table->Remove(1));
    EXPECT_EQ(table->get_Count(), 66);
    for (int32_t i = 0; i < 100; ++i)
    {
        int32_t value = -1;
        EXPECT_EQ(table->TryGetValue(i * 7, value), i % 3 != 0) << i;
        EXPECT_EQ(value, i % 3 != 0 ? i : 0);
    }
    // Freed entries are reused; the count stays right.
    for (int32_t i = 0; i < 100; i += 3)
        table->set_Item(i * 7, -i);
    EXPECT_EQ(table->get_Count(), 100);
    EXPECT_EQ(table->get_Item(21), -3);
    table->set_Item(21, 5);
    EXPECT_EQ(table->get_Item(21), 5);
    EXPECT_EQ(table->get_Count(), 100);
    int visited = 0;
    table->ForEach([&](int32_t, int32_t) { ++visited; });
    EXPECT_EQ(visited, 100);

    EXPECT_EQ(RaisedBy([&] { table->Add(21, 0); }), System::ArgumentException::StaticClass());
    EXPECT_EQ(RaisedBy([&] { table->get_Item(22); }), System::Collections::Generic::KeyNotFoundException::StaticClass());
    // Found under its managed name, not its C++ one.
    EXPECT_EQ(VortanApiClassFromName(VortanApiGetCorlib(), "System.Collections.Generic", "KeyNotFoundException"),
              System::Collections::Generic::KeyNotFoundException::StaticClass());
    table->Clear();
    EXPECT_EQ(table->get_Count(), 0);
    EXPECT_FALSE(table->ContainsKey(21));
    int emptied = 0;
    table->ForEach([&](int32_t, int32_t) { ++emptied; });
    EXPECT_EQ(emptied, 0);

    // Filled again after a clear: the same entries serve, nothing is allocated.
    const size_t before = VortanApiGCGetTotalAllocatedBytes();
    for (int32_t i = 0; i < 100; ++i)
        table->Add(i, i * 2);
    EXPECT_EQ(VortanApiGCGetTotalAllocatedBytes(), before);
    EXPECT_EQ(table->get_Count(), 100);
    EXPECT_EQ(table->get_Item(99), 198);
    EXPECT_TRUE(table->Remove(50));
    EXPECT_FALSE(table->ContainsKey(50));
}

TEST(Collections, DictionaryCompareStringKeysByContentAndRefusesNull)
{
    Dictionary<System::String*, int32_t>* table = Dictionary<System::String*, int32_t>::New();
    table->Add(System::String::New("level"), 3);
    EXPECT_TRUE(table->ContainsKey(System::String::New("level")));
    EXPECT_FALSE(table->ContainsKey(System::String::New("Level")));
    EXPECT_EQ(RaisedBy([&] { table->Add(System::String::New("level"), 4); }), System::ArgumentException::StaticClass());
    EXPECT_EQ(RaisedBy([&] { table->ContainsKey(nullptr); }), System::ArgumentNullException::StaticClass());

    // Object keys compare by identity.
    Dictionary<RuntimeTests::Counter*, int32_t>* byObject = Dictionary<RuntimeTests::Counter*, int32_t>::New();
    RuntimeTests::Counter* a = VortanNew<RuntimeTests::Counter>();
    byObject->Add(a, 1);
    byObject->Add(VortanNew<RuntimeTests::Counter>(), 2);
    EXPECT_EQ(byObject->get_Item(a), 1);
    EXPECT_EQ(byObject->get_Count(), 2);
}

// Strings compare and hash by their UTF-16 content wherever a value's own equality is asked for:
// managed dispatch of Object.Equals and Object.GetHashCode, untyped keys of both maps, and the helper
// the maps share (which also takes null).
TEST(Collections, StringsCompareAndHashByContentThroughObjectEqualityAndUntypedKeys)
{
    using namespace std::string_view_literals;
    struct Case
    {
        std::optional<std::u16string_view> a; // none: a null reference
        std::optional<std::u16string_view> b;
        bool equal;
    };
    const Case cases[] = {
        {u"level"sv, u"level"sv, true},
        {u"level"sv, u"Level"sv, false},
        {u""sv, u""sv, true},
        {u""sv, u"a"sv, false},
        {u"a"sv, u"a\0"sv, false},
        {u"\u00e9t\u00e9"sv, u"\u00e9t\u00e9"sv, true},
        {u"\u00e9"sv, u"e\u0301"sv, false}, // ordinal: no normalisation
        {u"\xd800"sv, u"\xd800"sv, true},    // a lone surrogate is a unit like any other
        {std::nullopt, std::nullopt, true},
        {std::nullopt, u""sv, false},
    };
    const auto make = [](const std::optional<std::u16string_view>& text) -> System::Object* {
        return text ? System::String::New(text->data(), static_cast<int32_t>(text->size())) : nullptr;
    };
    for (const Case& c : cases)
    {
        System::Object* a = make(c.a);
        System::Object* b = make(c.b);
        SCOPED_TRACE(testing::Message() << (a != nullptr ? static_cast<System::String*>(a)->ToUtf8() : "null") << " / "
                                        << (b != nullptr ? static_cast<System::String*>(b)->ToUtf8() : "null"));
        EXPECT_EQ(VortanObjectEquals(a, b), c.equal);
        EXPECT_EQ(VortanObjectEquals(b, a), c.equal);
        if (a != nullptr && b != nullptr)
        {
            EXPECT_EQ(VortanCallVirtual<&System::Object::Equals>(a, b), c.equal) << "through dispatch";
            if (c.equal)
            {
                EXPECT_EQ(VortanCallVirtual<&System::Object::GetHashCode>(a), VortanCallVirtual<&System::Object::GetHashCode>(b));
            }
        }
        if (a == nullptr || b == nullptr)
            continue;
        Dictionary<System::Object*, int32_t>* table = Dictionary<System::Object*, int32_t>::New();
        table->Add(a, 1);
        EXPECT_EQ(table->ContainsKey(b), c.equal);
        System::Collections::Hashtable* untyped = VortanNew<System::Collections::Hashtable>();
        untyped->set_Item(a, a);
        EXPECT_EQ(untyped->get_Item(b), c.equal ? a : nullptr);
    }
    // A string never equals another kind of object, nor the other way round.
    System::Object* text = System::String::New("5");
    System::Object* box = VortanBoxValue(int32_t{5});
    EXPECT_FALSE(VortanObjectEquals(text, box));
    EXPECT_FALSE(VortanObjectEquals(box, text));
}

TEST(Delegates, InvocationListsCombineRemoveAndInvokeInOrder)
{
    static std::string s_Calls;
    s_Calls.clear();
    auto make = [](char tag) {
        return VortanDelegateForCallable<System::Action, void>([tag] { s_Calls += tag; });
    };
    System::Action* a = make('a');
    System::Action* b = make('b');
    System::Action* c = make('c');
    auto* all = static_cast<System::Action*>(
        System::Delegate::Combine(System::Delegate::Combine(System::Delegate::Combine(a, b), c), a));
    all->Invoke();
    EXPECT_EQ(s_Calls, "abca");

    s_Calls.clear();
    auto* withoutLastA = static_cast<System::Action*>(System::Delegate::Remove(all, a));
    withoutLastA->Invoke();
    EXPECT_EQ(s_Calls, "abc");
    EXPECT_EQ(System::Delegate::Remove(a, a), nullptr);
    EXPECT_EQ(System::Delegate::Remove(b, a), b);
    EXPECT_EQ(System::Delegate::Combine(nullptr, a), a);
    EXPECT_EQ(RaisedBy([] { VortanDelegateCall<void>(nullptr); }), System::NullReferenceException::StaticClass());
}

TEST(Delegates, MethodDelegatesCallTheirTargetAndReturnTheLastResult)
{
    RuntimeTests::Counter* counter = VortanNew<RuntimeTests::Counter>();
    VortanMethod* add = VortanApiClassGetMethodFromName(RuntimeTests::Counter::StaticClass(), "Add", 1);
    System::Delegate* once = VortanDelegateForMethod<System::Action>(counter, add);
    System::Delegate* twice = System::Delegate::Combine(once, once);
    EXPECT_EQ((VortanDelegateCall<int32_t, int32_t>(twice, 5)), 10);
    EXPECT_EQ(counter->m_Count, 10);

    // A captured managed object stays alive with the delegate's closure.
    RuntimeTests::Counter* captured = VortanNew<RuntimeTests::Counter>();
    System::Action* bump = VortanDelegateForCallable<System::Action, void>([captured] { captured->Add(1); });
    bump->Invoke();
    EXPECT_EQ(captured->m_Count, 1);
}
