#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

#include "Platform/Shell/WebConnection.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Networking/WWW.h"

class iPhoneWWW;

// What the request shares with the shell transfer; its address is the udata of every report.
struct iPhoneWWWConnection
{
    UploadHandler* uploadHandler = nullptr;
    std::atomic<DownloadHandler*> downloadHandler{nullptr};
    StatusHelper* statusHelper = nullptr;
    HttpHeaderMap* responseHeaders = nullptr; // belongs with the status helper
    core::string error;
    ShellWWWConnection* handle = nullptr;
    std::atomic<bool> aborted{false};
    std::atomic<bool> completionPending{false};
};

class iPhoneWWWUploadHandler : public UploadHandlerRaw
{
public:
    iPhoneWWWUploadHandler(const uint8_t* bytes, uint64_t length, iPhoneWWW* request) : UploadHandlerRaw(bytes, length), m_Request(request) {}
    void OnBytesSent(uint32_t count) override;

private:
    iPhoneWWW* m_Request;
};

class iPhoneWWWDownloadBuffer : public DownloadHandlerBuffer
{
public:
    explicit iPhoneWWWDownloadBuffer(iPhoneWWW* request) : m_Request(request) {}
    uint32_t ReceiveData(const uint8_t* bytes, uint32_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    void OnCompleteContent() override;
    // The length the response announced (0 while unknown).
    uint64_t GetExpectedLength() const { return m_ExpectedLength; }

private:
    iPhoneWWW* m_Request;
    uint64_t m_ExpectedLength = 0;
};

// The player's web request on the shell transport: starts its transfer in the constructor and
// collects the response in a download buffer, feeding asset-bundle streams as bytes arrive.
class iPhoneWWW : public WWW
{
public:
    iPhoneWWW(const char* url, const uint8_t* body, int32_t bodyLength, const HttpHeaderMap& headers, bool useCache, const Hash128& versionHash,
              uint32_t crc);
    ~iPhoneWWW() override;

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() override { return GetData(); }
    uint64_t GetSize() override;
    uint64_t GetPartialSize() override { return GetSize(); }
    double GetETA() override;
    IRingLender* LendPartialData() override;
    // The buffer may grow (and move) while a chunk arrives: readers of the partial data hold this.
    void LockPartialData() override { m_PartialData.Lock(); }
    void UnlockPartialData() override { m_PartialData.Unlock(); }
    void Cancel() override;
    float GetProgress() override;
    float GetUploadProgress() override;
    const char* GetError() override;
    core::string GetUrl() override { return m_Url; }
    core::string GetResponseHeaders() override { return m_ResponseHeaders.FormatHeaders(); }
    bool IsDownloadHandlerDone() override;
    void BlockUntilDone() override;
    bool IsDownloadDone() override;
    uint64_t GetExpectedSize();
    int64_t GetStatusCode() const { return m_Status.GetStatusCode(); }
    const StatusHelper& GetStatus() const { return m_Status; }
    const HttpHeaderMap& GetResponseHeaderMap() const { return m_ResponseHeaders; }

    // The connection record's life. Clear empties every field (the constructor's first step).
    // Destroy gives the shell handle back, when there is one, and frees the error text. Abort cancels
    // a started transfer and marks the record aborted; without a handle it does nothing. WaitThenAbort
    // waits for the transfer's end and then aborts it, so that no report can reach a request being
    // destroyed; it leaves the aborted mark alone. WaitForConnection only waits.
    static void ClearConnection(iPhoneWWWConnection& connection);
    static void DestroyConnection(iPhoneWWWConnection& connection);
    static void AbortConnection(iPhoneWWWConnection& connection);
    static void WaitThenAbort(iPhoneWWWConnection& connection);
    static void WaitForConnection(iPhoneWWWConnection& connection);

    // Methods by index: 0 GET, 1 POST, 2 PUT, 3 HEAD, 4 custom.
    static void StartConnection(iPhoneWWWConnection& connection, const char* url, int64_t lengthHint, int method, const char* customMethod,
                                const HttpHeaderMap* headers, UploadHandler* upload, DownloadHandler* download, StatusHelper* status,
                                HttpHeaderMap* responseHeaders, bool blocking);

private:
    friend class iPhoneWWWUploadHandler;
    friend class iPhoneWWWDownloadBuffer;

    iPhoneWWWUploadHandler* m_Upload = nullptr;
    iPhoneWWWDownloadBuffer* m_Download = nullptr;
    StatusHelper m_Status;
    HttpHeaderMap m_ResponseHeaders;
    Mutex m_PartialData; // recursive: the bundle feed locks it again inside a chunk
    core::string m_Url;
    iPhoneWWWConnection m_Connection;
    double m_StartTime = 0.0;
    std::atomic<double> m_ETA{std::numeric_limits<double>::infinity()}; // nothing received yet
    std::atomic<double> m_UploadProgress{0.0};
    std::atomic<bool> m_DataReceived{false};
};

// The shell's five reports, installed by the first request.
void PlayerReportWWWStatus(void* udata, int32_t code, const char* text);
void PlayerReportWWWResponse(void* udata, int32_t status, uint32_t expectedLength, const char* headers);
void PlayerReportWWWData(void* udata, const uint8_t* bytes, uint32_t length, uint32_t expectedLength);
void PlayerReportWWWDone(void* udata);
void PlayerReportWWWSent(void* udata, uint32_t sent, uint32_t toSend);
