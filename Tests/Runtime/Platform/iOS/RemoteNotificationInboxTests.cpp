/*
 * Drops payload files into a temporary folder, polls the inbox and checks which notifications
 * arrive, in what order, and what is left on disk. Delivered files are deleted, while refused ones
 * are renamed and logged, so a second poll finds no work. A separate test ties the calendar
 * table's size to the kernel release.
 */
#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "Runtime/Platform/iOS/Notifications.h"
#include "Runtime/Platform/iOS/RemoteNotificationInbox.h"
#include "Tests/Common/LogCapture.h"

namespace fs = std::filesystem;

TEST(RemoteNotificationInbox, PayloadsAreHandedOverInNameOrderAndBadFilesSetAside)
{
    const fs::path folder = fs::temp_directory_path() / ("tavix-inbox-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Written before 1.json, so delivery in creation order would fail the checks below.
    std::ofstream(folder / "2.json") << R"({"aps": {"alert": "second"}})";
    std::ofstream(folder / "1.json") << R"({"aps": {"alert": "first", "badge": 1}, "id": "x"})";
    // Three ways to be refused: JSON cut short here, valid JSON whose top level is an array in
    // 4.json, and one byte over the size limit in 5.json.
    std::ofstream(folder / "3.json") << R"({"aps": )";
    std::ofstream(folder / "4.json") << R"(["not", "an", "object"])";
    std::ofstream(folder / "note.txt") << "ignored";
    std::ofstream(folder / "5.json") << std::string(kMaxRemotePayloadSize + 1, ' ');

    LogCapture log;
    RemoteNotificationInbox inbox(folder.string());
    // The received list is read through free functions, not the inbox, and may already hold
    // entries, so indexes are taken relative to this count.
    const size_t before = GetReceivedRemoteNotificationCount();
    EXPECT_EQ(inbox.Poll(), 2);
    ASSERT_EQ(GetReceivedRemoteNotificationCount(), before + 2);
    EXPECT_EQ(GetReceivedRemoteNotification(before)->alertBody, "first");
    EXPECT_EQ(GetReceivedRemoteNotification(before)->userInfo->Find("id")->GetString(), "x");
    EXPECT_EQ(GetReceivedRemoteNotification(before + 1)->alertBody, "second");

    EXPECT_FALSE(fs::exists(folder / "1.json"));
    EXPECT_FALSE(fs::exists(folder / "2.json"));
    for (const char* rejected : {"3.json", "4.json", "5.json"})
    {
        EXPECT_TRUE(fs::exists(folder / (std::string(rejected) + ".rejected"))) << rejected;
        EXPECT_EQ(log.CountContaining((folder / rejected).string() + " was not delivered"), 1u) << rejected;
    }
    EXPECT_TRUE(fs::exists(folder / "note.txt"));
    // Nothing left to read: nothing handed over, nothing logged again.
    EXPECT_EQ(inbox.Poll(), 0);
    EXPECT_EQ(GetReceivedRemoteNotificationCount(), before + 2);
    EXPECT_EQ(log.CountContaining("was not delivered"), 3u);
    fs::remove_all(folder);
}

// The table's size hangs on the system version, here the kernel's release text ("6.1.0-13-amd64"
// and the like): read numerically, it is never an error.
TEST(CalendarTable, SystemVersionWithASuffixIsReadWithoutAnError)
{
    LogCapture log;
    const int count = GetCalendarIdentifierCount();
    EXPECT_EQ(log.Count(), 0u) << (log.Count() > 0 ? log.Entries()[0].message : "");
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    constexpr int kNewCalendarsMajor = 4;
    // atoi stops at the first character that is not a digit, so "6.1.0-13-amd64" gives 6 and
    // expects 11 entries; a 3.x kernel expects 7.
    EXPECT_EQ(count, std::atoi(names.release) >= kNewCalendarsMajor ? 11 : 7) << names.release;
    EXPECT_NE(CalendarIdentifierForValue(count - 1), nullptr);
}
