// The shell half of a web request over ShellURLConnection.
#include "Classes/WWWConnection.h"

#include <cstdio>
#include <utility>

#include "Platform/Shell/ShellURL.h"

// A null text counts as an empty URL. user and password stay empty unless the URL carried
// credentials; Start copies all three into the request, so the credentials travel apart from the
// address.
VeltoWWWConnectionDelegate::VeltoWWWConnectionDelegate(const char* text, void* owner) : udata(owner)
{
    SplitURL split = SplitCredentialsFromURL(text ? text : "");
    url = split.url;
    if (split.hasCredentials)
    {
        user = split.user;
        password = split.password;
    }
}

VeltoWWWConnectionDelegate::~VeltoWWWConnectionDelegate() { Cleanup(); }

// Swapping with an empty vector gives the buffer back, where clear() would keep its capacity.
// Pointers handed out by ShellWWWGetData end here.
void VeltoWWWConnectionDelegate::Cleanup()
{
    ShellURLConnectionCancel(connection);
    connection = nullptr;
    std::vector<uint8_t>().swap(data);
    hasData = false;
}

void VeltoWWWConnectionDelegate::DidReceiveResponse(bool isHttp, int code,
                                                    const std::vector<std::pair<std::string, std::string>>& headers,
                                                    int64_t expectedLength)
{
    // A response that is not HTTP has no code of its own and is reported as 200.
    status = 200;
    if (isHttp)
    {
        status = code;
        responseHeader.clear();
        responseHeader.reserve(1024);
        char line[64];
        snprintf(line, sizeof(line), "Status: HTTP/1.1 %d ", status);
        responseHeader += line;
        responseHeader += HTTPStatusReasonPhrase(status);
        responseHeader += "\n";
        for (const auto& [name, value] : headers)
            responseHeader += name + ": " + value + "\n";
        hasResponseHeader = true;
        // An unknown length (zero or negative) becomes 0, which the engine also receives as the
        // expected size.
        estimatedLength = expectedLength > 0 ? uint64_t(expectedLength) : 0;
        // One unsigned comparison tests both ends of 200 to 299: 204 gives 4 and passes, 404 gives
        // 204 and fails, and 199 wraps to a huge number and fails. A 302 that arrives here counts
        // as an error too.
        if (unsigned(status - 200) >= 100)
        {
            // A failing status makes two engine calls, this one and then EngineWWWOnResponse below
            // with the same status and the headers.
            EngineWWWOnStatusError(udata, status, HTTPStatusReasonPhrase(status));
            ShellURLConnectionCancel(connection);
            connection = nullptr;
        }
    }
    EngineWWWOnResponse(udata, status, estimatedLength, hasResponseHeader ? responseHeader.c_str() : nullptr);
}

void VeltoWWWConnectionDelegate::DidReceiveData(const uint8_t* bytes, size_t count)
{
    if (!hasData)
    {
        // Only a first guess at the capacity; the insert below grows the vector when more arrives.
        data.reserve(estimatedLength ? size_t(estimatedLength) : 1024);
        hasData = true;
    }
    data.insert(data.end(), bytes, bytes + count);
    // Reports the running total, not this chunk: arrivals of 1000 and 500 bytes report 1000, then
    // 1500.
    EngineWWWOnDataReceived(udata, int32_t(data.size()), int32_t(estimatedLength));
    if (shouldAbort)
    {
        ShellURLConnectionCancel(connection);
        connection = nullptr;
    }
}

void VeltoWWWConnectionDelegate::DidSendBodyData(uint64_t written, uint64_t expected)
{
    EngineWWWOnBytesSent(udata, uint32_t(written), uint32_t(expected));
}

void VeltoWWWConnectionDelegate::DidFinishLoading()
{
    // Cleared before the engine hears of the end, so a Cleanup from then on has no finished
    // connection to cancel.
    connection = nullptr;
    EngineWWWOnFinished(udata);
}

void VeltoWWWConnectionDelegate::DidFail(const std::string& description)
{
    connection = nullptr;
    EngineWWWOnFailure(udata, description.c_str());
}

namespace
{
// Builds the delegate and its request for both GET and POST. The headers and body are copied, so
// the caller's buffers need not outlive the call. The caller owns the returned delegate and ends
// it with ShellWWWDestroy.
VeltoWWWConnectionDelegate* Start(void* udata, const WWWHeaderDictionary& headers, const char* url, const char* method,
                                  const void* body, int length)
{
    VeltoWWWConnectionDelegate* delegate = new VeltoWWWConnectionDelegate(url, udata);
    ShellURLRequest request;
    request.url = delegate->url;
    request.method = method;
    request.headers = headers;
    request.user = delegate->user;
    request.password = delegate->password;
    if (body && length > 0)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(body);
        request.body.assign(bytes, bytes + length);
        // Replaces a Content-Length the caller may have set; without a body the caller's headers
        // go unchanged.
        request.headers["Content-Length"] = std::to_string(length);
    }
    // Started by the connection layer on its next pump: a request destroyed before then never goes.
    delegate->connection = ShellURLConnectionStart(std::move(request), delegate);
    return delegate;
}
} // namespace

VeltoWWWConnectionDelegate* ShellWWWStartGet(void* udata, const WWWHeaderDictionary& headers, const char* url)
{
    return Start(udata, headers, url, "GET", nullptr, 0);
}

VeltoWWWConnectionDelegate* ShellWWWStartPost(void* udata, const WWWHeaderDictionary& headers, const char* url,
                                              const void* body, int length)
{
    return Start(udata, headers, url, "POST", body, length);
}

void ShellWWWDestroy(VeltoWWWConnectionDelegate* delegate)
{
    if (!delegate)
        return;
    delegate->Cleanup();
    delete delegate;
}

const void* ShellWWWGetData(VeltoWWWConnectionDelegate* delegate) { return delegate->hasData ? delegate->data.data() : nullptr; }
int ShellWWWGetDataLength(VeltoWWWConnectionDelegate* delegate) { return int(delegate->data.size()); }
const char* ShellWWWGetURL(VeltoWWWConnectionDelegate* delegate) { return delegate->url.c_str(); }
// Only sets a flag, which DidReceiveData reads after storing and reporting a chunk; if no more
// data comes, nothing is cancelled.
void ShellWWWAbort(VeltoWWWConnectionDelegate* delegate) { delegate->shouldAbort = true; }
