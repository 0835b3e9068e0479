#pragma once

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>

// The guard over a player or tool a test starts. A replay plays the same frames on any machine, so
// a slow machine only takes longer: the limit is there for a hang, and follows what the run plays
// with a wide allowance. A run past it is killed and the test ends on one line saying so, with
// the limit and the frames the player had played (it keeps the count in the file named by
// TAVIX_PROGRESS_FILE).
namespace RunGuard
{
// Start-up and loading, or a tool's whole run.
constexpr std::chrono::seconds kStartAllowance{180};
// A frame of the heaviest levels takes some 200 ms rasterised on one thread, the start scene's 50;
// a loaded machine takes twice as long or more.
constexpr std::chrono::milliseconds kFrameAllowance{500};

constexpr const char* kProgressVariable = "TAVIX_PROGRESS_FILE";

// A run killed by the guard; thrown so that the test ends on it rather than on what the run missed.
class Killed : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

inline std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The largest "frame" of a replay file: its last event, the quit that ends the run.
inline long long LastReplayFrame(const std::filesystem::path& replay)
{
    const std::string text = ReadText(replay);
    long long last = -1;
    const std::string key = "\"frame\"";
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + key.size()))
    {
        size_t value = text.find_first_not_of(" \t\r\n:", at + key.size());
        if (value != std::string::npos)
            last = std::max(last, std::atoll(text.c_str() + value));
    }
    return last;
}

// The frames a run plays by its options: the replay's last event, --frames, the screenshot frame,
// the data folder's demonstration; -1 when none says (a tool, --help).
inline long long PlannedFrames(const std::vector<std::string>& arguments)
{
    long long frames = -1;
    std::filesystem::path data;
    bool demonstration = false;
    for (size_t i = 1; i < arguments.size(); ++i)
    {
        const std::string& option = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (option == "--demo")
            demonstration = true;
        else if (option == "--data" && hasValue)
            data = arguments[i + 1];
        else if (option == "--input" && hasValue)
            frames = std::max(frames, LastReplayFrame(arguments[i + 1]));
        else if ((option == "--frames" || option == "--screenshot-frame") && hasValue)
            frames = std::max(frames, std::atoll(arguments[i + 1].c_str()));
    }
    if (demonstration && !data.empty())
        frames = std::max(frames, LastReplayFrame(data / "Replays" / "Demonstration.json"));
    return frames;
}

inline std::chrono::seconds LimitFor(long long frames)
{
    const auto playing = kFrameAllowance * std::max(frames, 0LL);
    return kStartAllowance + std::chrono::duration_cast<std::chrono::seconds>(playing);
}

// The frame the player last kept in its progress file; -1 before its first.
inline long long ReachedFrame(const std::filesystem::path& progress)
{
    const std::string text = ReadText(progress);
    return text.empty() ? -1 : std::atoll(text.c_str());
}

// "tavix-player killed after 2131 s, past its limit of 2130 s for 3900 frames, with 1200 frames
// played". The frames played are the player's own count: a replay without a quit plays on past its
// last event, which is all the limit was drawn from.
inline std::string KilledLine(const std::string& program, std::chrono::seconds after, std::chrono::seconds limit,
                              long long reached, long long planned)
{
    std::string line = std::filesystem::path(program).filename().string() + " killed after " +
                       std::to_string(after.count()) + " s, past its limit of " + std::to_string(limit.count()) + " s";
    line += planned >= 0 ? " for " + std::to_string(planned) + " frames" : std::string(" for start-up alone");
    line += reached >= 0 ? ", with " + std::to_string(reached) + " frames played" : std::string(", before its first frame");
    return line;
}

// The last lines of a run's log, for the failure's context.
inline std::string LogTail(const std::string& log, size_t lines = 20)
{
    size_t at = log.size();
    if (at > 0 && log[at - 1] == '\n')
        --at; // the last line's own end
    for (size_t found = 0; found < lines; ++found)
    {
        if (at == 0 || (at = log.rfind('\n', at - 1)) == std::string::npos)
            return log;
    }
    return log.substr(at + 1);
}

// Waits for the run started with these arguments; past the limit it is killed, and the line
// saying so is handed back (empty when it ended by itself). The status is 128 + the signal when
// a signal ended it.
inline int WaitWithin(pid_t child, std::chrono::seconds limit, const std::vector<std::string>& arguments,
                      const std::filesystem::path& progress, std::string& killed)
{
    killed.clear();
    const auto started = std::chrono::steady_clock::now();
    int raw = 0;
    while (waitpid(child, &raw, WNOHANG) == 0)
    {
        if (std::chrono::steady_clock::now() >= started + limit)
        {
            kill(child, SIGKILL);
            waitpid(child, &raw, 0);
            const auto after = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - started);
            killed = KilledLine(arguments.front(), after, limit, ReachedFrame(progress), PlannedFrames(arguments));
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

// The same within the limit of what the run plays.
inline int Wait(pid_t child, const std::vector<std::string>& arguments, const std::filesystem::path& progress, std::string& killed)
{
    return WaitWithin(child, LimitFor(PlannedFrames(arguments)), arguments, progress, killed);
}

// Ends the test on a killed run: its one line, then the log's end.
[[noreturn]] inline void ReportKilled(const std::string& killed, const std::string& log)
{
    throw Killed(killed + "\nthe run's last lines:\n" + LogTail(log));
}
} // namespace RunGuard
