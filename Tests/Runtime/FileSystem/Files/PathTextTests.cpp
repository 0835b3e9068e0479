/*
 * Checks functions that work on the text of a path and need no files on disk. Tables of inputs and
 * expected results drive most tests, and the edge cases lie in empty text, doubled, leading and
 * trailing separators, and dots in folder names. Functions that edit a buffer or answer a pointer
 * are checked by address as well as by content. Where a message is part of the behaviour, the log
 * is captured.
 */
#include <gtest/gtest.h>

#include <utility>

#include <cstring>

#include "Runtime/FileSystem/Files/PathText.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/LogCapture.h"

namespace
{
struct PathCase
{
    const char* input;
    const char* expected;
};

struct JoinCase
{
    const char* a;
    const char* b;
    const char* expected;
};

// Calls the operation for each row. The name serves only the failure message, and a failing row
// does not stop the rows after it.
template <class Operation>
void ExpectCases(const char* name, Operation operation, std::initializer_list<PathCase> cases)
{
    for (const PathCase& c : cases)
        EXPECT_EQ(operation(core::string(c.input)), c.expected) << name << "(\"" << c.input << "\")";
}
}

TEST(PathText, JoinPathPutsOneSeparatorAtTheSeam)
{
    // At most one separator of the second part is dropped: "a/" and "//b" give "a//b". An empty
    // side adds no separator, so "a" and "" stay "a" and do not become "a/".
    const JoinCase cases[] = {
        {"a", "b", "a/b"},     {"a/", "b", "a/b"}, {"a/", "/b", "a/b"}, {"a/", "//b", "a//b"},
        {"a", "/b", "a/b"},    {"", "b", "b"},     {"a", "", "a"},      {"", "", ""},
        {"/", "/", "/"},       {"/x/y", "z/w", "/x/y/z/w"},
    };
    for (const JoinCase& c : cases)
        EXPECT_EQ(JoinPath(core::string(c.a), core::string(c.b)), c.expected) << c.a << " + " << c.b;
}

TEST(PathText, RemoveLastPathComponentIgnoresTrailingSeparators)
{
    // Trailing separators go first, then the last name, then the separators before it: "/a/b//"
    // becomes "/a/b", then "/a". One slash remains when the name stood at the root, but text made
    // of separators alone becomes empty.
    ExpectCases("RemoveLastPathComponent", RemoveLastPathComponent,
                {{"a/b/c", "a/b"}, {"a/b/c/", "a/b"}, {"/a", "/"}, {"a", ""}, {"/", ""}, {"a//b", "a"},
                 {"//a", "/"}, {"", ""}, {"///", ""}, {"/a/b//", "/a"}});
}

TEST(PathText, ExtensionsBelongToTheLastComponentOnly)
{
    // A dot counts only after the last separator, so "dir.x/file" has no extension. A leading dot
    // does count: ".hidden" has the extension "hidden".
    ExpectCases("GetPathExtension", GetPathExtension,
                {{"dir.x/file", ""}, {"file.tar.gz", "gz"}, {"a/b.png", "png"}, {"file.", ""}, {"noext", ""},
                 {".hidden", "hidden"}});
    ExpectCases("RemovePathExtension", RemovePathExtension,
                {{"dir.x/file", "dir.x/file"}, {"file.tar.gz", "file.tar"}, {"a/b.png", "a/b"}, {"noext", "noext"}});

    EXPECT_EQ(AppendPathExtension(core::string("a/b"), core::string("png")), "a/b.png");
    // Without an extension no dot is added either.
    EXPECT_EQ(AppendPathExtension(core::string("a/b"), core::string()), "a/b");
}

TEST(PathText, FirstAndLastComponents)
{
    // A trailing separator is not skipped here: "a/b/" has an empty last component, whereas
    // RemoveLastPathComponent would still take "b" away.
    ExpectCases("GetLastPathComponent", GetLastPathComponent,
                {{"a/b/c", "c"}, {"c", "c"}, {"a/b/", ""}, {"/", ""}, {"", ""}});
    // Text without a separator is a single component, so nothing remains. In "/a" the first
    // component is the empty text before the slash.
    ExpectCases("RemoveFirstPathComponent", RemoveFirstPathComponent,
                {{"a/b/c", "b/c"}, {"/a", "a"}, {"abc", ""}, {"a/", ""}, {"", ""}});
    // The slash goes only if it is the single leading one and something follows it.
    ExpectCases("StripSingleLeadingSlash", StripSingleLeadingSlash,
                {{"/a", "a"}, {"/", "/"}, {"//a", "//a"}, {"a/", "a/"}, {"", ""}});
}

TEST(PathText, ConvertBackslashesInPlaceAnswersTheTerminator)
{
    char text[] = "a\\b\\\\c/d";
    char* end = ConvertBackslashesInPlace(text);
    EXPECT_STREQ(text, "a/b//c/d");
    // The answer points at the terminating zero, so a caller gets the length without measuring the
    // text again.
    EXPECT_EQ(end, text + std::strlen(text));
    EXPECT_EQ(ConvertBackslashesInPlace(nullptr), nullptr);
}

TEST(PathText, ConvertSeparatorsToForwardSlashesKeepsEverythingElse)
{
    for (const auto& [in, out] : {std::pair<const char*, const char*>{"Props\\Crates\\small", "Props/Crates/small"},
                                  {"already/forward", "already/forward"},
                                  {"", ""},
                                  {"\\\\", "//"}})
    {
        core::string path = in;
        ConvertSeparatorsToForwardSlashes(path);
        EXPECT_EQ(path, out) << in;
    }
    // The length is given because a plain C string would end at the zero after two characters; the
    // second backslash lies behind it.
    core::string embedded("a\\\0b\\", 5);
    ConvertSeparatorsToForwardSlashes(embedded);
    EXPECT_EQ(embedded, core::string("a/\0b/", 5)) << "past an embedded terminator too";
}

TEST(PathText, SkipPathPrefix)
{
    const char* text = "Assets//Resources/x";
    // The separators after the match are skipped too: 6 for the name and 2 slashes make 8.
    EXPECT_EQ(SkipPathPrefix(text, "Assets", 6, true), text + 8);
    // With true the prefix has to stand at the start. No match answers the same pointer, which is
    // how a caller recognises it.
    EXPECT_EQ(SkipPathPrefix(text, "Resources", 9, true), text);
    // With false the match may lie further in: it starts at 8, is 9 long, and one slash follows,
    // which makes 18.
    EXPECT_EQ(SkipPathPrefix(text, "Resources", 9, false), text + 18);
    EXPECT_EQ(SkipPathPrefix(text, "Missing", 7, false), text);
    // Only prefixLength bytes of the prefix count.
    EXPECT_EQ(SkipPathPrefix(text, "AssetsXYZ", 6, true), text + 8);
    // A text shorter than the prefix does not match.
    const char* shortText = "Ass";
    // The given length is that of the prefix, so the comparison has to stop at the end of the
    // shorter text and not read 6 characters of it.
    EXPECT_EQ(SkipPathPrefix(shortText, "Assets", 6, true), shortText);
    EXPECT_EQ(SkipPathPrefix(shortText, "Assets", 6, false), shortText);
}

TEST(PathText, RebasePathSwapsTheBaseWithoutComparingIt)
{
    // The base has 8 characters, so "/file.txt" is left and is joined to the new base.
    EXPECT_EQ(RebasePath(core::string("old/base/file.txt"), core::string("old/base"), core::string("new")),
              "new/file.txt");
    // Backslashes in the result are converted, and the separators on both sides of the seam become
    // one.
    EXPECT_EQ(RebasePath(core::string("old\\base\\file.txt"), core::string("old\\base"), core::string("new\\dir\\")),
              "new/dir/file.txt");
    // The prefix is not compared: the first characters go whatever they are.
    EXPECT_EQ(RebasePath(core::string("xyz/file"), core::string("abc"), core::string("root")), "root/file");
    // Nothing is left after the cut, so the new base comes back without a separator.
    EXPECT_EQ(RebasePath(core::string("base"), core::string("base"), core::string("root")), "root");
}

TEST(PathText, RebasePathKeepsAPathShorterThanTheBase)
{
    ConsoleCapture console;
    LogCapture log;
    // The path has 3 characters and the base 11, so there is nothing to cut. The path comes back
    // untouched, with its backslash still in place.
    EXPECT_EQ(RebasePath(core::string("a\\b"), core::string("longer/base"), core::string("root")), "a\\b");
    EXPECT_EQ(log.CountContaining("shorter than the base", kLogTypeWarning), 1u);
}
