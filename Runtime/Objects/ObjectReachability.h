#pragma once

#include <cstdint>

// What an unused-asset collection hands the objects and the unload-roots callbacks: marking an
// instance id reachable queues its object for its own references, once; id 0 and ids that are no
// candidate do nothing. The collection itself lives with the player (Runtime/Player/UnusedAssetCollection).
class ObjectReachabilityMarker
{
public:
    virtual void MarkReachable(int32_t instanceID) = 0;

protected:
    ~ObjectReachabilityMarker() = default;
};
