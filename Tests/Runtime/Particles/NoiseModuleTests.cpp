// The noise module and its field: the job split, the analytic derivatives against finite differences
// of an independent noise value, the octave sum, the module's step (scroll, dimension error, remap,
// seeds, non-finite settings) and systems with noise on more threads than workers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Runtime/Foundation/Jobs/GlobalJobSystem.h"
#include "Runtime/Foundation/Math/Random.h"
#include "Runtime/Materials/PerlinNoise.h"
#include "Runtime/Particles/Modules/NoiseField.h"
#include "Runtime/Particles/Modules/ModuleRecordSupport.h"
#include "Runtime/Particles/Modules/NoiseModule.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Runtime/Particles/ParticleSystemState.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
using Range = std::pair<int64_t, int64_t>;

// Lists the jobs of a split as start and end pairs, the end exclusive. An empty range has no jobs
// and gives an empty list.
std::vector<Range> JobRanges(int64_t first, int64_t end)
{
    const NoiseJobSplit split = NoiseJobSplit::Of(first, end);
    std::vector<Range> ranges;
    for (int64_t job = 0; job < split.jobCount; ++job)
        ranges.emplace_back(split.JobStart(job), split.JobEnd(job));
    return ranges;
}

// The noise value itself, written from the hashing in double precision, to difference numerically.
double FadeD(double w)
{
    // Runs from 0 at w = 0 through 0.5 at the middle to 1 at w = 1. Its first and second
    // derivatives vanish at both ends, so the noise has no kink where two cells meet.
    return w * w * w * (w * (6.0 * w - 15.0) + 10.0);
}

// The index may reach 511, since the table repeats its 256 entries. An entry of at most 255 plus a
// cell of at most 255 plus a corner step of 1 stays inside without another mask.
int P(int i)
{
    return NoisePermutation.entries[i];
}

// A coordinate split into its lattice cell, wrapped to 0..255, and the offset inside the cell,
// from 0 up to but not including 1.
struct CellD
{
    int i;
    double f;
};

// Floors before converting, so negative coordinates work: -4.81 floors to -5, which wraps to cell
// 251 with offset 0.19. A plain cast would round toward 0 and leave a negative offset.
CellD CellOf(double x)
{
    const double floored = std::floor(x);
    return {static_cast<int>(floored) & 255, x - floored};
}

// Each end of the cell contributes its gradient times the signed distance to it, and the fade
// curve blends the two. The distance to the right end is the offset minus 1, so it is never
// positive.
double NoiseValue1D(double x)
{
    const CellD c = CellOf(x);
    const double gL = NoisePermutation.gradients1D[P(c.i) & 1];
    const double gR = NoisePermutation.gradients1D[P(c.i + 1) & 1];
    const double qL = gL * c.f;
    const double qR = gR * (c.f - 1.0);
    return qL + FadeD(c.f) * (qR - qL);
}

// Hashes x first and then adds the y cell, so the order of the axes matters. The low three bits of
// the result pick one of eight gradients.
double NoiseValue2D(double x, double y)
{
    const CellD cx = CellOf(x);
    const CellD cy = CellOf(y);
    auto corner = [&](int dx, int dy) {
        const float* g = NoiseGradients2D[P(P(cx.i + dx) + cy.i + dy) & 7];
        return g[0] * (cx.f - dx) + g[1] * (cy.f - dy);
    };
    const double u = FadeD(cx.f);
    const double v = FadeD(cy.f);
    const double bottom = corner(0, 0) + u * (corner(1, 0) - corner(0, 0));
    const double top = corner(0, 1) + u * (corner(1, 1) - corner(0, 1));
    return bottom + v * (top - bottom);
}

// Extends the hash chain by z and takes four bits for the gradient. The corners are blended along
// x, then y, then between the two z planes.
double NoiseValue3D(double x, double y, double z)
{
    const CellD cx = CellOf(x);
    const CellD cy = CellOf(y);
    const CellD cz = CellOf(z);
    auto corner = [&](int dx, int dy, int dz) {
        const float* g = NoiseGradients3D[P(P(P(cx.i + dx) + cy.i + dy) + cz.i + dz) & 15];
        return g[0] * (cx.f - dx) + g[1] * (cy.f - dy) + g[2] * (cz.f - dz);
    };
    auto lerp = [](double t, double a, double b) { return a + t * (b - a); };
    const double u = FadeD(cx.f);
    const double v = FadeD(cy.f);
    const double w = FadeD(cz.f);
    const double near = lerp(v, lerp(u, corner(0, 0, 0), corner(1, 0, 0)), lerp(u, corner(0, 1, 0), corner(1, 1, 0)));
    const double far = lerp(v, lerp(u, corner(0, 0, 1), corner(1, 0, 1)), lerp(u, corner(0, 1, 1), corner(1, 1, 1)));
    return lerp(w, near, far);
}

// Picks the noise by dimension and ignores the coordinates that dimension does not use. Any value
// other than 1 or 2 is treated as 3.
double NoiseValue(int dimension, const double p[3])
{
    if (dimension == 1)
        return NoiseValue1D(p[0]);
    if (dimension == 2)
        return NoiseValue2D(p[0], p[1]);
    return NoiseValue3D(p[0], p[1], p[2]);
}

// The first index is the axis and the second the lane, so one NoisePoint holds four separate
// positions.
NoisePoint PointOf(const float lanes[3][4])
{
    NoisePoint p;
    for (int axis = 0; axis < 3; ++axis)
        for (int k = 0; k < 4; ++k)
            p.c[axis][k] = lanes[axis][k];
    return p;
}

// The dimension is a template argument of the kernel, so a loop over dimensions needs this branch.
// The four lanes share one frequency.
NoiseDerivativePair Derivatives(int dimension, const NoisePoint& p, float f)
{
    const float lanes[4] = {f, f, f, f};
    NoiseDerivativePair out;
    if (dimension == 1)
        NoiseDerivatives<1>(p, lanes, out);
    else if (dimension == 2)
        NoiseDerivatives<2>(p, lanes, out);
    else
        NoiseDerivatives<3>(p, lanes, out);
    return out;
}

// The same dispatch for the octave sum. The scale multiplies the frequency and the multiplier the
// weight from one octave to the next.
NoiseDerivativePair Octaves(int dimension, const NoisePoint& p, float f, int octaves, float scale, float multiplier)
{
    NoiseDerivativePair out;
    if (dimension == 1)
        SampleNoiseOctaves<1>(p, f, octaves, scale, multiplier, out);
    else if (dimension == 2)
        SampleNoiseOctaves<2>(p, f, octaves, scale, multiplier, out);
    else
        SampleNoiseOctaves<3>(p, f, octaves, scale, multiplier, out);
    return out;
}

// Rows are axes and columns are lanes: lane 0 is the point (0.37, 2.93, -1.2). Negative values
// exercise the floor, and 130.6 at frequency 3 gives 391.8, past the 256-cell period.
constexpr float kSamplePoints[3][4] = {{0.37f, -4.81f, 12.05f, 130.6f}, {2.93f, 0.61f, -7.77f, 55.2f}, {-1.2f, 9.4f, 3.33f, -200.1f}};
} // namespace

// The job count is the length divided by 500, rounded up; the job size is the length divided by
// that count, rounded up to a multiple of four. For 3..1504, 1501 items need 4 jobs of 376, and
// the last one takes the remaining 373. Sizes are counted from the start of the range, so its
// boundaries need not be multiples of four themselves.
TEST(NoiseJobSplit, OneJobPerStartedBlockOf500WithRangesRoundedToFours)
{
    const struct
    {
        int64_t first, end;
        std::vector<Range> jobs;
    } cases[] = {
        {0, 0, {}},
        {5, 5, {}},
        {0, 1, {{0, 1}}},
        {8, 12, {{8, 12}}},
        {0, 500, {{0, 500}}},
        {0, 501, {{0, 252}, {252, 501}}},
        {0, 1000, {{0, 500}, {500, 1000}}},
        {3, 1503, {{3, 503}, {503, 1003}, {1003, 1503}}},
        {3, 1504, {{3, 379}, {379, 755}, {755, 1131}, {1131, 1504}}},
        {4, 1007, {{4, 340}, {340, 676}, {676, 1007}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(JobRanges(c.first, c.end), c.jobs) << c.first << ".." << c.end;
}

TEST(NoiseField, SharesThePermutationWithTheMaterialsNoiseAndEndsInTheTwoGradients)
{
    const int head[8] = {151, 160, 137, 91, 90, 15, 131, 13};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(NoisePermutation.entries[i], head[i]);
    std::vector<int> seen(256, 0);
    for (int i = 0; i < 256; ++i)
    {
        // Counts how often each value occurs. Exactly 256 counts of one mean that no value is
        // missing or repeated.
        ++seen[static_cast<size_t>(NoisePermutation.entries[i])];
        EXPECT_EQ(NoisePermutation.entries[i + 256], NoisePermutation.entries[i]);
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 256) << "a permutation of 0..255";
    EXPECT_EQ(NoisePermutation.gradients1D[0], 1.0f);
    EXPECT_EQ(NoisePermutation.gradients1D[1], -1.0f);
    // The gradients must follow the entries directly in memory, without padding, which is why
    // addresses are compared as well as values.
    EXPECT_EQ(reinterpret_cast<const char*>(NoisePermutation.gradients1D),
              reinterpret_cast<const char*>(NoisePermutation.entries) + sizeof(NoisePermutation.entries));
}

TEST(NoiseField, DerivativesMatchFiniteDifferencesOfTheNoiseInEveryDimension)
{
    // Scale of the kernel's result relative to the plain noise, indexed by dimension; element 0 is
    // a filler. A change of scale in one kernel has to be matched here.
    const float factor[4] = {0.0f, 2.0f, 1.4142135f, 1.0f};
    constexpr double h = 1e-4;
    for (int dimension = 1; dimension <= 3; ++dimension)
    {
        for (float f : {0.5f, 1.7f, 3.0f})
        {
            const NoiseDerivativePair d = Derivatives(dimension, PointOf(kSamplePoints), f);
            for (int k = 0; k < 4; ++k)
            {
                double p[3] = {kSamplePoints[0][k], kSamplePoints[1][k], kSamplePoints[2][k]};
                double numeric[2];
                for (int axis = 0; axis < 2; ++axis)
                {
                    double plus[3], minus[3];
                    for (int i = 0; i < 3; ++i)
                        plus[i] = minus[i] = p[i] * f;
                    // The step is taken in the unscaled coordinate, so it grows with f in noise
                    // space. Dividing by 2h below then yields the derivative for the particle's
                    // position, with the factor f already in it.
                    plus[axis] += h * f;
                    minus[axis] -= h * f;
                    numeric[axis] = factor[dimension] * (NoiseValue(dimension, plus) - NoiseValue(dimension, minus)) / (2.0 * h);
                }
                // The derivative grows with f, and so does the error allowed.
                const double tolerance = 2e-3 * f;
                EXPECT_NEAR(d.a[k], numeric[0], tolerance) << "dimension " << dimension << " f " << f << " lane " << k;
                if (dimension == 1)
                    EXPECT_EQ(d.b[k], 0.0f);
                else
                    EXPECT_NEAR(d.b[k], numeric[1], tolerance) << "dimension " << dimension << " f " << f << " lane " << k;
            }
        }
    }
}

// On a lattice point the offset is 0, where both the fade and its derivative are 0. The right end
// then contributes nothing, and the slope is the left gradient, 1 or -1, times 2f.
TEST(NoiseField, OneDimensionOnALatticePointGivesTwiceTheFrequencyTimesItsGradient)
{
    // The empty rows are filled with zeros; the one-dimensional kernel needs only the first axis.
    const float lattice[3][4] = {{0.0f, 1.0f, 2.0f, -3.0f}, {}, {}};
    const float f = 1.0f;
    const NoiseDerivativePair d = Derivatives(1, PointOf(lattice), f);
    for (int k = 0; k < 4; ++k)
    {
        // Wraps the cell as the kernel must: -3 becomes 253.
        const int cell = static_cast<int>(std::floor(lattice[0][k])) & 255;
        EXPECT_EQ(d.a[k], 2.0f * f * NoisePermutation.gradients1D[NoisePermutation.entries[cell] & 1]) << k;
    }
}

TEST(NoiseField, OctavesAreTheWeightedMeanOfTheirSamples)
{
    const NoisePoint p = PointOf(kSamplePoints);
    for (int dimension = 1; dimension <= 3; ++dimension)
    {
        const NoiseDerivativePair single = Derivatives(dimension, p, 0.8f);
        // With a single octave the scale 3.5 and the multiplier 0.9 must have no effect, so the
        // result equals the plain sample exactly.
        const NoiseDerivativePair one = Octaves(dimension, p, 0.8f, 1, 3.5f, 0.9f);
        const NoiseDerivativePair silent = Octaves(dimension, p, 0.8f, 4, 2.0f, 0.0f);
        // The second octave samples at 0.8 * 2.5 = 2 and has weight 0.5. The sum is divided by the
        // total weight, 1 + 0.5 = 1.5.
        const NoiseDerivativePair second = Derivatives(dimension, p, 0.8f * 2.5f);
        const NoiseDerivativePair two = Octaves(dimension, p, 0.8f, 2, 2.5f, 0.5f);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(one.a[k], single.a[k]);
            EXPECT_EQ(one.b[k], single.b[k]);
            EXPECT_EQ(silent.a[k], single.a[k]) << "extra octaves of weight 0 leave the total at 1";
            EXPECT_EQ(silent.b[k], single.b[k]);
            EXPECT_NEAR(two.a[k], (single.a[k] + 0.5f * second.a[k]) / 1.5f, 1e-5f);
            EXPECT_NEAR(two.b[k], (single.b[k] + 0.5f * second.b[k]) / 1.5f, 1e-5f);
        }
    }
}

// Infinity, NaN and values such as 3e30 do not fit an int, so the kernel has to deal with them
// before it derives a table index. Each dimension reads a different number of rows and meets its
// own mix of bad lanes.
TEST(NoiseField, HugeAndNonFiniteCoordinatesGiveFiniteDerivatives)
{
    const float wild[3][4] = {{INFINITY, -INFINITY, NAN, 3e30f}, {1e12f, NAN, -5e9f, 0.5f}, {NAN, 2.0f, INFINITY, -1e20f}};
    for (int dimension = 1; dimension <= 3; ++dimension)
    {
        const NoiseDerivativePair d = Derivatives(dimension, PointOf(wild), 2.0f);
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(std::isfinite(d.a[k]) && std::isfinite(d.b[k])) << dimension << " lane " << k;
    }
}

// Runs a bare noise module on a hand-made particle storage, without a particle system around it.
// The module needs a job system for its work.
class NoiseModuleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Creates the job system only if none exists and remembers having done so, because
        // TearDown may destroy only what this fixture made.
        if (!JobSystemExists())
        {
            CreateJobSystem(2);
            m_OwnsJobSystem = true;
        }
        module.enabled = true;
        settings.randomSeed = 11;
    }
    void TearDown() override
    {
        if (m_OwnsJobSystem)
            DestroyJobSystem();
    }
    // `count` particles on a spiral with ages spread over their life.
    static void FillParticles(ParticleStorage& storage, int count)
    {
        std::vector<TestParticle> particles(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            // Positions differ from particle to particle, so they sample different places of the
            // field. Ages repeat every 100 particles, from 0 to 99 percent.
            const float a = 0.37f * static_cast<float>(i);
            particles[static_cast<size_t>(i)].position = Vector3f(std::cos(a) * (1.0f + 0.01f * i), 0.05f * i, std::sin(a) * 2.0f);
            particles[static_cast<size_t>(i)].agePercent = static_cast<float>(i % 100);
        }
        AddTestParticles(storage, particles, count + 8);
    }
    // Runs one step on new particles and returns the velocities the module added. The module
    // itself persists between calls, so its scroll offset carries over from one run to the next.
    // The default of 37 particles is not a multiple of four and leaves a partial group at the end.
    std::vector<Vector3f> Run(int count = 37, float dt = 0.02f)
    {
        ParticleStorage storage;
        FillParticles(storage, count);
        const float steps[4] = {dt, dt, dt, dt};
        module.Update(settings, storage, 0, storage.Count(), steps, 0.5f);
        std::vector<Vector3f> v;
        for (int i = 0; i < storage.Count(); ++i)
            v.emplace_back(storage.moduleVelocityX[i], storage.moduleVelocityY[i], storage.moduleVelocityZ[i]);
        return v;
    }

    NoiseModule module;
    ParticleSystemMainSettings settings;

private:
    bool m_OwnsJobSystem = false;
};

// Comparing two runs with one seed works only while the scroll speed is at its default, because a
// moving scroll would shift the field between them.
TEST_F(NoiseModuleTest, EveryQualityMovesParticlesAndTheSeedPicksTheRegionOfTheField)
{
    for (int quality = 0; quality <= 2; ++quality)
    {
        module.quality = quality;
        settings.randomSeed = 11;
        const std::vector<Vector3f> first = Run();
        EXPECT_EQ(Run(), first) << "the same seed gives the same field";
        int moved = 0;
        for (const Vector3f& v : first)
            moved += (v.x != 0.0f || v.y != 0.0f || v.z != 0.0f) ? 1 : 0;
        // Most but not all of the 37 particles must move, as noise may be 0 at a single point.
        EXPECT_GT(moved, 30) << quality;
        settings.randomSeed = 12;
        EXPECT_NE(Run(), first) << quality;
    }
}

TEST_F(NoiseModuleTest, AnyOtherQualityLogsTheErrorEveryStepAndAddsNothing)
{
    // Qualities 0 to 2 are the ones with a kernel.
    module.quality = 3;
    SetRampCurve(module.scrollSpeed, 2.0f, 2.0f);
    LogCapture log;
    for (int step = 0; step < 2; ++step)
        for (const Vector3f& v : Run())
            EXPECT_EQ(v, Vector3f(0.0f, 0.0f, 0.0f));
    // Two runs give two messages, so the error comes once per step and not once per particle or
    // group of four.
    EXPECT_EQ(log.CountContaining("Unexpected number of dimensions passed to particle noise", kLogTypeError), 2u);
    EXPECT_FLOAT_EQ(module.scrollOffset, 2.0f * 0.02f * 2.0f) << "the scroll still advances";
}

TEST_F(NoiseModuleTest, ScrollAdvancesByTheFirstStepTimesTheSpeedAtWeightOne)
{
    // Between the constants 1 and 3 the scroll takes the upper one, as a random value of 1 would.
    // One step of 0.5 adds 0.5 * 3 = 1.5, and the second run brings the offset to 3.
    module.scrollSpeed.minMaxState = kMinMaxCurveRandomBetweenTwoConstants;
    module.scrollSpeed.minCurve.RemoveKeys(0, module.scrollSpeed.minCurve.GetKeyCount());
    SetFlatCurve(module.scrollSpeed.minCurve, module.scrollSpeed.polynomialCaches[1], 1.0f);
    SetFlatCurve(module.scrollSpeed.maxCurve, module.scrollSpeed.polynomialCaches[0], 3.0f);
    module.scrollSpeed.scalar = 1.0f;
    // Must follow the change of curves and scalar, because the cached forms have the scalar
    // multiplied in.
    module.scrollSpeed.UpdatePolynomialCache();
    const std::vector<Vector3f> still = Run(8, 0.5f);
    EXPECT_FLOAT_EQ(module.scrollOffset, 1.5f);
    EXPECT_NE(Run(8, 0.5f), still) << "the field moved under the particles";
    EXPECT_FLOAT_EQ(module.scrollOffset, 3.0f);
    module.ResetScroll();
    EXPECT_EQ(module.scrollOffset, 0.0f);
}

TEST_F(NoiseModuleTest, DefaultRemapKeepsComponentsInsideTwiceTheFrequencyAndClampsTheRest)
{
    // One octave without damping keeps the plain components directly comparable with the limit of
    // twice the frequency.
    module.octaves = 1;
    module.damping = false;
    module.frequency = 1.3f;
    const std::vector<Vector3f> plain = Run(200);
    module.remapEnabled = true;
    const std::vector<Vector3f> remapped = Run(200);
    // Here 2 * 1.3 = 2.6. A plain component of 3 would come back as 2.6 and one of -3 as -2.6,
    // while smaller ones return almost unchanged.
    const float limit = 2.0f * module.frequency;
    int clamped = 0;
    for (size_t i = 0; i < plain.size(); ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            if (std::fabs(plain[i][axis]) <= limit)
                EXPECT_NEAR(remapped[i][axis], plain[i][axis], 1e-4f) << i;
            else
            {
                EXPECT_FLOAT_EQ(remapped[i][axis], std::copysign(limit, plain[i][axis])) << i;
                ++clamped;
            }
        }
    }
    // A flat remap at 0.5 of the normalised range maps every component to half of 2f.
    SetFlatCurve(module.remap.maxCurve, module.remap.polynomialCaches[0], 0.5f);
    // With the flat curve the noise no longer matters: each axis gets 0.5 * 2.6 = 1.3.
    module.remap.UpdatePolynomialCache();
    for (const Vector3f& v : Run(8))
        EXPECT_EQ(v, Vector3f(limit * 0.5f, limit * 0.5f, limit * 0.5f));
}

// The x axis uses the common strength in both runs. The Y and Z strengths count only while
// separateAxes is set, so the second run gives the unscaled values to compare with.
TEST_F(NoiseModuleTest, SeparateAxesTakeTheirOwnStrengths)
{
    module.separateAxes = true;
    ResetToConstant(module.strengthY, 0.0f);
    ResetToConstant(module.strengthZ, 2.0f);
    const std::vector<Vector3f> separate = Run();
    module.separateAxes = false;
    const std::vector<Vector3f> combined = Run();
    for (size_t i = 0; i < separate.size(); ++i)
    {
        EXPECT_FLOAT_EQ(separate[i].x, combined[i].x);
        EXPECT_EQ(separate[i].y, 0.0f);
        EXPECT_FLOAT_EQ(separate[i].z, 2.0f * combined[i].z);
    }
}

TEST_F(NoiseModuleTest, RandomStrengthsTakeEachParticlesDrawsOfTheNoiseStream)
{
    const std::vector<Vector3f> unit = Run();
    // Constants 0 and 1 make the strength equal to the random draw itself, so a velocity divided
    // by its unit-strength value would give that draw back.
    auto setRandom = [](MinMaxCurve& curve) {
        curve.minMaxState = kMinMaxCurveRandomBetweenTwoConstants;
        SetFlatCurve(curve.minCurve, curve.polynomialCaches[1], 0.0f);
        SetFlatCurve(curve.maxCurve, curve.polynomialCaches[0], 1.0f);
        curve.scalar = 1.0f;
        curve.UpdatePolynomialCache();
    };
    for (MinMaxCurve* curve : {&module.strength, &module.strengthY, &module.strengthZ})
        setRandom(*curve);
    const std::vector<Vector3f> combined = Run();
    module.separateAxes = true;
    const std::vector<Vector3f> separate = Run();
    for (size_t i = 0; i < unit.size(); ++i)
    {
        // AddTestParticles seeds particle i with i.
        RandomState stream;
        // The particle's seed plus a fixed offset starts the stream, so the draws do not depend on
        // the particle's place in a job or on earlier particles.
        RandomState::Seed(stream, static_cast<uint32_t>(i) + 0x3EDCBA94u);
        // The order of the draws is part of the result: x, y and z take the first, second and
        // third. With a combined strength the first draw serves all three axes.
        float draws[3];
        for (float& draw : draws)
            draw = stream.GetFloat();
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(combined[i][axis], unit[i][axis] * draws[0], 1e-5f) << i;
            EXPECT_NEAR(separate[i][axis], unit[i][axis] * draws[axis], 1e-5f) << i;
        }
    }
}

TEST_F(NoiseModuleTest, NonFiniteAnimatedSettingsGiveNoNaNVelocities)
{
    const struct
    {
        const char* what;
        // A pointer to member lets each row name the setting it spoils, so one loop covers them
        // all.
        float NoiseModule::*field;
        float value;
    } cases[] = {
        {"frequency NaN", &NoiseModule::frequency, NAN},
        {"frequency inf", &NoiseModule::frequency, INFINITY},
        {"frequency -inf", &NoiseModule::frequency, -INFINITY},
        {"frequency 0", &NoiseModule::frequency, 0.0f},
        {"octave scale inf", &NoiseModule::octaveScale, INFINITY},
        {"octave scale NaN", &NoiseModule::octaveScale, NAN},
        {"octave multiplier NaN", &NoiseModule::octaveMultiplier, NAN},
    };
    for (const auto& c : cases)
    {
        // Starts each row from the defaults, so a bad value from the row before cannot hide or
        // cause a failure.
        module.ResetToDefaults();
        module.enabled = true;
        // Several octaves are needed for the octave scale and multiplier to take part at all.
        module.octaves = 3;
        module.*c.field = c.value;
        for (int separate = 0; separate < 2; ++separate)
        {
            module.separateAxes = separate != 0;
            for (const Vector3f& v : Run())
                EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << c.what;
        }
    }
    for (float strength : {NAN, INFINITY, -INFINITY})
    {
        module.ResetToDefaults();
        module.enabled = true;
        module.strength.scalar = strength;
        // Rebuilds the cache so that the non-finite scalar reaches the cached forms too.
        module.strength.UpdatePolynomialCache();
        for (const Vector3f& v : Run())
            EXPECT_EQ(v, Vector3f(0.0f, 0.0f, 0.0f)) << "a non-finite strength counts as 0: " << strength;
    }
    module.ResetToDefaults();
    module.enabled = true;
    module.frequency = 0.0f;
    const std::vector<Vector3f> zero = Run();
    // Setting the bound explicitly must give bit-identical velocities to setting 0, which shows
    // that 0 is raised to it.
    module.frequency = kNoiseLowestFrequency;
    EXPECT_EQ(Run(), zero) << "frequency 0 is sampled at the kernels' lower bound";
}

TEST_F(NoiseModuleTest, LargeRangesUseManyJobsAndCoverEveryParticle)
{
    // 25,000 particles: 50 jobs, more than the stack tables hold.
    module.quality = 2;
    // The split gives 25,000 / 500 = 50 jobs. A range that was skipped, or a gap between two jobs,
    // would leave velocities at 0 and be counted below.
    const std::vector<Vector3f> v = Run(25000);
    int untouched = 0;
    for (const Vector3f& velocity : v)
        untouched += velocity == Vector3f(0.0f, 0.0f, 0.0f) ? 1 : 0;
    EXPECT_EQ(untouched, 0);
}

using NoiseSystemsTest = ParticleSystemTest;

TEST_F(NoiseSystemsTest, MoreNoisySystemsThanWorkersFinishTheirFrames)
{
    std::vector<ParticleSystem*> systems;
    // With two workers this makes 10 systems. If jobs that occupied all the workers waited for
    // noise jobs that no thread picked up, the frames would never finish.
    for (int i = 0; i < 4 * GetJobWorkerCount() + 2; ++i)
    {
        ParticleSystem* system = MakeSystem("Noisy");
        system->GetNoiseModule().enabled = true;
        // A high rate with a cap of 3000 fills the systems quickly. More than 1000 particles means
        // at least three noise jobs per full update.
        SetConstant(system->GetEmissionModule().rateOverTime, 60000.0f);
        system->GetInitialModule().maxNumParticles = 3000;
        system->Play(false);
        systems.push_back(system);
    }
    PlayFrames(3);
    // The storages may be read only after the running jobs have finished.
    manager->SyncJobs(false);
    for (ParticleSystem* system : systems)
    {
        const ParticleStorage& storage = system->GetStorage();
        ASSERT_GT(storage.Count(), 1000);
        int drifting = 0;
        for (int i = 0; i < storage.Count(); ++i)
            drifting += storage.positionX[static_cast<size_t>(i)] != 0.0f ? 1 : 0;
        EXPECT_GT(drifting, storage.Count() / 2) << "the noise moved the particles";
    }
}
