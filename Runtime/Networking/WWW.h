#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/FileSystem/MemoryFiles/RingBufferMemoryFileData.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Hash/Hash128.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Services/WebRequest/HttpHeaderMap.h"

class AssetBundleStream;
class Object;

// A response's status code and its classification. Held by value: no destructor of its own.
class StatusHelper
{
public:
    virtual int64_t GetStatusCode() const { return m_StatusCode; }
    virtual int SetStatusCode(int64_t code)
    {
        m_StatusCode = code;
        return 0;
    }
    virtual bool IsError() const { return m_StatusCode > kLastNonErrorStatus; }
    // 300-307 except 304 (not modified) and 306 (unused).
    virtual bool IsRedirect() const
    {
        return m_StatusCode >= 300 && m_StatusCode <= 307 && m_StatusCode != 304 && m_StatusCode != 306;
    }
    // Not a redirect and not an interim 100 or 101.
    virtual bool IsFinal() const { return !IsRedirect() && m_StatusCode != 100 && m_StatusCode != 101; }

    static constexpr int64_t kLastNonErrorStatus = 399;

private:
    int64_t m_StatusCode = 0;
};

// Receives a response body. Reference counted (1 at construction); the last Release frees it under
// "WebRequest". The transport calls ReceiveContentLength and ReceiveData from its own thread while the
// main thread reads progress and data: the owner serialises partial reads, the handler takes no lock.
class DownloadHandler
{
public:
    DownloadHandler() = default;
    // Releases the script wrapper's handle.
    virtual ~DownloadHandler();
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    // The bytes taken.
    virtual uint32_t ReceiveData(const uint8_t* bytes, uint32_t length) = 0;
    virtual void ReceiveContentLength(uint64_t length) = 0;
    virtual void OnCompleteContent() = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetCapacity() const = 0;
    virtual uint64_t GetDataLength() const = 0;
    virtual float GetProgress() const = 0;
    virtual bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    // Whether the received bytes go on to script code (a ScriptDownloadHandler).
    virtual bool DeliversToScript() const { return false; }

    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // The script wrapper's GC handle; the handler frees it when it goes. 0 for none.
    void SetScriptHandle(uint32_t handle) { m_ScriptHandle = handle; }
    uint32_t GetScriptHandle() const { return m_ScriptHandle; }
    uint64_t GetReceivedByteCount() const { return m_ReceivedBytes.load(std::memory_order_relaxed); }

protected:
    void MarkDone() { m_Done.store(true, std::memory_order_release); }
    void AddReceivedBytes(uint64_t count) { m_ReceivedBytes.fetch_add(count, std::memory_order_relaxed); }

private:
    uint32_t m_ScriptHandle = 0;
    std::atomic<bool> m_Done{false};
    std::atomic<int32_t> m_References{1};
    std::atomic<uint64_t> m_ReceivedBytes{0};
};

// Appends into a growable byte array. It can lend the received bytes to a ring that reads them
// in place (an asset-bundle stream's converter): from then on the array never moves under them,
// growing goes on in a larger copy and keeps the earlier storage until the handler goes.
class DownloadHandlerBuffer : public DownloadHandler, public IRingLender
{
public:
    DownloadHandlerBuffer();
    // Grows to the larger of twice the capacity and the need; 0 when no room could be had.
    uint32_t ReceiveData(const uint8_t* bytes, uint32_t length) override;
    // Reserves that much room; never shrinks. The room stands for the expected length.
    void ReceiveContentLength(uint64_t length) override;
    void OnCompleteContent() override { MarkDone(); }
    const uint8_t* GetData() const override { return m_Data.data(); }
    uint64_t GetCapacity() const override { return m_Data.capacity(); }
    uint64_t GetDataLength() const override { return m_Data.size(); }
    // 1 once done; else the bytes over the room, 0 without room.
    float GetProgress() const override;

    // This handler as the lender of its bytes, or null while no length was announced: the array
    // would grow step by step and every step would keep a copy.
    IRingLender* LendReceivedBytes();
    void RetainLent() override { Retain(); }
    void ReleaseLent() override { Release(); }

private:
    // Room for capacity bytes; a lent array is not moved but copied and kept.
    bool Grow(size_t capacity);

    dynamic_array<uint8_t> m_Data;
    std::vector<dynamic_array<uint8_t>> m_Retired;
    bool m_LengthAnnounced = false;
    bool m_Lent = false;
};

// The source of a request body. Reference counted (1 at construction); the last Release frees it
// under "WebRequest". The transport reads the body on its own thread.
class UploadHandler
{
public:
    // What TransmitData answers without a body: the transport aborts the request.
    static constexpr uint32_t kNoData = 4294967295u;

    UploadHandler() = default;
    // Releases the script wrapper's handle.
    virtual ~UploadHandler();
    UploadHandler(const UploadHandler&) = delete;
    UploadHandler& operator=(const UploadHandler&) = delete;

    virtual void Reset() = 0;
    // Up to elementSize * count bytes from the read position into destination.
    virtual uint32_t TransmitData(void* destination, uint32_t elementSize, uint32_t count) = 0;
    virtual uint64_t GetRemaining() const = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetPosition() const = 0;
    virtual float GetProgress() const = 0;
    // Told the running total sent (a transport-specific subclass records upload progress).
    virtual void OnBytesSent(uint32_t /*count*/) {}

    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    void SetScriptHandle(uint32_t handle) { m_ScriptHandle = handle; }
    uint32_t GetScriptHandle() const { return m_ScriptHandle; }

private:
    std::atomic<int32_t> m_References{1};
    uint32_t m_ScriptHandle = 0;
};

// Holds a private 16-aligned copy of the body (none for null bytes or length 0).
class UploadHandlerRaw : public UploadHandler
{
public:
    UploadHandlerRaw(const uint8_t* bytes, uint64_t length);
    ~UploadHandlerRaw() override;

    void Reset() override { m_Position = 0; }
    // 0 at the end; kNoData without a body.
    uint32_t TransmitData(void* destination, uint32_t elementSize, uint32_t count) override;
    uint64_t GetRemaining() const override { return m_Position < m_Length ? m_Length - m_Position : 0; }
    const uint8_t* GetData() const override { return m_Data; }
    uint64_t GetPosition() const override { return m_Position; }
    // 1 without a body.
    float GetProgress() const override
    {
        return m_Length == 0 ? 1.0f : static_cast<float>(m_Position) / static_cast<float>(m_Length);
    }
    uint64_t GetLength() const { return m_Length; }

private:
    uint8_t* m_Data = nullptr;
    uint64_t m_Length = 0;
    uint64_t m_Position = 0;
};

// The engine's web request. The platform subclass runs the transfer; the base watches the received
// bytes and, when they start an asset-bundle archive, streams them into an asset-bundle stream.
// Reference counted (1 at construction).
class WWW
{
public:
    WWW(bool useCache, const Hash128& versionHash, uint32_t crc);
    virtual ~WWW();
    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

    // The platform's request, started at once (POST with a body of at least one byte, else GET), with
    // HeadersForRequest.
    static WWW* Create(const char* url, const uint8_t* body, int32_t bodyLength, const HttpHeaderMap& headers, bool useCache,
                       const Hash128& versionHash, uint32_t crc);
    // The headers a request to url sends: a copy, with "X-Tavix-Version" set to the engine's version
    // (over a caller's value) when the URL's first four characters are exactly "http".
    static HttpHeaderMap HeadersForRequest(const char* url, const HttpHeaderMap& headers);

    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual uint64_t GetSize() = 0;
    virtual uint64_t GetPartialSize() = 0;
    // The seconds left (GetTimeRemaining): 0 once the body is complete, else the last estimate.
    virtual double GetETA() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    // The stream's done state while one exists, else IsDownloadDone.
    virtual bool IsDone();
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // The error text, null when there is none. Without one, a failed bundle stream's error becomes it
    // (its text, " URL: ", the URL); a text set earlier wins. A platform request may answer its
    // transport's text first.
    virtual const char* GetError();
    // Replaces the error text.
    virtual void SetError(const core::string& text);
    virtual core::string GetUrl() = 0;
    // The base's response-header text (empty); the platform request answers its header map formatted.
    virtual core::string GetResponseHeaders() { return m_ResponseHeaders; }
    // The download handler is done (IsDataComplete).
    virtual bool IsDownloadHandlerDone() = 0;
    // Blocks until the transfer ended, then until the bundle stream has its final data (WaitUntilDone).
    virtual void BlockUntilDone() = 0;
    // The download has finished (IsDownloadingDone).
    virtual bool IsDownloadDone() = 0;
    // The bundle loader made from the download, or null (GetBundleLoader).
    AssetBundleStream* GetAssetBundleStream() const { return m_Stream.load(std::memory_order_acquire); }

    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // Called on the receiving thread with the partial data in place, after every chunk and once with
    // final at the end (FeedBundleLoader).
    void FeedAssetBundleStream(bool final);
    // The owner of the partial data when it can lend it to a stream's conversion in place (see
    // IRingLender), else null: the stream copies it. Receiving thread.
    virtual IRingLender* LendPartialData() { return nullptr; }
    // The total size the stream knows, 0 without one.
    uint64_t GetStreamSize() const;
    // With a bundle stream, whether it stored the bundle in the cache; else the constructor's flag.
    bool IsCached() const;
    // The priority an asset-bundle stream made from the download works at (2 until set).
    virtual int GetPriority() const { return m_Priority; }
    // Stores it and forwards it to the stream, when there is one.
    virtual void SetPriority(int priority);
    // The object that owns the request (the script's wrapper), null until set.
    virtual void* GetOwner() const { return m_Owner; }
    virtual void SetOwner(void* owner) { m_Owner = owner; }

    // Runs callback(object, userData) on the main thread once the request is done, from the first
    // frame after this one: a delayed call of the object (none: instance id 0) asks IsDone at every
    // frame pass. The call holds a reference on the request; when it is discarded (after the
    // callback, or with its object) it releases it and runs cleanup(userData) when given.
    using DoneCallback = void (*)(Object* object, void* userData);
    using DoneCleanup = void (*)(void* userData);
    static void CallWhenDone(WWW* request, DoneCallback callback, Object* object, void* userData, DoneCleanup cleanup);

protected:
    // The download will not go on (cancelled): a bundle being streamed from it fails as cancelled.
    // Only once no report can feed the stream any more.
    void CancelAssetBundleStream();

    bool m_UseCache;
    Hash128 m_VersionHash;
    uint32_t m_Crc;

private:
    std::atomic<int32_t> m_References{1};
    void* m_Owner = nullptr;
    core::string m_Error;
    Mutex m_ErrorMutex; // the error text is set and read from any thread
    int m_Priority = 2;
    std::atomic<AssetBundleStream*> m_Stream{nullptr}; // made on the receiving thread
    bool m_StreamDecided = false;
    uint64_t m_StreamFed = 0;
    bool m_FinalFed = false;
    core::string m_ResponseHeaders;
};

// The seconds left at the rate so far: (expected - received, not below 0) over received per elapsed
// second since startTime (at least 0.1 s). Infinite before the first byte.
double EstimateRemainingTime(int32_t received, int32_t expected, double startTime);

// The received bytes start an asset-bundle archive (its signature text and terminating zero);
// false also while too few bytes are there to tell.
bool IsAssetBundleArchiveStart(const uint8_t* bytes, uint64_t size);
