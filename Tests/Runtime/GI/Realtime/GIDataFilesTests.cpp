/*
 * Writes small GI data files into a temporary folder, or packs one into an archive, and checks
 * what the loaders make of them. Helpers build the bytes, the store's static loads file the
 * results in maps keyed by hash, and the tests compare map entries, return values and captured log
 * messages. Files with damaged headers, counts or sizes take the same path and must leave no entry
 * in the map. The last tests go below the loaders, to the paged stream and to the hash of
 * quantized vectors. Loaded data is released explicitly, by the tests or by the fixture's
 * teardown.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/FileSystem/Archive/ArchiveFileSystem.h"
#include "Runtime/FileSystem/Archive/ArchiveStorageWriter.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/Foundation/Hash/SpookyHash.h"
#include "Runtime/GI/Realtime/GIDataFiles.h"
#include "Runtime/GI/Realtime/GIDataStore.h"
#include "Runtime/GI/Realtime/TavixGeoStream.h"
#include "Tests/Common/LogCapture.h"
#include "Tests/Platform/GIKit/GIKitFixtures.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"

namespace
{
using namespace GIKitFixtures;

// All sixteen bytes differ, so a file name made from this hash shows the byte order: the first
// word ends up as the digits efcdab8967452301, lowest byte first.
const Hash128 kSystemHash{{0x0123456789abcdefull, 0xfedcba9876543210ull}};
// The lowest byte is 0xaa, so the files of this hash lie in the sub-folder "aa/", which the test
// of a missing file looks for in the log.
const Hash128 kProbeHash{{0x55aa55aa55aa55aaull, 0x1ull}};

// Overwrites sizeof(T) bytes in place and never grows the vector, so offset + sizeof(T) must lie
// within it. The copy by memcpy also works at offsets that are not aligned for T.
template <class T>
void Poke(std::vector<uint8_t>& bytes, size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(T));
}

// The number of texels is separate from width and height so that a test can write a header that
// disagrees with its payload. Texel i holds i + 1, which makes a shifted or zeroed texel show up.
std::vector<uint8_t> EcmBytes(int32_t width, int32_t height, size_t texels)
{
    std::vector<uint8_t> bytes;
    MemoryGeoStream stream(bytes);
    WriteValue(stream, width);
    WriteValue(stream, height);
    for (size_t i = 0; i < texels; ++i)
        WriteValue(stream, static_cast<uint32_t>(i + 1));
    return bytes;
}

// The count goes into the header while stored decides how many vectors of 16 bytes follow;
// PositionBytes(3, 2) therefore promises 48 bytes and delivers 32.
std::vector<uint8_t> PositionBytes(uint32_t count, size_t stored)
{
    std::vector<uint8_t> bytes;
    MemoryGeoStream stream(bytes);
    WriteValue(stream, count);
    for (size_t i = 0; i < stored; ++i)
        WriteValue(stream, Vector4f(static_cast<float>(i), 2.0f, 3.0f, 1.0f));
    return bytes;
}

class GIDataFilesTest : public TempFolderTest
{
protected:
    void SetUp() override
    {
        // The base class has to set up first, because CoreAt builds the path inside its temporary
        // folder.
        TempFolderTest::SetUp();
        m_Folder = CoreAt("GI");
    }
    void TearDown() override
    {
        // The maps do not free the kit objects by themselves here, so each entry is released while
        // m_Allocator is still alive. Entries that a test has already released come through here
        // again, so Release must accept an emptied entry.
        for (auto& [hash, data] : m_Systems)
            data.Release();
        for (auto& [hash, data] : m_ProbeSets)
            data.Release();
        TempFolderTest::TearDown();
    }
    void Write(const Hash128& hash, const char* extension, const std::vector<uint8_t>& bytes)
    {
        const std::filesystem::path path = std::filesystem::path(m_Folder.c_str()) / GetGIFileName(hash, extension).c_str();
        // The generated name contains a sub-folder taken from the hash, and an ofstream creates
        // files but no folders.
        std::filesystem::create_directories(path.parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before a load follows. Opening it truncates, so a second Write with the same hash and
        // extension replaces the first file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
    // Writes six files under the system's hash and two under the probe set's. A test that needs
    // one bad file calls this first and then overwrites that file.
    void WriteFullSystem()
    {
        Write(kSystemHash, "iws.neo", Bytes(&WriteInputWorkspace, FacingPatchesWorkspace()));
        std::vector<uint8_t> vis;
        MemoryGeoStream visStream(vis);
        WriteVisibilityData(visStream, {255, 128});
        Write(kSystemHash, "vis", vis);
        Write(kSystemHash, "caw", Bytes(&WriteClusterAlbedoWorkspaceMaterialData, FacingPatchesAlbedo()));
        Write(kSystemHash, "rsc.neo", Bytes(&WriteRadSystemCore, FacingPatchesCore()));
        GeoRGBXTexture* texture = GeoRGBXTexture::Create();
        texture->Resize(2, 1);
        // Only the second texel is given a value, since it is the one the load test compares.
        texture->GetTexels()[1] = 0xff00ff00u;
        std::vector<uint8_t> rgb;
        MemoryGeoStream rgbStream(rgb);
        texture->Save(rgbStream);
        texture->Release();
        Write(kSystemHash, "rgb", rgb);
        Write(kSystemHash, "ecm", EcmBytes(2, 1, 2));
        Write(kProbeHash, "rpc.neo", Bytes(&WriteRadProbeSetCore, ProbeBetweenPatches()));
        Write(kProbeHash, "pos", PositionBytes(1, 1));
    }

    // Declared before the maps, so it is destroyed after them.
    ScopedKitAllocator m_Allocator;
    core::string m_Folder;
    GISystemDataMap m_Systems;
    GIProbeSetDataMap m_ProbeSets;
};

TEST(GIDataFileNames, SubFolderHashAndPlatformNames)
{
    EXPECT_EQ(GetGIFileName(kSystemHash, "vis"), "ef/efcdab89674523011032547698badcfe.vis");
    // Index -1 and index 5 both give "neo", the suffix used by the workspace and core files these
    // tests write; indices without a platform give "nil".
    const std::pair<int, const char*> platforms[] = {{-1, "neo"}, {0, "ref"}, {1, "sse"}, {2, "nil"}, {4, "nil"},
                                                     {5, "neo"},  {6, "nil"}, {-2, "nil"}};
    for (const auto& [index, name] : platforms)
        EXPECT_STREQ(GetGIDataPlatformName(index), name) << index;
}

TEST_F(GIDataFilesTest, TheStoreLoadsEveryItemOfASystemAndAProbeSet)
{
    WriteFullSystem();
    LogCapture log;
    EXPECT_TRUE(GIDataStore::LoadInputWorkspace(m_Folder, kSystemHash, m_Systems));
    EXPECT_TRUE(GIDataStore::LoadVisibilityData(m_Folder, kSystemHash, m_Systems));
    EXPECT_TRUE(GIDataStore::LoadClusterAlbedoData(m_Folder, kSystemHash, m_Systems));
    EXPECT_TRUE(GIDataStore::LoadSystemCore(m_Folder, kSystemHash, m_Systems));
    EXPECT_TRUE(GIDataStore::LoadRGBXTexture(m_Folder, kSystemHash, m_Systems));
    EXPECT_TRUE(GIDataStore::LoadEcmData(m_Folder, kSystemHash, m_Systems));
    EXPECT_TRUE(GIDataStore::LoadProbeSetCore(m_Folder, kProbeHash, m_ProbeSets));
    EXPECT_TRUE(GIDataStore::LoadProbeSetPositions(m_Folder, kProbeHash, m_ProbeSets));
    EXPECT_EQ(log.Count(), 0u);
    // Six loads under one hash must fill one entry, not make six.
    ASSERT_EQ(m_Systems.size(), 1u);
    RadiosityData& data = m_Systems[kSystemHash];
    EXPECT_EQ(data.inputWorkspace->clusterCount, 2u);
    EXPECT_EQ(data.visibilityData->bytes[1], 128);
    EXPECT_EQ(data.systemCore->guid, kSystemGuid);
    EXPECT_EQ(data.rgbxTexture->GetTexels()[1], 0xff00ff00u);
    EXPECT_EQ(data.ecmData->texels[1], 2u);
    EXPECT_EQ(m_ProbeSets[kProbeHash].positions->size(), 1u);
    EXPECT_EQ(m_ProbeSets[kProbeHash].probeSetCore->probeCount, 1u);

    // Needs the items loaded above. The buffers take their size from them, here 2 clusters, and
    // the albedo texels start at zero.
    ASSERT_TRUE(data.AllocateDynamicBuffers());
    EXPECT_EQ(data.albedoBuffer->clusterCount, 2u);
    EXPECT_EQ(data.albedoTextureData[1], 0u);
    data.Release();
    EXPECT_EQ(data.inputWorkspace, nullptr);
    EXPECT_EQ(data.albedoBuffer, nullptr);
    // With its inputs released, the entry has nothing left to size buffers from, so the call
    // reports failure.
    EXPECT_FALSE(data.AllocateDynamicBuffers());
}

TEST_F(GIDataFilesTest, CoreFileHeaders)
{
    const std::vector<uint8_t> good = Bytes(&WriteRadSystemCore, FacingPatchesCore());
    struct Case
    {
        const char* name;
        uint32_t magic;
        uint32_t version;
        size_t size; // bytes kept of the file
        bool loads;
        const char* kitMessage; // besides "Failed reading from", nullptr for none
    };
    // The size counts from the start of the file: 8 + 47 keeps the magic, the version and 47 bytes
    // of what follows, and 4 keeps the magic alone. A wrong version and a file cut after the magic
    // give no message from the kit, only the store's own error.
    const Case cases[] = {
        {"as written", 0xAD105174u, 37, good.size(), true, nullptr},
        {"other magic", 0x7451D0ADu, 37, good.size(), false, "magic number"},
        {"older version", 0xAD105174u, 36, good.size(), false, nullptr},
        {"header of 47 bytes", 0xAD105174u, 37, 8 + 47, false, "corrupt data"},
        {"magic only", 0xAD105174u, 37, 4, false, nullptr},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes = good;
        // Both values are written before the resize, since the "magic only" case leaves 4 bytes
        // and the version at offset 4 would then fall outside the vector.
        Poke(bytes, 0, c.magic);
        Poke(bytes, 4, c.version);
        bytes.resize(c.size);
        Write(kSystemHash, "rsc.neo", bytes);
        LogCapture log;
        EXPECT_EQ(GIDataStore::LoadSystemCore(m_Folder, kSystemHash, m_Systems), c.loads) << c.name;
        EXPECT_EQ(m_Systems.size(), c.loads ? 1u : 0u) << c.name;
        const std::string failed = "Failed reading from: '" + std::string(GetGIFileName(kSystemHash, "rsc.neo").c_str()) + "'.";
        EXPECT_EQ(log.CountContaining(failed, kLogTypeError), c.loads ? 0u : 1u) << c.name;
        // A failed load logs the store's error once, plus one kit message where the case names
        // one; a successful load logs nothing. The total catches extra messages that the text
        // searches would miss.
        EXPECT_EQ(log.Count(), (c.loads ? 0u : 1u) + (c.kitMessage != nullptr ? 1u : 0u)) << c.name;
        if (c.kitMessage != nullptr)
        {
            EXPECT_EQ(log.CountContaining(c.kitMessage), 1u) << c.name;
        }
        for (auto& [hash, data] : m_Systems)
            data.Release();
        // Each case expects a map size of 0 or 1, so no entry may carry over into the next one.
        m_Systems.clear();
    }
}

TEST_F(GIDataFilesTest, QuietReadsOfBadFilesAnswerTrueWithNothingAndSayNothing)
{
    // A length of 9, lowest byte first, with no bytes behind it.
    Write(kSystemHash, "vis", {9, 0, 0, 0});
    LogCapture log;
    // A pointer that is not null, and is never dereferenced, shows that the read itself sets the
    // result to null.
    VisibilityData* vis = reinterpret_cast<VisibilityData*>(1);
    EXPECT_TRUE(ReadGIVisibilityData(&vis, m_Folder, kSystemHash, -1, true));
    EXPECT_EQ(vis, nullptr);
    ProbeSetPositions* positions = nullptr;
    // Here the file does not exist. A file that cannot be opened gives false, while one that opens
    // but cannot be read gives true with a null result; the last argument changes only the
    // logging.
    EXPECT_FALSE(ReadGIProbeSetPositions(&positions, m_Folder, kProbeHash, -1, true));
    EXPECT_EQ(log.Count(), 0u);
    EXPECT_FALSE(ReadGIProbeSetPositions(&positions, m_Folder, kProbeHash, -1, false));
    EXPECT_EQ(log.CountContaining("Failed opening GI file: 'aa/", kLogTypeError), 1u);
    EXPECT_EQ(log.CountContaining(m_Root), 0u) << "the message names the relative file only";
}

TEST_F(GIDataFilesTest, CountsAndSizesBeyondTheFileAreRefusedBeforeAllocating)
{
    struct Case
    {
        const char* name;
        const char* extension;
        std::vector<uint8_t> bytes;
        bool loads;
    };
    std::vector<uint8_t> visOnePast;
    MemoryGeoStream visStream(visOnePast);
    WriteVisibilityData(visStream, {1, 2, 3});
    // Raises the stored length from 3 to 4 while three bytes follow it.
    Poke<uint32_t>(visOnePast, 0, 4);
    // Some headers are chosen to slip past a careless check. 0x7fffffff * 0x7fffffff cut to 32
    // bits is 1, exactly the one texel stored, and -2 * -2 is 4, exactly the four stored. So the
    // product has to be formed in a wider type and each size checked for its sign. Counts of zero
    // are valid and load as empty data.
    const Case cases[] = {
        {"chart map of 0 x 5", "ecm", EcmBytes(0, 5, 0), true},
        {"chart map with one texel missing", "ecm", EcmBytes(2, 2, 3), false},
        {"chart map of 2^31 x 2^31 texels", "ecm", EcmBytes(0x7fffffff, 0x7fffffff, 1), false},
        {"chart map of two negative sizes", "ecm", EcmBytes(-2, -2, 4), false},
        {"no probe positions", "pos", PositionBytes(0, 0), true},
        {"a position count one past the bytes left", "pos", PositionBytes(3, 2), false},
        {"a position count of 2^32 - 1", "pos", PositionBytes(0xffffffffu, 1), false},
        {"a visibility length one past the bytes left", "vis", visOnePast, false},
    };
    for (const Case& c : cases)
    {
        const Hash128& hash = std::string(c.extension) == "pos" ? kProbeHash : kSystemHash;
        Write(hash, c.extension, c.bytes);
        LogCapture log;
        bool loaded = false;
        if (std::string(c.extension) == "ecm")
            loaded = GIDataStore::LoadEcmData(m_Folder, hash, m_Systems);
        else if (std::string(c.extension) == "vis")
            loaded = GIDataStore::LoadVisibilityData(m_Folder, hash, m_Systems);
        else
            loaded = GIDataStore::LoadProbeSetPositions(m_Folder, hash, m_ProbeSets);
        EXPECT_EQ(loaded, c.loads) << c.name;
        EXPECT_EQ(log.CountContaining("Failed reading from", kLogTypeError), c.loads ? 0u : 1u) << c.name;
        // Both maps are empty when a case starts, so the sum is 1 after a load and stays 0 after a
        // refusal.
        EXPECT_EQ(m_Systems.size() + m_ProbeSets.size(), c.loads ? 1u : 0u) << c.name;
        if (!c.loads)
            continue;
        // The visibility case never loads, so the other branch deals with positions alone.
        if (std::string(c.extension) == "ecm")
        {
            EXPECT_EQ(m_Systems[hash].ecmData->texels, nullptr) << c.name;
        }
        else
        {
            EXPECT_TRUE(m_ProbeSets[hash].positions->empty()) << c.name;
        }
        for (auto& [key, data] : m_Systems)
            data.Release();
        for (auto& [key, data] : m_ProbeSets)
            data.Release();
        m_Systems.clear();
        m_ProbeSets.clear();
    }
}

TEST_F(GIDataFilesTest, AlbedoSizesNoBufferCanHoldAreRefusedBeforeAnyIsSized)
{
    // A cluster albedo record of no texels whose row of 2^32 - 4 bytes fits no row pitch.
    ClusterAlbedoSource rowTooWide = FacingPatchesAlbedo();
    rowTooWide.albedoWidth = 0x3fffffff;
    // With a height of 0 the total size is 0 as well, so a check of the total alone would let this
    // record through; the row has to be checked by itself.
    rowTooWide.albedoHeight = 0;
    rowTooWide.entries.clear();
    Write(kSystemHash, "caw", Bytes(&WriteClusterAlbedoWorkspaceMaterialData, rowTooWide));
    {
        LogCapture log;
        EXPECT_FALSE(GIDataStore::LoadClusterAlbedoData(m_Folder, kSystemHash, m_Systems));
        EXPECT_EQ(log.CountContaining("corrupt data", kLogTypeError), 1u);
        EXPECT_EQ(log.CountContaining("Failed reading from", kLogTypeError), 1u);
        EXPECT_TRUE(m_Systems.empty());
    }

    // A record claiming more clusters than the system has (the claim could be 2^32 - 1): no
    // workspace is sized from it.
    WriteFullSystem();
    ClusterAlbedoSource moreClusters = FacingPatchesAlbedo();
    moreClusters.clusterCount = 3;
    // Has to come after WriteFullSystem, which writes a matching record to the same file.
    Write(kSystemHash, "caw", Bytes(&WriteClusterAlbedoWorkspaceMaterialData, moreClusters));
    ASSERT_TRUE(GIDataStore::LoadInputWorkspace(m_Folder, kSystemHash, m_Systems));
    ASSERT_TRUE(GIDataStore::LoadSystemCore(m_Folder, kSystemHash, m_Systems));
    // The record is consistent in itself, so it loads. The mismatch of 3 against 2 clusters
    // appears only when AllocateDynamicBuffers compares it with the input workspace.
    ASSERT_TRUE(GIDataStore::LoadClusterAlbedoData(m_Folder, kSystemHash, m_Systems));
    RadiosityData& data = m_Systems[kSystemHash];
    LogCapture log;
    EXPECT_FALSE(data.AllocateDynamicBuffers());
    EXPECT_EQ(log.CountContaining("has 3 clusters, the input workspace 2", kLogTypeError), 1u);
    EXPECT_EQ(data.dynamicMaterialWorkspace, nullptr);
    EXPECT_EQ(data.albedoTextureData, nullptr);
}

TEST_F(GIDataFilesTest, ArchiveScenesFallBackToTheLightmapsFolderTwoLevelsUp)
{
    std::vector<uint8_t> vis;
    MemoryGeoStream visStream(vis);
    WriteVisibilityData(visStream, {7});
    // Mounted under "CAB-gi/", this node becomes archive:/CAB-gi/Lightmaps/ef/ and so on. The load
    // asks for CAB-gi/Scene/GI, where there is no such file; two levels up from there is CAB-gi,
    // which has the Lightmaps folder.
    const core::string node = core::string("Lightmaps/") + GetGIFileName(kSystemHash, "vis");
    {
        ArchiveStorageWriter writer;
        ASSERT_TRUE(writer.Open(CoreAt("gi.tavix3d"), false));
        ASSERT_TRUE(writer.BeginBlock(false, 0, 0, 1024));
        ASSERT_TRUE(writer.AddData(vis.data(), vis.size()));
        ASSERT_TRUE(writer.AddNode(node, 0, 0, vis.size()));
        ASSERT_TRUE(writer.Finalize(nullptr));
    }
    ArchiveFileSystem archive("archive:/");
    ASSERT_TRUE(archive.MountArchive(At("gi.tavix3d").c_str(), "CAB-gi/"));
    ASSERT_TRUE(GetFileSystem()->Mount(&archive));
    LogCapture log;
    EXPECT_TRUE(GIDataStore::LoadVisibilityData("archive:/CAB-gi/Scene/GI", kSystemHash, m_Systems));
    ASSERT_EQ(m_Systems.size(), 1u);
    EXPECT_EQ(m_Systems[kSystemHash].visibilityData->bytes[0], 7);
    // This file is in neither folder, so the fallback fails too. One error is logged for both
    // attempts, and it gives the relative name.
    EXPECT_FALSE(GIDataStore::LoadEcmData("archive:/CAB-gi/Scene/GI", kSystemHash, m_Systems));
    const std::string relative = GetGIFileName(kSystemHash, "ecm").c_str();
    EXPECT_EQ(log.CountContaining("Failed opening GI file: '" + relative + "'.", kLogTypeError), 1u);
    EXPECT_EQ(log.Count(), 1u);
    // The archive is a local object, so the file system must let go of it before the test returns.
    GetFileSystem()->Unmount(&archive);
}

TEST_F(GIDataFilesTest, TheStreamCachesOnePageAndReadsStraddlingRequestsDirectly)
{
    // Two full pages of 4096 bytes and a last one of 10.
    std::vector<uint8_t> bytes(8192 + 10);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 7);
    std::ofstream(At("page.bin"), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    FileAccessor accessor;
    ASSERT_TRUE(accessor.OpenPath(CoreAt("page.bin").c_str(), kFileOpenModeRead, 0));
    TavixGeoStream stream(accessor);
    uint8_t out[32];
    ASSERT_EQ(stream.Read(out, 4, 1), 1u);
    // Checks two values in one number: the result is 4096 only if the cache starts at 0 and holds
    // 4096 bytes, as any other start adds at least 10000.
    EXPECT_EQ(stream.GetCacheStart() * 10000 + stream.GetCacheLength(), 4096u);
    // Bytes 4090 to 4105 cross the page border at 4096.
    stream.Seek(4090);
    ASSERT_EQ(stream.Read(out, 16, 1), 1u);
    EXPECT_EQ(out[15], bytes[4105]);
    EXPECT_EQ(stream.GetCacheStart() * 10000 + stream.GetCacheLength(), 4096u) << "a straddling read leaves the cache";
    stream.Seek(8192);
    ASSERT_EQ(stream.Read(out, 2, 5), 5u);
    EXPECT_EQ(stream.GetCacheStart(), 8192u);
    EXPECT_EQ(stream.GetCacheLength(), 10u);
    EXPECT_EQ(stream.Tell(), 8202u);
    EXPECT_TRUE(stream.IsOk());
    // 6 bytes are left and 12 are asked for, so one whole element of 4 fits. The short read clears
    // IsOk and leaves the position at 8196, which is why BytesLeft is still 6.
    stream.Seek(8196);
    EXPECT_EQ(stream.Read(out, 4, 3), 1u) << "whole elements of a short read";
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(stream.Tell(), 8196u);
    EXPECT_FALSE(stream.IsEof());
    EXPECT_EQ(stream.BytesLeft(), 6u);
}

TEST_F(GIDataFilesTest, TheStreamWritesThroughItsPageWhenItMovesOn)
{
    {
        std::ofstream(At("out.bin"), std::ios::binary) << "";
    }
    FileAccessor accessor;
    ASSERT_TRUE(accessor.OpenPath(CoreAt("out.bin").c_str(), kFileOpenModeReadWrite, 0));
    {
        TavixGeoStream stream(accessor);
        EXPECT_EQ(stream.Write("abc", 1, 3), 3u);
        EXPECT_EQ(accessor.Size(), 0u) << "pending in the page";
        // The gap up to 5000 is not written at this point: after the next write the file has only
        // the 3 bytes of the first page, and "z" waits in the new one.
        stream.Seek(5000);
        EXPECT_EQ(stream.Write("z", 1, 1), 1u);
        EXPECT_EQ(accessor.Size(), 3u) << "the page went out before the stream moved on";
        // Larger than a page and starting at 5001, so the file ends at 5001 + 5000 = 10001 bytes.
        std::vector<uint8_t> big(5000, 'q');
        EXPECT_EQ(stream.Write(big.data(), 1, big.size()), big.size());
        EXPECT_TRUE(stream.IsOk());
    }
    // The stream refers to the accessor, so the inner block ends the stream before the accessor is
    // closed.
    accessor.Close();
    const std::string text = ReadFile("out.bin");
    EXPECT_EQ(text.substr(0, 3), "abc");
    EXPECT_EQ(text[5000], 'z');
    EXPECT_EQ(text.size(), 10001u);
}

TEST(GIDataHashes, QuantizedVectorsTruncateTowardZero)
{
    // The values agree with x * 1000 + 0.5 cut toward zero: -0.5 gives -499.5 and so -499, and
    // 0.0004 gives 0.9 and so 0. In the last check 0.0006 gives 1.1 and so 1, which changes the
    // hash.
    const int32_t expected[3] = {1000, -499, 0};
    Hash128 direct;
    SpookyHash::Hash128(expected, sizeof(expected), &direct.u64[0], &direct.u64[1]);
    EXPECT_EQ(HashQuantizedVector3(Vector3f(1.0f, -0.5f, 0.0004f)), direct);
    EXPECT_EQ(HashQuantizedVector3(Vector3f(1.0001f, -0.5001f, -0.0004f)), direct);
    EXPECT_NE(HashQuantizedVector3(Vector3f(1.0f, -0.5f, 0.0006f)), direct);
}
} // namespace
