#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "Platform/Shell/SystemFonts.h"

// A fontconfig configuration of the test's own: one scratch font folder holding copies of the given
// files of the system's DejaVu package, and a scratch cache, so no answer depends on the fonts the
// machine has. The process points at it (FONTCONFIG_FILE) and the catalogue reloads.
class ScratchFontConfig
{
public:
    static constexpr const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu/";

    explicit ScratchFontConfig(std::initializer_list<const char*> fontFiles)
    {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "tavix-fonts-XXXXXX").string();
        m_Root = mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
        fs::create_directories(FontFolder());
        fs::create_directories(m_Root + "/cache");
        for (const char* file : fontFiles)
            fs::copy_file(std::string(kDejaVuFolder) + file, FontFolder() + "/" + file, fs::copy_options::overwrite_existing);
        std::ofstream config(m_Root + "/fonts.conf");
        config << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n  <dir>" << FontFolder()
               << "</dir>\n  <cachedir>" << m_Root << "/cache</cachedir>\n</fontconfig>\n";
        config.close();
        setenv("FONTCONFIG_FILE", (m_Root + "/fonts.conf").c_str(), 1);
        ResetSystemFontCatalogue();
    }
    ~ScratchFontConfig()
    {
        ResetSystemFontCatalogue();
        unsetenv("FONTCONFIG_FILE");
        std::error_code error;
        std::filesystem::remove_all(m_Root, error);
    }
    ScratchFontConfig(const ScratchFontConfig&) = delete;
    ScratchFontConfig& operator=(const ScratchFontConfig&) = delete;

    const std::string& Root() const { return m_Root; }
    std::string FontFolder() const { return m_Root + "/fonts"; }

private:
    std::string m_Root;
};
