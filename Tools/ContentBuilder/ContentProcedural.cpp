/*
 * Turns a PNG or a JSON description into data for procedural textures. One path decodes an image
 * into a full RGBA32 mip chain and hands it to the texture as baked pixels. The other translates
 * JSON graphs into kit structures, packs them into bytes and reads those back before they reach
 * the package. Within a graph the inputs are read before the nodes, because a node's bindings name
 * inputs that must already have an index. The paths share no state, and a failure returns false
 * with a message in error.
 */
#include "Tools/ContentBuilder/ContentProcedural.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "Platform/ProceduralKit/ProcKitPackage.h"
#include "Runtime/Textures/Codecs/ImageCodecs.h"
#include "Runtime/Textures/Formats/TextureFormat.h"
#include "Runtime/Textures/Formats/TextureSizes.h"
#include "Runtime/Textures/ImageOperations.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/SubstanceArchive.h"

namespace
{
constexpr TextureFormat kBakedFormat = kTexFormatRGBA32;
// Has to agree with kBakedFormat, as it sets the decoder's row stride: an image 256 pixels wide
// has rows of 1024 bytes.
constexpr int kBakedBytesPerPixel = 4;
// A name's position is its ProcKit::NodeKind value, since ReadGraph casts the index it finds:
// "noise" at index 1 becomes kind 1. The order must therefore follow the enum, or descriptions
// would quietly produce other nodes.
constexpr const char* kNodeKindNames[ProcKit::kNodeKindCount] = {"constant", "noise",  "cellular",       "linearGradient", "radialGradient", "tiles",
                                                                 "blend",    "levels", "heightToNormal", "image",          "shuffle"};

// Copies an optional list into out and leaves the entries it doesn't mention as the caller set
// them, so a missing member is a success and a short list keeps the remaining defaults. With a
// capacity of 4, [1, 0.5] writes out[0] and out[1] only. The size is checked before the first
// write, so out is never overrun.
bool Numbers(const JsonValue& json, const char* name, float* out, size_t capacity, std::string& error)
{
    if (!json.HasMember(name))
        return true;
    const JsonValue& list = json[name];
    if (!list.IsArray() || list.Size() > capacity)
    {
        error = std::string("\"") + name + "\" lists at most " + std::to_string(capacity) + " numbers";
        return false;
    }
    for (unsigned i = 0; i < list.Size(); ++i)
    {
        if (!list[i].IsNumber())
        {
            error = std::string("\"") + name + "\" lists numbers";
            return false;
        }
        out[i] = list[i].GetFloat();
    }
    return true;
}

// A member that is missing or not an unsigned integer reads as 0 without an error, which makes
// every field read this way optional.
unsigned Unsigned(const JsonValue& json, const char* name) { return json.HasMember(name) && json[name].IsUint() ? json[name].GetUint() : 0u; }

// Appends to graph as it goes and stops at the first error, so after a false return the graph is
// partly filled and should be discarded.
bool ReadGraph(const JsonValue& json, ProcKit::Graph& graph, std::string& error)
{
    if (!json.IsObject() || !json.HasMember("name") || !json["name"].IsString())
    {
        error = "a graph is an object with a \"name\"";
        return false;
    }
    graph.name = json["name"].GetString();
    // A section that is missing or not an array gives null and is skipped, so a graph with only a
    // name passes here and is left to the kit's own checks.
    const auto list = [&json](const char* name) -> const JsonValue* { return json.HasMember(name) && json[name].IsArray() ? &json[name] : nullptr; };
    if (const JsonValue* inputs = list("inputs"))
        for (unsigned i = 0; i < inputs->Size(); ++i)
        {
            const JsonValue& entry = (*inputs)[i];
            ProcKit::InputDesc input;
            if (!entry.IsObject() || !entry.HasMember("name") || !entry["name"].IsString())
            {
                error = "an input is an object with a \"name\"";
                return false;
            }
            input.name = entry["name"].GetString();
            input.uid = Unsigned(entry, "uid");
            input.type = static_cast<uint8_t>(Unsigned(entry, "type"));
            if (!Numbers(entry, "default", input.defaults, 4, error))
                return false;
            graph.inputs.push_back(input);
        }
    if (const JsonValue* nodes = list("nodes"))
        for (unsigned i = 0; i < nodes->Size(); ++i)
        {
            const JsonValue& entry = (*nodes)[i];
            ProcKit::Node node;
            const std::string kind = entry.IsObject() && entry.HasMember("kind") && entry["kind"].IsString() ? entry["kind"].GetString() : "";
            const auto* named = std::find(std::begin(kNodeKindNames), std::end(kNodeKindNames), kind);
            if (named == std::end(kNodeKindNames))
            {
                error = "node " + std::to_string(i) + " has no known \"kind\"";
                return false;
            }
            node.kind = static_cast<ProcKit::NodeKind>(named - std::begin(kNodeKindNames));
            if (!Numbers(entry, "parameters", node.parameters, ProcKit::kNodeParameterCount, error))
                return false;
            // Node indices travel through Numbers as floats and are cast back below: [0, 2]
            // becomes 0.0 and 2.0, then sources 0 and 2.
            float sources[3] = {};
            if (!Numbers(entry, "sources", sources, 3, error))
                return false;
            // Numbers has already established that a present "sources" is an array of at most
            // three, which keeps s inside the local array.
            for (unsigned s = 0; entry.HasMember("sources") && s < entry["sources"].Size(); ++s)
                node.sources.push_back(static_cast<uint32_t>(sources[s]));
            if (entry.HasMember("bindings") && entry["bindings"].IsArray())
                for (unsigned b = 0; b < entry["bindings"].Size(); ++b)
                {
                    const JsonValue& binding = entry["bindings"][b];
                    const std::string input = binding.IsObject() && binding.HasMember("input") && binding["input"].IsString() ? binding["input"].GetString() : "";
                    const ProcKit::InputDesc* found = graph.FindInput(input);
                    if (found == nullptr)
                    {
                        error = "node " + std::to_string(i) + " binds to no input named \"" + input + "\"";
                        return false;
                    }
                    // The input is stored as an index, taken from its distance to the start of
                    // graph.inputs: a match on the third input stores 2. This relies on FindInput
                    // pointing into that vector, which doesn't change while nodes are read.
                    node.bindings.push_back(ProcKit::Binding{static_cast<uint8_t>(Unsigned(binding, "parameter")),
                                                             static_cast<uint8_t>(Unsigned(binding, "component")),
                                                             static_cast<uint32_t>(found - graph.inputs.data())});
                }
            graph.nodes.push_back(node);
        }
    if (const JsonValue* outputs = list("outputs"))
        for (unsigned i = 0; i < outputs->Size(); ++i)
        {
            const JsonValue& entry = (*outputs)[i];
            ProcKit::Output output;
            output.uid = Unsigned(entry, "uid");
            output.name = entry.IsObject() && entry.HasMember("name") && entry["name"].IsString() ? entry["name"].GetString() : "";
            output.node = Unsigned(entry, "node");
            output.mipCount = static_cast<uint8_t>(Unsigned(entry, "mipCount"));
            ProcKit::SetPlainChannels(output);
            graph.outputs.push_back(output);
        }
    // Comes last, once the graph's inputs, nodes and outputs are all in place.
    ProcKit::BindSpecialInputs(graph);
    return true;
}
} // namespace

bool BakeContentProceduralImage(const std::string& path, ProceduralTexture& texture, std::string& error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
    {
        error = path + ": the image cannot be read";
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PngDecoder decoder;
    decoder.SetMemorySource(bytes.data(), bytes.size());
    // Covers the size too, so the buffer size and the stride below are computed from positive
    // dimensions.
    if (decoder.IsFailed() || decoder.GetWidth() <= 0 || decoder.GetHeight() <= 0)
    {
        error = path + ": not a PNG image";
        return false;
    }
    const int width = decoder.GetWidth();
    const int height = decoder.GetHeight();
    const size_t chain = ComputeMipMapBufferSize(width, height, 1, kBakedFormat);
    if (chain == 0)
    {
        error = path + ": the image is too large to bake";
        return false;
    }
    // Sized for the whole chain, not just the image: Decode fills level 0 at the front and
    // CreateMipMaps puts the smaller levels behind it. For a 4x4 image these levels hold 64, 16
    // and 4 bytes of pixels.
    std::vector<uint8_t> pixels(chain);
    // The device's first row is the image's bottom one, as for every uploaded 2D texture.
    if (!decoder.Decode(pixels.data(), width * kBakedBytesPerPixel, true, kBakedFormat))
    {
        error = path + ": the PNG pixels do not decode";
        return false;
    }
    // Must follow Decode, as the smaller levels are computed from level 0 in the same buffer.
    CreateMipMaps(pixels.data(), width, height, 1, kBakedFormat);
    texture.SetBakedData(TextureParameters{width, height, ComputeMipmapCount(width, height, 1), kBakedFormat}, pixels.data(), pixels.size());
    return true;
}

// Leaves package untouched until the packed bytes have passed the kit's reader, so a refused
// description doesn't replace what it held.
bool BuildContentProceduralPackage(const JsonValue& description, SubstanceArchive& package, std::string& error)
{
    if (!description.IsObject() || !description.HasMember("graphs") || !description["graphs"].IsArray())
    {
        error = "\"graph\" is an object with \"graphs\"";
        return false;
    }
    ProcKit::Package graphs;
    for (unsigned i = 0; i < description["graphs"].Size(); ++i)
    {
        // The graph is added first and filled in place. If ReadGraph fails, the half-read graph
        // goes away with the local package.
        graphs.graphs.emplace_back();
        if (!ReadGraph(description["graphs"][i], graphs.graphs.back(), error))
            return false;
    }
    const std::vector<uint8_t> bytes = ProcKit::WritePackage(graphs);
    // Only the status of this read matters; the graphs it yields are dropped, and the bytes are
    // what gets stored.
    ProcKit::Package check;
    if (ProcKit::ReadPackage(bytes.data(), bytes.size(), check, error) != ProcKit::kStatusOk)
    {
        // The kit's own message is already in error, so it is read on the right side before the
        // assignment replaces it.
        error = "the procedural kit refuses the graph: " + error;
        return false;
    }
    package.GetPackageData()->packageBytes.assign(bytes.data(), bytes.data() + bytes.size());
    return true;
}
