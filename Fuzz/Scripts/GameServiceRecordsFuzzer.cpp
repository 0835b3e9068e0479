// Game-service results with arbitrary record contents delivered to the platform's engine-called
// methods through the engine's invocation path (found by name, exceptions logged): strings (null or
// not), score halves, dates, flags, counts and indices. Each input is a series of deliveries; the first
// byte of each picks the method.
#include <cstdint>
#include <string>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Runtime/Player/Startup/ClassRegistrationList.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Objects/TypeRegistry.h"
#include "Runtime/Platform/iOS/GameCenter.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingRuntime.h"
#include "Runtime/Vortan/VortanManager.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/SocialPlatforms/GameCenterPlatform.h"

using namespace TavixEngine::SocialPlatforms;
using namespace TavixEngine::SocialPlatforms::GameCenter;

namespace
{
// Reads the input front to back; past its end every value is zero.
class Input
{
public:
    // Keeps the pointer without copying, so the bytes must outlive this object.
    Input(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool More() const { return m_At < m_Size; }
    // The position stops at the size, so reading on past the end is harmless to later calls and
    // More stays false.
    uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    // The first byte is the highest: 00 00 01 02 gives 258 and FF FF FF FF gives -1. If the input
    // ends early the low bytes are zero, so a lone 01 gives 16777216.
    int32_t Int()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | Byte();
        return static_cast<int32_t>(value);
    }
    // Takes eight bytes, highest first, as the bit pattern of the number and not as its value, so
    // NaN, infinities and negative zero can all come out.
    double Double()
    {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits = (bits << 8) | Byte();
        double value = 0;
        static_assert(sizeof(value) == sizeof(bits));
        __builtin_memcpy(&value, &bits, sizeof(value));
        return value;
    }
    // Null, or up to 15 bytes of text (not always UTF-8).
    System::String* Text()
    {
        // Only the low four bits count as the length: 0x23 reads three bytes, 0x10 makes an empty
        // string. Past the end of the input the length is 0, which gives an empty string and not
        // null.
        const uint8_t length = Byte();
        if (length == 0xFF)
            return nullptr;
        std::string text;
        for (uint8_t i = 0; i < (length & 0x0F); ++i)
            text.push_back(static_cast<char>(Byte()));
        // The size is passed along because the text may contain zero bytes.
        return System::String::New(text.c_str(), text.size());
    }
    // A small count or index, sometimes far outside: negative, or huge.
    int32_t Index()
    {
        // The top bit asks for any 32-bit value. Otherwise the low three bits less one give -1 to
        // 6: 0x05 becomes 4, and an exhausted input gives -1.
        const uint8_t kind = Byte();
        if (kind & 0x80)
            return Int();
        return static_cast<int32_t>(kind & 0x07) - 1;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

// Callbacks that read everything they are handed, as a game's would.
System::Object* Callback(Input& input)
{
    // The kind is picked without regard to the method that will receive it, so a wrapper may get
    // null, a plain string or a delegate of another type as well as the one it expects.
    switch (input.Byte() % 6)
    {
    case 0:
        return nullptr;
    case 1:
        return System::String::New("not a callback");
    case 2:
        return VortanDelegateForCallable<FlagCallback, void, bool>([](bool) {});
    case 3:
        return VortanDelegateForCallable<AchievementsCallback, void, System::ArrayOf<AchievementInterface*>*>(
            [](System::ArrayOf<AchievementInterface*>* items) {
                for (AchievementInterface* item : *items)
                    reinterpret_cast<Achievement*>(item)->ToString();
            });
    case 4:
        return VortanDelegateForCallable<ScoresCallback, void, System::ArrayOf<ScoreInterface*>*>([](System::ArrayOf<ScoreInterface*>* items) {
            for (ScoreInterface* item : *items)
                reinterpret_cast<Score*>(item)->ToString();
        });
    default:
        return VortanDelegateForCallable<UserProfilesCallback, void, System::ArrayOf<UserProfileInterface*>*>(
            [](System::ArrayOf<UserProfileInterface*>* items) {
                // Null entries are passed over; ToString runs on the rest.
                for (UserProfileInterface* item : *items)
                    if (item != nullptr)
                        reinterpret_cast<UserProfile*>(item)->ToString();
            });
    }
}

// Makes a null array for a count byte of 0xFF, otherwise one of 0 to 7 records: 0x0A gives two.
// The records are made in order, each taking its bytes where the one before stopped.
template <class Record>
ScriptingArray* Records(Input& input, ScriptingClass* element, Record (*make)(Input&))
{
    const uint8_t count = input.Byte();
    if (count == 0xFF)
        return nullptr;
    // sizeof(Record) sets the element size here and the stride in the loop below, so Record must
    // have the same layout as the scripting class passed as element.
    ScriptingArray* array = ScriptingArrayNew(element, sizeof(Record), count & 0x07);
    for (size_t i = 0; i < (count & 0x07u); ++i)
        *static_cast<Record*>(ScriptingArrayElementPtr(array, i, sizeof(Record))) = make(input);
    return array;
}

GcAchievementData Achievement(Input& input)
{
    // Braces evaluate their items from left to right, so the bytes are used in field order.
    // Parentheses would leave that order open, and one input could then mean different records.
    return GcAchievementData{input.Text(), input.Double(), input.Int(), input.Int(), input.Int()};
}

GcScoreData Score(Input& input)
{
    return GcScoreData{input.Text(), static_cast<uint32_t>(input.Int()), input.Int(), input.Int(), input.Text(), input.Text(), input.Int()};
}

// One delivery: a byte picks the method, the case reads its arguments in the order they are added,
// and the call is made once at the end. At least one byte is used each time.
void Deliver(Input& input)
{
    ScriptingArguments arguments;
    const char* name = nullptr;
    // These two live outside the switch because AddStruct is given their addresses; a local of a
    // case block would be gone by the time of the call at the end.
    GcUserProfileData profile{};
    GcAchievementDescriptionData description{};
    switch (input.Byte() % 14)
    {
    case 0:
        name = "AchievementCallbackWrapper";
        arguments.AddObject(reinterpret_cast<ScriptingObject*>(Callback(input)));
        arguments.AddArray(Records<GcAchievementData>(input, GetCoreScriptingClasses().gcAchievementData, &Achievement));
        break;
    case 1:
        name = "ScoreLoaderCallbackWrapper";
        arguments.AddObject(reinterpret_cast<ScriptingObject*>(Callback(input)));
        arguments.AddArray(Records<GcScoreData>(input, GetCoreScriptingClasses().gcScoreData, &Score));
        break;
    // Two of the fourteen values lead here, so user profiles come up twice as often as the other
    // deliveries. A further byte then chooses the list: odd for friends, even for users.
    case 2:
    case 3:
        name = input.Byte() & 1 ? "SetFriends" : "SetUser";
        // The last field stays null, as do the image arguments in the other cases: no image is
        // ever built from the input.
        profile = GcUserProfileData{input.Text(), input.Text(), input.Int(), nullptr};
        arguments.AddStruct(&profile);
        arguments.AddInt(input.Index());
        break;
    case 4:
        name = input.Byte() & 1 ? "ClearFriends" : "ClearUsers";
        // Held to 0..7, unlike the indices of the setters, which may be negative or huge.
        arguments.AddInt(input.Byte() & 0x07);
        break;
    case 5:
        name = input.Byte() & 1 ? "SetFriendImage" : "SetUserImage";
        arguments.AddObject(nullptr);
        arguments.AddInt(input.Index());
        break;
    case 6:
        name = "ClearAchievementDescriptions";
        arguments.AddInt(input.Byte() & 0x07);
        break;
    case 7:
        name = "SetAchievementDescription";
        description = GcAchievementDescriptionData{input.Text(), input.Text(), nullptr, input.Text(), input.Text(), input.Int(), input.Int()};
        arguments.AddStruct(&description);
        arguments.AddInt(input.Index());
        break;
    case 8:
        name = "SetAchievementDescriptionImage";
        arguments.AddObject(nullptr);
        arguments.AddInt(input.Index());
        break;
    case 9:
        name = "AuthenticateCallbackWrapper";
        // Any 32-bit value, not just 0 or 1; the text after it may be null.
        arguments.AddInt(input.Int());
        arguments.AddScriptingString(input.Text());
        break;
    case 10:
    {
        // These four share a case because they are called with the same arguments, a callback and
        // an integer. The modulus below must match the number of names.
        static const char* const kFlagWrappers[] = {"ProgressCallbackWrapper", "ScoreCallbackWrapper", "LeaderboardCallbackWrapper",
                                                    "TriggerFriendsCallbackWrapper"};
        name = kFlagWrappers[input.Byte() % 4];
        arguments.AddObject(reinterpret_cast<ScriptingObject*>(Callback(input)));
        arguments.AddInt(input.Int());
        break;
    }
    case 11:
        name = input.Byte() & 1 ? "TriggerUsersCallbackWrapper" : "TriggerAchievementDescriptionCallback";
        arguments.AddObject(reinterpret_cast<ScriptingObject*>(Callback(input)));
        break;
    case 12:
        name = "TriggerResetAchievementCallback";
        arguments.AddInt(input.Int());
        break;
    // Reached only by the value 13; the method is called without arguments.
    default:
        name = "PopulateLocalUser";
        break;
    }
    // Every case has set a name by now. The method is found by that name, so the arguments added
    // above must fit its parameters in number, order and kind.
    GameCenterInvokeCallback(name, arguments);
}
} // namespace

// The scripts must be started before the platform object can be created. This runs once, ahead of
// all inputs.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    FuzzStartEngineScripts();
    // The local user exists as it does once a game has asked for it.
    VortanNew<GameCenterPlatform>()->GetLocalUser();
    return 0;
}

// Ends because each delivery uses at least one byte. The last one may run out of input midway and
// is still made, with zeros for what is missing; an empty input delivers nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Input input(data, size);
    while (input.More())
        Deliver(input);
    return 0;
}
