/*
 * Tests the procedural texture kit from graph to pixels. Small graphs are built in memory, packed
 * into package bytes, and then read back, linked or handed to an engine that computes their
 * outputs. Computed textures arrive through a callback that copies their bytes into a map by
 * output UID, so whole results can be compared between engines and runs. The order is fixed: push
 * inputs, push the wanted outputs, then compute. Nodes and inputs are referred to by their index
 * in the graph, outputs by UID, so reordering a list in a helper graph changes what the tests
 * mean.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ProceduralKit/ProcKitEngine.h"
#include "Platform/ProceduralKit/ProcKitLinker.h"
#include "Platform/ProceduralKit/ProcKitNodes.h"
#include "Platform/ProceduralKit/ProcKitPackage.h"

using namespace ProcKit;

namespace
{
// The alignment argument is ignored, so buffers have malloc's alignment. Collected releases them
// with std::free, so the two must change together.
void* TestAllocate(size_t size, size_t) { return std::malloc(size); }
// Raised around a single Compute call and lowered right after it, because the flag is global and
// would carry over into later tests.
bool g_FailAllocations = false;
void* FailingAllocate(size_t size, size_t alignment) { return g_FailAllocations ? nullptr : TestAllocate(size, alignment); }

// Gathers what Compute delivers. The outputs map holds byte copies for comparing; the shapes map
// owns the delivered buffers until destruction.
struct Collected
{
    std::map<uint32_t, std::vector<uint8_t>> outputs;
    std::map<uint32_t, OutputTexture> shapes;
    ~Collected()
    {
        for (auto& [uid, texture] : shapes)
            std::free(texture.buffer);
    }
    // Passed to Compute as its callback, with the Collected object as the user pointer.
    static void Take(void* user, uint32_t uid, const OutputTexture& texture)
    {
        auto* self = static_cast<Collected*>(user);
        self->outputs[uid].assign(texture.buffer, texture.buffer + texture.byteCount);
        // When a UID is delivered again, the earlier buffer is released before the entry is
        // overwritten, as the map holds the pointer used to free it.
        if (self->shapes.count(uid) != 0)
            std::free(self->shapes[uid].buffer);
        self->shapes[uid] = texture;
    }
};

// Parameters not listed keep the value a new Node gives them. The list must not be longer than the
// node's parameter array, since the loop does not check.
Node MakeNode(NodeKind kind, std::vector<float> parameters, std::vector<uint32_t> sources = {})
{
    Node node;
    node.kind = kind;
    for (size_t i = 0; i < parameters.size(); ++i)
        node.parameters[i] = parameters[i];
    node.sources = std::move(sources);
    return node;
}

// A mip count of 0 asks for the whole chain down to 1 x 1; the default of 1 gives the base level
// alone. Tests may replace single channels afterwards.
Output MakeOutput(uint32_t uid, uint32_t node, uint8_t mips = 1)
{
    Output output;
    output.uid = uid;
    output.name = "out" + std::to_string(uid);
    output.node = node;
    output.mipCount = mips;
    SetPlainChannels(output);
    return output;
}

// Defaults are passed as floats even for integer inputs, and components not listed keep the value
// a new InputDesc gives them.
InputDesc MakeInput(uint32_t uid, uint8_t type, const char* name, std::vector<float> defaults)
{
    InputDesc input;
    input.uid = uid;
    input.type = type;
    input.name = name;
    for (size_t i = 0; i < defaults.size(); ++i)
        input.defaults[i] = defaults[i];
    return input;
}

// A material-like graph: noise through levels, a height-to-normal of it, tiles masking two colours.
Graph MaterialGraph(int sizeLog2)
{
    Graph graph;
    graph.name = "bricks";
    // The output size is given as powers of two: sizeLog2 = 5 stands for 32 x 32 and 7 for 128 x
    // 128.
    graph.inputs = {MakeInput(1, kInputInteger2, "$outputsize", {float(sizeLog2), float(sizeLog2)}), MakeInput(2, kInputInteger, "$randomseed", {3}),
                    MakeInput(3, kInputFloat1, "contrast", {0.8f})};
    // Sources are indices into this list: noise 0 feeds levels 1, which feeds normal 2. Blend 6
    // mixes constant 5 and constant 4 by tiles 3. A mask of 0 keeps the first source, so the
    // mortar gets constant 5 and the tile faces constant 4.
    graph.nodes = {MakeNode(NodeKind::Noise, {4, 11, 4, 0.5f}),
                   MakeNode(NodeKind::Levels, {0.2f, 0.8f, 1.0f, 0.0f, 1.0f}, {0}),
                   MakeNode(NodeKind::HeightToNormal, {2.0f}, {1}),
                   MakeNode(NodeKind::Tiles, {4, 8, 0.1f, 0.5f}),
                   MakeNode(NodeKind::Constant, {0.7f, 0.3f, 0.2f, 1.0f}),
                   MakeNode(NodeKind::Constant, {0.8f, 0.8f, 0.75f, 1.0f}),
                   MakeNode(NodeKind::Blend, {kBlendMasked, 1.0f}, {5, 4, 3})};
    // The levels node lists 1.0 for parameter 4, but the binding makes it follow the input at
    // index 2, whose default is 0.8.
    graph.nodes[1].bindings = {Binding{4, 0, 2}}; // out high from "contrast"
    // Output 10 depends on tiles and colours, while 11 and 12 both hang on the levels node. The
    // cache and seed tests rely on this split.
    graph.outputs = {MakeOutput(10, 6, 0), MakeOutput(11, 2, 0), MakeOutput(12, 1, 0)};
    return graph;
}

// Takes the graph by value, so binding the special inputs leaves the caller's graph untouched.
std::vector<uint8_t> Packed(Graph graph)
{
    BindSpecialInputs(graph);
    Package package;
    package.graphs = {graph};
    return WritePackage(package);
}

// The package bytes are local and gone on return, so the engine has to work without them. A failed
// creation is recorded, and callers still check the pointer before using it.
std::unique_ptr<Engine> MakeEngine(const Graph& graph, AllocateFunction allocate = TestAllocate)
{
    const std::vector<uint8_t> bytes = Packed(graph);
    std::unique_ptr<Engine> engine;
    std::string error;
    EXPECT_EQ(Engine::Create(Context{allocate}, bytes.data(), bytes.size(), engine, error), kStatusOk) << error;
    return engine;
}

// Marks the first count slots as usable and the rest as unused; the thread test expects exactly
// that many threads. The default budget is 64 * 1048576 = 67108864.
HardwareResources Processors(int count, uint64_t budget = 64u << 20)
{
    HardwareResources resources;
    for (int i = 0; i < kProcessorSlots; ++i)
        resources.processors[i] = i < count ? 9 : kProcessorUnused;
    resources.memoryBudget = budget;
    return resources;
}

// Requests each output of the graph and computes them in one go. It uses EXPECT because the ASSERT
// macros return without a value and so do not fit a function that returns one.
Collected ComputeAll(Engine& engine)
{
    Collected collected;
    std::vector<uint32_t> uids;
    for (const Output& output : engine.GetGraph().outputs)
        uids.push_back(output.uid);
    EXPECT_EQ(engine.PushOutputs(kPushOutputs, uids.data(), uids.size()), kStatusOk);
    EXPECT_EQ(engine.Compute(&Collected::Take, &collected), kStatusOk);
    return collected;
}
} // namespace

TEST(ProcKitPackage, RoundTripsAndOrdersNodesSourcesFirst)
{
    const Graph graph = MaterialGraph(5);
    const std::vector<uint8_t> bytes = Packed(graph);
    Package read;
    std::string error;
    ASSERT_EQ(ReadPackage(bytes.data(), bytes.size(), read, error), kStatusOk) << error;
    ASSERT_EQ(read.graphs.size(), 1u);
    const Graph& g = read.graphs[0];
    EXPECT_EQ(g.name, "bricks");
    ASSERT_EQ(g.inputs.size(), 3u);
    EXPECT_EQ(g.inputs[0].name, "$outputsize");
    EXPECT_EQ(g.inputs[0].type, kInputInteger2);
    ASSERT_EQ(g.nodes.size(), 7u);
    EXPECT_EQ(g.nodes[6].sources, (std::vector<uint32_t>{5, 4, 3}));
    ASSERT_EQ(g.nodes[1].bindings.size(), 1u);
    EXPECT_EQ(g.nodes[1].bindings[0].input, 2u);
    EXPECT_EQ(g.outputs[1].uid, 11u);
    // The graph read back already went through the special-input binding once, so equal bytes also
    // show that binding it again changes nothing.
    EXPECT_EQ(Packed(g), bytes) << "written again byte for byte";
    // Turns the order inside out: position[n] is the step at which node n is evaluated. Blend 6,
    // for example, must come later than nodes 5, 4 and 3.
    std::vector<size_t> position(g.nodes.size());
    for (size_t i = 0; i < g.order.size(); ++i)
        position[g.order[i]] = i;
    ASSERT_EQ(g.order.size(), g.nodes.size());
    for (size_t n = 0; n < g.nodes.size(); ++n)
        for (uint32_t source : g.nodes[n].sources)
            EXPECT_LT(position[source], position[n]);
}

TEST(ProcKitPackage, RefusesMalformedPackagesWithoutReadingPastThem)
{
    struct Case
    {
        const char* what;
        void (*edit)(Graph&);
    };
    // Each edit breaks one rule of a valid graph, and several use the first bad value: nodes run
    // from 0 to 6, so 7 is out, and inputs from 0 to 2, so 3 is out. The cycle arises because node
    // 2 already reads node 1, which now reads node 2.
    const Case cases[] = {
        {"cycle", [](Graph& g) { g.nodes[1].sources = {2}; }},
        {"self", [](Graph& g) { g.nodes[1].sources = {1}; }},
        {"source out of range", [](Graph& g) { g.nodes[2].sources = {99}; }},
        {"output node out of range", [](Graph& g) { g.outputs[0].node = 7; }},
        {"channel node out of range", [](Graph& g) { g.outputs[0].channels[3].node = 40; }},
        {"binding input out of range", [](Graph& g) { g.nodes[1].bindings[0].input = 3; }},
        {"binding parameter out of range", [](Graph& g) { g.nodes[1].bindings[0].parameter = 8; }},
        {"unknown node kind", [](Graph& g) { g.nodes[0].kind = static_cast<NodeKind>(kNodeKindCount); }},
        {"source count for the kind", [](Graph& g) { g.nodes[2].sources = {0, 1}; }},
        {"unknown input type", [](Graph& g) { g.inputs[2].type = 6; }},
        {"duplicate output UID", [](Graph& g) { g.outputs[1].uid = 10; }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Graph graph = MaterialGraph(4);
        c.edit(graph);
        // The writer has to store the broken graph as it is, so that the refusal comes from the
        // reader.
        const std::vector<uint8_t> bytes = Packed(graph);
        Package read;
        std::string error;
        EXPECT_EQ(ReadPackage(bytes.data(), bytes.size(), read, error), kStatusBadPackage);
        EXPECT_FALSE(error.empty());
        // A refused package must leave no half-read graph behind for the caller.
        EXPECT_TRUE(read.graphs.empty());
    }

    // Every cut of a valid package, a wrong magic or version, and counts far beyond the bytes.
    const std::vector<uint8_t> bytes = Packed(MaterialGraph(4));
    // Starts at 0, where the vector is empty and its data pointer may be null, so the reader must
    // check the size before it touches the bytes.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        // A copy of exactly the cut length, so a read past it lands outside the allocation.
        std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        Package read;
        std::string error;
        EXPECT_EQ(ReadPackage(prefix.data(), prefix.size(), read, error), kStatusBadPackage) << cut;
    }
    for (size_t at : {size_t(0), size_t(4), size_t(8)})
    {
        std::vector<uint8_t> edited = bytes;
        // For the count, the changed byte is 8 + 3 = 11, the highest of a little-endian integer,
        // which turns 1 graph into 0x7F000001. The reader must refuse that instead of reserving
        // room for it.
        edited[at + (at == 8 ? 3 : 0)] ^= 0x7F; // magic, version, graph count's top byte
        Package read;
        std::string error;
        EXPECT_EQ(ReadPackage(edited.data(), edited.size(), read, error), kStatusBadPackage) << at;
    }
}

// The node formulas at chosen pixels of a 4 x 4 image (u, v = (x + 0.5) / 4, (y + 0.5) / 4).
TEST(ProcKitNodes, EachNodeComputesItsFormula)
{
    struct Case
    {
        const char* what;
        // The sources in these nodes are not node indices: 0, 1 and 2 select the images filled
        // with a, b and mask.
        Node node;
        int x, y;
        // Gradients, tiles and levels leave alpha at 1. The levels row shows it: its upper output
        // is 0.5, yet the alpha of 1.0 comes through unchanged.
        float expected[4];
    };
    // Chosen so that the blends are easy to follow. For red, mix at 0.5 gives (0.2 + 1.0) / 2 =
    // 0.6, add gives 1.2 held to 1.0, and masked gives 0.2 + 0.25 * (1.0 - 0.2) = 0.4.
    const std::vector<float> a = {0.2f, 0.4f, 0.6f, 1.0f}, b = {1.0f, 0.5f, 0.0f, 0.5f}, mask = {0.25f, 0.0f, 0.0f, 1.0f};
    // Some rows worked out: the leftmost pixel has u = 0.5 / 4 = 0.125. Levels maps 0.4 to (0.4 -
    // 0.2) / (0.6 - 0.2) = 0.5, then halves it to 0.25; gamma 0.5 squares, so 0.2 becomes 0.04.
    // The offset tile row moves u from 0.125 to 0.375, out of the mortar. Shuffle codes 2 and 4
    // pick blue of the first source and red of the second, 8 gives zero and 9 gives one.
    const Case cases[] = {
        {"constant", MakeNode(NodeKind::Constant, {0.1f, 0.2f, 0.3f, 0.4f}), 2, 1, {0.1f, 0.2f, 0.3f, 0.4f}},
        {"linear gradient along x, left", MakeNode(NodeKind::LinearGradient, {0}), 0, 3, {0.125f, 0.125f, 0.125f, 1}},
        {"linear gradient along x, right", MakeNode(NodeKind::LinearGradient, {0}), 3, 0, {0.875f, 0.875f, 0.875f, 1}},
        {"linear gradient along y", MakeNode(NodeKind::LinearGradient, {0.25f}), 0, 2, {0.625f, 0.625f, 0.625f, 1}},
        {"radial gradient centre", MakeNode(NodeKind::RadialGradient, {0.375f, 0.375f, 0.5f}), 1, 1, {1, 1, 1, 1}},
        {"radial gradient edge", MakeNode(NodeKind::RadialGradient, {0.375f, 0.375f, 0.5f}), 3, 1, {0, 0, 0, 1}},
        {"tiles inside", MakeNode(NodeKind::Tiles, {1, 1, 0.5f, 0}), 1, 1, {1, 1, 1, 1}},
        {"tiles mortar", MakeNode(NodeKind::Tiles, {1, 1, 0.5f, 0}), 0, 1, {0, 0, 0, 1}},
        {"tiles mortar of an even row", MakeNode(NodeKind::Tiles, {1, 2, 0.5f, 0.25f}), 0, 1, {0, 0, 0, 1}},
        {"tiles offset odd row", MakeNode(NodeKind::Tiles, {1, 2, 0.5f, 0.25f}), 0, 2, {1, 1, 1, 1}},
        {"mix", MakeNode(NodeKind::Blend, {kBlendMix, 0.5f}, {0, 1}), 0, 0, {0.6f, 0.45f, 0.3f, 0.75f}},
        {"add", MakeNode(NodeKind::Blend, {kBlendAdd, 1.0f}, {0, 1}), 0, 0, {1.0f, 0.9f, 0.6f, 1.0f}},
        {"multiply", MakeNode(NodeKind::Blend, {kBlendMultiply, 1.0f}, {0, 1}), 0, 0, {0.2f, 0.2f, 0.0f, 0.5f}},
        {"masked", MakeNode(NodeKind::Blend, {kBlendMasked, 1.0f}, {0, 1, 2}), 0, 0, {0.4f, 0.425f, 0.45f, 0.875f}},
        {"levels", MakeNode(NodeKind::Levels, {0.2f, 0.6f, 1.0f, 0.0f, 0.5f}, {0}), 0, 0, {0.0f, 0.25f, 0.5f, 1.0f}},
        {"levels gamma", MakeNode(NodeKind::Levels, {0.0f, 1.0f, 0.5f, 0.0f, 1.0f}, {0}), 0, 0, {0.04f, 0.16f, 0.36f, 1.0f}},
        {"shuffle", MakeNode(NodeKind::ChannelShuffle, {2, 4, 8, 9}, {0, 1}), 0, 0, {0.6f, 1.0f, 0.0f, 1.0f}},
        {"flat height's normal", MakeNode(NodeKind::HeightToNormal, {5.0f}, {0}), 1, 1, {0.5f, 0.5f, 1.0f, 1.0f}},
    };
    const int width = 4, height = 4;
    auto fill = [&](const std::vector<float>& colour) {
        std::vector<float> image(width * height * 4);
        for (size_t i = 0; i < image.size(); ++i)
            image[i] = colour[i % 4];
        return image;
    };
    // Each source image has one colour throughout, so blend results do not depend on the pixel,
    // and the height image has no slope: its normal (0, 0, 1) is stored as (0.5, 0.5, 1).
    const std::vector<float> imageA = fill(a), imageB = fill(b), imageMask = fill(mask);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        NodeRows rows;
        rows.kind = c.node.kind;
        rows.parameters = c.node.parameters;
        const float* sources[3] = {imageA.data(), imageB.data(), imageMask.data()};
        for (size_t s = 0; s < c.node.sources.size(); ++s)
            rows.sources[s] = sources[c.node.sources[s]];
        rows.width = width;
        rows.height = height;
        // Starts at -1, which no expected value equals, so a pixel the evaluation skipped fails
        // the comparison.
        std::vector<float> out(width * height * 4, -1.0f);
        // Evaluates rows 0 to height in one call; the engine tests cover work shared between
        // threads.
        EvaluateNodeRows(rows, 0, height, out.data());
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(out[(c.y * width + c.x) * 4 + k], c.expected[k], 1e-5f) << "channel " << k;
    }
}

TEST(ProcKitNodes, NoiseTilesAndFollowsItsSeed)
{
    const uint32_t seed = 17;
    // One period further along either axis is the same value: the patterns wrap.
    for (float u : {0.1f, 0.37f, 0.9f})
    {
        EXPECT_FLOAT_EQ(GradientNoise(u, 0.3f, 4, seed, 3, 0.5f), GradientNoise(u + 1.0f, 0.3f, 4, seed, 3, 0.5f));
        EXPECT_FLOAT_EQ(GradientNoise(0.3f, u, 4, seed, 3, 0.5f), GradientNoise(0.3f, u + 1.0f, 4, seed, 3, 0.5f));
    }
    // A seed changes the field; values stay within [0, 1] and vary.
    int differ = 0;
    // Each starts at the opposite end of the range, so the samples pull them towards the real
    // minimum and maximum.
    float low = 1.0f, high = 0.0f;
    for (int i = 0; i < 64; ++i)
    {
        // Walks the centres of an 8 x 8 grid: i = 10 is column 2, row 1, so u = 2.5 / 8 = 0.3125
        // and v = 1.5 / 8 = 0.1875.
        const float u = (i % 8 + 0.5f) / 8.0f, v = (i / 8 + 0.5f) / 8.0f;
        const float value = GradientNoise(u, v, 4, seed, 4, 0.5f);
        low = std::min(low, value);
        high = std::max(high, value);
        differ += value != GradientNoise(u, v, 4, seed + 1, 4, 0.5f) ? 1 : 0;
    }
    EXPECT_GE(low, 0.0f);
    EXPECT_LE(high, 1.0f);
    EXPECT_GT(high - low, 0.2f);
    // More than three quarters of the 64 samples must change with the seed; a few chance matches
    // are allowed.
    EXPECT_GT(differ, 48);
}

TEST(ProcKitEngine, OutputsAreTheSameBytesOnOneAndEightThreads)
{
    // Two separate engines, so that neither can answer from results the other has cached.
    std::unique_ptr<Engine> one = MakeEngine(MaterialGraph(7));
    std::unique_ptr<Engine> eight = MakeEngine(MaterialGraph(7));
    ASSERT_TRUE(one && eight);
    one->SetHardwareResources(Processors(1));
    eight->SetHardwareResources(Processors(8));
    EXPECT_EQ(one->GetThreadCount(), 1);
    EXPECT_EQ(eight->GetThreadCount(), 8);
    const Collected a = ComputeAll(*one);
    const Collected b = ComputeAll(*eight);
    ASSERT_EQ(a.outputs.size(), 3u);
    EXPECT_EQ(a.outputs, b.outputs);
    // 128 x 128 with the whole chain down to 1 x 1: 8 levels of RGBA8.
    const OutputTexture& normal = a.shapes.at(11);
    EXPECT_EQ(normal.width, 128);
    EXPECT_EQ(normal.mipCount, 8);
    // The levels add up to 21845 pixels, so the buffer has 87380 bytes, stored with the largest
    // level first and no gaps.
    EXPECT_EQ(normal.byteCount, (128u * 128 + 64 * 64 + 32 * 32 + 16 * 16 + 8 * 8 + 4 * 4 + 2 * 2 + 1) * 4);
    // The last level is the rounded mean of the level above it.
    const uint8_t* last = normal.buffer + normal.byteCount - 4;
    // The 1 x 1 level takes the last 4 bytes, and the 2 x 2 level before it takes 16.
    const uint8_t* above = last - 16;
    // Adding 2 before dividing by 4 rounds to nearest: a sum of 10 gives 3, where plain division
    // would give 2. Red alone is checked, at steps of 4 bytes.
    EXPECT_EQ(last[0], (above[0] + above[4] + above[8] + above[12] + 2) / 4);
}

TEST(ProcKitEngine, InputsChangeTheirOutputsAndTheCacheKeepsWhatTheyDoNotReach)
{
    std::unique_ptr<Engine> engine = MakeEngine(MaterialGraph(5));
    ASSERT_TRUE(engine);
    engine->SetHardwareResources(Processors(2));
    const Collected first = ComputeAll(*engine);
    // Nothing is cached yet, so each of the seven nodes runs once, even the levels node that both
    // an output and the normal need.
    EXPECT_EQ(engine->GetLastEvaluatedNodes(), 7);
    EXPECT_GT(engine->GetCachedBytes(), 0u);

    // "contrast" feeds the levels alone: the noise, tiles and colours come from the cache.
    const float contrast[4] = {0.5f, 0, 0, 0};
    // The first argument is the input's index, not its UID: "contrast" sits at index 2 and has UID
    // 3.
    ASSERT_EQ(engine->PushInput(2, kInputFloat1, 0, contrast), kStatusOk);
    const Collected second = ComputeAll(*engine);
    EXPECT_EQ(engine->GetLastEvaluatedNodes(), 2) << "levels and the normal";
    EXPECT_EQ(first.outputs.at(10), second.outputs.at(10)) << "the tiles' output does not use it";
    EXPECT_NE(first.outputs.at(12), second.outputs.at(12));

    // A new random seed reaches the noise; an idle budget empties the cache.
    const int32_t seed[4] = {99, 0, 0, 0};
    ASSERT_EQ(engine->PushInput(1, kInputInteger, 0, seed), kStatusOk);
    const Collected third = ComputeAll(*engine);
    // The seed travels from the noise through the levels into the normal, which is output 11.
    EXPECT_NE(second.outputs.at(11), third.outputs.at(11));
    // Lowering the budget must drop cached results at once, without waiting for the next Compute.
    engine->SetHardwareResources(Processors(2, 1));
    EXPECT_EQ(engine->GetCachedBytes(), 0u);
    const Collected again = ComputeAll(*engine);
    EXPECT_EQ(engine->GetLastEvaluatedNodes(), 7);
    // Caching may save work but must not alter results: a full recomputation gives the same bytes
    // as the run that used the cache.
    EXPECT_EQ(again.outputs, third.outputs);
}

TEST(ProcKitEngine, RefusesOversizedOutputsBadInputsAndStopsOnAFailedAllocation)
{
    std::unique_ptr<Engine> engine = MakeEngine(MaterialGraph(4), FailingAllocate);
    ASSERT_TRUE(engine);
    InputDesc description;
    EXPECT_EQ(engine->GetInputDesc(2, description), kStatusOk);
    EXPECT_EQ(description.name, "contrast");
    // The graph has inputs at indices 0 to 2, so 3 is the first past the end. Callers can count
    // inputs by asking until this status appears.
    EXPECT_EQ(engine->GetInputDesc(3, description), kStatusEndOfList);
    const float value[4] = {1, 0, 0, 0};
    EXPECT_EQ(engine->PushInput(2, kInputInteger, 0, value), kStatusBadArgument) << "the input's own type only";
    EXPECT_EQ(engine->PushInput(9, kInputFloat1, 0, value), kStatusBadArgument);
    // A hint announces a change without giving a value, so a null pointer is accepted here.
    EXPECT_EQ(engine->PushInput(2, kInputFloat1, kPushHint, nullptr), kStatusOk);
    const uint32_t missing = 77;
    EXPECT_EQ(engine->PushOutputs(kPushOutputs, &missing, 1), kStatusBadArgument);

    // Edges above 4096 fail instead of allocating.
    const int32_t huge[4] = {13, 4, 0, 0};
    ASSERT_EQ(engine->PushInput(0, kInputInteger2, 0, huge), kStatusOk);
    Collected collected;
    const uint32_t uid = 10;
    ASSERT_EQ(engine->PushOutputs(kPushOutputs, &uid, 1), kStatusOk);
    EXPECT_EQ(engine->Compute(&Collected::Take, &collected), kStatusTooLarge);
    // The refusal comes before any texture is delivered.
    EXPECT_TRUE(collected.outputs.empty());

    // Back to 16 x 16; with the huge size still in place, the next Compute would fail for its size
    // and never show the allocation failure.
    const int32_t small[4] = {4, 4, 0, 0};
    ASSERT_EQ(engine->PushInput(0, kInputInteger2, 0, small), kStatusOk);
    ASSERT_EQ(engine->PushOutputs(kPushOutputs, &uid, 1), kStatusOk);
    g_FailAllocations = true;
    EXPECT_EQ(engine->Compute(&Collected::Take, &collected), kStatusOutOfMemory);
    g_FailAllocations = false;
    EXPECT_TRUE(collected.outputs.empty());
}

TEST(ProcKitEngine, ImageInputsAreSampledAndOutputChannelsShuffledOrInverted)
{
    Graph graph;
    graph.name = "image";
    // The default size of {1, 1} gives a 2 x 2 output, smaller than the picture, so sampling has
    // to skip texels.
    graph.inputs = {MakeInput(1, kInputInteger2, "$outputsize", {1, 1}), MakeInput(2, kInputImage, "picture", {})};
    // The parameter is the index of the image input, 1, and not its UID, 2.
    graph.nodes = {MakeNode(NodeKind::ImageInput, {1})};
    Output output = MakeOutput(5, 0, 1);
    // A channel source names a node, one of its channels and whether to invert: red takes blue as
    // it is, and alpha below takes red inverted.
    output.channels[0] = ChannelSource{0, 2, false};
    output.channels[3] = ChannelSource{0, 0, true};
    graph.outputs = {output};
    std::unique_ptr<Engine> engine = MakeEngine(graph);
    ASSERT_TRUE(engine);
    // A 4 x 4 picture sampled nearest into 2 x 2: texels (0, 0), (2, 0), (0, 2), (2, 2).
    std::vector<uint8_t> picture(4 * 4 * 4);
    // Red and blue encode the texel's index, so each output pixel tells which texel it was read
    // from. The largest red value is 150 and fits in a byte.
    for (int i = 0; i < 16; ++i)
    {
        picture[i * 4 + 0] = static_cast<uint8_t>(i * 10);
        picture[i * 4 + 1] = 7;
        picture[i * 4 + 2] = static_cast<uint8_t>(255 - i);
        picture[i * 4 + 3] = 255;
    }
    const ImageValue image{picture.data(), 4, 4};
    ASSERT_EQ(engine->PushInput(1, kInputImage, 0, &image), kStatusOk);
    const Collected collected = ComputeAll(*engine);
    const std::vector<uint8_t>& pixels = collected.outputs.at(5);
    ASSERT_EQ(pixels.size(), 16u);
    // Indices are y * 4 + x, so texel (2, 2) is 10: its blue is 245, and its red of 100 becomes an
    // alpha of 155.
    const int texels[4] = {0, 2, 8, 10};
    for (int p = 0; p < 4; ++p)
    {
        SCOPED_TRACE(p);
        EXPECT_EQ(pixels[p * 4 + 0], 255 - texels[p]) << "red from blue";
        EXPECT_EQ(pixels[p * 4 + 1], 7);
        EXPECT_EQ(pixels[p * 4 + 3], 255 - texels[p] * 10) << "alpha from red, inverted";
    }
}

TEST(ProcKitLinker, TwoInstancesOfOnePrototypeLinkWithTheirOwnUidsInputsAndOutputs)
{
    const std::vector<uint8_t> bytes = Packed(MaterialGraph(3));
    Linker linker(kLinkerVersion);
    ASSERT_TRUE(linker.IsValid());
    std::vector<std::array<uint32_t, 3>> collisions;
    // The lambda captures nothing, so that it can be passed as a plain callback; the vector
    // reaches it through the user pointer.
    linker.SetCollisionCallback(
        [](void* user, int kind, uint32_t from, uint32_t to) {
            static_cast<std::vector<std::array<uint32_t, 3>>*>(user)->push_back({static_cast<uint32_t>(kind), from, to});
        },
        &collisions);
    std::string error;
    ASSERT_EQ(linker.PushAssembly(bytes.data(), bytes.size(), error), kStatusOk) << error;
    // A single instance has no one to collide with, so the first push must not report anything.
    EXPECT_TRUE(collisions.empty());
    ASSERT_EQ(linker.PushAssembly(bytes.data(), bytes.size(), error), kStatusOk) << error;
    // The second instance's three inputs and three outputs all collided and were renamed.
    ASSERT_EQ(collisions.size(), 6u);
    // Maps each UID of the prototype to the one its second instance received, since the new
    // numbers are the linker's choice.
    std::map<uint32_t, uint32_t> renamedOutputs;
    for (const auto& [kind, from, to] : collisions)
        if (kind == kCollisionOutput)
            renamedOutputs[from] = to;
    ASSERT_EQ(renamedOutputs.size(), 3u);

    // Both instances' normal outputs selected; the second's seed fixed to another constant.
    const uint32_t secondSeed = [&] {
        // UID 2 is the prototype's "$randomseed", so this finds the name that the second
        // instance's seed now goes by.
        for (const auto& [kind, from, to] : collisions)
            if (kind == kCollisionInput && from == 2)
                return to;
        return 0u;
    }();
    const int32_t seed[4] = {1234, 0, 0, 0};
    ASSERT_EQ(linker.FixInput(secondSeed, seed), kStatusOk);
    // Clearing first leaves just the two normals chosen below. The refused UID 999 must not add to
    // them, as the output count of 2 later confirms.
    ASSERT_EQ(linker.SelectOutputs(kSelectClear, 0), kStatusOk);
    ASSERT_EQ(linker.SelectOutputs(kSelectOne, 11), kStatusOk);
    ASSERT_EQ(linker.SelectOutputs(kSelectOne, renamedOutputs[11]), kStatusOk);
    EXPECT_EQ(linker.SelectOutputs(kSelectOne, 999), kStatusBadArgument);
    const uint8_t* linked = nullptr;
    size_t size = 0;
    ASSERT_EQ(linker.Link(linked, size, error), kStatusOk) << error;

    std::unique_ptr<Engine> engine;
    ASSERT_EQ(Engine::Create(Context{TestAllocate}, linked, size, engine, error), kStatusOk) << error;
    EXPECT_EQ(engine->GetGraph().outputs.size(), 2u);
    InputDesc description;
    int listed = 0;
    while (engine->GetInputDesc(static_cast<uint32_t>(listed), description) == kStatusOk)
        ++listed;
    // Two instances bring 3 + 3 = 6 inputs, and fixing one turns it into a constant.
    EXPECT_EQ(listed, 5) << "the fixed seed is not listed";
    const Collected collected = ComputeAll(*engine);
    ASSERT_EQ(collected.outputs.size(), 2u);
    // Both instances start with seed 3 and would give equal images; the difference shows that the
    // fixed 1234 reached the second one alone.
    EXPECT_NE(collected.outputs.at(11), collected.outputs.at(renamedOutputs[11])) << "their own seeds";
}

TEST(ProcKitLinker, OutputFormatsAnswerNewUidsAndLayChannelsOut)
{
    Graph graph;
    graph.name = "two";
    // A size of {0, 0} means 1 x 1, so each output is one pixel of four bytes.
    graph.inputs = {MakeInput(1, kInputInteger2, "$outputsize", {0, 0})};
    graph.nodes = {MakeNode(NodeKind::Constant, {0.2f, 0.4f, 0.6f, 0.8f}), MakeNode(NodeKind::Constant, {1.0f, 0.0f, 0.5f, 0.25f})};
    graph.outputs = {MakeOutput(5, 0), MakeOutput(6, 1)};
    const std::vector<uint8_t> bytes = Packed(graph);
    Linker linker(kLinkerVersion);
    std::string error;
    ASSERT_EQ(linker.PushAssembly(bytes.data(), bytes.size(), error), kStatusOk);
    // Colours from output 5, alpha from output 6's red, inverted.
    const LayoutChannel layout[4] = {{5, 0, false}, {5, 1, false}, {5, 2, false}, {6, 0, true}};
    uint32_t newUid = 0;
    ASSERT_EQ(linker.SetOutputFormat(5, kOutputFormatRgba8, 1, layout, newUid), kStatusOk);
    EXPECT_NE(newUid, 5u);
    EXPECT_NE(newUid, 6u);
    // The refused call gets the same newUid variable and must leave it alone, because the
    // selection below still uses it.
    EXPECT_EQ(linker.SetOutputFormat(42, kOutputFormatRgba8, 1, layout, newUid), kStatusBadArgument);
    ASSERT_EQ(linker.SelectOutputs(kSelectOne, newUid), kStatusOk);
    const uint8_t* linked = nullptr;
    size_t size = 0;
    ASSERT_EQ(linker.Link(linked, size, error), kStatusOk);
    std::unique_ptr<Engine> engine;
    ASSERT_EQ(Engine::Create(Context{TestAllocate}, linked, size, engine, error), kStatusOk) << error;
    const Collected collected = ComputeAll(*engine);
    ASSERT_EQ(collected.outputs.count(newUid), 1u);
    // 0.2, 0.4 and 0.6 times 255 give 51, 102 and 153. Output 6's red is 1.0, which inverted gives
    // an alpha of 0.
    EXPECT_EQ(collected.outputs.at(newUid), (std::vector<uint8_t>{51, 102, 153, 0}));
    EXPECT_EQ(Linker(1).PushAssembly(bytes.data(), bytes.size(), error), kStatusBadArgument) << "another linker version";
}
