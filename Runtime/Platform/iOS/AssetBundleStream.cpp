/*
 * Runs downloaded asset bundles from their first chunk to a loaded bundle. CreateAssetBundleStream
 * links a record into a circular list, FeedData passes chunks to the load operation and marks the
 * data complete, and the player-loop step then runs the main-thread part, unlinks the record and
 * drops the list's reference. Flags pass progress between threads by release and acquire, while
 * the links, the reference count and the error text are guarded by the list mutex.
 */
#include "Runtime/Platform/iOS/AssetBundleStream.h"

#include "Runtime/FileSystem/AssetBundles/AssetBundleLoadOperation.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Startup/InitCleanup.h"
#include "Runtime/Foundation/Threads/Mutex.h"
#include "Runtime/Foundation/Threads/ThreadSleep.h"
#include "Runtime/Player/CachingManager.h"
#include "Runtime/Objects/PlayerLoopCallbacks.h"

namespace
{
Mutex g_ListMutex;
// Null before the first stream is made and again after cleanup, so each walk tests it before
// following links.
AssetBundleStream* g_Head = nullptr; // circular list head (sentinel)
} // namespace

void CleanupAssetBundleStreams(void*);

namespace
{
void InitAssetBundleStreams(void*)
{
    GetPlayerLoopCallbacks().entries[kLoopAssetBundleStreams] = &ProcessAssetBundleStreams;
}

InitCleanupRegistrar g_Registrar(&InitAssetBundleStreams, &CleanupAssetBundleStreams, 0, nullptr);
} // namespace

AssetBundleStream* CreateAssetBundleStream(const core::string& url, const Hash128& versionHash, uint32_t crc, bool useCache)
{
    AssetBundleStream* stream = TAVIX_NEW(AssetBundleStream, MemoryLabel::File);
    stream->m_Operation = TAVIX_NEW(AssetBundleLoadFromStreamAsyncOperation, MemoryLabel::File, url);
    if (useCache)
        stream->m_Operation->SetCacheEntryName(ComputeCacheEntryName(url, versionHash));
    stream->m_Operation->SetExpectedCrc(crc);
    stream->m_Operation->SetConvertOnThread(true);
    Mutex::AutoLock lock(g_ListMutex);
    if (g_Head == nullptr)
    {
        g_Head = TAVIX_NEW(AssetBundleStream, MemoryLabel::File);
        // The sentinel links to itself, so an empty list is g_Head->m_Next == g_Head, and linking
        // or unlinking needs no special case at the ends.
        g_Head->m_Next = g_Head->m_Previous = g_Head;
    }
    stream->m_References = 1;
    // Linked in just before the sentinel, that is at the tail, so the frame step visits records in
    // the order they were made.
    stream->m_Previous = g_Head->m_Previous;
    stream->m_Next = g_Head;
    g_Head->m_Previous->m_Next = stream;
    g_Head->m_Previous = stream;
    return stream;
}

AssetBundleStream::~AssetBundleStream() = default;

void AssetBundleStream::Retain()
{
    Mutex::AutoLock lock(g_ListMutex);
    ++m_References;
}

void AssetBundleStream::Release()
{
    {
        Mutex::AutoLock lock(g_ListMutex);
        // The count falls and the record leaves the list under one lock, so a walk cannot meet a
        // record whose count is already 0. Null links mean it was unlinked earlier.
        if (--m_References > 0)
            return;
        if (m_Previous != nullptr)
        {
            m_Previous->m_Next = m_Next;
            m_Next->m_Previous = m_Previous;
            m_Previous = m_Next = nullptr;
        }
    }
    if (m_Operation != nullptr)
    {
        m_Operation->Release();
        m_Operation->Release();
        m_Operation = nullptr;
    }
    TAVIX_DELETE(this, MemoryLabel::File);
}

void AssetBundleStream::SetError(const core::string& text)
{
    {
        Mutex::AutoLock lock(g_ListMutex);
        m_Error = text;
    }
    // Set after the text is stored, so a thread that sees IsFailed finds the message with
    // GetError.
    m_Failed.store(true, std::memory_order_release);
}

core::string AssetBundleStream::GetError() const
{
    Mutex::AutoLock lock(g_ListMutex);
    return m_Error;
}

void AssetBundleStream::FeedData(const uint8_t* bytes, uint32_t length, bool final, IRingLender* lender)
{
    m_BytesReceived += length;
    // After a failure further chunks are still counted but no longer reach the operation.
    if (!IsFailed() && !m_Operation->FeedData(bytes, length, lender))
        SetError(m_Operation->GetErrorMessage());
    if (final && !IsFailed())
    {
        if (m_Operation->FinishData())
            m_Cached.store(!m_Operation->GetCacheEntryName().empty(), std::memory_order_release);
        else
            SetError(m_Operation->GetErrorMessage());
    }
    // Stored last, on failure too: a thread that reads it as true also sees the m_Cached or error
    // written above, and WaitForData stops sleeping in either case.
    if (final)
        m_DataComplete.store(true, std::memory_order_release);
}

void AssetBundleStream::Cancel()
{
    if (m_DataComplete.load(std::memory_order_acquire) || m_Operation == nullptr)
        return;
    // The operation takes the error first because its message is what the record copies.
    m_Operation->SetError(kAssetBundleLoadCancelled, nullptr);
    SetError(m_Operation->GetErrorMessage());
    m_DataComplete.store(true, std::memory_order_release);
}

bool AssetBundleStream::IsDone() const
{
    // A failure counts as done at once, even while bytes still arrive; success needs both the last
    // byte and the main-thread step.
    return IsFailed() || (m_DataComplete.load(std::memory_order_acquire) && m_Finished.load(std::memory_order_acquire));
}

uint64_t AssetBundleStream::GetStreamSize() const
{
    return m_Operation != nullptr ? m_Operation->GetExpectedSize() : 0;
}

void AssetBundleStream::SetPriority(int priority)
{
    if (m_Operation != nullptr)
        m_Operation->SetPriority(priority);
}

void AssetBundleStream::WaitForData()
{
    while (!m_DataComplete.load(std::memory_order_acquire))
        ThreadSleep(0.001);
    // This can drop the list's reference, so a caller that uses the record afterwards needs a
    // reference of its own.
    ProcessAssetBundleStream(this);
}

void ProcessAssetBundleStream(AssetBundleStream* stream)
{
    // A record already finished through WaitForData returns here, so its main-thread step is not
    // run again.
    if (stream->m_Operation == nullptr || stream->m_Finished.load(std::memory_order_acquire))
        return;
    const bool failed = stream->IsFailed();
    if (!failed && !stream->m_DataComplete.load(std::memory_order_acquire))
        return;
    if (!failed)
    {
        // The written archive becomes a loaded bundle here, on the main thread.
        if (!stream->m_Operation->RunMainThreadStep())
            stream->SetError(stream->m_Operation->GetErrorMessage());
        // Set even when the step failed, since the step is not retried.
        stream->m_Finished.store(true, std::memory_order_release);
    }
    // A failed record is never finished, but the list lets it go so its download folder is not
    // held until shutdown.
    bool listed;
    {
        Mutex::AutoLock lock(g_ListMutex);
        // Only the call that finds the record still linked drops the list's reference, so it is
        // dropped once. That Release may free the record, so nothing touches it afterwards.
        listed = stream->m_Previous != nullptr;
        if (listed)
        {
            stream->m_Previous->m_Next = stream->m_Next;
            stream->m_Next->m_Previous = stream->m_Previous;
            stream->m_Previous = stream->m_Next = nullptr;
        }
    }
    if (listed)
        stream->Release();
}

void ProcessAssetBundleStreams()
{
    Mutex::AutoLock lock(g_ListMutex);
    if (g_Head == nullptr)
        return;
    for (AssetBundleStream* stream = g_Head->m_Next; stream != g_Head;)
    {
        // Read before processing, which may unlink and free the current record.
        AssetBundleStream* next = stream->m_Next;
        ProcessAssetBundleStream(stream);
        stream = next;
    }
}

void CleanupAssetBundleStreams(void*)
{
    PlayerLoopCallback& hook = GetPlayerLoopCallbacks().entries[kLoopAssetBundleStreams];
    // Cleared only while it still holds this function, so a different callback in the slot stays.
    if (hook == &ProcessAssetBundleStreams)
        hook = nullptr;
    Mutex::AutoLock lock(g_ListMutex);
    if (g_Head == nullptr)
        return;
    // Drops just the list's reference: a record retained elsewhere lives on with null links, and
    // its last Release then skips the unlinking.
    while (g_Head->m_Next != g_Head)
    {
        AssetBundleStream* stream = g_Head->m_Next;
        stream->m_Previous->m_Next = stream->m_Next;
        stream->m_Next->m_Previous = stream->m_Previous;
        stream->m_Previous = stream->m_Next = nullptr;
        stream->Release();
    }
    TAVIX_DELETE(g_Head, MemoryLabel::File);
    g_Head = nullptr;
}
