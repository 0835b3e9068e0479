/*
 * Builds render-node queues from lists of visible renderers and checks which nodes come out, in
 * what order, and that their references are given back. The fixture registers callbacks for one
 * renderer type, fills node and index arrays through `AddVisible` and presents them to the builder
 * through `Source`. Renderers of that type are written by the job callback, which can also skip a
 * renderer or defer it to the main thread; types without callbacks write their node themselves.
 * All of these paths end in `WriteNode`, which takes references on one sheet and one material
 * shared by the tests. `TearDown` counts those references, so a queue has to be destroyed before
 * it runs.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <memory>
#include <vector>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/RenderNodeQueue.h"
#include "Runtime/GI/SceneNode.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Materials/Material.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/GI/GITestSupport.h"

namespace
{
constexpr int kJobType = 3;      // has a job callback
constexpr int kMainOnlyType = 5; // no callbacks at all: AddAsRenderNode on the main thread
constexpr int kHighType = 20;    // beyond the callback table

// The callbacks are plain functions without a pointer to the fixture, so they reach the shared
// objects and counters through statics.
ShaderPropertySheet* s_Sheet = nullptr;
SharedMaterialData* s_Material = nullptr;
// Atomic, so the count is right whichever thread makes the call.
std::atomic<int> s_PerThreadCreated{0};
std::atomic<int> s_PerThreadDestroyed{0};

// The node every test renderer writes: its renderer, a reference on the shared sheet and two on the
// shared material data.
void WriteNode(RendererSnapshot& node, const RenderNodeCullEntry& entry)
{
    node = RendererSnapshot{};
    node.renderer = entry.renderer;
    node.lodFade = entry.lodFade;
    node.layer = static_cast<uint32_t>(entry.renderer->GetLayer());
    // The node owns the reference taken here and the queue gives it back. Without the `Retain` the
    // count would end below the fixture's own 1.
    s_Sheet->Retain();
    node.customProperties = s_Sheet;
    node.materialCount = 2;
    // The array comes out of the entry's paged memory and not from a heap allocation of its own,
    // so there is nothing here to free it with.
    node.materials = static_cast<RendererSnapshotMaterial*>(entry.pagedBuffer->Allocate(2 * sizeof(RendererSnapshotMaterial)));
    for (int i = 0; i < 2; ++i)
    {
        // One reference per array element, hence two per node although both elements point at the
        // same data.
        s_Material->Retain();
        node.materials[i] = {s_Material, i};
    }
}

// Writes a node unless the renderer's layer is 1 (a renderer that produces nothing); layer 2 defers
// itself to the main thread.
bool JobAdd(RenderNodeJobContext& context, const RenderNodeCullEntry& entry)
{
    // The slot is indexed by renderer type and holds what `CreatePerThread` returned.
    EXPECT_NE(context.perThreadData[kJobType], nullptr);
    if (entry.renderer->GetLayer() == 1)
        return false;
    if (entry.renderer->GetLayer() == 2)
    {
        // The false tells the builder that no node was written in this slot. The deferred run
        // brings the renderer back later through `MainThreadAdd`, which writes it then.
        AddDeferredRun(context);
        return false;
    }
    WriteNode(context.queue->GetNode(static_cast<int32_t>(entry.nodeIndex)), entry);
    return true;
}

bool MainThreadAdd(RenderNodeQueue& queue, const RenderNodeCullEntry& entry, uint32_t)
{
    WriteNode(queue.GetNode(static_cast<int32_t>(entry.nodeIndex)), entry);
    return true;
}

// The address of the counter serves as a non-null token for `JobAdd` to check; nothing reads
// through it.
void* CreatePerThread()
{
    ++s_PerThreadCreated;
    return &s_PerThreadCreated;
}

void DestroyPerThread(void*)
{
    ++s_PerThreadDestroyed;
}

// Renderers without callbacks write their node themselves.
class SelfWritingRenderer : public TestRenderer
{
public:
    SelfWritingRenderer(int type, int layer) : TestRenderer(type, BoxAt(0, 0, 0), layer) {}
    // The route for types 5 and 20, neither of which has callbacks.
    bool AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeCullEntry& entry) override
    {
        WriteNode(queue.GetNode(static_cast<int32_t>(entry.nodeIndex)), entry);
        return true;
    }
};

// Visible lists over node arrays the test owns.
class QueueFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        s_Sheet = TAVIX_NEW(ShaderPropertySheet, MemoryLabel::Shader, MemoryLabel::Shader);
        s_Material = TAVIX_NEW(SharedMaterialData, MemoryLabel::Material);
        ASSERT_TRUE(RegisterRendererTypeCallbacks(kJobType, &MainThreadAdd, &JobAdd, &CreatePerThread, &DestroyPerThread));
    }
    void TearDown() override
    {
        // The callback table outlives the fixture, so the entry is cleared here.
        RegisterRendererTypeCallbacks(kJobType, nullptr, nullptr, nullptr, nullptr);
        // The 1 that remains is the fixture's own reference. Queues are locals of the test bodies
        // and are gone by now, so a higher count is a leaked node reference and a lower one a
        // double release.
        EXPECT_EQ(s_Sheet->GetRefCount(), 1) << "every node's sheet reference was released once";
        EXPECT_EQ(s_Material->GetRefCount(), 1) << "every node's material references were released once";
        s_Sheet->Release();
        s_Material->Release();
    }

    // Appends a renderer of the type and layer to list (visible at the next index).
    BaseRenderer* AddVisible(int list, int type, int layer)
    {
        // A plain `TestRenderer` will do for the job type, because its callbacks write the node.
        // Other types need the class that overrides `AddAsRenderNode`.
        if (type == kJobType)
            m_Renderers.push_back(std::make_unique<TestRenderer>(type, BoxAt(0, 0, 0), layer));
        else
            m_Renderers.push_back(std::make_unique<SelfWritingRenderer>(type, layer));
        SceneNode node;
        node.renderer = m_Renderers.back().get();
        node.layer = static_cast<uint32_t>(layer);
        m_Nodes[list].push_back(node);
        m_Visible[list].push_back(static_cast<int32_t>(m_Nodes[list].size() - 1));
        return node.renderer;
    }
    // The views point straight into the vectors, so this has to be called after the last
    // `AddVisible`: a later `push_back` may move the storage. The result also refers to member
    // arrays of the fixture and can't outlive it.
    RenderNodeQueueSource Source()
    {
        for (int list = 0; list < kCullingListCount; ++list)
        {
            m_Lists[list] = {nullptr, m_Nodes[list].data(), static_cast<int32_t>(m_Nodes[list].size())};
            m_VisibleLists[list] = {m_Visible[list].data(), static_cast<int32_t>(m_Visible[list].size())};
        }
        return RenderNodeQueueSource{m_Lists, m_VisibleLists, nullptr, 0};
    }

    std::vector<std::unique_ptr<TestRenderer>> m_Renderers;
    std::vector<SceneNode> m_Nodes[kCullingListCount];
    std::vector<int32_t> m_Visible[kCullingListCount];
    CullingNodeList m_Lists[kCullingListCount];
    IndexList m_VisibleLists[kCullingListCount];
};
} // namespace

TEST_F(QueueFixture, JobBuiltNodesComeFirstAndDeferredRunsFollowInOrder)
{
    // Lists 1 and 3 hold 700 renderers over several jobs of 128: job-built ones, ones that write
    // nothing, ones that defer themselves, and runs of types without job callbacks.
    std::vector<BaseRenderer*> jobBuilt, deferred;
    for (int i = 0; i < 700; ++i)
    {
        const int list = i < 300 ? kCullDynamicScene : kCullCameraIntermediate;
        // Each ten renderers hold five job-built ones, one that writes nothing, one that defers
        // itself and three without callbacks. Over 700 that makes 350 job-built and 280 deferred
        // nodes, 630 in all, and 70 renderers without a node.
        const int pattern = i % 10;
        if (pattern < 5)
            jobBuilt.push_back(AddVisible(list, kJobType, 0));
        else if (pattern == 5)
            AddVisible(list, kJobType, 1);
        else if (pattern == 6)
            deferred.push_back(AddVisible(list, kJobType, 2));
        else
            deferred.push_back(AddVisible(list, pattern == 9 ? kHighType : kMainOnlyType, 0));
    }
    // The counters are static and may carry counts from another test.
    s_PerThreadCreated = 0;
    s_PerThreadDestroyed = 0;
    {
        RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
        BuildRenderNodeQueue(queue, Source(), kRenderNodeQueueCameraFlags);
        ASSERT_EQ(queue.GetNodeCount(), static_cast<int32_t>(jobBuilt.size() + deferred.size()));

        // Jobs may finish in any order, so the front is compared as a multiset: order is ignored,
        // but a missing or doubled renderer still shows.
        std::multiset<BaseRenderer*> jobPart;
        for (size_t i = 0; i < jobBuilt.size(); ++i)
            jobPart.insert(queue.GetNode(static_cast<int32_t>(i)).renderer);
        EXPECT_EQ(jobPart, std::multiset<BaseRenderer*>(jobBuilt.begin(), jobBuilt.end()))
            << "the job-built nodes fill the front, each once, holes closed";
        for (size_t i = 0; i < deferred.size(); ++i)
            EXPECT_EQ(queue.GetNode(static_cast<int32_t>(jobBuilt.size() + i)).renderer, deferred[i])
                << "deferred renderers follow in visible order";
        EXPECT_EQ(queue.GetPageAllocator().GetPageCount() > 0, true);
    }
    // One create and one destroy, although the list is split over several jobs.
    EXPECT_EQ(s_PerThreadCreated, 1);
    EXPECT_EQ(s_PerThreadDestroyed, 1);
}

TEST_F(QueueFixture, NothingVisibleBuildsNothing)
{
    RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
    // With nothing visible there is no context to finish, and `FinishRenderNodeQueue` has to
    // accept that null.
    EXPECT_EQ(PrepareRenderNodeQueue(queue, Source(), kRenderNodeQueueCameraFlags), nullptr);
    FinishRenderNodeQueue(nullptr);
    EXPECT_EQ(queue.GetNodeCount(), 0);
    EXPECT_EQ(queue.GetPageAllocator().GetPageCount(), 0);
}

TEST_F(QueueFixture, ShadowCasterBuildsSkipDeferredRenderersThatCastNoShadows)
{
    BaseRenderer* caster = AddVisible(kCullDynamicScene, kMainOnlyType, 0);
    // The flag word carries the type in its low bits next to the shadow-casting ones, so the type
    // is passed along again: 5 | 0x40 = 0x45.
    static_cast<TestRenderer*>(caster)->SetFlags(static_cast<uint16_t>(kMainOnlyType | 0x40));
    BaseRenderer* noShadows = AddVisible(kCullDynamicScene, kMainOnlyType, 0);
    static_cast<TestRenderer*>(noShadows)->SetFlags(static_cast<uint16_t>(kMainOnlyType)); // shadow-casting bits 0
    RenderNodeQueue queue(MemoryLabel::TempJobAlloc);
    // Prepare and finish are called separately here, the two halves that a caller can also run
    // apart. The context links them and has to be handed to the finish.
    RenderNodeQueueBuildContext* context = PrepareRenderNodeQueue(queue, Source(), kRenderNodeQueueShadowCasters);
    FinishRenderNodeQueue(context);
    ASSERT_EQ(queue.GetNodeCount(), 1);
    EXPECT_EQ(queue.GetNode(0).renderer, caster);
}

TEST(RenderNodeQueueCallbacks, TypesBeyondTheTableAreRefused)
{
    LogCapture log;
    // 16 is just past the end of the table and -1 just before its start, so both bounds are
    // tested.
    EXPECT_FALSE(RegisterRendererTypeCallbacks(16, nullptr, nullptr, nullptr, nullptr));
    EXPECT_FALSE(RegisterRendererTypeCallbacks(-1, nullptr, nullptr, nullptr, nullptr));
    EXPECT_EQ(log.CountContaining("has no render node callbacks", kLogTypeError), 2u);
}
