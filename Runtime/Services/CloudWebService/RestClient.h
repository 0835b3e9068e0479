#pragma once

#include <cstdint>
#include <map>

#include "Runtime/Foundation/Containers/String.h"

class WWW;

namespace TavixEngine::CloudWebService
{
class RestDownloader;

// Header names to values in plain byte order.
using WWWRestHeaderMap = std::map<core::string, core::string>;

// The value without the CR or LF that ended its line (the response parser stores values so).
core::string WithoutLineEnd(const core::string& value);

class IRestClient
{
public:
    virtual void SetUrl(const core::string& url) = 0;
    // The client keeps only the pointer: the caller keeps the bytes alive and unchanged until its
    // last send.
    virtual void SetBody(const void* data, uint64_t length) = 0;
    virtual void Reset() = 0;
    virtual bool SendGet() = 0;
    virtual bool SendPost() = 0;
    virtual bool IsDone() = 0;
    virtual void OnIdle() {}
    virtual bool IsReady() { return false; }
    virtual void Poll() {}
    virtual int32_t GetStatusCode() = 0;
    virtual void SetDownloader(RestDownloader* downloader) = 0;
    virtual void SetRequestHeader(const core::string& name, const core::string& value) = 0;
    virtual const core::string* GetRequestHeader(const core::string& name) const = 0;
    virtual const core::string* GetResponseHeader(const core::string& name) = 0;
    virtual ~IRestClient() = default;
};

template <class HeaderMap>
class RestClient : public IRestClient
{
public:
    void SetUrl(const core::string& url) override { m_Url = url; }
    void SetBody(const void* data, uint64_t length) override
    {
        m_Body = static_cast<const uint8_t*>(data);
        m_BodyLength = length;
    }
    void SetDownloader(RestDownloader* downloader) override { m_Downloader = downloader; }
    const core::string& GetUrl() const { return m_Url; }
    RestDownloader* GetDownloader() const { return m_Downloader; }

protected:
    core::string m_Url;
    const uint8_t* m_Body = nullptr;
    uint64_t m_BodyLength = 0;
    RestDownloader* m_Downloader = nullptr;
};

// One request at a time over a WWW request; Poll once per frame until the downloader is done.
class WWWRestClient : public RestClient<WWWRestHeaderMap>
{
public:
    enum ResponseState : int32_t
    {
        kNotParsed = 0,
        kSucceeded = 1,
        kFailed = 2,
    };

    WWWRestClient() = default;
    ~WWWRestClient() override;
    WWWRestClient(const WWWRestClient&) = delete;
    WWWRestClient& operator=(const WWWRestClient&) = delete;

    void Reset() override;
    bool SendGet() override { return StartRequest(); }
    bool SendPost() override { return StartRequest(); }
    bool IsDone() override;
    bool IsReady() override { return true; }
    void Poll() override;
    int32_t GetStatusCode() override;
    void SetRequestHeader(const core::string& name, const core::string& value) override { m_RequestHeaders[name] = value; }
    // Replaces every request header.
    void SetRequestHeaders(const WWWRestHeaderMap& headers) { m_RequestHeaders = headers; }
    const core::string* GetRequestHeader(const core::string& name) const override;
    const core::string* GetResponseHeader(const core::string& name) override;
    const WWWRestHeaderMap& GetRequestHeaders() const { return m_RequestHeaders; }
    const WWWRestHeaderMap& GetResponseHeaders();
    int32_t GetResponseState() const { return m_ResponseState; }

    // What a header block and an error text (null for none) give: the status and the upper-cased
    // response headers; the state is kSucceeded for 200-204.
    static int32_t ParseResponseText(const core::string& headers, const char* error, WWWRestHeaderMap& out);
    static bool IsSuccessStatus(int32_t status) { return status >= kFirstSuccessStatus && status <= kLastSuccessStatus; }

    static constexpr int32_t kFirstSuccessStatus = 200;
    static constexpr int32_t kLastSuccessStatus = 204;

private:
    bool StartRequest();
    void ParseResponse();
    void ReleaseRequest();

    WWW* m_Request = nullptr;
    int32_t m_StatusCode = 0;
    int32_t m_ResponseState = kNotParsed;
    WWWRestHeaderMap m_RequestHeaders;
    WWWRestHeaderMap m_ResponseHeaders;
};
} // namespace TavixEngine::CloudWebService
