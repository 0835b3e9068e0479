// The halo geometry job's vertices: the strip's shape and the fade towards the camera.
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Cameras/HaloRendering.h"

namespace
{
struct Vertex
{
    Vector3f position;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(Vertex) == 24, "position, colour, texture coordinate");

std::vector<Vertex> Write(const HaloChunk& chunk, const HaloEntry& halo)
{
    std::vector<Vertex> vertices(kHaloVertexCount);
    uint8_t* end = WriteHaloVertices(chunk, halo, reinterpret_cast<uint8_t*>(vertices.data()));
    EXPECT_EQ(end, reinterpret_cast<uint8_t*>(vertices.data() + kHaloVertexCount));
    return vertices;
}

HaloEntry MakeHalo(const Vector3f& view, float radius, ColorRGBA32 color)
{
    HaloEntry halo{};
    halo.viewPosition = view;
    halo.radius = radius;
    halo.color = color;
    return halo;
}
} // namespace

// A strip of 21: the centre lifted a third of the radius towards the camera, doubled at both ends and
// between the nine ring points, which go round the square from its left middle.
TEST(HaloGeometry, StripAroundTheLiftedCentre)
{
    const HaloChunk chunk{Vector3f::zero, false, false, 0, {}};
    const std::vector<Vertex> v = Write(chunk, MakeHalo(Vector3f(1, 2, -10), 2.0f, ColorRGBA32(10, 20, 30, 40)));
    const Vector3f centre(1, 2, -10 + 0.333f * 2.0f);
    for (int i : {0, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 20})
    {
        EXPECT_NEAR(v[size_t(i)].position.z, centre.z, 1e-5f) << i;
        EXPECT_EQ(v[size_t(i)].u, 0.5f) << i;
        EXPECT_EQ(v[size_t(i)].v, 0.5f) << i;
    }
    const float ring[9][4] = {{-1, 0, 0, 0.5f}, {-1, -1, 0, 0}, {0, -1, 0.5f, 0}, {1, -1, 1, 0}, {1, 0, 1, 0.5f},
                              {1, 1, 1, 1},     {0, 1, 0.5f, 1}, {-1, 1, 0, 1},   {-1, 0, 0, 0.5f}};
    for (int k = 0; k < 9; ++k)
    {
        const Vertex& r = v[size_t(2 + 2 * k)];
        EXPECT_FLOAT_EQ(r.position.x, 1 + 2 * ring[k][0]) << k;
        EXPECT_FLOAT_EQ(r.position.y, 2 + 2 * ring[k][1]) << k;
        EXPECT_FLOAT_EQ(r.position.z, -10) << k;
        EXPECT_EQ(r.u, ring[k][2]) << k;
        EXPECT_EQ(r.v, ring[k][3]) << k;
    }
    EXPECT_EQ(v[4].color.g, 20) << "far enough: the colour as it is";
}

// Full colour from twice the radius away; nearly black at one radius; linear projects convert the
// colour channels (not alpha) from gamma.
TEST(HaloGeometry, FadesNearTheCamera)
{
    struct Case
    {
        float depth; // in radii
        bool linear;
        ColorRGBA32 expected;
    };
    const Case cases[] = {
        {-3.0f, false, ColorRGBA32(200, 100, 50, 255)},
        {-2.0f, false, ColorRGBA32(200, 100, 50, 255)},
        {-1.5f, false, ColorRGBA32(100, 50, 25, 128)}, // f = floor(382.5 - 255 + 0.5) + 1 = 129
        {-1.0f, false, ColorRGBA32(0, 0, 0, 0)},
        {-2.0f, true, ColorRGBA32(147, 32, 8, 255)},
    };
    for (const Case& c : cases)
    {
        const HaloChunk chunk{Vector3f::zero, false, c.linear, 0, {}};
        const float radius = 0.5f;
        const Vertex v = Write(chunk, MakeHalo(Vector3f(0, 0, c.depth * radius), radius, ColorRGBA32(200, 100, 50, 255)))[0];
        EXPECT_NEAR(v.color.r, c.expected.r, 1) << c.depth << " " << c.linear;
        EXPECT_NEAR(v.color.g, c.expected.g, 1) << c.depth << " " << c.linear;
        EXPECT_NEAR(v.color.b, c.expected.b, 1) << c.depth << " " << c.linear;
        EXPECT_NEAR(v.color.a, c.expected.a, 1) << c.depth << " " << c.linear;
    }
}

// A stereo chunk builds the halo in world space, facing the camera position.
TEST(HaloGeometry, StereoHalosFaceTheCameraInWorldSpace)
{
    const HaloChunk chunk{Vector3f(0, 0, 0), true, false, 0, {}};
    HaloEntry halo = MakeHalo(Vector3f(99, 99, 99), 1.0f, ColorRGBA32(255, 255, 255, 255));
    halo.position = Vector3f(10, 0, 0);
    const std::vector<Vertex> v = Write(chunk, halo);
    EXPECT_NEAR(v[0].position.x, 10 - 0.333f, 1e-5f) << "the centre towards the camera, as in view space";
    for (int k = 0; k < 9; ++k)
        EXPECT_FLOAT_EQ(v[size_t(2 + 2 * k)].position.x, 10.0f) << "the ring faces the camera";
}
