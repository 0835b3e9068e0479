/*
 * Merges pushed packages into one graph, lets the caller edit it, and serializes the result.
 * Pushing appends each graph's inputs, nodes and outputs to m_Merged and shifts their indexes by
 * what was already there, while Unique keeps UIDs distinct across inputs and outputs together. The
 * format, fix and select calls then look things up by UID in m_Merged, so they only work after the
 * push that brought the UID in. Link works on a copy, so pushing and editing can go on afterwards.
 */
#include "Platform/ProceduralKit/ProcKitLinker.h"

#include <algorithm>

namespace ProcKit
{
bool Linker::UidInUse(uint32_t uid) const
{
    for (const InputDesc& input : m_Merged.inputs)
        if (input.uid == uid)
            return true;
    return m_Merged.FindOutput(uid) >= 0;
}

uint32_t Linker::FreshUid()
{
    uint32_t highest = 0;
    for (const InputDesc& input : m_Merged.inputs)
        highest = std::max(highest, input.uid);
    for (const Output& output : m_Merged.outputs)
        highest = std::max(highest, output.uid);
    return highest + 1;
}

// Relies on the caller appending each record before asking for the next UID. Inputs and outputs
// share one number space, so an output that repeats an input's UID of the same graph is renamed
// too. With UIDs 3 and 7 in use, a second 3 becomes 8.
uint32_t Linker::Unique(uint32_t uid, int kind)
{
    if (!UidInUse(uid))
        return uid;
    const uint32_t fresh = FreshUid();
    if (m_Callback != nullptr)
        m_Callback(m_CallbackUser, kind, uid, fresh);
    return fresh;
}

Status Linker::PushAssembly(const uint8_t* bytes, size_t size, std::string& error)
{
    if (!m_Valid)
        return kStatusBadArgument;
    Package package;
    const Status status = ReadPackage(bytes, size, package, error);
    if (status != kStatusOk)
        return status;
    for (Graph& graph : package.graphs)
    {
        // Must run before the indexes are shifted, since it sets seedInput and sizeInput to
        // positions within this graph alone.
        BindSpecialInputs(graph);
        const uint32_t inputBase = static_cast<uint32_t>(m_Merged.inputs.size());
        const uint32_t nodeBase = static_cast<uint32_t>(m_Merged.nodes.size());
        for (InputDesc& input : graph.inputs)
        {
            input.uid = Unique(input.uid, kCollisionInput);
            m_Merged.inputs.push_back(input);
        }
        for (Node& node : graph.nodes)
        {
            for (uint32_t& source : node.sources)
                source += nodeBase;
            for (Binding& binding : node.bindings)
                binding.input += inputBase;
            if (node.seedInput != kNoInput)
                node.seedInput += inputBase;
            // An image node keeps its input's index as a float in parameter 0, so it needs the
            // same shift as the bindings: index 1 pushed after 5 merged inputs becomes 6.
            if (node.kind == NodeKind::ImageInput)
                node.parameters[0] += static_cast<float>(inputBase);
            m_Merged.nodes.push_back(node);
        }
        for (Output& output : graph.outputs)
        {
            output.node += nodeBase;
            if (output.sizeInput != kNoInput)
                output.sizeInput += inputBase;
            for (ChannelSource& channel : output.channels)
                channel.node += nodeBase;
            output.uid = Unique(output.uid, kCollisionOutput);
            m_Merged.outputs.push_back(output);
        }
    }
    return kStatusOk;
}

Status Linker::SetOutputFormat(uint32_t outputUid, uint8_t format, uint8_t mipCount, const LayoutChannel layout[4], uint32_t& newUid)
{
    const int index = m_Merged.FindOutput(outputUid);
    if (index < 0 || layout == nullptr)
        return kStatusBadArgument;
    // All four channels are resolved before any is stored, so a bad entry leaves the output
    // untouched, and a layout that reads the output being changed, such as a red and blue swap,
    // sees its old channels.
    ChannelSource channels[4];
    for (int c = 0; c < 4; ++c)
    {
        const int source = m_Merged.FindOutput(layout[c].outputUid);
        if (source < 0 || layout[c].channel >= 4)
            return kStatusBadArgument;
        // The source output's own channel, its inversion composed with the layout's.
        const ChannelSource& from = m_Merged.outputs[static_cast<size_t>(source)].channels[layout[c].channel];
        channels[c] = ChannelSource{from.node, from.channel, from.inverted != layout[c].inverted};
    }
    Output& output = m_Merged.outputs[static_cast<size_t>(index)];
    std::copy(std::begin(channels), std::end(channels), std::begin(output.channels));
    output.format = format;
    output.mipCount = mipCount;
    newUid = FreshUid();
    // Selections made by the UID the output had go on to name it.
    std::replace(m_Selected.begin(), m_Selected.end(), output.uid, newUid);
    output.uid = newUid;
    return kStatusOk;
}

Status Linker::FixInput(uint32_t inputUid, const int32_t values[4])
{
    for (InputDesc& input : m_Merged.inputs)
    {
        if (input.uid != inputUid)
            continue;
        for (int c = 0; c < 4; ++c)
            input.defaults[c] = static_cast<float>(values[c]);
        input.constant = true;
        return kStatusOk;
    }
    return kStatusBadArgument;
}

Status Linker::SelectOutputs(int mode, uint32_t outputUid)
{
    if (mode == kSelectClear && outputUid == 0)
    {
        m_Selected.clear();
        return kStatusOk;
    }
    if (mode != kSelectOne || m_Merged.FindOutput(outputUid) < 0)
        return kStatusBadArgument;
    if (std::find(m_Selected.begin(), m_Selected.end(), outputUid) == m_Selected.end())
        m_Selected.push_back(outputUid);
    return kStatusOk;
}

Status Linker::Link(const uint8_t*& data, size_t& size, std::string& error)
{
    if (m_Merged.outputs.empty())
    {
        error = "nothing was pushed to link";
        return kStatusBadArgument;
    }
    Package package;
    Graph linked = m_Merged;
    linked.name = "linked";
    if (!m_Selected.empty())
    {
        linked.outputs.clear();
        // Outputs keep the order of the merged graph, not the order of selection. With nothing
        // selected every output stays.
        for (const Output& output : m_Merged.outputs)
            if (std::find(m_Selected.begin(), m_Selected.end(), output.uid) != m_Selected.end())
                linked.outputs.push_back(output);
    }
    package.graphs.push_back(std::move(linked));
    m_Linked = WritePackage(package);
    data = m_Linked.data();
    size = m_Linked.size();
    return kStatusOk;
}
} // namespace ProcKit
