/*
 * Runs the sign-in, the local player queries and the loading of friends and users against a
 * service described by JSON files, and checks what reaches the script side. A typical test writes
 * a configuration, makes a request, calls Settle() and then Frames(). After Settle() the profile
 * caches can be read through CachedFriends() and CachedUsers(), while queued callbacks arrive only
 * as Frames() runs. The service decides its state once from its files, so a test that changes the
 * configuration after the service has started must call ResetGameCenterForTesting() to have it
 * read again. ResetGameCenterPlatform() resets the script side separately.
 */
#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Runtime/Platform/iOS/GameCenterPlayers.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Platform/iOS/GameCenter/GameCenterTestSupport.h"
#include "Tests/Scripts/EngineApi/SocialTestSupport.h"

namespace GC = TavixEngine::SocialPlatforms::GameCenter;
using SocialTests::Utf8;

namespace
{
using Names = std::vector<std::string>;

// Builds the script string array that GameCenterLoadUsers takes. A null entry stays a null element
// instead of becoming an empty string, so a test can pass gaps; an empty list gives an array of
// length 0.
ScriptingArray* Identifiers(std::initializer_list<const char*> identifiers)
{
    auto* array = System::ArrayOf<System::String*>::New(static_cast<int64_t>(identifiers.size()));
    int64_t i = 0;
    for (const char* identifier : identifiers)
        array->Data()[i++] = identifier != nullptr ? System::String::New(identifier) : nullptr;
    // The typed array and ScriptingArray are two views of one object, so the pointer is
    // reinterpreted and nothing is copied.
    return reinterpret_cast<ScriptingArray*>(array);
}

// Reduces cached profiles to their image widths, in cache order. As the photos have different
// widths, the result tells which photo sits at which index; a profile with no image gives -1.
std::vector<int> Widths(const std::vector<GameCenterCall>& profiles)
{
    std::vector<int> widths;
    for (const GameCenterCall& profile : profiles)
        widths.push_back(profile.textureWidth);
    return widths;
}

// The static_cast is unchecked, so the object passed in must wrap a Texture2D.
const Texture2D* NativeTexture(ScriptingObject* texture)
{
    return static_cast<const Texture2D*>(ScriptingObjectToNative(texture));
}
} // namespace

// Fixture that adds four photo files to the base set-up. Their widths are 10, 4, 6 and 8, so a
// width alone identifies the photo; a new photo needs a width of its own to keep that true.
class GameCenterPlayers : public GameCenterTest
{
protected:
    void SetUp() override
    {
        GameCenterTest::SetUp();
        WritePhoto("ann.png", 10, 10);
        WritePhoto("bo.png", 4, 2);
        WritePhoto("cy.png", 6, 3);
        WritePhoto("di.png", 8, 4);
    }
};

// --- Authentication ----------------------------------------------------------------------------------

TEST_F(GameCenterPlayers, AuthenticationAnswersAsTheServiceIsConfigured)
{
    struct Case
    {
        const char* what;
        const char* configuration; // null: no file
        bool atOnce;               // answered inside Authenticate, before any frame
        int32_t result;
        // "<null>" stands for a null string, which differs from "". The refusal text with an
        // embedded null character is expected as "", so the script still gets a string there.
        const char* message;
    } const cases[] = {
        {"no configuration", nullptr, true, 0, "GameCenter is not supported"},
        {"switched off", R"({"available": false})", true, 0, "GameCenter is not supported"},
        {"not JSON", "{avail", true, 0, "GameCenter is not supported"},
        {"already signed in", R"({"available": true, "signedIn": true, "localPlayer": {"id": "G:1"}})", true, 1, "<null>"},
        {"signs in without a view", R"({"available": true, "localPlayer": {"id": "G:1", "photo": "ann.png"}})", false, 1, "<null>"},
        {"refused without a view", R"({"available": true, "signIn": {"accept": false, "error": "No network"}, "localPlayer": {"id": "G:1"}})",
         false, 0, "No network"},
        {"older interface", R"({"available": true, "olderInterface": true, "localPlayer": {"id": "G:1"}})", false, 1, "<null>"},
        {"refusal text not UTF-8", R"({"available": true, "signIn": {"accept": false, "error": "N\u0000o"}, "localPlayer": {"id": "G:1"}})",
         false, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The service keeps its first decision until it is reset, so without this the later cases
        // would run with the first case's configuration.
        ResetGameCenterForTesting();
        ResetGameCenterPlatform();
        std::filesystem::remove(m_Folder + "/GameService.json");
        // Both files go: a case with a null configuration must find none, and a stored sign-in
        // from an earlier case would make the next one start signed in.
        std::filesystem::remove(StoreFile());
        if (c.configuration != nullptr)
            Configure(c.configuration);
        LogCapture log;
        ExpectAuthentication("signed in");
        GameCenterAuthenticate();
        // Taken before Settle() and Frames(), so this holds just the calls made inside
        // GameCenterAuthenticate().
        std::vector<GameCenterCall> atOnce = TakeGameCenterCalls();
        Settle();
        std::vector<GameCenterCall> queued = Frames(3);
        const std::vector<GameCenterCall>& answers = c.atOnce ? atOnce : queued;
        // Stops the test here because answers[0] is read below.
        ASSERT_EQ(answers.size(), 1u);
        // Together with the size check this proves a single answer in total: an answer at once
        // must not be repeated from the queue, and a queued one must not also come early.
        EXPECT_TRUE((c.atOnce ? queued : atOnce).empty());
        EXPECT_EQ(answers[0].name, Answered::kAuthenticated);
        EXPECT_EQ(answers[0].ints, std::vector<int32_t>{c.result});
        // The first text is the label given to ExpectAuthentication(), the second the message.
        EXPECT_EQ(answers[0].texts, (Names{"signed in", c.message}));
        EXPECT_EQ(GameCenterIsAuthenticated(), c.result == 1);
        // The platform's local user was filled in before its callback ran.
        ASSERT_NE(GC::GameCenterPlatform::s_LocalUser, nullptr);
        EXPECT_EQ(GC::GameCenterPlatform::s_LocalUser->get_authenticated(), c.result == 1);
        // None of these configurations asks for a sign-in view, so nothing may be presented or
        // dismissed.
        EXPECT_TRUE(m_Root.TakeEvents().empty());
    }
}

TEST_F(GameCenterPlayers, ASignInViewIsPresentedThenFinishedByThePlayer)
{
    // The configured error text is the same in both cases. It must reach the script on refusal
    // only; an accepted sign-in carries a null message.
    struct Case
    {
        bool accept;
        int32_t result;
        const char* message;
    } const cases[] = {{true, 1, "<null>"}, {false, 0, "Cancelled"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.accept);
        ResetGameCenterForTesting();
        // The first case ends signed in and that is stored; left in place, it would have the
        // second case answered at once with no view.
        std::filesystem::remove(StoreFile());
        Configure(R"({"available": true, "signIn": {"view": true, "error": "Cancelled"}, "localPlayer": {"id": "G:1", "photo": "ann.png"}})");
        ExpectAuthentication("view");
        GameCenterAuthenticate();
        Settle();
        // TakeEvents() also empties the record, which is why the later check sees "dismiss" alone.
        EXPECT_EQ(m_Root.TakeEvents(), Names{"present GameServiceSignIn"});
        EXPECT_TRUE(Frames(2).empty()); // nothing is delivered while the view is up
        // The player's decision is made here, after the view is up. The return value tells whether
        // there was a view to finish, so the repeated call returns false.
        ASSERT_TRUE(GameKitService()->FinishSignIn(c.accept));
        EXPECT_FALSE(GameKitService()->FinishSignIn(c.accept)); // one view, one end
        Settle();
        EXPECT_EQ(m_Root.TakeEvents(), Names{"dismiss"});
        std::vector<GameCenterCall> calls = Frames(2);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].ints, std::vector<int32_t>{c.result});
        EXPECT_EQ(calls[0].texts, (Names{"view", c.message}));
    }
}

TEST_F(GameCenterPlayers, TheSignInIsKeptAcrossARestart)
{
    Configure(R"({"available": true, "localPlayer": {"id": "G:1", "alias": "Ann", "photo": "ann.png"}})");
    ExpectAuthentication("first");
    GameCenterAuthenticate();
    Settle();
    // One frame is enough to deliver the queued result, and it must have run before the local user
    // is inspected.
    ASSERT_EQ(Frames(1).size(), 1u);
    // The local player's photo arrived before the result: the platform's user holds it.
    const Texture2D* photo = NativeTexture(GameCenterUserImage());
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->GetDataWidth(), 10);
    ASSERT_NE(GC::GameCenterPlatform::s_LocalUser, nullptr);
    EXPECT_EQ(NativeTexture(GC::GameCenterPlatform::s_LocalUser->get_image()), photo);
    EXPECT_EQ(Utf8(GC::GameCenterPlatform::s_LocalUser->get_userName()), "Ann");

    ResetGameCenterForTesting(); // a new process: the service starts again from its files
    ResetGameCenterPlatform();
    // The store file was left in place, so the restarted service is signed in before anything asks
    // it to authenticate.
    EXPECT_TRUE(GameCenterIsAuthenticated());
    ExpectAuthentication("again");
    GameCenterAuthenticate();
    // No Settle() or Frames() comes first: a player who is already signed in is answered inside
    // the call.
    std::vector<GameCenterCall> calls = TakeGameCenterCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ints, std::vector<int32_t>{1});
}

TEST_F(GameCenterPlayers, BadFilesStartWithWhatCanBeReadAndNameTheFile)
{
    // Each case has one defect and expects one log entry about it. A fault in the player list
    // leaves the service supported, whereas an empty configuration or a wrongly typed "available"
    // does not.
    struct Case
    {
        const char* what;
        const char* configuration;
        const char* store; // null: none
        bool supported;
        bool signedIn;
        const char* logged;
        // Looked at only when the case has a store. Valid JSON with a wrongly typed member is the
        // one case that overrides it, as that file stays where it is.
        bool keptAside = true; // a store that is not a JSON object is renamed
    } const cases[] = {
        {"empty configuration", "", nullptr, false, false, "GameService.json: empty"},
        {"wrong types", R"({"available": "yes"})", nullptr, false, false, "\"available\" is not true or false"},
        {"players of the wrong type", R"({"available": true, "signedIn": true, "players": 5, "localPlayer": {"id": "G:1"}})", nullptr, true,
         true, "\"players\" is not an array"},
        {"player without id", R"({"available": true, "players": [{"alias": "x"}], "localPlayer": {"id": "G:1"}})", nullptr, true, false,
         "players[0]: has no \"id\""},
        {"store not JSON", R"({"available": true, "localPlayer": {"id": "G:1"}})", "{{{", true, false, "kept as"},
        {"store empty", R"({"available": true, "localPlayer": {"id": "G:1"}})", "", true, false, "GameServiceStore.json: empty"},
        {"store of the wrong type", R"({"available": true, "localPlayer": {"id": "G:1"}})", R"({"signedInPlayer": 3})", true, false,
         "\"signedInPlayer\" is not a text", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetGameCenterForTesting();
        std::filesystem::remove(StoreFile());
        // A renamed store from an earlier case would satisfy the exists() check below for the
        // wrong reason.
        std::filesystem::remove(StoreFile() + ".unreadable");
        Configure(c.configuration);
        if (c.store != nullptr)
            WriteFile("Library/GameServiceStore.json", c.store);
        // Must exist before the manager is first fetched, since the files are read, and their
        // faults logged, at that point.
        LogCapture log;
        EXPECT_EQ(GetGameCenterManager()->supported, c.supported);
        EXPECT_EQ(GameCenterIsAuthenticated(), c.signedIn);
        // The total and the match are both 1, so the expected entry is the only one. It also shows
        // that the second query does not read and log the files again.
        EXPECT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.CountContaining(c.logged), 1u);
        if (c.store != nullptr)
        {
            EXPECT_EQ(std::filesystem::exists(StoreFile() + ".unreadable"), c.keptAside);
        }
    }
}

TEST_F(GameCenterPlayers, AFailedStartIsDecidedOnceUntilTheNextProcess)
{
    // No configuration has been written yet, so this first query settles the answer as
    // unsupported.
    EXPECT_FALSE(GetGameCenterManager()->supported);
    EXPECT_EQ(GameKitGKLocalPlayerClass(), nullptr);
    Configure(kSignedInWithFriends); // appears later: this process keeps its answer
    EXPECT_EQ(GameKitGKLocalPlayerClass(), nullptr);
    EXPECT_EQ(GameKitGKPlayerClass(), nullptr);
    EXPECT_FALSE(GameCenterIsAuthenticated());
    ResetGameCenterForTesting();
    EXPECT_NE(GameKitGKLocalPlayerClass(), nullptr);
    EXPECT_TRUE(GetGameCenterManager()->supported);
}

// --- The local player --------------------------------------------------------------------------------

TEST_F(GameCenterPlayers, LocalPlayerQueriesAnswerTheServiceOrNothing)
{
    // With no configuration the texts are empty, not null, and the image is a real texture.
    EXPECT_EQ(GameCenterUserName(), "");
    EXPECT_EQ(GameCenterUserID(), "");
    EXPECT_FALSE(GameCenterIsUnderage());
    const Texture2D* placeholder = NativeTexture(GameCenterUserImage());
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->GetDataWidth(), kGameCenterPlaceholderSize);

    ResetGameCenterForTesting();
    Configure(R"({"available": true, "signedIn": true, "localPlayer": {"id": "G:1", "alias": "Ren\u00e9", "underage": true}})");
    EXPECT_EQ(GameCenterUserName(), "Ren\xC3\xA9");
    EXPECT_EQ(GameCenterUserID(), "G:1");
    EXPECT_TRUE(GameCenterIsUnderage());

    ResetGameCenterForTesting();
    Configure("{\"available\": true, \"localPlayer\": {\"id\": \"G:\\u0000\", \"alias\": \"A\xFF\"}}");
    EXPECT_EQ(GameCenterUserName(), "");
    EXPECT_EQ(GameCenterUserID(), "");
    // Not signed in: the placeholder, kept as the user image.
    ScriptingObject* image = GameCenterUserImage();
    EXPECT_EQ(NativeTexture(image)->GetDataHeight(), kGameCenterPlaceholderSize);
    // The getter returns the same object, so the request above stored its placeholder and did not
    // just hand it out.
    EXPECT_EQ(GameCenterGetUserImage(), image);
}

TEST_F(GameCenterPlayers, EveryRequestWithoutAPhotoGetsTheOnePlaceholder)
{
    // Not signed in, then signed in without a photo: one blank image serves every request.
    ScriptingObject* first = GameCenterUserImage();
    ASSERT_NE(first, nullptr);
    for (int request = 0; request < 3; ++request)
        EXPECT_EQ(GameCenterUserImage(), first) << request;
    ResetGameCenterPlatform();
    Configure(R"({"available": true, "localPlayer": {"id": "G:1"}})");
    // The image requests above ran without a configuration; the reset makes the service start
    // again and read the one just written.
    ResetGameCenterForTesting();
    GameCenterAuthenticate();
    Settle();
    Frames(2);
    ASSERT_TRUE(GameCenterIsAuthenticated());
    // The sign-in's photo request failed over to the same placeholder, and so does a second sign-in.
    ScriptingObject* placeholder = GameCenterUserImage();
    EXPECT_EQ(NativeTexture(placeholder)->GetDataWidth(), kGameCenterPlaceholderSize);
    EXPECT_EQ(GameCenterUserPlaceholder(), placeholder);
    // The second sign-in must leave the same object in place, not create another blank image.
    GameCenterAuthenticate();
    Settle();
    Frames(2);
    EXPECT_EQ(GameCenterGetUserImage(), placeholder);
    // Clearing the stored image forces the next request to look for one again, and it must find
    // the existing placeholder.
    GameCenterSetUserImage(nullptr);
    EXPECT_EQ(GameCenterUserImage(), placeholder);
}

// --- Batches -----------------------------------------------------------------------------------------

TEST_F(GameCenterPlayers, ThreeFriendsGetPlaceholdersThenPhotosInCompletionOrderThenOneTrigger)
{
    Configure(kSignedInWithFriends);
    // Starts the service from the configuration just written, so photo loads can be held before
    // the friends request begins any.
    GetGameCenterManager();
    GameKitService()->SetPhotoLoadsHeld(true);
    GC::GameCenterPlatform::CachedLocalUser();
    GameCenterLoadFriends(FlagAnswer("friends"));
    Settle();
    // The profiles are cached at once, before any frame, each with the placeholder image.
    EXPECT_TRUE(TakeGameCenterCalls().empty());
    // Cached profiles are read back in the same record type as calls, under the name "profile",
    // with the alias as the first text and the player's id as the second.
    std::vector<GameCenterCall> first = CachedFriends();
    ASSERT_EQ(GameCenterCallNames(first), (Names{"profile", "profile", "profile"}));
    const char* const aliases[] = {"Bo", "Cy", "Di"};
    for (int i = 0; i < 3; ++i)
    {
        const GameCenterCall& set = first[static_cast<size_t>(i)];
        EXPECT_EQ(set.ints, (std::vector<int32_t>{1, i})); // isFriend, index
        EXPECT_EQ(set.texts[0], aliases[i]);
        EXPECT_EQ(set.textureWidth, kGameCenterPlaceholderSize);
    }
    ASSERT_EQ(GameKitService()->HeldPhotoLoadCount(), 3u);
    // Completion order Di, Bo, Cy: each photo lands on its own index as it completes.
    const int p = kGameCenterPlaceholderSize;
    // One row per release, one column per friend. Di's photo is 8 wide, Bo's 4 and Cy's 6, so {p,
    // p, 8} means that only index 2 has its photo.
    const std::vector<int> widthsAfter[] = {{p, p, 8}, {4, p, 8}, {4, 6, 8}};
    size_t step = 0;
    // Indexes count the loads still held, and the list closes up after each release. From [Bo, Cy,
    // Di], 2 releases Di, 0 then releases Bo, and 0 again releases Cy.
    for (size_t index : {2u, 0u, 0u})
    {
        ASSERT_TRUE(GameKitService()->ReleaseHeldPhotoLoad(index));
        Settle();
        EXPECT_EQ(Widths(CachedFriends()), widthsAfter[step++]);
    }
    // Even with the last photo in place the answer waits in the queue until a frame runs.
    EXPECT_TRUE(TakeGameCenterCalls().empty());
    // Three frames are run although one answer is expected, so a trigger for each photo would show
    // up here.
    std::vector<GameCenterCall> trigger = Frames(3);
    ASSERT_EQ(trigger.size(), 1u);
    EXPECT_EQ(trigger[0].name, Answered::kFlag);
    EXPECT_EQ(trigger[0].texts, Names{"friends"});
    EXPECT_EQ(trigger[0].ints, std::vector<int32_t>{1});
    EXPECT_TRUE(trigger[0].mainThread);
    // The local user now lists the three.
    ASSERT_NE(GC::GameCenterPlatform::s_LocalUser->get_friends(), nullptr);
    EXPECT_EQ(GC::GameCenterPlatform::s_LocalUser->get_friends()->Length(), 3);
}

TEST_F(GameCenterPlayers, EmptyAndFailedBatchesStillTrigger)
{
    // Covers batches with no profile to show. The script must get one answer in each case, or it
    // would wait forever for its callback.
    struct Case
    {
        const char* what;
        const char* configuration;
        bool friends;
        std::initializer_list<const char*> identifiers;
        bool cleared; // the stale cache emptied before the answer
    } const cases[] = {
        {"zero friends", R"({"available": true, "signedIn": true, "localPlayer": {"id": "G:1"}})", true, {}, true},
        {"friends lookup fails", R"({"available": true, "signedIn": true, "friendsError": "offline", "localPlayer": {"id": "G:1"}})", true, {},
         true},
        {"no identifiers", kSignedInWithFriends, false, {}, false},
        {"unknown identifiers", kSignedInWithFriends, false, {"G:404"}, false},
        // Without a service nothing can be asked: the script still gets its answer.
        {"not supported", R"({"available": false})", true, {}, false},
    };
    // A non-zero length that no case produces by itself, so the cache size afterwards tells an
    // emptied cache (0) from an untouched one (5).
    constexpr int64_t kStale = 5;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetGameCenterForTesting();
        Configure(c.configuration);
        GC::GameCenterPlatform::CachedLocalUser(); // the caches made, then left stale
        GC::GameCenterPlatform::s_Friends = System::ArrayOf<TavixEngine::SocialPlatforms::UserProfile*>::New(kStale);
        GC::GameCenterPlatform::s_Users = System::ArrayOf<TavixEngine::SocialPlatforms::UserProfile*>::New(kStale);
        if (c.friends)
            GameCenterLoadFriends(FlagAnswer("cb"));
        else
            GameCenterLoadUsers(Identifiers(c.identifiers), UsersAnswer("cb"));
        Settle();
        // Calls made at once and calls from the queue are joined, so the case accepts either
        // timing but still demands exactly one answer.
        std::vector<GameCenterCall> calls = TakeGameCenterCalls();
        std::vector<GameCenterCall> queued = Frames(3);
        calls.insert(calls.end(), queued.begin(), queued.end());
        EXPECT_EQ(GameCenterCallNames(calls), Names{c.friends ? Answered::kFlag : Answered::kUsers});
        // Friends and users have separate caches; the one belonging to the request is measured.
        const size_t cached = (c.friends ? CachedFriends() : CachedUsers()).size();
        EXPECT_EQ(cached, c.cleared ? 0u : static_cast<size_t>(kStale));
    }
}

TEST_F(GameCenterPlayers, OverlappingFriendsAndUsersBatchesEachTriggerOnceAfterTheirOwnPhotos)
{
    Configure(kSignedInWithFriends);
    GetGameCenterManager();
    GameKitService()->SetPhotoLoadsHeld(true);
    GameCenterLoadFriends(FlagAnswer("friends"));
    GameCenterLoadUsers(Identifiers({"G:5", "G:6"}), UsersAnswer("users"));
    Settle();
    TakeGameCenterCalls();
    ASSERT_EQ(GameKitService()->HeldPhotoLoadCount(), 5u); // friends 0..2, then users 0..1
    // Friend 0, both users (a shared count would reach the friends' 3 here), then friends 1 and 2.
    std::vector<Names> triggers;
    // The held list starts as [F0, F1, F2, U0, U1] and closes up after each release. 0 takes F0, 2
    // takes U0, 2 takes U1 and completes the users, then 0 takes F1 and 0 takes F2, which
    // completes the friends.
    for (size_t index : {0u, 2u, 2u, 0u, 0u})
    {
        ASSERT_TRUE(GameKitService()->ReleaseHeldPhotoLoad(index));
        Settle();
        Names released;
        // Frames run after each release, so a trigger is tied to the photo that caused it; the
        // first text is the label of the batch.
        for (const GameCenterCall& call : Frames(2))
            released.push_back(call.texts[0]);
        triggers.push_back(released);
    }
    EXPECT_EQ(triggers, (std::vector<Names>{{}, {}, {"users"}, {}, {"friends"}}));
    EXPECT_TRUE(Frames(2).empty());
}

TEST_F(GameCenterPlayers, FailingPhotosNeverBreakTheBatch)
{
    // The text has 15 characters, and the length 16 takes in the literal's closing null. The bytes
    // open like a PNG but hold no image, so the failure comes from decoding, unlike "missing.png",
    // which cannot be found.
    WriteFile("garbage.png", std::string("\x89PNG not really", 16));
    Configure(R"({"available": true, "signedIn": true, "localPlayer": {"id": "G:1"},
      "players": [{"id": "P:1", "alias": "NoPhoto"}, {"id": "P:2", "photo": "bo.png", "photoError": "stale"},
                  {"id": "P:3", "photoError": "gone"}, {"id": "P:4", "photo": "garbage.png"}, {"id": "P:5", "photo": "missing.png"}]})");
    GameCenterLoadUsers(Identifiers({"P:1", "P:2", "P:3", "P:4", "P:5"}), UsersAnswer("users"));
    Settle();
    EXPECT_TRUE(TakeGameCenterCalls().empty());
    std::vector<GameCenterCall> images = CachedUsers();
    ASSERT_EQ(images.size(), 5u);
    // Only the photo that came despite its error shows; the others fail over to the placeholder.
    const int expectedWidth[] = {kGameCenterPlaceholderSize, 4, kGameCenterPlaceholderSize, kGameCenterPlaceholderSize,
                                 kGameCenterPlaceholderSize};
    for (size_t i = 0; i < images.size(); ++i)
    {
        // The index is the last number of a profile record. A failed photo must not shift the
        // players after it.
        EXPECT_EQ(images[i].ints.back(), static_cast<int32_t>(i));
        EXPECT_EQ(images[i].textureWidth, expectedWidth[i]) << i;
    }
    const std::vector<GameCenterCall> answered = Frames(2);
    ASSERT_EQ(GameCenterCallNames(answered), Names{Answered::kUsers});
    // The answer counts five users, so the four without a usable photo are still part of the
    // batch.
    EXPECT_EQ(answered[0].ints, std::vector<int32_t>{5});
}

TEST_F(GameCenterPlayers, AFriendInsideAUsersQueryIsMarkedAsFriend)
{
    // The same expectations hold for both interfaces, so the friend mark must not depend on which
    // one is in use.
    for (bool older : {false, true})
    {
        SCOPED_TRACE(older);
        ResetGameCenterForTesting();
        ResetGameCenterPlatform();
        std::string configuration = kSignedInWithFriends;
        // Position 1 is just behind the opening brace, so the shared configuration must begin with
        // that brace. The trailing comma joins the new entry to the one that follows.
        if (older)
            configuration.insert(1, "\"olderInterface\": true, ");
        Configure(configuration);
        GameCenterLoadUsers(Identifiers({"G:5", "G:3", nullptr, "G:6"}), UsersAnswer("users"));
        Settle();
        std::vector<GameCenterCall> sets = CachedUsers();
        // Four identifiers go in and three profiles come out: the null one is skipped and leaves
        // no gap, so "G:6" gets index 2 and not 3.
        ASSERT_EQ(sets.size(), 3u);
        EXPECT_EQ(sets[0].ints, (std::vector<int32_t>{0, 0}));
        // The numbers are the friend mark, then the index. "G:3" is a friend although it was asked
        // for through the users request.
        EXPECT_EQ(sets[1].ints, (std::vector<int32_t>{1, 1}));
        EXPECT_EQ(sets[1].texts, (Names{"Cy", "G:3"}));
        EXPECT_EQ(sets[2].ints, (std::vector<int32_t>{0, 2}));
        EXPECT_EQ(GameCenterCallNames(Frames(2)), Names{Answered::kUsers});
    }
}

TEST_F(GameCenterPlayers, ProfileTextsWithoutAUtf8FormArriveAsNull)
{
    Configure(R"({"available": true, "signedIn": true, "localPlayer": {"id": "G:1"}, "players": [{"id": "Z", "alias": ""}]})");
    // One batch at once on this thread, then one through the service: each fills the user cache.
    PlayerWrapper::processUsers(std::vector<ShellGamePlayer>{{std::string("X\0Y", 3), "B\xFF", false, false}}, false, [] {},
                                [](const ShellGamePlayer&) { return false; });
    // Copied out now because the next load replaces the contents of the same user cache.
    const std::vector<GameCenterCall> bad = CachedUsers();
    Settle();
    GameCenterLoadUsers(Identifiers({"Z"}), UsersAnswer("users"));
    Settle();
    const std::vector<GameCenterCall> good = CachedUsers();
    ASSERT_EQ(bad.size(), 1u);
    ASSERT_EQ(good.size(), 1u);
    // A text with an embedded null character and one with the byte 0xFF, which UTF-8 never
    // contains, both arrive as null.
    EXPECT_EQ(bad[0].texts, (Names{"<null>", "<null>"}));
    // The empty alias is valid text and must stay "", distinct from null.
    EXPECT_EQ(good[0].texts, (Names{"", "Z"}));
    // Delivers the answer still queued for the users request, so it does not outlast the test
    // body.
    Frames(2);
}
