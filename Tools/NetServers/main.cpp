#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "Tools/NetServers/TestConnectionTester.h"
#include "Tools/NetServers/TestMasterServer.h"
#include "Tools/NetServers/TestNatFacilitator.h"

// Runs one of the project's endpoints by hand: "tavix-netservers master|tester|facilitator [port]", until Ctrl-C.
namespace
{
volatile std::sig_atomic_t s_Stop = 0;

void OnSignal(int)
{
    s_Stop = 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || (std::strcmp(argv[1], "master") != 0 && std::strcmp(argv[1], "tester") != 0 &&
                     std::strcmp(argv[1], "facilitator") != 0))
    {
        std::fprintf(stderr, "usage: tavix-netservers master|tester|facilitator [port]\n");
        return 2;
    }
    const long port = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (port < 0 || port > 0xFFFF)
    {
        std::fprintf(stderr, "tavix-netservers: port %ld out of range\n", port);
        return 2;
    }
    std::unique_ptr<NetServerPeer> server;
    if (std::strcmp(argv[1], "master") == 0)
        server = std::make_unique<TestMasterServer>();
    else if (std::strcmp(argv[1], "tester") == 0)
        server = std::make_unique<TestConnectionTester>();
    else
        server = std::make_unique<TestNatFacilitator>();
    if (!server->Start(static_cast<uint16_t>(port)))
    {
        std::fprintf(stderr, "tavix-netservers: cannot bind port %ld\n", port);
        return 1;
    }
    std::printf("%s serving on %s\n", argv[1], server->Address().ToString().c_str());
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    while (s_Stop == 0)
        NetKitSleepMs(50);
    server->Stop();
    return 0;
}
