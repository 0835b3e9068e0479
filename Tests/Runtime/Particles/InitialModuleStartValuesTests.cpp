// The Initial module's start values from a fixed seed, against the draws worked out here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Runtime/Particles/Modules/InitialModule.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Tests/Common/ParticleRandomReference.h"

namespace
{
using Lane = ParticleRandomReference;

float FirstDraw(uint32_t s)
{
    return ParticleRandomReference::FirstDraw(s);
}

// Two equal keys per curve make each one flat from 0 to 1, so the result also works when a test
// switches the mode to a single curve. Assign replaces the old keys, so calling it again on the
// same curve leaves none behind.
void SetRandomConstants(MinMaxCurve& curve, float low, float high)
{
    curve.minMaxState = kMinMaxCurveRandomBetweenTwoConstants;
    curve.scalar = 1.0f;
    const Keyframe lowKeys[2] = {Keyframe(0.0f, low), Keyframe(1.0f, low)};
    const Keyframe highKeys[2] = {Keyframe(0.0f, high), Keyframe(1.0f, high)};
    curve.minCurve.Assign(lowKeys, lowKeys + 2);
    curve.maxCurve.Assign(highKeys, highKeys + 2);
    curve.UpdatePolynomialCache();
}

uint8_t Mix(uint8_t a, uint8_t b, float weight)
{
    return ParticleRandomReference::Mix(a, b, weight);
}

// Byte product divided by 255 with rounding, done without a division. For 255 and 128: x is 32640
// + 128 = 32768, x >> 8 is 128, and 32896 >> 8 gives 128, so multiplying by 255 or by white
// changes nothing.
uint8_t Multiply(uint8_t a, uint8_t m)
{
    const unsigned x = unsigned(a) * m + 128u;
    return uint8_t((x + (x >> 8)) >> 8);
}

// Gives every start value a range of its own, so each takes a draw and a value read from the wrong
// draw falls visibly out of place.
class InitialModuleStartValues : public testing::Test
{
protected:
    void SetUp() override
    {
        settings.randomSeed = 1234;
        // Has to follow the seed above. The generator's four lanes start from it, which is why the
        // tests rebuild them from 1234.
        module.SeedRandom(settings);
        SetRandomConstants(module.startLifetime, 1.0f, 3.0f);
        // The range reaches below zero to exercise the clamp: a weight of 0.1 gives -0.25, which
        // has to become 0.
        SetRandomConstants(module.startSize, -0.5f, 2.0f);
        SetRandomConstants(module.startSizeY, 4.0f, 5.0f);
        SetRandomConstants(module.startSizeZ, 6.0f, 7.0f);
        SetRandomConstants(module.startRotation, 0.1f, 0.9f);
        SetRandomConstants(module.startRotationX, 10.0f, 11.0f);
        SetRandomConstants(module.startRotationY, 20.0f, 21.0f);
        module.startColor.minMaxState = kMinMaxGradientRandomBetweenTwoColors;
        module.startColor.minColor = ColorRGBA32(0, 40, 200, 255);
        module.startColor.maxColor = ColorRGBA32(255, 120, 10, 128);
        module.randomizeRotationDirection = 0.5f;
        storage = CreateParticleStorage();
    }
    void TearDown() override { ReleaseParticleStorage(storage); }

    // Adds the particles and fills in their start values, returning the index of the first. The
    // tests mostly ask for four, exactly one group with one particle per lane.
    int Emit(int count)
    {
        int requested = count;
        int oldCount = 0;
        const int first = storage->AddParticles(1000, requested, oldCount);
        module.InitializeNewParticles(*storage, Matrix4x4f::identity, first, 0.5f);
        return first;
    }

    ParticleSystemMainSettings settings;
    InitialModule module;
    // Created in SetUp and released in TearDown, so each test works on its own storage.
    ParticleStorage* storage = nullptr;
};
} // namespace

TEST_F(InitialModuleStartValues, EachGroupDrawsSeedLifetimeSizeRotationColourInOrder)
{
    module.size3D = true;
    module.rotation3D = true;
    // Only green is scaled; 255 in the other channels leaves them as mixed.
    module.startColorMultiplier = ColorRGBA32(255, 128, 255, 255);
    Emit(4);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        // Particle i follows lane i, whose seed lies 367 further on for each lane: 1234, 1601,
        // 1968 and 2335.
        Lane lane(1234u + 367u * uint32_t(i));
        // The first draw is used raw as the particle's seed; the later ones become weights. Each
        // call advances the lane, so these lines must stay in the order the module draws.
        const uint32_t seed = lane.Next();
        const float lifetime = 1.0f + 2.0f * lane.NextWeight();
        const float size = std::max(0.0f, -0.5f + 2.5f * lane.NextWeight());
        const float rotation = 0.1f + 0.8f * lane.NextWeight();
        const float colourWeight = lane.NextWeight();
        const size_t at = size_t(i);
        EXPECT_EQ(storage->randomSeed[at], seed);
        EXPECT_FLOAT_EQ(1.0f / storage->inverseLifetime[at], lifetime);
        // Without three sizes and rotations in the storage the module's 3D flags draw nothing more.
        EXPECT_FLOAT_EQ(storage->sizeX[at], size);
        // The direction comes from a stream of the particle's own seed, so it takes no draw from
        // the lane and does not shift the colour weight.
        const float sign = FirstDraw(seed + 0xFF2BB1A4u) > 0.5f ? 1.0f : -1.0f;
        EXPECT_FLOAT_EQ(storage->rotationZ[at], sign * rotation);
        const ColorRGBA32 c = storage->color[at];
        EXPECT_EQ(c.r, Mix(0, 255, colourWeight));
        // The colours are mixed first and the multiplier comes after; rounding to bytes in between
        // makes the order matter.
        EXPECT_EQ(c.g, Multiply(Mix(40, 120, colourWeight), 128));
        EXPECT_EQ(c.b, Mix(200, 10, colourWeight));
        EXPECT_EQ(c.a, Mix(255, 128, colourWeight));
        EXPECT_EQ(storage->agePercent[at], 0.0f);
        EXPECT_EQ(storage->velocityZ[at], 1.0f) << "along the emitter's z axis";
    }
}

TEST_F(InitialModuleStartValues, ThreeDimensionalSizesAndRotationsTakeTheirDrawsBeforeTheColour)
{
    // Both the storage and the module have to be three-dimensional for the extra draws to happen;
    // here all four flags are set.
    storage->size3D = true;
    storage->rotation3D = true;
    module.size3D = true;
    module.rotation3D = true;
    module.startSizeMultiplier = Vector3f(1.0f, 2.0f, 3.0f);
    module.startRotationOffset = Vector3f(1.0f, 2.0f, 3.0f);
    Emit(4);
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        Lane lane(1234u + 367u * uint32_t(i));
        const uint32_t seed = lane.Next();
        // Not checked here, but it has to be drawn, or every later value would read the draw
        // before its own.
        lane.NextWeight(); // lifetime
        const float size = std::max(0.0f, -0.5f + 2.5f * lane.NextWeight());
        const float sizeY = 4.0f + lane.NextWeight();
        const float sizeZ = 6.0f + lane.NextWeight();
        // The z rotation is drawn before x and y, unlike the sizes, which go x, y, z.
        const float rotation = 0.1f + 0.8f * lane.NextWeight();
        const float rotationX = 10.0f + lane.NextWeight();
        const float rotationY = 20.0f + lane.NextWeight();
        const float colourWeight = lane.NextWeight();
        const size_t at = size_t(i);
        const float sign = FirstDraw(seed + 0xFF2BB1A4u) > 0.5f ? 1.0f : -1.0f;
        EXPECT_FLOAT_EQ(storage->sizeX[at], size);
        // The multiplier applies to the drawn value: 4 to 5 times 2 puts sizeY between 8 and 10.
        EXPECT_FLOAT_EQ(storage->sizeY[at], 2.0f * sizeY);
        EXPECT_FLOAT_EQ(storage->sizeZ[at], 3.0f * sizeZ);
        // The offset is added before the sign, so it flips too: an offset of 3 and a rotation of
        // 0.5 give 3.5 or -3.5.
        EXPECT_FLOAT_EQ(storage->rotationZ[at], sign * (3.0f + rotation));
        EXPECT_FLOAT_EQ(storage->rotationX[at], sign * (1.0f + rotationX));
        EXPECT_FLOAT_EQ(storage->rotationY[at], sign * (2.0f + rotationY));
        EXPECT_EQ(storage->color[at].r, Mix(0, 255, colourWeight));
    }
}

TEST_F(InitialModuleStartValues, RotationDirectionExtremesAndTheLifetimeFloor)
{
    // The direction stays positive only for a draw greater than this value, which no draw is at 1,
    // so every particle turns the negative way.
    module.randomizeRotationDirection = 1.0f;
    SetRandomConstants(module.startLifetime, 0.0f, 0.0f);
    Emit(4);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_LT(storage->rotationZ[i], 0.0f) << "a draw of 1.0 is not greater than 1";
        // A lifetime of zero is raised to 0.00001, which keeps the inverse finite at 100000.
        EXPECT_FLOAT_EQ(storage->inverseLifetime[i], 100000.0f);
    }
}

TEST_F(InitialModuleStartValues, ALifetimeCurveThatOverflowsGivesTheLongestLifetimeNotAnEndlessOne)
{
    // A curve of 1e38 under the largest scalar the value check allows: the product is infinite.
    SetRandomConstants(module.startLifetime, 1e38f, 1e38f);
    // Switches to a single curve so that the scalar multiplies the 1e38 keys.
    module.startLifetime.minMaxState = kMinMaxCurveCurve;
    module.startLifetime.scalar = InitialModule::kMaxMagnitude;
    module.startLifetime.UpdatePolynomialCache();
    Emit(4);
    // The inverse of an infinite lifetime would be 0 and the particle would never age; the limit
    // leaves a small inverse above zero.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(storage->inverseLifetime[i], 1.0f / InitialModule::kMaxMagnitude);
}

TEST(MinMaxGradientEvaluate4, TwoColoursMixBytesAndAnUnknownModeIsARandomColour)
{
    MinMaxGradient gradient;
    gradient.minMaxState = kMinMaxGradientRandomBetweenTwoColors;
    gradient.minColor = ColorRGBA32(0, 0, 0, 0);
    gradient.maxColor = ColorRGBA32(255, 255, 255, 255);
    // One time for all lanes while the weights differ, so any difference between the results comes
    // from the weight.
    const float t[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    const float r[4] = {1.0f, 0.0f, 0.5f, 0.25f};
    ColorRGBA32 out[4];
    gradient.Evaluate4(t, r, out);
    EXPECT_EQ(out[0].r, 254) << "black to white at weight 1.0";
    EXPECT_EQ(out[1].r, 0);
    EXPECT_EQ(out[2].r, Mix(0, 255, 0.5f));

    // Keys black at 0 and white at 1: a random colour reads the gradient at the weights.
    const GradientColorKey keys[2] = {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}};
    gradient.maxGradient.SetColorKeys(keys, 2);
    // A mode the evaluation does not know: weight 1 has to read the white end and weight 0 the
    // black end.
    gradient.minMaxState = 7;
    gradient.Evaluate4(t, r, out);
    EXPECT_GT(out[0].r, 250);
    EXPECT_LT(out[1].r, 5);
    gradient.minMaxState = kMinMaxGradientGradient;
    gradient.Evaluate4(t, r, out);
    EXPECT_EQ(out[0].r, out[1].r) << "a gradient reads at the time";
}

TEST_F(InitialModuleStartValues, TimedEmissionLeavesOutGroupsAlreadyDeadAndAgesTheRest)
{
    // A constant lifetime of 1 s makes the time left easy to follow, yet it still takes its draw
    // from each lane.
    module.startLifetime = MinMaxCurve();
    module.startLifetime.scalar = 1.0f;
    module.startLifetime.UpdatePolynomialCache();
    // The overrides would leave plain marks if this path applied them: an alpha of 0 and sizes
    // nine times as large.
    module.startColorMultiplier = ColorRGBA32(0, 0, 0, 0);
    module.startSizeMultiplier = Vector3f(9.0f, 9.0f, 9.0f);
    TimedEmissionRecord record;
    record.time = 1.0f;
    record.elapsed = 5.0f;
    // Later particles happened later: 1 - 5 + 4 = 0 and 1 - 5 + 5 = 1 left for the second group.
    record.spacing = -1.0f;
    // One full group and two particles more. The first four have 1 - 5 + i seconds left, from -4
    // to -1, so that group is left out as a whole.
    record.count = 6;
    record.spacedCount = 6;
    // Room for two groups of four has to be there before the call, which receives the storage
    // without a prior AddParticles.
    storage->Resize(8);
    int count = 0;
    module.EmitTimedParticles(settings, *storage, Matrix4x4f::identity, Vector3f(0.0f, 0.0f, 0.0f), record, count);
    ASSERT_EQ(count, 2);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        Lane lane(1234u + 367u * uint32_t(i));
        // A left-out group costs one draw per lane, since its lifetime has to be known before it
        // can be dropped. The survivors therefore start one draw later.
        lane.Next(); // the left-out group's lifetime
        lane.Next(); // this group's lifetime
        // On this path the lifetime is drawn before the seed, the other way round from ordinary
        // emission.
        const uint32_t seed = lane.Next();
        const float size = std::max(0.0f, -0.5f + 2.5f * lane.NextWeight());
        EXPECT_EQ(storage->randomSeed[size_t(i)], seed);
        EXPECT_FLOAT_EQ(storage->sizeX[size_t(i)], size) << "no start overrides on this path";
        EXPECT_NE(storage->color[size_t(i)].a, 0);
        EXPECT_FLOAT_EQ(storage->inverseLifetime[size_t(i)], 1.0f);
    }
    // No time left means exactly 100 percent age, and the particle is still emitted because its
    // group has one that lives. The second has its whole second left and starts at 0.
    EXPECT_FLOAT_EQ(storage->agePercent[0], 100.0f);
    EXPECT_FLOAT_EQ(storage->agePercent[1], 0.0f);
}

TEST_F(InitialModuleStartValues, ANotANumberScalarKeptByTheValueCheckNeverReachesTheParticles)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    module.startLifetime = MinMaxCurve();
    module.startLifetime.scalar = nan;
    module.startSize = MinMaxCurve();
    module.startSize.scalar = nan;
    module.ValidateProperties();
    // The premise: if validation replaced the value, the checks below would say nothing about how
    // emission treats it.
    ASSERT_TRUE(std::isnan(module.startLifetime.scalar));
    Emit(4);
    for (size_t i = 0; i < 4; ++i)
    {
        // A NaN compares false with everything, so the outcome of a clamp depends on which operand
        // it then returns. It has to be the floor here: the shortest lifetime, and a size of 0
        // below.
        EXPECT_FLOAT_EQ(storage->inverseLifetime[i], 100000.0f);
        EXPECT_EQ(storage->sizeX[i], 0.0f);
    }
}
