#pragma once

#include <cstdint>

struct AsyncUploadRequest;

// The asynchronous upload manager sits above the device; the device's base upload operations reach
// it through these hooks, installed while the manager exists (null otherwise: the operations then
// do nothing).
struct GfxAsyncUploadHooks
{
    void (*upload)(int timeSliceMs, int bufferSizeMB, uint32_t stopTextureID);
    bool (*isUploadDone)(AsyncUploadRequest* request, uint32_t version);
    void (*waitForOldestRead)();
};

void SetGfxAsyncUploadHooks(const GfxAsyncUploadHooks* hooks);
const GfxAsyncUploadHooks* GetGfxAsyncUploadHooks();
