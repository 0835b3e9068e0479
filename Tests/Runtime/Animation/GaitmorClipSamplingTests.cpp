#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "Runtime/Animation/gaitmor/ClipSampling.h"

using namespace gaitmor;

namespace
{
struct Key
{
    uint32_t curve;
    float c[4];
};

struct Frame
{
    float time;
    std::vector<Key> keys;
};

// The stream's words: per frame its time, key count and keys.
std::vector<uint32_t> Stream(const std::vector<Frame>& frames)
{
    std::vector<uint32_t> words;
    auto push = [&](const void* value) {
        uint32_t word;
        std::memcpy(&word, value, 4);
        words.push_back(word);
    };
    for (const Frame& frame : frames)
    {
        push(&frame.time);
        words.push_back(uint32_t(frame.keys.size()));
        for (const Key& key : frame.keys)
        {
            words.push_back(key.curve);
            for (const float& c : key.c)
                push(&c);
        }
    }
    return words;
}

float Cubic(const Key& key, float start, float t)
{
    const float d = t - start;
    return ((key.c[0] * d + key.c[1]) * d + key.c[2]) * d + key.c[3];
}

template <class T>
void Point(BlobArray<T>& array, std::vector<T>& storage)
{
    array.m_Count = uint32_t(storage.size());
    if (!storage.empty())
        array.m_Data.Set(storage.data());
}

// A clip over test-owned arrays, with its memory and output on one chain.
class ClipFixture
{
public:
    ClipFixture(std::vector<uint32_t> words, uint32_t streamedCurves, std::vector<float> dense = {}, uint32_t denseCurves = 0,
                int32_t frames = 0, std::vector<float> constants = {})
        : m_Words(std::move(words)), m_Dense(std::move(dense)), m_Constants(std::move(constants))
    {
        Point(m_Clip.m_StreamedClip.data, m_Words);
        m_Clip.m_StreamedClip.curveCount = streamedCurves;
        Point(m_Clip.m_DenseClip.m_SampleArray, m_Dense);
        m_Clip.m_DenseClip.m_CurveCount = denseCurves;
        m_Clip.m_DenseClip.m_FrameCount = frames;
        m_Clip.m_DenseClip.m_SampleRate = 10.0f;
        m_Clip.m_DenseClip.m_BeginTime = 1.0f;
        Point(m_Clip.m_ConstantClip.data, m_Constants);
    }

    ClipMemory& Memory(uint32_t total)
    {
        m_Memory = CreateClipMemory(m_Clip, total, m_Allocator);
        return *m_Memory;
    }
    ClipMemory& Memory() { return Memory(GetClipCurveCount(m_Clip)); }
    ClipOutput& Output()
    {
        m_Output = CreateClipOutput(m_Clip, m_Allocator);
        return *m_Output;
    }
    // The values at t through memory, in a fresh output of the clip's size (guarded by a sentinel).
    std::vector<float> Sample(ClipMemory& memory, float t)
    {
        ClipOutput& output = Output();
        const uint32_t count = GetClipCurveCount(m_Clip);
        EvaluateClip(m_Clip, t, memory, output);
        return std::vector<float>(output.values, output.values + count);
    }
    Clip& GetClip() { return m_Clip; }

private:
    std::vector<uint32_t> m_Words;
    std::vector<float> m_Dense;
    std::vector<float> m_Constants;
    Clip m_Clip;
    memory::ChainedAllocator m_Allocator{4096};
    ClipMemory* m_Memory = nullptr;
    ClipOutput* m_Output = nullptr;
};

const Key kA0{0, {0, 0, 1, 0}};    // t
const Key kB0{1, {1, 0, 0, 2}};    // t^3 + 2
const Key kC0{2, {0, 1, 0, -1}};   // t^2 - 1
const Key kD0{3, {0, 0, 0, 5}};    // 5
const Key kE1{4, {0, 0, 2, 1}};    // from 1: 2 (t - 1) + 1
const Key kA2{0, {0, 0, 0, 7}};    // from 2: 7
constexpr float kClosing = 100.0f; // later than any sampled time
} // namespace

// Five streamed curves: four in lanes, one after them; forward, the same time twice, and back.
TEST(GaitmorClipSampling, StreamedCurvesFollowTheirSegmentsThroughTheKeyCache)
{
    ClipFixture fixture(Stream({{0, {kA0, kB0, kC0, kD0}}, {1, {kE1}}, {2, {kA2}}, {kClosing, {}}}), 5);
    ClipMemory& memory = fixture.Memory();
    const auto expect = [&](float t) {
        SCOPED_TRACE(t);
        const std::vector<float> values = fixture.Sample(memory, t);
        EXPECT_FLOAT_EQ(values[0], t < 2 ? Cubic(kA0, 0, t) : 7.0f);
        EXPECT_FLOAT_EQ(values[1], Cubic(kB0, 0, t));
        EXPECT_FLOAT_EQ(values[2], Cubic(kC0, 0, t));
        EXPECT_FLOAT_EQ(values[3], 5.0f);
        return values;
    };
    const std::vector<float> early = expect(0.5f);
    EXPECT_EQ(early[4], 0.0f); // its first key lies later
    const int32_t cursor = memory.readCursor;
    EXPECT_EQ(expect(0.5f), early);
    EXPECT_EQ(memory.readCursor, cursor);
    EXPECT_FLOAT_EQ(expect(1.5f)[4], Cubic(kE1, 1, 1.5f));
    EXPECT_FLOAT_EQ(expect(3.0f)[4], Cubic(kE1, 1, 3.0f)); // its last segment goes on
    // Back before curve 4's key: replayed from the start, curve 4 keeps its stale segment.
    const std::vector<float> back = expect(0.25f);
    EXPECT_FLOAT_EQ(back[4], Cubic(kE1, 1, 0.25f));
    EXPECT_EQ(memory.lastTime, 0.25f);
}

TEST(GaitmorClipSampling, FourLanesGiveTheScalarBits)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-3.0f, 3.0f);
    std::vector<float> cache(11 * ClipMemory::kCacheFloatsPerCurve);
    for (float& v : cache)
        v = value(random);
    for (const float t : {-1.5f, 0.0f, 0.37f, 2.9f})
    {
        std::vector<float> lanes(11), scalar(11);
        EvaluateStreamedCurves(cache.data(), 11, t, lanes.data());
        EvaluateStreamedCurvesScalar(cache.data(), 11, t, scalar.data());
        EXPECT_EQ(std::memcmp(lanes.data(), scalar.data(), lanes.size() * sizeof(float)), 0) << t;
    }
}

// Two dense curves over three frames from time 1 at 10 frames a second, then two constants.
TEST(GaitmorClipSampling, DenseCurvesInterpolateClampAndExtrapolateLessThanAFrame)
{
    struct Case
    {
        float t;
        float first, second;
    };
    const Case cases[] = {
        {1.0f, 0, 10},     {1.05f, 0.5f, 11}, {1.2f, 3, 16},      {1.25f, 3, 16},
        {7.0f, 3, 16},     {0.95f, -0.5f, 9}, {0.85f, 0, 10},      {-40.0f, 0, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.t);
        ClipFixture fixture({}, 0, {0, 10, 1, 12, 3, 16}, 2, 3, {4, 5});
        const std::vector<float> values = fixture.Sample(fixture.Memory(), c.t);
        ASSERT_EQ(values.size(), 4u);
        EXPECT_NEAR(values[0], c.first, 1e-5f);
        EXPECT_NEAR(values[1], c.second, 1e-4f);
        EXPECT_EQ(values[2], 4.0f);
        EXPECT_EQ(values[3], 5.0f);
    }
}

// Clips that break the blob's rules are sampled within their arrays.
TEST(GaitmorClipSampling, BadClipsAreSampledWithinTheirData)
{
    // A key of curve 9 in a clip of 2 is skipped; no closing frame: the scan ends at the last word.
    ClipFixture unclosed(Stream({{0, {{9, {0, 0, 0, 3}}, {1, {0, 0, 0, 4}}}}, {1, {{0, {0, 0, 0, 6}}}}}), 2);
    ClipMemory& memory = unclosed.Memory();
    std::vector<float> values = unclosed.Sample(memory, 50.0f);
    EXPECT_EQ(values, (std::vector<float>{6, 4}));
    EXPECT_EQ(size_t(memory.readCursor), unclosed.GetClip().m_StreamedClip.data.m_Count * sizeof(uint32_t));

    // A frame claiming more keys than the words hold stops the scan before it.
    std::vector<uint32_t> words = Stream({{0, {{0, {0, 0, 0, 2}}}}, {1, {{0, {0, 0, 0, 8}}}}});
    words[8] = 1000; // the second frame's key count (its time is word 7)
    ClipFixture cut(words, 1);
    EXPECT_EQ(cut.Sample(cut.Memory(), 5.0f), (std::vector<float>{2}));

    // Dense curves without frames write nothing; without samples they do not count at all.
    ClipFixture noFrames({}, 0, {7, 7}, 2, 0);
    EXPECT_EQ(noFrames.Sample(noFrames.Memory(), 1.0f), (std::vector<float>{0, 0}));
    ClipFixture noSamples({}, 0, {}, 2, 3);
    EXPECT_EQ(GetClipCurveCount(noSamples.GetClip()), 0u);
    // A forged streamed count is held to the curves the stream's words can key.
    ClipFixture forged(Stream({{0, {{0, {0, 0, 0, 3}}}}, {kClosing, {}}}), 0xFFFFFFFFu);
    EXPECT_EQ(GetClipCurveCount(forged.GetClip()), 1u);
    EXPECT_EQ(forged.Memory().curveCount, 1u);
    EXPECT_EQ(forged.Sample(forged.Memory(), 1.0f), (std::vector<float>{3}));
    ClipFixture shortSamples({}, 0, {1, 2, 3}, 2, 5);
    EXPECT_EQ(shortSamples.Sample(shortSamples.Memory(), 9.0f), (std::vector<float>{1, 2}));

    // More constants asked than stored: the stored ones.
    ClipFixture constants({}, 0, {}, 0, 0, {4, 5});
    EXPECT_EQ(constants.Sample(constants.Memory(40), 0.0f), (std::vector<float>{4, 5}));
    EXPECT_EQ(constants.Memory(40).constantCount, 40u);
    EXPECT_EQ(constants.Memory(1).constantCount, 1u);

    // Nothing at all: no values to write.
    ClipFixture empty({}, 0);
    EXPECT_EQ(empty.Output().values, nullptr);
    EvaluateClip(empty.GetClip(), 1.0f, empty.Memory(), empty.Output());
}

TEST(GaitmorClipSampling, ClipTimeLoopsOffsetsAndReverses)
{
    struct Case
    {
        const char* name;
        bool loop;
        bool negative;
        float normalized, offset, speed;
        float inCycle, cycles;
    };
    const Case cases[] = {
        {"not looping clamps and ignores the offset", false, false, 1.25f, 0.5f, 1, 1.0f, 0},
        {"not looping below 0", false, true, -0.25f, 0, 1, 0.0f, 0},
        {"looping counts whole cycles", true, false, 1.25f, 0, 1, 0.25f, 1},
        {"the cycle offset shifts the cycle", true, false, 0.5f, 0.75f, 1, 0.25f, 1},
        {"a negative time counts from the cycle's end", true, true, -0.25f, 0, 1, 0.75f, -0.0f},
        {"a negative speed plays backwards", true, false, 0.25f, 0, -2, 0.75f, 0},
        {"so does -0", false, false, 0.25f, 0, -0.0f, 0.75f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        float inCycle = -9;
        float cycles = -9;
        const float time = ComputeClipTime(c.loop, &inCycle, &cycles, c.negative, c.normalized, 1.0f, 3.0f, c.offset, c.speed);
        EXPECT_FLOAT_EQ(inCycle, c.inCycle);
        EXPECT_EQ(cycles, c.cycles);
        EXPECT_EQ(std::signbit(cycles), std::signbit(c.cycles));
        EXPECT_FLOAT_EQ(time, 1.0f + 2.0f * c.inCycle);
    }
}
