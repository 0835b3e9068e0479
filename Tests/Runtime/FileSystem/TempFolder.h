#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Runtime/FileSystem/FileSystem.h"

// A fresh folder from mkdtemp for each test, removed with everything in it afterwards; the file
// system's current folder is put back as it was.
class TempFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/tavix-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_PreviousCurrentDirectory = GetCurrentDirectory();
    }
    void TearDown() override
    {
        GetFileSystem()->SetCurrentDirectory(m_PreviousCurrentDirectory);
        std::error_code ignored;
        std::filesystem::remove_all(m_Root, ignored);
    }

    // Absolute path of a name inside the folder.
    std::string At(const std::string& name) const { return m_Root + "/" + name; }
    core::string CoreAt(const std::string& name) const { return core::ToCore(At(name)); }

    void WriteFile(const std::string& name, const std::string& contents) const
    {
        std::ofstream out(At(name), std::ios::binary);
        out << contents;
    }
    std::string ReadFile(const std::string& name) const
    {
        std::ifstream in(At(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::string m_Root;
    core::string m_PreviousCurrentDirectory;
};
