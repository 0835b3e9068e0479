/*
 * Checks three parts of the shell: the parser that turns replay JSON into events, the run loop,
 * and the handler for uncaught exceptions. The parser tests feed text through one small helper and
 * look at either the event list or the error message. The run loop test drives posted work and a
 * display link on a virtual clock, so its times are exact. The exception tests share process-wide
 * handler state, so one puts back the handler it found and the other lets its exceptions escape in
 * child processes.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Classes/InputReplay.h"
#include "Platform/Shell/RunLoop.h"
#include "Platform/Shell/UncaughtException.h"

namespace
{
// Hands over pointer and length, so an empty string reaches the parser as zero bytes.
bool Parse(const std::string& text, std::vector<ReplayEvent>& events, std::string& error)
{
    return ParseInputReplay(text.data(), text.size(), events, error);
}
} // namespace

// The file lists frames 4, 2, 2, 0 and the events come out as 0, 2, 2, 4; the touch stays ahead of
// the key because it was written first.
TEST(InputReplay, EventsComeOutInFrameOrderKeepingTheFileOrderWithinAFrame)
{
    std::vector<ReplayEvent> events;
    std::string error;
    ASSERT_TRUE(Parse(R"({"events": [
        {"frame": 4, "type": "quit"},
        {"frame": 2, "type": "touchBegan", "finger": 3, "x": 1.5, "y": 2},
        {"frame": 2, "type": "key", "key": "space", "pressed": false},
        {"frame": 0, "type": "joystick", "joystick": 1, "axis": 2, "value": -0.5}]})",
                      events, error))
        << error;
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].type, ReplayEventType::Joystick);
    EXPECT_FLOAT_EQ(events[0].value, -0.5f);
    EXPECT_EQ(events[1].type, ReplayEventType::TouchBegan);
    EXPECT_EQ(events[1].finger, 3);
    EXPECT_DOUBLE_EQ(events[1].x, 1.5);
    EXPECT_EQ(events[2].type, ReplayEventType::Key);
    EXPECT_EQ(events[2].key, "space");
    EXPECT_FALSE(events[2].pressed);
    EXPECT_EQ(events[3].type, ReplayEventType::Quit);
    EXPECT_EQ(events[3].frame, 4);
}

// The payload is JSON inside a JSON string: parsing removes one level of escapes, and the inner
// object stays as text.
TEST(InputReplay, ARemoteNotificationCarriesItsPayloadText)
{
    std::vector<ReplayEvent> events;
    std::string error;
    ASSERT_TRUE(Parse(R"({"events": [{"frame": 3, "type": "remoteNotification", "payload": "{\"aps\": {\"badge\": 2}}"}]})",
                      events, error))
        << error;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, ReplayEventType::RemoteNotification);
    EXPECT_EQ(events[0].payload, R"({"aps": {"badge": 2}})");
}

TEST(InputReplay, BadFilesAreRefusedWithWhatAndWhere)
{
    // The error is a fragment looked for inside the message, so it may stop early; event numbers
    // in it count from 0.
    struct Case
    {
        const char* text;
        const char* error;
    };
    // Some values sit just past a limit, such as finger 10 for 0..9. A missing or negative frame
    // is refused differently from 2.5, "3" or true, which are not whole numbers.
    const Case cases[] = {
        {"", "not JSON"},
        {"{\"events\": [", "not JSON"},
        {"[1, 2]", "needs an \"events\" array"},
        {"{\"events\": {}}", "needs an \"events\" array"},
        {"{\"events\": [3]}", "event 0: is not an object"},
        {"{\"events\": [{\"frame\": 1, \"type\": \"jump\"}]}", "event 0: unknown type \"jump\""},
        {"{\"events\": [{\"frame\": 1, \"type\": \"screenConnected\", \"x\": 0, \"y\": 10}]}", "event 0: a screen needs x and y of 1..4096 points"},
        {"{\"events\": [{\"frame\": 1, \"type\": \"screenConnected\", \"x\": 10, \"y\": 5000}]}", "event 0: a screen needs x and y of 1..4096 points"},
        {"{\"events\": [{\"type\": \"pause\"}]}", "event 0: needs a frame number"},
        {"{\"events\": [{\"frame\": -2, \"type\": \"pause\"}]}", "event 0: needs a frame number"},
        {"{\"events\": [{\"frame\": 1, \"type\": \"pause\"}, {\"frame\": 1, \"type\": \"touchMoved\", \"finger\": 10}]}",
         "event 1: finger must be 0..9"},
        {"{\"events\": [{\"frame\": 1, \"type\": \"key\"}]}", "event 0: a key event needs a key name"},
        {"{\"events\": [{\"frame\": 1, \"type\": 5}]}", "event 0: unknown type"},
        {"{\"events\": [{\"frame\": 1, \"type\": \"pause\"}, {\"frame\": 2.5, \"type\": \"resume\"}]}",
         "event 1: \"frame\" must be a whole number"},
        {"{\"events\": [{\"frame\": \"3\", \"type\": \"pause\"}]}", "event 0: \"frame\" must be a whole number"},
        {"{\"events\": [{\"frame\": true, \"type\": \"pause\"}]}", "event 0: \"frame\" must be a whole number"},
        {"{\"events\": [{\"frame\": 1, \"type\": \"orientation\", \"orientation\": 5}]}", "event 0: an orientation event needs"},
        {"{\"events\": [{\"frame\": 1, \"type\": \"orientation\"}]}", "event 0: an orientation event needs"},
        {"{\"events\": [{\"frame\": 1, \"type\": \"remoteNotification\"}]}", "event 0: a remote notification needs a JSON object"},
        {"{\"events\": [{\"frame\": 1, \"type\": \"remoteNotification\", \"payload\": \"[1]\"}]}",
         "event 0: a remote notification needs a JSON object"},
    };
    for (const Case& c : cases)
    {
        // Starts with one event in the list, so the emptiness check below proves that a failed
        // parse clears what the caller passed in.
        std::vector<ReplayEvent> events(1);
        std::string error;
        EXPECT_FALSE(Parse(c.text, events, error)) << c.text;
        EXPECT_TRUE(events.empty());
        EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " -> " << error;
    }
}

TEST(ShellRunLoop, PostedWorkRunsOnTheNextPassAndTheLinkTicksOnTheVirtualClock)
{
    ShellRunLoop loop;
    loop.UseVirtualClock(true);
    std::vector<std::string> order;
    int ticks = 0;
    // The inner post waits for the next pass, while the link created after it already ticks in
    // this one; hence "tick 1" comes before "posted during a pass".
    loop.Post([&] {
        order.push_back("first");
        loop.Post([&] { order.push_back("posted during a pass"); });
        loop.CreateDisplayLink([&] {
            order.push_back("tick " + std::to_string(++ticks));
            // Stopping inside the third tick is what ends the first Run.
            if (ticks == 3)
                loop.Stop();
        }, 2);
    });
    EXPECT_EQ(loop.Run(), 3u);
    EXPECT_EQ(order, (std::vector<std::string>{"first", "tick 1", "posted during a pass", "tick 2", "tick 3"}));
    // Three ticks, each 2 refreshes of 1/60 s, put the virtual clock at 0.1 s.
    EXPECT_DOUBLE_EQ(loop.Now(), 3 * 2 / 60.0); // 30 Hz: every second refresh

    // An interval of 0 is raised to 1.
    loop.SetFrameInterval(0);
    EXPECT_EQ(loop.GetFrameInterval(), 1);
    int stopChecks = 0;
    // False on the first two calls and true on the third. With the link paused no tick can call
    // Stop, so this check has to end the second Run.
    loop.SetStopCheck([&] { return ++stopChecks > 2; });
    loop.SetDisplayLinkPaused(true);
    loop.Run(); // a paused link does not fire; the check still ends the loop
    EXPECT_EQ(ticks, 3);
}

namespace
{
// The handler is installed as a plain function and cannot capture a local, so it records its calls
// in a global.
std::vector<std::string> g_Reached;
void EarlierHandler(const ShellException& exception)
{
    g_Reached.push_back(exception.name + ": " + exception.reason);
}
} // namespace

TEST(UncaughtException, TheLogLineComesFirstThenTheHandlerInstalledBefore)
{
    // The handler belongs to the whole process, so it is restored at the end. The checks are
    // EXPECT, not ASSERT, so a failing one does not skip that step.
    const UncaughtExceptionHandler saved = GetUncaughtExceptionHandler();
    // Must come before the install, which remembers the handler it finds in place as the previous
    // one.
    SetUncaughtExceptionHandler(&EarlierHandler);
    InstallUncaughtExceptionHandler();
    EXPECT_EQ(GetUncaughtExceptionHandler(), &LogUncaughtException);
    EXPECT_EQ(GetPreviousUncaughtExceptionHandler(), &EarlierHandler);
    InstallUncaughtExceptionHandler(); // a second install keeps the earlier handler, not itself
    EXPECT_EQ(GetPreviousUncaughtExceptionHandler(), &EarlierHandler);

    g_Reached.clear();
    testing::internal::CaptureStderr();
    // Calls the handler directly without throwing, so the process lives on and the captured text
    // can be compared: name and reason on one line, then one line per stack entry.
    GetUncaughtExceptionHandler()(ShellException{"RangeError", "index 3 beyond bounds", {"0 main", "1 start"}});
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "Uncaught exception: RangeError: index 3 beyond bounds\n0 main\n1 start\n");
    EXPECT_EQ(g_Reached, (std::vector<std::string>{"RangeError: index 3 beyond bounds"}));
    SetUncaughtExceptionHandler(saved);
}

TEST(UncaughtExceptionDeathTest, AnEscapingExceptionIsLoggedBeforeTheProcessEnds)
{
    // The statement runs in a child process, so the install there leaves this process's handler
    // alone. The throw happens on a thread because the death test would catch one made directly in
    // the statement.
    EXPECT_DEATH(
        {
            InstallUncaughtExceptionHandler();
            // Nothing catches an exception leaving a thread's function.
            std::thread([] { throw std::runtime_error("the board has no tiles"); }).join();
        },
        "Uncaught exception: std::runtime_error: the board has no tiles");
    // Passes only if the child is killed or exits with a nonzero status; a call that returned
    // would fail it.
    EXPECT_DEATH(TerminateAbnormally(), "");
}
