#include "Runtime/Player/UnusedAssetCollection.h"

#include <algorithm>

bool GenericSlowGarbageCollector::IsMarked(int32_t instanceID) const
{
    return std::binary_search(m_Marked.begin(), m_Marked.end(), instanceID);
}

bool GenericSlowGarbageCollector::PopPending(int32_t& instanceID)
{
    if (m_NextPending >= m_Pending.size())
        return false;
    instanceID = m_Pending[m_NextPending++];
    return true;
}

void MarkObjectReachable(int32_t instanceID, GenericSlowGarbageCollector& collector)
{
    if (instanceID == 0)
        return;
    const int32_t* at = std::lower_bound(collector.m_Marked.begin(), collector.m_Marked.end(), instanceID);
    if (at != collector.m_Marked.end() && *at == instanceID)
        return;
    collector.m_Marked.insert(static_cast<size_t>(at - collector.m_Marked.begin()), instanceID);
    collector.m_Pending.push_back(instanceID);
}
