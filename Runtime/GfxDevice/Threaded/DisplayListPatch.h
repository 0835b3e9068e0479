#pragma once

#include <cstdint>

#include "Runtime/Foundation/Containers/dynamic_array.h"

// A place in a display list's recorded bytes that takes a shader value again at every call.
struct DisplayListPatch
{
    // Values: the property's position within its kind in the call's sheet, -1 to look the name up.
    // Textures, buffers: the value's byte offset in the sheet's value buffer, -1 (texture: none;
    // buffer: look the name up).
    int32_t source;
    int32_t name; // FastPropertyName value; built-in names carry their tag bits
    uint64_t offset; // in the recorded bytes
    int32_t bindingIndex; // textures only
    uint16_t arraySize;
    uint16_t samplerIndex; // textures only
};
static_assert(sizeof(DisplayListPatch) == 24, "patches are 24-byte records");

// Patch kinds, in the order their values travel behind a call.
enum DisplayListPatchKind : int32_t
{
    kPatchFloat = 0,
    kPatchVector,
    kPatchMatrix,
    kPatchTexture,
    kPatchBuffer,
    kPatchKindCount
};
// Bytes of one element of each kind: float, vector, matrix, texture binding, buffer id.
constexpr uint32_t kPatchElementSize[kPatchKindCount] = {4, 16, 64, 12, 4};

// The five patch arrays and their element totals that a recording collects and a list keeps.
struct DisplayListPatches
{
    dynamic_array<DisplayListPatch> lists[kPatchKindCount];
    uint64_t totals[kPatchKindCount] = {};
    // Textures the writer could not patch (defaults): a recording holding one is not kept.
    int32_t unpatchableTextures = 0;

    void Add(DisplayListPatchKind kind, const DisplayListPatch& patch)
    {
        lists[kind].push_back(patch);
        totals[kind] += patch.arraySize;
    }
    // Empties the arrays; their storage stays for the next recording.
    void Clear()
    {
        for (int kind = 0; kind < kPatchKindCount; ++kind)
        {
            lists[kind].clear();
            totals[kind] = 0;
        }
        unpatchableTextures = 0;
    }
    bool Empty() const
    {
        for (const dynamic_array<DisplayListPatch>& list : lists)
            if (!list.empty())
                return false;
        return true;
    }
    // Bytes the values of one kind take behind a call.
    uint64_t BlockSize(int kind) const { return totals[kind] * kPatchElementSize[kind]; }
};
