// External forces: the wind areas' list as prepared per frame (pulse, transform), and the push of
// directional and spherical areas on the particles.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Runtime/Particles/Modules/ExternalForcesModule.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Runtime/Particles/WindAreaList.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
// A wind area registered for the test's lifetime, on a game object of its own.
class RegisteredArea
{
public:
    // The area is complete, with its object placed and linked, before it is registered.
    // Registration comes last so the list never holds a half-filled area.
    RegisteredArea(int mode, float radius, float strength, const Vector3f& position)
    {
        m_Object = CreateGameObject("Wind", {"Transform"});
        m_Object->FindTransform()->SetPosition(position);
        area.mode = mode;
        area.radius = radius;
        area.strength = strength;
        area.gameObject = m_Object;
        RegisterWindArea(area);
    }
    // Leaves the list first and destroys the object afterwards; the other way round, the list
    // would briefly hold an area whose object is gone.
    ~RegisteredArea()
    {
        UnregisterWindArea(area);
        DestroyObjectChecked(m_Object, true);
    }
    // The registered area is this member itself: the pulse test edits it after construction and
    // expects the edits to count. It must therefore stay in place while registered.
    WindArea area;

private:
    // Created in the constructor and destroyed in the destructor, so this class owns it.
    GameObject* m_Object;
};

// Particles start at rest, so the velocity returned is exactly the push of one step of `dt`.
std::vector<Vector3f> Push(ExternalForcesModule& module, const std::vector<Vector3f>& positions, const ParticleSystemRuntimeState& state,
                           float dt = 0.5f)
{
    ParticleStorage storage;
    std::vector<TestParticle> particles;
    for (const Vector3f& p : positions)
        particles.push_back({p, Vector3f(0, 0, 0)});
    AddTestParticles(storage, particles);
    ParticleSystemMainSettings settings;
    settings.moveWithTransform = kParticleSpaceWorld;
    // One time step for each of the four lanes.
    const float steps[4] = {dt, dt, dt, dt};
    // The order matters: the wind list is prepared and filled before Update reads it, and released
    // once Update is done.
    module.PrepareWind();
    module.FillWind();
    module.Update(settings, state, storage, 0, storage.Count(), steps);
    module.ReleaseWind();
    std::vector<Vector3f> out;
    for (int i = 0; i < storage.Count(); ++i)
        out.push_back(Vector3f(storage.velocityX[i], storage.velocityY[i], storage.velocityZ[i]));
    return out;
}

// The bounds decide whether a spherical area is considered at all, so the tests set them by hand
// instead of deriving them from the particles.
void SetBounds(ParticleSystemRuntimeState& state, const Vector3f& lo, const Vector3f& hi)
{
    state.boundsMin = lo;
    state.boundsMax = hi;
}
} // namespace

class ExternalForcesModuleTest : public ParticleSystemTest
{
};

TEST_F(ExternalForcesModuleTest, WithoutAreasTheListIsEmptyAndNothingMoves)
{
    ExternalForcesModule module;
    // The list is shared by the whole process, so an area left registered by another test would
    // make the rest of this one meaningless.
    ASSERT_TRUE(GetWindAreaList().empty());
    ParticleSystemRuntimeState state;
    SetBounds(state, Vector3f(-9, -9, -9), Vector3f(9, 9, 9));
    const std::vector<Vector3f> v = Push(module, {Vector3f(1, 2, 3)}, state);
    EXPECT_EQ(v[0].x + v[0].y + v[0].z, 0.0f);
}

TEST_F(ExternalForcesModuleTest, TheWindTimePulsesTheStrength)
{
    RegisteredArea wind(kWindAreaDirectional, 0.0f, 2.0f, Vector3f(0, 0, 0));
    wind.area.pulseMagnitude = 0.5f;
    wind.area.pulseFrequency = 0.25f;
    ExternalForcesModule module;
    // Lets the wind time move on from zero, where all the cosines would be 1 and the frequency
    // would have no effect.
    PlayFrames(30);
    module.PrepareWind();
    module.FillWind();
    // Stops here on a wrong size, because the strength is read from the first entry below.
    ASSERT_EQ(module.GetWind().size(), 1u);
    const float a = module.GetWindTime() * 3.1415927f * 0.25f;
    EXPECT_GT(module.GetWindTime(), 0.0f);
    // The three cosines sum to between -3 and 3, so the factor stays between about 0.5 and 1.5 and
    // the strength between about 1 and 3.
    EXPECT_NEAR(module.GetWind()[0].strength, 2.0f * (1.0f + 0.5f * 0.333f * (std::cos(a) + std::cos(0.375f * a) + std::cos(0.05f * a))), 1e-5f);
    module.ReleaseWind();
    EXPECT_TRUE(module.GetWind().empty());
}

TEST_F(ExternalForcesModuleTest, AreasPushByModeBoundsDistanceAndMultiplier)
{
    const Vector3f centre(0, 0, 0);
    ParticleSystemRuntimeState near, far;
    SetBounds(near, Vector3f(-2, -2, -2), Vector3f(2, 2, 2));
    // This box lies far from the area at the origin, so the sphere misses it even though the
    // case's particle is within the radius; the bounds alone have to stop the push.
    SetBounds(far, Vector3f(50, 50, 50), Vector3f(60, 60, 60));
    struct Case
    {
        const char* what;
        int mode;
        float radius;
        float multiplier;
        // A reference, so the two states above must outlive the table.
        const ParticleSystemRuntimeState& state;
        Vector3f particle;
        // Strength times multiplier times falloff times step: 4 · 1 · 0.5 = 2 for the directional
        // case, and 4 · (1 - (1/2)²) · 0.5 = 1.5 for the spherical one.
        Vector3f push; // dt 0.5, strength 4
    };
    const Case cases[] = {
        // The area's forward axis (its transform's z) is world z.
        {"directional along the area's z", kWindAreaDirectional, 0.0f, 1.0f, near, {1, 1, 1}, {0, 0, 2}},
        {"directional reversed by a negative multiplier", kWindAreaDirectional, 0.0f, -0.5f, near, {1, 1, 1}, {0, 0, -1}},
        {"no multiplier, no wind", kWindAreaDirectional, 0.0f, 0.0f, near, {1, 1, 1}, {0, 0, 0}},
        // 1 unit from the centre of a radius-2 sphere: falloff 1 - 1/4, towards the centre.
        {"spherical pulls towards the centre", kWindAreaSpherical, 2.0f, 1.0f, near, {1, 0, 0}, {-1.5f, 0, 0}},
        {"spherical beyond its radius", kWindAreaSpherical, 2.0f, 1.0f, near, {0, 3, 0}, {0, 0, 0}},
        {"at the very centre: no direction", kWindAreaSpherical, 2.0f, 1.0f, near, {0, 0, 0}, {0, 0, 0}},
        {"a sphere missing the bounds reaches nothing", kWindAreaSpherical, 2.0f, 1.0f, far, {1, 0, 0}, {0, 0, 0}},
        {"a sphere of radius 0 is skipped", kWindAreaSpherical, 0.0f, 1.0f, near, {1, 0, 0}, {0, 0, 0}},
        {"a negative radius is skipped", kWindAreaSpherical, -2.0f, 1.0f, near, {1, 0, 0}, {0, 0, 0}},
        {"an unknown mode blows nowhere", 7, 2.0f, 1.0f, near, {1, 0, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Lives for one pass of the loop, so each case meets a single area.
        RegisteredArea wind(c.mode, c.radius, 4.0f, centre);
        ExternalForcesModule module;
        module.multiplier = c.multiplier;
        const Vector3f v = Push(module, {c.particle}, c.state)[0];
        // At the very centre the offset has no length, and normalising it by division would give
        // NaN.
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        EXPECT_NEAR(v.x, c.push.x, 1e-5f);
        EXPECT_NEAR(v.y, c.push.y, 1e-5f);
        EXPECT_NEAR(v.z, c.push.z, 1e-5f);
    }
}

// The strength is not zero, so a result of zero has to come from the area having no object.
TEST_F(ExternalForcesModuleTest, AnAreaWhoseObjectIsGoneBlowsNowhere)
{
    WindArea orphan;
    orphan.strength = 5.0f;
    RegisterWindArea(orphan);
    ExternalForcesModule module;
    ParticleSystemRuntimeState state;
    SetBounds(state, Vector3f(-2, -2, -2), Vector3f(2, 2, 2));
    const Vector3f v = Push(module, {Vector3f(1, 0, 0)}, state)[0];
    // The area is a local variable, so it has to leave the list before the function returns.
    UnregisterWindArea(orphan);
    EXPECT_EQ(v.x + v.y + v.z, 0.0f);
}

// Through a system's whole update: the wind is prepared before the job's steps and released after.
TEST_F(ExternalForcesModuleTest, ASystemsUpdatePreparesTheWindAndReleasesIt)
{
    RegisteredArea wind(kWindAreaDirectional, 0.0f, 2.0f, Vector3f(0, 0, 0));
    ParticleSystem* system = MakeSystem();
    system->GetSettings().moveWithTransform = kParticleSpaceWorld;
    system->GetExternalForcesModule().enabled = true;
    system->Play();
    AddTestParticles(system->GetStorage(), {{Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f}});
    // A single step of 0.02 s gives 2 · 0.02 = 0.04 of velocity.
    system->UpdateImmediate(0, 0, 0.02f);
    // 2 along the area's z for 0.02 s, then moved by that velocity.
    EXPECT_NEAR(system->GetStorage().velocityZ[0], 0.04f, 1e-6f);
    // The move uses the velocity after the push, 0.04 · 0.02 = 0.0008; moving before the wind
    // acted would leave the particle at 0.
    EXPECT_NEAR(system->GetStorage().positionZ[0], 0.04f * 0.02f, 1e-7f);
    EXPECT_TRUE(system->GetExternalForcesModule().GetWind().empty());
}
