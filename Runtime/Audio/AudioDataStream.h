#pragma once

#include <cstdint>
#include <mutex>

#include "Runtime/Foundation/Containers/dynamic_array.h"

// A download whose bytes grow over time, as a clip made from a URL reads it: the kit's stream thread
// reads while the producer appends. Every access happens between Lock and Unlock.
class AudioDataStream
{
public:
    virtual ~AudioDataStream() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // Bytes that have arrived so far.
    virtual uint64_t GetDownloadedBytes() const = 0;
    // Bytes of the whole download (known from its start).
    virtual uint64_t GetTotalSize() const = 0;
    // The bytes so far (valid while locked); null before the first arrives.
    virtual const uint8_t* GetData() const = 0;
    virtual bool IsDone() const = 0;
};

// A data stream filled by its producer with Append; sized for the whole download at creation.
class BufferedAudioDataStream final : public AudioDataStream
{
public:
    explicit BufferedAudioDataStream(uint64_t totalSize) : m_Total(totalSize), m_Bytes(MemoryLabel::AudioData)
    {
        m_Bytes.reserve(static_cast<size_t>(totalSize));
    }
    // Appends up to the total size; returns the bytes taken.
    size_t Append(const uint8_t* data, size_t size)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        const size_t room = static_cast<size_t>(m_Total) - m_Bytes.size();
        const size_t take = size < room ? size : room;
        // The storage was reserved whole: appending never moves bytes a reader holds.
        for (size_t i = 0; i < take; ++i)
            m_Bytes.push_back(data[i]);
        return take;
    }
    void Lock() override { m_Mutex.lock(); }
    void Unlock() override { m_Mutex.unlock(); }
    uint64_t GetDownloadedBytes() const override { return m_Bytes.size(); }
    uint64_t GetTotalSize() const override { return m_Total; }
    const uint8_t* GetData() const override { return m_Bytes.empty() ? nullptr : m_Bytes.data(); }
    bool IsDone() const override { return m_Bytes.size() == m_Total; }

private:
    uint64_t m_Total;
    dynamic_array<uint8_t> m_Bytes;
    std::mutex m_Mutex;
};
