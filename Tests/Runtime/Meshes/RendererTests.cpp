/*
 * Checks mesh renderer state that needs no drawing: sub-mesh choice under static batching, affine
 * world bounds, the material list, the enabled state and ownership of the property sheet. A small
 * subclass writes the renderer data directly, and several tests read results through both the
 * renderer and a BaseRenderer reference, which must agree. Ownership is shown by allocation counts
 * per memory label, a reference count and a counter bumped in a destructor. Expected errors are
 * counted with a LogCapture opened just before the calls that cause them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Runtime/Foundation/Math/Quaternion.h"
#include "Runtime/Foundation/Memory/BaseAllocator.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Tests/Common/LogCapture.h"

namespace
{
// Reports its own destruction through an int that the test owns, so that int must outlive the
// sheet's last reference.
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

    // Writes the pair as given: it is not compared with the material count and no dirty flag is
    // set.
    void SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount) { m_RendererData.m_StaticBatchInfo = {firstSubMesh, subMeshCount}; }
    // Takes over the caller's reference: nothing is retained here and an earlier sheet is not
    // released. A caller that wants to go on using the sheet must call Retain first.
    void SetCustomProperties(ShaderPropertySheet* sheet) { m_RendererData.m_CustomProperties = sheet; }
    // Lets a later IsBoundsDirty be credited to the call under test and not to earlier setup.
    void ClearDirtyFlags()
    {
        m_TransformDirty = false;
        m_BoundsDirty = false;
    }
};

// Counts live allocations of the allocator behind the label. Labels may share one, so only the
// difference between two readings means anything.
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
    // With a count, the index is limited to count - 1 before the first sub-mesh is added: {2, 2,
    // 7} gives 2 + 1 = 3 and {5, 1, 4} gives 5 + 0 = 5. A negative index is not raised to zero, so
    // {2, 2, -1} gives 1.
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

TEST(Renderer, WorldBoundsAreTheTightBoxAroundTheMovedCorners)
{
    struct Case
    {
        Vector3f position;
        Vector3f angles;
        Vector3f scale;
    };
    const Case cases[] = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}},
        {{10.0f, -4.0f, 2.5f}, {0.3f, 1.1f, -0.7f}, {2.0f, 0.5f, 3.0f}},
        {{-7.0f, 1.0f, 90.0f}, {2.9f, -0.4f, 1.6f}, {-1.5f, 2.0f, -0.25f}}, // negative scale
    };
    // Centre and extent, so the box spans x -2..4, y -2.25..-1.75 and z -1.5..2.5. It is off the
    // origin with unequal extents, so a lost centre or swapped axes would show.
    const AABB local(Vector3f(1.0f, -2.0f, 0.5f), Vector3f(3.0f, 0.25f, 2.0f));
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(c.position, EulerToQuaternion(c.angles), c.scale);
        // A projective bottom row must not leak into the affine bounds.
        m.Get(3, 0) = 5.0f;
        m.Get(3, 1) = -6.0f;
        m.Get(3, 3) = 9.0f;
        // The limits start inverted so that the first corner replaces both.
        Vector3f lo(INFINITY, INFINITY, INFINITY), hi(-INFINITY, -INFINITY, -INFINITY);
        // Bit n of the corner number picks the sign on axis n: corner 5 (binary 101) is +x, -y,
        // +z, which is (4, -2.25, 2.5).
        for (int corner = 0; corner < 8; ++corner)
        {
            Vector3f p;
            for (int axis = 0; axis < 3; ++axis)
                p[axis] = local.m_Center[axis] + ((corner >> axis) & 1 ? local.m_Extent[axis] : -local.m_Extent[axis]);
            for (int row = 0; row < 3; ++row)
            {
                // Uses the upper three rows with no divide by w, so the expected box does not
                // depend on the bottom row set above.
                const float v = m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
                lo[row] = std::min(lo[row], v);
                hi[row] = std::max(hi[row], v);
            }
        }
        const AABB world = TransformAABBAffine(local, m);
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(world.m_Center[axis], (lo[axis] + hi[axis]) * 0.5f, 1e-3f) << "axis " << axis;
            EXPECT_NEAR(world.m_Extent[axis], (hi[axis] - lo[axis]) * 0.5f, 1e-3f) << "axis " << axis;
        }
    }
}

TEST(Renderer, MaterialsReadTheSameOnBothSides)
{
    TestRenderer renderer;
    const BaseRenderer& base = renderer;
    // The count has to come first: SetMaterial refuses an index past it and does not grow the
    // list.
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

    // One error is expected from each of the three calls below, two reads and one write. A refused
    // read returns a null reference, whose instance ID is 0.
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

    // Only the batch's count is limited, from 4 to the new material count of 2; its first sub-mesh
    // stays 1.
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
    // A negative count is refused with an error, and the list keeps its present size of 0.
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
        // Declared after warmDestroyed, so it is destroyed first and the sheet's destructor still
        // writes to a live int.
        TestRenderer warm;
        warm.SetMaterialCount(4);
        warm.SetCustomProperties(TAVIX_NEW(CountedSheet, MemoryLabel::Shader, &warmDestroyed));
    }
    // Read before the shared sheet exists, so the last check of this test also proves that the
    // sheet's memory came back.
    const int sheetAllocations = AllocationCount(MemoryLabel::Shader);
    int destroyed = 0;
    CountedSheet* shared = TAVIX_NEW(CountedSheet, MemoryLabel::Shader, &destroyed);
    const int materialAllocations = AllocationCount(MemoryLabel::Test); // the labels may share an allocator
    {
        TestRenderer renderer;
        renderer.SetMaterialCount(4);
        // Four materials take one allocation; the renderer itself is on the stack and adds none.
        EXPECT_EQ(AllocationCount(MemoryLabel::Test), materialAllocations + 1) << "materials live under the renderer's label";
        // Raises the count from 1 to 2; the renderer's destruction brings it back to 1, so the
        // sheet survives this block.
        shared->Retain(); // the renderer's reference; the test keeps its own
        renderer.SetCustomProperties(shared);
    }
    EXPECT_EQ(AllocationCount(MemoryLabel::Test), materialAllocations);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(shared->GetRefCount(), 1);

    {
        TestRenderer renderer;
        // No Retain this time: the count goes from 1 to 0 when the block ends, and shared must not
        // be used after that.
        renderer.SetCustomProperties(shared); // hands over the last reference
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(AllocationCount(MemoryLabel::Shader), sheetAllocations);
}
