// WWW: web-stream detection and feeding, the error text and the estimate of a download.
#include "Runtime/Web/WWW.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Web/WebStream.h"

// Watches the received bytes of a download for a web-stream header and, once one parses, passes
// the body on to a WebStream. From then on the stream answers for completion, errors and the cache
// key. The cache options and the CRC are read once, when the stream is built, so they must be set
// before the first feed. Create gets its object from the installed creator or, failing that,
// returns one that only reports an error.
const char kEngineVersionHeader[] = "X-Velto-Version";
const char kEngineVersionValue[] = "5.1.1p4";

WWW::~WWW()
{
    if (m_WebStream)
        m_WebStream->Release();
}

// With a stream, the end of the transfer is not enough: the stream itself has to be done.
bool WWW::IsDone() const
{
    return m_WebStream ? m_WebStream->IsDone() : IsDownloadingDone();
}

// Null means no error. The text is built once and kept, so the returned pointer refers to
// m_ErrorText and not to a temporary.
const char* WWW::GetError()
{
    if (m_ErrorText.empty())
    {
        if (m_WebStream && m_WebStream->IsFailed())
            m_ErrorText = m_WebStream->GetError() + " URL: " + RedactUrl(GetUrl(), true);
        else
            return nullptr;
    }
    return m_ErrorText.c_str();
}

void WWW::SetWebStreamOptions(bool useCache, uint64_t cacheVersionLow, uint64_t cacheVersionHigh, uint32_t crc)
{
    m_UseCache = useCache;
    m_CacheVersion[0] = cacheVersionLow;
    m_CacheVersion[1] = cacheVersionHigh;
    m_Crc = crc;
}

// Stored as well as passed on, so a stream created later starts with it.
void WWW::SetThreadPriority(int32_t priority)
{
    m_ThreadPriority = priority;
    if (m_WebStream)
        m_WebStream->SetThreadPriority(priority);
}

bool WWW::HasCacheKey() const
{
    return m_WebStream ? m_WebStream->HasCacheKey() : m_UseCache;
}

bool WWW::PumpStream()
{
    return m_WebStream ? m_WebStream->PumpStream() : false;
}

// A result that is neither invalid nor parsed leaves the check open, and the next call parses
// again from the first byte. An invalid header settles that this is no web stream, and later calls
// do nothing.
void WWW::FeedWebStream(bool finished)
{
    if (!m_WebStreamChecked)
    {
        BeginDataAccess();
        WebStreamHeader header;
        int32_t result = ParseWebStreamHeader(header, GetData(), GetData() + GetReceivedBytes());
        EndDataAccess();
        if (result == kWebStreamHeaderInvalid)
            m_WebStreamChecked = true;
        else if (result == kWebStreamHeaderParsed)
        {
            // Without caching the stream gets a null URL and a zero version instead of a cache
            // key.
            m_WebStream = VELTO_NEW(WebStream, MemoryLabel::File)(m_UseCache ? GetUrl().c_str() : nullptr,
                                                                 m_UseCache ? m_CacheVersion[0] : 0,
                                                                 m_UseCache ? m_CacheVersion[1] : 0, m_Crc);
            m_WebStream->Retain();
            m_WebStream->SetThreadPriority(m_ThreadPriority);
            m_WebStreamChecked = true;
        }
    }
    if (!m_WebStream)
        return;
    BeginDataAccess();
    int32_t received = int32_t(GetReceivedBytes());
    // With 400 bytes fed and 1,000 received, the 600 from offset 400 are passed on. Equal counts
    // still make a call with 0 bytes, so the stream learns of finished even when nothing new
    // arrived.
    if (received >= m_BytesFed)
        m_WebStream->Feed(GetData() + m_BytesFed, received - m_BytesFed, finished);
    m_BytesFed = received;
    EndDataAccess();
}

uint32_t WWW::GetWebStreamExpectedSize() const
{
    return m_WebStream && m_WebStream->IsHeaderParsed() ? m_WebStream->GetHeader().completeFileSize : 0;
}

// For 250 of 1,000 bytes after 5 seconds the rate is 50 per second, which leaves 15 seconds. The
// floor of 0.1 seconds prevents a division by zero at the start, and receiving more than expected
// gives 0.
double WWW::EstimateRemainingSeconds(int32_t received, int32_t expected, double startTime, double now)
{
    double elapsed = std::max(now - startTime, 0.1);
    if (received <= 0)
        return std::numeric_limits<double>::infinity();
    double rate = received / elapsed;
    int64_t remaining = int64_t(expected) - received;
    return remaining < 0 ? 0.0 : double(remaining) / rate;
}

void WWW::AddEngineVersionHeader(const char* url, std::map<std::string, std::string>& headers)
{
    // The prefix also matches "https"; a null URL or another scheme adds nothing. A header of the
    // same name from the caller is overwritten.
    if (url && strncmp(url, "http", 4) == 0)
        headers[kEngineVersionHeader] = kEngineVersionValue;
}

namespace
{
WWW::Creator* g_Creator = nullptr;
}

void WWW::SetCreator(Creator* creator) { g_Creator = creator; }

WWW::Creator* WWW::GetCreator() { return g_Creator; }

WWW* WWW::Create(const char* url, const void* body, int length, const std::map<std::string, std::string>& headers,
                 bool useCache, uint64_t cacheVersionLow, uint64_t cacheVersionHigh, uint32_t crc)
{
    // Works on a copy, so the caller's map does not gain the version header.
    std::map<std::string, std::string> sent = headers;
    AddEngineVersionHeader(url, sent);
    WWW* www = nullptr;
    if (g_Creator)
        www = g_Creator(url ? url : "", body, length, sent);
    // Reached both without a creator and when the creator returns null, so callers get an object
    // with an error instead of a null pointer.
    if (!www)
    {
        MemoryWWW* unavailable = new MemoryWWW(url ? url : "", {});
        unavailable->SetError("No web transport is installed in this program: the download fails");
        www = unavailable;
    }
    // The transfer starts on a later turn, so the options are in place before any byte.
    www->SetWebStreamOptions(useCache, cacheVersionLow, cacheVersionHigh, crc);
    return www;
}

std::string RedactUrl(const std::string& url, bool keepQuery)
{
    std::string text = keepQuery ? url : url.substr(0, url.find_first_of("?#"));
    size_t scheme = text.find("://");
    size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    size_t hostEnd = text.find_first_of("/?#", hostStart);
    // Searches backwards from the end of the host, so a password containing "@" is removed whole
    // and an "@" in the path is left alone.
    size_t at = text.rfind('@', hostEnd == std::string::npos ? std::string::npos : hostEnd);
    if (at != std::string::npos && at >= hostStart)
        text.erase(hostStart, at + 1 - hostStart);
    return text;
}
