/*
 * Renders the outputs of one procedural graph on the CPU and hands them out as RGBA8 mip chains.
 * Input values and output UIDs are pushed first; Compute then sizes the outputs, evaluates the
 * nodes they reach once per distinct size, and converts the float images to bytes. Node images are
 * kept in a most-recently-used list under a hash of everything that shapes them, so after an input
 * change the nodes that do not depend on it can be reused. That cache stays empty until
 * SetHardwareResources gives it a budget, because the budget starts at 0.
 */
#include "Platform/ProceduralKit/ProcKitEngine.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <thread>
#include <utility>

#include "Platform/ProceduralKit/ProcKitNodes.h"

namespace ProcKit
{
namespace
{
constexpr size_t kBufferAlignment = 16;
constexpr uint64_t kHashStart = 0xCBF29CE484222325ull;
constexpr uint64_t kHashPrime = 0x100000001B3ull;

// Folds bytes into a running hash, one xor and multiply per byte. The result of one call is the
// start of the next, so the order of the calls is part of the key.
uint64_t Mix(uint64_t hash, const void* data, size_t size)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * kHashPrime;
    return hash;
}

// Casting a float outside the int range is undefined, so NaN becomes 0 and the ends are clamped
// first. The upper test uses >= because 2147483647.0f is rounded to 2147483648, which no longer
// fits.
int32_t SaturatingInt(float value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0f)
        return 2147483647;
    if (value <= -2147483648.0f)
        return -2147483647 - 1;
    return static_cast<int32_t>(value);
}

// Runs rows [0, height) of work on up to threads threads, in contiguous bands.
template <class Work>
void ForRows(int height, int threads, const Work& work)
{
    // Needs a height of at least 1, or the clamp bounds would cross. No thread is left without a
    // row.
    threads = std::clamp(threads, 1, height);
    if (threads == 1)
    {
        work(0, height);
        return;
    }
    std::vector<std::thread> helpers;
    helpers.reserve(static_cast<size_t>(threads - 1));
    // Multiplying before dividing makes neighbouring bands meet without gap or overlap. Height 10
    // on 4 threads gives rows 0-2, 2-5, 5-7 and 7-10, each end excluded.
    for (int band = 1; band < threads; ++band)
        helpers.emplace_back([&work, band, height, threads] { work(height * band / threads, height * (band + 1) / threads); });
    // The calling thread takes band 0 itself, which is why one helper fewer than the thread count
    // is started.
    work(0, height / threads);
    // The helpers hold references to work and to what it captured from the caller, so they must
    // end before this returns.
    for (std::thread& helper : helpers)
        helper.join();
}

// Maps 0..1 to 0..255 with rounding, so 0.5 gives 128. The argument order matters for NaN: max(0,
// NaN) yields its first argument, so NaN becomes 0.
uint8_t ToByte(float value) { return static_cast<uint8_t>(std::lround(std::min(1.0f, std::max(0.0f, value)) * 255.0f)); }
} // namespace

Status Engine::Create(const Context& context, const uint8_t* linked, size_t size, std::unique_ptr<Engine>& engine, std::string& error)
{
    Package package;
    const Status status = ReadPackage(linked, size, package, error);
    if (status != kStatusOk)
        return status;
    if (package.graphs.size() != 1)
    {
        error = "linked data holds " + std::to_string(package.graphs.size()) + " graphs, not one";
        return kStatusBadPackage;
    }
    // The caller's engine is replaced only after the package has passed both checks; a failure
    // leaves it as it was.
    engine.reset(new Engine());
    engine->m_Context = context;
    engine->m_Graph = std::move(package.graphs[0]);
    const size_t inputs = engine->m_Graph.inputs.size();
    engine->m_Values.resize(inputs * 4);
    engine->m_Images.resize(inputs);
    for (size_t i = 0; i < inputs; ++i)
    {
        std::memcpy(&engine->m_Values[i * 4], engine->m_Graph.inputs[i].defaults, sizeof(float) * 4);
        // Callers number the inputs without the constants. With inputs 0, 1 and 2 where 1 is
        // constant, the list is {0, 2}, and listed index 1 means graph input 2.
        if (!engine->m_Graph.inputs[i].constant)
            engine->m_Listed.push_back(static_cast<uint32_t>(i));
    }
    return kStatusOk;
}

Engine::~Engine() = default;

Status Engine::GetInputDesc(uint32_t index, InputDesc& description) const
{
    if (index >= m_Listed.size())
        return kStatusEndOfList;
    description = m_Graph.inputs[m_Listed[index]];
    return kStatusOk;
}

Status Engine::PushInput(uint32_t listed, int type, uint32_t flags, const void* value)
{
    // Index and type are checked even for a hint, while the value may be null only for a hint.
    if (listed >= m_Listed.size() || type != m_Graph.inputs[m_Listed[listed]].type)
        return kStatusBadArgument;
    const uint32_t index = m_Listed[listed];
    if ((flags & kPushHint) != 0)
        return kStatusOk;
    if (value == nullptr)
        return kStatusBadArgument;
    if (type == kInputImage)
    {
        // Copies the pointer and size, not the pixels; EvaluateNodes reads those later, during
        // Compute.
        m_Images[index] = *static_cast<const ImageValue*>(value);
        return kStatusOk;
    }
    float* destination = &m_Values[static_cast<size_t>(index) * 4];
    // Integers are stored as floats so that all inputs share one table and can be bound to node
    // parameters alike. Sizes and seeds go back through SaturatingInt.
    if (IsIntegerInputType(type))
    {
        int32_t integers[4];
        std::memcpy(integers, value, sizeof(integers));
        for (int c = 0; c < 4; ++c)
            destination[c] = static_cast<float>(integers[c]);
    }
    else
        std::memcpy(destination, value, sizeof(float) * 4);
    return kStatusOk;
}

Status Engine::PushOutputs(uint32_t flags, const uint32_t* uids, size_t count)
{
    if ((flags & kPushHint) != 0)
        return kStatusOk;
    if ((flags & kPushOutputs) == 0 || (count > 0 && uids == nullptr))
        return kStatusBadArgument;
    // Each UID is looked up before it is stored, so Compute can use FindOutput's result as an
    // index unchecked. A UID pushed twice is computed once. When an unknown UID ends the loop,
    // those before it stay pushed.
    for (size_t i = 0; i < count; ++i)
    {
        if (m_Graph.FindOutput(uids[i]) < 0)
            return kStatusBadArgument;
        if (std::find(m_Pushed.begin(), m_Pushed.end(), uids[i]) == m_Pushed.end())
            m_Pushed.push_back(uids[i]);
    }
    return kStatusOk;
}

void Engine::Flush() { m_Pushed.clear(); }

Status Engine::SetHardwareResources(const HardwareResources& resources)
{
    int used = 0;
    // Processor bytes 2, 2, 1, 0 count as two threads. With none usable the engine still runs on
    // one.
    for (uint8_t processor : resources.processors)
        used += processor > kProcessorUnused ? 1 : 0;
    m_ThreadCount = std::max(1, used);
    m_MemoryBudget = resources.memoryBudget;
    // A smaller budget takes effect at once, not at the next computation.
    TrimCache(m_MemoryBudget);
    return kStatusOk;
}

// The size input holds base-2 logarithms: values 3 and 2 mean 8 x 4 pixels. They are range-checked
// before the shifts, since shifting by a negative or too large count is undefined.
bool Engine::OutputSize(const Output& output, int& width, int& height) const
{
    width = height = 1 << kDefaultOutputSizeLog2;
    if (output.sizeInput == kNoInput)
        return true;
    const float* value = &m_Values[static_cast<size_t>(output.sizeInput) * 4];
    const int32_t log2Width = SaturatingInt(value[0]);
    const int32_t log2Height = SaturatingInt(value[1]);
    if (log2Width < 0 || log2Height < 0 || log2Width > kMaxOutputSizeLog2 || log2Height > kMaxOutputSizeLog2)
        return false;
    width = 1 << log2Width;
    height = 1 << log2Height;
    return true;
}

// Starts from the node's own parameters and overwrites the bound ones with current input values. A
// binding to input 2, component 1 reads m_Values[9]. If two bindings name one parameter, the later
// one wins.
void Engine::EffectiveParameters(const Node& node, float parameters[kNodeParameterCount]) const
{
    std::memcpy(parameters, node.parameters, sizeof(float) * kNodeParameterCount);
    for (const Binding& binding : node.bindings)
        parameters[binding.parameter] = m_Values[static_cast<size_t>(binding.input) * 4 + binding.component];
}

// Drops images from the back, the least recently used end. Pixels are shared, so an image that a
// running computation still holds outlives its cache entry.
void Engine::TrimCache(uint64_t budget)
{
    while (!m_Cache.empty() && m_CachedBytes > budget)
    {
        m_CachedBytes -= m_Cache.back().pixels->size() * sizeof(float);
        m_Cache.pop_back();
    }
}

// Fills images and keys, both indexed by node. It relies on the graph's order placing sources
// before their users, because a node reads its sources' keys and pixels as it is reached.
bool Engine::EvaluateNodes(const std::vector<uint32_t>& needed, int width, int height, std::vector<Image>& images, std::vector<uint64_t>& keys)
{
    const size_t pixelFloats = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    for (uint32_t index : m_Graph.order)
    {
        if (std::find(needed.begin(), needed.end(), index) == needed.end())
            continue;
        const Node& node = m_Graph.nodes[index];
        const uint32_t randomSeed = node.seedInput != kNoInput ? static_cast<uint32_t>(SaturatingInt(m_Values[static_cast<size_t>(node.seedInput) * 4])) : 0;
        float parameters[kNodeParameterCount];
        EffectiveParameters(node, parameters);
        // A node's key: its kind, parameters, size, seed, its sources' keys and an image input's pixels.
        uint64_t key = Mix(kHashStart, &node.kind, sizeof(node.kind));
        // Hashed after the bindings are applied, so a changed input alters the keys of the nodes
        // bound to it.
        key = Mix(key, parameters, sizeof(parameters));
        key = Mix(key, &width, sizeof(width));
        key = Mix(key, &height, sizeof(height));
        key = Mix(key, &randomSeed, sizeof(randomSeed));
        // A source's key stands for its pixels, so a change upstream carries down to every node
        // that depends on it.
        for (uint32_t source : node.sources)
            key = Mix(key, &keys[source], sizeof(uint64_t));
        const ImageValue* image = nullptr;
        if (node.kind == NodeKind::ImageInput)
        {
            // An image input node names its entry in m_Images by its first parameter. Outside the
            // table, image stays null and adds nothing to the key.
            const int64_t input = std::lround(parameters[0]);
            if (input >= 0 && static_cast<size_t>(input) < m_Images.size())
            {
                image = &m_Images[static_cast<size_t>(input)];
                key = Mix(key, &image->width, sizeof(image->width));
                key = Mix(key, &image->height, sizeof(image->height));
                // The pixels are hashed rather than their address, so a caller that redraws into
                // the same buffer gets a fresh result.
                if (image->rgba != nullptr && image->width > 0 && image->height > 0)
                    key = Mix(key, image->rgba, static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4);
            }
        }
        keys[index] = key;
        auto cached = std::find_if(m_Cache.begin(), m_Cache.end(), [key](const CachedImage& entry) { return entry.key == key; });
        if (cached != m_Cache.end())
        {
            images[index] = cached->pixels;
            // Moves the hit to the front so that it is evicted last.
            m_Cache.splice(m_Cache.begin(), m_Cache, cached);
            continue;
        }
        auto pixels = std::make_shared<std::vector<float>>();
        pixels->resize(pixelFloats);
        NodeRows rows;
        rows.kind = node.kind;
        rows.parameters = parameters;
        // Raw pointers suffice here because images keeps the sources alive, even if trimming has
        // dropped them from the cache.
        for (size_t s = 0; s < node.sources.size(); ++s)
            rows.sources[s] = images[node.sources[s]]->data();
        rows.image = image;
        rows.randomSeed = randomSeed;
        rows.width = width;
        rows.height = height;
        float* out = pixels->data();
        ForRows(height, m_ThreadCount, [&rows, out](int begin, int end) { EvaluateNodeRows(rows, begin, end, out); });
        ++m_LastEvaluated;
        images[index] = pixels;
        const uint64_t bytes = pixelFloats * sizeof(float);
        // An image larger than the whole budget is not cached: it would push out all the others
        // and then itself. A 16 x 16 image takes 4096 bytes.
        if (bytes <= m_MemoryBudget)
        {
            m_Cache.push_front(CachedImage{key, pixels});
            m_CachedBytes += bytes;
            TrimCache(m_MemoryBudget);
        }
    }
    return true;
}

// Works in three passes: sizes, node images, then output buffers.
Status Engine::Compute(OutputCallback callback, void* user)
{
    m_LastEvaluated = 0;
    if (callback == nullptr || m_Context.allocate == nullptr)
        return kStatusBadArgument;
    // Takes the list before any work, so a failure below also leaves nothing pushed, and outputs
    // pushed from within the callback wait for the next computation.
    const std::vector<uint32_t> pushed = std::move(m_Pushed);
    m_Pushed.clear();
    // Every output's size first: one too large fails the computation before anything is allocated.
    std::vector<std::pair<int, int>> sizes;
    for (uint32_t uid : pushed)
    {
        int width = 0, height = 0;
        if (!OutputSize(m_Graph.outputs[static_cast<size_t>(m_Graph.FindOutput(uid))], width, height))
            return kStatusTooLarge;
        sizes.push_back({width, height});
    }
    // The node images of each size: every node the outputs of that size reach.
    std::map<std::pair<int, int>, std::vector<Image>> imagesBySize;
    // With sizes A, B, A the first round gathers outputs 0 and 2 together, and the third finds its
    // size done. The map holds these images until Compute returns, whatever the cache budget.
    for (size_t i = 0; i < pushed.size(); ++i)
    {
        if (imagesBySize.count(sizes[i]) != 0)
            continue;
        std::vector<uint32_t> needed;
        std::vector<uint32_t> stack;
        for (size_t j = i; j < pushed.size(); ++j)
            if (sizes[j] == sizes[i])
                for (const ChannelSource& channel : m_Graph.outputs[static_cast<size_t>(m_Graph.FindOutput(pushed[j]))].channels)
                    stack.push_back(channel.node);
        // Walks from the outputs back through the sources. The needed list also marks visited
        // nodes, so a shared node is expanded once; its order is free, as EvaluateNodes follows
        // the graph's own.
        while (!stack.empty())
        {
            const uint32_t node = stack.back();
            stack.pop_back();
            if (std::find(needed.begin(), needed.end(), node) != needed.end())
                continue;
            needed.push_back(node);
            for (uint32_t source : m_Graph.nodes[node].sources)
                stack.push_back(source);
        }
        std::vector<Image>& images = imagesBySize[sizes[i]];
        images.resize(m_Graph.nodes.size());
        std::vector<uint64_t> keys(m_Graph.nodes.size(), 0);
        EvaluateNodes(needed, sizes[i].first, sizes[i].second, images, keys);
    }

    for (size_t i = 0; i < pushed.size(); ++i)
    {
        const uint32_t uid = pushed[i];
        const int width = sizes[i].first;
        const int height = sizes[i].second;
        const std::vector<Image>& images = imagesBySize[sizes[i]];
        // The full chain halves the longer side down to 1: 256 x 64 has 9 levels. A mipCount of 0
        // asks for all of them, and a larger one is cut to it.
        const int fullChain = 1 + static_cast<int>(std::log2(static_cast<double>(std::max(width, height))));
        const Output& output = m_Graph.outputs[static_cast<size_t>(m_Graph.FindOutput(uid))];
        const int levels = output.mipCount == 0 ? fullChain : std::min<int>(output.mipCount, fullChain);
        // All levels share one buffer: 4 x 2 with 3 levels takes 32 + 8 + 4 = 44 bytes.
        size_t total = 0;
        for (int level = 0; level < levels; ++level)
            total += static_cast<size_t>(std::max(1, width >> level)) * static_cast<size_t>(std::max(1, height >> level)) * 4;
        auto* buffer = static_cast<uint8_t*>(m_Context.allocate(total, kBufferAlignment));
        if (buffer == nullptr)
            return kStatusOutOfMemory;
        // Level 0 from the channel sources, then each level the rounded mean of four texels above it.
        const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
        // Each output channel picks its own node and channel, so one texture may combine several
        // node images.
        for (int c = 0; c < 4; ++c)
        {
            const ChannelSource& source = output.channels[c];
            const float* image = images[source.node]->data();
            for (size_t pixel = 0; pixel < pixels; ++pixel)
            {
                const float value = image[pixel * 4 + source.channel];
                buffer[pixel * 4 + static_cast<size_t>(c)] = ToByte(source.inverted ? 1.0f - value : value);
            }
        }
        uint8_t* previous = buffer;
        int previousWidth = width, previousHeight = height;
        for (int level = 1; level < levels; ++level)
        {
            const int levelWidth = std::max(1, width >> level);
            const int levelHeight = std::max(1, height >> level);
            // Levels lie back to back, so each starts where the one above it ends. This must match
            // the sum that sized the buffer.
            uint8_t* current = previous + static_cast<size_t>(previousWidth) * static_cast<size_t>(previousHeight) * 4;
            for (int y = 0; y < levelHeight; ++y)
                for (int x = 0; x < levelWidth; ++x)
                {
                    // The clamp matters once a side has shrunk to 1: below a 4 x 1 level, y0 and
                    // y1 are both 0 and each texel counts twice.
                    const int x0 = std::min(2 * x, previousWidth - 1), x1 = std::min(2 * x + 1, previousWidth - 1);
                    const int y0 = std::min(2 * y, previousHeight - 1), y1 = std::min(2 * y + 1, previousHeight - 1);
                    for (int c = 0; c < 4; ++c)
                    {
                        const auto at = [&](int px, int py) { return previous[(static_cast<size_t>(py) * previousWidth + px) * 4 + c]; };
                        // Adding 2 before dividing by 4 rounds to nearest: 0, 0, 1, 1 gives 1. The
                        // bytes are summed as int, so the sum cannot overflow.
                        current[(static_cast<size_t>(y) * levelWidth + x) * 4 + c] =
                            static_cast<uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
                    }
                }
            previous = current;
            previousWidth = levelWidth;
            previousHeight = levelHeight;
        }
        // The engine keeps no pointer to the buffer after this call; freeing it is up to the
        // receiver.
        callback(user, uid, OutputTexture{buffer, total, width, height, levels, kOutputFormatRgba8});
    }
    return kStatusOk;
}
} // namespace ProcKit
