/*
 * Runs the achievement calls of the iOS game-service layer against a simulated service whose
 * configuration and store are JSON files written by the tests. A test starts the service with
 * Restart, makes a call, lets the background work finish with Settle, and then looks at two
 * places: TakeGameCenterCalls for what was delivered at once and Frames for what waited in the
 * callback queue. Reports pass through the cache in AchievementWrapper, which decides whether the
 * service hears of them at all. That cache and the service outlive a single test, so the fixture
 * resets them, and the clock must be set again after a restart.
 */
#include <cmath>
#include <limits>

#include "Runtime/Platform/iOS/GameCenterAchievements.h"
#include "Runtime/Vortan/InternalCalls/GameCenterBindings.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Platform/iOS/GameCenter/GameCenterTestSupport.h"

namespace GC = TavixEngine::SocialPlatforms::GameCenter;

namespace
{
using Names = std::vector<std::string>;

// Small enough for an int32_t, which is how dates arrive among a call's ints, so the casts in the
// tests below lose nothing.
constexpr int64_t kToday = 1798416000; // 2026-12-28 00:00:00 UTC

// Three declared achievements: one with an image of 5 x 3, one whose image fails, one without.
const char* const kAchievements = R"({"available": true, "signedIn": true, "localPlayer": {"id": "G:1", "alias": "Ann"},
  "achievements": [
    {"id": "first", "title": "First", "achievedDescription": "Done", "unachievedDescription": "Not yet", "points": 10, "image": "first.png"},
    {"id": "second", "title": "Second", "hidden": true, "points": 20, "image": "first.png", "imageError": "No image today."},
    {"id": "third", "title": "Third", "points": 30}]})";

// The argument is pasted in as raw JSON and must be a whole array: "[]" gives {"signedInPlayer":
// "G:1", "achievements": []}.
std::string StoreWith(const std::string& achievements)
{
    return R"({"signedInPlayer": "G:1", "achievements": )" + achievements + "}";
}
} // namespace

// Adds to the common fixture a declared set of achievements, a restart that also forgets the
// achievement cache, and a one-line way to make a report and read its outcome.
class GameCenterAchievements : public GameCenterTest
{
protected:
    void SetUp() override
    {
        GameCenterTest::SetUp();
        // The cache belongs to the process and not to the fixture, so it is cleared on both sides
        // of a test; progress left by one test would make another's reports count as no raise.
        AchievementWrapper::ResetForTesting();
        // Both "first" and "second" name this picture. Since "second" also carries an imageError,
        // a missing texture there comes from the failure and not from a missing file.
        WritePhoto("first.png", 5, 3);
        Configure(kAchievements);
    }
    void TearDown() override
    {
        AchievementWrapper::ResetForTesting();
        GameCenterTest::TearDown();
    }

    // Starts the service (a new process) with the store given.
    void Restart(const std::string& store)
    {
        // The order matters: the old service and cache go first, the store is written next, and
        // only then is the service asked for, because it reads the store as it starts. An empty
        // string leaves the file alone, which is how a test carries data from one process to the
        // next.
        ResetGameCenterForTesting();
        AchievementWrapper::ResetForTesting();
        if (!store.empty())
            WriteFile("Library/GameServiceStore.json", store);
        // A failed ASSERT in a helper leaves only the helper, so the calling test would go on
        // after it.
        ASSERT_NE(GameKitGKAchievementClass(), nullptr);
        // The clock is set on the service just made, so it has to follow every reset. With it
        // fixed, the dates written for new reports can be compared exactly.
        GameKitService()->SetClockForTesting(kToday);
    }

    // One report: "1" or "0" as the service answered, "0 unsent" when it never reached the service.
    std::string Report(const char* identifier, double progress)
    {
        // Compares the length of the service's report list before and after. With "first" at 50
        // and then 40, the second call finds one entry both times and yields "0 unsent"; a report
        // that is refused or fails still lengthens the list and yields a plain "0".
        const size_t before = GameKitService()->ReportedAchievements().size();
        GameCenterReportProgress(identifier, progress, FlagAnswer(identifier));
        Settle();
        const bool unsent = GameKitService()->ReportedAchievements().size() == before;
        // One queued entry arrives per frame, so the second frame is there to catch an answer
        // delivered twice.
        const std::vector<GameCenterCall> calls = Frames(2);
        // The size is tested first, which keeps calls[0] from being read when nothing arrived. The
        // identifier doubles as the name of the answer, so an answer belonging to another report
        // is noticed too.
        if (calls.size() != 1 || calls[0].name != Answered::kFlag || calls[0].texts != Names{identifier})
            return "unexpected deliveries";
        return std::to_string(calls[0].ints[0]) + (unsent ? " unsent" : "");
    }

    // Reads the whole file as one text; a file that cannot be opened reads as empty.
    std::string StoreText() const
    {
        std::ifstream file(StoreFile());
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
};

// Each case starts from its own store, makes its reports in order and then compares two records of
// the outcome: what the cache holds, and what the service kept for the next process. The two
// differ when the service refuses a value the cache has already taken.
TEST_F(GameCenterAchievements, ReportsReachTheServiceOnlyWhenTheyRaiseAnUnfinishedAchievement)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct Step
    {
        const char* identifier;
        double progress;
        // In the form Report returns, so "0" (refused by the service) and "0 unsent" (stopped by
        // the cache) stay distinct.
        const char* answer;
    };
    struct Case
    {
        const char* what;
        const char* stored;           // the store's achievements
        std::vector<Step> reports;  // the first one loads the cache
        const char* identifier;       // whose cached and stored progress is checked
        // The progress last sent, even if it was refused: a report of 150 leaves 150 here and
        // nothing in the store. A refused -5 does not block a following 10, which is higher and is
        // sent.
        double cached;
        double storedProgress;        // -1: not in the store
    } const cases[] = {
        {"raise then lower", "[]", {{"first", 50, "1"}, {"first", 40, "0 unsent"}}, "first", 50, 50},
        {"complete twice", "[]", {{"first", 100, "1"}, {"first", 100, "0 unsent"}}, "first", 100, 100},
        {"judged against the loaded progress", R"([{"id": "first", "percent": 70, "completed": false, "lastReported": 5}])",
         {{"first", 60, "0 unsent"}, {"first", 80, "1"}}, "first", 80, 80},
        {"a complete achievement is never reported again", R"([{"id": "first", "percent": 100, "completed": true, "lastReported": 5}])",
         {{"second", 10, "1"}, {"first", 100, "0 unsent"}}, "first", 100, 100},
        {"an identifier the cache does not know", R"([{"id": "first", "percent": 10, "completed": false, "lastReported": 5}])",
         {{"first", 20, "1"}, {"third", 30, "1"}}, "third", 30, 30},
        {"an undeclared achievement is refused by the service", "[]", {{"nobody", 30, "0"}}, "nobody", 30, -1},
        {"not a number", "[]", {{"first", nan, "0"}}, "first", nan, -1},
        {"negative", "[]", {{"first", -5, "0"}, {"first", 10, "1"}}, "first", 10, 10},
        {"infinite", "[]", {{"first", infinity, "0"}}, "first", infinity, -1},
        {"above 100", "[]", {{"first", 150, "0"}}, "first", 150, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart(StoreWith(c.stored));
        // The steps share one cache, so each is judged against what the earlier ones left. With 70
        // in the store, 60 stays unsent, and 80 then goes out and becomes the cached value.
        for (const Step& report : c.reports)
        {
            SCOPED_TRACE(report.identifier);
            EXPECT_EQ(Report(report.identifier, report.progress), report.answer);
        }
        // Must be read before the restart below, which clears the cache.
        const std::optional<double> cached = AchievementWrapper::CachedProgress(c.identifier);
        ASSERT_TRUE(cached.has_value());
        // NaN is unequal to itself, so EXPECT_EQ would fail even when the cache holds exactly what
        // was reported.
        if (std::isnan(c.cached))
            EXPECT_TRUE(std::isnan(*cached));
        else
            EXPECT_EQ(*cached, c.cached);

        // What the service keeps is what a new process loads.
        Restart("");
        GameCenterLoadAchievements(AchievementsAnswer("load"));
        Settle();
        const std::vector<GameCenterCall> loaded = TakeGameCenterCalls();
        ASSERT_EQ(loaded.size(), 1u);
        // Stands for "not in the store"; it cannot be mistaken for a kept value, as negative
        // progress is refused.
        double storedProgress = -1;
        // The first text is the name of the answer, so the texts run one ahead of the numbers. For
        // texts {"load", "first", "third"} and numbers {20, 30}, "third" is found at 2 and its
        // progress at 1.
        for (size_t i = 1; i < loaded[0].texts.size(); ++i)
        {
            if (loaded[0].texts[i] == c.identifier)
                storedProgress = loaded[0].numbers[i - 1];
        }
        EXPECT_EQ(storedProgress, c.storedProgress);
    }
}

// The first report has to load the known progress before it can be judged. When that load fails,
// the report is answered with 0 and goes no further, and no empty cache may remain, or the next
// report would not try the load again.
TEST_F(GameCenterAchievements, AFailedFirstLoadAnswersFailureAndMakesNoCache)
{
    Restart("");
    GameKitService()->SetFailure(ShellGameOperation::LoadAchievements, std::string("Offline."));
    // The answer still comes through the queue, so the script side is not left waiting although
    // the service got no report.
    EXPECT_EQ(Report("first", 50), "0 unsent");
    EXPECT_FALSE(AchievementWrapper::HasCache());
    // The next report tries the load again.
    GameKitService()->SetFailure(ShellGameOperation::LoadAchievements, std::nullopt);
    EXPECT_EQ(Report("first", 50), "1");
    // Comparing the optional with a number also checks that there is a value.
    EXPECT_EQ(AchievementWrapper::CachedProgress("first"), 50.0);
    // A failing report answers 0 (the cache has moved on, as the report was made).
    GameKitService()->SetFailure(ShellGameOperation::ReportAchievements, std::string("Offline."));
    // No "unsent" here: this report passed the cache, 60 being above 50, and failed in the
    // service.
    EXPECT_EQ(Report("first", 60), "0");
}

// Achievement loads differ from reports in their route: the records go straight to the callback
// from the thread that finished the load, without passing through the queue. A successful load
// also replaces the cache, even with no records, while a failed one leaves none behind after a
// restart.
TEST_F(GameCenterAchievements, LoadsDeliverTheRecordsAtOnceAndReplaceTheCache)
{
    struct Case
    {
        const char* what;
        const char* stored;
        bool fail;
        Names identifiers;
        // Three per record, in the order of the identifiers: {1, 1, 1798416000, 0, 0, 7} is
        // "second", completed and hidden, followed by "first", neither of them, with date 7.
        // Hidden is not in the store; it comes from the declared achievements.
        std::vector<int32_t> ints; // completed, hidden, date per record
        size_t logged;             // lines mentioning a record or the failure
    } const cases[] = {
        {"none", "[]", false, {}, {}, 0},
        {"two", R"([{"id": "second", "percent": 100, "completed": true, "lastReported": 1798416000},
                    {"id": "first", "percent": 12.5, "completed": false, "lastReported": 7}])",
         false, {"second", "first"}, {1, 1, 1798416000, 0, 0, 7}, 2},
        {"failing", R"([{"id": "first", "percent": 10, "completed": false, "lastReported": 5}])", true, {}, {}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Restart(StoreWith(c.stored));
        // Set after the restart, because the failure belongs to the service just made; nullopt
        // means the load succeeds.
        GameKitService()->SetFailure(ShellGameOperation::LoadAchievements, c.fail ? std::optional<std::string>("Offline.") : std::nullopt);
        LogCapture log;
        GameCenterLoadAchievements(AchievementsAnswer("load"));
        Settle();
        EXPECT_TRUE(GetGameCenterCallbackQueue().Empty()); // delivered at once, nothing queued
        const std::vector<GameCenterCall> calls = TakeGameCenterCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].name, Answered::kAchievements);
        // The callback ran on the thread that completed the load and not on the main one, so
        // script code that receives records cannot count on the main thread.
        EXPECT_FALSE(calls[0].mainThread);
        Names identifiers(calls[0].texts.begin() + 1, calls[0].texts.end());
        EXPECT_EQ(calls[0].texts[0], "load");
        EXPECT_EQ(identifiers, c.identifiers);
        EXPECT_EQ(calls[0].ints, c.ints);
        // One sum serves both outcomes: two records give 2 + 0, the failure gives 0 + 1.
        EXPECT_EQ(log.CountContaining("Nr ") + log.CountContaining("Failed to load achievements Offline."), c.logged);
        // Holds for the case without records as well: an empty cache is still a cache, so a later
        // report need not load again.
        EXPECT_EQ(AchievementWrapper::HasCache(), !c.fail);
    }
    EXPECT_EQ(std::string(GameCenterDateDescription(kToday).c_str()), "2026-12-28 00:00:00 +0000");

    // A later load replaces the cache: a report raised past it is judged against the new values.
    Restart(StoreWith(R"([{"id": "first", "percent": 10, "completed": false, "lastReported": 5}])"));
    GameCenterLoadAchievements(AchievementsAnswer("load"));
    Settle();
    // Drops the delivery of this load, so that the calls taken later belong to later steps.
    TakeGameCenterCalls();
    EXPECT_EQ(AchievementWrapper::CachedProgress("first"), 10.0);
    GameCenterReportProgress("first", 90, FlagAnswer("other process")); // as if another device raised it
    Settle();
    // Takes the report's own answer out of the queue before the next load.
    Frames(2);
    GameCenterLoadAchievements(AchievementsAnswer("load"));
    Settle();
    TakeGameCenterCalls();
    EXPECT_EQ(AchievementWrapper::CachedProgress("first"), 90.0);
}

// Descriptions are written into the platform's cache as soon as they load, then a picture is added
// to its entry when it arrives. The script callback gets only a single queued trigger, and that
// waits until the outcome of the images is known, failed ones included.
TEST_F(GameCenterAchievements, DescriptionsComeAtOnceTheirImagesAsTheyLoadAndOneTriggerAfterAll)
{
    Restart("");
    GameCenterLoadAchievementDescriptions(DescriptionsAnswer("descriptions"));
    Settle();
    // No callback ran yet. The answer is a queued trigger, unlike that of an achievement load.
    EXPECT_TRUE(TakeGameCenterCalls().empty());
    // Cached at once, before any frame.
    std::vector<GameCenterCall> cached = CachedDescriptions();
    ASSERT_EQ(GameCenterCallNames(cached), (Names{"description", "description", "description"}));
    EXPECT_EQ(cached[0].texts, (Names{"first", "First", "Done", "Not yet"}));
    // Hidden, points and position in the list. The position is what ties a picture arriving later
    // to its description.
    EXPECT_EQ(cached[0].ints, (std::vector<int32_t>{0, 10, 0}));
    EXPECT_EQ(cached[1].texts, (Names{"second", "Second", "", ""}));
    EXPECT_EQ(cached[1].ints, (std::vector<int32_t>{1, 20, 1}));
    EXPECT_EQ(cached[2].ints, (std::vector<int32_t>{0, 30, 2}));
    // Only the image that loaded comes, for its index.
    EXPECT_EQ(cached[0].textureWidth, 5);
    EXPECT_EQ(cached[0].textureHeight, 3);
    // The width -1 means no texture was set: "second" has a failing image and "third" names none.
    EXPECT_EQ(cached[1].textureWidth, -1);
    EXPECT_EQ(cached[2].textureWidth, -1);
    std::vector<GameCenterCall> calls = Frames(3);
    EXPECT_EQ(GameCenterCallNames(calls), Names{Answered::kDescriptions});
    EXPECT_EQ(calls[0].texts, Names{"descriptions"});
    // The number of descriptions and not of pictures: 3, though a single texture was set.
    EXPECT_EQ(calls[0].ints, std::vector<int32_t>{3});

    // A second batch counts its own images: it triggers once too.
    GameCenterLoadAchievementDescriptions(DescriptionsAnswer("again"));
    Settle();
    EXPECT_TRUE(TakeGameCenterCalls().empty());
    // Three frames for one expected trigger. If images of the first batch were counted into this
    // one, the trigger could come early, twice or not at all.
    calls = Frames(3);
    ASSERT_EQ(GameCenterCallNames(calls), Names{Answered::kDescriptions});
    EXPECT_EQ(calls[0].texts, Names{"again"});
}

// With no descriptions there is no image whose arrival could set off the trigger, so the answer
// must come by another path. Both cases also have to empty an old cache before the callback runs,
// or the script would read descriptions that no longer hold.
TEST_F(GameCenterAchievements, NoDescriptionsOrAFailedLoadStillTrigger)
{
    struct Case
    {
        const char* what;
        const char* configuration;
        bool fail;
        bool clearedAtOnce; // else the clear is queued before the answer
    } const cases[] = {
        {"zero", R"({"available": true, "signedIn": true, "localPlayer": {"id": "G:1"}})", false, true},
        {"failing", kAchievements, true, false},
    };
    // Differs from 0 and from the three declared achievements, so a size of 4 can only be the old
    // array.
    constexpr int64_t kStale = 4;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Comes before the restart because the service reads its configuration as it starts.
        Configure(c.configuration);
        Restart("");
        GameKitService()->SetFailure(ShellGameOperation::LoadAchievementDescriptions,
                                     c.fail ? std::optional<std::string>("Offline.") : std::nullopt);
        GC::GameCenterPlatform::CachedLocalUser(); // the caches made, then left stale
        // Assigned after the call above, which makes the caches and would otherwise come too late
        // to leave this array in place.
        GC::GameCenterPlatform::s_AchievementDescriptions = System::ArrayOf<TavixEngine::SocialPlatforms::AchievementDescription*>::New(kStale);
        LogCapture log;
        GameCenterLoadAchievementDescriptions(DescriptionsAnswer("descriptions"));
        Settle();
        EXPECT_TRUE(TakeGameCenterCalls().empty());
        // The successful empty load has cleared the cache by now. The failed one has only queued
        // its clear, so the four old entries are still there.
        EXPECT_EQ(CachedDescriptions().size(), c.clearedAtOnce ? 0u : static_cast<size_t>(kStale));
        // A failed load needs two frames, one for the clear and one for the trigger behind it. The
        // third would show a second trigger.
        const std::vector<GameCenterCall> queued = Frames(3);
        ASSERT_EQ(GameCenterCallNames(queued), Names{Answered::kDescriptions});
        EXPECT_EQ(queued[0].ints, std::vector<int32_t>{0});
        EXPECT_TRUE(CachedDescriptions().empty());
        EXPECT_EQ(log.CountContaining("Failed to load achievement descriptions Offline."), c.fail ? 1u : 0u);
    }
}

// Covers two pieces of state that lie outside the service's records. The banner setting is copied
// into a report when it is made, so changing it later leaves earlier reports as they were. The
// cache is untouched by a reset and goes on holding back reports that do not exceed it.
TEST_F(GameCenterAchievements, ResetLeavesTheCacheAndTheBannerFlagTravelsWithEveryReport)
{
    Restart("");
    EXPECT_EQ(Report("first", 50), "1");
    GameCenterShowDefaultAchievementBanner(true);
    EXPECT_EQ(Report("second", 100), "1");
    GameCenterShowDefaultAchievementBanner(false);
    EXPECT_EQ(Report("third", 10), "1");
    // The list grows over the life of the service, so the three reports stand here in the order
    // they were made.
    const std::vector<ShellAchievementReport> reported = GameKitService()->ReportedAchievements();
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_FALSE(reported[0].showsCompletionBanner);
    EXPECT_TRUE(reported[1].showsCompletionBanner);
    EXPECT_FALSE(reported[2].showsCompletionBanner);

    // The reset takes no callback argument; its answer goes to a handler that must be in place
    // beforehand, under the name expected in the texts.
    ExpectReset("reset");
    GameCenterResetAllAchievements();
    Settle();
    std::vector<GameCenterCall> calls = Frames(2);
    ASSERT_EQ(GameCenterCallNames(calls), Names{Answered::kFlag});
    EXPECT_EQ(calls[0].texts, Names{"reset"});
    EXPECT_EQ(calls[0].ints, std::vector<int32_t>{1});
    // The identifier is searched for with its quotes, as the JSON writes it.
    EXPECT_EQ(StoreText().find("\"first\""), std::string::npos);
    // The cache still knows 50: a report of 40 is not sent although the service has forgotten it.
    EXPECT_EQ(AchievementWrapper::CachedProgress("first"), 50.0);
    EXPECT_EQ(Report("first", 40), "0 unsent");

    GameKitService()->SetFailure(ShellGameOperation::ResetAchievements, std::string("Offline."));
    ExpectReset("reset again");
    GameCenterResetAllAchievements();
    Settle();
    calls = Frames(2);
    ASSERT_EQ(calls.size(), 1u);
    // A failed reset is answered too, with 0 in place of 1.
    EXPECT_EQ(calls[0].ints, std::vector<int32_t>{0});
}

// A report carries only an identifier and a percentage. The completed mark and the date are added
// on the service's side: 100 sets the mark, and the date is the fixed clock of Restart.
TEST_F(GameCenterAchievements, AReportAt100IsKeptCompletedWithItsDateAcrossARestart)
{
    Restart("");
    EXPECT_EQ(Report("first", 100), "1");
    // Matches the exact text, so the order of the keys, the form 100.0 and the missing spaces are
    // all part of what is checked.
    EXPECT_NE(StoreText().find(R"({"id":"first","percent":100.0,"completed":true,"lastReported":1798416000})"), std::string::npos)
        << StoreText();

    // The empty argument keeps the file just written, so the load below can only get its record
    // from there.
    Restart("");
    GameCenterLoadAchievements(AchievementsAnswer("load"));
    Settle();
    const std::vector<GameCenterCall> calls = TakeGameCenterCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].texts, (Names{"load", "first"}));
    EXPECT_EQ(calls[0].numbers, std::vector<double>{100.0});
    // Completed, not hidden, and the date of the report.
    EXPECT_EQ(calls[0].ints, (std::vector<int32_t>{1, 0, static_cast<int32_t>(kToday)}));
}

// A faulty entry costs only itself: its neighbours are still read, and the problem is logged in a
// single line with the path of the file. Text that is no JSON at all cannot be kept in part, so
// the file is put aside under another name and the service starts empty.
TEST_F(GameCenterAchievements, BadStoresKeepWhatCanBeReadWithOneErrorNamingTheFile)
{
    struct Case
    {
        const char* what;
        const char* store;
        // The identifiers that survive. For a duplicate the first entry wins, and a record without
        // "percent", such as "third" in the date case, is still accepted.
        Names kept;
        // Part of the one logged line. The numbers in the range cases lie just past the limit:
        // 4294967296 is 2 to the power 32 and 18446744073709551616 is 2 to the power 64.
        const char* logged;
        bool keptAside;
    } const cases[] = {
        {"duplicate", R"({"achievements": [{"id": "first", "percent": 10}, {"id": "first", "percent": 90}, {"id": "third", "percent": 5}]})",
         {"first", "third"}, "achievements[1]: repeats an earlier \"id\"", false},
        {"wrong types", R"({"achievements": [{"id": "first", "percent": "ten"}, {"id": "third", "percent": 5}], "scores": 4})", {"third"},
         "achievements[0]: \"percent\" is not a number", false},
        {"date out of range", R"({"achievements": [{"id": "first", "percent": 10, "lastReported": 4294967296}, {"id": "third"}]})", {"third"},
         "\"lastReported\" is not a whole number", false},
        {"score outside 64 bits", R"({"achievements": [{"id": "third"}], "scores": [{"leaderboard": "b", "player": "G:1", "value": 18446744073709551616}]})",
         {"third"}, "scores[0]: \"value\" is not a whole number", false},
        {"not JSON", "[1, 2", {}, "kept as", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Otherwise a copy put aside by an earlier case or run would satisfy the check for this
        // one.
        std::filesystem::remove(StoreFile() + ".unreadable");
        // Capturing starts before the restart, since that is when the store is read and its
        // problems are logged.
        LogCapture log;
        Restart(c.store);
        // The "wrong types" store has two problems, a percent that is text and scores that are a
        // number, and still gives one line.
        EXPECT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.CountContaining(StoreFile()), 1u);
        EXPECT_EQ(log.CountContaining(c.logged), 1u);
        EXPECT_EQ(std::filesystem::exists(StoreFile() + ".unreadable"), c.keptAside);
        GameCenterLoadAchievements(AchievementsAnswer("load"));
        Settle();
        const std::vector<GameCenterCall> calls = TakeGameCenterCalls();
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(Names(calls[0].texts.begin() + 1, calls[0].texts.end()), c.kept);
    }
}

// Showing and finishing a view must pair up: each show presents a new view on the root controller,
// and finishing it dismisses it once. TakeEvents empties the list as it returns it, so a check
// sees only what happened since the one before.
TEST_F(GameCenterAchievements, TheAchievementsViewIsShownOnTheRootControllerUntilItFinishes)
{
    Restart("");
    GameCenterShowAchievementsUI();
    EXPECT_EQ(m_Root.TakeEvents(), Names{"present GameServiceAchievements"});
    const ShellGameCenterView* view = static_cast<const ShellGameCenterView*>(m_Root.PresentedViewController());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ViewState(), ShellGameCenterView::kAchievements);
    ASSERT_TRUE(GameKitService()->FinishGameCenterView());
    // The second finish has no open view to end and must report that, without a second dismiss.
    EXPECT_FALSE(GameKitService()->FinishGameCenterView()); // one view, one end
    EXPECT_EQ(m_Root.TakeEvents(), Names{"dismiss"});
    // The next show makes a new view.
    GameCenterShowAchievementsUI();
    EXPECT_EQ(m_Root.TakeEvents(), Names{"present GameServiceAchievements"});
    ASSERT_TRUE(GameKitService()->FinishGameCenterView());
    EXPECT_EQ(m_Root.TakeEvents(), Names{"dismiss"});

    // Without the service nothing is shown.
    Configure(R"({"available": false})");
    // Restart cannot be used here: it insists on a service class and sets a clock on the service.
    // The reset alone is enough for the new configuration to be read on the next use.
    ResetGameCenterForTesting();
    GameCenterShowAchievementsUI();
    EXPECT_TRUE(m_Root.TakeEvents().empty());
}

// Goes through the entry points the scripts call, which receive script strings and hand over to
// the functions tested above. The checks are therefore about wiring: that a call reaches the right
// function and its answer comes back by the right route.
TEST_F(GameCenterAchievements, TheScriptLayerReachesTheAchievementsThroughItsInternalCalls)
{
    Restart("");
    VortanCallInternal<GameCenterPlatform_Internal_ShowDefaultAchievementBanner>(true);
    VortanCallInternal<GameCenterPlatform_Internal_ReportProgress>(System::String::New("first"), 100.0, FlagAnswer("report"));
    Settle();
    EXPECT_EQ(GameCenterCallNames(Frames(2)), Names{Answered::kFlag});
    ASSERT_EQ(GameKitService()->ReportedAchievements().size(), 1u);
    EXPECT_TRUE(GameKitService()->ReportedAchievements()[0].showsCompletionBanner);
    VortanCallInternal<GameCenterPlatform_Internal_LoadAchievements>(AchievementsAnswer("load"));
    VortanCallInternal<GameCenterPlatform_Internal_LoadAchievementDescriptions>(DescriptionsAnswer("descriptions"));
    Settle();
    // Two loads were started, but only the achievements answer at once; the trigger of the
    // descriptions waits for a frame.
    EXPECT_EQ(GameCenterCallNames(TakeGameCenterCalls()), Names{Answered::kAchievements});
    EXPECT_EQ(CachedDescriptions().size(), 3u); // the three descriptions, before their answer
    ExpectReset("reset");
    VortanCallInternal<GameCenterPlatform_Internal_ResetAllAchievements>();
    Settle();
    // The queue keeps posting order, so the trigger of the descriptions, queued before the reset
    // was made, comes out first.
    EXPECT_EQ(GameCenterCallNames(Frames(3)), (Names{Answered::kDescriptions, Answered::kFlag}));
    VortanCallInternal<GameCenterPlatform_Internal_ShowAchievementsUI>();
    EXPECT_EQ(m_Root.TakeEvents(), Names{"present GameServiceAchievements"});
    ASSERT_TRUE(GameKitService()->FinishGameCenterView());
}

// A configuration is read entry by entry like a store. An entry without an identifier or one that
// repeats an earlier one is dropped, whereas a bad field only loses its value and the entry stays.
TEST_F(GameCenterAchievements, ABadConfigurationKeepsTheFirstOfADuplicateWithOneErrorNamingTheFile)
{
    Configure(R"({"available": true, "signedIn": true, "localPlayer": {"id": "G:1"},
      "achievements": [{"id": "first", "title": "Kept", "points": 5}, {"id": "first", "title": "Dropped"}, {"id": "odd", "points": "many"},
                       {"title": "nameless"}, 7],
      "leaderboards": [{"id": "b"}, {"id": "b", "title": "again"}, {"format": 3}]})");
    // Placed between writing the configuration and the restart that reads it.
    LogCapture log;
    Restart("");
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.CountContaining(m_Folder + "/GameService.json"), 1u);
    // Six problems share the one logged line, each named by its list and position.
    for (const char* problem : {"achievements[1]: repeats an earlier \"id\"", "achievements[2]: \"points\" is not a whole number",
                                "achievements[3]: has no \"id\"", "achievements[4]: is not an object", "leaderboards[1]: repeats an earlier \"id\"",
                                "leaderboards[2]: \"format\" is not a text"})
        EXPECT_EQ(log.CountContaining(problem), 1u) << problem;
    GameCenterLoadAchievementDescriptions(DescriptionsAnswer("descriptions"));
    Settle();
    EXPECT_TRUE(TakeGameCenterCalls().empty());
    const std::vector<GameCenterCall> cached = CachedDescriptions();
    // Of the five entries two remain: the first "first", and "odd", whose points are unusable. The
    // repeat, the nameless entry and the bare 7 are gone.
    ASSERT_EQ(GameCenterCallNames(cached), (Names{"description", "description"}));
    EXPECT_EQ(cached[0].texts[1], "Kept");
    EXPECT_EQ(cached[1].texts[0], "odd");
    // Lets the queued trigger arrive before the test ends.
    Frames(2);
}
