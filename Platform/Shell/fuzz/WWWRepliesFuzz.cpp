// Fuzz target: arbitrary reply header lines and body pieces handed to a connection as libcurl
// hands them. The input is split at 0xFF bytes: pieces before an empty one are header lines,
// pieces after it body pieces. Checks that the delegate hears one response at most, before any
// body byte, and nothing after a cancel.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Platform/Shell/ShellURLConnection.h"

namespace
{
void Fail(const char* what)
{
    fprintf(stderr, "wwwreplies: %s\n", what);
    abort();
}

struct CheckingDelegate : ShellURLConnectionDelegate
{
    int responses = 0;
    size_t bodyBytes = 0;
    bool cancelOnResponse = false;
    ShellURLConnection* connection = nullptr;
    bool cancelled = false;

    void DidReceiveResponse(bool, int status, const std::vector<std::pair<std::string, std::string>>& headers, int64_t) override
    {
        if (cancelled)
            Fail("a response after the cancel");
        if (++responses > 1)
            Fail("two responses");
        for (const auto& header : headers)
            if (header.first.find('\n') != std::string::npos || header.second.find('\n') != std::string::npos)
                Fail("a line break inside a header");
        (void)HTTPStatusReasonPhrase(status);
        // As the engine does for a refused status.
        if (cancelOnResponse || unsigned(status - 200) >= 100)
        {
            cancelled = true;
            ShellURLConnectionCancel(connection);
        }
    }
    void DidReceiveData(const uint8_t*, size_t count) override
    {
        if (cancelled)
            Fail("data after the cancel");
        if (responses != 1)
            Fail("data before the response");
        bodyBytes += count;
    }
    void DidSendBodyData(uint64_t, uint64_t) override {}
    void DidFinishLoading() override { Fail("finished without a transfer"); }
    void DidFail(const std::string&) override { Fail("failed without a transfer"); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    CheckingDelegate delegate;
    delegate.cancelOnResponse = data[0] & 1;
    ShellURLRequest request;
    request.url = "http://127.0.0.1:9/";
    ShellURLConnection* connection = ShellURLConnectionStart(request, &delegate);
    delegate.connection = connection;
    bool inBody = false, open = true;
    size_t start = 1;
    for (size_t i = 1; i <= size && open; ++i)
    {
        if (i < size && data[i] != 0xFF)
            continue;
        const uint8_t* piece = data + start;
        const size_t length = i - start;
        start = i + 1;
        if (!inBody && length == 0)
        {
            inBody = true;
            continue;
        }
        open = inBody ? ShellURLConnectionFeedBody(connection, piece, length)
                      : ShellURLConnectionFeedHeaderLine(connection, reinterpret_cast<const char*>(piece), length);
        if (delegate.cancelled == open)
            Fail("a cancelled connection stayed open, or an open one closed");
    }
    if (!delegate.cancelled)
        ShellURLConnectionCancel(connection);
    if (GetURLConnectionCount() != 0)
        Fail("a connection was left behind");
    return 0;
}
