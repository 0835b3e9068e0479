/*
 * Compares device answers with values the tests work out from sysconf, uname and the shell, and
 * checks the conversions against fixed numbers. The shell's model override is shared state, so it
 * is cleared with null after use. The vendor identifier is tested on a private file first, then
 * through the shell and player calls, which must agree.
 */
#include <gtest/gtest.h>

#include <sys/utsname.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellLanguage.h"
#include "Platform/Shell/ShellFolders.h"
#include "Runtime/Platform/iOS/SystemInfo.h"
#include "Runtime/Player/PlayerDeviceStrings.h"

TEST(SystemInfo, VideoMemoryEstimateIsAQuarterOfTheNextPowerOfTwo)
{
    // 1536 rounds up to 2048, a quarter of which is 512; 2048 is already a power of two and also
    // gives 512. For 1 the whole-number quarter is 0, and zero or negative memory gives 0 as well.
    const std::pair<int, int> cases[] = {{1000, 256}, {1536, 512}, {2048, 512}, {3000, 1024}, {1, 0}, {4, 1}, {0, 0}, {-5, 0}};
    for (const auto& [memory, estimate] : cases)
        EXPECT_EQ(VideoMemoryEstimateForSystemMemory(memory), estimate) << memory;
    EXPECT_EQ(GetVideoMemoryEstimate(), VideoMemoryEstimateForSystemMemory(GetSystemMemoryInfo()));
}

TEST(SystemInfo, MemoryFromTheSystemAndFromMeminfo)
{
    // Widened before multiplying, so the byte count does not overflow where long has 32 bits.
    const long long bytes = static_cast<long long>(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
    EXPECT_EQ(GetSystemMemoryInfo(), static_cast<int>(bytes >> 20));
    // 1572864 kB / 1024 = 1536 MB; with no MemTotal line, or no text at all, the answer is 0.
    EXPECT_EQ(SystemMemoryFromMeminfo("MemTotal:        1572864 kB\nMemFree: 10 kB\n"), 1536);
    EXPECT_EQ(SystemMemoryFromMeminfo("MemFree: 10 kB\n"), 0);
    EXPECT_EQ(SystemMemoryFromMeminfo(nullptr), 0);
}

TEST(SystemInfo, SystemProcessorAndDeviceAnswers)
{
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(GetOperatingSystemText(), core::string(names.sysname) + " " + names.release);
    EXPECT_EQ(GetProcessorTypeName(), core::string(names.machine));
    EXPECT_EQ(GetProcessorFrequencyMHz(), 0);
    EXPECT_EQ(GetSystemLanguage(), ShellSystemLanguage());

    ShellSetDeviceModel("iPhone9,3");
    EXPECT_TRUE(IsIPhoneDevice());
    EXPECT_STREQ(PlayerDeviceModel(), "iPhone9,3");
    ShellSetDeviceModel(nullptr);
    EXPECT_FALSE(IsIPhoneDevice());

    // Starts with stale values, so the checks prove that the call overwrites both fields.
    AdvertisingIdentifierRecord record{core::string("stale"), true};
    EXPECT_TRUE(GetAdvertisingIdentifier(record));
    EXPECT_EQ(record.identifier, "");
    EXPECT_FALSE(record.trackingEnabled);
}

TEST(ShellFolders, DocumentsBesideTheLibraryAndAVendorIdentifierThatLasts)
{
    const std::string library = ShellLibraryDirectory();
    const std::string documents = ShellDocumentsDirectory();
    if (!library.empty())
    {
        EXPECT_EQ(documents, library.substr(0, library.rfind('/')) + "/Documents");
    }
    EXPECT_EQ(PlayerDocumentsDirectory(), core::string(documents.c_str()));
    EXPECT_EQ(PlayerCachesDirectory(), core::string(ShellCachesDirectory()));

    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("tavix-vendor-" + std::to_string(getpid()));
    fs::remove_all(folder);
    // The Library folder does not exist yet, so storing the identifier has to create its parent
    // folders too.
    const core::string file((folder / "Library" / "VendorIdentifier").string().c_str());
    const core::string first = LoadOrCreateVendorIdentifier(file);
    ASSERT_EQ(first.size(), 36u);
    EXPECT_EQ(first[8], '-');
    EXPECT_EQ(first[14], '4') << "a version-4 UUID";
    EXPECT_EQ(LoadOrCreateVendorIdentifier(file), first) << "kept for later runs";

    // The temporary stream closes at the end of this statement, so the bad text is on disk before
    // the next load replaces it.
    std::ofstream(file.c_str()) << "not an identifier";
    const core::string replaced = LoadOrCreateVendorIdentifier(file);
    EXPECT_NE(replaced, first);
    EXPECT_EQ(LoadOrCreateVendorIdentifier(file), replaced);
    fs::remove_all(folder);

    EXPECT_EQ(std::string(ShellVendorIdentifier()).size(), 36u);
    EXPECT_STREQ(PlayerVendorIdentifier(), ShellVendorIdentifier());
}
