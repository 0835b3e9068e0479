#include "Runtime/Networking/WWW.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Platform/iOS/AssetBundleStream.h"

namespace
{
char FoldASCII(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
} // namespace

bool WWWHeaderNameLess::operator()(const core::string& a, const core::string& b) const
{
    const size_t count = std::min(a.size(), b.size());
    for (size_t i = 0; i < count; ++i)
    {
        const unsigned char x = static_cast<unsigned char>(FoldASCII(a[i]));
        const unsigned char y = static_cast<unsigned char>(FoldASCII(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

void StatusHelper::ParseHeaders(const core::string& text)
{
    size_t position = 0;
    while (position < text.size() && (text[position] == ' ' || text[position] == '\t' || text[position] == '\r' || text[position] == '\n'))
        ++position;
    while (position < text.size())
    {
        size_t end = text.find_first_of("\r\n", position);
        if (end == core::string::npos)
            end = text.size();
        const core::string line = text.substr(position, end - position);
        position = end + 1;
        const size_t colon = line.find(':');
        if (line.empty() || colon == core::string::npos)
            continue;
        const core::string name = line.substr(0, colon);
        size_t valueStart = colon + 1;
        while (valueStart < line.size() && (line[valueStart] == ' ' || line[valueStart] == '\t'))
            ++valueStart;
        const core::string value = line.substr(valueStart);
        auto found = m_Headers.find(name);
        if (found == m_Headers.end())
        {
            m_Headers.emplace(name, value);
        }
        else
        {
            found->second += ",";
            found->second += value;
        }
    }
}

core::string StatusHelper::FormatHeaders() const
{
    core::string text;
    for (const auto& header : m_Headers)
    {
        text += header.first;
        text += ": ";
        text += header.second;
        text += "\r\n";
    }
    return text;
}

void DownloadHandler::Release()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        TAVIX_DELETE(this, MemoryLabel::WebRequest);
}

DownloadHandlerBuffer::DownloadHandlerBuffer() : m_Data(MemoryLabel::WebRequest) {}

bool DownloadHandlerBuffer::Grow(size_t capacity)
{
    if (capacity <= m_Data.capacity())
        return true;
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
    m_Retired.push_back(std::move(m_Data));
    m_Data = std::move(larger);
    return true;
}

uint32_t DownloadHandlerBuffer::ReceiveData(const uint8_t* bytes, uint32_t length)
{
    const size_t oldSize = m_Data.size();
    const size_t newSize = oldSize + length;
    if (newSize > m_Data.capacity() && !Grow(std::max(newSize, m_Data.capacity() * 2)))
        return 0;
    m_Data.resize_uninitialized(newSize);
    std::memcpy(m_Data.data() + oldSize, bytes, length);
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
    return std::min(1.0f, static_cast<float>(m_Data.size()) / static_cast<float>(m_Data.capacity()));
}

uint32_t UploadHandler::TransmitData(void* destination, uint32_t elementSize, uint32_t count)
{
    if (m_Data == nullptr)
        return kNoData;
    const uint64_t wanted = static_cast<uint64_t>(elementSize) * count;
    const uint32_t copied = static_cast<uint32_t>(std::min<uint64_t>(wanted, GetRemainingSize()));
    std::memcpy(destination, m_Data + m_Position, copied);
    m_Position += copied;
    return copied;
}

void UploadHandler::Release()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
        TAVIX_DELETE(this, MemoryLabel::WebRequest);
}

UploadHandlerRaw::UploadHandlerRaw(const uint8_t* bytes, uint32_t length)
{
    if (bytes == nullptr || length == 0)
        return;
    uint8_t* copy = static_cast<uint8_t*>(MemAlloc(length, 16, MemoryLabel::WebRequest, kAllocateOptionNone, "", __LINE__));
    std::memcpy(copy, bytes, length);
    m_Data = copy;
    m_Size = length;
}

UploadHandlerRaw::~UploadHandlerRaw()
{
    if (m_Data != nullptr)
        MemFree(const_cast<uint8_t*>(m_Data), MemoryLabel::WebRequest);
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
            created->SetPriority(m_Priority);
            created->Retain();
            m_Stream.store(created, std::memory_order_release);
        }
        else if (final || !MayBecomeArchiveStart(data, size))
        {
            m_StreamDecided = true;
        }
        UnlockPartialData();
    }
    AssetBundleStream* const stream = m_Stream.load(std::memory_order_relaxed); // set on this thread
    if (stream == nullptr)
        return;
    IRingLender* const lender = LendPartialData();
    const uint64_t size = GetPartialSize();
    const uint8_t* data = GetPartialData();
    // Fed in pieces the 32-bit lengths can carry.
    while (m_StreamFed < size)
    {
        const uint32_t piece = static_cast<uint32_t>(std::min<uint64_t>(size - m_StreamFed, 1u << 30));
        const bool last = final && m_StreamFed + piece == size;
        stream->FeedData(data + m_StreamFed, piece, last, lender);
        m_StreamFed += piece;
        m_FinalFed = m_FinalFed || last;
    }
    // Every byte went in without the flag: close the stream with an empty chunk.
    if (final && !m_FinalFed)
    {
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
    return stream != nullptr && stream->IsCached();
}

void WWW::SetPriority(int priority)
{
    m_Priority = priority;
    if (AssetBundleStream* stream = m_Stream.load(std::memory_order_acquire))
        stream->SetPriority(priority);
}
