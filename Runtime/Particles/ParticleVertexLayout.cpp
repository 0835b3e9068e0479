/*
 * Decides what a particle vertex contains and turns that choice into a layout and a device format.
 * ChooseParticleVertexStreams picks a set of stream bits, BuildParticleVertexLayout assigns each
 * stream a channel and sums the bytes, and GetParticleVertexFormat turns the finished layout into
 * a mesh vertex format. The first two must be given the same mesh and flags, since both branch on
 * them. The kStreams table drives both steps, so its order decides which texture coordinate a
 * stream lands in.
 */
#include "Runtime/Particles/ParticleVertexLayout.h"

#include <algorithm>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshVertexFormat.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"

namespace
{
constexpr int kLastTexCoord = static_cast<int>(VertexChannel::TexCoord3);
constexpr int kMeshTexCoordChannels = 4;
// Mesh particles' second texture coordinate carries the sheet blend: four floats.
constexpr int kMeshBlendTexCoord = 1;
constexpr uint32_t kMeshUVStreamBytes = 8;

// One row of the table: a stream bit, where the stream goes, and the format and component count
// that give its size.
struct StreamChannel
{
    int bit;
    // The fixed channel, or -1 for the next texture coordinate.
    int channel;
    VertexChannelFormat format;
    uint8_t dimension;
};

// In bit order; the streams after the first texture coordinate take the next free one.
constexpr StreamChannel kStreams[] = {
    {kParticleStreamPosition, static_cast<int>(VertexChannel::Position), VertexChannelFormat::Float32, 3},
    {kParticleStreamNormal, static_cast<int>(VertexChannel::Normal), VertexChannelFormat::Float32, 3},
    {kParticleStreamTangent, static_cast<int>(VertexChannel::Tangent), VertexChannelFormat::Float32, 4},
    {kParticleStreamColor, static_cast<int>(VertexChannel::Color), VertexChannelFormat::UNorm8, 4},
    {kParticleStreamUV, static_cast<int>(VertexChannel::TexCoord0), VertexChannelFormat::Float32, 2},
    {kParticleStreamUV2BlendAndFrame, -1, VertexChannelFormat::Float32, 4},
    {kParticleStreamCenterAndVertexID, -1, VertexChannelFormat::Float32, 4},
    {kParticleStreamSize, -1, VertexChannelFormat::Float32, 3},
    {kParticleStreamRotation, -1, VertexChannelFormat::Float32, 3},
    {kParticleStreamVelocity, -1, VertexChannelFormat::Float32, 3},
    {kParticleStreamLifetime, -1, VertexChannelFormat::Float32, 2},
    {kParticleStreamCustom1, -1, VertexChannelFormat::Float32, 4},
    {kParticleStreamCustom2, -1, VertexChannelFormat::Float32, 4},
    {kParticleStreamRandom, -1, VertexChannelFormat::Float32, 4},
};

// The union of the table's bits, so a new row is accepted by both functions below without another
// list to update.
constexpr int KnownStreamBits()
{
    int bits = 0;
    for (const StreamChannel& s : kStreams)
        bits |= s.bit;
    return bits;
}

// Keeps the format and the mask bit in step. A second call for the same channel replaces its
// format.
void SetFormat(ParticleVertexLayout& layout, int channel, VertexChannelFormat format, uint8_t dimension)
{
    layout.formats[channel] = {static_cast<uint8_t>(format), dimension};
    layout.channelMask |= 1u << channel;
}
} // namespace

int ChooseParticleVertexStreams(int storedMask, bool customStreams, bool meshParticles, const Mesh* firstMesh)
{
    // Tested before the mesh case, so mesh particles with custom streams also follow the stored
    // mask.
    if (customStreams)
        return storedMask & KnownStreamBits();
    if (!meshParticles)
        return kParticleStreamsDefault;
    // A null mesh leaves just these two streams; normal and tangent are added only when the mesh
    // can supply them.
    int streams = kParticleStreamPosition | kParticleStreamColor;
    if (firstMesh != nullptr && firstMesh->HasChannel(static_cast<int>(VertexChannel::Normal)))
        streams |= kParticleStreamNormal;
    if (firstMesh != nullptr && firstMesh->HasChannel(static_cast<int>(VertexChannel::Tangent)))
        streams |= kParticleStreamTangent;
    return streams;
}

ParticleVertexLayout BuildParticleVertexLayout(int streams, bool meshParticles, bool customStreams, const Mesh* firstMesh)
{
    ParticleVertexLayout layout;
    // The geometry always writes the position.
    streams = (streams & KnownStreamBits()) | kParticleStreamPosition;
    layout.streamSet = streams;
    // UV owns TexCoord0 when present, so the floating streams start one later. With UV, Size and
    // Velocity, Size takes TexCoord1 and Velocity TexCoord2; without UV they take TexCoord0 and
    // TexCoord1.
    int next = (streams & kParticleStreamUV) != 0 ? static_cast<int>(VertexChannel::TexCoord1) : static_cast<int>(VertexChannel::TexCoord0);
    for (const StreamChannel& s : kStreams)
    {
        if ((streams & s.bit) == 0)
            continue;
        int channel = s.channel;
        if (channel < 0)
        {
            // Past the last texture coordinate, later streams share it.
            channel = std::min(next, kLastTexCoord);
            ++next;
        }
        // With UV, UV2, Center, Size and Rotation, both Size and Rotation land in TexCoord3.
        // Rotation's format is the one kept, while the stride below still counts the bytes of
        // both.
        SetFormat(layout, channel, s.format, s.dimension);
        layout.stride += static_cast<uint32_t>(GetChannelFormatSize(static_cast<int>(s.format)) * s.dimension);
    }
    layout.uvStreamCount = static_cast<uint16_t>(((streams & kParticleStreamUV) != 0 ? 1 : 0) + ((streams & kParticleStreamUV2BlendAndFrame) != 0 ? 1 : 0));
    // Custom streams already name their texture coordinates, so the mesh's own are added only
    // without them.
    if (meshParticles && !customStreams && firstMesh != nullptr)
    {
        for (int k = 0; k < kMeshTexCoordChannels; ++k)
        {
            const int channel = static_cast<int>(VertexChannel::TexCoord0) + k;
            if (!firstMesh->HasChannel(channel))
                continue;
            // The count is the highest channel present plus one, not the number of channels found.
            layout.uvStreamCount = std::max<uint16_t>(layout.uvStreamCount, static_cast<uint16_t>(k + 1));
            SetFormat(layout, channel, VertexChannelFormat::Float32, k == kMeshBlendTexCoord ? 4 : 2);
        }
        layout.stride += kMeshUVStreamBytes * layout.uvStreamCount;
        // The blend coordinate has four floats, not two, hence one more pair. A mesh with
        // TexCoord0 and TexCoord1 adds 2 × 8 + 8 = 24 bytes.
        if (layout.uvStreamCount >= 2)
            layout.stride += kMeshUVStreamBytes;
    }
    return layout;
}

MeshVertexFormat* GetParticleVertexFormat(const ParticleVertexLayout& layout)
{
    ChannelInfo channels[kVertexChannelCount] = {};
    BuildSingleStreamChannelLayout(layout.channelMask, layout.formats, channels);
    return GetMeshVertexFormatManager().GetMeshVertexFormat(channels);
}
