#include <gtest/gtest.h>

#include <cstdint>

#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Tests/Common/LogCapture.h"

namespace
{
class CountedSheet : public ShaderPropertySheet
{
public:
    explicit CountedSheet(int* destroyed) : ShaderPropertySheet(MemoryLabel::Shader), m_Destroyed(destroyed) {}
    ~CountedSheet() override { ++*m_Destroyed; }

private:
    int* m_Destroyed;
};

// A mesh renderer whose renderer data the test sets, as loading and static batching do.
class TestRenderer : public MeshRenderer
{
public:
    TestRenderer() : MeshRenderer(MemoryLabel::Test, kCreateObjectDefault) {}

    void SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount) { m_RendererData.m_StaticBatchInfo = {firstSubMesh, subMeshCount}; }
    void SetCustomProperties(ShaderPropertySheet* sheet) { m_RendererData.m_CustomProperties = sheet; }
    void ClearDirtyFlags()
    {
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
};

int AllocationCount(MemoryLabel label)
{
    return GetMemoryManager().GetAllocator(label)->GetAllocationCount();
}
} // namespace

TEST(Renderer, SubsetIndexFollowsTheStaticBatchRule)
{
    struct Case
    {
        uint16_t firstSubMesh;
        uint16_t subMeshCount;
        int materialIndex;
        int expected;
    };
    const Case cases[] = {
        {0, 0, 0, 0},  // not batched: the material index itself
        {0, 0, 3, 3},
        {2, 0, 1, 3},  // no count: first + index
        {2, 2, 0, 2},
        {2, 2, 1, 3},
        {2, 2, 2, 3},  // at the count: the batch's last sub-mesh
        {2, 2, 7, 3},
        {5, 1, 4, 5},
        {2, 2, -1, 1}, // below the count (signed): first + index
    };
    TestRenderer renderer;
    const BaseRenderer& base = renderer;
    for (const Case& c : cases)
    {
        renderer.SetStaticBatchInfo(c.firstSubMesh, c.subMeshCount);
        EXPECT_EQ(renderer.GetSubsetIndex(c.materialIndex), c.expected)
            << c.firstSubMesh << "+" << c.subMeshCount << " index " << c.materialIndex;
        EXPECT_EQ(base.GetSubsetIndex(c.materialIndex), c.expected) << "the render loops' side";
    }
}

TEST(Renderer, MaterialsReadTheSameOnBothSides)
{
    TestRenderer renderer;
    const BaseRenderer& base = renderer;
    renderer.SetMaterialCount(3);
    renderer.SetMaterial(PPtr<Material>(11), 0);
    renderer.SetMaterial(PPtr<Material>(22), 1);
    renderer.SetMaterial(PPtr<Material>(33), 2);

    EXPECT_EQ(renderer.GetMaterialCount(), 3);
    EXPECT_EQ(base.GetMaterialCount(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(renderer.GetMaterial(i).GetInstanceID(), 11 * (i + 1));
        EXPECT_EQ(base.GetMaterial(i).GetInstanceID(), 11 * (i + 1));
    }
    EXPECT_EQ(base.GetExtraVertexStreamFlags(), 0);

    LogCapture log;
    EXPECT_EQ(base.GetMaterial(3).GetInstanceID(), 0);
    EXPECT_EQ(renderer.GetMaterial(-1).GetInstanceID(), 0);
    renderer.SetMaterial(PPtr<Material>(44), 5);
    EXPECT_EQ(log.CountContaining("is out of range", kLogTypeError), 3u);
    EXPECT_EQ(renderer.GetMaterialCount(), 3);
}

TEST(Renderer, MaterialCountKeepsTheStaticBatchWithinTheMaterials)
{
    TestRenderer renderer;
    renderer.SetMaterialCount(6);
    renderer.SetStaticBatchInfo(1, 4);
    renderer.ClearDirtyFlags();

    renderer.SetMaterialCount(2);
    EXPECT_EQ(renderer.GetRendererData().m_StaticBatchInfo.firstSubMesh, 1);
    EXPECT_EQ(renderer.GetRendererData().m_StaticBatchInfo.subMeshCount, 2);
    EXPECT_TRUE(renderer.IsBoundsDirty());
    EXPECT_EQ(renderer.GetMaterial(1).GetInstanceID(), 0) << "kept entries were null";

    renderer.ClearDirtyFlags();
    renderer.SetMaterialCount(2);
    EXPECT_FALSE(renderer.IsBoundsDirty()) << "an unchanged count does nothing";

    renderer.SetMaterialCount(0);
    EXPECT_EQ(renderer.GetRendererData().m_StaticBatchInfo.subMeshCount, 0);

    LogCapture log;
    renderer.SetMaterialCount(-1);
    EXPECT_EQ(log.CountContaining("negative", kLogTypeError), 1u);
    EXPECT_EQ(renderer.GetMaterialCount(), 0);
}

TEST(Renderer, HasAnEnabledStateThatStartsOn)
{
    TestRenderer renderer;
    Tavix::Component& component = renderer;
    EXPECT_TRUE(component.HasEnabledState());
    EXPECT_TRUE(component.GetEnabled());

    LogCapture log;
    component.SetEnabled(false);
    EXPECT_FALSE(component.GetEnabled());
    EXPECT_EQ(log.Count(), 0u) << "renderers take SetEnabled without the refusal";
}

TEST(Renderer, DestructionReleasesThePropertyBlockAndFreesTheMaterials)
{
    // One full cycle first: state made once on first use stays and is not the renderer's.
    {
        int warmDestroyed = 0;
        TestRenderer warm;
        warm.SetMaterialCount(4);
        warm.SetCustomProperties(TAVIX_NEW(CountedSheet, MemoryLabel::Shader, &warmDestroyed));
    }
    const int sheetAllocations = AllocationCount(MemoryLabel::Shader);
    int destroyed = 0;
    CountedSheet* shared = TAVIX_NEW(CountedSheet, MemoryLabel::Shader, &destroyed);
    const int materialAllocations = AllocationCount(MemoryLabel::Test); // the labels may share an allocator
    {
        TestRenderer renderer;
        renderer.SetMaterialCount(4);
        EXPECT_EQ(AllocationCount(MemoryLabel::Test), materialAllocations + 1) << "materials live under the renderer's label";
        shared->Retain(); // the renderer's reference; the test keeps its own
        renderer.SetCustomProperties(shared);
    }
    EXPECT_EQ(AllocationCount(MemoryLabel::Test), materialAllocations);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(shared->GetRefCount(), 1);

    {
        TestRenderer renderer;
        renderer.SetCustomProperties(shared); // hands over the last reference
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(AllocationCount(MemoryLabel::Shader), sheetAllocations);
}
