#include <cmath>

#include <gtest/gtest.h>

#include "Runtime/GfxDevice/ImmediateModeState.h"
#include "Tests/Common/BufferRecordingGfxDevice.h"
#include "Tests/Common/LogCapture.h"

namespace
{
// Immediate vertices carry x = their number along the shape.
void Emit(GfxDevice& device, int count)
{
    for (int i = 0; i < count; ++i)
        device.ImmediateVertex(static_cast<float>(i), 0.0f, 0.0f);
}

float X(const BufferRecordingGfxDevice::Draw& draw, uint32_t v) { return draw.Vertex(0, v)[0]; }
} // namespace

TEST(ImmediateMode, AFullBlockIsDrawnAtItsLastVertex)
{
    BufferRecordingGfxDevice device;
    device.ImmediateBegin(kPrimitiveTriangles, nullptr);
    Emit(device, 768);
    ASSERT_EQ(device.draws.size(), 1u) << "drawn at the 768th vertex";
    EXPECT_EQ(device.draws[0].ranges[0].vertexCount, 768u);
    EXPECT_EQ(device.draws[0].stride, ImmediateModeState::kVertexStride);
    EXPECT_EQ(device.draws[0].channelMask, ImmediateModeState::kDefaultChannelMask);
    device.ImmediateEnd();
    EXPECT_EQ(device.draws.size(), 1u) << "the new block is empty";

    // Fewer than three vertices make no triangle: nothing is drawn, the chunk is still committed.
    const size_t commits = device.CountCalls("EndBufferWrite");
    device.ImmediateBegin(kPrimitiveTriangles, nullptr);
    Emit(device, 2);
    device.ImmediateEnd();
    EXPECT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.CountCalls("EndBufferWrite"), commits + 1);
}

TEST(ImmediateMode, StripsLongerThanABlockGoOnWithoutAGap)
{
    struct Case
    {
        GfxPrimitiveType topology;
        uint32_t carried; // vertices the second block repeats from the first
    };
    for (const Case& c : {Case{kPrimitiveTriangleStrip, 2}, Case{kPrimitiveLineStrip, 1}})
    {
        BufferRecordingGfxDevice device;
        device.ImmediateBegin(c.topology, nullptr);
        Emit(device, 1000);
        device.ImmediateEnd();
        ASSERT_EQ(device.draws.size(), 2u) << c.topology;
        const BufferRecordingGfxDevice::Draw& second = device.draws[1];
        EXPECT_EQ(second.ranges[0].vertexCount, 1000 - 768 + c.carried) << c.topology;
        // The second block starts where the first ended, then goes on with vertex 768.
        for (uint32_t v = 0; v < c.carried; ++v)
            EXPECT_EQ(X(second, v), static_cast<float>(768 - c.carried + v)) << c.topology;
        EXPECT_EQ(X(second, c.carried), 768.0f) << c.topology;
        EXPECT_EQ(X(second, second.ranges[0].vertexCount - 1), 999.0f) << c.topology;
    }
}

TEST(ImmediateMode, AttributesStickAndASecondBeginIsIgnored)
{
    BufferRecordingGfxDevice device;
    device.ImmediateBegin(kPrimitiveLines, nullptr);
    device.ImmediateColor(0.5f, 0.25f, 1.0f, 0.75f);
    device.ImmediateTexCoord(2, 7.0f, 8.0f, 9.0f);
    device.ImmediateTexCoord(4, 1.0f, 1.0f, 1.0f); // no such unit
    device.ImmediateBegin(kPrimitiveTriangles, nullptr);
    Emit(device, 2);
    device.ImmediateEnd();
    ASSERT_EQ(device.draws.size(), 1u) << "still lines: two vertices make one";
    EXPECT_EQ(device.draws[0].ranges[0].topology, static_cast<uint32_t>(kPrimitiveLines));
    const float* vertex = device.draws[0].Vertex(0, 1);
    EXPECT_EQ(vertex[0], 1.0f);
    EXPECT_EQ(vertex[6], 0.5f);  // colour r at byte 24
    EXPECT_EQ(vertex[9], 0.75f); // colour a
    EXPECT_EQ(vertex[16], 7.0f); // texture coordinate 2 at byte 64
    EXPECT_EQ(vertex[19], 0.0f); // texture coordinate 3 untouched

    // Vertices outside a begin go nowhere; a new begin starts from the default attributes.
    device.ImmediateVertex(1.0f, 2.0f, 3.0f);
    device.ImmediateBegin(kPrimitivePoints, nullptr);
    device.ImmediateVertex(0.0f, 0.0f, 0.0f);
    device.ImmediateEnd();
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[1].ranges[0].vertexCount, 1u);
    EXPECT_EQ(device.draws[1].Vertex(0, 0)[6], 1.0f);
}

TEST(ImmediateMode, ShapesAreCubesAndDodecahedra)
{
    BufferRecordingGfxDevice device;
    device.DrawImmediateShape(0, 1.0f, 2.0f, 3.0f, 0.5f);
    device.DrawImmediateShape(1, 0.0f, 0.0f, 0.0f, 2.0f);
    LogCapture log;
    device.DrawImmediateShape(2, 0.0f, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(log.CountContaining("Unknown ImmediateShape"), 1u);
    ASSERT_EQ(device.draws.size(), 2u);

    // Cube: 24 corners as quads, drawn as 12 indexed triangles; every corner half an edge off the centre.
    const BufferRecordingGfxDevice::Draw& cube = device.draws[0];
    EXPECT_EQ(cube.ranges[0].indexCount, 36u);
    for (uint32_t v = 0; v < 24; ++v)
    {
        const float* p = cube.Vertex(0, v);
        EXPECT_EQ(std::fabs(p[0] - 1.0f), 0.5f);
        EXPECT_EQ(std::fabs(p[1] - 2.0f), 0.5f);
        EXPECT_EQ(std::fabs(p[2] - 3.0f), 0.5f);
    }

    // Dodecahedron: 12 pentagons of 3 triangles, corners on the sphere of radius size x 1.258408,
    // and every face's centre at distance size (the faces touch the sphere of radius size).
    const BufferRecordingGfxDevice::Draw& dodecahedron = device.draws[1];
    ASSERT_EQ(dodecahedron.ranges[0].vertexCount, 108u);
    for (uint32_t v = 0; v < 108; ++v)
    {
        const float* p = dodecahedron.Vertex(0, v);
        EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 2.0f * 1.258408f, 1e-4f);
    }
    for (uint32_t face = 0; face < 12; ++face)
    {
        // Corners 0, 1, 2, 3, 4 of the pentagon are vertices 9f, 9f+1, 9f+2, 9f+5, 9f+8.
        float centre[3] = {};
        for (uint32_t v : {0u, 1u, 2u, 5u, 8u})
            for (int k = 0; k < 3; ++k)
                centre[k] += dodecahedron.Vertex(0, face * 9 + v)[k] / 5.0f;
        EXPECT_NEAR(std::sqrt(centre[0] * centre[0] + centre[1] * centre[1] + centre[2] * centre[2]), 2.0f, 1e-3f) << face;
    }
}
