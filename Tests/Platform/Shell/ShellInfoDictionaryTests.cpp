/*
 * Checks how an information property list and a provisioning profile in a bundle resource folder
 * become the shell's answers about identifier, version, launch storyboard, install mode and
 * installer name. The folder tests write a file, call Use() to point the shell at the folder, and
 * query after that. The parser tests pass bytes straight in and need no folder. The folder and the
 * log function are settings shared by the whole process, so both go back to null.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <vector>
#include <unistd.h>

#include "Platform/Shell/ShellInfoDictionary.h"

namespace
{
namespace fs = std::filesystem;

// A bundle resource folder of its own for one test; the shell points back at nothing afterwards.
class BundleFolder : public testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test name together keep this path apart from that of another test
        // or of a second run at the same time.
        m_Folder = fs::temp_directory_path() / ("tavix-bundle-" + std::to_string(getpid()) + "-" +
                                                testing::UnitTest::GetInstance()->current_test_info()->name());
        // Leftovers of an aborted run may have the same name. Removing a folder that does not
        // exist is no error.
        fs::remove_all(m_Folder);
        fs::create_directories(m_Folder);
    }
    void TearDown() override
    {
        // The shell lets go of the folder before it is deleted.
        ShellSetBundleResourceFolder(nullptr);
        fs::remove_all(m_Folder);
    }
    void Write(const char* name, const std::string& bytes)
    {
        // The temporary stream closes at the end of the statement, so the bytes are flushed before
        // the caller goes on to Use(). Binary mode keeps them unchanged.
        std::ofstream(m_Folder / name, std::ios::binary) << bytes;
    }
    // Tests that rewrite a file call this again before they query.
    void Use() { ShellSetBundleResourceFolder(m_Folder.c_str()); }

    fs::path m_Folder;
};

std::string Profile(const std::string& dictionaryBody)
{
    // A signed profile carries its property list between binary bytes.
    static const char kLeading[] = "\x30\x82\x01\x02junk\0bytes";
    // The zero byte inside the literal is kept and only the terminator is left out, so a search
    // that stops at a zero would not reach the property list. The tail is given its length of 4
    // for the same reason, having a zero as its second byte.
    return std::string(kLeading, sizeof(kLeading) - 1) + "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" +
           "<plist version=\"1.0\"><dict>" + dictionaryBody + "</dict></plist>" + std::string("\xA0\x00\x31\xff", 4);
}
} // namespace

TEST_F(BundleFolder, TheWrittenDictionaryAnswersTheBundleQueries)
{
    InfoDictionary written;
    written.strings = {{"CFBundleIdentifier", "com.tavix.puzzle"},
                       {"CFBundleShortVersionString", "1.2"},
                       {"CFBundleVersion", "42"},
                       {"UILaunchStoryboardName", "LaunchScreen"}};
    written.booleans = {{"UIStatusBarHidden", true}};
    written.stringLists = {{"UISupportedInterfaceOrientations", {"UIInterfaceOrientationPortrait"}}};
    std::string error;
    // The file comes from WriteInfoDictionary() itself, so the comparisons below check a full
    // round trip of strings, booleans and lists.
    ASSERT_TRUE(WriteInfoDictionary(written, (m_Folder / kInfoDictionaryFileName).string(), error)) << error;
    Use();

    EXPECT_EQ(ShellInfoDictionary().booleans, written.booleans);
    EXPECT_EQ(ShellInfoDictionary().stringLists, written.stringLists);
    ASSERT_NE(ShellLaunchStoryboardName(), nullptr);
    EXPECT_STREQ(ShellLaunchStoryboardName(), "LaunchScreen");
    ApplicationInfo info;
    EXPECT_EQ(ShellBundleIdentifier(info), "com.tavix.puzzle");
    EXPECT_EQ(ShellBundleVersion(info), "1.2") << "the short version first";
    EXPECT_EQ(info.bundleIdentifier, "com.tavix.puzzle") << "kept in the caller's record";

    written.strings.erase("CFBundleShortVersionString");
    written.strings.erase("UILaunchStoryboardName");
    // With the two keys gone, the version falls back to CFBundleVersion and the storyboard name is
    // null, not an empty string.
    ASSERT_TRUE(WriteInfoDictionary(written, (m_Folder / kInfoDictionaryFileName).string(), error));
    Use();
    // A new record, because the first was filled by the earlier queries and could answer from what
    // it holds.
    ApplicationInfo second;
    EXPECT_EQ(ShellBundleVersion(second), "42");
    EXPECT_EQ(ShellLaunchStoryboardName(), nullptr);
}

TEST(InfoDictionary, BadBytesGiveNoDictionaryAndAReason)
{
    // A hundred arrays inside one another, none of them closed, have to end in an ordinary
    // failure.
    std::string nested = "<plist>";
    for (int i = 0; i < 100; ++i)
        nested += "<array>";
    // The second entry starts with a zero byte, so its length of 11 is spelled out: four bytes and
    // the seven of "garbage". The fourth is well formed but has an array at its root, where a
    // dictionary is required.
    const std::string cases[] = {
        "",
        std::string("\x00\xff\x13\x37garbage", 11),
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.",
        "<plist version=\"1.0\"><array><string>a</string></array></plist>",
        "bplist00\xd1\x01\x02",
        nested,
    };
    for (const std::string& bytes : cases)
    {
        InfoDictionary dictionary;
        // An old entry shows that a failed parse also empties the output, so a caller cannot go on
        // with stale values.
        dictionary.strings["stale"] = "value";
        std::string error;
        EXPECT_FALSE(ParseInfoDictionary(bytes.data(), bytes.size(), dictionary, error)) << bytes.substr(0, 40);
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(dictionary.strings.empty());
    }
}

std::vector<std::string>& LoggedLines()
{
    // The log lambda captures nothing, so the lines it collects need static storage.
    static std::vector<std::string> s_Lines;
    return s_Lines;
}

TEST_F(BundleFolder, AMissingTruncatedOrOversizedDictionaryLeavesTheQueriesEmpty)
{
    LoggedLines().clear();
    ShellSetInfoDictionaryLogFunction([](const char* line) { LoggedLines().push_back(line); });
    Use();
    ApplicationInfo info;
    // Nothing has been written yet. Two queries follow one Use(), but the count of three lines at
    // the end leaves just one for this file, so a failure is logged once and not per query.
    EXPECT_EQ(ShellBundleIdentifier(info), "");
    EXPECT_EQ(ShellLaunchStoryboardName(), nullptr);

    // The identifier itself is complete, but the dictionary is not closed. No partial answer is
    // given.
    Write(kInfoDictionaryFileName, "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.x</string>");
    Use();
    EXPECT_EQ(ShellBundleIdentifier(info), "");

    // Valid, but past the read limit: refused without reading it.
    std::string large = "<plist version=\"1.0\"><dict><key>CFBundleIdentifier</key><string>com.big</string><key>pad</key><string>";
    // The padding alone fills the limit, so the tags around it push the file over.
    large += std::string(kMaxInfoDictionarySize, 'p') + "</string></dict></plist>";
    Write(kInfoDictionaryFileName, large);
    Use();
    EXPECT_EQ(ShellBundleIdentifier(info), "");
    EXPECT_TRUE(ShellInfoDictionary().strings.empty());

    // Taken away before the checks, since a failing ASSERT leaves the function and would keep the
    // log function set for later tests.
    ShellSetInfoDictionaryLogFunction(nullptr);
    ASSERT_EQ(LoggedLines().size(), 3u) << "one line per refused file";
    EXPECT_NE(LoggedLines()[0].find("cannot be opened"), std::string::npos) << LoggedLines()[0];
    EXPECT_EQ(LoggedLines()[1], "Info dictionary: Info.plist: not an XML property list");
    EXPECT_NE(LoggedLines()[2].find("more than the 1048576 read"), std::string::npos) << LoggedLines()[2];
}

TEST(InstallMode, ProfilesGiveTheirModes)
{
    const std::string devices = "<key>ProvisionedDevices</key><array><string>00008030-001</string></array>";
    struct Case
    {
        std::string bytes;
        int32_t mode;
    };
    // The rows show the order of the rules. ProvisionsAllDevices wins even over a device list.
    // Without it, an empty or absent list means store. With devices listed, get-task-allow
    // separates developer from ad hoc, and its absence counts as false. A string can stand for a
    // boolean: "YES" is true, "no" is false.
    const Case cases[] = {
        {Profile("<key>ProvisionsAllDevices</key><true/>" + devices), kInstallModeEnterprise},
        {Profile("<key>ProvisionedDevices</key><array/>"), kInstallModeStore},
        {Profile("<key>Name</key><string>store</string>"), kInstallModeStore},
        {Profile(devices + "<key>Entitlements</key><dict><key>get-task-allow</key><true/></dict>"), kInstallModeDeveloper},
        {Profile(devices + "<key>Entitlements</key><dict><key>get-task-allow</key><false/></dict>"), kInstallModeAdHoc},
        {Profile(devices), kInstallModeAdHoc},
        {Profile("<key>ProvisionsAllDevices</key><string>YES</string>"), kInstallModeEnterprise},
        {Profile("<key>ProvisionsAllDevices</key><string>no</string>"), kInstallModeStore},
        // "<plist" at the very start: the scan before it passes over nothing.
        {"<plist version=\"1.0\"><dict/></plist>", kInstallModeUnknown},
        // No closing tag: the rest is the body and the closing tag is added.
        {"xx<plist version=\"1.0\"><dict><key>ProvisionsAllDevices</key><true/></dict>", kInstallModeEnterprise},
        {"xx<plist version=\"1.0\"><dict><key>Name</key><str", kInstallModeUnknown},
        {"no property list in here", kInstallModeUnknown},
        {std::string("\x00\x01<plist\xff\xfe</plist>", 19), kInstallModeUnknown},
        {"", kInstallModeUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InstallModeFromProfile(c.bytes.data(), c.bytes.size()), c.mode) << c.bytes.substr(0, 120);
}

TEST_F(BundleFolder, InstallModeAndInstallerNameOfTheBundle)
{
    Use();
    ApplicationInfo none;
    EXPECT_EQ(ShellInstallMode(none), kInstallModeUnknown);
    EXPECT_EQ(ShellInstallerName(none), "");

    Write(kProvisioningProfileFileName, Profile("<key>ProvisionedDevices</key><array/>"));
    Use();
    // Asked from two threads at once: one answer.
    auto other = std::async(std::launch::async, [] {
        // Its own record, so the two threads share only what the shell holds.
        ApplicationInfo info;
        return ShellInstallMode(info);
    });
    ApplicationInfo info;
    EXPECT_EQ(ShellInstallMode(info), kInstallModeStore);
    // get() also waits for the other thread, so it is finished before the profile and the folder
    // setting change below.
    EXPECT_EQ(other.get(), kInstallModeStore);
    EXPECT_EQ(ShellInstallerName(info), "Apple Store");

    // One byte past the limit gives the same answer as having no profile.
    Write(kProvisioningProfileFileName, std::string(kMaxProvisioningProfileSize + 1, '<'));
    Use();
    ApplicationInfo large;
    EXPECT_EQ(ShellInstallMode(large), kInstallModeUnknown);
}
