// Arbitrary data read as a trail renderer through the converting reader, with the trail's full stored
// tree (line parameters with curve and gradient, and the version-1 widths and colours). The first
// byte picks the form: bit 0 the other byte order, bit 1 version-1 data (upgraded) instead of
// version 2. Key counts, curve sizes and colours come from the data.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "Fuzz/Common/FuzzEngine.h"
#include "Runtime/Meshes/LineParameters.h"
#include "Runtime/Renderers/TrailRenderer.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/MemoryCacheReader.h"
#include "Runtime/Serialization/MemoryCacheWriter.h"
#include "Runtime/Serialization/StreamWriter.h"
#include "Runtime/Serialization/TypeTree.h"

namespace
{
// One row of a type tree written as a flat list in preorder: a row's parent is the nearest earlier
// row that is one level shallower.
struct Node
{
    // Zero marks the root. A row may go at most one level deeper than the row before it, because
    // BuildTrailTree takes the parent from the path of rows already placed.
    int depth;
    const char* type;
    const char* name;
    // Holds -1 where the row has no fixed size of its own. BuildTrailTree also tests for -1 when
    // it chooses a node's version.
    int32_t byteSize;
    uint32_t metaFlags;
    bool isArray;
};

// Appends the gradient at depth 2, so it must be called while the last depth-1 row is
// m_Parameters. The values take 8 * 4 + 8 * 2 + 8 * 2 + 4 + 1 + 1 = 70 bytes before alignment, in
// the order WriteTrailData emits them.
void AddGradientNodes(std::vector<Node>& nodes)
{
    static const char* const kKeys[] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    static const char* const kColorTimes[] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7"};
    static const char* const kAlphaTimes[] = {"atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
    // The child flag announces the alignment that m_NumAlphaKeys carries at the end of this
    // subtree.
    nodes.push_back({2, "Gradient", "colorGradient", -1, kTransferMetaFlagAnyChildUsesAlignBytes, false});
    for (const char* name : kKeys)
    {
        nodes.push_back({3, "ColorRGBA", name, 4, 1, false});
        nodes.push_back({4, "unsigned int", "rgba", 4, 0, false});
    }
    for (const char* name : kColorTimes)
        nodes.push_back({3, "UInt16", name, 2, 0, false});
    for (const char* name : kAlphaTimes)
        nodes.push_back({3, "UInt16", name, 2, 0, false});
    nodes.push_back({3, "int", "m_Mode", 4, 0, false});
    nodes.push_back({3, "UInt8", "m_NumColorKeys", 1, 0, false});
    // The align flag pairs with the first Align call in WriteTrailData. Without it the settings
    // that follow would be read from the padding.
    nodes.push_back({3, "UInt8", "m_NumAlphaKeys", 1, kTransferMetaFlagAlignBytes, false});
}

// Both versions get the same fields, and the argument changes only the root's version number. The
// caller owns the returned tree.
TypeTree* BuildTrailTree(int16_t version)
{
    // Row order is the byte order of the data, so a field added or moved here needs the same
    // change in WriteTrailData. A Keyframe's 16 bytes are its four floats.
    std::vector<Node> nodes = {
        {0, "TrailRenderer", "Base", -1, 0, false},
        {1, "float", "m_Time", 4, 0, false},
        {1, "LineParameters", "m_Parameters", -1, 0, false},
        {2, "float", "widthMultiplier", 4, 0, false},
        {2, "AnimationCurve", "widthCurve", -1, 0, false},
        {3, "vector", "m_Curve", -1, 0, false},
        {4, "Array", "Array", -1, 0, true},
        {5, "int", "size", 4, 0, false},
        {5, "Keyframe", "data", 16, 0, false},
        {6, "float", "time", 4, 0, false},
        {6, "float", "value", 4, 0, false},
        {6, "float", "inSlope", 4, 0, false},
        {6, "float", "outSlope", 4, 0, false},
        {3, "int", "m_PreInfinity", 4, 0, false},
        {3, "int", "m_PostInfinity", 4, 0, false},
        {3, "int", "m_RotationOrder", 4, 0, false},
    };
    AddGradientNodes(nodes);
    for (const char* name : {"numCornerVertices", "numCapVertices", "alignment", "textureMode"})
        nodes.push_back({2, "int", name, 4, 0, false});
    // Depth 1 again, which closes m_Parameters and returns to the root's own fields.
    nodes.push_back({1, "float", "m_MinVertexDistance", 4, 0, false});
    nodes.push_back({1, "bool", "m_Autodestruct", 1, kTransferMetaFlagAlignBytes, false});
    nodes.push_back({1, "float", "m_StartWidth", 4, 0, false});
    nodes.push_back({1, "float", "m_EndWidth", 4, 0, false});
    // 20 bytes are the five 4-byte colours added below as children.
    nodes.push_back({1, "DeprecatedColors", "m_Colors", 20, 0, false});
    static const char* const kColors[] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"};
    for (const char* name : kColors)
    {
        nodes.push_back({2, "ColorRGBA", name, 4, 0, false});
        nodes.push_back({3, "unsigned int", "rgba", 4, 0, false});
    }

    TypeTree* tree = new TypeTree(MemoryLabel::Test);
    // The path from the root to the row placed last: entry i is the latest node at depth i.
    std::vector<TypeTreeIterator> parents;
    for (const Node& node : nodes)
    {
        TypeTreeIterator at = tree->Root();
        if (node.depth > 0)
        {
            // Cutting the path to the row's depth leaves its parent at the back. For m_PreInfinity
            // at depth 3, after outSlope at depth 6, the path shrinks from seven entries to three
            // and ends at widthCurve.
            parents.resize(static_cast<size_t>(node.depth));
            at = tree->AddChildNode(parents.back());
        }
        tree->SetTypeName(at, node.type);
        tree->SetName(at, node.name);
        TypeTreeNode& record = tree->GetMutableNode(at);
        record.m_ByteSize = node.byteSize;
        record.m_MetaFlags = node.metaFlags;
        record.m_IsArray = node.isArray ? 1 : 0;
        // The root takes the requested version. Among the depth-1 rows only m_Parameters has size
        // -1, so it alone gets 2. The rest get 1, including deeper rows of size -1 such as
        // widthCurve.
        record.m_Version = static_cast<int16_t>(node.depth == 0 ? version : (node.depth == 1 && node.byteSize == -1 ? 2 : 1));
        // Makes room for this node at its own depth, so that a deeper row coming next finds it as
        // the parent.
        parents.resize(static_cast<size_t>(node.depth) + 1);
        parents.back() = at;
    }
    return tree;
}

// Made once after the engine is up and kept for the process.
TypeTree* g_Trees[2] = {};

// The data of the tree above, field by field through the stream writer, from live parameters: a
// three-key width curve and a three-key gradient, or the reset values.
void WriteTrailData(StreamWriter& writer, const LineParameters& parameters, const ColorRGBA32 (&oldColors)[5])
{
    float time = 2.5f;
    writer.Transfer(time, "m_Time");
    float multiplier = parameters.widthMultiplier;
    writer.Transfer(multiplier, "widthMultiplier");
    const AnimationCurve& curve = parameters.widthCurve;
    // The count fills the array's size node and must come before the keys. Three keys make 4 + 3 *
    // 16 = 52 bytes, and an empty curve writes the count alone.
    writer.WriteUInt32(static_cast<uint32_t>(curve.GetKeyCount()));
    for (int i = 0; i < curve.GetKeyCount(); ++i)
    {
        Keyframe key = curve.GetKey(i);
        writer.Transfer(key.time, "time");
        writer.Transfer(key.value, "value");
        writer.Transfer(key.inSlope, "inSlope");
        writer.Transfer(key.outSlope, "outSlope");
    }
    // The labels passed here and for the settings below differ from the tree's node names. Values
    // and nodes are paired by position, so the order in these lists matters.
    for (int32_t wrap : {curve.m_PreInfinity, curve.m_PostInfinity, curve.m_RotationOrder})
        writer.Transfer(wrap, "wrap");
    // A copy, because the loops below bind non-const references to its arrays and the parameters
    // are const.
    Gradient gradient = parameters.colorGradient;
    for (ColorRGBA32& key : gradient.m_Keys)
        writer.WriteDirect(&key, 4);
    for (uint16_t& colorTime : gradient.m_ColorTimes)
        writer.Transfer(colorTime, "ctime");
    for (uint16_t& alphaTime : gradient.m_AlphaTimes)
        writer.Transfer(alphaTime, "atime");
    int32_t mode = gradient.m_Mode;
    writer.Transfer(mode, "m_Mode");
    writer.Transfer(gradient.m_NumColorKeys, "m_NumColorKeys");
    writer.Transfer(gradient.m_NumAlphaKeys, "m_NumAlphaKeys");
    // Matches the align flag on m_NumAlphaKeys, after the two single-byte counts.
    writer.Align();
    for (int32_t setting : {parameters.numCornerVertices, parameters.numCapVertices, parameters.alignment, parameters.textureMode})
        writer.Transfer(setting, "setting");
    float minVertexDistance = 0.1f;
    writer.Transfer(minVertexDistance, "m_MinVertexDistance");
    bool autodestruct = true;
    writer.Transfer(autodestruct, "m_Autodestruct");
    // The one-byte flag is padded here because its node has the align flag too.
    writer.Align();
    float widths[2] = {1.5f, 0.25f};
    writer.Transfer(widths[0], "m_StartWidth");
    writer.Transfer(widths[1], "m_EndWidth");
    for (const ColorRGBA32& color : oldColors)
        writer.WriteDirect(&color, 4);
}

// Mode byte 0 (version 2) and 2 (version 1, upgraded) before the same data.
void WriteSeeds(const char* folder)
{
    LineParameters reset(MemoryLabel::Test);
    LineParameters shaped(MemoryLabel::Test);
    shaped.widthMultiplier = 2.0f;
    // Drops whatever keys the reset curve holds, so the curve has just the three added below.
    shaped.widthCurve.GetKeyArray().clear();
    shaped.widthCurve.AddKey(Keyframe(0.0f, 1.0f));
    shaped.widthCurve.AddKey(Keyframe(0.5f, 0.25f));
    shaped.widthCurve.AddKey(Keyframe(1.0f, 0.0f));
    const GradientColorKey colorKeys[] = {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.4f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}};
    const GradientAlphaKey alphaKeys[] = {{1.0f, 0.0f}, {0.5f, 0.7f}, {0.0f, 1.0f}};
    shaped.colorGradient.SetColorKeys(colorKeys, 3);
    shaped.colorGradient.SetAlphaKeys(alphaKeys, 3);
    shaped.colorGradient.m_Mode = Gradient::kModeFixed;
    shaped.numCornerVertices = 2;
    shaped.numCapVertices = 3;
    shaped.alignment = 1;
    shaped.textureMode = 1;
    const ColorRGBA32 oldColors[5] = {ColorRGBA32(255, 255, 255, 255), ColorRGBA32(255, 0, 0, 200), ColorRGBA32(0, 255, 0, 150),
                                      ColorRGBA32(0, 0, 255, 100), ColorRGBA32(0, 0, 0, 0)};

    struct Seed
    {
        const char* name;
        uint8_t mode;
        const LineParameters* parameters;
    };
    // No seed sets bit 0, since the writer below runs without the byte-swap flag. Mode 2 shifted
    // right by one gives 1, the index of the version-1 tree.
    const Seed seeds[] = {{"v2-reset", 0, &reset}, {"v2-shaped", 0, &shaped}, {"v1-shaped", 2, &shaped}};
    for (const Seed& seed : seeds)
    {
        dynamic_array<uint8_t> data(MemoryLabel::Test);
        MemoryCacheWriter sink(data);
        StreamWriter writer(0);
        writer.GetCachedWriter().InitWrite(sink);
        WriteTrailData(writer, *seed.parameters, oldColors);
        // Must run before data is copied below, so that bytes still held by the cached writer
        // reach the sink.
        writer.GetCachedWriter().CompleteWriting();
        std::vector<uint8_t> bytes{seed.mode};
        bytes.insert(bytes.end(), data.begin(), data.end());
        WriteFuzzSeed(folder, seed.name, bytes.data(), bytes.size());
    }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    FuzzEngineInitialize();
    // The index is bit 1 of the mode byte: 0 for version 2, 1 for version 1.
    g_Trees[0] = BuildTrailTree(2);
    g_Trees[1] = BuildTrailTree(1);
    FuzzWriteSeedsIfAsked(WriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const bool swapped = (data[0] & 1) != 0;
    // Only the two low bits count. A first byte of 3 means swapped data read with the version-1
    // tree, and 4 behaves like 0.
    const TypeTree& tree = *g_Trees[(data[0] >> 1) & 1];

    // Declared before the reader that uses it, so it outlives the whole read. An input of one byte
    // leaves it empty, and the trail is then read from no data at all.
    dynamic_array<uint8_t> bytes(MemoryLabel::Test);
    bytes.assign(data + 1, data + size);
    MemoryCacheReader source(bytes);
    ConvertingBinaryReader reader;
    reader.Init(tree.Root(), 0, bytes.size(), swapped ? kTransferSwapEndianess : 0, MemoryLabel::Test);
    reader.GetCachedReader().InitRead(source, 0, bytes.size());
    TrailRenderer trail(MemoryLabel::Test, kCreateObjectUnregistered);
    reader.TransferRoot(trail, "TrailRenderer");
    reader.GetCachedReader().End();

    // The gradient read must leave key counts that evaluation can use.
    const Gradient& gradient = trail.GetParameters()->colorGradient;
    // Both counts are single bytes taken from the input, so 0 or 255 can arrive here. The read has
    // to bring them into 2 to kMaxKeys before Evaluate4 uses them, and the trap turns a miss into
    // a reported crash.
    if (gradient.m_NumColorKeys < 2 || gradient.m_NumColorKeys > Gradient::kMaxKeys || gradient.m_NumAlphaKeys < 2 ||
        gradient.m_NumAlphaKeys > Gradient::kMaxKeys)
        __builtin_trap();
    // Both ends of the range and two points between them. The colours are not compared with
    // anything; the call is there to walk the keys that were read.
    const float times[4] = {0.0f, 0.3f, 0.7f, 1.0f};
    ColorRGBA32 colors[4];
    gradient.Evaluate4(times, colors);
    // The key count comes from the input as well, so this may run on a curve with no keys or with
    // unordered times.
    trail.GetParameters()->widthCurve.EvaluateClamp(0.5f);
    return 0;
}
