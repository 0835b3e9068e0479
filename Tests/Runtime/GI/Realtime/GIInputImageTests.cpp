/*
 * Checks the image and set helpers behind the realtime GI inputs on data small enough to work out
 * by hand. Environment faces are converted into one shared array of six faces, albedo images are
 * dilated and halved, and two sorted sets are compared for what to add and remove. Targets are
 * often filled with a marker value first, so that texels which must stay untouched can be told
 * from written ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Runtime/GI/Realtime/GIAlbedoImage.h"
#include "Runtime/GI/Realtime/GIEnvironmentFaces.h"
#include "Runtime/GI/Realtime/SortedHashSet.h"
#include "Runtime/Textures/Formats/ImageView.h"
#include "Runtime/Textures/Formats/TextureFormat.h"

namespace
{
// Puts the channels into memory in the order r, g, b, a. Channel reads them back by shifting,
// which matches on a little-endian machine, where r is the lowest byte.
uint32_t Rgba(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const uint8_t bytes[4] = {r, g, b, a};
    uint32_t texel = 0;
    std::memcpy(&texel, bytes, 4);
    return texel;
}

uint8_t Channel(uint32_t texel, int c)
{
    return static_cast<uint8_t>(texel >> (8 * c));
}

TEST(GIEnvironmentFaces, ByteAndFloatFacesBecomeLinearWithTheIntensityInGammaSpace)
{
    constexpr int kSize = 2;
    // Linear colours are not negative, so -1 marks a texel that nothing has written.
    std::vector<GIKit::Float4> texels(6 * kSize * kSize, GIKit::Float4{-1, -1, -1, -1});
    const EnvironmentFaceTarget target{texels.data(), kSize, 1.0f};
    struct Case
    {
        const char* name;
        uint8_t argb[4];
        bool gamma;
        float intensity;
        float expected[3];
    };
    // White stays white either way; sRGB 0.5 is linear 0.214; linear 0.5 read as linear stays 0.5.
    const Case cases[] = {
        {"white, gamma source", {255, 255, 255, 255}, true, 1.0f, {1, 1, 1}},
        {"white, linear source", {255, 255, 255, 255}, false, 1.0f, {1, 1, 1}},
        {"mid grey, gamma source", {255, 128, 128, 128}, true, 1.0f, {0.2158605f, 0.2158605f, 0.2158605f}},
        {"mid grey, linear source", {255, 128, 0, 255}, false, 1.0f, {128 / 255.0f, 0, 1}},
        {"half intensity applies before the conversion", {0, 255, 0, 0}, true, 0.5f, {0.2140411f, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        uint32_t word = 0;
        std::memcpy(&word, c.argb, 4);
        std::vector<uint32_t> pixels(kSize * kSize, word);
        const ImageView image(kSize, kSize, kSize * 4, kTexFormatARGB32, pixels.data());
        const EnvironmentFaceTarget scaled{texels.data(), kSize, c.intensity};
        ASSERT_TRUE(WriteEnvironmentFace(scaled, image, 3, c.gamma));
        // Face 3 covers texels 12 to 15, and this is the last of them. The two checks for
        // untouched faces look at 11 and 16, its direct neighbours in the array.
        const GIKit::Float4& t = texels[3 * kSize * kSize + 3];
        EXPECT_NEAR(t.x, c.expected[0], 1e-4f);
        EXPECT_NEAR(t.y, c.expected[1], 1e-4f);
        EXPECT_NEAR(t.z, c.expected[2], 1e-4f);
        EXPECT_EQ(t.w, 1.0f) << "alpha is always 1";
        EXPECT_EQ(texels[2 * kSize * kSize + 3].x, -1.0f) << "the face before is untouched";
        EXPECT_EQ(texels[4 * kSize * kSize].x, -1.0f) << "the face after is untouched";
    }
    // Float texels are taken as they are: above 1 stays above 1 with a gamma source.
    const float argbFloat[4] = {1.0f, 2.0f, 0.5f, 0.0f};
    std::vector<float> floats;
    for (int i = 0; i < kSize * kSize; ++i)
        floats.insert(floats.end(), argbFloat, argbFloat + 4);
    const ImageView floatImage(kSize, kSize, kSize * 16, kTexFormatARGBFloat, floats.data());
    ASSERT_TRUE(WriteEnvironmentFace(target, floatImage, 0, true));
    // Above 1 the result follows the plain power of 2.2. Below 1 it follows the sRGB curve: 0.5
    // gives 0.2140, where the power would give 0.2176, a difference the tolerance can tell.
    EXPECT_NEAR(texels[0].x, 4.5947938f, 1e-4f) << "2^2.2";
    EXPECT_NEAR(texels[0].y, 0.2140411f, 1e-4f);
}

TEST(GIEnvironmentFaces, FacesThatDoNotFitTheTargetAreRefused)
{
    constexpr int kSize = 2;
    std::vector<GIKit::Float4> texels(6 * kSize * kSize, GIKit::Float4{-1, -1, -1, -1});
    const EnvironmentFaceTarget target{texels.data(), kSize, 1.0f};
    // Sixteen pixels back every image below, so each view lies within real memory whatever its
    // size.
    std::vector<uint32_t> big(4 * 4, 0xffffffffu);
    struct Case
    {
        const char* name;
        ImageView image;
        int face;
    };
    // Face 6 would begin at texel 24, one past the end of the array, and face -1 before its start.
    // The RGBA32 image has the right size and pitch, so only its format can rule it out.
    const Case cases[] = {
        {"a 4 x 4 image for a 2 x 2 face", ImageView(4, 4, 16, kTexFormatARGB32, big.data()), 5},
        {"a 2 x 1 image", ImageView(2, 1, 8, kTexFormatARGB32, big.data()), 0},
        {"an RGBA32 image", ImageView(2, 2, 8, kTexFormatRGBA32, big.data()), 0},
        {"face 6", ImageView(2, 2, 8, kTexFormatARGB32, big.data()), 6},
        {"face -1", ImageView(2, 2, 8, kTexFormatARGB32, big.data()), -1},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(WriteEnvironmentFace(target, c.image, c.face, true)) << c.name;
    for (const GIKit::Float4& t : texels)
        EXPECT_EQ(t.x, -1.0f);
}

TEST(GIAlbedoImage, DilationFillsUncoveredTexelsFromTheirChartOnly)
{
    // 4 x 2: a red texel at (0, 0), a blue one at (3, 1) on chart 2; everything else uncovered, chart 1.
    std::vector<uint32_t> image(8, 0);
    image[0] = Rgba(255, 0, 0, 255);
    image[7] = Rgba(0, 0, 200, 255);
    std::vector<uint32_t> charts(8, 1);
    charts[7] = 2;
    // Alpha 0 with an unusual colour shows which texels the dilation leaves alone.
    std::vector<uint32_t> out(8, Rgba(9, 9, 9, 0));
    DilateAlbedo(image.data(), out.data(), 4, 2, charts.data());
    EXPECT_EQ(out[0], image[0]) << "covered texels are copied";
    EXPECT_EQ(out[1], Rgba(255, 0, 0, 255)) << "one covered neighbour of its chart";
    EXPECT_EQ(out[4], Rgba(255, 0, 0, 255));
    EXPECT_EQ(out[6], Rgba(9, 9, 9, 0)) << "its only covered neighbour is on another chart";
    EXPECT_EQ(out[3], Rgba(9, 9, 9, 0)) << "nothing covered around: left as the target held it";
    // Without a chart map the blue texel counts too; weights follow alpha.
    image[5] = Rgba(0, 255, 0, 51);
    // The green texel at (1, 1) has alpha 51, a weight of 51 / 255 = 0.2.
    DilateAlbedo(image.data(), out.data(), 4, 2, nullptr);
    // (1, 0) sees red (w 1), green (w 0.2): r = 255 / 1.2, g = 255 * 0.2 / 1.2, alpha = 1.2 / 2.
    EXPECT_EQ(Channel(out[1], 0), 212);
    EXPECT_EQ(Channel(out[1], 1), 42);
    EXPECT_EQ(Channel(out[1], 3), 153);
    // 200 / 1.2 = 166.67, cut to 166.
    EXPECT_EQ(Channel(out[6], 2), 166) << "blue reaches (2, 1), weighed against the faint green";
}

TEST(GIAlbedoImage, HalvingAveragesBlocksAndTheWholeChainEndsAtTheTargetSize)
{
    const std::vector<uint32_t> image = {Rgba(0, 0, 0, 0), Rgba(255, 4, 0, 255), Rgba(10, 10, 10, 10), Rgba(1, 1, 1, 1),
                                         Rgba(255, 3, 0, 255), Rgba(0, 0, 0, 0), Rgba(20, 20, 20, 20), Rgba(3, 3, 3, 3)};
    std::vector<uint32_t> half(2, 0);
    HalveAlbedo(image.data(), half.data(), 4, 2);
    EXPECT_EQ(half[0], Rgba(127, 1, 0, 127)) << "(0 + 255 + 255 + 0) / 4 truncated, (4 + 3) / 4 = 1";
    // (10 + 1 + 20 + 3) / 4 = 8.5, cut to 8.
    EXPECT_EQ(half[1], Rgba(8, 8, 8, 8));
    // Render size twice the albedo size: one dilation fills the holes, one halving gives 2 x 1.
    std::vector<uint32_t> dest(2, 0);
    ASSERT_TRUE(DilateAndHalveAlbedo(image.data(), 4, 2, 1, 1, nullptr, dest.data()));
    // Halving alone gives 127 here. The check is a lower bound because the faint texels of the
    // block on the right pull the filled hole at (1, 1) slightly below 255.
    EXPECT_GE(Channel(dest[0], 0), 240) << "the holes took their neighbours' red before halving";
    EXPECT_GE(Channel(dest[0], 3), 200);
}

// The set orders and compares records by key; value only shows which record came back.
struct KeyedRecord
{
    Hash128 key;
    int value;
};

Hash128 Key(uint64_t a, uint64_t b)
{
    return Hash128{{a, b}};
}

TEST(SortedHashSetDifference, FindsWhatToAddAndRemoveInOneWalk)
{
    SortedHashSet<KeyedRecord> present;
    // Inserted out of order, and the target below gets 3 twice: the sets compare as {1, 3, 5, 9}
    // and {2, 3, 9, 11}, and the repeated key counts once.
    for (uint64_t k : {5u, 1u, 9u, 3u})
        present.Insert(KeyedRecord{Key(k, 0), static_cast<int>(k)});
    SortedHashSet<Hash128> target;
    for (uint64_t k : {9u, 2u, 3u, 3u, 11u})
        target.Insert(Key(k, 0));
    dynamic_array<Hash128> toAdd(MemoryLabel::Test);
    dynamic_array<KeyedRecord> toRemove(MemoryLabel::Test);
    // Returns additions and removals together, here 2 + 2, with both lists in ascending key order.
    EXPECT_EQ(DiffSortedHashSets(present, target, toAdd, toRemove), 4u);
    ASSERT_EQ(toAdd.size(), 2u);
    EXPECT_EQ(toAdd[0], Key(2, 0));
    EXPECT_EQ(toAdd[1], Key(11, 0));
    ASSERT_EQ(toRemove.size(), 2u);
    EXPECT_EQ(toRemove[0].value, 1);
    EXPECT_EQ(toRemove[1].value, 5);
    // Equal key sets: nothing, whatever the other members hold.
    SortedHashSet<Hash128> same;
    for (uint64_t k : {9u, 1u, 3u, 5u})
        same.Insert(Key(k, 0));
    EXPECT_EQ(DiffSortedHashSets(present, same, toAdd, toRemove), 0u);
    // The list still held two keys from the first call, so the call must clear its output.
    EXPECT_TRUE(toAdd.empty());
    // Removal by indices, highest first, keeps the others and their order after the next read.
    dynamic_array<int> indices(MemoryLabel::Test);
    // Both indices are taken before anything is removed: 0 and 3 in {1, 3, 5, 9}. Erasing index 0
    // first would move key 9 to index 2 and leave 3 past the end.
    indices.push_back(present.Find(Key(1, 0)));
    indices.push_back(present.Find(Key(9, 0)));
    present.EraseIndices(indices);
    ASSERT_EQ(present.Size(), 2u);
    EXPECT_EQ(present[0].value, 3);
    EXPECT_EQ(present[1].value, 5);
    EXPECT_EQ(present.Find(Key(9, 0)), -1);
}
} // namespace
