// ProcKit's packed graphs from arbitrary bytes: the package reader, then the linker (the package
// pushed twice, so every UID collides, outputs reformatted and selected, an input fixed), the engine
// on the linked graph, every input description, and a small computation. The first byte caps the
// output edge (log2, 0-5) so a run stays quick; the rest is the package. An output without a size
// input would take the engine's default edge of 256: each is given one, so the cap holds for all.
// The rows are split over two threads at the largest edge only: a helper thread started for every
// node costs more than the rows of a small image.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Platform/ProceduralKit/ProcKitEngine.h"
#include "Platform/ProceduralKit/ProcKitLinker.h"
#include "Platform/ProceduralKit/ProcKitPackage.h"

namespace
{
constexpr int kMaxFuzzSizeLog2 = 5;

void* Allocate(size_t size, size_t) { return std::malloc(size); }
void Release(void*, uint32_t, const ProcKit::OutputTexture& texture) { std::free(texture.buffer); }

// A graph with every node kind and input type, for the seeds.
ProcKit::Package SeedPackage()
{
    using ProcKit::NodeKind;
    ProcKit::Graph graph;
    graph.name = "seed";
    const uint8_t types[] = {ProcKit::kInputFloat1, ProcKit::kInputFloat2, ProcKit::kInputFloat3, ProcKit::kInputFloat4, ProcKit::kInputInteger,
                             ProcKit::kInputImage,  ProcKit::kInputInteger2, ProcKit::kInputInteger3, ProcKit::kInputInteger4};
    for (uint8_t type : types)
        graph.inputs.push_back(ProcKit::InputDesc{static_cast<uint32_t>(graph.inputs.size() + 1), type, false, "input" + std::to_string(type), {1, 1, 1, 1}});
    graph.inputs.push_back(ProcKit::InputDesc{20, ProcKit::kInputInteger2, false, ProcKit::kOutputSizeInputName, {3, 3, 0, 0}});
    graph.inputs.push_back(ProcKit::InputDesc{21, ProcKit::kInputInteger, false, ProcKit::kRandomSeedInputName, {5, 0, 0, 0}});
    const auto node = [](NodeKind kind, std::vector<uint32_t> sources, std::vector<float> parameters) {
        ProcKit::Node made;
        made.kind = kind;
        made.sources = std::move(sources);
        for (size_t i = 0; i < parameters.size(); ++i)
            made.parameters[i] = parameters[i];
        return made;
    };
    graph.nodes = {node(NodeKind::Noise, {}, {4, 1, 3, 0.5f}),          node(NodeKind::Cellular, {}, {3, 2}),
                   node(NodeKind::LinearGradient, {}, {0.1f}),         node(NodeKind::RadialGradient, {}, {0.5f, 0.5f, 0.4f}),
                   node(NodeKind::Tiles, {}, {2, 2, 0.1f, 0.5f}),      node(NodeKind::Constant, {}, {1, 0.5f, 0.25f, 1}),
                   node(NodeKind::ImageInput, {}, {5}),                node(NodeKind::Blend, {0, 1, 4}, {3, 1}),
                   node(NodeKind::Levels, {7}, {0.1f, 0.9f, 1.2f, 0, 1}), node(NodeKind::HeightToNormal, {8}, {2}),
                   node(NodeKind::ChannelShuffle, {9, 6}, {0, 5, 8, 9})};
    graph.nodes[8].bindings = {ProcKit::Binding{4, 0, 0}};
    for (uint32_t uid : {30u, 31u})
    {
        ProcKit::Output output;
        output.uid = uid;
        output.name = "out" + std::to_string(uid);
        output.node = uid == 30 ? 10 : 2;
        output.mipCount = uid == 30 ? 0 : 1;
        ProcKit::SetPlainChannels(output);
        graph.outputs.push_back(output);
    }
    ProcKit::BindSpecialInputs(graph);
    ProcKit::Package package;
    package.graphs = {graph};
    return package;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (const char* folder = FuzzSeedFolder())
    {
        const std::vector<uint8_t> bytes = ProcKit::WritePackage(SeedPackage());
        WriteFuzzSeedWithMode(folder, "graph", 3, bytes.data(), bytes.size());
        ProcKit::Package two = SeedPackage();
        two.graphs.push_back(two.graphs[0]);
        two.graphs[1].name = "second";
        const std::vector<uint8_t> pair = ProcKit::WritePackage(two);
        WriteFuzzSeedWithMode(folder, "two-graphs", 2, pair.data(), pair.size());
        std::exit(0);
    }
    return 0;
}


extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const int sizeLog2 = data[0] % (kMaxFuzzSizeLog2 + 1);
    const uint8_t* bytes = data + 1;
    const size_t count = size - 1;
    ProcKit::Package package;
    std::string error;
    if (ProcKit::ReadPackage(bytes, count, package, error) != ProcKit::kStatusOk)
        return 0;
    // The rest runs on the package written again with every input a small value the engine lists, so
    // outputs stay within the cap.
    for (ProcKit::Graph& graph : package.graphs)
    {
        for (ProcKit::InputDesc& input : graph.inputs)
        {
            input.constant = false;
            for (float& value : input.defaults)
                value = static_cast<float>(sizeLog2);
        }
        if (graph.FindInput(ProcKit::kOutputSizeInputName) == nullptr)
        {
            uint32_t uid = 0;
            for (const ProcKit::InputDesc& input : graph.inputs)
                uid = std::max(uid, input.uid + 1);
            const float edge = static_cast<float>(sizeLog2);
            graph.inputs.push_back(ProcKit::InputDesc{uid, ProcKit::kInputInteger2, false, ProcKit::kOutputSizeInputName, {edge, edge, 0, 0}});
        }
        const auto sizeInput = static_cast<uint32_t>(graph.FindInput(ProcKit::kOutputSizeInputName) - graph.inputs.data());
        for (ProcKit::Output& output : graph.outputs)
            output.sizeInput = sizeInput;
    }
    const std::vector<uint8_t> rewritten = ProcKit::WritePackage(package);
    ProcKit::Linker linker(ProcKit::kLinkerVersion);
    for (int instance = 0; instance < 2; ++instance)
        if (linker.PushAssembly(rewritten.data(), rewritten.size(), error) != ProcKit::kStatusOk)
            return 0;
    for (const ProcKit::Graph& graph : package.graphs)
        for (const ProcKit::Output& output : graph.outputs)
        {
            const ProcKit::LayoutChannel layout[4] = {{output.uid, 0, false}, {output.uid, 1, false}, {output.uid, 2, true}, {output.uid, 3, false}};
            uint32_t fresh = 0;
            if (linker.SetOutputFormat(output.uid, output.format, output.mipCount, layout, fresh) == ProcKit::kStatusOk)
                linker.SelectOutputs(ProcKit::kSelectOne, fresh);
        }
    for (const ProcKit::Graph& graph : package.graphs)
        if (!graph.inputs.empty())
        {
            const int32_t values[4] = {sizeLog2, sizeLog2, 0, 0};
            linker.FixInput(graph.inputs.back().uid, values);
        }
    const uint8_t* linked = nullptr;
    size_t linkedSize = 0;
    if (linker.Link(linked, linkedSize, error) != ProcKit::kStatusOk)
        return 0;
    std::unique_ptr<ProcKit::Engine> engine;
    if (ProcKit::Engine::Create(ProcKit::Context{&Allocate}, linked, linkedSize, engine, error) != ProcKit::kStatusOk)
        return 0;
    // Every listed input gets a small value of its own type: sizes stay within the cap.
    ProcKit::InputDesc description;
    const uint8_t pixel[4] = {1, 2, 3, 4};
    const ProcKit::ImageValue image{pixel, 1, 1};
    for (uint32_t index = 0; engine->GetInputDesc(index, description) == ProcKit::kStatusOk; ++index)
    {
        const int32_t integers[4] = {sizeLog2, sizeLog2, 1, 1};
        const float floats[4] = {0.5f, 0.25f, 1.0f, 0.0f};
        const void* value = description.type == ProcKit::kInputImage ? static_cast<const void*>(&image)
                            : ProcKit::IsIntegerInputType(description.type) ? static_cast<const void*>(integers)
                                                                            : static_cast<const void*>(floats);
        engine->PushInput(index, description.type, 0, value);
    }
    std::vector<uint32_t> uids;
    for (const ProcKit::Output& output : engine->GetGraph().outputs)
        uids.push_back(output.uid);
    ProcKit::HardwareResources resources;
    for (int i = 0; i < ProcKit::kProcessorSlots; ++i)
        resources.processors[i] = i < (sizeLog2 == kMaxFuzzSizeLog2 ? 2 : 1) ? 9 : ProcKit::kProcessorUnused;
    resources.memoryBudget = 1u << 20;
    engine->SetHardwareResources(resources);
    engine->PushOutputs(ProcKit::kPushOutputs, uids.data(), uids.size());
    engine->Compute(&Release, nullptr);
    return 0;
}
