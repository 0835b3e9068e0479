#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The shell's web transport on libcurl: one connection per engine request, run on a thread of one
// of two transfer queues (network URLs: five transfers per processor; file URLs: one per
// processor). What a transfer learns reaches the engine through five report functions, all called
// on the transfer's queue thread with the request's udata first.

struct ShellWWWConnection;
using ShellWWWHeaders = std::vector<std::pair<std::string, std::string>>;

struct ShellWWWReportFunctions
{
    // A status of 400 or more (code and reason text), or a transfer failure (negative code and text).
    void (*status)(void* udata, int32_t code, const char* text) = nullptr;
    // Every final response: status, expected length (0 when unknown or a redirect) and the header
    // block ("Status: HTTP/1.1 <code> <reason>\n" then "<name>: <value>\n" lines), null without HTTP.
    void (*response)(void* udata, int32_t status, uint32_t expectedLength, const char* headers) = nullptr;
    void (*data)(void* udata, const uint8_t* bytes, uint32_t length, uint32_t expectedLength) = nullptr;
    // The transfer finished or failed (not after a manual-mode redirect or an abort).
    void (*done)(void* udata) = nullptr;
    void (*sent)(void* udata, uint32_t totalSent, uint32_t totalToSend) = nullptr;
};

// Installed once by the engine before its first request.
void ShellSetWWWReportFunctions(const ShellWWWReportFunctions& functions);

// Creates the connection; nothing is sent yet. A user and password in the URL are taken out of it
// and answer the first authentication challenge only.
ShellWWWConnection* ShellStartWWWConnection(void* udata, const char* method, const ShellWWWHeaders* headers, const char* url);
// The same with report functions of the caller's own in place of the engine's.
ShellWWWConnection* ShellStartWWWConnectionWithReports(void* udata, const ShellWWWReportFunctions& reports, const char* method,
                                                       const ShellWWWHeaders* headers, const char* url);
// Sets the body (only when bytes and length are both given, with its "Content-Length") and queues
// the transfer; blocking waits for its end, and then a redirect ends the transfer with its response.
void ShellSendWWWConnection(ShellWWWConnection* connection, const void* body, uint32_t length, bool blocking);
bool ShellWWWConnectionIsDone(ShellWWWConnection* connection);
// Returns once the transfer has ended, at once when it already has. Wait, abort and destroy take a
// null connection: the wait returns at once, the others do nothing.
void ShellWaitWWWConnection(ShellWWWConnection* connection);
// Stops the transfer (no further reports) and wakes every waiter.
void ShellAbortWWWConnection(ShellWWWConnection* connection);
void ShellDestroyWWWConnection(ShellWWWConnection* connection);

// Seconds a transfer may stay without any byte moving before it fails (0: never). Connection set-up
// has its own limit of 30 s.
void ShellSetWWWStallTimeout(int seconds);

// What the request was built from (for tests): the URL without credentials, and the credentials.
std::string ShellWWWConnectionURL(ShellWWWConnection* connection);
std::string ShellWWWConnectionUser(ShellWWWConnection* connection);
// The reason phrase of an HTTP status ("Not Found"), or "" for an unknown code.
const char* ShellHTTPStatusText(int32_t code);
