#pragma once

#include <cstdint>

class DataBufferGLES;

// A compute buffer of the GLES device (GfxDeviceGLES::CreateComputeBuffer). Sequences are the device
// state's write numbers (DeviceStateGLES::sequence).
struct ComputeBufferGLES
{
    DataBufferGLES* buffer = nullptr; // count x stride bytes
    uint64_t count = 0;
    uint64_t stride = 0;
    uint32_t flags = 0;
    uint64_t lastWrite = 0; // last GPU or CPU write, 0 never
    DataBufferGLES* counterBuffer = nullptr; // the counter while it is not bound (4 bytes), null without one
    int32_t counterBinding = -1;
    uint32_t counterOffset = 0;
    int32_t sharedSlot = -1; // slot of the shared counter buffer holding the counter now
    uint64_t lastCounterWrite = 0;
};

// The shared atomic-counter buffer: 256 counters of 4 bytes, one slot each.
constexpr uint32_t kSharedCounterBufferSize = 1024;
constexpr int kSharedCounterSlots = 256;
constexpr uint32_t kCounterSize = 4;

// Data-buffer usages of compute storage and of the shared counter buffer.
constexpr uint32_t kBufferUsageCompute = 9;
constexpr uint32_t kBufferUsageCounter = 10;

// The largest compute buffer the device makes (its GL buffers are sized in 32 bits).
constexpr uint64_t kMaxComputeBufferBytes = 0xFFFFFFFFu;
