/*
 * Tests how the persistent and library data paths follow the two directories given to
 * SetApplicationDataDirectories. Each test works in a temporary directory that SetUp creates and
 * TearDown deletes.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "Runtime/FileSystem/DataFolders.h"

namespace
{
namespace fs = std::filesystem;

class DataFolders : public testing::Test
{
protected:
    void SetUp() override
    {
        // Seed and object address keep fixtures from sharing a directory; a leftover of the same
        // name is removed first.
        m_Root = fs::temp_directory_path() / ("tavix-datafolders-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                               "-" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::remove_all(m_Root);
        fs::create_directories(m_Root);
    }
    void TearDown() override
    {
        // The directories outlive the fixture, so they are cleared before the folder they point
        // into is deleted.
        SetApplicationDataDirectories("", "");
        fs::remove_all(m_Root);
    }
    core::string PathOf(const char* relative) const { return (m_Root / relative).string().c_str(); }

    fs::path m_Root;
};
} // namespace

TEST_F(DataFolders, ExistingOrCreatableDirectoryIsTheFolderOtherwiseEmpty)
{
    std::ofstream(m_Root / "file") << "x";
    // Joining with an empty path adds a trailing separator, and the getter must return the text
    // unchanged.
    const core::string existing = PathOf("");
    const core::string missing = PathOf("Library/Deep/Caches");
    const core::string blocked = PathOf("file/Documents"); // a file stands where a folder is needed

    SetApplicationDataDirectories(blocked, missing);
    EXPECT_EQ(GetPersistentDataPath(), "");
    EXPECT_EQ(GetLibraryDataPath(), missing);
    EXPECT_TRUE(fs::is_directory(missing.c_str()));

    SetApplicationDataDirectories(existing, "");
    EXPECT_EQ(GetPersistentDataPath(), existing);
    EXPECT_EQ(GetLibraryDataPath(), ""); // unknown directory
}
