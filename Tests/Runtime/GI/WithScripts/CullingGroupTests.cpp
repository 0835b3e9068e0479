/*
 * Runs culling groups through whole culling passes and checks both results: the state byte of each
 * sphere and the event batches sent to the script side. The fixture swaps the engine's event
 * method for a recording one, so each batch lands in a static list the tests read after Cull
 * returns. A state byte has the visible bit 0x80 on top and the distance band below it. A group
 * reads its spheres from the test's own vector, and groups live in a global list, so each one must
 * be disposed exactly once.
 */
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "Platform/ScriptRuntime/VortanClassRegistration.h"
#include "Runtime/Cameras/SceneCullingParameters.h"
#include "Runtime/GI/CullingGroup.h"
#include "Runtime/Vortan/ScriptingApi.h"
#include "Runtime/Vortan/ScriptingClassCaches.h"
#include "Runtime/Vortan/ScriptingLookup.h"
#include "Tests/Common/LogCapture.h"

namespace CullingGroupTests
{
// Stands in for the engine API's culling group, whose events reach listeners one by one: this one's
// static event method records each batch the engine sends (empty ones too) and may run a handler.
class ScriptCullingGroup : public System::Object
{
    VORTAN_CLASS(ScriptCullingGroup, System::Object)

public:
    struct Batch
    {
        System::Object* group;
        std::vector<CullingGroupEvent> events;
    };

    // The events are copied, so a batch does not depend on how long the engine's array lives. With
    // a count of 0 the range is empty and the batch is still stored. The batch is recorded before
    // the handler runs, so it counts even if the handler disposes of the group. The handler runs
    // in the middle of the engine's pass.
    static void SendEvents(System::Object* group, void* events, int32_t count)
    {
        const CullingGroupEvent* first = static_cast<const CullingGroupEvent*>(events);
        s_Batches.push_back(Batch{group, std::vector<CullingGroupEvent>(first, first + count)});
        if (s_Handler)
            s_Handler();
    }

    // Static because the engine calls a static method; SetUp therefore has to empty both members,
    // or one test would see the batches of the one before.
    static inline std::vector<Batch> s_Batches;
    static inline std::function<void()> s_Handler;
};
} // namespace CullingGroupTests

// The class is registered in the same image that the test environment loads. The method name and
// its three parameters must match the lookup in SetUp, which otherwise finds nothing.
VORTAN_CLASS_BEGIN(CullingGroupTests::ScriptCullingGroup, "TavixEngine.dll", "CullingGroupTests", "RecordingCullingGroup",
                   kVortanTypeAttrPublic)
    VORTAN_METHOD(SendEvents, kVortanMethodAttrPublic);
VORTAN_CLASS_END()

using CullingGroupTests::ScriptCullingGroup;

namespace
{
// The two ids only have to differ.
constexpr int32_t kCamera = 42;
constexpr int32_t kOtherCamera = 43;

class CullingGroupFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // The engine's batches go to the recording class while a test runs.
        m_SendEvents = &const_cast<CoreScriptingClasses&>(GetCoreScriptingClasses()).cullingGroupSendEvents;
        // Saved before the slot is overwritten, so that TearDown can put it back.
        m_EngineSendEvents = *m_SendEvents;
        *m_SendEvents = ScriptingFindMethod(ScriptCullingGroup::StaticClass(), "SendEvents", 3);
        // A fatal failure in SetUp skips the test body, while TearDown still runs and restores the
        // method.
        ASSERT_NE(*m_SendEvents, nullptr);
        ScriptCullingGroup::s_Batches.clear();
        ScriptCullingGroup::s_Handler = nullptr;
        // A camera looking at the cube [-10, 10]^3.
        Plane planes[6] = {Plane(Vector3f(1, 0, 0), 10), Plane(Vector3f(-1, 0, 0), 10), Plane(Vector3f(0, 1, 0), 10),
                           Plane(Vector3f(0, -1, 0), 10), Plane(Vector3f(0, 0, 1), 10), Plane(Vector3f(0, 0, -1), 10)};
        // Each plane faces inwards at distance 10. For a sphere of radius 1 at x = 30 the plane
        // facing -x gives 10 - 30 = -20, far below -1, so it is out of view.
        SetupCullingParametersWithPlanes(m_Parameters, nullptr, 0, 0xFFFFFFFFu, planes, 6);
    }
    void TearDown() override
    {
        // The handler captures locals of a test that has ended, so it is dropped before anything
        // else runs.
        ScriptCullingGroup::s_Handler = nullptr;
        for (CullingGroup* group : m_Groups)
            CullingGroup::Dispose(group);
        *m_SendEvents = m_EngineSendEvents;
    }
    // The group keeps using the caller's array, so the vector must outlive each culling pass and
    // must not reallocate. The fixture disposes of the group later unless the test calls Forget.
    CullingGroup* MakeGroup(int32_t camera, std::vector<Sphere>& spheres)
    {
        CullingGroup* group = CullingGroup::Create(ScriptingObjectNew(ScriptCullingGroup::StaticClass()));
        group->SetTargetCamera(camera);
        group->SetBoundingSpheres(spheres.data(), static_cast<int32_t>(spheres.size()));
        m_Groups.push_back(group);
        return group;
    }
    // Must be called when a test disposes of a group itself or hands it to the finalizer, as
    // TearDown would otherwise dispose of it twice.
    void Forget(CullingGroup* group) { std::erase(m_Groups, group); }
    // Runs one complete pass: states are computed and events sent before it returns, so tests can
    // read both straight away.
    void Cull(int32_t camera)
    {
        CullAndSendCullingGroupEvents(*CullingGroupManager::GetList(), m_Parameters, camera, JobTicket());
    }
    std::vector<uint8_t> States(const CullingGroup& group) const
    {
        return std::vector<uint8_t>(group.GetCurrentStates(), group.GetCurrentStates() + group.GetSphereCount());
    }

    SceneCullingParameters m_Parameters;
    // Points at the engine's cached method entry itself, so writing through it redirects the
    // events.
    ScriptingMethod** m_SendEvents = nullptr;
    ScriptingMethod* m_EngineSendEvents = nullptr;
    std::vector<CullingGroup*> m_Groups;
};

Sphere At(float x, float y, float z, float radius = 1.0f)
{
    return Sphere{Vector3f(x, y, z), radius};
}
} // namespace

TEST_F(CullingGroupFixture, DistanceBandsCountTheThresholdsExceeded)
{
    std::vector<Sphere> spheres = {At(0, 0, 10.04f), At(0, 0, 10.1f), At(0, 0, 25), At(0, 0, 0)};
    CullingGroup* group = MakeGroup(kOtherCamera, spheres);
    // Thresholds are compared with the squared distance less the squared radius, so these stand
    // for about 10 and 20 units. The sphere at 25 gives 625 - 1 = 624, which exceeds both, and the
    // one at the reference point gives -1, which exceeds neither.
    const float thresholds[] = {100.0f, 400.0f};
    group->SetDistanceBands(thresholds, 2);
    group->SetReferencePoint(Vector3f(0, 0, 0));
    Cull(kCamera);
    // t = 99.8 is in band 0, t = 101.01 in band 1; not this group's camera: no visibility, no events.
    EXPECT_EQ(States(*group), (std::vector<uint8_t>{0, 1, 2, 0}));
    EXPECT_TRUE(ScriptCullingGroup::s_Batches.empty());
}

TEST_F(CullingGroupFixture, VisibleSpheresAreReportedFirstAndBeyondTheLastBandCountsAsHidden)
{
    std::vector<Sphere> spheres = {At(0, 0, 0), At(30, 0, 0), At(0, 0, 9)};
    CullingGroup* group = MakeGroup(kCamera, spheres);
    // Sphere 1 gives 900 - 1 = 899 and sphere 2 gives 81 - 1 = 80, both above 25 and so in band 1.
    // Without the next setting but one, sphere 2 would be reported as visible.
    const float thresholds[] = {25.0f};
    group->SetDistanceBands(thresholds, 1);
    group->SetVisibleBeyondLastBand(false);
    Cull(kCamera);
    // Sphere 2 is in view but beyond the last band.
    EXPECT_EQ(States(*group), (std::vector<uint8_t>{0x80, 1, 1}));
    // The count is asserted before indexing, as a missing batch would make the accesses below read
    // past the end.
    ASSERT_EQ(ScriptCullingGroup::s_Batches.size(), 2u) << "two batches per cull of the group's camera";
    const auto& first = ScriptCullingGroup::s_Batches[0];
    EXPECT_EQ(first.group, group->GetScriptObject());
    ASSERT_EQ(first.events.size(), 1u);
    EXPECT_EQ(first.events[0].index, 0);
    EXPECT_EQ(first.events[0].previousState, 0);
    EXPECT_EQ(first.events[0].currentState, 0x80);
    const auto& second = ScriptCullingGroup::s_Batches[1];
    ASSERT_EQ(second.events.size(), 2u) << "the visible one was reported already";
    EXPECT_EQ(second.events[0].index, 1);
    EXPECT_EQ(second.events[1].index, 2);

    // Nothing changed: two empty batches; then sphere 0 leaves view.
    ScriptCullingGroup::s_Batches.clear();
    Cull(kCamera);
    ASSERT_EQ(ScriptCullingGroup::s_Batches.size(), 2u);
    EXPECT_TRUE(ScriptCullingGroup::s_Batches[0].events.empty());
    EXPECT_TRUE(ScriptCullingGroup::s_Batches[1].events.empty());
    // Changing the test's vector is enough, because the group reads the array afresh in each pass.
    // The sphere now gives 2500 - 1 = 2499, hence band 1.
    spheres[0] = At(0, 50, 0);
    ScriptCullingGroup::s_Batches.clear();
    Cull(kCamera);
    ASSERT_EQ(ScriptCullingGroup::s_Batches[1].events.size(), 1u);
    EXPECT_EQ(ScriptCullingGroup::s_Batches[1].events[0].previousState, 0x80);
    EXPECT_EQ(ScriptCullingGroup::s_Batches[1].events[0].currentState, 0x01) << "out of view, and in band 1";
}

TEST_F(CullingGroupFixture, OtherCamerasClearVisibilityWithoutEventsAndTheOwnCameraComparesWithWhatItReported)
{
    std::vector<Sphere> spheres = {At(0, 0, 0)};
    CullingGroup* group = MakeGroup(kCamera, spheres);
    std::vector<Sphere> none;
    MakeGroup(kCamera, none);
    Cull(kCamera);
    ASSERT_EQ(ScriptCullingGroup::s_Batches.size(), 4u) << "the empty group still gets its two batches";
    EXPECT_TRUE(ScriptCullingGroup::s_Batches[2].events.empty());
    EXPECT_TRUE(ScriptCullingGroup::s_Batches[3].events.empty());

    ScriptCullingGroup::s_Batches.clear();
    Cull(kOtherCamera);
    // A pass for another camera clears the visible bit of the current state but leaves what was
    // last reported at 0x80. If the next pass compared with the cleared state, the sphere would be
    // reported as newly visible again.
    EXPECT_EQ(States(*group), (std::vector<uint8_t>{0}));
    EXPECT_TRUE(ScriptCullingGroup::s_Batches.empty());
    Cull(kCamera);
    ASSERT_EQ(ScriptCullingGroup::s_Batches.size(), 4u);
    EXPECT_TRUE(ScriptCullingGroup::s_Batches[0].events.empty()) << "visible before, visible now: no change";
    EXPECT_TRUE(ScriptCullingGroup::s_Batches[1].events.empty());
}

TEST_F(CullingGroupFixture, AGroupDisposedByItsOwnHandlerGetsNoSecondPass)
{
    std::vector<Sphere> spheres = {At(0, 0, 0), At(40, 0, 0)};
    std::vector<Sphere> otherSpheres = {At(1, 1, 1)};
    CullingGroup* group = MakeGroup(kCamera, spheres);
    MakeGroup(kCamera, otherSpheres);
    // Sphere 1 reports only in the second pass.
    const float thresholds[] = {100.0f};
    // Sphere 1 gives 1600 - 1 = 1599, which is above 100, so it changes to band 1 while out of
    // view and would fill a second batch.
    group->SetDistanceBands(thresholds, 1);
    // Runs for every batch but acts only on the first, since group is null afterwards. Forget
    // comes before Dispose so that TearDown does not see the freed group.
    ScriptCullingGroup::s_Handler = [&] {
        if (group != nullptr)
        {
            Forget(group);
            CullingGroup::Dispose(group);
            group = nullptr;
        }
    };
    Cull(kCamera);
    // Disposing moves the last group into the freed slot of the list being walked. Stepping on to
    // the next slot would skip that group, and going on with the old one would use freed memory.
    ASSERT_EQ(ScriptCullingGroup::s_Batches.size(), 3u) << "one batch of the disposed group, two of the other";
    EXPECT_EQ(ScriptCullingGroup::s_Batches[1].events.size(), 1u) << "the group that moved into the slot was visited";
    EXPECT_EQ(CullingGroupManager::GetList()->size(), 1u);
}

TEST_F(CullingGroupFixture, TheFinalizerOffTheMainThreadLeavesTheListToTheMainThread)
{
    std::vector<Sphere> spheres = {At(0, 0, 0)};
    CullingGroup* group = MakeGroup(kCamera, spheres);
    Forget(group);
    LogCapture log;
    std::thread finalizer([group] { CullingGroup::FinalizerFailure(group); });
    // Joining first makes the log and the list safe to read from this thread.
    finalizer.join();
    EXPECT_EQ(log.CountContaining("Culling group was not disposed. You have to call Dispose explicitly from the main "
                                  "thread. This will likely result in a crash.",
                                  kLogTypeError),
              1u);
    EXPECT_EQ(CullingGroupManager::GetList()->size(), 1u) << "the worker did not touch the list";
    // Read before the next pass, which frees the group.
    EXPECT_EQ(group->GetListIndex(), 0);
    Cull(kCamera);
    EXPECT_TRUE(CullingGroupManager::GetList()->empty()) << "disposed by the main thread's next pass";
    EXPECT_TRUE(ScriptCullingGroup::s_Batches.empty());

    // On the main thread the finalizer path disposes at once.
    std::vector<Sphere> more = {At(0, 0, 0)};
    CullingGroup* second = MakeGroup(kCamera, more);
    Forget(second);
    CullingGroup::FinalizerFailure(second);
    EXPECT_TRUE(CullingGroupManager::GetList()->empty());
}

TEST_F(CullingGroupFixture, JobsPackedOverManyGroupsMatchTheSingleSphereTests)
{
    std::vector<std::vector<Sphere>> sets(5);
    // The sizes mix large groups, a tiny one and an empty one, so that jobs have to cross group
    // borders and skip a group without spheres.
    const size_t sizes[] = {1000, 3, 0, 2500, 700};
    for (size_t g = 0; g < sets.size(); ++g)
    {
        for (size_t i = 0; i < sizes[g]; ++i)
        {
            // Gives x from -30 to 29, y from -20 to 19 and radii of 0.5, 1.5 and 2.5, spread over
            // both sides of the planes. Sphere 1 of group 0 is at (7, -7, 3.5) with radius 1.5.
            const float v = static_cast<float>((i * 37 + g * 11) % 60) - 30.0f;
            sets[g].push_back(At(v, static_cast<float>((i * 13) % 40) - 20.0f, 0.5f * v, 0.5f + static_cast<float>(i % 3)));
        }
    }
    std::vector<CullingGroup*> groups;
    const float thresholds[] = {16.0f, 144.0f, 400.0f};
    for (size_t g = 0; g < sets.size(); ++g)
    {
        // Groups 1 and 3 belong to the other camera, so they get bands but no visible bit. Group 1
        // has no bands either, so its states must all be 0. The sets are complete by now, as the
        // groups point into them.
        groups.push_back(MakeGroup(g % 2 == 0 ? kCamera : kOtherCamera, sets[g]));
        if (g != 1)
            groups.back()->SetDistanceBands(thresholds, 3);
        groups.back()->SetReferencePoint(Vector3f(1, 2, 3));
    }
    Cull(kCamera);
    for (size_t g = 0; g < sets.size(); ++g)
    {
        for (size_t i = 0; i < sets[g].size(); ++i)
        {
            const Sphere& s = sets[g][i];
            uint8_t expected = 0;
            if (g != 1)
            {
                const Vector3f d = s.center - Vector3f(1, 2, 3);
                // For sphere 1 of group 0, d is (6, -9, 0.5), so t = 117.25 - 2.25 = 115. That
                // exceeds only 16, which is band 1, and as the sphere is also in view the state is
                // 0x81.
                const float t = Dot(d, d) - s.radius * s.radius;
                for (float threshold : thresholds)
                    expected = static_cast<uint8_t>(expected + (t > threshold ? 1 : 0));
            }
            // The one-sphere test serves as the reference for the jobs. The bit is added whatever
            // the band, because these groups keep spheres beyond the last band visible.
            if (g % 2 == 0 && IntersectSphereOptimizedPlanesScalar(s, m_Parameters.optimizedPlanes, m_Parameters.optimizedPlaneCount))
                expected |= kCullingGroupVisibleBit;
            ASSERT_EQ(groups[g]->GetCurrentStates()[i], expected) << "group " << g << " sphere " << i;
        }
    }
}
