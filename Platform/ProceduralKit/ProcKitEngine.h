#pragma once

// The kit's CPU render engine: a handle on one linked graph, its input descriptions and values, the
// outputs to compute, and a synchronous computation that hands each finished output to the caller's
// callback in a buffer from the caller's allocator. Node images are computed in rows shared among
// the threads the processor bytes allow; every pixel depends on its inputs alone, so the results are
// the same bytes whatever the thread count. One caller thread at a time per engine.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ProceduralKit/ProcKitPackage.h"

namespace ProcKit
{
// The allocation callback every output buffer comes from; null when it cannot allocate.
using AllocateFunction = void* (*)(size_t size, size_t alignment);

// The engine context: what every engine handle made on it shares.
struct Context
{
    AllocateFunction allocate = nullptr;
};

// One computed output: every mip level of RGBA8 pixels, level 0 first, bottom row first.
struct OutputTexture
{
    uint8_t* buffer = nullptr;
    size_t byteCount = 0;
    int width = 0;
    int height = 0;
    int mipCount = 0;
    int format = kOutputFormatRgba8;
};
using OutputCallback = void (*)(void* user, uint32_t outputUid, const OutputTexture& texture);

// An image input's pixels: RGBA8, bottom row first; the caller keeps them until the computation ends.
struct ImageValue
{
    const uint8_t* rgba = nullptr;
    int width = 0;
    int height = 0;
};

// The hardware-resources switch: a byte per processor (above 1: the engine may use it) and the bytes
// the cache of intermediate node images may hold (a budget of a few bytes empties it).
constexpr int kProcessorSlots = 32;
constexpr uint8_t kProcessorUnused = 1;
struct HardwareResources
{
    uint8_t processors[kProcessorSlots] = {};
    uint64_t memoryBudget = 0;
};

// Push flags of inputs and outputs.
constexpr uint32_t kPushOutputs = 2;
constexpr uint32_t kPushHint = 2048;

class Engine
{
public:
    // kStatusBadPackage when the linked data does not read as one graph.
    static Status Create(const Context& context, const uint8_t* linked, size_t size, std::unique_ptr<Engine>& engine, std::string& error);
    ~Engine();

    // The description of the input at index among those not fixed as constants; kStatusEndOfList past the last.
    Status GetInputDesc(uint32_t index, InputDesc& description) const;
    // Four floats (types 0-3), four 32-bit integers (4, 8-10) or an ImageValue (5); with kPushHint and
    // no value the input is only announced (nothing changes).
    Status PushInput(uint32_t index, int type, uint32_t flags, const void* value);
    // Adds outputs to the next computation (kPushOutputs, or with kPushHint a hint that changes nothing).
    Status PushOutputs(uint32_t flags, const uint32_t* uids, size_t count);
    // Computes every pushed output and hands each to the callback, in the order pushed; the pushed
    // outputs are then cleared. An allocation failure stops before anything is written.
    Status Compute(OutputCallback callback, void* user);
    // Drops pushed outputs that were not computed.
    void Flush();
    Status SetHardwareResources(const HardwareResources& resources);

    int GetThreadCount() const { return m_ThreadCount; }
    const Graph& GetGraph() const { return m_Graph; }
    // Bytes of node images the cache holds now.
    uint64_t GetCachedBytes() const { return m_CachedBytes; }
    // How many node images the last computation evaluated (the rest came from the cache).
    int GetLastEvaluatedNodes() const { return m_LastEvaluated; }

private:
    using Image = std::shared_ptr<const std::vector<float>>;
    struct CachedImage
    {
        uint64_t key = 0;
        Image pixels;
    };
    Engine() = default;
    // Every node the outputs need, in evaluation order, from the cache or computed; false on failure.
    bool EvaluateNodes(const std::vector<uint32_t>& needed, int width, int height, std::vector<Image>& images, std::vector<uint64_t>& keys);
    void EffectiveParameters(const Node& node, float parameters[kNodeParameterCount]) const;
    void TrimCache(uint64_t budget);
    bool OutputSize(const Output& output, int& width, int& height) const;

    Context m_Context;
    Graph m_Graph;
    std::vector<uint32_t> m_Listed;    // the graph indices of the inputs not fixed
    std::vector<float> m_Values;       // four per input
    std::vector<ImageValue> m_Images;  // one per input (image inputs only)
    std::vector<uint32_t> m_Pushed;    // output UIDs
    int m_ThreadCount = 1;
    uint64_t m_MemoryBudget = 0;
    uint64_t m_CachedBytes = 0;
    int m_LastEvaluated = 0;
    std::list<CachedImage> m_Cache; // most recently used first
};
} // namespace ProcKit
