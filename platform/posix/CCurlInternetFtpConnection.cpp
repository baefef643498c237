#include "platform/posix/CCurlInternetFtpConnection.h"

#include "platform/posix/CUploadFile.h"

#include <curl/curl.h>

#include <utility>

namespace
{
// Every wait is bounded: connecting, each server answer, the data connection, a stalled transfer.
constexpr long kMsPerSecond = 1000;

// Hands libcurl the file's bytes; a failed read or a changed file aborts the transfer rather
// than ending it as if the file were whole.
size_t ReadUpload(char* buffer, size_t size, size_t count, void* data)
{
    const long got = static_cast<CUploadFile*>(data)->Read(buffer, size * count);
    return got < 0 ? CURL_READFUNC_ABORT : static_cast<size_t>(got);
}

// The caller's progress callback, told each time more of the upload has gone out.
struct UploadProgress
{
    const std::function<void(std::int64_t)>& onProgress;
    curl_off_t sent = 0;
};

int ReportUploadProgress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
{
    auto* progress = static_cast<UploadProgress*>(data);
    if (uploaded > progress->sent)
    {
        progress->sent = uploaded;
        progress->onProgress(uploaded);
    }
    return 0;
}
} // namespace

void CCurlInternetFtpConnection::CurlCleanup::operator()(CURL* handle) const
{
    curl_easy_cleanup(handle);
}

CCurlInternetFtpConnection::CCurlInternetFtpConnection(const std::string& server,
                                                       CCurlInternet::Endpoint endpoint)
    : m_curl(curl_easy_init()), m_server(server), m_endpoint(std::move(endpoint))
{
    if (!m_curl)
        throw CInternetError("curl_easy_init failed");
    SetCommonOptions();
}

void CCurlInternetFtpConnection::SetCommonOptions()
{
    CURL* curl = m_curl.get();
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, m_errorText);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Active mode with the classic PORT command, on the address of the control connection.
    curl_easy_setopt(curl, CURLOPT_FTPPORT, "-");
    curl_easy_setopt(curl, CURLOPT_FTP_USE_EPRT, 0L);
    curl_easy_setopt(curl, CURLOPT_TRANSFERTEXT, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long{ftp_bounds::kConnectTimeoutMs});
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT,
                     long{ftp_bounds::kReplyTimeoutMs} / kMsPerSecond);
    curl_easy_setopt(curl, CURLOPT_ACCEPTTIMEOUT_MS, long{ftp_bounds::kDataConnectionTimeoutMs});
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, long{ftp_bounds::kStalledMs} / kMsPerSecond);
    curl_easy_setopt(curl, CURLOPT_PORT, static_cast<long>(m_endpoint.ftpPort));
}

std::string CCurlInternetFtpConnection::UrlOf(const std::string& remoteName) const
{
    std::string url = "ftp://" + m_server + "/";
    char* escaped =
        curl_easy_escape(m_curl.get(), remoteName.c_str(), static_cast<int>(remoteName.size()));
    if (escaped != nullptr)
    {
        url += escaped;
        curl_free(escaped);
    }
    return url;
}

void CCurlInternetFtpConnection::Login(const std::string& user, const std::string& password)
{
    CURL* curl = m_curl.get();
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    // A transfer without body on the login folder: connect, USER, PASS and nothing more. The
    // control connection stays open in the handle for the puts that follow.
    curl_easy_setopt(curl, CURLOPT_URL, UrlOf("").c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_NOBODY, 0L);
    if (result != CURLE_OK)
        throw CInternetError(std::string("FTP login to ") + m_server + " failed: " +
                             (m_errorText[0] != '\0' ? m_errorText : curl_easy_strerror(result)));
}

bool CCurlInternetFtpConnection::PutFile(const std::string& localName,
                                         const std::string& remoteName, const CFilePin& pin,
                                         const std::function<void(std::int64_t)>& onProgress)
{
    if (!m_curl)
        return false;
    // The local file first: one that is no regular file, or no longer has its pinned size, puts
    // no command on the wire.
    CUploadFile file;
    if (!file.Open(m_endpoint.localFolder + "/" + localName, pin))
        return false;
    CURL* curl = m_curl.get();
    curl_easy_setopt(curl, CURLOPT_URL, UrlOf(remoteName).c_str());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(file.Size()));
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &file);
    UploadProgress progress{onProgress};
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, ReportUploadProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &progress);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 0L);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t{-1});
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, static_cast<curl_read_callback>(nullptr));
    curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
    return result == CURLE_OK && file.IsComplete();
}

void CCurlInternetFtpConnection::Close()
{
    m_curl.reset();
}
