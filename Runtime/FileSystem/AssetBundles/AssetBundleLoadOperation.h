#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Runtime/FileSystem/Archive/ArchiveStorageConverter.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/FileSystem/Files/File.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Serialization/Persistence/PreloadManager.h"

class AssetBundle;
class ArchiveStorageReader;

enum AssetBundleLoadError : int32_t
{
    kAssetBundleLoadNoError = 0,
    kAssetBundleLoadCancelled = 1,
    kAssetBundleLoadInvalidCrc = 2,
    kAssetBundleLoadCacheFailed = 3,
    kAssetBundleLoadNotABundle = 4,
    kAssetBundleLoadNoSerializedData = 5,
    kAssetBundleLoadIncompatible = 6,
    kAssetBundleLoadAlreadyLoaded = 7,
    kAssetBundleLoadReadFailed = 8,
    kAssetBundleLoadDecompressFailed = 9,
};

// Where a bundle archive mounts below "archive:/", from the path of its first node: "CAB..." and
// "CustomAssetBundle..." keep the path, "BuildPlayer..." the last component without extension;
// each followed by '/'. Any other path mounts at the root.
core::string GetBundleDirectory(const core::string& firstNodePath);

// Turns an open bundle archive into a loaded, registered AssetBundle on the main thread: mounts it,
// opens its serialized files, checks them against this runtime, finds or creates the bundle object
// and registers it. The first failure wins and is logged once. Queue it on the preload manager (its
// loading-thread part is empty) or run RunMainThreadStep.
class AssetBundleLoadFromAsyncOperation : public PreloadManagerOperation
{
public:
    explicit AssetBundleLoadFromAsyncOperation(const core::string& bundleName);
    ~AssetBundleLoadFromAsyncOperation() override;

    bool IsDone() override;
    void Perform() override {}
    void IntegrateMainThread() override;

    // Opens the archive at path for loading and checks its CRC: 0 on success, 1 when the archive
    // cannot be served as stored (no directory yet, or streamed compressed blocks), -1 on failure.
    int OpenAndVerify(const core::string& path, uint64_t startOffset);
    // LoadBundle, then ReportError on failure; marks the operation done. Runs once: later calls
    // answer whether the bundle loaded.
    bool RunMainThreadStep();
    // Main thread: drives the preload manager (and the main-thread step once the data is ready)
    // until the operation is done, then the loaded bundle or null.
    AssetBundle* WaitForAssetBundle();

    void SetError(int32_t code, const char* message);
    int32_t GetErrorCode() const { return m_ErrorCode.load(std::memory_order_acquire); }
    core::string GetErrorMessage();
    void ReportError();
    void DisableCompatibilityChecks() { m_CompatibilityChecks = false; }
    void SetExpectedCrc(uint32_t crc) { m_ExpectedCrc = crc; }
    uint32_t GetExpectedCrc() const { return m_ExpectedCrc; }
    const core::string& GetBundleName() const { return m_BundleName; }
    int32_t GetBundleInstanceID() const { return m_BundleInstanceID.load(std::memory_order_acquire); }
    // The loaded bundle, null until the load succeeded or once it was unloaded.
    AssetBundle* GetAssetBundle() const;
    const core::string& GetDataLocation() const { return m_DataLocation; }
    bool IsDataLocationCached() const { return m_DataLocationCached; }

    bool LoadBundle();

protected:
    // True when nothing but the main-thread step is missing and no queue will run it.
    virtual bool IsReadyForMainThreadStep() const { return false; }

    bool VerifyCrc();
    void DestroyReader();
    // Gives the data location back: a cache entry leaves the in-use set, any other folder is deleted.
    void ReleaseDataLocation();

    core::string m_DataLocation;
    bool m_DataLocationCached = false;
    // A cache download not yet committed: nobody else can use its folder.
    bool m_DataLocationTemporary = false;
    ArchiveStorageReader* m_Reader = nullptr;
    std::atomic<int32_t> m_BundleInstanceID{0};
    uint32_t m_ExpectedCrc = 0;
    std::atomic<int32_t> m_ErrorCode{0};
    core::string m_ErrorMessage;
    Mutex m_MessageLock;
    core::string m_BundleName;
    bool m_CompatibilityChecks = true;
    bool m_UsesMemoryFileSystem = false;
    std::atomic<bool> m_MainThreadStepDone{false};

private:
    bool CheckFileCompatibility(const core::string& path, core::string& message);
    bool CreateBundleObject(const std::vector<core::string>& paths);
    void UnloadListed(const std::vector<core::string>& paths);
};

// A bundle that arrives as a download: the bytes go through an archive stream converter into the
// download cache (when a cache entry name is set) or the memory file system; at the end the CRC is
// checked and the written archive opened, ready for the main-thread step.
class AssetBundleLoadFromStreamAsyncOperation : public AssetBundleLoadFromAsyncOperation, public IArchiveStorageConverterListener
{
public:
    explicit AssetBundleLoadFromStreamAsyncOperation(const core::string& bundleName);
    ~AssetBundleLoadFromStreamAsyncOperation() override;

    float GetProgress() override;
    void SetPriority(int priority) override;

    // A lender keeps the bytes in place for the converter to read them there (see IRingLender).
    bool FeedData(const uint8_t* data, uint64_t size, IRingLender* lender = nullptr);
    bool FinishData();
    uint64_t GetExpectedSize() const;

    void SetCacheEntryName(const core::string& name) { m_CacheEntryName = name; }
    const core::string& GetCacheEntryName() const { return m_CacheEntryName; }
    void SetConvertOnThread(bool threaded) { m_ConvertOnThread = threaded; }

    bool OnHeaderReady(ArchiveStorageConverter* converter, ArchiveStorageReader* reader) override;
    bool OnDirectoryReady(ArchiveStorageConverter* converter, ArchiveStorageReader* reader) override;

protected:
    bool IsReadyForMainThreadStep() const override { return m_Finished.load(std::memory_order_acquire); }

private:
    bool FinishBundle();
    bool PrepareCacheLocation();
    bool PrepareMemoryLocation();
    bool CommitToCache();
    void DestroyConverter();

    ArchiveStorageConverter* m_Converter = nullptr;
    std::atomic<float> m_StreamProgress{0.0f};
    std::atomic<uint64_t> m_ArchiveSize{0}; // kept once the converter is gone
    File m_LockFile;
    core::string m_CacheEntryName;
    bool m_ConvertOnThread = false;
    std::atomic<bool> m_Finished{false};
};

// Loads the bundle file at path on the calling (main) thread: the whole road of a file bundle. Null
// on failure (logged); crc 0 skips the checksum.
AssetBundle* LoadAssetBundleFromFile(const core::string& path, uint32_t crc);
// The same load as an asynchronous operation queued on the preload manager, whose main-thread step
// loads the bundle. Returned with the caller's one reference; a file that cannot be opened gives an
// operation that is done at once and reports its error when the queue reaches it.
AssetBundleLoadFromAsyncOperation* LoadAssetBundleFromFileAsync(const core::string& path, uint32_t crc);
