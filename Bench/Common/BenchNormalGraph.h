/*
 * Describes a small procedural graph as data: NormalGraph fills in three chained nodes from the
 * constants above it and returns the graph by value, so each caller owns its copy. It computes no
 * pixels itself.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "Platform/ProceduralKit/ProcKitPackage.h"

// The 1024 x 1024 graph the procedural benchmarks compute: gradient noise of four octaves, levels and
// height to normal, one output with its whole mip chain.
namespace NormalGraphBench
{
constexpr int kSizeLog2 = 10;
constexpr int kSize = 1 << kSizeLog2;
constexpr float kCells = 8.0f;
constexpr uint32_t kSeed = 5;
constexpr int kOctaves = 4;
constexpr float kPersistence = 0.5f;
constexpr float kIntensity = 4.0f;
constexpr float kLevels[ProcKit::kNodeParameterCount] = {0.2f, 0.8f, 1.0f, 0.0f, 1.0f};

inline ProcKit::Graph NormalGraph()
{
    ProcKit::Graph graph;
    graph.name = "normal";
    // The size goes in as a power of two for each axis: 10 stands for 1 << 10 = 1024.
    graph.inputs = {ProcKit::InputDesc{1, ProcKit::kInputInteger2, false, ProcKit::kOutputSizeInputName, {kSizeLog2, kSizeLog2, 0, 0}}};
    ProcKit::Node noise, levels, normal;
    noise.kind = ProcKit::NodeKind::Noise;
    noise.parameters[0] = kCells;
    noise.parameters[1] = static_cast<float>(kSeed);
    noise.parameters[2] = kOctaves;
    noise.parameters[3] = kPersistence;
    levels.kind = ProcKit::NodeKind::Levels;
    std::copy(std::begin(kLevels), std::end(kLevels), levels.parameters);
    levels.sources = {0};
    normal.kind = ProcKit::NodeKind::HeightToNormal;
    normal.parameters[0] = kIntensity;
    normal.sources = {1};
    // The order matters, because nodes are referred to by their position here: levels reads 0
    // (noise), normal reads 1 (levels) and the output takes 2 (normal). Inserting a node means
    // renumbering these.
    graph.nodes = {noise, levels, normal};
    ProcKit::Output output;
    output.uid = 1;
    output.node = 2;
    ProcKit::SetPlainChannels(output);
    graph.outputs = {output};
    ProcKit::BindSpecialInputs(graph);
    return graph;
}
} // namespace NormalGraphBench
