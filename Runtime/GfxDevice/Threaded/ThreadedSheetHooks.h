#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/GfxDevice/Threaded/DisplayListPatch.h"

class GfxDevice;
class ShaderPropertySheet;

// Property sheets belong to the materials above the device; the client copies one into the command
// stream and the worker applies the copy through these hooks, which the sheet's own code installs.
// Without them the client applies the caller's sheet on the back-end under the context hand-over.
struct ThreadedSheetHooks
{
    int32_t (*propertyCount)(const ShaderPropertySheet& sheet);
    size_t (*serializedSize)(const ShaderPropertySheet& sheet);
    void (*writeSerialized)(const ShaderPropertySheet& sheet, uint8_t* destination);
    // Builds a sheet over the bytes, applies it on the device and drops it; false for bytes that do
    // not form a sheet.
    bool (*applySerialized)(GfxDevice& device, const uint8_t* bytes, size_t size);
    // Writes one patch's arraySize elements, evaluated against the sheet (null: none) and the
    // current device's built-in values.
    void (*evaluatePatch)(DisplayListPatchKind kind, const DisplayListPatch& patch, const ShaderPropertySheet* sheet,
                          uint8_t* destination);
};

void SetThreadedSheetHooks(const ThreadedSheetHooks* hooks);
const ThreadedSheetHooks* GetThreadedSheetHooks();

// The values a display list call gives its patches, kind by kind in array order, into consecutive
// places of one block per kind (BlockSize bytes). Without the hooks the values are zero.
void EvaluateDisplayListPatches(const DisplayListPatches& patches, DisplayListPatchKind kind, const ShaderPropertySheet* sheet,
                                uint8_t* block);
