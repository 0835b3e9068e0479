/*
 * Runs web and file transfers with libcurl on background worker threads and passes their progress
 * to report callbacks. A start call builds a connection and takes credentials out of the URL;
 * sending copies the body and puts RunTransfer on a queue. There libcurl calls OnHeader, OnData
 * and OnProgress, which report through Deliver, and Finish then wakes the waiters. The creator and
 * the queued work each hold a reference, so a connection may be destroyed while its transfer still
 * runs. One mutex guards the ended flag, and a second, recursive one keeps reports and cancelling
 * apart.
 */
#include "Platform/Shell/WebConnection.h"

#include <curl/curl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace
{
// Each connection copies this set when it is created, so installing another set leaves existing
// connections as they were.
ShellWWWReportFunctions g_Reports;
// Atomic because the queue threads read it in OnProgress while another thread may set it.
std::atomic<int> g_StallTimeout{60};
constexpr long kConnectTimeoutSeconds = 30;
constexpr long kReceiveBufferSize = 256 * 1024;

// A fixed set of worker threads taken on demand, up to a maximum; they live for the process.
class TransferQueue
{
public:
    // At least one worker: with a maximum of zero, added work would wait forever.
    TransferQueue(const char* name, size_t maxThreads) : m_Name(name), m_MaxThreads(std::max<size_t>(1, maxThreads)) {}

    // Hands work to a sleeping worker if there is one, otherwise starts a thread while the limit
    // allows. Work runs in the order it was added, but several pieces may overlap.
    void Add(std::function<void()> work)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Work.push_back(std::move(work));
        if (m_Idle == 0 && m_Threads < m_MaxThreads)
        {
            // Counted here, under the lock, and not in the new thread, so two quick calls cannot
            // both pass the limit check.
            ++m_Threads;
            // Detached because Run never returns and nobody could join it.
            std::thread(&TransferQueue::Run, this).detach();
        }
        else
        {
            // When all workers are busy the notify reaches nobody, yet the work is not lost: a
            // worker checks the deque before it sleeps.
            m_Wake.notify_one();
        }
    }
    const char* GetName() const { return m_Name; }

private:
    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            // The count changes only under the mutex, so Add sees a worker as idle only after the
            // wait has given the lock up.
            ++m_Idle;
            m_Wake.wait(lock, [this] { return !m_Work.empty(); });
            --m_Idle;
            std::function<void()> work = std::move(m_Work.front());
            m_Work.pop_front();
            // The work runs without the lock; otherwise one long transfer would block Add and all
            // other workers.
            lock.unlock();
            work();
            lock.lock();
        }
    }

    // Only the pointer is kept, so the text must outlive the queue; both queues pass literals.
    const char* m_Name;
    size_t m_MaxThreads;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<std::function<void()>> m_Work;
    size_t m_Threads = 0;
    size_t m_Idle = 0;
};

// Both stay null until the first send runs CreateQueues.
TransferQueue* g_WebQueue = nullptr;
TransferQueue* g_FileQueue = nullptr;
std::once_flag g_QueuesOnce;

// With 8 processors this allows 40 web workers and 8 file workers. A failed sysconf returns -1,
// which is raised to 1 and gives 5 and 1.
void CreateQueues()
{
    const long processors = std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
    // Never destroyed: transfers may still run while the process ends.
    g_WebQueue = new TransferQueue("com.tavix.WebOperationQueue", static_cast<size_t>(processors) * 5);
    g_FileQueue = new TransferQueue("com.tavix.FileOperationQueue", static_cast<size_t>(processors));
}

std::once_flag g_CurlOnce;
} // namespace

// One request and the state of its response. The request fields are filled in before the work is
// queued, and the worker then reads them without a lock, so they must not change after sending.
struct ShellWWWConnection
{
    void* udata = nullptr;
    ShellWWWReportFunctions reports; // the engine's, or the caller's own
    std::string method;
    std::string url;
    std::string user;
    std::string password;
    ShellWWWHeaders headers;
    std::vector<uint8_t> body;
    // Set only together with a non-empty body.
    bool hasBody = false;
    bool isFile = false;
    std::atomic<bool> manuallyHandleRedirect{false};

    std::mutex mutex;
    std::condition_variable condition;
    bool ended = false;                // the finish step ran
    std::atomic<bool> cancelled{false}; // no more reports
    std::recursive_mutex reportMutex;           // held while a report runs; abort takes it to stop them
    // Starts at one for the creator; sending adds one for the queued work.
    std::atomic<int> references{1};

    // Response state, on the queue thread only.
    int32_t status = 200;
    // Worked out once in ReportResponse and then passed along with each piece of data.
    uint32_t estimatedLength = 0;
    std::string statusLine;
    ShellWWWHeaders responseHeaders;
    bool responseReported = false;
    // Tells RunTransfer that OnHeader ended the transfer on purpose, so libcurl's error is not
    // reported as a failure.
    bool redirected = false;
    // The last reported count of sent bytes, kept to avoid repeating a report.
    uint64_t uploadTotal = 0;

    void AddReference() { references.fetch_add(1); }
    void Release()
    {
        // fetch_sub returns the value before the subtraction, so 1 means this was the last
        // reference. Either the caller's thread or the worker may be the one that deletes.
        if (references.fetch_sub(1) == 1)
            delete this;
    }
};

namespace
{
// Setting the flag under the mutex keeps a waiter from missing the wake-up between its check and
// its sleep. A second call, from the worker after an abort, changes nothing.
void Finish(ShellWWWConnection* connection)
{
    std::lock_guard<std::mutex> lock(connection->mutex);
    connection->ended = true;
    connection->condition.notify_all();
}

bool Reporting(ShellWWWConnection* connection)
{
    return !connection->cancelled.load(std::memory_order_acquire);
}

// Runs one report unless the transfer was cancelled; a cancel waits for a report in progress, so
// once it returns no report touches the engine's request again.
template <class Call>
void Deliver(ShellWWWConnection* connection, Call call)
{
    // Recursive so that a report may itself abort or destroy its connection on this thread without
    // a deadlock. The flag is checked under the lock, so no report can start after a cancel.
    std::lock_guard<std::recursive_mutex> lock(connection->reportMutex);
    if (Reporting(connection))
        call();
}

// Waits while a report runs on the queue thread, so the caller must not hold a lock that a report
// needs.
void Cancel(ShellWWWConnection* connection)
{
    std::lock_guard<std::recursive_mutex> lock(connection->reportMutex);
    connection->cancelled.store(true, std::memory_order_release);
}

// " text/html\r\n" becomes "text/html", and a bare "\r\n" becomes empty, which is how OnHeader
// recognises the end of the headers.
std::string Trim(const std::string& text)
{
    size_t begin = 0, end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    return text.substr(begin, end - begin);
}

// Header names compare without regard to case, and the first match wins. The pointer goes into the
// list and is good only until the list changes.
const std::string* FindHeader(const ShellWWWHeaders& headers, const char* name)
{
    for (const auto& header : headers)
        if (strcasecmp(header.first.c_str(), name) == 0)
            return &header.second;
    return nullptr;
}

// Includes 304, which leads nowhere; OnHeader excludes it itself.
bool IsRedirectStatus(int32_t status)
{
    return status >= 300 && status <= 399;
}

// The response is known (headers complete): tell the engine once.
void ReportResponse(ShellWWWConnection* connection, CURL* curl)
{
    if (connection->responseReported)
        return;
    // Set before the cancel check and the callbacks, so later calls from OnData or RunTransfer
    // return at once.
    connection->responseReported = true;
    if (!Reporting(connection))
        return;
    // A file has no HTTP status or headers, so it gets a fixed 200, an unknown length and no
    // header block.
    if (connection->isFile)
    {
        if (connection->reports.response != nullptr)
            Deliver(connection, [&] { connection->reports.response(connection->udata, 200, 0, nullptr); });
        return;
    }
    std::string block;
    block.reserve(1024);
    char line[256];
    std::snprintf(line, sizeof(line), "Status: HTTP/1.1 %d %s\n", connection->status, ShellHTTPStatusText(connection->status));
    block += line;
    for (const auto& header : connection->responseHeaders)
    {
        block += header.first;
        block += ": ";
        block += header.second;
        block += '\n';
    }
    // libcurl gives -1 when the server sent no length.
    curl_off_t length = -1;
    curl_easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // Unknown and empty both become 0. A redirect also gives 0, since its length is not that of
    // the wanted content.
    connection->estimatedLength = length >= 1 && !IsRedirectStatus(connection->status) ? static_cast<uint32_t>(length) : 0;
    // A 404 gives two reports in this order: the status with "Not Found", then the response with
    // its headers.
    if (connection->status >= 400 && connection->reports.status != nullptr)
        Deliver(connection, [&] { connection->reports.status(connection->udata, connection->status, ShellHTTPStatusText(connection->status)); });
    // The header text lives only for the duration of the call; a receiver that needs it later must
    // copy it.
    if (connection->reports.response != nullptr)
        Deliver(connection, [&] { connection->reports.response(connection->udata, connection->status, connection->estimatedLength, block.c_str()); });
}

// Setting a relative reference on a handle that already holds a URL makes libcurl resolve it: base
// path "/a/b" with reference "c" gives "/a/c". If any step fails, the reference comes back
// unchanged.
std::string ResolveURL(const std::string& base, const std::string& reference)
{
    std::string result = reference;
    CURLU* url = curl_url();
    if (curl_url_set(url, CURLUPART_URL, base.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        curl_url_set(url, CURLUPART_URL, reference.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
    {
        char* text = nullptr;
        if (curl_url_get(url, CURLUPART_URL, &text, 0) == CURLUE_OK)
        {
            // Copied before curl_free, because libcurl allocated the text.
            result = text;
            curl_free(text);
        }
    }
    curl_url_cleanup(url);
    return result;
}

// Lives on RunTransfer's stack and reaches the libcurl callbacks as their user pointer, which
// holds because curl_easy_perform returns only after the last of them.
struct TransferContext
{
    ShellWWWConnection* connection;
    CURL* curl;
    // Starts at the time the transfer begins, so a server that never sends a byte also runs into
    // the idle limit.
    std::chrono::steady_clock::time_point lastActivity;
    curl_off_t lastDownloaded;
    curl_off_t lastUploaded;
    // A stall and a cancel both make OnProgress return 1; this flag tells them apart afterwards.
    bool stalled;
};

// libcurl calls this once per header line, including the status line and the closing blank line.
// Returning anything but the full length makes it end the transfer.
size_t OnHeader(char* text, size_t size, size_t count, void* user)
{
    TransferContext& context = *static_cast<TransferContext*>(user);
    ShellWWWConnection* connection = context.connection;
    const size_t length = size * count;
    if (connection->isFile)
        return length;
    // The text libcurl passes has no terminating zero, so its length must be given.
    const std::string line(text, length);
    if (line.compare(0, 5, "HTTP/") == 0)
    {
        // A new response (after a 1xx or a followed redirect) starts over.
        connection->responseHeaders.clear();
        connection->statusLine = Trim(line);
        long code = 0;
        curl_easy_getinfo(context.curl, CURLINFO_RESPONSE_CODE, &code);
        connection->status = static_cast<int32_t>(code);
        return length;
    }
    const std::string trimmed = Trim(line);
    if (!trimmed.empty())
    {
        // Splits at the first colon only, so a value such as "10:20:30" stays whole. Repeated
        // names stay separate entries, and a line without a colon is dropped.
        const size_t colon = trimmed.find(':');
        if (colon != std::string::npos)
            connection->responseHeaders.emplace_back(trimmed.substr(0, colon), Trim(trimmed.substr(colon + 1)));
        return length;
    }
    // End of one response's headers.
    const int32_t status = connection->status;
    // An interim response has no body and the real one follows, so nothing is reported yet.
    if (status >= 100 && status < 200)
        return length;
    // A redirect status without a Location cannot be followed and is reported like a final
    // response.
    const bool willFollow = IsRedirectStatus(status) && status != 304 && FindHeader(connection->responseHeaders, "Location") != nullptr;
    if (willFollow && !connection->manuallyHandleRedirect.load())
        return length; // the transfer follows it; the engine sees only the final response
    if (willFollow)
    {
        // The engine gets the absolute text of the new location.
        for (auto& header : connection->responseHeaders)
            if (strcasecmp(header.first.c_str(), "Location") == 0)
                header.second = ResolveURL(connection->url, header.second);
        ReportResponse(connection, context.curl);
        // Must be set before returning 0, because RunTransfer checks it once libcurl has failed
        // the transfer.
        connection->redirected = true;
        return 0; // ends the transfer here
    }
    ReportResponse(connection, context.curl);
    return length;
}

// Also relies on the returned length: returning 0 for a non-empty piece tells libcurl to stop.
size_t OnData(char* bytes, size_t size, size_t count, void* user)
{
    TransferContext& context = *static_cast<TransferContext*>(user);
    ShellWWWConnection* connection = context.connection;
    const size_t length = size * count;
    if (!Reporting(connection))
        return 0;
    // This is where a file transfer reports its response, since OnHeader skips its lines. For HTTP
    // the blank line has normally done it already.
    ReportResponse(connection, context.curl);
    if (connection->reports.data != nullptr && length > 0)
        Deliver(connection, [&] {
            connection->reports.data(connection->udata, reinterpret_cast<const uint8_t*>(bytes), static_cast<uint32_t>(length), connection->estimatedLength);
        });
    // Asked again because the report just made may have cancelled the transfer.
    return Reporting(connection) ? length : 0;
}

// libcurl calls this about once a second even when nothing moves, so cancelling and the idle limit
// also work on a silent connection. A non-zero return ends the transfer.
int OnProgress(void* user, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded)
{
    TransferContext& context = *static_cast<TransferContext*>(user);
    ShellWWWConnection* connection = context.connection;
    if (!Reporting(connection))
        return 1;
    // The idle limit: no byte in either direction for that long ends the transfer.
    const auto now = std::chrono::steady_clock::now();
    if (downloaded != context.lastDownloaded || uploaded != context.lastUploaded)
    {
        context.lastDownloaded = downloaded;
        context.lastUploaded = uploaded;
        context.lastActivity = now;
    }
    // Read on each call, so a new limit also applies to running transfers. With 60, a last byte at
    // second 10 ends the transfer at the first call after second 70.
    const int stall = g_StallTimeout.load();
    if (stall > 0 && now - context.lastActivity > std::chrono::seconds(stall))
    {
        context.stalled = true;
        return 1;
    }
    // Reports only a count that changed: for a body of 1000 bytes, 400 and then 1000 are reported,
    // and a second 1000 is not.
    if (connection->hasBody && uploaded > 0 && static_cast<uint64_t>(uploaded) != connection->uploadTotal)
    {
        connection->uploadTotal = static_cast<uint64_t>(uploaded);
        if (connection->reports.sent != nullptr)
            Deliver(connection, [&] { connection->reports.sent(connection->udata, static_cast<uint32_t>(uploaded), static_cast<uint32_t>(connection->body.size())); });
    }
    return 0;
}

// Blocks its worker thread until the transfer is over. The reports after curl_easy_perform run on
// this same thread, so they cannot overlap with those made during it.
void RunTransfer(ShellWWWConnection* connection)
{
    CURL* curl = curl_easy_init();
    TransferContext context{connection, curl, std::chrono::steady_clock::now(), 0, 0, false};
    curl_slist* headerList = nullptr;
    // curl_slist_append copies the text, so the temporary strings may go.
    for (const auto& header : connection->headers)
        headerList = curl_slist_append(headerList, (header.first + ": " + header.second).c_str());
    if (connection->hasBody)
        headerList = curl_slist_append(headerList, ("Content-Length: " + std::to_string(static_cast<int>(connection->body.size()))).c_str());
    // No default "Expect: 100-continue" pause before the body.
    headerList = curl_slist_append(headerList, "Expect:");

    curl_easy_setopt(curl, CURLOPT_URL, connection->url.c_str());
    // Keeps libcurl from using signals for its timeouts, which would be unsafe with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, connection->manuallyHandleRedirect.load() ? 0L : 1L);
    // A longer chain fails the transfer and is reported like any other libcurl error.
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 20L);
    // libcurl keeps the pointer and does not copy the list, so it is freed only after the
    // transfer.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // Larger pieces: every report feeds the download buffer and, for a bundle, the converter.
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
    // HEAD needs its own option, or libcurl would wait for a body that never comes. A plain GET is
    // the default; a GET with a body must be named, because setting post fields turns the request
    // into a POST.
    if (connection->method == "HEAD")
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else if (connection->method != "GET" || connection->hasBody)
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, connection->method.c_str());
    if (connection->hasBody)
    {
        // Not copied by libcurl: the bytes stay in the connection, which the queue's reference
        // keeps alive. The explicit size lets the body contain zero bytes.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, connection->body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(connection->body.size()));
    }
    // Both parts are needed; a URL with only a user name sends no credentials.
    if (!connection->user.empty() && !connection->password.empty())
    {
        // Sent only when the server asks: the credentials answer its first challenge.
        curl_easy_setopt(curl, CURLOPT_USERNAME, connection->user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, connection->password.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &context);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &OnData);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &context);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &context);
    // Progress calls are off by default, and without them OnProgress would never run.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);

    CURLcode result = curl_easy_perform(curl);
    // Turns libcurl's "aborted by callback" into a timeout, so a stall is reported as -28.
    if (context.stalled)
        result = CURLE_OPERATION_TIMEDOUT;
    if (connection->redirected)
    {
        // Manual mode: the redirect response ends the transfer without a done report.
    }
    else if (Reporting(connection))
    {
        // An HTTP error such as 404 also ends here, since libcurl counts it as a completed
        // transfer. The call matters for an empty file, which never reached OnData.
        if (result == CURLE_OK)
        {
            ReportResponse(connection, curl);
        }
        else if (connection->reports.status != nullptr)
        {
            // The minus sign keeps libcurl codes apart from HTTP statuses: a host that cannot be
            // resolved gives -6.
            Deliver(connection, [&] { connection->reports.status(connection->udata, -static_cast<int32_t>(result), curl_easy_strerror(result)); });
        }
        // Follows a failure as well as a success, so the receiver can finish its request in one
        // place.
        if (connection->reports.done != nullptr)
            Deliver(connection, [&] { connection->reports.done(connection->udata); });
    }
    curl_slist_free_all(headerList);
    curl_easy_cleanup(curl);
    // Comes last, so a waiter that wakes after a normal end will see no further report.
    Finish(connection);
}
} // namespace

void ShellSetWWWReportFunctions(const ShellWWWReportFunctions& functions)
{
    g_Reports = functions;
}

void ShellSetWWWStallTimeout(int seconds)
{
    g_StallTimeout.store(seconds);
}

ShellWWWConnection* ShellStartWWWConnection(void* udata, const char* method, const ShellWWWHeaders* headers, const char* url)
{
    return ShellStartWWWConnectionWithReports(udata, g_Reports, method, headers, url);
}

ShellWWWConnection* ShellStartWWWConnectionWithReports(void* udata, const ShellWWWReportFunctions& reports, const char* method,
                                                       const ShellWWWHeaders* headers, const char* url)
{
    // libcurl's global set-up must come before its other calls, here before curl_url.
    std::call_once(g_CurlOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    ShellWWWConnection* connection = new ShellWWWConnection();
    connection->udata = udata;
    connection->reports = reports;
    connection->method = method != nullptr ? method : "GET";
    if (headers != nullptr)
        connection->headers = *headers;
    connection->url = url != nullptr ? url : "";

    CURLU* parsed = curl_url();
    // A URL that cannot be parsed is kept as given and goes to the web queue.
    if (curl_url_set(parsed, CURLUPART_URL, connection->url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK)
    {
        char* part = nullptr;
        // Decoded because the credential options take plain text: "p%40ss" is stored as "p@ss". A
        // password is looked for only when there is a user.
        if (curl_url_get(parsed, CURLUPART_USER, &part, CURLU_URLDECODE) == CURLUE_OK)
        {
            connection->user = part;
            curl_free(part);
            part = nullptr;
            if (curl_url_get(parsed, CURLUPART_PASSWORD, &part, CURLU_URLDECODE) == CURLUE_OK)
            {
                connection->password = part;
                curl_free(part);
                part = nullptr;
            }
            // The request goes out without the credentials; the query stays (it addresses the resource).
            curl_url_set(parsed, CURLUPART_USER, nullptr, 0);
            curl_url_set(parsed, CURLUPART_PASSWORD, nullptr, 0);
            if (curl_url_get(parsed, CURLUPART_URL, &part, 0) == CURLUE_OK)
            {
                // Only a URL that had a user is replaced by libcurl's rebuilt text; others keep
                // their exact spelling.
                connection->url = part;
                curl_free(part);
                part = nullptr;
            }
        }
        if (curl_url_get(parsed, CURLUPART_SCHEME, &part, 0) == CURLUE_OK)
        {
            // Decides both the queue and the form of the response report.
            connection->isFile = strcasecmp(part, "file") == 0;
            if (strcasecmp(part, "http") == 0)
                std::fprintf(stderr, "You are using download over http. Currently tavix adds NSAllowsArbitraryLoads to Info.plist to simplify "
                                     "transition, but it will be removed soon. Please consider updating to https.\n");
            curl_free(part);
        }
    }
    curl_url_cleanup(parsed);
    return connection;
}

// Meant to be called once per connection: the ended flag and the response state are not reset for
// a second transfer.
void ShellSendWWWConnection(ShellWWWConnection* connection, const void* body, uint32_t length, bool blocking)
{
    if (connection == nullptr)
        return;
    if (body != nullptr && length != 0)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(body);
        // Copied, so the caller may free its buffer as soon as this returns.
        connection->body.assign(bytes, bytes + length);
        connection->hasBody = true;
    }
    // Must come before the work is queued, because RunTransfer reads it while setting its options.
    if (blocking)
        connection->manuallyHandleRedirect.store(true);
    std::call_once(g_QueuesOnce, CreateQueues);
    TransferQueue* queue = connection->isFile ? g_FileQueue : g_WebQueue;
    // Taken before Add, since the worker may run the transfer and release its reference before Add
    // returns.
    connection->AddReference();
    queue->Add([connection] {
        RunTransfer(connection);
        connection->Release();
    });
    if (blocking)
        ShellWaitWWWConnection(connection);
}

// Unlike wait, abort and destroy, this needs a non-null connection. After an abort it is true even
// if the worker is still leaving libcurl.
bool ShellWWWConnectionIsDone(ShellWWWConnection* connection)
{
    std::lock_guard<std::mutex> lock(connection->mutex);
    return connection->ended;
}

// A report must not wait on its own connection, because Finish runs on that same thread only after
// the reports return.
void ShellWaitWWWConnection(ShellWWWConnection* connection)
{
    if (connection == nullptr)
        return;
    std::unique_lock<std::mutex> lock(connection->mutex);
    connection->condition.wait(lock, [connection] { return connection->ended; });
}

// Cancels before waking, so a woken waiter can rely on no report running or starting. The worker
// itself stops at its next libcurl callback.
void ShellAbortWWWConnection(ShellWWWConnection* connection)
{
    if (connection == nullptr)
        return;
    Cancel(connection);
    Finish(connection);
}

// Gives up the creator's reference, so the pointer must not be used afterwards. If the transfer is
// still running, the worker's release frees the connection.
void ShellDestroyWWWConnection(ShellWWWConnection* connection)
{
    if (connection == nullptr)
        return;
    Cancel(connection);
    connection->Release();
}

std::string ShellWWWConnectionURL(ShellWWWConnection* connection)
{
    return connection->url;
}

std::string ShellWWWConnectionUser(ShellWWWConnection* connection)
{
    return connection->user;
}

// The texts are literals and never null, so they can go straight into a format and need no
// freeing. An unlisted code such as 418 gives the line "Status: HTTP/1.1 418 " with nothing after
// the space.
const char* ShellHTTPStatusText(int32_t code)
{
    switch (code)
    {
        case 100: return "Continue";
        case 200: return "OK";
        case 201: return "Created";
        case 202: return "Accepted";
        case 204: return "No Content";
        case 206: return "Partial Content";
        case 300: return "Multiple Choices";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 303: return "See Other";
        case 304: return "Not Modified";
        case 307: return "Temporary Redirect";
        case 308: return "Permanent Redirect";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 403: return "Forbidden";
        case 404: return "Not Found";
        case 405: return "Method Not Allowed";
        case 408: return "Request Timeout";
        case 409: return "Conflict";
        case 410: return "Gone";
        case 413: return "Payload Too Large";
        case 416: return "Range Not Satisfiable";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        case 501: return "Not Implemented";
        case 502: return "Bad Gateway";
        case 503: return "Service Unavailable";
        case 504: return "Gateway Timeout";
        default: return "";
    }
}
