/*
 * Runs a web request over a shell connection. The constructor creates the upload and download
 * handlers and starts the connection, passing the shell the address of the connection record. The
 * shell hands that address back to the PlayerReport functions, which pass status, headers, data
 * and completion on to the handlers. These update the progress and time estimate that the
 * request's getters read. The record and the handlers must outlive the transfer, so the destructor
 * waits for it before releasing them.
 */
#include "Runtime/Platform/iOS/iPhoneWWW.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Platform/iOS/AssetBundleStream.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"

namespace
{
// The report functions are the same for all requests, so the first connection started installs
// them for the whole process.
std::once_flag g_ReportsOnce;

void InstallReports()
{
    ShellWWWReportFunctions functions;
    functions.status = &PlayerReportWWWStatus;
    functions.response = &PlayerReportWWWResponse;
    functions.data = &PlayerReportWWWData;
    functions.done = &PlayerReportWWWDone;
    functions.sent = &PlayerReportWWWSent;
    ShellSetWWWReportFunctions(functions);
}

// Only method 4 uses the custom name, and returns it unchanged. The constructor below passes just
// 0 or 1.
const char* MethodName(int method, const char* custom)
{
    switch (method)
    {
        case 0: return "GET";
        case 1: return "POST";
        case 2: return "PUT";
        case 3: return "HEAD";
        case 4: return custom;
        default: return "unknown";
    }
}
} // namespace

WWW* WWW::Create(const char* url, const uint8_t* body, int32_t bodyLength, const HttpHeaderMap& headers, bool useCache, const Hash128& versionHash,
                 uint32_t crc)
{
    // The map only has to live until the constructor returns, as StartConnection reads it into its
    // own list.
    const HttpHeaderMap sent = HeadersForRequest(url, headers);
    return TAVIX_NEW(iPhoneWWW, MemoryLabel::WebRequest, url, body, bodyLength, sent, useCache, versionHash, crc);
}

iPhoneWWW::iPhoneWWW(const char* url, const uint8_t* body, int32_t bodyLength, const HttpHeaderMap& headers, bool useCache,
                     const Hash128& versionHash, uint32_t crc)
    : WWW(useCache, versionHash, crc)
{
    // Must come before StartConnection, which returns without starting anything when the aborted
    // flag is set.
    ClearConnection(m_Connection);
    // The download buffer uses the start time for its estimate, so it is set before the connection
    // can deliver data.
    m_StartTime = GetTimeSinceStartup();
    // A null or empty body gets no upload handler, and the missing handler is what makes the
    // request below a GET instead of a POST.
    if (body != nullptr && bodyLength >= 1)
        m_Upload = TAVIX_NEW(iPhoneWWWUploadHandler, MemoryLabel::WebRequest, body, static_cast<uint32_t>(bodyLength), this);
    m_Url = url != nullptr ? url : "";
    m_Download = TAVIX_NEW(iPhoneWWWDownloadBuffer, MemoryLabel::WebRequest, this);
    // The length hint of -1 asks for OnCompleteContent when the shell reports the transfer done.
    StartConnection(m_Connection, m_Url.c_str(), -1, m_Upload != nullptr ? 1 : 0, "", &headers, m_Upload, m_Download, &m_Status,
                    &m_ResponseHeaders, false);
}

iPhoneWWW::~iPhoneWWW()
{
    // A running transfer ends before the request goes: its reports point at this object.
    WaitThenAbort(m_Connection);
    // The handlers may go only now that the wait is over, since the shell's reports call into
    // them.
    if (m_Upload != nullptr)
        m_Upload->Release();
    m_Download->Release();
    DestroyConnection(m_Connection);
}

// Forgets the handle without destroying it, so it suits only a record that has no connection yet.
void iPhoneWWW::ClearConnection(iPhoneWWWConnection& connection)
{
    connection.uploadHandler = nullptr;
    connection.downloadHandler.store(nullptr);
    connection.statusHelper = nullptr;
    connection.responseHeaders = nullptr;
    connection.error.clear();
    connection.handle = nullptr;
    connection.aborted.store(false);
    connection.completionPending.store(false);
}

void iPhoneWWW::DestroyConnection(iPhoneWWWConnection& connection)
{
    if (connection.handle != nullptr)
    {
        ShellDestroyWWWConnection(connection.handle);
        connection.handle = nullptr;
    }
    // Swapping with a temporary gives up the text's storage, which clearing might keep.
    core::string().swap(connection.error);
}

// The flag makes later data reports return at once and IsDownloadDone answer true. Without a
// handle there is nothing to abort and the flag stays as it was.
void iPhoneWWW::AbortConnection(iPhoneWWWConnection& connection)
{
    if (connection.handle == nullptr)
        return;
    ShellAbortWWWConnection(connection.handle);
    connection.aborted.store(true);
}

void iPhoneWWW::WaitThenAbort(iPhoneWWWConnection& connection)
{
    // The shell takes a null handle: the wait returns and the abort does nothing.
    ShellWaitWWWConnection(connection.handle);
    ShellAbortWWWConnection(connection.handle);
}

void iPhoneWWW::WaitForConnection(iPhoneWWWConnection& connection)
{
    ShellWaitWWWConnection(connection.handle);
}

void iPhoneWWW::StartConnection(iPhoneWWWConnection& connection, const char* url, int64_t lengthHint, int method, const char* customMethod,
                                const HttpHeaderMap* headers, UploadHandler* upload, DownloadHandler* download, StatusHelper* status,
                                HttpHeaderMap* responseHeaders, bool blocking)
{
    if (connection.aborted.load())
        return;
    std::call_once(g_ReportsOnce, InstallReports);
    ShellWWWHeaders shellHeaders;
    if (headers != nullptr)
    {
        shellHeaders.reserve(headers->size());
        for (const auto& header : *headers)
            shellHeaders.emplace_back(header.first.c_str(), header.second.c_str());
    }
    // The record is filled completely before the shell gets its address, because reports read
    // these fields.
    connection.uploadHandler = upload;
    connection.downloadHandler.store(download);
    connection.statusHelper = status;
    connection.responseHeaders = responseHeaders;
    connection.completionPending.store(download != nullptr && lengthHint == -1);
    connection.handle = ShellStartWWWConnection(&connection, MethodName(method, customMethod), headers != nullptr ? &shellHeaders : nullptr, url);

    dynamic_array<uint8_t> body(MemoryLabel::TempAlloc);
    if (upload != nullptr)
    {
        // Gathers the upload into one block. TransmitData may give less than asked, so it is
        // called until the block is full: for 10 bytes, perhaps 6 and then 4. If it runs dry
        // early, the block is cut to what arrived.
        body.resize_uninitialized(static_cast<size_t>(upload->GetRemaining()));
        size_t filled = 0;
        while (filled < body.size())
        {
            const uint32_t copied = upload->TransmitData(body.data() + filled, 1, static_cast<uint32_t>(body.size() - filled));
            if (copied == 0 || copied == UploadHandler::kNoData)
                break;
            filled += copied;
        }
        body.resize_uninitialized(filled);
    }
    ShellSendWWWConnection(connection.handle, upload != nullptr ? body.data() : nullptr, static_cast<uint32_t>(body.size()), blocking);
}

const uint8_t* iPhoneWWW::GetData()
{
    return m_Download->GetData();
}

IRingLender* iPhoneWWW::LendPartialData()
{
    return m_Download->LendReceivedBytes();
}

uint64_t iPhoneWWW::GetSize()
{
    return m_Download->GetDataLength();
}

uint64_t iPhoneWWW::GetExpectedSize()
{
    return m_Download->GetExpectedLength();
}

// Until the download is done this is the estimate made at the last block of data.
double iPhoneWWW::GetETA()
{
    return m_Download->IsDone() ? 0.0 : m_ETA.load();
}

// Only the connection's pointer to the handler is cleared. m_Download lives until the destructor,
// so the getters keep working after a cancel, but the done report no longer completes the content.
void iPhoneWWW::Cancel()
{
    m_Connection.downloadHandler.store(nullptr); // data arriving later is dropped
    AbortConnection(m_Connection);
    CancelAssetBundleStream();
}

float iPhoneWWW::GetProgress()
{
    return m_Download->GetProgress();
}

// Once response data has arrived the upload counts as complete, whatever the last sent report
// said.
float iPhoneWWW::GetUploadProgress()
{
    return m_DataReceived.load() ? 1.0f : static_cast<float>(m_UploadProgress.load());
}

// A text reported for the connection takes precedence over the base class's error. The pointer
// refers to the stored string and holds until that changes.
const char* iPhoneWWW::GetError()
{
    if (!m_Connection.error.empty())
        return m_Connection.error.c_str();
    return WWW::GetError();
}

bool iPhoneWWW::IsDownloadHandlerDone()
{
    return m_Download->IsDone();
}

// Waits for the transfer first and then, if there is an asset bundle stream, for its data.
void iPhoneWWW::BlockUntilDone()
{
    WaitForConnection(m_Connection);
    if (AssetBundleStream* stream = GetAssetBundleStream())
        stream->WaitForData();
}

bool iPhoneWWW::IsDownloadDone()
{
    if (m_Connection.aborted.load())
        return true;
    // The shell's end alone is not enough: the download handler must be done as well. A request
    // without a handle is not done unless it was aborted.
    if (m_Connection.handle == nullptr || !ShellWWWConnectionIsDone(m_Connection.handle))
        return false;
    return m_Download->IsDone();
}

// The count is the total so far, not an increment: 256 of 1024 bytes stores 0.25. An upload of
// length 0 is skipped to avoid dividing by zero.
void iPhoneWWWUploadHandler::OnBytesSent(uint32_t count)
{
    if (GetLength() != 0)
        m_Request->m_UploadProgress.store(static_cast<double>(static_cast<float>(count) / static_cast<float>(GetLength())));
}

uint32_t iPhoneWWWDownloadBuffer::ReceiveData(const uint8_t* bytes, uint32_t length)
{
    m_Request->m_DataReceived.store(true);
    // The lock covers just the append to the buffer; the estimate and the stream feed run after it
    // is released.
    m_Request->LockPartialData();
    const uint32_t taken = DownloadHandlerBuffer::ReceiveData(bytes, length);
    m_Request->UnlockPartialData();
    m_Request->m_ETA.store(EstimateRemainingTime(static_cast<int32_t>(GetDataLength()), static_cast<int32_t>(m_ExpectedLength),
                                                 m_Request->m_StartTime));
    m_Request->FeedAssetBundleStream(false);
    return taken;
}

void iPhoneWWWDownloadBuffer::ReceiveContentLength(uint64_t length)
{
    // The data report passes its expected length on even when it is 0, so an unknown length is
    // replaced here by the request's stream size.
    if (length == 0)
        length = static_cast<uint32_t>(m_Request->GetStreamSize());
    m_Request->LockPartialData();
    m_ExpectedLength = length;
    DownloadHandlerBuffer::ReceiveContentLength(length);
    m_Request->UnlockPartialData();
}

void iPhoneWWWDownloadBuffer::OnCompleteContent()
{
    // The last feed, with true for the end, runs before the base class completes the content; the
    // other way round, completion would run with the stream's tail still unfed.
    m_Request->FeedAssetBundleStream(true);
    DownloadHandlerBuffer::OnCompleteContent();
}

void PlayerReportWWWStatus(void* udata, int32_t code, const char* text)
{
    iPhoneWWWConnection& connection = *static_cast<iPhoneWWWConnection*>(udata);
    if (connection.statusHelper != nullptr)
        connection.statusHelper->SetStatusCode(code);
    // A null text leaves an earlier error in place.
    if (text != nullptr)
        connection.error = text;
}

void PlayerReportWWWResponse(void* udata, int32_t status, uint32_t expectedLength, const char* headers)
{
    iPhoneWWWConnection& connection = *static_cast<iPhoneWWWConnection*>(udata);
    if (connection.statusHelper != nullptr)
        connection.statusHelper->SetStatusCode(status);
    // The block's first line is "Status: <status line>".
    if (connection.responseHeaders != nullptr && headers != nullptr)
        connection.responseHeaders->ParseHeaders(headers, std::strlen(headers));
    DownloadHandler* download = connection.downloadHandler.load();
    // A length of 0 is not forwarded from here; the data reports supply one later.
    if (expectedLength != 0 && download != nullptr)
        download->ReceiveContentLength(expectedLength);
}

void PlayerReportWWWData(void* udata, const uint8_t* bytes, uint32_t length, uint32_t expectedLength)
{
    iPhoneWWWConnection& connection = *static_cast<iPhoneWWWConnection*>(udata);
    if (connection.aborted.load())
        return;
    if (connection.statusHelper != nullptr && connection.statusHelper->IsRedirect())
        return; // belongs to a redirect
    DownloadHandler* download = connection.downloadHandler.load();
    if (download == nullptr)
        return;
    // The length goes first, because ReceiveData computes the remaining time from it.
    download->ReceiveContentLength(expectedLength);
    download->ReceiveData(bytes, length);
}

void PlayerReportWWWDone(void* udata)
{
    iPhoneWWWConnection& connection = *static_cast<iPhoneWWWConnection*>(udata);
    DownloadHandler* download = connection.downloadHandler.load();
    // The exchange lets completion run once, even if done is reported again. After a cancel the
    // handler is null and completion is skipped.
    if (connection.completionPending.exchange(false) && download != nullptr)
        download->OnCompleteContent();
    // Data reported after this point finds no handler and is dropped.
    connection.downloadHandler.store(nullptr);
}

void PlayerReportWWWSent(void* udata, uint32_t sent, uint32_t)
{
    iPhoneWWWConnection& connection = *static_cast<iPhoneWWWConnection*>(udata);
    if (connection.uploadHandler != nullptr)
        connection.uploadHandler->OnBytesSent(sent);
}
