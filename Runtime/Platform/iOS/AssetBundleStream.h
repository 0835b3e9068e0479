#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Hash/Hash128.h"

class AssetBundleLoadFromStreamAsyncOperation;
class IRingLender;

// Connects a web download that turned out to be an asset bundle with its stream load operation.
// Every live record sits in one process-wide list; the frame step (player-loop slot 17) finishes
// the records whose data is complete: it loads the bundle on the main thread and drops the list's
// reference. Chunks are fed on the receiving thread.
class AssetBundleStream
{
public:
    // Made by CreateAssetBundleStream, freed by the last Release.
    AssetBundleStream() = default;
    ~AssetBundleStream();
    void Retain();
    void Release();

    // A lender keeps the bytes in place until the conversion lets them go (see IRingLender).
    void FeedData(const uint8_t* bytes, uint32_t length, bool final, IRingLender* lender = nullptr);
    // The download stopped before its last byte: the load fails as cancelled (not logged) and the
    // frame step lets the record go. Nothing once the data is complete; never while FeedData runs.
    void Cancel();
    bool IsDone() const;
    bool IsCached() const { return m_Cached.load(std::memory_order_acquire); }
    bool IsFailed() const { return m_Failed.load(std::memory_order_acquire); }
    uint64_t GetStreamSize() const;
    uint64_t GetBytesReceived() const { return m_BytesReceived; }
    void SetPriority(int priority);
    // Sleeps in 1 ms steps until the data is complete, then processes the record (main thread).
    void WaitForData();
    core::string GetError() const;
    AssetBundleLoadFromStreamAsyncOperation* GetOperation() const { return m_Operation; }

private:
    friend AssetBundleStream* CreateAssetBundleStream(const core::string&, const Hash128&, uint32_t, bool);
    friend void ProcessAssetBundleStreams();
    friend void ProcessAssetBundleStream(AssetBundleStream*);
    friend void CleanupAssetBundleStreams(void*);
    void SetError(const core::string& text);

    AssetBundleStream* m_Previous = nullptr;
    AssetBundleStream* m_Next = nullptr;
    int32_t m_References = 0; // under the list mutex
    std::atomic<bool> m_DataComplete{false};
    std::atomic<bool> m_Finished{false};
    std::atomic<bool> m_Failed{false};
    std::atomic<bool> m_Cached{false};
    core::string m_Error;
    uint64_t m_BytesReceived = 0;
    AssetBundleLoadFromStreamAsyncOperation* m_Operation = nullptr;
};

// One reference (the list's). The operation converts on its own thread and caches under the entry
// name of (url, versionHash) when useCache.
AssetBundleStream* CreateAssetBundleStream(const core::string& url, const Hash128& versionHash, uint32_t crc, bool useCache);
// The frame step: finishes every listed record whose data is complete.
void ProcessAssetBundleStreams();
void ProcessAssetBundleStream(AssetBundleStream* stream);
