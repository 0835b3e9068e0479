/*
 * Carries request bodies out and response bodies in, and turns a download that begins with an
 * archive signature into an asset-bundle stream while it is still arriving. FeedAssetBundleStream
 * inspects the start of the received bytes until it can decide, creates the stream on a match and
 * then passes on whatever was not yet fed. From then on the done state, and the error when none
 * was set, come from the stream. Its pointer is atomic because the receiving thread stores it
 * while other threads read it. CallWhenDone polls the done state through repeated delayed calls.
 */
#include "Runtime/Networking/WWW.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Foundation/Utilities/TimeSinceStartup.h"
#include "Runtime/Foundation/Utilities/Version.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/ScriptingGCHandle.h"
#include "Runtime/Platform/iOS/AssetBundleStream.h"

DownloadHandler::~DownloadHandler()
{
    ScriptingGCHandleFree(m_ScriptHandle);
}

void DownloadHandler::Release()
{
    // The acquire-release order makes writes by threads that released earlier visible here before
    // the destructor runs.
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        TAVIX_DELETE(this, MemoryLabel::WebRequest);
}

DownloadHandlerBuffer::DownloadHandlerBuffer() : m_Data(MemoryLabel::WebRequest) {}

bool DownloadHandlerBuffer::Grow(size_t capacity)
{
    if (capacity <= m_Data.capacity())
        return true;
    // Storage that was not lent, or holds no bytes, has no reader, so reserve may move it.
    if (!m_Lent || m_Data.empty())
    {
        m_Data.reserve(capacity);
        return m_Data.capacity() >= capacity;
    }
    dynamic_array<uint8_t> larger(m_Data.get_label());
    larger.reserve(capacity);
    if (larger.capacity() < capacity)
        return false;
    larger.assign(m_Data.begin(), m_Data.end());
    // The old storage is parked instead of freed because the borrower still reads through pointers
    // into it; new bytes go only to the larger copy.
    m_Retired.push_back(std::move(m_Data));
    m_Data = std::move(larger);
    return true;
}

uint32_t DownloadHandlerBuffer::ReceiveData(const uint8_t* bytes, uint32_t length)
{
    const size_t oldSize = m_Data.size();
    const size_t newSize = oldSize + length;
    // Doubling keeps the number of copies low for many small chunks: with 90 bytes in a capacity
    // of 100, a chunk of 20 needs 110 and grows the array to 200. On failure nothing is appended
    // and the earlier bytes stay.
    if (newSize > m_Data.capacity() && !Grow(std::max(newSize, m_Data.capacity() * 2)))
        return 0;
    m_Data.resize_uninitialized(newSize);
    std::memcpy(m_Data.data() + oldSize, bytes, length);
    AddReceivedBytes(length);
    return length;
}

void DownloadHandlerBuffer::ReceiveContentLength(uint64_t length)
{
    if (length == 0)
        return;
    m_LengthAnnounced = true;
    Grow(static_cast<size_t>(length));
}

IRingLender* DownloadHandlerBuffer::LendReceivedBytes()
{
    if (!m_LengthAnnounced)
        return nullptr;
    m_Lent = true;
    return this;
}

float DownloadHandlerBuffer::GetProgress() const
{
    if (IsDone())
        return 1.0f;
    if (m_Data.capacity() == 0)
        return 0.0f;
    // Without an announced length the capacity is only the current room, so the value can fall
    // when the array doubles: 100 of 100 bytes gives 1, then 110 of 200 gives 0.55.
    return std::min(1.0f, static_cast<float>(m_Data.size()) / static_cast<float>(m_Data.capacity()));
}

UploadHandler::~UploadHandler()
{
    ScriptingGCHandleFree(m_ScriptHandle);
}

void UploadHandler::Release()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        TAVIX_DELETE(this, MemoryLabel::WebRequest);
}

UploadHandlerRaw::UploadHandlerRaw(const uint8_t* bytes, uint64_t length)
{
    if (bytes == nullptr || length == 0)
        return;
    m_Data = static_cast<uint8_t*>(MemAlloc(static_cast<size_t>(length), 16, MemoryLabel::WebRequest, kAllocateOptionNone, "", __LINE__));
    std::memcpy(m_Data, bytes, static_cast<size_t>(length));
    m_Length = length;
}

UploadHandlerRaw::~UploadHandlerRaw()
{
    if (m_Data != nullptr)
        MemFree(m_Data, MemoryLabel::WebRequest);
    m_Data = nullptr;
    m_Length = 0;
    m_Position = 0;
}

uint32_t UploadHandlerRaw::TransmitData(void* destination, uint32_t elementSize, uint32_t count)
{
    if (m_Data == nullptr || m_Length == 0)
        return kNoData;
    if (m_Position >= m_Length)
        return 0;
    const uint64_t wanted = static_cast<uint64_t>(elementSize) * count;
    // Capped below kNoData so a byte count cannot be mistaken for the answer that there is no
    // body. With 10 bytes, position 8 and 4 wanted, 2 are copied and the next call returns 0.
    const uint32_t copied = static_cast<uint32_t>(std::min<uint64_t>({wanted, m_Length - m_Position, kNoData - 1}));
    std::memcpy(destination, m_Data + m_Position, copied);
    m_Position += copied;
    return copied;
}

HttpHeaderMap WWW::HeadersForRequest(const char* url, const HttpHeaderMap& headers)
{
    HttpHeaderMap copied(headers);
    // Exactly "http" in the first four characters: also "https", never "HTTP" or a shorter URL.
    if (url != nullptr && std::strncmp(url, "http", 4) == 0)
        copied["X-Tavix-Version"] = kTavixVersionString;
    return copied;
}

WWW::WWW(bool useCache, const Hash128& versionHash, uint32_t crc) : m_UseCache(useCache), m_VersionHash(versionHash), m_Crc(crc) {}

WWW::~WWW()
{
    if (AssetBundleStream* stream = m_Stream.load(std::memory_order_acquire))
    {
        stream->Cancel(); // a download that stopped short
        stream->Release();
    }
}

void WWW::CancelAssetBundleStream()
{
    if (AssetBundleStream* stream = m_Stream.load(std::memory_order_acquire))
        stream->Cancel();
}

void WWW::Release()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        TAVIX_DELETE(this, MemoryLabel::WebRequest);
}

const char* WWW::GetError()
{
    Mutex::AutoLock lock(m_ErrorMutex);
    if (m_Error.empty())
    {
        AssetBundleStream* stream = m_Stream.load(std::memory_order_acquire);
        // The stream's text is copied into m_Error, so the returned pointer refers to this
        // request's own string and later calls find the same text.
        if (stream != nullptr && stream->IsFailed())
            m_Error = stream->GetError() + " URL: " + GetUrl();
    }
    return m_Error.empty() ? nullptr : m_Error.c_str();
}

void WWW::SetError(const core::string& text)
{
    Mutex::AutoLock lock(m_ErrorMutex);
    m_Error = text;
}

bool WWW::IsDone()
{
    if (AssetBundleStream* stream = m_Stream.load(std::memory_order_acquire))
        return stream->IsDone();
    return IsDownloadDone();
}

bool IsAssetBundleArchiveStart(const uint8_t* bytes, uint64_t size)
{
    static const char* const kSignatures[] = {"TavixFS", "TavixWeb", "TavixRaw", "TavixArchive"};
    for (const char* signature : kSignatures)
    {
        // Counting the zero means "TavixFS" needs 8 matching bytes, so text that merely continues
        // after those letters is not taken for an archive.
        const size_t length = std::strlen(signature) + 1; // with its zero
        if (size >= length && std::memcmp(bytes, signature, length) == 0)
            return true;
    }
    return false;
}

namespace
{
// Whether more bytes could still make these a signature.
bool MayBecomeArchiveStart(const uint8_t* bytes, uint64_t size)
{
    static const char* const kSignatures[] = {"TavixFS", "TavixWeb", "TavixRaw", "TavixArchive"};
    for (const char* signature : kSignatures)
    {
        const size_t length = std::strlen(signature) + 1;
        // Six bytes "TavixF" still match the start of a signature, "TavixZ" match none. With no
        // bytes yet the comparison covers nothing and succeeds, so an empty download stays
        // undecided.
        if (size < length && std::memcmp(bytes, signature, static_cast<size_t>(size)) == 0)
            return true;
    }
    return false;
}
} // namespace

void WWW::FeedAssetBundleStream(bool final)
{
    if (!m_StreamDecided)
    {
        LockPartialData();
        const uint8_t* data = GetPartialData();
        const uint64_t size = GetPartialSize();
        if (IsAssetBundleArchiveStart(data, size))
        {
            m_StreamDecided = true;
            AssetBundleStream* created = CreateAssetBundleStream(GetUrl(), m_VersionHash, m_Crc, m_UseCache);
            // A priority set before the stream existed was only stored in m_Priority, so it is
            // handed over here.
            created->SetPriority(m_Priority);
            // This reference belongs to the request and is given back in the destructor.
            created->Retain();
            m_Stream.store(created, std::memory_order_release);
        }
        else if (final || !MayBecomeArchiveStart(data, size))
        {
            // Decided without a stream: the data is no archive, or ended too early to be one, and
            // later calls return without inspecting it again.
            m_StreamDecided = true;
        }
        UnlockPartialData();
    }
    AssetBundleStream* const stream = m_Stream.load(std::memory_order_relaxed); // set on this thread
    if (stream == nullptr)
        return;
    // Asked before any pointer goes to the stream: a lender such as DownloadHandlerBuffer must
    // know of the loan before its array next grows, or growing could move the bytes being read.
    IRingLender* const lender = LendPartialData();
    const uint64_t size = GetPartialSize();
    const uint8_t* data = GetPartialData();
    // Fed in pieces the 32-bit lengths can carry.
    while (m_StreamFed < size)
    {
        // At most 1 GiB per piece: 2.5 GiB of new data goes in as 1, 1 and 0.5 GiB, and only the
        // third piece can carry the final flag.
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(size - m_StreamFed, 1u << 30));
        const bool last = final && m_StreamFed + piece == size;
        stream->FeedData(data + m_StreamFed, piece, last, lender);
        // Kept between calls, so the next chunk is fed from where this one stopped.
        m_StreamFed += piece;
        m_FinalFed = m_FinalFed || last;
    }
    // Every byte went in without the flag: close the stream with an empty chunk.
    if (final && !m_FinalFed)
    {
        // Happens when the final call brings no new bytes. The flag also keeps a repeated final
        // call from closing the stream twice.
        m_FinalFed = true;
        stream->FeedData(nullptr, 0, true);
    }
}

uint64_t WWW::GetStreamSize() const
{
    AssetBundleStream* stream = m_Stream.load(std::memory_order_acquire);
    return stream != nullptr ? stream->GetStreamSize() : 0;
}

bool WWW::IsCached() const
{
    AssetBundleStream* stream = m_Stream.load(std::memory_order_acquire);
    return stream != nullptr ? stream->IsCached() : m_UseCache;
}

void WWW::SetPriority(int priority)
{
    m_Priority = priority;
    if (AssetBundleStream* stream = m_Stream.load(std::memory_order_acquire))
        stream->SetPriority(priority);
}

namespace
{
// What one WWW::CallWhenDone keeps while its delayed call waits.
struct DoneCall
{
    // May be null, in which case the callback runs at the first poll.
    WWW* request;
    WWW::DoneCallback callback;
    WWW::DoneCleanup cleanup;
    void* userData;
};

// The second clock, first run no earlier than the next frame.
constexpr int kDoneCallMode = FramePass | NotBeforeNextFrame;
// A negative interval repeats at every update.
constexpr float kDoneCallEveryUpdate = -1.0f;

int IsThisDoneCall(void* callUserData, void* record)
{
    // One object can have several of these calls waiting on the same function, so the record's
    // address picks out the one to cancel.
    return callUserData == record ? 1 : 0;
}

bool PollDoneCall(Object* object, void* userData)
{
    DoneCall* call = static_cast<DoneCall*>(userData);
    if (call->request != nullptr && !call->request->IsDone())
        return false;
    call->callback(object, call->userData);
    // The call repeats until cancelled. Cancelling comes after the callback because it can lead to
    // DiscardDoneCall, which deletes the record the callback's arguments are read from.
    if (DelayedCallManager* calls = GetDelayedCallManagerPtr())
        calls->CancelCalls(object != nullptr ? object->GetInstanceID() : 0, &PollDoneCall, &IsThisDoneCall, call);
    return false;
}

void DiscardDoneCall(void* userData)
{
    DoneCall* call = static_cast<DoneCall*>(userData);
    if (call->request != nullptr)
        call->request->Release();
    // Runs before the record is deleted, since userData is stored in it.
    if (call->cleanup != nullptr)
        call->cleanup(call->userData);
    TAVIX_DELETE(call, MemoryLabel::WebRequest);
}
} // namespace

void WWW::CallWhenDone(WWW* request, DoneCallback callback, Object* object, void* userData, DoneCleanup cleanup)
{
    DelayedCallManager* calls = GetDelayedCallManagerPtr();
    if (calls == nullptr || callback == nullptr)
    {
        ErrorString("WWW::CallWhenDone needs the delayed-call manager and a callback");
        // The caller hands over userData even when the call is refused, so the cleanup runs here
        // as well.
        if (cleanup != nullptr)
            cleanup(userData);
        return;
    }
    // Taken before scheduling so the request outlives every poll; DiscardDoneCall gives it back.
    if (request != nullptr)
        request->Retain();
    DoneCall* call = TAVIX_NEW(DoneCall, MemoryLabel::WebRequest, DoneCall{request, callback, cleanup, userData});
    calls->ScheduleCall(&PollDoneCall, object != nullptr ? object->GetInstanceID() : 0, call, &DiscardDoneCall, kDoneCallMode, 0.0f,
                        kDoneCallEveryUpdate);
}

double EstimateRemainingTime(int32_t received, int32_t expected, double startTime)
{
    constexpr double kMinimumElapsed = 0.1;
    const double remaining = std::max<int32_t>(0, expected - received);
    const double elapsed = std::max(kMinimumElapsed, GetTimeSinceStartup() - startTime);
    // 500 of 2000 bytes after 5 s give 100 bytes per second and 15 s left. After only 0.02 s the
    // 0.1 s floor applies: 5000 per second and 0.3 s left, which damps the first estimates.
    const double rate = received / elapsed;
    return remaining / rate; // infinite before the first byte
}
