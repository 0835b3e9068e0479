/*
 * Opens URLs by spawning a desktop program, and runs transfers as operations on a caller's queue.
 * For opening, the text is checked, the opener is looked up and started, and the outcome is
 * appended to a record that grows until ShellClearOpenURLRequests empties it. For a transfer, the
 * transport's reports fill a RequestResult on the queue's thread, and the completion is called
 * after the connection has been waited for and destroyed.
 */
#include "Platform/Shell/ShellURL.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "Platform/Shell/ShellOperationQueue.h"

extern char** environ;

namespace
{
constexpr const char* kDefaultOpener = "xdg-open";

// Guards both g_OpenRequests and g_Opener.
std::mutex g_OpenMutex;
std::vector<ShellOpenURLRecord> g_OpenRequests;
std::string g_Opener = kDefaultOpener;

bool HasDisplay()
{
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY"})
    {
        const char* value = std::getenv(variable);
        // A variable that is set but empty counts as no display.
        if (value != nullptr && value[0] != '\0')
            return true;
    }
    return false;
}

// The program's path: as given when it holds a '/', else the first executable of that name on the PATH.
std::string FindProgram(const std::string& program)
{
    if (program.empty())
        return std::string();
    if (program.find('/') != std::string::npos)
        return access(program.c_str(), X_OK) == 0 ? program : std::string();
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "";
    size_t start = 0;
    // The bound includes size(), so an empty entry at the end is still visited. "/a:" has size 3:
    // the first pass takes "/a" and sets start to 3, the second finds nothing left and tries ".".
    // An unset PATH is handled like an empty one and tries "." once.
    while (start <= folders.size())
    {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = end > start ? folders.substr(start, end - start) : std::string(".");
        const std::string candidate = folder + "/" + program;
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
        start = end + 1;
    }
    return std::string();
}

// Starts program with the URL as its only argument (never through a shell) and reaps it off the
// caller's thread. False when it could not be started.
bool Launch(const std::string& program, const std::string& url)
{
    // The argument array wants writable char pointers, so the name is copied to get one without a
    // cast.
    std::string name = program;
    char* const arguments[] = {name.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    // posix_spawn returns an error number rather than setting errno; 0 means the child was
    // started.
    if (posix_spawn(&child, program.c_str(), nullptr, nullptr, arguments, environ) != 0)
        return false;
    // An ended child stays a zombie until someone waits for it. The detached thread does that and
    // captures the pid by value, because it outlives this call. A wait interrupted by a signal is
    // repeated.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR)
        {
        }
    }).detach();
    return true;
}

// One synchronous transfer's findings, written by the transport's reports.
struct RequestResult
{
    std::mutex mutex;
    bool answered = false;
    ShellURLResponse response;
    std::vector<uint8_t> data;
    bool failed = false;
    ShellURLError error;
};

ShellWWWReportFunctions RequestReports()
{
    ShellWWWReportFunctions reports;
    // The lambdas capture nothing; each finds its transfer through udata, which is the
    // RequestResult given when the connection was started.
    reports.status = [](void* udata, int32_t code, const char* text) {
        // HTTP error statuses are answers; only transfer failures (negative codes) are errors.
        if (code >= 0)
            return;
        auto* result = static_cast<RequestResult*>(udata);
        std::lock_guard<std::mutex> lock(result->mutex);
        result->failed = true;
        result->error.code = code;
        result->error.description = text != nullptr ? text : "";
    };
    reports.response = [](void* udata, int32_t status, uint32_t expectedLength, const char* headers) {
        auto* result = static_cast<RequestResult*>(udata);
        std::lock_guard<std::mutex> lock(result->mutex);
        result->answered = true;
        result->response.statusCode = status;
        result->response.expectedLength = expectedLength;
        result->response.headers = headers != nullptr ? headers : "";
    };
    reports.data = [](void* udata, const uint8_t* bytes, uint32_t length, uint32_t) {
        auto* result = static_cast<RequestResult*>(udata);
        std::lock_guard<std::mutex> lock(result->mutex);
        // Data may come in several pieces, which are appended in the order they arrive.
        result->data.insert(result->data.end(), bytes, bytes + length);
    };
    return reports;
}

void PerformRequest(const ShellURLRequest& request, const ShellURLCompletion& completion)
{
    // The transport holds a pointer to this local, so the connection must be destroyed before the
    // function returns.
    RequestResult result;
    ShellWWWConnection* connection =
        ShellStartWWWConnectionWithReports(&result, RequestReports(), request.method.c_str(), &request.headers, request.url.c_str());
    const uint32_t length = static_cast<uint32_t>(request.body.size());
    ShellSendWWWConnection(connection, request.body.empty() ? nullptr : request.body.data(), length, false);
    ShellWaitWWWConnection(connection);
    ShellDestroyWWWConnection(connection);

    std::lock_guard<std::mutex> lock(result.mutex);
    // Without a completion the transfer has still been carried out; only its result is dropped.
    if (completion == nullptr)
        return;
    // A transfer that breaks off after the headers passes both response and error; one that never
    // got an answer passes only the error. The pointers lead into the local result, so a
    // completion that needs them later must copy what they point to.
    if (result.failed)
        completion(result.answered ? &result.response : nullptr, nullptr, &result.error);
    else
        completion(&result.response, &result.data, nullptr);
}
} // namespace

bool IsOpenableURL(const char* text)
{
    // The casts to unsigned char are needed because the ctype functions are undefined for negative
    // values other than EOF. An empty text fails here, its first character being the terminator.
    if (text == nullptr || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    size_t at = 1;
    while (std::isalnum(static_cast<unsigned char>(text[at])) || text[at] == '+' || text[at] == '-' || text[at] == '.')
        ++at;
    // For "mailto:a@b" the scan stops at index 6, the colon. For "a/b:c" it stops at the slash and
    // the text is refused.
    if (text[at] != ':')
        return false;
    for (const char* c = text; *c != '\0'; ++c)
    {
        const unsigned char byte = static_cast<unsigned char>(*c);
        // Bytes from 0x80 up pass, so UTF-8 text outside ASCII is accepted.
        if (byte <= ' ' || byte == 0x7F)
            return false;
    }
    return true;
}

void ShellOpenURL(const char* url)
{
    const std::string text = url != nullptr ? url : "";
    ShellOpenURLOutcome outcome = ShellOpenURLOutcome::Refused;
    if (IsOpenableURL(text.c_str()))
    {
        std::string opener;
        {
            std::lock_guard<std::mutex> lock(g_OpenMutex);
            // Copied so that the PATH search and the spawn run without the lock.
            opener = g_Opener;
        }
        const std::string program = HasDisplay() ? FindProgram(opener) : std::string();
        // A launch that fails is also filed as Recorded.
        outcome = !program.empty() && Launch(program, text) ? ShellOpenURLOutcome::Launched : ShellOpenURLOutcome::Recorded;
    }
    std::lock_guard<std::mutex> lock(g_OpenMutex);
    g_OpenRequests.push_back(ShellOpenURLRecord{text, outcome});
}

std::vector<ShellOpenURLRecord> ShellOpenURLRequests()
{
    std::lock_guard<std::mutex> lock(g_OpenMutex);
    return g_OpenRequests;
}

void ShellClearOpenURLRequests()
{
    std::lock_guard<std::mutex> lock(g_OpenMutex);
    g_OpenRequests.clear();
}

void ShellSetURLOpener(const char* program)
{
    std::lock_guard<std::mutex> lock(g_OpenMutex);
    g_Opener = program != nullptr ? program : kDefaultOpener;
}

void ShellSendAsynchronousRequest(ShellURLRequest request, ShellOperationQueue& queue, ShellURLCompletion completion)
{
    // std::function needs a copyable callable. Sharing the pair makes a copy of the operation
    // cheap, however large the body, and keeps the request alive until the queue reaches it.
    auto shared = std::make_shared<std::pair<ShellURLRequest, ShellURLCompletion>>(std::move(request), std::move(completion));
    queue.AddOperation([shared] { PerformRequest(shared->first, shared->second); });
}
