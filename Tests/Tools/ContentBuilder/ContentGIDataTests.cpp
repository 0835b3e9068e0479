/*
 * Turns small JSON scenes into GI data files in a temporary folder, then checks what can be read
 * from them. The first test writes one system and one probe set together, then opens the results
 * by content hash through several readers and compares values with the JSON. The second damages
 * one part of the input per case and expects the write to fail with a message naming the spot.
 * Both go through the fixture's Write, so they share its folder and its error string convention.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/GIKit/GIKitData.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/GI/Realtime/GIDataFiles.h"
#include "Runtime/GI/Realtime/ProbeSetPositions.h"
#include "Runtime/GI/Realtime/RadiosityData.h"
#include "Runtime/Serialization/Json/JsonDocument.h"
#include "Tests/Classes/ScenePlayHarness.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"
#include "Tools/ContentBuilder/ContentGIData.h"

// A scene's "gi" member written as GI data files and read back by the runtime's own readers.
namespace
{
// The output is 3 by 1, so valid texels are 0 to 2. Cluster 0 sits on texel 2, cluster 1 on texel
// 0, and texel 1 is left unclaimed on purpose. Each form factor list belongs to the cluster at the
// same index and holds pairs of source cluster and weight.
constexpr const char* kSystem = R"({"hash": "0123456789abcdeffedcba9876543210", "guid": "11110000000000002222000000000000",
  "output": [3, 1], "clusters": [
    {"position": [0, 0, 0], "normal": [0, 1, 0], "area": 2, "albedo": [0.9, 0.1, 0.1], "texel": 2, "instance": "0a000000000000000100000000000000"},
    {"position": [0, 1, 0], "normal": [0, -1, 0], "area": 1, "albedo": [0.5, 0.5, 0.5], "texel": 0, "instance": "0b000000000000000100000000000000"}],
  "formFactors": [[[1, 0.25]], [[0, 0.5]]]})";
// A transfer starts with an index into "systems" and a cluster of that system; the coefficients
// follow. Here cluster 1 of system 0 gives 0.5 and 0.1.
constexpr const char* kProbeSet = R"({"hash": "55aa55aa55aa55aa0100000000000000", "guid": "33330000000000004444000000000000",
  "systems": ["11110000000000002222000000000000"], "probes": [{"position": [1, 2, 3], "transfer": [[0, 1, 0.5, 0.1]]}]})";

// Fills the hash byte by byte in text order, so "01" becomes byte 0 whatever the machine's
// endianness. The text must hold at least 32 hex digits.
Hash128 HashOf(const char* hex)
{
    Hash128 hash;
    for (int i = 0; i < 16; ++i)
        reinterpret_cast<uint8_t*>(&hash)[i] = static_cast<uint8_t>(std::stoi(std::string(hex + i * 2, 2), nullptr, 16));
    return hash;
}

class ContentGIDataTest : public TempFolderTest
{
protected:
    bool Write(const std::string& gi, std::string& error)
    {
        JsonDocument document;
        document.Parse(gi.c_str());
        return WriteContentGIData(document, m_Root, error);
    }
};

TEST_F(ContentGIDataTest, SystemsAndProbeSetsReadBackThroughTheRuntimesReaders)
{
    std::string error;
    ASSERT_TRUE(Write(std::string(R"({"systems": [)") + kSystem + R"(], "probeSets": [)" + kProbeSet + "]}", error)) << error;
    const core::string folder = core::ToCore(m_Root);
    const Hash128 system = HashOf("0123456789abcdeffedcba9876543210");

    // The readers hand back objects the test owns, each freed by its matching release call.
    GIKit::RadSystemCore* core = nullptr;
    ASSERT_TRUE(ReadGISystemCore(&core, folder, system, -1, false));
    EXPECT_EQ(core->outputWidth, 3);
    EXPECT_EQ(core->clusterCount, 2u);
    // Each cluster lights its own texel; the texel no cluster names takes nothing.
    EXPECT_EQ(core->texelWeights[2].cluster, 0u);
    EXPECT_FLOAT_EQ(core->texelWeights[2].weight, 1.0f);
    EXPECT_EQ(core->texelWeights[0].cluster, 1u);
    EXPECT_FLOAT_EQ(core->texelWeights[1].weight, 0.0f);
    ASSERT_NE(core->formFactorOffsets, nullptr);
    // The offset gives the start of cluster 1's run in the flat array, whose first entry is [0,
    // 0.5].
    EXPECT_EQ(core->formFactors[core->formFactorOffsets[1]].cluster, 0u);
    EXPECT_FLOAT_EQ(core->formFactors[core->formFactorOffsets[1]].weight, 0.5f);
    GIKit::ReleaseRadSystemCore(core);

    GIKit::InputWorkspace* workspace = nullptr;
    ASSERT_TRUE(ReadGIInputWorkspace(&workspace, folder, system, -1, false));
    EXPECT_EQ(workspace->clusterCount, 2u);
    EXPECT_FLOAT_EQ(workspace->defaultAlbedo[0].x, 0.9f);
    GIKit::ReleaseInputWorkspace(workspace);
    GIEcmData* charts = nullptr;
    ASSERT_TRUE(ReadGIEcmData(&charts, folder, system, -1, false));
    EXPECT_EQ(charts->width, 6) << "the chart map covers the albedo render at twice the output";
    // Doubling the width maps texel 2 to columns 4 and 5, and cluster 0 is stored as 1.
    EXPECT_EQ(charts->texels[4], 1u) << "texel 2 is cluster 0's chart";
    FreeEcmData(charts);

    const Hash128 probeSet = HashOf("55aa55aa55aa55aa0100000000000000");
    GIKit::RadProbeSetCore* probes = nullptr;
    ASSERT_TRUE(ReadGIProbeSetCore(&probes, folder, probeSet, -1, false));
    ASSERT_EQ(probes->probeCount, 1u);
    EXPECT_EQ(probes->entries[0].cluster, 1u);
    EXPECT_FLOAT_EQ(probes->entries[0].sh[1], 0.1f);
    GIKit::ReleaseRadProbeSetCore(probes);
    ProbeSetPositions* positions = nullptr;
    ASSERT_TRUE(ReadGIProbeSetPositions(&positions, folder, probeSet, -1, false));
    ASSERT_EQ(positions->size(), 1u);
    EXPECT_FLOAT_EQ((*positions)[0].z, 3.0f);
    TAVIX_DELETE(positions, MemoryLabel::GI);
}

TEST_F(ContentGIDataTest, MalformedMembersStopTheBuildWithTheirPlace)
{
    const std::string system(kSystem);
    struct Case
    {
        std::string gi;
        const char* message;
    };
    // Indices are pushed just past their end: texel 3 of three, cluster 2 of two, system 1 of one.
    // Removing the second form factor list leaves one list for two clusters.
    const Case cases[] = {
        {R"([])", "\"gi\" is an object"},
        {R"({"systems": {}})", "\"systems\" is a list"},
        {R"({"systems": [{"hash": "12"}]})", "needs \"hash\", \"guid\" and \"output\""},
        {R"({"systems": [)" + ReplacedOnce(system, R"("texel": 2)", R"("texel": 3)") + "]}", "GI cluster 0: needs"},
        {R"({"systems": [)" + ReplacedOnce(system, "[[1, 0.25]]", "[[2, 0.25]]") + "]}", "GI form factor 0 of cluster 0"},
        {R"({"systems": [)" + ReplacedOnce(system, R"(, [[0, 0.5]])", "") + "]}", "one list per cluster"},
        {R"({"probeSets": [)" + ReplacedOnce(kProbeSet, "[[0, 1,", "[[1, 1,") + "]}", "GI probe 0 transfer 0"},
    };
    for (const Case& test : cases)
    {
        // A fresh string per case keeps an earlier message from satisfying a later check.
        std::string error;
        EXPECT_FALSE(Write(test.gi, error)) << test.gi;
        EXPECT_NE(error.find(test.message), std::string::npos) << error;
    }
}
} // namespace
