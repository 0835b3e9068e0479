/*
 * Checks the readers of the kit's binary data by writing objects to memory, damaging either the
 * finished bytes or the source before writing, and reading them back. An intact object must return
 * its values; a damaged one must give null, mostly with exactly one error in the log. Many sizes
 * are chosen so that 32-bit arithmetic would wrap to a small, harmless-looking number. The readers
 * need a global allocator, which the fixture holds for each test and the last test takes away on
 * purpose.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Tests/Common/LogCapture.h"
#include "Tests/Platform/GIKit/GIKitFixtures.h"

namespace
{
using namespace GIKitFixtures;

class GIKitDataTest : public testing::Test
{
protected:
    ScopedKitAllocator m_Allocator;
};

// Copies bytes instead of writing through a cast pointer, since the offset need not be aligned for
// T. Nothing checks the range: offset + sizeof(T) must stay within bytes.
template <class T>
void Poke(std::vector<uint8_t>& bytes, size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

TEST_F(GIKitDataTest, CoreObjectsReadBackWhatTheWritersWrote)
{
    std::vector<uint8_t> bytes = Bytes(&WriteRadSystemCore, FacingPatchesCore());
    MemoryGeoStream stream(bytes);
    RadSystemCore* core = ReadRadSystemCore(stream, 0x4);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->guid, kSystemGuid);
    // Copies the start of the object as raw memory to pin the layout: the GUID has to be the first
    // member, not merely present.
    GeoGuid firstBytes;
    std::memcpy(static_cast<void*>(&firstBytes), static_cast<const void*>(core), sizeof(firstBytes));
    EXPECT_EQ(firstBytes, kSystemGuid);
    ASSERT_NE(core->formFactorOffsets, nullptr);
    // formFactorOffsets[1] is where the second cluster's run starts in formFactors. Its first
    // entry names cluster 0, the patch opposite.
    EXPECT_EQ(core->formFactors[core->formFactorOffsets[1]].cluster, 0u);
    EXPECT_FLOAT_EQ(core->formFactors[0].weight, kFormFactor);
    // Mask 4 skips the offline section but keeps its frame words.
    EXPECT_EQ(core->framed.sections[2].data, nullptr);
    EXPECT_EQ(core->framed.sections[2].tag, 3);
    EXPECT_EQ(core->framed.sections[2].length, 2 * sizeof(float));
    int32_t width = 0, height = 0;
    EXPECT_TRUE(GetTextureSize(core, 1, width, height));
    // Packs both sizes into one comparison: width 2 and height 1 give 21.
    EXPECT_EQ(width * 10 + height, 21);
    EXPECT_FALSE(GetTextureSize(core, 2, width, height));
    ReleaseRadSystemCore(core);

    bytes = Bytes(&WriteInputWorkspace, FacingPatchesWorkspace());
    MemoryGeoStream wsStream(bytes);
    InputWorkspace* ws = ReadInputWorkspace(wsStream, kAllSections);
    ASSERT_NE(ws, nullptr);
    EXPECT_EQ(ws->clusterCount, 2u);
    EXPECT_EQ(ws->sampleCount, 2u);
    EXPECT_FLOAT_EQ(ws->clusters[1].normal.y, -1.0f);
    EXPECT_EQ(ws->sky, nullptr);
    ASSERT_NE(ws->defaultAlbedo, nullptr);
    EXPECT_FLOAT_EQ(ws->defaultAlbedo[1].x, kAlbedoB);
    ReleaseInputWorkspace(ws);
}

TEST_F(GIKitDataTest, FramingFaultsGiveNullWithTheKitsOwnWords)
{
    const std::vector<uint8_t> good = Bytes(&WriteRadProbeSetCore, ProbeBetweenPatches());
    // 4 magic, 4 version, 128 header; the first section header follows.
    constexpr size_t kFirstSection = 136;
    struct Case
    {
        const char* name;
        void (*damage)(std::vector<uint8_t>&);
        const char* message; // nullptr: no message
    };
    // The lambdas capture nothing, which lets them convert to plain function pointers;
    // kFirstSection is usable inside them because it is a compile-time constant. The huge length,
    // 0xFFFFFFF0, added to the payload's start at 144 would wrap to 128 in 32 bits and seem to
    // fit. Another version is the one fault that is refused without a message.
    const Case cases[] = {
        {"wrong magic", [](std::vector<uint8_t>& b) { Poke<uint32_t>(b, 0, 0xAD105175u); }, "magic number"},
        {"other version", [](std::vector<uint8_t>& b) { Poke<uint32_t>(b, 4, 29u); }, nullptr},
        {"header cut short", [](std::vector<uint8_t>& b) { b.resize(100); }, "corrupt data"},
        {"section length one past the end", [](std::vector<uint8_t>& b) {
             // Everything after the first section's header is size - 136 - 8 bytes; one more is
             // the smallest length that cannot fit.
             Poke<uint32_t>(b, kFirstSection + 4, static_cast<uint32_t>(b.size() - kFirstSection - 8 + 1));
         }, "corrupt data"},
        {"huge section length", [](std::vector<uint8_t>& b) { Poke<uint32_t>(b, kFirstSection + 4, 0xFFFFFFF0u); }, "corrupt data"},
        {"last section truncated", [](std::vector<uint8_t>& b) { b.pop_back(); }, "corrupt data"},
        {"entry offsets that do not end at the entry count", [](std::vector<uint8_t>& b) {
             // The second section (offsets) follows the 16-byte GUID list.
             Poke<uint32_t>(b, kFirstSection + 8 + 16 + 8 + 4, 3u);
         }, "corrupt data"},
    };
    for (const Case& c : cases)
    {
        // Each case damages a fresh copy, and its log capture starts empty, so neither damage nor
        // messages carry over to the next one.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes);
        LogCapture log;
        MemoryGeoStream stream(bytes);
        EXPECT_EQ(ReadRadProbeSetCore(stream, kAllSections), nullptr) << c.name;
        if (c.message != nullptr)
            EXPECT_EQ(log.CountContaining(c.message, kLogTypeError), 1u) << c.name;
        else
            EXPECT_EQ(log.Count(), 0u) << c.name;
    }
}

// Each reader answers whether the object was refused and frees what it read.
bool WorkspaceRefused(std::vector<uint8_t>& bytes)
{
    // The release call also runs when the reader returned null, so the release functions have to
    // accept null. The three helpers share one signature to fit the table below.
    MemoryGeoStream stream(bytes);
    InputWorkspace* ws = ReadInputWorkspace(stream, kAllSections);
    ReleaseInputWorkspace(ws);
    return ws == nullptr;
}

bool CoreRefused(std::vector<uint8_t>& bytes)
{
    MemoryGeoStream stream(bytes);
    RadSystemCore* core = ReadRadSystemCore(stream, 0x4);
    ReleaseRadSystemCore(core);
    return core == nullptr;
}

bool AlbedoRefused(std::vector<uint8_t>& bytes)
{
    MemoryGeoStream stream(bytes);
    ClusterAlbedoWorkspaceMaterialData* data = ReadClusterAlbedoWorkspaceMaterialData(stream);
    ReleaseClusterAlbedoWorkspaceMaterialData(data);
    return data == nullptr;
}

TEST_F(GIKitDataTest, ContentThatContradictsItselfIsRefused)
{
    InputWorkspaceSource sampleOutOfRange = FacingPatchesWorkspace();
    sampleOutOfRange.clusters[1].sampleCount = 2;
    RadSystemCoreSource texelsPastSection = FacingPatchesCore();
    // 2^30 * 2^30 is 2^60, whose low 32 bits are all 0. A size check in 32 bits would see an empty
    // texture and let it through.
    texelsPastSection.outputWidth = 0x40000000; // width x height x weights far beyond the section
    texelsPastSection.outputHeight = 0x40000000;
    ClusterAlbedoSource texelOutside = FacingPatchesAlbedo();
    texelOutside.entries[0].texel = 2;
    // No texels, so no entry can be out of range: only the size itself is wrong.
    ClusterAlbedoSource albedoRowTooWide = FacingPatchesAlbedo();
    // 0x3fffffff texels of 4 bytes are 4294967292 bytes, which fits an unsigned 32-bit number but
    // reads as -4 in an int32.
    albedoRowTooWide.albedoWidth = 0x3fffffff; // a row of 2^32 - 4 bytes
    albedoRowTooWide.albedoHeight = 0;
    albedoRowTooWide.entries.clear();
    ClusterAlbedoSource albedoTexelsPastIndex = albedoRowTooWide;
    // 65536 * 65537 is 2^32 + 65536, which wraps to 65536 in 32 bits. The row itself is only
    // 262144 bytes, so the row check does not catch this one.
    albedoTexelsPastIndex.albedoWidth = 0x10000;
    albedoTexelsPastIndex.albedoHeight = 0x10001;
    RadSystemCoreSource coreAlbedoRowTooWide = FacingPatchesCore();
    coreAlbedoRowTooWide.albedoWidth = 0x20000000; // a row of 2^31 bytes
    RadSystemCoreSource coreOutputTexelsPastIndex = FacingPatchesCore();
    coreOutputTexelsPastIndex.outputWidth = 0x10000; // no weights per texel: the section does not bound it
    coreOutputTexelsPastIndex.outputHeight = 0x10001;
    coreOutputTexelsPastIndex.weightsPerTexel = 0;
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        bool (*refused)(std::vector<uint8_t>&);
    };
    Case cases[] = {
        {"sample range past the samples", Bytes(&WriteInputWorkspace, sampleOutOfRange), &WorkspaceRefused},
        {"output size beyond the section", Bytes(&WriteRadSystemCore, texelsPastSection), &CoreRefused},
        {"albedo texel outside the albedo size", Bytes(&WriteClusterAlbedoWorkspaceMaterialData, texelOutside), &AlbedoRefused},
        {"albedo row past an int32 pitch", Bytes(&WriteClusterAlbedoWorkspaceMaterialData, albedoRowTooWide), &AlbedoRefused},
        {"albedo texels past a 32-bit index", Bytes(&WriteClusterAlbedoWorkspaceMaterialData, albedoTexelsPastIndex), &AlbedoRefused},
        {"core albedo row past an int32 pitch", Bytes(&WriteRadSystemCore, coreAlbedoRowTooWide), &CoreRefused},
        {"core output texels past a 32-bit index", Bytes(&WriteRadSystemCore, coreOutputTexelsPastIndex), &CoreRefused},
    };
    for (Case& c : cases)
    {
        LogCapture log;
        EXPECT_TRUE(c.refused(c.bytes)) << c.name;
        EXPECT_EQ(log.CountContaining("corrupt data", kLogTypeError), 1u) << c.name;
    }
}

TEST_F(GIKitDataTest, VisibilityAndTextureLengthsAreCheckedBeforeAllocating)
{
    std::vector<uint8_t> bytes;
    MemoryGeoStream writer(bytes);
    ASSERT_TRUE(WriteVisibilityData(writer, {1, 2, 3}));
    MemoryGeoStream good(bytes);
    VisibilityData* data = ReadVisibilityData(good);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->length, 3u);
    EXPECT_EQ(data->bytes[2], 3);
    ReleaseVisibilityData(data);
    // The length word stands in front of the 3 data bytes, so claiming 4 is the smallest lie.
    Poke<uint32_t>(bytes, 0, 4u); // one past the bytes left
    MemoryGeoStream claimsMore(bytes);
    EXPECT_EQ(ReadVisibilityData(claimsMore), nullptr);

    std::vector<uint8_t> image;
    MemoryGeoStream imageWriter(image);
    // The layout is width, height, then texels. 65536 * 65536 is 2^32 texels, which a 32-bit count
    // would take for 0, while only one texel follows.
    WriteValue<int32_t>(imageWriter, 0x10000);
    WriteValue<int32_t>(imageWriter, 0x10000);
    WriteValue<uint32_t>(imageWriter, 7u);
    // The same object goes through all three loads, so a refused load has to leave it empty and
    // still able to take a good image.
    GeoRGBXTexture* texture = GeoRGBXTexture::Create();
    MemoryGeoStream imageReader(image);
    EXPECT_FALSE(texture->Load(imageReader, kAllSections));
    EXPECT_EQ(texture->GetTexels(), nullptr);
    Poke<int32_t>(image, 0, 0x20000000); // no texels, but a row of 2^31 bytes
    Poke<int32_t>(image, 4, 0);
    MemoryGeoStream rowTooWide(image);
    EXPECT_FALSE(texture->Load(rowTooWide, kAllSections));
    Poke<int32_t>(image, 0, 1);
    Poke<int32_t>(image, 4, 1);
    MemoryGeoStream oneTexel(image);
    ASSERT_TRUE(texture->Load(oneTexel, kAllSections));
    EXPECT_EQ(texture->GetTexels()[0], 7u);
    texture->Release();
}
} // namespace

namespace
{
TEST(GIKitAllocator, NothingIsAllocatedBeforeOneIsInstalled)
{
    // The allocator is global, so the one found here is put back at the end for the tests that
    // follow.
    IAllocator* previous = GetAllocator();
    SetAllocator(nullptr);
    std::vector<uint8_t> bytes;
    MemoryGeoStream writer(bytes);
    WriteVisibilityData(writer, {1, 2});
    MemoryGeoStream reader(bytes);
    // Capturing starts after the write, so the single error counted belongs to the read. The bytes
    // are valid, which leaves the absent allocator as the only reason for null.
    LogCapture log;
    EXPECT_EQ(ReadVisibilityData(reader), nullptr);
    EXPECT_EQ(log.CountContaining("no allocator installed", kLogTypeError), 1u);
    SetAllocator(previous);
}
} // namespace
