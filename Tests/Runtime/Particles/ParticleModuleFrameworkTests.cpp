// What every module shares: the space conversion of modules with their own space, and the curve time
// of a speed.
#include <gtest/gtest.h>

#include "Runtime/Particles/Modules/ParticleSystemModule.h"
#include "Runtime/Particles/ParticleSystemState.h"

// Takes a unit x vector into the simulation space and back. The emitter scales x by 2, so a local
// module in a world simulation gives 2, the opposite case 0.5, and equal spaces leave the vector
// at 1. Custom space counts as not being world space.
TEST(ParticleModuleFramework, SpacesConvertOnlyWhenTheModuleAndTheSimulationDiffer)
{
    ParticleSystemMainSettings settings;
    ParticleSystemRuntimeState state;
    state.emitterMatrix.SetScale(Vector3f(2.0f, 3.0f, 4.0f));
    state.emitterMatrix.SetPosition(Vector3f(9.0f, 9.0f, 9.0f));
    // Written by hand as the inverse of the scale above, so that the way there and back ends at 1
    // again.
    state.worldToEmitter.SetScale(Vector3f(0.5f, 1.0f / 3.0f, 0.25f));
    struct Case
    {
        int space;
        bool moduleInWorld;
        bool converts;
        float toSimulationX;
    };
    const Case cases[] = {
        {kParticleSpaceLocal, false, false, 1.0f},
        {kParticleSpaceWorld, true, false, 1.0f},
        {kParticleSpaceWorld, false, true, 2.0f}, // local module, world simulation: local to world
        {kParticleSpaceLocal, true, true, 0.5f},  // world module, local simulation: world to local
        {kParticleSpaceCustom, false, false, 1.0f},
    };
    for (const Case& c : cases)
    {
        // Makes one number out of both inputs, to tell the rows apart in a failure message.
        SCOPED_TRACE(c.space * 2 + (c.moduleInWorld ? 1 : 0));
        settings.moveWithTransform = c.space;
        ModuleSpaceMatrices matrices;
        // The result says whether a conversion is needed. When it is not, the matrices must still
        // be usable and leave a vector unchanged.
        EXPECT_EQ(matrices.Compute(settings, state, c.moduleInWorld), c.converts);
        const Vector3f toSimulation = matrices.moduleToSimulation.MultiplyVector3(Vector3f(1.0f, 0.0f, 0.0f));
        EXPECT_FLOAT_EQ(toSimulation.x, c.toSimulationX);
        // Directions only: the emitter's place never enters.
        EXPECT_FLOAT_EQ(toSimulation.y, 0.0f);
        const Vector3f back = matrices.simulationToModule.MultiplyVector3(toSimulation);
        EXPECT_FLOAT_EQ(back.x, 1.0f);
        Matrix3x3f one;
        // The variant with a single matrix has to agree with Compute, both in its answer and in
        // the direction it picks.
        EXPECT_EQ(SelectSpaceRotation(one, c.space == kParticleSpaceWorld, c.moduleInWorld, state.emitterMatrix, state.worldToEmitter), c.converts);
        EXPECT_FLOAT_EQ(one.MultiplyVector3(Vector3f(1.0f, 0.0f, 0.0f)).x, c.toSimulationX);
    }
}

// For a range from 2 to 6 the scale is 1 / 4 and the offset -0.5, so a speed of 4 maps to 0.25 * 4
// - 0.5 = 0.5.
TEST(ParticleModuleFramework, SpeedsMapToCurveTimeOverTheirRange)
{
    const ScaleOffset time = RangeToUnitScaleOffset(2.0f, 6.0f);
    EXPECT_FLOAT_EQ(time.offset + time.scale * 2.0f, 0.0f);
    EXPECT_FLOAT_EQ(time.offset + time.scale * 6.0f, 1.0f);
    EXPECT_FLOAT_EQ(time.offset + time.scale * 4.0f, 0.5f);
}

// The first flag set alone selects a and then b, the second flag alone selects them the other way
// round. With equal flags both results are the identity.
TEST(ParticleModuleFramework, SpaceRotationsAreChosenOnlyWhenTheSpacesDiffer)
{
    Matrix4x4f a, b;
    a.SetScale(Vector3f(2.0f, 2.0f, 2.0f));
    // A translation that slipped in would give 2 + 5 = 7 for x and 6 for y.
    a.SetPosition(Vector3f(5.0f, 6.0f, 7.0f));
    b.SetScale(Vector3f(0.5f, 0.5f, 0.5f));
    struct Case
    {
        bool a, b, selected;
        float first, second;
    } cases[] = {{true, false, true, 2.0f, 0.5f}, {false, true, true, 0.5f, 2.0f}, {true, true, false, 1.0f, 1.0f}, {false, false, false, 1.0f, 1.0f}};
    for (const Case& c : cases)
    {
        Matrix3x3f first, second, one;
        EXPECT_EQ(SelectSpaceRotations(first, second, c.a, c.b, a, b), c.selected) << c.a << c.b;
        EXPECT_EQ(SelectSpaceRotation(one, c.a, c.b, a, b), c.selected) << c.a << c.b;
        const Vector3f x(1.0f, 0.0f, 0.0f);
        EXPECT_FLOAT_EQ(first.MultiplyVector3(x).x, c.first) << c.a << c.b;
        EXPECT_FLOAT_EQ(one.MultiplyVector3(x).x, c.first) << c.a << c.b;
        EXPECT_FLOAT_EQ(second.MultiplyVector3(x).x, c.second) << c.a << c.b;
        EXPECT_FLOAT_EQ(first.MultiplyVector3(x).y, 0.0f) << "the translation is dropped";
    }
}
