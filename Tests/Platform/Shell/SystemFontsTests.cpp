/*
 * Checks the lookup of installed fonts by family and traits against a font set that each test
 * chooses itself. ScratchFontConfig comes first in each test and provides a font folder with just
 * the named DejaVu files, so the results do not depend on the fonts of the machine. FindSystemFont
 * then answers with a file path, names and the traits of the face it found, or with an empty
 * result when the family is missing. The last test covers the list of fallback families, which is
 * built once and returned by reference.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "Platform/Shell/SystemFonts.h"
#include "Tests/Common/ScratchFontConfig.h"

namespace
{
// The size check comes first because the subtraction is unsigned: a 5-character text with a
// 15-character tail would wrap to a huge position, and compare would throw. An empty path
// therefore simply answers false.
bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}
} // namespace

TEST(SystemFonts, FindsTheFaceOfAFamilyThatBestFitsTheTraits)
{
    ScratchFontConfig fonts({"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-BoldOblique.ttf"});
    struct Case
    {
        bool bold, italic;
        // The leading slash makes the comparison cover the whole file name, so a longer name with
        // the same ending does not match.
        const char* file;
        // The traits of the face found, which can differ from those asked for: the last case asks
        // for italic and gets the upright face with italic false.
        bool foundBold, foundItalic;
    };
    const Case cases[] = {
        {false, false, "/DejaVuSans.ttf", false, false},
        {true, false, "/DejaVuSans-Bold.ttf", true, false},
        {true, true, "/DejaVuSans-BoldOblique.ttf", true, true},
        // No regular oblique face: the traits are a preference, the closer face answers.
        {false, true, "/DejaVuSans.ttf", false, false},
    };
    for (const Case& c : cases)
    {
        const SystemFontInfo info = FindSystemFont("DejaVu Sans", c.bold, c.italic);
        EXPECT_TRUE(EndsWith(info.path, c.file)) << info.path;
        EXPECT_EQ(info.familyName, "DejaVu Sans");
        EXPECT_EQ(info.bold, c.foundBold) << c.file;
        EXPECT_EQ(info.italic, c.foundItalic) << c.file;
        EXPECT_FALSE(info.name.empty());
        EXPECT_FALSE(info.styleName.empty());
    }
}

TEST(SystemFonts, AnotherFamilyIsNeverSubstituted)
{
    ScratchFontConfig fonts({"DejaVuSans.ttf", "DejaVuSansMono.ttf"});
    // "DejaVu" and "Sans" are parts of an installed family's name, so a match on part of the name
    // would show up here.
    for (const char* family : {"Arial", "Helvetica", "DejaVu", "Sans", ""})
    {
        const SystemFontInfo info = FindSystemFont(family, false, false);
        EXPECT_TRUE(info.path.empty()) << family << " -> " << info.path;
        EXPECT_TRUE(info.familyName.empty() && info.name.empty() && info.styleName.empty());
        EXPECT_FALSE(info.bold || info.italic);
    }
    // A family with only a regular face answers a bold request with it, bold false.
    const SystemFontInfo mono = FindSystemFont("DejaVu Sans Mono", true, false);
    // The bold flag describes the file found, not the request, so a caller can tell that it did
    // not get a bold face.
    EXPECT_TRUE(EndsWith(mono.path, "/DejaVuSansMono.ttf"));
    EXPECT_EQ(mono.familyName, "DejaVu Sans Mono");
    EXPECT_FALSE(mono.bold);
    // fontconfig compares family names without case or blanks; the answer names the family as stored.
    EXPECT_EQ(FindSystemFont("dejavusans", false, false).familyName, "DejaVu Sans");
}

TEST(SystemFonts, LongPathsComeBackWhole)
{
    ScratchFontConfig fonts({});
    std::string folder = fonts.FontFolder();
    // Adds three nested folders with names of 100 letters, "aaa…", "bbb…" and "ccc…". With their
    // slashes they make 303 characters, and the file name brings 19 more, so the path passes 300
    // whatever the scratch folder is called.
    for (int i = 0; i < 3; ++i)
        folder += "/" + std::string(100, static_cast<char>('a' + i));
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(std::string(ScratchFontConfig::kDejaVuFolder) + "DejaVuSansMono.ttf", folder + "/DejaVuSansMono.ttf");
    // The font was copied in after the scratch configuration was set up, so the catalogue is reset
    // before the lookup.
    ResetSystemFontCatalogue();
    const SystemFontInfo info = FindSystemFont("DejaVu Sans Mono", false, false);
    EXPECT_GT(info.path.size(), 300u);
    EXPECT_EQ(info.path, folder + "/DejaVuSansMono.ttf");
}

TEST(SystemFonts, FallbackNamesAreTheInstalledFamiliesEachOnce)
{
    ScratchFontConfig fonts({"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"});
    // Kept as a reference so that the address can be compared below. Three files give two names
    // because the regular and the bold face share the family "DejaVu Sans".
    const std::vector<std::string>& names = GetSystemFallbackFontNames();
    EXPECT_EQ(names, (std::vector<std::string>{"DejaVu Sans", "DejaVu Sans Mono"}))
        << "the well-known families are not installed here and are skipped";
    EXPECT_EQ(&GetSystemFallbackFontNames(), &names) << "built once";
}
