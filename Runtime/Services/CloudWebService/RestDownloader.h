#pragma once

#include <cstdint>

#include "Runtime/FileSystem/Files/File.h"
#include "Runtime/Foundation/Containers/String.h"
#include "Runtime/Services/CloudWebService/RestClient.h"

namespace TavixEngine::CloudWebService
{
class RestDownloader;

class IRestDownloaderListener
{
public:
    virtual void OnRestDownloadDone(RestDownloader* downloader) = 0;
    virtual ~IRestDownloaderListener() = default;
};

// The receiving end of a REST exchange: records success or failure and discards the body.
class RestDownloader
{
public:
    RestDownloader() = default;
    virtual ~RestDownloader() = default;
    RestDownloader(const RestDownloader&) = delete;
    RestDownloader& operator=(const RestDownloader&) = delete;

    // The bytes taken.
    virtual uint64_t OnData(const uint8_t* bytes, uint64_t size);
    virtual void SetClient(IRestClient*) {}
    virtual void OnSuccess();
    virtual void OnFailure();
    virtual bool IsDone() const { return m_Done; }
    virtual bool IsFailed() const { return m_Failed; }
    virtual void Reset() { m_Done = m_Failed = false; }

    void SetListener(IRestDownloaderListener* listener) { m_Listener = listener; }

private:
    bool m_Done = false;
    bool m_Failed = false;
    IRestDownloaderListener* m_Listener = nullptr;
};

// Writes a successful response's body to a file; a failed one leaves the file as it was.
class RestFileDownloader : public RestDownloader
{
public:
    RestFileDownloader() = default;
    ~RestFileDownloader() override;

    uint64_t OnData(const uint8_t* bytes, uint64_t size) override;
    void SetClient(IRestClient* client) override { m_Client = client; }
    void OnSuccess() override;
    void OnFailure() override;
    // Makes the file's folder (with its parents) and the file; false when either fails.
    virtual bool SetFilePath(const core::string& path);

    const core::string& GetFilePath() const { return m_Path; }
    uint64_t GetBytesWritten() const { return m_BytesWritten; }

protected:
    IRestClient* GetClient() const { return m_Client; }

private:
    void CloseFile();

    bool m_FileCreated = false;
    bool m_FileOpened = false;
    bool m_OpenFailed = false;
    core::string m_Path;
    File m_File;
    uint64_t m_BytesWritten = 0;
    IRestClient* m_Client = nullptr;
};

// A file downloader with its own client that remembers the entity tag of what it fetched, so the
// next fetch asks only for a changed file.
class WebFileDownloader : public RestFileDownloader
{
public:
    WebFileDownloader();

    bool SetFilePath(const core::string& path) override;
    void OnSuccess() override;
    void OnFailure() override;
    // A GET of url into the file, with "If-None-Match" when an entity tag is known.
    bool Fetch(const core::string& url);

    WWWRestClient& GetRestClient() { return m_OwnClient; }
    const core::string& GetEntityTag() const { return m_EntityTag; }
    void SetEntityTag(const core::string& tag) { m_EntityTag = tag; }
    bool IsChanged() const { return m_Changed; }
    const core::string& GetName() const { return m_Name; }
    // The name the owner knows the download by (SetFilePath sets it to the path).
    void SetName(const core::string& name) { m_Name = name; }

private:
    WWWRestClient m_OwnClient;
    core::string m_EntityTag;
    bool m_Changed = false;
    core::string m_Name;
};
} // namespace TavixEngine::CloudWebService
