/*
 * Keeps one process-wide pointer to the hook table and uses it to fill a display list's patch
 * values, one slice of the caller's block per patch.
 */
#include "Runtime/GfxDevice/Threaded/ThreadedSheetHooks.h"

#include <atomic>
#include <cstring>

namespace
{
std::atomic<const ThreadedSheetHooks*> s_Hooks{nullptr};
}

void SetThreadedSheetHooks(const ThreadedSheetHooks* hooks)
{
    // Pairs with the acquire load below: a thread that sees the pointer also sees what was written
    // to the table before this call.
    s_Hooks.store(hooks, std::memory_order_release);
}

const ThreadedSheetHooks* GetThreadedSheetHooks()
{
    return s_Hooks.load(std::memory_order_acquire);
}

void EvaluateDisplayListPatches(const DisplayListPatches& patches, DisplayListPatchKind kind, const ShaderPropertySheet* sheet,
                                uint8_t* block)
{
    const ThreadedSheetHooks* hooks = GetThreadedSheetHooks();
    for (const DisplayListPatch& patch : patches.lists[kind])
    {
        const size_t size = static_cast<size_t>(patch.arraySize) * kPatchElementSize[kind];
        if (hooks != nullptr && hooks->evaluatePatch != nullptr)
            hooks->evaluatePatch(kind, patch, sheet, block);
        else
            std::memset(block, 0, size);
        // Moves on by the full slice with or without hooks, so later patches keep their places.
        block += size;
    }
}
