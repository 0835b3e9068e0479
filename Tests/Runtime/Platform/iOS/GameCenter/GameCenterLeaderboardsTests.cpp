/*
 * Runs score reports, score loads and the leaderboard view against the simulated service, with a
 * fixed clock and a store of scores written by the tests. Scores reach scripts in two ways: the
 * top-score loader hands its records to a callback at once, while a script leaderboard is filled
 * through methods of its owner object and its callback follows through the frame queue. The owner
 * also keeps a native handle for the load, so the tests follow when that handle is made, replaced
 * and disposed. Settle must come before results are read, and Frames before queued answers are.
 */
#include <future>

#include "Platform/ScriptRuntime/VortanCollections.h"
#include "Runtime/Platform/iOS/GameCenterLeaderboards.h"
#include "Runtime/Vortan/InternalCalls/GameCenterBindings.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Platform/iOS/GameCenter/GameCenterTestSupport.h"
#include "Tests/Scripts/EngineApi/SocialTestSupport.h"

namespace
{
using Names = std::vector<std::string>;
namespace GC = TavixEngine::SocialPlatforms::GameCenter;

// Noon leaves room on both sides: the scores that are one to six hours old still fall on the same
// UTC day.
constexpr int64_t kNow = 1798416000 + 12 * 60 * 60; // 2026-12-28 12:00 UTC
constexpr int64_t kHour = 60 * 60;
constexpr int64_t kDay = 24 * kHour;

// The local player G:1 with one friend, G:2; G:3 and G:4 are other players.
const char* const kBoards = R"({"available": true, "signedIn": true, "localPlayer": {"id": "G:1", "alias": "Ann"},
  "friends": ["G:2"], "players": [{"id": "G:2", "alias": "Bo"}, {"id": "G:3", "alias": "Cy"}, {"id": "G:4", "alias": "Di"}],
  "leaderboards": [{"id": "points", "title": "Points", "format": "{value} pts"}, {"id": "untitled"}]})";

// A score as the tables below write it; StoreOf turns the age into the date the service stores.
struct StoredScore
{
    const char* player;
    int64_t value;
    int64_t age; // seconds before now
};

// Scores of the "points" board across the scopes: the friend's best is a month old, G:3's best ties
// with G:4's on value and G:4's is the earlier, so it ranks first.
const std::vector<StoredScore> kScores = {
    {"G:1", 300, kHour}, {"G:1", 500, 3 * kDay}, {"G:2", 900, 30 * kDay}, {"G:2", 100, 2 * kHour},
    {"G:3", 400, 5 * kHour}, {"G:4", 400, 6 * kHour}, {"G:3", 50, kHour},
};

// Builds the store text with dates counted back from kNow, so scores keep their place in the time
// scopes: an age of 30 days is written as 1795867200. Player and board go into the JSON unescaped
// and must be plain text.
std::string StoreOf(const std::vector<StoredScore>& scores, const char* board = "points")
{
    std::string json = R"({"signedInPlayer": "G:1", "scores": [)";
    for (size_t i = 0; i < scores.size(); ++i)
    {
        // One operand has to be a std::string, as two character pointers cannot be joined with +.
        json += (i == 0 ? "" : ", ") + std::string(R"({"leaderboard": ")") + board + R"(", "player": ")" + scores[i].player +
                R"(", "value": )" + std::to_string(scores[i].value) + R"(, "date": )" + std::to_string(kNow - scores[i].age) + "}";
    }
    return json + "]}";
}

// Makes a script array of strings in the type the native functions take; the cast changes only how
// the same object is seen.
ScriptingArray* Identifiers(std::initializer_list<const char*> identifiers)
{
    auto* array = System::ArrayOf<System::String*>::New(static_cast<int64_t>(identifiers.size()));
    int64_t i = 0;
    for (const char* identifier : identifiers)
        array->Data()[i++] = System::String::New(identifier);
    return reinterpret_cast<ScriptingArray*>(array);
}

ScriptingObject* AsObject(System::Object* object)
{
    return reinterpret_cast<ScriptingObject*>(object);
}

// A script leaderboard and the request object the platform makes for it; the leaderboard's scores,
// local score and title start cleared so that what the owner methods set shows.
struct Board
{
    Board()
    {
        board->SetScores(nullptr);
        board->SetLocalUserScore(nullptr);
        board->SetTitle(nullptr);
    }
    // Must stay declared before owner: members are initialised in this order, and the owner is
    // made from the board.
    TavixEngine::SocialPlatforms::Leaderboard* board = VortanNew<TavixEngine::SocialPlatforms::Leaderboard>();
    GC::GcLeaderboard* owner = VortanNew<GC::GcLeaderboard>(board);
};

// "player value rank" per record of a call's scores.
Names Ranked(const GameCenterCall& call, size_t firstText = 0)
{
    Names ranked;
    // A record takes three texts (board, formatted value, player) and two ints (rank, date). A
    // delivered call starts its texts with the answer's name, so it needs firstText 1: the player
    // of its first record is then texts[3] and the rank ints[0].
    for (size_t i = 0; i < call.values.size(); ++i)
        ranked.push_back(call.texts[firstText + 3 * i + 2] + " " + std::to_string(call.values[i]) + " " + std::to_string(call.ints[2 * i]));
    return ranked;
}

Names RankedScores(TavixEngine::SocialPlatforms::Leaderboard* board)
{
    return Ranked(ScoresOf(board->get_scores()));
}

// Puts the single local score into an array of one, so it can be read by the same helper as a
// list. No local score gives an empty list.
Names RankedLocalScore(TavixEngine::SocialPlatforms::Leaderboard* board)
{
    TavixEngine::SocialPlatforms::ScoreInterface* local = board->get_localUserScore();
    if (local == nullptr)
        return {};
    auto* one = System::ArrayOf<TavixEngine::SocialPlatforms::ScoreInterface*>::New(1);
    one->Data()[0] = local;
    return Ranked(ScoresOf(one));
}
} // namespace

// Declares the boards and players for these tests and restarts the service with a store of scores
// and the clock at kNow.
class GameCenterLeaderboards : public GameCenterTest
{
protected:
    void SetUp() override
    {
        GameCenterTest::SetUp();
        Configure(kBoards);
    }

    // The store is written before the service is first asked for, since it is read at the start.
    // An empty string keeps the file from the process before.
    void Restart(const std::string& store)
    {
        ResetGameCenterForTesting();
        if (!store.empty())
            WriteFile("Library/GameServiceStore.json", store);
        ASSERT_NE(GameKitGKLeaderboardClass(), nullptr);
        GameKitService()->SetClockForTesting(kNow);
    }
};

// A report is answered through the queue, with 1 if the service kept the score and 0 otherwise.
// The restart afterwards shows that the answer was true: the score is in the store exactly when
// the answer was 1.
TEST_F(GameCenterLeaderboards, ScoreReportsAnswerThroughTheQueueAndAreKeptAcrossARestart)
{
    struct Case
    {
        const char* what;
        const char* board;
        bool fail;
        int32_t result;
    } const cases[] = {
        {"kept", "points", false, 1},
        {"an unknown board", "nowhere", false, 0},
        {"a failing report", "points", true, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Without this, the score kept by the first case would still be found after the two that
        // must keep nothing.
        std::filesystem::remove(StoreFile());
        Restart("");
        GameKitService()->SetFailure(ShellGameOperation::ReportScore, c.fail ? std::optional<std::string>("Offline.") : std::nullopt);
        // 4294967301 needs more than 32 bits; had the upper half been lost on the way, 5 would
        // come back.
        GameCenterReportScore((int64_t{1} << 32) + 5, c.board, FlagAnswer("report"));
        Settle();
        // Nothing arrives at once, so a score report behaves like an achievement report and not
        // like a load.
        EXPECT_TRUE(TakeGameCenterCalls().empty());
        const std::vector<GameCenterCall> calls = Frames(2);
        ASSERT_EQ(GameCenterCallNames(calls), Names{Answered::kFlag});
        EXPECT_EQ(calls[0].ints, std::vector<int32_t>{c.result});
        EXPECT_EQ(calls[0].texts, Names{"report"});

        // The top score after a restart: all time, rank 1, one record, the value split in halves.
        Restart("");
        GameCenterLoadScores("points", ScoresAnswer("top"));
        Settle();
        const std::vector<GameCenterCall> loaded = TakeGameCenterCalls();
        ASSERT_EQ(GameCenterCallNames(loaded), Names{Answered::kScores});
        EXPECT_EQ(loaded[0].values, c.result == 1 ? std::vector<int64_t>{(int64_t{1} << 32) + 5} : std::vector<int64_t>{});
        // The loaded scores came by the direct call alone; no second answer is waiting in the
        // queue.
        EXPECT_TRUE(Frames(2).empty());
    }
}

TEST_F(GameCenterLeaderboards, TheTopScoreLoaderAsksForRankOneOfAllTime)
{
    Restart(StoreOf(kScores));
    LogCapture log;
    GameCenterLoadScores("points", ScoresAnswer("top"));
    Settle();
    std::vector<GameCenterCall> calls = TakeGameCenterCalls();
    ASSERT_EQ(GameCenterCallNames(calls), Names{Answered::kScores});
    EXPECT_FALSE(calls[0].mainThread);
    EXPECT_EQ(calls[0].texts[0], "top");
    // The best score is 30 days old, so finding it shows that the loader does not limit the time,
    // and the single record shows that it asks for one rank.
    EXPECT_EQ(Ranked(calls[0], 1), Names{"G:2 900 1"});
    EXPECT_EQ(calls[0].texts[1], "points");
    // The board's format "{value} pts" applied to 900.
    EXPECT_EQ(calls[0].texts[2], "900 pts");
    EXPECT_EQ(calls[0].ints[1], static_cast<int32_t>(kNow - 30 * kDay));
    EXPECT_EQ(log.CountContaining("Nr 0: G:2 - 900 pts - 2026-11-28 12:00:00 +0000"), 1u);

    GameKitService()->SetFailure(ShellGameOperation::LoadScores, std::string("Offline."));
    GameCenterLoadScores("points", ScoresAnswer("top"));
    Settle();
    calls = TakeGameCenterCalls();
    ASSERT_EQ(GameCenterCallNames(calls), Names{Answered::kScores});
    EXPECT_TRUE(calls[0].values.empty());
    EXPECT_EQ(calls[0].texts, Names{"top"}); // an empty array, not a missing one
    EXPECT_EQ(log.CountContaining("Failed to load scores Offline."), 1u);
    EXPECT_TRUE(Frames(2).empty());
}

// Each case asks for a slice of one set of scores. The service first narrows by time and players,
// then takes the best score of each player, ranks them, and cuts out the range asked for. The
// results go into the script leaderboard through its owner before the callback is queued, so the
// script finds them ready when it is told.
TEST_F(GameCenterLeaderboards, AScriptLeaderboardHearsItsScoresThroughTheOwnerMethodsThenTheCallback)
{
    struct Case
    {
        const char* what;
        std::initializer_list<const char*> players; // empty: none given
        int32_t playerScope;
        int32_t timeScope;
        // The first rank wanted, counted from 1, with the number of records after it: 2 and 2 give
        // ranks 2 and 3.
        int32_t first;
        int32_t count;
        Names scores;      // "player value rank"
        Names localScore;  // empty: no SetLocalScore
        // The number of players ranked in the scope and not of records returned: the range of two
        // records still reports 4.
        int32_t maxRange;
        size_t fallbackLogs;
    } const cases[] = {
        {"all time", {}, kShellPlayerScopeGlobal, kShellTimeScopeAllTime, 1, 10, {"G:2 900 1", "G:1 500 2", "G:4 400 3", "G:3 400 4"},
         {"G:1 500 2"}, 4, 0},
        {"a range", {}, kShellPlayerScopeGlobal, kShellTimeScopeAllTime, 2, 2, {"G:1 500 2", "G:4 400 3"}, {"G:1 500 2"}, 4, 0},
        {"past the end", {}, kShellPlayerScopeGlobal, kShellTimeScopeAllTime, 11, 10, {}, {"G:1 500 2"}, 4, 0},
        {"today", {}, kShellPlayerScopeGlobal, kShellTimeScopeToday, 1, 10, {"G:4 400 1", "G:3 400 2", "G:1 300 3", "G:2 100 4"},
         {"G:1 300 3"}, 4, 0},
        {"this week", {}, kShellPlayerScopeGlobal, kShellTimeScopeWeek, 1, 10, {"G:1 500 1", "G:4 400 2", "G:3 400 3", "G:2 100 4"},
         {"G:1 500 1"}, 4, 0},
        {"friends", {}, kShellPlayerScopeFriendsOnly, kShellTimeScopeAllTime, 1, 10, {"G:2 900 1", "G:1 500 2"}, {"G:1 500 2"}, 2, 0},
        {"named players", {"G:3", "G:4"}, kShellPlayerScopeFriendsOnly, kShellTimeScopeAllTime, 1, 10, {"G:4 400 1", "G:3 400 2"}, {}, 2, 0},
        {"unknown players fall back to all", {"X:9"}, kShellPlayerScopeGlobal, kShellTimeScopeAllTime, 1, 1, {"G:2 900 1"}, {"G:1 500 2"}, 4,
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart(StoreOf(kScores));
        LogCapture log;
        Board request;
        // Null stands for "no players named" and lets the scope choose. Named players take
        // precedence over it: G:3 and G:4 are returned under the friends scope although neither is
        // a friend.
        GcLeaderboardLoadScores(AsObject(request.owner), "points", c.first, c.count,
                                c.players.size() != 0 ? Identifiers(c.players) : nullptr, c.playerScope, c.timeScope, FlagAnswer("board"));
        // The handle is stored on the owner before the load finishes, so the script can ask about
        // the load at once.
        EXPECT_NE(request.owner->nativeLeaderboard, 0);
        Settle();
        // The owner methods filled the script leaderboard at once, before its callback.
        EXPECT_TRUE(TakeGameCenterCalls().empty());
        ASSERT_NE(request.board->get_scores(), nullptr);
        // The time scope decides which score counts as a player's best. G:1 has 500 from three
        // days ago and 300 from today, which gives rank 2 of all time, rank 3 today and rank 1
        // this week, where the friend's 900 is too old.
        EXPECT_EQ(RankedScores(request.board), c.scores);
        // Independent of the range: asking from rank 11 returns no records but still gives "G:1
        // 500 2". It is absent only where the local player is not among those ranked.
        EXPECT_EQ(RankedLocalScore(request.board), c.localScore);
        EXPECT_EQ(request.board->get_maxRange(), static_cast<uint32_t>(c.maxRange));
        EXPECT_EQ(SocialTests::Utf8(request.board->get_title()), "Points");
        EXPECT_EQ(log.CountContaining("Failed to init leaderboard with player ids"), c.fallbackLogs);
        EXPECT_EQ(log.CountContaining("Nr "), c.scores.size());

        const std::vector<GameCenterCall> calls = Frames(2);
        ASSERT_EQ(GameCenterCallNames(calls), Names{Answered::kFlag});
        EXPECT_EQ(calls[0].ints, std::vector<int32_t>{1});
        EXPECT_EQ(calls[0].texts, Names{"board"});
        // The script side must release the handle; clearing the field keeps it from being used
        // again.
        GcLeaderboardHandle::Dispose(AsObject(request.owner));
        EXPECT_EQ(request.owner->nativeLeaderboard, 0);
    }
}

// The queued callback is the one thing a script can rely on, so it must come when the load fails,
// when the board has no title, and when the owner lacks a method or one of its methods throws.
TEST_F(GameCenterLeaderboards, FailedLoadsAndOddOwnersStillEndWithTheCallback)
{
    Restart(StoreOf(kScores));
    struct Case
    {
        const char* what;
        const char* board;
        bool oddOwner;
        // Recorded because the odd owner's methods are watched by the observer; an ordinary owner
        // fills its leaderboard silently and leaves this empty.
        Names atOnce;      // the odd owner's calls
        bool filled;       // the script leaderboard got its scores
        const char* title; // of the script leaderboard
        int32_t result;
    } const cases[] = {
        {"a failing load", "nowhere", false, {}, false, "<null>", 0},
        {"no title", "untitled", false, {}, true, "", 1},
        // SetScores takes two parameters and is left out; SetMaxRange throws and SetTitle still runs.
        {"an odd owner", "points", true,
         {"GcLeaderboardOddOwner.SetLocalScore", "GcLeaderboardOddOwner.SetMaxRange", "GcLeaderboardOddOwner.SetTitle"}, false, "<null>", 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogCapture log;
        Board request;
        // Both branches are cast to the common base, since the conditional operator finds no
        // common type for two unrelated classes.
        System::Object* owner = c.oddOwner ? static_cast<System::Object*>(VortanNew<TavixTests::GcLeaderboardOddOwner>())
                                           : static_cast<System::Object*>(request.owner);
        GcLeaderboardLoadScores(AsObject(owner), c.board, 1, 5, nullptr, kShellPlayerScopeGlobal, kShellTimeScopeAllTime, FlagAnswer("board"));
        Settle();
        const std::vector<GameCenterCall> calls = TakeGameCenterCalls();
        EXPECT_EQ(GameCenterCallNames(calls), c.atOnce);
        if (!c.atOnce.empty())
        {
            // SetTitle is last in the list, so its text shows that the run went on after
            // SetMaxRange threw.
            EXPECT_EQ(calls.back().texts, Names{"Points"});
        }
        // In the odd case the leaderboard of the request takes no part and stays as the Board
        // constructor cleared it.
        EXPECT_EQ(request.board->get_scores() != nullptr, c.filled);
        EXPECT_EQ(RankedLocalScore(request.board), Names{}); // the untitled board holds no local score
        EXPECT_EQ(SocialTests::Utf8(request.board->get_title()), c.title);
        EXPECT_EQ(log.CountContaining("Failed to load scores"), c.result == 0 ? 1u : 0u);
        EXPECT_EQ(log.CountContaining("the owner failed"), c.oddOwner ? 1u : 0u);
        const std::vector<GameCenterCall> queued = Frames(2);
        ASSERT_EQ(GameCenterCallNames(queued), Names{Answered::kFlag});
        // The result tells whether the load succeeded, not whether the owner took the values: the
        // odd owner still gets 1.
        EXPECT_EQ(queued[0].ints, std::vector<int32_t>{c.result});
        GcLeaderboardHandle::Dispose(AsObject(owner));
    }
}

// A script may dispose of its leaderboard while the load is still running. The load must therefore
// hold its own references to the owner and the callback, and must not reach through the handle,
// which is gone by the time the results arrive.
TEST_F(GameCenterLeaderboards, DisposingDuringALoadLeavesTheLoadItsOwnReferences)
{
    Restart(StoreOf(kScores));
    Board request;
    GC::GcLeaderboard* owner = request.owner;
    EXPECT_FALSE(GcLeaderboardIsLoading(AsObject(owner))); // no handle yet
    GcLeaderboardHandle::Dispose(AsObject(owner));          // nothing to dispose

    // The worker is kept busy by a photo load whose completion waits, so the score load stays in flight.
    std::promise<void> gate;
    // A shared_future can be copied into the completion, which a plain future does not allow.
    std::shared_future<void> opened = gate.get_future().share();
    GameKitService()->LoadPhoto("G:2", [opened](const std::optional<std::vector<uint8_t>>&, const ShellGameError&) { opened.wait(); });
    GcLeaderboardLoadScores(AsObject(owner), "points", 1, 2, nullptr, kShellPlayerScopeGlobal, kShellTimeScopeAllTime, FlagAnswer("board"));
    // Certain to be true here, because the score load waits behind the photo completion that the
    // gate holds.
    EXPECT_TRUE(GcLeaderboardIsLoading(AsObject(owner)));
    GcLeaderboardHandle::Dispose(AsObject(owner));
    EXPECT_EQ(owner->nativeLeaderboard, 0);
    // Once the handle is gone the owner counts as not loading, although the load itself is still
    // on its way.
    EXPECT_FALSE(GcLeaderboardIsLoading(AsObject(owner)));
    // Opened only now, so the checks above all ran while the load was held back.
    gate.set_value();
    Settle();
    // The owner was kept alive for its results; the freed handle was never touched.
    EXPECT_TRUE(TakeGameCenterCalls().empty());
    // The results still land in the script leaderboard, which the disposed owner refers to.
    EXPECT_EQ(RankedScores(request.board), (Names{"G:2 900 1", "G:1 500 2"}));
    EXPECT_EQ(RankedLocalScore(request.board), Names{"G:1 500 2"});
    EXPECT_EQ(request.board->get_maxRange(), 4u);
    EXPECT_EQ(SocialTests::Utf8(request.board->get_title()), "Points");
    EXPECT_EQ(GameCenterCallNames(Frames(2)), Names{Answered::kFlag});

    // A second load on one owner releases the first handle and is not loading once it has answered.
    GcLeaderboardLoadScores(AsObject(owner), "points", 1, 1, nullptr, kShellPlayerScopeGlobal, kShellTimeScopeAllTime, FlagAnswer("one"));
    // Started without waiting for the first load. The new handle replaces the old one, but both
    // loads answer, in the order they were started.
    GcLeaderboardLoadScores(AsObject(owner), "points", 1, 1, nullptr, kShellPlayerScopeGlobal, kShellTimeScopeAllTime, FlagAnswer("two"));
    EXPECT_NE(owner->nativeLeaderboard, 0);
    Settle();
    EXPECT_FALSE(GcLeaderboardIsLoading(AsObject(owner)));
    TakeGameCenterCalls();
    std::vector<GameCenterCall> answers = Frames(3);
    ASSERT_EQ(GameCenterCallNames(answers), (Names{Answered::kFlag, Answered::kFlag}));
    EXPECT_EQ(answers[0].texts, Names{"one"});
    EXPECT_EQ(answers[1].texts, Names{"two"});
    GcLeaderboardHandle::Dispose(AsObject(owner));
}

// The general view must carry no board and no time scope, which is why the expected values are
// optional: an empty identifier would differ from none.
TEST_F(GameCenterLeaderboards, TheLeaderboardViewNamesABoardOnlyWhenAskedTo)
{
    Restart("");
    struct Case
    {
        const char* what;
        bool named;
        std::optional<std::string> identifier;
        std::optional<int32_t> timeScope;
    } const cases[] = {
        {"all boards", false, std::nullopt, std::nullopt},
        {"one board", true, std::string("points"), kShellTimeScopeWeek},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.named)
            GameCenterShowSpecificLeaderboardUI("points", kShellTimeScopeWeek);
        else
            GameCenterShowLeaderboardUI();
        EXPECT_EQ(m_Root.TakeEvents(), Names{"present GameServiceLeaderboards"});
        const auto* view = static_cast<const ShellGameCenterView*>(m_Root.PresentedViewController());
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->ViewState(), ShellGameCenterView::kLeaderboards);
        EXPECT_EQ(view->LeaderboardIdentifier(), c.identifier);
        EXPECT_EQ(view->LeaderboardTimeScope(), c.timeScope);
        // Ends the view, so the next case starts with nothing presented and its events are its
        // own.
        ASSERT_TRUE(GameKitService()->FinishGameCenterView());
        EXPECT_EQ(m_Root.TakeEvents(), Names{"dismiss"});
    }
}

// Repeats the main calls through the entry points used by scripts, with script strings for the
// board, to show that arguments and answers pass in the right order. The results themselves are
// checked in detail by the tests above.
TEST_F(GameCenterLeaderboards, TheScriptLayerReachesTheLeaderboardThroughItsInternalCalls)
{
    Restart(StoreOf(kScores));
    Board request;
    GC::GcLeaderboard* owner = request.owner;
    VortanCallInternal<GcLeaderboard_Internal_LoadScores>(AsObject(owner), System::String::New("points"), 1, 1, nullptr,
                                                          kShellPlayerScopeGlobal, kShellTimeScopeAllTime, FlagAnswer("board"));
    Settle();
    // The load has been settled, so the handle is still there but no longer loading.
    EXPECT_FALSE(VortanCallInternal<GcLeaderboard_Loading>(AsObject(owner)));
    EXPECT_EQ(RankedScores(request.board), Names{"G:2 900 1"});
    EXPECT_EQ(GameCenterCallNames(Frames(2)), Names{Answered::kFlag});
    VortanCallInternal<GcLeaderboard_Dispose>(AsObject(owner));
    EXPECT_EQ(owner->nativeLeaderboard, 0);

    VortanCallInternal<GameCenterPlatform_Internal_ReportScore>(int64_t{7}, System::String::New("points"), FlagAnswer("report"));
    VortanCallInternal<GameCenterPlatform_Internal_LoadScores>(System::String::New("points"), ScoresAnswer("top"));
    Settle();
    // The report and the load are told apart by their route: scores come at once, and the report's
    // flag waits for a frame.
    EXPECT_EQ(GameCenterCallNames(TakeGameCenterCalls()), Names{Answered::kScores});
    EXPECT_EQ(GameCenterCallNames(Frames(2)), Names{Answered::kFlag});
    VortanCallInternal<GameCenterPlatform_Internal_ShowLeaderboardUI>();
    EXPECT_EQ(m_Root.TakeEvents(), Names{"present GameServiceLeaderboards"});
    ASSERT_TRUE(GameKitService()->FinishGameCenterView());
}
