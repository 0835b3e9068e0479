/*
 * Checks two shell services: handing a URL to an opener program, and sending an HTTP request whose
 * completion runs on an operation queue. The opener tests control the display variables and the
 * program, then read the shell's list of recorded requests, which they clear before counting. The
 * request tests go through Send(), which waits for the completion and returns what it was given as
 * an Outcome. They talk to a small server on the loopback address, so no outside network is
 * needed.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <thread>

#include "Platform/Shell/ShellOperationQueue.h"
#include "Platform/Shell/ShellURL.h"
#include "Tests/Common/LoopbackHttpServer.h"

namespace
{
namespace fs = std::filesystem;

// Sets (or with null, removes) an environment variable for one scope.
class ScopedEnvironment
{
public:
    ScopedEnvironment(const char* name, const char* value) : m_Name(name)
    {
        const char* old = std::getenv(name);
        // Keeps an unset variable apart from one set to empty text, so the destructor can restore
        // either.
        m_Had = old != nullptr;
        // Copied before the change below, since setenv and unsetenv may invalidate the pointer
        // from getenv.
        if (m_Had)
            m_Old = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    // Runs also when a failing ASSERT leaves the test early. The environment belongs to the whole
    // process, so a change would otherwise reach later tests.
    ~ScopedEnvironment()
    {
        if (m_Had)
            setenv(m_Name.c_str(), m_Old.c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }

private:
    std::string m_Name;
    std::string m_Old;
    bool m_Had = false;
};

std::string ReadWhenPresent(const fs::path& path)
{
    // The file is written by another process. The wait ends after 500 rounds of 10 ms, about five
    // seconds, and a file still missing then reads as empty text.
    for (int i = 0; i < 500 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(ShellOpenURL, OnlyURLsAreHandedOn)
{
    // A scheme begins with a letter and may go on with digits, "+", "-" and ".". Refusing a
    // leading dash also keeps a URL from looking like an option to the opener. Spaces and control
    // characters are refused after the scheme too.
    const std::pair<const char*, bool> cases[] = {
        {"https://example.test/a?b=1&c=2", true}, {"mailto:someone@example.test", true}, {"x-app+v1.2:open", true},
        {"", false},  {"no scheme", false},  {"://missing", false},  {"1http://x", false},  {"-e:x", false},
        {"https://a b", false}, {"https://a\nb", false}, {"https://a\tb", false}, {"https:\x7f", false},
    };
    for (const auto& [text, openable] : cases)
        EXPECT_EQ(IsOpenableURL(text), openable) << text;
    EXPECT_FALSE(IsOpenableURL(nullptr));
}

TEST(ShellOpenURL, WithoutADisplayTheRequestIsOnlyRecorded)
{
    // Both variables have to go: on a developer's desktop either could lead to a real browser
    // being started.
    ScopedEnvironment display("DISPLAY", nullptr);
    ScopedEnvironment wayland("WAYLAND_DISPLAY", nullptr);
    ShellClearOpenURLRequests();
    ShellOpenURL("https://example.test/");
    ShellOpenURL("not a url");
    ShellOpenURL(nullptr);
    const std::vector<ShellOpenURLRecord> records = ShellOpenURLRequests();
    // Refused requests are recorded as well, the null one included. ASSERT stops the test here
    // because the lines below index the list.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].url, "https://example.test/");
    EXPECT_EQ(records[0].outcome, ShellOpenURLOutcome::Recorded);
    EXPECT_EQ(records[1].outcome, ShellOpenURLOutcome::Refused);
    EXPECT_EQ(records[2].outcome, ShellOpenURLOutcome::Refused);
}

TEST(ShellOpenURL, TheOpenerGetsTheURLAsItsOneArgumentUntouched)
{
    const fs::path folder = fs::temp_directory_path() / ("tavix-open-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path opener = folder / "opener";
    const fs::path out = folder / "arguments";
    {
        // The inner scope closes the script before it is run, because Linux does not execute a
        // file that is open for writing.
        std::ofstream script(opener);
        // The script writes the number of arguments and then each one in brackets, which would
        // show a URL split in two. It writes to a temporary name and renames it at the end, so the
        // reader does not see half a file.
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" > \"" << out.string() << ".tmp\"\n"
               << "for a in \"$@\"; do printf '[%s]\\n' \"$a\" >> \"" << out.string() << ".tmp\"; done\n"
               << "mv \"" << out.string() << ".tmp\" \"" << out.string() << "\"\n";
    }
    // Without the execute bit the opener could not be started.
    chmod(opener.c_str(), 0755);
    ScopedEnvironment display("DISPLAY", ":99");
    ShellSetURLOpener(opener.c_str());
    ShellClearOpenURLRequests();

    // Shell syntax in the URL reaches the program as text: nothing runs it.
    const std::string url = "https://example.test/?a=1;touch${IFS}" + (folder / "injected").string() + "&b=$(id)|c'\"`";
    // The URL holds no space, since that would get it refused. For a shell, ${IFS} would stand in
    // for one.
    ShellOpenURL(url.c_str());
    // Waiting for the output also means the script has finished before the next line looks for the
    // injected file.
    EXPECT_EQ(ReadWhenPresent(out), "1\n[" + url + "]\n");
    EXPECT_FALSE(fs::exists(folder / "injected"));
    ASSERT_EQ(ShellOpenURLRequests().size(), 1u);
    EXPECT_EQ(ShellOpenURLRequests()[0].outcome, ShellOpenURLOutcome::Launched);

    // A program that cannot be started has to be noticed by the time ShellOpenURL() returns, as
    // the outcome is read straight after.
    ShellSetURLOpener((folder / "absent").c_str());
    ShellOpenURL("https://example.test/");
    EXPECT_EQ(ShellOpenURLRequests().back().outcome, ShellOpenURLOutcome::Recorded) << "no such program";
    ShellSetURLOpener(nullptr);
    fs::remove_all(folder);
}

namespace
{
struct Outcome
{
    // Counted, not just flagged, so that a second completion would show.
    int calls = 0;
    bool onQueue = false;
    bool hasResponse = false;
    int status = 0;
    bool hasData = false;
    std::string data;
    bool hasError = false;
    int errorCode = 0;
};

Outcome Send(const std::string& url)
{
    // This and the promise are declared before the queue, so they outlive it: locals are destroyed
    // in reverse order, and the completion refers to both.
    Outcome outcome;
    std::promise<void> finished;
    ShellOperationQueue queue; // joined first, when the function returns
    ShellURLRequest request;
    request.url = url;
    ShellSendAsynchronousRequest(std::move(request), queue,
                                 [&](const ShellURLResponse* response, const std::vector<uint8_t>* data, const ShellURLError* error) {
                                     ++outcome.calls;
                                     outcome.onQueue = queue.IsCurrentQueue();
                                     // Response, data and error can each be null, so presence is
                                     // kept apart from the value. A status or error code of 0
                                     // stands for none.
                                     outcome.hasResponse = response != nullptr;
                                     outcome.status = response != nullptr ? response->statusCode : 0;
                                     outcome.hasData = data != nullptr;
                                     if (data != nullptr)
                                         outcome.data.assign(data->begin(), data->end());
                                     outcome.hasError = error != nullptr;
                                     outcome.errorCode = error != nullptr ? error->code : 0;
                                     // Comes last, because the waiting thread may read the outcome
                                     // as soon as this is called. The promise also orders the two
                                     // threads, so the plain fields need no lock.
                                     finished.set_value();
                                 });
    finished.get_future().wait();
    return outcome;
}
} // namespace

TEST(ShellRequestCategory, CompletionRunsOnceOnTheQueueWithTheResult)
{
    LoopbackHttpServer server([](const LoopbackHttpServer::Request& request) {
        LoopbackHttpServer::Response response;
        if (request.target == "/missing")
        {
            response.status = 404;
            response.reason = "Not Found";
            response.body = "nope";
        }
        else if (request.target == "/moved")
        {
            response.status = 302;
            response.reason = "Found";
            response.headers = {{"Location", "/ok"}};
        }
        else if (request.target == "/cut")
        {
            // The connection closes after the first 10000 of 40000 bytes, which breaks the
            // transfer in the middle of the body.
            response.body = std::string(40000, 'c');
            response.pieceSize = 10000;
            response.closeAfter = 10000;
        }
        else
            response.body = "hello";
        return response;
    });

    const Outcome ok = Send(server.Url("/ok"));
    EXPECT_EQ(ok.calls, 1);
    EXPECT_TRUE(ok.onQueue);
    EXPECT_TRUE(ok.hasResponse);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(ok.data, "hello");
    EXPECT_FALSE(ok.hasError);

    // The 302 and its Location of "/ok" are handled on the way, so the completion sees only the
    // final answer.
    const Outcome moved = Send(server.Url("/moved"));
    EXPECT_EQ(moved.status, 200) << "redirects are followed";
    EXPECT_EQ(moved.data, "hello");

    const Outcome missing = Send(server.Url("/missing"));
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.data, "nope") << "an HTTP error status is an answer";
    EXPECT_FALSE(missing.hasError);

    const Outcome cut = Send(server.Url("/cut"));
    EXPECT_EQ(cut.calls, 1);
    EXPECT_TRUE(cut.hasError);
    // The code is negative, so it cannot be mistaken for an HTTP status or for the 0 of no error.
    EXPECT_LT(cut.errorCode, 0);
    // The 10000 bytes that did arrive are not handed on as if they were the body.
    EXPECT_FALSE(cut.hasData);
    EXPECT_TRUE(cut.hasResponse) << "the server answered before the transfer broke";
}

TEST(ShellRequestCategory, AFailedConnectionGivesOnlyTheError)
{
    int port = 0;
    {
        LoopbackHttpServer closed([](const LoopbackHttpServer::Request&) { return LoopbackHttpServer::Response(); });
        // The server is destroyed at the end of this scope. That leaves a port number that was
        // valid a moment ago but has no listener, so the connection is refused.
        port = closed.Port();
    }
    const Outcome refused = Send("http://127.0.0.1:" + std::to_string(port) + "/");
    EXPECT_EQ(refused.calls, 1);
    // A failure before any answer takes the same path as a success: one completion, on the queue.
    EXPECT_TRUE(refused.onQueue);
    EXPECT_TRUE(refused.hasError);
    EXPECT_FALSE(refused.hasResponse);
    EXPECT_FALSE(refused.hasData);
}
