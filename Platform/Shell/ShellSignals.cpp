#include "Platform/Shell/ShellSignals.h"

#include <csignal>

namespace
{
volatile std::sig_atomic_t g_TerminationSignal = 0;

extern "C" void OnTerminationSignal(int signal)
{
    g_TerminationSignal = signal;
}
} // namespace

void InstallShellSignalHandlers()
{
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGINT, &OnTerminationSignal);
    std::signal(SIGTERM, &OnTerminationSignal);
    // A closed terminal or a supervisor's hang-up ends the player as cleanly as the other two.
    std::signal(SIGHUP, &OnTerminationSignal);
}

bool ShellTerminationRequested()
{
    return g_TerminationSignal != 0;
}

int ShellTerminationSignal()
{
    return g_TerminationSignal;
}
