#pragma once

#include <atomic>
#include <cstdint>

#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Foundation/Jobs/JobTicket.h"
#include "Runtime/Foundation/Threads/LockFreeQueue.h"
#include "Runtime/Foundation/Threads/TaggedPointer.h"
#include "Runtime/FileSystem/AsyncReadManager.h"
#include "Runtime/Textures/Formats/TextureFormat.h"

class AsyncUploadRingBuffer;
class LockFreeStack;
class Object;
class Texture2D;

// One image set inside the ring: the scaled or padded copy a conversion job writes.
struct AsyncUploadImage
{
    uint8_t* data = nullptr;
    uint64_t imageSize = 0; // one image with its mips
    int32_t width = 0;
    int32_t height = 0;
    int32_t imageCount = 0;
    TextureFormat format = 0;
    int32_t mipCount = 0;
};

// The packed word of a request, from bit 0 upward.
namespace AsyncUploadBits
{
constexpr uint32_t kMipCountMask = 0xFFu;
constexpr int kAnisoShift = 8;
constexpr uint32_t kAnisoMask = 0x3Fu;
constexpr int kDimensionShift = 14;
constexpr uint32_t kDimensionMask = 0xFu;
constexpr int kUsageModeShift = 18;
constexpr uint32_t kUsageModeMask = 0xFu;
constexpr int kFilterShift = 22;
constexpr uint32_t kFilterMask = 0x7u;
constexpr int kWrapShift = 25;
constexpr uint32_t kWrapMask = 0x3u;
constexpr int kColorSpaceShift = 27;
constexpr uint32_t kColorSpaceMask = 0x3u;
constexpr uint32_t kMustConvert = 1u << 29;
constexpr uint32_t kUploadSecond = 1u << 30;
constexpr uint32_t kHasMipMaps = 1u << 31;
// The usage mode whose converted form uploads the padded image.
constexpr uint32_t kUsageModePadded = 6;
} // namespace AsyncUploadBits

// A texture's pending upload: read from a resource file into the ring, optionally converted, then
// uploaded by the upload step. Taken from and returned to the manager's pool.
struct AsyncUploadRequest : LockFreeNode
{
    uint32_t textureID = 0;
    uint32_t secondTextureID = 0; // with kUploadSecond
    uint64_t imageSize = 0;       // one image with its mips (a cube map: all six faces)
    uint32_t faceSize = 0;        // cube maps only
    int32_t imageCount = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t deviceWidth = 0;
    int32_t deviceHeight = 0;
    uint32_t uploadFlags = 1;
    float mipBias = 0.0f;
    TextureFormat format = 0;
    uint32_t packed = 0;
    uint8_t* data = nullptr;
    uint8_t* separateData = nullptr; // label TempJobAlloc; uploaded instead of data, then freed
    AsyncUploadImage padded;
    AsyncUploadImage scaled;
    Texture2D* texture = nullptr;
    uint32_t fileOffset = 0;
    // Read by holders of a handle on other threads.
    std::atomic<uint32_t> version{1};
    uint32_t ringBytes = 0;
    JobTicket conversionTicket;
    core::string path;
    core::string name;
    bool conversionScheduled = false;

    int GetMipCount() const { return static_cast<int>(packed & AsyncUploadBits::kMipCountMask); }
    int GetDimension() const { return static_cast<int>((packed >> AsyncUploadBits::kDimensionShift) & AsyncUploadBits::kDimensionMask); }
    int GetUsageMode() const { return static_cast<int>((packed >> AsyncUploadBits::kUsageModeShift) & AsyncUploadBits::kUsageModeMask); }
    int GetColorSpace() const { return static_cast<int>((packed >> AsyncUploadBits::kColorSpaceShift) & AsyncUploadBits::kColorSpaceMask); }
};

// What the submitter keeps: the request and its version when queued. Once the version moved on the
// record belongs to someone else and must not be read.
struct AsyncUploadHandle
{
    AsyncUploadRequest* request = nullptr;
    uint32_t version = 0;
};

// Streams texture data from resource files to the device: reads into a shared ring buffer on the
// asynchronous reader, converts on the job system when needed, uploads within a time slice. Any
// thread submits; the upload step (the thread running the device) does everything else.
class AsyncUploadManager
{
public:
    static constexpr int kReadSlotCount = 32;
    static constexpr int kPoolPrefill = 32;
    // A request needing more ring than this finishes as a failed read.
    static constexpr uint64_t kMaxRingBytes = 1ull << 30;

    AsyncUploadManager();
    ~AsyncUploadManager();
    AsyncUploadManager(const AsyncUploadManager&) = delete;
    AsyncUploadManager& operator=(const AsyncUploadManager&) = delete;

    AsyncUploadRequest* GetFreeRequest();
    AsyncUploadHandle QueueUploadRequest(AsyncUploadRequest* request);
    static bool IsUploadDone(const AsyncUploadRequest* request, uint32_t version)
    {
        return request == nullptr || request->version.load(std::memory_order_acquire) != version;
    }
    bool IsUploadDone(const AsyncUploadHandle& handle) const { return IsUploadDone(handle.request, handle.version); }

    // The upload step: collect reads, upload within the slice (stopping after stopTextureID), adjust
    // the ring, issue reads.
    void AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, uint32_t stopTextureID);
    // Blocks until the oldest issued read is no longer pending.
    void WaitForOldestRead();

    // For tests and statistics.
    uint32_t GetBufferCapacity() const { return m_BufferCapacity; }
    bool HasRingBuffer() const { return m_Ring != nullptr; }
    bool IsIdle() const;

private:
    void CollectFinishedReads();
    void IssueReads();
    void AdjustRingBuffer(int bufferSizeMB);
    void UploadRequest(AsyncUploadRequest& request);
    // Finishes a request that will not be uploaded: the failed-read line, version bumped, pooled.
    void FinishFailed(AsyncUploadRequest& request);
    void FinishRequest(AsyncUploadRequest& request);
    void ResetSlot(AsyncReadCommand& slot);
    void ReturnRequest(AsyncUploadRequest* request);
    LockFreeQueueNode* TakeNode(LockFreeStack* pool);

    uint32_t m_IssuedCount = 0;
    uint32_t m_FinishedCount = 0;
    std::atomic<uint32_t> m_SubmittedCount{0};
    uint32_t m_BufferCapacity = 0;
    uint64_t m_WantedCapacity = 0;
    int32_t m_NextSlotToComplete = 0;
    int32_t m_NextSlotToIssue = 0;
    LockFreeQueue* m_SubmitQueue = nullptr;
    LockFreeQueue* m_ReadyQueue = nullptr;
    LockFreeQueueNode* m_StalledNode = nullptr;
    AsyncReadCommand m_Slots[kReadSlotCount];
    AsyncUploadRingBuffer* m_Ring = nullptr;
    LockFreeStack* m_SubmitNodePool = nullptr;
    LockFreeStack* m_ReadyNodePool = nullptr;
    LockFreeStack* m_RequestPool = nullptr;
};

// The process-wide manager (made by the engine's init callbacks); null outside that span.
AsyncUploadManager* GetAsyncUploadManager();
// Tests without the engine's start-up make and remove it themselves.
void CreateAsyncUploadManager();
void DestroyAsyncUploadManager();

// The per-frame step with the current quality level's slice and ring size.
void UpdateAsyncUploads();

// The pending upload of a texture (Texture2D or derived), else an empty handle.
AsyncUploadHandle GetPendingTextureUpload(Object* object);
