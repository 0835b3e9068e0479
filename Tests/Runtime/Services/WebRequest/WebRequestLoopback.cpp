/*
 * Supplies the test body and the loopback server whose answer depends on the request's target; an
 * unknown target gets "finished".
 */
#include "Tests/Runtime/Services/WebRequest/WebRequestLoopback.h"

std::string WebRequestTests::BigBody()
{
    std::string body(48 * 1024, '\0');
    // 7 and 26 share no factor, so all 26 letters appear (a, h, o, v, c, ...) before the pattern
    // repeats. A lost 4096-byte piece shifts it by 14 places and shows.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>('a' + (i * 7) % 26);
    return body;
}

std::unique_ptr<LoopbackHttpServer> WebRequestTests::StartServer()
{
    return std::make_unique<LoopbackHttpServer>([](const LoopbackHttpServer::Request& request) {
        LoopbackHttpServer::Response response;
        response.body = "finished";
        if (request.target == "/big")
        {
            response.body = BigBody();
            response.pieceSize = 4096;
        }
        else if (request.target == "/cut")
        {
            response.body = BigBody();
            response.closeAfter = response.body.size() / 2;
        }
        else if (request.target == "/missing")
        {
            response.status = 404;
            response.reason = "Not Found";
            response.body = "nothing here";
        }
        else if (request.target == "/echo")
        {
            response.body = request.method + ":" + request.body;
        }
        else if (request.target == "/stalled")
        {
            response.body = BigBody();
            response.pieceSize = 1024;
            // 48 pieces with 2 s between them outlast kTransferBound many times over.
            response.pieceDelayMs = 2000;
        }
        return response;
    });
}
