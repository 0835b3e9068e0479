/*
 * Accepts connections on one thread and hands each to a thread of its own, which reads a request,
 * records it, asks the handler for a response and sends that as the response's fields demand. The
 * handler runs on those connection threads, possibly several at once and without the server's
 * lock, so it must guard any state it shares. The mutex covers the recorded requests and the list
 * of connection threads. Destruction waits for the connections still being served.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A small HTTP/1.1 server for tests on 127.0.0.1 and a free port, serving from its own thread (one
// more thread per connection). Every request is recorded; the handler chooses the response, which
// may be chunked, throttled or cut off before its end. Each response closes its connection.
class LoopbackHttpServer
{
public:
    struct Request
    {
        std::string method;
        std::string target; // path and query as sent
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;

        // Names compare without regard to case and the first match wins. The pointer leads into
        // this request's headers and lives no longer than they do.
        const std::string* Header(const std::string& name) const
        {
            for (const auto& header : headers)
                if (strcasecmp(header.first.c_str(), name.c_str()) == 0)
                    return &header.second;
            return nullptr;
        }
    };

    struct Response
    {
        int status = 200;
        std::string reason = "OK";
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // Takes precedence over omitLength when both are set; each piece then becomes one chunk.
        bool chunked = false;          // Transfer-Encoding: chunked instead of Content-Length
        bool omitLength = false;       // neither: the body ends when the connection closes
        size_t pieceSize = 0;          // send the body in pieces of this size (0: at once)
        int pieceDelayMs = 0;          // pause after each piece
        // Content-Length still states the full body size, so the client can tell that the body was
        // cut short.
        size_t closeAfter = std::string::npos; // close the connection after this many body bytes
    };

    using Handler = std::function<Response(const Request&)>;

    explicit LoopbackHttpServer(Handler handler) : m_Handler(std::move(handler))
    {
        m_Listener = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(m_Listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port, which getsockname reads back below.
        address.sin_port = 0;
        bind(m_Listener, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        // From here the system queues connections, so a client may connect as soon as the
        // constructor returns, even before the accept thread first polls.
        listen(m_Listener, 64);
        socklen_t length = sizeof(address);
        getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { AcceptLoop(); });
    }
    ~LoopbackHttpServer()
    {
        m_Stop.store(true);
        // The accept thread ends first, so no connection can join the list while it is emptied
        // below.
        m_Thread.join();
        close(m_Listener);
        std::vector<std::thread> connections;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // The threads are taken out under the lock but joined outside it: Serve needs the same
            // mutex to record its request, and joining with it held could deadlock.
            connections.swap(m_Connections);
        }
        for (std::thread& connection : connections)
            connection.join();
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int Port() const { return m_Port; }
    std::string Url(const std::string& target) const { return "http://127.0.0.1:" + std::to_string(m_Port) + target; }
    // A copy, so later requests do not change it. A request is recorded before its response is
    // sent, so a client that has its answer finds its request here.
    std::vector<Request> Requests() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }

private:
    void AcceptLoop()
    {
        while (!m_Stop.load())
        {
            pollfd waiting{m_Listener, POLLIN, 0};
            // The wait of 20 ms bounds how long the loop takes to notice the stop flag; a blocking
            // accept might never return.
            if (poll(&waiting, 1, 20) <= 0)
                continue;
            const int client = accept(m_Listener, nullptr, nullptr);
            if (client < 0)
                continue;
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Finished threads stay in the list until the destructor joins them.
            m_Connections.emplace_back([this, client] { Serve(client); });
        }
    }

    static bool SendAll(int socket, const char* data, size_t size)
    {
        while (size > 0)
        {
            // MSG_NOSIGNAL turns a write to a closed connection into an error return; a SIGPIPE
            // would by default end the test process. send may take only part of the data, hence
            // the loop.
            const ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            data += sent;
            size -= static_cast<size_t>(sent);
        }
        return true;
    }

    // Waits up to ms; true as soon as the client has closed its end.
    static bool PeerClosedWithin(int client, int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        for (;;)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
            if (left <= 0)
                return false;
            pollfd waiting{client, POLLIN | POLLRDHUP, 0};
            if (poll(&waiting, 1, static_cast<int>(left)) > 0)
            {
                char byte;
                // Peeking leaves the byte in the socket, and a result of 0 means that the client
                // ended its stream.
                if ((waiting.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0 || recv(client, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
                    return true;
                // With unread bytes poll returns at once, so without this sleep the loop would
                // spin.
                std::this_thread::sleep_for(std::chrono::milliseconds(1)); // unread request bytes: keep waiting
            }
        }
    }

    // Answers false when the connection ends before the headers or the announced body are
    // complete; Serve then neither records nor answers it.
    bool ReadRequest(int client, Request& request)
    {
        std::string data;
        char buffer[4096];
        size_t headerEnd;
        // The search covers all data so far, so a blank line split between two reads is still
        // found.
        while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos)
        {
            const ssize_t got = recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return false;
            data.append(buffer, static_cast<size_t>(got));
        }
        const std::string head = data.substr(0, headerEnd);
        // The last read may have fetched the start of the body along with the headers.
        std::string body = data.substr(headerEnd + 4);
        size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        const size_t space1 = requestLine.find(' ');
        const size_t space2 = requestLine.find(' ', space1 + 1);
        request.method = requestLine.substr(0, space1);
        // For "GET /body HTTP/1.1" the spaces are at 3 and 9, so the target is the 5 characters
        // from 4 on.
        request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
        size_t position = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (position < head.size())
        {
            lineEnd = head.find("\r\n", position);
            // The last header has no line end of its own, because head stops before the blank
            // line.
            if (lineEnd == std::string::npos)
                lineEnd = head.size();
            const std::string line = head.substr(position, lineEnd - position);
            const size_t colon = line.find(':');
            if (colon != std::string::npos)
            {
                size_t valueStart = colon + 1;
                while (valueStart < line.size() && line[valueStart] == ' ')
                    ++valueStart;
                request.headers.emplace_back(line.substr(0, colon), line.substr(valueStart));
            }
            position = lineEnd + 2;
        }
        const std::string* length = request.Header("Content-Length");
        // Without a Content-Length no further bytes are awaited.
        const size_t wanted = length != nullptr ? static_cast<size_t>(std::stoul(*length)) : 0;
        while (body.size() < wanted)
        {
            const ssize_t got = recv(client, buffer, sizeof(buffer), 0);
            if (got <= 0)
                return false;
            body.append(buffer, static_cast<size_t>(got));
        }
        request.body = body;
        return true;
    }

    void Serve(int client)
    {
        int yes = 1;
        // Sends small pieces at once instead of letting the system merge them, so the client sees
        // the throttling.
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
        Request request;
        if (ReadRequest(client, request))
        {
            {
                // The lock is released before the handler runs, so a handler may call Requests
                // itself.
                std::lock_guard<std::mutex> lock(m_Mutex);
                m_Requests.push_back(request);
            }
            const Response response = m_Handler(request);
            std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
            for (const auto& header : response.headers)
                head += header.first + ": " + header.second + "\r\n";
            if (response.chunked)
                head += "Transfer-Encoding: chunked\r\n";
            else if (!response.omitLength)
                head += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
            head += "Connection: close\r\n\r\n";
            bool ok = SendAll(client, head.data(), head.size());
            const size_t limit = std::min(response.closeAfter, response.body.size());
            // Never 0, so the loop below advances. A body of 20000 in pieces of 4096 ends with a
            // piece of 3616 at offset 16384.
            const size_t piece = response.pieceSize == 0 ? std::max<size_t>(limit, 1) : response.pieceSize;
            for (size_t at = 0; ok && at < limit && request.method != "HEAD"; at += piece)
            {
                const size_t count = std::min(piece, limit - at);
                if (response.chunked)
                {
                    char size[32];
                    // Chunk sizes are hexadecimal: 4096 is sent as 1000 and 3616 as e20.
                    std::snprintf(size, sizeof(size), "%zx\r\n", count);
                    ok = SendAll(client, size, std::strlen(size)) && SendAll(client, response.body.data() + at, count) && SendAll(client, "\r\n", 2);
                }
                else
                {
                    ok = SendAll(client, response.body.data() + at, count);
                }
                // The pause doubles as a watch on the client: if it hangs up, sending stops early,
                // and the destructor need not wait out a long throttled body.
                if (response.pieceDelayMs > 0 && PeerClosedWithin(client, response.pieceDelayMs))
                    ok = false;
            }
            // The closing chunk is sent only when closeAfter did not shorten the body; without it
            // the client sees an unfinished transfer.
            if (ok && response.chunked && limit == response.body.size())
                SendAll(client, "0\r\n\r\n", 5);
        }
        // Reached after a failed read too, so every accepted socket is closed here.
        shutdown(client, SHUT_RDWR);
        close(client);
    }

    Handler m_Handler;
    int m_Listener = -1;
    int m_Port = 0;
    // Atomic because the destructor sets it while the accept thread reads it without the mutex.
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
    // Mutable so that the const Requests can lock it.
    mutable std::mutex m_Mutex;
    std::vector<Request> m_Requests;
    std::vector<std::thread> m_Connections;
};
