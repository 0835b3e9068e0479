#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include "Runtime/Textures/Codecs/ImageCodecs.h"
#include "Tests/Classes/RunGuard.h"

extern char** environ;

// Replaces the one occurrence of a text; the player's content must still hold it.
inline std::string ReplacedOnce(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// Plays a scene source in the built player: the project's content with some data sources replaced is
// built by the test content builder into a scratch folder, then the test player runs it headless with
// a replay and, when asked, saves a frame as PNG. The run's log and the frame's pixels are handed back.
class ScenePlayHarness
{
public:
    struct Frame
    {
        int width = 0;
        int height = 0;
        std::vector<uint8_t> rgba; // the top row first
        const uint8_t* Pixel(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
        // Red, green and blue of the pixel at (x, y) counted from the bottom left, as the canvas counts.
        std::vector<int> RgbFromBottom(int x, int y) const
        {
            const uint8_t* pixel = Pixel(x, height - 1 - y);
            return {pixel[0], pixel[1], pixel[2]};
        }
    };
    struct Play
    {
        int status = -1; // exit status; 128 + signal when killed
        std::string log; // standard output and error together
        Frame frame;     // empty without a screenshot
    };

    ScenePlayHarness(const char* player, const char* contentTool, const char* contentFolder)
        : m_Player(player), m_ContentTool(contentTool), m_ContentFolder(contentFolder)
    {
        m_Scratch = std::filesystem::temp_directory_path() / ("tavix-scene-" + std::to_string(getpid()) + "-" + std::to_string(++s_Runs));
        std::filesystem::remove_all(m_Scratch);
        std::filesystem::create_directories(m_Scratch);
    }
    ~ScenePlayHarness() { std::filesystem::remove_all(m_Scratch); }
    ScenePlayHarness(const ScenePlayHarness&) = delete;
    ScenePlayHarness& operator=(const ScenePlayHarness&) = delete;

    static std::string ReadText(const std::filesystem::path& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // The frame N of the first "<mark>... at frame N" line of a log, -1 without one.
    static int FrameOf(const std::string& log, const std::string& mark)
    {
        const size_t at = log.find(mark);
        if (at == std::string::npos)
            return -1;
        const size_t frameAt = log.find("at frame ", at);
        int frame = -1;
        if (frameAt != std::string::npos)
            std::sscanf(log.c_str() + frameAt, "at frame %d", &frame);
        return frame;
    }

    // A replay's touch of finger 0 at (x, y), y counted from the top: it begins in the frame and ends in
    // the next; the two events end in commas.
    static std::string TapEvents(int frame, int x, int y)
    {
        const std::string at = R"(, "finger": 0, "x": )" + std::to_string(x) + R"(, "y": )" + std::to_string(y) + "},";
        return R"({"frame": )" + std::to_string(frame) + R"(, "type": "touchBegan")" + at + R"({"frame": )" + std::to_string(frame + 1) +
               R"(, "type": "touchEnded")" + at;
    }

    // A horizontal swipe of finger 0 along row y (from the top): the press in the frame, a move in each
    // of the next `steps` frames reaching toX in even strides, the release in the frame after; the
    // events end in commas.
    static std::string SwipeEvents(int frame, int fromX, int toX, int y, int steps = 6)
    {
        std::string events;
        for (int step = 0; step <= steps + 1; ++step)
        {
            const char* type = step == 0 ? "touchBegan" : step <= steps ? "touchMoved" : "touchEnded";
            const int x = fromX + (toX - fromX) * std::min(step, steps) / steps;
            events += R"({"frame": )" + std::to_string(frame + step) + R"(, "type": ")" + type + R"(", "finger": 0, "x": )" + std::to_string(x) +
                      R"(, "y": )" + std::to_string(y) + "},";
        }
        return events;
    }

    // How often the part stands in the text (a log's lines, say), not overlapping.
    static size_t CountIn(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++count;
        return count;
    }

    // A file of the test's own copied into the content (a texture's image, say) before it is built.
    void AddContentFile(const std::filesystem::path& source, const std::string& relativePath)
    {
        m_ContentFiles.emplace_back(source, relativePath);
    }

    // A folder of generated scene sources the content builder reads beside the content's data (the
    // level tool's output), for the builds that follow.
    void UseGeneratedFolder(const std::filesystem::path& folder) { m_GeneratedFolder = folder; }

    // The content's data sources with these replaced (file stem -> JSON text), the script images
    // added after the engine API's in the manager's list; false with the builder's log when it failed.
    bool Build(std::map<std::string, std::string> sources, const std::vector<std::string>& images, std::string& log)
    {
        const std::filesystem::path content = m_Scratch / "Content";
        std::filesystem::copy(m_ContentFolder, content, std::filesystem::copy_options::recursive);
        for (const auto& [source, relativePath] : m_ContentFiles)
        {
            std::filesystem::create_directories((content / relativePath).parent_path());
            std::filesystem::copy_file(source, content / relativePath, std::filesystem::copy_options::overwrite_existing);
        }
        std::string managers = ReadText(content / "Data" / "globalgamemanagers.json");
        const std::string list = R"("m_AssemblyNames": ["TavixEngine.dll")";
        std::string added;
        for (const std::string& image : images)
            added += R"(, ")" + image + R"(")";
        const size_t at = managers.find(list);
        if (at == std::string::npos)
        {
            log = "the content's manager list has changed its form";
            return false;
        }
        managers.insert(at + list.size(), added);
        sources.emplace("globalgamemanagers", managers);
        for (const auto& [stem, text] : sources)
            std::ofstream(content / "Data" / (stem + ".json"), std::ios::trunc) << text;
        std::vector<std::string> arguments = {m_ContentTool, "--content", content.string(), "--out", DataFolder().string()};
        if (!m_GeneratedFolder.empty())
            arguments.insert(arguments.end(), {"--generated", m_GeneratedFolder.string()});
        const Play built = Launch(arguments);
        log = built.log;
        return built.status == 0;
    }

    // Build with a scene folder's "globalgamemanagers.assets.json" and "level0.json" as the sources.
    bool BuildSceneFolder(const std::filesystem::path& folder, const std::vector<std::string>& images, std::string& log)
    {
        std::map<std::string, std::string> sources;
        for (const char* stem : {"globalgamemanagers.assets", "level0"})
            sources[stem] = ReadText(folder / (std::string(stem) + ".json"));
        return Build(sources, images, log);
    }

    // Plays the built data with the replay (JSON events); a screenshot frame > 0 saves that frame.
    // Further player options follow the harness's own.
    Play Run(const std::string& replay, int screenshotFrame = 0, const std::vector<std::string>& options = {})
    {
        const std::filesystem::path replayFile = m_Scratch / "replay.json";
        std::ofstream(replayFile, std::ios::trunc) << replay;
        std::vector<std::string> replayOptions = {"--headless", "--input", replayFile.string()};
        replayOptions.insert(replayOptions.end(), options.begin(), options.end());
        return RunWithOptions(replayOptions, screenshotFrame);
    }

    // Plays the built data with these player options alone (no replay of the harness's own); a
    // screenshot frame > 0 saves that frame.
    Play RunWithOptions(const std::vector<std::string>& options, int screenshotFrame = 0)
    {
        std::vector<std::string> arguments = {m_Player, "--data", DataFolder().string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        const std::filesystem::path shot = m_Scratch / "frame.png";
        if (screenshotFrame > 0)
        {
            // A run that writes no shot must not hand back an earlier run's.
            std::filesystem::remove(shot);
            arguments.insert(arguments.end(), {"--screenshot", shot.string(), "--screenshot-frame", std::to_string(screenshotFrame)});
        }
        Play play = Launch(arguments);
        if (screenshotFrame > 0)
            play.frame = DecodePng(ReadText(shot));
        return play;
    }

    // A PNG's pixels, the top row first; empty when it does not decode.
    static Frame DecodePng(const std::string& bytes)
    {
        Frame frame;
        if (bytes.empty())
            return frame;
        PngDecoder decoder;
        decoder.SetMemorySource(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (decoder.IsFailed())
            return frame;
        const int width = decoder.GetWidth();
        const int height = decoder.GetHeight();
        std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
        if (!decoder.Decode(rgba.data(), width * 4, false, kTexFormatRGBA32))
            return frame;
        frame.width = width;
        frame.height = height;
        frame.rgba = std::move(rgba);
        return frame;
    }

    // A folder of the run's own, removed with the harness.
    const std::filesystem::path& Scratch() const { return m_Scratch; }

private:
    std::filesystem::path DataFolder() const { return m_Scratch / "Data"; }

    // Runs a tool with its output in a log file; a run past the guard's limit is killed and ends
    // the test.
    Play Launch(const std::vector<std::string>& arguments)
    {
        const std::filesystem::path logFile = m_Scratch / "run.log";
        const std::filesystem::path progressFile = m_Scratch / "progress";
        std::filesystem::remove(progressFile);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        const std::string progressEntry = std::string(RunGuard::kProgressVariable) + "=" + progressFile.string();
        std::vector<char*> environment;
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (std::strncmp(*entry, progressEntry.c_str(), std::strlen(RunGuard::kProgressVariable) + 1) != 0)
                environment.push_back(*entry);
        environment.push_back(const_cast<char*>(progressEntry.c_str()));
        environment.push_back(nullptr);
        pid_t child = -1;
        Play play;
        const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environment.data());
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0)
        {
            play.log = "could not start " + arguments[0];
            return play;
        }
        std::string killed;
        play.status = RunGuard::Wait(child, arguments, progressFile, killed);
        play.log = ReadText(logFile);
        if (!killed.empty())
            RunGuard::ReportKilled(killed, play.log);
        return play;
    }

    static inline int s_Runs = 0;
    std::string m_Player;
    std::string m_ContentTool;
    std::filesystem::path m_ContentFolder;
    std::filesystem::path m_Scratch;
    std::vector<std::pair<std::filesystem::path, std::string>> m_ContentFiles;
    std::filesystem::path m_GeneratedFolder;
};

// An environment variable set for one scope (the players a test starts inherit it).
class ScopedVariable
{
public:
    ScopedVariable(const char* name, const std::string& value) : m_Name(name)
    {
        if (const char* old = std::getenv(name))
            m_Old = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable()
    {
        if (m_Old)
            setenv(m_Name.c_str(), m_Old->c_str(), 1);
        else
            unsetenv(m_Name.c_str());
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::string m_Name;
    std::optional<std::string> m_Old;
};

// HOME pointed at a folder of the test's for one scope, so the player's library folder is the test's.
class ScopedHome : public ScopedVariable
{
public:
    explicit ScopedHome(const std::filesystem::path& home) : ScopedVariable("HOME", home.string()) {}
};
