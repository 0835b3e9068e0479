// Vertex formats, declaration layouts and the triangle-list forms of strips and quads.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>

#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Meshes/MeshTypes.h"
#include "Runtime/Meshes/MeshVertexFormat.h"

namespace
{
// Channel records hold the format as a raw byte, so the enum values are cast once here.
constexpr uint8_t kFloat = static_cast<uint8_t>(VertexChannelFormat::Float32);
constexpr uint8_t kUNorm8 = static_cast<uint8_t>(VertexChannelFormat::UNorm8);

// Builds a layout from pairs of channel index and record. Zeroing comes first because channels not
// listed must read as absent, which means dimension 0.
VertexChannelLayout Layout(std::initializer_list<std::pair<int, ChannelInfo>> channels)
{
    VertexChannelLayout layout;
    std::memset(&layout, 0, sizeof(layout));
    for (const auto& channel : channels)
        layout.channels[channel.first] = channel.second;
    return layout;
}

bool Same(const ChannelInfo& a, const ChannelInfo& b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}
} // namespace

TEST(MeshVertexFormat, IdenticalLayoutsShareAFormat)
{
    MeshVertexFormatManager manager;
    const VertexChannelLayout a = Layout({{0, {0, 0, kFloat, 3}}, {2, {0, 12, kUNorm8, 4}}});
    // Differs from the first layout only in where channel 2 lives: stream 1 at offset 0 instead of
    // stream 0 at offset 12. That alone must yield a separate format.
    const VertexChannelLayout b = Layout({{0, {0, 0, kFloat, 3}}, {2, {1, 0, kUNorm8, 4}}});
    MeshVertexFormat* first = manager.GetMeshVertexFormat(a.channels);
    EXPECT_EQ(manager.GetMeshVertexFormat(a.channels), first);
    MeshVertexFormat* moved = manager.GetMeshVertexFormat(b.channels);
    EXPECT_NE(moved, first);
    EXPECT_EQ(first->GetSerial(), 1u);
    // The repeated lookup returned the existing format and used up no serial, so the second
    // distinct layout gets 2.
    EXPECT_EQ(moved->GetSerial(), 2u);
    // Bits 0 and 2, the two channels given. The moved layout uses streams 0 and 1, hence a stream
    // count of 2.
    EXPECT_EQ(first->GetAvailableChannels(), 0x5u);
    EXPECT_EQ(moved->GetStreamCount(), 2);
}

TEST(MeshVertexFormat, DeclarationLayoutRedirectsAndDefaults)
{
    // TexCoord1 requested from a format with TexCoord0 only reads TexCoord0's record.
    MeshVertexFormat uv(1, Layout({{0, {0, 0, kFloat, 3}}, {3, {0, 24, kFloat, 2}}}));
    VertexChannelLayout out;
    // 0x11 asks for channels 0 and 4. Channel 4 is missing from the format, so it must come out
    // with the stream and offset of channel 3.
    uv.BuildDeclarationLayout(uv.GetEffectiveMask(0x11), nullptr, out);
    EXPECT_TRUE(Same(out.channels[4], ChannelInfo{0, 24, kFloat, 2}));

    // Without texture coordinates a requested set stays absent.
    MeshVertexFormat positions(2, Layout({{0, {0, 0, kFloat, 3}}}));
    positions.BuildDeclarationLayout(positions.GetEffectiveMask(0x09), nullptr, out);
    EXPECT_EQ(out.channels[3].dimension, 0);

    // Normal, colour and tangent from the default buffers: kind 1 (normal first) on stream 1, kind 0 on 2.
    positions.BuildDeclarationLayout(positions.GetEffectiveMask(0x87), nullptr, out);
    // Normal and tangent share stream 1, four bytes each, so the tangent starts at offset 4.
    // Colour has stream 2 to itself.
    EXPECT_TRUE(Same(out.channels[1], ChannelInfo{1, 0, kUNorm8, 4}));
    EXPECT_TRUE(Same(out.channels[7], ChannelInfo{1, 4, kUNorm8, 4}));
    EXPECT_TRUE(Same(out.channels[2], ChannelInfo{2, 0, kUNorm8, 4}));

    // An additional format of one stream shifts the default streams to 2 and 3.
    MeshVertexFormat extra(7, Layout({{4, {0, 0, kFloat, 2}}}));
    // 0x97 is the earlier 0x87 plus bit 4, which the additional format supplies. Its stream 0
    // becomes stream 1, right after the single stream of the mesh.
    positions.BuildDeclarationLayout(positions.GetEffectiveMask(0x97), &extra, out);
    EXPECT_TRUE(Same(out.channels[4], ChannelInfo{1, 0, kFloat, 2}));
    EXPECT_EQ(out.channels[1].stream, 2);
    EXPECT_EQ(out.channels[2].stream, 3);
}

TEST(MeshVertexFormat, StaticFormatsResolveAndRefusePastCapacity)
{
    // The list keeps the records for every later ResolveAll of the process: they live as long as
    // the units' own static records do.
    static StaticMeshVertexFormat records[StaticMeshVertexFormat::kCapacity + 1];
    // One record more than the list can hold is offered, so at least one Register call has to
    // return false. The mask 13 has bits 0, 2 and 3 set.
    int accepted = 0;
    for (StaticMeshVertexFormat& record : records)
        accepted += StaticMeshVertexFormat::Register(record, 13) ? 1 : 0;
    // The mesh unit's own Normal-only record already holds one place.
    EXPECT_LT(accepted, static_cast<int>(std::size(records)));
    StaticMeshVertexFormat::ResolveAll();
    // The first record was registered while there was still room, so ResolveAll must have given it
    // a format with exactly the requested channels.
    EXPECT_NE(records[0].format, nullptr);
    EXPECT_EQ(records[0].format->GetAvailableChannels(), 13u);
    EXPECT_NE(GetNormalOnlyVertexFormat().format, nullptr);
}

TEST(MeshRenderingData, TriangleListFormsOfStripsAndQuads)
{
    dynamic_array<uint16_t> indices(MemoryLabel::TempAlloc);
    const uint16_t strip[] = {0, 1, 2, 2, 3, 4};
    const uint16_t quads[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    for (uint16_t i : strip)
        indices.push_back(i);
    for (uint16_t i : quads)
        indices.push_back(i);
    SubMesh subs[3];
    subs[0].topology = kPrimitiveTriangleStrip;
    subs[0].indexCount = 6;
    subs[1].topology = kPrimitiveQuads;
    // In bytes: the six strip indices before it take 6 * 2 = 12.
    subs[1].firstByte = 12;
    subs[1].indexCount = 10;
    subs[2].topology = kPrimitiveTriangleStrip; // too short: left alone
    subs[2].indexCount = 2;
    ASSERT_TRUE(AppendTriangleListForms(indices, subs, 3));
    // triangleListFirstByte is a byte offset, so it is halved to index the 16-bit array.
    const std::vector<uint16_t> stripForm(indices.begin() + subs[0].triangleListFirstByte / 2,
                                          indices.begin() + subs[0].triangleListFirstByte / 2 + subs[0].triangleListIndexCount);
    // The strip gives (0,1,2), (1,2,2), (2,2,3) and (2,3,4). The middle two repeat a vertex and
    // are dropped; the last is at an odd position, so its first two indices swap to keep the
    // winding: (3,2,4).
    EXPECT_EQ(stripForm, (std::vector<uint16_t>{0, 1, 2, 3, 2, 4}));
    // Ten indices hold two whole quads and the remaining two are ignored: 2 quads * 6 indices =
    // 12. The second triangle of the first quad starts again at vertex 0 and ends at vertex 3.
    EXPECT_EQ(subs[1].triangleListIndexCount, 12u);
    EXPECT_EQ(indices[subs[1].triangleListFirstByte / 2 + 3], 0);
    EXPECT_EQ(indices[subs[1].triangleListFirstByte / 2 + 5], 3);
    EXPECT_EQ(subs[2].triangleListIndexCount, 0u);
}

TEST(MeshRenderingData, StreamListRefusesAFifthStream)
{
    MeshBuffers buffers;
    for (int i = 0; i < MeshBuffers::kMaxStreams; ++i)
        EXPECT_TRUE(buffers.AppendStream(nullptr, 4));
    // The refused call must also leave streamCount at the maximum, since a higher count would
    // index past the stream array.
    EXPECT_FALSE(buffers.AppendStream(nullptr, 4));
    EXPECT_EQ(buffers.streamCount, MeshBuffers::kMaxStreams);
}

TEST(MeshRenderingData, DrawDataOfMeshWithoutSubmeshesDrawsNothing)
{
    MeshRenderData record;
    MeshBuffers buffers;
    // Starts zeroed, so the check below shows that the failed call left no index count behind for
    // a caller to draw with.
    DrawBuffersRange range{};
    EXPECT_FALSE(MeshRenderData::GetDrawRange(record, 1, 3, buffers, range, false));
    EXPECT_EQ(range.indexCount, 0u);
}
