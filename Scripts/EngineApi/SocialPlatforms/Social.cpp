/*
 * Routes the static Social calls to one platform object that is found by class name at run time. A
 * call on Social asks the selector for the active object, which is built on first use and kept in
 * s_Active. It then passes through the matching helper of SocialPlatformInterface into
 * CallOperation, which turns a slot number into the platform's own method and invokes it. The slot
 * numbers, the registered interface methods and the signatures spelled out in the helpers describe
 * the same operations and have to agree.
 */
#include "Scripts/EngineApi/SocialPlatforms/Social.h"

#include <string>
#include <tuple>

#include "Platform/ScriptRuntime/VortanApi.h"
#include "Platform/ScriptRuntime/VortanExceptions.h"
#include "Platform/ScriptRuntime/VortanMetadata.h"
#include "Scripts/EngineApi/EngineApi.h"

using namespace TavixEngine::SocialPlatforms;

namespace
{
constexpr const char* kNamespace = "TavixEngine.SocialPlatforms";
// These two strings are the only link to the platform class here, so they must equal the names it
// is registered under. Renaming the class breaks nothing at compile time; SelectPlatform raises
// instead.
constexpr const char* kPlatformNamespace = "TavixEngine.SocialPlatforms.GameCenter";
constexpr const char* kPlatformName = "GameCenterPlatform";
constexpr uint32_t kStatic = kVortanMethodAttrPublic | kVortanMethodAttrStatic;

// The interface's operations in their dispatch order.
enum class PlatformSlot
{
    // Each value is the position of the matching method in the registration below, counted from 0.
    // An entry added or moved in just one of the two lists makes the later slots call the wrong
    // operation with the wrong arguments.
    LocalUser,
    ReportProgress,
    LoadAchievements,
    ShowAchievementsUI,
    Authenticate,
    AuthenticateWithText,
    LoadAchievementDescriptions,
    // Not an operation: it sizes the per-slot tables and has to stay last.
    Count
};
} // namespace

VORTAN_CLASS_BEGIN(SocialPlatformInterface, TavixEngine::kImage, kNamespace, "SocialPlatformInterface",
                   kVortanTypeAttrPublic | kVortanTypeAttrInterface | kVortanTypeAttrAbstract)
    VORTAN_ABSTRACT_METHOD(GetLocalUser, LocalUserInterface*(), kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(ReportProgress, void(System::String*, double, FlagCallback*), kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(LoadAchievements, void(AchievementsCallback*), kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(ShowAchievementsUI, void(), kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(Authenticate, void(LocalUserInterface*, FlagCallback*), kVortanMethodAttrPublic);
    // Shares its registered name with the entry above, so only its position, slot 5 against 4,
    // tells the two apart here.
    VORTAN_ABSTRACT_METHOD(Authenticate, void(LocalUserInterface*, FlagTextCallback*), kVortanMethodAttrPublic);
    VORTAN_ABSTRACT_METHOD(LoadAchievementDescriptions, void(AchievementDescriptionsCallback*), kVortanMethodAttrPublic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(SocialPlatformSelector, TavixEngine::kImage, kNamespace, "SocialPlatformSelector",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed)
    VORTAN_STATIC_FIELD(s_Active, kVortanFieldAttrPrivate);
    VORTAN_METHOD(GetInstance, kStatic);
    VORTAN_METHOD(SelectPlatform, kStatic);
VORTAN_CLASS_END()

VORTAN_CLASS_BEGIN(TavixEngine::Social, TavixEngine::kImage, "TavixEngine", "Social",
                   kVortanTypeAttrPublic | kVortanTypeAttrSealed | kVortanTypeAttrAbstract)
    VORTAN_METHOD(GetActive, kStatic);
    VORTAN_METHOD(GetLocalUser, kStatic);
    VORTAN_METHOD(ReportProgress, kStatic);
    VORTAN_METHOD(LoadAchievements, kStatic);
    VORTAN_METHOD(LoadAchievementDescriptions, kStatic);
    VORTAN_METHOD(ShowAchievementsUI, kStatic);
VORTAN_CLASS_END()

SocialPlatformInterface* SocialPlatformSelector::s_Active = nullptr;

namespace
{
// The declared operation at a slot: the interface's methods in registration order.
VortanMethod* DeclaredOperation(PlatformSlot slot)
{
    static VortanMethod* s_Declared[static_cast<int>(PlatformSlot::Count)] = {};
    VortanMethod*& declared = s_Declared[static_cast<int>(slot)];
    // Null means this slot has not been looked up yet; later calls skip the walk.
    if (declared == nullptr)
    {
        // The walk starts from a null iterator and each call moves on by one method, so slot n
        // takes n + 1 calls. For LoadAchievements, slot 2, the third method returned is the one
        // kept.
        void* iterator = nullptr;
        for (int index = 0; index <= static_cast<int>(slot); ++index)
            declared = VortanApiClassGetMethods(SocialPlatformInterface::StaticClass(), &iterator);
    }
    return declared;
}

// Runs the platform's implementation of an operation: an object that does not implement the
// interface raises the invalid cast.
// The implementation is looked up once per slot for the last class seen: the platform is one object
// for the whole run.
template <class R, class... Parameters, class... Args>
R CallOperation(PlatformSlot slot, System::Object* platform, Args&&... args)
{
    // Has to come before the class comparison below, which reads through the pointer.
    VortanNotNull(platform);
    struct Site
    {
        VortanClass* klass = nullptr;
        VortanMethod* implementation = nullptr;
    };
    // The table is static inside a template, so each combination of R, Parameters and Args has its
    // own copy.
    static Site s_Sites[static_cast<int>(PlatformSlot::Count)];
    Site& site = s_Sites[static_cast<int>(slot)];
    // A new entry has a null class, so the first call takes the lookup. A platform of another
    // class replaces the entry, which keeps a method from being run on an object of the wrong
    // class.
    if (site.klass != platform->m_VortanClass)
    {
        VortanMethod* declared = DeclaredOperation(slot);
        VortanMethod* found = VortanApiObjectGetVirtualMethod(platform, declared);
        // Getting the declared method itself back means the lookup ended at the abstract entry,
        // with no body to run. A method without an invoker cannot be called this way either.
        if (found == nullptr || found == declared || found->invoker == nullptr)
            VortanRaiseInvalidCast(platform->m_VortanClass, SocialPlatformInterface::StaticClass());
        // Stored only after the check, so a class that fails it is looked up and refused again
        // next time.
        site = Site{platform->m_VortanClass, found};
    }
    VortanMethod* implementation = site.implementation;
    return VortanCallMethod<R, std::tuple<Parameters...>>(implementation, VortanReceiverFor(implementation, platform),
                                                          std::forward<Args>(args)...);
}
} // namespace

LocalUserInterface* SocialPlatformInterface::LocalUserOf(System::Object* platform)
{
    return CallOperation<LocalUserInterface*>(PlatformSlot::LocalUser, platform);
}

void SocialPlatformInterface::ReportProgressOn(System::Object* platform, System::String* id, double percent, FlagCallback* callback)
{
    // Parameters cannot be deduced from the arguments, so each helper spells them out, and they
    // must match the signature registered for the slot.
    CallOperation<void, System::String*, double, FlagCallback*>(PlatformSlot::ReportProgress, platform, id, percent, callback);
}

void SocialPlatformInterface::LoadAchievementsOn(System::Object* platform, AchievementsCallback* callback)
{
    CallOperation<void, AchievementsCallback*>(PlatformSlot::LoadAchievements, platform, callback);
}

void SocialPlatformInterface::ShowAchievementsUIOn(System::Object* platform)
{
    CallOperation<void>(PlatformSlot::ShowAchievementsUI, platform);
}

void SocialPlatformInterface::AuthenticateOn(System::Object* platform, LocalUserInterface* user, FlagCallback* callback)
{
    CallOperation<void, LocalUserInterface*, FlagCallback*>(PlatformSlot::Authenticate, platform, user, callback);
}

void SocialPlatformInterface::AuthenticateWithTextOn(System::Object* platform, LocalUserInterface* user, FlagTextCallback* callback)
{
    // The slot picks the overload, not the callback's type; slot 4 here would hand a
    // FlagTextCallback to the method that expects a FlagCallback.
    CallOperation<void, LocalUserInterface*, FlagTextCallback*>(PlatformSlot::AuthenticateWithText, platform, user, callback);
}

void SocialPlatformInterface::LoadAchievementDescriptionsOn(System::Object* platform, AchievementDescriptionsCallback* callback)
{
    CallOperation<void, AchievementDescriptionsCallback*>(PlatformSlot::LoadAchievementDescriptions, platform, callback);
}

SocialPlatformInterface* SocialPlatformSelector::GetInstance()
{
    // The field is assigned only when SelectPlatform returns, so after a raised exception it stays
    // null and the next call tries again.
    if (s_Active == nullptr)
        s_Active = SelectPlatform();
    return s_Active;
}

SocialPlatformInterface* SocialPlatformSelector::SelectPlatform()
{
    // The platform class is found by its name in this image, as the engine finds it.
    VortanClass* platformClass = VortanApiClassFromName(VortanApiClassGetImage(StaticClass()), kPlatformNamespace, kPlatformName);
    if (platformClass == nullptr)
        VortanRaiseMissingMethod((std::string(kPlatformNamespace) + "." + kPlatformName + "::.ctor").c_str());
    // Creating the object and running its constructor are separate steps. The constructor's
    // exception comes back through the out parameter, so it has to be raised again here or a
    // half-built platform would become the active one.
    System::Object* platform = VortanApiObjectNew(platformClass);
    System::Exception* exception = nullptr;
    VortanApiRuntimeObjectInit(platform, &exception);
    if (exception != nullptr)
        VortanApiRaiseException(exception);
    // The cast checks nothing. A class that lacks the interface is noticed at the first operation,
    // where CallOperation raises the invalid cast.
    return reinterpret_cast<SocialPlatformInterface*>(platform);
}

// --- Social -----------------------------------------------------------------------------------------
SocialPlatformInterface* TavixEngine::Social::GetActive()
{
    return SocialPlatformSelector::GetInstance();
}

LocalUserInterface* TavixEngine::Social::GetLocalUser()
{
    return SocialPlatformInterface::LocalUserOf(GetActive());
}

void TavixEngine::Social::ReportProgress(System::String* achievementID, double progress, FlagCallback* callback)
{
    // The number is passed on unscaled: 50.0 here arrives at the platform as 50.0.
    SocialPlatformInterface::ReportProgressOn(GetActive(), achievementID, progress, callback);
}

void TavixEngine::Social::LoadAchievements(AchievementsCallback* callback)
{
    SocialPlatformInterface::LoadAchievementsOn(GetActive(), callback);
}

void TavixEngine::Social::LoadAchievementDescriptions(AchievementDescriptionsCallback* callback)
{
    SocialPlatformInterface::LoadAchievementDescriptionsOn(GetActive(), callback);
}

void TavixEngine::Social::ShowAchievementsUI()
{
    // Like the other calls here, this may be the one that builds the platform, so an exception
    // from its construction can surface at this point.
    SocialPlatformInterface::ShowAchievementsUIOn(GetActive());
}
