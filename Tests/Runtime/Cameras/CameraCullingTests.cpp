/*
 * Culls cameras against box renderers and checks what lands in the cull output: visible renderers,
 * type lists, shadow data, the replacement shader and, through the SharedRendererScene built from
 * it, the lights per renderer. The fixture puts TestRenderers into the global renderer scene, a
 * test calls Cull, and Seen turns the index lists back into renderer pointers. The renderer scene,
 * the type callbacks and g_FlareLayerOnPreCull are global, so whatever a test registers there must
 * be taken out again. Light assignment runs in jobs, so a test waits for them before it reads
 * offsets and entries.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <vector>

#include "Runtime/Cameras/CameraCulling.h"
#include "Runtime/Cameras/FlareLayer.h"
#include "Runtime/Cameras/SharedRendererScene.h"
#include "Runtime/GI/RendererScene.h"
#include "Runtime/GI/ShadowCullData.h"
#include "Runtime/GI/SharedLightData.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/ShaderTags.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Cameras/CameraTestSupport.h"
#include "Tests/Runtime/GI/GITestSupport.h"

namespace
{
// A headless scene: a camera at the origin looking along +z (far clip 1000, 60 degrees) and test
// renderers in the global renderer scene.
class CullingFixture : public CameraFixture
{
protected:
    void SetUp() override
    {
        // A scene that already exists is used as it is; m_MadeScene remembers whether TearDown has
        // one to destroy.
        if (GetRendererScene() == nullptr)
        {
            CreateRendererScene();
            m_MadeScene = true;
        }
        m_Camera = MakeCameraOnTarget(640, 480);
    }
    void TearDown() override
    {
        // The renderers leave the scene before their memory goes, as the scene refers to them. A
        // handle below 0 means already out, so a test that removes a renderer itself must set its
        // handle to -1.
        for (auto& renderer : m_Renderers)
        {
            if (renderer->GetSceneHandle() >= 0)
                GetRendererScene()->RemoveRenderer(renderer->GetSceneHandle());
        }
        m_Renderers.clear();
        // The hook holds references to locals of the finished test, so it is cleared before the
        // base teardown touches the cameras.
        g_FlareLayerOnPreCull = nullptr;
        CameraFixture::TearDown();
        if (m_MadeScene)
            DestroyRendererScene();
    }

    TestRenderer& Add(const AABB& bounds, int layer = 0, int type = 9)
    {
        // Each renderer has its own allocation, so the returned reference and the one given to the
        // scene stay valid when the vector grows.
        m_Renderers.push_back(std::make_unique<TestRenderer>(type, bounds, layer));
        TestRenderer& renderer = *m_Renderers.back();
        renderer.SetSceneHandle(GetRendererScene()->AddRenderer(renderer));
        return renderer;
    }

    // A camera whose flare layer hears "OnPreCull" (g_FlareLayerOnPreCull).
    Camera* MakeCameraHearingPreCull()
    {
        GameObject* gameObject = CreateGameObject("Camera with flares", {"Camera", "FlareLayer"});
        m_GameObjects.push_back(gameObject->GetInstanceID());
        Camera* camera = gameObject->GetComponent<Camera>();
        AimAtTarget(*camera, 640, 480);
        return camera;
    }

    // A visible index points into the node array of the same list: indices {0, 2} in list 1 mean
    // nodes 0 and 2 of list 1. The nodes belong to the output's parameters, so call this before
    // the output is reset or destroyed. Being a set, the result does not show a renderer that was
    // listed twice.
    static std::set<const BaseRenderer*> Seen(const CameraCullOutput& out)
    {
        std::set<const BaseRenderer*> seen;
        for (int list = 0; list < kCullingListCount; ++list)
        {
            for (int32_t i = 0; i < out.visible.visible[list].count; ++i)
                seen.insert(out.parameters.renderers[list].nodes[out.visible.visible[list].indices[i]].renderer);
        }
        return seen;
    }

    Camera* m_Camera = nullptr;
    std::vector<std::unique_ptr<TestRenderer>> m_Renderers;
    bool m_MadeScene = false;
};
} // namespace

TEST_F(CullingFixture, CameraSeesByFrustumMaskAndLayerDistance)
{
    float distances[Camera::kLayerCount] = {};
    distances[4] = 20.0f; // layer 4 ends 20 units out; layer 5 keeps 0, meaning the far clip
    m_Camera->SetLayerCullDistances(distances);
    // Every layer but 3 is drawn. The masked case uses the same box as "ahead", so only the mask
    // can hide it.
    m_Camera->SetCullingMask(~(1u << 3));

    struct Case
    {
        const char* what;
        AABB bounds;
        int layer;
        bool seen;
    };
    // The half width at distance z is z x tan(30) x 640/480, about 0.77 z. At z = 10 the left edge
    // is near -7.7, and the straddling box has its centre at -8.9, so only its extent brings it
    // into view. Layer 36 has low five bits 36 - 32 = 4, so it gets the 20 units of layer 4 and a
    // box at 30 is dropped.
    const Case cases[] = {
        {"ahead", BoxAt(0, 0, 10), 0, true},
        {"behind", BoxAt(0, 0, -10), 0, false},
        {"far to the side", BoxAt(100, 0, 10), 0, false},
        {"straddling the left edge", BoxAt(-10 * 0.77f - 1.2f, 0, 10, 1.5f), 0, true},
        {"masked layer", BoxAt(0, 0, 10), 3, false},
        {"inside its layer distance", BoxAt(0, 0, 15), 4, true},
        {"beyond its layer distance", BoxAt(0, 0, 30), 4, false},
        {"layer distance 0 reaches the far clip", BoxAt(0, 0, 900), 5, true},
        {"beyond the far clip", BoxAt(0, 0, 1100), 5, false},
        {"a layer past 31 takes the distance of its low five bits", BoxAt(0, 0, 30), 36, false},
        {"a negative layer never reads outside the distances", BoxAt(0, 0, 10), -1, true},
    };
    // Kept in the order of the cases, so index i means the same in both.
    std::vector<TestRenderer*> renderers;
    for (const Case& c : cases)
        renderers.push_back(&Add(c.bounds, c.layer));

    CameraCullOutput out;
    m_Camera->Cull(out);
    // A refused cull sees nothing, and the cases that expect false would then pass for the wrong
    // reason.
    ASSERT_TRUE(out.culled);
    EXPECT_EQ(out.parameters.layerCullMode, kLayerCullPlanar);
    const std::set<const BaseRenderer*> seen = Seen(out);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(seen.count(renderers[i]) == 1, cases[i].seen) << cases[i].what;
}

TEST_F(CullingFixture, SphericalLayerDistancesPassUnchanged)
{
    float distances[Camera::kLayerCount] = {};
    distances[2] = 12.0f;
    m_Camera->SetLayerCullDistances(distances);
    m_Camera->SetLayerCullSpherical(true);
    // The two boxes lie either side of 12 on the view axis, where planar and spherical distance
    // agree. What is seen therefore proves the distance, and the mode is checked through the
    // parameters.
    TestRenderer& near = Add(BoxAt(0, 0, 11), 2);
    TestRenderer& far = Add(BoxAt(0, 0, 13), 2);
    TestRenderer& unlimited = Add(BoxAt(0, 0, 500), 1);

    CameraCullOutput out;
    m_Camera->Cull(out);
    EXPECT_EQ(out.parameters.layerCullMode, kLayerCullSpherical);
    EXPECT_FLOAT_EQ(out.parameters.layerCullDistances[2], 12.0f);
    EXPECT_FLOAT_EQ(out.parameters.layerCullDistances[1], 0.0f);
    const auto seen = Seen(out);
    EXPECT_TRUE(seen.count(&near));
    EXPECT_FALSE(seen.count(&far));
    EXPECT_TRUE(seen.count(&unlimited));
}

TEST_F(CullingFixture, DisabledAndRemovedRenderersAreNotSeen)
{
    TestRenderer& kept = Add(BoxAt(0, 0, 10));
    TestRenderer& removed = Add(BoxAt(1, 0, 10));
    GetRendererScene()->RemoveRenderer(removed.GetSceneHandle());
    // Marks it as out of the scene, so TearDown does not remove it a second time.
    removed.SetSceneHandle(-1);
    TestRenderer& marked = Add(BoxAt(2, 0, 10));
    // Removed while the scene is busy: only marked; the cull applies the removal before it walks.
    GetRendererScene()->SetPreventAddRemoveRenderer(true);
    GetRendererScene()->RemoveRenderer(marked.GetSceneHandle());
    // Cleared before the cull, which can then apply the pending removal.
    GetRendererScene()->SetPreventAddRemoveRenderer(false);

    CameraCullOutput out;
    m_Camera->Cull(out);
    const auto seen = Seen(out);
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen.count(&kept));
    // The handle stays until the cull has used up the pending removal; from then on TearDown must
    // not use it.
    marked.SetSceneHandle(-1);
}

TEST_F(CullingFixture, CameraDisabledInItsOwnPreCullIsCulledOnlyWhenAskedToIgnoreItsState)
{
    Add(BoxAt(0, 0, 10));
    // Replaces the fixture's camera, so the handler below disables the very camera that is being
    // culled.
    m_Camera = MakeCameraHearingPreCull();
    int preCulls = 0;
    g_FlareLayerOnPreCull = [&](Tavix::Component&) {
        ++preCulls;
        m_Camera->SetEnabled(false);
    };

    CameraCullOutput refused;
    m_Camera->Cull(refused);
    EXPECT_EQ(preCulls, 1) << "the message goes out before the state check";
    EXPECT_FALSE(refused.culled);
    // The flag must be cleared on the refused path too, or the next cull would be taken for a
    // recursive one.
    EXPECT_FALSE(m_Camera->GetIsCulling());

    CameraCullOutput explicitRender;
    // The camera is still disabled from the first round, and the handler disables it again. Only
    // the flag lets this cull through, and the message is sent all the same.
    m_Camera->Cull(explicitRender, kCullIgnoreActiveState);
    EXPECT_EQ(preCulls, 2);
    EXPECT_TRUE(explicitRender.culled);
    EXPECT_EQ(Seen(explicitRender).size(), 1u);
}

TEST_F(CullingFixture, CullingFromInsideTheSameCameraIsRefused)
{
    Add(BoxAt(0, 0, 10));
    // Starts true, so only an inner cull that ran and was refused can make it false.
    bool innerCulled = true;
    bool entered = false;
    // A type callback runs inside the cull too: culling from it is refused as from "OnPreCull".
    static bool* s_InnerCulled = nullptr;
    static bool* s_Entered = nullptr;
    // The callback captures nothing and reaches the locals through static pointers. They are
    // assigned on each run, because a static initializer runs only once.
    s_InnerCulled = &innerCulled;
    s_Entered = &entered;
    RendererTypeCallback recurse = [](BaseRenderer* const*, int, Camera* camera, const Matrix4x4f*) {
        // Ends the recursion if the inner cull is not refused after all and calls back here.
        if (*s_Entered)
            return;
        *s_Entered = true;
        CameraCullOutput inner;
        camera->Cull(inner);
        *s_InnerCulled = inner.culled;
    };
    // Type 9 is the default type of Add, so the one box in view is enough to trigger the callback.
    GetRendererTypeCallbacks(9)->Register(recurse, nullptr, nullptr);

    LogCapture log;
    CameraCullOutput out;
    m_Camera->Cull(out);
    // The callback table outlives the test, while the static pointers lead to locals that do not.
    GetRendererTypeCallbacks(9)->Unregister(recurse, nullptr);
    EXPECT_TRUE(entered);
    EXPECT_FALSE(innerCulled);
    EXPECT_TRUE(out.culled);
    EXPECT_EQ(log.CountContaining("Recursive culling with the same camera is not possible.", kLogTypeError), 1u);
    EXPECT_FALSE(m_Camera->GetIsCulling());
}

// A handler of the camera's own "OnPreCull" that culls the camera again is refused once, with the error, and
// the outer cull completes; a later cull of the camera is not refused.
TEST_F(CullingFixture, ACullFromTheCamerasOwnPreCullIsRefusedAndTheOuterCullCompletes)
{
    Add(BoxAt(0, 0, 10));
    m_Camera = MakeCameraHearingPreCull();
    int preCulls = 0;
    bool innerCulled = true;
    g_FlareLayerOnPreCull = [&](Tavix::Component&) {
        // Only the first message culls again; the cull at the end of the test should run without
        // nesting.
        if (++preCulls > 1)
            return; // the later cull below
        CameraCullOutput inner;
        m_Camera->Cull(inner);
        innerCulled = inner.culled;
    };
    LogCapture log;
    CameraCullOutput out;
    m_Camera->Cull(out);
    EXPECT_EQ(preCulls, 1) << "the refused cull sends no second message";
    EXPECT_FALSE(innerCulled);
    EXPECT_TRUE(out.culled);
    EXPECT_EQ(Seen(out).size(), 1u);
    EXPECT_EQ(log.CountContaining("Recursive culling with the same camera is not possible.", kLogTypeError), 1u);
    EXPECT_FALSE(m_Camera->GetIsCulling());

    CameraCullOutput again;
    m_Camera->Cull(again);
    EXPECT_TRUE(again.culled);
    // The capture spans both culls, so a total that stays at 1 shows that the second was not
    // refused.
    EXPECT_EQ(log.CountContaining("Recursive culling with the same camera is not possible.", kLogTypeError), 1u);
}

TEST_F(CullingFixture, CollectionFeedsWillRenderListAndTypeCallbacksAcrossManyJobs)
{
    // Enough renderers for several collection ranges of 500; every third asks for OnWillRenderObject.
    constexpr int kCount = 2100;
    std::vector<TestRenderer*> willRender;
    for (int i = 0; i < kCount; ++i)
    {
        // x runs from -5 to 4 and z from 20 to 69. The half width at z = 20 is already about 15.4,
        // so all 2100 are in view and the counts below are exact. Even i get type 9 and odd i type
        // 4, 1050 each; every third, 700 in all, asks for OnWillRenderObject.
        TestRenderer& renderer = Add(BoxAt(static_cast<float>(i % 10) - 5.0f, 0, 20.0f + static_cast<float>(i % 50)),
                                     0, i % 2 == 0 ? 9 : 4);
        if (i % 3 == 0)
        {
            GetRendererScene()->SetWillRenderObject(renderer.GetSceneHandle(), true);
            willRender.push_back(&renderer);
        }
    }
    Add(BoxAt(0, 0, -50), 0, 4); // behind: never collected

    static int s_Calls = 0;
    static int s_Count = 0;
    static Camera* s_Camera = nullptr;
    // Set again by hand, since statics keep their values if the test runs twice in one process.
    s_Calls = s_Count = 0;
    RendererTypeCallback count = [](BaseRenderer* const* renderers, int n, Camera* camera, const Matrix4x4f*) {
        ++s_Calls;
        s_Count += n;
        s_Camera = camera;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(renderers[i]->GetRendererType(), 4);
    };
    GetRendererTypeCallbacks(4)->Register(count, nullptr, nullptr);
    CameraCullOutput out;
    m_Camera->Cull(out);
    GetRendererTypeCallbacks(4)->Unregister(count, nullptr);

    EXPECT_EQ(s_Calls, 1) << "one call for all visible renderers of the type";
    // The box behind the camera is also of type 4, so collecting it by mistake would give 1051.
    EXPECT_EQ(s_Count, kCount / 2);
    EXPECT_EQ(s_Camera, m_Camera);
    EXPECT_EQ(out.rendererTypeLists[4].size(), static_cast<size_t>(kCount / 2));
    EXPECT_TRUE(out.rendererTypeLists[9].empty()) << "a type without callbacks is not collected";
    std::vector<BaseRenderer*> expected(willRender.begin(), willRender.end());
    std::vector<BaseRenderer*> actual(out.willRenderObject.begin(), out.willRenderObject.end());
    // Sorted by address on both sides: the test asks which renderers are listed, not in what
    // order.
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, expected);
}

TEST_F(CullingFixture, OcclusionIsNeverTouchedWithoutDataAndOutputsFreeOnResetAndDestroy)
{
    Add(BoxAt(0, 0, 10));
    // Occlusion is asked for, so the empty results below come from the missing data and not from
    // the setting.
    m_Camera->SetOcclusionCulling(true);
    CameraCullOutput out;
    m_Camera->Cull(out);
    EXPECT_TRUE(out.culled);
    EXPECT_FALSE(out.visibility.hasOcclusionData) << "no occlusion data exists";
    EXPECT_EQ(out.visibility.buffer, nullptr);
    EXPECT_EQ(out.parameters.occlusionData, 0u);
    EXPECT_NE(out.shadowCullData, nullptr) << "shadow casters are always culled by Cull";
    EXPECT_EQ(out.replacementTag, -1);

    out.Reset();
    EXPECT_FALSE(out.culled);
    EXPECT_EQ(out.shadowCullData, nullptr);
    EXPECT_EQ(out.visible.visible[kCullDynamicScene].indices, nullptr);
    m_Camera->Cull(out);
    EXPECT_EQ(Seen(out).size(), 1u) << "a reset output culls again";
    // Culls into a full output without a Reset, so Cull itself has to free the old lists first.
    m_Camera->Cull(out);
    EXPECT_EQ(Seen(out).size(), 1u) << "a culled output is freed before it is culled into again";
    out.Destroy();
    out.Destroy(); // a second destroy frees nothing twice
    EXPECT_FALSE(out.culled);
}

TEST_F(CullingFixture, ReplacementShaderComesFromTheRequestElseFromTheCamera)
{
    Shader* own = NewObject<Shader>();
    Shader* requested = NewObject<Shader>();
    m_Camera->SetReplacementShader(own, "RenderType");
    CameraCullOutput out;
    m_Camera->Cull(out);
    EXPECT_EQ(out.replacementShader, own) << "the camera's own shader even through Cull";
    EXPECT_EQ(out.replacementTag, ShaderTagRegistry::GetOrAddTag("RenderType"));
    EXPECT_EQ(out.shadowCullData->replacementShader, own);

    CameraCullOutput explicitRender;
    // The camera still has its own shader here, so this shows that the requested one wins.
    m_Camera->CullWithReplacement(requested, "", explicitRender);
    EXPECT_EQ(explicitRender.replacementShader, requested);
    EXPECT_EQ(explicitRender.replacementTag, -1) << "an empty tag names none";

    // A tag without a shader counts for nothing: the tag is -1 although "RenderType" is
    // registered.
    m_Camera->SetReplacementShader(nullptr, "RenderType");
    CameraCullOutput none;
    m_Camera->Cull(none);
    EXPECT_EQ(none.replacementShader, nullptr);
    EXPECT_EQ(none.replacementTag, -1);
    // These two outputs still point to the shaders, so they go before the shaders are freed.
    out.Destroy();
    explicitRender.Destroy();
    DestroyAndFreeObject(own);
    DestroyAndFreeObject(requested);
}

TEST_F(CullingFixture, InvalidCameraLeavesTheOutputNotCulled)
{
    // A viewport of zero size makes the camera invalid, although it is enabled and active.
    m_Camera->SetNormalizedViewportRect(Rectf(0, 0, 0, 0));
    CameraCullOutput out;
    m_Camera->Cull(out);
    EXPECT_FALSE(out.culled);
}

TEST_F(CullingFixture, SharedSceneSnapshotsTheVisibleRenderersAndAssignsLights)
{
    TestRenderer& a = Add(BoxAt(0, 0, 10), 0, 9);
    TestRenderer& b = Add(BoxAt(2, 0, 12), 0, 9);
    CameraCullOutput out;
    m_Camera->Cull(out);
    SharedRendererScene* scene = GetOrCreateSharedRendererScene(out);
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(GetOrCreateSharedRendererScene(out), scene) << "one scene per cull output";
    ASSERT_EQ(scene->visibleRenderers.GetNodeCount(), 2);
    std::set<const BaseRenderer*> snapped;
    for (int i = 0; i < 2; ++i)
        snapped.insert(scene->visibleRenderers.GetNode(i).renderer);
    EXPECT_TRUE(snapped.count(&a) && snapped.count(&b));
    EXPECT_EQ(scene->visibleRenderers.GetNode(0).rendererInstanceID, 0) << "a transient renderer type has no id";
    // No lights in this scene: the jobs never start and the destructor does not wait.
    EXPECT_TRUE(scene->lightJobTicket.IsEmpty());
    EXPECT_TRUE(scene->lightEntries.empty());

    // A render context keeps the scene alive past the output.
    scene->Retain();
    // Two references exist at this point, the output's and the one just taken; destroying the
    // output drops the first and leaves 1.
    out.Destroy();
    EXPECT_EQ(scene->GetRefCount(), 1);
    // The snapshot nodes belong to the scene, so they can still be read after the output is gone.
    EXPECT_EQ(scene->visibleRenderers.GetNode(1).renderer != nullptr, true);
    scene->Release();
}

TEST_F(CullingFixture, SharedSceneAssignsTheLightsThatReachEachRendererAndKeepsThemReferenced)
{
    // Enough renderers x lights for several job pieces.
    constexpr int kRenderers = 600;
    // x runs from -10 to 9 and z from 20 to 49, with even i on layer 0 and odd i on layer 1. All
    // 600 are inside the frustum, as the node count below requires.
    for (int i = 0; i < kRenderers; ++i)
        Add(BoxAt(static_cast<float>(i % 20) - 10.0f, 0, 20.0f + static_cast<float>(i / 20)), i % 2);
    CameraCullOutput out;
    m_Camera->Cull(out);

    // The cull's lights as light culling leaves them: a directional light for every layer, a point
    // light around x = -10 for layer 0 only.
    SharedLightData* sun = TAVIX_NEW(SharedLightData, MemoryLabel::Culling, MemoryLabel::Culling);
    SharedLightData* lamp = TAVIX_NEW(SharedLightData, MemoryLabel::Culling, MemoryLabel::Culling);
    // Drops what the cull found, so the list holds just the two lights made here.
    out.activeLights.Clear();
    ActiveLight directional{};
    directional.light = sun;
    directional.lightType = kLightDirectional;
    directional.cullingMask = ~0u;
    directional.importance = 1.0f;
    ActiveLight point = directional;
    point.light = lamp;
    point.lightType = kLightPoint;
    point.cullingMask = 1u << 0;
    point.importance = 100.0f; // outweighs the sun wherever it reaches
    point.position = Vector3f(-10, 0, 25);
    point.range = 3.0f;
    point.boundingSphere = {point.position, point.range};
    point.bounds = AABB(point.position, Vector3f(3, 3, 3));
    // The same range and position go into the shared light and into the ActiveLight, so the two
    // descriptions of the lamp agree.
    lamp->m_Type = kLightPoint;
    lamp->m_Range = 3.0f;
    Matrix4x4f lampPose = Matrix4x4f::identity;
    lampPose.SetPosition(point.position);
    lamp->SetLocalToWorld(lampPose);
    // The order matters: directional lights come first, which makes the sun index 0 and the lamp
    // index 1 in the checks below. The two counts must match this order.
    out.activeLights.lights.push_back(directional);
    out.activeLights.lights.push_back(point);
    out.activeLights.directionalCount = 1;
    out.activeLights.onScreenPointCount = 1;
    // These references belong to the output, which releases them in Destroy. The creator's own are
    // released at the end of the test.
    sun->Retain();
    lamp->Retain();

    SharedRendererScene* scene = GetOrCreateSharedRendererScene(out);
    scene->Retain(); // a render context
    EXPECT_EQ(lamp->GetRefCount(), 3) << "the creator, the cull output and the scene";
    out.Destroy();
    EXPECT_EQ(lamp->GetRefCount(), 2) << "the scene keeps its light after the output goes";

    // The offsets and entries are written by the jobs and must not be read before this returns.
    scene->WaitForLightJobs();
    const int32_t count = scene->visibleRenderers.GetNodeCount();
    ASSERT_EQ(count, kRenderers);
    // One more offset than renderers: the lights of renderer i are the entries from offset i up to
    // offset i + 1. Offsets 0, 2, 3 would mean two lights for the first renderer and one for the
    // second.
    ASSERT_EQ(scene->lightOffsets.size(), static_cast<size_t>(count) + 1);
    int litCount = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const RendererSnapshot& node = scene->visibleRenderers.GetNode(i);
        // The expected result is worked out apart from the jobs. Renderer 100 at (-10, 0, 25) is
        // on layer 0 at the lamp's centre and is lit by it; renderer 101 next to it is on layer 1
        // and gets the sun alone.
        const bool lit = node.layer == 0 && IntersectSphereAABB(node.worldAABB, point.boundingSphere);
        // An offset shares its 32 bits with flags such as the off-screen bit, so it is masked
        // before it is used as an index.
        const uint32_t start = scene->lightOffsets[i] & kForwardLightsOffsetMask;
        const uint32_t end = scene->lightOffsets[i + 1] & kForwardLightsOffsetMask;
        ASSERT_EQ(end - start, lit ? 2u : 1u) << i;
        // Heaviest first: the lamp where it reaches, then the sun.
        EXPECT_EQ(scene->lightEntries[end - 1].lightIndex, 0);
        if (lit)
        {
            EXPECT_EQ(scene->lightEntries[start].lightIndex, 1);
            ++litCount;
        }
        EXPECT_EQ(scene->lightOffsets[i] & kForwardLightsOffScreenBit, 0u) << "no light is off-screen";
    }
    // Makes sure the lamp reached at least one renderer; otherwise the checks for lit ones never
    // ran.
    EXPECT_GT(litCount, 0);
    // Compared without the mask, so the closing offset must carry no flag.
    EXPECT_EQ(scene->lightOffsets[count], scene->lightEntries.size());
    scene->Release();
    EXPECT_EQ(lamp->GetRefCount(), 1);
    sun->Release();
    lamp->Release();
}

TEST(LightAssignmentSplit, PiecesOfAbout500PairsWithoutOverflow)
{
    struct Case
    {
        int renderers;
        int lights;
        int expected;
    };
    // Pieces are pairs / 500, and the result is renderers / pieces, at least 1. 1000 x 1 gives 2
    // pieces of 500 renderers. 6 x 10^9 pairs give 12 million pieces and 2 x 10^9 / 12 million =
    // 166; a product wrapped to 32 bits would give 586. 10^10 pairs give more pieces than
    // renderers, so the lower bound of 1 applies, as it does with no renderers.
    const Case cases[] = {
        {1000, 1, 500},                  // 2 pieces
        {10, 10, 10},                    // 1 piece
        {100000, 100000, 1},             // 10^10 pairs: overflows 32 bits
        {2000000000, 3, 166},            // 6 x 10^9 pairs
        {0, 5, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateLightAssignmentMinimumRenderersPerJob(c.renderers, c.lights), c.expected)
            << c.renderers << " x " << c.lights;
}
