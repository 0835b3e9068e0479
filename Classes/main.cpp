// Process entry of the player.
//   tavix-player [--data DIR] [--headless] [--frames N] [--input FILE] [--demo] [--device-model NAME] [--screenshot FILE.png]
//                [--screenshot-frame N] [--supersize N] [--audio-capture FILE.wav] [--report-tag TAG] [--rendering-api NAME]
//                [--help] [--version]
//                [engine options]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "BuildRevision.h"
#include "Classes/TavixAppController.h"
#include "Platform/Shell/ShellDevice.h"
#include "Platform/Shell/ShellSignals.h"
#include "Platform/Shell/UncaughtException.h"
#include "Platform/Shell/RenderingAPI.h"
#include "Runtime/Foundation/Utilities/Version.h"
#include "Runtime/Player/Startup/PlayerStartup.h"

namespace
{
// The options by what they are for; engine options are single-dash words the engine reads itself.
constexpr const char* kUsageLines[] = {
    "usage: tavix-player [options] [engine options]",
    "",
    "What to play:",
    "  --data DIR            the data folder (default: \"Data\" next to this executable)",
    "  --demo                without a display, replay the bundled demonstration headless on preferences of its own",
    "  --input FILE          replay the input events of a JSON file",
    "  --frames N            run N player loops (the start frame included), then quit",
    "  --device-model NAME   answer the device queries as the model NAME (\"iPhone9,3\") instead of this machine",
    "",
    "How to draw:",
    "  --headless            no window: draw off screen",
    "  --rendering-api NAME  draw with metal, gles3 or gles2 in place of the player settings' list",
    "",
    "Saving what was drawn and heard:",
    "  --screenshot FILE.png save a frame as PNG (the last one of --frames unless --screenshot-frame says)",
    "  --screenshot-frame N  the player loop (counted from 1) whose frame is saved",
    "  --supersize N         save the frame N times larger, rendered N x N times with sub-pixel offsets",
    "  --audio-capture FILE.wav  headless: mix the audio on the run loop's clock and save it as WAV",
    "  --report-tag TAG      with --input: log where the objects tagged TAG stand when the replay ends",
    "",
    "About this program:",
    "  --help                print this text and exit",
    "  --version             print the engine's version, the commit of this build, and exit",
    "",
    "Engine options:",
    "  -<engine option>      passed to the engine (-batchmode, -force-gfx-direct, -debugallocator ...)",
};

// The caller picks the stream: standard output when help was asked for, standard error after a
// refused command line.
void PrintUsage(std::FILE* out)
{
    for (const char* line : kUsageLines)
        std::fprintf(out, "%s\n", line);
}

// Returns the exit status for a refused command line, so main can return it directly; 2 sets it
// apart from the 0 of --help and --version.
int Usage(const char* problem)
{
    std::fprintf(stderr, "tavix-player: %s\n", problem);
    PrintUsage(stderr);
    return 2;
}

// What main does after parsing: go on, print and exit with 0, or refuse. Only Refused comes with a
// filled problem text.
enum class ParseResult
{
    Run,
    Help,
    Version,
    Refused,
};

// Bounds the work as well as the size: at 16 a frame is rendered 16 x 16 = 256 times. It also
// keeps the later cast to int in range.
constexpr long long kMaxSuperSize = 16;

// A whole decimal number of 1 or more, nothing after it.
bool ParseCount(const char* value, long long& number)
{
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an older error would
    // otherwise reject a good number.
    errno = 0;
    number = std::strtoll(value, &end, 10);
    // "12" passes. "12x" stops at the x, an empty word leaves end at value, "0" and "-3" fall
    // below 1, and a number too large for long long sets errno. The number is written even when
    // the answer is false, so callers must test the answer first.
    return errno == 0 && end != value && *end == '\0' && number >= 1;
}

// The --rendering-api names; kRenderingAPINone for any other.
int RenderingAPIFromName(const char* name)
{
    // Names must match exactly, case included: "Metal" gives kRenderingAPINone, which ParseOptions
    // refuses.
    if (std::strcmp(name, "metal") == 0)
        return kRenderingAPIMetal;
    if (std::strcmp(name, "gles3") == 0)
        return kRenderingAPIOpenGLES3;
    if (std::strcmp(name, "gles2") == 0)
        return kRenderingAPIOpenGLES2;
    return kRenderingAPINone;
}

// Reads the player's own options ("--" words); single-dash words and their values are the engine's.
ParseResult ParseOptions(int argc, char** argv, PlayerOptions& options, std::string& problem)
{
    // Words are handled strictly from left to right and the first one that decides the outcome
    // ends the loop. "--help --frames 0" prints the help, while "--frames 0 --help" is refused.
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argument, "--help") == 0)
            return ParseResult::Help;
        if (std::strcmp(argument, "--version") == 0)
            return ParseResult::Version;
        if (std::strcmp(argument, "--headless") == 0)
            options.headless = true;
        else if (std::strcmp(argument, "--demo") == 0)
            options.demonstration = true;
        else if (std::strcmp(argument, "--data") == 0 || std::strcmp(argument, "--input") == 0 ||
                 std::strcmp(argument, "--screenshot") == 0 || std::strcmp(argument, "--frames") == 0 ||
                 std::strcmp(argument, "--device-model") == 0 || std::strcmp(argument, "--screenshot-frame") == 0 ||
                 std::strcmp(argument, "--supersize") == 0 || std::strcmp(argument, "--audio-capture") == 0 ||
                 std::strcmp(argument, "--report-tag") == 0 || std::strcmp(argument, "--rendering-api") == 0)
        {
            // Only the end of the command line counts as a missing value. The next word is taken
            // whatever it looks like, so "--data --demo" names a folder called "--demo".
            if (!hasValue)
            {
                problem = "an option is missing its value";
                return ParseResult::Refused;
            }
            // Advancing i consumes the value, so the loop does not read it again as an option.
            const char* value = argv[++i];
            // A repeated option overwrites its earlier value, except --report-tag, which collects
            // its values.
            if (std::strcmp(argument, "--data") == 0)
                options.dataFolder = value;
            else if (std::strcmp(argument, "--input") == 0)
                options.inputFile = value;
            else if (std::strcmp(argument, "--screenshot") == 0)
                options.screenshotFile = value;
            else if (std::strcmp(argument, "--device-model") == 0)
                options.deviceModel = value;
            else if (std::strcmp(argument, "--audio-capture") == 0)
                options.audioCaptureFile = value;
            else if (std::strcmp(argument, "--report-tag") == 0)
                options.reportTags.emplace_back(value);
            else if (std::strcmp(argument, "--rendering-api") == 0)
            {
                options.renderingAPI = RenderingAPIFromName(value);
                if (options.renderingAPI == kRenderingAPINone)
                {
                    problem = "--rendering-api takes metal, gles3 or gles2";
                    return ParseResult::Refused;
                }
            }
            else
            {
                // What remains are the three options that take a count: --frames,
                // --screenshot-frame and --supersize. A new option with a value has to be added to
                // the list above and, unless it is a count, given a branch before this one.
                long long number = 0;
                if (!ParseCount(value, number))
                {
                    problem = std::string(argument) + " needs a whole number of 1 or more";
                    return ParseResult::Refused;
                }
                if (std::strcmp(argument, "--frames") == 0)
                    options.frames = number;
                else if (std::strcmp(argument, "--screenshot-frame") == 0)
                    options.screenshotFrame = number;
                else if (number > kMaxSuperSize)
                {
                    // Reached for --supersize alone, since the two frame options were matched
                    // first. "--frames 1000" is therefore not held to this limit.
                    problem = "--supersize takes at most " + std::to_string(kMaxSuperSize);
                    return ParseResult::Refused;
                }
                else
                    options.superSize = static_cast<int>(number);
            }
        }
        else if (std::strncmp(argument, "--", 2) == 0)
        {
            // Misspelt player options stop here. Words without a double dash match no branch and
            // are passed over; the engine gets them with the whole command line in
            // PlayerEarlyInit.
            problem = std::string("unknown option ") + argument;
            return ParseResult::Refused;
        }
    }
    return ParseResult::Run;
}

// A run's first output: one newline on standard output before anything else is written there.
void ShellStartupProbe()
{
    std::fputc('\n', stdout);
    // Standard output is fully buffered when it goes to a pipe or a file, so without the flush the
    // newline could wait there while the run goes on.
    std::fflush(stdout);
}

void PrintVersion()
{
    std::printf("tavix-player %s\n", kTavixVersionString);
    if (std::strcmp(kTavixBuildCommit, "unknown") == 0)
        std::printf("built outside a git work tree: commit unknown\n");
    else
        std::printf("built from commit %s%s\n", kTavixBuildCommit, kTavixBuildTreeChanged ? " with uncommitted changes" : "");
}

// The data folder of a run without --data: "Data" beside the executable, as a bundle keeps its data
// beside its binary, whatever the working folder.
std::string DefaultDataFolder(const char* argv0)
{
    // The error_code overload reports failure without throwing. On Linux the link names the
    // running binary itself, whereas argv[0] is whatever the launcher passed.
    std::error_code code;
    std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", code);
    // Without the link, argv[0] is resolved against the working folder, so this must run before
    // anything changes that folder.
    if (code)
        executable = std::filesystem::absolute(argv0 != nullptr ? argv0 : "", code);
    // An executable at /opt/game/tavix-player gives /opt/game/Data.
    return (executable.parent_path() / kPlayerDataFolderName).string();
}
} // namespace

// The shared libraries' and the script images' static constructors take a while: the signal handlers
// come before them all (the executable's pre-initialisers run first), so a signal in the first
// moments ends the player as cleanly as later.
extern "C" void InstallSignalHandlersBeforeConstructors(int, char**, char**)
{
    // No static constructor has run yet, not even this executable's own, so whatever is called
    // from here must not rely on objects that need one.
    InstallShellSignalHandlers();
}
// The dynamic loader calls the pointers in this section with argc, argv and the environment, and
// honours the section in executables only, not in shared libraries. The used attribute keeps the
// variable although nothing refers to it, and constexpr puts the address in place before any code
// runs.
[[gnu::section(".preinit_array"), gnu::used]] constexpr void (*kEarlySignalHandlers)(int, char**, char**) =
    &InstallSignalHandlersBeforeConstructors;

// Settles the whole command line first and starts the player only afterwards, so a refused one
// ends before the engine is touched.
int main(int argc, char** argv)
{
    // Comes before parsing so that an exception thrown there already meets the handler.
    InstallUncaughtExceptionHandler();
    PlayerOptions options;
    std::string problem;
    switch (ParseOptions(argc, argv, options, problem))
    {
    case ParseResult::Help: PrintUsage(stdout); return 0;
    case ParseResult::Version: PrintVersion(); return 0;
    case ParseResult::Refused: return Usage(problem.c_str());
    case ParseResult::Run: break;
    }
    // "--supersize 1" asks for the ordinary size and is accepted without a screenshot file.
    if (options.screenshotFile.empty() && (options.screenshotFrame > 0 || options.superSize > 1))
        return Usage("--screenshot-frame and --supersize need --screenshot");
    // A negative value stands for an option not given, which ParseCount cannot produce since it
    // accepts nothing below 1.
    if (!options.screenshotFile.empty() && options.screenshotFrame < 0 && options.frames < 0)
        return Usage("--screenshot needs --frames or --screenshot-frame to know which frame to save");
    if (options.demonstration && !options.inputFile.empty())
        return Usage("--demo and --input both name a replay");
    if (!options.audioCaptureFile.empty() && !options.headless)
        return Usage("--audio-capture needs --headless");
    // argc can be 0 when the launcher passes no arguments, and argv[0] is then null.
    if (options.dataFolder.empty())
        options.dataFolder = DefaultDataFolder(argc > 0 ? argv[0] : nullptr);

    // Help, version and refusals have returned by now, so their output does not begin with this
    // empty line.
    ShellStartupProbe();
    // The build's feature switches start cleared, before the application exists.
    ShellResetFeatureSwitches();
    // Set before the engine's early start and the controller's construction, so that device
    // queries made in either already get the chosen model.
    if (!options.deviceModel.empty())
        ShellSetDeviceModel(options.deviceModel.c_str());
    // Receives the unfiltered command line, the player's own double-dash words included.
    PlayerEarlyInit(argc, argv);
    TavixAppController controller(options);
    // The controller's result becomes the exit status of the process.
    return controller.Run();
}
