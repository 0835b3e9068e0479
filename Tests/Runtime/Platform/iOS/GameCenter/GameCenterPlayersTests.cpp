#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Runtime/Platform/iOS/GameCenterPlayers.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Platform/iOS/GameCenter/GameCenterTestSupport.h"

namespace
{
using Names = std::vector<std::string>;

ScriptingArray* Identifiers(std::initializer_list<const char*> identifiers)
{
    auto* array = System::ArrayOf<System::String*>::New(static_cast<int64_t>(identifiers.size()));
    int64_t i = 0;
    for (const char* identifier : identifiers)
        array->Data()[i++] = identifier != nullptr ? System::String::New(identifier) : nullptr;
    return reinterpret_cast<ScriptingArray*>(array);
}

ScriptingObject* Callback(const char* name)
{
    return System::String::New(name);
}

std::vector<GameCenterCall> Named(const std::vector<GameCenterCall>& calls, const std::string& name)
{
    std::vector<GameCenterCall> found;
    for (const GameCenterCall& call : calls)
    {
        if (call.name == name)
            found.push_back(call);
    }
    return found;
}

std::vector<int32_t> Indices(const std::vector<GameCenterCall>& calls)
{
    std::vector<int32_t> indices;
    for (const GameCenterCall& call : calls)
        indices.push_back(call.ints.back());
    return indices;
}

const Texture2D* NativeTexture(ScriptingObject* texture)
{
    return static_cast<const Texture2D*>(ScriptingObjectToNative(texture));
}
} // namespace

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
        ResetGameCenterForTesting();
        std::filesystem::remove(m_Folder + "/GameService.json");
        std::filesystem::remove(StoreFile());
        if (c.configuration != nullptr)
            Configure(c.configuration);
        LogCapture log;
        GameCenterAuthenticate();
        std::vector<GameCenterCall> atOnce = TakeGameCenterCalls();
        Settle();
        std::vector<GameCenterCall> queued = Frames(3);
        const std::vector<GameCenterCall>& answers = c.atOnce ? atOnce : queued;
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE((c.atOnce ? queued : atOnce).empty());
        EXPECT_EQ(answers[0].name, "AuthenticateCallbackWrapper");
        EXPECT_EQ(answers[0].ints, std::vector<int32_t>{c.result});
        EXPECT_EQ(answers[0].texts, std::vector<std::string>{c.message});
        EXPECT_EQ(GameCenterIsAuthenticated(), c.result == 1);
        EXPECT_TRUE(m_Root.TakeEvents().empty());
    }
}

TEST_F(GameCenterPlayers, ASignInViewIsPresentedThenFinishedByThePlayer)
{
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
        std::filesystem::remove(StoreFile());
        Configure(R"({"available": true, "signIn": {"view": true, "error": "Cancelled"}, "localPlayer": {"id": "G:1", "photo": "ann.png"}})");
        GameCenterAuthenticate();
        Settle();
        EXPECT_EQ(m_Root.TakeEvents(), Names{"present GameServiceSignIn"});
        EXPECT_TRUE(Frames(2).empty()); // nothing is delivered while the view is up
        ASSERT_TRUE(GameKitService()->FinishSignIn(c.accept));
        EXPECT_FALSE(GameKitService()->FinishSignIn(c.accept)); // one view, one end
        Settle();
        EXPECT_EQ(m_Root.TakeEvents(), Names{"dismiss"});
        std::vector<GameCenterCall> calls = Frames(2);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].ints, std::vector<int32_t>{c.result});
        EXPECT_EQ(calls[0].texts, std::vector<std::string>{c.message});
    }
}

TEST_F(GameCenterPlayers, TheSignInIsKeptAcrossARestart)
{
    Configure(R"({"available": true, "localPlayer": {"id": "G:1", "alias": "Ann", "photo": "ann.png"}})");
    GameCenterAuthenticate();
    Settle();
    ASSERT_EQ(Frames(1).size(), 1u);
    // The local player's photo arrived before the result.
    const Texture2D* photo = NativeTexture(GameCenterUserImage());
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->GetDataWidth(), 10);

    ResetGameCenterForTesting(); // a new process: the service starts again from its files
    EXPECT_TRUE(GameCenterIsAuthenticated());
    GameCenterAuthenticate();
    std::vector<GameCenterCall> calls = TakeGameCenterCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].ints, std::vector<int32_t>{1});
}

TEST_F(GameCenterPlayers, BadFilesStartWithWhatCanBeReadAndNameTheFile)
{
    struct Case
    {
        const char* what;
        const char* configuration;
        const char* store; // null: none
        bool supported;
        bool signedIn;
        const char* logged;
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
        std::filesystem::remove(StoreFile() + ".unreadable");
        Configure(c.configuration);
        if (c.store != nullptr)
            WriteFile("Library/GameServiceStore.json", c.store);
        LogCapture log;
        EXPECT_EQ(GetGameCenterManager()->supported, c.supported);
        EXPECT_EQ(GameCenterIsAuthenticated(), c.signedIn);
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
    EXPECT_EQ(GameCenterGetUserImage(), image);
}

// --- Batches -----------------------------------------------------------------------------------------

TEST_F(GameCenterPlayers, ThreeFriendsGetPlaceholdersThenPhotosInCompletionOrderThenOneTrigger)
{
    Configure(kSignedInWithFriends);
    GetGameCenterManager();
    GameKitService()->SetPhotoLoadsHeld(true);
    GameCenterLoadFriends(Callback("friends"));
    Settle();
    std::vector<GameCenterCall> first = TakeGameCenterCalls();
    EXPECT_EQ(GameCenterCallNames(first), (Names{"ClearFriends", "SetFriends", "SetFriends", "SetFriends"}));
    EXPECT_EQ(first[0].ints, std::vector<int32_t>{3});
    const char* const aliases[] = {"Bo", "Cy", "Di"};
    for (int i = 0; i < 3; ++i)
    {
        const GameCenterCall& set = first[static_cast<size_t>(i + 1)];
        EXPECT_EQ(set.ints, (std::vector<int32_t>{1, i})); // isFriend, index
        EXPECT_EQ(set.texts[0], aliases[i]);
        EXPECT_EQ(set.textureWidth, kGameCenterPlaceholderSize);
        EXPECT_FALSE(set.mainThread); // at once, on the service's thread
    }
    ASSERT_EQ(GameKitService()->HeldPhotoLoadCount(), 3u);
    // Completion order Di, Bo, Cy.
    for (size_t index : {2u, 0u, 0u})
    {
        ASSERT_TRUE(GameKitService()->ReleaseHeldPhotoLoad(index));
        Settle();
    }
    std::vector<GameCenterCall> images = TakeGameCenterCalls();
    EXPECT_EQ(GameCenterCallNames(images), (Names{"SetFriendImage", "SetFriendImage", "SetFriendImage"}));
    EXPECT_EQ(Indices(images), (std::vector<int32_t>{2, 0, 1}));
    EXPECT_EQ(images[0].textureWidth, 8);
    EXPECT_EQ(images[1].textureWidth, 4);
    std::vector<GameCenterCall> trigger = Frames(3);
    ASSERT_EQ(trigger.size(), 1u);
    EXPECT_EQ(trigger[0].name, "TriggerFriendsCallbackWrapper");
    EXPECT_EQ(trigger[0].texts, Names{"friends"});
    EXPECT_EQ(trigger[0].ints, std::vector<int32_t>{1});
    EXPECT_TRUE(trigger[0].mainThread);
}

TEST_F(GameCenterPlayers, EmptyAndFailedBatchesStillTrigger)
{
    struct Case
    {
        const char* what;
        const char* configuration;
        bool friends;
        std::initializer_list<const char*> identifiers;
        Names expected;
    } const cases[] = {
        {"zero friends", R"({"available": true, "signedIn": true, "localPlayer": {"id": "G:1"}})", true, {},
         {"ClearFriends", "TriggerFriendsCallbackWrapper"}},
        {"friends lookup fails", R"({"available": true, "signedIn": true, "friendsError": "offline", "localPlayer": {"id": "G:1"}})", true, {},
         {"ClearFriends", "TriggerFriendsCallbackWrapper"}},
        {"no identifiers", kSignedInWithFriends, false, {}, {"TriggerUsersCallbackWrapper"}},
        {"unknown identifiers", kSignedInWithFriends, false, {"G:404"}, {"TriggerUsersCallbackWrapper"}},
        // Without a service nothing can be asked: the script still gets its Trigger.
        {"not supported", R"({"available": false})", true, {}, {"TriggerFriendsCallbackWrapper"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ResetGameCenterForTesting();
        Configure(c.configuration);
        if (c.friends)
            GameCenterLoadFriends(Callback("cb"));
        else
            GameCenterLoadUsers(Identifiers(c.identifiers), Callback("cb"));
        Settle();
        std::vector<GameCenterCall> calls = TakeGameCenterCalls();
        std::vector<GameCenterCall> queued = Frames(3);
        calls.insert(calls.end(), queued.begin(), queued.end());
        EXPECT_EQ(GameCenterCallNames(calls), c.expected);
        if (c.expected.size() == 2)
        {
            EXPECT_EQ(calls[0].ints, std::vector<int32_t>{0}); // the Clear's count
        }
    }
}

TEST_F(GameCenterPlayers, OverlappingFriendsAndUsersBatchesEachTriggerOnceAfterTheirOwnPhotos)
{
    Configure(kSignedInWithFriends);
    GetGameCenterManager();
    GameKitService()->SetPhotoLoadsHeld(true);
    GameCenterLoadFriends(Callback("friends"));
    GameCenterLoadUsers(Identifiers({"G:5", "G:6"}), Callback("users"));
    Settle();
    TakeGameCenterCalls();
    ASSERT_EQ(GameKitService()->HeldPhotoLoadCount(), 5u); // friends 0..2, then users 0..1
    // Friend 0, both users (a shared count would reach the friends' 3 here), then friends 1 and 2.
    std::vector<Names> triggers;
    for (size_t index : {0u, 2u, 2u, 0u, 0u})
    {
        ASSERT_TRUE(GameKitService()->ReleaseHeldPhotoLoad(index));
        Settle();
        Names released;
        for (const GameCenterCall& call : Frames(2))
        {
            if (call.name.rfind("Trigger", 0) == 0)
                released.push_back(call.name);
        }
        triggers.push_back(released);
    }
    EXPECT_EQ(triggers, (std::vector<Names>{{}, {}, {"TriggerUsersCallbackWrapper"}, {}, {"TriggerFriendsCallbackWrapper"}}));
    EXPECT_TRUE(Frames(2).empty());
}

TEST_F(GameCenterPlayers, FailingPhotosNeverBreakTheBatch)
{
    WriteFile("garbage.png", std::string("\x89PNG not really", 16));
    Configure(R"({"available": true, "signedIn": true, "localPlayer": {"id": "G:1"},
      "players": [{"id": "P:1", "alias": "NoPhoto"}, {"id": "P:2", "photo": "bo.png", "photoError": "stale"},
                  {"id": "P:3", "photoError": "gone"}, {"id": "P:4", "photo": "garbage.png"}, {"id": "P:5", "photo": "missing.png"}]})");
    GameCenterLoadUsers(Identifiers({"P:1", "P:2", "P:3", "P:4", "P:5"}), Callback("users"));
    Settle();
    std::vector<GameCenterCall> images = Named(TakeGameCenterCalls(), "SetUserImage");
    ASSERT_EQ(images.size(), 5u);
    // Only the photo that came despite its error shows; the others fail over to the placeholder.
    const int expectedWidth[] = {kGameCenterPlaceholderSize, 4, kGameCenterPlaceholderSize, kGameCenterPlaceholderSize,
                                 kGameCenterPlaceholderSize};
    for (size_t i = 0; i < images.size(); ++i)
    {
        EXPECT_EQ(images[i].ints, std::vector<int32_t>{static_cast<int32_t>(i)});
        EXPECT_EQ(images[i].textureWidth, expectedWidth[i]) << i;
    }
    EXPECT_EQ(GameCenterCallNames(Frames(2)), Names{"TriggerUsersCallbackWrapper"});
}

TEST_F(GameCenterPlayers, AFriendInsideAUsersQueryIsMarkedAsFriend)
{
    for (bool older : {false, true})
    {
        SCOPED_TRACE(older);
        ResetGameCenterForTesting();
        std::string configuration = kSignedInWithFriends;
        if (older)
            configuration.insert(1, "\"olderInterface\": true, ");
        Configure(configuration);
        GameCenterLoadUsers(Identifiers({"G:5", "G:3", nullptr, "G:6"}), Callback("users"));
        Settle();
        std::vector<GameCenterCall> sets = Named(TakeGameCenterCalls(), "SetUser");
        ASSERT_EQ(sets.size(), 3u);
        EXPECT_EQ(sets[0].ints, (std::vector<int32_t>{0, 0}));
        EXPECT_EQ(sets[1].ints, (std::vector<int32_t>{1, 1}));
        EXPECT_EQ(sets[1].texts, (Names{"Cy", "G:3"}));
        EXPECT_EQ(sets[2].ints, (std::vector<int32_t>{0, 2}));
        EXPECT_EQ(GameCenterCallNames(Frames(2)), Names{"TriggerUsersCallbackWrapper"});
    }
}

TEST_F(GameCenterPlayers, ProfileTextsWithoutAUtf8FormArriveAsNull)
{
    Configure(R"({"available": true, "signedIn": true, "localPlayer": {"id": "G:1"}, "players": [{"id": "Z", "alias": ""}]})");
    GameCenterLoadUsers(Identifiers({"Z"}), Callback("users"));
    PlayerWrapper::processUsers(std::vector<ShellGamePlayer>{{std::string("X\0Y", 3), "B\xFF", false, false}}, false, [] {},
                                [](const ShellGamePlayer&) { return false; });
    Settle();
    std::vector<GameCenterCall> sets = Named(TakeGameCenterCalls(), "SetUser");
    ASSERT_EQ(sets.size(), 2u);
    const GameCenterCall& bad = sets[0].texts[1] == "<null>" ? sets[0] : sets[1];
    const GameCenterCall& good = sets[0].texts[1] == "<null>" ? sets[1] : sets[0];
    EXPECT_EQ(bad.texts, (Names{"<null>", "<null>"}));
    EXPECT_EQ(good.texts, (Names{"", "Z"}));
    Frames(2);
}
