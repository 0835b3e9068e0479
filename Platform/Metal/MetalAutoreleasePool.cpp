#include "Platform/Metal/MetalAutoreleasePool.h"

#include <vector>

namespace
{
// One list per thread; a pool is the tail past its mark. The list's destructor drains what no pool
// took when the thread ends.
struct ThreadPendingReleases
{
    std::vector<MTLObject*> objects;
    ~ThreadPendingReleases() { drainTo(0); }
    void drainTo(size_t mark)
    {
        // A release may run a destructor that autoreleases again: take one at a time.
        while (objects.size() > mark)
        {
            MTLObject* object = objects.back();
            objects.pop_back();
            object->release();
        }
    }
};
thread_local ThreadPendingReleases t_Pending;
} // namespace

void MTLObject::autorelease()
{
    t_Pending.objects.push_back(this);
}

MTLAutoreleasePool::MTLAutoreleasePool() : m_Mark(t_Pending.objects.size()) {}

MTLAutoreleasePool::~MTLAutoreleasePool()
{
    t_Pending.drainTo(m_Mark);
}

size_t MTLAutoreleasePool::pendingCount()
{
    return t_Pending.objects.size();
}
