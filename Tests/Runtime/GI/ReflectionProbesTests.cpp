// The reflection-probe manager without a device: probe choice and blend factors per renderer, the
// default blend data, update queues and their clean-up, and the sky sphere's construction.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "Runtime/GI/ReflectionProbeCapture.h"
#include "Runtime/GI/ReflectionProbes.h"
#include "Runtime/GI/RenderSettings.h"
#include "Runtime/GI/SkyboxRendering.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Meshes/QualitySettings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/InstanceIDMap.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/ObjectLifetime.h"
#include "Runtime/Textures/Cubemap.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Common/ManagerSlotScope.h"

namespace
{
// The probe comes back known to no manager. The caller keeps ownership, because `AddProbe` is
// handed a raw pointer, so the probe has to stay alive until it is removed or the manager is gone.
std::unique_ptr<ReflectionProbe> MakeProbe(const Vector3f& position, const Vector3f& boxSize, int importance)
{
    auto probe = std::make_unique<ReflectionProbe>();
    probe->position = position;
    probe->boxSize = boxSize;
    probe->importance = importance;
    return probe;
}

// Member order matters here. Members are destroyed in reverse, so `m_Manager` goes first, while
// the probes it points at in `m_Owned` still exist, and the quality settings slot is given back
// last.
class ReflectionProbeManager : public testing::Test
{
protected:
    void SetUp() override
    {
        // With this setting off `ProcessUpdates` leaves its queue alone, so the tests that step
        // through updates need it on from the start.
        m_Quality->GetCurrentMutable().realtimeReflectionProbes = true;
    }
    // Hands the manager a raw pointer and keeps the probe in `m_Owned`. The returned pointer stays
    // valid when the vector grows, since only the `unique_ptr` moves and not the probe. Probes are
    // indexed in the order they are added: the first is 0, the second 1.
    ReflectionProbe* Add(const Vector3f& position, const Vector3f& boxSize, int importance)
    {
        m_Owned.push_back(MakeProbe(position, boxSize, importance));
        m_Manager.AddProbe(m_Owned.back().get());
        return m_Owned.back().get();
    }

    NewManagerInSlot<QualitySettings> m_Quality{kQualitySettingsSlot};
    std::vector<std::unique_ptr<ReflectionProbe>> m_Owned;
    ReflectionProbes m_Manager;
};

TEST_F(ReflectionProbeManager, WithoutProbesEveryUsageGetsTheDefault)
{
    m_Manager.Update();
    const ReflectionProbeBlendData& fallback = m_Manager.GetDefaultBlendData();
    EXPECT_EQ(fallback.blend, 0.0f);
    // Infinite extents mark the default's box, and other tests use them to recognise a slot that
    // still holds the default.
    EXPECT_TRUE(std::isinf(fallback.slots[0].boxExtents.x));
    // Both slots name the same texture, so a blend of 0 or any other weight would show the same
    // picture.
    EXPECT_EQ(fallback.slots[0].textureID, fallback.slots[1].textureID);
    for (int usage : {kReflectionProbeUsageOff, kReflectionProbeUsageBlendProbes, kReflectionProbeUsageBlendProbesAndSkybox,
                      kReflectionProbeUsageSimple})
    {
        // `memcmp` below looks at the whole struct, padding included, so `out` is cleared first to
        // keep leftover stack bytes from making equal results differ.
        ReflectionProbeBlendData out;
        out.Clear();
        // The -1 means no direct probe was picked, which leaves the choice to the overlap search.
        // `DirectProbeAndBoxProjection` passes a real index in the same place.
        m_Manager.GetBlendData(AABB(Vector3f(0, 0, 0), Vector3f(1, 1, 1)), -1, 0, usage, out);
        EXPECT_EQ(0, std::memcmp(&out, &fallback, sizeof(out))) << "usage " << usage;
    }
}

TEST_F(ReflectionProbeManager, RendererOutsideEveryProbeGetsTheDefault)
{
    // Box sizes are full edge lengths while `AABB` takes half extents. This probe spans -1 to 1 on
    // x and the renderer below spans 49 to 51, so they share no volume.
    Add(Vector3f(0, 0, 0), Vector3f(2, 2, 2), 1);
    m_Manager.Update();
    ReflectionProbeBlendData out;
    m_Manager.GetBlendData(AABB(Vector3f(50, 0, 0), Vector3f(1, 1, 1)), -1, 0, kReflectionProbeUsageBlendProbes, out);
    EXPECT_TRUE(std::isinf(out.slots[0].boxExtents.x));
    EXPECT_EQ(out.blend, 0.0f);
}

// Renderer: a unit-extent box at the origin (volume 8). Probes by centre, box size and importance.
struct BlendCase
{
    const char* name;
    Vector3f centreA, sizeA;
    int importanceA;
    Vector3f centreB, sizeB;
    int importanceB;
    int usage;
    int expectedFirst; // 0: probe A in slot 0, 1: probe B
    // Weight of slot 0, with the rest going to slot 1. A negative value means that the case checks
    // the order of the probes only.
    float expectedBlend;
};

TEST_F(ReflectionProbeManager, ChoosesAndBlendsByImportanceWeightAndNearness)
{
    const Vector3f big(20, 20, 20);
    // Weights are overlap volumes with the renderer, which spans -1 to 1 on each axis. In the
    // first case probe A covers x from 0 to 2, so it shares 1 * 2 * 2 = 4 of 8 and blends at 0.5.
    // In the second, A shares 0.5 * 2 * 2 = 2 and B shares 6, so B leads with 6 / 8 = 0.75. The
    // lone probe beside the sky shares 2 of 8 and gets 0.25, whereas without the sky it gets the
    // full 1.
    const BlendCase cases[] = {
        // Higher importance wins although it covers less; w0 / v.
        {"importance first", Vector3f(1, 0, 0), Vector3f(2, 2, 2), 2, Vector3f(0, 0, 0), big, 1, kReflectionProbeUsageBlendProbes, 0,
         (1.0f * 2 * 2) / 8.0f},
        // Equal importance: the larger overlap first; neither box inside the other: w0 / (w0 + w1).
        {"larger overlap first", Vector3f(-1.5f, 0, 0), Vector3f(2, 2, 2), 1, Vector3f(0.5f, 0, 0), Vector3f(2, 2, 2), 1,
         kReflectionProbeUsageBlendProbes, 1, (1.5f * 2 * 2) / (1.5f * 2 * 2 + 0.5f * 2 * 2)},
        // Weights 8.0 and 7.998 (squared difference below the epsilon): the nearer centre wins.
        {"nearer centre at equal weight", Vector3f(3, 0, 0), Vector3f(8, 2, 2), 1, Vector3f(0.2f, 0, 0), Vector3f(2.3995f, 2, 2), 1,
         kReflectionProbeUsageBlendProbes, 1, -1.0f},
        // Equal weights and importance, the first (nearer) box inside the second's: w0 / v.
        {"first inside second", Vector3f(0, 0, 0), Vector3f(2, 2, 2), 1, Vector3f(0.1f, 0, 0), Vector3f(3.5f, 3.5f, 3.5f), 1,
         kReflectionProbeUsageBlendProbes, 0, 1.0f},
        // One candidate, usage 2: w0 / v, clamped.
        {"one probe and the sky", Vector3f(1.5f, 0, 0), Vector3f(2, 2, 2), 1, Vector3f(100, 0, 0), Vector3f(1, 1, 1), 1,
         kReflectionProbeUsageBlendProbesAndSkybox, 0, (0.5f * 2 * 2) / 8.0f},
        // One candidate, usage 1: 1.
        {"one probe", Vector3f(1.5f, 0, 0), Vector3f(2, 2, 2), 1, Vector3f(100, 0, 0), Vector3f(1, 1, 1), 1,
         kReflectionProbeUsageBlendProbes, 0, 1.0f},
    };
    const AABB renderer(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    for (const BlendCase& c : cases)
    {
        // Each case has a manager of its own, so probes of an earlier case can't compete for a
        // slot. The fixture still supplies the quality settings.
        ReflectionProbes manager;
        auto a = MakeProbe(c.centreA, c.sizeA, c.importanceA);
        auto b = MakeProbe(c.centreB, c.sizeB, c.importanceB);
        manager.AddProbe(a.get());
        manager.AddProbe(b.get());
        manager.Update();
        ReflectionProbeBlendData out;
        manager.GetBlendData(renderer, -1, 0, c.usage, out);
        // A slot is recognised by its box centre, so the two probes of a case need different
        // centres.
        const Vector3f expectedCentre = c.expectedFirst == 0 ? c.centreA : c.centreB;
        EXPECT_EQ(out.slots[0].boxCenter, expectedCentre) << c.name;
        if (c.expectedBlend >= 0.0f)
        {
            EXPECT_NEAR(out.blend, c.expectedBlend, 1e-4f) << c.name;
        }
        // `a` and `b` are declared after `manager` and are therefore destroyed before it. Without
        // these removals the manager would be left holding pointers to freed probes while its own
        // destructor runs.
        manager.RemoveProbe(a.get());
        manager.RemoveProbe(b.get());
    }
}

TEST_F(ReflectionProbeManager, DirectProbeAndBoxProjection)
{
    Add(Vector3f(0, 0, 0), Vector3f(2, 2, 2), 1);
    // Added second, so this probe has index 1, the index asked for below. Its box spans 9 to 11 on
    // x and doesn't touch the renderer, which shows that a direct probe needs no overlap.
    ReflectionProbe* projected = Add(Vector3f(10, 0, 0), Vector3f(2, 2, 2), 1);
    projected->boxProjection = true;
    m_Manager.Update();
    ReflectionProbeBlendData out;
    // The anchor's probe alone, full weight, whatever it overlaps; its box grows over the renderer.
    const AABB renderer(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    m_Manager.GetBlendData(renderer, 1, 5, kReflectionProbeUsageBlendProbes, out);
    EXPECT_EQ(out.blend, 1.0f);
    // The probe's bool arrives in the blend data as a float, 1 for on.
    EXPECT_EQ(out.slots[0].boxProjection, 1.0f);
    // The probe's box of 9 to 11 on x is joined with the renderer's -1 to 1. That gives -1 to 11,
    // stored as centre 5 and extent 6, while y and z stay at -1 to 1.
    const AABB grown(out.slots[0].boxCenter, out.slots[0].boxExtents);
    EXPECT_EQ(grown.GetMin(), Vector3f(-1, -1, -1));
    EXPECT_EQ(grown.GetMax(), Vector3f(11, 1, 1));
    // Slot 1 keeps the default.
    EXPECT_TRUE(std::isinf(out.slots[1].boxExtents.x));
}

TEST_F(ReflectionProbeManager, RequestsQueueBySlicingMode)
{
    ReflectionProbe* probe = Add(Vector3f(0, 0, 0), Vector3f(2, 2, 2), 1);
    m_Manager.RequestUpdate(probe, ReflectionProbe::kTimeSlicingIndividualFaces, nullptr, false);
    EXPECT_EQ(m_Manager.GetTimeSlicedUpdateCount(), 8u); // six faces, filter, finish
    EXPECT_TRUE(probe->updatePending);
    // Pending and not forced: nothing more.
    m_Manager.RequestUpdate(probe, ReflectionProbe::kTimeSlicingAllFacesAtOnce, nullptr, false);
    EXPECT_EQ(m_Manager.GetTimeSlicedUpdateCount(), 8u);
    m_Manager.RequestUpdate(probe, ReflectionProbe::kTimeSlicingAllFacesAtOnce, nullptr, true);
    // A forced request adds its steps behind the pending ones and doesn't replace them: 8 + 3, as
    // rendering the faces at once takes a single step, followed by filter and finish.
    EXPECT_EQ(m_Manager.GetTimeSlicedUpdateCount(), 11u);

    // A second probe is used because the first still has updates pending.
    ReflectionProbe* immediate = Add(Vector3f(0, 0, 0), Vector3f(2, 2, 2), 1);
    m_Manager.RequestUpdate(immediate, ReflectionProbe::kTimeSlicingNone, nullptr, false);
    m_Manager.RequestUpdate(immediate, ReflectionProbe::kTimeSlicingNone, nullptr, true);
    // The immediate queue holds a probe once. Even the forced second request adds no entry, unlike
    // in the time-sliced queue above.
    EXPECT_EQ(m_Manager.GetImmediateUpdateCount(), 1u);
}

TEST_F(ReflectionProbeManager, DisabledProbeIsIgnoredWithAWarning)
{
    // This probe is never handed to `AddProbe`, and that is what the manager treats as disabled.
    ReflectionProbe outside;
    outside.instanceID = 77;
    // Capturing has to begin before the request, or the warning would be missed.
    LogCapture log;
    m_Manager.RequestUpdate(&outside, ReflectionProbe::kTimeSlicingAllFacesAtOnce, nullptr, false);
    EXPECT_EQ(m_Manager.GetTimeSlicedUpdateCount(), 0u);
    EXPECT_FALSE(outside.updateInProgress);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "Attempting to update a disabled Reflection Probe. Action will be ignored.");
}

TEST_F(ReflectionProbeManager, QualitySwitchOffKeepsUpdatesQueued)
{
    ReflectionProbe* probe = Add(Vector3f(0, 0, 0), Vector3f(2, 2, 2), 1);
    m_Manager.RequestUpdate(probe, ReflectionProbe::kTimeSlicingAllFacesAtOnce, nullptr, false);
    m_Quality->GetCurrentMutable().realtimeReflectionProbes = false;
    // While the setting is off the call returns false and uses up no step, so all three are still
    // there when it is switched back on.
    EXPECT_FALSE(m_Manager.ProcessUpdates());
    EXPECT_EQ(m_Manager.GetTimeSlicedUpdateCount(), 3u);
    m_Quality->GetCurrentMutable().realtimeReflectionProbes = true;
    // Each call runs one step, and only the finishing step returns true. Both flags on the probe
    // are down once that step has run.
    EXPECT_FALSE(m_Manager.ProcessUpdates()); // render faces
    EXPECT_FALSE(m_Manager.ProcessUpdates()); // filter
    EXPECT_TRUE(m_Manager.ProcessUpdates());  // finish
    EXPECT_FALSE(probe->updatePending);
    EXPECT_FALSE(probe->updateInProgress);
}

TEST_F(ReflectionProbeManager, RemovedProbeTakesItsQueuedUpdates)
{
    ReflectionProbe* kept = Add(Vector3f(0, 0, 0), Vector3f(2, 2, 2), 1);
    m_Owned.push_back(MakeProbe(Vector3f(5, 0, 0), Vector3f(2, 2, 2), 1));
    ReflectionProbe* removed = m_Owned.back().get();
    m_Manager.AddProbe(removed);
    // Eight steps for `removed` are queued ahead of three for `kept`. The two calls below use up
    // steps of `removed`, so it is taken out in the middle of its update.
    m_Manager.RequestUpdate(removed, ReflectionProbe::kTimeSlicingIndividualFaces, nullptr, false);
    m_Manager.RequestUpdate(kept, ReflectionProbe::kTimeSlicingAllFacesAtOnce, nullptr, false);
    m_Manager.ProcessUpdates();
    m_Manager.ProcessUpdates();
    // Removal comes before the `pop_back` that frees the probe. `removed` was pushed last, so
    // `pop_back` frees that probe and not `kept`.
    m_Manager.RemoveProbe(removed);
    // Gone for good: a queued step reaching it would read freed memory.
    m_Owned.pop_back();
    // Just the three steps of `kept` remain: the six unprocessed ones of `removed` went with it.
    EXPECT_EQ(m_Manager.GetTimeSlicedUpdateCount(), 3u);
    EXPECT_EQ(kept->listIndex, 0);
    int finishes = 0;
    // The loop ends only because each call consumes a step. With realtime probes switched off in
    // the quality settings it would spin forever.
    while (m_Manager.GetTimeSlicedUpdateCount() > 0)
        finishes += m_Manager.ProcessUpdates() ? 1 : 0;
    // One finish, that of `kept`. A second one would mean that a step of the removed probe had
    // survived.
    EXPECT_EQ(finishes, 1);
}

TEST_F(ReflectionProbeManager, UpdateFillsArraysByProbeType)
{
    // The negative width is deliberate. Extents are half the absolute size, so -4 becomes 2, and
    // the centre is the position plus the box offset: (1, 2, 3) + (1, 0, 0) = (2, 2, 3).
    ReflectionProbe* cube = Add(Vector3f(1, 2, 3), Vector3f(-4, 2, 2), 3);
    cube->boxOffset = Vector3f(1, 0, 0);
    ReflectionProbe* card = Add(Vector3f(0, 0, 0), Vector3f(2, 2, 2), 1);
    // The type decides the array. A card probe goes to the card data and leaves no entry in the
    // bounds, which is why one of each is expected below.
    card->type = ReflectionProbe::kTypeCard;
    m_Manager.Update();
    ASSERT_EQ(m_Manager.GetProbeBounds().size(), 1u);
    EXPECT_EQ(m_Manager.GetCardProbeData().size(), 1u);
    EXPECT_EQ(m_Manager.GetProbeBounds()[0].m_Center, Vector3f(2, 2, 3));
    EXPECT_EQ(m_Manager.GetProbeBounds()[0].m_Extent, Vector3f(2, 1, 1));
    EXPECT_EQ(m_Manager.GetProbeData()[0].importance, 3);
    // A probe without a texture samples the black cube.
    EXPECT_EQ(m_Manager.GetProbeData()[0].textureID, m_Manager.GetDefaultBlendData().slots[0].textureID);
}

// The hidden camera that renders probes is made once, on first use, and leaves with its manager.
TEST(ReflectionProbeCamera, IsMadeOnceHiddenAndDestroyedWithItsManager)
{
    // Held by pointer so that the test can destroy the manager midway and look at what is left.
    auto manager = std::make_unique<ReflectionProbes>();
    Camera* camera = manager->GetProbeCamera();
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(manager->GetProbeCamera(), camera);
    GameObject* gameObject = camera->GetGameObjectPtr();
    ASSERT_NE(gameObject, nullptr);
    EXPECT_EQ(gameObject->GetName(), std::string("Reflection Probes Camera"));
    EXPECT_EQ(gameObject->GetHideFlags(), 61u);
    EXPECT_FALSE(camera->GetEnabled());
    // The ids are read while the objects exist. After the reset `camera` and `gameObject` dangle,
    // so the checks go through the object registry by id and not through the pointers.
    const int32_t cameraID = camera->GetInstanceID(), objectID = gameObject->GetInstanceID();
    manager.reset();
    EXPECT_EQ(FindRegisteredObject(cameraID), nullptr);
    EXPECT_EQ(FindRegisteredObject(objectID), nullptr);
}

TEST(ReflectionProbeCapture, BackgroundGoesThroughEightBits)
{
    // Each input takes a different path. 0.5 * 255 = 127.5 rounds up to 128, -1 is clamped to 0
    // and 2 to 1. Alpha comes out as 1 although 0 went in.
    const ColorRGBAf quantized = QuantizeProbeBackground(ColorRGBAf(0.5f, -1.0f, 2.0f, 0.0f));
    EXPECT_FLOAT_EQ(quantized.r, 128.0f / 255.0f);
    EXPECT_EQ(quantized.g, 0.0f);
    EXPECT_EQ(quantized.b, 1.0f);
    EXPECT_EQ(quantized.a, 1.0f);
}

TEST(SkyboxSphere, UniformThenHorizonSplits)
{
    const std::vector<Vector3f> vertices = BuildSkyboxSphereVertices();
    // The sphere is a plain triangle list without indices: three vertices in a row make one
    // triangle.
    ASSERT_EQ(vertices.size() % 3, 0u);
    // 512 triangles after the uniform passes; the horizon passes only add near |y| <= 0.5.
    EXPECT_GT(vertices.size() / 3, 512u);
    size_t highTriangles = 0;
    for (size_t i = 0; i < vertices.size(); i += 3)
    {
        float highest = 0.0f;
        for (size_t k = 0; k < 3; ++k)
        {
            // The corners lie on the unit sphere, including those that the splits add along an
            // edge.
            EXPECT_NEAR(Magnitude(vertices[i + k]), 1.0f, 1e-5f);
            // The absolute height treats both halves alike, so a triangle counts as high when a
            // corner lies beyond 0.5 above or below the horizon.
            highest = std::max(highest, std::fabs(vertices[i + k].y));
        }
        highTriangles += highest > 0.5f ? 1 : 0;
        // Every triangle winds the same way as seen from the centre.
        const Vector3f normal = Cross(vertices[i + 1] - vertices[i], vertices[i + 2] - vertices[i]);
        // A negative product means that the normal points towards the centre. Testing one corner
        // is enough: the edges are perpendicular to the normal, so the three corners give the same
        // product.
        EXPECT_LT(Dot(normal, vertices[i]), 0.0f) << "triangle " << i / 3;
    }
    // Guards against a mesh that consists of the horizon band alone, which the other checks would
    // accept.
    EXPECT_GT(highTriangles, 0u);
}

TEST(ReflectionProbeDefault, ApplyingRenderSettingsHandsOverTheDefaultReflection)
{
    // This is the shared manager and not one made by the test, so whatever is set on it here
    // outlives the test unless it is undone.
    ReflectionProbes* manager = GetReflectionProbes();
    ASSERT_NE(manager, nullptr) << "made at the render settings' class start-up";
    RenderSettings* settings = NewObject<RenderSettings>();
    SetManagerBySlot(kRenderSettingsSlot, settings);
    Cubemap* custom = NewObject<Cubemap>();
    Cubemap* generated = NewObject<Cubemap>();
    settings->m_CustomReflection = custom;
    settings->m_GeneratedSkyboxReflection = generated;
    settings->m_ReflectionIntensity = 0.5f;

    // Mode 1 takes the custom cubemap and mode 0 the generated one. Changing the field does
    // nothing by itself; the manager hears of it through `ApplyRenderSettings`.
    settings->m_DefaultReflectionMode = 1;
    settings->ApplyRenderSettings();
    EXPECT_EQ(manager->GetDefaultReflection(), custom->GetInstanceID());
    settings->m_DefaultReflectionMode = 0;
    settings->ApplyRenderSettings();
    EXPECT_EQ(manager->GetDefaultReflection(), generated->GetInstanceID());
    // The intensity scales the default's decode values (an unencoded cube: x is the intensity).
    EXPECT_FLOAT_EQ(manager->GetDefaultBlendData().slots[0].hdrDecode.x, manager->GetDefaultHDRDecodeValues(generated).x);
    // The comparison above would also hold if both sides ignored the intensity. With 0.5 set, a
    // value other than 1 shows that it was applied.
    EXPECT_NE(manager->GetDefaultHDRDecodeValues(generated).x, 1.0f);

    // The slot is emptied before the settings are freed, so nobody can fetch a dead object through
    // it.
    SetManagerBySlot(kRenderSettingsSlot, nullptr);
    DestroyAndFreeObject(settings);
    DestroyAndFreeObject(custom);
    DestroyAndFreeObject(generated);
    // The shared manager still has the id of the destroyed cubemap and the halved intensity. Both
    // are put back before later tests use it.
    manager->SetDefaultReflection(0, 1.0f);
    manager->Update();
}
} // namespace
