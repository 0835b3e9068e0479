/*
 * Checks the rule that source files may not include files from a higher layer, along with the text
 * formats that drive it. Strings are parsed into a layer table and an allow-list, and the
 * fixture's temporary tree supplies real files for the searches. Upward includes found there are
 * compared with the allow-list in both directions: an unlisted include and an entry that no longer
 * matches each give a message. Further tests cover a library's private headers, table rows without
 * use and the ceiling on the allow-list's length.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>

#include "Tools/IncludeLayers/IncludeLayers.h"

using namespace IncludeLayers;

namespace
{
// A row is a layer number and a folder, and a larger number is a higher layer. Several tests share
// this table; one appends rows to it, which works because the text ends with a line break.
const char* const kTable = R"(# comment line
0 Low
2 High
1 High/Startup   # a folder of a lower layer inside a higher one
1 Mid
)";

// Gives each test its own empty root folder. GoogleTest runs TearDown after a failed ASSERT too,
// so the tree is removed in that case as well.
class IncludeLayersTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = std::filesystem::temp_directory_path() /
                 ("include-layers-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(m_Root);
    }
    void TearDown() override { std::filesystem::remove_all(m_Root); }

    // Takes a path relative to the root and creates its parent folders first, since an ofstream
    // does not create them. The stream is closed on return, so a search can follow directly.
    void Write(const std::string& path, const std::string& text)
    {
        std::filesystem::create_directories((m_Root / path).parent_path());
        std::ofstream(m_Root / path) << text;
    }

    std::filesystem::path m_Root;
};
} // namespace

TEST(IncludeLayerTable, DeepestFolderDecidesOnWholeComponents)
{
    std::vector<std::string> errors;
    const LayerTable table = ParseLayerTable(kTable, errors);
    EXPECT_TRUE(errors.empty());
    // A layer of -1 means that no row matches. "High/Startup.cpp" gets 2 and not 1 because its
    // last component is "Startup.cpp", not "Startup"; "Other/Low/e.h" gets -1 because matching
    // starts at the first component.
    const struct
    {
        const char* path;
        int layer;
    } cases[] = {{"Low/a.h", 0},           {"High/b.cpp", 2},         {"High/Startup.cpp", 2},
                 {"High/StartupMore.h", 2}, {"High/Startup/x.h", 1},   {"Lower/c.h", -1},
                 {"HighX/d.h", -1},         {"Mid", 1},                {"Other/Low/e.h", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(table.LayerOf(c.path), c.layer) << c.path;
}

TEST(IncludeLayerTable, MalformedLinesAreReported)
{
    std::vector<std::string> errors;
    const LayerTable table = ParseLayerTable("0 Low\nx High\n1\n2 High extra\n-1 Neg\n3 Top\n", errors);
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_NE(errors[0].find("line 2"), std::string::npos);
    EXPECT_EQ(table.rows.size(), 2u);

    errors.clear();
    // The second line has an unknown reason word and the third names one path instead of two.
    const auto allowed = ParseAllowList("to-remove A B  # needs C moved\nsomeday A B # x\ncomposition-root A # x\n", errors);
    EXPECT_EQ(allowed.size(), 1u);
    EXPECT_EQ(errors.size(), 2u);
}

TEST(IncludeLayerAllowList, EveryEntryCarriesItsNote)
{
    std::vector<std::string> errors;
    // The first entry has a tab, extra blanks and a carriage return around its note, which must
    // come back trimmed. A '#' followed by blanks alone counts as no note.
    const auto allowed = ParseAllowList("# a comment line\n"
                                        "composition-root A B\t#  wires the layers \r\n"
                                        "to-remove C D\n"
                                        "to-remove E F #   \n",
                                        errors);
    ASSERT_EQ(allowed.size(), 3u);
    EXPECT_EQ(allowed[0].note, "wires the layers");
    EXPECT_EQ(allowed[0].included, "B");
    // An entry without a note still counts for the comparison, so the only message is the missing note.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("line 3: say after '#' why"), std::string::npos);
    EXPECT_NE(errors[1].find("line 4: say after '#' why"), std::string::npos);
}

TEST(IncludeLayerIncludes, OnlyQuotedIncludesAreRead)
{
    const auto includes = ReadIncludes("Low/a.cpp", "#include <vector>\n  #  include \"High/b.h\"\n"
                                                    "// #include \"High/c.h\"\n#include \"Mid/d.h\" // why\n");
    ASSERT_EQ(includes.size(), 2u);
    EXPECT_EQ(includes[0].included, "High/b.h");
    EXPECT_EQ(includes[0].line, 2);
    EXPECT_EQ(includes[1].included, "Mid/d.h");
}

TEST_F(IncludeLayersTree, UpwardIncludesAreFoundAndComparedWithTheAllowList)
{
    // Two includes go upward: Low/a.h from 0 to 2, and Start.cpp from 1 to 2, since its folder has
    // a lower layer than High around it. Mid/notes.txt would go from 1 to 2 but is not read as
    // source.
    Write("Low/a.h", "#include \"High/b.h\"\n#include \"Low/z.h\"\n");
    Write("Low/z.h", "#pragma once\n");
    Write("High/b.h", "#include \"Low/a.h\"\n#include \"Mid/m.h\"\n");
    Write("High/Startup/Start.cpp", "#include \"High/b.h\"\n");
    Write("Mid/m.h", "#include \"Low/z.h\"\n");
    Write("Mid/notes.txt", "#include \"High/b.h\"\n");

    std::vector<std::string> errors;
    const LayerTable table = ParseLayerTable(kTable, errors);
    const auto upward = FindUpwardIncludes(m_Root, {"Low", "High", "Mid"}, table, errors);
    EXPECT_TRUE(errors.empty());
    ASSERT_EQ(upward.size(), 2u);
    // High comes before Low although the folders were passed the other way round, so the order
    // follows the paths.
    EXPECT_EQ(upward[0], (Include{"High/Startup/Start.cpp", "High/b.h", 1}));
    EXPECT_EQ(upward[1], (Include{"Low/a.h", "High/b.h", 1}));

    EXPECT_TRUE(CompareWithAllowList(upward, {{AllowReason::kToRemove, "Low/a.h", "High/b.h"},
                                              {AllowReason::kCompositionRoot, "High/Startup/Start.cpp", "High/b.h"}},
                                     table)
                    .empty());

    // Start.cpp is now unlisted, and the entry for Mid/m.h matches nothing because that file
    // includes just Low/z.h.
    const auto messages = CompareWithAllowList(upward, {{AllowReason::kToRemove, "Low/a.h", "High/b.h"},
                                                        {AllowReason::kToRemove, "Mid/m.h", "High/b.h"}},
                                               table);
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("High/Startup/Start.cpp:1: upward include of High/b.h"), std::string::npos);
    EXPECT_NE(messages[1].find("Mid/m.h -> High/b.h is gone"), std::string::npos);
}

TEST_F(IncludeLayersTree, FilesOutsideTheTableAndMissingFoldersAreErrors)
{
    Write("Stray/s.cpp", "#include \"Low/a.h\"\n");
    std::vector<std::string> errors;
    const LayerTable table = ParseLayerTable(kTable, errors);
    FindUpwardIncludes(m_Root, {"Stray", "Gone"}, table, errors);
    ASSERT_EQ(errors.size(), 2u);
    // The missing folder is reported first although "Stray" precedes it in the list.
    EXPECT_EQ(errors[0], "no folder Gone under " + m_Root.string());
    EXPECT_EQ(errors[1], "Stray/s.cpp is in no layer of the table");
}

TEST_F(IncludeLayersTree, AKitLibrarysHeadersStayInsideItsLayer)
{
    Write("Platform/NetKit/Peer.cpp", "#include <enet/enet.h>\n");
    Write("Runtime/Networking/Manager.cpp", "#include <vector>\n  #  include <enet/types.h>\n#include \"enet/enet.h\"\n");
    Write("Tests/Kit/PeerTests.cpp", "// #include <enet/enet.h>\n");
    const std::vector<std::string> messages =
        FindForeignPrivateIncludes(m_Root, {"Platform", "Runtime", "Tests"}, {{"enet/", "Platform/NetKit/"}});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Runtime/Networking/Manager.cpp:2: <enet/types.h> belongs to Platform/NetKit/ only");
}

TEST_F(IncludeLayersTree, RowsThatAreNoFolderOrDecideNoFileAreReported)
{
    Write("Low/a.h", "#pragma once\n");
    Write("High/b.cpp", "\n");
    Write("High/Startup/s.cpp", "\n");
    Write("High/Startup.cpp", "\n"); // a file beside the folder: decided by "High", not "High/Startup"
    // The folder exists but holds no source, so its row is reported as deciding nothing, unlike
    // High/b and Gone, which are no folders.
    std::filesystem::create_directories(m_Root / "Mid");
    std::vector<std::string> errors;
    const LayerTable table = ParseLayerTable(kTable + std::string("3 High/b\n4 Gone\n"), errors);
    const std::vector<std::string> messages = CheckLayerRows(m_Root, {"Low", "High", "Mid"}, table);
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "layer table row Mid decides the layer of no source file: remove it");
    EXPECT_NE(messages[1].find("row High/b is no folder"), std::string::npos);
    EXPECT_NE(messages[2].find("row Gone is no folder"), std::string::npos);
}

TEST(IncludeLayerAllowList, TheCeilingComesFirstAndMovesOnlyWithTheCount)
{
    std::vector<std::string> errors;
    EXPECT_EQ(ReadAllowListCeiling("# why\n\nceiling 2\nto-remove A B\n", errors), 2);
    EXPECT_TRUE(errors.empty());
    // The entry parser passes over the ceiling line, so both readers can take the same text.
    EXPECT_EQ(ParseAllowList("ceiling 2\nto-remove A B # why\n", errors).size(), 1u);
    EXPECT_TRUE(errors.empty());

    // In turn: a ceiling after an entry, no number, a negative number, two numbers, empty text.
    // Each gives -1 and exactly one error.
    for (const char* bad : {"to-remove A B\nceiling 2\n", "ceiling\n", "ceiling -3\n", "ceiling 2 3\n", ""})
    {
        errors.clear();
        EXPECT_EQ(ReadAllowListCeiling(bad, errors), -1) << bad;
        EXPECT_EQ(errors.size(), 1u) << bad;
    }

    EXPECT_TRUE(CheckAllowListCeiling(40, 40).empty());
    // -1 is what a failed read returns; that read has already left its error, so no second message
    // follows.
    EXPECT_TRUE(CheckAllowListCeiling(3, -1).empty());
    const auto grown = CheckAllowListCeiling(41, 40);
    ASSERT_EQ(grown.size(), 1u);
    EXPECT_NE(grown[0].find("grown past its ceiling (41 entries, ceiling 40)"), std::string::npos);
    // Falling below the ceiling is reported too: 38 entries under 40 would otherwise leave room
    // for two new ones.
    const auto shrunk = CheckAllowListCeiling(38, 40);
    ASSERT_EQ(shrunk.size(), 1u);
    EXPECT_NE(shrunk[0].find("lower the ceiling to 38"), std::string::npos);
}
