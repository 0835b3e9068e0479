/*
 * Keeps the colour space reader in an atomic pointer and calls it afresh on each query.
 */
#include "Runtime/Foundation/Curves/ActiveColorSpace.h"

#include <atomic>

namespace
{
std::atomic<ActiveColorSpaceSource> s_Source{nullptr};
} // namespace

void SetActiveColorSpaceSource(ActiveColorSpaceSource source)
{
    s_Source.store(source, std::memory_order_release);
}

int GetActiveColorSpace()
{
    // Loaded once, so the null check and the call use the same pointer.
    const ActiveColorSpaceSource source = s_Source.load(std::memory_order_acquire);
    return source != nullptr ? source() : kNoColorSpace;
}
