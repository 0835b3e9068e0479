// The player preferences: Sync of 1,000 preferences (half integers, half texts) against the JSON
// library writing the same document and renaming it into place the same way (temporary file, fsync,
// rename: the floor of an atomic write); GetInt of a stored key against a std::map lookup of the
// converted key (the floor of a keyed lookup). Both write sides use the same folder (/dev/shm when
// there is one, so the disk's flush does not hide the difference).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Platform/Shell/UserDefaults.h"
#include "Runtime/Platform/iOS/PlayerPrefs.h"

namespace
{
constexpr int kPreferenceCount = 1000;

std::string BenchFolder()
{
    struct stat status = {};
    return stat("/dev/shm", &status) == 0 && S_ISDIR(status.st_mode) ? "/dev/shm" : "/tmp";
}

std::string KeyOf(int i)
{
    return "progress@level_" + std::to_string(i);
}

void Fill(UserDefaults& defaults)
{
    for (int i = 0; i < kPreferenceCount; ++i)
    {
        if (i % 2 == 0)
            defaults.SetInteger(KeyOf(i), i * 37);
        else
            defaults.SetString(KeyOf(i), "value of preference " + std::to_string(i));
    }
}

void BM_PlayerPrefsSync(benchmark::State& state)
{
    UserDefaults defaults;
    std::string error;
    const std::string file = BenchFolder() + "/tavix-bench-prefs-" + std::to_string(getpid()) + ".json";
    defaults.SetStorageFile(file, error);
    Fill(defaults);
    for (auto _ : state)
    {
        if (!defaults.Synchronize(error))
            state.SkipWithError(error.c_str());
    }
    std::remove(file.c_str());
}
BENCHMARK(BM_PlayerPrefsSync)->Unit(benchmark::kMicrosecond);

void BM_RapidJsonWriteAndRename(benchmark::State& state)
{
    UserDefaults defaults;
    Fill(defaults);
    const UserDefaults::Dictionary values = defaults.OwnValues();
    const std::string file = BenchFolder() + "/tavix-bench-peer-" + std::to_string(getpid()) + ".json";
    const std::string temporary = file + ".tmp";
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        for (const auto& [key, value] : values)
        {
            writer.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
            if (const int64_t* integer = std::get_if<int64_t>(&value))
                writer.Int64(*integer);
            else
            {
                const std::string& text = std::get<std::string>(value);
                writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
            }
        }
        writer.EndObject();
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const bool ok = fd >= 0 && write(fd, buffer.GetString(), buffer.GetSize()) == static_cast<ssize_t>(buffer.GetSize()) &&
                        fsync(fd) == 0;
        if (fd >= 0)
            close(fd);
        if (!ok || std::rename(temporary.c_str(), file.c_str()) != 0)
            state.SkipWithError("write failed");
    }
    std::remove(file.c_str());
}
BENCHMARK(BM_RapidJsonWriteAndRename)->Unit(benchmark::kMicrosecond);

void BM_PlayerPrefsGetInt(benchmark::State& state)
{
    // The standard store keeps its own file for the run: the user's preferences stay untouched.
    std::string error;
    const std::string file = BenchFolder() + "/tavix-bench-standard-" + std::to_string(getpid()) + ".json";
    UserDefaults::Standard().SetStorageFile(file, error);
    // Stored through the preferences, so under the converted keys the reads look up.
    for (int i = 0; i < kPreferenceCount; ++i)
    {
        const core::string key = core::ToCore(KeyOf(i));
        if (i % 2 == 0)
            PlayerPrefs::SetInt(key, i * 37);
        else
            PlayerPrefs::SetString(key, core::ToCore("value of preference " + std::to_string(i)));
    }
    const core::string key = core::ToCore(KeyOf(500));
    if (PlayerPrefs::GetInt(key, -1) != 500 * 37)
        state.SkipWithError("the stored preference is not found");
    int64_t sum = 0;
    for (auto _ : state)
    {
        sum += PlayerPrefs::GetInt(key, -1);
        benchmark::DoNotOptimize(sum);
    }
    for (int i = 0; i < kPreferenceCount; ++i)
    {
        std::string converted = KeyOf(i);
        std::replace(converted.begin(), converted.end(), '@', '_');
        UserDefaults::Standard().RemoveKey(converted);
    }
    std::remove(file.c_str());
}
BENCHMARK(BM_PlayerPrefsGetInt);

void BM_MapLookupOfConvertedKey(benchmark::State& state)
{
    std::map<std::string, int64_t> values;
    for (int i = 0; i < kPreferenceCount; ++i)
    {
        std::string key = KeyOf(i);
        std::replace(key.begin(), key.end(), '@', '_');
        values.emplace(key, i * 37);
    }
    const core::string key = core::ToCore(KeyOf(500));
    int64_t sum = 0;
    for (auto _ : state)
    {
        std::string converted = core::ToStd(key);
        std::replace(converted.begin(), converted.end(), '@', '_');
        auto found = values.find(converted);
        sum += found != values.end() ? found->second : -1;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MapLookupOfConvertedKey);
} // namespace
