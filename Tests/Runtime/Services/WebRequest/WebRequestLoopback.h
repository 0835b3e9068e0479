#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "Runtime/Networking/WWW.h"
#include "Tests/Common/LoopbackHttpServer.h"

namespace WebRequestTests
{
// The bound of every wait on a transfer.
constexpr auto kTransferBound = std::chrono::seconds(5);

// The body of "/big": 48 KiB in 4 KiB pieces.
std::string BigBody();

// A loopback server for the suites' transfers: "/" answers "finished", "/big" BigBody in pieces,
// "/cut" closes after half of BigBody, "/missing" a 404, "/echo" the request's own method and body,
// "/stalled" sends a first piece and then waits long between pieces.
std::unique_ptr<LoopbackHttpServer> StartServer();

// Waits until the request's download is done; false when the bound passed.
inline bool WaitForDownload(WWW* request)
{
    const auto end = std::chrono::steady_clock::now() + kTransferBound;
    while (!request->IsDownloadDone())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}
} // namespace WebRequestTests
