// Immediate-mode drawing of the device base: vertices are written one at a time into a chunk of the
// device's transient vertex storage; a full chunk is drawn and replaced without the caller noticing.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/ChannelAssigns.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Runtime/GfxDevice/DynamicVBO.h"

namespace
{
// A dodecahedron's vertex radius that makes its faces touch the sphere of radius 1.
constexpr float kDodecahedronRadius = 1.258408f;

// The 12 pentagons of a dodecahedron of vertex radius 1, each as five corners in order around it.
const std::vector<std::array<Vector3f, 5>>& DodecahedronFaces()
{
    static const std::vector<std::array<Vector3f, 5>> faces = [] {
        const float phi = (1.0f + std::sqrt(5.0f)) * 0.5f, inv = 1.0f / phi;
        std::vector<Vector3f> corners;
        for (float a : {-1.0f, 1.0f})
            for (float b : {-1.0f, 1.0f})
            {
                for (float c : {-1.0f, 1.0f})
                    corners.emplace_back(a, b, c);
                corners.emplace_back(0.0f, a * inv, b * phi);
                corners.emplace_back(a * inv, b * phi, 0.0f);
                corners.emplace_back(a * phi, 0.0f, b * inv);
            }
        const float scale = 1.0f / std::sqrt(3.0f);
        for (Vector3f& corner : corners)
            corner = Vector3f(corner.x * scale, corner.y * scale, corner.z * scale);
        // Face centres point at the vertices of the dual icosahedron.
        std::vector<Vector3f> normals;
        for (float a : {-1.0f, 1.0f})
            for (float b : {-1.0f, 1.0f})
            {
                normals.emplace_back(0.0f, a * phi, b);
                normals.emplace_back(a * phi, b, 0.0f);
                normals.emplace_back(a, 0.0f, b * phi);
            }
        std::vector<std::array<Vector3f, 5>> result;
        for (const Vector3f& n : normals)
        {
            const auto dot = [](const Vector3f& p, const Vector3f& q) { return p.x * q.x + p.y * q.y + p.z * q.z; };
            std::vector<Vector3f> sorted = corners;
            std::sort(sorted.begin(), sorted.end(), [&](const Vector3f& p, const Vector3f& q) { return dot(p, n) > dot(q, n); });
            sorted.resize(5);
            // Order around the face centre: angle in the face plane, counter-clockwise seen from outside.
            Vector3f centre(0.0f, 0.0f, 0.0f);
            for (const Vector3f& p : sorted)
                centre = Vector3f(centre.x + p.x / 5, centre.y + p.y / 5, centre.z + p.z / 5);
            const Vector3f u(sorted[0].x - centre.x, sorted[0].y - centre.y, sorted[0].z - centre.z);
            const Vector3f v(n.y * u.z - n.z * u.y, n.z * u.x - n.x * u.z, n.x * u.y - n.y * u.x); // n x u
            std::sort(sorted.begin(), sorted.end(), [&](const Vector3f& p, const Vector3f& q) {
                const Vector3f dp(p.x - centre.x, p.y - centre.y, p.z - centre.z), dq(q.x - centre.x, q.y - centre.y, q.z - centre.z);
                return std::atan2(dot(dp, v), dot(dp, u)) < std::atan2(dot(dq, v), dot(dq, u));
            });
            result.push_back({sorted[0], sorted[1], sorted[2], sorted[3], sorted[4]});
        }
        return result;
    }();
    return faces;
}
} // namespace

VertexChannelLayout ImmediateModeState::MakeLayout()
{
    static constexpr uint8_t kOffsets[7] = {0, 12, 24, 40, 52, 64, 76};
    VertexChannelLayout layout{};
    for (int channel = 0; channel < 7; ++channel)
        layout.channels[channel] = ChannelInfo{0, kOffsets[channel], 0, static_cast<uint8_t>(channel == 2 ? 4 : 3)};
    return layout;
}

bool GfxDevice::ReserveImmediateChunk()
{
    ImmediateModeState& state = *m_Immediate;
    state.chunk = DynamicVBOChunkHandle{};
    DynamicVBO& storage = GetDynamicVBO();
    if (!storage.GetChunk(ImmediateModeState::kVertexStride, ImmediateModeState::kBlockVertices, 0, state.topology, &state.chunk) ||
        state.chunk.vertexData == nullptr)
    {
        state.writePointer = nullptr;
        return false;
    }
    state.writePointer = static_cast<uint8_t*>(state.chunk.vertexData);
    state.vertexCount = 0;
    return true;
}

// 1. Primitives of the block. 2. The declaration of the channels in use. 3. Commit. 4. Draw when there is
// a whole primitive. 5. No chunk is open afterwards.
void GfxDevice::DrawImmediateBlock()
{
    ImmediateModeState& state = *m_Immediate;
    const uint32_t primitives = GetPrimitiveCount(state.vertexCount, state.topology);
    VertexChannelLayout layout = ImmediateModeState::MakeLayout();
    for (int channel = 0; channel < kVertexChannelCount; ++channel)
    {
        if ((state.channelMask & (1u << channel)) == 0)
            layout.channels[channel] = ChannelInfo{};
    }
    VertexDeclaration* declaration = GetVertexDeclaration(layout);
    DynamicVBO& storage = GetDynamicVBO();
    storage.ReleaseChunk(state.chunk, state.vertexCount, 0);
    if (primitives > 0)
    {
        ChannelAssigns channels;
        channels.channelMask = state.channelMask;
        storage.DrawChunk(state.chunk, channels, ImmediateModeState::kDefaultChannelMask, declaration, nullptr, 0);
    }
    state.chunk = DynamicVBOChunkHandle{};
    state.vertexCount = 0;
    state.writePointer = nullptr;
}

void GfxDevice::ImmediateBegin(GfxPrimitiveType topology, const ChannelAssigns* channels)
{
    if (m_Immediate == nullptr || m_Immediate->writePointer != nullptr)
        return;
    m_Immediate->channelMask = channels != nullptr ? channels->channelMask : ImmediateModeState::kDefaultChannelMask;
    m_Immediate->topology = topology;
    ReserveImmediateChunk();
    m_Immediate->ResetVertexAttributes();
}

void GfxDevice::ImmediateVertex(float x, float y, float z)
{
    if (m_Immediate == nullptr || m_Immediate->writePointer == nullptr)
        return;
    ImmediateModeState& state = *m_Immediate;
    state.position = Vector3f(x, y, z);
    std::memcpy(state.writePointer, state.CurrentVertex(), ImmediateModeState::kVertexStride);
    state.writePointer += ImmediateModeState::kVertexStride;
    const uint32_t count = ++state.vertexCount;
    if (count == ImmediateModeState::kBlockVertices - 1 && state.topology == kPrimitiveTriangleStrip)
        std::memcpy(state.savedVertex, state.CurrentVertex(), ImmediateModeState::kVertexStride);
    if (count < ImmediateModeState::kBlockVertices)
        return;

    // A full block: draw it and go on in a new one. Strips repeat their last edge (triangle strips) or
    // last point (line strips) so that the shape has no gap between the blocks.
    DrawImmediateBlock();
    if (!ReserveImmediateChunk())
        return;
    if (state.topology == kPrimitiveTriangleStrip)
    {
        std::memcpy(state.writePointer, state.savedVertex, ImmediateModeState::kVertexStride);
        state.writePointer += ImmediateModeState::kVertexStride;
        state.vertexCount++;
    }
    if (state.topology == kPrimitiveTriangleStrip || state.topology == kPrimitiveLineStrip)
    {
        std::memcpy(state.writePointer, state.CurrentVertex(), ImmediateModeState::kVertexStride);
        state.writePointer += ImmediateModeState::kVertexStride;
        state.vertexCount++;
    }
}

void GfxDevice::ImmediateEnd()
{
    if (m_Immediate == nullptr || m_Immediate->writePointer == nullptr)
        return;
    DrawImmediateBlock();
}

void GfxDevice::DrawImmediateShape(int shape, float x, float y, float z, float size)
{
    if (shape == 0)
    {
        // Six faces of four corners: the axis, the side, then the corners around it.
        static constexpr int kFaces[6][4][3] = {
            {{1, -1, -1}, {1, 1, -1}, {1, 1, 1}, {1, -1, 1}},     {{-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}, {-1, -1, -1}},
            {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
            {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}},     {{1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}},
        };
        ImmediateBegin(kPrimitiveQuads, nullptr);
        for (const auto& face : kFaces)
            for (const auto& corner : face)
                ImmediateVertex(x + corner[0] * size, y + corner[1] * size, z + corner[2] * size);
        ImmediateEnd();
        return;
    }
    if (shape == 1)
    {
        const float radius = size * kDodecahedronRadius;
        ImmediateBegin(kPrimitiveTriangles, nullptr);
        for (const std::array<Vector3f, 5>& face : DodecahedronFaces())
        {
            for (int t = 1; t <= 3; ++t)
                for (const Vector3f& corner : {face[0], face[t], face[t + 1]})
                    ImmediateVertex(x + corner.x * radius, y + corner.y * radius, z + corner.z * radius);
        }
        ImmediateEnd();
        return;
    }
    ErrorString("Unknown ImmediateShape");
}
