/*
 * Runs one transfer at a time over a WWW object and turns its header text and error text into a
 * status code and a header map. URL, body and request headers are set first; a send then resets
 * the client and creates the request. Repeated Poll calls wait for the end and pass the body and
 * the outcome to the downloader. The response is parsed once per request, by Poll or by the first
 * getter called after the transfer ends, and the result stays readable until the next Reset.
 */
#include "Runtime/Services/CloudWebService/RestClient.h"

#include <climits>
#include <cstring>

#include "Runtime/Foundation/Hash/Hash128.h"
#include "Runtime/Networking/WWW.h"
#include "Runtime/Services/CloudWebService/RestDownloader.h"

namespace TavixEngine::CloudWebService
{
namespace
{
// The transport hands its status line as this header ("Status: HTTP/1.1 404 Not Found").
constexpr const char* kStatusHeader = "STATUS";
constexpr int32_t kFirstErrorStatus = 400;

// The value of the leading digits (after an optional sign), 0 when there are none; clamped to 32 bits.
int32_t LeadingInteger(const char* text, size_t length)
{
    size_t i = 0;
    bool negative = false;
    if (i < length && (text[i] == '-' || text[i] == '+'))
        negative = text[i++] == '-';
    int64_t value = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i)
    {
        value = value * 10 + (text[i] - '0');
        // Clamping at each digit keeps the next multiplication far inside 64 bits, however long
        // the digit run is.
        if (value > INT32_MAX)
            value = INT32_MAX;
    }
    return static_cast<int32_t>(negative ? -value : value);
}

// The second space-separated piece of a status line; false when there is none.
bool StatusOfLine(const char* line, size_t length, int32_t& status)
{
    // For "HTTP/1.1 404 Not Found" this skips the protocol piece and the spaces after it, then
    // reads 404.
    size_t i = 0;
    while (i < length && line[i] == ' ')
        ++i;
    while (i < length && line[i] != ' ')
        ++i;
    while (i < length && line[i] == ' ')
        ++i;
    // Nothing follows the first piece: the caller's status stays as it was.
    if (i >= length)
        return false;
    status = LeadingInteger(line + i, length - i);
    return true;
}

core::string UpperCased(core::string text)
{
    // Changes ASCII letters only, so the result does not depend on the locale.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

HttpHeaderMap ToHttpHeaders(const WWWRestHeaderMap& headers)
{
    HttpHeaderMap out;
    for (const auto& [name, value] : headers)
        out.MergeHeader(name, value, true);
    return out;
}
} // namespace

core::string WithoutLineEnd(const core::string& value)
{
    // Strips every trailing CR and LF, so a value made of nothing else becomes empty.
    size_t length = value.size();
    while (length > 0 && (value[length - 1] == '\r' || value[length - 1] == '\n'))
        --length;
    return value.substr(0, length);
}

int32_t WWWRestClient::ParseResponseText(const core::string& headers, const char* error, WWWRestHeaderMap& out)
{
    int32_t status = 0;
    bool headerStored = false;
    const char* text = headers.data();
    const size_t size = headers.size();
    size_t start = 0;
    while (start < size)
    {
        const void* feed = std::memchr(text + start, '\n', size - start);
        // A last line without LF runs to the end of the text.
        const size_t end = feed != nullptr ? static_cast<size_t>(static_cast<const char*>(feed) - text) : size;
        const char* line = text + start;
        const size_t length = end - start;
        start = end + 1;
        if (length == 0)
            continue;
        // Status lines count only until the first header is stored, and a later one replaces an
        // earlier one: "100 Continue" directly followed by "200 OK" gives 200.
        if (!headerStored && length >= 4 && std::memcmp(line, "HTTP", 4) == 0)
        {
            StatusOfLine(line, length, status);
            continue;
        }
        // Also passes over the blank line of a CR LF block, which is a lone CR here.
        if (length < 2)
            continue;
        const core::string whole(line, length);
        // Splits at the first colon and space, so a value may contain that pair itself. Lines
        // without it are ignored.
        const size_t colon = whole.find(": ");
        if (colon == core::string::npos)
            continue;
        // A line ended by CR LF leaves its CR here: it is no part of the value.
        out[UpperCased(whole.substr(0, colon))] = WithoutLineEnd(whole.substr(colon + 2));
        headerStored = true;
    }
    // Found under its upper-case name because names are stored that way. It serves only when the
    // block gave no status line of its own.
    const auto statusHeader = out.find(kStatusHeader);
    int32_t transportStatus = 0;
    const bool hasTransportStatus = statusHeader != out.end() && statusHeader->second.compare(0, 4, "HTTP") == 0 &&
                                    StatusOfLine(statusHeader->second.data(), statusHeader->second.size(), transportStatus);
    if (status == 0 && hasTransportStatus)
        status = transportStatus;

    // A number leading the error text wins: "404 Not Found" gives 404. Without one, a status line
    // of 400 or more stands and anything lower becomes 0, so a transfer that broke off after a 200
    // line does not pass as a success. With neither error nor status the result is 200.
    if (error != nullptr)
    {
        const int32_t errorStatus = LeadingInteger(error, std::strlen(error));
        // The transport names an HTTP error by its reason text alone: the status line then holds it.
        if (errorStatus != 0)
            status = errorStatus;
        else
            status = status >= kFirstErrorStatus ? status : 0;
    }
    else if (status == 0)
        status = 200;
    return status;
}

WWWRestClient::~WWWRestClient()
{
    m_RequestHeaders.clear();
    // Also resets the attached downloader, which must therefore still exist here or have been
    // detached before.
    Reset();
}

void WWWRestClient::ReleaseRequest()
{
    if (m_Request != nullptr)
        m_Request->Release();
    m_Request = nullptr;
}

// URL, body and request headers survive, so the same request can be sent again. Pointers obtained
// from GetResponseHeader do not.
void WWWRestClient::Reset()
{
    m_StatusCode = 0;
    m_ResponseState = kNotParsed;
    m_ResponseHeaders.clear();
    ReleaseRequest();
    if (m_Downloader != nullptr)
        m_Downloader->Reset();
}

bool WWWRestClient::StartRequest()
{
    Reset();
    // The transport takes a signed 32-bit length: 3000000000 would turn negative in the cast, so
    // the length is capped at 2147483647.
    const int32_t length = m_BodyLength > static_cast<uint64_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(m_BodyLength);
    m_Request = WWW::Create(m_Url.c_str(), m_Body, length, ToHttpHeaders(m_RequestHeaders), false, Hash128(), 0);
    return m_Request != nullptr;
}

bool WWWRestClient::IsDone()
{
    // False before a send, and false again once Poll has delivered the result and released the
    // request.
    return m_Request != nullptr && m_Request->IsDone();
}

void WWWRestClient::ParseResponse()
{
    // After Poll has released the request this returns at once, leaving the stored status and
    // headers readable.
    if (m_Request == nullptr || m_ResponseState != kNotParsed)
        return;
    // The transport's thread writes the error text and the headers until the transfer ends: they are
    // read only once it is done.
    if (!m_Request->IsDone())
        return;
    const char* error = m_Request->GetError();
    m_ResponseHeaders.clear();
    m_StatusCode = ParseResponseText(m_Request->GetResponseHeaders(), error, m_ResponseHeaders);
    // Success means 200 to 204; a 206 or a 301 counts as failed.
    m_ResponseState = IsSuccessStatus(m_StatusCode) ? kSucceeded : kFailed;
}

void WWWRestClient::Poll()
{
    if (m_Downloader == nullptr || m_Request == nullptr || !m_Request->IsDone())
        return;
    ParseResponse();
    RestDownloader* downloader = m_Downloader;
    if (m_ResponseState == kSucceeded)
    {
        // The data belongs to the request, so it is handed over before the release. The release in
        // turn comes before OnSuccess or OnFailure: a callback may start the next request on this
        // client, and a later release would destroy that one.
        downloader->OnData(m_Request->GetData(), m_Request->GetSize());
        ReleaseRequest();
        downloader->OnSuccess();
    }
    else
    {
        ReleaseRequest();
        downloader->OnFailure();
    }
}

int32_t WWWRestClient::GetStatusCode()
{
    ParseResponse();
    // 0 while the transfer runs, and also after a failure that gave no HTTP status.
    return m_StatusCode;
}

const core::string* WWWRestClient::GetRequestHeader(const core::string& name) const
{
    // Matches the name exactly as it was set, including its case.
    const auto found = m_RequestHeaders.find(name);
    return found != m_RequestHeaders.end() ? &found->second : nullptr;
}

const core::string* WWWRestClient::GetResponseHeader(const core::string& name)
{
    ParseResponse();
    auto found = m_ResponseHeaders.find(name);
    // Stored names are upper case, so "Content-Type" is found on this second try as
    // "CONTENT-TYPE".
    if (found == m_ResponseHeaders.end())
        found = m_ResponseHeaders.find(UpperCased(name));
    return found != m_ResponseHeaders.end() ? &found->second : nullptr;
}

const WWWRestHeaderMap& WWWRestClient::GetResponseHeaders()
{
    ParseResponse();
    return m_ResponseHeaders;
}
} // namespace TavixEngine::CloudWebService
