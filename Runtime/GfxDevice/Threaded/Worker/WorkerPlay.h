#pragma once

#include "Runtime/GfxDevice/Threaded/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/Threaded/GfxDeviceWorker.h"

// One Play per command the worker performs, each with the payload type of its table row; the
// dispatch (GfxDeviceWorker.cpp) sees them all, so a row whose command has no Play fails to link.
#define TAVIX_GFX_WORKER_PLAY(id, name, use, then, payload) \
    template <>                                             \
    void GfxDeviceWorker::Play<kGfxCmd##name>(payload & c);
TAVIX_GFX_COMMANDS(TAVIX_GFX_WORKER_PLAY)
#undef TAVIX_GFX_WORKER_PLAY
