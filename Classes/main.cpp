// Process entry of the player.
//   tavix-player [--data DIR] [--headless] [--frames N] [--input FILE] [--screenshot FILE.png] [engine options]
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Classes/TavixAppController.h"
#include "Platform/Shell/ShellSignals.h"
#include "Platform/Shell/UncaughtException.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Scripts/EngineApi/EngineApi.h"

namespace
{
int Usage(const char* problem)
{
    std::fprintf(stderr, "tavix-player: %s\n", problem);
    std::fprintf(stderr, "usage: tavix-player [--data DIR] [--headless] [--frames N] [--input FILE] [--screenshot FILE.png] "
                         "[engine options]\n");
    return 2;
}

// Reads the player's own options; anything else is left for the engine's command line.
bool ParseOptions(int argc, char** argv, PlayerOptions& options, const char*& problem)
{
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (std::strcmp(argument, "--headless") == 0)
            options.headless = true;
        else if (std::strcmp(argument, "--data") == 0 || std::strcmp(argument, "--input") == 0 ||
                 std::strcmp(argument, "--screenshot") == 0 || std::strcmp(argument, "--frames") == 0)
        {
            if (!hasValue)
            {
                problem = "an option is missing its value";
                return false;
            }
            const char* value = argv[++i];
            if (std::strcmp(argument, "--data") == 0)
                options.dataFolder = value;
            else if (std::strcmp(argument, "--input") == 0)
                options.inputFile = value;
            else if (std::strcmp(argument, "--screenshot") == 0)
                options.screenshotFile = value;
            else
            {
                char* end = nullptr;
                errno = 0;
                const long long frames = std::strtoll(value, &end, 10);
                if (errno != 0 || end == value || *end != '\0' || frames < 1)
                {
                    problem = "--frames needs a whole number of 1 or more";
                    return false;
                }
                options.frames = frames;
            }
        }
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    InstallUncaughtExceptionHandler();
    PlayerOptions options;
    const char* problem = nullptr;
    if (!ParseOptions(argc, argv, options, problem))
        return Usage(problem);
    if (!options.screenshotFile.empty())
        return Usage("--screenshot is not available yet: this build has no screen capture");

    TavixEngine::LinkEngineApi();
    PlayerEarlyInit(argc, argv);
    InstallShellSignalHandlers();
    TavixAppController controller(options);
    return controller.Run();
}
