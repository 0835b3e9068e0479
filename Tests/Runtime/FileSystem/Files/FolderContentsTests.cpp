/*
 * Runs GetFolderContentsAtPath on real folders made under a temporary root, first through the ways
 * it can write a name and then for how it treats the set it is given. Expected names are built as
 * sets too, so the order in which the disk hands out entries has no influence. Hidden files and
 * sub-folders count as entries, while what lies inside a sub-folder does not.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Runtime/FileSystem/Files/FolderContents.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"

using FolderContentsTest = TempFolderTest;

namespace
{
std::set<core::string> Names(std::initializer_list<std::string> names)
{
    std::set<core::string> out;
    for (const std::string& name : names)
        out.insert(core::ToCore(name));
    return out;
}
}

TEST_F(FolderContentsTest, NameModes)
{
    // "deeper" lies two levels below the listed folder and must not turn up in a result.
    std::filesystem::create_directories(At("list/sub/deeper"));
    WriteFile("list/b.txt", "");
    WriteFile("list/.hidden", "");
    const core::string folder = CoreAt("list");

    std::set<core::string> full;
    EXPECT_TRUE(GetFolderContentsAtPath(folder, full, kFolderNamesFullPaths, core::string()));
    EXPECT_EQ(full, Names({At("list/.hidden"), At("list/b.txt"), At("list/sub")}));

    // The base and the separators after it are dropped; a base that does not match keeps the path.
    std::set<core::string> relative;
    GetFolderContentsAtPath(folder, relative, kFolderNamesRelativeToBase, core::ToCore(m_Root));
    EXPECT_EQ(relative, Names({"list/.hidden", "list/b.txt", "list/sub"}));
    relative.clear();
    GetFolderContentsAtPath(folder, relative, kFolderNamesRelativeToBase, core::string("/elsewhere"));
    EXPECT_EQ(relative, full);

    GetFileSystem()->SetCurrentDirectory(folder);
    std::set<core::string> current;
    // The empty folder path stands for the current directory, so that has to be set first.
    GetFolderContentsAtPath(core::string(""), current, kFolderNamesRelativeToCurrentDirectory, core::string());
    EXPECT_EQ(current, Names({".hidden", "b.txt", "sub"}));

    std::set<core::string> none;
    // With mode 3 the call still answers true but adds nothing, although the folder has three
    // entries.
    EXPECT_TRUE(GetFolderContentsAtPath(folder, none, 3, core::string()));
    EXPECT_TRUE(none.empty());
}

TEST_F(FolderContentsTest, AddsToWhatIsInTheSetAndAnswersTrueForAMissingFolder)
{
    WriteFile("one", "");
    // "kept" names nothing on disk. It must survive the call, so a caller that reuses a set has to
    // clear it.
    std::set<core::string> out = Names({"kept"});
    // This base ends in a slash and the one in the test above does not; either way the name comes
    // out without a leading separator.
    GetFolderContentsAtPath(core::ToCore(m_Root), out, kFolderNamesRelativeToBase, core::ToCore(m_Root + "/"));
    EXPECT_EQ(out, Names({"kept", "one"}));

    std::set<core::string> missing;
    EXPECT_TRUE(GetFolderContentsAtPath(CoreAt("missing"), missing, kFolderNamesFullPaths, core::string()));
    EXPECT_TRUE(missing.empty());
}
