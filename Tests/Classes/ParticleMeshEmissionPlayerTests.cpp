// Particles emitted from a mesh in the real player: a mesh asset's triangles with their vertex
// colours, and a mesh renderer's mesh in the renderer's space tinted by its material, each checked
// by the screenshot's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Tests/Classes/ParticlePlayerScene.h"
#include "Tests/Classes/ScenePlayHarness.h"

using namespace ParticlePlayerScene;

namespace
{
constexpr float kParticleSize = 0.12f;
constexpr int kParticleCount = 3000;
constexpr int kSourceRendererID = 23;

struct Corner
{
    float x, y;
};
using Triangle = std::array<Corner, 3>;

// Two triangles of area 5 side by side in z = 0, inside the portrait view's 5.6 units of width.
constexpr float kTriangleArea = 5.0f;
const Triangle kLeft = {{{-2.4f, -3}, {-0.4f, -3}, {-2.4f, 2}}};
const Triangle kRight = {{{0.4f, -3}, {2.4f, -3}, {2.4f, 2}}};

void AppendBytes(std::string& out, const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i)
        out += (out.back() == '[' ? "" : ", ") + std::to_string(bytes[i]);
}

std::string Box(float cx, float cy, float ex, float ey)
{
    return R"({"m_Center": {"x": )" + std::to_string(cx) + R"(, "y": )" + std::to_string(cy) + R"(, "z": 0}, "m_Extent": {"x": )" +
           std::to_string(ex) + R"(, "y": )" + std::to_string(ey) + R"(, "z": 0}})";
}

// Two identity bind poses and each triangle's corners bound wholly to its bone.
std::string SkinFields(const std::vector<Triangle>& triangles, const std::vector<int>& bones)
{
    const std::string identity =
        R"({"e00": 1, "e01": 0, "e02": 0, "e03": 0, "e10": 0, "e11": 1, "e12": 0, "e13": 0, "e20": 0, "e21": 0, "e22": 1, "e23": 0, "e30": 0, "e31": 0, "e32": 0, "e33": 1})";
    std::string skin;
    for (size_t t = 0; t < triangles.size(); ++t)
        for (int k = 0; k < 3; ++k)
            skin += std::string(skin.empty() ? "" : ", ") + R"({"weight[0]": 1, "weight[1]": 0, "weight[2]": 0, "weight[3]": 0, "boneIndex[0]": )" +
                    std::to_string(bones[t]) + R"(, "boneIndex[1]": 0, "boneIndex[2]": 0, "boneIndex[3]": 0})";
    return R"(,
        "m_BindPose": [)" + identity + ", " + identity + R"(], "m_Skin": [)" + skin + "]";
}

// A mesh of the triangles as a scene source writes it: positions (three floats) and, when given,
// one colour of four bytes per triangle, interleaved in one stream; with `bones`, skinned to them.
std::string MeshObject(int id, const std::vector<Triangle>& triangles, const std::vector<std::array<uint8_t, 4>>& colors,
                       const std::vector<int>& bones = {})
{
    const bool withColors = !colors.empty();
    const uint32_t vertices = uint32_t(triangles.size() * 3);
    std::string data = "[";
    std::string indices = "[";
    for (size_t t = 0; t < triangles.size(); ++t)
        for (size_t k = 0; k < 3; ++k)
        {
            const float p[3] = {triangles[t][k].x, triangles[t][k].y, 0.0f};
            AppendBytes(data, p, sizeof(p));
            if (withColors)
                AppendBytes(data, colors[t].data(), 4);
            const uint16_t index = uint16_t(t * 3 + k);
            AppendBytes(indices, &index, sizeof(index));
        }
    data += "]";
    indices += "]";
    const std::string channelColor = withColors ? R"({"stream": 0, "offset": 12, "format": 2, "dimension": 4})"
                                                : R"({"stream": 0, "offset": 0, "format": 0, "dimension": 0})";
    const std::string none = R"({"stream": 0, "offset": 0, "format": 0, "dimension": 0})";
    std::string channels = R"([{"stream": 0, "offset": 0, "format": 0, "dimension": 3}, )" + none + ", " + channelColor;
    for (int c = 3; c < 8; ++c)
        channels += ", " + none;
    channels += "]";
    const std::string bounds = Box(0, -0.5f, 2.4f, 2.5f);
    return R"(,
      {"id": )" + std::to_string(id) + R"(, "class": "Mesh", "fields": {"m_Name": "Surface",
        "m_SubMeshes": [{"firstByte": 0, "indexCount": )" + std::to_string(vertices) + R"(, "topology": 0, "firstVertex": 0, "vertexCount": )" +
           std::to_string(vertices) + R"(, "localAABB": )" + bounds + R"(}],
        "m_IndexBuffer": )" + indices + R"(,
        "m_VertexData": {"m_CurrentChannels": )" + std::to_string(withColors ? 5 : 1) + R"(, "m_VertexCount": )" + std::to_string(vertices) +
           R"(, "m_Channels": )" + channels + R"(, "m_DataSize": )" + data + R"(},
        "m_LocalAABB": )" + bounds + (bones.empty() ? std::string() : SkinFields(triangles, bones)) + "}}";
}

// How the scene emits: a burst at the start, or a rate of short-lived particles.
struct Emission
{
    int burst = kParticleCount;
    float rate = 0.0f;
    float lifetime = 100.0f;
};

// The one-particle scene of the drawing tests turned into small particles from a mesh shape of
// `type` with `shapeFields`; `sharedObjects` and `sceneObjects` join the two files.
std::map<std::string, std::string> MeshScene(int type, const std::string& shapeFields, const std::string& sharedObjects,
                                             const std::string& sceneObjects, const Emission& emission = {})
{
    const View front{R"({"x": 0, "y": 0, "z": -10})", R"({"x": 0, "y": 0, "z": 0, "w": 1})"};
    std::map<std::string, std::string> sources = SceneSources(0, front);
    std::string& level = sources["level0"];
    level = ReplacedOnce(level, R"("ShapeModule": {"enabled": false})",
                         R"("ShapeModule": {"enabled": true, "type": )" + std::to_string(type) + R"(, "placementMode": 2)" + shapeFields + "}");
    level = ReplacedOnce(level, R"("startSize": {"scalar": 1, "minMaxState": 0})",
                         R"("startSize": {"scalar": )" + std::to_string(kParticleSize) + R"(, "minMaxState": 0})");
    level = ReplacedOnce(level, R"("InitialModule": {)", R"("InitialModule": {"maxNumParticles": )" + std::to_string(kParticleCount) + ", ");
    level = ReplacedOnce(level, R"("cnt0": 1, "cntmax0": 1)",
                         R"("cnt0": )" + std::to_string(emission.burst) + R"(, "cntmax0": )" + std::to_string(emission.burst));
    level = ReplacedOnce(level, R"("rateOverTime": {"scalar": 0,)", R"("rateOverTime": {"scalar": )" + std::to_string(emission.rate) + ",");
    level = ReplacedOnce(level, R"("startLifetime": {"scalar": 100,)", R"("startLifetime": {"scalar": )" + std::to_string(emission.lifetime) + ",");
    level.replace(level.rfind("]}"), 2, sceneObjects + "]}");
    std::string& shared = sources["sharedassets0.assets"];
    shared.replace(shared.rfind("]}"), 2, sharedObjects + "]}");
    return sources;
}

// A triangle where the screenshot should show it.
struct Placed
{
    Triangle triangle;
    float dx = 0.0f, dy = 0.0f;
};

// How far (u, v) lies outside the placed triangle; 0 inside.
float DistanceOutside(const Placed& p, float u, float v)
{
    float outside = 0.0f;
    for (int k = 0; k < 3; ++k)
    {
        const Triangle& t = p.triangle;
        const Corner a{t[k].x + p.dx, t[k].y + p.dy}, b{t[(k + 1) % 3].x + p.dx, t[(k + 1) % 3].y + p.dy};
        const Corner c{t[(k + 2) % 3].x + p.dx, t[(k + 2) % 3].y + p.dy};
        // Signed distance to the edge's line, positive on the side away from the third corner.
        const float nx = b.y - a.y, ny = a.x - b.x;
        const float length = std::sqrt(nx * nx + ny * ny);
        const float side = (c.x - a.x) * nx + (c.y - a.y) * ny > 0.0f ? -1.0f : 1.0f;
        outside = std::max(outside, side * ((u - a.x) * nx + (v - a.y) * ny) / length);
    }
    return outside;
}

struct Coverage
{
    int drawn = 0;
    int outside = 0; // drawn pixels farther from every triangle than a particle reaches
    int wrongColor = 0;
};

// Every drawn pixel: whether it lies on one of the placed triangles (within a particle's reach and
// `slack`) and has that triangle's colour.
template <class IsColor>
std::vector<Coverage> Measure(const ScenePlayHarness::Play& play, const std::vector<Placed>& triangles, IsColor&& isColor, float slack = 0.0f)
{
    std::vector<Coverage> out(triangles.size());
    const float pixelsPerUnit = float(play.frame.height) / kViewHeight;
    // Half a particle's diagonal and two pixels of filtering.
    const float reach = kParticleSize * 0.71f + 2.0f / pixelsPerUnit + slack;
    for (int y = 0; y < play.frame.height; ++y)
        for (int x = 0; x < play.frame.width; ++x)
        {
            const uint8_t* pixel = play.frame.Pixel(x, y);
            if (IsBackground(pixel))
                continue;
            const float u = (x + 0.5f - play.frame.width / 2.0f) / pixelsPerUnit;
            const float v = (play.frame.height / 2.0f - y - 0.5f) / pixelsPerUnit;
            size_t nearest = 0;
            for (size_t t = 1; t < triangles.size(); ++t)
                if (DistanceOutside(triangles[t], u, v) < DistanceOutside(triangles[nearest], u, v))
                    nearest = t;
            Coverage& c = out[nearest];
            ++c.drawn;
            if (DistanceOutside(triangles[nearest], u, v) > reach)
                ++c.outside;
            else if (!isColor(nearest, pixel))
                ++c.wrongColor;
        }
    return out;
}

// The screen pixels one of the triangles covers.
int TrianglePixels(const ScenePlayHarness::Play& play)
{
    const float pixelsPerUnit = float(play.frame.height) / kViewHeight;
    return int(kTriangleArea * pixelsPerUnit * pixelsPerUnit);
}
} // namespace

// 3000 particles of size 0.12 from the two triangles of a mesh asset, the left one's vertices red and
// the right one's green: every drawn pixel lies on a triangle in that triangle's colour, and each
// triangle is mostly covered.
TEST(ParticleMeshEmissionPlayer, AMeshAssetsTrianglesAreCoveredInTheirVertexColours)
{
    const std::vector<Triangle> triangles = {kLeft, kRight};
    const std::string mesh = MeshObject(8, triangles, {{255, 0, 0, 255}, {0, 255, 0, 255}});
    const ScenePlayHarness::Play play =
        PlayScreenshot(MeshScene(6, R"(, "m_Mesh": {"ref": 8, "file": "sharedassets0.assets"})", mesh, ""));
    if (play.frame.width == 0)
        return;
    const std::vector<Coverage> coverage = Measure(play, {{kLeft}, {kRight}}, [](size_t t, const uint8_t* p) {
        const int own = t == 0 ? p[0] : p[1];
        const int other = t == 0 ? p[1] : p[0];
        return own > 2 * std::max(other, int(p[2])) + 5;
    });
    for (size_t t = 0; t < triangles.size(); ++t)
    {
        SCOPED_TRACE(t == 0 ? "left, red" : "right, green");
        EXPECT_EQ(coverage[t].outside, 0);
        EXPECT_EQ(coverage[t].wrongColor, 0);
        EXPECT_GT(coverage[t].drawn, TrianglePixels(play) / 2);
    }
}

// A disabled mesh renderer at x = 1.5 whose mesh (one triangle, no colours) is the source: the
// particles cover that triangle where the renderer stands, tinted by the "_TintColor" of its
// material, blue (a shader that declares "_TintColor" and no "_Color"; the renderer draws nothing).
TEST(ParticleMeshEmissionPlayer, AMeshRenderersMeshEmitsWhereTheRendererStandsInItsMaterialsTint)
{
    const std::vector<Triangle> triangles = {kLeft};
    constexpr float kRendererX = 1.5f;
    const std::string shared = MeshObject(8, triangles, {}) + R"(,
      {"id": 9, "class": "Material", "fields": {"m_Name": "tinted", "m_Shader": {"shader": "Hidden/Effects/BloomBlur"},
        "m_SavedProperties": {"m_Colors": [{"first": {"name": "_TintColor"}, "second": {"r": 0, "g": 0, "b": 1, "a": 1}}]}}})";
    const std::string scene = R"(,
      {"id": 20, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 21}}, {"component": {"ref": 22}}, {"component": {"ref": 23}}], "m_Name": "Source", "m_IsActive": true}},
      {"id": 21, "class": "Transform", "fields": {"m_GameObject": {"ref": 20}, "m_LocalPosition": {"x": )" +
                              std::to_string(kRendererX) + R"(, "y": 0, "z": 0}}},
      {"id": 22, "class": "MeshFilter", "fields": {"m_GameObject": {"ref": 20}, "m_Mesh": {"ref": 8, "file": "sharedassets0.assets"}}},
      {"id": 23, "class": "MeshRenderer", "fields": {"m_GameObject": {"ref": 20}, "m_Enabled": false,
        "m_Materials": [{"ref": 9, "file": "sharedassets0.assets"}]}})";
    const ScenePlayHarness::Play play = PlayScreenshot(
        MeshScene(13, R"(, "m_MeshRenderer": {"ref": )" + std::to_string(kSourceRendererID) + "}", shared, scene));
    if (play.frame.width == 0)
        return;
    const std::vector<Coverage> coverage =
        Measure(play, {{kLeft, kRendererX}}, [](size_t, const uint8_t* p) { return p[2] > 2 * std::max(p[0], p[1]) + 5; });
    EXPECT_EQ(coverage[0].outside, 0);
    EXPECT_EQ(coverage[0].wrongColor, 0);
    EXPECT_GT(coverage[0].drawn, TrianglePixels(play) / 2);
}


// A disabled skinned renderer whose left triangle follows a still bone and whose right one follows a
// bone rising at 2 units a second (the glide script). Particles living three frames, emitted from
// the skinned surface in world space: at frame 30 they cover the left triangle where it rests and
// the right one lifted by the bone's height, and nothing where the right one started.
TEST(ParticleMeshEmissionPlayer, ASkinnedMeshEmitsFromItsSurfaceWhereTheBonesHaveMovedIt)
{
    constexpr int kShot = 30;
    constexpr float kRise = 2.0f;
    constexpr float kLifetime = 0.05f;
    const std::vector<Triangle> triangles = {kLeft, kRight};
    const std::string shared = MeshObject(8, triangles, {}, {0, 1});
    const std::string scene = R"(,
      {"id": 20, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 21}}, {"component": {"ref": 22}}], "m_Name": "Skinned", "m_IsActive": true}},
      {"id": 21, "class": "Transform", "fields": {"m_GameObject": {"ref": 20}}},
      {"id": 22, "class": "SkinnedMeshRenderer", "fields": {"m_GameObject": {"ref": 20}, "m_Enabled": false, "m_Quality": 4,
        "m_Mesh": {"ref": 8, "file": "sharedassets0.assets"}, "m_Bones": [{"ref": 31}, {"ref": 41}]}},
      {"id": 30, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 31}}], "m_Name": "Still", "m_IsActive": true}},
      {"id": 31, "class": "Transform", "fields": {"m_GameObject": {"ref": 30}}},
      {"id": 40, "class": "GameObject", "fields": {
        "m_Component": [{"component": {"ref": 41}}, {"component": {"ref": 42}}], "m_Name": "Rising", "m_IsActive": true}},
      {"id": 41, "class": "Transform", "fields": {"m_GameObject": {"ref": 40}}},
      {"id": 42, "class": "VortanBehaviour", "fields": {"m_GameObject": {"ref": 40}, "m_Enabled": 1,
        "m_Script": {"ref": 2, "file": "globalgamemanagers.assets"}, "m_VelocityY": )" +
                              std::to_string(kRise) + "}}";
    Emission emission;
    emission.burst = 0;
    emission.rate = 12000.0f;
    emission.lifetime = kLifetime;
    std::map<std::string, std::string> sources = MeshScene(14, R"(, "m_SkinnedMeshRenderer": {"ref": 22})", shared, scene, emission);
    sources["globalgamemanagers.assets"] = R"({"objects": [{"id": 1, "class": "PreloadData"},
      {"id": 2, "class": "VortanScript", "fields": {"m_Name": "EmitterGlide", "m_ClassName": "EmitterGlide", "m_Namespace": "Game", "m_AssemblyName": "GameTest.dll"}}]})";
    const ScenePlayHarness::Play play = PlayScreenshot(sources, {"GameTest.dll"}, kShot);
    if (play.frame.width == 0)
        return;
    const std::map<int, float> glide = ReadGlideLog(play.log, 1);
    ASSERT_TRUE(glide.count(kShot)) << play.log;
    const float lifted = glide.at(kShot);
    ASSERT_GT(lifted, 0.8f);
    // The living particles were born over the last lifetime, while the bone rose this much.
    const float spread = kRise * kLifetime;
    const std::vector<Coverage> coverage = Measure(
        play, {{kLeft}, {kRight, 0.0f, lifted}}, [](size_t, const uint8_t* p) { return std::abs(p[0] - p[1]) < 12 && std::abs(p[1] - p[2]) < 12; },
        spread);
    for (size_t t = 0; t < triangles.size(); ++t)
    {
        SCOPED_TRACE(t == 0 ? "left, still" : "right, lifted");
        EXPECT_EQ(coverage[t].outside, 0);
        EXPECT_EQ(coverage[t].wrongColor, 0);
        EXPECT_GT(coverage[t].drawn, TrianglePixels(play) / 4);
    }
}
