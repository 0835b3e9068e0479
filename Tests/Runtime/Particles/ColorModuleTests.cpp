// Colour over lifetime and colour by speed: the tint each particle's age or speed gives its drawn
// colour, the two multiply roundings and the gradient modes the kernels choose from.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/Modules/ColorBySpeedModule.h"
#include "Runtime/Particles/Modules/ColorModule.h"
#include "Runtime/Particles/ParticleStorage.h"
#include "Tests/Runtime/Particles/ParticleSystemTestSupport.h"

namespace
{
// Runs the colour modules over small sets of particles with chosen ages or speeds and compares the
// tinted result with keys, blends and products worked out in the test. Most cases go through
// Apply, which fills a ParticleStorage, lets ApplyToColors tint white colours and checks each
// particle against ApplyToParticle on a record rebuilt from the same storage. White is the neutral
// factor, so what comes back is the tint itself. A gradient has to be given its keys before Apply
// runs. The random-mode test repeats each particle's draw with the constant below, which therefore
// has to equal the one the module draws with.
constexpr uint32_t kColorRandomConstant = 0x591BC05Cu;

const ColorRGBA32 kRed(255, 0, 0, 255);
const ColorRGBA32 kGreen(0, 255, 0, 255);
const ColorRGBA32 kBlue(0, 0, 255, 255);

// The mode is written on each call, so a gradient left in fixed mode returns to blend when the
// argument is omitted. That lets one module be rekeyed between Apply calls.
void SetKeys(Gradient& gradient, std::initializer_list<GradientColorKey> keys, int mode = Gradient::kModeBlend)
{
    gradient.SetColorKeys(keys.begin(), static_cast<unsigned>(keys.size()));
    gradient.m_Mode = mode;
}

// Red at 0, green at 0.5, blue at 1.
void SetRedGreenBlue(Gradient& gradient, int mode)
{
    SetKeys(gradient, {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 1, 0, 1), 0.5f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}}, mode);
}

// Rebuilds the single-particle view of a stored particle. Storage keeps age as a percentage while
// the record keeps lifetimes, so the age is turned back into remaining time; fields not set here
// stay zero.
ParticleRecord RecordOf(const ParticleStorage& storage, int index, float startLifetime)
{
    ParticleRecord record{};
    const size_t i = static_cast<size_t>(index);
    record.velocity = Vector3f(storage.velocityX[i], storage.velocityY[i], storage.velocityZ[i]);
    record.moduleVelocity = Vector3f(storage.moduleVelocityX[i], storage.moduleVelocityY[i], storage.moduleVelocityZ[i]);
    // The random modes draw from this seed, so both forms must see the same one to pick the same
    // tint.
    record.randomSeed = storage.randomSeed[i];
    record.startLifetime = startLifetime;
    // With a start lifetime of 2 and an age of 25 percent, 1.5 remains, and (2 - 1.5) / 2 gives
    // the 0.25 back. Any positive start lifetime would yield the same age.
    record.remainingLifetime = startLifetime * (1.0f - storage.agePercent[i] * 0.01f);
    return record;
}

// The drawn colours of `particles` (white) after `module`, each checked against the single-particle
// form, which may differ by its rounding alone.
template <class Module>
std::vector<ColorRGBA32> Apply(const Module& module, const std::vector<TestParticle>& particles)
{
    ParticleStorage storage;
    AddTestParticles(storage, particles);
    // The batch form writes whole groups, so the buffer is sized for the rounded-up count; sized
    // by the particle count alone, it would be overrun by the last group.
    std::vector<ColorRGBA32> colors(static_cast<size_t>(RoundUpToParticleGroup(storage.Count())), ColorRGBA32(255, 255, 255, 255));
    module.ApplyToColors(storage, colors.data());
    for (int i = 0; i < storage.Count(); ++i)
    {
        ColorRGBA32 single(255, 255, 255, 255);
        module.ApplyToParticle(RecordOf(storage, i, 2.0f), single);
        const ColorRGBA32& batch = colors[static_cast<size_t>(i)];
        // The three differences are summed, so the limit of 3 allows one step per channel. Alpha
        // is not compared here.
        EXPECT_LE(std::abs(int(single.r) - int(batch.r)) + std::abs(int(single.g) - int(batch.g)) + std::abs(int(single.b) - int(batch.b)), 3)
            << "particle " << i;
    }
    // Drops the padding entries, so callers can loop over size() and meet one colour per particle.
    colors.resize(particles.size());
    return colors;
}


// Asks the gradient itself for the expected colour, with the same time in all four lanes, so any
// lane would do as the answer.
ColorRGBA32 GradientAt(const Gradient& gradient, float t)
{
    const float times[4] = {t, t, t, t};
    ColorRGBA32 out[4];
    gradient.Evaluate4(times, out);
    return out[0];
}

// Ages are percentages from 0 to 100, and the particles keep the order of the list, so results can
// be indexed by position in it.
std::vector<TestParticle> AtAges(std::initializer_list<float> agePercents)
{
    std::vector<TestParticle> particles;
    for (float age : agePercents)
        particles.push_back({Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f, age});
    return particles;
}

// The velocity lies along one axis, so its length is the listed speed without any rounding from a
// square root of mixed terms.
std::vector<TestParticle> AtSpeeds(std::initializer_list<float> speeds)
{
    std::vector<TestParticle> particles;
    for (float s : speeds)
        particles.push_back({Vector3f(0, 0, 0), Vector3f(0, s, 0)});
    return particles;
}
} // namespace

// A tie would need 2·c·g = 255·(2n + 1), an even number equal to an odd one, so rounding to
// nearest has one answer for each of the 65536 pairs.
TEST(ColorModuleTests, TheFourWideMultiplyIsTheRoundedQuotientAndTheSingleOneShiftsByEight)
{
    // Every pair: the four-wide form is c·g/255 rounded to the nearest (no pair lies on a tie).
    for (int c = 0; c < 256; ++c)
        for (int g = 0; g < 256; ++g)
        {
            const ColorRGBA32 out = MultiplyColorsRounded(ColorRGBA32(uint8_t(c), 0, 0, 0), ColorRGBA32(uint8_t(g), 0, 0, 0));
            ASSERT_EQ(int(out.r), int(std::lround(c * g / 255.0))) << c << " x " << g;
        }
    // 20 x 20 is 400: 400 / 255 = 1.57 rounds to 2, while 400 >> 8 is 1. The first row also pins
    // white times white at 255 in the single form, where a bare 255 * 255 >> 8 would give 254.
    struct Case
    {
        uint8_t c, g, rounded, single;
    } cases[] = {{255, 255, 255, 255}, {255, 0, 0, 0}, {0, 255, 0, 0}, {200, 255, 200, 200},
                 // The single form truncates where the rounded one goes up.
                 {1, 128, 1, 0}, {20, 20, 2, 1}, {100, 128, 50, 50}};
    for (const Case& k : cases)
    {
        // The same value goes into all four channels, alpha included, so a channel treated
        // differently from the others shows up.
        const ColorRGBA32 color(k.c, k.c, k.c, k.c), tint(k.g, k.g, k.g, k.g);
        EXPECT_EQ(MultiplyColorsRounded(color, tint), ColorRGBA32(k.rounded, k.rounded, k.rounded, k.rounded)) << int(k.c) << " x " << int(k.g);
        EXPECT_EQ(MultiplyColorsSingle(color, tint), ColorRGBA32(k.single, k.single, k.single, k.single)) << int(k.c) << " x " << int(k.g);
    }
}

TEST(ColorModuleTests, TheGradientFollowsTheAgeInBlendAndFixedMode)
{
    ColorModule module;
    module.enabled = true;
    SetKeys(module.gradient.maxGradient, {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}});
    // Five particles reach past the first four lanes, and the unsorted ages make each lane depend
    // on its own time.
    const std::vector<ColorRGBA32> blend = Apply(module, AtAges({0.0f, 50.0f, 100.0f, 25.0f, 75.0f}));
    EXPECT_EQ(blend[0], kRed);
    EXPECT_EQ(blend[2], kBlue) << "at death the ramp has reached its end key";
    for (size_t i : {1u, 3u, 4u})
    {
        // Maps the index back to the age given above: particle 1 is at 50 percent, 3 at 25 and 4
        // at 75.
        const float t = i == 1 ? 0.5f : (i == 3 ? 0.25f : 0.75f);
        // At age 0.25 the exact red is 191.25, which no byte can hold; the tolerance accepts 190
        // to 192.
        EXPECT_NEAR(blend[i].r, 255.0f * (1.0f - t), 1.5f) << "age " << t;
        EXPECT_NEAR(blend[i].b, 255.0f * t, 1.5f) << "age " << t;
        EXPECT_EQ(blend[i].g, 0);
    }

    // A ramp to white is white at death, every channel at 255.
    SetKeys(module.gradient.maxGradient, {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(1, 1, 1, 1), 1.0f}});
    EXPECT_EQ(Apply(module, AtAges({100.0f}))[0], ColorRGBA32(255, 255, 255, 255));

    // Fixed mode holds each key's colour up to its time.
    SetRedGreenBlue(module.gradient.maxGradient, Gradient::kModeFixed);
    const std::vector<ColorRGBA32> fixed = Apply(module, AtAges({0.0f, 40.0f, 50.0f, 60.0f, 100.0f}));
    // A time exactly on a key still belongs to that key: 40 and 50 both give the green key at 0.5,
    // and 60 already gives the blue one at 1.
    const ColorRGBA32 expected[] = {kRed, kGreen, kGreen, kBlue, kBlue};
    for (size_t i = 0; i < fixed.size(); ++i)
        EXPECT_EQ(fixed[i], expected[i]) << "particle " << i;
}

TEST(ColorModuleTests, TheRandomModesDrawFromTheParticlesOwnStream)
{
    ColorModule module;
    module.enabled = true;
    MinMaxGradient& g = module.gradient;
    g.minColor = ColorRGBA32(0, 0, 0, 255);
    g.maxColor = ColorRGBA32(200, 100, 50, 255);
    SetRedGreenBlue(g.maxGradient, Gradient::kModeBlend);
    // Two equal black keys make this gradient black at every age, which is why the expected value
    // below can use a literal black as its lower end.
    SetKeys(g.minGradient, {{ColorRGBAf(0, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 0, 1), 1.0f}}, Gradient::kModeFixed);
    const std::vector<TestParticle> particles = AtAges({0.0f, 30.0f, 60.0f, 90.0f, 10.0f});
    // The last value, 7, matches none of the named states listed here; it is expected to sample
    // the maximum gradient at the random value instead of at the age.
    for (int16_t state : {int16_t(kMinMaxGradientColor), int16_t(kMinMaxGradientRandomBetweenTwoColors),
                          int16_t(kMinMaxGradientRandomBetweenTwoGradients), int16_t(7)})
    {
        g.minMaxState = state;
        const std::vector<ColorRGBA32> colors = Apply(module, particles);
        for (size_t i = 0; i < particles.size(); ++i)
        {
            // AddTestParticles seeds particle n with n.
            const float r = ParticleRandomValue(static_cast<uint32_t>(i), kColorRandomConstant);
            const float t = particles[i].agePercent * 0.01f;
            ColorRGBA32 tint;
            if (state == kMinMaxGradientColor)
                tint = g.maxColor;
            else if (state == kMinMaxGradientRandomBetweenTwoColors)
                tint = BlendPackedColors(g.minColor, g.maxColor, r);
            else if (state == kMinMaxGradientRandomBetweenTwoGradients)
                tint = BlendPackedColors(ColorRGBA32(0, 0, 0, 255), GradientAt(g.maxGradient, t), r);
            else
                tint = GradientAt(g.maxGradient, r);
            // Exact equality holds because 255 · g / 255 is g, so multiplying white by the tint
            // adds no rounding.
            EXPECT_EQ(colors[i], tint) << "state " << state << ", particle " << i;
        }
    }
}

// The age is the lived share of the start lifetime: (4 - 1) / 4 = 0.75, so blue should be near
// 191.
TEST(ColorModuleTests, TheSingleFormTakesTheAgeFromTheLifetimes)
{
    ColorModule module;
    SetKeys(module.gradient.maxGradient, {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}});
    ParticleRecord particle{};
    particle.startLifetime = 4.0f;
    particle.remainingLifetime = 1.0f;
    ColorRGBA32 color(255, 255, 255, 255);
    module.ApplyToParticle(particle, color);
    EXPECT_NEAR(color.b, 0.75f * 255.0f, 1.5f);
    // Without a start lifetime the particle takes the colour at age 0.
    particle.startLifetime = 0.0f;
    // The tint is multiplied into the colour in place, so without this reset the second call would
    // tint the first result, whose red is already down to about 64.
    color = ColorRGBA32(255, 255, 255, 255);
    module.ApplyToParticle(particle, color);
    EXPECT_EQ(color, kRed);
}

TEST(ColorModuleTests, ColorBySpeedMapsTheSpeedThroughTheRange)
{
    ColorBySpeedModule module;
    module.enabled = true;
    SetKeys(module.gradient.maxGradient, {{ColorRGBAf(1, 0, 0, 1), 0.0f}, {ColorRGBAf(0, 0, 1, 1), 1.0f}});
    // With a range of 0 to 1 the speed is itself the gradient time, so 0.5 lands midway and 7 is
    // held at the end key.
    module.range = Vector2f(0.0f, 1.0f);
    std::vector<ColorRGBA32> colors = Apply(module, AtSpeeds({0.0f, 0.5f, 1.0f, 7.0f}));
    EXPECT_EQ(colors[0], kRed);
    EXPECT_NEAR(colors[1].b, 127.5f, 1.5f);
    EXPECT_EQ(colors[2], kBlue) << "at the range's end";
    EXPECT_EQ(colors[3], kBlue) << "past the range";

    // An animated range with equal ends: each speed takes the end of the side it lies on.
    module.range = Vector2f(2.0f, 2.0f);
    // The range has no width to divide by, so the side decides: 1 and the exact end 2 take the
    // start colour, 3 takes the end colour.
    colors = Apply(module, AtSpeeds({1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(colors[0], kRed);
    EXPECT_EQ(colors[1], kRed);
    EXPECT_EQ(colors[2], kBlue) << "above an empty range";
}

TEST(ColorModuleTests, TheTintMultipliesTheParticlesOwnColour)
{
    ColorModule module;
    module.gradient.minMaxState = kMinMaxGradientColor;
    module.gradient.maxColor = ColorRGBA32(128, 255, 0, 64);
    ParticleStorage storage;
    AddTestParticles(storage, AtAges({0.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
    // Five particles round up to eight entries. Per channel the product is 200 · 128 / 255 =
    // 100.4, so 100, then 100 · 255 / 255 = 100, 0, and 255 · 64 / 255 = 64.
    std::vector<ColorRGBA32> colors(8, ColorRGBA32(200, 100, 255, 255));
    module.ApplyToColors(storage, colors.data());
    // The padding group is written whole too.
    for (const ColorRGBA32& c : colors)
        EXPECT_EQ(c, ColorRGBA32(100, 100, 0, 64));
}
