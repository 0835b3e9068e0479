/*
 * Ties each network view ID to a player through the batch its number falls in. NewBatchFor appends
 * to a table whose position is the batch index, while AddBatch records an index received from
 * elsewhere with its ID range. Initialize clears both records, so it has to run before batches are
 * added.
 */
#include "Runtime/Networking/ViewIDAllocator.h"

#include <algorithm>

void ViewIDAllocator::Initialize(uint32_t batchSize, uint32_t minimumViewIDs, int serverPlayer, int ownPlayer)
{
    m_OwnerTable.clear();
    m_OwnBatches.clear();
    m_FreeRanges.clear();
    m_BatchSize = batchSize;
    m_MinimumViewIDs = minimumViewIDs;
    m_ServerPlayer = serverPlayer;
    m_OwnPlayer = ownPlayer;
    m_OutstandingRequests = 0;
}

bool ViewIDAllocator::AddBatch(uint32_t batchIndex)
{
    // Computed in 64 bits so a huge index cannot wrap below the limit; with batch size 50, index 3
    // covers IDs 150 to 199.
    const uint64_t firstID = static_cast<uint64_t>(batchIndex) * m_BatchSize;
    if (m_OwnBatches.size() >= kMaximumBatches || firstID + m_BatchSize > NetworkViewID::kLongAllocatedMaximum + uint64_t{1})
        return false;
    m_OwnBatches.push_back(batchIndex);
    m_FreeRanges.push_back(Range{batchIndex * m_BatchSize, m_BatchSize});
    return true;
}

uint32_t ViewIDAllocator::NewBatchFor(int player)
{
    if (m_OwnerTable.size() >= kMaximumBatches)
        return UINT32_MAX;
    m_OwnerTable.push_back(player);
    return static_cast<uint32_t>(m_OwnerTable.size() - 1);
}

int ViewIDAllocator::GetOwner(const NetworkViewID& viewID) const
{
    if (viewID.m_Type == ViewIDTypeScene)
        return m_ServerPlayer;
    const uint32_t batch = m_BatchSize != 0 ? viewID.m_ID / m_BatchSize : 0;
    // Without own batches the owner table decides, and -1 means the batch was not handed out.
    if (m_OwnBatches.empty())
        return batch < m_OwnerTable.size() ? m_OwnerTable[batch] : -1;
    return std::find(m_OwnBatches.begin(), m_OwnBatches.end(), batch) != m_OwnBatches.end() ? m_OwnPlayer
                                                                                              : m_ServerPlayer;
}
