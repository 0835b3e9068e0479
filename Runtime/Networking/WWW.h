#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/FileSystem/MemoryFiles/RingBufferMemoryFileData.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Containers/dynamic_array.h"
#include "Runtime/Foundation/Hash/Hash128.h"
#include "Runtime/Foundation/Threads/Mutex.h"

class AssetBundleStream;

// Header names compare byte by byte with ASCII letters folded to lower case.
struct WWWHeaderNameLess
{
    bool operator()(const core::string& a, const core::string& b) const;
};
using WWWHeaderMap = std::map<core::string, core::string, WWWHeaderNameLess>;

// A response's status code and headers.
class StatusHelper
{
public:
    virtual ~StatusHelper() = default;
    virtual int64_t GetStatusCode() const { return m_StatusCode; }
    virtual void SetStatusCode(int64_t code) { m_StatusCode = code; }
    virtual bool IsError() const { return m_StatusCode >= 400; }
    virtual bool IsFinal() const { return !(m_StatusCode == 100 || m_StatusCode == 101 || IsRedirect()); }
    virtual bool IsRedirect() const { return m_StatusCode >= 300 && m_StatusCode <= 307 && m_StatusCode != 304 && m_StatusCode != 306; }

    // Lines split at CR or LF, each at its first ':'; a repeated name gets ",value" appended.
    void ParseHeaders(const core::string& text);
    // "name: value\r\n" per header, in map order.
    core::string FormatHeaders() const;
    WWWHeaderMap& GetHeaders() { return m_Headers; }
    const WWWHeaderMap& GetHeaders() const { return m_Headers; }

private:
    int64_t m_StatusCode = 0;
    WWWHeaderMap m_Headers;
};

// Receives downloaded bytes. Reference counted (1 at construction).
class DownloadHandler
{
public:
    DownloadHandler() = default;
    virtual ~DownloadHandler() = default;
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;

    virtual uint32_t ReceiveData(const uint8_t* bytes, uint32_t length) = 0;
    virtual void ReceiveContentLength(uint64_t length) = 0;
    virtual void OnCompleteContent() { m_Done.store(true, std::memory_order_release); }
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetExpectedSize() const = 0;
    virtual uint64_t GetSize() const = 0;
    virtual float GetProgress() const = 0;
    virtual bool IsDone() const { return m_Done.load(std::memory_order_acquire); }

    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    void Release();

private:
    std::atomic<int32_t> m_References{1};
    std::atomic<bool> m_Done{false};
};

// Appends into a growable byte array. It can lend the received bytes to a ring that reads them
// in place (an asset-bundle stream's converter): from then on the array never moves under them,
// growing goes on in a larger copy and keeps the earlier storage until the handler goes.
class DownloadHandlerBuffer : public DownloadHandler, public IRingLender
{
public:
    DownloadHandlerBuffer();
    // 0 when no room could be had.
    uint32_t ReceiveData(const uint8_t* bytes, uint32_t length) override;
    // Reserves that much room; never shrinks.
    void ReceiveContentLength(uint64_t length) override;
    const uint8_t* GetData() const override { return m_Data.data(); }
    uint64_t GetExpectedSize() const override { return m_Data.capacity(); }
    uint64_t GetSize() const override { return m_Data.size(); }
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

// The source of a request body. Reference counted (1 at construction).
class UploadHandler
{
public:
    static constexpr uint32_t kNoData = 4294967295u;

    UploadHandler() = default;
    virtual ~UploadHandler() = default;
    UploadHandler(const UploadHandler&) = delete;
    UploadHandler& operator=(const UploadHandler&) = delete;

    virtual void Reset() { m_Position = 0; }
    // Up to elementSize * count bytes from the read position; 0 at the end, kNoData without data.
    virtual uint32_t TransmitData(void* destination, uint32_t elementSize, uint32_t count);
    virtual uint32_t GetRemainingSize() const { return m_Position < m_Size ? m_Size - m_Position : 0; }
    virtual const uint8_t* GetDataPointer() const { return m_Data; }
    virtual uint32_t GetPosition() const { return m_Position; }
    virtual float GetProgress() const { return m_Size == 0 ? 1.0f : static_cast<float>(m_Position) / static_cast<float>(m_Size); }
    virtual void OnBytesSent(uint32_t /*count*/) {}

    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    void Release();

protected:
    const uint8_t* m_Data = nullptr;
    uint32_t m_Size = 0;
    uint32_t m_Position = 0;

private:
    std::atomic<int32_t> m_References{1};
};

// Holds a private copy of the body (none for null bytes or length 0).
class UploadHandlerRaw : public UploadHandler
{
public:
    UploadHandlerRaw(const uint8_t* bytes, uint32_t length);
    ~UploadHandlerRaw() override;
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

    // The platform's request, started at once. Headers get the engine's version header for http URLs.
    static WWW* Create(const char* url, const uint8_t* body, int32_t bodyLength, const WWWHeaderMap& headers, bool useCache,
                       const Hash128& versionHash, uint32_t crc);

    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual uint64_t GetSize() = 0;
    virtual uint64_t GetPartialSize() = 0;
    virtual double GetETA() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    // The stream's done state while one exists, else IsDownloadDone.
    virtual bool IsDone();
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // The error text, null when there is none. A platform request may answer its transport's text.
    virtual const char* GetError();
    // Replaces the error text.
    virtual void SetError(const core::string& text);
    virtual core::string GetUrl() = 0;
    virtual core::string GetResponseHeaders() = 0;
    virtual bool IsDownloadHandlerDone() = 0;
    virtual void BlockUntilDone() = 0;
    virtual bool IsDownloadDone() = 0;
    AssetBundleStream* GetAssetBundleStream() const { return m_Stream.load(std::memory_order_acquire); }

    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    void Release();

    // Called on the receiving thread with the partial data in place.
    void FeedAssetBundleStream(bool final);
    // The owner of the partial data when it can lend it to a stream's conversion in place (see
    // IRingLender), else null: the stream copies it. Receiving thread.
    virtual IRingLender* LendPartialData() { return nullptr; }
    // The total size the stream knows, 0 without one.
    uint64_t GetStreamSize() const;
    bool IsCached() const;
    // The priority an asset-bundle stream made from the download works at (2 until set).
    virtual int GetPriority() const { return m_Priority; }
    // Stores it and forwards it to the stream, when there is one.
    virtual void SetPriority(int priority);
    // The object that owns the request (the script's wrapper), null until set.
    virtual void* GetOwner() const { return m_Owner; }
    virtual void SetOwner(void* owner) { m_Owner = owner; }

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
};

// The received bytes start an asset-bundle archive (its signature text and terminating zero);
// false also while too few bytes are there to tell.
bool IsAssetBundleArchiveStart(const uint8_t* bytes, uint64_t size);
