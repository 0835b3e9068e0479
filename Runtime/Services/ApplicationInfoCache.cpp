/*
 * Keeps one shared ApplicationInfoCache in a static holder and hands out its pointer through a
 * single accessor.
 */
#include "Runtime/Services/ApplicationInfoCache.h"

#include "Runtime/Foundation/Startup/StaticInstanceHolder.h"

namespace
{
StaticInstanceHolder<ApplicationInfoCache> s_ApplicationInfoCache(MemoryLabel::Manager, 16, "", "", kStaticInstanceCreateInInit);
} // namespace

ApplicationInfoCache* GetApplicationInfoCache()
{
    return s_ApplicationInfoCache.Get();
}
