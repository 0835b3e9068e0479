/*
 * Streams texture data from disk to the graphics device in stages, advanced by repeated calls to
 * AsyncResourceUpload. A queued request waits in the submit queue until IssueReads gives it a read
 * slot and a block of the ring buffer. CollectFinishedReads takes the slots in issue order, runs
 * any size conversion and passes the request to the ready queue, from which it is uploaded within
 * a time budget. Finishing a request returns its ring space and raises its version, which ends the
 * handle its submitter holds. The submitted, issued and finished counts together decide when the
 * ring may be replaced or dropped.
 */
#include "Runtime/Textures/AsyncUploadManager.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Logging/Console.h"
#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Text/Format.h"
#include "Runtime/Foundation/Threads/LockFreeQueue.h"
#include "Runtime/Foundation/Threads/LockFreeStack.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAsyncUpload.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Serialization/Persistence/PendingUploadHooks.h"
#include "Runtime/Textures/AsyncUploadRingBuffer.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/TextureDeviceBridge.h"
#include "Runtime/Textures/Formats/TextureSizes.h"
#include "Runtime/Textures/GLTextureSettings.h"
#include "Runtime/Textures/ImageOperations.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
constexpr uint32_t kRingAlignment = 16;
constexpr uint64_t kBytesPerMegabyte = 1ull << 20;

AsyncUploadManager* s_Manager = nullptr;

// Compressed formats get no gap, as they have no whole number of bytes for a single pixel to add.
uint64_t GapBytes(TextureFormat format) { return IsCompressedTextureFormat(format) ? 0 : static_cast<uint64_t>(GetBytesPerPixel(format)); }

// Main data, then the scaled and padded sets when converted, each followed by one pixel; rounded to 4.
uint64_t ComputeRingBytes(const AsyncUploadRequest& request)
{
    // The order and gaps here must match the offsets IssueReads computes, or the converted sets
    // would overlap or run past the block. A negative image count is taken as zero, because as an
    // unsigned 64-bit value it would become huge. With 100 bytes of 3-byte pixels and no
    // conversion the sum is 103, rounded up to 104.
    uint64_t total = request.imageSize * static_cast<uint64_t>(std::max(request.imageCount, 0)) + GapBytes(request.format);
    if (request.packed & AsyncUploadBits::kMustConvert)
    {
        total += request.scaled.imageSize * static_cast<uint64_t>(std::max(request.scaled.imageCount, 0)) + GapBytes(request.scaled.format);
        total += request.padded.imageSize * static_cast<uint64_t>(std::max(request.padded.imageCount, 0)) + GapBytes(request.padded.format);
    }
    return (total + 3) & ~uint64_t(3);
}

// Mip j of image i of target, filled from the best-matching level of the request's main data.
void ConvertInto(const AsyncUploadRequest& request, const AsyncUploadImage& target, int image, int mip, bool padded)
{
    // The target area is left unwritten in these cases.
    if (request.width <= 0 || request.height <= 0 || target.data == nullptr)
        return;
    // Neither side falls below one pixel: an 8x2 target at mip 2 is 2x1, since 2 >> 2 would give
    // 0.
    const int width = std::max(1, target.width >> mip), height = std::max(1, target.height >> mip);
    // Images lie imageSize bytes apart, and within an image the mip starts after the levels before
    // it.
    uint8_t* area = target.data + target.imageSize * static_cast<uint64_t>(image) + ComputeMipChainSize(target.width, target.height, target.format, mip);
    if (padded && IsCompressedTextureFormat(target.format))
    {
        // Compressed blocks are copied whole, not decoded, so the source must already be in the
        // target's format. The level is capped at the last one the request has, because the padded
        // size may have further to shrink than the source.
        const int level = std::min(request.GetMipCount() - 1, CalculateMipLevelDelta(request.width, request.height, width, height));
        const int sw = std::max(1, request.width >> level), sh = std::max(1, request.height >> level);
        const uint8_t* source = request.data + request.imageSize * static_cast<uint64_t>(image) +
                                ComputeMipChainSize(request.width, request.height, request.format, level);
        // Cleared first, so that the padding around a smaller source is zero. A format without
        // block rows keeps the cleared area as its result.
        std::memset(area, 0, ComputeTextureSize(width, height, target.format));
        if (HasBlockRows(target.format))
            CopyBlockRowsPadded(target.format, source, sw, sh, area, width, height, true);
        return;
    }
    // The view writes straight into the ring block. Padding copies the pixels at their size, while
    // the scaled set is resampled bilinearly.
    ImageView view(width, height, static_cast<int>(GetRowSizeInBytes(width, target.format)), target.format, area);
    ExtractImageFromPixels(request.data, request.imageSize * static_cast<uint64_t>(request.imageCount), request.width, request.height,
                           request.format, request.imageSize, request.imageCount, request.GetMipCount(), view,
                           padded ? kImageBlitCopy : kImageBlitBilinear, true, image);
}

// Runs on a job worker, or inline when there are none. It reads the main data and writes the other
// two sets of the same ring block, so the request and its block must stay in place until the
// ticket completes.
void ConvertTextureImagesJob(void* userData)
{
    const AsyncUploadRequest& request = *static_cast<const AsyncUploadRequest*>(userData);
    // In this mode UploadRequest uploads the padded set alone, so filling the scaled one would be
    // wasted work.
    const bool paddedOnly = static_cast<uint32_t>(request.GetUsageMode()) == AsyncUploadBits::kUsageModePadded;
    for (int image = 0; image < request.imageCount; ++image)
        for (int mip = 0; mip < request.GetMipCount(); ++mip)
        {
            if (!paddedOnly)
                ConvertInto(request, request.scaled, image, mip, false);
            ConvertInto(request, request.padded, image, mip, true);
        }
}

GLTextureSettings SettingsOf(const AsyncUploadRequest& request)
{
    GLTextureSettings settings;
    settings.m_FilterMode = static_cast<int>((request.packed >> AsyncUploadBits::kFilterShift) & AsyncUploadBits::kFilterMask);
    settings.m_Aniso = static_cast<int>((request.packed >> AsyncUploadBits::kAnisoShift) & AsyncUploadBits::kAnisoMask);
    settings.m_WrapMode = static_cast<int>((request.packed >> AsyncUploadBits::kWrapShift) & AsyncUploadBits::kWrapMask);
    settings.m_MipBias = request.mipBias;
    // Comes after the filter mode is unpacked, which would otherwise overwrite what it forces.
    GLTextureSettings::ForceFilterForFormat(settings, request.format);
    return settings;
}

// A power of two shares no bit with the number below it: 8 & 7 is 0, but 6 & 5 is 4. Zero and
// negative values are refused first.
bool IsPow2(int value) { return value > 0 && (value & (value - 1)) == 0; }

// Hooks for the device layer and the loading loop, which sit below this one.
void HookUpload(int timeSliceMs, int bufferSizeMB, uint32_t stopTextureID)
{
    if (s_Manager != nullptr)
        s_Manager->AsyncResourceUpload(timeSliceMs, bufferSizeMB, stopTextureID);
}
bool HookIsDone(AsyncUploadRequest* request, uint32_t version) { return AsyncUploadManager::IsUploadDone(request, version); }
void HookWaitOldest()
{
    if (s_Manager != nullptr)
        s_Manager->WaitForOldestRead();
}
bool HookIsObjectUploadPending(Object* object)
{
    // A null object or one that is not a Texture2D gives a default handle, so the answer for it is
    // the one IsUploadDone gives for that handle.
    const AsyncUploadHandle handle = GetPendingTextureUpload(object);
    return !AsyncUploadManager::IsUploadDone(handle.request, handle.version);
}
void HookWaitForObjectUpload(Object* object)
{
    if (object != nullptr && object->Is<Texture2D>())
        static_cast<Texture2D*>(object)->WaitForAsyncUploadDone();
}

void InitManager(void*) { CreateAsyncUploadManager(); }
void CleanupManager(void*) { DestroyAsyncUploadManager(); }
// Ties the manager's lifetime to engine startup and shutdown through this static object's
// constructor.
const InitCleanupRegistrar s_Registrar(&InitManager, &CleanupManager);
} // namespace

AsyncUploadManager::AsyncUploadManager()
{
    m_SubmitQueue = CreateLockFreeQueue();
    m_ReadyQueue = CreateLockFreeQueue();
    m_SubmitNodePool = CreateLockFreeStack();
    m_ReadyNodePool = CreateLockFreeStack();
    m_RequestPool = CreateLockFreeStack();
    // The prefill spares the first requests an allocation. It is no limit: TakeNode and
    // GetFreeRequest allocate when a pool is empty, and those objects join the pools when they are
    // returned.
    for (int i = 0; i < kPoolPrefill; ++i)
    {
        // Queue nodes change hands inside the queue, which frees its last dummy under label Thread.
        m_SubmitNodePool->Push(NewWithLabel<LockFreeQueueNode>(MemoryLabel::Thread, 16, "", __LINE__));
        m_ReadyNodePool->Push(NewWithLabel<LockFreeQueueNode>(MemoryLabel::Thread, 16, "", __LINE__));
        m_RequestPool->Push(NewWithLabel<AsyncUploadRequest>(MemoryLabel::GfxDevice, 16, "", __LINE__));
    }
}

AsyncUploadManager::~AsyncUploadManager()
{
    while (LockFreeNode* node = m_RequestPool->Pop())
        DeleteWithLabel(static_cast<AsyncUploadRequest*>(node), MemoryLabel::GfxDevice);
    // Both node pools are emptied before they are destroyed, with the label their nodes were
    // allocated under.
    for (LockFreeStack* pool : {m_SubmitNodePool, m_ReadyNodePool})
    {
        while (LockFreeNode* node = pool->Pop())
            DeleteWithLabel(static_cast<LockFreeQueueNode*>(node), MemoryLabel::Thread);
        DestroyLockFreeStack(pool);
    }
    DestroyLockFreeStack(m_RequestPool);
    DeleteWithLabel(m_Ring, MemoryLabel::GfxDevice);
    // A stalled node has left the submit queue and has not reached a pool, so neither of those
    // would free it.
    if (m_StalledNode != nullptr)
        DeleteWithLabel(m_StalledNode, MemoryLabel::Thread);
    DestroyLockFreeQueue(m_SubmitQueue);
    DestroyLockFreeQueue(m_ReadyQueue);
}

LockFreeQueueNode* AsyncUploadManager::TakeNode(LockFreeStack* pool)
{
    if (LockFreeNode* node = pool->Pop())
        return static_cast<LockFreeQueueNode*>(node);
    return NewWithLabel<LockFreeQueueNode>(MemoryLabel::Thread, 16, "", __LINE__);
}

AsyncUploadRequest* AsyncUploadManager::GetFreeRequest()
{
    AsyncUploadRequest* request = static_cast<AsyncUploadRequest*>(m_RequestPool->Pop());
    if (request == nullptr)
        request = NewWithLabel<AsyncUploadRequest>(MemoryLabel::GfxDevice, 16, "", __LINE__);
    uint32_t version = 0;
    // Turns a version of 0 into 1 and leaves another value alone. A recycled request therefore
    // keeps the version FinishRequest raised, and handles from its earlier use do not match the
    // new one.
    request->version.compare_exchange_strong(version, 1, std::memory_order_acq_rel);
    return request;
}

void AsyncUploadManager::ReturnRequest(AsyncUploadRequest* request)
{
    // Fields the next filler may leave alone must not carry over.
    request->data = request->separateData = nullptr;
    request->padded = request->scaled = AsyncUploadImage();
    request->texture = nullptr;
    request->ringBytes = 0;
    request->conversionTicket = JobTicket();
    request->conversionScheduled = false;
    request->packed = 0;
    request->secondTextureID = 0;
    request->faceSize = 0;
    // The version is deliberately not reset with the other fields, since old handles are compared
    // with it. After the push another thread may take the request, so the caller must not touch it
    // again.
    m_RequestPool->Push(request);
}

AsyncUploadHandle AsyncUploadManager::QueueUploadRequest(AsyncUploadRequest* request)
{
    // The version is read before the request is enqueued; afterwards the upload side could finish
    // and recycle it, and the handle would name a later use.
    const AsyncUploadHandle handle{request, request->version.load(std::memory_order_relaxed)};
    LockFreeQueueNode* node = TakeNode(m_SubmitNodePool);
    node->payload[0] = request;
    // Counted before it is enqueued, so AdjustRingBuffer cannot find the counts equal and drop the
    // ring while a request is on its way into the queue.
    m_SubmittedCount.fetch_add(1, std::memory_order_acq_rel);
    m_SubmitQueue->Enqueue(node);
    return handle;
}

bool AsyncUploadManager::IsIdle() const
{
    // Uploading the last request is not enough: this stays false until AdjustRingBuffer has
    // dropped the ring and zeroed the counts.
    return m_Ring == nullptr && m_IssuedCount == 0 && m_FinishedCount == 0 && m_SubmittedCount.load(std::memory_order_acquire) == 0;
}

void AsyncUploadManager::AsyncResourceUpload(int timeSliceMs, int bufferSizeMB, uint32_t stopTextureID)
{
    const auto start = std::chrono::steady_clock::now();
    const float budget = static_cast<float>(timeSliceMs) / 1000.0f;
    // The order lets one call do the most: finished reads are collected so they can be uploaded
    // now, the uploads free ring space, the ring is then resized if nothing uses it, and new reads
    // fill it.
    CollectFinishedReads();
    for (;;)
    {
        const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
        // Checked before each upload and not during it, so the last one may run past the budget. A
        // slice of 2 ms becomes 0.002 seconds.
        if (static_cast<float>(static_cast<double>(elapsed) * 1e-9) >= budget)
            break;
        LockFreeQueueNode* node = m_ReadyQueue->Dequeue();
        if (node == nullptr)
            break;
        auto* request = static_cast<AsyncUploadRequest*>(node->payload[0]);
        // Copied now because the request is back in the pool by the time the id is compared.
        const uint32_t textureID = request->textureID;
        UploadRequest(*request);
        ReturnRequest(request);
        m_ReadyNodePool->Push(node);
        // The texture asked for is uploaded; what remains in the ready queue waits for a later
        // call.
        if (textureID == stopTextureID)
            break;
    }
    AdjustRingBuffer(bufferSizeMB);
    IssueReads();
}

void AsyncUploadManager::UploadRequest(AsyncUploadRequest& request)
{
    // The scaled and padded sets are read below, so the job writing them must be over.
    if (!request.conversionTicket.IsEmpty())
        WaitForJobs(request.conversionTicket);
    const GLTextureSettings settings = SettingsOf(request);
    const bool hasMips = (request.packed & AsyncUploadBits::kHasMipMaps) != 0;
    const int colorSpace = request.GetColorSpace();
    const int usageMode = request.GetUsageMode();
    // Separate data, when present, replaces the main data read into the ring. The converted
    // branches do not use it.
    const uint8_t* source = request.separateData != nullptr ? request.separateData : request.data;
    TextureDeviceBridge* bridge = GetTextureDeviceBridge();
    // Without a bridge nothing is uploaded, but the request still runs through to FinishRequest,
    // so that its ring space and its waiters are released.
    bool uploaded = bridge != nullptr;
    // Uploads one 2D texture and applies the sampler settings to the same id, so a second texture
    // gets both as well.
    auto upload2D = [&](uint32_t id, const uint8_t* pixels, uint64_t bytes, int width, int height, TextureFormat format, bool npot) {
        UploadTexture2DData({id, pixels, static_cast<size_t>(bytes), width, height, format, request.GetMipCount(), request.uploadFlags, usageMode,
                             colorSpace, Texture::GetMasterTextureLimit()},
                            *bridge);
        ApplyGLTextureSettings(settings, id, kTexDim2D, hasMips, colorSpace, 0, npot);
    };
    if (bridge == nullptr)
        ;
    else if (request.GetDimension() == kTexDimCube)
    {
        // Here imageSize is the size of the whole upload, and faceSize tells the bridge how far
        // apart the faces are.
        bridge->UploadTextureCube(request.textureID, source, static_cast<size_t>(request.imageSize), static_cast<int>(request.faceSize),
                                  request.width, request.format, request.GetMipCount(), request.uploadFlags, colorSpace);
        ApplyGLTextureSettings(settings, request.textureID, kTexDimCube, hasMips, colorSpace, 0, false);
    }
    else if (request.GetDimension() != kTexDim2D)
        uploaded = false;
    else if (!(request.packed & AsyncUploadBits::kMustConvert))
    {
        // One side that is not a power of two is enough: 256x100 counts as npot, 256x128 does not.
        const bool npot = !IsPow2(request.width) || !IsPow2(request.height);
        const uint64_t bytes = request.imageSize * static_cast<uint64_t>(request.imageCount);
        upload2D(request.textureID, source, bytes, request.width, request.height, request.format, npot);
        // Without conversion both textures receive the same pixels.
        if (request.packed & AsyncUploadBits::kUploadSecond)
            upload2D(request.secondTextureID, source, bytes, request.width, request.height, request.format, npot);
    }
    else if (static_cast<uint32_t>(usageMode) == AsyncUploadBits::kUsageModePadded)
        upload2D(request.textureID, request.padded.data, request.padded.imageSize * request.padded.imageCount, request.padded.width,
                 request.padded.height, request.format, false);
    else
    {
        // With conversion the two textures differ: the main one gets the scaled set and the second
        // one the padded set.
        upload2D(request.textureID, request.scaled.data, request.scaled.imageSize * request.scaled.imageCount, request.scaled.width,
                 request.scaled.height, request.scaled.format, false);
        if (request.packed & AsyncUploadBits::kUploadSecond)
            upload2D(request.secondTextureID, request.padded.data, request.padded.imageSize * request.padded.imageCount,
                     request.padded.width, request.padded.height, request.padded.format, false);
    }
    // The request owns this buffer, and it must have been allocated under TempJobAlloc for the
    // free to match.
    if (request.separateData != nullptr)
        TAVIX_FREE(MemoryLabel::TempJobAlloc, request.separateData);
    request.separateData = nullptr;
    if (!uploaded)
        ErrorString("AsyncResourceUpload failed.");
    if (bridge != nullptr && !request.name.empty())
        bridge->SetTextureName(request.textureID, request.name.c_str());
    // Comes last because it gives the ring block back, after which the pixels may be overwritten.
    FinishRequest(request);
}

void AsyncUploadManager::FinishRequest(AsyncUploadRequest& request)
{
    ++m_FinishedCount;
    // The size is 0 for a request that failed before it received a block, and then there is
    // nothing to release.
    if (m_Ring != nullptr && request.ringBytes != 0)
        m_Ring->Release(request.ringBytes);
    request.ringBytes = 0;
    // From here the handle returned by QueueUploadRequest no longer matches. The ring space is
    // already released when a waiter sees the change.
    request.version.fetch_add(1, std::memory_order_acq_rel);
}

void AsyncUploadManager::FinishFailed(AsyncUploadRequest& request)
{
    if (!request.conversionTicket.IsEmpty())
        WaitForJobs(request.conversionTicket);
    ConsolePrintf("async texture load: failed to load %s from %s\n", request.name.c_str(), request.path.c_str());
    // FinishRequest needs ringBytes to release the block, and ReturnRequest clears it, so the two
    // cannot be swapped.
    FinishRequest(request);
    ReturnRequest(&request);
}

void AsyncUploadManager::ResetSlot(AsyncReadCommand& slot)
{
    // This status marks the slot as free, which IssueReads tests before it reuses one.
    slot.status.store(AsyncReadCommand::kAsyncReadNotIssued, std::memory_order_release);
    slot.kind = AsyncReadCommand::kAsyncRead;
    slot.waiting = false;
    slot.buffer = nullptr;
    slot.size = 0;
    slot.userData = nullptr;
}

void AsyncUploadManager::CollectFinishedReads()
{
    // Visits each slot at most once, oldest read first, and stops at the first that is not
    // finished. If slot 3 is still reading and slot 4 is complete, both wait, which keeps the
    // ready queue in issue order.
    for (int i = 0; i < kReadSlotCount; ++i)
    {
        AsyncReadCommand& slot = m_Slots[m_NextSlotToComplete];
        const int32_t status = slot.GetStatus();
        // May be null for a slot that was not issued; it is used only once the status shows a
        // finished read.
        auto* request = static_cast<AsyncUploadRequest*>(slot.userData);
        if (status == AsyncReadCommand::kAsyncReadComplete)
        {
            // A slot whose conversion is still running is visited again on later calls, and the
            // flag keeps the job from being scheduled twice.
            if ((request->packed & AsyncUploadBits::kMustConvert) && !request->conversionScheduled)
            {
                request->conversionScheduled = true;
                if (JobSystemExists() && GetJobWorkerCount() > 0)
                    ScheduleJob(request->conversionTicket, &ConvertTextureImagesJob, request);
                else
                    ConvertTextureImagesJob(request);
            }
            // The slot keeps its state and its place, so the next call resumes at this test.
            if (!HasJobCompleted(request->conversionTicket))
                return;
            LockFreeQueueNode* node = TakeNode(m_ReadyNodePool);
            node->payload[0] = request;
            m_ReadyQueue->Enqueue(node);
        }
        else if (status == AsyncReadCommand::kAsyncReadFailed)
            FinishFailed(*request);
        else
            return;
        // Reached only when the request has moved on to the ready queue or has failed, so the slot
        // holds nothing still needed.
        ResetSlot(slot);
        m_NextSlotToComplete = (m_NextSlotToComplete + 1) % kReadSlotCount;
    }
}

void AsyncUploadManager::AdjustRingBuffer(int bufferSizeMB)
{
    // A request issued but not finished may have a block in the ring, so the ring must not be
    // replaced or freed yet.
    if (m_IssuedCount != m_FinishedCount)
        return;
    uint32_t expected = m_IssuedCount;
    // Succeeds only if every submitted request was also issued, in one atomic step with zeroing
    // the count. With 5 submitted, issued and finished, the ring goes and all counts return to 0.
    // If another thread submits a sixth first, the exchange fails and the ring is kept for it.
    if (m_StalledNode == nullptr && m_SubmittedCount.compare_exchange_strong(expected, 0, std::memory_order_acq_rel))
    {
        DeleteWithLabel(m_Ring, MemoryLabel::GfxDevice);
        m_Ring = nullptr;
        m_BufferCapacity = 0;
        m_WantedCapacity = 0;
        m_IssuedCount = m_FinishedCount = 0;
        return;
    }
    // The wanted size only grows while work remains, from the setting or from a large request seen
    // by IssueReads. A setting of 4 gives 4194304 bytes, and a negative one counts as 0.
    m_WantedCapacity = std::max<uint64_t>(m_WantedCapacity, static_cast<uint64_t>(std::max(bufferSizeMB, 0)) * kBytesPerMegabyte);
    if (m_WantedCapacity <= m_BufferCapacity)
        return;
    // The old ring is freed before the new one is allocated, so the two never take up memory
    // together. No block is lost, since all issued requests have finished.
    DeleteWithLabel(m_Ring, MemoryLabel::GfxDevice);
    m_Ring = nullptr;
    m_BufferCapacity = 0;
    // A size above the limit becomes 0, which takes the same failure path as an allocation that
    // fails.
    const uint32_t size = m_WantedCapacity <= kMaxRingBytes ? RoundUpRingSize(m_WantedCapacity) : 0;
    auto* data = size != 0 ? static_cast<uint8_t*>(MemAlloc(size, kRingAlignment, MemoryLabel::GfxDevice, kAllocateOptionQuiet, "", __LINE__))
                           : nullptr;
    if (data == nullptr)
    {
        // No ring: the request waiting for it (the stalled one, else the next submitted) cannot be
        // read. Failing it every time keeps waits on later requests from spinning forever.
        ErrorString(Format("AsyncUploadManager: no ring buffer of %llu bytes could be made",
                           static_cast<unsigned long long>(m_WantedCapacity)));
        // Forgets the size that failed, so the next attempt starts from the setting again.
        m_WantedCapacity = 0;
        LockFreeQueueNode* node = m_StalledNode != nullptr ? m_StalledNode : m_SubmitQueue->Dequeue();
        m_StalledNode = nullptr;
        if (node != nullptr)
        {
            auto* request = static_cast<AsyncUploadRequest*>(node->payload[0]);
            m_SubmitNodePool->Push(node);
            // Counted as issued although no read was started, because FinishFailed adds one to the
            // finished count and the two must balance.
            ++m_IssuedCount;
            FinishFailed(*request);
        }
        return;
    }
    m_Ring = NewWithLabel<AsyncUploadRingBuffer>(MemoryLabel::GfxDevice, 16, "", __LINE__, data, size, true, MemoryLabel::GfxDevice);
    // Stores the size asked for and not the rounded one, so it compares directly with
    // m_WantedCapacity on the next call.
    m_BufferCapacity = static_cast<uint32_t>(m_WantedCapacity);
}

void AsyncUploadManager::IssueReads()
{
    if (m_Ring == nullptr)
        return;
    // The stalled request was submitted before those still in the queue, so it goes first.
    LockFreeQueueNode* node = m_StalledNode != nullptr ? m_StalledNode : m_SubmitQueue->Dequeue();
    m_StalledNode = nullptr;
    AsyncReadManager* reader = GetAsyncReadManager();
    while (node != nullptr)
    {
        auto* request = static_cast<AsyncUploadRequest*>(node->payload[0]);
        AsyncReadCommand& slot = m_Slots[m_NextSlotToIssue];
        const uint64_t total = ComputeRingBytes(*request);
        if (total > kMaxRingBytes)
        {
            // Sizes this large would wrap the ring's 32-bit positions: refused as a failed read.
            m_SubmitNodePool->Push(node);
            ++m_IssuedCount;
            FinishFailed(*request);
            node = m_SubmitQueue->Dequeue();
            continue;
        }
        // With a capacity of 4 MB, a request of 6 MB raises the wanted size to 6 MB.
        // AdjustRingBuffer builds the larger ring once the issued reads have finished.
        if (total >= m_BufferCapacity)
            m_WantedCapacity = std::max(m_WantedCapacity, total);
        // The slot is tested first, so no ring space is taken when all slots are busy.
        uint8_t* block = slot.GetStatus() == AsyncReadCommand::kAsyncReadNotIssued ? m_Ring->Allocate(static_cast<uint32_t>(total)) : nullptr;
        if (block == nullptr)
        {
            // Requests behind this one wait as well, even if they would fit, which keeps the
            // submission order.
            m_StalledNode = node;
            return;
        }
        request->ringBytes = static_cast<uint32_t>(total);
        request->data = block;
        const uint64_t mainBytes = request->imageSize * static_cast<uint64_t>(request->imageCount);
        if (request->packed & AsyncUploadBits::kMustConvert)
        {
            // For 36 bytes of 4-byte pixels and converted sets of 64 bytes each, scaled starts at
            // 40 and padded at 40 + 64 + 4 = 108. With the last gap that makes the 176 bytes of
            // ComputeRingBytes.
            request->scaled.data = block + mainBytes + GapBytes(request->format);
            request->padded.data = request->scaled.data + request->scaled.imageSize * request->scaled.imageCount + GapBytes(request->scaled.format);
        }
        slot.buffer = block;
        // Only the main data comes from the file; the gaps and the converted sets are not part of
        // the read.
        slot.size = mainBytes;
        slot.offset = request->fileOffset;
        slot.path = request->path;
        slot.userData = request;
        slot.kind = AsyncReadCommand::kAsyncRead;
        // The slot must be filled in before this call, as the reader may start on it at once.
        // Without a reader it is marked failed, and CollectFinishedReads disposes of the request
        // in the usual way.
        if (reader != nullptr)
            reader->Request(slot);
        else
            slot.status.store(AsyncReadCommand::kAsyncReadFailed, std::memory_order_release);
        ++m_IssuedCount;
        m_SubmitNodePool->Push(node);
        m_NextSlotToIssue = (m_NextSlotToIssue + 1) % kReadSlotCount;
        node = m_SubmitQueue->Dequeue();
    }
}

void AsyncUploadManager::WaitForOldestRead()
{
    if (m_SubmittedCount.load(std::memory_order_acquire) == 0)
        return;
    AsyncReadCommand& slot = m_Slots[m_NextSlotToComplete];
    // A free slot has no read to wait for, and a finished one needs collecting instead.
    if (slot.GetStatus() != AsyncReadCommand::kAsyncReadInProgress)
        return;
    // Waits for the read alone. Another AsyncResourceUpload call is needed to collect and upload
    // the result.
    if (AsyncReadManager* reader = GetAsyncReadManager())
        reader->WaitForCommand(slot);
}

AsyncUploadManager* GetAsyncUploadManager() { return s_Manager; }

void CreateAsyncUploadManager()
{
    if (s_Manager != nullptr)
        return;
    s_Manager = NewWithLabel<AsyncUploadManager>(MemoryLabel::Default, 16, "", __LINE__);
    // Static because the hooks are registered by address and must outlive this function.
    static const GfxAsyncUploadHooks deviceHooks{&HookUpload, &HookIsDone, &HookWaitOldest};
    SetGfxAsyncUploadHooks(&deviceHooks);
    static const PendingUploadHooks loadingHooks{&HookIsObjectUploadPending, &UpdateAsyncUploads, &HookWaitForObjectUpload};
    SetPendingUploadHooks(&loadingHooks);
}

void DestroyAsyncUploadManager()
{
    if (s_Manager == nullptr)
        return;
    // The hooks are withdrawn before the manager is deleted, so neither layer calls in during its
    // destruction.
    SetGfxAsyncUploadHooks(nullptr);
    SetPendingUploadHooks(nullptr);
    DeleteWithLabel(s_Manager, MemoryLabel::Default);
    s_Manager = nullptr;
}

void UpdateAsyncUploads()
{
    // The time slice and buffer size are read on each update, so a change of quality level applies
    // from the next call. With a device the work goes through it, and HookUpload leads back to the
    // manager.
    const QualitySetting& level = GetCurrentQualityLevel();
    if (IsGfxDevicePresent())
        GetGfxDevice().UploadAsyncResources(level.asyncUploadTimeSlice, level.asyncUploadBufferSize, 0);
    else if (s_Manager != nullptr)
        s_Manager->AsyncResourceUpload(level.asyncUploadTimeSlice, level.asyncUploadBufferSize, 0);
}

AsyncUploadHandle GetPendingTextureUpload(Object* object)
{
    // The null test must come first, since Is is called on the object.
    if (object == nullptr || !object->Is<Texture2D>())
        return AsyncUploadHandle();
    return static_cast<Texture2D*>(object)->GetAsyncUploadHandle();
}
