// ShellURLConnection: one HTTP(S) transfer over libcurl's multi interface, pumped on the main
// thread, so every delegate call arrives there. A connection starts on the next pump after
// Start, never inside it; after Cancel no delegate call arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

struct ShellURLRequest
{
    std::string url;
    // "GET" or "POST".
    std::string method = "GET";
    std::vector<uint8_t> body;
    std::map<std::string, std::string> headers;
    // Offered to the URL's own host only, never to a redirect's.
    std::string user, password;
};

class ShellURLConnectionDelegate
{
public:
    virtual ~ShellURLConnectionDelegate() {}
    // The final response (redirects are followed and never reported). For a non-HTTP URL:
    // isHttp false, status 200, no headers. expectedLength is -1 when the server gave none.
    virtual void DidReceiveResponse(bool isHttp, int status, const std::vector<std::pair<std::string, std::string>>& headers,
                                    int64_t expectedLength) = 0;
    virtual void DidReceiveData(const uint8_t* bytes, size_t count) = 0;
    virtual void DidSendBodyData(uint64_t written, uint64_t expected) = 0;
    virtual void DidFinishLoading() = 0;
    virtual void DidFail(const std::string& description) = 0;
};

class ShellURLConnection;

// The delegate is not owned and must outlive the connection or cancel it. A request passed as a
// temporary gives its body to the connection uncopied.
ShellURLConnection* ShellURLConnectionStart(ShellURLRequest request, ShellURLConnectionDelegate* delegate);
// Stops the transfer and frees the connection (later, when called from a delegate call).
void ShellURLConnectionCancel(ShellURLConnection* connection);

// Starts waiting connections and moves every running one on, waiting up to waitMilliseconds
// for network activity. Answers the number of connections still open.
int PumpURLConnections(int waitMilliseconds);
int GetURLConnectionCount();

// Hands reply bytes to a connection that has not started, as libcurl hands them: one header
// line per call, then body pieces. Answers false once the connection was cancelled: it is then
// gone. For the fuzz target of reply handling.
bool ShellURLConnectionFeedHeaderLine(ShellURLConnection* connection, const char* line, size_t length);
bool ShellURLConnectionFeedBody(ShellURLConnection* connection, const uint8_t* bytes, size_t count);

// The standard reason phrase of an HTTP status ("Internal Server Error"); "Unknown" otherwise.
const char* HTTPStatusReasonPhrase(int status);
