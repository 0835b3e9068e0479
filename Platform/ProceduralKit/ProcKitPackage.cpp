/*
 * Turns packed bytes into graphs and back, and offers the lookups and ordering that work on them.
 * ReadPackage checks the header, then ReadGraph takes each graph's inputs, nodes and outputs in
 * that order, checking indexes against the lists already read, and finishes with OrderNodes, which
 * checks the node sources and fills graph.order. WritePackage stores the same fields in the same
 * sequence, so a change to the layout has to be made on both sides and in the record sizes.
 */
#include "Platform/ProceduralKit/ProcKitPackage.h"

#include <algorithm>
#include <cstring>

namespace ProcKit
{
namespace
{
// The smallest stored size of each record, held against the bytes left before a count is trusted.
constexpr size_t kStringBytes = 2;
// UID, type and flag bytes, empty name and four floats: 24 bytes. These sizes are lower bounds, so
// one set too large would refuse valid packages.
constexpr size_t kInputBytes = 4 + 2 + kStringBytes + 16;
constexpr size_t kNodeBytes = 8 + 4 * kNodeParameterCount;
constexpr size_t kBindingBytes = 8;
// The last term is four channels of a four-byte node index, a channel byte and an inversion byte;
// the total is 40.
constexpr size_t kOutputBytes = 4 + kStringBytes + 4 + 2 + 4 + 4 * 6;
constexpr size_t kGraphBytes = kStringBytes + 12;
constexpr size_t kMaxSources = 3;

class Writer
{
public:
    void U8(uint8_t value) { m_Bytes.push_back(value); }
    void U16(uint16_t value)
    {
        for (int i = 0; i < 2; ++i)
            m_Bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    // Lowest byte first whatever the platform: 0x01020304 is stored as 04 03 02 01.
    void U32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            m_Bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
    // The bits are stored as they are, without rounding, and Reader::F32 does the reverse.
    void F32(float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        U32(bits);
    }
    void String(const std::string& text)
    {
        U16(static_cast<uint16_t>(text.size()));
        m_Bytes.insert(m_Bytes.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(text.size(), 0xFFFF)));
    }
    // Hands over the buffer, so call it last.
    std::vector<uint8_t> Take() { return std::move(m_Bytes); }

private:
    std::vector<uint8_t> m_Bytes;
};

// Reads little-endian fields; once a read runs past the end every later read answers 0 and failed() holds.
class Reader
{
public:
    Reader(const uint8_t* bytes, size_t size) : m_Bytes(bytes), m_Size(size) {}
    // m_At never passes m_Size, so the subtraction cannot wrap. Answering 0 after a failure is
    // what makes later reads fail too.
    size_t Left() const { return m_Failed ? 0 : m_Size - m_At; }
    bool Failed() const { return m_Failed; }
    uint32_t Unsigned(int byteCount)
    {
        if (Left() < static_cast<size_t>(byteCount))
        {
            m_Failed = true;
            return 0;
        }
        uint32_t value = 0;
        for (int i = 0; i < byteCount; ++i)
            value |= static_cast<uint32_t>(m_Bytes[m_At + i]) << (8 * i);
        m_At += static_cast<size_t>(byteCount);
        return value;
    }
    uint8_t U8() { return static_cast<uint8_t>(Unsigned(1)); }
    uint16_t U16() { return static_cast<uint16_t>(Unsigned(2)); }
    uint32_t U32() { return Unsigned(4); }
    float F32()
    {
        const uint32_t bits = U32();
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    // After a failure the length reads as 0 and the result is an empty string, so callers need not
    // check each field.
    std::string String()
    {
        const size_t length = U16();
        if (Left() < length)
        {
            m_Failed = true;
            return {};
        }
        std::string text(reinterpret_cast<const char*>(m_Bytes + m_At), length);
        m_At += length;
        return text;
    }
    // A count of records of at least recordBytes each, refused when the bytes left cannot hold them.
    bool Count(uint32_t& count, size_t recordBytes)
    {
        count = U32();
        // Divides rather than multiplies, so a huge count cannot overflow the test: with 100 bytes
        // left, 2 records of 40 pass and 3 do not. It also bounds the resize that follows.
        if (m_Failed || (recordBytes > 0 && count > Left() / recordBytes))
        {
            m_Failed = true;
            return false;
        }
        return true;
    }

private:
    const uint8_t* m_Bytes;
    size_t m_Size;
    size_t m_At = 0;
    bool m_Failed = false;
};

// Reads one graph from the reader's position; on false, error says why and the graph may be half
// filled. Failed reads yield zeros, so the input and output checks look at Failed() first to avoid
// blaming a field that was never read.
bool ReadGraph(Reader& in, Graph& graph, std::string& error)
{
    graph.name = in.String();
    uint32_t inputCount = 0, nodeCount = 0, outputCount = 0;
    if (!in.Count(inputCount, kInputBytes))
    {
        error = "the input count exceeds the package";
        return false;
    }
    graph.inputs.resize(inputCount);
    for (InputDesc& input : graph.inputs)
    {
        input.uid = in.U32();
        input.type = in.U8();
        // Only bit 0 counts; the other bits are ignored.
        input.constant = (in.U8() & 1) != 0;
        input.name = in.String();
        for (float& value : input.defaults)
            value = in.F32();
        if (!in.Failed() && !IsKnownInputType(input.type))
        {
            error = "input '" + input.name + "' has an unknown type " + std::to_string(input.type);
            return false;
        }
    }
    if (!in.Count(nodeCount, kNodeBytes))
    {
        error = "the node count exceeds the package";
        return false;
    }
    graph.nodes.resize(nodeCount);
    for (Node& node : graph.nodes)
    {
        const uint8_t kind = in.U8();
        const uint8_t sourceCount = in.U8();
        const uint8_t bindingCount = in.U8();
        in.U8();
        node.seedInput = in.U32();
        for (float& value : node.parameters)
            value = in.F32();
        // The failure sticks, so the test after the loop turns it into an error.
        if (in.Failed())
            break;
        // Works since the inputs were read first. Sources may name later nodes, so their check
        // waits for OrderNodes.
        if (node.seedInput != kNoInput && node.seedInput >= graph.inputs.size())
        {
            error = "a node's seed input does not exist";
            return false;
        }
        if (kind >= kNodeKindCount)
        {
            error = "a node has an unknown kind " + std::to_string(kind);
            return false;
        }
        node.kind = static_cast<NodeKind>(kind);
        size_t minimum = 0, maximum = 0;
        NodeSourceRange(node.kind, minimum, maximum);
        if (sourceCount < minimum || sourceCount > maximum)
        {
            error = "a node of kind " + std::to_string(kind) + " has " + std::to_string(sourceCount) + " sources";
            return false;
        }
        if (in.Left() < sourceCount * 4u + bindingCount * kBindingBytes)
            break;
        node.sources.resize(sourceCount);
        for (uint32_t& source : node.sources)
            source = in.U32();
        node.bindings.resize(bindingCount);
        for (Binding& binding : node.bindings)
        {
            binding.parameter = in.U8();
            binding.component = in.U8();
            in.U16();
            binding.input = in.U32();
            if (binding.parameter >= kNodeParameterCount || binding.component >= 4 || binding.input >= graph.inputs.size())
            {
                error = "a node binds a parameter to an input that does not exist";
                return false;
            }
        }
    }
    if (in.Failed() || !in.Count(outputCount, kOutputBytes))
    {
        error = "the nodes or the output count exceed the package";
        return false;
    }
    graph.outputs.resize(outputCount);
    for (Output& output : graph.outputs)
    {
        output.uid = in.U32();
        output.name = in.String();
        output.node = in.U32();
        output.format = in.U8();
        output.mipCount = in.U8();
        output.sizeInput = in.U32();
        if (!in.Failed() && output.sizeInput != kNoInput && output.sizeInput >= graph.inputs.size())
        {
            error = "output '" + output.name + "' takes its size from an input that does not exist";
            return false;
        }
        for (ChannelSource& channel : output.channels)
        {
            channel.node = in.U32();
            channel.channel = in.U8();
            channel.inverted = in.U8() != 0;
            if (!in.Failed() && (channel.node >= graph.nodes.size() || channel.channel >= 4))
            {
                error = "output '" + output.name + "' takes a channel of a node that does not exist";
                return false;
            }
        }
        if (!in.Failed() && output.node >= graph.nodes.size())
        {
            error = "output '" + output.name + "' names a node that does not exist";
            return false;
        }
    }
    if (in.Failed())
    {
        error = "the package ends inside its outputs";
        return false;
    }
    // Each pair is compared once. FindOutput answers the first match, so a second output with the
    // same UID could never be reached by it.
    for (size_t i = 0; i < graph.outputs.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (graph.outputs[i].uid == graph.outputs[j].uid)
            {
                error = "two outputs share the UID " + std::to_string(graph.outputs[i].uid);
                return false;
            }
    return OrderNodes(graph, error);
}
} // namespace

bool IsKnownInputType(int type)
{
    return (type >= kInputFloat1 && type <= kInputImage) || (type >= kInputInteger2 && type <= kInputInteger4);
}

bool IsIntegerInputType(int type)
{
    return type == kInputInteger || (type >= kInputInteger2 && type <= kInputInteger4);
}

// Points into the inputs vector, so the result is good only until that vector is resized. The
// first of several equal names wins, and an unknown name gives null.
const InputDesc* Graph::FindInput(const std::string& inputName) const
{
    for (const InputDesc& input : inputs)
        if (input.name == inputName)
            return &input;
    return nullptr;
}

int Graph::FindOutput(uint32_t outputUid) const
{
    for (size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i].uid == outputUid)
            return static_cast<int>(i);
    return -1;
}

// Overwrites the links already stored, with kNoInput when the graph has no input of that name.
void BindSpecialInputs(Graph& graph)
{
    const auto indexOf = [&graph](const char* name) {
        const InputDesc* input = graph.FindInput(name);
        // The distance from the vector's start turns the pointer back into an index.
        return input != nullptr ? static_cast<uint32_t>(input - graph.inputs.data()) : kNoInput;
    };
    const uint32_t seed = indexOf(kRandomSeedInputName);
    const uint32_t size = indexOf(kOutputSizeInputName);
    for (Node& node : graph.nodes)
        node.seedInput = seed;
    for (Output& output : graph.outputs)
        output.sizeInput = size;
}

// Channel n comes from channel n of the output's node, so output.node has to be set beforehand.
void SetPlainChannels(Output& output)
{
    for (uint8_t channel = 0; channel < 4; ++channel)
        output.channels[channel] = ChannelSource{output.node, channel, false};
}

void NodeSourceRange(NodeKind kind, size_t& minimum, size_t& maximum)
{
    switch (kind)
    {
    // The third source is the optional mask.
    case NodeKind::Blend: minimum = 2, maximum = kMaxSources; break;
    case NodeKind::ChannelShuffle: minimum = 1, maximum = 2; break;
    case NodeKind::Levels:
    case NodeKind::HeightToNormal: minimum = maximum = 1; break;
    // Patterns, constants and image inputs read no other node.
    default: minimum = maximum = 0; break;
    }
}

// Fills graph.order so that each node comes after its sources: if node 0 reads 1 and 2, the order
// is 1, 2, 0. The explicit stack lets long chains go without deep recursion. On failure false is
// returned: a bad source leaves the old order as it was, a cycle empties it.
bool OrderNodes(Graph& graph, std::string& error)
{
    const size_t count = graph.nodes.size();
    for (const Node& node : graph.nodes)
        for (uint32_t source : node.sources)
            if (source >= count)
            {
                error = "a node takes a source that does not exist";
                return false;
            }
    // Depth-first with an explicit stack: 0 unvisited, 1 on the path, 2 ordered.
    std::vector<uint8_t> state(count, 0);
    std::vector<std::pair<uint32_t, size_t>> stack;
    graph.order.clear();
    graph.order.reserve(count);
    for (uint32_t root = 0; root < count; ++root)
    {
        // Already ordered as a source of an earlier root.
        if (state[root] != 0)
            continue;
        stack.push_back({root, 0});
        state[root] = 1;
        while (!stack.empty())
        {
            // Both names refer into the stack, and the push_back below may move its storage. That
            // is why next is advanced before the push and the loop starts over right after it.
            auto& [node, next] = stack.back();
            const std::vector<uint32_t>& sources = graph.nodes[node].sources;
            if (next < sources.size())
            {
                const uint32_t source = sources[next++];
                // A node still on the path has been reached from itself, which also catches a node
                // that names itself as source.
                if (state[source] == 1)
                {
                    error = "the nodes form a cycle";
                    graph.order.clear();
                    return false;
                }
                if (state[source] == 0)
                {
                    state[source] = 1;
                    stack.push_back({source, 0});
                }
                continue;
            }
            // All sources are ordered by now. node has to be used before the pop, which ends the
            // entry it refers to.
            state[node] = 2;
            graph.order.push_back(node);
            stack.pop_back();
        }
    }
    return true;
}

// graph.order is not stored, since ReadGraph works it out again.
std::vector<uint8_t> WritePackage(const Package& package)
{
    Writer out;
    out.U32(kPackageMagic);
    out.U16(kPackageVersion);
    // Two filler bytes that the reader skips.
    out.U16(0);
    out.U32(static_cast<uint32_t>(package.graphs.size()));
    for (const Graph& graph : package.graphs)
    {
        out.String(graph.name);
        out.U32(static_cast<uint32_t>(graph.inputs.size()));
        for (const InputDesc& input : graph.inputs)
        {
            out.U32(input.uid);
            out.U8(input.type);
            out.U8(input.constant ? 1 : 0);
            out.String(input.name);
            for (float value : input.defaults)
                out.F32(value);
        }
        out.U32(static_cast<uint32_t>(graph.nodes.size()));
        for (const Node& node : graph.nodes)
        {
            out.U8(static_cast<uint8_t>(node.kind));
            // The counts come ahead of the lists they describe, because the reader checks them and
            // sizes its vectors before it reads the entries.
            out.U8(static_cast<uint8_t>(node.sources.size()));
            out.U8(static_cast<uint8_t>(node.bindings.size()));
            out.U8(0);
            out.U32(node.seedInput);
            for (float value : node.parameters)
                out.F32(value);
            for (uint32_t source : node.sources)
                out.U32(source);
            for (const Binding& binding : node.bindings)
            {
                out.U8(binding.parameter);
                out.U8(binding.component);
                out.U16(0);
                out.U32(binding.input);
            }
        }
        out.U32(static_cast<uint32_t>(graph.outputs.size()));
        for (const Output& output : graph.outputs)
        {
            out.U32(output.uid);
            out.String(output.name);
            out.U32(output.node);
            out.U8(output.format);
            out.U8(output.mipCount);
            out.U32(output.sizeInput);
            for (const ChannelSource& channel : output.channels)
            {
                out.U32(channel.node);
                out.U8(channel.channel);
                out.U8(channel.inverted ? 1 : 0);
            }
        }
    }
    return out.Take();
}

// On failure the package is left without graphs and error holds the reason. Bytes after the last
// graph are ignored, and a package with no graphs is accepted.
Status ReadPackage(const uint8_t* bytes, size_t size, Package& package, std::string& error)
{
    package.graphs.clear();
    Reader in(bytes, size);
    const uint32_t magic = in.U32();
    const uint16_t version = in.U16();
    in.U16();
    // Too short a header and a wrong magic number give the same error; the version is looked at
    // only once the magic number matches.
    if (in.Failed() || magic != kPackageMagic)
    {
        error = "not a packed graph (no magic number)";
        return kStatusBadPackage;
    }
    if (version != kPackageVersion)
    {
        error = "packed graph version " + std::to_string(version) + " is not " + std::to_string(kPackageVersion);
        return kStatusBadPackage;
    }
    uint32_t graphCount = 0;
    if (!in.Count(graphCount, kGraphBytes))
    {
        error = "the graph count exceeds the package";
        return kStatusBadPackage;
    }
    package.graphs.resize(graphCount);
    for (Graph& graph : package.graphs)
    {
        if (!ReadGraph(in, graph, error))
        {
            package.graphs.clear();
            return kStatusBadPackage;
        }
    }
    return kStatusOk;
}
} // namespace ProcKit
