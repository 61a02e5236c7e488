// A small HTTP/1.1 server for the web-request tests, on 127.0.0.1 at a free port, one
// connection at a time on its own thread. Paths choose the reply:
//   /ok            "hello" with Content-Length          /status/N   status N, body "failed"
//   /chunked       "hello world" in chunks              /nolength   "streamed" ended by closing
//   /redirect      302 to /ok                           /auth       Basic "user:pass" or 401
//   /slow          "abc" in three pieces, 50 ms apart   /echo       the request's body back
//   /big/N         N bytes of a counting pattern        /files/NAME  the bytes set by ServeFile
//   /etag/TAG      304 when If-None-Match is TAG, else "body of TAG"; ETag TAG either way
// Every request is kept (request line, headers, body) for the test to read.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One parsed request. The path is the request line's middle part as sent, so a query string stays
// in it.
struct LocalHTTPRequest
{
    std::string method, path;
    // Handle lowers the names, so look them up as "content-length" or "if-none-match"; the values
    // keep the case they were sent in. A name sent twice keeps its last value.
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;
};

// The constructor listens and starts the thread, which accepts, handles and closes one connection
// after another until the destructor stops it. A test sets files and reads requests from its own
// thread while the server runs, so both go through m_Mutex.
class LocalHTTPServer
{
public:
    LocalHTTPServer()
    {
        m_Listen = socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        setsockopt(m_Listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        // Zeroed, so sin_port is 0 and bind lets the system pick a free port; getsockname then
        // reads back which one it was, for Url to use.
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_Listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        socklen_t length = sizeof(address);
        getsockname(m_Listen, reinterpret_cast<sockaddr*>(&address), &length);
        m_Port = ntohs(address.sin_port);
        // Clients that connect while another is being handled wait in this queue.
        listen(m_Listen, 16);
        // Started last: Serve uses the listening socket straight away, and the members it shares
        // are all constructed before this body runs.
        m_Thread = std::thread([this] { Serve(); });
    }
    ~LocalHTTPServer()
    {
        // The order matters. The flag is set first, then shutdown wakes a thread blocked in
        // accept, which returns an error and ends Serve. The join comes before the members are
        // destroyed, since the thread uses them to its end.
        m_Stop = true;
        shutdown(m_Listen, SHUT_RDWR);
        close(m_Listen);
        m_Thread.join();
    }
    // Credentials are put right before the host, so they must bring their own "@", as in
    // "user:pass@".
    std::string Url(const std::string& path, const std::string& credentials = "") const
    {
        return "http://" + credentials + "127.0.0.1:" + std::to_string(m_Port) + path;
    }
    // Served at /files/<name> (any query ignored).
    void ServeFile(const std::string& name, std::string bytes)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Files[name] = std::move(bytes);
    }
    // Returns a copy, so the test can walk it while the thread adds further requests.
    std::vector<LocalHTTPRequest> Requests()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Requests;
    }

private:
    // MSG_NOSIGNAL turns a send to a client that has already gone into an ignored error; otherwise
    // SIGPIPE could end the whole test process.
    static void Send(int socket, const std::string& text) { (void)!send(socket, text.data(), text.size(), MSG_NOSIGNAL); }

    void Serve()
    {
        while (!m_Stop)
        {
            int client = accept(m_Listen, nullptr, nullptr);
            if (client < 0)
                return;
            Handle(client);
            // The close is part of the protocol here: each reply announces "Connection: close",
            // and /nolength has no other mark for the end of its body.
            close(client);
        }
    }

    // Reads up to the blank line, splits the request line and headers, completes the body, records
    // the request and then replies. A connection that ends before the blank line is neither
    // recorded nor answered.
    void Handle(int client)
    {
        std::string text;
        char buffer[65536];
        size_t headerEnd = std::string::npos;
        while ((headerEnd = text.find("\r\n\r\n")) == std::string::npos)
        {
            ssize_t got = read(client, buffer, sizeof(buffer));
            if (got <= 0)
                return;
            // A read may stop anywhere, even inside the blank line, so the search runs over all
            // the text gathered so far.
            text.append(buffer, size_t(got));
        }
        LocalHTTPRequest request;
        size_t lineEnd = text.find("\r\n");
        std::string line = text.substr(0, lineEnd);
        request.method = line.substr(0, line.find(' '));
        // Takes what lies between the first and last space: in "GET /ok HTTP/1.1" these are at 3
        // and 7, which gives 3 characters from 4, "/ok".
        request.path = line.substr(line.find(' ') + 1, line.rfind(' ') - line.find(' ') - 1);
        // The last header ends where the blank line begins, so stepping over its line break puts
        // the position past headerEnd and ends the loop. A request without headers starts there
        // and skips the loop.
        for (size_t at = lineEnd + 2; at < headerEnd;)
        {
            size_t end = text.find("\r\n", at);
            std::string header = text.substr(at, end - at);
            size_t colon = header.find(':');
            std::string name = header.substr(0, colon);
            for (char& c : name)
                c = char(tolower(c));
            request.headers[name] = header.substr(header.find_first_not_of(' ', colon + 1));
            at = end + 2;
        }
        size_t want = request.headers.count("content-length") ? std::stoul(request.headers["content-length"]) : 0;
        // The reads above may have taken in the start of the body, or all of it; only the rest is
        // read below. Without a Content-Length nothing more is awaited.
        request.body = text.substr(headerEnd + 4);
        while (request.body.size() < want)
        {
            ssize_t got = read(client, buffer, sizeof(buffer));
            if (got <= 0)
                break;
            request.body.append(buffer, size_t(got));
        }
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Recorded before the reply goes out, so a test that has its response is sure to find
            // the request in Requests().
            m_Requests.push_back(request);
        }
        Reply(client, request);
    }

    // Builds a whole reply with its length. Extra holds complete header lines, each with its own
    // line break, because the blank line follows it directly.
    static std::string Fixed(int status, const char* reason, const std::string& body, const std::string& extra = "")
    {
        return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nX-Test: yes\r\nConnection: close\r\n" + extra + "\r\n" + body;
    }

    void Reply(int client, const LocalHTTPRequest& request)
    {
        const std::string& path = request.path;
        if (path.compare(0, 7, "/files/") == 0)
        {
            std::string body;
            // Kept apart from the bytes, so an empty file is served as 200 with length 0 and not
            // as 404.
            bool found = false;
            {
                std::lock_guard<std::mutex> lock(m_Mutex);
                // The name runs from 7 to the query: in "/files/a.txt?x=1" the mark is at 12, so 5
                // characters, "a.txt", are looked up.
                auto file = m_Files.find(path.substr(7, path.find('?') == std::string::npos ? std::string::npos : path.find('?') - 7));
                if (file != m_Files.end())
                {
                    // Copied under the lock and sent after it is released, so a slow client does
                    // not hold up ServeFile or Requests.
                    body = file->second;
                    found = true;
                }
            }
            Send(client, found ? Fixed(200, "OK", body) : Fixed(404, "Not Found", ""));
        }
        else if (path == "/ok")
            Send(client, Fixed(200, "OK", "hello"));
        else if (path.compare(0, 8, "/status/") == 0)
            Send(client, Fixed(std::stoi(path.substr(8)), "Whatever", "failed"));
        else if (path == "/chunked")
            Send(client, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n");
        else if (path == "/nolength")
            Send(client, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nstreamed");
        else if (path == "/redirect")
            Send(client, Fixed(302, "Found", "", "Location: /ok\r\n"));
        else if (path == "/auth")
        {
            auto found = request.headers.find("authorization");
            // "user:pass" in base64.
            if (found != request.headers.end() && found->second == "Basic dXNlcjpwYXNz")
                Send(client, Fixed(200, "OK", "welcome"));
            else
                Send(client, Fixed(401, "Unauthorized", "", "WWW-Authenticate: Basic realm=\"t\"\r\n"));
        }
        else if (path == "/slow")
        {
            // The length is promised first, so the client knows that it has to wait for three more
            // bytes.
            Send(client, "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\n");
            for (const char* piece : {"a", "b", "c"})
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                Send(client, piece);
            }
        }
        else if (path.compare(0, 6, "/etag/") == 0)
        {
            const std::string tag = path.substr(6);
            auto asked = request.headers.find("if-none-match");
            // The tag is compared exactly as sent, with any quotes it carries. The 304 has no
            // body.
            if (asked != request.headers.end() && asked->second == tag)
                Send(client, "HTTP/1.1 304 Not Modified\r\nETag: " + tag + "\r\nConnection: close\r\n\r\n");
            else
                Send(client, Fixed(200, "OK", "body of " + tag, "ETag: " + tag + "\r\n"));
        }
        else if (path == "/echo")
            Send(client, Fixed(200, "OK", request.body));
        else if (path.compare(0, 5, "/big/") == 0)
        {
            size_t size = std::stoul(path.substr(5));
            std::string body(size, '\0');
            for (size_t i = 0; i < size; ++i)
                body[i] = char(i * 7);
            Send(client, Fixed(200, "OK", body));
        }
        else
            Send(client, Fixed(404, "Not Found", ""));
    }

    std::map<std::string, std::string> m_Files;
    int m_Listen = -1;
    int m_Port = 0;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
    // Guards m_Files and m_Requests; the socket and port are set before the thread starts.
    std::mutex m_Mutex;
    std::vector<LocalHTTPRequest> m_Requests;
};
