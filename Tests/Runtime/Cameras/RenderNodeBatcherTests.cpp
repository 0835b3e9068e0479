// The batcher's state writers on a recording device (what they write, and when they write nothing),
// the job split of a loop's pass list and the callback nodes interleaved across jobs.
#include <gtest/gtest.h>

#include <vector>

#include "Runtime/Cameras/RenderLoopContext.h"
#include "Runtime/Cameras/NodeLightingWriters.h"
#include "Runtime/Cameras/RenderLoopJobs.h"
#include "Runtime/Cameras/RenderNodeBatcher.h"
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/Materials/ShaderPassContext.h"
#include "Tests/Common/RecordingGfxDevice.h"

namespace
{
// A failed lookup is reported with the name but does not stop the test: the function then returns
// the initial -1.
int VectorIndex(const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVector(name, &index)) << name;
    return index;
}

// Puts one batcher over a recording device, so a test can ask both whether a writer queued
// anything and which value reached the device after the flush.
class RenderNodeBatcherTest : public testing::Test
{
protected:
    // The draw context has no nodes: these tests hand snapshots and values straight to the
    // writers, so no node is looked up by index.
    RenderNodeBatcherTest() : m_Batcher(m_Device, m_PassContext, RenderNodeDrawContext{nullptr, 0, false}, false, false) {}

    // Whether the writers left anything for the next flush, then flush it.
    bool WroteAndFlush()
    {
        // Pending state has to be read before the flush empties it. Flushing on each call also
        // means the next result covers only what was written since this one.
        const bool wrote = m_Batcher.HasProperties();
        m_Batcher.FlushProperties();
        return wrote;
    }

    // Declaration order matters: the batcher is constructed from the device and the pass context,
    // so both must come before it and are destroyed after it.
    RecordingGfxDevice m_Device;
    ShaderPassContext m_PassContext;
    RenderNodeBatcher m_Batcher;
};
} // namespace

// The written vector is (fade, sixteenth / 16, 0, 0). Non-negative fades are compared by their
// sixteenth and negative ones by value, so each step below depends on the fade left by the step
// before it.
TEST_F(RenderNodeBatcherTest, LODFadeIsRewrittenOnlyWhenItsSixteenthOrSignChanges)
{
    const int lodFade = VectorIndex("tavix_LODFade");
    m_Batcher.SetLODFadeKeywords(0.50f);
    EXPECT_TRUE(WroteAndFlush());
    EXPECT_EQ(m_Device.GetBuiltinVector(lodFade), Vector4f(0.5f, 8.0f / 16.0f, 0.0f, 0.0f));
    EXPECT_TRUE(m_PassContext.keywords.IsEnabled(kKeywordLODFadeCrossfade));

    // 0.51 * 16 = 8.16 falls in sixteenth 8 like 0.50, so the device keeps x = 0.5. 0.57 * 16 =
    // 9.12 moves to sixteenth 9 and both components are rewritten.
    m_Batcher.SetLODFade(0.51f);
    EXPECT_FALSE(WroteAndFlush()) << "same sixteenth";
    m_Batcher.SetLODFade(0.57f);
    EXPECT_TRUE(WroteAndFlush());
    EXPECT_EQ(m_Device.GetBuiltinVector(lodFade), Vector4f(0.57f, 9.0f / 16.0f, 0.0f, 0.0f));

    // A negative fade swaps the crossfade keyword for the percentage one; the two are not enabled
    // together.
    m_Batcher.SetLODFadeKeywords(-0.3f);
    EXPECT_TRUE(WroteAndFlush()) << "the sign class changed";
    EXPECT_TRUE(m_PassContext.keywords.IsEnabled(kKeywordLODFadePercentage));
    EXPECT_FALSE(m_PassContext.keywords.IsEnabled(kKeywordLODFadeCrossfade));
    m_Batcher.SetLODFade(-0.3000005f);
    EXPECT_FALSE(WroteAndFlush()) << "negative fades compare within 1e-6";
    // -0.30 and -0.31 scale to -4.8 and -4.96, the same sixteenth, yet this is written: the
    // difference of 0.01 is far above the 1e-6 tolerance.
    m_Batcher.SetLODFade(-0.31f);
    EXPECT_TRUE(WroteAndFlush());
    // 1.0 * 16 would give 16, one past the last step, so the expected y is held at 15 / 16.
    m_Batcher.SetLODFade(1.0f);
    EXPECT_TRUE(WroteAndFlush());
    EXPECT_EQ(m_Device.GetBuiltinVector(lodFade).y, 15.0f / 16.0f) << "a full fade stays in the last sixteenth";

    // Zero belongs to neither sign class, so the keyword left on by the negative fade has to go as
    // well.
    m_Batcher.SetLODFadeKeywords(0.0f);
    EXPECT_FALSE(m_PassContext.keywords.IsEnabled(kKeywordLODFadePercentage));
    EXPECT_FALSE(m_PassContext.keywords.IsEnabled(kKeywordLODFadeCrossfade));
}

// Each writer remembers its last value, so the order of the Set calls is part of the test: a
// "writes nothing" check means something only after a known earlier write.
TEST_F(RenderNodeBatcherTest, LightmapAndSHWritersSkipUnchangedValues)
{
    const int lightmapST = VectorIndex("tavix_LightmapST");
    RendererSnapshot plain{};
    plain.lightmapIndex = 0xFFFF;
    plain.dynamicLightmapIndex = 0xFFFF;
    LightmapSTWriter lightmaps(m_Batcher);
    // The first Set writes even the identity scale and offset, because the writer has no earlier
    // value to compare with.
    lightmaps.Set(plain);
    EXPECT_TRUE(WroteAndFlush());
    EXPECT_EQ(m_Device.GetBuiltinVector(lightmapST), Vector4f(1, 1, 0, 0));
    lightmaps.Set(plain);
    EXPECT_FALSE(WroteAndFlush()) << "an unlightmapped node after another writes nothing";

    RendererSnapshot lightmapped = plain;
    lightmapped.lightmapIndex = 2;
    lightmapped.lightmapST = Vector4f(0.5f, 0.25f, 0.1f, 0.2f);
    lightmaps.Set(lightmapped);
    EXPECT_TRUE(WroteAndFlush());
    EXPECT_EQ(m_Device.GetBuiltinVector(lightmapST), lightmapped.lightmapST);
    lightmaps.Set(plain);
    EXPECT_TRUE(WroteAndFlush()) << "back to the identity after a lightmapped node";
    RendererSnapshot staticBatched = lightmapped;
    // The copy still has lightmap index 2 and its own scale and offset; the non-zero submesh count
    // alone selects the identity. The plain node set just before left the identity in place, which
    // is why no write is expected.
    staticBatched.staticBatchInfo.subMeshCount = 2;
    lightmaps.Set(staticBatched);
    EXPECT_FALSE(WroteAndFlush()) << "a static batch carries its lightmap coordinates in its mesh";
    EXPECT_EQ(m_Device.GetBuiltinVector(lightmapST), Vector4f(1, 1, 0, 0));

    // The harmonics vectors are addressed as offsets from this index, up to shar + 6, so the test
    // relies on their builtin indices being consecutive.
    const int shar = VectorIndex("tavix_SHAr");
    SphericalHarmonicsL2 sh{};
    // The arguments are channel, then coefficient: coefficient 3 of channel 0 lands in x of the
    // first vector.
    sh.GetCoefficient(0, 3) = 0.75f;
    LightProbeSHWriter harmonics(m_Batcher);
    harmonics.Set(sh);
    EXPECT_TRUE(WroteAndFlush());
    EXPECT_EQ(m_Device.GetBuiltinVector(shar), Vector4f(0.75f, 0, 0, 0));
    harmonics.Set(sh);
    EXPECT_FALSE(WroteAndFlush());
    // Coefficient 8 of channel 2 lands in z of the vector at shar + 6, whose w is a constant 1.
    sh.GetCoefficient(2, 8) = 0.5f;
    harmonics.Set(sh);
    EXPECT_TRUE(WroteAndFlush());
    EXPECT_EQ(m_Device.GetBuiltinVector(shar + 6), Vector4f(0, 0, 0.5f, 1));

    // The sheet form keeps them for whoever applies the sheet; the device is not touched.
    DynamicPropertySheet sheet(MemoryLabel::TempAlloc);
    // Channel 1 has been zero in each Set so far, so a value of 0.25 found on the device would
    // show that the sheet form had leaked into it.
    sh.GetCoefficient(1, 3) = 0.25f;
    ApplySHToSheet(sheet, sh);
    Vector4f shag;
    ASSERT_TRUE(sheet.GetBuiltinVector(shar + 1, shag));
    EXPECT_EQ(shag, Vector4f(0.25f, 0, 0, 0));
    EXPECT_EQ(m_Device.GetBuiltinVector(shar + 1), Vector4f(0, 0, 0, 0));
}

// Checks the vector layout first, then uses the computed vectors as the reference for what the
// writer sends.
TEST_F(RenderNodeBatcherTest, ReflectionBlendWeightsTheFirstBoxAndIsWrittenWhenItChanges)
{
    ReflectionProbeBlend blend{};
    blend.blendFactor = 0.25f;
    for (int k = 0; k < 2; ++k)
    {
        for (int a = 0; a < 3; ++a)
        {
            // Probe 0 gets centre 1 and probe 1 centre 2, both with extent 0.5. The boxes
            // therefore run from 0.5 to 1.5 and from 1.5 to 2.5 on each axis.
            blend.probes[k].boxCenter[a] = 1.0f + static_cast<float>(k);
            blend.probes[k].boxExtent[a] = 0.5f;
        }
        blend.probes[k].hdrDecode[0] = 2.0f;
    }
    Vector4f v[8];
    ReflectionProbeBlend::ComputeVectors(blend, v);
    // Each probe takes four vectors, with the box minimum at offset 1 and the maximum at offset 2,
    // so probe 1 has its own at 5 and 6.
    EXPECT_EQ(v[1], Vector4f(0.5f, 0.5f, 0.5f, 0.25f)) << "probe 0 BoxMin carries the blend factor";
    EXPECT_EQ(v[2], Vector4f(1.5f, 1.5f, 1.5f, 1.0f));
    EXPECT_EQ(v[5], Vector4f(1.5f, 1.5f, 1.5f, 1.0f)) << "probe 1 BoxMin has w 1";
    EXPECT_EQ(v[6].w, 1.0f);

    ReflectionProbeWriter writer(m_Batcher);
    ReflectionProbeBlend cleared;
    ReflectionProbeBlend::Init(cleared, m_Device);
    // Unlike the lightmap writer, this one has a starting value, so setting the cleared blend
    // first is already a repeat.
    writer.Set(cleared);
    EXPECT_FALSE(WroteAndFlush()) << "the writer starts from the cleared values";
    writer.Set(blend);
    EXPECT_TRUE(WroteAndFlush());
    EXPECT_EQ(m_Device.GetBuiltinVector(VectorIndex("tavix_SpecCube0_BoxMin")), v[1]);
    writer.Set(blend);
    EXPECT_FALSE(WroteAndFlush());
}

TEST(RenderLoopJobs, PassListsSplitIntoChunksOfAtLeast128)
{
    // An empty expected list does not mean zero jobs: it selects the looser check of job count and
    // last end only.
    struct Case
    {
        int passes;
        int workers;
        std::vector<RenderLoopJobRange> expected;
    };
    // With 1000 passes and 4 workers the chunk is 1000 / 4 + 1 = 251, leaving 247 for the last
    // job. With 300 and 8 that sum gives only 38, so the minimum of 128 applies and three jobs are
    // enough. Zero passes still yield one empty range.
    const Case cases[] = {
        {0, 4, {{0, 0}}},
        {100, 4, {{0, 100}}},
        {1000, 4, {{0, 251}, {251, 502}, {502, 753}, {753, 1000}}},
        {1000, 1, {{0, 1000}}},
        {300, 8, {{0, 128}, {128, 256}, {256, 300}}},
        {100000, 64, {}}, // more chunks than jobs allowed: the last takes the rest
    };
    for (const Case& c : cases)
    {
        RenderLoopJobRange ranges[kMaxRenderLoopJobs];
        const int jobs = SplitRenderLoopJobs(c.passes, c.workers, ranges);
        if (c.expected.empty())
        {
            EXPECT_EQ(jobs, kMaxRenderLoopJobs);
            EXPECT_EQ(ranges[jobs - 1].end, c.passes);
            continue;
        }
        // Fatal on purpose: the loop below indexes the expected list by job number.
        ASSERT_EQ(jobs, static_cast<int>(c.expected.size())) << c.passes << " passes";
        for (int j = 0; j < jobs; ++j)
        {
            EXPECT_EQ(ranges[j].start, c.expected[static_cast<size_t>(j)].start);
            EXPECT_EQ(ranges[j].end, c.expected[static_cast<size_t>(j)].end);
        }
    }
}

namespace
{
// The node callback is a plain function pointer without user data, so it reaches the current
// split's list through this pointer. It must be set before drawing starts.
std::vector<int>* s_Drawn = nullptr;

void RecordCallbackNode(const RenderNodeDrawContext& context, uint32_t nodeIndex, const ShaderPassDrawInfo&, int)
{
    // The test stores each callback node's queue in its layer field, so callback nodes and passes
    // are logged as the same kind of number.
    s_Drawn->push_back(static_cast<int>(context.nodes[nodeIndex].layer));
}
} // namespace

// A transparent loop with callback nodes at 2600 and 3100 (and one at 2400 the opaque loop drew) and
// passes at 2500-4000 split over two jobs: each callback node is drawn once, between the passes whose
// queues enclose it, whichever job draws them.
TEST(RenderLoopJobs, CallbackNodesInterleaveByQueueAcrossJobs)
{
    const int16_t passQueues[] = {2501, 2550, 3000, 3050, 3500, 4000};
    const int passCount = 6;
    std::vector<RenderObjectEntry> entries(passCount);
    std::vector<ForwardPassRecord> passes(passCount);
    for (int i = 0; i < passCount; ++i)
    {
        entries[static_cast<size_t>(i)].queue = passQueues[i];
        // Pass i refers to entry i, which lets the drawing loop below use a pass index directly as
        // an entry index.
        passes[static_cast<size_t>(i)] = ForwardPassRecord{i, 0};
    }
    // Two material nodes, then the callback nodes in queue order.
    std::vector<RendererSnapshot> nodes(5);
    const uint32_t callbackQueues[] = {2400, 2600, 3100};
    for (int i = 0; i < 3; ++i)
    {
        RendererSnapshot& node = nodes[static_cast<size_t>(2 + i)];
        node.nodeKind = kRenderNodeKindCallback;
        node.layer = callbackQueues[i];
        node.singleDrawCallback = &RecordCallbackNode;
    }
    const RenderNodeDrawContext context{nodes.data(), static_cast<int32_t>(nodes.size()), false};

    // Ending the first job at 3 puts the boundary between 3000 and 3050, away from any callback
    // node. Ending it at 2 puts the boundary between 2550 and 3000, right where node 2600 belongs.
    // Ending it at 6 leaves a single job.
    for (const RenderLoopJobRange split : {RenderLoopJobRange{0, 3}, RenderLoopJobRange{0, 2}, RenderLoopJobRange{0, 6}})
    {
        const RenderLoopJobRange ranges[2] = {split, {split.end, passCount}};
        const int jobs = split.end == passCount ? 1 : 2;
        CallbackNodeCursor starts[2];
        // Starting from the queue just below the transparent range puts the node at 2400 behind
        // the cursors, so it is not drawn again.
        FindJobCallbackStarts(context, 2, kFirstTransparentRenderQueue - 1, passes.data(), entries.data(), ranges, jobs,
                              starts);
        std::vector<int> drawn;
        s_Drawn = &drawn;
        ShaderPassContext passContext;
        for (int j = 0; j < jobs; ++j)
        {
            CallbackNodeCursor cursor = starts[j];
            for (int32_t r = ranges[j].start; r < ranges[j].end; ++r)
            {
                const int32_t queue = entries[static_cast<size_t>(r)].queue;
                // Callback nodes go before the pass whose queue passes them: 3000 brings out 2600,
                // and 3500 brings out 3100.
                if (queue > cursor.lastQueue)
                    DrawCallbackNodesUpTo(context, cursor, queue, passContext);
                drawn.push_back(queue);
            }
            // Only the last job draws what remains after its passes. If an earlier job did so, it
            // would also draw nodes that a later job's cursor still covers.
            if (j == jobs - 1)
                DrawCallbackNodesUpTo(context, cursor, kLastRenderQueue - 1, passContext);
        }
        s_Drawn = nullptr;
        EXPECT_EQ(drawn, (std::vector<int>{2501, 2550, 2600, 3000, 3050, 3100, 3500, 4000})) << "first job " << split.end;
    }
}
