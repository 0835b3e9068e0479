// Process entry of the player.
#include <cstring>

#include "Runtime/Foundation/Logging/LogMessage.h"
#include "Runtime/Foundation/Utilities/Version.h"
#include "Runtime/Player/PlayerStartup.h"

namespace
{
bool HasArgument(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], name) == 0)
            return true;
    }
    return false;
}
}

int main(int argc, char** argv)
{
    PlayerEarlyInit(argc, argv);
    ConsolePrintf("Initialize engine version: %s\n", kTavixVersionString);
    int status = 0;
    if (!HasArgument(argc, argv, "--version"))
    {
        ConsolePrintf("The player loop is not part of this build yet; only --version is available.\n");
        status = 1;
    }
    PlayerFinalCleanup();
    return status;
}
