#pragma once

#include <cstring>
#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Math/Color.h"
#include "Runtime/GfxDevice/Batching/BatchedMeshDrawing.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderingData.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Tests/Runtime/GfxDevice/opengles/ProgramFixtureGLES.h"

// The GLES device with meshes, their render data and a frame's node array at hand. The 64x64 target
// is cut into cells of 6 pixels from (2, 2); a node drawn into a cell covers its 4x4 middle.
class BatchingGLESTest : public ProgramGLESTest
{
protected:
    static constexpr int kCellPixels = 6;
    static constexpr int kCellOrigin = 2;

    void SetUp() override
    {
        ProgramGLESTest::SetUp();
        if (!JobSystemExists())
        {
            CreateJobSystem(3);
            m_MadeJobSystem = true;
        }
    }
    void TearDown() override
    {
        for (MeshRenderData& record : m_Records)
            MeshRenderData::Release(record);
        m_Records.clear();
        for (Mesh* mesh : m_Meshes)
            DestroyAndFreeObject(mesh);
        m_Meshes.clear();
        for (ShaderPropertySheet* sheet : m_Sheets)
            sheet->Release();
        m_Sheets.clear();
        ProgramGLESTest::TearDown();
        if (m_MadeJobSystem)
            DestroyJobSystem();
    }

    // A square of half-size 1 around the origin (bottom-left, top-left, top-right, bottom-right, wound
    // as the device's front faces), in one colour, as triangles, quads or a strip; optionally a second
    // square of indices (sub-mesh 1) shifted right by 4 units.
    Mesh* MakeSquareMesh(int32_t topology, ColorRGBA32 color, bool withColors = true, int extraVertices = 0)
    {
        Mesh* mesh = NewObject<Mesh>();
        m_Meshes.push_back(mesh);
        std::vector<Vector3f> positions = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}};
        for (int i = 0; i < extraVertices; ++i)
            positions.push_back(Vector3f(0, 0, 0));
        EXPECT_TRUE(mesh->SetVertices(positions.data(), uint32_t(positions.size())));
        if (withColors)
        {
            std::vector<ColorRGBA32> colors(positions.size(), color);
            EXPECT_TRUE(mesh->SetColors32(colors.data(), uint32_t(colors.size())));
        }
        std::vector<int32_t> indices;
        if (topology == kPrimitiveTriangles)
            indices = {0, 1, 2, 0, 2, 3};
        else if (topology == kPrimitiveQuads)
            indices = {0, 1, 2, 3};
        else
            indices = {0, 1, 3, 2};
        EXPECT_TRUE(mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, topology, 0));
        return mesh;
    }

    // The mesh's render data, held by the fixture.
    MeshRenderData* Record(Mesh& mesh)
    {
        mesh.UploadToGfxDevice();
        m_Records.emplace_back();
        MeshRenderData::Init(m_Records.back(), mesh, nullptr, 0, nullptr, nullptr);
        return &m_Records.back();
    }

    // The world matrix that puts the unit square into the cell's middle 4x4 pixels.
    static Matrix4x4f CellMatrix(int cx, int cy)
    {
        const float half = 2.0f / 32.0f;
        Matrix4x4f m;
        m.SetIdentity();
        m.Get(0, 0) = half;
        m.Get(1, 1) = half;
        m.Get(0, 3) = float(CellCentre(cx)) / 32.0f - 1.0f;
        m.Get(1, 3) = float(CellCentre(cy)) / 32.0f - 1.0f;
        return m;
    }
    static int CellCentre(int c) { return kCellOrigin + kCellPixels * c + 3; }
    Pixel CellPixel(int cx, int cy) { return ReadOne(CellCentre(cx), CellCentre(cy)); }

    // A mesh-renderer node.
    RendererSnapshot& AddNode(MeshRenderData* record, const Matrix4x4f& world, uint32_t meshKey = 1)
    {
        RendererSnapshot node{};
        node.worldMatrix = world;
        node.flags = 1; // mesh renderer
        node.extraData = record;
        node.meshID = meshKey;
        node.singleDrawCallback = DrawMeshRenderNodeCounted;
        node.batchFlags = kRenderNodeCanShareRun;
        m_Nodes.push_back(node);
        m_Entries.push_back({uint32_t(m_Nodes.size() - 1), 0});
        return m_Nodes.back();
    }

    RenderNodeDrawContext Context(bool dynamicBatching) const
    {
        return RenderNodeDrawContext{m_Nodes.data(), int32_t(m_Nodes.size()), dynamicBatching};
    }

    ShaderPropertySheet* NewSheet()
    {
        ShaderPropertySheet* sheet = TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, MemoryLabel::Shader);
        m_Sheets.push_back(sheet);
        return sheet;
    }

    static std::string ReadContentShader(const char* file)
    {
        std::ifstream in(std::string(TAVIX_CONTENT_DIR) + "/Shaders/" + file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    GfxDeviceStats::Counters& Counters() { return Device().GetFrameStats().GetCounters(); }

    static void DrawMeshRenderNodeCounted(const RenderNodeDrawContext& context, uint32_t nodeIndex,
                                          const ShaderPassDrawInfo& pass, int subset);
    static inline int s_SingleDraws = 0;

    std::vector<Mesh*> m_Meshes;
    std::deque<MeshRenderData> m_Records; // stable addresses: nodes point at them
    std::vector<RendererSnapshot> m_Nodes;
    std::vector<RenderNodeEntry> m_Entries;
    std::vector<ShaderPropertySheet*> m_Sheets;
    bool m_MadeJobSystem = false;
};

inline void BatchingGLESTest::DrawMeshRenderNodeCounted(const RenderNodeDrawContext& context, uint32_t nodeIndex,
                                                         const ShaderPassDrawInfo& pass, int subset)
{
    ++s_SingleDraws;
    DrawMeshRenderNode(context, nodeIndex, pass, subset);
}
