/*
 * Takes in the response of a REST request and tells a listener when it ends, whether it succeeded
 * or failed. The file variant sends the body to a path that SetFilePath must prepare before data
 * arrives, and closes the file before the end is reported. The web variant joins that to a client
 * of its own and passes the entity tag of one response on to the next request.
 */
#include "Runtime/Services/CloudWebService/RestDownloader.h"

#include "Runtime/FileSystem/FileSystemHandler.h"
#include "Runtime/FileSystem/Files/PathOperations.h"
#include "Runtime/FileSystem/Files/PathText.h"

namespace TavixEngine::CloudWebService
{
namespace
{
constexpr uint32_t kDownloadFileFlags = 10;
constexpr const char* kEntityTagHeader = "ETag";
constexpr const char* kIfNoneMatchHeader = "If-None-Match";
} // namespace

uint64_t RestDownloader::OnData(const uint8_t*, uint64_t size)
{
    return size;
}

void RestDownloader::OnSuccess()
{
    // Both flags are set before the callback, so the listener can already query the outcome.
    m_Done = true;
    m_Failed = false;
    if (m_Listener != nullptr)
        m_Listener->OnRestDownloadDone(this);
}

void RestDownloader::OnFailure()
{
    m_Done = true;
    m_Failed = true;
    if (m_Listener != nullptr)
        m_Listener->OnRestDownloadDone(this);
}

RestFileDownloader::~RestFileDownloader()
{
    CloseFile();
}

void RestFileDownloader::CloseFile()
{
    if (m_File.IsOpen())
        m_File.Close();
    m_FileOpened = false;
}

bool RestFileDownloader::SetFilePath(const core::string& path)
{
    // A file still open from an earlier path would otherwise keep receiving the new download's
    // bytes.
    CloseFile();
    m_FileCreated = false;
    m_OpenFailed = false;
    m_BytesWritten = 0;
    m_Path = path;
    const core::string folder = RemoveLastPathComponent(path);
    if ((!folder.empty() && !CreateDirectoryWithParents(folder)) || !CreateFileAtPath(path.c_str()))
        return false;
    m_FileCreated = true;
    return true;
}

uint64_t RestFileDownloader::OnData(const uint8_t* bytes, uint64_t size)
{
    if (m_OpenFailed)
        return 0;
    // Opening waits for the first call; a response that delivers no data never opens the file
    // here.
    if (!m_FileOpened)
    {
        if (m_FileCreated)
            SetPathFlags(m_Path, kDownloadFileFlags, kDownloadFileFlags);
        if (!m_FileCreated || !m_File.Open(m_Path, kFileOpenModeWrite, 0))
        {
            // The failure sticks until the next SetFilePath, so a later chunk cannot begin the
            // file midway through the body.
            m_OpenFailed = true;
            return 0;
        }
        m_FileOpened = true;
    }
    if (size == 0)
        return 0;
    const uint64_t before = m_File.GetPosition();
    m_File.Write(bytes, size);
    // The result is how far the file position moved, so a short write shows as fewer bytes than
    // size.
    const uint64_t written = m_File.GetPosition() - before;
    m_BytesWritten += written;
    return written;
}

void RestFileDownloader::OnSuccess()
{
    CloseFile();
    RestDownloader::OnSuccess();
}

void RestFileDownloader::OnFailure()
{
    CloseFile();
    RestDownloader::OnFailure();
}

WebFileDownloader::WebFileDownloader()
{
    m_OwnClient.SetDownloader(this);
    SetClient(&m_OwnClient);
}

bool WebFileDownloader::SetFilePath(const core::string& path)
{
    m_Name = path;
    return RestFileDownloader::SetFilePath(path);
}

bool WebFileDownloader::Fetch(const core::string& url)
{
    m_OwnClient.SetUrl(url);
    m_OwnClient.SetBody(nullptr, 0);
    if (!m_EntityTag.empty())
        m_OwnClient.SetRequestHeader(kIfNoneMatchHeader, m_EntityTag);
    return m_OwnClient.SendGet();
}

void WebFileDownloader::OnSuccess()
{
    if (const core::string* tag = m_OwnClient.GetResponseHeader(kEntityTagHeader))
        m_EntityTag = WithoutLineEnd(*tag);
    // Set ahead of the base call, which notifies the listener.
    m_Changed = true;
    RestFileDownloader::OnSuccess();
}

void WebFileDownloader::OnFailure()
{
    m_Changed = false;
    RestFileDownloader::OnFailure();
}
} // namespace TavixEngine::CloudWebService
