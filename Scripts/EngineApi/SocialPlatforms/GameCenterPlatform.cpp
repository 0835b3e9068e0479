/*
 * Connects the social API to the engine's Game Center service in both directions. Script requests
 * check the sign-in through RequireAuthentication, then pass their callback to an internal call;
 * the engine answers through the static wrappers in the last section, which convert its plain
 * records to script objects and invoke that callback. Friends, users and achievement descriptions
 * arrive in steps: a Clear method sizes a static array, Set methods fill it and a Trigger method
 * delivers it. Sign-in and reset callbacks wait in static fields instead. EnsureStatics must run
 * before the caches are used.
 */
#include "Scripts/EngineApi/SocialPlatforms/GameCenterPlatform.h"

#include <string>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanInternalCalls.h"
#include "Platform/ScriptRuntime/VortanMarshal.h"
#include "Platform/ScriptRuntime/VortanMethodFlags.h"
#include "Runtime/Vortan/InternalCalls/GameCenterBindings.h"
#include "Scripts/EngineApi/EngineApi.h"
#include "Scripts/EngineApi/Logging.h"

using namespace TavixEngine;
using namespace TavixEngine::SocialPlatforms;
using namespace TavixEngine::SocialPlatforms::GameCenter;

namespace
{
constexpr const char* kNamespace = "TavixEngine.SocialPlatforms.GameCenter";
constexpr uint32_t kRecord = kVortanTypeAttrPublic | kVortanTypeAttrSealed;
constexpr uint32_t kStatic = kVortanMethodAttrPublic | kVortanMethodAttrStatic;
// For the static methods in the engine's section, kept private so scripts cannot call them; two
// internal helpers share the flags.
constexpr uint32_t kEngineCall = kVortanMethodAttrPrivate | kVortanMethodAttrStatic;
// Sign-in and friends results succeed only with exactly this value. The progress, score,
// leaderboard and reset answers treat any non-zero value as success.
constexpr int32_t kServiceSuccess = 1;

using AuthenticateWithFlag = void (GameCenterPlatform::*)(LocalUserInterface*, FlagCallback*);
using ShowOwnLeaderboards = void (GameCenterPlatform::*)();
using ShowSpecificLeaderboard = void (*)(System::String*, LeaderboardTimeScope);
using LoadScoresById = void (GameCenterPlatform::*)(System::String*, ScoresCallback*);

// The records whose only references are strings cross with them as native strings; the others refuse,
// naming their reference field.
struct GcAchievementNative
{
    // A UTF-8 buffer that belongs to the record: toNative allocates it and cleanup frees it.
    char* identifier;
    double percentCompleted;
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate;
};

struct GcScoreNative
{
    char* leaderboardID;
    // The score's 64 bits travel as two halves, the upper one signed; ToScore reads them as one
    // number through Value().
    uint32_t valueLow;
    int32_t valueHigh;
    int32_t date;
    char* formattedValue;
    char* playerID;
    int32_t rank;
};

void FreeNativeText(char*& text)
{
    // The pointer comes by reference so that the record's own field becomes null and no longer
    // points at freed memory.
    VortanApiFree(text);
    text = nullptr;
}

// Three steps for one record: toNative fills the native form, fromNative fills the managed one,
// and cleanup releases the text that toNative allocated. A new string field needs a change in all
// three.
constexpr VortanMarshalFunctions kAchievementMarshalling{
    .nativeSize = sizeof(GcAchievementNative),
    .toNative = [](void* managed, void* native) {
        // The braces below assign by position, so their order must follow the fields of
        // GcAchievementNative.
        const auto& from = *static_cast<GcAchievementData*>(managed);
        *static_cast<GcAchievementNative*>(native) = {VortanApiStringToUtf8(from.identifier), from.percentCompleted, from.completed,
                                                      from.hidden, from.lastReportedDate};
    },
    .fromNative = [](const void* native, void* managed) {
        // Makes a new managed string and leaves the native text alone; freeing that is the job of
        // cleanup.
        const auto& from = *static_cast<const GcAchievementNative*>(native);
        *static_cast<GcAchievementData*>(managed) = {VortanApiStringNew(from.identifier), from.percentCompleted, from.completed,
                                                     from.hidden, from.lastReportedDate};
    },
    .cleanup = [](void* native) { FreeNativeText(static_cast<GcAchievementNative*>(native)->identifier); },
};

// Same scheme as for achievements, but with three strings, each of which needs its own allocation
// and release.
constexpr VortanMarshalFunctions kScoreMarshalling{
    .nativeSize = sizeof(GcScoreNative),
    .toNative = [](void* managed, void* native) {
        const auto& from = *static_cast<GcScoreData*>(managed);
        *static_cast<GcScoreNative*>(native) = {VortanApiStringToUtf8(from.leaderboardID), from.valueLow, from.valueHigh, from.date,
                                                VortanApiStringToUtf8(from.formattedValue), VortanApiStringToUtf8(from.playerID), from.rank};
    },
    .fromNative = [](const void* native, void* managed) {
        const auto& from = *static_cast<const GcScoreNative*>(native);
        *static_cast<GcScoreData*>(managed) = {VortanApiStringNew(from.leaderboardID), from.valueLow, from.valueHigh, from.date,
                                               VortanApiStringNew(from.formattedValue), VortanApiStringNew(from.playerID), from.rank};
    },
    .cleanup = [](void* native) {
        auto* record = static_cast<GcScoreNative*>(native);
        FreeNativeText(record->leaderboardID);
        FreeNativeText(record->formattedValue);
        FreeNativeText(record->playerID);
    },
};

constexpr VortanMarshalRefusalText kDescriptionRefusal{"m_Image", "GcAchievementDescriptionData", true};
constexpr VortanMarshalRefusalText kLeaderboardRefusal{"m_GenericLeaderboard", "GcLeaderboard", true};
constexpr VortanMarshalRefusalText kProfileRefusal{"image", "GcUserProfileData", true};
} // namespace

VORTAN_CLASS_BEGIN(GcUserProfileData, kImage, kNamespace, "GcUserProfileData", kRecord)
    VORTAN_FIELD(userName, kVortanFieldAttrPublic);
    VORTAN_FIELD(userID, kVortanFieldAttrPublic);
    VORTAN_FIELD(isFriend, kVortanFieldAttrPublic);
    VORTAN_FIELD(image, kVortanFieldAttrPublic);
    VORTAN_MARSHALLING(kVortanMarshalRefused<kProfileRefusal>);
    VORTAN_METHOD(ToUserProfile, kVortanMethodAttrPublic);
    VORTAN_METHOD(StoreInArray, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(GcAchievementData, kImage, kNamespace, "GcAchievementData", kRecord)
    VORTAN_FIELD(identifier, kVortanFieldAttrPublic);
    VORTAN_FIELD(percentCompleted, kVortanFieldAttrPublic);
    VORTAN_FIELD(completed, kVortanFieldAttrPublic);
    VORTAN_FIELD(hidden, kVortanFieldAttrPublic);
    VORTAN_FIELD(lastReportedDate, kVortanFieldAttrPublic);
    VORTAN_MARSHALLING(kAchievementMarshalling);
    VORTAN_METHOD(ToAchievement, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(GcAchievementDescriptionData, kImage, kNamespace, "GcAchievementDescriptionData", kRecord)
    VORTAN_FIELD(identifier, kVortanFieldAttrPublic);
    VORTAN_FIELD(title, kVortanFieldAttrPublic);
    VORTAN_FIELD(m_Image, kVortanFieldAttrPublic);
    VORTAN_FIELD(achievedDescription, kVortanFieldAttrPublic);
    VORTAN_FIELD(unachievedDescription, kVortanFieldAttrPublic);
    VORTAN_FIELD(hidden, kVortanFieldAttrPublic);
    VORTAN_FIELD(points, kVortanFieldAttrPublic);
    VORTAN_MARSHALLING(kVortanMarshalRefused<kDescriptionRefusal>);
    VORTAN_METHOD(ToAchievementDescription, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(GcScoreData, kImage, kNamespace, "GcScoreData", kRecord)
    VORTAN_FIELD(leaderboardID, kVortanFieldAttrPublic);
    VORTAN_FIELD(valueLow, kVortanFieldAttrPublic);
    VORTAN_FIELD(valueHigh, kVortanFieldAttrPublic);
    VORTAN_FIELD(date, kVortanFieldAttrPublic);
    VORTAN_FIELD(formattedValue, kVortanFieldAttrPublic);
    VORTAN_FIELD(playerID, kVortanFieldAttrPublic);
    VORTAN_FIELD(rank, kVortanFieldAttrPublic);
    VORTAN_MARSHALLING(kScoreMarshalling);
    VORTAN_METHOD(ToScore, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(AuthenticateAdapter, kImage, kNamespace, "AuthenticateAdapter", kVortanTypeAttrSealed)
    VORTAN_FIELD(m_Callback, kVortanFieldAttrPrivate);
    // Authenticate looks this method up by the name "Invoke" and a count of two parameters, so
    // both must stay in step with that lookup.
    VORTAN_METHOD(Invoke, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(GcLeaderboard, kImage, kNamespace, "GcLeaderboard", kVortanTypeAttrPublic)
    VORTAN_FIELD(nativeLeaderboard, kVortanFieldAttrPrivate);
    VORTAN_FIELD(m_GenericLeaderboard, kVortanFieldAttrPrivate);
    VORTAN_MARSHALLING(kVortanMarshalRefused<kLeaderboardRefusal>);
    VORTAN_METHOD(Matches, kVortanMethodAttrPublic);
    VORTAN_METHOD(Loading, kVortanMethodAttrPublic);
    VORTAN_METHOD(Dispose, kVortanMethodAttrPublic);
    VORTAN_METHOD(SetScores, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetLocalScore, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetMaxRange, kVortanMethodAttrPrivate);
    VORTAN_METHOD(SetTitle, kVortanMethodAttrPrivate);
    // Ties Finalize to collection, so a leaderboard request that no script disposed still releases
    // its native side.
    VORTAN_FINALIZER();
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(GameCenterPlatform, kImage, kNamespace, "GameCenterPlatform", kVortanTypeAttrPublic)
    VORTAN_IMPLEMENTS(SocialPlatformInterface);
    VORTAN_STATIC_FIELD(s_AuthenticateCallback, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_AchievementDescriptions, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_Friends, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_Users, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_ResetCallback, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_LocalUser, kVortanFieldAttrPrivate);
    VORTAN_STATIC_FIELD(s_Leaderboards, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetLocalUser, kVortanMethodSlot);
    VORTAN_METHOD(ReportProgress, kVortanMethodSlot);
    VORTAN_METHOD(LoadAchievements, kVortanMethodSlot);
    VORTAN_METHOD(ShowAchievementsUI, kVortanMethodSlot);
    // Scripts see two Authenticate overloads; this one takes a plain flag callback and ends up in
    // the text form registered next.
    VORTAN_METHOD_OVERLOAD(Authenticate, AuthenticateWithFlag, kVortanMethodSlot);
    VORTAN_METHOD_NAMED(AuthenticateWithText, "Authenticate", kVortanMethodSlot);
    VORTAN_METHOD(LoadFriends, kVortanMethodSlot);
    VORTAN_METHOD(LoadAchievementDescriptions, kVortanMethodSlot);
    VORTAN_METHOD(ReportScore, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(LoadScores, LoadScoresById, kVortanMethodSlot);
    VORTAN_METHOD_NAMED(LoadLeaderboardScores, "LoadScores", kVortanMethodSlot);
    VORTAN_METHOD(LoadUsers, kVortanMethodSlot);
    VORTAN_METHOD_OVERLOAD(ShowLeaderboardUI, ShowOwnLeaderboards, kVortanMethodSlot);
    // The static form is matched by an ordinary function pointer type, the instance form above by
    // a member pointer type.
    VORTAN_METHOD_OVERLOAD(ShowLeaderboardUI, ShowSpecificLeaderboard, kStatic);
    VORTAN_METHOD(IsLeaderboardLoading, kVortanMethodSlot);
    VORTAN_METHOD(CreateLeaderboard, kVortanMethodSlot);
    VORTAN_METHOD(CreateAchievement, kVortanMethodSlot);
    VORTAN_METHOD(ShowDefaultAchievementBanner, kStatic);
    VORTAN_METHOD(ResetAllAchievements, kStatic);
    // From here on come the methods the engine calls back. Their names and parameter lists form
    // the contract with the native side.
    VORTAN_METHOD(AuthenticateCallbackWrapper, kEngineCall);
    VORTAN_METHOD(PopulateLocalUser, kEngineCall);
    VORTAN_METHOD(ClearFriends, kEngineCall);
    VORTAN_METHOD(ClearUsers, kEngineCall);
    VORTAN_METHOD(SetFriends, kEngineCall);
    VORTAN_METHOD(SetUser, kEngineCall);
    VORTAN_METHOD(SetFriendImage, kEngineCall);
    VORTAN_METHOD(SetUserImage, kEngineCall);
    VORTAN_METHOD(SafeSetUserImage, kEngineCall);
    VORTAN_METHOD(TriggerFriendsCallbackWrapper, kEngineCall);
    VORTAN_METHOD(TriggerUsersCallbackWrapper, kEngineCall);
    VORTAN_METHOD(ClearAchievementDescriptions, kEngineCall);
    VORTAN_METHOD(SetAchievementDescription, kEngineCall);
    VORTAN_METHOD(SetAchievementDescriptionImage, kEngineCall);
    VORTAN_METHOD(TriggerAchievementDescriptionCallback, kEngineCall);
    VORTAN_METHOD(AchievementCallbackWrapper, kEngineCall);
    VORTAN_METHOD(ProgressCallbackWrapper, kEngineCall);
    VORTAN_METHOD(ScoreCallbackWrapper, kEngineCall);
    VORTAN_METHOD(LeaderboardCallbackWrapper, kEngineCall);
    VORTAN_METHOD(ScoreLoaderCallbackWrapper, kEngineCall);
    VORTAN_METHOD(TriggerResetAchievementCallback, kEngineCall);
    VORTAN_METHOD(RequireAuthentication, kEngineCall);
    VORTAN_METHOD(ResizeProfileArray, kEngineCall);
VORTAN_CLASS_END()

FlagTextCallback* GameCenterPlatform::s_AuthenticateCallback = nullptr;
System::ArrayOf<AchievementDescription*>* GameCenterPlatform::s_AchievementDescriptions = nullptr;
System::ArrayOf<UserProfile*>* GameCenterPlatform::s_Friends = nullptr;
System::ArrayOf<UserProfile*>* GameCenterPlatform::s_Users = nullptr;
FlagCallback* GameCenterPlatform::s_ResetCallback = nullptr;
LocalUser* GameCenterPlatform::s_LocalUser = nullptr;
System::Collections::Generic::List<GcLeaderboard*>* GameCenterPlatform::s_Leaderboards = nullptr;

namespace
{
// DateTime ticks are units of 100 nanoseconds counted from the start of year 1; this is the count
// at the start of 1970, the zero point of the service's seconds.
constexpr int64_t kTicksAt1970 = 621355968000000000LL;
constexpr int64_t kTicksPerSecond = 10000000LL;

void Log(const std::string& text)
{
    Debug::Log(System::String::New(text.c_str()));
}

// The caches start empty; made on first use, as the class's static constructor would.
void EnsureStatics()
{
    // The list is assigned last below, so a non-null value means the three arrays were made as
    // well.
    if (GameCenterPlatform::s_Leaderboards != nullptr)
        return;
    GameCenterPlatform::s_AchievementDescriptions = System::ArrayOf<AchievementDescription*>::New(0);
    GameCenterPlatform::s_Friends = System::ArrayOf<UserProfile*>::New(0);
    GameCenterPlatform::s_Users = System::ArrayOf<UserProfile*>::New(0);
    GameCenterPlatform::s_Leaderboards = System::Collections::Generic::List<GcLeaderboard*>::New();
}

// The engine hands back the callback object the request passed: the delegate, or null when the script
// passed none (or something else).
template <class Callback>
Callback* CallbackOf(System::Object* callback)
{
    return VortanAs<Callback>(callback);
}

// Changes only the pointer type; the elements are not copied. The compiler cannot check the pair,
// so Element has to be a class that implements Interface.
template <class Element, class Interface>
System::ArrayOf<Interface*>* AsInterfaceArray(System::ArrayOf<Element*>* array)
{
    // The arrays keep their element class; callers see them through the element interface.
    return reinterpret_cast<System::ArrayOf<Interface*>*>(array);
}

bool InRange(int32_t index, int64_t length)
{
    // For length 3 the indices 0 to 2 pass; for an empty array none does. Negative indices are
    // refused as well.
    return index >= 0 && index < length;
}
} // namespace

System::DateTime GameCenter::DateFromServiceSeconds(int32_t seconds)
{
    // 86400 seconds give 621355968000000000 + 864000000000 = 621356832000000000 ticks, the start
    // of 2 January 1970. The widening to 64 bits comes before the multiplication, because that
    // product no longer fits in 32 bits. Negative seconds give dates before 1970.
    return System::DateTime::FromTicks(kTicksAt1970 + static_cast<int64_t>(seconds) * kTicksPerSecond, System::DateTime::kKindUnspecified);
}

// --- Records ----------------------------------------------------------------------------------------
UserProfile* GcUserProfileData::ToUserProfile()
{
    // Only exactly 1 marks a friend. The record carries no presence, so the profile gets the same
    // fixed state each time.
    return VortanNew<UserProfile>(userName, userID, isFriend == 1, ProfileState::OnlineAndBusy, image);
}

void GcUserProfileData::StoreInArray(System::ArrayOf<UserProfile*>* array, int32_t index)
{
    // A null array is stopped here, whereas a bad index is only logged and the record dropped, so
    // one stray index does not end the whole delivery.
    VortanNotNull(array);
    if (!InRange(index, array->Length()))
    {
        Log(GameCenterTexts::kProfileOutOfRange + std::to_string(index));
        return;
    }
    array->Data()[index] = ToUserProfile();
}

Achievement* GcAchievementData::ToAchievement()
{
    // The integer flags count as true for any non-zero value, and the date goes from 1970 seconds
    // to a DateTime.
    return VortanNew<Achievement>(identifier, percentCompleted, completed != 0, hidden != 0, DateFromServiceSeconds(lastReportedDate));
}

AchievementDescription* GcAchievementDescriptionData::ToAchievementDescription()
{
    return VortanNew<AchievementDescription>(identifier, title, m_Image, achievedDescription, unachievedDescription, hidden != 0, points);
}

Score* GcScoreData::ToScore()
{
    // The argument order is that of the Score constructor, not of the record: the joined value
    // comes second and the rank last.
    return VortanNew<Score>(leaderboardID, Value(), playerID, DateFromServiceSeconds(date), formattedValue, rank);
}

// --- AuthenticateAdapter ----------------------------------------------------------------------------
void AuthenticateAdapter::Invoke(bool success, System::String*)
{
    // Drops the error text, which a plain flag callback cannot take. A script may have passed no
    // callback, hence the test.
    if (m_Callback != nullptr)
        m_Callback->Invoke(success);
}

// --- GcLeaderboard ----------------------------------------------------------------------------------
void GcLeaderboard::Internal_LoadScores(System::String* leaderboardID, int32_t from, int32_t count, System::ArrayOf<System::String*>* userIDs,
                                        int32_t userScope, int32_t timeScope, System::Object* callback)
{
    // Passes this object along with the callback, so the engine has the target for SetScores,
    // SetLocalScore, SetMaxRange and SetTitle.
    VortanCallInternal<GcLeaderboard_Internal_LoadScores>(this, leaderboardID, from, count, userIDs, userScope, timeScope, callback);
}

bool GcLeaderboard::Loading()
{
    return VortanCallInternal<GcLeaderboard_Loading>(this);
}

void GcLeaderboard::Dispose()
{
    // May run twice for one object, first from a script and later from Finalize, so the binding
    // has to accept a repeated call.
    VortanCallInternal<GcLeaderboard_Dispose>(this);
}

void GcLeaderboard::Finalize()
{
    // A managed exception must not leave a finalizer, where no script could catch it.
    try
    {
        Dispose();
    }
    catch (const VortanManagedException&)
    {
        // The base finalizer runs regardless; there is nothing more to release.
    }
}

void GcLeaderboard::SetScores(System::ArrayOf<GcScoreData>* scores)
{
    // With no leaderboard to fill, the scores are dropped before the array is even checked for
    // null.
    if (m_GenericLeaderboard == nullptr)
        return;
    VortanNotNull(scores);
    // The engine delivers plain records, while the leaderboard holds Score objects, so a new array
    // of the same length is filled. An empty delivery gives an empty array, not null.
    auto* converted = System::ArrayOf<Score*>::New(scores->Length());
    for (int64_t i = 0; i < scores->Length(); ++i)
        converted->Data()[i] = scores->Data()[i].ToScore();
    m_GenericLeaderboard->SetScores(AsInterfaceArray<Score, ScoreInterface>(converted));
}

void GcLeaderboard::SetLocalScore(GcScoreData score)
{
    // Converts the record only when a leaderboard is there to receive it.
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetLocalUserScore(score.ToScore());
}

// The box must hold exactly a uint32_t; the unboxing does not convert from other number types.
void GcLeaderboard::SetMaxRange(System::Object* maxRange)
{
    // The engine passes the count boxed.
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetMaxRange(VortanUnbox<uint32_t>(VortanNotNull(maxRange)));
}

void GcLeaderboard::SetTitle(System::String* title)
{
    // The title is known only once the engine answers, so it reaches the leaderboard here and not
    // when the request is made.
    if (m_GenericLeaderboard != nullptr)
        m_GenericLeaderboard->SetTitle(title);
}

// --- The platform's operations ----------------------------------------------------------------------
bool GameCenterPlatform::RequireAuthentication()
{
    // More than a query: CachedLocalUser also makes the static caches and the local user.
    // LoadLeaderboardScores and IsLeaderboardLoading rely on that when they use s_Leaderboards
    // without a check of their own.
    if (CachedLocalUser()->get_authenticated())
        return true;
    Log(GameCenterTexts::kNotAuthenticated);
    return false;
}

LocalUser* GameCenterPlatform::CachedLocalUser()
{
    // Makes the user on first need, then refreshes it while its id is still the placeholder. Once
    // PopulateLocalUser has stored a real id the comparison fails, and later calls return the
    // cached user without asking the engine.
    EnsureStatics();
    if (s_LocalUser == nullptr)
        s_LocalUser = VortanNew<LocalUser>();
    // Filled in once the engine is signed in while the user still has the id it was made with.
    static System::String* const s_Placeholder = [] {
        // The handle keeps the string from being collected. It is never released, since the string
        // is needed as long as the program runs.
        System::String* text = System::String::New(SocialTexts::kPlaceholderId);
        VortanApiGCHandleNew(text, false);
        return text;
    }();
    // The text comparison comes before the engine call, so a user that is already filled in costs
    // no native call.
    System::String* id = s_LocalUser->get_id();
    if (id != nullptr && id->ContentEquals(s_Placeholder) && VortanCallInternal<GameCenterPlatform_Internal_Authenticated>())
        PopulateLocalUser();
    return s_LocalUser;
}

LocalUserInterface* GameCenterPlatform::GetLocalUser()
{
    // The runtime uses the same object pointer for a class and its interfaces, so only the C++
    // type changes.
    return reinterpret_cast<LocalUserInterface*>(CachedLocalUser());
}

void GameCenterPlatform::PopulateLocalUser()
{
    // Expects the user to exist already; CachedLocalUser and AuthenticateCallbackWrapper both make
    // one first. All five values are read afresh from the engine, so a repeated sign-in replaces
    // the old ones.
    VortanNotNull(s_LocalUser);
    s_LocalUser->SetAuthenticated(VortanCallInternal<GameCenterPlatform_Internal_Authenticated>());
    s_LocalUser->SetUserName(VortanCallInternal<GameCenterPlatform_Internal_UserName>());
    s_LocalUser->SetUserID(VortanCallInternal<GameCenterPlatform_Internal_UserID>());
    s_LocalUser->SetUnderage(VortanCallInternal<GameCenterPlatform_Internal_Underage>());
    s_LocalUser->SetImage(reinterpret_cast<Texture2D*>(VortanCallInternal<GameCenterPlatform_Internal_UserImage>()));
}

void GameCenterPlatform::Authenticate(LocalUserInterface* user, FlagCallback* callback)
{
    // Wraps the flag callback in an adapter with the two-parameter signature, so both Authenticate
    // forms share one path and a single stored callback type. A null callback is fine, because the
    // adapter tests for it.
    auto* adapter = VortanNew<AuthenticateAdapter>(callback);
    // Looked up once and kept for later calls.
    static VortanMethod* const s_Invoke = VortanApiClassGetMethodFromName(AuthenticateAdapter::StaticClass(), "Invoke", 2);
    SocialPlatformInterface::AuthenticateWithTextOn(this, user, VortanDelegateForMethod<FlagTextCallback>(adapter, s_Invoke));
}

void GameCenterPlatform::AuthenticateWithText(LocalUserInterface*, FlagTextCallback* callback)
{
    // Only one callback can wait: a second call before the answer replaces the first. It is stored
    // before the engine call, so an answer that arrives during that call already finds it.
    s_AuthenticateCallback = callback;
    VortanCallInternal<GameCenterPlatform_Internal_Authenticate>();
}

void GameCenterPlatform::LoadFriends(LocalUserInterface*, FlagCallback* callback)
{
    // The callback travels to the engine as a plain object and comes back in
    // TriggerFriendsCallbackWrapper. Without a sign-in it is invoked with false before this method
    // returns, so scripts must be ready for an immediate answer.
    if (RequireAuthentication())
        VortanCallInternal<GameCenterPlatform_Internal_LoadFriends>(callback);
    else if (callback != nullptr)
        callback->Invoke(false);
}

void GameCenterPlatform::LoadAchievementDescriptions(AchievementDescriptionsCallback* callback)
{
    // Without a sign-in the callback gets an empty array and not null, so a script can loop over
    // the result in either case.
    if (RequireAuthentication())
        VortanCallInternal<GameCenterPlatform_Internal_LoadAchievementDescriptions>(callback);
    else if (callback != nullptr)
        callback->Invoke(AsInterfaceArray<AchievementDescription, AchievementDescriptionInterface>(System::ArrayOf<AchievementDescription*>::New(0)));
}

void GameCenterPlatform::LoadAchievements(AchievementsCallback* callback)
{
    // The answer arrives in AchievementCallbackWrapper. The refusal has the same form as an answer
    // without achievements, an empty array.
    if (RequireAuthentication())
        VortanCallInternal<GameCenterPlatform_Internal_LoadAchievements>(callback);
    else if (callback != nullptr)
        callback->Invoke(AsInterfaceArray<Achievement, AchievementInterface>(System::ArrayOf<Achievement*>::New(0)));
}

void GameCenterPlatform::ReportProgress(System::String* id, double progress, FlagCallback* callback)
{
    // Progress and score reports have no data to return, so a refusal is a plain false.
    if (RequireAuthentication())
        VortanCallInternal<GameCenterPlatform_Internal_ReportProgress>(id, progress, callback);
    else if (callback != nullptr)
        callback->Invoke(false);
}

void GameCenterPlatform::ReportScore(int64_t score, System::String* board, FlagCallback* callback)
{
    if (RequireAuthentication())
        VortanCallInternal<GameCenterPlatform_Internal_ReportScore>(score, board, callback);
    else if (callback != nullptr)
        callback->Invoke(false);
}

void GameCenterPlatform::LoadScores(System::String* board, ScoresCallback* callback)
{
    // Loads scores by leaderboard id alone; they come back as an array through
    // ScoreLoaderCallbackWrapper. LoadLeaderboardScores instead fills the leaderboard object it
    // was given.
    if (RequireAuthentication())
        VortanCallInternal<GameCenterPlatform_Internal_LoadScores>(board, callback);
    else if (callback != nullptr)
        callback->Invoke(AsInterfaceArray<Score, ScoreInterface>(System::ArrayOf<Score*>::New(0)));
}

void GameCenterPlatform::LoadLeaderboardScores(LeaderboardInterface* board, FlagCallback* callback)
{
    if (!RequireAuthentication())
    {
        if (callback != nullptr)
            callback->Invoke(false);
        return;
    }
    // The board has to be this API's own Leaderboard class, not just any object with the
    // interface, because the filter, range and scopes are read from the class.
    Leaderboard* leaderboard = VortanCast<Leaderboard>(reinterpret_cast<System::Object*>(board));
    auto* request = VortanNew<GcLeaderboard>(leaderboard);
    // The list keeps the request reachable, so it is not finalized, and its native side not
    // released, while the load runs. IsLeaderboardLoading also searches this list.
    s_Leaderboards->Add(request);
    System::ArrayOf<System::String*>* filter = leaderboard->GetUserFilter();
    // An empty filter means that no users were chosen, so it goes to the engine as null, the same
    // as a filter that was never set.
    if (filter != nullptr && filter->Length() == 0)
        filter = nullptr;
    request->Internal_LoadScores(leaderboard->get_id(), leaderboard->get_range().from, leaderboard->get_range().count, filter,
                                 static_cast<int32_t>(leaderboard->get_userScope()), static_cast<int32_t>(leaderboard->get_timeScope()),
                                 callback);
}

void GameCenterPlatform::LoadUsers(System::ArrayOf<System::String*>* userIDs, UserProfilesCallback* callback)
{
    // The profiles return through ClearUsers, SetUser and TriggerUsersCallbackWrapper.
    if (RequireAuthentication())
        VortanCallInternal<GameCenterPlatform_Internal_LoadUsers>(userIDs, callback);
    else if (callback != nullptr)
        callback->Invoke(AsInterfaceArray<UserProfile, UserProfileInterface>(System::ArrayOf<UserProfile*>::New(0)));
}

void GameCenterPlatform::ShowAchievementsUI()
{
    // There is no callback to tell, so without a sign-in the logged message is the only sign that
    // nothing was shown.
    if (RequireAuthentication())
        VortanCallInternal<GameCenterPlatform_Internal_ShowAchievementsUI>();
}

void GameCenterPlatform::ShowLeaderboardUI()
{
    if (RequireAuthentication())
        VortanCallInternal<GameCenterPlatform_Internal_ShowLeaderboardUI>();
}

void GameCenterPlatform::ShowLeaderboardUI(System::String* board, LeaderboardTimeScope timeScope)
{
    // Static, with no platform instance involved. The scope crosses as its integer value, so the
    // enum's numbers must match the engine's.
    VortanCallInternal<GameCenterPlatform_Internal_ShowSpecificLeaderboardUI>(board, static_cast<int32_t>(timeScope));
}

void GameCenterPlatform::ShowDefaultAchievementBanner(bool show)
{
    VortanCallInternal<GameCenterPlatform_Internal_ShowDefaultAchievementBanner>(show);
}

void GameCenterPlatform::ResetAllAchievements(FlagCallback* callback)
{
    // The callback is not passed to the engine; it waits in the static field until
    // TriggerResetAchievementCallback, so it must be stored before the call.
    s_ResetCallback = callback;
    VortanCallInternal<GameCenterPlatform_Internal_ResetAllAchievements>();
}

bool GameCenterPlatform::IsLeaderboardLoading(LeaderboardInterface* board)
{
    if (!RequireAuthentication())
        return false;
    // The first entry that matches the board gives the answer, in the order the requests were
    // made. A board that was never requested counts as not loading.
    for (int32_t i = 0; i < s_Leaderboards->get_Count(); ++i)
    {
        GcLeaderboard* entry = s_Leaderboards->get_Item(i);
        if (entry->Matches(VortanCast<Leaderboard>(reinterpret_cast<System::Object*>(board))))
            return entry->Loading();
    }
    return false;
}

// --- What the engine calls ----------------------------------------------------------------------------
void GameCenterPlatform::AuthenticateCallbackWrapper(int32_t result, System::String* error)
{
    EnsureStatics();
    if (s_LocalUser == nullptr)
        s_LocalUser = VortanNew<LocalUser>(); // an answer to an authentication the social API did not start
    // The user is brought up to date before the callback runs, so a script sees the new name and
    // id when it reads the local user there.
    PopulateLocalUser();
    if (FlagTextCallback* callback = s_AuthenticateCallback)
    {
        // Emptied before the call, so a callback that starts another authentication can store its
        // successor without having it erased afterwards.
        s_AuthenticateCallback = nullptr;
        callback->Invoke(result == kServiceSuccess, error);
    }
}

void GameCenterPlatform::ResizeProfileArray(System::ArrayOf<UserProfile*>*& array, int32_t size)
{
    // An array of the right length stays, with its old entries, until the Set calls overwrite
    // them. Another length gives a new array of null entries. The reference parameter is what lets
    // the static field itself be replaced.
    if (array != nullptr && array->Length() == size)
        return;
    array = System::ArrayOf<UserProfile*>::New(size);
}

void GameCenterPlatform::ClearFriends(int32_t size)
{
    // First step of a friends delivery: ClearFriends sizes the array, SetFriends fills it by
    // index, SetFriendImage adds pictures and TriggerFriendsCallbackWrapper reports the end.
    EnsureStatics();
    ResizeProfileArray(s_Friends, size);
}

void GameCenterPlatform::ClearUsers(int32_t size)
{
    // The same steps as for friends, but in s_Users, so loading users leaves the friends alone.
    EnsureStatics();
    ResizeProfileArray(s_Users, size);
}

void GameCenterPlatform::SetFriends(GcUserProfileData data, int32_t index)
{
    EnsureStatics();
    // An index beyond the size given to ClearFriends is logged and ignored by StoreInArray.
    data.StoreInArray(s_Friends, index);
}

void GameCenterPlatform::SetUser(GcUserProfileData data, int32_t index)
{
    EnsureStatics();
    data.StoreInArray(s_Users, index);
}

void GameCenterPlatform::SetFriendImage(Texture2D* texture, int32_t index)
{
    EnsureStatics();
    // A picture has to come after its SetFriends call, because an empty slot has no profile to
    // receive it.
    SafeSetUserImage(s_Friends, texture, index);
}

void GameCenterPlatform::SetUserImage(Texture2D* texture, int32_t index)
{
    EnsureStatics();
    SafeSetUserImage(s_Users, texture, index);
}

void GameCenterPlatform::SafeSetUserImage(System::ArrayOf<UserProfile*>*& array, Texture2D* texture, int32_t index)
{
    // Unlike StoreInArray, this accepts a null array and treats it like a bad index.
    if (array == nullptr || !InRange(index, array->Length()))
    {
        // The blank stand-in image is never stored: only the two messages remain of it.
        Log(GameCenterTexts::kUserImageOutOfRange + std::to_string(index));
        Log(GameCenterTexts::kUserImagePlaceholder + std::to_string(index));
        return;
    }
    // An index within range may still point at a slot not filled yet; the texture is then dropped
    // without a message.
    if (UserProfile* profile = array->Data()[index])
        profile->SetImage(texture);
}

void GameCenterPlatform::TriggerFriendsCallbackWrapper(System::Object* callback, int32_t result)
{
    EnsureStatics();
    // The friends are attached before the callback runs, so a script can read them from the local
    // user inside it. This happens whatever the result is.
    if (s_Friends != nullptr && s_LocalUser != nullptr)
        s_LocalUser->SetFriends(AsInterfaceArray<UserProfile, UserProfileInterface>(s_Friends));
    if (FlagCallback* flag = CallbackOf<FlagCallback>(callback))
        flag->Invoke(result == kServiceSuccess);
}

void GameCenterPlatform::TriggerUsersCallbackWrapper(System::Object* callback)
{
    EnsureStatics();
    // Delivers the cached array itself, so a later SetUser changes what a script that kept it
    // sees, unless ClearUsers has replaced the array in between.
    if (UserProfilesCallback* users = CallbackOf<UserProfilesCallback>(callback))
        users->Invoke(AsInterfaceArray<UserProfile, UserProfileInterface>(s_Users));
}

void GameCenterPlatform::ClearAchievementDescriptions(int32_t size)
{
    EnsureStatics();
    // Same rule as ResizeProfileArray: a matching length keeps the array and its entries.
    if (s_AchievementDescriptions == nullptr || s_AchievementDescriptions->Length() != size)
        s_AchievementDescriptions = System::ArrayOf<AchievementDescription*>::New(size);
}

void GameCenterPlatform::SetAchievementDescription(GcAchievementDescriptionData data, int32_t index)
{
    EnsureStatics();
    // Stricter than the profile path: a bad index throws instead of being logged.
    if (!InRange(index, s_AchievementDescriptions->Length()))
        VortanThrow<System::IndexOutOfRangeException>("Index was outside the bounds of the array.");
    s_AchievementDescriptions->Data()[index] = data.ToAchievementDescription();
}

void GameCenterPlatform::SetAchievementDescriptionImage(Texture2D* texture, int32_t index)
{
    EnsureStatics();
    // A picture with a bad index is only logged, since the description itself is already stored
    // and usable without it.
    if (!InRange(index, s_AchievementDescriptions->Length()))
    {
        Log(GameCenterTexts::kDescriptionImageOutOfRange + std::to_string(index));
        return;
    }
    if (AchievementDescription* description = s_AchievementDescriptions->Data()[index])
        description->SetImage(texture);
}

void GameCenterPlatform::TriggerAchievementDescriptionCallback(System::Object* callback)
{
    EnsureStatics();
    AchievementDescriptionsCallback* descriptions = CallbackOf<AchievementDescriptionsCallback>(callback);
    // Without a delegate nothing is delivered, and the message about an empty result is not logged
    // either.
    if (descriptions == nullptr || s_AchievementDescriptions == nullptr)
        return;
    // An empty result is still delivered after the message, so the script learns that loading has
    // ended.
    if (s_AchievementDescriptions->Length() == 0)
        Log(GameCenterTexts::kNoDescriptions);
    descriptions->Invoke(AsInterfaceArray<AchievementDescription, AchievementDescriptionInterface>(s_AchievementDescriptions));
}

void GameCenterPlatform::AchievementCallbackWrapper(System::Object* callback, System::ArrayOf<GcAchievementData>* achievements)
{
    AchievementsCallback* loaded = CallbackOf<AchievementsCallback>(callback);
    if (loaded == nullptr)
        return;
    // A null array from the engine counts as an empty one, and the callback still runs.
    const int64_t count = achievements != nullptr ? achievements->Length() : 0;
    if (count == 0)
        Log(GameCenterTexts::kNoAchievements);
    auto* converted = System::ArrayOf<Achievement*>::New(count);
    // Each record becomes an object of its own, at the same index as in the engine's array.
    for (int64_t i = 0; i < count; ++i)
        converted->Data()[i] = achievements->Data()[i].ToAchievement();
    loaded->Invoke(AsInterfaceArray<Achievement, AchievementInterface>(converted));
}

void GameCenterPlatform::ProgressCallbackWrapper(System::Object* callback, int32_t success)
{
    // The shared ending for answers that are only a success flag. ScoreCallbackWrapper and
    // LeaderboardCallbackWrapper forward to it and exist as separate entry points for the engine.
    if (FlagCallback* flag = CallbackOf<FlagCallback>(callback))
        flag->Invoke(success != 0);
}

void GameCenterPlatform::ScoreCallbackWrapper(System::Object* callback, int32_t success)
{
    ProgressCallbackWrapper(callback, success);
}

void GameCenterPlatform::LeaderboardCallbackWrapper(System::Object* callback, int32_t success)
{
    ProgressCallbackWrapper(callback, success);
}

void GameCenterPlatform::ScoreLoaderCallbackWrapper(System::Object* callback, System::ArrayOf<GcScoreData>* scores)
{
    ScoresCallback* loaded = CallbackOf<ScoresCallback>(callback);
    if (loaded == nullptr)
        return;
    // Null is treated as empty, as for achievements, but an empty result is not logged here.
    const int64_t count = scores != nullptr ? scores->Length() : 0;
    auto* converted = System::ArrayOf<Score*>::New(count);
    for (int64_t i = 0; i < count; ++i)
        converted->Data()[i] = scores->Data()[i].ToScore();
    loaded->Invoke(AsInterfaceArray<Score, ScoreInterface>(converted));
}

void GameCenterPlatform::TriggerResetAchievementCallback(int32_t success)
{
    // The engine returns no callback object with this answer, so the one stored by
    // ResetAllAchievements is used; it is null when the script passed none.
    if (s_ResetCallback != nullptr)
        s_ResetCallback->Invoke(success != 0);
}

