// Level-of-detail selection per camera: the group selection with its fade codes, the camera pass,
// stale states and the per-renderer fade.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>

#include "Runtime/Meshes/LODSelectionManager.h"

namespace
{
uint32_t Code(float width)
{
    return std::bit_cast<uint32_t>(width);
}

// Levels at distances 10 and 20, culled from 20.
LODGroupRecord TwoLevels(uint32_t fade0 = 0, uint32_t fade1 = 0)
{
    LODGroupRecord record;
    record.levelCount = 2;
    record.levelDistances[0] = 10.0f;
    record.levelDistances[1] = 20.0f;
    record.levelFadeCodes[0] = fade0;
    record.levelFadeCodes[1] = fade1;
    record.cullDistance = 20.0f;
    return record;
}

// Levels at distances 20 then 10.
LODGroupRecord Reversed()
{
    LODGroupRecord record = TwoLevels();
    record.levelDistances[0] = 20.0f;
    record.levelDistances[1] = 10.0f;
    return record;
}

struct Selection
{
    uint8_t mask;
    float fade;
};

Selection Select(const LODGroupRecord& record, float metric, int firstLevel = 0, Selection previous = {0, 0.0f}, float step = 0.0f)
{
    SelectLODGroupLevel(record, metric, step, firstLevel, previous.mask, previous.fade);
    return previous;
}
} // namespace

TEST(LODSelection, GroupSelectionFollowsTheDistancesAndFadeCodes)
{
    const struct
    {
        LODGroupRecord record;
        float metric;
        int firstLevel;
        uint8_t mask;
        float fade;
    } cases[] = {
        {TwoLevels(), 5.0f, 0, 1, 0.0f},
        {TwoLevels(), 15.0f, 0, 2, 0.0f},
        {TwoLevels(), 20.0f, 0, 0, 0.0f}, // at the cull distance
        {TwoLevels(Code(4.0f)), 7.0f, 0, 3, 0.75f},
        {TwoLevels(Code(4.0f)), 5.0f, 0, 1, 0.0f},
        {TwoLevels(), 5.0f, 1, 2, 0.0f},                // level 0 not allowed
        {TwoLevels(), 5.0f, 2, 0, 0.0f},                // no allowed level
        {TwoLevels(0, kLODFadePercentage), 15.0f, 0, 2, 0.5f},
        // Out of order, the first level the metric is below wins, not the nearest distance.
        {Reversed(), 5.0f, 0, 1, 0.0f},
        {Reversed(), 5.0f, 1, 2, 0.0f},
        {Reversed(), std::nanf(""), 0, 0, 0.0f},
    };
    for (const auto& c : cases)
    {
        const Selection s = Select(c.record, c.metric, c.firstLevel);
        EXPECT_EQ(s.mask, c.mask) << c.metric << " from level " << c.firstLevel;
        EXPECT_FLOAT_EQ(s.fade, c.fade) << c.metric;
    }
    LODGroupRecord forced = TwoLevels();
    forced.forcedMask = 2;
    EXPECT_EQ(Select(forced, 5.0f).mask, 2);
}

TEST(LODSelection, AnimatedCrossFadeRunsOverSeveralPasses)
{
    const LODGroupRecord record = TwoLevels(kLODFadeAnimated, kLODFadeAnimated);
    // Coming from level 1 into level 0: both drawn, the fade climbs, then level 0 alone.
    Selection s = Select(record, 5.0f, 0, {2, 0.0f}, 0.4f);
    EXPECT_EQ(s.mask, 3);
    EXPECT_FLOAT_EQ(s.fade, 0.0f);
    s = Select(record, 5.0f, 0, s, 0.4f);
    EXPECT_EQ(s.mask, 3);
    EXPECT_FLOAT_EQ(s.fade, 0.4f);
    s = Select(record, 5.0f, 0, s, 0.4f);
    s = Select(record, 5.0f, 0, s, 0.4f);
    EXPECT_EQ(s.mask, 1);
    EXPECT_FLOAT_EQ(s.fade, 0.0f);
    // Beyond the cull distance with an animated last level: it fades out, then the bit above it.
    s = Select(record, 25.0f, 0, {2, 0.0f}, 0.6f);
    EXPECT_EQ(s.mask, 6);
    EXPECT_FLOAT_EQ(s.fade, 1.0f);
    s = Select(record, 25.0f, 0, s, 0.6f);
    EXPECT_EQ(s.mask, 6);
    s = Select(record, 25.0f, 0, s, 0.6f);
    EXPECT_EQ(s.mask, 4);
    EXPECT_FLOAT_EQ(s.fade, 0.0f);
}

TEST(LODSelection, RendererFadeFromGroupAndRendererMasks)
{
    const struct
    {
        uint32_t group, renderer;
        float fade, expected;
    } cases[] = {
        {2, 3, 0.2f, 0.8f}, {1, 3, 0.5f, 0.4999f}, {1, 3, 0.0f, 0.0001f}, {2, 3, 0.1f, 0.9f},
        {3, 3, 0.3f, 0.0f},      // all of the renderer's levels drawn
        {1, 7, 0.3f, 0.0f},      // more than two levels
        {1, 1, 0.3f, -0.3f},     // one level
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(ComputeRendererLODFade(c.group, c.renderer, c.fade), c.expected) << c.group << " " << c.renderer << " " << c.fade;
}

TEST(LODSelection, CameraPassStatesGrowWithRecordsAndGoStale)
{
    LODSelectionManager manager;
    LODCameraParameters parameters;
    parameters.position = Vector3f(0.0f, 0.0f, 0.0f);
    parameters.fieldOfView = 90.0f; // tan(45) = 1: the metric is twice the distance
    const Camera* camera = reinterpret_cast<const Camera*>(&manager);
    LODCameraResult result = manager.UpdateCamera(parameters, camera, 0.0f, 1.0);
    ASSERT_EQ(result.groupCount, 1u) << "record 0 only";
    EXPECT_FLOAT_EQ(result.fades[0], 0.0f);

    LODGroupRecord record = TwoLevels();
    record.worldReferencePoint = Vector3f(0.0f, 0.0f, 4.0f);
    const uint32_t group = manager.AddGroupRecord(record);
    EXPECT_EQ(group, 1u);
    result = manager.UpdateCamera(parameters, camera, 0.0f, 1.0005);
    ASSERT_EQ(result.groupCount, 2u) << "the existing state grew with the record";
    EXPECT_EQ(result.masks[1], 0) << "within 1 ms: the previous results";
    result = manager.UpdateCamera(parameters, camera, 0.0f, 1.1);
    EXPECT_EQ(result.masks[1], 1) << "metric 8";
    manager.SetLODBias(0.5f);
    result = manager.UpdateCamera(parameters, camera, 0.0f, 1.2);
    EXPECT_EQ(result.masks[1], 2) << "metric 16";

    manager.PurgeStaleCameras(1.6);
    EXPECT_EQ(manager.GetCameraStateCount(), 1u);
    manager.PurgeStaleCameras(1.8);
    EXPECT_EQ(manager.GetCameraStateCount(), 0u);
    manager.UpdateCamera(parameters, camera, 0.0f, 2.0);
    manager.RemoveCamera(camera);
    EXPECT_EQ(manager.GetCameraStateCount(), 0u);
}
