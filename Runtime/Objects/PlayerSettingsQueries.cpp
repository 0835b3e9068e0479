/*
 * Publishes one pointer atomically: the release store pairs with the acquire load, so a reader
 * that gets the object sees it fully built.
 */
#include "Runtime/Objects/PlayerSettingsQueries.h"

#include <atomic>

namespace
{
std::atomic<const PlayerSettingsQueries*> s_PlayerSettingsQueries{nullptr};
}

const PlayerSettingsQueries* GetPlayerSettingsQueries()
{
    return s_PlayerSettingsQueries.load(std::memory_order_acquire);
}

void SetPlayerSettingsQueries(const PlayerSettingsQueries* queries)
{
    s_PlayerSettingsQueries.store(queries, std::memory_order_release);
}
