// ShellURLConnection: libcurl easy handles in one multi handle. Callbacks run inside
// curl_multi_perform, so a connection cancelled from one is only marked there and freed after.
#include "Platform/Shell/ShellURLConnection.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "Platform/Shell/ShellApplication.h"

// The state of one transfer. libcurl holds this object's address as callback data and also points
// into body and errorText, so the object must stay in place until its easy handle is cleaned up.
class ShellURLConnection
{
public:
    // Not owned; null once the connection was cancelled by its user.
    ShellURLConnectionDelegate* delegate = nullptr;
    CURL* easy = nullptr;
    curl_slist* headerList = nullptr;
    std::vector<uint8_t> body;
    // started: the handle is in g_Multi. cancelled: to be freed at the next sweep, which is also
    // set on a finished transfer. responded: the delegate has been told of the response.
    bool started = false, cancelled = false, responded = false;
    int status = 0;
    // Set by a Location header in a 3xx block, so that the end of that block is not taken for the
    // final response.
    bool redirectPending = false;
    std::vector<std::pair<std::string, std::string>> headers;
    // The last upload count reported, since libcurl calls OnProgress again without new bytes.
    uint64_t lastSent = 0;
    char errorText[CURL_ERROR_SIZE] = {};
};

namespace
{
CURLM* g_Multi = nullptr;
std::vector<ShellURLConnection*> g_Connections;
// True while the pump or Feed may be calling a delegate. Meanwhile a cancel only marks, and a
// nested pump returns at once.
bool g_Pumping = false;
int g_PumpTimer = -1;
// The application that holds g_PumpTimer. It is only compared, never dereferenced, as the timer
// number means nothing to another application's run loop.
ShellApplication* g_TimerApplication = nullptr;

// The handle leaves the multi handle before its cleanup, as libcurl requires. The header list goes
// after the handle, because libcurl uses the list without copying it.
void Free(ShellURLConnection* connection)
{
    if (connection->started)
        curl_multi_remove_handle(g_Multi, connection->easy);
    curl_easy_cleanup(connection->easy);
    curl_slist_free_all(connection->headerList);
    delete connection;
}

void FreeCancelled()
{
    // Moves the marked connections to the back and keeps the order of the rest: A, B (marked), C
    // becomes A, C, B. The list is shortened before anything is deleted, so it holds no dangling
    // pointers.
    auto cancelled = std::stable_partition(g_Connections.begin(), g_Connections.end(),
                                           [](ShellURLConnection* c) { return !c->cancelled; });
    std::vector<ShellURLConnection*> gone(cancelled, g_Connections.end());
    g_Connections.erase(cancelled, g_Connections.end());
    for (ShellURLConnection* connection : gone)
        Free(connection);
}

std::string Trim(std::string text)
{
    size_t begin = text.find_first_not_of(" \t\r\n");
    size_t end = text.find_last_not_of(" \t\r\n");
    return begin == std::string::npos ? std::string() : text.substr(begin, end - begin + 1);
}

// Reports the response to the delegate. The length is -1 when libcurl does not know it, and a
// response without HTTP headers gets status 200. The delegate may cancel in this call, so the
// callbacks check cancelled again afterwards.
void Respond(ShellURLConnection& connection, bool isHttp)
{
    connection.responded = true;
    curl_off_t length = -1;
    curl_easy_getinfo(connection.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    connection.delegate->DidReceiveResponse(isHttp, isHttp ? connection.status : 200, connection.headers, length);
}

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    ShellURLConnection& connection = *static_cast<ShellURLConnection*>(user);
    const size_t bytes = size * count;
    // Taking fewer bytes than offered makes libcurl abort the transfer.
    if (connection.cancelled)
        return 0;
    // After the final response only trailers of a chunked body come: they are not reported.
    if (connection.responded)
        return bytes;
    std::string line(data, bytes);
    if (line.compare(0, 5, "HTTP/") == 0)
    {
        // Each response of a redirect chain (and an interim 1xx) starts afresh.
        connection.headers.clear();
        connection.redirectPending = false;
        size_t blank = line.find(' ');
        // In "HTTP/1.1 404 Not Found" the number after the first blank is read, and atoi stops at
        // the next one.
        connection.status = blank == std::string::npos ? 0 : atoi(line.c_str() + blank + 1);
        return bytes;
    }
    line = Trim(line);
    // An empty line ends a header block. Blocks with a 1xx status or a pending redirect are passed
    // over, so for a 302 with Location followed by a 200 the delegate hears only of the 200.
    if (line.empty())
    {
        if (connection.status >= 100 && connection.status < 200)
            return bytes;
        if (connection.redirectPending)
            return bytes;
        Respond(connection, true);
        return connection.cancelled ? 0 : bytes;
    }
    size_t colon = line.find(':');
    if (colon == std::string::npos)
        return bytes;
    // Splitting at the first colon leaves those inside a value, such as a URL, alone.
    std::string name = Trim(line.substr(0, colon));
    std::string value = Trim(line.substr(colon + 1));
    // A bare CR inside a line would break the engine's header block into forged lines.
    for (std::string* text : {&name, &value})
        for (char& c : *text)
            if (c == '\r' || c == '\n')
                c = ' ';
    // A 3xx without Location, such as 304, leads nowhere else and is reported as the final
    // response.
    if (connection.status >= 300 && connection.status < 400 && strcasecmp(name.c_str(), "Location") == 0)
        connection.redirectPending = true;
    connection.headers.emplace_back(std::move(name), std::move(value));
    return bytes;
}

size_t OnData(char* data, size_t size, size_t count, void* user)
{
    ShellURLConnection& connection = *static_cast<ShellURLConnection*>(user);
    const size_t bytes = size * count;
    if (connection.cancelled)
        return 0;
    // No header block reported a response, so one is reported now: the delegate gets it before any
    // data.
    if (!connection.responded)
        Respond(connection, false);
    // Respond may have led to a cancel, and then the delegate is null.
    if (connection.cancelled)
        return 0;
    connection.delegate->DidReceiveData(reinterpret_cast<const uint8_t*>(data), bytes);
    return connection.cancelled ? 0 : bytes;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t upTotal, curl_off_t upNow)
{
    ShellURLConnection& connection = *static_cast<ShellURLConnection*>(user);
    // A nonzero result aborts the transfer, so a cancelled connection ends even when no data
    // arrives.
    if (connection.cancelled)
        return 1;
    if (upTotal > 0 && uint64_t(upNow) != connection.lastSent)
    {
        connection.lastSent = uint64_t(upNow);
        connection.delegate->DidSendBodyData(uint64_t(upNow), uint64_t(upTotal));
    }
    return connection.cancelled ? 1 : 0;
}

// Hands new connections to libcurl at the start of a pump. It is not done when they are created,
// because a delegate may create one inside a callback, where libcurl refuses calls on the multi
// handle. Such a connection begins with the next pump.
void StartWaiting()
{
    for (ShellURLConnection* connection : g_Connections)
        if (!connection->started && !connection->cancelled)
        {
            connection->started = true;
            curl_multi_add_handle(g_Multi, connection->easy);
        }
}

void UpdatePumpTimer()
{
    ShellApplication* application = ShellApplication::Shared();
    // The timer is dropped when no connection is left or when the application has changed; in the
    // second case the block below adds a new one to the new run loop.
    if (g_PumpTimer >= 0 && (g_Connections.empty() || application != g_TimerApplication))
    {
        if (g_TimerApplication == application && application)
            application->GetRunLoop().RemoveTimer(g_PumpTimer);
        g_PumpTimer = -1;
        g_TimerApplication = nullptr;
    }
    // Without an application there is no timer, and transfers advance only when PumpURLConnections
    // is called directly.
    if (g_PumpTimer < 0 && !g_Connections.empty() && application)
    {
        g_TimerApplication = application;
        // The run loop turns the transfers on; the fixed-step clock of a headless run never sleeps.
        g_PumpTimer = application->GetRunLoop().AddTimer(1.0 / 240.0, [] { PumpURLConnections(0); });
    }
}
} // namespace

// Prepares the easy handle and queues the connection; no network traffic starts here. libcurl
// copies the option strings, so the request may go away on return, except for the body, which the
// connection keeps.
ShellURLConnection* ShellURLConnectionStart(ShellURLRequest request, ShellURLConnectionDelegate* delegate)
{
    if (!g_Multi)
    {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        g_Multi = curl_multi_init();
    }
    ShellURLConnection* connection = new ShellURLConnection;
    connection->delegate = delegate;
    connection->easy = curl_easy_init();
    CURL* easy = connection->easy;
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file,ftp");
    // Narrower than the list above: a server's redirect cannot lead to a file or ftp URL.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 16L);
    // Keeps libcurl from using signals, which act on the whole process and disturb programs with
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, connection->errorText);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, connection);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &OnData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, connection);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, connection);
    // Progress calls are off by default; OnProgress runs only with this set to 0.
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    if (!request.user.empty() || !request.password.empty())
    {
        // Without CURLOPT_UNRESTRICTED_AUTH the credentials stay with this host on redirects.
        curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
    }
    if (request.method == "POST")
    {
        // CURLOPT_POSTFIELDS stores just the pointer, so the body moves into the connection first.
        // The explicit size lets it contain zero bytes. An empty body passes "" because a null
        // pointer would make libcurl ask a read callback for the data.
        connection->body = std::move(request.body);
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(connection->body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, connection->body.empty() ? "" : reinterpret_cast<const char*>(connection->body.data()));
    }
    for (const auto& [name, value] : request.headers)
    {
        // A header line breaks no request: a name or value with a line break is left out.
        if (name.empty() || name.find_first_of("\r\n:") != std::string::npos || value.find_first_of("\r\n") != std::string::npos)
            continue;
        // For libcurl "Name;" sends the header with an empty value, while "Name:" would remove the
        // header, which is how the "Expect:" line below works.
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        connection->headerList = curl_slist_append(connection->headerList, line.c_str());
    }
    // No "Expect: 100-continue" pause before a body.
    connection->headerList = curl_slist_append(connection->headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, connection->headerList);
    g_Connections.push_back(connection);
    UpdatePumpTimer();
    return connection;
}

// Outside a pump the connection is freed before this returns. From a delegate call it lives on
// until the sweep, because libcurl is still working with its handle. A finished connection is
// freed by the pump itself, so its pointer must not be passed here after that pump.
void ShellURLConnectionCancel(ShellURLConnection* connection)
{
    if (!connection)
        return;
    connection->cancelled = true;
    connection->delegate = nullptr;
    if (!g_Pumping)
    {
        FreeCancelled();
        UpdatePumpTimer();
    }
}

// One round: add waiting connections, let libcurl move data, report finished transfers, then free
// what was marked. Callbacks reach the delegates from within curl_multi_perform. Returns the
// number of connections still open.
int PumpURLConnections(int waitMilliseconds)
{
    if (!g_Multi || g_Pumping)
        return GetURLConnectionCount();
    g_Pumping = true;
    StartWaiting();
    int running = 0;
    curl_multi_perform(g_Multi, &running);
    // Waits only while a transfer runs, and the wait ends early on network activity. The timer
    // passes 0 and so never blocks the run loop.
    if (waitMilliseconds > 0 && running > 0)
    {
        curl_multi_poll(g_Multi, nullptr, 0, waitMilliseconds, nullptr);
        curl_multi_perform(g_Multi, &running);
    }
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(g_Multi, &left))
    {
        if (message->msg != CURLMSG_DONE)
            continue;
        ShellURLConnection* connection = nullptr;
        for (ShellURLConnection* c : g_Connections)
            if (c->easy == message->easy_handle)
                connection = c;
        // An aborted transfer also ends with a message, but after a cancel there is no delegate
        // left to tell.
        if (!connection || connection->cancelled)
            continue;
        // Read now, since the message is valid only until its handle is removed, which happens in
        // FreeCancelled after the loop.
        const CURLcode result = message->data.result;
        ShellURLConnectionDelegate* delegate = connection->delegate;
        // Finished connections are freed once the pump ends.
        connection->cancelled = true;
        if (result == CURLE_OK)
        {
            // A transfer with neither headers nor data still reports a response before it
            // finishes.
            if (!connection->responded)
                Respond(*connection, false);
            delegate->DidFinishLoading();
        }
        else
            delegate->DidFail(connection->errorText[0] ? connection->errorText : curl_easy_strerror(result));
    }
    g_Pumping = false;
    FreeCancelled();
    UpdatePumpTimer();
    return GetURLConnectionCount();
}

namespace
{
// As inside the pump: a cancel from the delegate only marks the connection until the call ends.
template<typename Call>
bool Feed(ShellURLConnection* connection, Call call)
{
    // Feeding is for connections that are still waiting; once started, their callbacks belong to
    // libcurl. The result is true while the connection remains open.
    if (!connection || connection->started || connection->cancelled || g_Pumping)
        return false;
    g_Pumping = true;
    call();
    g_Pumping = false;
    // Read before the sweep, which may delete the connection.
    const bool open = !connection->cancelled;
    FreeCancelled();
    return open;
}
} // namespace

bool ShellURLConnectionFeedHeaderLine(ShellURLConnection* connection, const char* line, size_t length)
{
    // Takes one line per call, through the same path as a real transfer: a status line, then
    // headers, then an empty line that triggers the response. The cast does no harm, as OnHeader
    // only copies from the text.
    return Feed(connection, [&] { OnHeader(const_cast<char*>(line), 1, length, connection); });
}

bool ShellURLConnectionFeedBody(ShellURLConnection* connection, const uint8_t* bytes, size_t count)
{
    // Body fed before the header block has ended makes OnData report a non-HTTP response first.
    return Feed(connection, [&] { OnData(reinterpret_cast<char*>(const_cast<uint8_t*>(bytes)), 1, count, connection); });
}

// Includes connections that have not started and, during a pump, marked ones not yet freed.
int GetURLConnectionCount() { return int(g_Connections.size()); }

// Returns string literals, so the caller frees nothing. A code not listed, such as 418, gives
// "Unknown" and never null.
const char* HTTPStatusReasonPhrase(int status)
{
    switch (status)
    {
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 305: return "Use Proxy";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Payload Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    default: return "Unknown";
    }
}
