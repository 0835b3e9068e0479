/*
 * Checks how a path is made absolute: a leading slash or the prefix of a mounted handler leaves it
 * alone, and otherwise the current directory is put in front. The current directory is shared
 * state, so each test sets it before resolving.
 */
#include <gtest/gtest.h>

#include "Runtime/FileSystem/Files/PathResolution.h"
#include "Tests/Runtime/FileSystem/FakeFileSystemHandler.h"
#include "Tests/Runtime/FileSystem/TempFolder.h"

using PathResolutionTest = TempFolderTest;

TEST_F(PathResolutionTest, RelativePathsStartAtTheCurrentDirectory)
{
    SetCurrentDirectory(core::string("/data/player"));
    EXPECT_EQ(GetCurrentDirectory(), "/data/player");
    EXPECT_EQ(ResolveFileSystemPath(core::string("level1")), "/data/player/level1");
    EXPECT_EQ(ResolveFileSystemPath(core::string("/abs/file")), "/abs/file");
    EXPECT_TRUE(IsAbsoluteFileSystemPath(core::string("/abs/file")));
    EXPECT_FALSE(IsAbsoluteFileSystemPath(core::string("level1")));

    ResetCurrentDirectory();
    EXPECT_EQ(GetCurrentDirectory(), "");
    // Without a current folder a relative path is left as it is.
    EXPECT_EQ(ResolveFileSystemPath(core::string("level1")), "level1");
}

TEST_F(PathResolutionTest, MountedHandlersKeepTheirOwnPaths)
{
    SetCurrentDirectory(core::string("/data"));
    FakeFileSystemHandler handler("archive:");
    EXPECT_EQ(ResolveFileSystemPath(core::string("archive:/CAB-1/file")), "archive:/CAB-1/file");
    EXPECT_TRUE(IsAbsoluteFileSystemPath(core::string("archive:/CAB-1/file")));
    // No handler claims "other:", so the text is an ordinary relative path: "/data" plus a
    // separator plus "other:/x".
    EXPECT_EQ(ResolveFileSystemPath(core::string("other:/x")), "/data/other:/x");
}
