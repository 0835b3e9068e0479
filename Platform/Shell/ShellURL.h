#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Shell/WebConnection.h"

class ShellOperationQueue;

// Handing a URL to the system, and one request run on a caller's queue.

// What happened to a URL given to ShellOpenURL.
enum class ShellOpenURLOutcome
{
    Refused,  // not a URL: empty, no scheme, or blanks and control characters in it
    Recorded, // no display or no opener program: kept in the record only
    Launched, // the opener program was started with the URL as its one argument
};

struct ShellOpenURLRecord
{
    std::string url;
    ShellOpenURLOutcome outcome;
};

// Opens the URL with the desktop's opener ("xdg-open") when a display exists and the program is on the
// PATH. The URL is the program's single argument: no shell sees it. Returns at once, reports nothing.
// Main thread.
void ShellOpenURL(const char* url);
// The requests so far, oldest first, and clearing them (tests).
std::vector<ShellOpenURLRecord> ShellOpenURLRequests();
void ShellClearOpenURLRequests();
// Replaces the opener program (a path, or a name looked up on the PATH; null: "xdg-open" again).
void ShellSetURLOpener(const char* program);
// Whether text can be handed on as a URL: a scheme (a letter, then letters, digits, '+', '-' or '.')
// before ':', and no blank or control character anywhere.
bool IsOpenableURL(const char* text);

// The request of ShellSendAsynchronousRequest.
struct ShellURLRequest
{
    std::string url;
    std::string method = "GET";
    ShellWWWHeaders headers;
    std::vector<uint8_t> body;
};

// What the server answered: status and headers ("Status: HTTP/1.1 ..." block; empty for non-HTTP).
struct ShellURLResponse
{
    int32_t statusCode = 0;
    uint32_t expectedLength = 0;
    std::string headers;
};

// A transfer failure: the transport's code (negative) and its description.
struct ShellURLError
{
    int32_t code = 0;
    std::string description;
};

// Called once, on the queue's thread. On success: the response and the data (possibly empty), no
// error. On failure: no data, the error, and the response only when the server answered. An HTTP error
// status is an answer, not a failure.
using ShellURLCompletion =
    std::function<void(const ShellURLResponse* response, const std::vector<uint8_t>* data, const ShellURLError* error)>;

// Adds to queue one operation that performs the request synchronously (redirects followed) and then
// calls completion with its result; the caller's thread is never blocked.
void ShellSendAsynchronousRequest(ShellURLRequest request, ShellOperationQueue& queue, ShellURLCompletion completion);
