/*
 * Lets lighting tests set up a culled scene by hand, without a camera. The light helpers share one
 * path: MakeLight builds the shared data, AddRecord appends a visible-light record pointing to it,
 * and the helper then fills in what its type needs and raises the matching counter. Each helper
 * returns a reference, so a test can adjust single fields before it runs the code it checks.
 */
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "Runtime/Cameras/RendererSnapshot.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/LightManager.h"
#include "Runtime/GI/SharedLightData.h"
#include "Tests/Runtime/GI/GITestSupport.h"

// Hand-made renderer snapshots and visible lights, as a camera's cull leaves them. Each light's shared
// data is owned by the ActiveLights (released by its Clear). Renderer references stay valid: the
// array never grows past its reserve.
class ForwardLightingFixture : public testing::Test
{
protected:
    static constexpr size_t kMaxRenderers = 4096;

    ForwardLightingFixture() { renderers.reserve(kMaxRenderers); }
    ~ForwardLightingFixture() override { lights.Clear(); }

    RendererSnapshot& AddRenderer(const AABB& bounds)
    {
        EXPECT_LT(renderers.size(), kMaxRenderers);
        RendererSnapshot node;
        // Zeroes what is not set below, so a new renderer starts on layer 0 with no materials.
        std::memset(static_cast<void*>(&node), 0, sizeof(node));
        node.worldMatrix = Matrix4x4f::identity;
        node.previousWorldMatrix = Matrix4x4f::identity;
        node.worldAABB = bounds;
        node.localAABB = bounds;
        // Zero would be a real index here, so "none" has to be written out as 0xFFFF or -1. A test
        // makes a renderer lightmapped by setting lightmapIndex to 0.
        node.lightmapIndex = 0xFFFF;
        node.dynamicLightmapIndex = 0xFFFF;
        node.probeIndex = -1;
        node.lightProbeProxyVolumeIndex = -1;
        node.probeAnchorIndices[0] = node.probeAnchorIndices[1] = -1;
        renderers.push_back(node);
        return renderers.back();
    }

    // No space is reserved for lights, so adding another may move the records: use the returned
    // reference at once. This holds for points and spots too.
    ActiveLight& AddDirectional(float importance, int32_t renderMode = kLightRenderModeAuto,
                                const Vector3f& forward = Vector3f(0, 0, 1))
    {
        SharedLightData& light = MakeLight(kLightDirectional, Vector3f(0, 0, 0), 0.0f, 0.0f, forward);
        ActiveLight& record = AddRecord(light, importance, renderMode);
        ++lights.directionalCount;
        return record;
    }

    ActiveLight& AddPoint(const Vector3f& position, float range, float importance, int32_t renderMode = kLightRenderModeAuto)
    {
        SharedLightData& light = MakeLight(kLightPoint, position, range, 0.0f, Vector3f(0, 0, 1));
        ActiveLight& record = AddRecord(light, importance, renderMode);
        record.position = position;
        record.range = range;
        record.boundingSphere = Sphere{position, range};
        // Built from a centre and half sizes: a light at x = 50 with range 3 spans 47 to 53.
        record.bounds = AABB(position, Vector3f(range, range, range));
        ++lights.onScreenPointCount;
        return record;
    }

    // A spot looking along +z; its box is deliberately loose (the cone test does the rest).
    ActiveLight& AddSpot(const Vector3f& position, float range, float angle, float importance)
    {
        SharedLightData& light = MakeLight(kLightSpot, position, range, angle, Vector3f(0, 0, 1));
        ActiveLight& record = AddRecord(light, importance, kLightRenderModeAuto);
        record.position = position;
        record.range = range;
        // For a spot at the origin with range 10 the centre is z = 5 and the half sizes are 10, 10
        // and 5, so the box covers z from 0 to 10 and 10 units to either side.
        record.bounds = AABB(position + Vector3f(0, 0, range * 0.5f), Vector3f(range, range, range * 0.5f));
        ++lights.onScreenSpotCount;
        return record;
    }

    std::vector<RendererSnapshot> renderers;
    ActiveLights lights;

private:
    static SharedLightData& MakeLight(int32_t type, const Vector3f& position, float range, float angle, const Vector3f& forward)
    {
        SharedLightData* light = TAVIX_NEW(SharedLightData, MemoryLabel::Culling, MemoryLabel::Culling);
        light->Reset();
        light->m_Type = type;
        light->m_Range = range;
        light->m_SpotAngle = angle;
        // Rotation taking +z to forward (only the axes the tests use: +z, -y and +x).
        Matrix4x4f pose = Matrix4x4f::identity;
        const Vector3f z = Normalize(forward);
        // An up vector parallel to forward would give a zero cross product and no usable x axis,
        // so steep directions switch to +z. For forward -y this yields x = (1, 0, 0) and y = (0,
        // 0, 1).
        const Vector3f up = std::fabs(z.y) > 0.9f ? Vector3f(0, 0, 1) : Vector3f(0, 1, 0);
        const Vector3f x = Normalize(Cross(up, z));
        const Vector3f y = Cross(z, x);
        for (int i = 0; i < 3; ++i)
        {
            // The axes become the matrix columns, so +z maps to forward.
            pose.Get(i, 0) = x[i];
            pose.Get(i, 1) = y[i];
            pose.Get(i, 2) = z[i];
        }
        pose.SetPosition(position);
        light->SetLocalToWorld(pose);
        // Runs last, once type, range, angle and pose are all in place.
        light->Precalc();
        return *light;
    }

    // The record starts zeroed, then gets neutral values: every layer in the mask, on-screen, no
    // shadow index. Position, range and bounds stay zero unless the caller sets them, as they do
    // for a directional light.
    ActiveLight& AddRecord(SharedLightData& light, float importance, int32_t renderMode)
    {
        ActiveLight record{};
        record.light = &light;
        record.lightType = light.m_Type;
        record.cullingMask = ~0u;
        record.importance = importance;
        record.renderMode = renderMode;
        record.isOnScreen = true;
        record.fade = 1.0f;
        record.shadowedLightIndex = -1;
        lights.lights.push_back(record);
        return lights.lights.back();
    }
};
