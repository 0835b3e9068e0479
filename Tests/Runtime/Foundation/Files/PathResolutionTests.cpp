/*
 * Checks how a path becomes absolute: one that starts with a slash or a mounted handler's prefix
 * is kept, and others are joined to the current directory or, without one, to the process's
 * working folder.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include "Runtime/Foundation/Files/PathResolution.h"
#include "Tests/Runtime/FileSystem/FakeFileSystemHandler.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"

using PathResolutionTest = TempFolderTest;

TEST_F(PathResolutionTest, RelativePathsStartAtTheCurrentDirectory)
{
    SetCurrentDirectory(core::string("/data/player"));
    EXPECT_EQ(GetFileSystem().GetCurrentDirectory(), "/data/player");
    EXPECT_EQ(ResolveFileSystemPath(core::string("level1")), "/data/player/level1");
    EXPECT_EQ(ResolveFileSystemPath(core::string("/abs/file")), "/abs/file");
    EXPECT_TRUE(IsAbsoluteFileSystemPath(core::string("/abs/file")));
    EXPECT_FALSE(IsAbsoluteFileSystemPath(core::string("level1")));

    ResetCurrentDirectory();
    EXPECT_EQ(GetFileSystem().GetCurrentDirectory(), "");
    // Without a current folder the process's working folder stands in.
    char working[4096];
    // getcwd returns null when the path does not fit the buffer, so the test stops here before
    // reading it.
    ASSERT_NE(getcwd(working, sizeof(working)), nullptr);
    EXPECT_EQ(core::ToStd(ResolveFileSystemPath(core::string("level1"))), std::string(working) + "/level1");
}

TEST_F(PathResolutionTest, MountedHandlersKeepTheirOwnPaths)
{
    SetCurrentDirectory(core::string("/data"));
    FakeFileSystemHandler handler("archive:");
    EXPECT_EQ(ResolveFileSystemPath(core::string("archive:/CAB-1/file")), "archive:/CAB-1/file");
    EXPECT_TRUE(IsAbsoluteFileSystemPath(core::string("archive:/CAB-1/file")));
    // No handler has the prefix "other:", so the colon means nothing and the text is joined as a
    // relative path.
    EXPECT_EQ(ResolveFileSystemPath(core::string("other:/x")), "/data/other:/x");
}
