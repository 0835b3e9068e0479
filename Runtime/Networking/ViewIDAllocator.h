#pragma once

#include <cstdint>
#include <vector>

#include "Runtime/Networking/NetworkViewID.h"

// The allocated view-ID space in batches of consecutive numbers. The server keeps the owner of
// every batch it handed out; a client keeps the batches it was given and their free ranges.
class ViewIDAllocator
{
public:
    static constexpr uint32_t kDefaultBatchSize = 50;
    static constexpr uint32_t kDefaultMinimumViewIDs = 100;
    // Bounds against peers that ask or hand out batches without end: the server's owner table and a
    // client's own batches hold at most kMaximumBatches entries, and a batch index from the wire must
    // give IDs the compact form can carry.
    static constexpr uint32_t kMaximumBatches = 65536;

    struct Range
    {
        uint32_t first = 0;
        uint32_t count = 0;
    };

    void Initialize(uint32_t batchSize, uint32_t minimumViewIDs, int serverPlayer, int ownPlayer);
    // Client: a batch handed to this peer; false past the bounds above (nothing added).
    bool AddBatch(uint32_t batchIndex);
    // Server: the new batch's index, owned by player; UINT32_MAX once kMaximumBatches are handed out.
    uint32_t NewBatchFor(int player);
    int GetOwner(const NetworkViewID& viewID) const;

    const std::vector<int>& GetOwnerTable() const { return m_OwnerTable; }
    const std::vector<uint32_t>& GetOwnBatches() const { return m_OwnBatches; }
    const std::vector<Range>& GetFreeRanges() const { return m_FreeRanges; }
    uint32_t GetBatchSize() const { return m_BatchSize; }
    uint32_t GetMinimumViewIDs() const { return m_MinimumViewIDs; }
    uint32_t GetOutstandingRequests() const { return m_OutstandingRequests; }
    void AddOutstandingRequest() { ++m_OutstandingRequests; }
    void AnswerOutstandingRequest()
    {
        if (m_OutstandingRequests > 0)
            --m_OutstandingRequests;
    }
    int GetOwnPlayer() const { return m_OwnPlayer; }
    int GetServerPlayer() const { return m_ServerPlayer; }

private:
    std::vector<int> m_OwnerTable;
    std::vector<uint32_t> m_OwnBatches;
    std::vector<Range> m_FreeRanges;
    uint32_t m_BatchSize = kDefaultBatchSize;
    uint32_t m_MinimumViewIDs = kDefaultMinimumViewIDs;
    uint32_t m_OutstandingRequests = 0;
    int m_OwnPlayer = -1;
    int m_ServerPlayer = 0;
};
