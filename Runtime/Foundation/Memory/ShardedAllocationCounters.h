#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Live bytes and block count of an allocator that many threads use without a lock. Each thread adds
// to its own cache line (a block freed on another thread is taken off there; the sums stay exact),
// so threads do not contend. Reads sum the shards; the peak is the highest sum a read has seen.
class ShardedAllocationCounters
{
public:
    void Add(size_t bytes)
    {
        Shard& shard = ThisThreadShard();
        shard.bytes.fetch_add(bytes, std::memory_order_relaxed);
        shard.count.fetch_add(1, std::memory_order_relaxed);
    }
    void Remove(size_t bytes)
    {
        Shard& shard = ThisThreadShard();
        shard.bytes.fetch_sub(bytes, std::memory_order_relaxed);
        shard.count.fetch_sub(1, std::memory_order_relaxed);
    }

    size_t Bytes() const
    {
        size_t sum = 0; // unsigned wrap-around cancels between shards
        for (const Shard& shard : m_Shards)
            sum += shard.bytes.load(std::memory_order_relaxed);
        size_t peak = m_PeakBytes.load(std::memory_order_relaxed);
        while (sum > peak && !m_PeakBytes.compare_exchange_weak(peak, sum, std::memory_order_relaxed))
        {
        }
        return sum;
    }
    int64_t Count() const
    {
        int64_t sum = 0;
        for (const Shard& shard : m_Shards)
            sum += shard.count.load(std::memory_order_relaxed);
        return sum;
    }
    size_t PeakBytes() const
    {
        Bytes();
        return m_PeakBytes.load(std::memory_order_relaxed);
    }

private:
    static constexpr int kShardCount = 16;

    struct alignas(64) Shard
    {
        std::atomic<size_t> bytes{0};
        std::atomic<int64_t> count{0};
    };

    Shard& ThisThreadShard()
    {
        static std::atomic<uint32_t> s_NextShard{0};
        thread_local const uint32_t t_Shard = s_NextShard.fetch_add(1, std::memory_order_relaxed) % kShardCount;
        return m_Shards[t_Shard];
    }

    Shard m_Shards[kShardCount];
    mutable std::atomic<size_t> m_PeakBytes{0};
};
