#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "Runtime/FileSystem/Files/FileContents.h"
#include "Runtime/FileSystem/Files/PathOperations.h"
#include "Runtime/Services/CloudWebService/CloudClock.h"
#include "Runtime/Services/CloudWebService/CloudJobScheduler.h"

namespace CloudServiceTests
{
// The bound of every wait on the worker or a transfer.
constexpr auto kWaitBound = std::chrono::seconds(5);
// A fixed start far from 0, so that ids and expiry read like real ones.
constexpr int64_t kStartSeconds = 1800000000;

// The cloud service's clock, moved by the test.
class MovableClock
{
public:
    MovableClock()
    {
        Now().store(kStartSeconds);
        TavixEngine::CloudWebService::SetCloudClockSource([] { return Now().load(); });
    }
    ~MovableClock() { TavixEngine::CloudWebService::SetCloudClockSource(nullptr); }
    MovableClock(const MovableClock&) = delete;
    MovableClock& operator=(const MovableClock&) = delete;

    void Advance(int64_t seconds) { Now().fetch_add(seconds); }
    int64_t Seconds() const { return Now().load(); }

private:
    static std::atomic<int64_t>& Now()
    {
        static std::atomic<int64_t> now{kStartSeconds};
        return now;
    }
};

// A fresh folder under /tmp, removed with everything in it.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        char pattern[] = "/tmp/tavix-cloud-XXXXXX";
        const char* made = mkdtemp(pattern);
        m_Path = made != nullptr ? made : "";
    }
    ~TemporaryFolder()
    {
        if (!m_Path.empty())
            RemovePath(core::string(m_Path.c_str()));
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& Path() const { return m_Path; }
    core::string Core() const { return core::string(m_Path.c_str()); }

private:
    std::string m_Path;
};

// Waits until every job queued on the scheduler before this call has run.
inline bool DrainScheduler(TavixEngine::CloudWebService::ICloudJobScheduler& scheduler)
{
    std::atomic<bool> reached{false};
    scheduler.ScheduleJob([](void* flag) { static_cast<std::atomic<bool>*>(flag)->store(true); }, &reached);
    const auto end = std::chrono::steady_clock::now() + kWaitBound;
    while (!reached.load())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Runs step (a frame) until done answers true; false when the bound passed.
inline bool RunFramesUntil(const std::function<void()>& step, const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + kWaitBound;
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline std::string ReadWhole(const std::string& path)
{
    core::string text;
    if (!ReadTextFile(text, core::string(path.c_str())))
        return "<missing>";
    return std::string(text.data(), text.size());
}

inline bool WriteWhole(const std::string& path, const std::string& text)
{
    return WriteBytesToFile(text.data(), text.size(), core::string(path.c_str()));
}
} // namespace CloudServiceTests
