#pragma once

// The kit's packed graphs: the package the content builder writes and the linked graph the linker
// makes are both this format (see README.md). Reading checks every count against the bytes left,
// every node and input reference and the absence of cycles before anything is sized.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ProcKit
{
constexpr uint32_t kPackageMagic = 0x54494B50u; // "PKIT"
constexpr uint16_t kPackageVersion = 1;
constexpr int kNodeParameterCount = 8;
// Outputs are square or oblong powers of two, at most 2^12 = 4096 on an edge.
constexpr int kMaxOutputSizeLog2 = 12;
constexpr int kDefaultOutputSizeLog2 = 8;
constexpr const char* kOutputSizeInputName = "$outputsize";
constexpr const char* kRandomSeedInputName = "$randomseed";

// Statuses every kit operation answers with; 0 is success.
enum Status : int
{
    kStatusOk = 0,
    kStatusBadPackage = 1,
    kStatusBadArgument = 2,
    kStatusOutOfMemory = 3,
    kStatusEndOfList = 4,
    kStatusTooLarge = 5,
};

// Value types of inputs, as the engine's inputs carry them.
enum InputType : uint8_t
{
    kInputFloat1 = 0,
    kInputFloat2 = 1,
    kInputFloat3 = 2,
    kInputFloat4 = 3,
    kInputInteger = 4,
    kInputImage = 5,
    kInputInteger2 = 8,
    kInputInteger3 = 9,
    kInputInteger4 = 10,
};
bool IsKnownInputType(int type);
bool IsIntegerInputType(int type);

enum class NodeKind : uint8_t
{
    Constant = 0,       // parameters 0-3: red, green, blue, alpha
    Noise = 1,          // gradient noise, grey: 0 cells across, 1 seed, 2 octaves, 3 persistence
    Cellular = 2,       // distance to the nearest cell point, grey: 0 cells across, 1 seed
    LinearGradient = 3, // grey 0 to 1 along a direction: 0 angle in turns
    RadialGradient = 4, // grey 1 at the centre to 0 at the radius: 0, 1 centre, 2 radius
    Tiles = 5,          // 1 in tiles, 0 in the mortar: 0 columns, 1 rows, 2 mortar width, 3 row offset
    Blend = 6,          // sources a, b (and a mask): 0 mode (mix, add, multiply, masked), 1 opacity
    Levels = 7,         // source: 0 in low, 1 in high, 2 gamma, 3 out low, 4 out high
    HeightToNormal = 8, // source's red as height: 0 intensity; a tangent-space normal, wrapping
    ImageInput = 9,     // 0 the input index of an image input, sampled nearest
    ChannelShuffle = 10, // sources a, b: 0-3 the red..alpha choices (0-3 a's channels, 4-7 b's, 8 zero, 9 one)
};
constexpr int kNodeKindCount = 11;
enum BlendMode : int
{
    kBlendMix = 0,
    kBlendAdd = 1,
    kBlendMultiply = 2,
    kBlendMasked = 3,
};

struct InputDesc
{
    uint32_t uid = 0;
    uint8_t type = kInputFloat1;
    bool constant = false; // fixed by the linker: its defaults hold, the engine lists it not
    std::string name;
    float defaults[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// A node parameter taken from one component of an input's value.
struct Binding
{
    uint8_t parameter = 0;
    uint8_t component = 0;
    uint32_t input = 0; // index in the graph's inputs
};

constexpr uint32_t kNoInput = 0xFFFFFFFFu;

struct Node
{
    NodeKind kind = NodeKind::Constant;
    uint32_t seedInput = kNoInput; // the "$randomseed" of the node's own graph instance
    float parameters[kNodeParameterCount] = {};
    std::vector<uint32_t> sources; // node indices
    std::vector<Binding> bindings;
};

// Output formats as the linker is asked for them; every one is computed as uncompressed RGBA8.
constexpr uint8_t kOutputFormatRgba8 = 0;

// Where each of red, green, blue and alpha of an output comes from: a channel (0-3) of a node's
// image, mapped 0..1 or, inverted, 1..0.
struct ChannelSource
{
    uint32_t node = 0;
    uint8_t channel = 0;
    bool inverted = false;
};

struct Output
{
    uint32_t uid = 0;
    std::string name;
    uint32_t node = 0;
    uint8_t format = kOutputFormatRgba8;
    uint8_t mipCount = 0; // 0: the whole chain
    uint32_t sizeInput = kNoInput; // the "$outputsize" of the output's own graph instance
    ChannelSource channels[4];
};

struct Graph
{
    std::string name;
    std::vector<InputDesc> inputs;
    std::vector<Node> nodes;
    std::vector<Output> outputs;
    std::vector<uint32_t> order; // nodes in evaluation order (every source first); filled by reading

    const InputDesc* FindInput(const std::string& inputName) const;
    int FindOutput(uint32_t outputUid) const;
};

struct Package
{
    std::vector<Graph> graphs;
};

// Points every node at the graph's "$randomseed" and every output at its "$outputsize" (none when
// the graph has no such input); a linked graph keeps each instance's own.
void BindSpecialInputs(Graph& graph);
// An output whose four channels are the node's own red, green, blue and alpha.
void SetPlainChannels(Output& output);
// The source count a node kind takes (min..max).
void NodeSourceRange(NodeKind kind, size_t& minimum, size_t& maximum);

std::vector<uint8_t> WritePackage(const Package& package);
// kStatusBadPackage with the reason for anything malformed; the package is then left empty.
Status ReadPackage(const uint8_t* bytes, size_t size, Package& package, std::string& error);
// The evaluation order of a graph's nodes; false with the reason for a reference out of range or a cycle.
bool OrderNodes(Graph& graph, std::string& error);
} // namespace ProcKit
