/*
 * Checks how results of the game service travel to script code. The GameCenterPost functions queue
 * an entry made of a method name and its arguments, and a frame takes one entry out and calls the
 * method on the main thread, while GameCenterInvokeCallback calls it at once on the current
 * thread. A callback that has to wait is held by a garbage collector handle, which is released
 * after its frame or at shutdown. The last tests cover what travels: photos turned into textures
 * and texts converted between the native and the engine form.
 */
#include <thread>

#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Objects/ScriptingGCHandle.h"
#include "Runtime/Vortan/ScriptingInvocation.h"
#include "Runtime/Vortan/ScriptingThreadAttach.h"
#include "Runtime/Vortan/ScriptingWrappers.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Platform/iOS/GameCenter/GameCenterTestSupport.h"

using GameCenterDelivery = GameCenterTest;

// Five entries are posted before the frames run, and the checks after each frame show that exactly
// one took effect. The clears call no script callback, so they show in the size of the caches:
// friends become 7 at the first frame, and users stay empty until the last entry sets them to 3.
TEST_F(GameCenterDelivery, QueuedEntriesArriveOnePerFrameInPostingOrder)
{
    EXPECT_TRUE(Frames(1).empty()); // an empty queue delivers nothing
    GameCenterPostTwoIntegers("ClearFriends", 7, 8); // a second integer the method does not take
    GameCenterPostIntegerAndText("AuthenticateCallbackWrapper", 0, "refused");
    GameCenterPostIntegerAndText("AuthenticateCallbackWrapper", 1, nullptr);
    GameCenterPostInteger("ClearUsers", 3);

    EXPECT_TRUE(Frames(1).empty());
    EXPECT_EQ(CachedFriends().size(), 7u);
    EXPECT_TRUE(CachedUsers().empty());
    struct Answer
    {
        const char* name;
        int32_t flag;
        const char* error;
    } const answers[] = {{"first", 0, "refused"}, {"second", 1, "<null>"}};
    for (const Answer& answer : answers)
    {
        SCOPED_TRACE(answer.name);
        // The handler is replaced before each frame, so the name in the texts shows which answer
        // arrived in which frame.
        ExpectAuthentication(answer.name);
        std::vector<GameCenterCall> frame = Frames(1);
        ASSERT_EQ(frame.size(), 1u);
        EXPECT_EQ(frame[0].name, Answered::kAuthenticated);
        EXPECT_TRUE(frame[0].mainThread);
        EXPECT_EQ(frame[0].ints, std::vector<int32_t>{answer.flag});
        // A missing error reaches the script as null and not as an empty string, which the
        // observer writes as "<null>".
        EXPECT_EQ(frame[0].texts, (std::vector<std::string>{answer.name, answer.error}));
        EXPECT_TRUE(CachedUsers().empty());
    }
    EXPECT_TRUE(Frames(1).empty());
    EXPECT_EQ(CachedUsers().size(), 3u);
    EXPECT_TRUE(Frames(1).empty());
}

// Follows the number of live handles frame by frame: three are made, one goes with each of the
// first three entries, and the last entry carries none. A handle released too early would lose its
// callback, and one never released would keep it alive for good.
TEST_F(GameCenterDelivery, CallbackHandlesAreFreedExactlyOnceAfterDelivery)
{
    // Taken as a base, because other parts of the process may hold handles of their own.
    const int before = ScriptingGCHandleCount();
    const uint32_t friends = ScriptingGCHandleNew(FlagAnswer("friends"));
    const uint32_t users = ScriptingGCHandleNew(UsersAnswer("users"));
    GameCenterPostCallbackAndInteger("TriggerFriendsCallbackWrapper", friends, 1);
    GameCenterPostCallbackOnly("TriggerUsersCallbackWrapper", users);
    // Not a method of the class: nothing is called, the handle still goes.
    GameCenterPostCallbackOnly("NoSuchCallback", ScriptingGCHandleNew(FlagAnswer("lost")));
    GameCenterPostInteger("ClearUsers", 2); // carries no handle
    ASSERT_EQ(ScriptingGCHandleCount(), before + 3);

    std::vector<GameCenterCall> first = Frames(1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].name, Answered::kFlag);
    EXPECT_EQ(first[0].texts, std::vector<std::string>{"friends"});
    EXPECT_EQ(first[0].ints, std::vector<int32_t>{1});
    EXPECT_EQ(ScriptingGCHandleCount(), before + 2);
    // The target of a released handle reads as null, while the callback still waiting in the queue
    // keeps its own.
    EXPECT_EQ(ScriptingGCHandleGetTarget(friends), nullptr);
    ASSERT_EQ(ScriptingGCHandleGetTarget(users) != nullptr, true);

    std::vector<GameCenterCall> second = Frames(1);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].name, Answered::kUsers);
    EXPECT_EQ(second[0].texts, std::vector<std::string>{"users"});
    // The unknown method uses up a frame of its own; the clear behind it does not move up.
    EXPECT_TRUE(Frames(1).empty());
    EXPECT_EQ(ScriptingGCHandleCount(), before);
    EXPECT_TRUE(CachedUsers().empty());
    EXPECT_TRUE(Frames(1).empty());
    EXPECT_EQ(CachedUsers().size(), 2u);
    EXPECT_EQ(ScriptingGCHandleCount(), before);
}

// Entries that never reach a frame still own handles. Shutting down must release them without
// calling the callbacks, so the count returns to its start and later frames deliver nothing.
TEST_F(GameCenterDelivery, EntriesLeftAtShutdownFreeTheirHandles)
{
    const int before = ScriptingGCHandleCount();
    GameCenterPostCallbackOnly("TriggerUsersCallbackWrapper", ScriptingGCHandleNew(UsersAnswer("a")));
    GameCenterPostCallbackAndInteger("TriggerFriendsCallbackWrapper", ScriptingGCHandleNew(FlagAnswer("b")), 1);
    ShutdownGameCenter();
    EXPECT_EQ(ScriptingGCHandleCount(), before);
    EXPECT_TRUE(Frames(2).empty());
}

TEST_F(GameCenterDelivery, AnExceptionIsLoggedAndTheNextEntryArrivesNextFrame)
{
    LogCapture log;
    // The callback records its arguments before it throws, so the delivery itself can still be
    // checked.
    GameCenterPostCallbackAndInteger("ProgressCallbackWrapper", ScriptingGCHandleNew(ThrowingFlagAnswer("throws")), 5);
    GameCenterPostInteger("ClearFriends", 2);
    const std::vector<GameCenterCall> thrown = Frames(1);
    ASSERT_EQ(thrown.size(), 1u);
    EXPECT_EQ(thrown[0].texts, std::vector<std::string>{"throws"});
    EXPECT_EQ(thrown[0].ints, std::vector<int32_t>{1}); // any non-zero result is success
    EXPECT_EQ(log.CountContaining("the callback failed"), 1u);
    EXPECT_TRUE(CachedFriends().empty());
    EXPECT_TRUE(Frames(1).empty());
    EXPECT_EQ(CachedFriends().size(), 2u);
}

TEST_F(GameCenterDelivery, AtOnceFromAnotherThreadAttachesForTheCallOnly)
{
    // Made here because the worker is not attached to the script runtime while it sets up its
    // arguments.
    ScriptingObject* answer = FlagAnswer("worker");
    bool detachedAfter = false;
    std::thread worker([&] {
        ScriptingArguments sizes;
        sizes.AddInt(4);
        // The first call attaches the thread for its own duration, and the second one has to do so
        // again.
        GameCenterInvokeCallback("ClearUsers", sizes);
        ScriptingArguments progress;
        progress.AddObject(answer);
        progress.AddInt(0);
        GameCenterInvokeCallback("ProgressCallbackWrapper", progress);
        // The call's own attachment is gone: this thread holds no slot.
        detachedAfter = !ScriptingDetachCurrentThread();
    });
    // Joining first makes the worker's writes, detachedAfter among them, visible here.
    worker.join();
    std::vector<GameCenterCall> calls = TakeGameCenterCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].texts, std::vector<std::string>{"worker"});
    EXPECT_FALSE(calls[0].mainThread);
    EXPECT_EQ(calls[0].ints, std::vector<int32_t>{0});
    EXPECT_EQ(CachedUsers().size(), 4u);
    EXPECT_TRUE(detachedAfter);
}

TEST_F(GameCenterDelivery, PhotoTexturesFollowThePhotoAndTheError)
{
    WritePhoto("photo.png", 5, 3);
    std::ifstream file(m_Folder + "/photo.png", std::ios::binary);
    const std::vector<uint8_t> png((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::optional<GameCenterImage> photo = GameCenterImageFromPhoto(png);
    ASSERT_TRUE(photo.has_value());
    EXPECT_EQ(photo->width, 5);
    EXPECT_EQ(photo->height, 3);
    // Bytes that do not decode and a missing photo both end as "no image"; the error passed to
    // GameCenterPhotoTexture then decides which texture stands in.
    EXPECT_FALSE(GameCenterImageFromPhoto(std::vector<uint8_t>{'n', 'o', 't', ' ', 'p', 'n', 'g'}).has_value());
    EXPECT_FALSE(GameCenterImageFromPhoto(std::nullopt).has_value());

    struct Case
    {
        const char* what;
        bool withPhoto;
        ShellGameError error;
        int width;
        int height;
        bool readable;
    } const cases[] = {
        {"photo", true, std::nullopt, 5, 3, true},
        {"photo despite an error", true, std::string("late"), 5, 3, true},
        {"error without photo: placeholder", false, std::string("failed"), kGameCenterPlaceholderSize, kGameCenterPlaceholderSize, true},
        {"no photo, no error: an empty texture", false, std::nullopt, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        // A photo wins over an error. Without a photo, an error gives the placeholder and no error
        // gives a texture of size 0, so the script receives an object in every case.
        ScriptingObject* texture = GameCenterPhotoTexture(c.withPhoto ? photo : std::nullopt, c.error);
        ASSERT_NE(texture, nullptr) << c.what;
        const Texture2D* native = static_cast<const Texture2D*>(ScriptingObjectToNative(texture));
        ASSERT_NE(native, nullptr) << c.what;
        EXPECT_EQ(native->GetDataWidth(), c.width) << c.what;
        EXPECT_EQ(native->GetDataHeight(), c.height) << c.what;
        // A texture of size 0 holds no pixels whose format could matter.
        if (c.width > 0)
        {
            EXPECT_EQ(native->GetTextureFormat(), kTexFormatARGB32) << c.what;
        }
    }
}

TEST_F(GameCenterDelivery, TextsWithoutAUtf8FormBecomeEmpty)
{
    struct Case
    {
        const char* what;
        // The last case passes the length 4 explicitly, since a string built from the literal
        // alone would stop at the zero byte after "A".
        std::optional<std::string> text;
        const char* expected;
    } const cases[] = {
        {"nil", std::nullopt, ""},
        {"plain", std::string("Ann"), "Ann"},
        {"accented", std::string("Ren\xC3\xA9"), "Ren\xC3\xA9"},
        {"ill-formed", std::string("A\xFFnn"), ""},
        {"cut short", std::string("Ren\xC3"), ""},
        {"zero byte", std::string("A\0nn", 4), ""},
    };
    // The whole text is given up when a part of it is bad: "A\xFFnn" becomes empty and not "Ann".
    // Null stands for a nil string.
    for (const Case& c : cases)
        EXPECT_EQ(core::ToStd(NSStringToStdString(c.text ? &*c.text : nullptr)), c.expected) << c.what;
    EXPECT_EQ(StdStringToNSString(core::string("ok")), "ok");
    // C0 80 is an overlong spelling of the zero character, which UTF-8 forbids, so it is treated
    // like any other ill-formed text.
    EXPECT_EQ(StdStringToNSString(core::string("\xC0\x80")), "");
}
