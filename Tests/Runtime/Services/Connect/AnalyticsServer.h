#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "Tests/Common/LoopbackHttpServer.h"

namespace ConnectTests
{
// What the loopback server answers: the configuration document with its entity tag, and 200 to
// every event post. Bodies of the posts are kept in order.
class AnalyticsServer
{
public:
    AnalyticsServer()
        : m_Server([this](const LoopbackHttpServer::Request& request) { return Answer(request); })
    {
    }
    void SetConfig(const std::string& body, const std::string& tag)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_ConfigBody = body;
        m_ConfigTag = tag;
    }
    const LoopbackHttpServer& Server() const { return m_Server; }
    std::vector<LoopbackHttpServer::Request> ConfigRequests() const { return Matching("GET"); }
    std::vector<LoopbackHttpServer::Request> EventPosts() const { return Matching("POST"); }
    // Every posted body joined: a name found in it was delivered.
    std::string PostedText() const
    {
        std::string text;
        for (const auto& post : EventPosts())
            text += post.body + "\n";
        return text;
    }

private:
    LoopbackHttpServer::Response Answer(const LoopbackHttpServer::Request& request)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        LoopbackHttpServer::Response response;
        if (request.method == "GET")
        {
            response.body = m_ConfigBody;
            if (!m_ConfigTag.empty())
                response.headers.emplace_back("ETag", m_ConfigTag);
        }
        return response;
    }
    std::vector<LoopbackHttpServer::Request> Matching(const std::string& method) const
    {
        std::vector<LoopbackHttpServer::Request> found;
        for (const auto& request : m_Server.Requests())
            if (request.method == method)
                found.push_back(request);
        return found;
    }

    mutable std::mutex m_Mutex;
    std::string m_ConfigBody = R"({"connect":{"enabled":true}})";
    std::string m_ConfigTag;
    LoopbackHttpServer m_Server;
};
} // namespace ConnectTests
