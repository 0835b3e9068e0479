/*
 * Checks the notification calls that scripts make, from JSON payload to script object and back.
 * Payload turns JSON into a property list, which becomes either a RemoteNotificationData record
 * read by the getters or the userInfo of a local notification. ScriptLocalNotification ties a
 * script object to a scope, and its Native() shows what the setters stored, so a test can compare
 * the native side with what a getter returns. Text and Utf8 carry strings across. Received
 * notifications, the error text and the TZ variable outlive a single test, so the code compares
 * against an earlier count or restores the old zone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Platform/Shell/PropertyList.h"
#include "Runtime/Platform/iOS/Notifications.h"
#include "Runtime/Vortan/InternalCalls/NotificationBindings.h"
#include "Runtime/Vortan/InternalCalls/PropertyListScripting.h"
#include "Scripts/EngineApi/iOS/Notifications.h"
#include "Tests/Scripts/EngineApi/EngineApiObjects.h"

using EngineApiTests::Raised;
using TavixEngine::iOS::LocalNotification;
using TavixEngine::iOS::RemoteNotification;
namespace Collections = System::Collections;

namespace
{
// Raised gives the exception's class name, a colon and the message, so a comparison with this text
// pins both the type and the wording.
constexpr const char* kInvalid = "TavixEngine.TavixException: Invalid key/value type.";

// A parse failure marks the test as failed but does not stop it; the caller still gets a value.
PropertyListValue Payload(const char* json)
{
    PropertyListValue payload;
    std::string error;
    // ASSERT_TRUE cannot be used here: it returns without a value, and this function returns one.
    EXPECT_TRUE(ParsePropertyListJson(json, std::strlen(json), payload, error)) << error;
    return payload;
}

System::String* Text(const char* text)
{
    return System::String::New(text);
}

std::string Utf8(System::Object* text)
{
    // The marker turns an unexpected null into a readable mismatch instead of a crash. The cast is
    // unchecked, so the argument must be a string or null.
    return text != nullptr ? static_cast<System::String*>(text)->ToUtf8() : "<null>";
}

// Holds the process's time zone at UTC: dates without a kind are taken as local time on the way back.
class UtcZone
{
public:
    UtcZone()
    {
        // The old value has to be copied before setenv, which may overwrite or free the memory
        // that getenv points to.
        const char* zone = std::getenv("TZ");
        m_Had = zone != nullptr;
        if (m_Had)
            m_Old = zone;
        setenv("TZ", "UTC", 1);
        // Makes the C library read TZ again; without it the conversion functions may go on using
        // the previous zone.
        tzset();
    }
    ~UtcZone()
    {
        // An unset TZ and an empty one mean different things, so a variable that was absent is
        // removed rather than set to "".
        if (m_Had)
            setenv("TZ", m_Old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_Had = false;
    // Meaningful only while m_Had is true.
    std::string m_Old;
};

// A local notification made through the script side's calls; destroyed with the scope.
class ScriptLocalNotification
{
public:
    ScriptLocalNotification() : m_Object(VortanNew<LocalNotification>()) {}
    ~ScriptLocalNotification() { VortanCallInternal<LocalNotification_Destroy>(m_Object); }
    LocalNotification* Get() const { return m_Object; }
    // Follows the handle to the cell and from there to the native object, without a null check.
    // Call it only before the notification is destroyed.
    ShellLocalNotification& Native() const
    {
        return *static_cast<LocalNotificationCell*>(m_Object->notificationWrapper)->notification;
    }

private:
    LocalNotification* m_Object;
};
} // namespace

TEST(RemoteNotificationPayload, ApsGivesTheAlertBadgeAndSoundAndOtherKeysGoToUserInfo)
{
    // The alert is a plain string here, so it becomes the body as it stands. With no "show-view"
    // the action counts as present, a missing sound is an empty string, and userInfo stays null
    // because "aps" is the sole key.
    RemoteNotificationData* plain = NewRemoteNotificationData(Payload(R"({"aps": {"alert": "Level ready", "badge": 3}})"));
    EXPECT_EQ(plain->alertBody, "Level ready");
    EXPECT_EQ(plain->hasAction, 1);
    EXPECT_EQ(plain->applicationIconBadgeNumber, 3);
    EXPECT_EQ(plain->soundName, "");
    EXPECT_EQ(plain->userInfo, nullptr);
    DeleteRemoteNotificationData(plain);

    // The dictionary form of the alert: "body" supplies the text and "show-view" false turns
    // hasAction to 0. "level" stands beside "aps", so it alone lands in userInfo.
    RemoteNotificationData* rich = NewRemoteNotificationData(
        Payload(R"({"aps": {"alert": {"body": "Hi", "show-view": false}, "sound": "ding.caf"}, "level": 7})"));
    EXPECT_EQ(rich->alertBody, "Hi");
    EXPECT_EQ(rich->hasAction, 0);
    EXPECT_EQ(rich->soundName, "ding.caf");
    // Fatal check, since the next lines dereference userInfo.
    ASSERT_NE(rich->userInfo, nullptr);
    ASSERT_EQ(rich->userInfo->Count(), 1u);
    EXPECT_EQ(rich->userInfo->Find("level")->IntValue(), 7);

    // Through the script side: the userInfo as a Hashtable.
    System::Object* table = PropertyListDictionaryToScript(*rich->userInfo);
    // The class is compared before the static_cast below, which would not notice a wrong type.
    ASSERT_TRUE(table->m_VortanClass == Collections::Hashtable::StaticClass());
    auto* hashtable = static_cast<Collections::Hashtable*>(table);
    EXPECT_EQ(VortanUnbox<int32_t>(hashtable->get_Item(Text("level"))), 7);
    DeleteRemoteNotificationData(rich);

    // Kinds that do not fit are ignored rather than trusted.
    RemoteNotificationData* odd = NewRemoteNotificationData(Payload(R"({"aps": {"alert": 5, "badge": "many"}})"));
    EXPECT_EQ(odd->alertBody, "");
    EXPECT_EQ(odd->applicationIconBadgeNumber, 0);
    DeleteRemoteNotificationData(odd);
}

TEST(RemoteNotificationCalls, AnswerFromTheRecordAndDestroyClearsTheField)
{
    auto* remote = VortanNew<RemoteNotification>();
    // The record goes straight into the wrapper field, standing in for a notification delivered by
    // the engine. The test ends its use through Destroy, not through DeleteRemoteNotificationData.
    remote->notificationWrapper = NewRemoteNotificationData(Payload(R"({"aps": {"alert": "Hi", "badge": 2, "sound": "s.caf"}})"));
    EXPECT_EQ(Utf8(VortanCallInternal<RemoteNotification_get_alertBody>(remote)), "Hi");
    EXPECT_EQ(VortanCallInternal<RemoteNotification_get_hasAction>(remote), 1);
    EXPECT_EQ(VortanCallInternal<RemoteNotification_get_applicationIconBadgeNumber>(remote), 2);
    EXPECT_EQ(Utf8(VortanCallInternal<RemoteNotification_get_soundName>(remote)), "s.caf");
    // No key outside "aps": an empty dictionary, not null.
    auto* info = static_cast<Collections::Hashtable*>(VortanCallInternal<RemoteNotification_get_userInfo>(remote));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->get_Count(), 0);
    VortanCallInternal<RemoteNotification_Destroy>(remote);
    EXPECT_EQ(remote->notificationWrapper, nullptr);
    EXPECT_EQ(VortanCallInternal<RemoteNotification_get_alertBody>(remote), nullptr);
}

TEST(RemoteNotificationPayload, TheControllerEntriesKeepWhatArrives)
{
    // The received list is shared by the whole process, so the test measures growth instead of
    // expecting a count of 1. New entries go to the end: with 2 already there, the new one has
    // index 2 and the count becomes 3.
    const size_t before = GetReceivedRemoteNotificationCount();
    PlayerSendRemoteNotification(Payload(R"({"aps": {"alert": "one"}})"));
    ASSERT_EQ(GetReceivedRemoteNotificationCount(), before + 1);
    EXPECT_EQ(GetReceivedRemoteNotification(before)->alertBody, "one");

    // A null message is replaced by a fixed text, and a later error replaces the earlier one.
    PlayerSendRemoteNotificationError(nullptr);
    EXPECT_EQ(GetRemoteNotificationError(), "unknown error");
    PlayerSendRemoteNotificationError("no network");
    EXPECT_EQ(GetRemoteNotificationError(), "no network");
    PlayerSendDeviceToken({1, 2, 3});
    EXPECT_EQ(GetRemoteNotificationDeviceToken(), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(PropertyListJson, RefusesBadTextAndDeepNesting)
{
    // The loop bound is inclusive, which gives one bracket more than the limit: a limit of 3 would
    // yield 4.
    std::string deep;
    for (int i = 0; i <= kMaxPropertyListDepth; ++i)
        deep += "[";
    // In order: an object cut off after its colon, a key holding the byte 0xFF, which never occurs
    // in UTF-8, and the nested arrays.
    for (const std::string& bad : {std::string("{\"a\": "), std::string("{\"\xFF\": 1}"), deep})
    {
        // Filled beforehand to show that a failed parse leaves the caller's value untouched.
        PropertyListValue value = PropertyListValue::String("kept");
        std::string error;
        EXPECT_FALSE(ParsePropertyListJson(bad.data(), bad.size(), value, error));
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(value.GetString(), "kept");
    }
}

TEST(NotificationDates, TicksAndSecondsConvertAndClampToTheDateRange)
{
    // Seconds count from the reference date and a tick is 100 ns, so 1.5 s adds 15,000,000 ticks.
    EXPECT_EQ(DateTicksFromSeconds(0.0), kReferenceDateTicks);
    EXPECT_EQ(DateTicksFromSeconds(1.5), kReferenceDateTicks + 15000000);
    // This is -1.9 ticks: truncation gives -1, where rounding down would give -2.
    EXPECT_EQ(DateTicksFromSeconds(-0.00000019), kReferenceDateTicks - 1); // truncated toward zero
    // Casting a double beyond the integer's range is undefined in C++, so such values have to be
    // caught before the cast. NaN fits neither end and is given 0.
    EXPECT_EQ(DateTicksFromSeconds(std::numeric_limits<double>::infinity()), kMaxDateTimeTicks);
    EXPECT_EQ(DateTicksFromSeconds(1e300), kMaxDateTimeTicks);
    EXPECT_EQ(DateTicksFromSeconds(-std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(DateTicksFromSeconds(std::nan("")), 0);
    EXPECT_DOUBLE_EQ(SecondsFromDateTicks(kReferenceDateTicks + 25000000), 2.5);
}

TEST(LocalNotificationCalls, PropertiesRoundTripAndAMissingNotificationAnswersNothing)
{
    ScriptLocalNotification local;
    LocalNotification* self = local.Get();
    VortanCallInternal<LocalNotification_SetFireDate>(self, 123.5);
    EXPECT_EQ(VortanCallInternal<LocalNotification_GetFireDate>(self), 123.5);
    VortanCallInternal<LocalNotification_set_alertBody>(self, Text("Come back"));
    EXPECT_EQ(Utf8(VortanCallInternal<LocalNotification_get_alertBody>(self)), "Come back");
    // Null is a value of its own here: it clears the body, and the getter then returns null, not
    // an empty string.
    VortanCallInternal<LocalNotification_set_alertBody>(self, static_cast<System::String*>(nullptr));
    EXPECT_EQ(VortanCallInternal<LocalNotification_get_alertBody>(self), nullptr);
    VortanCallInternal<LocalNotification_set_hasAction>(self, false);
    EXPECT_FALSE(VortanCallInternal<LocalNotification_get_hasAction>(self));
    VortanCallInternal<LocalNotification_set_applicationIconBadgeNumber>(self, 4);
    EXPECT_EQ(VortanCallInternal<LocalNotification_get_applicationIconBadgeNumber>(self), 4);
    // The calendar units are unsigned bits: a negative 32-bit value widens without sign.
    VortanCallInternal<LocalNotification_set_repeatInterval>(self, int32_t(-2));
    // As 32 bits, -2 is 0xFFFFFFFE; the upper half must stay zero. Sign extension would give
    // 0xFFFFFFFFFFFFFFFE instead.
    EXPECT_EQ(local.Native().repeatInterval, 0xFFFFFFFEull);
    VortanCallInternal<LocalNotification_set_timeZone>(self, Text("UTC"));
    EXPECT_EQ(Utf8(VortanCallInternal<LocalNotification_get_timeZone>(self)), "UTC");
    // A name that is no time zone does not leave the earlier "UTC" in place: the zone reads as
    // null afterwards.
    VortanCallInternal<LocalNotification_set_timeZone>(self, Text("../../etc/passwd"));
    EXPECT_EQ(VortanCallInternal<LocalNotification_get_timeZone>(self), nullptr);
    EXPECT_EQ(Utf8(VortanCallInternal<LocalNotification_get_defaultSoundName>()), "UILocalNotificationDefaultSoundName");

    // Repeat calendar: none answers the current calendar (Gregorian here); 11 and above change nothing.
    EXPECT_EQ(VortanCallInternal<LocalNotification_get_repeatCalendar>(self), 0);
    // The script side uses numbers and the native side stores names: 6 is kept as "japanese" and
    // must map back to 6.
    VortanCallInternal<LocalNotification_set_repeatCalendar>(self, 6);
    EXPECT_EQ(local.Native().repeatCalendar, "japanese");
    VortanCallInternal<LocalNotification_set_repeatCalendar>(self, 11);
    VortanCallInternal<LocalNotification_set_repeatCalendar>(self, -1);
    EXPECT_EQ(VortanCallInternal<LocalNotification_get_repeatCalendar>(self), 6);

    // After Destroy the handle is empty: getters answer nothing, setters do nothing.
    LocalNotification* empty = VortanNew<LocalNotification>();
    // Destroyed by hand, and therefore not held in a ScriptLocalNotification, whose Native() would
    // have nothing to follow.
    empty->Destroy();
    VortanCallInternal<LocalNotification_SetFireDate>(empty, 5.0);
    EXPECT_EQ(VortanCallInternal<LocalNotification_GetFireDate>(empty), 0.0);
    EXPECT_EQ(VortanCallInternal<LocalNotification_get_alertBody>(empty), nullptr);
    EXPECT_EQ(VortanCallInternal<LocalNotification_get_userInfo>(empty), nullptr);
    EXPECT_EQ(VortanCallInternal<LocalNotification_get_repeatCalendar>(empty), 0);
}

TEST(NotificationUserInfo, ScriptValuesBecomePropertyListsAndComeBack)
{
    // Dates come back without a kind and are read as local time when set again. At UTC that shift
    // is zero; five hours west, the second set would store 18000 seconds instead of 0.
    UtcZone utc;
    ScriptLocalNotification local;
    auto* info = VortanNew<Collections::Hashtable>();
    auto* bytes = VortanNew<Collections::ArrayList>();
    // Covers a zero byte and the largest one, so a stop at zero or a signed reading would show.
    for (uint8_t b : {uint8_t(9), uint8_t(0), uint8_t(255)})
        bytes->Add(VortanBoxValue(b));
    auto* nested = VortanNew<Collections::Hashtable>();
    nested->Add(Text("deep"), VortanBoxValue(true));
    System::DateTime reference = {};
    reference.Construct(kReferenceDateTicks);
    // The kind shares dateData with the ticks, in the bits from kKindShift up, so it can be merged
    // in with an OR once Construct has set the ticks.
    reference.dateData |= uint64_t(System::DateTime::kKindUtc) << System::DateTime::kKindShift;
    info->Add(Text("int"), VortanBoxValue(int32_t(7)));
    // 2^40 does not fit in 32 bits, so a narrowed copy would be noticed on the way back.
    info->Add(Text("long"), VortanBoxValue(int64_t(1) << 40));
    info->Add(Text("float"), VortanBoxValue(0.5f));
    info->Add(Text("double"), VortanBoxValue(0.25));
    info->Add(Text("text"), Text("words"));
    info->Add(Text("bytes"), bytes);
    info->Add(Text("empty"), VortanNew<Collections::ArrayList>());
    info->Add(Text("nested"), nested);
    info->Add(Text("date"), VortanBoxValue(reference));
    VortanCallInternal<LocalNotification_set_userInfo>(local.Get(), static_cast<System::Object*>(info));

    // Refers into the userInfo held now. The second set below replaces that value, so the later
    // checks go through Native() again.
    const PropertyListValue& stored = *local.Native().userInfo;
    // The codes record the width of the number, which lets the way back pick the matching boxed
    // type; a bool is kept as 'c'.
    EXPECT_EQ(stored.Find("int")->GetTypeCode(), 'i');
    EXPECT_EQ(stored.Find("long")->GetTypeCode(), 'q');
    EXPECT_EQ(stored.Find("float")->GetTypeCode(), 'f');
    EXPECT_EQ(stored.Find("double")->GetTypeCode(), 'd');
    EXPECT_EQ(stored.Find("bytes")->GetKind(), PropertyListValue::Kind::kData);
    EXPECT_EQ(stored.Find("bytes")->GetData(), (std::vector<uint8_t>{9, 0, 255}));
    // An empty list has no element to mark it as bytes, so it becomes an array rather than data.
    EXPECT_EQ(stored.Find("empty")->GetKind(), PropertyListValue::Kind::kArray);
    EXPECT_EQ(stored.Find("nested")->Find("deep")->GetTypeCode(), 'c');
    EXPECT_EQ(stored.Find("date")->GetKind(), PropertyListValue::Kind::kDate);
    EXPECT_EQ(stored.Find("date")->GetDate(), 0.0);

    auto* back = static_cast<Collections::Hashtable*>(VortanCallInternal<LocalNotification_get_userInfo>(local.Get()));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->get_Count(), 9);
    EXPECT_EQ(VortanUnbox<int64_t>(back->get_Item(Text("long"))), int64_t(1) << 40);
    EXPECT_EQ(VortanUnbox<float>(back->get_Item(Text("float"))), 0.5f);
    EXPECT_EQ(Utf8(back->get_Item(Text("text"))), "words");
    EXPECT_EQ(VortanUnbox<System::DateTime>(back->get_Item(Text("date"))).get_Ticks(), kReferenceDateTicks);
    // Data returns as a list of boxed bytes, the same shape the script handed in.
    auto* backBytes = static_cast<Collections::ArrayList*>(back->get_Item(Text("bytes")));
    ASSERT_EQ(backBytes->get_Count(), 3);
    EXPECT_EQ(VortanUnbox<uint8_t>(backBytes->get_Item(2)), 255);

    // Set again from what came back: the same property list.
    VortanCallInternal<LocalNotification_set_userInfo>(local.Get(), static_cast<System::Object*>(back));
    EXPECT_EQ(local.Native().userInfo->Find("date")->GetDate(), 0.0);
    EXPECT_EQ(local.Native().userInfo->Find("bytes")->GetData(), (std::vector<uint8_t>{9, 0, 255}));
}

TEST(NotificationUserInfo, BadKeysValuesAndSelfContainingDictionariesRaiseAndKeepTheOldUserInfo)
{
    // A valid userInfo goes in first, so that each refused one below can be shown to leave it
    // alone.
    ScriptLocalNotification local;
    auto* good = VortanNew<Collections::Hashtable>();
    good->Add(Text("kept"), VortanBoxValue(int32_t(1)));
    VortanCallInternal<LocalNotification_set_userInfo>(local.Get(), static_cast<System::Object*>(good));

    auto* numberKey = VortanNew<Collections::Hashtable>();
    numberKey->Add(VortanBoxValue(int32_t(1)), Text("v"));
    auto* nullValue = VortanNew<Collections::Hashtable>();
    // The key is fine; the null value is what gets refused.
    nullValue->set_Item(Text("k"), nullptr);
    auto* unsupported = VortanNew<Collections::Hashtable>();
    unsupported->Add(Text("k"), VortanBoxValue(int16_t(3)));
    // Begins like a byte list but holds text as well, so it can be stored neither as data nor as a
    // plain array.
    auto* mixedBytes = VortanNew<Collections::ArrayList>();
    mixedBytes->Add(VortanBoxValue(uint8_t(1)));
    mixedBytes->Add(Text("not a byte"));
    auto* badBytes = VortanNew<Collections::Hashtable>();
    badBytes->Add(Text("k"), mixedBytes);
    auto* looped = VortanNew<Collections::Hashtable>();
    // Contains itself, so a conversion that merely followed the entries would never end. The list
    // below does the same one level down.
    looped->Add(Text("self"), looped);
    auto* loopedList = VortanNew<Collections::ArrayList>();
    loopedList->Add(loopedList);
    auto* listLoop = VortanNew<Collections::Hashtable>();
    listLoop->Add(Text("list"), loopedList);

    for (Collections::Hashtable* bad : {numberKey, nullValue, unsupported, badBytes, looped, listLoop})
    {
        EXPECT_EQ(Raised([&] {
                      VortanCallInternal<LocalNotification_set_userInfo>(local.Get(), static_cast<System::Object*>(bad));
                  }),
                  kInvalid);
        // Checked fatally because the next two lines dereference the optional.
        ASSERT_TRUE(local.Native().userInfo.has_value());
        EXPECT_EQ(local.Native().userInfo->Count(), 1u);
        EXPECT_NE(local.Native().userInfo->Find("kept"), nullptr);
    }

    // To scripts: a value of no known class raises; a number of an unknown type code is left out.
    PropertyListValue info = PropertyListValue::Dictionary();
    // The unknown code 's' is dropped without an error, which leaves one entry of two.
    info.Set("short", PropertyListValue::NumberWithCode('s', 2));
    info.Set("int", PropertyListValue::Int32(1));
    auto* converted = static_cast<Collections::Hashtable*>(PropertyListDictionaryToScript(info));
    EXPECT_EQ(converted->get_Count(), 1);
    // Added after the count check, because this entry makes the whole conversion raise.
    info.Set("null", PropertyListValue());
    EXPECT_EQ(Raised([&] { PropertyListDictionaryToScript(info); }), kInvalid);
}
